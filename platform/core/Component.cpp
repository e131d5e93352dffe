/*
 * Gives components an object name and finds objects by dotted names. FindOwnedObject searches one
 * owner's tree. The registry matches a name's first part against its registered roots, then walks
 * the remaining parts one level at a time. A binding whose target cannot be found yet is queued
 * and retried each time a root registers, so it may be declared before its form exists.
 */
#include "platform/core/Component.h"

TComponent::TComponent(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

// A null owner gives null. Names are compared without regard to case, and the first match in
// breadth-first order is returned.
QObject* FindOwnedObject(const QObject* owner, const QString& name) {
    if (!owner)
        return nullptr;
    // Breadth first: a form's own components before those nested in them
    // (a table's fields, a panel's controls); names are unique per form.
    QObjectList level = owner->children();
    while (!level.isEmpty()) {
        QObjectList next;
        for (QObject* child : level) {
            if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return child;
            next += child->children();
        }
        level.swap(next);
    }
    return nullptr;
}

ComponentRegistry& ComponentRegistry::instance() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Register(QObject* root) {
    // Removing first keeps a root listed once however often it registers, and also drops roots
    // that have already been destroyed.
    Unregister(root);
    roots_.emplace_back(root);
    QObject::connect(root, &QObject::destroyed, root, [this, root] { Unregister(root); });
    // Binders may register further bindings; work on a snapshot.
    std::vector<Pending> waiting;
    waiting.swap(pending_);
    for (Pending& p : waiting) {
        // A binding made with a holder that has since been destroyed is dropped. One made without
        // a holder stays queued until its target resolves or Clear runs.
        if (p.hasHolder && !p.holder)
            continue;
        if (QObject* target = Resolve(p.name))
            p.binder(target);
        else
            pending_.push_back(std::move(p));
    }
}

void ComponentRegistry::Unregister(QObject* root) {
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(),
                                [root](const QPointer<QObject>& r) { return !r || r == root; }),
                 roots_.end());
}

QObject* ComponentRegistry::Resolve(const QString& qualifiedName) const {
    const QStringList parts = qualifiedName.split(QLatin1Char('.'));
    QObject* object = nullptr;
    // When several roots share the name, the last one registered wins, because the loop does not
    // stop at a match.
    for (const QPointer<QObject>& root : roots_)
        if (root && root->objectName().compare(parts.front(), Qt::CaseInsensitive) == 0)
            object = root;
    for (int i = 1; object && i < parts.size(); ++i)
        object = FindOwnedObject(object, parts[i]);
    return object;
}

void ComponentRegistry::Bind(const QString& qualifiedName, QObject* holder, Binder binder) {
    if (QObject* target = Resolve(qualifiedName)) {
        binder(target);
        return;
    }
    pending_.push_back(
        Pending{qualifiedName, QPointer<QObject>(holder), holder != nullptr, std::move(binder)});
}

void ComponentRegistry::Clear() {
    roots_.clear();
    pending_.clear();
}
