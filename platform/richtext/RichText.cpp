/*
 * Moves memo content between strings or bytes and a QTextDocument. read clears the document, turns
 * undo off for the load, sets the default tab distance, and passes RTF to the RTF reader and
 * anything else to readPlain. PlainText and PlainTextOf go the other way and flatten the text to
 * lines joined by newlines.
 */
#include "platform/richtext/RichText.h"

#include "platform/core/Windows1252.h"
#include "platform/richtext/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace richtext {

namespace {

void readPlain(QTextDocument* document, const QString& content, const QFont& plainFont) {
    QTextCharFormat format;
    format.setFont(plainFont, QTextCharFormat::FontPropertiesSpecifiedOnly);
    QTextCursor cursor(document);
    // A single edit block for the whole insert.
    cursor.beginEditBlock();
    const QStringList lines = detail::SplitPlainLines(content);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line after the first opens a new block; the first line uses the existing block,
        // whose format is set so that even an empty first line carries the font. For example,
        // "a\r\nb" gives two blocks.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), format);
        else
            cursor.setBlockCharFormat(format);
        // An empty line inserts no text, but its block keeps the format.
        if (!lines[i].isEmpty())
            cursor.insertText(lines[i], format);
    }
    cursor.endEditBlock();
}

// `fromBytes`: `content` holds bytes decoded as Windows-1252.
void read(QTextDocument* document, const QString& content, const QFont& plainFont, bool fromBytes) {
    // Undo is restored after the load, so loading is never itself an undoable step.
    const bool undo = document->isUndoRedoEnabled();
    document->clear();
    document->setUndoRedoEnabled(false);
    QTextOption option = document->defaultTextOption();
    option.setTabStopDistance(kDefaultTabPixels);
    document->setDefaultTextOption(option);
    if (IsRichText(content))
        detail::ReadRtf(document, content, fromBytes);
    else
        readPlain(document, content, plainFont);
    document->setUndoRedoEnabled(undo);
}

QString joinLines(const QStringList& lines) {
    QString text = lines.join(QLatin1Char('\n'));
    // Line separators, the line breaks inside a paragraph, also become "\n".
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

bool IsRichText(const QString& content) {
    return content.startsWith(QLatin1String("{\\rtf"));
}

bool IsRichText(const QByteArray& content) {
    return content.startsWith("{\\rtf");
}

void ReadInto(QTextDocument* document, const QString& content, const QFont& plainFont) {
    read(document, content, plainFont, false);
}

void ReadInto(QTextDocument* document, const QByteArray& content, const QFont& plainFont) {
    // The bytes become Windows-1252 text first; fromBytes tells the RTF reader that the string
    // holds those bytes.
    read(document, DecodeWindows1252(content), plainFont, true);
}

QString PlainText(const QTextDocument& document) {
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return joinLines(lines);
}

QString PlainTextOf(const QString& content) {
    if (!IsRichText(content))
        return joinLines(detail::SplitPlainLines(content));
    QTextDocument document;
    // The RTF is read without a plain font, since only the text is returned.
    detail::ReadRtf(&document, content);
    return PlainText(document);
}

} // namespace richtext
