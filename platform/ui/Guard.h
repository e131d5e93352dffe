#pragma once

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

// Every event handler runs through this guard: EAbort ends it silently, any
// other exception is shown in the application's error box and the program
// goes on. Qt does not support exceptions crossing its event loop.
void Guarded(const std::function<void()>& handler);

// Shows the exception being handled (call only inside a catch block); EAbort
// is dropped. Used by the guard and by the application object.
void HandleCurrentException();

// Wraps a callable for a Qt connection. The handler receives the signal's
// arguments when it accepts them all, and none otherwise.
template <class F> auto guarded(F handler) {
    return [handler = std::move(handler)](auto&&... args) mutable {
        Guarded([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}

// Connects a signal to a handler through the guard.
template <class Sender, class Signal, class F>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       F handler) {
    return QObject::connect(sender, signal, context, guarded(std::move(handler)));
}

// Connects a signal to an event handler method `void Handler(QObject* sender)`
// of `receiver`; the handler receives the signal's sender.
template <class Sender, class Signal, class Receiver, class Base>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Base::*handler)(QObject*)) {
    static_assert(std::is_base_of_v<Base, Receiver>, "handler must be a method of the receiver");
    QObject* source = sender;
    return QObject::connect(sender, signal, receiver,
                            guarded([receiver, handler, source] { (receiver->*handler)(source); }));
}
