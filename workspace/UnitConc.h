#pragma once

#include "platform/ui/DataControls.h"
#include "platform/ui/Forms.h"
#include "ui_UnitConc.h"

// The standard conclusions: a list of names, each with a formatted text,
// kept in the conclusions table. The user creates, changes and deletes them
// here, and "usar conclusão" inserts the current one into the report being
// written.
class TFormConc : public TForm, public Ui::TFormConc {
    Q_OBJECT
public:
    explicit TFormConc(QWidget* parent = nullptr);
    ~TFormConc() override;

    // Inserts the whole text of PreConclusao as shown, without its
    // formatting, changes not yet posted included.
    void BitBtn1Click(QObject* sender);
};

extern TFormConc* FormConc;
