#pragma once

#include "platform/ui/Forms.h"
#include "ui_acerca.h"

// The About box: the product's name and version and the maker's name,
// initials and addresses over the maker's pale logo. The main window's
// "A&cerca de..." makes it; it frees itself when it closes.
class TFormAcerca : public TForm, public Ui::TFormAcerca {
    Q_OBJECT
public:
    explicit TFormAcerca(QWidget* parent = nullptr);
    ~TFormAcerca() override;

    // "&Sair", also Esc: closes the box.
    void BitBtn1Click(QObject* sender);
    // Gives the main window its menu item back and frees the box.
    void FormClose(QObject* sender, TCloseAction& action);
};

// The open About box, or nullptr while there is none.
extern TFormAcerca* FormAcerca;
