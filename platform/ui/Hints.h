#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QWidget;

// A control's or menu item's hint lives in the dynamic property "hint"; a
// menu item without one falls back to its status tip. An empty hint is none.
void SetHint(QObject* object, const QString& hint);
QString HintOf(const QObject* object);
// The hint of the control, or of the nearest enclosing control that has one.
QString EffectiveHint(const QWidget* control);

// Whether a control shows its hint as a tooltip: the nearest control, from
// itself outwards, that carries the "showHint" property decides (off when none
// does), and the application's ShowHint must be on.
void SetShowHint(QWidget* control, bool on);
bool ShowsHint(const QWidget* control);

// Application-wide event filter that keeps the application's hint text: the
// hint under the pointer in any window, the highlighted menu item's hint
// while a menu is open. It also pops up hints as tooltips where they are on,
// and consumes Qt's own status-tip events, which would compete with it.
class HintRouter : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString& hint)>;

    explicit HintRouter(Sink sink, QObject* parent = nullptr);
    ~HintRouter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerAt(QWidget* receiver, const QPoint& localPos);
    void hookMenu(QObject* menu);
    void menuHovered(QAction* action);
    bool toolTip(QWidget* receiver, QEvent* event);

    Sink sink_;
};
