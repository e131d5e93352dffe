/*
 * Implements a data set's navigation and edit states over the abstract cursor that subclasses
 * supply. loadCurrent copies the current row into buffer_, edits write into that buffer, and Post
 * hands it to CursorPost; original_ keeps the row as it was read when an edit starts. Navigation
 * calls first run CheckBrowseMode, which posts or cancels a pending row, then update current_,
 * bof_ and eof_, and then tell the attached data sources and their links through the Notify
 * methods. Fields made from result columns are owned here and are deleted on close.
 */
#include "platform/data/DataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ColumnTypes.h"
#include "platform/data/DataSource.h"

#include <algorithm>
#include <cmath>

TDataSet::TDataSet(QObject* owner, const QString& name) : TComponent(owner, name) {}

// Each data source keeps a raw pointer back to its data set; clearing it stops the sources from
// reaching a destroyed data set.
TDataSet::~TDataSet() {
    for (TDataSource* source : sources_)
        source->dataSet_ = nullptr;
}

// index_ is the field's slot in every Record, so it equals the field's position in fields_.
void TDataSet::AddField(TField* field) {
    field->index_ = static_cast<int>(fields_.size());
    fields_.append(field);
}

TField* TDataSet::FindField(const QString& fieldName) const {
    for (TField* field : fields_)
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& fieldName) const {
    if (TField* field = FindField(fieldName))
        return field;
    // DatabaseError is [[noreturn]], so no return is needed after it.
    DatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName));
}

void TDataSet::DatabaseError(const QString& message) const {
    throw EDatabaseError(PrefixedWithName(Name(), message));
}

// For example, columns (ID INTEGER as rowid alias, NAME VARCHAR(20)) with no declared fields give
// an ftAutoInc field and an ftString field of size 20, and the result is {0, 1}. Declared fields
// may name only some of the columns, in any order. Maybe counts as an alias when matching a field
// but not when creating one.
std::vector<int> TDataSet::BindFieldsToColumns(const std::vector<SqlColumn>& columns) {
    if (Fields().isEmpty()) {
        for (const SqlColumn& c : columns) {
            int size = 0;
            TFieldType kind = KindOfColumn(c.declType, c.rowIdAlias == SqlColumn::Yes, &size);
            CreateField(this, QString(), c.name, kind, size);
        }
        defaultFields_ = true;
    }
    std::vector<int> columnOfField(Fields().size(), -1);
    for (TField* field : Fields()) {
        auto found = std::find_if(columns.begin(), columns.end(), [&](const SqlColumn& c) {
            return c.name.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
        });
        if (found == columns.end())
            DatabaseError(QStringLiteral("Field '%1' not found").arg(field->FieldName()));
        if (!KindMatchesColumn(field->DataType(), found->declType,
                               found->rowIdAlias != SqlColumn::No))
            DatabaseError(
                QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                    .arg(field->FieldName(), FieldTypeName(field->DataType()),
                         found->declType.isEmpty() ? QStringLiteral("none") : found->declType));
        columnOfField[field->Index()] = static_cast<int>(found - columns.begin());
    }
    return columnOfField;
}

void TDataSet::CheckActive() const {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckCanModify() const {
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

Record TDataSet::EmptyRecord() const {
    return Record(fields_.size());
}

void TDataSet::SetActive(bool active) {
    active ? Open() : Close();
}

// BeforeOpen runs before the cursor opens, and AfterOpen runs only after the first row has loaded.
void TDataSet::Open() {
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(this);
    OpenCursor();
    try {
        state_ = TDataSetState::dsBrowse;
        modified_ = false;
        // At open bof_ is always true, and eof_ is true only for an empty result.
        current_ = CursorHasRow(0) ? 0 : -1;
        bof_ = true;
        eof_ = current_ < 0;
        loadCurrent();
    } catch (...) {
        // The engine may fail only once it reads the first row: not open then.
        releaseCursor();
        ClearDefaultFields();
        throw;
    }
    NotifyActiveChanged();
    if (AfterOpen)
        AfterOpen(this);
}

// NotifyActiveChanged runs while the default fields still exist; they are deleted afterwards.
void TDataSet::Close() {
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(this);
    releaseCursor();
    NotifyActiveChanged();
    ClearDefaultFields();
    if (AfterClose)
        AfterClose(this);
}

// Shared by Close and a failed Open.
void TDataSet::releaseCursor() {
    state_ = TDataSetState::dsInactive;
    modified_ = false;
    CloseCursor();
    buffer_.clear();
    original_.clear();
    current_ = -1;
    bof_ = eof_ = true;
}

// Only fields made by BindFieldsToColumns are deleted; declared fields stay. fields_ is already
// empty while the old fields are being deleted.
void TDataSet::ClearDefaultFields() {
    if (!defaultFields_)
        return;
    QList<TField*> old;
    old.swap(fields_);
    qDeleteAll(old);
    defaultFields_ = false;
}

// With no current row, the buffer holds one null per field. resize pads or cuts a cursor row to
// the field count.
void TDataSet::loadCurrent() {
    buffer_ = current_ >= 0 ? CursorRow(current_) : EmptyRecord();
    if (buffer_.size() != fields_.size())
        buffer_.resize(fields_.size());
}

// An inactive data set or an out-of-range index gives null rather than an error.
QVariant TDataSet::FieldValue(const TField* field) const {
    if (state_ == TDataSetState::dsInactive || field->index_ < 0 || field->index_ >= buffer_.size())
        return QVariant();
    return buffer_.at(field->index_);
}

// If Convert throws, the buffer and modified_ are left as they were. The read-only error names the
// field, not the data set.
void TDataSet::SetFieldValue(TField* field, const QVariant& value) {
    CheckActive();
    if (!Editing())
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->ReadOnly())
        throw EDatabaseError(
            QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()));
    QVariant converted = field->Convert(value);
    buffer_[field->index_] = converted;
    modified_ = true;
    NotifyRecordChanged(field);
}

bool TDataSet::IsEmpty() {
    if (!Active())
        return true;
    // A pending insert counts as a row even when the cursor has none.
    return state_ != TDataSetState::dsInsert && !CursorHasRow(0);
}

int TDataSet::RecordCount() {
    CheckActive();
    return CursorRowCount();
}

bool TDataSet::HasRow(int index) {
    return Active() && index >= 0 && CursorHasRow(index);
}

int TDataSet::FetchedRowCount() const {
    return Active() ? CursorFetchedCount() : 0;
}

bool TDataSet::AllRowsFetched() const {
    return !Active() || CursorAllFetched();
}

QVariant TDataSet::ValueAt(int index, const TField* field) {
    if (!field || !HasRow(index))
        return QVariant();
    // In edit mode the current row shows its unposted values from the buffer. In insert mode the
    // index still reads the cursor row at current_, because the new row is not in the cursor yet.
    if (index == current_ && state_ == TDataSetState::dsEdit)
        return buffer_.value(field->index_);
    return CursorRow(index).value(field->index_);
}

void TDataSet::First() {
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    current_ = CursorHasRow(0) ? 0 : -1;
    loadCurrent();
    bof_ = true;
    eof_ = current_ < 0;
    NotifyScrolled();
    if (AfterScroll)
        AfterScroll(this);
}

// On an empty set current_ becomes -1 and both ends are true.
void TDataSet::Last() {
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    current_ = CursorRowCount() - 1;
    loadCurrent();
    eof_ = true;
    bof_ = current_ < 0;
    NotifyScrolled();
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::Next() {
    MoveBy(1);
}
void TDataSet::Prior() {
    MoveBy(-1);
}

// Example with 5 rows: from index 3, MoveBy(4) targets 7; row 7 is missing, so the target becomes
// 4, eof_ is set and 1 is returned. From index 2, MoveBy(-10) stops at 0 with bof_ set and returns
// -2. A distance of 0, or no current row, returns 0 without scroll events.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    if (distance == 0 || current_ < 0) {
        if (current_ < 0)
            bof_ = eof_ = true;
        return 0;
    }
    if (BeforeScroll)
        BeforeScroll(this);
    const bool wasBof = bof_, wasEof = eof_;
    int target = current_ + distance;
    if (distance > 0) {
        bof_ = false;
        eof_ = false;
        if (!CursorHasRow(target)) {
            target = CursorRowCount() - 1;
            eof_ = true;
        }
    } else {
        eof_ = false;
        bof_ = false;
        if (target < 0) {
            target = 0;
            bof_ = true;
        }
    }
    int moved = target - current_;
    current_ = target;
    if (moved != 0)
        loadCurrent();
    // Reaching an end without moving still changes what views offer (a
    // navigator's next button).
    if (moved != 0 || bof_ != wasBof || eof_ != wasEof)
        NotifyScrolled();
    if (AfterScroll)
        AfterScroll(this);
    return moved;
}

// A negative index is clamped to 0, and an index past the end is clamped by MoveBy to the last
// row.
void TDataSet::MoveTo(int index) {
    CheckActive();
    if (index < 0)
        index = 0;
    if (index != current_)
        MoveBy(index - current_);
}

// The links are told first so that detail data sets and controls settle. UpdateRecord then pulls
// the values the controls hold. If Post throws, the data set stays in edit mode and the caller's
// move is abandoned.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    NotifyCheckBrowseMode();
    if (Editing()) {
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    if (Editing())
        NotifyUpdateData();
}

// current_ is kept and the shown row is saved in original_, so a Cancel returns to that row.
// modified_ is reset after InitNewRecord, so values set there alone do not make the row pending; a
// later move cancels it unless OnNewRecord or a control sets a field.
void TDataSet::Insert() {
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeInsert)
        BeforeInsert(this);
    Record record = EmptyRecord();
    InitNewRecord(record);
    original_ = buffer_;
    buffer_ = record;
    state_ = TDataSetState::dsInsert;
    modified_ = false;
    if (OnNewRecord)
        OnNewRecord(this);
    NotifyStateChanged();
    NotifyDataSetChanged();
    if (AfterInsert)
        AfterInsert(this);
}

// Edit on an empty set becomes Insert. CursorRereadRow runs before loadCurrent so that the edit
// starts from the stored values, which original_ then keeps for RecordAsRead.
void TDataSet::Edit() {
    CheckActive();
    if (Editing())
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeEdit)
        BeforeEdit(this);
    CursorRereadRow(current_);
    loadCurrent();
    original_ = buffer_;
    state_ = TDataSetState::dsEdit;
    modified_ = false;
    NotifyStateChanged();
    NotifyDataSetChanged();
    if (AfterEdit)
        AfterEdit(this);
}

// UpdateRecord runs before the Editing check so that controls can write their values in. The
// required check skips ftAutoInc fields. If CursorPost throws, the state and the buffer stay as
// they were. The returned index may differ from current_ when the stored row takes another place
// in the order.
void TDataSet::Post() {
    CheckActive();
    UpdateRecord();
    if (!Editing())
        return;
    NotifyCheckBrowseMode();
    if (BeforePost)
        BeforePost(this);
    for (TField* field : fields_)
        if (field->Required() && !buffer_.value(field->index_).isValid() &&
            field->DataType() != TFieldType::ftAutoInc)
            throw EDatabaseError(
                QStringLiteral("Field '%1' must have a value").arg(field->DisplayName()));
    const bool inserting = state_ == TDataSetState::dsInsert;
    int index = CursorPost(buffer_, inserting, current_);
    current_ = index;
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    loadCurrent();
    bof_ = eof_ = current_ < 0;
    NotifyStateChanged();
    NotifyDataSetChanged();
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel() {
    if (!Editing())
        return;
    NotifyCheckBrowseMode();
    if (BeforeCancel)
        BeforeCancel(this);
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    // If the cursor has fewer rows than before, the position is pulled back to the last row. No
    // scroll events run.
    if (current_ >= 0 && !CursorHasRow(current_))
        current_ = CursorRowCount() - 1;
    loadCurrent();
    NotifyStateChanged();
    NotifyDataSetChanged();
    if (AfterCancel)
        AfterCancel(this);
}

// Deleting a pending insert only cancels it.
void TDataSet::Delete() {
    CheckActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    NotifyCheckBrowseMode();
    CheckCanModify();
    if (BeforeDelete)
        BeforeDelete(this);
    if (BeforeScroll)
        BeforeScroll(this);
    current_ = CursorDelete(current_);
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    loadCurrent();
    // bof_ is true when the row now current is the first one or there is none.
    bof_ = current_ <= 0;
    eof_ = current_ < 0;
    NotifyStateChanged();
    NotifyDataSetChanged();
    if (AfterDelete)
        AfterDelete(this);
    if (AfterScroll)
        AfterScroll(this);
}

// CursorRefresh gives the same row's new index; both ends are cleared unless no row is left.
void TDataSet::Refresh() {
    CheckBrowseMode();
    current_ = CursorRefresh(current_);
    loadCurrent();
    bof_ = eof_ = current_ < 0;
    NotifyDataSetChanged();
}

// Example: a shift of 3 from row 10 moves current row 12 to 15 and leaves row 9 where it is.
void TDataSet::ShiftPositionsFrom(int from, int delta) {
    if (current_ >= from)
        current_ += delta;
    NotifyDataSetChanged();
}

// Falls back to row 0, or to -1 on an empty set. bof_ is set in every case, and no scroll events
// run.
void TDataSet::Resync(int index) {
    current_ = index >= 0 && CursorHasRow(index) ? index : (CursorHasRow(0) ? 0 : -1);
    loadCurrent();
    bof_ = true;
    eof_ = current_ < 0;
    NotifyDataSetChanged();
}

// A null or invalid key stays invalid. Textual fields compare as strings; other kinds go through
// Convert, which may throw, and findRow catches that.
QVariant TDataSet::LocateKeyFor(const TField* field, const QVariant& keyValue) const {
    if (!keyValue.isValid() || keyValue.isNull())
        return QVariant();
    if (field->IsTextual())
        return keyValue.toString();
    return field->Convert(keyValue);
}

// For a partial key an empty string falls back to exact equality, so it matches only empty values.
// Date-times are day numbers compared to the millisecond (86400000 ms per day): 0.5 and
// 0.5000000001 both round to 43200000 and match.
bool TDataSet::MatchesKey(const TField* field, const QVariant& stored, const QVariant& key,
                          TLocateOptions options) const {
    if (field->IsTextual()) {
        QString a = stored.toString(), b = key.toString();
        if (options & loCaseInsensitive) {
            a = a.toCaseFolded();
            b = b.toCaseFolded();
        }
        if ((options & loPartialKey) && !b.isEmpty())
            return a.startsWith(b);
        return a == b;
    }
    // An invalid key matches only a null stored value.
    if (!key.isValid())
        return !stored.isValid();
    if (!stored.isValid())
        return false;
    switch (field->DataType()) {
    case TFieldType::ftDate:
        return DatePart(stored.toDouble()) == DatePart(key.toDouble());
    case TFieldType::ftDateTime:
        return std::llround(stored.toDouble() * 86400000.0) ==
               std::llround(key.toDouble() * 86400000.0);
    case TFieldType::ftBoolean:
        return stored.toBool() == key.toBool();
    default:
        return stored.toDouble() == key.toDouble();
    }
}

// A linear scan that fetches rows as it goes; subclasses may override it.
int TDataSet::CursorLocate(TField* field, const QVariant& key, TLocateOptions options) {
    for (int i = 0; CursorHasRow(i); ++i)
        if (MatchesKey(field, CursorRow(i).value(field->Index()), key, options))
            return i;
    return -1;
}

// FieldByName runs before CheckBrowseMode, so a missing field throws before a pending row is
// posted. When no row matches, the position stays where it was after settling.
bool TDataSet::Locate(const QString& keyField, const QVariant& keyValue, TLocateOptions options) {
    CheckActive();
    TField* field = FieldByName(keyField);
    CheckBrowseMode();
    const int index = findRow(field, keyValue, options);
    if (index < 0)
        return false;
    GotoIndex(index);
    return true;
}

// Unlike Locate, it does not settle a pending row. Options of 0 mean an exact, case-sensitive
// match.
QVariant TDataSet::Lookup(const QString& keyField, const QVariant& keyValue,
                          const QString& resultField) {
    CheckActive();
    TField* key = FieldByName(keyField);
    TField* result = FieldByName(resultField);
    const int index = findRow(key, keyValue, 0);
    return index < 0 ? QVariant() : ValueAt(index, result);
}

// Example: for an ftInteger field, a key of 2.5 returns -1, while 3.0 goes on to the search.
int TDataSet::findRow(TField* field, const QVariant& keyValue, TLocateOptions options) {
    // A fractional number never equals a whole-number field; converting it
    // would round it onto some other row.
    if (field->IsNumeric() && field->DataType() != TFieldType::ftFloat &&
        keyValue.typeId() == QMetaType::Double &&
        keyValue.toDouble() != std::trunc(keyValue.toDouble()))
        return -1;
    QVariant key;
    try {
        key = LocateKeyFor(field, keyValue);
    } catch (const EConvertError&) {
        return -1; // a key the field cannot hold is on no row
    } catch (const EDatabaseError&) {
        return -1;
    }
    return CursorLocate(field, key, options);
}

// Does not call CheckBrowseMode; callers settle a pending row first.
void TDataSet::GotoIndex(int index) {
    if (BeforeScroll)
        BeforeScroll(this);
    current_ = index;
    loadCurrent();
    bof_ = eof_ = false;
    NotifyScrolled();
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::AttachDataSource(TDataSource* source) {
    if (!sources_.contains(source))
        sources_.append(source);
}

void TDataSet::DetachDataSource(TDataSource* source) {
    sources_.removeAll(source);
}

// Each Notify method iterates over a copy of sources_, so handlers that attach or detach sources
// do not disturb the loop.
void TDataSet::NotifyActiveChanged() {
    for (TDataSource* s : QList<TDataSource*>(sources_)) {
        s->forEachLink([](TDataLink* l) { l->ActiveChanged(); });
        Q_EMIT s->StateChange();
        Q_EMIT s->DataChange(nullptr);
    }
}

void TDataSet::NotifyStateChanged() {
    for (TDataSource* s : QList<TDataSource*>(sources_)) {
        s->forEachLink([](TDataLink* l) { l->EditingChanged(); });
        Q_EMIT s->StateChange();
    }
}

void TDataSet::NotifyDataSetChanged() {
    for (TDataSource* s : QList<TDataSource*>(sources_)) {
        s->forEachLink([](TDataLink* l) { l->DataSetChanged(); });
        Q_EMIT s->DataChange(nullptr);
    }
}

void TDataSet::NotifyScrolled() {
    for (TDataSource* s : QList<TDataSource*>(sources_)) {
        s->forEachLink([](TDataLink* l) { l->DataSetScrolled(); });
        Q_EMIT s->DataChange(nullptr);
    }
}

void TDataSet::NotifyRecordChanged(TField* field) {
    for (TDataSource* s : QList<TDataSource*>(sources_)) {
        s->forEachLink([field](TDataLink* l) { l->RecordChanged(field); });
        Q_EMIT s->DataChange(field);
    }
}

// Only the links are told; no signal is emitted.
void TDataSet::NotifyCheckBrowseMode() {
    for (TDataSource* s : QList<TDataSource*>(sources_))
        s->forEachLink([](TDataLink* l) { l->CheckBrowseMode(); });
}

// The links are told first, then the source's UpdateData signal is emitted.
void TDataSet::NotifyUpdateData() {
    for (TDataSource* s : QList<TDataSource*>(sources_)) {
        s->forEachLink([](TDataLink* l) { l->UpdateData(); });
        Q_EMIT s->UpdateData();
    }
}
