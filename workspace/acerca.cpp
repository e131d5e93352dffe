#include "workspace/acerca.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Guard.h"
#include "platform/ui/WindowFrame.h"
#include "workspace/Main.h"
#include "workspace/Resources.h"

TFormAcerca* FormAcerca = nullptr;

TFormAcerca::TFormAcerca(QWidget* parent) : TForm(parent) {
    OnClose = [this](QObject* sender, TCloseAction& action) { FormClose(sender, action); };
    LoadWorkspaceResources();
    // The maker's name is set in the classic fixed-width system face.
    InstallFontSubstitutions();
    setupUi(this);
    // A fixed dialog frame with a title and no buttons in it, over the
    // other windows without blocking them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    SetDialogFrameWithoutButtons(this);
    setFixedSize(size());
    SetCancelButton(BitBtn1);
    ConnectHandler(BitBtn1, &QPushButton::clicked, this, &TFormAcerca::BitBtn1Click);
    CentreOnScreen(this);
}

TFormAcerca::~TFormAcerca() {
    if (FormAcerca == this)
        FormAcerca = nullptr;
}

void TFormAcerca::BitBtn1Click(QObject*) {
    close();
}

void TFormAcerca::FormClose(QObject*, TCloseAction& action) {
    if (MainForm)
        MainForm->Acercade1->setEnabled(true);
    action = caFree;
}
