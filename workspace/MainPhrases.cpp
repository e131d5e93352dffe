#include "workspace/Main.h"

#include "platform/ui/Guard.h"
#include "workspace/UnitConc.h"
#include "workspace/frase.h"

#include <QApplication>

namespace {

// The menu items' Tags: which picker the command shows.
constexpr int kPhrasesTag = 1;
constexpr int kConclusionsTag = 2;

void showInFront(QWidget* window) {
    if (!window)
        return;
    // A minimised window would stay out of sight.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void TMainForm::setUpPhraseCommands() {
    for (QAction* item : {Frases1, Concluses1, inserirFrases1, InserirConcluses1})
        ConnectHandler(item, &QAction::triggered, this, &TMainForm::inserirFrases1Click);
}

void TMainForm::inserirFrases1Click(QObject* sender) {
    // From another window of the program (a shortcut key) the exam is left
    // as it is. A refused edit aborts here, before any window opens; on a
    // patient without exams the navigator's Edit inserts one.
    if (QApplication::activeWindow() == this)
        DBNavigator2->BtnClick(nbEdit);
    switch (sender ? sender->property("Tag").toInt() : 0) {
    case kPhrasesTag:
        showInFront(Form1);
        break;
    case kConclusionsTag:
        showInFront(FormConc);
        break;
    default:
        break;
    }
}
