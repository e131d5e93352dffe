/*
 * Lets the shortcut keys of registered main-menu bars act from any window, through one filter
 * installed on the application. Each key event is turned into a key sequence and searched for
 * across the registered menus in the order they were added. ShortcutOverride is accepted so that
 * neither the focused widget nor Qt's shortcut map takes the key, and the matching KeyPress
 * triggers the item. Keys act only while the menu's window is enabled and no other modal window is
 * up.
 */
#include "platform/ui/Shortcuts.h"

#include "platform/ui/Guard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

// Searches depth first in menu order, and the first match wins. An item that opens a submenu is
// searched through but never matched itself, and separators are skipped.
QAction* findIn(const QList<QAction*>& actions, const QKeySequence& key) {
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = findIn(sub->actions(), key))
                return found;
            continue;
        }
        if (action->isSeparator())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut == key)
                return action;
    }
    return nullptr;
}

// A bare modifier press yields an empty sequence, which the filter ignores. Masking keeps only the
// four listed modifiers, so other bits, such as the keypad flag, do not stop a match.
QKeySequence sequenceOf(const QKeyEvent* event) {
    const int key = event->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift ||
        key == Qt::Key_Alt || key == Qt::Key_Meta)
        return QKeySequence();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

class MainMenuShortcuts : public QObject {
public:
    struct Entry {
        QPointer<QWidget> window;
        QPointer<QMenuBar> menu;
    };

    // The filter is parented to qApp. The QPointer notices if it is deleted, and the next call
    // then creates a new one.
    static MainMenuShortcuts& instance() {
        static QPointer<MainMenuShortcuts> router;
        if (!router)
            router = new MainMenuShortcuts(qApp);
        return *router;
    }

    void add(QWidget* window, QMenuBar* menu) {
        // Removing first keeps a menu registered once even when it is added again, and also prunes
        // entries whose menu bar is gone.
        remove(menu);
        entries_.push_back(Entry{window, menu});
    }

    void remove(QMenuBar* menu) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [menu](const Entry& e) { return !e.menu || e.menu == menu; }),
                       entries_.end());
    }

    // The item for `key` and whether its window takes keys now.
    QAction* find(const QKeySequence& key, bool* active) const {
        // The first registered menu that has the key wins. Only that entry's window decides
        // whether the key acts.
        for (const Entry& e : entries_) {
            if (!e.menu || !e.window)
                continue;
            if (QAction* action = findIn(e.menu->actions(), key)) {
                if (active)
                    *active = takesKeys(e.window);
                return action;
            }
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        // An open menu handles its own keys.
        if (QApplication::activePopupWidget())
            return false;
        const QKeySequence key = sequenceOf(static_cast<QKeyEvent*>(event));
        if (key.isEmpty())
            return false;
        bool active = false;
        QAction* action = find(key, &active);
        if (!action || !active)
            return false;
        // Claiming the override keeps both the focused control and Qt's own
        // shortcut map away from the key; the key press that follows runs it.
        event->accept();
        // A disabled item's key is still accepted and consumed but runs nothing. A
        // ShortcutOverride is consumed without running the item.
        if (type == QEvent::KeyPress && action->isEnabled())
            Guarded([action] { action->trigger(); });
        return true;
    }

private:
    explicit MainMenuShortcuts(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
    }

    // A modal dialog belonging to another window blocks the keys. The window's own modal
    // top-level, or no modal at all, lets them through.
    static bool takesKeys(const QWidget* window) {
        if (!window->isEnabled())
            return false;
        QWidget* modal = QApplication::activeModalWidget();
        return !modal || modal == window->window();
    }

    std::vector<Entry> entries_;
};

} // namespace

void InstallMainMenuShortcuts(QWidget* mainWindow, QMenuBar* menu) {
    if (mainWindow && menu)
        MainMenuShortcuts::instance().add(mainWindow, menu);
}

void RemoveMainMenuShortcuts(QMenuBar* menu) {
    MainMenuShortcuts::instance().remove(menu);
}

// Passes a null flag, so whether the item would act now is not computed.
QAction* MainMenuActionFor(const QKeySequence& key) {
    return MainMenuShortcuts::instance().find(key, nullptr);
}
