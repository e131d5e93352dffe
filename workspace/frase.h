#pragma once

#include "platform/ui/DataControls.h"
#include "platform/ui/Forms.h"
#include "ui_frase.h"

// The phrase picker: a small window on top of the others that lists the
// standard phrases and inserts the chosen one into the report being written,
// as often as the user wants, until Esc or the close box hides it.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Inserts the current phrase, wherever the double click lands.
    void DBGrid1DblClick(QObject* sender);
    // Enter inserts the current phrase; Esc hides the window.
    void DBGrid1KeyPress(QObject* sender, QChar& key);
};

extern TForm1* Form1;

// Puts the text on the clipboard as plain text, replacing what it held, and
// has the report editor paste it: what both pickers do with their choice.
void InsertIntoReport(const QString& text);
