// Draws the program's pictures into resources/pictures. The PNG and JPEG
// files are committed; after changing the artwork here, draw them again:
//   cmake --build build --target draw-pictures
//   QT_QPA_PLATFORM=offscreen build/resources/art/draw-pictures resources/pictures
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace {

// Set by main before any picture is drawn. Every save function joins it with the file name.
QString outDir;

void save(const char* name, int width, int height, const std::function<void(QPainter&)>& draw) {
    // Premultiplied ARGB with a transparent fill, so anything the drawing leaves untouched stays
    // transparent in the PNG.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting has ended before the image is written.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
    // The format follows from the file's extension. A failed write is reported and the remaining
    // pictures are still drawn.
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The program reads JPEG through libjpeg, so the picture is written by it
// too, not by an image plugin.
void saveJpeg(const char* name, int width, int height, const std::function<void(QPainter&)>& draw) {
    // RGB888 holds three bytes per pixel in R, G, B order, the same layout as JCS_RGB with three
    // components. Each scanline can therefore go to libjpeg as it is. The fill is white because
    // JPEG has no transparency.
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // With the standard error manager, a libjpeg failure ends the program rather than returning
    // here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    // The size and colour space are set before jpeg_set_defaults, because libjpeg picks its
    // defaults from the input colour space.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Rows are handed over one at a time. next_scanline advances by the number of rows written,
    // which is one per pass.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

// A button glyph in the 16 colours of the classic palette, the transparent
// background besides; and its disabled twin: the shape in grey over a white
// shadow, the look of a disabled button the forms were drawn with.
void saveGlyphs(const char* name, const char* disabledName,
                const std::function<void(QPainter&)>& draw) {
    // No antialiasing is turned on here, so edges stay hard and each pixel maps straight to a
    // palette entry.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        draw(p);
    }
    const QVector<QRgb> classic = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    QVector<QRgb> colours = classic;
    // Entry 16 is the transparent one, so background pixels keep a palette slot of their own
    // beside the sixteen colours.
    colours.append(qRgba(0, 0, 0, 0));
    // ThresholdDither takes the nearest palette colour for each pixel without dithering, so flat
    // areas stay flat.
    QImage glyph = image.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither);
    glyph.save(QDir(outDir).filePath(QString::fromLatin1(name)));

    QImage disabled(16, 16, QImage::Format_ARGB32);
    disabled.fill(Qt::transparent);
    // First pass: each pixel more than half opaque casts a white pixel one step down and right.
    // Shadows that would fall past column or row 15 are dropped.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                if (x + 1 < 16 && y + 1 < 16)
                    disabled.setPixel(x + 1, y + 1, qRgb(255, 255, 255));
            }
    // Second pass: the shape itself in grey, drawn after the shadow so it covers it where they
    // overlap. For example, an opaque pixel at (3,3) whose neighbour (4,4) is also opaque leaves
    // (4,4) grey, not white.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                disabled.setPixel(x, y, qRgb(128, 128, 128));
    disabled.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither)
        .save(QDir(outDir).filePath(QString::fromLatin1(disabledName)));
}

// A small magnifying glass whose lens is centred at (cx, cy).
void magnifier(QPainter& p, double cx, double cy, double r, const QColor& rim) {
    // The handle is drawn first, so the lens covers its inner end. Each axis offset of 0.7r puts
    // the start about 0.99r from the centre, on the rim.
    p.setPen(QPen(QColor(90, 60, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.9, cy + r * 1.9));
    // The gradient's centre sits up and left of the lens, giving a highlight there. Its radius of
    // 1.4r keeps the rim edge tinted.
    QRadialGradient glass(cx - r / 3, cy - r / 3, r * 1.4);
    glass.setColorAt(0, QColor(255, 255, 255, 235));
    glass.setColorAt(1, QColor(170, 210, 240, 220));
    p.setBrush(glass);
    p.setPen(QPen(rim, 1.4));
    p.drawEllipse(QPointF(cx, cy), r, r);
}

void patientSearch(QPainter& p) {
    QLinearGradient body(0, 8, 0, 16);
    body.setColorAt(0, QColor(70, 130, 200));
    body.setColorAt(1, QColor(30, 80, 150));
    p.setPen(QPen(QColor(25, 60, 120), 0.8));
    p.setBrush(body);
    QPainterPath shoulders;
    // Shoulders first, then the head over them, then the glass over both. The order sets what
    // covers what.
    shoulders.moveTo(1, 15.5);
    shoulders.cubicTo(1, 10, 4, 8.5, 6.5, 8.5);
    shoulders.cubicTo(9, 8.5, 12, 10, 12, 15.5);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    QRadialGradient face(5.5, 3.5, 4);
    face.setColorAt(0, QColor(255, 228, 200));
    face.setColorAt(1, QColor(225, 170, 130));
    p.setBrush(face);
    p.setPen(QPen(QColor(150, 100, 70), 0.8));
    p.drawEllipse(QPointF(6.5, 4.8), 3.3, 3.6);
    // With r = 3.2 at (11,10), the handle would reach (17.1,16.1) and is cut off at the 16-pixel
    // edge.
    magnifier(p, 11, 10, 3.2, QColor(60, 60, 60));
}

void printer(QPainter& p) {
    p.setPen(QPen(QColor(110, 110, 110), 0.8));
    p.setBrush(Qt::white);
    // The sheet in the tray is drawn before the body, so the body hides its lower part.
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    QLinearGradient body(0, 6, 0, 13);
    body.setColorAt(0, QColor(215, 215, 215));
    body.setColorAt(1, QColor(140, 140, 140));
    p.setBrush(body);
    p.setPen(QPen(QColor(70, 70, 70), 0.9));
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6.5), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(110, 110, 110), 0.8));
    // The sheet coming out is drawn over the body, with two grey lines of print.
    p.drawRect(QRectF(4, 10.5, 8, 4.5));
    p.setPen(QPen(QColor(150, 150, 150), 0.7));
    p.drawLine(QPointF(5.5, 12.3), QPointF(10.5, 12.3));
    p.drawLine(QPointF(5.5, 13.8), QPointF(9.5, 13.8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 60));
    p.drawEllipse(QPointF(12.3, 8.3), 0.9, 0.9);
}

void advancedSearch(QPainter& p) {
    // A card of criteria behind the glass.
    p.setPen(QPen(QColor(120, 120, 120), 0.8));
    p.setBrush(QColor(255, 250, 225));
    p.drawRect(QRectF(0.5, 0.5, 10, 12));
    p.setPen(QPen(QColor(200, 60, 50), 1.1));
    for (double y : {3.0, 6.0, 9.0})
        p.drawLine(QPointF(2.5, y), QPointF(3.5, y));
    p.setPen(QPen(QColor(70, 90, 150), 1.1));
    for (double y : {3.0, 6.0, 9.0})
        p.drawLine(QPointF(5, y), QPointF(8.5, y));
    magnifier(p, 9.5, 9, 3.6, QColor(40, 40, 40));
    p.setPen(QPen(QColor(30, 110, 40), 1.3));
    // A green plus, 3.4 across, centred on the lens at (9.5, 9).
    p.drawLine(QPointF(9.5, 7.3), QPointF(9.5, 10.7));
    p.drawLine(QPointF(7.8, 9), QPointF(11.2, 9));
}

void preview(QPainter& p) {
    // An outline with its upper right corner cut, filled below with a grey triangle for the fold.
    QPainterPath page;
    page.moveTo(1.5, 0.5);
    page.lineTo(8.5, 0.5);
    page.lineTo(11.5, 3.5);
    page.lineTo(11.5, 15.5);
    page.lineTo(1.5, 15.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 110), 0.8));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(215, 215, 215));
    p.drawPolygon(QPolygonF({QPointF(8.5, 0.5), QPointF(8.5, 3.5), QPointF(11.5, 3.5)}));
    p.setPen(QPen(QColor(140, 150, 170), 0.8));
    for (double y : {5.5, 7.5, 9.5, 11.5})
        p.drawLine(QPointF(3, y), QPointF(9.5, y));
    magnifier(p, 10, 10, 3.4, QColor(40, 40, 40));
}

void examSearch(QPainter& p) {
    p.setPen(QPen(QColor(100, 100, 100), 0.8));
    p.setBrush(Qt::white);
    // A calendar page: a red strip along the top, two rings above it, and a 3 × 4 grid of day
    // cells spanning x 2 to 11.3 and y 7 to 11.6.
    p.drawRect(QRectF(0.5, 2.5, 12, 11));
    p.setBrush(QColor(200, 50, 45));
    p.drawRect(QRectF(0.5, 2.5, 12, 3));
    p.setPen(QPen(QColor(60, 60, 60), 1.1));
    p.drawLine(QPointF(3.5, 1), QPointF(3.5, 4));
    p.drawLine(QPointF(9.5, 1), QPointF(9.5, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 160, 180));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(2 + col * 2.6, 7 + row * 2.2, 1.5, 1.3));
    magnifier(p, 11, 10.5, 3.1, QColor(40, 40, 40));
}

// The search button's glyph: a magnifying glass, drawn without smoothing so
// it keeps to the classic colours.
void searchGlyph(QPainter& p) {
    // Pure palette colours only, since saveGlyphs maps every pixel onto the sixteen.
    p.setPen(QPen(QColor(128, 0, 0), 2, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(QPoint(10, 10), QPoint(14, 14));
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(0, 255, 255));
    p.drawEllipse(QRect(1, 1, 10, 10));
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawLine(QPoint(4, 4), QPoint(5, 3));
}

// The advanced search's header: a four-chamber echo in its scan sector and a
// trace of the heart's rhythm, on a ground that pales to white on the left,
// where the search box and its button lie over the picture.
void searchHeader(QPainter& p) {
    // The gradient runs across the full 194-pixel width and pales to white at the left.
    QLinearGradient ground(0, 0, 194, 0);
    ground.setColorAt(0, Qt::white);
    ground.setColorAt(0.45, QColor(236, 243, 250));
    ground.setColorAt(1, QColor(196, 214, 236));
    p.fillRect(QRectF(0, 0, 194, 110), ground);

    // The scan sector, apex at the top, with the speckle of an echo.
    const QPointF apex(138, 3);
    QPainterPath sector;
    sector.moveTo(apex);
    // The sweep runs from −52° to −128°, which is symmetric about straight down. The sector
    // therefore opens downward from the apex, 38° to each side, with a radius of 100.
    sector.arcTo(QRectF(apex.x() - 100, apex.y() - 100, 200, 200), -52, -76);
    sector.closeSubpath();
    p.setPen(QPen(QColor(40, 50, 70), 1));
    p.setBrush(QColor(18, 20, 26));
    p.drawPath(sector);
    // The clip is scoped between save and restore, so the rhythm trace drawn later is not confined
    // to the sector.
    p.save();
    p.setClipPath(sector);
    // A fixed seed makes every run produce the same speckle, so redrawing does not change the
    // committed JPEG.
    QRandomGenerator speckle(1107);
    for (int i = 0; i < 900; ++i) {
        // Points fall in x 70..206 and y 3..107. The clip keeps only those inside the sector.
        // Greys run from 40 to 109, tinted slightly blue.
        const double x = 70 + speckle.bounded(136.0), y = apex.y() + speckle.bounded(104.0);
        const int grey = 40 + speckle.bounded(70);
        p.setPen(QPen(QColor(grey, grey, grey + 6), 1));
        p.drawPoint(QPointF(x, y));
    }
    // Bright tissue around four dark chambers: the ventricles above the
    // valves, the atria below them.
    QPainterPath tissue;
    tissue.moveTo(138, 14);
    tissue.cubicTo(104, 22, 96, 70, 104, 102);
    tissue.lineTo(172, 102);
    tissue.cubicTo(180, 70, 172, 22, 138, 14);
    QRadialGradient glow(138, 60, 60);
    glow.setColorAt(0, QColor(150, 150, 140, 200));
    glow.setColorAt(1, QColor(90, 90, 86, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawPath(tissue);
    p.setBrush(QColor(14, 15, 20));
    p.setPen(QPen(QColor(205, 205, 195), 1.5));
    // The four chambers are drawn over the tissue glow, each with a pale rim.
    p.drawEllipse(QRectF(113, 28, 21, 42));
    p.drawEllipse(QRectF(141, 24, 24, 46));
    p.drawEllipse(QRectF(112, 76, 22, 24));
    p.drawEllipse(QRectF(142, 76, 23, 24));
    // Bright dots land only inside the tissue path. Points outside are skipped but still consume
    // numbers from the generator, which keeps the sequence fixed.
    for (int i = 0; i < 250; ++i) {
        const double x = 100 + speckle.bounded(76.0), y = 14 + speckle.bounded(90.0);
        const int grey = 150 + speckle.bounded(90);
        p.setPen(QPen(QColor(grey, grey, grey - 10, 160), 1));
        if (tissue.contains(QPointF(x, y)))
            p.drawPoint(QPointF(x, y));
    }
    // A colour Doppler jet through the left valve.
    QLinearGradient jet(150, 64, 150, 84);
    jet.setColorAt(0, QColor(220, 60, 40, 220));
    jet.setColorAt(1, QColor(250, 200, 60, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(jet);
    // The jet is still inside the clip, overlapping the right-hand chambers.
    p.drawEllipse(QRectF(148, 62, 10, 22));
    p.restore();

    // The rhythm trace along the foot, fading in from the left.
    QPainterPath trace;
    trace.moveTo(0, 100);
    // Each 48-pixel period is a flat line, a small bump, then a sharp spike. Periods start at x 0,
    // 48, 96, 144 and 192. The last one runs past the 194-pixel edge and is cut off there.
    for (double x = 0; x < 194; x += 48) {
        trace.lineTo(x + 14, 100);
        trace.lineTo(x + 18, 96);
        trace.lineTo(x + 22, 100);
        trace.lineTo(x + 26, 100);
        trace.lineTo(x + 29, 103);
        trace.lineTo(x + 32, 82);
        trace.lineTo(x + 35, 106);
        trace.lineTo(x + 38, 100);
        trace.lineTo(x + 44, 100);
        trace.lineTo(x + 48, 95);
    }
    // The trace is transparent at the left edge and fully opaque from x 97 on, because the
    // gradient holds its end colour past the midpoint.
    QLinearGradient fade(0, 0, 194, 0);
    fade.setColorAt(0, QColor(30, 150, 70, 0));
    fade.setColorAt(0.5, QColor(30, 150, 70, 255));
    p.setPen(QPen(QBrush(fade), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
}

// The maker's shield, in the 120 x 93 frame of its logo.
QPainterPath makersShield() {
    // Symmetric about x 60, with flat sides from y 15 to 34, rounded shoulders, and the point at
    // (60, 66).
    QPainterPath shield;
    shield.moveTo(40, 6);
    shield.lineTo(80, 6);
    shield.cubicTo(86, 6, 88, 9, 88, 15);
    shield.lineTo(88, 34);
    shield.cubicTo(88, 50, 74, 60, 60, 66);
    shield.cubicTo(46, 60, 32, 50, 32, 34);
    shield.lineTo(32, 15);
    shield.cubicTo(32, 9, 34, 6, 40, 6);
    return shield;
}

// The pulse line that crosses the shield.
QPainterPath makersPulse() {
    QPainterPath pulse;
    // The baseline is at y 36 and spans x 34 to 86, just inside the shield's sides at 32 and 88.
    // It carries one spike up to y 16.
    pulse.moveTo(34, 36);
    pulse.lineTo(48, 36);
    pulse.lineTo(52, 28);
    pulse.lineTo(57, 48);
    pulse.lineTo(63, 16);
    pulse.lineTo(68, 40);
    pulse.lineTo(72, 36);
    pulse.lineTo(86, 36);
    return pulse;
}

// The maker's emblem: a shield of two blues crossed by a pulse line.
void makersLogo(QPainter& p) {
    const QPainterPath shield = makersShield();
    QLinearGradient fill(32, 6, 88, 66);
    fill.setColorAt(0, QColor(40, 120, 190));
    fill.setColorAt(1, QColor(15, 55, 115));
    p.setPen(QPen(QColor(10, 40, 90), 1.5));
    p.setBrush(fill);
    p.drawPath(shield);
    p.setPen(Qt::NoPen);
    // A faint white ellipse gives a gloss on the shield's upper left.
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(38, 4, 30, 22));
    const QPainterPath pulse = makersPulse();
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulse);
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(17);
    name.setBold(true);
    // Absolute spacing adds 1.5 pixels between letters whatever the font size.
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(name);
    p.setPen(QColor(20, 60, 115));
    p.drawText(QRectF(0, 67, 120, 20), Qt::AlignCenter, QStringLiteral("VESTREL"));
    QFont tag(QStringLiteral("Liberation Sans"));
    tag.setPixelSize(9);
    p.setFont(tag);
    p.setPen(QColor(110, 120, 135));
    p.drawText(QRectF(0, 83, 120, 10), Qt::AlignCenter, QStringLiteral("software clínico"));
}

// The About box's background: the maker's logo washed out to a watermark on
// a pale ground, so black text reads anywhere over it.
void aboutBackground(QPainter& p) {
    QLinearGradient ground(0, 0, 0, 249);
    ground.setColorAt(0, QColor(246, 248, 252));
    ground.setColorAt(1, QColor(222, 230, 242));
    p.fillRect(QRectF(0, 0, 320, 249), ground);

    // The shield, twice and a bit its logo size, centred below the texts.
    constexpr double scale = 2.2;
    constexpr double top = 104;
    p.save();
    // The translation puts the logo frame's centre x of 60 at the box's centre: 160 − 60 × 2.2 =
    // 28. It also puts the shield's top edge, y 6, at y 104: 104 − 6 × 2.2 = 90.8.
    p.translate(160 - 60 * scale, top - 6 * scale);
    p.scale(scale, scale);
    QLinearGradient fill(32, 6, 88, 66);
    fill.setColorAt(0, QColor(226, 236, 247));
    fill.setColorAt(1, QColor(204, 218, 236));
    p.setPen(QPen(QColor(190, 205, 226), 0.8));
    p.setBrush(fill);
    p.drawPath(makersShield());
    p.setPen(QPen(QColor(250, 252, 255), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(makersPulse());
    p.restore();

    // The pulse goes on across the whole box on either side of the shield.
    const double pulseY = top + 30 * scale;
    p.setPen(QPen(QColor(212, 223, 238), 2, Qt::SolidLine, Qt::RoundCap));
    // The side lines stop at x 94 and 226, just outside the shield's sides at 98.4 and 221.6.
    p.drawLine(QPointF(0, pulseY), QPointF(160 - 30 * scale, pulseY));
    p.drawLine(QPointF(160 + 30 * scale, pulseY), QPointF(320, pulseY));
}

// The glyph of a button that declines: a red circle barred across.
void noGlyph(QPainter& p) {
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(2, 2, 12, 12));
    p.drawLine(QPoint(4, 4), QPoint(12, 12));
}

// The heart seen from the front: ventricles, atria, the great vessels and
// the coronary arteries, lit from the upper left.
void heartIllustration(QPainter& p) {
    const QColor outline(90, 15, 20);
    // Draws a vessel three times: a dark outline 2 wider, the base colour, then a lighter stroke a
    // third as wide shifted up and left. For a width of 15 the shift is (−3, −2.5). The second
    // translate undoes the first, so the transform is unchanged for later drawing.
    auto tube = [&](const QPainterPath& path, const QColor& base, double width) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(outline, width + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setPen(QPen(base, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setPen(QPen(base.lighter(135), width / 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.translate(-width / 5, -width / 6);
        p.drawPath(path);
        p.translate(width / 5, width / 6);
    };
    const QColor artery(200, 40, 40);
    const QColor vein(60, 85, 170);

    // Superior vena cava, behind everything on the left.
    QPainterPath cava;
    cava.moveTo(40, 30);
    cava.cubicTo(40, 60, 42, 80, 44, 112);
    tube(cava, vein, 16);

    // Aortic arch with its three branches.
    for (auto [x0, x1] : {std::pair{68.0, 62.0}, {84.0, 84.0}, {98.0, 106.0}}) {
        QPainterPath branch;
        branch.moveTo(x0, 40);
        branch.cubicTo(x0, 25, x1, 15, x1, 4);
        tube(branch, artery, 7);
    }
    QPainterPath arch;
    arch.moveTo(66, 112);
    arch.cubicTo(60, 70, 62, 38, 86, 36);
    arch.cubicTo(108, 34, 118, 52, 116, 80);
    tube(arch, artery, 17);

    // Pulmonary trunk rising in front of the arch and dividing.
    QPainterPath trunk;
    // The pulmonary trunk comes after the arch, so it passes in front of it.
    trunk.moveTo(90, 118);
    trunk.cubicTo(90, 95, 92, 78, 96, 68);
    tube(trunk, QColor(95, 95, 185), 15);
    QPainterPath left;
    left.moveTo(96, 70);
    left.cubicTo(108, 62, 128, 62, 142, 66);
    tube(left, QColor(95, 95, 185), 9);
    QPainterPath right;
    right.moveTo(94, 72);
    right.cubicTo(84, 66, 70, 66, 60, 68);
    tube(right, QColor(95, 95, 185), 8);

    // Right atrium on the left, left auricle on the right.
    QRadialGradient atrium(34, 112, 26);
    atrium.setColorAt(0, QColor(215, 95, 90));
    atrium.setColorAt(1, QColor(150, 35, 40));
    p.setPen(QPen(outline, 1.5));
    p.setBrush(atrium);
    // The atrium and auricle are drawn before the ventricles, whose upper edge then overlaps them.
    p.drawEllipse(QRectF(16, 92, 40, 48));
    QPainterPath auricle;
    auricle.moveTo(112, 98);
    auricle.cubicTo(124, 88, 140, 94, 136, 106);
    auricle.cubicTo(132, 114, 120, 114, 112, 110);
    auricle.closeSubpath();
    p.drawPath(auricle);

    // The ventricles, pointing down to the apex on the right.
    QPainterPath ventricles;
    ventricles.moveTo(30, 118);
    ventricles.cubicTo(44, 100, 96, 98, 126, 108);
    ventricles.cubicTo(146, 116, 146, 150, 132, 178);
    ventricles.cubicTo(124, 196, 114, 212, 104, 216);
    ventricles.cubicTo(86, 212, 62, 196, 46, 176);
    ventricles.cubicTo(30, 156, 22, 134, 30, 118);
    // The gradient centre is up and left of the muscle's middle, so the light falls from that
    // side.
    QRadialGradient muscle(62, 132, 95);
    muscle.setColorAt(0, QColor(236, 120, 110));
    muscle.setColorAt(0.45, QColor(200, 55, 55));
    muscle.setColorAt(1, QColor(120, 20, 28));
    p.setPen(QPen(outline, 1.8));
    p.setBrush(muscle);
    p.drawPath(ventricles);

    // Fat along the grooves and the coronary arteries in them.
    QPainterPath groove;
    groove.moveTo(92, 112);
    groove.cubicTo(90, 140, 96, 176, 106, 212);
    p.setBrush(Qt::NoBrush);
    // A wide, translucent fat line is drawn under a thin artery on the same path.
    p.setPen(QPen(QColor(245, 215, 140, 200), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(groove);
    p.setPen(QPen(QColor(175, 25, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(groove);
    QPainterPath branchLeft;
    branchLeft.moveTo(92, 140);
    branchLeft.cubicTo(80, 150, 70, 160, 62, 178);
    QPainterPath branchRight;
    branchRight.moveTo(94, 160);
    branchRight.cubicTo(108, 164, 120, 168, 128, 172);
    QPainterPath rightCoronary;
    rightCoronary.moveTo(60, 112);
    rightCoronary.cubicTo(44, 126, 38, 150, 50, 176);
    p.setPen(QPen(QColor(175, 25, 30), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(branchLeft);
    p.drawPath(branchRight);
    p.drawPath(rightCoronary);

    // Sheen.
    QPainterPath shine;
    shine.moveTo(48, 128);
    shine.cubicTo(56, 118, 72, 114, 82, 116);
    p.setPen(QPen(QColor(255, 230, 225, 140), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(shine);
}

// The program's icon: a red heart with a white pulse line.
void programIcon(QPainter& p, int size) {
    // The drawing uses a 64-unit grid. Scaling by size/64 makes the 32-pixel icon half the size of
    // the 64-pixel one with no change to the paths.
    p.scale(size / 64.0, size / 64.0);
    QPainterPath heart;
    // The heart is symmetric about x 32, with the notch at (32, 13) and the point at (32, 58).
    heart.moveTo(32, 58);
    heart.cubicTo(12, 44, 3, 32, 3, 20);
    heart.cubicTo(3, 10, 11, 4, 19, 4);
    heart.cubicTo(25, 4, 30, 8, 32, 13);
    heart.cubicTo(34, 8, 39, 4, 45, 4);
    heart.cubicTo(53, 4, 61, 10, 61, 20);
    heart.cubicTo(61, 32, 52, 44, 32, 58);
    QRadialGradient fill(22, 16, 50);
    fill.setColorAt(0, QColor(245, 110, 100));
    fill.setColorAt(1, QColor(160, 20, 30));
    p.setPen(QPen(QColor(100, 10, 20), 2));
    p.setBrush(fill);
    p.drawPath(heart);
    QPainterPath pulse;
    pulse.moveTo(8, 30);
    pulse.lineTo(22, 30);
    pulse.lineTo(26, 22);
    pulse.lineTo(31, 40);
    pulse.lineTo(37, 16);
    pulse.lineTo(41, 30);
    pulse.lineTo(56, 30);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulse);
}

// "Selecionar": a green tick.
void tick(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    // One filled polygon, with no outline, so only the palette green is used.
    p.drawPolygon(QPolygon({QPoint(2, 8), QPoint(5, 8), QPoint(7, 10), QPoint(12, 3), QPoint(14, 3),
                            QPoint(7, 13), QPoint(6, 13)}));
}

// "Cancelar": a red cross.
void cross(QPainter& p) {
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
}

// "Actualizar...": two arrows turning round.
void refresh(QPainter& p) {
    p.setPen(QPen(QColor(0, 0, 128), 2));
    // Arc angles are in sixteenths of a degree. Two 150° arcs leave 30° gaps at the right and left
    // sides, and the two arrowheads sit at the arcs' ends.
    p.drawArc(QRect(3, 3, 10, 10), 30 * 16, 150 * 16);
    p.drawArc(QRect(3, 3, 10, 10), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawPolygon(QPolygon({QPoint(10, 1), QPoint(14, 5), QPoint(9, 6)}));
    p.drawPolygon(QPolygon({QPoint(6, 15), QPoint(2, 11), QPoint(7, 10)}));
}

// "usar conclusão": a page of text with an arrow that carries it into the
// report.
void useConclusion(QPainter& p) {
    QPainterPath page;
    page.moveTo(1.5, 1.5);
    page.lineTo(8.5, 1.5);
    page.lineTo(11.5, 4.5);
    page.lineTo(11.5, 14.5);
    page.lineTo(1.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(page);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    for (double y : {5.5, 8.5})
        p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    // A filled arrow: a shaft from x 7 to 11, then a head out to x 15.5 that runs past the page's
    // right edge.
    p.drawPolygon(QPolygonF({QPointF(7, 10.5), QPointF(11, 10.5), QPointF(11, 8), QPointF(15.5, 12),
                             QPointF(11, 16), QPointF(11, 13.5), QPointF(7, 13.5)}));
}

} // namespace

int main(int argc, char** argv) {
    // A QGuiApplication must exist before painting text, or any pixmap-backed work, with QPainter.
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to the current directory. mkpath creates the directory
    // and any missing parents.
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    save("ImageList1-0.png", 16, 16, patientSearch);
    save("ImageList1-1.png", 16, 16, printer);
    save("ImageList1-2.png", 16, 16, advancedSearch);
    save("ImageList1-3.png", 16, 16, preview);
    save("ImageList1-4.png", 16, 16, examSearch);
    save("logo.png", 120, 93, makersLogo);
    save("heart.png", 150, 222, heartIllustration);
    save("FormAcerca-Image2.png", 320, 249, aboutBackground);
    // Both icon sizes come from one drawing, scaled inside programIcon.
    save("ulmaro-32.png", 32, 32, [](QPainter& p) { programIcon(p, 32); });
    save("ulmaro-64.png", 64, 64, [](QPainter& p) { programIcon(p, 64); });
    saveJpeg("FormPesqAV-Image1.jpg", 194, 110, searchHeader);
    // Each glyph is written twice: the indexed PNG, and its disabled twin under the second name.
    saveGlyphs("FormPesqAV-BitBtn1.png", "FormPesqAV-BitBtn1-disabled.png", searchGlyph);
    saveGlyphs("Pesqt2-BitBtn1.png", "Pesqt2-BitBtn1-disabled.png", tick);
    saveGlyphs("Pesqt2-BitBtn2.png", "Pesqt2-BitBtn2-disabled.png", cross);
    saveGlyphs("Pesqt2-SpeedButton1.png", "Pesqt2-SpeedButton1-disabled.png", refresh);
    saveGlyphs("FormAcerca-BitBtn1.png", "FormAcerca-BitBtn1-disabled.png", noGlyph);
    saveGlyphs("FormConc-BitBtn1.png", "FormConc-BitBtn1-disabled.png", useConclusion);
    return 0;
}
