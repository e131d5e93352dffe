#pragma once

#include "platform/ui/Forms.h"
#include "ui_Inicio.h"

// The splash window shown while the program starts: the maker's logo and web
// address, the product's title, and the progress bar that start-up advances.
// It is its layout alone.
class TFormInicio : public TForm, public Ui::TFormInicio {
    Q_OBJECT
public:
    explicit TFormInicio(QWidget* parent = nullptr);
    ~TFormInicio() override;
};

extern TFormInicio* FormInicio;
