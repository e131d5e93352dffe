/*
 * Converts between day-number date values and Qt's date types, and formats and parses them as text
 * under one process-wide set of format settings. split and join are the two halves that most
 * conversions go through: split rounds a value to whole milliseconds and separates the day from
 * the time of day, and join rebuilds a value from those two parts. For a negative value, both
 * treat the fraction as counting forward from its day. Now and Date read one clock that tests can
 * replace. Parsing takes day, month and year in the order of the current short date pattern, so
 * replacing the settings also changes how text parses. ISO storage forms and number formatting sit
 * alongside.
 */
#include "platform/core/DateTime.h"

#include "platform/core/Exceptions.h"

#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

namespace {

// Day zero: FromQDate and DateOf count days from it, so the day after it is 1 and the day before
// it is -1.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Empty until SetClock stores a function; Now tests it for emptiness on each call.
std::function<TDateTime()>& clockOverride() {
    static std::function<TDateTime()> clock;
    return clock;
}

// Built on the first call, including the first SetFormatSettings, from the environment's locale,
// so that locale is read once per process.
TFormatSettings& currentSettings() {
    static TFormatSettings settings = SystemFormatSettings();
    return settings;
}

// Splits a value into its day number and milliseconds of the day, rounding to
// the millisecond. A negative value's fraction counts forward from its day.
void split(TDateTime value, qint64* day, qint64* ms) {
    double whole = std::trunc(value);
    qint64 d = static_cast<qint64>(whole);
    // Worked example: -1.25 gives whole -1 and |−0.25| × 86400000 = 21600000 ms, so day -1 at
    // 06:00. The fraction is taken as an absolute value, so ms is never negative.
    qint64 m = std::llround(std::fabs(value - whole) * kMsPerDay);
    // A fraction within half a millisecond of a whole day rounds up to kMsPerDay. For example,
    // 2.9999999999 becomes day 3 at 0 ms, so the time never reads 24:00.
    if (m >= kMsPerDay) {
        m -= kMsPerDay;
        d += value < 0 ? -1 : 1;
    }
    *day = d;
    *ms = m;
}

// Inverse of split: day -1 with 21600000 ms gives -1 - 0.25 = -1.25, so a negative day's time is
// subtracted.
TDateTime join(qint64 day, qint64 ms) {
    double fraction = static_cast<double>(ms) / kMsPerDay;
    return day < 0 ? day - fraction : day + fraction;
}

} // namespace

// QDate rejects impossible dates such as 31 February; these become an EConvertError instead of an
// invalid value.
TDateTime EncodeDate(int year, int month, int day) {
    QDate date(year, month, day);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return FromQDate(date);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    // The result is the fraction alone, with no day part. For example, 12:00:00.000 gives 43200000
    // / 86400000 = 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsPerDay;
}

QDate DateOf(TDateTime value) {
    qint64 day, ms;
    split(value, &day, &ms);
    // Goes through split, so rounding can move a value to the next day. For example, -1.25 lands
    // on the day before kEpoch.
    return kEpoch.addDays(day);
}

QTime TimeOf(TDateTime value) {
    qint64 day, ms;
    split(value, &day, &ms);
    // After split, ms is always in [0, kMsPerDay), so the cast to int and the addition stay within
    // one day.
    return QTime(0, 0).addMSecs(static_cast<int>(ms));
}

QDateTime ToQDateTime(TDateTime value) {
    return QDateTime(DateOf(value), TimeOf(value));
}

TDateTime FromQDate(const QDate& date) {
    // Whole days only, with no fraction; dates before kEpoch give negative numbers.
    return static_cast<double>(kEpoch.daysTo(date));
}

TDateTime FromQDateTime(const QDateTime& dateTime) {
    // join keeps the time counting forward from the day even when the date lies before kEpoch.
    return join(kEpoch.daysTo(dateTime.date()), dateTime.time().msecsSinceStartOfDay());
}

// Rounds through split, so 4.9999999999 reports day 5 rather than 4.
double DatePart(TDateTime value) {
    qint64 day, ms;
    split(value, &day, &ms);
    return static_cast<double>(day);
}

double TimePart(TDateTime value) {
    qint64 day, ms;
    split(value, &day, &ms);
    return static_cast<double>(ms) / kMsPerDay;
}

// Example: a = 100, b = 0 gives 100 / 30.4375 ≈ 3.29, truncated to 3.
int AgeInMonths(TDateTime a, TDateTime b) {
    return static_cast<int>(std::trunc(std::fabs(a - b) / 30.4375));
}

TDateTime Now() {
    // When a clock is set, it replaces the system time for Now, Date and two-digit year expansion.
    if (clockOverride())
        return clockOverride()();
    return FromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date() {
    // DatePart drops the time, so Date is the start of today under the current clock.
    return DatePart(Now());
}

void SetClock(std::function<TDateTime()> clock) {
    clockOverride() = std::move(clock);
}

TFormatSettings SystemFormatSettings(const char* localeName) {
    // Qt's locale names carry no code set or modifier.
    const QString qtName = QString::fromLatin1(localeName)
                               .section(QLatin1Char('.'), 0, 0)
                               .section(QLatin1Char('@'), 0, 0);
    TFormatSettings s = FormatSettingsOf(*localeName ? QLocale(qtName) : QLocale::system());
    const QString shortDate = CLibraryShortDateFormat(localeName);
    // The C library's pattern is used only when it converted; otherwise Qt's short date stays.
    if (!shortDate.isEmpty())
        s.ShortDateFormat = shortDate;
    return s;
}

QString CLibraryShortDateFormat(const char* localeName) {
    // A locale object of its own leaves the process's locale as it was.
    locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, localeName, locale_t(0));
    if (locale == locale_t(0))
        return QString();
    const bool utf8 = qstrcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    const char* format = nl_langinfo_l(D_FMT, locale);
    // Text in any code set other than UTF-8 is decoded as local 8-bit.
    const QString text = utf8 ? QString::fromUtf8(format) : QString::fromLocal8Bit(format);
    // Freed only after the text has been copied into a QString, because the nl_langinfo_l strings
    // belong to the locale object.
    freelocale(locale);
    return StrftimeToDisplayFormat(text);
}

// Example: "%d de %B" gives "dd 'de' MMMM". Letters outside conversions are quoted because Qt
// would read them as fields, while blanks and punctuation pass through unquoted.
QString StrftimeToDisplayFormat(const QString& format) {
    QString pattern;
    // Consecutive letters collect here so they share one quoted run.
    QString letters; // literal letters waiting to be quoted
    auto flushLetters = [&] {
        if (letters.isEmpty())
            return;
        pattern += QLatin1Char('\'') + letters + QLatin1Char('\'');
        letters.clear();
    };
    auto literal = [&](QChar c) {
        if (c == QLatin1Char('\'')) {
            // Qt writes a literal apostrophe inside a pattern as two apostrophes.
            letters += QStringLiteral("''");
        } else if (c.isLetter()) {
            letters += c;
        } else {
            flushLetters();
            pattern += c;
        }
    };
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            literal(c);
            continue;
        }
        // A lone '%' at the end makes the whole format unusable.
        if (++i >= format.size())
            return QString();
        // glibc's padding flags and the era and digit modifiers.
        bool unpadded = false;
        // Only '-' and '_' change the output, by dropping the leading zero of d and m; '0', '^',
        // '#', 'E' and 'O' are skipped with no effect.
        while (i < format.size() && QStringLiteral("-_0^#EO").contains(format.at(i))) {
            unpadded =
                unpadded || format.at(i) == QLatin1Char('-') || format.at(i) == QLatin1Char('_');
            ++i;
        }
        if (i >= format.size())
            return QString();
        QString part;
        switch (format.at(i).unicode()) {
        case 'd':
            part = unpadded ? QStringLiteral("d") : QStringLiteral("dd");
            break;
        case 'e':
            // Qt has no blank-padded day, so the blank-padded %e becomes the unpadded d.
            part = QStringLiteral("d");
            break;
        case 'm':
            part = unpadded ? QStringLiteral("M") : QStringLiteral("MM");
            break;
        case 'y':
            part = QStringLiteral("yy");
            break;
        case 'Y':
            part = QStringLiteral("yyyy");
            break;
        case 'b':
        case 'h':
            part = QStringLiteral("MMM");
            break;
        case 'B':
            part = QStringLiteral("MMMM");
            break;
        case 'a':
            part = QStringLiteral("ddd");
            break;
        case 'A':
            part = QStringLiteral("dddd");
            break;
        case 'D':
            // %D always stands for month/day/year, whatever the locale's order.
            part = QStringLiteral("MM/dd/yy");
            break;
        case 'F':
            part = QStringLiteral("yyyy-MM-dd");
            break;
        case '%':
            // Literal conversions go through the letter handling and skip the flush below, so they
            // do not split a pending quoted run themselves.
            literal(QLatin1Char('%'));
            continue;
        case 'n':
            literal(QLatin1Char('\n'));
            continue;
        case 't':
            literal(QLatin1Char('\t'));
            continue;
        // Any conversion not listed, such as a time or %x, gives an empty result, which makes
        // SystemFormatSettings keep Qt's pattern.
        default:
            return QString();
        }
        // Pending quoted letters are written before the field that follows them.
        flushLetters();
        pattern += part;
    }
    flushLetters();
    return pattern;
}

TFormatSettings FormatSettingsOf(const QLocale& locale) {
    TFormatSettings s;
    s.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.LongDateFormat = locale.dateFormat(QLocale::LongFormat);
    s.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // Keep the time pattern numeric: a zone name has no place in a stored value's text.
    s.LongTimeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")))
        .replace(QLatin1String("  "), QLatin1String(" "));
    // Only the first character of each separator is kept; an empty separator falls back to ',' or
    // '.'.
    QString group = locale.groupSeparator();
    QString decimal = locale.decimalPoint();
    s.ThousandSeparator = group.isEmpty() ? QChar(',') : group.at(0);
    s.DecimalSeparator = decimal.isEmpty() ? QChar('.') : decimal.at(0);
    return s;
}

const TFormatSettings& FormatSettings() {
    return currentSettings();
}

void SetFormatSettings(const TFormatSettings& settings) {
    currentSettings() = settings;
}

QString DateToStr(TDateTime value) {
    // The C locale means any month or day names that the pattern asks for come out in that
    // locale's language, not the user's.
    return QLocale::c().toString(DateOf(value), FormatSettings().ShortDateFormat);
}

QString TimeToStr(TDateTime value) {
    return QLocale::c().toString(TimeOf(value), FormatSettings().LongTimeFormat);
}

QString DateTimeToStr(TDateTime value) {
    qint64 day, ms;
    split(value, &day, &ms);
    QString text = DateToStr(value);
    // ms comes from split, so a value within half a millisecond of midnight prints the date alone.
    if (ms != 0)
        text += QLatin1Char(' ') + TimeToStr(value);
    return text;
}

namespace {

// Order of day, month and year in the short date pattern.
QString dateOrder(const QString& pattern) {
    // Example: "dd/MM/yyyy" gives "DMY" and "yyyy-MM-dd" gives "YMD". A pattern lacking a part,
    // such as "MMMM yyyy" giving "MY", falls back to "DMY".
    QString order;
    for (QChar c : pattern) {
        QChar k = c == QLatin1Char('d')   ? 'D'
                  : c == QLatin1Char('M') ? 'M'
                  : c == QLatin1Char('y') ? 'Y'
                                          : QChar();
        if (!k.isNull() && !order.contains(k))
            order += k;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

int expandYear(int year, int digits) {
    if (digits > 2)
        return year;
    // Goes through Date, so a replaced clock also fixes the window for two-digit years.
    int current = DateOf(Date()).year();
    int century = current - current % 100;
    int candidate = century + year;
    // Example, in a year ending in 30: "85" gives this century's 85, which is 55 years ahead, so
    // it moves back a century. "80" is exactly 50 ahead and stays.
    if (candidate > current + 50)
        candidate -= 100;
    else if (candidate <= current - 50)
        candidate += 100;
    return candidate;
}

[[noreturn]] void badDate(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
}

bool parseDate(const QString& text, TDateTime* out, bool yearsInPast) {
    // Three digit groups, each separated by any single non-digit. The first and last may have four
    // digits because either can be the year. Any time part makes the match fail.
    static const QRegularExpression parts(QStringLiteral("^(\\d{1,4})\\D(\\d{1,2})\\D(\\d{1,4})$"));
    QRegularExpressionMatch m = parts.match(text);
    if (!m.hasMatch())
        return false;
    // Example: "05/03/24" under "dd/MM/yyyy" gives d = 5, mo = 3, y = 24, yDigits = 2.
    QString order = dateOrder(FormatSettings().ShortDateFormat);
    int d = 0, mo = 0, y = 0, yDigits = 4;
    for (int i = 0; i < 3; ++i) {
        QString piece = m.captured(i + 1);
        int v = piece.toInt();
        if (order[i] == 'D')
            d = v;
        else if (order[i] == 'M')
            mo = v;
        else {
            y = v;
            // The digit count comes from the text, so "0024" counts as four digits and stays the
            // year 24.
            yDigits = piece.size();
        }
    }
    QDate date(expandYear(y, yDigits), mo, d);
    // This replaces the result of expandYear. The year is taken in the current century and moved
    // back 100 years if that date is after today. For example, in a year ending in 30, "45" lands
    // in the previous century.
    if (yearsInPast && yDigits <= 2) {
        const QDate today = DateOf(Date());
        date = QDate(today.year() - today.year() % 100 + y, mo, d);
        // Only a valid date is moved back; an impossible one, such as 31 February, fails below.
        if (date.isValid() && date > today)
            date = date.addYears(-100);
    }
    if (!date.isValid())
        return false;
    *out = FromQDate(date);
    return true;
}

bool parseTime(const QString& text, TDateTime* out) {
    static const QRegularExpression parts(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?$"));
    QRegularExpressionMatch m = parts.match(text);
    if (!m.hasMatch())
        return false;
    int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), s = m.captured(3).toInt();
    // The fraction is padded on the right, so ".5" is 500 ms and ".05" is 50 ms.
    int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    if (h > 23 || mi > 59 || s > 59)
        return false;
    *out = EncodeTime(h, mi, s, ms);
    return true;
}

} // namespace

TDateTime StrToDate(const QString& text, bool yearsInPast) {
    TDateTime value;
    // The text is trimmed before parsing, but the error message shows the original text.
    if (!parseDate(text.trimmed(), &value, yearsInPast))
        badDate(text);
    return value;
}

TDateTime StrToDateTime(const QString& text, bool yearsInPast) {
    QString t = text.trimmed();
    // The first blank separates the date from the time. For example, "05/03/24 10:30" splits into
    // "05/03/24" and "10:30".
    int blank = t.indexOf(QLatin1Char(' '));
    TDateTime date, time = 0;
    if (blank < 0) {
        if (!parseDate(t, &date, yearsInPast))
            badDate(text);
        return date;
    }
    if (!parseDate(t.left(blank), &date, yearsInPast) ||
        !parseTime(t.mid(blank + 1).trimmed(), &time))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    // Same sign rule as join: for a date before kEpoch the time is subtracted, so it still counts
    // forward from its day.
    return date < 0 ? date - time : date + time;
}

QString DateToEditStr(TDateTime value) {
    const QString pattern = FormatSettings().ShortDateFormat;
    // The short date's own separator, unless it is a blank or none (the C
    // locale's "d MMM yyyy").
    QChar separator = QLatin1Char('/');
    for (QChar c : pattern)
        if (c.isPunct()) {
            separator = c;
            break;
        }
    QStringList parts;
    // Example: "d MMM yyyy" gives order DMY and, with no punctuation, the pattern "dd/MM/yyyy".
    for (QChar part : dateOrder(pattern))
        parts << (part == QLatin1Char('D')   ? QStringLiteral("dd")
                  : part == QLatin1Char('M') ? QStringLiteral("MM")
                                             : QStringLiteral("yyyy"));
    return QLocale::c().toString(DateOf(value), parts.join(separator));
}

QString DateTimeToEditStr(TDateTime value) {
    const QTime time = TimeOf(value);
    QString text = DateToEditStr(value);
    if (time.msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz")
                                                             : QStringLiteral("HH:mm:ss"));
    return text;
}

QString DateToIso(TDateTime value) {
    return DateOf(value).toString(Qt::ISODate);
}

QString DateTimeToIso(TDateTime value) {
    // Unlike DateTimeToStr, the time is always written, midnight included, to the millisecond.
    return DateOf(value).toString(Qt::ISODate) + QLatin1Char(' ') +
           TimeOf(value).toString(QStringLiteral("HH:mm:ss.zzz"));
}

bool IsoToDateTime(const QString& text, TDateTime* out) {
    // The year may carry a minus sign. The time is separated by a blank or 'T', and the seconds
    // and one to three fraction digits are optional.
    static const QRegularExpression iso(
        QStringLiteral("^(-?\\d{4})-(\\d{2})-(\\d{2})(?:[ "
                       "T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    qint64 ms = 0;
    if (!m.captured(4).isEmpty()) {
        int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59)
            return false;
        ms = ((h * 60 + mi) * 60 + s) * 1000LL +
             m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    }
    *out = join(kEpoch.daysTo(date), ms);
    return true;
}

// Only the section before the first ';' is used. Example: "Total #,##0.00 kg" with 1234.5 gives
// the prefix "Total ", the body "#,##0.00" with grouping, minInt 1 and two required decimals, so
// the result is "Total 1,234.50 kg" under ',' and '.' settings.
QString FormatFloat(const QString& format, double value) {
    QString pattern = format.section(QLatin1Char(';'), 0, 0);
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (c == '#' || c == '0' || c == ',' || c == '.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pattern;
    QString prefix = pattern.left(first), suffix = pattern.mid(last + 1);
    QString body = pattern.mid(first, last - first + 1);
    int point = body.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? body : body.left(point);
    QString fracPart = point < 0 ? QString() : body.mid(point + 1);
    bool grouping = intPart.contains(QLatin1Char(','));
    int minInt = intPart.count(QLatin1Char('0'));
    int minFrac = 0, maxFrac = 0;
    for (QChar c : fracPart) {
        // A '0' makes every fractional place up to it required: "0#0" gives minFrac 3 and maxFrac
        // 3.
        if (c == '0')
            minFrac = ++maxFrac;
        else if (c == '#')
            ++maxFrac;
    }

    bool negative = value < 0;
    // This rounds to maxFrac places and always uses '.', so it is split at '.' before the
    // configured separators are applied.
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = maxFrac > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Example: "#.##" with 0.5 leaves whole empty, giving ".5" with the configured decimal
    // separator.
    whole.remove(QRegularExpression(QStringLiteral("^0+")));
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    if (grouping) {
        // Groups are inserted from the right: "1234567" gets separators at 4 and then 1, giving
        // "1,234,567".
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, FormatSettings().ThousandSeparator);
    }
    QString number = whole;
    if (!frac.isEmpty())
        number += FormatSettings().DecimalSeparator + frac;
    // The sign is added only if a nonzero digit survives rounding, so -0.001 under "0.00" prints
    // "0.00".
    if (negative && !number.isEmpty() &&
        number.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        number.prepend(QLatin1Char('-'));
    return prefix + number + suffix;
}

QString FloatToStr(double value) {
    // Fifteen significant digits; large or tiny values may come out in exponent form, such as
    // "1e+20", where only the '.' is replaced.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}
