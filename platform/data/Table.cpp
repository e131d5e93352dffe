#include "platform/data/Table.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ColumnTypes.h"
#include "platform/data/Database.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace {

constexpr size_t kRowCacheLimit = 2048;

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    bool an = false, bn = false;
    double da = a.toDouble(&an), db = b.toDouble(&bn);
    if (an && bn)
        return da == db;
    return a.toString() == b.toString();
}

bool sameValues(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 127)
            return false;
    return true;
}

} // namespace

TTable::TTable(QObject* owner, const QString& name) : TDataSet(owner, name) {}

TTable::~TTable() {
    Close();
}

void TTable::Loaded() {
    if (ActiveAtLoad)
        Open();
}

void TTable::SetMasterSource(TDataSource* source) {
    masterLink_.SetDataSource(source);
}

void TTable::OpenCursor() {
    database_ = TDatabase::Find(DatabaseName);
    if (!database_)
        DatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    database_->Open();
    sqlite3* db = database_->Handle();
    sqlName_ = database_->SqlTableName(TableName);
    if (sqlName_.isEmpty())
        DatabaseError(QStringLiteral("Table does not exist: %1").arg(TableName));
    const QString table = QuoteIdentifier(sqlName_);

    struct Column {
        QString name, type;
        bool rowIdAlias;
    };
    QList<Column> columns;
    {
        Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        int pkCount = 0;
        while (info.Step()) {
            columns.append({info.ColumnText(1), info.ColumnText(2), info.ColumnInt64(5) == 1});
            pkCount += info.ColumnInt64(5) > 0 ? 1 : 0;
        }
        for (Column& c : columns)
            c.rowIdAlias = c.rowIdAlias && pkCount == 1 &&
                           c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    }
    if (Fields().isEmpty()) {
        for (const Column& c : columns) {
            int size = 0;
            TFieldType kind = KindOfColumn(c.type, c.rowIdAlias, &size);
            CreateField(this, QString(), c.name, kind, size);
        }
        defaultFields_ = true;
    }

    columnOfField_.assign(Fields().size(), -1);
    columnNames_.clear();
    autoIncField_ = -1;
    for (TField* field : Fields()) {
        int found = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(field->FieldName()));
        const Column& c = columns[found];
        if (!KindMatchesColumn(field->DataType(), c.type, c.rowIdAlias))
            DatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                              .arg(field->FieldName(), FieldTypeName(field->DataType()),
                                   c.type.isEmpty() ? QStringLiteral("none") : c.type));
        columnOfField_[field->Index()] = found;
        columnNames_ << c.name;
        if (field->DataType() == TFieldType::ftAutoInc)
            autoIncField_ = field->Index();
    }

    // Row order: an index's key columns, key fields, or the file's own order.
    QStringList order;
    orderFields_.clear();
    if (!IndexName.isEmpty()) {
        Statement index(db,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                       "lower(name) = lower(?1) AND lower(tbl_name) = lower(?2)"));
        index.Bind(1, IndexName);
        index.Bind(2, sqlName_);
        if (!index.Step())
            DatabaseError(QStringLiteral("Index does not exist: %1").arg(IndexName));
        Statement keys(
            db, QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuoteIdentifier(index.ColumnText(0))));
        while (keys.Step()) {
            if (keys.ColumnInt64(5) == 0 || keys.ColumnInt64(1) < 0)
                continue;
            QString column = keys.ColumnText(2);
            QString term = QuoteIdentifier(column);
            QString collation = keys.ColumnText(4);
            if (!collation.isEmpty() &&
                collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
                term += QStringLiteral(" COLLATE ") + collation;
            if (keys.ColumnInt64(3))
                term += QStringLiteral(" DESC");
            order << term;
            if (TField* f = FindField(column))
                orderFields_.push_back(f->Index());
        }
    } else {
        for (const QString& name : splitNames(IndexFieldNames)) {
            TField* f = FindField(name);
            if (!f)
                DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
            order << QuoteIdentifier(columnNames_[f->Index()]);
            orderFields_.push_back(f->Index());
        }
    }
    order << QStringLiteral("rowid");
    orderBy_ = order.join(QStringLiteral(", "));

    linkColumns_.clear();
    if (masterLink_.DataSource()) {
        const QStringList detail = splitNames(IndexFieldNames);
        const int count = static_cast<int>(splitNames(MasterFields).size());
        for (int i = 0; i < count && i < detail.size(); ++i) {
            TField* f = FindField(detail[i]);
            linkColumns_ << (f ? columnNames_[f->Index()] : detail[i]);
        }
    }

    QStringList quoted, marks, assignments;
    for (int i = 0; i < columnNames_.size(); ++i) {
        quoted << QuoteIdentifier(columnNames_[i]);
        marks << QStringLiteral("?%1").arg(i + 1);
        assignments << QStringLiteral("%1 = ?%2").arg(QuoteIdentifier(columnNames_[i])).arg(i + 1);
    }
    fetchRow_ = Statement(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                  .arg(quoted.join(QStringLiteral(", ")), table));
    if (!ReadOnly()) {
        insertRow_ = Statement(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, quoted.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", "))));
        updateRow_ = Statement(db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                       .arg(table, assignments.join(QStringLiteral(", ")))
                                       .arg(columnNames_.size() + 1));
        deleteRow_ = Statement(db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(table));
    }
    readKeys();
}

void TTable::CloseCursor() {
    keys_.clear();
    cache_.clear();
    fetchRow_ = Statement();
    insertRow_ = Statement();
    updateRow_ = Statement();
    deleteRow_ = Statement();
    readKeys_ = Statement();
    masterShown_ = false;
}

QVariantList TTable::masterValues() const {
    TDataSet* master = masterLink_.DataSet();
    const bool active = master && master->Active();
    QVariantList values;
    for (const QString& name : splitNames(MasterFields))
        values << (active ? master->FieldByName(name)->Value() : QVariant());
    return values;
}

QString TTable::whereClause(QVariantList* bindings) const {
    QStringList conditions;
    if (!linkColumns_.isEmpty()) {
        const QVariantList values = masterValues();
        for (int i = 0; i < linkColumns_.size(); ++i) {
            bindings->append(values.value(i));
            conditions << QStringLiteral("%1 = ?%2")
                              .arg(QuoteIdentifier(linkColumns_[i]))
                              .arg(bindings->size());
        }
    }
    if (Filtered && !Filter.trimmed().isEmpty())
        conditions << QStringLiteral("(%1)").arg(Filter);
    return conditions.isEmpty()
               ? QString()
               : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

void TTable::readKeys() {
    keys_.clear();
    cache_.clear();
    QVariantList bindings;
    const QString where = whereClause(&bindings);
    shownMasterValues_ = masterValues();
    masterShown_ = true;
    // A detail of no master row (inactive master, or a master row not yet stored) shows nothing.
    for (const QVariant& b : bindings)
        if (!b.isValid())
            return;
    // A detail re-reads its keys at every move of its master: one statement serves them all.
    const QString sql = QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3")
                            .arg(QuoteIdentifier(sqlName_), where, orderBy_);
    if (!readKeys_.IsValid() || sql != readKeysSql_) {
        readKeys_ = Statement(database_->Handle(), sql);
        readKeysSql_ = sql;
    }
    readKeys_.Reset();
    for (int i = 0; i < bindings.size(); ++i)
        readKeys_.Bind(i + 1, bindings[i]);
    while (readKeys_.Step())
        keys_.push_back(readKeys_.ColumnInt64(0));
    readKeys_.Reset();
}

int TTable::indexOfRowId(qint64 rowId) const {
    auto it = std::find(keys_.begin(), keys_.end(), rowId);
    return it == keys_.end() ? -1 : static_cast<int>(it - keys_.begin());
}

int TTable::CursorRowCount() {
    return static_cast<int>(keys_.size());
}

bool TTable::CursorHasRow(int index) {
    return index >= 0 && index < static_cast<int>(keys_.size());
}

int TTable::CursorFetchedCount() const {
    return static_cast<int>(keys_.size());
}

Record TTable::readRow(Statement& statement) const {
    Record record(Fields().size());
    for (TField* field : Fields())
        record[field->Index()] = ReadColumn(statement, field->Index(), field->DataType());
    return record;
}

Record TTable::CursorRow(int index) {
    if (!CursorHasRow(index))
        return EmptyRecord();
    const qint64 rowId = keys_[index];
    auto hit = cache_.find(rowId);
    if (hit != cache_.end())
        return hit->second;
    fetchRow_.Reset();
    fetchRow_.Bind(1, rowId);
    // A row that another program removed reads as empty until the next refresh.
    Record record = fetchRow_.Step() ? readRow(fetchRow_) : EmptyRecord();
    fetchRow_.Reset();
    if (cache_.size() >= kRowCacheLimit)
        cache_.clear();
    cache_.emplace(rowId, record);
    return record;
}

void TTable::bindRecord(Statement& statement, const Record& record, int first) const {
    for (TField* field : Fields())
        statement.Bind(first + field->Index(),
                       StorageValue(field->DataType(), record.value(field->Index())));
}

bool TTable::touchesOrder(const Record& before, const Record& after) const {
    if (Filtered && !Filter.trimmed().isEmpty())
        return true;
    for (int f : orderFields_)
        if (!sameValue(before.value(f), after.value(f)))
            return true;
    for (const QString& column : linkColumns_)
        if (TField* f = FindField(column))
            if (!sameValue(before.value(f->Index()), after.value(f->Index())))
                return true;
    return false;
}

bool TTable::sameKey(const Record& a, const Record& b) const {
    // A row's key: the fields that identify it and can never be empty.
    for (TField* field : Fields())
        if ((field->Required() || field->DataType() == TFieldType::ftAutoInc) &&
            a.value(field->Index()) != b.value(field->Index()))
            return false;
    return true;
}

void TTable::CursorRereadRow(int index) {
    if (!CursorHasRow(index))
        return;
    // Another program may have removed the row, its number then given to a
    // new row: an edit must not start on that one.
    const qint64 rowId = keys_[index];
    const Record shown = RecordAsRead();
    cache_.erase(rowId);
    if (!sameKey(CursorRow(index), shown)) {
        // Until a refresh the view keeps the row it knew, not the stranger.
        cache_[rowId] = shown;
        DatabaseError(QStringLiteral("Record not found: it was removed by another program"));
    }
}

void TTable::checkRowAsRead(qint64 rowId, const Record& asRead) {
    fetchRow_.Reset();
    fetchRow_.Bind(1, rowId);
    const bool found = fetchRow_.Step();
    const Record stored = found ? readRow(fetchRow_) : Record();
    fetchRow_.Reset();
    if (found && stored == asRead)
        return;
    if (!found || !sameKey(stored, asRead))
        DatabaseError(QStringLiteral("Record not found: it was removed by another program"));
    cache_.erase(rowId); // a cancel then shows what the other program stored
    throw EDatabaseError(
        QStringLiteral("Couldn't perform the edit because another user changed the record."));
}

int TTable::CursorPost(const Record& record, bool inserting, int index) {
    sqlite3* db = database_->Handle();
    try {
        WriteTransaction transaction(*database_);
        if (inserting) {
            insertRow_.Reset();
            bindRecord(insertRow_, record, 1);
            insertRow_.Run();
            insertRow_.Reset();
            const qint64 rowId = sqlite3_last_insert_rowid(db);
            transaction.Commit();
            readKeys();
            int at = indexOfRowId(rowId);
            return at >= 0 ? at : std::min(index, static_cast<int>(keys_.size()) - 1);
        }
        const qint64 rowId = keys_.at(index);
        const Record before = RecordAsRead();
        checkRowAsRead(rowId, before);
        updateRow_.Reset();
        bindRecord(updateRow_, record, 1);
        updateRow_.Bind(columnNames_.size() + 1, rowId);
        updateRow_.Run();
        updateRow_.Reset();
        transaction.Commit();
        cache_.erase(rowId);
        if (!touchesOrder(before, record))
            return index;
        readKeys();
        int at = indexOfRowId(rowId);
        return at >= 0 ? at : std::min(index, static_cast<int>(keys_.size()) - 1);
    } catch (const EDBEngineError& e) {
        insertRow_.Reset();
        updateRow_.Reset();
        throw e.WithContext(Name());
    }
}

int TTable::CursorDelete(int index) {
    const qint64 rowId = keys_.at(index);
    try {
        WriteTransaction transaction(*database_);
        checkRowAsRead(rowId, RecordAsRead());
        deleteRow_.Reset();
        deleteRow_.Bind(1, rowId);
        deleteRow_.Run();
        deleteRow_.Reset();
        transaction.Commit();
    } catch (const EDBEngineError& e) {
        deleteRow_.Reset();
        throw e.WithContext(Name());
    }
    keys_.erase(keys_.begin() + index);
    cache_.erase(rowId);
    return index < static_cast<int>(keys_.size()) ? index : static_cast<int>(keys_.size()) - 1;
}

int TTable::CursorRefresh(int index) {
    const qint64 rowId = CursorHasRow(index) ? keys_[index] : -1;
    readKeys();
    int at = indexOfRowId(rowId);
    if (at >= 0)
        return at;
    return keys_.empty() ? -1 : std::min(std::max(index, 0), static_cast<int>(keys_.size()) - 1);
}

int TTable::CursorLocate(TField* field, const QVariant& key, TLocateOptions options) {
    QVariantList bindings;
    QString where = whereClause(&bindings);
    for (const QVariant& b : bindings)
        if (!b.isValid())
            return -1;
    const QString column = QuoteIdentifier(columnNames_[field->Index()]);
    QString condition;
    if (field->IsTextual()) {
        const bool ci = options & loCaseInsensitive;
        QString k = key.toString();
        if (k.isEmpty()) {
            condition = QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
        } else {
            const QString expr = ci ? QStringLiteral("ulmaro_fold(%1)").arg(column) : column;
            if (ci)
                k = k.toCaseFolded();
            bindings << k;
            if (options & loPartialKey)
                condition = QStringLiteral("substr(%1, 1, %2) = ?%3")
                                .arg(expr)
                                .arg(k.toUcs4().size())
                                .arg(bindings.size());
            else
                condition = QStringLiteral("%1 = ?%2").arg(expr).arg(bindings.size());
            // With the order led by this column without regard to ASCII case,
            // an ASCII key bounds the scan to its range of the index.
            if (ci && isAscii(k) && !orderFields_.empty() &&
                orderFields_.front() == field->Index() &&
                orderBy_.startsWith(column + QStringLiteral(" COLLATE NOCASE")) &&
                !orderBy_.startsWith(column + QStringLiteral(" COLLATE NOCASE DESC"))) {
                QString upper = k;
                upper[upper.size() - 1] = QChar(upper.back().unicode() + 1);
                bindings << k << upper;
                condition +=
                    QStringLiteral(" AND %1 >= ?%2 COLLATE NOCASE AND %1 < ?%3 COLLATE NOCASE")
                        .arg(column)
                        .arg(bindings.size() - 1)
                        .arg(bindings.size());
            }
        }
    } else if (!key.isValid()) {
        condition = QStringLiteral("%1 IS NULL").arg(column);
    } else if (field->DataType() == TFieldType::ftDate) {
        bindings << DateToIso(key.toDouble());
        condition = QStringLiteral("substr(%1, 1, 10) = ?%2").arg(column).arg(bindings.size());
    } else {
        bindings << StorageValue(field->DataType(), key);
        condition = QStringLiteral("%1 = ?%2").arg(column).arg(bindings.size());
    }
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
    Statement find(database_->Handle(), QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT 1")
                                            .arg(QuoteIdentifier(sqlName_), where, orderBy_));
    for (int i = 0; i < bindings.size(); ++i)
        find.Bind(i + 1, bindings[i]);
    return find.Step() ? indexOfRowId(find.ColumnInt64(0)) : -1;
}

void TTable::InitNewRecord(Record& record) {
    if (linkColumns_.isEmpty())
        return;
    const QVariantList values = masterValues();
    for (int i = 0; i < linkColumns_.size(); ++i)
        if (TField* f = FindField(linkColumns_[i]))
            record[f->Index()] = f->Convert(values.value(i));
}

qint64 TTable::CurrentRowId() const {
    if (!Active() || State() == TDataSetState::dsInsert ||
        !const_cast<TTable*>(this)->CursorHasRow(CurrentIndex()))
        return -1;
    return keys_[CurrentIndex()];
}

void TTable::GotoCurrent(TTable* source) {
    CheckActive();
    // Pending rows settle first (a detail's before this table's own).
    CheckBrowseMode();
    if (!source || source->DatabaseName.compare(DatabaseName, Qt::CaseInsensitive) != 0 ||
        source->TableName.compare(TableName, Qt::CaseInsensitive) != 0)
        DatabaseError(QStringLiteral("Source and destination tables are incompatible"));
    const qint64 rowId = source->CurrentRowId();
    if (rowId < 0)
        DatabaseError(QStringLiteral("Record not found"));
    // The row is read again; the key list only when the row is new to it.
    cache_.erase(rowId);
    int at = indexOfRowId(rowId);
    if (at < 0) {
        readKeys();
        at = indexOfRowId(rowId);
        if (at < 0)
            DatabaseError(QStringLiteral("Record not found"));
        Resync(at);
    }
    GotoIndex(at);
}

void TTable::masterChanged(bool force) {
    if (!Active())
        return;
    if (!force && masterShown_ && sameValues(masterValues(), shownMasterValues_))
        return;
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)
        CheckBrowseMode();
    readKeys();
    Resync(0);
}

void TTable::MasterLink::ActiveChanged() {
    table_->masterChanged(true);
}
void TTable::MasterLink::DataSetChanged() {
    table_->masterChanged(false);
}
void TTable::MasterLink::DataSetScrolled() {
    table_->masterChanged(false);
}
void TTable::MasterLink::RecordChanged(TField* field) {
    if (!field)
        table_->masterChanged(false);
}
void TTable::MasterLink::CheckBrowseMode() {
    if (table_->Active())
        table_->CheckBrowseMode();
}

void TTable::CreateTable() {
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    TDatabase* database = TDatabase::Find(DatabaseName);
    if (!database)
        DatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    database->Open();
    QStringList columns;
    for (TField* field : Fields())
        columns << QuoteIdentifier(field->FieldName()) + QLatin1Char(' ') +
                       ColumnTypeOf(field->DataType(), field->Size());
    const QString name = QFileInfo(TableName).fileName().section(QLatin1Char('.'), 0, 0);
    try {
        WriteTransaction transaction(*database);
        Statement(database->Handle(),
                  QStringLiteral("CREATE TABLE %1 (%2)")
                      .arg(QuoteIdentifier(name), columns.join(QStringLiteral(", "))))
            .Run();
        transaction.Commit();
    } catch (const EDBEngineError& e) {
        throw e.WithContext(Name());
    }
    database->SchemaChanged();
}
