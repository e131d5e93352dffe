#include "workspace/Main.h"

#include "report/Rel.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Measure.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GroupBoxFrame.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Shortcuts.h"
#include "workspace/Resources.h"

#include <QMenu>
#include <QPainter>

#include <QCloseEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPrinter>
#include <QProxyStyle>
#include <QSizeGrip>
#include <QTabBar>
#include <initializer_list>

TMainForm* MainForm = nullptr;

namespace {

// The style buttons' pictures: a letter in the style it applies.
QIcon StyleButtonPicture(TFontStyle style) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(14);
    font.setBold(style == fsBold);
    font.setItalic(style == fsItalic);
    font.setUnderline(style == fsUnderline);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    const QChar letter = style == fsBold     ? QLatin1Char('N')
                         : style == fsItalic ? QLatin1Char('I')
                                             : QLatin1Char('S');
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return QIcon(picture);
}

const char* const kUnsavedChangesQuestion =
    "Existem alterações que não foram gravadas. Deseja gravá-las?";

constexpr int kImageCount = 5;

const char* const kOnlyInEditOrInsert = "Operação permitida só em modo de Edição/Inserção";
const char* const kOverwriteTemplateQuestion = "Deseja sobrepôr o modelo seleccionado ?";
// The "x" beside the doctors list clears the examining doctor.
constexpr int kClearExecutorTag = 10071;

const QColor kFocusedColor(255, 255, 255);
const QColor kFocusedFontColor(0, 0, 128);
const QColor kUnfocusedColor(255, 255, 189);
const QColor kUnfocusedFontColor(0, 0, 0);

// Menu separators carry names too; the layout cannot give them one.
void nameSeparators(QMenu* menu, std::initializer_list<const char*> names) {
    auto name = names.begin();
    for (QAction* action : menu->actions())
        if (action->isSeparator() && name != names.end())
            action->setObjectName(QString::fromLatin1(*name++));
}

bool editingRow(const TDataSet* dataSet) {
    return dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert;
}

// Whether a row in edit or insert holds changes, counting text the user has
// typed into a control but not yet left.
bool hasUnsavedChanges(TDataSet* dataSet) {
    if (!editingRow(dataSet))
        return false;
    dataSet->UpdateRecord();
    return dataSet->Modified();
}

// The class library's focus rule: a hidden or disabled control refuses it
// with an error rather than silently.
void focusControl(QWidget* control) {
    if (!control->isVisible() || !control->isEnabled())
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    control->setFocus(Qt::OtherFocusReason);
}

// The class library's toolbar sets its items side by side from its left
// edge; the style's margins and gaps would push the patients navigator, the
// last item, into the overflow menu.
class EdgeToEdgeToolBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_ToolBarFrameWidth:
        case PM_ToolBarItemMargin:
        case PM_ToolBarItemSpacing:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

} // namespace

TPrintDialog::TPrintDialog(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

TPrintDialog::~TPrintDialog() = default;

QPrinter* TPrintDialog::Printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return printer_.get();
}

bool TPrintDialog::Execute() {
    return Dialogs().ExecutePrintDialog(Printer());
}

TMainForm::TMainForm(QWidget* parent) : TForm(parent) {
    // Events belong to the layout: bound before its components load.
    OnCreate = [this](QObject* sender) { FormCreate(sender); };
    LoadWorkspaceResources();
    // The layout names Windows faces; installed stand-ins take their place.
    report::InstallFontSubstitutions();
    setupUi(this);

    // The layout's size is the client area under the menu bar.
    MainLayout->setMenuBar(MainMenu);
    resize(width(), height() + MainMenu->sizeHint().height());
    nameSeparators(FileMenu, {"N1", "FileOpenItem", "N4"});
    nameSeparators(Ver1, {"N8", "N5"});
    // The menu's last item is a separator, and it is drawn.
    Ver1->setSeparatorsCollapsible(false);
    nameSeparators(Ajuda1, {"N3"});
    SetHint(findChild<QAction*>(QStringLiteral("FileOpenItem")),
            QStringLiteral("Open an existing file"));

    for (int i = 0; i < kImageCount; ++i)
        ImageList1.append(QIcon(QStringLiteral(":/pictures/ImageList1-%1.png").arg(i)));
    for (QToolButton* button : {BotaoPsq, ToolButton5, ToolButton8, BotaoPrn, ToolButton6})
        button->setIcon(ImageList1.value(button->property("ImageIndex").toInt()));

    // A sizeable window's status line ends in a size grip.
    StatusLineLayout->addWidget(new QSizeGrip(StatusLine), 0, Qt::AlignRight | Qt::AlignBottom);

    // The page control's tabs take no focus, so Tab passes over them.
    PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);

    PrintDialog = new TPrintDialog(this, QStringLiteral("PrintDialog"));
    SetShowHint(this, true);
    InstallMainMenuShortcuts(this, MainMenu);

    // Commands bound to their components, as the layout names them.
    ConnectHandler(FilePrintSetupItem, &QAction::triggered, this,
                   &TMainForm::FilePrintSetupItemClick);
    ConnectHandler(FileExitItem, &QAction::triggered, this, &TMainForm::FileExitItemClick);
    ConnectHandler(BotaoPrn, &QToolButton::clicked, this, &TMainForm::BotaoPrnClick);
    ConnectHandler(ToolButton6, &QToolButton::clicked, this, &TMainForm::BotaoPrnClick);
    ConnectHandler(FilePrintItem, &QAction::triggered, this, &TMainForm::FilePrintItemClick);
    ConnectHandler(VerAntes1, &QAction::triggered, this, &TMainForm::VerAntes1Click);
    ConnectHandler(NovoExame1, &QAction::triggered, this, &TMainForm::NovoExame1Click);
    setUpEntryPage();
    setUpReportEditor();
    setUpAdvancedSearch();
    setUpPicker();
    setUpTemplatesPage();
    setUpAboutCommand();
    setUpPhraseCommands();
    fitToolBar();

    CentreOnScreen(this);
}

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

void TMainForm::fitToolBar() {
    auto* style = new EdgeToEdgeToolBarStyle;
    style->setParent(ToolBar1);
    ToolBar1->setStyle(style);
    // Without the style's margins the bar would shrink to its buttons.
    ToolBar1->setFixedHeight(ToolBar1->maximumHeight());
}

TMainForm::~TMainForm() {
    RemoveMainMenuShortcuts(MainMenu);
    // The hint event calls into this window.
    if (Application)
        Application->OnHint = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate(QObject*) {
    Application->OnHint = [this](QObject* sender) { ShowHint(sender); };
}

void TMainForm::ShowHint(QObject*) {
    StatusPanel0->setText(Application->Hint());
}

void TMainForm::FilePrintSetupItemClick(QObject*) {
    PrintDialog->Execute();
}

void TMainForm::FileExitItemClick(QObject*) {
    close();
}

void TMainForm::BotaoPrnClick(QObject* sender) {
    // By the exact component name: any other sender previews.
    if (sender && sender->objectName() == QLatin1String("BotaoPrn"))
        Relatorio->Print();
    else
        Relatorio->Preview();
}

void TMainForm::FilePrintItemClick(QObject*) {
    BotaoPrnClick(BotaoPrn);
}

void TMainForm::VerAntes1Click(QObject*) {
    BotaoPrnClick(ToolButton6);
}

void TMainForm::FormCloseQuery(QObject*, bool& canClose) {
    if (!DataModule1)
        return;
    TTable* exam = DataModule1->TableEco;
    TTable* patient = DataModule1->TablePac;
    const bool examChanged = hasUnsavedChanges(exam);
    const bool patientChanged = hasUnsavedChanges(patient);
    if (!examChanged && !patientChanged)
        return;
    switch (MessageDlg(QString::fromUtf8(kUnsavedChangesQuestion), mtConfirmation,
                       {mbYes, mbNo, mbCancel})) {
    case mrYes:
        // The exam first: storing the patient would settle the exam anyway,
        // and the exam's rules run on this store. A failure keeps the window.
        if (examChanged)
            exam->Post();
        if (patientChanged)
            patient->Post();
        break;
    case mrNo:
        // The exam first: abandoning the patient would store a changed exam.
        exam->Cancel();
        patient->Cancel();
        break;
    default:
        canClose = false;
        break;
    }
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
    if (!editingRow(DataModule1->TableEco)) {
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
    if (report->IsNull() || report->AsString().isEmpty()) {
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

void TMainForm::ToolButton10Click(QObject* sender) {
    auto* button = qobject_cast<QToolButton*>(sender);
    if (!button)
        return;
    TFontStyles style = FontStyles(FontDialog1->Font);
    switch (button->property("Tag").toInt()) {
    case 1:
        style.setFlag(fsBold, button->isChecked());
        break;
    case 2:
        style.setFlag(fsUnderline, button->isChecked());
        break;
    case 3:
        style.setFlag(fsItalic, button->isChecked());
        break;
    default:
        break;
    }
    SetFontStyles(FontDialog1->Font, style);
    // The whole font, in the automatic colour: the selection loses any other
    // face, size, colour or style it had.
    Editor->SelAttributes().Assign(FontDialog1->Font, QColor(), ANSI_CHARSET);
}

void TMainForm::ReleaseStyleButtons() {
    // Raised by code: no click handler runs.
    for (QToolButton* button : {ToolButton10, ToolButton12, ToolButton14})
        button->setChecked(false);
    SetFontStyles(FontDialog1->Font, TFontStyles());
}

void TMainForm::PageControl2Change(QObject*) {
    if (PageControl2->currentWidget() == TabSheet7)
        Editor->setFocus();
}

void TMainForm::setUpReportEditor() {
    FontDialog1 = new TFontDialog(this, QStringLiteral("FontDialog1"));
    ImageList2 = {StyleButtonPicture(fsBold), StyleButtonPicture(fsUnderline),
                  StyleButtonPicture(fsItalic)};
    for (QToolButton* button : {ToolButton10, ToolButton12, ToolButton14}) {
        button->setIcon(ImageList2.value(button->property("ImageIndex").toInt()));
        ConnectHandler(button, &QToolButton::clicked, this, &TMainForm::ToolButton10Click);
    }

    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    Editor->setFont(arial);
    Editor->SetColor(QColor(255, 255, 189));
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    inserirFrases1 = PopupMenu1->addAction(QStringLiteral("Inserir Frase"));
    inserirFrases1->setObjectName(QStringLiteral("inserirFrases1"));
    inserirFrases1->setProperty("Tag", 1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    InserirConcluses1 = PopupMenu1->addAction(QStringLiteral("Inserir Conclusão"));
    InserirConcluses1->setObjectName(QStringLiteral("InserirConcluses1"));
    InserirConcluses1->setProperty("Tag", 2);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Editor->viewport()->mapToGlobal(at)); });

    ConnectHandler(PageControl2, &QTabWidget::currentChanged, this, &TMainForm::PageControl2Change);
}

TFontDialog::TFontDialog(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    Font = QFont(QStringLiteral("Arial"));
    Font.setPixelSize(13);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    bool answered = false;
    // An error while asking or storing is shown, and the window stays open.
    Guarded([&] {
        FormCloseQuery(this, canClose);
        answered = true;
    });
    if (answered && canClose)
        event->accept();
    else
        event->ignore();
}
