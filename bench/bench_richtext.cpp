// Rich text reading and writing at scale: documents that bring many fonts
// or colours, one run in each, as a hostile or generated file would. The
// time per run must not grow with the number of fonts and colours. Usage:
//   ulmaro-bench-richtext [--runs R]
#include "BenchSupport.h"
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QColor colourNumber(int i) {
    return QColor((i * 37) & 0xFF, (i * 101) & 0xFF, (i / 256) & 0xFF);
}

enum class Kind { Fonts, Colours };

// An RTF file whose font or colour table holds `count` entries, each used by
// a run of its own.
QString manyRunsFile(Kind kind, int count) {
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl");
    const int fonts = kind == Kind::Fonts ? count : 1;
    for (int i = 0; i < fonts; ++i)
        rtf += QStringLiteral("{\\f%1\\fnil Face %1;}").arg(i);
    rtf += QStringLiteral("}");
    if (kind == Kind::Colours) {
        rtf += QStringLiteral("{\\colortbl ;");
        for (int i = 0; i < count; ++i) {
            const QColor c = colourNumber(i);
            rtf += QStringLiteral("\\red%1\\green%2\\blue%3;")
                       .arg(c.red())
                       .arg(c.green())
                       .arg(c.blue());
        }
        rtf += QStringLiteral("}");
    }
    rtf += QStringLiteral("\\pard");
    const QString word =
        kind == Kind::Fonts ? QStringLiteral("\\f%1 run %1 ") : QStringLiteral("\\cf%1 run %1 ");
    for (int i = 0; i < count; ++i)
        rtf += word.arg(kind == Kind::Fonts ? i : i + 1);
    rtf += QStringLiteral("\\par}");
    return rtf;
}

// A document, as an editor could hold one, with `count` runs, each in a face
// or a colour of its own.
void buildManyRuns(QTextDocument& document, Kind kind, int count) {
    QTextCursor cursor(&document);
    for (int i = 0; i < count; ++i) {
        QTextCharFormat format;
        if (kind == Kind::Fonts)
            format.setFontFamilies({QStringLiteral("Face %1").arg(i)});
        else
            format.setForeground(colourNumber(i));
        cursor.insertText(QStringLiteral("run %1 ").arg(i), format);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2)
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());

    std::printf("%-22s %8s %10s %12s %12s\n", "", "KB", "median ms", "per second", "us per run");
    for (const Kind kind : {Kind::Fonts, Kind::Colours}) {
        const char* what = kind == Kind::Fonts ? "fonts" : "colours";
        for (const int count : {1000, 10000}) {
            const QString rtf = manyRunsFile(kind, count);
            std::vector<double> reads;
            for (int run = 0; run < runs; ++run) {
                QTextDocument document;
                reads.push_back(bench::timeMs([&] { richtext::ReadInto(&document, rtf); }));
            }
            const double read = bench::median(reads);
            std::printf("read  %6d %-8s %8.0f %10.2f %12.1f %12.2f\n", count, what,
                        rtf.size() / 1024.0, read, 1000.0 / read, read * 1000 / count);

            QTextDocument document;
            buildManyRuns(document, kind, count);
            std::vector<double> writes;
            QByteArray written;
            for (int run = 0; run < runs; ++run)
                writes.push_back(bench::timeMs([&] { written = richtext::Write(document); }));
            const double write = bench::median(writes);
            std::printf("write %6d %-8s %8.0f %10.2f %12.1f %12.2f\n", count, what,
                        written.size() / 1024.0, write, 1000.0 / write, write * 1000 / count);
        }
    }
    return 0;
}
