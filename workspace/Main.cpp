#include "workspace/Main.h"

#include "report/Rel.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Shortcuts.h"
#include "workspace/Resources.h"

#include <QCloseEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QSizeGrip>
#include <QTabBar>
#include <initializer_list>
#include <vector>

TMainForm* MainForm = nullptr;

namespace {

const char* const kUnsavedChangesQuestion =
    "Existem alterações que não foram gravadas. Deseja gravá-las?";

constexpr int kImageCount = 5;

// Menu separators carry names too; the layout cannot give them one.
void nameSeparators(QMenu* menu, std::initializer_list<const char*> names) {
    auto name = names.begin();
    for (QAction* action : menu->actions())
        if (action->isSeparator() && name != names.end())
            action->setObjectName(QString::fromLatin1(*name++));
}

// Whether a row in edit or insert holds changes, counting text the user has
// typed into a control but not yet left.
bool hasUnsavedChanges(TDataSet* dataSet) {
    if (!dataSet->Editing())
        return false;
    dataSet->UpdateRecord();
    return dataSet->Modified();
}

// The toolbar sets its items side by side from its left edge, as the form
// was laid out; the style's margins and gaps would push the patients
// navigator, the last item, into the overflow menu.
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

TMainForm::TMainForm(QWidget* parent) : TForm(parent) {
    // Events belong to the layout: bound before its components load.
    OnCreate = [this](QObject* sender) { FormCreate(sender); };
    LoadWorkspaceResources();
    // The layout names Windows faces; installed stand-ins take their place.
    InstallFontSubstitutions();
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
    // The exam before the patient: storing or abandoning the patient would
    // settle the exam anyway, and the exam's rules run on this store. The
    // standard conclusions stand apart from both.
    const std::vector<TDataSet*> rows = {DataModule1->TableEco, DataModule1->TablePac,
                                         DataModule1->TableConc};
    std::vector<TDataSet*> changed;
    for (TDataSet* row : rows)
        if (hasUnsavedChanges(row))
            changed.push_back(row);
    if (changed.empty())
        return;
    switch (MessageDlg(QString::fromUtf8(kUnsavedChangesQuestion), mtConfirmation,
                       {mbYes, mbNo, mbCancel})) {
    case mrYes:
        // A failure keeps the window.
        for (TDataSet* row : changed)
            row->Post();
        break;
    case mrNo:
        for (TDataSet* row : rows)
            row->Cancel();
        break;
    default:
        canClose = false;
        break;
    }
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
