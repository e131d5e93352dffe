#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

class QTextDocument;

// Rich Text Format <-> QTextDocument.
//
// Units: indents, paragraph spacing and tab stops are kept in the document in
// pixels at 96 dpi, the unit QTextDocument lays out in and scales to the paint
// device (1 pixel = 15 twips). Font sizes are points.
//
// Reading keeps only what the RTF states: text without a \f or \deff font, or
// without a \fs size, carries no family or size of its own and takes the
// document's default font (the report prints such text in its element's font).
// \plain therefore clears the size rather than setting RTF's nominal 12 points.
namespace richtext {

constexpr double kTwipsPerPixel = 15.0;

// One default tab stop distance, RTF's \deftab720 (half an inch), for plain
// text and RTF alike, on screen and on paper: a template prints the same
// before and after the editor stores it as RTF.
constexpr int kDefaultTabTwips = 720;
constexpr double kDefaultTabPixels = kDefaultTabTwips / kTwipsPerPixel;

// The most fonts and colour-table entries one document brings, far beyond any
// real report, so that no file can make reading, writing or laying out slow.
// Text in a font or colour past the limit reads and writes as the default.
constexpr int kMaxFonts = 1000;
constexpr int kMaxColors = 1000;

// True only when the content begins with "{\rtf".
bool IsRichText(const QString& content);
bool IsRichText(const QByteArray& content);

// Reads RTF into the document, clearing it first and setting the default tab
// stop distance (RTF's \deftab may change it). Content that is not RTF
// becomes plain text, one paragraph per line (CR LF, CR or LF; other control
// characters than tab are dropped, as in RTF), in `plainFont`
// (only the properties set on that font are applied). The QString overload takes
// text already decoded; the QByteArray overload decodes bytes as Windows-1252,
// or, inside RTF, in the code page that the document and its fonts declare.
// RTF's \'hh escapes are decoded in the code page of the font they are in
// (\fcharset, \cpg) or else of the document (\ansicpg, 1252 by default);
// the Symbol font's bytes become the Unicode characters it shows.
// Malformed RTF is read as far as it makes sense; reading never fails.
void ReadInto(QTextDocument* document, const QString& content, const QFont& plainFont = QFont());
void ReadInto(QTextDocument* document, const QByteArray& content, const QFont& plainFont = QFont());

// Compact 7-bit RTF of the whole document. Properties a run leaves unset are
// written as the document's default font gives them.
QByteArray Write(const QTextDocument& document);
QString WriteString(const QTextDocument& document);

// The document's text without formatting: paragraphs and line breaks joined
// by "\n"; every other character as it is.
QString PlainText(const QTextDocument& document);
// Plain text of memo content, RTF or not; line breaks become "\n".
QString PlainTextOf(const QString& content);

} // namespace richtext
