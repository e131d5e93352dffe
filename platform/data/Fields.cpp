/*
 * Gives each column of a data set a typed view, reading through the data set's FieldValue and
 * writing through its SetFieldValue. Convert and fromText turn any incoming QVariant or text into
 * the stored form for the field's type: an int for the integer types, a finite double for floats,
 * a double day number for dates, and text for text fields. They throw EConvertError or
 * EDatabaseError for values out of range or unreadable. TextOf renders a stored value back as
 * text, using displayFormat_ only for display. Null is an invalid QVariant throughout, and the As
 * accessors turn it into 0, false or kNullDate.
 */
#include "platform/data/Fields.h"

#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

// Both ftUnknown and any value outside the enum fall through to "Unknown".
QString FieldTypeName(TFieldType type) {
    switch (type) {
    case TFieldType::ftString:
        return QStringLiteral("String");
    case TFieldType::ftSmallint:
        return QStringLiteral("SmallInt");
    case TFieldType::ftInteger:
        return QStringLiteral("Integer");
    case TFieldType::ftFloat:
        return QStringLiteral("Float");
    case TFieldType::ftBoolean:
        return QStringLiteral("Boolean");
    case TFieldType::ftDate:
        return QStringLiteral("Date");
    case TFieldType::ftDateTime:
        return QStringLiteral("DateTime");
    case TFieldType::ftAutoInc:
        return QStringLiteral("AutoInc");
    case TFieldType::ftMemo:
        return QStringLiteral("Memo");
    case TFieldType::ftUnknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// Passing a data set registers the field with it through AddField, so the data set learns of the
// field as soon as it is built.
TField::TField(TDataSet* dataSet, const QString& componentName, const QString& fieldName,
               TFieldType type, int size)
    : TComponent(dataSet, componentName), dataSet_(dataSet), fieldName_(fieldName), type_(type),
      size_(size) {
    if (type == TFieldType::ftAutoInc)
        readOnly_ = false; // the engine assigns it; writing stays possible before a post
    if (dataSet)
        dataSet->AddField(this);
}

// Types without a subclass of their own get a plain TField that keeps the given type, so type_
// still drives its conversions.
TField* CreateField(TDataSet* dataSet, const QString& componentName, const QString& fieldName,
                    TFieldType type, int size) {
    switch (type) {
    case TFieldType::ftString:
        return new TStringField(dataSet, componentName, fieldName, size);
    case TFieldType::ftSmallint:
        return new TSmallintField(dataSet, componentName, fieldName, size);
    case TFieldType::ftInteger:
        return new TIntegerField(dataSet, componentName, fieldName, size);
    case TFieldType::ftFloat:
        return new TFloatField(dataSet, componentName, fieldName, size);
    case TFieldType::ftBoolean:
        return new TBooleanField(dataSet, componentName, fieldName, size);
    case TFieldType::ftDate:
        return new TDateField(dataSet, componentName, fieldName, size);
    case TFieldType::ftDateTime:
        return new TDateTimeField(dataSet, componentName, fieldName, size);
    case TFieldType::ftAutoInc:
        return new TAutoIncField(dataSet, componentName, fieldName, size);
    case TFieldType::ftMemo:
        return new TMemoField(dataSet, componentName, fieldName, size);
    case TFieldType::ftUnknown:
        break;
    }
    return new TField(dataSet, componentName, fieldName, type, size);
}

// An explicit width above zero wins. Otherwise a string uses its size, and a string of size 0
// falls back to 20.
int TField::DisplayWidth() const {
    if (displayWidth_ > 0)
        return displayWidth_;
    switch (type_) {
    case TFieldType::ftString:
        return size_ > 0 ? size_ : 20;
    case TFieldType::ftSmallint:
        return 6;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return 11;
    case TFieldType::ftFloat:
        return 10;
    case TFieldType::ftBoolean:
        return 5;
    case TFieldType::ftDate:
        return 10;
    case TFieldType::ftDateTime:
        return 18;
    case TFieldType::ftMemo:
        return 10;
    case TFieldType::ftUnknown:
        break;
    }
    return 10;
}

bool TField::IsNumeric() const {
    switch (type_) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftFloat:
        return true;
    default:
        return false;
    }
}

Qt::Alignment TField::Alignment() const {
    return IsNumeric() ? Qt::AlignRight : Qt::AlignLeft;
}

// The field, its data set and the data set's own CanModify must all allow writing; a field without
// a data set never can.
bool TField::CanModify() const {
    return !readOnly_ && dataSet_ && dataSet_->CanModify();
}

// fromText stores empty text as an invalid QVariant, so a cleared text field also counts as null.
bool TField::IsNull() const {
    return !Value().isValid();
}

QVariant TField::Value() const {
    return dataSet_ ? dataSet_->FieldValue(this) : QVariant();
}

QString TField::AsString() const {
    return TextOf(Value(), false);
}

// Text is trimmed and must parse whole. Other types are rounded half away from zero, for example
// 2.5 gives 3 and -2.5 gives -3.
int TField::AsInteger() const {
    QVariant v = Value();
    if (!v.isValid())
        return 0;
    if (type_ == TFieldType::ftString || type_ == TFieldType::ftMemo) {
        bool ok = false;
        int n = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(
                QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return n;
    }
    return static_cast<int>(std::llround(v.toDouble()));
}

// Text fields accept the configured decimal separator: with ',' as the separator, " 3,5 " becomes
// 3.5.
double TField::AsFloat() const {
    QVariant v = Value();
    if (!v.isValid())
        return 0;
    if (type_ == TFieldType::ftString || type_ == TFieldType::ftMemo) {
        QString t = v.toString().trimmed();
        t.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        bool ok = false;
        double d = t.toDouble(&ok);
        if (!ok)
            throw EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

// Non-text values are already day numbers stored as doubles, so they are returned as they are.
TDateTime TField::AsDateTime() const {
    QVariant v = Value();
    if (!v.isValid())
        return kNullDate;
    if (type_ == TFieldType::ftString || type_ == TFieldType::ftMemo)
        return StrToDateTime(v.toString());
    return v.toDouble();
}

// String values accept TRUE, T or 1 in any case. Any other text gives false rather than throwing.
bool TField::AsBoolean() const {
    QVariant v = Value();
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString().trimmed().toUpper();
        return t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("1");
    }
    return v.toBool();
}

// The display format applies only to the numeric types when display is set; dates and booleans
// ignore it.
QString TField::TextOf(const QVariant& value, bool display) const {
    if (!value.isValid())
        return QString();
    switch (type_) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftUnknown:
        return value.toString();
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        if (display && !displayFormat_.isEmpty())
            return FormatFloat(displayFormat_, value.toDouble());
        return QString::number(value.toLongLong());
    case TFieldType::ftFloat:
        if (display && !displayFormat_.isEmpty())
            return FormatFloat(displayFormat_, value.toDouble());
        return FloatToStr(value.toDouble());
    case TFieldType::ftBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftDate:
        return DateToStr(value.toDouble());
    case TFieldType::ftDateTime:
        return DateTimeToStr(value.toDouble());
    }
    return value.toString();
}

QString TField::DisplayText() const {
    return TextOf(Value(), true);
}

// Dates and date-times use the edit form of the text; every other type gives the same as
// DisplayText.
QString TField::Text() const {
    const QVariant value = Value();
    if (!value.isValid())
        return QString();
    if (type_ == TFieldType::ftDate)
        return DateToEditStr(value.toDouble());
    if (type_ == TFieldType::ftDateTime)
        return DateTimeToEditStr(value.toDouble());
    return DisplayText();
}

// Any field that is not Smallint is held to the 32-bit range. For example, 40000 in a Smallint
// throws and names the range -32768 to 32767.
void TField::checkRange(qint64 value) const {
    qint64 low = std::numeric_limits<qint32>::min(), high = std::numeric_limits<qint32>::max();
    if (type_ == TFieldType::ftSmallint) {
        low = -32768;
        high = 32767;
    }
    if (value < low || value > high)
        throw EDatabaseError(
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                .arg(value)
                .arg(DisplayName())
                .arg(low)
                .arg(high));
}

void TField::checkDateRange(double value) const {
    // Years 1 to 9999: what the file's date text can hold.
    constexpr double kFirstDay = -693593.0, kAfterLastDay = 2958466.0;
    // Writing the test in negated form also rejects NaN, because every comparison with NaN is
    // false.
    if (!(value >= kFirstDay && value < kAfterLastDay))
        throw EConvertError(QStringLiteral("%1 is not a valid date for field '%2'")
                                .arg(QString::number(value, 'g', 15), DisplayName()));
}

// The steps run in a fixed order. Text types are checked for broken surrogates, then strings for
// length, and only then are the other types parsed from the trimmed text.
QVariant TField::fromText(const QString& text) const {
    const bool storedAsText = type_ == TFieldType::ftString || type_ == TFieldType::ftMemo ||
                              type_ == TFieldType::ftUnknown;
    if (storedAsText) {
        // Half of a surrogate pair alone (pasted from a damaged text) has no
        // stored form; refused here rather than changed silently on the way.
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A well-formed pair is skipped as one unit, while a lone low half, or a high half at
            // the end, throws. The position is 1-based: a lone high half after "a" is reported at
            // position 2.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                throw EConvertError(QStringLiteral("Field '%1' holds a damaged character at "
                                                   "position %2, which cannot be stored: "
                                                   "type it again")
                                        .arg(DisplayName())
                                        .arg(i + 1));
        }
    }
    // The length counts UTF-16 units, so a character made of a surrogate pair uses 2 of size_.
    if (type_ == TFieldType::ftString && size_ > 0 && text.size() > size_)
        throw EDatabaseError(
            QStringLiteral("Value too long for field '%1': %2 characters, at most %3")
                .arg(DisplayName())
                .arg(text.size())
                .arg(size_));
    // Text is kept untrimmed, and empty text becomes null.
    if (storedAsText)
        return text.isEmpty() ? QVariant() : QVariant(text);
    QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    switch (type_) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
        // Only optionally signed digits pass: "1.0", "1e3" and "1 000" are rejected as not
        // integers.
        static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
        if (!integer.match(t).hasMatch())
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        bool ok = false;
        qint64 n = t.toLongLong(&ok);
        // Digits too many for qint64 saturate, so checkRange reports the value as out of range
        // rather than as a parse failure. For example, "99999999999999999999" becomes max and
        // throws.
        if (!ok)
            n = t.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                               : std::numeric_limits<qint64>::max();
        checkRange(n);
        return QVariant(static_cast<int>(n));
    }
    case TFieldType::ftFloat: {
        QString normal = t;
        normal.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        // The pattern accepts "1.", ".5" and "2e-3", but not "." or "e5". An exponent so large
        // that it overflows is caught by ok or by isfinite.
        static const QRegularExpression number(
            QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        bool ok = number.match(normal).hasMatch();
        double d = ok ? normal.toDouble(&ok) : 0;
        if (!ok || !std::isfinite(d))
            throw EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return d;
    }
    case TFieldType::ftBoolean: {
        QString u = t.toUpper();
        if (u == QLatin1String("TRUE") || u == QLatin1String("T") || u == QLatin1String("1"))
            return true;
        if (u == QLatin1String("FALSE") || u == QLatin1String("F") || u == QLatin1String("0"))
            return false;
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }
    case TFieldType::ftDate:
        // The field's two-digit-year rule is passed on, and DatePart drops any time of day from
        // the result.
        return DatePart(StrToDate(t, twoDigitYearsInPast_));
    case TFieldType::ftDateTime:
        return StrToDateTime(t, twoDigitYearsInPast_);
    default:
        break;
    }
    return text;
}

// Text-like variants go through fromText, so typed and assigned text follow the same rules.
QVariant TField::Convert(const QVariant& value) const {
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int id = value.typeId();
    const bool isText =
        id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
    if (isText)
        return fromText(value.toString());
    switch (type_) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        if (id == QMetaType::QDate || id == QMetaType::QDateTime)
            return TextOf(FromQDateTime(value.toDateTime()), false);
        return fromText(value.toString());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
        double d = value.toDouble();
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
        // Values beyond about ±9.2e18 are saturated before checkRange, because llround has no
        // defined result outside qint64. For example, 1e19 becomes max and then throws.
        qint64 n = std::llround(d);
        if (d > 9.2e18 || d < -9.2e18)
            n = d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        checkRange(n);
        return QVariant(static_cast<int>(n));
    }
    case TFieldType::ftFloat: {
        if (id == QMetaType::Bool)
            return value.toBool() ? 1.0 : 0.0;
        // The file keeps no NaN (it would store an empty value) nor infinity.
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
        return d;
    }
    case TFieldType::ftBoolean:
        return value.toBool();
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
        // An invalid QDate or QDateTime throws here instead of turning into some day number.
        if ((id == QMetaType::QDate || id == QMetaType::QDateTime) && !value.toDate().isValid())
            throw EConvertError(QStringLiteral("Invalid value for field '%1'").arg(DisplayName()));
        // Any other type, such as a plain number, is taken to be a day number already.
        double d = id == QMetaType::QDate       ? FromQDate(value.toDate())
                   : id == QMetaType::QDateTime ? FromQDateTime(value.toDateTime())
                                                : value.toDouble();
        checkDateRange(d);
        // Date fields keep only the day part, while date-time fields keep the time of day as well.
        return type_ == TFieldType::ftDate ? DatePart(d) : d;
    }
    case TFieldType::ftUnknown:
        break;
    }
    return value;
}

// Conversion and storing are left to the data set's SetFieldValue; this only refuses a field that
// has no data set.
void TField::SetValue(const QVariant& value) {
    if (!dataSet_)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    dataSet_->SetFieldValue(this, value);
}

void TField::SetAsString(const QString& text) {
    SetValue(QVariant(text));
}
void TField::SetAsInteger(int value) {
    SetValue(QVariant(value));
}
void TField::SetAsFloat(double value) {
    SetValue(QVariant(value));
}
void TField::SetAsBoolean(bool value) {
    SetValue(QVariant(value));
}
// Text fields receive formatted date-time text rather than the number itself.
void TField::SetAsDateTime(TDateTime value) {
    // A bare double means a day number here, not a quantity.
    if (type_ == TFieldType::ftString || type_ == TFieldType::ftMemo)
        SetValue(TextOf(value, false).isEmpty() ? QVariant() : QVariant(DateTimeToStr(value)));
    else
        SetValue(QVariant(value));
}
