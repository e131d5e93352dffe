// A row read by its key, and rows stored and removed only while the file
// still holds what this program read.
#include "platform/data/Table.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ColumnTypes.h"
#include "platform/data/Database.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

// Rows kept once read; past this many the cache starts afresh.
constexpr size_t kRowCacheLimit = 2048;
// Statements kept for the sets of fields that edits change.
constexpr size_t kMostUpdateStatements = 32;

} // namespace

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
    rememberRow(rowId, record);
    return record;
}

void TTable::rememberRow(qint64 rowId, const Record& record) {
    if (cache_.size() >= kRowCacheLimit)
        cache_.clear();
    cache_[rowId] = record;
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
            return positionAfterWrite(rowId, index);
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
        return touchesOrder(before, record) ? positionAfterWrite(rowId, index) : index;
    });
}

int TTable::positionAfterWrite(qint64 rowId, int index) {
    readKeys();
    const int at = indexOfRowId(rowId);
    return at >= 0 ? at : std::min(index, static_cast<int>(keys_.size()) - 1);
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
