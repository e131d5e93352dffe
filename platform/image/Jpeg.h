#pragma once

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>

// A JPEG stream that cannot be decoded: libjpeg's own error text, or the
// limit the picture exceeds.
class EJpegError : public Exception {
public:
    using Exception::Exception;
};

// What a reader accepts before it allocates anything for the picture. The
// defaults hold any photograph a clinic would keep and refuse the
// billion-pixel headers that a few damaged bytes can declare.
struct JpegLimits {
    int maxWidth = 16384;
    int maxHeight = 16384;
    std::int64_t maxPixels = std::int64_t(1) << 26;
    // Progressive files may repeat scans without end; each one costs a pass
    // over the whole picture.
    int maxScans = 1000;
    // libjpeg's own working memory (coefficient buffers of progressive files).
    long maxMemory = 512L * 1024 * 1024;
};

// Decodes a JPEG stream through libjpeg's decompression API into an RGB or
// greyscale image (CMYK pictures become RGB). Fatal errors and refused
// limits throw EJpegError. libjpeg's warnings (missing or corrupt data that
// it would otherwise paper over with grey) throw too, unless `warnings` is
// given: they are then appended to it and the image is returned as decoded.
QImage LoadJpeg(const QByteArray& bytes, QStringList* warnings = nullptr,
                const JpegLimits& limits = JpegLimits());

// The same for a file, or a Qt resource (":/pictures/x.jpg"). A file that
// cannot be read throws EJpegError.
QImage LoadJpegFile(const QString& path, QStringList* warnings = nullptr,
                    const JpegLimits& limits = JpegLimits());
