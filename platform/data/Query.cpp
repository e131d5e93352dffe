/*
 * Runs SQL against a named database as a read-only data set. Parameters come from the markers in
 * the statement text and are bound each time a statement is prepared. Rows are stepped forward
 * into a window of at most kWindowRows records; a row outside it is reached by running a statement
 * again and stepping to it. Locating a date in a query ordered by that date may jump through an
 * index to the day's rows. The rows before that day are then counted, some at once and the rest on
 * later turns of the event loop, and positions shift once the count is final. When the database
 * asks for reads to be released, the open statements are dropped and rebuilt on the next read.
 */
#include "platform/data/Query.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ColumnTypes.h"
#include "platform/data/Database.h"

#include <QRegularExpression>
#include <QTimer>
#include <limits>

// The type is inferred only while it is still unknown and the value is not null, so a later value
// never changes it: SetValue(5) on an ftUnknown parameter gives ftInteger, and a following
// SetValue("x") keeps ftInteger.
void TParam::SetValue(const QVariant& value) {
    value_ = value;
    if (DataType != TFieldType::ftUnknown || !value.isValid())
        return;
    switch (value.typeId()) {
    case QMetaType::Bool:
        DataType = TFieldType::ftBoolean;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        DataType = TFieldType::ftInteger;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        DataType = TFieldType::ftFloat;
        break;
    case QMetaType::QDate:
        DataType = TFieldType::ftDate;
        break;
    case QMetaType::QDateTime:
        DataType = TFieldType::ftDateTime;
        break;
    default:
        DataType = TFieldType::ftString;
    }
}

// A date or date-and-time held as a TDateTime double is bound as ISO text. Any other value is
// bound as it stands, and a null one as an invalid QVariant.
QVariant TParam::BindValue() const {
    if (IsNull())
        return QVariant();
    switch (DataType) {
    case TFieldType::ftDate:
        if (value_.typeId() == QMetaType::Double)
            return DateToIso(value_.toDouble());
        break;
    case TFieldType::ftDateTime:
        if (value_.typeId() == QMetaType::Double)
            return DateTimeToIso(value_.toDouble());
        break;
    default:
        break;
    }
    return value_;
}

// The name is compared without regard to case, and with duplicate names the first one added wins.
TParam* TParams::FindParam(const QString& name) {
    for (auto& p : items_)
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) {
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// Appends without checking for duplicates. The reference stays valid while the list grows, because
// each parameter is a separate heap object.
TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
    auto p = std::make_unique<TParam>();
    p->Name = name;
    p->DataType = type;
    p->ParamType = paramType;
    items_.push_back(std::move(p));
    return *items_.back();
}

namespace {

// Rows a query holds at once; others are read again when asked for.
constexpr int kWindowRows = 1024;
// Rows before a sought day counted at once, and per turn of the event loop after.
constexpr int kCountAtOnce = 1000;
constexpr int kCountPerTurn = 2000;
// The markers of a narrowed statement's own bounds: ":ulmaro_bound1", ...
const QString kBoundMarker = QStringLiteral(":ulmaro_bound");

// Any code unit at or above 0x80 continues a name, so non-ASCII names are read whole.
bool isMarkerNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$' || c.unicode() >= 0x80;
}

// A parameter's name without the engine's prefix; empty for "?" and "?NNN",
// which are known by their number only.
QString parameterName(const QString& engineName) {
    // Drops the one-character prefix (":", "@" or "$") of a named marker.
    return engineName.isEmpty() || engineName.startsWith(QLatin1Char('?')) ? QString()
                                                                           : engineName.mid(1);
}

} // namespace

QStringList ParseParameterMarkers(const QString& sql) {
    // Only the markers are found here; the engine numbers them.
    QStringList markers;
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Quoted text and bracketed identifiers are skipped to their closing character; the outer
        // loop's increment then steps past it. A doubled quote simply closes one run and opens the
        // next.
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const QChar close = c == '[' ? QChar(']') : c;
            for (++i; i < n && sql[i] != close; ++i) {
            }
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(sql[i] == '*' && sql[i + 1] == '/'))
                ++i;
            ++i;
        } else if (c == '?') {
            const int start = i++;
            while (i < n && sql[i].isDigit())
                ++i;
            markers << sql.mid(start, i - start);
            // Steps back one, because the outer loop advances past the last character read.
            --i;
        } else if ((c == ':' || c == '@' || c == '$') && i + 1 < n &&
                   isMarkerNameChar(sql[i + 1])) {
            const int start = i++;
            while (i < n && isMarkerNameChar(sql[i]))
                ++i;
            markers << sql.mid(start, i - start);
            --i;
        }
    }
    QStringList names;
    // Each engine name becomes the bare name, or an empty string for a positional marker, keeping
    // the engine's order.
    for (const QString& engineName : NumberParameters(markers))
        names << parameterName(engineName);
    return names;
}

TQuery::TQuery(QObject* owner, const QString& name) : TDataSet(owner, name) {}

TQuery::~TQuery() {
    Close();
}

// Empty text gives no lines at all rather than one empty line.
void TQuery::SetSQL(const QString& text) {
    Close();
    sql_ = text.isEmpty() ? QStringList() : QStringList{text};
    sqlChanged();
}

void TQuery::AddSQL(const QString& line) {
    Close();
    sql_ << line;
    sqlChanged();
}

// With ParamCheck off, the caller's parameters are kept. Otherwise they are rebuilt from the text;
// earlier values are lost, and every type starts as ftUnknown so that SetValue infers it again.
void TQuery::sqlChanged() {
    if (!ParamCheck)
        return;
    Params.Clear();
    for (const QString& name : ParseParameterMarkers(SQL()))
        Params.CreateParam(TFieldType::ftUnknown, name, TParamType::ptInput);
}

// Opens the database on every call, so each prepare finds it open.
TDatabase* TQuery::database() const {
    TDatabase* db = TDatabase::Find(DatabaseName);
    if (!db)
        DatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    db->Open();
    return db;
}

// The check is on the query's own SQL, even when a narrowed statement built from it is being
// prepared.
Statement TQuery::prepareAndBind(const QString& sql, const QVariantList& bounds) {
    if (SQL().trimmed().isEmpty())
        DatabaseError(QStringLiteral("No SQL statement available"));
    TDatabase* db = database();
    return NamingEngineErrors([&] {
        Statement statement = db->Prepare(sql);
        for (int i = 1; i <= statement.ParameterCount(); ++i) {
            const QString engineName = statement.ParameterName(i);
            if (engineName.startsWith(kBoundMarker)) {
                // ":ulmaro_bound2" takes bounds[1]; an index past the list gives an invalid
                // QVariant, which binds as null.
                statement.Bind(i, bounds.value(engineName.mid(kBoundMarker.size()).toInt() - 1));
                continue;
            }
            // A named marker takes the value of its name, whatever its case
            // or prefix; the others go by number.
            const QString name = parameterName(engineName);
            const TParam* param = name.isEmpty() ? nullptr : Params.FindParam(name);
            // Falls back to the parameter at the same position when the name is empty or unknown.
            // This holds because sqlChanged creates the parameters in the engine's marker order. A
            // marker with no parameter at all stays unbound.
            if (!param && i <= Params.Count())
                param = &Params[i - 1];
            if (param)
                statement.Bind(i, param->BindValue());
        }
        return statement;
    });
}

void TQuery::ExecSQL() {
    Close();
    Statement statement = prepareAndBind(SQL());
    TDatabase* db = database();
    db->CheckFileInPlace();
    // Open queries connect letGoOfReads to this database's releasingReads signal (see OpenCursor).
    db->ReleaseReads();
    NamingEngineErrors([&] { statement.Run(); });
}

void TQuery::OpenCursor() {
    Statement statement = prepareAndBind(SQL());
    const int count = statement.ColumnCount();
    if (count == 0)
        DatabaseError(QStringLiteral("The statement returns no result set"));
    // Result column names, a repeated name numbered: nome, nome_1, nome_2.
    std::vector<SqlColumn> columns;
    QStringList names;
    resultColumns_.clear();
    for (int i = 0; i < count; ++i) {
        QString name = statement.ColumnName(i);
        resultColumns_ << name;
        QString unique = name;
        // Example: columns nome, nome, NOME become nome, nome_1, NOME_2; resultColumns_ keeps the
        // names as given, for seekPlanFor.
        for (int n = 1; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = QStringLiteral("%1_%2").arg(name).arg(n);
        names << unique;
        columns.push_back({unique, statement.ColumnDeclType(i), SqlColumn::Maybe});
    }
    columnOfField_ = BindFieldsToColumns(columns);
    resetRows();
    seekPlans_.assign(Fields().size(), SeekPlan());
    // The opening statement becomes the reader at row 0, so the first fetch continues it instead
    // of running the query again.
    reader_.statement = std::move(statement);
    releasingReads_ = connect(database(), &TDatabase::releasingReads, this, &TQuery::letGoOfReads);
}

void TQuery::letGoOfReads() {
    if (reader_.statement.IsValid()) {
        reader_ = Reader();
        // Since -1 never equals the window's end, the next fetch builds a new reader through
        // readerAt.
        reader_.next = -1; // stands nowhere
    }
    if (counter_.IsValid()) {
        // Counted again from the start, in the file as the write leaves it.
        counter_ = prepareAndBind(counting_.sql, counting_.bounds);
        counted_ = 0;
    }
}

void TQuery::resetRows() {
    reader_ = Reader();
    window_.clear();
    windowStart_ = 0;
    known_ = 0;
    done_ = false;
    seekChain_.clear();
    seekBase_ = 0;
    seekCounted_ = true;
    counter_ = Statement();
    // A new generation makes any count still waiting on the event loop ignore itself.
    ++countGeneration_;
}

void TQuery::CloseCursor() {
    disconnect(releasingReads_);
    resetRows();
    // With known_ at zero and done_ set, CursorHasRow and fetchOne report no rows.
    done_ = true;
    seekPlans_.clear();
}

TQuery::Reader TQuery::readerAt(int index) {
    Reader reader;
    // A row in the sought part starts from the chain's first statement at seekBase_; any other row
    // runs the query from row 0. Either way the rows up to index are stepped over and discarded.
    reader.seeking = !seekChain_.empty() && index >= seekBase_;
    if (reader.seeking) {
        reader.next = seekBase_;
        reader.statement = prepareAndBind(seekChain_[0].sql, seekChain_[0].bounds);
    } else {
        reader.statement = prepareAndBind(SQL());
    }
    while (reader.next < index && stepReader(reader, nullptr)) {
    }
    return reader;
}

bool TQuery::stepReader(Reader& reader, Record* row) {
    for (;;) {
        // The query's own rows end where the sought day's chain begins.
        if (!reader.seeking && !seekChain_.empty() && reader.next == seekBase_) {
            reader.seeking = true;
            reader.segment = 0;
            reader.statement = prepareAndBind(seekChain_[0].sql, seekChain_[0].bounds);
        }
        if (!reader.statement.IsValid())
            return false;
        if (NamingEngineErrors([&] { return reader.statement.Step(); })) {
            if (row) {
                Record record(Fields().size());
                for (TField* field : Fields())
                    record[field->Index()] = ReadColumn(
                        reader.statement, columnOfField_[field->Index()], field->DataType());
                *row = std::move(record);
            }
            ++reader.next;
            return true;
        }
        // Released at once, with its read snapshot.
        reader.statement = Statement();
        // A descending seek has two segments, rows before the next day and then null rows; the
        // reader moves on only within the chain.
        if (!reader.seeking || reader.segment + 1 >= seekChain_.size())
            return false;
        ++reader.segment;
        reader.statement =
            prepareAndBind(seekChain_[reader.segment].sql, seekChain_[reader.segment].bounds);
    }
}

bool TQuery::fetchOne() {
    // known_ counts the rows seen to exist, and it can run past the window when the window was
    // read again from further back.
    if (done_ && windowEnd() >= known_)
        return false;
    if (reader_.next != windowEnd())
        reader_ = readerAt(windowEnd());
    Record row;
    bool got = false;
    try {
        got = stepReader(reader_, &row);
    } catch (...) {
        // A failed step ends the rows as well.
        reader_ = Reader();
        done_ = true;
        known_ = windowEnd();
        throw;
    }
    if (!got) {
        done_ = true;
        known_ = windowEnd();
        return false;
    }
    window_.push_back(std::move(row));
    // The window slides, keeping the latest kWindowRows rows.
    if (static_cast<int>(window_.size()) > kWindowRows) {
        window_.pop_front();
        ++windowStart_;
    }
    known_ = std::max(known_, windowEnd());
    return true;
}

bool TQuery::CursorHasRow(int index) {
    if (index < 0 || (done_ && index >= known_))
        return false;
    if (index >= windowStart_ && index < windowEnd())
        return true;
    // The reader may not stand at the window's end, for instance after letGoOfReads. Example: a
    // window of 2000–3023 asked for row 1500 is read again from max(0, 1500 - 512) = 988.
    if (index < windowStart_ || reader_.next != windowEnd()) {
        // Behind the window: read again from a little before the row, within
        // its own part of the rows.
        const int floor = !seekChain_.empty() && index >= seekBase_ ? seekBase_ : 0;
        const int from = std::max(floor, index - kWindowRows / 2);
        window_.clear();
        reader_ = readerAt(from);
        windowStart_ = reader_.next;
    }
    while (windowEnd() <= index)
        if (!fetchOne())
            return false;
    return true;
}

int TQuery::CursorRowCount() {
    // The count before the sought day is finished first, so that known_ is the final total.
    settleSeekBase(std::numeric_limits<int>::max());
    while (fetchOne()) {
    }
    return known_;
}

Record TQuery::CursorRow(int index) {
    return CursorHasRow(index) ? window_[index - windowStart_] : EmptyRecord();
}

int TQuery::CursorPost(const Record&, bool, int) {
    DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

int TQuery::CursorDelete(int) {
    DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// resetRows also clears the seek chain, so the refreshed rows come from the plain query.
int TQuery::CursorRefresh(int index) {
    // Runs the statement again and stands on the same position.
    resetRows();
    reader_.statement = prepareAndBind(SQL());
    return CursorHasRow(index) ? index : (CursorHasRow(0) ? 0 : -1);
}

// The newline keeps a trailing "--" comment in the query from swallowing the closing parenthesis.
// Example: narrowed("1", "d < x") gives "SELECT 1 FROM (<sql>\n) WHERE d < x".
QString TQuery::narrowed(const QString& columns, const QString& condition) const {
    // The query's own rows and order, fewer of them: the engine keeps the
    // inner order and reaches the bound through the same index.
    return QStringLiteral("SELECT %1 FROM (%2\n) WHERE %3").arg(columns, SQL(), condition);
}

bool TQuery::planSortsAside(const QString& sql) const {
    // This is SQLite's plan output: its fourth column holds the detail text, and "TEMP B-TREE"
    // there marks a sort done apart from any index.
    Statement plan = database()->Prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    while (plan.Step())
        if (plan.ColumnText(3).contains(QLatin1String("TEMP B-TREE"), Qt::CaseInsensitive))
            return true;
    return false;
}

const TQuery::SeekPlan& TQuery::seekPlanFor(TField* field) {
    SeekPlan& plan = seekPlans_.at(field->Index());
    // Worked out once per field and kept until the cursor reopens.
    if (plan.checked)
        return plan;
    plan.checked = true;
    if (field->DataType() != TFieldType::ftDate)
        return plan;
    static const QRegularExpression orderBy(
        QStringLiteral("\\border\\s+by\\s+(?:\\w+\\.)?(\\w+)(?:\\s+(asc|desc))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = orderBy.match(SQL());
    const QString name = resultColumns_.value(columnOfField_[field->Index()]);
    int sameName = 0;
    for (const QString& other : resultColumns_)
        sameName += other.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    // Usable only when the SQL ends in a single ORDER BY on this field's column, which must appear
    // once among the results. "ORDER BY t.data DESC" matches a field on data; "ORDER BY data, id"
    // does not.
    if (!m.hasMatch() || name.compare(m.captured(1), Qt::CaseInsensitive) != 0 || sameName != 1)
        return plan;
    plan.column = QuoteIdentifier(name);
    plan.descending = m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    // Without an index the engine sorts every row first: stepping costs no more.
    const QString sample = narrowed(QStringLiteral("*"), plan.column + QStringLiteral(" < ''"));
    plan.usable =
        NamingEngineErrors([&] { return !planSortsAside(SQL()) && !planSortsAside(sample); });
    return plan;
}

// Steps the counting statement at most budget times. It returns true once that statement is
// exhausted, when it is also dropped; with a budget of 0 it returns true only if counting had
// already ended.
bool TQuery::countBeforeSeek(int budget) {
    for (int n = 0; counter_.IsValid(); ++n) {
        if (n >= budget)
            return false;
        if (!NamingEngineErrors([&] { return counter_.Step(); })) {
            counter_ = Statement();
            return true;
        }
        ++counted_;
    }
    return true;
}

void TQuery::settleSeekBase(int budget) {
    if (seekCounted_)
        return;
    if (!countBeforeSeek(budget)) {
        countRestLater();
        return;
    }
    seekCounted_ = true;
    // Example: 1000 rows counted at once gave seekBase_ 1000; a final count of 4500 shifts the
    // window, reader, known_ and data set positions at or past 1000 by 3500.
    const int delta = counted_ - seekBase_;
    if (delta == 0)
        return;
    const int oldBase = seekBase_;
    seekBase_ = counted_;
    if (windowStart_ >= oldBase) {
        windowStart_ += delta;
        reader_.next += delta;
    } else if (windowEnd() > oldBase) {
        // A window across the rows found late is read again when asked for.
        window_.clear();
        reader_ = Reader();
        reader_.next = -1; // stands nowhere
        windowStart_ = 0;
    }
    if (known_ >= oldBase)
        known_ += delta;
    ShiftPositionsFrom(oldBase, delta);
}

void TQuery::countRestLater() {
    // Only one count waits on the event loop at a time.
    if (countPending_)
        return;
    countPending_ = true;
    const int generation = countGeneration_;
    QTimer::singleShot(0, this, [this, generation] {
        countPending_ = false;
        // Skips a count whose cursor has closed or been reset since it was scheduled.
        if (!Active() || generation != countGeneration_)
            return;
        try {
            settleSeekBase(kCountPerTurn);
        } catch (const Exception&) {
            // Counted again by the next read that needs the positions.
        }
    });
}

int TQuery::CursorLocate(TField* field, const QVariant& key, TLocateOptions options) {
    const SeekPlan& plan = seekPlanFor(field);
    const QString day = key.isValid() ? DateToIso(key.toDouble()) : QString();
    const QString nextDay = key.isValid() ? DateToIso(DatePart(key.toDouble()) + 1) : QString();
    // Any case the fast path cannot serve goes to the data set's general locate.
    if (!plan.usable || day.isEmpty() || nextDay.isEmpty())
        return TDataSet::CursorLocate(field, key, options);
    const QString column = plan.column;
    const QString marker1 = kBoundMarker + QLatin1Char('1');
    const QString marker2 = kBoundMarker + QLatin1Char('2');
    // A value that sorts before every ISO date (a number, a text with a
    // blank first) may still read as that day: only a walk finds it. The
    // bound is no number, so that a column of numeric affinity compares it as text.
    Statement odd =
        prepareAndBind(narrowed(QStringLiteral("1"), column + QStringLiteral(" < '0-'")));
    if (NamingEngineErrors([&] { return odd.Step(); }))
        return TDataSet::CursorLocate(field, key, options);
    odd = Statement();

    // The day's rows, in the query's order: the first one that reads as
    // the day is the first match.
    Reader find;
    find.seeking = true;
    find.statement = prepareAndBind(
        narrowed(QStringLiteral("*"),
                 QStringLiteral("%1 >= %2 AND %1 < %3").arg(column, marker1, marker2)),
        {day, nextDay});
    int offset = -1;
    // find.next - 1 is the match's offset among the day's rows.
    for (Record row; stepReader(find, &row);)
        if (MatchesKey(field, row.value(field->Index()), key, options)) {
            offset = find.next - 1;
            break;
        }
    find = Reader();
    if (offset < 0)
        return -1;

    // From the day on, the rows are read through the index; those before
    // it are counted, at once or as the event loop runs.
    resetRows();
    if (plan.descending) {
        seekChain_ = {
            {narrowed(QStringLiteral("*"), column + QStringLiteral(" < ") + marker1), {nextDay}},
            {narrowed(QStringLiteral("*"), column + QStringLiteral(" IS NULL")), {}}};
        // Descending order puts nulls last, so the rows before the day are those on or after the
        // next day. In ascending order, below, nulls come first and are counted with the earlier
        // days.
        counting_ = {narrowed(QStringLiteral("1"), column + QStringLiteral(" >= ") + marker1),
                     {nextDay}};
    } else {
        seekChain_ = {
            {narrowed(QStringLiteral("*"), column + QStringLiteral(" >= ") + marker1), {day}}};
        counting_ = {narrowed(QStringLiteral("1"),
                              QStringLiteral("%1 < %2 OR %1 IS NULL").arg(column, marker1)),
                     {day}};
    }
    counter_ = prepareAndBind(counting_.sql, counting_.bounds);
    counted_ = 0;
    seekCounted_ = false;
    countBeforeSeek(kCountAtOnce);
    // A provisional base, true only when counting has already finished.
    seekBase_ = counted_;
    // With no budget, this settles the base if the count is done and otherwise hands the rest to
    // the event loop.
    settleSeekBase(0);
    reader_ = readerAt(seekBase_);
    windowStart_ = seekBase_;
    // Example: with 250 rows counted and the match third among the day's rows, the located row is
    // 252.
    return CursorHasRow(seekBase_ + offset) ? seekBase_ + offset : -1;
}
