#include "platform/ui/Forms.h"

#include "platform/core/Component.h"
#include "platform/ui/Guard.h"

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
