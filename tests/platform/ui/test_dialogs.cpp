/*
 * Tests the program's message boxes and print dialog in two ways. DialogsTest runs against the
 * scripted service in `dialogs`, which records each box's kind, caption, text, buttons, icon and
 * answer, and answers choices from a queue and then from a default. ScreenDialogsTest clears the
 * service so real windows open. Because each dialog call blocks until its window closes, a
 * zero-interval timer is armed first; it finds the active modal widget, checks it and then clicks
 * or rejects it. The page-range test needs root to start a private CUPS scheduler, and skips
 * without it.
 */
#include "UiFixture.h"

#include "platform/ui/PrintSetupDialog.h"
#include "support/PrivateCups.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <unistd.h>

namespace {

using Buttons = std::vector<TMsgDlgBtn>;

class DialogsTest : public UiTest {};

// One table row: a lambda that opens exactly one box, and the kind, caption, text, buttons and
// icon the recorded box must show.
struct BoxCase {
    const char* name;
    std::function<void()> open;
    DialogKind kind;
    const char* caption;
    const char* text;
    Buttons buttons;
    DialogIcon icon;
};

TEST_F(DialogsTest, EachBoxHasItsCaptionButtonsAndIcon) {
    const BoxCase cases[] = {
        {"message",
         [] { ShowMessage(QStringLiteral("ATENÇÃO: este EXAME não pode ser alterado!")); },
         DialogKind::Message,
         "Ulmaro",
         "ATENÇÃO: este EXAME não pode ser alterado!",
         {mbOK},
         DialogIcon::None},
        {"question",
         [] {
             // The buttons are passed as No, Yes, yet the row expects Yes, No, so the recorded
             // order does not follow the order given.
             MessageDlg(QStringLiteral("Deseja sobrepôr o modelo seleccionado ?"), mtConfirmation,
                        {mbNo, mbYes});
         },
         DialogKind::MessageDlg,
         "Confirm",
         "Deseja sobrepôr o modelo seleccionado ?",
         {mbYes, mbNo},
         DialogIcon::Question},
        {"warning",
         [] { MessageDlg(QStringLiteral("w"), mtWarning, {mbOK}); },
         DialogKind::MessageDlg,
         "Warning",
         "w",
         {mbOK},
         DialogIcon::Warning},
        {"error",
         [] { MessageDlg(QStringLiteral("e"), mtError, {mbOK}); },
         DialogKind::MessageDlg,
         "Error",
         "e",
         {mbOK},
         DialogIcon::Stop},
        {"information",
         [] {
             MessageDlg(QStringLiteral("i"), mtInformation, {mbOK, mbCancel});
         },
         DialogKind::MessageDlg,
         "Information",
         "i",
         {mbOK, mbCancel},
         DialogIcon::Information},
        {"own caption",
         [] {
             // A caption given here replaces "Confirm", the caption mtConfirmation gets in the
             // "question" row.
             MessageDlg(QStringLiteral("c"), mtConfirmation, {mbYes, mbNo}, QStringLiteral("Sair"));
         },
         DialogKind::MessageDlg,
         "Sair",
         "c",
         {mbYes, mbNo},
         DialogIcon::Question},
        {"error box",
         [] { Dialogs().ShowError(QStringLiteral("Dataset not in edit or insert mode")); },
         DialogKind::Error,
         "Ulmaro",
         "Dataset not in edit or insert mode",
         {mbOK},
         DialogIcon::Stop},
        {"start-up failure",
         [] { Dialogs().ShowApplicationError(QStringLiteral("no alias")); },
         DialogKind::ApplicationError,
         "Application Error",
         "no alias",
         {mbOK},
         DialogIcon::Stop},
        {"delete question",
         [] { Dialogs().Confirm(QStringLiteral("Delete record?")); },
         DialogKind::Confirm,
         "Confirm",
         "Delete record?",
         {mbOK, mbCancel},
         DialogIcon::Question},
    };
    for (const BoxCase& c : cases) {
        // Cleared on each pass so the box just opened is the only record, at front().
        dialogs->Clear();
        c.open();
        ASSERT_EQ(dialogs->Boxes().size(), 1u) << c.name;
        const ScriptedDialogs::Record& box = dialogs->Boxes().front();
        EXPECT_EQ(box.kind, c.kind) << c.name;
        EXPECT_EQ(box.caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(box.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(box.buttons, c.buttons) << c.name;
        EXPECT_EQ(box.icon, c.icon) << c.name;
    }
}

// Yes and No carry an ampersand accelerator, while OK and Cancel do not. The screen tests click
// buttons by exactly these strings.
TEST_F(DialogsTest, ButtonCaptions) {
    EXPECT_EQ(DialogService::ButtonCaption(mbYes), QStringLiteral("&Yes"));
    EXPECT_EQ(DialogService::ButtonCaption(mbNo), QStringLiteral("&No"));
    EXPECT_EQ(DialogService::ButtonCaption(mbOK), QStringLiteral("OK"));
    EXPECT_EQ(DialogService::ButtonCaption(mbCancel), QStringLiteral("Cancel"));
}

TEST_F(DialogsTest, ChoicesAnswerFromTheQueueThenTheDefault) {
    dialogs->Answer(mrNo);
    dialogs->Answer(mrCancel);
    // Trace: the queue holds No, Cancel. Box 1 takes No. Box 2 has one button and answers Ok
    // without touching the queue. Box 3 takes Cancel, so Confirm is false. With the queue empty,
    // box 4 answers its first button, Yes, and box 5 answers Ok. After the default is set to
    // Cancel, boxes 6 and 7 answer Cancel. Box 8, a print dialog, takes the queued Ok.
    EXPECT_EQ(MessageDlg(QStringLiteral("1"), mtConfirmation, {mbYes, mbNo}), mrNo);
    // A single-button box does not take a queued answer.
    ShowMessage(QStringLiteral("2"));
    EXPECT_FALSE(Dialogs().Confirm(QStringLiteral("3")));
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);
    // Unscripted: the box's default (first) button, then the set default.
    EXPECT_EQ(MessageDlg(QStringLiteral("4"), mtConfirmation, {mbYes, mbNo}), mrYes);
    EXPECT_TRUE(Dialogs().Confirm(QStringLiteral("5")));
    dialogs->SetDefaultAnswer(mrCancel);
    EXPECT_FALSE(Dialogs().Confirm(QStringLiteral("6")));
    QPrinter printer;
    EXPECT_FALSE(Dialogs().ExecutePrintDialog(&printer));
    dialogs->Answer(mrOk);
    EXPECT_TRUE(Dialogs().ExecutePrintDialog(&printer));

    // Print dialogs are recorded with empty text, hence the two trailing empty strings.
    EXPECT_EQ(dialogs->Texts(), (std::vector<QString>{"1", "2", "3", "4", "5", "6", "", ""}));
    std::vector<TModalResult> answers;
    for (const auto& box : dialogs->Boxes())
        answers.push_back(box.answer);
    EXPECT_EQ(answers, (std::vector<TModalResult>{mrNo, mrOk, mrCancel, mrYes, mrOk, mrCancel,
                                                  mrCancel, mrOk}));
    EXPECT_EQ(dialogs->Boxes().back().kind, DialogKind::PrintDialog);
}

// A beep is only counted. It adds no box to the record.
TEST_F(DialogsTest, BeepsAreCounted) {
    MessageBeep();
    Dialogs().Beep();
    EXPECT_EQ(dialogs->Beeps(), 2);
    EXPECT_TRUE(dialogs->Boxes().empty());
}

TEST_F(DialogsTest, CarriageReturnsShowAsLineBreaks) {
    const QString text = QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« TableEco »»");
    EXPECT_EQ(DialogService::DisplayText(text),
              QStringLiteral("ATENÇÃO:\n\nErro ao abrir «« TableEco »»"));
    // Each lone \r becomes \n, so "\r\r" gives two breaks. A "\r\n" pair becomes one \n rather
    // than two.
    EXPECT_EQ(DialogService::DisplayText(QStringLiteral("a\r\nb\nc")), QStringLiteral("a\nb\nc"));
}

// The screen service, driven by a click on the box it puts up.
class ScreenDialogsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // This comes after the base set-up, so from here MessageDlg and the service calls put up
        // real windows, not scripted records.
        SetDialogService(nullptr);
    }

    // Runs `inspect` on the first message box that opens, then clicks the
    // button captioned `press`.
    void answerNextBox(std::function<void(QMessageBox*)> inspect, const QString& press) {
        // Parented to the application so it outlives this call. An interval of 0 makes it fire on
        // each pass of the event loop, including the nested loop the modal box runs. It must be
        // armed before the blocking dialog call.
        auto* poll = new QTimer(app.get());
        QObject::connect(poll, &QTimer::timeout, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Either no modal box is up yet or it is not shown yet, so the timer waits for a later
            // pass.
            if (!box || !box->isVisible())
                return;
            // Stopped and scheduled for deletion at once, so one timer handles exactly one box.
            poll->stop();
            poll->deleteLater();
            inspect(box);
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press)
                    button->click();
        });
        poll->start(0);
    }

    // Sorted, so the checks do not depend on the order the style lays the buttons out.
    static QStringList captions(QMessageBox* box) {
        QStringList texts;
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        texts.sort();
        return texts;
    }
};

TEST_F(ScreenDialogsTest, QuestionBoxReturnsThePressedButton) {
    // Each pass arms a fresh poll before MessageDlg blocks. The first pass presses No, the second
    // Yes.
    for (const char* press : {"&No", "&Yes"}) {
        answerNextBox(
            [](QMessageBox* box) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
                EXPECT_EQ(box->text(), QStringLiteral("Deseja sobrepôr o modelo seleccionado ?"));
                EXPECT_EQ(box->icon(), QMessageBox::Question);
                EXPECT_EQ(captions(box), (QStringList{"&No", "&Yes"}));
                // The first button given becomes the default, and No becomes the escape button.
                EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&Yes"));
                EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("&No"));
            },
            QString::fromLatin1(press));
        TModalResult result = MessageDlg(QStringLiteral("Deseja sobrepôr o modelo seleccionado ?"),
                                         mtConfirmation, {mbYes, mbNo});
        EXPECT_EQ(result, QByteArray(press) == "&No" ? mrNo : mrYes);
    }
}

TEST_F(ScreenDialogsTest, PlainBoxShowsCarriageReturnsAsLineBreaks) {
    answerNextBox(
        [](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Ulmaro"));
            EXPECT_EQ(box->text(), QStringLiteral("ATENÇÃO:\n\nErro ao abrir «« x »»"));
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            EXPECT_EQ(captions(box), QStringList{"OK"});
        },
        QStringLiteral("OK"));
    ShowMessage(QStringLiteral("ATENÇÃO:\r\rErro ao abrir «« x »»"));
}

TEST_F(ScreenDialogsTest, DeleteQuestionAndErrorBox) {
    answerNextBox(
        [](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
            EXPECT_EQ(captions(box), (QStringList{"Cancel", "OK"}));
        },
        QStringLiteral("Cancel"));
    EXPECT_FALSE(Dialogs().Confirm(QStringLiteral("Delete record?")));
    answerNextBox(
        [](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Application Error"));
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
        },
        QStringLiteral("OK"));
    Dialogs().ShowApplicationError(QStringLiteral("x"));
}

TEST_F(ScreenDialogsTest, PrintDialogOffersNoRangeSelectionOrFile) {
    bool inspected = false;
    auto* poll = new QTimer(app.get());
    // This poll captures `inspected` by reference and never deletes itself. It is deleted at the
    // end of the test, after the dialog has returned.
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        poll->stop();
        inspected = true;
        EXPECT_NE(qobject_cast<TPrintSetupDialog*>(modal), nullptr);
        // Copies are the one number to type; no file name, no range.
        QStringList numbers;
        for (QSpinBox* spin : modal->findChildren<QSpinBox*>())
            numbers << spin->objectName();
        EXPECT_EQ(numbers, QStringList{QStringLiteral("Copies")});
        EXPECT_TRUE(modal->findChildren<QCheckBox*>().isEmpty());
        // Any line edit must belong to a spin box or combo box. A free-standing one would be a
        // file-name field.
        for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
            EXPECT_TRUE(qobject_cast<QSpinBox*>(edit->parentWidget()) ||
                        qobject_cast<QComboBox*>(edit->parentWidget()))
                << edit->objectName().toStdString();
        // Rejecting makes ExecutePrintDialog return false.
        modal->reject();
    });
    poll->start(0);
    QPrinter printer;
    printer.setCopyCount(3);
    EXPECT_FALSE(Dialogs().ExecutePrintDialog(&printer));
    EXPECT_TRUE(inspected);
    // A rejected dialog leaves the printer's copy count of 3 as it was.
    EXPECT_EQ(printer.copyCount(), 3);
    delete poll;
}

// Where the page range is offered, it reads the printer's range and gives it
// back in order: all pages, or from one page to another.
TEST_F(ScreenDialogsTest, ThePageRangeWhereOfferedKeepsThePrintersRangeInOrder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a private CUPS scheduler with a cups-pdf queue needs root";
    PrivateCups cups(true);
    ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
    QPrinter printer;
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(3, 5);
    {
        // With the third argument true, the dialog shows the page-range controls that the plain
        // dialog at the end of the test lacks.
        TPrintSetupDialog dialog(&printer, nullptr, true);
        auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("AllPages"));
        auto* some = dialog.findChild<QRadioButton*>(QStringLiteral("SomePages"));
        auto* from = dialog.findChild<QSpinBox*>(QStringLiteral("FromPage"));
        auto* to = dialog.findChild<QSpinBox*>(QStringLiteral("ToPage"));
        ASSERT_TRUE(all && some && from && to);
        EXPECT_TRUE(some->isChecked());
        EXPECT_EQ(from->value(), 3);
        EXPECT_EQ(to->value(), 5);
        // A first page past the last moves the last along, and back.
        from->setFocus();
        // Typing 7 into From while To is 5 raises To to 7. Typing 6 into To then lowers From to 6,
        // so the range ends as 6 to 6.
        from->selectAll();
        QTest::keyClicks(from, QStringLiteral("7"));
        EXPECT_EQ(to->value(), 7);
        to->setFocus();
        to->selectAll();
        QTest::keyClicks(to, QStringLiteral("6"));
        EXPECT_EQ(from->value(), 6);
        // OK writes the range back to the printer, and the scope end destroys the dialog before
        // the printer is checked.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkButton")),
                          Qt::LeftButton);
    }
    EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
    EXPECT_EQ(printer.fromPage(), 6);
    EXPECT_EQ(printer.toPage(), 6);
    {
        TPrintSetupDialog dialog(&printer, nullptr, true);
        auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("AllPages"));
        // Choosing all pages disables the from/to spin boxes.
        QTest::mouseClick(all, Qt::LeftButton);
        EXPECT_FALSE(dialog.findChild<QSpinBox*>(QStringLiteral("FromPage"))->isEnabled());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkButton")),
                          Qt::LeftButton);
    }
    EXPECT_EQ(printer.printRange(), QPrinter::AllPages);
    // Without the offer there is no range to set.
    TPrintSetupDialog plain(&printer);
    EXPECT_EQ(plain.findChild<QGroupBox*>(QStringLiteral("PageRange")), nullptr);
}

} // namespace
