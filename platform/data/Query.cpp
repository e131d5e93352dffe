#include "platform/data/Query.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ColumnTypes.h"
#include "platform/data/Database.h"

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

TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
    auto p = std::make_unique<TParam>();
    p->Name = name;
    p->DataType = type;
    p->ParamType = paramType;
    items_.push_back(std::move(p));
    return *items_.back();
}

namespace {

bool isMarkerNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$' || c.unicode() >= 0x80;
}

// A parameter's name without the engine's prefix; empty for "?" and "?NNN",
// which are known by their number only.
QString parameterName(const QString& engineName) {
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
    for (const QString& engineName : NumberParameters(markers))
        names << parameterName(engineName);
    return names;
}

TQuery::TQuery(QObject* owner, const QString& name) : TDataSet(owner, name) {}

TQuery::~TQuery() {
    Close();
}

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

void TQuery::sqlChanged() {
    if (!ParamCheck)
        return;
    Params.Clear();
    for (const QString& name : ParseParameterMarkers(SQL()))
        Params.CreateParam(TFieldType::ftUnknown, name, TParamType::ptInput);
}

TDatabase* TQuery::database() const {
    TDatabase* db = TDatabase::Find(DatabaseName);
    if (!db)
        DatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    db->Open();
    return db;
}

Statement TQuery::prepareAndBind() {
    if (SQL().trimmed().isEmpty())
        DatabaseError(QStringLiteral("No SQL statement available"));
    TDatabase* db = database();
    return NamingEngineErrors([&] {
        Statement statement = db->Prepare(SQL());
        for (int i = 1; i <= statement.ParameterCount(); ++i) {
            // A named marker takes the value of its name, whatever its case
            // or prefix; the others go by number.
            const QString name = parameterName(statement.ParameterName(i));
            const TParam* param = name.isEmpty() ? nullptr : Params.FindParam(name);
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
    Statement statement = prepareAndBind();
    database()->CheckFileInPlace();
    NamingEngineErrors([&] { statement.Run(); });
}

void TQuery::OpenCursor() {
    statement_ = prepareAndBind();
    rows_.clear();
    done_ = false;
    const int count = statement_.ColumnCount();
    if (count == 0) {
        statement_ = Statement();
        DatabaseError(QStringLiteral("The statement returns no result set"));
    }
    // Result column names, a repeated name numbered: nome, nome_1, nome_2.
    std::vector<SqlColumn> columns;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = statement_.ColumnName(i);
        QString unique = name;
        for (int n = 1; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = QStringLiteral("%1_%2").arg(name).arg(n);
        names << unique;
        columns.push_back({unique, statement_.ColumnDeclType(i), SqlColumn::Maybe});
    }
    try {
        columnOfField_ = BindFieldsToColumns(columns);
    } catch (...) {
        statement_ = Statement();
        throw;
    }
}

void TQuery::CloseCursor() {
    statement_ = Statement();
    rows_.clear();
    done_ = true;
}

bool TQuery::fetchOne() {
    if (done_)
        return false;
    // A failed step ends the rows as well.
    done_ = true;
    const bool row = NamingEngineErrors([&] { return statement_.Step(); });
    if (!row) {
        done_ = true;
        statement_ = Statement(); // release the read snapshot at once
        return false;
    }
    done_ = false;
    Record record(Fields().size());
    for (TField* field : Fields())
        record[field->Index()] =
            ReadColumn(statement_, columnOfField_[field->Index()], field->DataType());
    rows_.push_back(std::move(record));
    return true;
}

bool TQuery::CursorHasRow(int index) {
    if (index < 0)
        return false;
    while (static_cast<int>(rows_.size()) <= index)
        if (!fetchOne())
            return false;
    return true;
}

int TQuery::CursorRowCount() {
    while (fetchOne()) {
    }
    return static_cast<int>(rows_.size());
}

Record TQuery::CursorRow(int index) {
    return CursorHasRow(index) ? rows_[index] : EmptyRecord();
}

int TQuery::CursorPost(const Record&, bool, int) {
    DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

int TQuery::CursorDelete(int) {
    DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

int TQuery::CursorRefresh(int index) {
    // Runs the statement again and stands on the same position.
    CloseCursor();
    statement_ = prepareAndBind();
    done_ = false;
    return CursorHasRow(index) ? index : (CursorHasRow(0) ? 0 : -1);
}
