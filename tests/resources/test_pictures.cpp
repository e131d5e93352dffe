#include "platform/image/Jpeg.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kPictures = QStringLiteral(ULMARO_SOURCE_DIR "/resources/pictures");

// Pictures are compared by their pixels: the encoders' bytes may differ
// between library versions while the pictures do not.
QImage decoded(const QString& path) {
    QImage image = path.endsWith(QLatin1String(".jpg")) ? LoadJpegFile(path) : QImage(path);
    return image.convertToFormat(QImage::Format_ARGB32);
}

QStringList pictureNames(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files,
                                  QDir::Name);
}

// The committed pictures are the ones the drawing program draws: none
// missing, none left over, each pixel the same.
TEST(Pictures, CommittedOnesAreWhatTheDrawingProgramDraws) {
    QTemporaryDir drawn;
    ASSERT_TRUE(drawn.isValid());
    QProcess draw;
    draw.setProcessChannelMode(QProcess::ForwardedChannels);
    draw.start(QStringLiteral(ULMARO_DRAW_PICTURES), {drawn.path()});
    ASSERT_TRUE(draw.waitForFinished(60000));
    ASSERT_EQ(draw.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(draw.exitCode(), 0);

    const QStringList names = pictureNames(kPictures);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(pictureNames(drawn.path()), names);
    for (const QString& name : names) {
        const QImage committed = decoded(QDir(kPictures).filePath(name));
        const QImage fresh = decoded(QDir(drawn.path()).filePath(name));
        ASSERT_FALSE(committed.isNull()) << qPrintable(name);
        EXPECT_EQ(fresh, committed) << qPrintable(name);
    }
}

} // namespace
