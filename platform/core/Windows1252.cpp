/*
 * Converts between Windows-1252 bytes and Qt characters, and decodes byte strings that are mostly
 * UTF-8 but may hold stray single-byte text. Bytes 0x80 to 0x9F go through the table, indexed by
 * byte minus 0x80; every other byte is the code point of the same value. The reverse mapping
 * searches the same table. DecodeUtf8OrWindows1252 keeps each well-formed UTF-8 run intact and
 * replaces each byte that starts no valid sequence with its Windows-1252 character.
 */
#include "platform/core/Windows1252.h"

namespace {

// Bytes 0x80..0x9F; all other bytes are the Latin-1 code points of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar Windows1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(byte);
}

QString DecodeWindows1252(const QByteArray& bytes) {
    // One character per byte; every position is written below, so uninitialized storage is never
    // read.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = Windows1252ToUnicode(static_cast<unsigned char>(bytes[i]));
    return text;
}

int UnicodeToWindows1252(QChar ch) {
    const char16_t code = ch.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return code;
    // A linear search of the table; any other character outside Latin-1 gives -1.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == code)
            return 0x80 + i;
    }
    return -1;
}

namespace {

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Bytes of the well-formed UTF-8 sequence at `p` (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when none begins there.
qsizetype utf8SequenceAt(const unsigned char* p, qsizetype available) {
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences start at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return available >= 2 && continuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !continuation(p[1]) || !continuation(p[2]))
            return 0;
        // 0xE0 below 0xA0 would be overlong, and 0xED above 0x9F would encode a surrogate.
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (available < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3]))
            return 0;
        // 0xF0 below 0x90 would be overlong, and 0xF4 above 0x8F would go past U+10FFFF.
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString DecodeUtf8OrWindows1252(const char* bytes, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    QString text;
    qsizetype validFrom = 0;
    for (qsizetype i = 0; i < size;) {
        const qsizetype length = utf8SequenceAt(p + i, size - i);
        if (length > 0) {
            i += length;
            continue;
        }
        // Example: "Jo\xe3o". 0xE3 is not followed by a continuation byte, so "Jo" is decoded,
        // then 'ã' is added, and the valid run restarts at the final 'o'.
        text += QString::fromUtf8(bytes + validFrom, i - validFrom);
        text += Windows1252ToUnicode(p[i]);
        validFrom = ++i;
    }
    // With no invalid byte, the whole buffer is decoded in one call.
    if (validFrom == 0)
        return QString::fromUtf8(bytes, size);
    return text + QString::fromUtf8(bytes + validFrom, size - validFrom);
}
