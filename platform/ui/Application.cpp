/*
 * Holds the single application object. The constructor publishes it in the global Application;
 * objects made by CreateForm are adopted into owned_ and freed in reverse order on destruction,
 * and the first top-level widget among them becomes the main window. Run shows that window and
 * spins a local event loop. An event filter on the main window turns an accepted close into
 * quitting the loop and closing the other visible windows, while Terminate quits the loop from
 * anywhere. Hint changes reach SetHint through the HintRouter, and SetHint fires OnHint through
 * the guard.
 */
#include "platform/ui/Application.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Hints.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <stdexcept>

TApplication* Application = nullptr;

QString ApplicationTitle() {
    return Application ? Application->Title() : QCoreApplication::applicationName();
}

TApplication::TApplication(QObject* parent) : QObject(parent) {
    if (Application)
        throw std::logic_error("there is already an application object");
    Application = this;
}

TApplication::~TApplication() {
    hintRouter_.reset();
    // owned_ holds QPointers, so an object already deleted elsewhere reads as null here, and
    // deleting null does nothing.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        delete it->data();
    owned_.clear();
    Application = nullptr;
}

void TApplication::Initialize() {
    if (!hintRouter_)
        hintRouter_ = std::make_unique<HintRouter>([this](const QString& hint) { SetHint(hint); });
}

QString TApplication::Title() const {
    return title_.isEmpty() ? QCoreApplication::applicationName() : title_;
}

void TApplication::adopt(QObject* object) {
    owned_.emplace_back(object);
}

void TApplication::offerAsMainForm(QWidget* window) {
    if (!mainForm_ && window->isWindow())
        mainForm_ = window;
}

int TApplication::Run() {
    Initialize();
    // Without a main window, or after Terminate, there is no loop to run and the exit code is 0.
    if (!mainForm_ || terminated_)
        return 0;
    mainForm_->installEventFilter(this);
    QEventLoop loop;
    loop_ = &loop;
    QMetaObject::Connection gone =
        connect(mainForm_, &QObject::destroyed, &loop, &QEventLoop::quit);
    mainForm_->show();
    // The main window may be gone by the time the loop would start.
    if (mainForm_ && mainForm_->isVisible() && !terminated_)
        loop.exec();
    loop_ = nullptr;
    disconnect(gone);
    if (mainForm_)
        mainForm_->removeEventFilter(this);
    return 0;
}

void TApplication::Terminate() {
    terminated_ = true;
    if (loop_)
        loop_->quit();
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainForm_ && loop_ && event->type() == QEvent::Close) {
        // The window decides first, maybe after a question in a modal box of
        // its own; only a close it accepts ends the program.
        watched->event(event);
        if (event->isAccepted())
            mainFormClosed();
        // Returning true stops the close event from reaching the window a second time, since the
        // filter has already delivered it.
        return true;
    }
    return false;
}

void TApplication::mainFormClosed() {
    loop_->quit();
    // The other windows close with it; a preview's own loop ends so.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != mainForm_ && window->isVisible())
            window->close();
}

void TApplication::SetHint(const QString& hint) {
    if (hint == hint_)
        return;
    hint_ = hint;
    if (OnHint)
        Guarded([this] { OnHint(this); });
}

void TApplication::ShowException(const std::exception& error) {
    Dialogs().ShowError(MessageOf(error));
}
