#pragma once

#include "platform/core/Component.h"

#include <functional>

// A non-visual container of data components. Its components are created in
// declaration order by the subclass; FinishLoading then lets each finish
// loading in that order and runs the creation handler.
class TDataModule : public TComponent {
    Q_OBJECT
public:
    explicit TDataModule(QObject* owner = nullptr, const QString& name = QString());

    std::function<void(QObject* sender)> OnCreate;

protected:
    // Registers the module for qualified names, calls Loaded on every owned
    // component in creation order (an error propagates), then runs OnCreate
    // through `handlerGuard` so that its errors do not end the construction.
    void FinishLoading(const std::function<void(const std::function<void()>&)>& handlerGuard);
};
