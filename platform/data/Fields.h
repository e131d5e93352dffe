#pragma once

#include "platform/core/Component.h"
#include "platform/core/DateTime.h"

#include <QVariant>

class TDataSet;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftFloat,
    ftBoolean,
    ftDate,
    ftDateTime,
    ftAutoInc,
    ftMemo,
};

QString FieldTypeName(TFieldType type);

// A persistent field: declared on a data set before it opens and bound to the
// column of the same name (compared without regard to case). Values live in
// the data set's current record; a field only converts and validates them.
//
// In memory a value is null (an invalid QVariant) or: QString for text and
// memo, int for the whole-number kinds, double for float, bool for logical,
// and a TDateTime (double) for date and date-and-time.
class TField : public TComponent {
    Q_OBJECT
public:
    TField(TDataSet* dataSet, const QString& componentName, const QString& fieldName,
           TFieldType type, int size = 0);

    TDataSet* DataSet() const { return dataSet_; }
    TFieldType DataType() const { return type_; }
    const QString& FieldName() const { return fieldName_; }
    int Size() const { return size_; }
    int Index() const { return index_; }

    QString DisplayLabel() const { return displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    // The label under which messages and default grid titles show the field.
    QString DisplayName() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format) { displayFormat_ = format; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    Qt::Alignment Alignment() const;
    bool IsNumeric() const;
    bool IsTextual() const { return type_ == TFieldType::ftString || type_ == TFieldType::ftMemo; }
    bool CanModify() const;

    // Reading.
    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // The text shown: display format, short date, time unless midnight.
    QString DisplayText() const;
    // The text offered for editing: the display text, except that a date
    // shows every part as a number and its year in four digits, so that the
    // text always reads back as the same value.
    QString Text() const;
    // A two-digit year typed into this date never gives a day after today
    // (a birth date).
    bool TwoDigitYearsInPast() const { return twoDigitYearsInPast_; }
    void SetTwoDigitYearsInPast(bool inPast) { twoDigitYearsInPast_ = inPast; }

    // Writing: the data set must be in edit or insert mode; a value that
    // does not convert or fits no range is refused and the field keeps its value.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& text);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void SetText(const QString& text) { SetAsString(text); }
    void Clear() { SetValue(QVariant()); }

    // Converts any value to this field's in-memory form; throws on bad input.
    QVariant Convert(const QVariant& value) const;
    // Text of a value of this field's kind, as AsString or DisplayText give it.
    QString TextOf(const QVariant& value, bool display) const;

private:
    friend class TDataSet;
    QVariant fromText(const QString& text) const;
    void checkRange(qint64 value) const;
    void checkDateRange(double value) const;

    TDataSet* dataSet_;
    QString fieldName_;
    TFieldType type_;
    int size_;
    int index_ = -1;
    QString displayLabel_;
    QString displayFormat_;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    bool twoDigitYearsInPast_ = false;
    int displayWidth_ = 0;
};

// One field class a kind, so a declaration names the kind it expects
// (TStringField, TDateField, ...).
#define ULMARO_FIELD_CLASS(Name, Kind)                                                             \
    class Name : public TField {                                                                   \
    public:                                                                                        \
        Name(TDataSet* dataSet, const QString& componentName, const QString& fieldName,            \
             int size = 0)                                                                         \
            : TField(dataSet, componentName, fieldName, TFieldType::Kind, size) {}                 \
    };

ULMARO_FIELD_CLASS(TStringField, ftString)
ULMARO_FIELD_CLASS(TSmallintField, ftSmallint)
ULMARO_FIELD_CLASS(TIntegerField, ftInteger)
ULMARO_FIELD_CLASS(TFloatField, ftFloat)
ULMARO_FIELD_CLASS(TBooleanField, ftBoolean)
ULMARO_FIELD_CLASS(TDateField, ftDate)
ULMARO_FIELD_CLASS(TDateTimeField, ftDateTime)
ULMARO_FIELD_CLASS(TAutoIncField, ftAutoInc)
ULMARO_FIELD_CLASS(TMemoField, ftMemo)
#undef ULMARO_FIELD_CLASS

// Creates a field of the class that belongs to the kind.
TField* CreateField(TDataSet* dataSet, const QString& componentName, const QString& fieldName,
                    TFieldType type, int size = 0);
