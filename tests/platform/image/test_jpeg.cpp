/*
 * Tests the JPEG loader on pictures from the source tree and on copies of one of them damaged in
 * memory. The checks cover decoded size, colour and pixels, the EJpegError texts for bad input,
 * warnings for recoverable damage, and the limits checked before decoding. The helpers find a
 * marker by scanning for 0xFF followed by a marker byte, take the first such pair, and patch or
 * locate bytes relative to it.
 */
#include "platform/image/Jpeg.h"

#include <QFile>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

// ULMARO_SOURCE_DIR must be a string literal; it is joined with the slash at compile time.
QString sourceFile(const char* path) {
    return QStringLiteral(ULMARO_SOURCE_DIR "/") + QString::fromLatin1(path);
}

// If the file cannot be opened, this records a failure and still returns, with an empty array.
QByteArray readFile(const char* path) {
    QFile file(sourceFile(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

const char* const kHeaderPicture = "resources/pictures/FormPesqAV-Image1.jpg";

// The offset of the frame header's height field (after FF C0..C2, length
// and precision), or -1.
int frameSizeOffset(const QByteArray& bytes) {
    // Stops 9 bytes before the end so the marker and the seven header bytes after it lie inside
    // the array. With FF C0 at i: bytes i+2 and i+3 are the length, i+4 the precision, i+5 and i+6
    // the height, i+7 and i+8 the width.
    for (int i = 0; i + 9 < bytes.size(); ++i)
        if (uchar(bytes[i]) == 0xFF && uchar(bytes[i + 1]) >= 0xC0 && uchar(bytes[i + 1]) <= 0xC2)
            return i + 5;
    return -1;
}

QByteArray withFrameSize(QByteArray bytes, int width, int height) {
    const int at = frameSizeOffset(bytes);
    // An offset of 0 or -1 means no frame header was found after the start-of-image marker.
    EXPECT_GT(at, 0);
    // Each value is stored big-endian, height first; 65000 becomes the bytes 0xFD and 0xE8.
    bytes[at] = char(height >> 8);
    bytes[at + 1] = char(height & 0xFF);
    bytes[at + 2] = char(width >> 8);
    bytes[at + 3] = char(width & 0xFF);
    return bytes;
}

// The start of the entropy-coded data: just after the start-of-scan header.
int scanDataOffset(const QByteArray& bytes) {
    // The scan header's length counts its own two bytes, so i + 2 + length is the first data byte:
    // with FF DA at 100 and length 12, the data start at 114.
    for (int i = 0; i + 3 < bytes.size(); ++i)
        if (uchar(bytes[i]) == 0xFF && uchar(bytes[i + 1]) == 0xDA)
            return i + 2 + (uchar(bytes[i + 2]) << 8 | uchar(bytes[i + 3]));
    return -1;
}

// Compares each channel on its own within the tolerance and ignores alpha.
bool near(QRgb a, QColor b, int tolerance = 8) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

TEST(Jpeg, HeaderPictureDecodesAtItsSizeInColour) {
    // The pixel spots below are fixed points of this resource picture.
    const QImage image = LoadJpegFile(sourceFile(kHeaderPicture));
    EXPECT_EQ(image.size(), QSize(194, 110));
    EXPECT_FALSE(image.isGrayscale());
    // Pale on the left, where the search box lies over it; the scan sector
    // dark near its apex.
    EXPECT_TRUE(near(image.pixel(2, 2), Qt::white));
    EXPECT_LT(qGray(image.pixel(138, 12)), 60);
    // Bytes in memory decode the same, without a warning.
    QStringList warnings;
    // The bytes read into memory must decode to an identical image, and the warnings list passed
    // must stay empty.
    EXPECT_EQ(LoadJpeg(readFile(kHeaderPicture), &warnings), image);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(Jpeg, GreyCmykAndProgressiveStreams) {
    struct Case {
        const char* file;
        QSize size;
        QColor colour;
        bool grey;
    };
    // Each small test picture is one flat colour; pixel (3,3) lies inside both the 8 by 8 and the
    // 16 by 16 sizes.
    for (const Case& c :
         {Case{"tests/platform/image/gray.jpg", {8, 8}, QColor(100, 100, 100), true},
          Case{"tests/platform/image/cmyk.jpg", {8, 8}, QColor(200, 40, 30), false},
          Case{"tests/platform/image/progressive.jpg", {16, 16}, QColor(30, 60, 200), false}}) {
        SCOPED_TRACE(c.file);
        const QImage image = LoadJpeg(readFile(c.file));
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.isGrayscale(), c.grey);
        EXPECT_TRUE(near(image.pixel(3, 3), c.colour)) << std::hex << image.pixel(3, 3);
    }
}

TEST(Jpeg, DamagedStreamsThrowOurException) {
    // Every damaged case starts from the same good file; each case builds its bytes only when it
    // is run.
    const QByteArray good = readFile(kHeaderPicture);
    struct Case {
        const char* what;
        std::function<QByteArray()> bytes;
        const char* message; // a part of the error text
    };
    const Case cases[] = {
        {"zero-size", [] { return QByteArray(); }, "Empty JPEG image"},
        {"not a JPEG", [] { return QByteArray("GIF89a\x01\x00\x01\x00", 10); }, "Not a JPEG file"},
        {"cut inside the header", [&] { return good.left(40); }, "Premature end of JPEG file"},
        {"cut inside the picture", [&] { return good.left(good.size() / 2); },
         "Premature end of JPEG file"},
        {"scrambled picture data",
         [&] {
             QByteArray bytes = good;
             // Inverts every seventh byte from 200 bytes into the scan data up to 600 bytes before
             // the end, leaving the headers and the end whole, so the decoder meets corrupt data
             // rather than a cut file.
             for (int i = scanDataOffset(good) + 200; i < bytes.size() - 600; i += 7)
                 bytes[i] = char(~uchar(bytes[i]));
             return bytes;
         },
         "Corrupt JPEG data"},
        {"huge dimensions", [&] { return withFrameSize(good, 65000, 65000); }, "too large"},
        {"zero height", [&] { return withFrameSize(good, 194, 0); }, "Empty JPEG image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Each case must throw EJpegError; any other exception escapes the loop and fails the
            // test.
            LoadJpeg(c.bytes());
            ADD_FAILURE() << "no exception";
        } catch (const EJpegError& error) {
            EXPECT_TRUE(error.Message.contains(QLatin1String(c.message)))
                << error.Message.toStdString();
        }
    }
}

TEST(Jpeg, WarningsAreReportedWhenTheCallerTakesThem) {
    const QByteArray good = readFile(kHeaderPicture);
    QStringList warnings;
    // Given a warnings list, the half file that throws in the damaged-stream test decodes at full
    // size with a warning instead.
    const QImage image = LoadJpeg(good.left(good.size() / 2), &warnings);
    EXPECT_EQ(image.size(), QSize(194, 110));
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.front().contains(QLatin1String("Premature end of JPEG file")));
    // Fatal errors stay fatal.
    EXPECT_THROW(LoadJpeg(QByteArray("plain text"), &warnings), EJpegError);
}

TEST(Jpeg, LimitsRefuseBeforeDecoding) {
    const QByteArray good = readFile(kHeaderPicture);
    // 194 by 110 is the picture's size, so each limit below is set just under what it needs.
    JpegLimits narrow;
    narrow.maxWidth = 193;
    EXPECT_THROW(LoadJpeg(good, nullptr, narrow), EJpegError);
    JpegLimits few;
    few.maxPixels = 194 * 110 - 1;
    EXPECT_THROW(LoadJpeg(good, nullptr, few), EJpegError);
    JpegLimits oneScan;
    oneScan.maxScans = 1;
    // The header picture decodes within one scan, while the progressive file needs more and is
    // refused with the exact message below.
    EXPECT_NO_THROW(LoadJpeg(good, nullptr, oneScan));
    try {
        LoadJpeg(readFile("tests/platform/image/progressive.jpg"), nullptr, oneScan);
        ADD_FAILURE() << "no exception";
    } catch (const EJpegError& error) {
        EXPECT_EQ(error.Message, QStringLiteral("JPEG file has too many scans"));
    }
}

TEST(Jpeg, MissingFileThrows) {
    try {
        // The message must begin with the path in quotes; any further text after it is allowed.
        LoadJpegFile(QStringLiteral("/nonexistent/picture.jpg"));
        ADD_FAILURE() << "no exception";
    } catch (const EJpegError& error) {
        EXPECT_TRUE(error.Message.startsWith(
            QStringLiteral("Cannot open file \"/nonexistent/picture.jpg\".")));
    }
}
