#pragma once

#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <vector>

// Printed output as a reader sees it: PDF pages drawn to images by poppler
// (pdftoppm), and measures of the ink on a page. A print queue may turn text
// into outlines, so pages are compared by their ink, not their text.

// Every page of the PDF, in order, at `dpi`.
inline QList<QImage> RasterizePdfPages(const QString& file, int dpi) {
    QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), file,
                  dir.filePath(QStringLiteral("page"))});
    render.waitForFinished(60000);
    QList<QImage> pages;
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& name : files)
        pages << QImage(dir.filePath(name));
    return pages;
}

inline bool IsInk(QRgb pixel) {
    return qGray(pixel) < 200;
}

struct Ink {
    int pixels = 0;
    QRect box;
    int ruleRow = -1; // the row with the most ink: a long horizontal rule
};

inline Ink InkOf(const QImage& image) {
    Ink ink;
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int row = 0;
        for (int x = 0; x < image.width(); ++x)
            if (IsInk(image.pixel(x, y))) {
                ++row;
                ink.box |= QRect(x, y, 1, 1);
            }
        ink.pixels += row;
        if (row > most) {
            most = row;
            ink.ruleRow = y;
        }
    }
    return ink;
}

// Where each line of text ends: the rightmost inked column of each run of
// rows that carry ink, top to bottom.
inline std::vector<int> LineEnds(const QImage& image) {
    std::vector<int> ends;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int right = -1;
        for (int x = image.width() - 1; x >= 0 && right < 0; --x)
            if (IsInk(image.pixel(x, y)))
                right = x;
        if (right < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            ends.push_back(right);
        else
            ends.back() = std::max(ends.back(), right);
        inLine = true;
    }
    return ends;
}
