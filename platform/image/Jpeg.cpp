/*
 * Decodes an in-memory JPEG stream with libjpeg into a QImage, and turns libjpeg's fatal errors,
 * its warnings and the caller's size limits into EJpegError. A Decompressor bundles the libjpeg
 * state with three callback structs: an error manager that longjmps out on fatal errors (and on
 * warnings when no warning list is given), a memory source that feeds the whole byte array at
 * once, and a progress monitor that counts scans. LoadJpeg reads the header first and checks the
 * dimensions against JpegLimits before it allocates the QImage. It then picks the output colour
 * space, decodes rows straight into the image buffer, and converts CMYK to RGB afterwards.
 */
#include "platform/image/Jpeg.h"

#include <QFile>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return; its default ends the process. Ours jumps back to the frame that
// made the libjpeg call. Everything below is plain C data, and the frames
// that call setjmp hold no C++ object: longjmp runs no destructor.
constexpr int kKeptWarnings = 8;

// Extends libjpeg's error manager with the jump target, the final error text and up to
// kKeptWarnings formatted warnings. Any warnings beyond that are only counted in moreWarnings.
struct ErrorManager {
    // Must be the first member: cinfo->err points at it, and the callbacks reinterpret that
    // pointer as the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf escape;
    // Set when the caller passed no warning list; emitMessage then treats the first warning as
    // fatal.
    bool warningsAreErrors;
    char message[JMSG_LENGTH_MAX];
    char warnings[kKeptWarnings][JMSG_LENGTH_MAX];
    int keptWarnings;
    long moreWarnings;
};

// pub comes first for the same cast in progressMonitor; maxScans is copied from JpegLimits.
struct ProgressMonitor {
    jpeg_progress_mgr pub;
    int maxScans;
};

// The whole stream is in memory; reading past its end yields an end-of-image
// marker and a warning, as libjpeg's own sources do.
struct MemorySource {
    // First member, so cinfo->src can be cast back; data and size point into the caller's
    // QByteArray, which LoadJpeg keeps alive for the whole decode.
    jpeg_source_mgr pub;
    const JOCTET* data;
    std::size_t size;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// Fills message with `text` when one is given, otherwise with libjpeg's formatted text for the
// current error code. It then jumps back to the setjmp in readHeader or decodeRows, whichever is
// running.
[[noreturn]] void escapeWith(j_common_ptr cinfo, const char* text) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (text)
        std::snprintf(err->message, sizeof err->message, "%s", text);
    else
        (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->escape, 1);
}

void errorExit(j_common_ptr cinfo) {
    escapeWith(cinfo, nullptr);
}

// libjpeg calls this for warnings (level -1) and for trace messages. num_warnings is raised before
// any escape, so the count holds even when the warning ends the decode.
void emitMessage(j_common_ptr cinfo, int level) {
    // Non-negative levels are trace output.
    if (level >= 0)
        return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    cinfo->err->num_warnings++;
    if (err->warningsAreErrors)
        escapeWith(cinfo, nullptr);
    // Keeps the first eight texts. For example, twelve warnings store eight and leave moreWarnings
    // at 4.
    if (err->keptWarnings < kKeptWarnings)
        (*cinfo->err->format_message)(cinfo, err->warnings[err->keptWarnings++]);
    else
        err->moreWarnings++;
}

// Replaces libjpeg's default printing to stderr; messages reach the caller only through the
// warning list or the exception.
void outputMessage(j_common_ptr) {}

// libjpeg calls this periodically while decoding. input_scan_number grows with each scan of a
// progressive file, so a stream that keeps repeating scans is stopped once it passes maxScans.
void progressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* progress = reinterpret_cast<ProgressMonitor*>(cinfo->progress);
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > progress->maxScans)
        escapeWith(cinfo, "JPEG file has too many scans");
}

void initSource(j_decompress_ptr) {}

// Called only when the buffer is used up. Because the whole stream was supplied at once, that
// means the data ended early; the end-of-image marker lets libjpeg finish with a warning.
boolean fillInputBuffer(j_decompress_ptr cinfo) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

// A skip longer than what remains is handled like reading past the end. For example, skipping 100
// bytes with 40 left yields the end-of-image marker and a warning.
void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<std::size_t>(count) > src->bytes_in_buffer) {
        fillInputBuffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void termSource(j_decompress_ptr) {}

// Creates the decompressor on the stream and reads the header. False, with
// the error manager's message, when libjpeg fails.
bool readHeader(jpeg_decompress_struct* cinfo, ErrorManager* err, MemorySource* source,
                ProgressMonitor* progress, long maxMemory) {
    // setjmp returns nonzero when escapeWith jumps back here. This frame holds only pointers, so
    // nothing is left undestroyed.
    if (setjmp(err->escape))
        return false;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = maxMemory;
    // Set after jpeg_create_decompress, which clears the struct apart from its error manager.
    cinfo->src = &source->pub;
    cinfo->progress = &progress->pub;
    // TRUE makes a stream that holds only tables an error instead of a normal return.
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// Decodes every row into `pixels`, rows `stride` bytes apart, each of
// `components` bytes per pixel.
bool decodeRows(jpeg_decompress_struct* cinfo, ErrorManager* err, unsigned char* pixels,
                std::size_t stride, int components) {
    if (setjmp(err->escape))
        return false;
    jpeg_start_decompress(cinfo);
    // The output geometry is known only after jpeg_start_decompress. The image was allocated from
    // the header values, so any other shape is refused before the first scanline is written.
    if (cinfo->output_components != components || cinfo->output_width != cinfo->image_width ||
        cinfo->output_height != cinfo->image_height)
        escapeWith(reinterpret_cast<j_common_ptr>(cinfo), "Unexpected JPEG output format");
    while (cinfo->output_scanline < cinfo->output_height) {
        // The row address comes from the next scanline. For example, stride 3072 at scanline 5
        // starts at byte 15360.
        JSAMPROW row = pixels + cinfo->output_scanline * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Owns the decompressor for the C++ side: destroyed on every way out.
struct Decompressor {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    MemorySource source;
    ProgressMonitor progress;

    // Zeroing first gives every field not set below a known value, including keptWarnings and
    // moreWarnings.
    Decompressor(const QByteArray& bytes, bool warningsAreErrors, int maxScans) {
        std::memset(&cinfo, 0, sizeof cinfo);
        std::memset(&err, 0, sizeof err);
        std::memset(&source, 0, sizeof source);
        std::memset(&progress, 0, sizeof progress);
        // jpeg_std_error installs the default handlers; the three assignments that follow replace
        // them.
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = errorExit;
        err.pub.emit_message = emitMessage;
        err.pub.output_message = outputMessage;
        err.warningsAreErrors = warningsAreErrors;
        source.data = reinterpret_cast<const JOCTET*>(bytes.constData());
        source.size = static_cast<std::size_t>(bytes.size());
        source.pub.init_source = initSource;
        source.pub.fill_input_buffer = fillInputBuffer;
        source.pub.skip_input_data = skipInputData;
        // libjpeg's standard recovery for damaged restart markers.
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = termSource;
        source.pub.next_input_byte = source.data;
        source.pub.bytes_in_buffer = source.size;
        progress.pub.progress_monitor = progressMonitor;
        progress.maxScans = maxScans;
    }
    // Releases all of libjpeg's allocations, including after an escape in the middle of a decode.
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // err.message was filled by escapeWith before the jump that led here.
    [[noreturn]] void fail() const { throw EJpegError(QString::fromLocal8Bit(err.message)); }

    // Any overflow count is added as one extra entry, such as "4 more warnings".
    void reportWarnings(QStringList* warnings) const {
        for (int i = 0; i < err.keptWarnings; ++i)
            warnings->append(QString::fromLocal8Bit(err.warnings[i]));
        if (err.moreWarnings > 0)
            warnings->append(QStringLiteral("%1 more warnings").arg(err.moreWarnings));
    }
};

// Adobe's CMYK pictures store the inks inverted; others store them plainly.
void cmykToRgb(QImage& image, bool inverted) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = image.scanLine(y);
        auto* out = reinterpret_cast<QRgb*>(row);
        for (int x = 0; x < image.width(); ++x) {
            // Each 4-byte CMYK pixel is read completely before the 4-byte QRgb is written over it
            // at the same offset, so the conversion can run in place.
            int c = row[4 * x], m = row[4 * x + 1], yellow = row[4 * x + 2], k = row[4 * x + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yellow = 255 - yellow;
                k = 255 - k;
            }
            // Each channel is scaled by the black. For example, inverted data with c 255 and k 128
            // gives red 255 * 128 / 255 = 128.
            out[x] = qRgb(c * k / 255, m * k / 255, yellow * k / 255);
        }
    }
}

} // namespace

QImage LoadJpeg(const QByteArray& bytes, QStringList* warnings, const JpegLimits& limits) {
    if (bytes.isEmpty())
        throw EJpegError(QStringLiteral("Empty JPEG image"));
    // Warnings are fatal exactly when no list was passed to receive them.
    Decompressor d(bytes, warnings == nullptr, limits.maxScans);
    if (!readHeader(&d.cinfo, &d.err, &d.source, &d.progress, limits.maxMemory))
        d.fail();

    const std::int64_t width = d.cinfo.image_width;
    const std::int64_t height = d.cinfo.image_height;
    // The 64-bit product stays exact. For example, 16384 x 16384 is 268435456; it passes both side
    // limits but exceeds the default maxPixels of 67108864.
    if (width > limits.maxWidth || height > limits.maxHeight || width * height > limits.maxPixels)
        throw EJpegError(
            QStringLiteral("JPEG image is too large: %1 x %2 pixels").arg(width).arg(height));

    QImage::Format format = QImage::Format_RGB888;
    int components = 3;
    // libjpeg decodes YCCK to CMYK. Every other colour space, YCbCr included, is requested as RGB.
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d.cinfo.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        components = 1;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d.cinfo.out_color_space = JCS_CMYK;
        // Four bytes per pixel lets the CMYK samples sit in the image itself until cmykToRgb
        // rewrites them as RGB32.
        format = QImage::Format_RGB32;
        components = 4;
        break;
    default:
        d.cinfo.out_color_space = JCS_RGB;
        break;
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    // QImage gives a null image when it cannot allocate its buffer.
    if (image.isNull())
        throw EJpegError(QStringLiteral("Not enough memory for a JPEG image of %1 x %2 pixels")
                             .arg(width)
                             .arg(height));
    // bytesPerLine can be larger than width times components because Qt pads each row, so it is
    // passed as the stride.
    if (!decodeRows(&d.cinfo, &d.err, image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                    components))
        d.fail();
    if (components == 4)
        cmykToRgb(image, d.cinfo.saw_Adobe_marker);
    if (warnings)
        d.reportWarnings(warnings);
    return image;
}

// readAll hands the whole file to LoadJpeg as one memory stream, so an empty file is rejected
// there.
QImage LoadJpegFile(const QString& path, QStringList* warnings, const JpegLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EJpegError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return LoadJpeg(file.readAll(), warnings, limits);
}
