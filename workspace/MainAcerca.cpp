/*
 * Binds the About command, which greys itself out and then creates and shows the About window.
 */
#include "workspace/Main.h"

#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "workspace/acerca.h"

void TMainForm::setUpAboutCommand() {
    ConnectHandler(Acercade1, &QAction::triggered, this, &TMainForm::Acercade1Click);
}

void TMainForm::Acercade1Click(QObject*) {
    Acercade1->setEnabled(false);
    Application->CreateForm(FormAcerca);
    FormAcerca->show();
}
