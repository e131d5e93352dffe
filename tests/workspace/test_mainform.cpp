/*
 * Drives the program's main window through a TApplication that creates MainForm and the Relatorio
 * report, and checks the window's layout, toolbar, menus, hints, keyboard shortcuts, print set-up
 * and print and preview commands. MainFormTest gives the report a FilePrinters object, so printing
 * writes PDF files and counts them in jobs. Show places the window at the origin with the cursor
 * parked at kNowhere. ClosingTest adds a demo database and DataModule1, records the first patient
 * and the stored exam count, then closes the window with edits pending. It compares the scripted
 * dialog answers with what the database holds afterwards. Message and print dialogs are answered
 * and recorded through the fixture's dialogs object, except where SetDialogService(nullptr) lets
 * the real dialog appear.
 */
#include "WorkspaceFixture.h"

#include "database/DM.h"
#include "platform/data/DataSource.h"
#include "platform/report/Preview.h"
#include "platform/report/Printer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Hints.h"
#include "report/Rel.h"
#include "support/PrivateCups.h"
#include "workspace/Main.h"
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The exact question the close command asks when patient or exam rows are pending; the closing
// tests compare recorded dialog texts against it.
const QString kQuestion =
    QStringLiteral("Existem alterações que não foram gravadas. Deseja gravá-las?");

class MainFormTest : public WorkspaceTest {
protected:
    // The base fixture is set up before the application exists. MainForm is created first, and the
    // first test expects it to be app->MainForm(). The report receives the shared printer system
    // only after it has been created.
    void SetUp() override {
        WorkspaceTest::SetUp();
        app = std::make_unique<TApplication>();
        app->Initialize();
        app->SetTitle(QStringLiteral("Ulmaro"));
        app->CreateForm(MainForm);
        app->CreateForm(Relatorio);
        Relatorio->ShowProgress = false;
        Relatorio->SetPrinterSystem(printers);
    }
    // The application is released before the base fixture's own cleanup runs.
    void TearDown() override {
        app.reset();
        WorkspaceTest::TearDown();
    }

    // Parks the cursor at kNowhere first so no widget starts under the mouse. It then shows the
    // window at 0,0 and waits until it is exposed, because the geometry, hover and popup tests
    // need a mapped window.
    void Show() {
        QCursor::setPos(kNowhere);
        MainForm->move(0, 0);
        MainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }

    // One printer that prints into a PDF file; counts the jobs.
    struct FilePrinters : TQRPrinterSystem {
        QStringList PrinterNames() const override { return {QStringLiteral("Arquivo")}; }
        QString DefaultPrinterName() const override { return QStringLiteral("Arquivo"); }
        // The counter is bumped before it is formatted, so the first printer writes job1.pdf, the
        // second job2.pdf, and jobs always equals the number of printers created. The counter is
        // mutable because CreatePrinter is const.
        std::unique_ptr<QPrinter> CreatePrinter(const QString&) const override {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(dir.filePath(QStringLiteral("job%1.pdf").arg(++jobs)));
            return printer;
        }
        // A QTemporaryDir removes its folder and the PDF files in it when it is destroyed.
        QTemporaryDir dir;
        mutable int jobs = 0;
    };

    std::unique_ptr<TApplication> app;
    // Shared so that the report and the test hold the same object, and the test can read jobs
    // after the report prints.
    std::shared_ptr<FilePrinters> printers = std::make_shared<FilePrinters>();
};

TEST_F(MainFormTest, WindowPagesAndStatusLine) {
    EXPECT_EQ(app->MainForm(), MainForm);
    EXPECT_EQ(MainForm->windowTitle(),
              QStringLiteral("Relatório Ulmaro / Fetal - ver. 1.1.0.0 (stand alone)"));
    EXPECT_EQ(MainForm->width(), 699);
    // Before Show the menu bar has not been laid out, so its size hint is subtracted; after Show
    // its real height is used. In both cases the area below the menu must be 506 pixels high.
    EXPECT_EQ(MainForm->height() - MainForm->MainMenu->sizeHint().height(), 506);
    Show();
    EXPECT_EQ(MainForm->height() - MainForm->MainMenu->height(), 506);
    // StatusLine must be findable under this dotted name through ComponentRegistry.
    EXPECT_EQ(ComponentRegistry::instance().Resolve(QStringLiteral("MainForm.StatusLine")),
              MainForm->StatusLine);

    QTabWidget* pages = MainForm->PageControl1;
    EXPECT_EQ(pages->tabPosition(), QTabWidget::West);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->widget(0), MainForm->TabSheet1);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Pacientes"));
    EXPECT_EQ(pages->widget(1), MainForm->TabSheet2);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Modelos de Relatório"));
    EXPECT_EQ(pages->currentWidget(), MainForm->TabSheet1);
    // A tab bar with NoFocus is never given keyboard focus, neither by Tab nor by a click.
    EXPECT_EQ(pages->tabBar()->focusPolicy(), Qt::NoFocus);

    struct Panel {
        QLabel* label;
        const char* text;
        Qt::Alignment alignment;
    } panels[] = {
        {MainForm->StatusPanel0, "", Qt::AlignLeft},
        {MainForm->StatusPanel1, "Relatório Ecocardiográfico", Qt::AlignHCenter},
        {MainForm->StatusPanel2, "www.example.org", Qt::AlignHCenter},
        {MainForm->StatusPanel3, "versão 2.6.5.0", Qt::AlignLeft},
    };
    for (const Panel& p : panels) {
        EXPECT_EQ(p.label->parentWidget(), MainForm->StatusLine);
        EXPECT_EQ(p.label->text(), QString::fromUtf8(p.text));
        // Only the horizontal alignment bits are compared, so any vertical alignment a panel
        // carries does not matter.
        EXPECT_EQ(p.label->alignment() & Qt::AlignHorizontal_Mask, p.alignment) << p.text;
    }
}

TEST_F(MainFormTest, OnlyTheLastStatusPanelFollowsTheWindowsWidth) {
    Show();
    auto widths = [] {
        return std::vector<int>{MainForm->StatusPanel0->width(), MainForm->StatusPanel1->width(),
                                MainForm->StatusPanel2->width(), MainForm->StatusPanel3->width()};
    };
    ASSERT_EQ(MainForm->width(), 699);
    // The last panel's width at the starting 699 pixels is the base. For example, at 780 it must
    // be lastAtStart + 81 and at 660 lastAtStart - 39, while the first three panels stay at 350,
    // 140 and 110.
    const int lastAtStart = widths()[3];
    EXPECT_GE(lastAtStart, 50);
    // The sequence grows the window, shrinks it below the start and returns to 699, so both
    // directions and the original width are checked.
    for (int width : {780, 720, 660, 699}) {
        MainForm->resize(width, MainForm->height());
        // A resize may reach the window later, so the loop waits for the new width before
        // measuring.
        ASSERT_TRUE(QTest::qWaitFor([&] { return MainForm->width() == width; }));
        // Both layouts are activated so the panels are placed for the new width before they are
        // read.
        MainForm->layout()->activate();
        MainForm->StatusLine->layout()->activate();
        const std::vector<int> w = widths();
        EXPECT_EQ(w[0], 350) << width;
        EXPECT_EQ(w[1], 140) << width;
        EXPECT_EQ(w[2], 110) << width;
        EXPECT_EQ(w[3], lastAtStart + width - 699) << width;
        // The last panel reaches the size grip at the bar's right end.
        EXPECT_GT(MainForm->StatusPanel3->geometry().right(), MainForm->StatusLine->width() - 30);
    }
}

TEST_F(MainFormTest, ToolbarItemsFromLeftToRight) {
    Show();
    struct Item {
        const char* name;
        int width;
        const char* caption; // nullptr: a gap; "|": a gap with a line
        const char* hint;
        // Index into ImageList1 of the icon the button must show.
        int picture;
        // Expected value of the button's dynamic Tag property.
        int tag;
    } items[] = {
        {"ToolButton4", 25, nullptr, "", 0, 0},
        {"BotaoPsq", 68, "pacientes", "pesquisa de paciente", 0, 10},
        {"ToolButton9", 8, nullptr, "", 0, 0},
        {"ToolButton5", 68, "exames", "pesquisa por exames", 4, 11},
        {"ToolButton1", 8, nullptr, "", 0, 0},
        {"ToolButton8", 68, "avançada", "pesquisa avançada de pacientes...", 2, 0},
        {"ToolButton3", 20, "|", "", 0, 0},
        {"BotaoPrn", 68, "imprimir", "imprimir relatório", 1, 0},
        {"ToolButton2", 8, nullptr, "", 0, 0},
        {"ToolButton6", 68, "pré-visualisar", "pré-visualisar relatório", 3, 0},
        {"ToolButton7", 14, "|", "", 0, 0},
    };
    EXPECT_EQ(MainForm->ToolBar1->height(), 39);
    // Five icons, each only 16 by 16; every picture index in the table must stay within 0..4.
    ASSERT_EQ(MainForm->ImageList1.size(), 5);
    for (const QIcon& picture : MainForm->ImageList1)
        EXPECT_EQ(picture.availableSizes(), QList<QSize>{QSize(16, 16)});
    int previousRight = -1;
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        // Items are found by object name anywhere under the toolbar, so the table's order, not the
        // search, sets the expected left-to-right order.
        auto* widget = MainForm->ToolBar1->findChild<QWidget*>(QString::fromLatin1(item.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(widget->width(), item.width);
        // Each item must start right of the previous item's right edge, so the table must list the
        // items exactly as they sit on the bar.
        EXPECT_GT(widget->x(), previousRight);
        previousRight = widget->geometry().right();
        auto* button = qobject_cast<QToolButton*>(widget);
        auto* line = qobject_cast<QFrame*>(widget);
        // A plain gap is neither a button nor a line; only its width and position are checked.
        if (!item.caption) {
            EXPECT_EQ(button, nullptr);
            EXPECT_EQ(line, nullptr);
            continue;
        }
        if (QString::fromLatin1(item.caption) == QLatin1String("|")) {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->frameShape(), QFrame::VLine);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->height(), 36);
        EXPECT_EQ(button->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(HintOf(button), QString::fromUtf8(item.hint));
        EXPECT_EQ(button->property("Tag").toInt(), item.tag);
        // Equal cache keys mean the button shows the very icon taken from ImageList1, not just a
        // similar picture.
        EXPECT_EQ(button->icon().cacheKey(), MainForm->ImageList1[item.picture].cacheKey());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_TRUE(button->autoRaise());
    }
}

TEST_F(MainFormTest, MenuItemsWithTheirHintsShortcutsStatesAndTags) {
    struct Entry {
        const char* name;
        const char* caption; // nullptr: a separator
        const char* hint;
        const char* shortcut;
        bool enabled;
        int tag;
    };
    // The map is keyed by menu pointer, so it visits the menus in pointer order rather than
    // menu-bar order. Each entry list follows its menu's own order.
    const std::map<QMenu*, std::vector<Entry>> menus = {
        {MainForm->FileMenu,
         {
             {"FileNewItem", "&Pesquisar Pacientes", "Pesquisar Paciente", "Ctrl+F", true, 0},
             {"PesquisarExamespordia1", "Pesquisar Exames por &Dia", "", "Ctrl+D", true, 0},
             {"N1", nullptr, "", "", true, 0},
             {"NovoPaciente1", "&Novo Paciente", "", "Ctrl+N", false, 0},
             {"NovoExame1", "Novo &Exame", "", "Ctrl+E", true, 0},
             {"FileOpenItem", nullptr, "Open an existing file", "", true, 0},
             {"FilePrintItem", "&Imprimir", "Imprimir Relatório", "Ctrl+P", true, 0},
             {"VerAntes1", "Ver Antes", "", "", true, 0},
             {"FilePrintSetupItem", "C&onfig. Impressora", "Configurar a Impressora", "", true, 0},
             {"N4", nullptr, "", "", true, 0},
             {"FileExitItem", "&Saír", "Exit this application", "", true, 0},
         }},
        {MainForm->Ver1,
         {
             {"Pacientes1", "&Pacientes", "", "", true, 0},
             {"N8", nullptr, "", "", true, 0},
             {"Frases1", "&Frases", "", "F5", true, 1},
             {"Concluses1", "&Conclusões", "", "F8", true, 2},
             {"N5", nullptr, "", "", true, 0},
         }},
        {MainForm->Ajuda1,
         {
             {"Acercade1", "A&cerca de...", "", "", true, 0},
             {"N3", nullptr, "", "", true, 0},
             {"Ajuda2", "&Ajuda", "", "", false, 0},
         }},
    };
    // The menu bar must hold exactly these three menus, in this order.
    EXPECT_EQ(MainForm->MainMenu->actions(),
              (QList<QAction*>{MainForm->FileMenu->menuAction(), MainForm->Ver1->menuAction(),
                               MainForm->Ajuda1->menuAction()}));
    EXPECT_EQ(MainForm->FileMenu->title(), QStringLiteral("&Acções"));
    EXPECT_EQ(MainForm->Ver1->title(), QStringLiteral("&Ver"));
    EXPECT_EQ(MainForm->Ajuda1->title(), QStringLiteral("Aju&da"));
    for (const auto& [menu, entries] : menus) {
        const QList<QAction*> actions = menu->actions();
        // The menu is checked for size before the entries are indexed, so a missing or extra item
        // stops that menu's check instead of reading past the list.
        ASSERT_EQ(actions.size(), static_cast<int>(entries.size())) << menu->title().toStdString();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            QAction* action = actions[static_cast<int>(i)];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(action->objectName(), QString::fromLatin1(e.name));
            // A null caption requires a separator, and its text is not compared. Its hint,
            // shortcut, state and tag are still checked, as for FileOpenItem, which carries a
            // hint.
            EXPECT_EQ(action->isSeparator(), e.caption == nullptr);
            if (e.caption) {
                EXPECT_EQ(action->text(), QString::fromUtf8(e.caption));
            }
            EXPECT_EQ(HintOf(action), QString::fromUtf8(e.hint));
            // An empty shortcut string gives an empty QKeySequence, so entries without a shortcut
            // require the action to have none.
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
            EXPECT_EQ(action->isEnabled(), e.enabled);
            EXPECT_EQ(action->property("Tag").toInt(), e.tag);
        }
    }
}

TEST_F(MainFormTest, TheVerMenuEndsInItsSeparator) {
    Show();
    QMenu* menu = MainForm->Ver1;
    menu->popup(MainForm->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    auto* last = MainForm->findChild<QAction*>(QStringLiteral("N5"));
    ASSERT_EQ(menu->actions().constLast(), last);
    // QMenu can collapse a trailing separator. A positive height inside the open menu's rectangle
    // shows that N5 is actually drawn.
    const QRect separator = menu->actionGeometry(last);
    EXPECT_GT(separator.height(), 0);
    EXPECT_TRUE(menu->rect().contains(separator));
    menu->close();
}

TEST_F(MainFormTest, HintsReachTheFirstStatusPanel) {
    Show();
    struct Step {
        QWidget* target;
        const char* hint;
    } steps[] = {
        {MainForm->ToolButton8, "pesquisa avançada de pacientes..."},
        {MainForm->StatusLine, ""},
        {MainForm->BotaoPrn, "imprimir relatório"},
        {MainForm->ToolBar2, ""},
    };
    // Moving onto a widget with a hint shows it in StatusPanel0, and moving onto one without a
    // hint must clear the panel. The steps alternate so both cases are covered.
    for (const Step& s : steps) {
        QTest::mouseMove(s.target);
        EXPECT_EQ(MainForm->StatusPanel0->text(), QString::fromUtf8(s.hint)) << s.hint;
    }

    // A toolbar hint is shown first, so the menu steps prove that item hints replace it and that
    // VerAntes1, which has no hint, clears it.
    QTest::mouseMove(MainForm->BotaoPsq);
    ASSERT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("pesquisa de paciente"));
    QMenuBar* bar = MainForm->MainMenu;
    // The File menu is opened by clicking its title on the menu bar, as a user does, so the menu's
    // own hover handling is used.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(MainForm->FileMenu->menuAction()).center());
    QMenu* menu = MainForm->FileMenu;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    struct Item {
        QAction* item;
        const char* hint;
    } items[] = {
        {MainForm->FilePrintSetupItem, "Configurar a Impressora"},
        {MainForm->VerAntes1, ""},
        {MainForm->FileExitItem, "Exit this application"},
    };
    for (const Item& i : items) {
        QTest::mouseMove(menu, menu->actionGeometry(i.item).center());
        EXPECT_EQ(MainForm->StatusPanel0->text(), QString::fromUtf8(i.hint))
            << i.item->objectName().toStdString();
    }
    menu->close();
}

// A control that records the keys it is given.
struct KeyLog : QLineEdit {
    std::vector<QKeySequence> keys;
    // Bare modifier presses are not logged, so only whole combinations such as Ctrl+P are
    // recorded. The event is still passed on, so ordinary typing keeps working.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
            keys.emplace_back(QKeyCombination(event->modifiers(), Qt::Key(key)));
        QLineEdit::keyPressEvent(event);
    }
};

TEST_F(MainFormTest, MenuKeysActFromEveryWindowBeforeTheFocusedControl) {
    // A control on the patients page, and another window of the program.
    auto* pageEditor = new KeyLog;
    MainForm->TabSheet7->layout()->addWidget(pageEditor);
    Show();
    QWidget picker;
    auto* pickerEditor = new KeyLog;
    (new QVBoxLayout(&picker))->addWidget(pickerEditor);
    picker.setGeometry(750, 0, 300, 100);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));

    std::map<QAction*, int> runs;
    // Every action under MainForm counts its triggers, so a key that fires the wrong item, or more
    // than one item, shows up in runs.
    for (QAction* item : MainForm->findChildren<QAction*>())
        QObject::connect(item, &QAction::triggered, MainForm, [&runs, item] { ++runs[item]; });

    struct Case {
        const char* name;
        KeyLog* editor;
        QKeySequence key;
        QAction* item; // nullptr: the key does nothing
    } cases[] = {
        {"Ctrl+P in another window", pickerEditor, QKeySequence(Qt::CTRL | Qt::Key_P),
         MainForm->FilePrintItem},
        {"Ctrl+E on the patients page", pageEditor, QKeySequence(Qt::CTRL | Qt::Key_E),
         MainForm->NovoExame1},
        {"F8 in another window", pickerEditor, QKeySequence(Qt::Key_F8), MainForm->Concluses1},
        {"Ctrl+N on the patients page", pageEditor, QKeySequence(Qt::CTRL | Qt::Key_N), nullptr},
        {"Ctrl+N in another window", pickerEditor, QKeySequence(Qt::CTRL | Qt::Key_N), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target window is made active and the editor focused before the key is sent, so each
        // case really starts from that window and control.
        c.editor->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.editor->window()));
        c.editor->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.editor->hasFocus(); }));
        runs.clear();
        c.editor->keys.clear();
        // The key goes to the focused editor. For each case, runs must then hold only the expected
        // item, once.
        QTest::keySequence(c.editor, c.key);
        if (c.item)
            EXPECT_EQ(runs, (std::map<QAction*, int>{{c.item, 1}}));
        else
            EXPECT_TRUE(runs.empty());
        // No case's key may reach the editor, not even Ctrl+N, whose item NovoPaciente1 is
        // disabled and runs nothing.
        EXPECT_TRUE(c.editor->keys.empty());
    }
    // Ordinary keys still reach the control.
    QTest::keyClicks(pickerEditor, QStringLiteral("ab"));
    EXPECT_EQ(pickerEditor->text(), QStringLiteral("ab"));
}

TEST_F(MainFormTest, PrintSetUpShowsThePrintDialogAndChangesNothing) {
    Show();
    // Runs once confirming and once cancelling. Each time exactly one print dialog must be
    // requested and the main window must stay open.
    for (TModalResult answer : {mrOk, mrCancel}) {
        dialogs->Clear();
        dialogs->Answer(answer);
        MainForm->FilePrintSetupItem->trigger();
        ASSERT_EQ(dialogs->Boxes().size(), 1u);
        EXPECT_EQ(dialogs->Boxes().front().kind, DialogKind::PrintDialog);
        EXPECT_TRUE(MainForm->isVisible());
    }
}

// The main window over the demo database, for closing with rows pending.
TEST_F(MainFormTest, PrintSetUpOffersPrinterPaperAndCopiesInPortugueseWithoutPageRange) {
    // Starting the private CUPS scheduler with its cups-pdf queue needs root, so without root the
    // test is skipped instead of failing.
    if (geteuid() != 0)
        GTEST_SKIP() << "a private CUPS scheduler with a cups-pdf queue needs root";
    PrivateCups cups(true);
    ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
    // With no dialog service set, the real print set-up dialog appears, and the queued lambda
    // below drives it.
    SetDialogService(nullptr); // the dialog on the screen
    Show();
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancelar");
        QStringList captions;
        QString printerShown, stateShown;
        // Queued so the lambda runs inside the modal dialog's event loop once trigger() has opened
        // it. trigger() returns only after the lambda has clicked OK or Cancel.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                captions << dialog->windowTitle();
                // Collects every visible caption: group titles, button texts, labels that name a
                // buddy field, and the object names of spin boxes and combo boxes. Labels without
                // a buddy are skipped.
                for (QWidget* w : dialog->findChildren<QWidget*>()) {
                    if (!w->isVisible())
                        continue;
                    if (auto* box = qobject_cast<QGroupBox*>(w))
                        captions << box->title();
                    else if (auto* button = qobject_cast<QAbstractButton*>(w))
                        captions << button->text();
                    else if (auto* label = qobject_cast<QLabel*>(w); label && !label->buddy())
                        continue; // what the printer tells of itself
                    else if (label)
                        captions << label->text();
                    else if (qobject_cast<QSpinBox*>(w) || qobject_cast<QComboBox*>(w))
                        captions << w->objectName();
                }
                auto* printer = dialog->findChild<QComboBox*>(QStringLiteral("PrinterName"));
                auto* state = dialog->findChild<QLabel*>(QStringLiteral("PrinterState"));
                auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("Copies"));
                auto* button = dialog->findChild<QPushButton*>(
                    confirm ? QStringLiteral("OkButton") : QStringLiteral("CancelButton"));
                // Rejecting a dialog that lacks these controls lets trigger() return, so the test
                // reports a failure instead of waiting forever.
                if (!printer || !state || !copies || !button) {
                    ADD_FAILURE() << "not the program's print set-up";
                    dialog->reject();
                    return;
                }
                printerShown = printer->currentText();
                stateShown = state->text();
                // One step up raises the copies from 1 to 2. A confirmed dialog must therefore
                // leave copyCount at 2, and a cancelled one at 1.
                QTest::keyClick(copies, Qt::Key_Up);
                QTest::mouseClick(button, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        MainForm->FilePrintSetupItem->trigger();
        // Both lists are sorted because findChildren does not return the widgets in their
        // on-screen order.
        captions.sort();
        QStringList expected = {QStringLiteral("Configurar a Impressora"),
                                QStringLiteral("Impressora"),
                                QStringLiteral("&Nome:"),
                                QStringLiteral("PrinterName"),
                                QStringLiteral("Estado:"),
                                QStringLiteral("Tipo:"),
                                QStringLiteral("Local:"),
                                QStringLiteral("Comentário:"),
                                QStringLiteral("Papel"),
                                QStringLiteral("&Tamanho:"),
                                QStringLiteral("PaperSize"),
                                QStringLiteral("Orientação"),
                                QStringLiteral("&Vertical"),
                                QStringLiteral("&Horizontal"),
                                QStringLiteral("Cópias"),
                                QStringLiteral("Número de &cópias:"),
                                QStringLiteral("Copies"),
                                QStringLiteral("OK"),
                                QStringLiteral("Cancelar")};
        expected.sort();
        EXPECT_EQ(captions, expected);
        EXPECT_EQ(printerShown, QStringLiteral("PDF"));
        EXPECT_EQ(stateShown, QStringLiteral("Pronta"));
        EXPECT_EQ(MainForm->PrintDialog->Printer()->copyCount(), confirm ? 2 : 1);
        // Cancelling leaves the system's default printer in place; confirming keeps the PDF queue
        // the dialog showed.
        EXPECT_EQ(MainForm->PrintDialog->Printer()->printerName(),
                  confirm ? QStringLiteral("PDF") : QPrinterInfo::defaultPrinterName());
    }
    // The report still prints through its own printer settings.
    EXPECT_EQ(Relatorio->PrinterSettings.Copies, 1);
    EXPECT_TRUE(Relatorio->PrinterSettings.PrinterName.isEmpty());
}

class ClosingTest : public MainFormTest {
protected:
    // The demo database is created before the base SetUp builds the application, and DataModule1
    // comes after MainForm and Relatorio. The first patient's name and number and the stored exam
    // count form the baseline the tests compare with.
    void SetUp() override {
        folder = CreateDemoDatabase();
        MainFormTest::SetUp();
        app->CreateForm(DataModule1);
        // Opening the data must raise no dialog, or the later counts of boxes would be off.
        ASSERT_TRUE(dialogs->Boxes().empty());
        Show();
        TablePac()->First();
        patientName = DataModule1->TablePacNOME->AsString();
        patientNumber = DataModule1->TablePacCODIGO->AsInteger();
        examsAtStart = StoredExams();
    }

    static TTable* TablePac() { return DataModule1->TablePac; }
    static TTable* TableEco() { return DataModule1->TableEco; }

    // Closes the window as the user does; true when it closed.
    static bool CloseWindow() {
        // Whether the window closed is read from its visibility, because a cancelled close leaves
        // it shown.
        MainForm->FileExitItem->trigger();
        return !MainForm->isVisible();
    }

    // A new exam for the current patient, weighing 3200 g, not yet stored.
    static void InsertExam() {
        // The new exam row has only its weight set and stays unstored while TableEco is in insert
        // state.
        TableEco()->Insert();
        DataModule1->TableEcoPeso->SetAsInteger(3200);
    }

    // Reads through a separate StoredDatabase on the folder, so it sees only what was written, not
    // the tables' pending rows. An empty result gives an empty string, which toInt turns into 0.
    QString Scalar(const QString& sql) const {
        const QList<QVariant> row = StoredDatabase(folder).TextRow(sql);
        return row.isEmpty() ? QString() : row.first().toString();
    }
    int StoredExams() const { return Scalar(QStringLiteral("select count(*) from eco")).toInt(); }
    QString StoredName() const {
        // The patient is looked up by number, because the name is what the tests change.
        return Scalar(QStringLiteral("select nome from bddid where nf = %1").arg(patientNumber));
    }

    QString folder;
    QString patientName;
    int patientNumber = 0;
    int examsAtStart = 0;
};

// Stands in for an edit control of the patients page holding typed text
// that has not yet reached the field.
struct TypedName : TDataLink {
    QString text;
    // When the data source asks its links for their data, this writes the held text into NOME, as
    // an edit control passes on what was typed.
    void UpdateData() override { DataModule1->TablePacNOME->SetAsString(text); }
};

TEST_F(ClosingTest, NothingPendingClosesWithoutAQuestion) {
    // Edit mode alone, with no field changed, must not count as a pending change.
    TablePac()->Edit(); // an edit without any change
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(ClosingTest, YesStoresTheExamAndTheTypedPatientThenCloses) {
    TypedName typed;
    typed.SetDataSource(DataModule1->DataSourcePac);
    typed.text = QStringLiteral("NOME ESCRITO");
    // The patient first: a mode change of the patient would store the exam.
    TablePac()->Edit();
    InsertExam();
    dialogs->Answer(mrYes);
    EXPECT_TRUE(CloseWindow());
    // Exactly one Yes/No/Cancel question is asked. Yes stores both the exam and the typed name,
    // then the window closes.
    ASSERT_EQ(dialogs->Boxes().size(), 1u);
    const ScriptedDialogs::Record& box = dialogs->Boxes().front();
    EXPECT_EQ(box.text, kQuestion);
    EXPECT_EQ(box.kind, DialogKind::MessageDlg);
    EXPECT_EQ(box.icon, DialogIcon::Question);
    EXPECT_EQ(box.buttons, (std::vector<TMsgDlgBtn>{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(StoredExams(), examsAtStart + 1);
    // The stored exam is found by the patient's number together with the weight 3200 set by
    // InsertExam.
    EXPECT_EQ(
        Scalar(QStringLiteral("select peso from eco where codigopaciente = %1 and peso = 3200")
                   .arg(patientNumber)),
        QStringLiteral("3200"));
    EXPECT_EQ(StoredName(), QStringLiteral("NOME ESCRITO"));
}

TEST_F(ClosingTest, TextTypedIntoAPatientControlCountsAsAChange) {
    TypedName typed;
    typed.SetDataSource(DataModule1->DataSourcePac);
    typed.text = QStringLiteral("OUTRO NOME");
    TablePac()->Edit();
    // The table reports no change of its own; only the linked control's text must make the close
    // ask the question and store the name.
    ASSERT_FALSE(TablePac()->Modified());
    dialogs->Answer(mrYes);
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(dialogs->Texts(), std::vector<QString>{kQuestion});
    EXPECT_EQ(StoredName(), QStringLiteral("OUTRO NOME"));
}

TEST_F(ClosingTest, NoAbandonsBothAndCloses) {
    TablePac()->Edit();
    DataModule1->TablePacNOME->SetAsString(QStringLiteral("NUNCA GRAVADO"));
    InsertExam();
    dialogs->Answer(mrNo);
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(dialogs->Texts(), std::vector<QString>{kQuestion});
    // No drops both the exam and the name change, leaves both tables browsing, and writes nothing.
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(TablePac()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(StoredExams(), examsAtStart);
    EXPECT_EQ(StoredName(), patientName);
}

TEST_F(ClosingTest, CancelKeepsTheWindowAndWhatWasTyped) {
    InsertExam();
    dialogs->Answer(mrCancel);
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(dialogs->Texts(), std::vector<QString>{kQuestion});
    // Cancel keeps the exam in insert state with its weight, so the user can go on editing.
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(DataModule1->TableEcoPeso->AsInteger(), 3200);
    EXPECT_EQ(StoredExams(), examsAtStart);
}

TEST_F(ClosingTest, AStoreThatFailsIsShownAndTheWindowStays) {
    InsertExam();
    // Clearing the required exam code makes storing fail. The error is shown as a second box after
    // the question.
    DataModule1->TableEcoCodigoExame->Clear();
    dialogs->Answer(mrYes);
    EXPECT_FALSE(CloseWindow());
    ASSERT_EQ(dialogs->Boxes().size(), 2u);
    EXPECT_EQ(dialogs->Boxes()[0].text, kQuestion);
    EXPECT_EQ(dialogs->Boxes()[1].kind, DialogKind::Error);
    EXPECT_EQ(dialogs->Boxes()[1].text, QStringLiteral("Field 'CodigoExame' must have a value"));
    // The failed row stays in insert state and nothing is written, so the window stays open with
    // the exam intact.
    EXPECT_EQ(TableEco()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(StoredExams(), examsAtStart);
}

TEST_F(MainFormTest, PrintCommandsPrintAtOnceAndPreviewCommandsOpenThePreview) {
    Show();
    struct Case {
        const char* name;
        std::function<void()> command;
        bool prints;
    } cases[] = {
        {"button imprimir", [] { QTest::mouseClick(MainForm->BotaoPrn, Qt::LeftButton); }, true},
        {"Ctrl+P", [] { QTest::keySequence(MainForm, QKeySequence(Qt::CTRL | Qt::Key_P)); }, true},
        {"button pré-visualisar", [] { QTest::mouseClick(MainForm->ToolButton6, Qt::LeftButton); },
         false},
        {"menu Ver Antes", [] { MainForm->VerAntes1->trigger(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int jobsBefore = printers->jobs;
        bool previewShown = false, mainUsable = false;
        // Closes the preview from inside its own loop; the command returns only then.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // If no preview is open when the lambda runs, both flags stay false, which is what
                // the print commands expect.
                if (TQRPreview* preview = Relatorio->PreviewWindow()) {
                    previewShown = preview->isVisible();
                    // The main window must stay enabled with no modal widget while the preview is
                    // open, even though the command does not return until the preview closes.
                    mainUsable = MainForm->isEnabled() && !QApplication::activeModalWidget();
                    preview->close();
                }
            },
            Qt::QueuedConnection);
        c.command();
        // Printing goes through FilePrinters, so each print command must create exactly one PDF
        // job and each preview command none.
        EXPECT_EQ(printers->jobs - jobsBefore, c.prints ? 1 : 0);
        EXPECT_EQ(previewShown, !c.prints);
        EXPECT_EQ(mainUsable, !c.prints);
        // Lets the closed preview finish going away before the check that the report no longer
        // holds one.
        QApplication::processEvents();
        EXPECT_EQ(Relatorio->PreviewWindow(), nullptr);
    }
    // Over all four commands, no dialog at all was recorded, so printing goes straight to the
    // printer without asking.
    EXPECT_TRUE(dialogs->Boxes().empty()); // no print dialog on the way
}

} // namespace
