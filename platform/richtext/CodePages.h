#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <unordered_map>

namespace richtext {

// Windows code page numbers, as RTF's \ansicpg and \cpg give them.
constexpr int kCodePageWindows1252 = 1252;
// Windows' own number for the private encoding of symbol fonts.
constexpr int kCodePageSymbol = 42;

// The code page of a font's \fcharset, or 0 when the charset leaves it to the
// document (DEFAULT_CHARSET) or is unknown.
int CodePageOfCharset(int charset);

// The Unicode character that a byte of the Symbol font shows; bytes the font
// leaves empty map into the private use area at U+F000, as Windows maps them.
QChar SymbolToUnicode(unsigned char byte);

// Decodes bytes of any Windows code page through Qt's text decoders, one
// stateless decoder per code page kept for the reader's lifetime (a lead
// byte without its trail byte reads as U+FFFD). Windows-1252 and the
// Symbol font are our own tables; a code page Qt cannot decode reads as
// Windows-1252.
class CodePageDecoder {
public:
    CodePageDecoder();
    ~CodePageDecoder();
    QString Decode(const QByteArray& bytes, int codePage);

private:
    QStringDecoder* decoderFor(int codePage);
    std::unordered_map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

} // namespace richtext
