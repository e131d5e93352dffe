/*
 * Maps field kinds to declared SQL column types and back, and converts column values between their
 * stored and in-memory forms. baseType reduces a declared type to an upper-case name and an
 * optional width, which KindMatchesColumn and KindOfColumn compare against fixed name lists.
 * ColumnTypeOf goes the other way when a new column is created. ReadColumn decodes a result column
 * into a kind's form, parsing the text when the engine holds text, and StorageValue turns dates
 * into ISO text and booleans into 1/0 before they are stored.
 */
#include "platform/data/ColumnTypes.h"

#include "platform/core/DateTime.h"

#include <QRegularExpression>

namespace {

// Gives the upper-case name and, through `size`, the first number in the parentheses: "varchar( 40
// )" gives "VARCHAR" and 40, and "NUMERIC(10,2)" gives "NUMERIC" and 10 because the rest up to ')'
// is skipped. A declaration the pattern does not fit, such as a name with digits or an empty
// string, comes back trimmed and upper-cased whole, and `size` is left untouched.
QString baseType(const QString& declType, int* size = nullptr) {
    static const QRegularExpression sized(
        QStringLiteral("^\\s*([A-Za-z ]+?)\\s*(?:\\(\\s*(\\d+)[^)]*\\))?\\s*$"));
    QRegularExpressionMatch m = sized.match(declType);
    if (!m.hasMatch())
        return declType.trimmed().toUpper();
    // Without parentheses the second group is empty, so `size` becomes 0.
    if (size)
        *size = m.captured(2).toInt();
    return m.captured(1).toUpper();
}

bool isOneOf(const QString& type, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (type == QLatin1String(n))
            return true;
    return false;
}

bool isTextType(const QString& t) {
    return isOneOf(t, {"VARCHAR", "CHAR", "CHARACTER", "NVARCHAR", "NCHAR", "VARYING CHARACTER",
                       "TEXT", "CLOB", "MEMO", "STRING"});
}

} // namespace

// An ftAutoInc field accepts only a column declared exactly INTEGER that is the rowid alias, so an
// "INT" or "BIGINT" key does not qualify.
bool KindMatchesColumn(TFieldType kind, const QString& declType, bool rowIdAlias) {
    const QString t = baseType(declType);
    if (t.isEmpty())
        return true;
    switch (kind) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftUnknown:
        return isTextType(t);
    case TFieldType::ftFloat:
        return isOneOf(t, {"FLOAT", "REAL", "DOUBLE", "DOUBLE PRECISION", "NUMERIC", "DECIMAL"});
    case TFieldType::ftSmallint:
        return t == QLatin1String("SMALLINT");
    case TFieldType::ftInteger:
        return isOneOf(t, {"INTEGER", "INT", "BIGINT"});
    case TFieldType::ftAutoInc:
        return t == QLatin1String("INTEGER") && rowIdAlias;
    case TFieldType::ftBoolean:
        return isOneOf(t, {"BOOLEAN", "BOOL", "LOGICAL"});
    case TFieldType::ftDate:
        return t == QLatin1String("DATE");
    case TFieldType::ftDateTime:
        return isOneOf(t, {"TIMESTAMP", "DATETIME"});
    }
    // Reached only by a kind value outside the listed cases.
    return false;
}

// ftString uses `size` as given, so a size of 0 yields "VARCHAR(0)". Memo and unknown kinds break
// out of the switch and become TEXT.
QString ColumnTypeOf(TFieldType kind, int size) {
    switch (kind) {
    case TFieldType::ftString:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case TFieldType::ftFloat:
        return QStringLiteral("FLOAT");
    case TFieldType::ftSmallint:
        return QStringLiteral("SMALLINT");
    case TFieldType::ftInteger:
        return QStringLiteral("INTEGER");
    case TFieldType::ftAutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case TFieldType::ftBoolean:
        return QStringLiteral("BOOLEAN");
    case TFieldType::ftDate:
        return QStringLiteral("DATE");
    case TFieldType::ftDateTime:
        return QStringLiteral("TIMESTAMP");
    case TFieldType::ftMemo:
    case TFieldType::ftUnknown:
        break;
    }
    return QStringLiteral("TEXT");
}

// The checks run in a fixed order: the rowid alias first, then the numeric, boolean and date kinds
// (tested with rowIdAlias false, so a plain INTEGER becomes ftInteger), then the memo names, and
// remaining names become strings with the declared width. For example, "VARCHAR(30)" gives
// ftString with size 30, "TEXT" gives ftMemo with size 0, and "INTEGER" on the rowid alias gives
// ftAutoInc.
TFieldType KindOfColumn(const QString& declType, bool rowIdAlias, int* size) {
    int n = 0;
    const QString t = baseType(declType, &n);
    *size = 0;
    if (t == QLatin1String("INTEGER") && rowIdAlias)
        return TFieldType::ftAutoInc;
    for (TFieldType kind : {TFieldType::ftSmallint, TFieldType::ftInteger, TFieldType::ftFloat,
                            TFieldType::ftBoolean, TFieldType::ftDate, TFieldType::ftDateTime})
        if (KindMatchesColumn(kind, declType, false))
            return kind;
    if (isOneOf(t, {"TEXT", "CLOB", "MEMO"}))
        return TFieldType::ftMemo;
    *size = n;
    return TFieldType::ftString;
}

// A null column gives an invalid QVariant. Text held in a numeric or date column is parsed, and
// text that does not parse gives null rather than an error. Integers are read as 64-bit values and
// cast to int. Boolean text counts as true only for "TRUE", "T" or "1" after trimming and
// upper-casing, so "yes" reads as false.
QVariant ReadColumn(const Statement& statement, int column, TFieldType kind) {
    if (statement.ColumnIsNull(column))
        return QVariant();
    // Each value is decoded once, straight into the field's kind.
    const bool isText = statement.ColumnIsText(column);
    switch (kind) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftUnknown:
        return statement.ColumnText(column);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
        if (isText) {
            bool ok = false;
            int n = statement.ColumnText(column).trimmed().toInt(&ok);
            return ok ? QVariant(n) : QVariant();
        }
        return QVariant(static_cast<int>(statement.ColumnInt64(column)));
    }
    case TFieldType::ftFloat: {
        if (isText) {
            bool ok = false;
            double d = statement.ColumnText(column).trimmed().toDouble(&ok);
            return ok ? QVariant(d) : QVariant();
        }
        return statement.ColumnDouble(column);
    }
    case TFieldType::ftBoolean: {
        if (isText) {
            QString u = statement.ColumnText(column).trimmed().toUpper();
            return QVariant(u == QLatin1String("TRUE") || u == QLatin1String("T") ||
                            u == QLatin1String("1"));
        }
        return QVariant(statement.ColumnInt64(column) != 0);
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
        double value = 0;
        if (isText) {
            if (!IsoToDateTime(statement.ColumnText(column), &value))
                return QVariant();
        } else {
            value = statement.ColumnDouble(column);
        }
        // For ftDate, DatePart drops the time of day from the day number.
        return kind == TFieldType::ftDate ? QVariant(DatePart(value)) : QVariant(value);
    }
    }
    // A fallback for a kind outside the switch: the engine's value is returned as it is.
    return statement.Column(column);
}

// An invalid value stays invalid, so the column is stored as null. Kinds other than dates and
// booleans are returned unchanged.
QVariant StorageValue(TFieldType kind, const QVariant& value) {
    if (!value.isValid())
        return QVariant();
    switch (kind) {
    case TFieldType::ftDate:
        return DateToIso(value.toDouble());
    case TFieldType::ftDateTime:
        return DateTimeToIso(value.toDouble());
    case TFieldType::ftBoolean:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}
