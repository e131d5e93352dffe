#include "platform/image/Jpeg.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Decodes arbitrary bytes as JPEG, strictly with the reader's own limits and
// leniently (warnings taken) with small ones. Only EJpegError may come out;
// any other exception, a crash or a giant allocation is a finding.

namespace {

void check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void decode(const QByteArray& bytes, QStringList* warnings, const JpegLimits& limits) {
    try {
        const QImage image = LoadJpeg(bytes, warnings, limits);
        check(!image.isNull(), "a decoded image is null");
        check(image.width() <= limits.maxWidth && image.height() <= limits.maxHeight &&
                  std::int64_t(image.width()) * image.height() <= limits.maxPixels,
              "a decoded image exceeds the limits");
    } catch (const EJpegError& error) {
        check(!error.Message.isEmpty(), "an error without a message");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    decode(bytes, nullptr, JpegLimits());
    // Taking warnings decodes to the end whatever the damage: small limits
    // keep each run short.
    JpegLimits small;
    small.maxWidth = small.maxHeight = 2048;
    small.maxPixels = 1 << 20;
    small.maxScans = 100;
    small.maxMemory = 64L * 1024 * 1024;
    QStringList warnings;
    decode(bytes, &warnings, small);
    return 0;
}
