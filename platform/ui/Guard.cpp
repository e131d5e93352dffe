/*
 * Turns exceptions from event handlers into error boxes. Guarded catches everything and calls
 * HandleCurrentException, which sorts the exception by type. It shows it through the application
 * object when there is one, and a plain dialog otherwise.
 */
#include "platform/ui/Guard.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace {

void showError(const std::exception& error) {
    // Application can be null, for example before it exists; the plain dialog covers that.
    if (Application) {
        Application->ShowException(error);
        return;
    }
    Dialogs().ShowError(MessageOf(error));
}

} // namespace

void HandleCurrentException() {
    std::exception_ptr current = std::current_exception();
    // Called outside a catch block there is no current exception, and nothing is shown.
    if (!current)
        return;
    // Showing the box may itself fail; nothing may escape to the event loop.
    try {
        try {
            std::rethrow_exception(current);
        } catch (const EAbort&) {
        } catch (const std::exception& error) {
            showError(error);
        } catch (...) {
            Dialogs().ShowError(QStringLiteral("Unknown exception"));
        }
    } catch (...) {
    }
}

void Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        HandleCurrentException();
    }
}
