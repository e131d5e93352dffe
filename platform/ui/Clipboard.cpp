#include "platform/ui/Clipboard.h"

#include "platform/core/Exceptions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

std::unique_ptr<TClipboard>& installed() {
    static std::unique_ptr<TClipboard> clipboard;
    return clipboard;
}

} // namespace

QClipboard* TClipboard::Open() const {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

QString TClipboard::AsText() const {
    QClipboard* clipboard = Open();
    return clipboard ? clipboard->text() : QString();
}

void TClipboard::SetAsText(const QString& text) {
    const QString cannotOpen = QStringLiteral("Cannot open clipboard");
    QClipboard* clipboard = Open();
    if (!clipboard)
        throw Exception(cannotOpen);
    // One format only: whatever else the clipboard held is gone.
    auto* data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data);
    // The window system may refuse the program the clipboard; what it holds
    // then is another program's.
    const QMimeData* held = clipboard->mimeData();
    if (!held || !held->hasText() || held->text() != text)
        throw Exception(cannotOpen);
}

TClipboard& Clipboard() {
    std::unique_ptr<TClipboard>& clipboard = installed();
    if (!clipboard)
        clipboard = std::make_unique<TClipboard>();
    return *clipboard;
}

void SetClipboard(std::unique_ptr<TClipboard> clipboard) {
    installed() = std::move(clipboard);
}
