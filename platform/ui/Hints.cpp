/*
 * Stores hints as dynamic properties and routes them. Lookup falls back from the "hint" property
 * to status tips and climbs parents up to the window. HintRouter filters every event of the
 * application. It turns pointer positions and menu hovering into hint texts for its sink, and
 * answers tooltip requests itself, subject to the showHint setting.
 */
#include "platform/ui/Hints.h"

#include "platform/ui/Application.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>

namespace {

const char* const kHint = "hint";
const char* const kShowHint = "showHint";

bool insideMenu(const QWidget* widget) {
    // Walks the parent chain, so a widget nested inside a menu or menu bar counts as inside it.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w))
            return true;
    return false;
}

// Tooltip windows pass under the pointer without being controls of the program.
bool isToolTip(const QWidget* widget) {
    return widget->window()->windowType() == Qt::ToolTip;
}

QWidget* deepestAt(QWidget* receiver, const QPoint& localPos) {
    QWidget* child = receiver->childAt(localPos);
    return child ? child : receiver;
}

} // namespace

void SetHint(QObject* object, const QString& hint) {
    if (object)
        object->setProperty(kHint, hint);
}

QString HintOf(const QObject* object) {
    if (!object)
        return QString();
    // A property that is set wins even when it is empty, hiding the object's status tip;
    // EffectiveHint then goes on to the parent.
    const QVariant own = object->property(kHint);
    if (own.isValid())
        return own.toString();
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->statusTip();
    if (auto* button = qobject_cast<const QToolButton*>(object)) {
        // Toolbar buttons stand for their action.
        if (QAction* action = button->defaultAction())
            return HintOf(action);
    }
    if (auto* widget = qobject_cast<const QWidget*>(object))
        return widget->statusTip();
    return QString();
}

QString EffectiveHint(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        QString hint = HintOf(w);
        if (!hint.isEmpty())
            return hint;
        // The search stops at the window, so a dialog never shows its owner's hints.
        if (w->isWindow())
            break;
    }
    return QString();
}

void SetShowHint(QWidget* control, bool on) {
    if (control)
        control->setProperty(kShowHint, on);
}

bool ShowsHint(const QWidget* control) {
    // The global switch off disables all tooltips. Otherwise the nearest showHint setting up to
    // the window decides, and with none set there is no tooltip.
    if (Application && !Application->ShowHint())
        return false;
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const QVariant on = w->property(kShowHint);
        if (on.isValid())
            return on.toBool();
        if (w->isWindow())
            break;
    }
    return false;
}

HintRouter::HintRouter(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {
    // Watches every object's events; the destructor removes the filter only while the application
    // still exists.
    qApp->installEventFilter(this);
}

HintRouter::~HintRouter() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool HintRouter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::MouseMove && type != QEvent::Leave &&
        type != QEvent::Show && type != QEvent::StatusTip && type != QEvent::ToolTip)
        return false;
    // Status tip events are swallowed, so hints reach the sink only through this router.
    if (type == QEvent::StatusTip)
        return true;
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Ignored so that a tooltip appearing under the pointer does not replace or clear the hint.
    if (isToolTip(widget))
        return false;
    switch (type) {
    case QEvent::Enter:
        // Some enters are synthesized without a position.
        if (auto* enter = dynamic_cast<QEnterEvent*>(event))
            pointerAt(widget, enter->position().toPoint());
        else
            pointerAt(widget, widget->mapFromGlobal(QCursor::pos()));
        break;
    case QEvent::MouseMove:
        // Inside menus the highlighted item decides, not the widget.
        if (!insideMenu(widget))
            pointerAt(widget, static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        // Leaving a window leaves every control of it; within a window the
        // move that follows tells where the pointer went.
        if (widget->isWindow() && !qobject_cast<QMenu*>(widget))
            sink_(QString());
        break;
    case QEvent::Show:
        // Hooked on every show; UniqueConnection keeps it to one connection however often the menu
        // reappears.
        hookMenu(widget);
        break;
    case QEvent::ToolTip:
        return toolTip(widget, event);
    default:
        break;
    }
    return false;
}

void HintRouter::pointerAt(QWidget* receiver, const QPoint& localPos) {
    // childAt returns the deepest child at the point, so an edit's hint wins over the panel
    // holding it.
    sink_(EffectiveHint(deepestAt(receiver, localPos)));
}

void HintRouter::hookMenu(QObject* menu) {
    if (auto* popup = qobject_cast<QMenu*>(menu))
        connect(popup, &QMenu::hovered, this, &HintRouter::menuHovered, Qt::UniqueConnection);
    else if (auto* bar = qobject_cast<QMenuBar*>(menu))
        connect(bar, &QMenuBar::hovered, this, &HintRouter::menuHovered, Qt::UniqueConnection);
}

void HintRouter::menuHovered(QAction* action) {
    sink_(HintOf(action));
}

bool HintRouter::toolTip(QWidget* receiver, QEvent* event) {
    if (insideMenu(receiver))
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QWidget* control = deepestAt(receiver, help->pos());
    // Consuming the event after hiding means no tooltip at all shows, not even the widget's own.
    if (!ShowsHint(control)) {
        QToolTip::hideText();
        return true;
    }
    const QString hint = EffectiveHint(control);
    // Returning false leaves the event to Qt's normal tooltip handling.
    if (hint.isEmpty())
        return false;
    QToolTip::showText(help->globalPos(), hint, control);
    return true;
}
