#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

// Dates count days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

constexpr TDateTime kNullDate = 0.0;

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
QDate DateOf(TDateTime value);
QTime TimeOf(TDateTime value);
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDate(const QDate& date);
TDateTime FromQDateTime(const QDateTime& dateTime);
// Whole days (the date part) of a value; negative values keep the sign of
// their day count, as the day-number convention requires.
double DatePart(TDateTime value);
double TimePart(TDateTime value);

// Whole months between two day numbers, in either order: 30.4375 days
// (365.25 / 12) a month, truncated.
int AgeInMonths(TDateTime a, TDateTime b);

// The one clock of the program; tests replace it.
TDateTime Now();
TDateTime Date();
void SetClock(std::function<TDateTime()> clock); // nullptr restores the system clock

// The one set of format settings, taken from the system locale at start.
struct TFormatSettings {
    QString ShortDateFormat; // Qt date pattern, e.g. "dd-MM-yyyy"
    QString LongDateFormat;  // Qt date pattern
    QString LongTimeFormat;  // Qt time pattern, e.g. "hh:mm:ss"
    QChar ThousandSeparator;
    QChar DecimalSeparator;
};

const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
// The settings a user of a locale has: the short date from the C library's
// own locale of that name (the system's short date), the rest from Qt's data
// of the same language and country. "" names the environment's locale
// (LC_ALL, LC_TIME, LANG), as setlocale(LC_ALL, "") reads it.
TFormatSettings SystemFormatSettings(const char* localeName = "");
// Qt's data alone: its short date may differ from the system's (pt_PT
// dd/MM/yy against the C library's dd/MM/yyyy).
TFormatSettings FormatSettingsOf(const QLocale& locale);
// The C library's short date (nl_langinfo D_FMT) of a locale as a display
// pattern; empty when that locale is not available.
QString CLibraryShortDateFormat(const char* localeName);
// A strftime date format as a display pattern; empty when it holds a
// conversion that is no part of a date.
QString StrftimeToDisplayFormat(const QString& format);

QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
// Date, then the time of day unless it is exactly midnight.
QString DateTimeToStr(TDateTime value);
// The texts offered for editing: the short date's order and separator with
// every part a number and the year in four digits, then a 24-hour time unless
// midnight. They parse back to the same value whatever the locale.
QString DateToEditStr(TDateTime value);
QString DateTimeToEditStr(TDateTime value);
// Parses a short-date text (with an optional long-time part); throws
// EConvertError. A two-digit year falls within 50 years of this one, or, with
// `yearsInPast`, on the latest such date that is not after today.
TDateTime StrToDate(const QString& text, bool yearsInPast = false);
TDateTime StrToDateTime(const QString& text, bool yearsInPast = false);

// Storage forms kept in the database file: ISO text that sorts correctly.
QString DateToIso(TDateTime value);
QString DateTimeToIso(TDateTime value);
bool IsoToDateTime(const QString& text, TDateTime* out);

// Number formatting with '#', '0', ',' and '.' patterns ("###,###").
QString FormatFloat(const QString& format, double value);
QString FloatToStr(double value);
