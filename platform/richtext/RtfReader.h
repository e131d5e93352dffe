#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

// Builds a document from RTF: follows the groups, the font and colour tables
// and the character and paragraph state through the tokens, and turns text
// runs into formatted blocks. Callers go through `richtext::ReadInto`.
namespace richtext::detail {

// Reads `rtf` (text that begins with "{\rtf") into the document, which the
// caller has cleared. `fromBytes`: characters above 0x7F are bytes decoded as
// Windows-1252, to be read again in the code page the document declares.
void ReadRtf(QTextDocument* document, const QString& rtf, bool fromBytes = false);

// QTextDocument takes U+FDD0/U+FDD1 as frame marks and U+FFFC as an object:
// as text they become U+FFFD.
QChar SafeTextChar(QChar c);

// Splits plain content into paragraphs at CR LF, CR, LF and U+2029, as
// QTextDocument itself breaks inserted text into blocks; other control
// characters than tab are dropped, the rest passes through SafeTextChar.
QStringList SplitPlainLines(const QString& content);

} // namespace richtext::detail
