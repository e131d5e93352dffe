#include "platform/richtext/RichText.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Reads arbitrary bytes as RTF (and as plain text when they are not RTF),
// then checks that what was read survives the writer and the reader, and
// that the writer is stable: write, read, write gives the same bytes.

namespace {

void check(bool ok, const char* what, const QByteArray& written) {
    if (ok)
        return;
    std::fprintf(stderr, "%s\nwritten: %s\n", what, written.constData());
    std::abort();
}

void readWriteRead(const QTextDocument& document) {
    const QByteArray written = richtext::Write(document);
    for (char c : written)
        check(static_cast<unsigned char>(c) < 0x80, "writer produced a non-ASCII byte", written);
    QTextDocument again;
    richtext::ReadInto(&again, written);
    check(richtext::PlainText(again) == richtext::PlainText(document),
          "text changed through write and read", written);
    check(richtext::Write(again) == written, "second write differs from the first", written);
    // A stored memo comes back as decoded text, not bytes.
    QTextDocument stored;
    richtext::ReadInto(&stored, richtext::WriteString(document));
    check(richtext::Write(stored) == written, "write after reading the text differs", written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_rtf_reader";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    if (!richtext::IsRichText(bytes)) {
        richtext::ReadInto(&document, bytes);
        readWriteRead(document);
        richtext::ReadInto(&document, QByteArray("{\\rtf1") + bytes);
    } else {
        richtext::ReadInto(&document, bytes);
    }
    readWriteRead(document);
    // Memo values arrive as decoded text, with characters beyond Latin-1.
    richtext::ReadInto(&document, QString::fromUtf8(bytes));
    readWriteRead(document);
    return 0;
}
