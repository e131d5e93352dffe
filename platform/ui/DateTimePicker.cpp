#include "platform/ui/DateTimePicker.h"

#include "platform/ui/Guard.h"

#include <QScopedValueRollback>

TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    SetDateFormat(dateFormat_);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (settingFromCode_ || !OnChange)
            return;
        Guarded([this] { OnChange(this); });
    });
}

TDateTime TDateTimePicker::Date() const {
    return FromQDate(date()) + timeOfDay_;
}

void TDateTimePicker::SetDate(TDateTime value) {
    showDate(DateOf(value));
}

void TDateTimePicker::SetDateTime(TDateTime value) {
    timeOfDay_ = TimePart(value);
    showDate(DateOf(value));
}

void TDateTimePicker::showDate(const QDate& value) {
    QScopedValueRollback<bool> fromCode(settingFromCode_, true);
    setDate(value);
}

void TDateTimePicker::SetDateFormat(TDTDateFormat format) {
    dateFormat_ = format;
    setDisplayFormat(format == TDTDateFormat::dfLong ? FormatSettings().LongDateFormat
                                                     : FormatSettings().ShortDateFormat);
}
