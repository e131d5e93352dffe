#include "workspace/ProgramMain.h"
#include "workspace/Resources.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // The layouts name the classic Windows dialog face; its metric twin here
    // keeps captions inside the widths the layouts give them.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    LoadWorkspaceResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/ulmaro-32.png"));
    icon.addFile(QStringLiteral(":/pictures/ulmaro-64.png"));
    QApplication::setWindowIcon(icon);
    return ProgramMain();
}
