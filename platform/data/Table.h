#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sqlite.h"

#include <QPointer>
#include <unordered_map>
#include <vector>

class TDatabase;

// A table file of the database: rows in the order of an index or of key
// fields, optionally a detail of a master data source and filtered. Keeps the
// row order as keys and fetches each row when it is needed.
class TTable : public TDataSet {
    Q_OBJECT
public:
    explicit TTable(QObject* owner = nullptr, const QString& name = QString());
    ~TTable() override;

    QString DatabaseName;
    QString TableName;
    QString IndexName;
    QString IndexFieldNames;
    QString Filter;
    bool Filtered = false;
    bool ActiveAtLoad = false;
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const override { return readOnly_; }

    void SetMasterSource(TDataSource* source);
    TDataSource* MasterSource() const { return masterLink_.DataSource(); }
    QString MasterFields;

    void Loaded() override;
    // Makes the table file from the declared fields; the table stays closed.
    void CreateTable();
    // Throws the error that opening would give for a file without this table,
    // a declared field's column, or the row order's index; reads only, and
    // the database must be connected.
    void CheckFile();
    // Moves onto the row on which another table of the same file stands.
    void GotoCurrent(TTable* source);
    qint64 CurrentRowId() const;
    TDatabase* Database() const { return database_; }

protected:
    void OpenCursor() override;
    void CloseCursor() override;
    int CursorRowCount() override;
    bool CursorHasRow(int index) override;
    int CursorFetchedCount() const override;
    bool CursorAllFetched() const override { return allKeysRead_; }
    Record CursorRow(int index) override;
    int CursorPost(const Record& record, bool inserting, int index) override;
    int CursorDelete(int index) override;
    int CursorRefresh(int index) override;
    int CursorLocate(TField* field, const QVariant& key, TLocateOptions options) override;
    void InitNewRecord(Record& record) override;
    void CursorRereadRow(int index) override;

private:
    class MasterLink : public TDataLink {
    public:
        explicit MasterLink(TTable* table) : table_(table) {}
        void ActiveChanged() override;
        void DataSetChanged() override;
        void DataSetScrolled() override;
        void RecordChanged(TField* field) override;
        void CheckBrowseMode() override;

    private:
        TTable* table_;
    };

    void findDatabase();
    void findSqlName();
    // How the declared fields and the row order meet the file's columns.
    void bindToFile();
    std::vector<SqlColumn> fileColumns() const;
    void bindFields(const std::vector<SqlColumn>& columns);
    void readRowOrder();
    void readIndexOrder();
    void readKeyFieldOrder();
    // The detail columns that MasterFields are matched to.
    void bindMasterFields();
    void prepareRowStatements();
    void masterChanged(bool force);
    // The master row's values of MasterFields; empty values while it is closed.
    QVariantList masterValues() const;
    QString whereClause(QVariantList* bindings) const;
    QStringList whereConditions(QVariantList* bindings) const;
    // Forgets the keys read so far; they are read again, in growing chunks,
    // as far as positions are asked for.
    void readKeys();
    void readMoreKeys(int count); // count < 0: all the rest
    // Changes whenever the file may hold other rows than before.
    QVariantList fileStamp();
    // Rows after the key whose order terms bind from ?firstParameter on.
    QString keysAfterCondition(int firstParameter) const;
    void readRestLater();
    // The position of a row, reading further keys until it is found.
    int indexOfRowId(qint64 rowId);
    void rememberPosition(int index);
    int knownPosition(qint64 rowId);
    // Whether the row order begins with this column, ascending, ignoring ASCII case.
    bool nocaseOrderLeadBy(const TField* field) const;
    Record readRow(Statement& statement) const;
    void rememberRow(qint64 rowId, const Record& record);
    // Where a row stored with a new place in the order stands, else the nearest.
    int positionAfterWrite(qint64 rowId, int index);
    void bindRecord(Statement& statement, const Record& record, int first) const;
    // The statement that stores these fields (indexes, in order) of a row.
    Statement& updateStatement(const std::vector<int>& fields);
    bool touchesOrder(const Record& before, const Record& after) const;
    bool sameKey(const Record& a, const Record& b) const;
    // Throws unless the file's row still holds the values this program read.
    void checkRowAsRead(qint64 rowId, const Record& asRead);
    // Equal as stored: numbers by value, the rest by text.
    static bool sameValue(const QVariant& a, const QVariant& b);
    static bool sameValues(const QVariantList& a, const QVariantList& b);

    // Several reads under one snapshot; writes never run inside one.
    class ReadTransaction {
    public:
        explicit ReadTransaction(TTable& table);
        ~ReadTransaction();

    private:
        TTable& table_;
        bool began_ = false;
    };

    bool readOnly_ = false;
    MasterLink masterLink_{this};
    QPointer<TDatabase> database_;
    QString sqlName_;
    QString orderBy_;
    QStringList linkColumns_; // detail columns matched to MasterFields
    QVariantList shownMasterValues_;
    bool masterShown_ = false;
    std::vector<int> columnOfField_;
    QStringList columnNames_;
    QString quotedColumns_;
    int autoIncField_ = -1;
    std::vector<int> orderFields_;

    std::vector<qint64> keys_;
    bool allKeysRead_ = false;
    bool restPending_ = false;
    // The row order's terms (the last is rowid) and their values on the last
    // key of the last full slice, where the next slice starts.
    struct OrderTerm {
        QString value; // column, with its collation
        bool descending = false;
    };
    std::vector<OrderTerm> orderTerms_;
    QVariantList lastKeyValues_;
    QVariantList keysStamp_; // the file's stamp and the condition when the keys were read
    Statement stamp_, readKeyValues_;
    // Open addressing from rowid to position: indexes into keys_, -1 empty.
    std::vector<int> positionSlots_;
    bool positionsValid_ = true;
    std::unordered_map<qint64, Record> cache_;
    Statement fetchRow_, insertRow_, deleteRow_, beginRead_, endRead_;
    std::unordered_map<QString, Statement> updateRows_; // by the fields they write
    // The first slice, one after a key, one after a key bounded by its first term.
    Statement readKeys_[3];
    QString readKeysWhere_[3];
    std::unordered_map<QString, Statement> locateStatements_;
};
