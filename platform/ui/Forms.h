#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QCloseEvent;

// What a closing window becomes, as its close event leaves it: caNone keeps
// it open, caHide hides it (it is not destroyed), caFree destroys it once the
// event that closed it has been handled.
enum TCloseAction { caNone, caHide, caFree };

// The form class: a top-level window registered in the component registry
// under its name, so that "MainForm.Editor" resolves. Its creation event runs
// once the whole object, layout included, is constructed: CreateForm calls
// DoCreate; a form created directly calls it at the end of its constructor.
// Whether its controls show hints as tooltips is the "showHint" property
// (SetShowHint in Hints.h); the form keeps no member of that name, which the
// main window's hint handler uses.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr, const QString& name = QString());
    ~TForm() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    QString Caption() const { return windowTitle(); }
    int Tag = 0;

    std::function<void(QObject* sender)> OnCreate;
    // Runs when the form becomes the program's active window: on showing, and
    // on coming back to it from another window of the program. Coming back
    // from another program, or from a popup of the form, is no activation.
    std::function<void(QObject* sender)> OnActivate;
    // Runs when the form is asked to close, with the action preset to hide;
    // the form then acts on the action the handler leaves. Free destroys the
    // form once the event that closed it has been handled. An error in the
    // handler keeps the form open.
    std::function<void(QObject* sender, TCloseAction& action)> OnClose;

    // Binds the references waiting for this form's components, then runs
    // OnCreate through the guard. Only the first call does anything.
    void DoCreate();

    // Runs OnActivate through the guard (the activation tracker calls it).
    void DoActivate();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void registerName();

    bool created_ = false;
};

// Makes `button` its window's cancel button: Esc anywhere in the window
// presses it.
void SetCancelButton(QAbstractButton* button);

// Centres a top-level window, frame included, on its screen. The frame's
// size is known only once the window is shown (later still under a window
// manager), so the window is centred again then, unless it has been moved
// meanwhile.
void CentreOnScreen(QWidget* window);
