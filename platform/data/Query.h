#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/Sqlite.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class TDatabase;

enum class TParamType { ptUnknown, ptInput };

class TParam {
public:
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    TParamType ParamType = TParamType::ptInput;
    QVariant Value() const { return value_; }
    // Gives an untyped parameter the value's type.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& text) {
        DataType = TFieldType::ftString;
        value_ = text;
    }
    void Clear() { value_ = QVariant(); }
    bool IsNull() const { return !value_.isValid() || value_.isNull(); }
    QVariant BindValue() const;

private:
    QVariant value_;
};

class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& operator[](int index) { return *items_.at(index); }
    const TParam& operator[](int index) const { return *items_.at(index); }
    TParam* FindParam(const QString& name);
    TParam& ParamByName(const QString& name);
    TParam& CreateParam(TFieldType type, const QString& name, TParamType paramType);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

// One SQL statement on a database: opened (rows stepped as they are asked
// for) or executed. The result is read-only.
class TQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject* owner = nullptr, const QString& name = QString());
    ~TQuery() override;

    QString DatabaseName;
    // On: a new statement's parameter markers become the parameter list.
    bool ParamCheck = true;
    // Held only: nothing applies cached updates.
    bool CachedUpdates = false;
    TParams Params;

    QString SQL() const { return sql_.join(QLatin1Char('\n')); }
    void SetSQL(const QString& text);
    void ClearSQL() { SetSQL(QString()); }
    void AddSQL(const QString& line);
    void ExecSQL();
    bool ReadOnly() const override { return true; }
    // False while the rows before a day that a Locate sought are still
    // being counted (as the event loop runs): positions from there on are
    // then short by the rows not yet counted.
    bool PositionsCounted() const { return seekCounted_; }

protected:
    void OpenCursor() override;
    void CloseCursor() override;
    int CursorRowCount() override;
    bool CursorHasRow(int index) override;
    int CursorFetchedCount() const override { return known_; }
    bool CursorAllFetched() const override { return done_; }
    Record CursorRow(int index) override;
    int CursorPost(const Record& record, bool inserting, int index) override;
    int CursorDelete(int index) override;
    int CursorRefresh(int index) override;
    int CursorLocate(TField* field, const QVariant& key, TLocateOptions options) override;

private:
    // One statement of a chain: the query's own, or it narrowed to rows
    // whose order column lies past a bound.
    struct Segment {
        QString sql;
        QVariantList bounds; // bound to the markers of kBoundMarker and their number
    };
    // A statement being stepped, and the position of the row it gives next.
    struct Reader {
        Statement statement;
        bool seeking = false; // in the chain from the sought day on
        size_t segment = 0;
        int next = 0;
    };
    // How a Locate on a field may seek: the query ordered by its column
    // alone, through an index, with only ISO dates in that column.
    struct SeekPlan {
        bool checked = false;
        bool usable = false;
        QString column;
        bool descending = false;
    };

    void sqlChanged();
    TDatabase* database() const;
    // Before a write: the statements being stepped end their read of the
    // file and are stepped again to where they stood when next needed.
    void letGoOfReads();
    Statement prepareAndBind(const QString& sql, const QVariantList& bounds = {});
    int windowEnd() const { return windowStart_ + static_cast<int>(window_.size()); }
    void resetRows();
    // A reader standing on row `index`: rows before the sought day come
    // from the query's own statement, the others from the seek's chain.
    Reader readerAt(int index);
    bool stepReader(Reader& reader, Record* row);
    bool fetchOne();
    // The query as it is, keeping only rows that meet `condition`.
    QString narrowed(const QString& columns, const QString& condition) const;
    bool planSortsAside(const QString& sql) const;
    const SeekPlan& seekPlanFor(TField* field);
    // Counts, up to `budget` rows, the rows before the sought day; true when all are counted.
    bool countBeforeSeek(int budget);
    // Once all are counted, the rows from the sought day on take their positions.
    void settleSeekBase(int budget);
    void countRestLater();

    QStringList sql_;
    QStringList resultColumns_; // as the engine names them
    std::vector<int> columnOfField_;
    Reader reader_; // stands at the end of the window
    std::deque<Record> window_;
    int windowStart_ = 0;
    int known_ = 0; // every position below it is a row
    bool done_ = true;
    std::vector<Segment> seekChain_;
    int seekBase_ = 0; // position of the seek chain's first row; exact once counted
    bool seekCounted_ = true;
    Segment counting_; // the rows before the sought day
    Statement counter_;
    int counted_ = 0;
    bool countPending_ = false;
    int countGeneration_ = 0;
    std::vector<SeekPlan> seekPlans_;
    QMetaObject::Connection releasingReads_;
};

// The parameters of a statement, numbered as the engine binds them: ":name",
// "@name" and "$name" give "name", "?" and "?NNN" an empty name; a name or
// number used twice is one parameter. Quoted text and comments are skipped.
QStringList ParseParameterMarkers(const QString& sql);
