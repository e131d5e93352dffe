#pragma once

#include "platform/ui/Guard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class HintRouter;
class QEventLoop;

namespace detail {
template <class T, class = void> struct HasDoCreate : std::false_type {};
template <class T>
struct HasDoCreate<T, std::void_t<decltype(std::declval<T&>().DoCreate())>> : std::true_type {};
} // namespace detail

// The application object over the QApplication that main creates. It owns
// the long-lived objects made by CreateForm, knows the main window, runs the
// event loop and keeps the application-wide hint text.
class TApplication : public QObject {
    Q_OBJECT
public:
    // Becomes the global `Application`; there is one at a time.
    explicit TApplication(QObject* parent = nullptr);
    // Frees the objects it owns, the last created first.
    ~TApplication() override;

    // Starts the application-wide hint tracking.
    void Initialize();

    // Captions plain message boxes; the program's name until set.
    QString Title() const;
    void SetTitle(const QString& title) { title_ = title; }
    QString HelpFile;

    // Stores the instance in `global` before its constructor runs, so code
    // run during construction reaches it through the global. The first
    // top-level widget made this way is the main window. A creation event
    // (`DoCreate()`, when the class has one) runs after the constructor,
    // through the guard. When the constructor throws, the global is cleared
    // and the exception passes on.
    template <class T, class... Args> void CreateForm(T*& global, Args&&... args);

    QWidget* MainForm() const { return mainForm_; }

    // Shows the main window and processes events until it closes or
    // Terminate is called; returns the exit code 0. The other windows close
    // with the main window.
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The hint event, fired once for each change of the hint text; the
    // sender is the application object.
    std::function<void(QObject* sender)> OnHint;
    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);

    // Whether hints pop up as tooltips anywhere in the program.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on) { showHint_ = on; }

    // The error box with the exception's message.
    void ShowException(const std::exception& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt(QObject* object);
    void offerAsMainForm(QWidget* window);
    void mainFormClosed();

    QString title_;
    QString hint_;
    bool showHint_ = true;
    bool terminated_ = false;
    QPointer<QWidget> mainForm_;
    std::vector<QPointer<QObject>> owned_;
    std::unique_ptr<HintRouter> hintRouter_;
    QEventLoop* loop_ = nullptr;
};

extern TApplication* Application;

// The application's title, or the program's name when there is no
// application object.
QString ApplicationTitle();

template <class T, class... Args> void TApplication::CreateForm(T*& global, Args&&... args) {
    static_assert(std::is_base_of_v<QObject, T>, "CreateForm makes QObjects");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned form class");
    void* storage = ::operator new(sizeof(T));
    global = static_cast<T*>(storage);
    T* instance = nullptr;
    try {
        instance = new (storage) T(std::forward<Args>(args)...);
    } catch (...) {
        global = nullptr;
        ::operator delete(storage);
        throw;
    }
    adopt(instance);
    if constexpr (std::is_base_of_v<QWidget, T>)
        offerAsMainForm(instance);
    if constexpr (detail::HasDoCreate<T>::value)
        Guarded([instance] { instance->DoCreate(); });
}
