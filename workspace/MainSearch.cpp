#include "workspace/Main.h"

#include "platform/ui/Guard.h"
#include "workspace/Pesq.h"

void TMainForm::setUpAdvancedSearch() {
    ConnectHandler(ToolButton8, &QToolButton::clicked, this, &TMainForm::ToolButton8Click);
}

void TMainForm::ToolButton8Click(QObject*) {
    // The same window each time, modeless, as it was left.
    FormPesqAV->show();
    FormPesqAV->raise();
    FormPesqAV->activateWindow();
}
