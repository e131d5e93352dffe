#include "platform/data/Table.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ColumnTypes.h"
#include "platform/data/Database.h"

#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr size_t kRowCacheLimit = 2048;
// Keys read at first; each further read doubles what is held.
constexpr int kFirstKeys = 128;
// Keys read per turn of the event loop, at least, once the first screen is shown.
constexpr int kKeysPerSlice = 16384;
// Statements kept for the sets of fields that edits change.
constexpr size_t kMostUpdateStatements = 32;

size_t slotOf(qint64 rowId, size_t mask) {
    return static_cast<size_t>((static_cast<quint64>(rowId) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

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

// Every character whose simple case folding is that of `c`, itself included.
std::vector<char32_t> caseVariants(char32_t c) {
    static const auto* const sharing = [] {
        auto* map = new std::unordered_map<char32_t, std::vector<char32_t>>;
        for (char32_t x = 0; x < 0x20000; ++x) {
            const char32_t folded = QChar::toCaseFolded(x);
            if (folded != x)
                (*map)[folded].push_back(x);
        }
        return map;
    }();
    const char32_t folded = QChar::toCaseFolded(c);
    std::vector<char32_t> out{folded};
    auto found = sharing->find(folded);
    if (found != sharing->end())
        out.insert(out.end(), found->second.begin(), found->second.end());
    return out;
}

// Bounds on the index order "column COLLATE NOCASE" (which lowers ASCII
// letters only) that together hold every value a key matches, in that order.
struct SeekRanges {
    std::vector<std::pair<QString, QString>> ranges;
    bool lastIncluded = false; // upper bounds are the last value, not past it
};

// Spellings of the key beyond this many are checked by the search condition,
// not sought one by one.
constexpr size_t kMostSpellings = 16;

SeekRanges SeekRangesOf(const QString& key, bool caseInsensitive, bool partial) {
    auto nocase = [](char32_t c) { return c < 128 ? char32_t(std::tolower(int(c))) : c; };
    std::vector<std::u32string> spellings{std::u32string()};
    bool cut = false;
    for (char32_t c : key.toUcs4()) {
        std::vector<char32_t> choices;
        for (char32_t v : caseInsensitive ? caseVariants(c) : std::vector<char32_t>{c})
            if (std::find(choices.begin(), choices.end(), nocase(v)) == choices.end())
                choices.push_back(nocase(v));
        if (spellings.size() * choices.size() > kMostSpellings) {
            cut = true;
            break;
        }
        std::vector<std::u32string> longer;
        for (const std::u32string& s : spellings)
            for (char32_t v : choices)
                longer.push_back(s + v);
        spellings.swap(longer);
    }
    SeekRanges seek;
    if (spellings.front().empty())
        return seek;
    std::sort(spellings.begin(), spellings.end());
    seek.lastIncluded = !partial && !cut;
    for (const std::u32string& s : spellings) {
        std::u32string past = s;
        if (!seek.lastIncluded) {
            if (past.back() >= 0x10FFFF)
                return SeekRanges();
            past.back() = past.back() == 0xD7FF ? 0xE000 : past.back() + 1;
        }
        seek.ranges.emplace_back(QString::fromStdU32String(s), QString::fromStdU32String(past));
    }
    return seek;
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

void TTable::findDatabase() {
    database_ = TDatabase::Find(DatabaseName);
    if (!database_)
        DatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
}

void TTable::findSqlName() {
    sqlName_ = database_->SqlTableName(TableName);
    if (sqlName_.isEmpty())
        DatabaseError(QStringLiteral("Table does not exist: %1").arg(TableName));
}

void TTable::CheckFile() {
    findDatabase();
    // Without declared fields every column is shown: only the table itself is needed.
    if (Fields().isEmpty())
        findSqlName();
    else
        bindToFile();
}

void TTable::bindToFile() {
    findSqlName();
    const TDatabase& db = *database_;
    const QString table = QuoteIdentifier(sqlName_);

    std::vector<SqlColumn> columns;
    {
        Statement info = db.Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        int pkCount = 0;
        while (info.Step()) {
            const bool firstKey = info.ColumnInt64(5) == 1;
            columns.push_back({info.ColumnText(1), info.ColumnText(2),
                               firstKey ? SqlColumn::Yes : SqlColumn::No});
            pkCount += info.ColumnInt64(5) > 0 ? 1 : 0;
        }
        for (SqlColumn& c : columns)
            if (pkCount != 1 ||
                c.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0)
                c.rowIdAlias = SqlColumn::No;
    }
    columnOfField_ = BindFieldsToColumns(columns);
    columnNames_.clear();
    autoIncField_ = -1;
    for (TField* field : Fields()) {
        columnNames_ << columns[columnOfField_[field->Index()]].name;
        if (field->DataType() == TFieldType::ftAutoInc)
            autoIncField_ = field->Index();
    }

    // Row order: an index's key columns, key fields, or the file's own order.
    orderTerms_.clear();
    orderFields_.clear();
    if (!IndexName.isEmpty()) {
        Statement index =
            db.Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      "lower(name) = lower(?1) AND lower(tbl_name) = lower(?2)"));
        index.Bind(1, IndexName);
        index.Bind(2, sqlName_);
        if (!index.Step())
            DatabaseError(QStringLiteral("Index does not exist: %1").arg(IndexName));
        Statement keys = db.Prepare(
            QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuoteIdentifier(index.ColumnText(0))));
        while (keys.Step()) {
            if (keys.ColumnInt64(5) == 0 || keys.ColumnInt64(1) < 0)
                continue;
            QString column = keys.ColumnText(2);
            QString term = QuoteIdentifier(column);
            QString collation = keys.ColumnText(4);
            if (!collation.isEmpty() &&
                collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
                term += QStringLiteral(" COLLATE ") + collation;
            orderTerms_.push_back({term, keys.ColumnInt64(3) != 0});
            if (TField* f = FindField(column))
                orderFields_.push_back(f->Index());
        }
    } else {
        for (const QString& name : splitNames(IndexFieldNames)) {
            TField* f = FindField(name);
            if (!f)
                DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
            orderTerms_.push_back({QuoteIdentifier(columnNames_[f->Index()]), false});
            orderFields_.push_back(f->Index());
        }
    }
    orderTerms_.push_back({QStringLiteral("rowid"), false});
    QStringList order;
    for (const OrderTerm& term : orderTerms_)
        order << term.value + (term.descending ? QStringLiteral(" DESC") : QString());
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
}

void TTable::OpenCursor() {
    findDatabase();
    database_->Open();
    bindToFile();
    const TDatabase& db = *database_;
    const QString table = QuoteIdentifier(sqlName_);

    QStringList quoted, marks;
    for (int i = 0; i < columnNames_.size(); ++i) {
        quoted << QuoteIdentifier(columnNames_[i]);
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    quotedColumns_ = quoted.join(QStringLiteral(", "));
    fetchRow_ =
        db.Prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(quotedColumns_, table));
    if (!ReadOnly()) {
        insertRow_ = db.Prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        deleteRow_ = db.Prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(table));
    }
    readKeys();
}

void TTable::CloseCursor() {
    keys_.clear();
    cache_.clear();
    fetchRow_ = Statement();
    insertRow_ = Statement();
    updateRows_.clear();
    deleteRow_ = Statement();
    for (Statement& read : readKeys_)
        read = Statement();
    locateStatements_.clear();
    beginRead_ = Statement();
    endRead_ = Statement();
    stamp_ = Statement();
    readKeyValues_ = Statement();
    keysStamp_.clear();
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
    const QStringList conditions = whereConditions(bindings);
    return conditions.isEmpty()
               ? QString()
               : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QStringList TTable::whereConditions(QVariantList* bindings) const {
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
    return conditions;
}

QVariantList TTable::fileStamp() {
    if (!stamp_.IsValid())
        stamp_ = database_->Prepare(QStringLiteral(
            "SELECT total_changes(), (SELECT data_version FROM pragma_data_version), "
            "(SELECT schema_version FROM pragma_schema_version)"));
    stamp_.Reset();
    QVariantList stamp;
    if (stamp_.Step())
        for (int i = 0; i < 3; ++i)
            stamp << stamp_.Column(i);
    stamp_.Reset();
    return stamp;
}

void TTable::readKeys() {
    // What the keys are read from: this connection's writes, another
    // program's, the schema, and the rows this table shows.
    QVariantList bindings;
    keysStamp_ = fileStamp() << whereClause(&bindings) << bindings;
    keys_.clear();
    cache_.clear();
    allKeysRead_ = false;
    lastKeyValues_.clear();
    positionSlots_.clear();
    positionsValid_ = true;
    shownMasterValues_ = masterValues();
    masterShown_ = true;
}

QString TTable::keysAfterCondition(int firstParameter) const {
    // Rows after the last key read, term by term of the row order; null
    // sorts before every value. Built from the last term inwards.
    const int last = static_cast<int>(orderTerms_.size()) - 1;
    QString after;
    for (int i = last; i >= 0; --i) {
        const QString& e = orderTerms_[i].value;
        const QString p = QStringLiteral("?%1").arg(firstParameter + i);
        const QString beyond = orderTerms_[i].descending
                                   ? QStringLiteral("(%1 < %2 OR (%1 IS NULL AND %2 IS NOT NULL))")
                                   : QStringLiteral("(%1 > %2 OR (%1 IS NOT NULL AND %2 IS NULL))");
        after =
            i == last
                ? QStringLiteral("%1 > %2").arg(e, p)
                : QStringLiteral("(%1 OR (%2 IS %3 AND %4))").arg(beyond.arg(e, p), e, p, after);
    }
    return after;
}

void TTable::readMoreKeys(int count) {
    if (allKeysRead_)
        return;
    QVariantList bindings;
    QStringList conditions = whereConditions(&bindings);
    const QString where = conditions.join(QLatin1Char(' '));
    // A detail of no master row (inactive master, or a master row not yet stored) shows nothing.
    for (const QVariant& b : bindings)
        if (!b.isValid()) {
            allKeysRead_ = true;
            return;
        }
    // Each slice starts after the last key read (not at a count of rows, which
    // another program's delete would shift). The first term's own bound lets
    // the engine start inside its index.
    const bool first = lastKeyValues_.isEmpty();
    const bool bounded =
        !first && !orderTerms_.front().descending && !lastKeyValues_.front().isNull();
    const int variant = first ? 0 : bounded ? 2 : 1;
    Statement& read = readKeys_[variant];
    // A detail re-reads its keys at every move of its master: one statement serves them all.
    if (!read.IsValid() || where != readKeysWhere_[variant]) {
        const int firstKey = static_cast<int>(bindings.size()) + 2;
        if (!first)
            conditions << keysAfterCondition(firstKey);
        if (bounded)
            conditions << QStringLiteral("%1 >= ?%2").arg(orderTerms_.front().value).arg(firstKey);
        read = database_->Prepare(
            QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT ?%4")
                .arg(QuoteIdentifier(sqlName_),
                     conditions.isEmpty()
                         ? QString()
                         : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                     orderBy_)
                .arg(bindings.size() + 1));
        readKeysWhere_[variant] = where;
    }
    read.Reset();
    for (int i = 0; i < bindings.size(); ++i)
        read.Bind(i + 1, bindings[i]);
    read.Bind(bindings.size() + 1, count);
    for (int i = 0; i < lastKeyValues_.size(); ++i)
        read.Bind(bindings.size() + 2 + i, lastKeyValues_[i]);
    int got = 0;
    qint64 lastRowId = -1;
    try {
        while (read.Step()) {
            ++got;
            const qint64 rowId = read.ColumnInt64(0);
            lastRowId = rowId;
            // A key listed already (the row moved behind the last key read)
            // is not listed twice.
            if (knownPosition(rowId) >= 0)
                continue;
            keys_.push_back(rowId);
            rememberPosition(static_cast<int>(keys_.size()) - 1);
        }
    } catch (...) {
        read.Reset();
        throw;
    }
    read.Reset();
    if (count < 0 || got < count) {
        allKeysRead_ = true;
        return;
    }
    // The next slice starts after the last row read: its terms, read once
    // rather than with every key.
    if (!readKeyValues_.IsValid()) {
        QStringList values;
        for (const OrderTerm& term : orderTerms_)
            values << term.value;
        readKeyValues_ = database_->Prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                .arg(values.join(QStringLiteral(", ")), QuoteIdentifier(sqlName_)));
    }
    readKeyValues_.Reset();
    readKeyValues_.Bind(1, lastRowId);
    QVariantList last;
    if (readKeyValues_.Step())
        for (int i = 0; i < static_cast<int>(orderTerms_.size()); ++i)
            last << readKeyValues_.Column(i);
    readKeyValues_.Reset();
    // A row gone since this slice was read: the next slice starts after the
    // previous one's last key again, and skips the keys listed already.
    if (!last.isEmpty())
        lastKeyValues_ = last;
    readRestLater();
}

void TTable::readRestLater() {
    if (restPending_)
        return;
    restPending_ = true;
    // The rest of the keys is read in short slices once the event loop runs,
    // so that the first screen shows at once and a search typed after it
    // finds every position known.
    QTimer::singleShot(0, this, [this] {
        restPending_ = false;
        if (!Active() || allKeysRead_)
            return;
        try {
            readMoreKeys(kKeysPerSlice);
        } catch (const Exception&) {
            // Reported by the next read that needs these keys.
        }
    });
}

void TTable::rememberPosition(int index) {
    if (!positionsValid_)
        return;
    if (positionSlots_.size() < 2 * keys_.size() + 2) {
        // Grown at half load: rebuilt from keys_, which already holds index.
        size_t size = 256;
        while (size < 4 * keys_.size())
            size *= 2;
        positionSlots_.assign(size, -1);
        for (int i = 0; i < static_cast<int>(keys_.size()); ++i) {
            size_t slot = slotOf(keys_[i], positionSlots_.size() - 1);
            while (positionSlots_[slot] >= 0)
                slot = (slot + 1) & (positionSlots_.size() - 1);
            positionSlots_[slot] = i;
        }
        return;
    }
    const size_t mask = positionSlots_.size() - 1;
    size_t slot = slotOf(keys_[index], mask);
    while (positionSlots_[slot] >= 0)
        slot = (slot + 1) & mask;
    positionSlots_[slot] = index;
}

int TTable::knownPosition(qint64 rowId) {
    if (!positionsValid_) {
        positionsValid_ = true;
        positionSlots_.clear();
        if (!keys_.empty())
            rememberPosition(0); // rebuilds them all
    }
    if (positionSlots_.empty())
        return -1;
    const size_t mask = positionSlots_.size() - 1;
    for (size_t slot = slotOf(rowId, mask); positionSlots_[slot] >= 0; slot = (slot + 1) & mask)
        if (keys_[positionSlots_[slot]] == rowId)
            return positionSlots_[slot];
    return -1;
}

int TTable::indexOfRowId(qint64 rowId) {
    for (;;) {
        const int at = knownPosition(rowId);
        if (at >= 0 || allKeysRead_)
            return at;
        readMoreKeys(std::max<int>(kFirstKeys, static_cast<int>(keys_.size())));
    }
}

int TTable::CursorRowCount() {
    readMoreKeys(-1);
    return static_cast<int>(keys_.size());
}

bool TTable::CursorHasRow(int index) {
    if (index < 0)
        return false;
    while (index >= static_cast<int>(keys_.size()) && !allKeysRead_)
        readMoreKeys(std::max({kFirstKeys, static_cast<int>(keys_.size()),
                               index + 1 - static_cast<int>(keys_.size())}));
    return index < static_cast<int>(keys_.size());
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

Statement& TTable::updateStatement(const std::vector<int>& fields) {
    QString key;
    for (int f : fields)
        key += QString::number(f) + QLatin1Char(',');
    auto found = updateRows_.find(key);
    if (found != updateRows_.end())
        return found->second;
    QStringList assignments;
    for (size_t i = 0; i < fields.size(); ++i)
        assignments
            << QStringLiteral("%1 = ?%2").arg(QuoteIdentifier(columnNames_[fields[i]])).arg(i + 1);
    Statement update = database_->Prepare(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
            .arg(QuoteIdentifier(sqlName_), assignments.join(QStringLiteral(", ")))
            .arg(fields.size() + 1));
    if (updateRows_.size() >= kMostUpdateStatements)
        updateRows_.clear();
    return updateRows_.emplace(key, std::move(update)).first->second;
}

int TTable::CursorPost(const Record& record, bool inserting, int index) {
    return NamingEngineErrors([&] {
        // A failed store leaves the statement ready for the next one.
        Statement* statement = nullptr;
        const auto reset = qScopeGuard([&statement] {
            if (statement)
                statement->Reset();
        });
        WriteTransaction transaction(*database_);
        if (inserting) {
            statement = &insertRow_;
            insertRow_.Reset();
            bindRecord(insertRow_, record, 1);
            insertRow_.Run();
            insertRow_.Reset();
            const qint64 rowId = database_->LastInsertId();
            transaction.Commit();
            readKeys();
            int at = indexOfRowId(rowId);
            return at >= 0 ? at : std::min(index, static_cast<int>(keys_.size()) - 1);
        }
        const qint64 rowId = keys_.at(index);
        const Record before = RecordAsRead();
        checkRowAsRead(rowId, before);
        // Only the values that changed are written: text another program
        // stored in bytes that do not read back exactly stays as it was.
        std::vector<int> changed;
        for (TField* field : Fields())
            if (record.value(field->Index()) != before.value(field->Index()))
                changed.push_back(field->Index());
        if (!changed.empty()) {
            statement = &updateStatement(changed);
            statement->Reset();
            for (size_t i = 0; i < changed.size(); ++i)
                statement->Bind(
                    static_cast<int>(i) + 1,
                    StorageValue(FieldByIndex(changed[i])->DataType(), record.value(changed[i])));
            statement->Bind(static_cast<int>(changed.size()) + 1, rowId);
            statement->Run();
            statement->Reset();
        }
        transaction.Commit();
        cache_.erase(rowId);
        if (!touchesOrder(before, record))
            return index;
        readKeys();
        int at = indexOfRowId(rowId);
        return at >= 0 ? at : std::min(index, static_cast<int>(keys_.size()) - 1);
    });
}

int TTable::CursorDelete(int index) {
    const qint64 rowId = keys_.at(index);
    NamingEngineErrors([&] {
        const auto reset = qScopeGuard([this] { deleteRow_.Reset(); });
        WriteTransaction transaction(*database_);
        checkRowAsRead(rowId, RecordAsRead());
        deleteRow_.Reset();
        deleteRow_.Bind(1, rowId);
        deleteRow_.Run();
        transaction.Commit();
    });
    keys_.erase(keys_.begin() + index);
    positionsValid_ = false;
    cache_.erase(rowId);
    return CursorHasRow(index) ? index : static_cast<int>(keys_.size()) - 1;
}

int TTable::CursorRefresh(int index) {
    // Nothing written since the keys were read: they and the rows read hold.
    QVariantList bindings;
    if (keysStamp_ == (fileStamp() << whereClause(&bindings) << bindings))
        return index < 0 && CursorHasRow(0) ? 0 : index;
    const qint64 rowId = CursorHasRow(index) ? keys_[index] : -1;
    readKeys();
    int at = indexOfRowId(rowId);
    if (at >= 0)
        return at;
    const int count = CursorRowCount();
    return count == 0 ? -1 : std::min(std::max(index, 0), count - 1);
}

int TTable::CursorLocate(TField* field, const QVariant& key, TLocateOptions options) {
    QVariantList bindings;
    const QString where = whereClause(&bindings);
    for (const QVariant& b : bindings)
        if (!b.isValid())
            return -1;
    // The statement depends on the search's shape only, never on the key
    // value, so that each shape is prepared once.
    enum Shape {
        kText = 1,
        kEmpty = 2,
        kFolded = 4,
        kPrefix = 8,
        kNull = 16,
        kDay = 32,
        kRanges = 64,
        kLastIncluded = 128
    };
    int shape = 0;
    SeekRanges seek;
    if (field->IsTextual()) {
        shape |= kText;
        QString k = key.toString();
        if (k.isEmpty()) {
            shape |= kEmpty;
        } else {
            const bool ci = options & loCaseInsensitive;
            const bool partial = options & loPartialKey;
            if (ci)
                k = k.toCaseFolded();
            shape |= (ci ? kFolded : 0) | (partial ? kPrefix : 0);
            bindings << k;
            // With the order led by this column without regard to ASCII case,
            // each spelling the key allows is a range of the index to seek.
            if (nocaseOrderLeadBy(field)) {
                seek = SeekRangesOf(k, ci, partial);
                if (!seek.ranges.empty())
                    shape |= kRanges | (seek.lastIncluded ? kLastIncluded : 0);
            }
        }
    } else if (!key.isValid()) {
        shape |= kNull;
    } else if (field->DataType() == TFieldType::ftDate) {
        shape |= kDay;
        bindings << DateToIso(key.toDouble());
    } else {
        bindings << StorageValue(field->DataType(), key);
    }
    const QString shapeKey = QString::number(field->Index()) + QLatin1Char(':') +
                             QString::number(shape) + QLatin1Char(':') + where;
    auto cached = locateStatements_.find(shapeKey);
    if (cached == locateStatements_.end()) {
        const QString column = QuoteIdentifier(columnNames_[field->Index()]);
        const int keyAt = static_cast<int>(bindings.size()); // the key's parameter, when one
        QString condition;
        if (shape & kEmpty) {
            condition = QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
        } else if (shape & kText) {
            const QString expr =
                shape & kFolded ? QStringLiteral("ulmaro_fold(%1)").arg(column) : column;
            condition =
                shape & kPrefix
                    ? QStringLiteral("substr(%1, 1, length(?%2)) = ?%2").arg(expr).arg(keyAt)
                    : QStringLiteral("%1 = ?%2").arg(expr).arg(keyAt);
            if (shape & kRanges)
                condition +=
                    QStringLiteral(" AND %1 >= ?%2 COLLATE NOCASE AND %1 %3 ?%4 "
                                   "COLLATE NOCASE")
                        .arg(column)
                        .arg(keyAt + 1)
                        .arg(shape & kLastIncluded ? QStringLiteral("<=") : QStringLiteral("<"))
                        .arg(keyAt + 2);
        } else if (shape & kNull) {
            condition = QStringLiteral("%1 IS NULL").arg(column);
        } else if (shape & kDay) {
            condition = QStringLiteral("substr(%1, 1, 10) = ?%2").arg(column).arg(keyAt);
        } else {
            condition = QStringLiteral("%1 = ?%2").arg(column).arg(keyAt);
        }
        const QString sql =
            QStringLiteral("SELECT %1, rowid FROM %2%3%4 ORDER BY %5 LIMIT 1")
                .arg(quotedColumns_, QuoteIdentifier(sqlName_), where,
                     (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                         condition,
                     orderBy_);
        cached = locateStatements_.emplace(shapeKey, database_->Prepare(sql)).first;
    }
    Statement& find = cached->second;
    const int rowIdColumn = static_cast<int>(Fields().size());
    // The ranges are disjoint and in the table's order: the first that holds
    // a match holds the first match.
    const int tries = std::max<int>(1, static_cast<int>(seek.ranges.size()));
    for (int t = 0; t < tries; ++t) {
        find.Reset();
        for (int i = 0; i < bindings.size(); ++i)
            find.Bind(i + 1, bindings[i]);
        if (!seek.ranges.empty()) {
            find.Bind(bindings.size() + 1, seek.ranges[t].first);
            find.Bind(bindings.size() + 2, seek.ranges[t].second);
        }
        if (!find.Step())
            continue;
        const qint64 rowId = find.ColumnInt64(rowIdColumn);
        Record record = readRow(find);
        find.Reset();
        const int at = indexOfRowId(rowId);
        if (at >= 0) {
            if (cache_.size() >= kRowCacheLimit)
                cache_.clear();
            cache_[rowId] = record;
        }
        return at;
    }
    find.Reset();
    return -1;
}

bool TTable::nocaseOrderLeadBy(const TField* field) const {
    const QString column = QuoteIdentifier(columnNames_[field->Index()]);
    return !orderFields_.empty() && orderFields_.front() == field->Index() &&
           orderBy_.startsWith(column + QStringLiteral(" COLLATE NOCASE")) &&
           !orderBy_.startsWith(column + QStringLiteral(" COLLATE NOCASE DESC"));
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
    if (Editing())
        CheckBrowseMode();
    readKeys();
    {
        // The new keys and the first row from one snapshot, in one read
        // transaction instead of one per statement.
        ReadTransaction read(*this);
        if (CursorHasRow(0))
            CursorRow(0);
    }
    Resync(0);
}

TTable::ReadTransaction::ReadTransaction(TTable& table) : table_(table) {
    const TDatabase& db = *table.database_;
    if (db.InTransaction())
        return;
    if (!table.beginRead_.IsValid()) {
        table.beginRead_ = db.Prepare(QStringLiteral("BEGIN"));
        table.endRead_ = db.Prepare(QStringLiteral("COMMIT"));
    }
    table.beginRead_.Reset();
    table.beginRead_.Run();
    began_ = true;
}

TTable::ReadTransaction::~ReadTransaction() {
    if (!began_)
        return;
    try {
        table_.endRead_.Reset();
        table_.endRead_.Run();
    } catch (const Exception&) {
        // Nothing was written; the snapshot ends with the connection's next statement.
    }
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
    const QString name = TableBaseName(TableName);
    NamingEngineErrors([&] {
        WriteTransaction transaction(*database);
        database
            ->Prepare(QStringLiteral("CREATE TABLE %1 (%2)")
                          .arg(QuoteIdentifier(name), columns.join(QStringLiteral(", "))))
            .Run();
        transaction.Commit();
    });
}
