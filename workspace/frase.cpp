/*
 * Holds the phrase picker window and the insertion routine that both it and the conclusions window
 * use. InsertIntoReport first puts the text on the clipboard and then, when the main window
 * exists, has its editor paste it. The picker passes it the current phrase on a double click or on
 * Enter.
 */
#include "workspace/frase.h"

#include "database/DM.h"
#include "platform/ui/Clipboard.h"
#include "workspace/Main.h"

TForm1* Form1 = nullptr;

namespace {

constexpr QChar kEnter(13);
constexpr QChar kEscape(27);

// A new font is built on each call, so each title column gets its own copy.
QFont boldTitleFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

} // namespace

void InsertIntoReport(const QString& text) {
    // A failure to write the clipboard ends the insertion before the paste.
    Clipboard().SetAsText(text);
    // Without a main window, the text is left on the clipboard and nothing is pasted.
    if (MainForm)
        MainForm->Editor->PasteFromClipboard();
}

TForm1::TForm1(QWidget* parent) : TForm(parent) {
    setupUi(this);
    // Only the system menu and its close box; above the other windows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    move(293, 72);

    BindDataControls(this);
    DBGrid1->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                         dgRowSelect, dgAlwaysShowSelection, dgCancelOnExit});
    TColumn phrase;
    phrase.FieldName = QStringLiteral("Frase");
    phrase.Title = QStringLiteral("Frase");
    phrase.Width = 350;
    phrase.TitleAlignment = Qt::AlignCenter;
    phrase.TitleFont = boldTitleFont();
    TColumn remark;
    remark.FieldName = QStringLiteral("Outros");
    remark.Title = QStringLiteral("Observações");
    remark.Width = 370;
    remark.TitleAlignment = Qt::AlignLeft;
    remark.TitleFont = boldTitleFont();
    DBGrid1->SetColumns({phrase, remark});
    DBGrid1->OnDblClick = [this](QObject* sender) { DBGrid1DblClick(sender); };
    DBGrid1->OnKeyPress = [this](QObject* sender, QChar& key) { DBGrid1KeyPress(sender, key); };
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

// With no data module, an empty text is inserted, and it still replaces the clipboard.
void TForm1::DBGrid1DblClick(QObject*) {
    // The picker keeps the focus, so the next phrase can follow at once.
    InsertIntoReport(DataModule1 ? DataModule1->TableFraseFrase->AsString() : QString());
}

void TForm1::DBGrid1KeyPress(QObject* sender, QChar& key) {
    // Any other key passes through unchanged, so the grid keeps its own navigation keys.
    if (key == kEnter)
        DBGrid1DblClick(sender);
    else if (key == kEscape)
        close();
}
