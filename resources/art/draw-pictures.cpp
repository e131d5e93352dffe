// Draws the program's pictures into resources/pictures. The PNG files are
// committed; run this again only to change the artwork:
//   g++ -std=c++17 -fPIC draw-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw
//   QT_QPA_PLATFORM=offscreen /tmp/draw resources/pictures
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

QString outDir;

void save(const char* name, int width, int height, const std::function<void(QPainter&)>& draw) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A small magnifying glass whose lens is centred at (cx, cy).
void magnifier(QPainter& p, double cx, double cy, double r, const QColor& rim) {
    p.setPen(QPen(QColor(90, 60, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.9, cy + r * 1.9));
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
    magnifier(p, 11, 10, 3.2, QColor(60, 60, 60));
}

void printer(QPainter& p) {
    p.setPen(QPen(QColor(110, 110, 110), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    QLinearGradient body(0, 6, 0, 13);
    body.setColorAt(0, QColor(215, 215, 215));
    body.setColorAt(1, QColor(140, 140, 140));
    p.setBrush(body);
    p.setPen(QPen(QColor(70, 70, 70), 0.9));
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6.5), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(110, 110, 110), 0.8));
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
    p.drawLine(QPointF(9.5, 7.3), QPointF(9.5, 10.7));
    p.drawLine(QPointF(7.8, 9), QPointF(11.2, 9));
}

void preview(QPainter& p) {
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

// The maker's emblem: a shield of two blues crossed by a pulse line.
void makersLogo(QPainter& p) {
    QPainterPath shield;
    shield.moveTo(40, 6);
    shield.lineTo(80, 6);
    shield.cubicTo(86, 6, 88, 9, 88, 15);
    shield.lineTo(88, 34);
    shield.cubicTo(88, 50, 74, 60, 60, 66);
    shield.cubicTo(46, 60, 32, 50, 32, 34);
    shield.lineTo(32, 15);
    shield.cubicTo(32, 9, 34, 6, 40, 6);
    QLinearGradient fill(32, 6, 88, 66);
    fill.setColorAt(0, QColor(40, 120, 190));
    fill.setColorAt(1, QColor(15, 55, 115));
    p.setPen(QPen(QColor(10, 40, 90), 1.5));
    p.setBrush(fill);
    p.drawPath(shield);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(38, 4, 30, 22));
    QPainterPath pulse;
    pulse.moveTo(34, 36);
    pulse.lineTo(48, 36);
    pulse.lineTo(52, 28);
    pulse.lineTo(57, 48);
    pulse.lineTo(63, 16);
    pulse.lineTo(68, 40);
    pulse.lineTo(72, 36);
    pulse.lineTo(86, 36);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulse);
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(17);
    name.setBold(true);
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

// The heart seen from the front: ventricles, atria, the great vessels and
// the coronary arteries, lit from the upper left.
void heartIllustration(QPainter& p) {
    const QColor outline(90, 15, 20);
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
    p.scale(size / 64.0, size / 64.0);
    QPainterPath heart;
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

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    save("ImageList1-0.png", 16, 16, patientSearch);
    save("ImageList1-1.png", 16, 16, printer);
    save("ImageList1-2.png", 16, 16, advancedSearch);
    save("ImageList1-3.png", 16, 16, preview);
    save("ImageList1-4.png", 16, 16, examSearch);
    save("logo.png", 120, 93, makersLogo);
    save("heart.png", 150, 222, heartIllustration);
    save("ulmaro-32.png", 32, 32, [](QPainter& p) { programIcon(p, 32); });
    save("ulmaro-64.png", 64, 64, [](QPainter& p) { programIcon(p, 64); });
    return 0;
}
