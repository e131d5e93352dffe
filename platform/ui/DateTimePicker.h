#pragma once

#include "platform/core/DateTime.h"

#include <QDateEdit>
#include <functional>

enum class TDTDateFormat { dfShort, dfLong };

// A date box of the date kind: it shows the date in the format settings'
// short or long date format and drops a calendar down from its left edge.
// Besides the date it keeps a time of day, which it never shows.
class TDateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* parent = nullptr);

    // The date with the box's time of day.
    TDateTime Date() const;
    // Replaces the date and keeps the time of day; no change event runs.
    void SetDate(TDateTime date);
    // Replaces both, as a stored value does; no change event runs.
    void SetDateTime(TDateTime value);

    TDTDateFormat DateFormat() const { return dateFormat_; }
    void SetDateFormat(TDTDateFormat format);

    // Every change of the date by the user: typing or stepping a part of it,
    // or choosing a day in the calendar.
    std::function<void(QObject* sender)> OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showDate(const QDate& date);
    // A digit typed into the current day, month or year: false when the
    // part takes no digits.
    bool typeDigit(int digit);
    void selectSection(int index);
    void forgetTypedDigits() { typedSection_ = -1; }

    TDTDateFormat dateFormat_ = TDTDateFormat::dfShort;
    TDateTime timeOfDay_ = 0;
    bool settingFromCode_ = false;
    // The digits typed so far into one part: they replace the part's value
    // as a whole, so typing "7" into a day of 12 gives 7, not 127.
    int typedSection_ = -1;
    QString typedDigits_;
};
