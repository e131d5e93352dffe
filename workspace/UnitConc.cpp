/*
 * Builds the conclusions window, with a one-column grid of conclusion names, a navigator over the
 * bound data and PreConclusao holding the current text. Its controls are bound by name, and its
 * button hands PreConclusao's text to InsertIntoReport.
 */
#include "workspace/UnitConc.h"

#include "platform/ui/Guard.h"
#include "platform/ui/Hints.h"
#include "workspace/Resources.h"
#include "workspace/frase.h"

TFormConc* FormConc = nullptr;

TFormConc::TFormConc(QWidget* parent) : TForm(parent) {
    LoadWorkspaceResources();
    setupUi(this);
    setWindowFlags(Qt::Window);
    move(19, 25);

    // The data module is made after this window: bindings wait for its name.
    BindDataControls(this);
    TColumn name;
    name.FieldName = QStringLiteral("Nome");
    name.Title = QStringLiteral("Tipo de Conclusão");
    name.Width = 300;
    name.TitleAlignment = Qt::AlignCenter;
    DBGrid1->SetColumns({name});

    BitBtn1->setIcon(LoadGlyph(QStringLiteral("FormConc-BitBtn1")));
    ConnectHandler(BitBtn1, &QPushButton::clicked, this, &TFormConc::BitBtn1Click);

    DBNavigator1->SetFlat(true);
    DBNavigator1->SetVisibleButtons({nbPrior, nbNext, nbInsert, nbDelete, nbPost, nbCancel});
    // Ten hint texts are given, though only six navigator buttons are made visible above.
    DBNavigator1->SetHints({QStringLiteral("Primeiro "), QStringLiteral("Registo "),
                            QStringLiteral("Próximo "), QStringLiteral("Último "),
                            QStringLiteral("Novo "), QStringLiteral("Apagar "),
                            QStringLiteral("Editar "), QStringLiteral("Gravar "),
                            QStringLiteral("Cancelar "), QStringLiteral("Actualizar ")});
    SetShowHint(DBNavigator1, true);
    // The first control of the tab order has the focus when the window opens.
    PreConclusao->setFocus();
}

TFormConc::~TFormConc() {
    if (FormConc == this)
        FormConc = nullptr;
}

void TFormConc::BitBtn1Click(QObject*) {
    // Because the text goes through InsertIntoReport, it replaces whatever the clipboard held.
    InsertIntoReport(PreConclusao->Text());
}
