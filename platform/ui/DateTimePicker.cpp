/*
 * A QDateEdit that shows its date in the short or long date format and also holds a time of day
 * that it never displays; Date() joins the two. Dates set from code go through showDate, which
 * raises settingFromCode_ so the dateChanged handler skips OnChange. A digit key typed into a day,
 * month or year section goes to typeDigit, which builds that section's value from typedDigits_ and
 * then selects the section again. Any other key, a mouse press or a loss of focus forgets the
 * typed digits, so the next digit starts a fresh value.
 */
#include "platform/ui/DateTimePicker.h"

#include "platform/ui/Guard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <algorithm>
#include <vector>

namespace {

enum class PartKind { Weekday, Day, Month, Year, Other };

struct FormatPart {
    PartKind kind;
    int start;  // in the display format
    int length; // letters of the pattern
};

// The parts of a display format, in the order the date edit counts its
// sections; quoted text and other characters are literals.
std::vector<FormatPart> formatParts(const QString& format) {
    // These letters start sections in a Qt date format, and a run of the same letter forms one
    // section.
    static const QString sectionLetters = QStringLiteral("dMyhHmszaAt");
    std::vector<FormatPart> parts;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // A quote with no closing quote turns the rest of the format into literal text.
            const int end = format.indexOf(QLatin1Char('\''), i + 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        if (!sectionLetters.contains(c)) {
            ++i;
            continue;
        }
        int n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        PartKind kind = PartKind::Other;
        // "d" and "dd" are the day number, while three or more are a weekday name; "dddd, d MMMM
        // yyyy" gives Weekday, Day, Month, Year.
        if (c == QLatin1Char('d'))
            kind = n >= 3 ? PartKind::Weekday : PartKind::Day;
        else if (c == QLatin1Char('M'))
            kind = PartKind::Month;
        else if (c == QLatin1Char('y'))
            kind = PartKind::Year;
        parts.push_back({kind, i, n});
        i += n;
    }
    return parts;
}

// The day, or the month's last when the month is shorter.
QDate clampedDate(int year, int month, int day) {
    // clampedDate(2023, 2, 31) gives 28 February 2023, so changing the month never produces an
    // invalid date.
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::min(day, last));
}

} // namespace

TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    SetDateFormat(dateFormat_);
    // dateChanged also fires for setDate calls made from code; the flag filters those out, so
    // OnChange sees only the user's changes.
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
    forgetTypedDigits();
    // The rollback restores the flag when showDate returns, even if setDate throws.
    QScopedValueRollback<bool> fromCode(settingFromCode_, true);
    setDate(value);
}

void TDateTimePicker::SetDateFormat(TDTDateFormat format) {
    dateFormat_ = format;
    setDisplayFormat(format == TDTDateFormat::dfLong ? FormatSettings().LongDateFormat
                                                     : FormatSettings().ShortDateFormat);
}

void TDateTimePicker::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // A key held with Ctrl or Alt is a command, not typing, so it goes to the base class.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!command && typed.size() == 1 && typed.at(0) >= QLatin1Char('0') &&
        typed.at(0) <= QLatin1Char('9') && typeDigit(typed.at(0).digitValue())) {
        event->accept();
        return;
    }
    // When typeDigit declines, the digits are forgotten too, so an arrow step or a letter ends the
    // value being typed.
    forgetTypedDigits();
    QDateEdit::keyPressEvent(event);
}

void TDateTimePicker::mousePressEvent(QMouseEvent* event) {
    forgetTypedDigits();
    QDateEdit::mousePressEvent(event);
}

void TDateTimePicker::focusOutEvent(QFocusEvent* event) {
    forgetTypedDigits();
    QDateEdit::focusOutEvent(event);
}

// The date edit's own typing keeps the caret by position while the weekday's
// name before it changes length, so digits land before the previous ones.
bool TDateTimePicker::typeDigit(int digit) {
    const std::vector<FormatPart> parts = formatParts(displayFormat());
    const int index = currentSectionIndex();
    // Parts found here must match the edit's own sections one for one; if the counts differ,
    // section indexes could point at the wrong part, so the base class handles the key.
    if (static_cast<int>(parts.size()) != sectionCount() || index < 0 ||
        index >= static_cast<int>(parts.size()))
        return false;
    const FormatPart part = parts[index];
    const bool twoDigitYear = part.kind == PartKind::Year && part.length <= 2;
    int maxDigits = 2, maxValue = 0;
    switch (part.kind) {
    case PartKind::Day:
        maxValue = 31;
        break;
    case PartKind::Month:
        maxValue = 12;
        break;
    case PartKind::Year:
        maxDigits = twoDigitYear ? 2 : 4;
        maxValue = twoDigitYear ? 99 : 9999;
        break;
    default:
        return false;
    }
    // A digit typed into a different section starts a new value there.
    if (typedSection_ != index)
        typedDigits_.clear();
    typedSection_ = index;
    typedDigits_ += QChar(QLatin1Char('0' + digit));
    // A digit that makes no day or month starts the part again.
    if (typedDigits_.toInt() > maxValue)
        typedDigits_ = QString(QChar(QLatin1Char('0' + digit)));
    const int value = typedDigits_.toInt();
    // A value is complete at full length, or when no further digit could fit. For a day, "4" is
    // complete at once (40 > 31), but "2" waits for a second digit (20 ≤ 31). A year is complete
    // only at its full length.
    const bool complete =
        typedDigits_.size() >= maxDigits || (part.kind != PartKind::Year && value * 10 > maxValue);
    if (complete)
        typedDigits_.clear();

    const QDate current = date();
    QDate next;
    // A lone "0" leaves the date unchanged until the next digit arrives.
    if (part.kind == PartKind::Day && value > 0)
        next = clampedDate(current.year(), current.month(), value);
    else if (part.kind == PartKind::Month && value > 0)
        next = clampedDate(current.year(), value, current.day());
    else if (part.kind == PartKind::Year && complete) {
        // A two-digit year keeps the current century: in 2024, typing "0" then "7" gives 7, which
        // becomes 2007.
        const int year = twoDigitYear ? current.year() - current.year() % 100 + value : value;
        if (year > 0)
            next = clampedDate(year, current.month(), current.day());
    }
    // A date outside the allowed range, or one equal to the current date, is ignored, but the
    // section is still selected again.
    if (next.isValid() && next != current && next >= minimumDate() && next <= maximumDate())
        setDate(next);
    selectSection(index);
    return true;
}

void TDateTimePicker::selectSection(int index) {
    const std::vector<FormatPart> parts = formatParts(displayFormat());
    const FormatPart part = parts[index];
    const QString format = displayFormat();
    // The selection starts at the length of the formatted text before the part, so a weekday name
    // of any length ahead of it is counted.
    const int start = locale().toString(date(), format.left(part.start)).size();
    const int length = locale().toString(date(), format.mid(part.start, part.length)).size();
    setCurrentSectionIndex(index);
    lineEdit()->setSelection(start, length);
}
