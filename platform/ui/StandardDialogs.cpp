/*
 * TPrintDialog creates and owns its QPrinter on first use and passes it to the application's print
 * dialog. TFontDialog only keeps a 13-pixel font that the style buttons read and change.
 */
#include "platform/ui/StandardDialogs.h"

#include "platform/ui/Dialogs.h"

#include <QPrinter>

TPrintDialog::TPrintDialog(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

TPrintDialog::~TPrintDialog() = default;

QPrinter* TPrintDialog::Printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return printer_.get();
}

bool TPrintDialog::Execute() {
    return Dialogs().ExecutePrintDialog(Printer());
}

TFontDialog::TFontDialog(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    Font = QFont(QStringLiteral("Arial"));
    Font.setPixelSize(13);
}
