/*
 * Completes a data module's construction: it registers the module, calls Loaded on each owned
 * component in child order, then runs OnCreate through the caller's guard.
 */
#include "platform/data/DataModule.h"

TDataModule::TDataModule(QObject* owner, const QString& name) : TComponent(owner, name) {}

void TDataModule::FinishLoading(
    const std::function<void(const std::function<void()>&)>& handlerGuard) {
    ComponentRegistry::instance().Register(this);
    const QObjectList owned = children();
    for (QObject* child : owned)
        if (auto* component = qobject_cast<TComponent*>(child))
            component->Loaded();
    if (OnCreate)
        handlerGuard([this] { OnCreate(this); });
}
