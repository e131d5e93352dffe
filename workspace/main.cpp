#include "platform/report/Measure.h"
#include "workspace/ProgramMain.h"
#include "workspace/Resources.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // The layouts and the report name Windows faces; their metric twins keep
    // captions and printed text inside the widths they were laid out for.
    report::InstallFontSubstitutions();
    // Qt's own texts (an edit's context menu, the print dialog) in the
    // program's Portuguese; the platform's English messages stay as they are.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qt_pt_PT"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    LoadWorkspaceResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/ulmaro-32.png"));
    icon.addFile(QStringLiteral(":/pictures/ulmaro-64.png"));
    QApplication::setWindowIcon(icon);
    return ProgramMain();
}
