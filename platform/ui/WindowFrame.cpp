#include "platform/ui/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// The Motif window manager hints: flags, functions, decorations, input
// mode, status.
constexpr uint32_t kHintFunctions = 1u << 0;
constexpr uint32_t kHintDecorations = 1u << 1;
constexpr uint32_t kFunctionMove = 1u << 2;
constexpr uint32_t kDecorationBorder = 1u << 1;
constexpr uint32_t kDecorationTitle = 1u << 3;
constexpr std::array<uint32_t, 5> kDialogFrame = {kHintFunctions | kHintDecorations, kFunctionMove,
                                                  kDecorationBorder | kDecorationTitle, 0, 0};

void writeHints(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), atom->atom, atom->atom, 32,
                        kDialogFrame.size(), kDialogFrame.data());
    xcb_flush(connection);
    std::free(atom);
}

// Qt writes its own hints when it creates the native window and when the
// window flags change, both before the window is shown: the hints are
// written again at each showing, before the window manager reads them.
class DialogFrame : public QObject {
public:
    explicit DialogFrame(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            writeHints(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void SetDialogFrameWithoutButtons(QWidget* window) {
    new DialogFrame(window);
}
