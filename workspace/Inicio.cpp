/*
 * Builds the splash window frameless and on top, fixed at its layout size and centred on the
 * primary screen's free area.
 */
#include "workspace/Inicio.h"

#include "workspace/Resources.h"

#include <QGuiApplication>
#include <QScreen>

TFormInicio* FormInicio = nullptr;

TFormInicio::TFormInicio(QWidget* parent) : TForm(parent) {
    LoadWorkspaceResources();
    setupUi(this);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    DoCreate();
}

TFormInicio::~TFormInicio() {
    // The global pointer is cleared only while it still names this window.
    if (FormInicio == this)
        FormInicio = nullptr;
}
