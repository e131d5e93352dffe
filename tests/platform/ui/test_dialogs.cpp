#include "UiFixture.h"

#include "platform/ui/PrintSetupDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>

namespace {

using Buttons = std::vector<TMsgDlgBtn>;

class DialogsTest : public UiTest {};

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

TEST_F(DialogsTest, ButtonCaptions) {
    EXPECT_EQ(DialogService::ButtonCaption(mbYes), QStringLiteral("&Yes"));
    EXPECT_EQ(DialogService::ButtonCaption(mbNo), QStringLiteral("&No"));
    EXPECT_EQ(DialogService::ButtonCaption(mbOK), QStringLiteral("OK"));
    EXPECT_EQ(DialogService::ButtonCaption(mbCancel), QStringLiteral("Cancel"));
}

TEST_F(DialogsTest, ChoicesAnswerFromTheQueueThenTheDefault) {
    dialogs->Answer(mrNo);
    dialogs->Answer(mrCancel);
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

    EXPECT_EQ(dialogs->Texts(), (std::vector<QString>{"1", "2", "3", "4", "5", "6", "", ""}));
    std::vector<TModalResult> answers;
    for (const auto& box : dialogs->Boxes())
        answers.push_back(box.answer);
    EXPECT_EQ(answers, (std::vector<TModalResult>{mrNo, mrOk, mrCancel, mrYes, mrOk, mrCancel,
                                                  mrCancel, mrOk}));
    EXPECT_EQ(dialogs->Boxes().back().kind, DialogKind::PrintDialog);
}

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
    EXPECT_EQ(DialogService::DisplayText(QStringLiteral("a\r\nb\nc")), QStringLiteral("a\nb\nc"));
}

// The screen service, driven by a click on the box it puts up.
class ScreenDialogsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SetDialogService(nullptr);
    }

    // Runs `inspect` on the first message box that opens, then clicks the
    // button captioned `press`.
    void answerNextBox(std::function<void(QMessageBox*)> inspect, const QString& press) {
        auto* poll = new QTimer(app.get());
        QObject::connect(poll, &QTimer::timeout, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            inspect(box);
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press)
                    button->click();
        });
        poll->start(0);
    }

    static QStringList captions(QMessageBox* box) {
        QStringList texts;
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        texts.sort();
        return texts;
    }
};

TEST_F(ScreenDialogsTest, QuestionBoxReturnsThePressedButton) {
    for (const char* press : {"&No", "&Yes"}) {
        answerNextBox(
            [](QMessageBox* box) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm"));
                EXPECT_EQ(box->text(), QStringLiteral("Deseja sobrepôr o modelo seleccionado ?"));
                EXPECT_EQ(box->icon(), QMessageBox::Question);
                EXPECT_EQ(captions(box), (QStringList{"&No", "&Yes"}));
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
        for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
            EXPECT_TRUE(qobject_cast<QSpinBox*>(edit->parentWidget()) ||
                        qobject_cast<QComboBox*>(edit->parentWidget()))
                << edit->objectName().toStdString();
        modal->reject();
    });
    poll->start(0);
    QPrinter printer;
    printer.setCopyCount(3);
    EXPECT_FALSE(Dialogs().ExecutePrintDialog(&printer));
    EXPECT_TRUE(inspected);
    EXPECT_EQ(printer.copyCount(), 3);
    delete poll;
}

} // namespace
