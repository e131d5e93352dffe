#include "platform/ui/Forms.h"

#include "platform/core/Component.h"
#include "platform/ui/Guard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QShortcut>

TForm::TForm(QWidget* parent, const QString& name) : QWidget(parent) {
    connect(this, &QObject::objectNameChanged, this, [this] { registerName(); });
    if (!name.isEmpty())
        setObjectName(name);
}

TForm::~TForm() {
    ComponentRegistry::instance().Unregister(this);
}

void TForm::registerName() {
    ComponentRegistry& registry = ComponentRegistry::instance();
    if (objectName().isEmpty())
        registry.Unregister(this);
    else
        registry.Register(this);
}

void TForm::DoCreate() {
    if (created_)
        return;
    created_ = true;
    // The components exist only now; bindings that waited for them fire.
    registerName();
    if (OnCreate)
        Guarded([this] { OnCreate(this); });
}

void TForm::closeEvent(QCloseEvent* event) {
    TCloseAction action = caHide;
    if (OnClose) {
        bool handled = false;
        Guarded([&] {
            OnClose(this, action);
            handled = true;
        });
        if (!handled)
            action = caNone;
    }
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caFree:
        event->accept();
        deleteLater();
        return;
    case caHide:
        event->accept();
        return;
    }
}

void SetCancelButton(QAbstractButton* button) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), button->window());
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}
