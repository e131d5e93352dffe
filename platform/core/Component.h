#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

// A non-visual component: named, tagged, owned by another component. The
// owner frees what it owns; names are compared without regard to case.
class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(QObject* owner = nullptr, const QString& name = QString());

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    QObject* Owner() const { return parent(); }

    int Tag = 0;

    // Runs once every component of the same layout exists, in declaration
    // order: the place for a connection to connect or a table to open.
    virtual void Loaded() {}
};

// The object owned by `owner`, at any depth, with this object name compared
// without regard to case.
QObject* FindOwnedObject(const QObject* owner, const QString& name);

// Resolves qualified names ("DataModule1.DataSourcePac") across the program's
// top-level objects. A reference to an object that exists binds at once, one
// to an object registered later binds when it registers, and a name that
// never appears stays unbound without a word.
class ComponentRegistry {
public:
    using Binder = std::function<void(QObject*)>;

    static ComponentRegistry& instance();

    // Registers a top-level object under its object name and fires the
    // bindings that were waiting for it (or for one of its children).
    void Register(QObject* root);
    void Unregister(QObject* root);

    QObject* Resolve(const QString& qualifiedName) const;
    // Calls `binder` with the resolved object now or when it appears. The
    // `holder` ends the binding when it is destroyed first.
    void Bind(const QString& qualifiedName, QObject* holder, Binder binder);

    template <class T>
    void BindAs(const QString& qualifiedName, QObject* holder, std::function<void(T*)> binder) {
        Bind(qualifiedName, holder, [binder](QObject* object) {
            if (T* typed = qobject_cast<T*>(object))
                binder(typed);
        });
    }

    // Drops every registration and pending binding (tests start clean).
    void Clear();

private:
    struct Pending {
        QString name;
        QPointer<QObject> holder;
        bool hasHolder;
        Binder binder;
    };
    std::vector<QPointer<QObject>> roots_;
    std::vector<Pending> pending_;
};

// A reference to a component of type T, given directly or by a qualified name
// bound now or when its owner registers. The latest choice wins: a name still
// waiting for its owner is dropped by a later name or object.
template <class T> class QualifiedBinding {
public:
    // `bind` receives the object (nullptr: none); `holder` ends a waiting
    // binding when it is destroyed first.
    QualifiedBinding(QObject* holder, std::function<void(T*)> bind)
        : holder_(holder), bind_(std::move(bind)) {}
    QualifiedBinding(const QualifiedBinding&) = delete;
    QualifiedBinding& operator=(const QualifiedBinding&) = delete;

    void SetObject(T* object) {
        name_.clear();
        bind_(object);
    }
    void SetName(const QString& qualifiedName) {
        name_ = qualifiedName;
        if (qualifiedName.isEmpty()) {
            bind_(nullptr);
            return;
        }
        ComponentRegistry::instance().BindAs<T>(qualifiedName, holder_,
                                                [this, qualifiedName](T* object) {
                                                    if (name_ == qualifiedName)
                                                        bind_(object);
                                                });
    }
    QString Name() const { return name_; }

private:
    QObject* holder_;
    std::function<void(T*)> bind_;
    QString name_;
};
