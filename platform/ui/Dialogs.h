#pragma once

#include <QString>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

class QPrinter;

// What a box returns: the button that closed it.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons in the order a box shows them.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };

class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons)
            bits_ |= 1u << b;
    }
    bool Contains(TMsgDlgBtn button) const { return bits_ & (1u << button); }
    bool Empty() const { return bits_ == 0; }
    // In display order.
    std::vector<TMsgDlgBtn> Ordered() const;

private:
    unsigned bits_ = 0;
};

enum class DialogKind { Message, MessageDlg, Error, ApplicationError, Confirm, PrintDialog };
enum class DialogIcon { None, Information, Warning, Stop, Question };

// One box as it is put on the screen. `text` is the caller's text; carriage
// returns in it become line breaks only when shown (DisplayText).
struct DialogBox {
    DialogKind kind = DialogKind::Message;
    QString caption;
    QString text;
    std::vector<TMsgDlgBtn> buttons; // display order; the first is the default button
    DialogIcon icon = DialogIcon::None;
};

// Every box of the program goes through one service, so tests can script the
// user's answers. The public operations build the box (captions, buttons,
// icon) the same way for every service; a service only shows it.
class DialogService {
public:
    virtual ~DialogService() = default;

    // Plain box, one OK button, captioned with the application title.
    void ShowMessage(const QString& text);
    // An empty caption takes the type's standard caption ("Confirm", "Warning", ...).
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString& caption = QString());
    // The application's error box: application title, stop icon, OK.
    void ShowError(const QString& text);
    // The box of a failed start-up: "Application Error", stop icon, OK.
    void ShowApplicationError(const QString& text);
    // The navigator's delete question: "Confirm", OK and Cancel; true on OK.
    bool Confirm(const QString& text);

    // The print set-up: printer, paper, orientation and copies, and a page
    // range only when asked for; true when confirmed.
    virtual bool ExecutePrintDialog(QPrinter* printer, bool offerPageRange = false) = 0;
    // The default system beep.
    virtual void Beep() = 0;

    static QString DisplayText(const QString& text);
    static QString ButtonCaption(TMsgDlgBtn button);
    static TModalResult ResultOf(TMsgDlgBtn button);

protected:
    virtual TModalResult Show(const DialogBox& box) = 0;
};

// Message boxes and the print dialog on the screen.
class ScreenDialogs : public DialogService {
public:
    bool ExecutePrintDialog(QPrinter* printer, bool offerPageRange) override;
    void Beep() override;

protected:
    TModalResult Show(const DialogBox& box) override;
};

// Records every box and answers from a queue, without showing anything.
class ScriptedDialogs : public DialogService {
public:
    struct Record : DialogBox {
        TModalResult answer = mrNone;
    };

    // Queues the answer for the next box that offers a choice. A box with a
    // single button answers with it and leaves the queue alone.
    void Answer(TModalResult answer) { answers_.push_back(answer); }
    // The answer when the queue is empty; mrNone means the box's default
    // button (its first).
    void SetDefaultAnswer(TModalResult answer) { defaultAnswer_ = answer; }
    // On: each box holds a nested event loop while it is up, as a modal box
    // on the screen does, and answers once the events already waiting have
    // been handled.
    void SetModalLoop(bool on) { modalLoop_ = on; }

    const std::vector<Record>& Boxes() const { return boxes_; }
    std::vector<QString> Texts() const;
    int Beeps() const { return beeps_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    void Clear();

    bool ExecutePrintDialog(QPrinter* printer, bool offerPageRange) override;
    void Beep() override { ++beeps_; }

protected:
    TModalResult Show(const DialogBox& box) override;

private:
    std::vector<Record> boxes_;
    std::deque<TModalResult> answers_;
    TModalResult defaultAnswer_ = mrNone;
    int beeps_ = 0;
    bool modalLoop_ = false;
};

// The installed service; the screen service unless replaced.
DialogService& Dialogs();
// Installs a service; nullptr restores the screen service.
void SetDialogService(std::unique_ptr<DialogService> service);
// Installs a fresh scripted service and returns it (tests).
ScriptedDialogs& InstallScriptedDialogs();

// Short calls for the most used boxes, through the installed service.
void ShowMessage(const QString& text);
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        const QString& caption = QString());
void MessageBeep();
