#pragma once

#include "database/DM.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Forms.h"
#include "ui_Main.h"

#include <QIcon>
#include <QList>
#include <memory>

class QCloseEvent;
class QPrinter;

// The system's print dialog. Its printer is made the first time the dialog
// runs, so that start-up does not wait for the printing system.
class TPrintDialog : public QObject {
    Q_OBJECT
public:
    TPrintDialog(QObject* owner, const QString& name);
    ~TPrintDialog() override;

    // Modal; true when the user confirms.
    bool Execute();
    QPrinter* Printer();

private:
    std::unique_ptr<QPrinter> printer_;
};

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
    // Asked before the window closes: an exam or patient with changes not yet
    // stored is stored, abandoned or kept open, as the user answers.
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

    void ReleaseStyleButtons() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpEntryPage();
    void fitToolBar();
};

extern TMainForm* MainForm;
