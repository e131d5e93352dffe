/*
 * Builds every message box in DialogService and hands it to the one installed service.
 * ScreenDialogs shows it as a QMessageBox or a print set-up dialog, while ScriptedDialogs records
 * it and answers from a queue. The service is held in a function-local static and created as the
 * screen service on the first call to Dialogs(). Buttons follow TMsgDlgBtn order, the first is the
 * default, and Escape maps to Cancel, else No, else a lone button. The button that closes the box
 * maps back to a TModalResult.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/PrintSetupDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The function-local static exists before its first use, whatever the order in which static
// objects are initialised.
std::unique_ptr<DialogService>& installed() {
    static std::unique_ptr<DialogService> service;
    return service;
}

// This table is indexed by TMsgDlgBtn value, so its order must follow the enum.
const char* const kButtonCaptions[] = {"&Yes",   "&No",    "OK",     "Cancel",
                                       "&Abort", "&Retry", "&Ignore"};

QString standardCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    case mtCustom:
        break;
    }
    return ApplicationTitle();
}

DialogIcon iconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return DialogIcon::Warning;
    case mtError:
        return DialogIcon::Stop;
    case mtInformation:
        return DialogIcon::Information;
    case mtConfirmation:
        return DialogIcon::Question;
    case mtCustom:
        break;
    }
    return DialogIcon::None;
}

DialogBox okBox(DialogKind kind, const QString& caption, const QString& text, DialogIcon icon) {
    return DialogBox{kind, caption, text, {mbOK}, icon};
}

// OK, Retry and Ignore share AcceptRole, while Cancel and Abort both reject.
QMessageBox::ButtonRole roleOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return QMessageBox::YesRole;
    case mbNo:
        return QMessageBox::NoRole;
    case mbCancel:
    case mbAbort:
        return QMessageBox::RejectRole;
    case mbOK:
    case mbRetry:
    case mbIgnore:
        break;
    }
    return QMessageBox::AcceptRole;
}

QMessageBox::Icon messageBoxIcon(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Stop:
        return QMessageBox::Critical;
    case DialogIcon::Question:
        return QMessageBox::Question;
    case DialogIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Esc presses Cancel, else No, else the only button.
int escapeIndex(const std::vector<TMsgDlgBtn>& buttons) {
    // {Yes, No, Cancel} escapes to index 2, {Yes, No} to 1, {OK} to 0, and {Abort, Retry, Ignore}
    // to -1, meaning no Escape button.
    for (TMsgDlgBtn wanted : {mbCancel, mbNo})
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == wanted)
                return static_cast<int>(i);
    return buttons.size() == 1 ? 0 : -1;
}

QWidget* visibleOnTopWindow() {
    // The first visible stays-on-top window wins, in topLevelWidgets order.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    return nullptr;
}

// The window a box belongs to: the active one, else one that stays on top
// (the splash window during start-up, which takes no focus).
QWidget* boxOwner() {
    QWidget* active = QApplication::activeWindow();
    return active ? active : visibleOnTopWindow();
}

// Beneath a window that stays on top, a box would hold the keyboard unseen.
void keepAboveOnTopWindows(QWidget* box) {
    if (visibleOnTopWindow())
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

std::vector<TMsgDlgBtn> TMsgDlgButtons::Ordered() const {
    std::vector<TMsgDlgBtn> ordered;
    // The buttons come out in enum order whatever order the caller listed them in; {mbCancel,
    // mbOK} shows OK first.
    for (TMsgDlgBtn b : {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore})
        if (Contains(b))
            ordered.push_back(b);
    return ordered;
}

void DialogService::ShowMessage(const QString& text) {
    Show(okBox(DialogKind::Message, ApplicationTitle(), text, DialogIcon::None));
}

TModalResult DialogService::MessageDlg(const QString& text, TMsgDlgType type,
                                       TMsgDlgButtons buttons, const QString& caption) {
    DialogBox box{DialogKind::MessageDlg, caption.isEmpty() ? standardCaption(type) : caption, text,
                  buttons.Ordered(), iconOf(type)};
    // An empty button set still gets OK, so the box can be closed.
    if (box.buttons.empty())
        box.buttons = {mbOK};
    return Show(box);
}

void DialogService::ShowError(const QString& text) {
    Show(okBox(DialogKind::Error, ApplicationTitle(), text, DialogIcon::Stop));
}

void DialogService::ShowApplicationError(const QString& text) {
    Show(okBox(DialogKind::ApplicationError, QStringLiteral("Application Error"), text,
               DialogIcon::Stop));
}

bool DialogService::Confirm(const QString& text) {
    DialogBox box{DialogKind::Confirm,
                  QStringLiteral("Confirm"),
                  text,
                  {mbOK, mbCancel},
                  DialogIcon::Question};
    return Show(box) == mrOk;
}

QString DialogService::DisplayText(const QString& text) {
    QString shown = text;
    // "\r\n" is replaced first so that each pair becomes one line break rather than two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString DialogService::ButtonCaption(TMsgDlgBtn button) {
    return QString::fromLatin1(kButtonCaptions[button]);
}

TModalResult DialogService::ResultOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    }
    // A value outside the enum falls through the switch and gives mrNone.
    return mrNone;
}

TModalResult ScreenDialogs::Show(const DialogBox& box) {
    QMessageBox dialog(boxOwner());
    keepAboveOnTopWindows(&dialog);
    dialog.setWindowTitle(box.caption);
    // Plain text makes any markup-like characters in the message show literally.
    dialog.setTextFormat(Qt::PlainText);
    dialog.setText(DisplayText(box.text));
    dialog.setIcon(messageBoxIcon(box.icon));
    std::vector<QAbstractButton*> shown;
    for (TMsgDlgBtn b : box.buttons)
        shown.push_back(dialog.addButton(ButtonCaption(b), roleOf(b)));
    if (!shown.empty())
        dialog.setDefaultButton(qobject_cast<QPushButton*>(shown.front()));
    int escape = escapeIndex(box.buttons);
    if (escape >= 0)
        dialog.setEscapeButton(shown[escape]);
    dialog.exec();
    // The button that closed the box is found by its position, which matches box.buttons, so the
    // result maps back through ResultOf.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (dialog.clickedButton() == shown[i])
            return ResultOf(box.buttons[i]);
    // If none of the shown buttons was clicked, the result is the Escape button's, or mrCancel
    // when there is none.
    return escape >= 0 ? ResultOf(box.buttons[escape]) : mrCancel;
}

bool ScreenDialogs::ExecutePrintDialog(QPrinter* printer, bool offerPageRange) {
    // Qt's own dialog offers a page range whatever its options, and much of
    // it speaks English.
    TPrintSetupDialog dialog(printer, boxOwner(), offerPageRange);
    keepAboveOnTopWindows(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

void ScreenDialogs::Beep() {
    QApplication::beep();
}

TModalResult ScriptedDialogs::Show(const DialogBox& box) {
    // A zero-delay timer quits this loop once the events already queued have been handled, as a
    // modal box on the screen would allow.
    if (modalLoop_) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Record record;
    // Copies the DialogBox part of the record; the answer is filled in below.
    static_cast<DialogBox&>(record) = box;
    // A box with one button answers with that button and leaves the queued answers for later
    // boxes.
    if (box.buttons.size() == 1) {
        record.answer = ResultOf(box.buttons.front());
    } else if (!answers_.empty()) {
        record.answer = answers_.front();
        answers_.pop_front();
    } else {
        record.answer = defaultAnswer_ != mrNone ? defaultAnswer_ : ResultOf(box.buttons.front());
    }
    boxes_.push_back(record);
    return record.answer;
}

bool ScriptedDialogs::ExecutePrintDialog(QPrinter*, bool) {
    // The print dialog is recorded as a box with OK and Cancel and is answered like any other box.
    return Show(DialogBox{DialogKind::PrintDialog,
                          QString(),
                          QString(),
                          {mbOK, mbCancel},
                          DialogIcon::None}) == mrOk;
}

std::vector<QString> ScriptedDialogs::Texts() const {
    std::vector<QString> texts;
    for (const Record& r : boxes_)
        texts.push_back(r.text);
    return texts;
}

void ScriptedDialogs::Clear() {
    boxes_.clear();
    answers_.clear();
    // Clear leaves the default answer and the modal-loop setting as they were.
    beeps_ = 0;
}

DialogService& Dialogs() {
    std::unique_ptr<DialogService>& service = installed();
    // The screen service is created on first use and again after SetDialogService(nullptr).
    if (!service)
        service = std::make_unique<ScreenDialogs>();
    return *service;
}

void SetDialogService(std::unique_ptr<DialogService> service) {
    installed() = std::move(service);
}

ScriptedDialogs& InstallScriptedDialogs() {
    auto scripted = std::make_unique<ScriptedDialogs>();
    // The reference is taken before ownership moves into the static, and it stays valid until
    // another service replaces this one.
    ScriptedDialogs& ref = *scripted;
    SetDialogService(std::move(scripted));
    return ref;
}

void ShowMessage(const QString& text) {
    Dialogs().ShowMessage(text);
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        const QString& caption) {
    return Dialogs().MessageDlg(text, type, buttons, caption);
}

void MessageBeep() {
    Dialogs().Beep();
}
