/*
 * Tests the clipboard wrapper over the system clipboard and the held clipboard that can be swapped
 * in with `SetClipboard`. The fixture first puts both plain text and HTML on the system clipboard,
 * so the tests can see whether those earlier formats are replaced or kept.
 */
#include "UiFixture.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QMimeData>

namespace {

class ClipboardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* before = new QMimeData;
        before->setText(QStringLiteral("antes"));
        before->setHtml(QStringLiteral("<i>antes</i>"));
        QApplication::clipboard()->setMimeData(before);
    }
    void TearDown() override {
        SetClipboard(nullptr);
        UiTest::TearDown();
    }
};

// Writing text leaves only `text/plain` on the clipboard, dropping the HTML, even when the text is
// empty.
TEST_F(ClipboardTest, WrittenTextReplacesEveryFormatItHeld) {
    for (const QString& text : {QStringLiteral("Sem derrame pericárdico.\nFim"), QString()}) {
        Clipboard().SetAsText(text);
        const QMimeData* held = QApplication::clipboard()->mimeData();
        EXPECT_EQ(held->formats(), QStringList{QStringLiteral("text/plain")});
        EXPECT_EQ(held->text(), text);
        EXPECT_EQ(Clipboard().AsText(), text);
    }
}

TEST_F(ClipboardTest, AHeldClipboardFailsAndKeepsWhatItHeld) {
    // A held clipboard refuses writes with "Cannot open clipboard" and reads as empty. Swapping
    // back to the system clipboard shows that its text and HTML were untouched.
    SetClipboard(std::make_unique<HeldClipboard>());
    try {
        Clipboard().SetAsText(QStringLiteral("frase"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Cannot open clipboard"));
    }
    EXPECT_EQ(Clipboard().AsText(), QString());
    SetClipboard(nullptr);
    EXPECT_EQ(Clipboard().AsText(), QStringLiteral("antes"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasHtml());
}

} // namespace
