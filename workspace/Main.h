#pragma once

#include "database/DM.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StandardDialogs.h"
#include "ui_Main.h"

#include <QIcon>
#include <QList>

class QCloseEvent;
class QMenu;

// The main window: the main menu, the toolbar, the page control with the
// pages "Pacientes" and "Modelos de Relatório", and the status line whose
// first panel shows the current hint. The layout's components are members,
// reached by their names (MainForm->BotaoPsq, MainForm->StatusPanel0).
class TMainForm : public TForm, public Ui::TMainForm, public TStyleButtonsOwner {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The toolbar's pictures; each button shows the one of its "ImageIndex".
    QList<QIcon> ImageList1;
    TPrintDialog* PrintDialog = nullptr;

    // The creation event: makes ShowHint the application's hint event.
    void FormCreate(QObject* sender);
    // The application's hint event: panel 0 shows the current hint.
    void ShowHint(QObject* sender);
    // Runs the print dialog; what the user chooses there is used nowhere.
    void FilePrintSetupItemClick(QObject* sender);
    void FileExitItemClick(QObject* sender);
    // Print at once ("BotaoPrn"), or preview for any other sender.
    void BotaoPrnClick(QObject* sender);
    void FilePrintItemClick(QObject* sender);
    void VerAntes1Click(QObject* sender);
    // Asked before the window closes: an exam, patient or standard conclusion
    // with changes not yet stored is stored, abandoned or kept open, as the
    // user answers.
    void FormCloseQuery(QObject* sender, bool& canClose);

    // The patients navigator's click: after an insert, the name edit takes
    // the focus (an error when the patients page is not the one shown).
    void DBNavigator1Click(QObject* sender, TNavigateBtn button);
    // "Novo Exame": the exams navigator's insert button, as a click does.
    void NovoExame1Click(QObject* sender);
    // "x": clears the field that the sender's Tag names, in edit or insert only.
    void Label71Click(QObject* sender);
    // Every closing of the exam-type list: the report takes the template of
    // the type the list left current, asking first when it holds a report.
    void DBLookupComboBox2CloseUp(QObject* sender);
    // Focus colours of a data-aware one-line edit; other senders keep theirs.
    void DBEdit1Enter(QObject* sender);
    void DBEdit1Exit(QObject* sender);

    // The report editor's toolbar: the pictures of the three style buttons,
    // the font whose style they keep, and the editor's pop-up menu.
    QList<QIcon> ImageList2;
    TFontDialog* FontDialog1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* inserirFrases1 = nullptr;
    QAction* InserirConcluses1 = nullptr;

    // A style button's click: its Tag's style member follows the button, and
    // the whole style font goes to the editor's selection.
    void ToolButton10Click(QObject* sender);
    // Raises the style buttons and empties the style (after every exam post).
    void ReleaseStyleButtons() override;
    // The report page becoming the current page gives the editor the focus.
    void PageControl2Change(QObject* sender);

    // "avançada": shows the advanced search window.
    void ToolButton8Click(QObject* sender);
    // The picker's opening commands: the sender's Tag chooses its page (10
    // patients, 11 exams), then it shows, modeless.
    void BotaoPsqClick(QObject* sender);
    void FileNewItemClick(QObject* sender);
    void PesquisarExamespordia1Click(QObject* sender);
    // "A&cerca de...": greyed while the About box it opens is there.
    void Acercade1Click(QObject* sender);
    // The phrase and conclusion command of the four items: the current exam
    // goes into edit mode first (only when this window is the active one),
    // then the item's Tag shows the phrase picker (1) or the conclusions (2).
    void inserirFrases1Click(QObject* sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpEntryPage();
    void setUpReportEditor();
    void setUpAdvancedSearch();
    void setUpPicker();
    void setUpTemplatesPage();
    void setUpAboutCommand();
    void setUpPhraseCommands();
    void fitToolBar();
};

extern TMainForm* MainForm;
