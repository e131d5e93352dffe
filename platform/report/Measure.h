#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>
#include <memory>

class QPaintDevice;
class QTextDocument;

// Text is measured and laid out on one fixed device, never on the screen, so
// a layout in millimetres comes out the same on every machine.
namespace report {

constexpr double kLayoutDpi = 600.0;
constexpr double kMmPerInch = 25.4;
constexpr double kMmPerPoint = kMmPerInch / 72.0;

inline double MmToLayout(double mm) {
    return mm * kLayoutDpi / kMmPerInch;
}
inline double LayoutToMm(double units) {
    return units * kMmPerInch / kLayoutDpi;
}

// The device, at kLayoutDpi, that every measurement and text layout uses.
QPaintDevice* LayoutDevice();

// How a line of a label or field text lays out: its tabs stop where rich
// text's do, so plain and rich text align alike.
QTextOption TextLineOption(QTextOption::WrapMode wrap);
// Natural width of one line of `text` in `font`, in mm, tabs included.
double TextLineWidth(const QString& text, const QFont& font);

// A document holding memo content (RTF, or plain text in `font`) laid out
// on the layout device at `widthMm`, with no margin.
std::shared_ptr<QTextDocument> LayoutRichText(const QString& content, const QFont& font,
                                              double widthMm, Qt::Alignment alignment);
// Lays an existing document out again as LayoutRichText would (after loading).
void PrepareLayoutDocument(QTextDocument& document, double widthMm);

} // namespace report
