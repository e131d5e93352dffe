#include "platform/core/Translations.h"
#include "platform/ui/Fonts.h"
#include "workspace/ProgramMain.h"
#include "workspace/Resources.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // The layouts and the report name Windows faces; their metric twins keep
    // captions and printed text inside the widths they were laid out for.
    InstallFontSubstitutions();
    InstallTranslations();
    LoadWorkspaceResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/ulmaro-32.png"));
    icon.addFile(QStringLiteral(":/pictures/ulmaro-64.png"));
    QApplication::setWindowIcon(icon);
    return ProgramMain();
}
