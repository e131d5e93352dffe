/*
 * Implements the form window and two dialog helpers. A form's registry entry follows its object
 * name. Its create, activate and close events run through the guard. One application-wide
 * activation filter is created by the first form's constructor and forwards activations to forms.
 * The Escape shortcut and the centring helper are objects parented to the window, so they go when
 * it does.
 */
#include "platform/ui/Forms.h"

#include "platform/core/Component.h"
#include "platform/ui/Guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace {

// Follows which window of the program is active. The last one stays while
// another program is in front, so that coming back is no activation; popups
// (menus, a calendar dropped down) never count.
class ActivationTracker : public QObject {
public:
    static void ensureInstalled() {
        // A QPointer so that, if the tracker is destroyed along with its application, a later call
        // creates a new one instead of keeping a dangling pointer.
        static QPointer<ActivationTracker> tracker;
        if (!tracker && qApp)
            tracker = new ActivationTracker(qApp);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter never consumes an event, so the window still receives every activation.
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType type = window->windowType();
        // Qt activates the same window again when the user returns from another program; comparing
        // with active_ ignores that. Popups and tooltips never replace active_, so closing a menu
        // is not an activation either.
        if (!window->isWindow() || type == Qt::Popup || type == Qt::ToolTip || active_ == window)
            return false;
        active_ = window;
        // Non-form windows still become active_, so going back from a dialog to a form fires its
        // OnActivate.
        if (auto* form = qobject_cast<TForm*>(window))
            form->DoActivate();
        return false;
    }

private:
    explicit ActivationTracker(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
    }

    QPointer<QWidget> active_;
};

} // namespace

TForm::TForm(QWidget* parent, const QString& name) : QWidget(parent) {
    ActivationTracker::ensureInstalled();
    // Connected before setObjectName, so a name given here registers too. A later rename
    // re-registers, and an empty name unregisters.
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

void TForm::DoActivate() {
    if (OnActivate)
        Guarded([this] { OnActivate(this); });
}

void TForm::closeEvent(QCloseEvent* event) {
    // Accepting a close event only hides a QWidget, which is why hide is the default.
    TCloseAction action = caHide;
    if (OnClose) {
        bool handled = false;
        Guarded([&] {
            OnClose(this, action);
            handled = true;
        });
        // `handled` stays false only when OnClose threw; Guarded has already shown the error.
        if (!handled)
            action = caNone;
    }
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caFree:
        event->accept();
        // deleteLater waits for the event loop, so the close event finishes before destruction.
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
        // A hidden or disabled button ignores Escape.
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

namespace {

class ScreenCentring : public QObject {
public:
    // The first centring uses whatever frame margins are known yet, often none before the window
    // is shown.
    explicit ScreenCentring(QWidget* window) : QObject(window), window_(window) {
        centre();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::Move)
            return false;
        // The moves this helper makes itself leave pos() equal to placedAt_. A different position
        // means another party moved the window, so the helper deletes itself. Otherwise it
        // re-centres only when the margins have changed.
        if (window_->pos() != placedAt_)
            deleteLater(); // placed by someone else
        else if (frameMargins() != usedMargins_)
            centre();
        return false;
    }

private:
    QMargins frameMargins() const {
        return window_->windowHandle() ? window_->windowHandle()->frameMargins() : QMargins();
    }

    void centre() {
        usedMargins_ = frameMargins();
        const QRect screen = window_->screen()->availableGeometry();
        const QSize frame = window_->size().grownBy(usedMargins_);
        // Example: an available screen of 1920x1040 at (0,0) and an 800x600 window with margins of
        // 1,30,1,1 give a frame of 802x631, placed at (559, 204), the half-pixel being truncated.
        placedAt_ = screen.topLeft() + QPoint((screen.width() - frame.width()) / 2,
                                              (screen.height() - frame.height()) / 2);
        // A window's position is its frame's.
        window_->move(placedAt_);
    }

    QWidget* window_;
    QPoint placedAt_;
    QMargins usedMargins_;
};

} // namespace

void CentreOnScreen(QWidget* window) {
    new ScreenCentring(window);
}
