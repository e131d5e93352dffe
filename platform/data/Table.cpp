// A table of the file: opening it (how the declared fields, the row order and
// a master's fields meet the file's columns), its detail link to a master,
// and the table's own creation. Its keys, rows and searches live in
// TableKeys.cpp, TableRows.cpp and TableLocate.cpp.
#include "platform/data/Table.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ColumnTypes.h"
#include "platform/data/Database.h"

namespace {

QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

} // namespace

// Two invalid values are equal; values that both convert to numbers compare numerically, so "01"
// equals 1, and all others compare as strings.
bool TTable::sameValue(const QVariant& a, const QVariant& b) {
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

bool TTable::sameValues(const QVariantList& a, const QVariantList& b) {
    // Lists of different lengths are never equal; otherwise each pair must match by sameValue.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

TTable::TTable(QObject* owner, const QString& name) : TDataSet(owner, name) {}

TTable::~TTable() {
    Close();
}

void TTable::Loaded() {
    // Opening waits until loading has finished, so properties set later in loading are in place
    // first.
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

// bindFields must run first: readRowOrder and bindMasterFields read the columnNames_ it builds.
void TTable::bindToFile() {
    findSqlName();
    bindFields(fileColumns());
    readRowOrder();
    bindMasterFields();
}

std::vector<SqlColumn> TTable::fileColumns() const {
    Statement info =
        database_->Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(sqlName_)));
    std::vector<SqlColumn> columns;
    int pkCount = 0;
    while (info.Step()) {
        // Column 5 of table_info is the column's position in the primary key, 0 when it is not
        // part of the key.
        const bool firstKey = info.ColumnInt64(5) == 1;
        columns.push_back(
            {info.ColumnText(1), info.ColumnText(2), firstKey ? SqlColumn::Yes : SqlColumn::No});
        pkCount += info.ColumnInt64(5) > 0 ? 1 : 0;
    }
    // Only a single-column key declared exactly INTEGER aliases the rowid: "id INTEGER PRIMARY
    // KEY" stays Yes, while "id INT PRIMARY KEY" and a two-column key turn No.
    for (SqlColumn& c : columns)
        if (pkCount != 1 || c.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0)
            c.rowIdAlias = SqlColumn::No;
    return columns;
}

void TTable::bindFields(const std::vector<SqlColumn>& columns) {
    // columnOfField_ maps each field's index to a column; columnNames_ is then indexed by field
    // index too. When several fields are ftAutoInc the last one wins; -1 means none.
    columnOfField_ = BindFieldsToColumns(columns);
    columnNames_.clear();
    autoIncField_ = -1;
    for (TField* field : Fields()) {
        columnNames_ << columns[columnOfField_[field->Index()]].name;
        if (field->DataType() == TFieldType::ftAutoInc)
            autoIncField_ = field->Index();
    }
}

void TTable::readRowOrder() {
    // An index's key columns, key fields, or the file's own order; rowid last.
    orderTerms_.clear();
    orderFields_.clear();
    if (!IndexName.isEmpty())
        readIndexOrder();
    else
        readKeyFieldOrder();
    // Ending with rowid makes the order total, so rows with equal keys keep a fixed order; for
    // example '"d" DESC, rowid'.
    orderTerms_.push_back({QStringLiteral("rowid"), false});
    QStringList order;
    for (const OrderTerm& term : orderTerms_)
        order << term.value + (term.descending ? QStringLiteral(" DESC") : QString());
    orderBy_ = order.join(QStringLiteral(", "));
}

void TTable::readIndexOrder() {
    const TDatabase& db = *database_;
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
        // Column 5 is 0 for the columns an index only carries along, and a column number below 0
        // means the rowid or an expression; neither adds an order term.
        if (keys.ColumnInt64(5) == 0 || keys.ColumnInt64(1) < 0)
            continue;
        QString column = keys.ColumnText(2);
        QString term = QuoteIdentifier(column);
        QString collation = keys.ColumnText(4);
        // A non-binary collation is kept so the order matches the index's own.
        if (!collation.isEmpty() &&
            collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            term += QStringLiteral(" COLLATE ") + collation;
        orderTerms_.push_back({term, keys.ColumnInt64(3) != 0});
        if (TField* f = FindField(column))
            orderFields_.push_back(f->Index());
    }
}

void TTable::readKeyFieldOrder() {
    for (const QString& name : splitNames(IndexFieldNames)) {
        // Every name must be a declared field, since its column name is looked up by field index.
        TField* f = FindField(name);
        if (!f)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        orderTerms_.push_back({QuoteIdentifier(columnNames_[f->Index()]), false});
        orderFields_.push_back(f->Index());
    }
}

void TTable::bindMasterFields() {
    linkColumns_.clear();
    if (!masterLink_.DataSource())
        return;
    const QStringList detail = splitNames(IndexFieldNames);
    const int count = static_cast<int>(splitNames(MasterFields).size());
    // The i-th detail key field pairs with the i-th master field, up to the shorter list:
    // IndexFieldNames "cod;data" with MasterFields "cod" gives one link column. A name that is no
    // declared field is used as the column name as given.
    for (int i = 0; i < count && i < detail.size(); ++i) {
        TField* f = FindField(detail[i]);
        linkColumns_ << (f ? columnNames_[f->Index()] : detail[i]);
    }
}

void TTable::OpenCursor() {
    // The database is opened before the file is bound because binding reads the schema; the
    // statements need the bound column names, and the keys are read last.
    findDatabase();
    database_->Open();
    bindToFile();
    prepareRowStatements();
    readKeys();
}

void TTable::prepareRowStatements() {
    const TDatabase& db = *database_;
    const QString table = QuoteIdentifier(sqlName_);
    QStringList quoted, marks;
    for (int i = 0; i < columnNames_.size(); ++i) {
        quoted << QuoteIdentifier(columnNames_[i]);
        // Markers are numbered in field order, so the insert binds field i at position i + 1;
        // fetchRow_ uses ?1 for the rowid.
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    quotedColumns_ = quoted.join(QStringLiteral(", "));
    fetchRow_ =
        db.Prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(quotedColumns_, table));
    if (!ReadOnly()) {
        insertRow_ = db.Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, quotedColumns_, marks.join(QStringLiteral(", "))));
        deleteRow_ = db.Prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(table));
    }
}

void TTable::CloseCursor() {
    keys_.clear();
    cache_.clear();
    // Assigning an empty Statement finalizes the handle held so far.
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
            // Each marker is numbered by the bindings held so far, so it fits after the caller's
            // own: with two bindings already, the first link condition reads "?3".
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

void TTable::InitNewRecord(Record& record) {
    if (linkColumns_.isEmpty())
        return;
    const QVariantList values = masterValues();
    // A new detail row takes the master's values in those link columns that are declared fields,
    // converted to each field's type.
    for (int i = 0; i < linkColumns_.size(); ++i)
        if (TField* f = FindField(linkColumns_[i]))
            record[f->Index()] = f->Convert(values.value(i));
}

qint64 TTable::CurrentRowId() const {
    // -1 while closed, inserting or without a row at the current position; the const_cast is
    // needed because CursorHasRow is not const.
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
        // The row may have been added since the keys were read, so they are read once more before
        // giving up.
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
    // Unless forced, nothing is reread while the master's values equal those already shown.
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
    // Within an open transaction that transaction already gives the snapshot, and it must not be
    // committed here.
    if (db.InTransaction())
        return;
    // BEGIN and COMMIT are prepared once and kept on the table until CloseCursor; each use resets
    // them so they run again.
    if (!table.beginRead_.IsValid()) {
        table.beginRead_ = db.Prepare(QStringLiteral("BEGIN"));
        table.endRead_ = db.Prepare(QStringLiteral("COMMIT"));
    }
    table.beginRead_.Reset();
    table.beginRead_.Run();
    began_ = true;
}

TTable::ReadTransaction::~ReadTransaction() {
    // Only a transaction this object began is ended.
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
    // A master that opens or closes always reloads the details, even when its values match those
    // shown.
    table_->masterChanged(true);
}
void TTable::MasterLink::DataSetChanged() {
    table_->masterChanged(false);
}
void TTable::MasterLink::DataSetScrolled() {
    table_->masterChanged(false);
}
void TTable::MasterLink::RecordChanged(TField* field) {
    // A null field means the whole record changed; a change to a single field does not reload the
    // details.
    if (!field)
        table_->masterChanged(false);
}
void TTable::MasterLink::CheckBrowseMode() {
    if (table_->Active())
        table_->CheckBrowseMode();
}

void TTable::CreateTable() {
    // The table must be closed.
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    TDatabase* database = TDatabase::Find(DatabaseName);
    if (!database)
        DatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    database->Open();
    QStringList columns;
    // Each field's column type comes from its data type and size.
    for (TField* field : Fields())
        columns << QuoteIdentifier(field->FieldName()) + QLatin1Char(' ') +
                       ColumnTypeOf(field->DataType(), field->Size());
    const QString name = TableBaseName(TableName);
    NamingEngineErrors([&] {
        // The CREATE runs in a write transaction, committed only once the statement has succeeded.
        WriteTransaction transaction(*database);
        database
            ->Prepare(QStringLiteral("CREATE TABLE %1 (%2)")
                          .arg(QuoteIdentifier(name), columns.join(QStringLiteral(", "))))
            .Run();
        transaction.Commit();
    });
}
