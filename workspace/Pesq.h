#pragma once

#include "platform/ui/DataControls.h"
#include "platform/ui/Forms.h"
#include "ui_Pesq.h"

// The advanced patient search: a small window above the others that lists
// every patient with the typed text in any of 21 patient columns, and moves
// the shared patients table to the patient double-clicked in the list. It
// lives from start-up to the end, hidden when closed.
class TFormPesqAV : public TForm, public Ui::TFormPesqAV {
    Q_OBJECT
public:
    explicit TFormPesqAV(QWidget* parent = nullptr);
    ~TFormPesqAV() override;

    // Runs a search; the button is disabled while it runs.
    void BitBtn1Click(QObject* sender);
    // Enter clicks the button; every character passes on unchanged.
    void Edit1KeyPress(QObject* sender, QChar& key);
    // Locates the current result row's patient in the patients table.
    void DBGrid1DblClick(QObject* sender);
    // Closing hides the window, keeping its text and result.
    void FormClose(QObject* sender, TCloseAction& action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TFormPesqAV* FormPesqAV;
