#include "workspace/Main.h"

#include "platform/core/Exceptions.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GroupBoxFrame.h"
#include "platform/ui/Guard.h"

#include <QMouseEvent>
#include <QTabBar>

namespace {

const char* const kOnlyInEditOrInsert = "Operação permitida só em modo de Edição/Inserção";
const char* const kOverwriteTemplateQuestion = "Deseja sobrepôr o modelo seleccionado ?";
// The "x" beside the doctors list clears the examining doctor.
constexpr int kClearExecutorTag = 10071;

const QColor kFocusedColor(255, 255, 255);
const QColor kFocusedFontColor(0, 0, 128);
const QColor kUnfocusedColor(255, 255, 189);
const QColor kUnfocusedFontColor(0, 0, 0);

// A hidden or disabled control refuses the focus with an error rather than
// silently, so a form that asks for it at the wrong time is told.
void focusControl(QWidget* control) {
    if (!control->isVisible() || !control->isEnabled())
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    control->setFocus(Qt::OtherFocusReason);
}

} // namespace

void TMainForm::setUpEntryPage() {
    // The data module is made after this window: bindings wait for its name.
    BindDataControls(this);
    UseClassicGroupBoxFrame(GroupBox1);
    UseClassicGroupBoxFrame(GroupBox2);
    DBEdit1->SetCharCase(TEditCharCase::ecUpperCase);

    DBNavigator1->SetFlat(true);
    DBNavigator1->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbPost, nbCancel});
    DBNavigator1->SetHints({QStringLiteral("Primeiro Paciente"),
                            QStringLiteral("Paciente Anterior"), QStringLiteral("Próximo Paciente"),
                            QStringLiteral("Último Paciente"), QStringLiteral("Novo Paciente"),
                            QStringLiteral("Apagar Paciente"), QStringLiteral("Editar Paciente"),
                            QStringLiteral("Gravar Paciente"), QStringLiteral("Cancelar Paciente"),
                            QStringLiteral("Actualizar Pacientes")});
    DBNavigator1->OnClick = [this](QObject* sender, TNavigateBtn button) {
        DBNavigator1Click(sender, button);
    };

    DBNavigator2->SetFlat(true);
    DBNavigator2->SetVisibleButtons(
        {nbPrior, nbNext, nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
    DBNavigator2->SetHints({QStringLiteral("Primeiro Exame"), QStringLiteral("Exame Anterior"),
                            QStringLiteral("Próximo Exame"), QStringLiteral("Último Exame"),
                            QStringLiteral("Novo Exame"), QStringLiteral("Apagar Exame"),
                            QStringLiteral("Editar Exame"), QStringLiteral("Gravar Exame"),
                            QStringLiteral("Cancelar Exame"), QStringLiteral("Actualizar Exame")});

    DBEdit8->OnEnter = [this](QObject* sender) { DBEdit1Enter(sender); };
    DBEdit8->OnExit = [this](QObject* sender) { DBEdit1Exit(sender); };
    DBLookupComboBox2->OnEnter = [this](QObject* sender) { DBEdit1Enter(sender); };
    DBLookupComboBox2->OnExit = [this](QObject* sender) { DBEdit1Exit(sender); };
    DBLookupComboBox2->OnCloseUp = [this](QObject* sender) { DBLookupComboBox2CloseUp(sender); };

    // A label has no click signal; its mouse release is the click.
    Label71->installEventFilter(this);

    PageControl2->tabBar()->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::DBNavigator1Click(QObject*, TNavigateBtn button) {
    if (button == nbInsert)
        focusControl(DBEdit1);
}

void TMainForm::NovoExame1Click(QObject*) {
    // The navigator acts only while its data source is active.
    DBNavigator2->BtnClick(nbInsert);
}

void TMainForm::Label71Click(QObject* sender) {
    if (!DataModule1)
        return;
    if (!DataModule1->TableEco->Editing()) {
        ShowMessage(QString::fromUtf8(kOnlyInEditOrInsert));
        return;
    }
    if (sender && sender->property("Tag").toInt() == kClearExecutorTag)
        DataModule1->TableEcoExecutor->Clear();
}

void TMainForm::DBLookupComboBox2CloseUp(QObject*) {
    if (!DataModule1)
        return;
    TField* report = DataModule1->TableEcoEco1;
    // Copied as stored: the template is plain text, not Rich Text Format.
    const QVariant templateText = DataModule1->TableTipoExRelatorio->Value();
    // Text in the editor not yet written to the field (a conclusion pasted
    // from its own window, say) is a report too; only no text at all is empty.
    const bool empty =
        Editor->Text().isEmpty() && richtext::PlainTextOf(report->AsString()).isEmpty();
    if (empty) {
        report->SetValue(templateText);
        return;
    }
    if (MessageDlg(QString::fromUtf8(kOverwriteTemplateQuestion), mtConfirmation, {mbYes, mbNo},
                   QStringLiteral("Confirm")) == mrYes)
        report->SetValue(templateText);
}

void TMainForm::DBEdit1Enter(QObject* sender) {
    if (auto* edit = qobject_cast<TDBEdit*>(sender)) {
        edit->SetColor(kFocusedColor);
        edit->SetFontColor(kFocusedFontColor);
    }
}

void TMainForm::DBEdit1Exit(QObject* sender) {
    if (auto* edit = qobject_cast<TDBEdit*>(sender)) {
        edit->SetColor(kUnfocusedColor);
        edit->SetFontColor(kUnfocusedFontColor);
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label71 && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            Label71->rect().contains(mouse->position().toPoint()))
            Guarded([this] { Label71Click(Label71); });
        return true;
    }
    return TForm::eventFilter(watched, event);
}
