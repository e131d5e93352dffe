#pragma once

#include "platform/ui/FieldControl.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QTextEdit>
#include <functional>
#include <optional>

class QTextCharFormat;
class QTextCursor;

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// The style members set on a font, and a font with exactly those members.
TFontStyles FontStyles(const QFont& font);
void SetFontStyles(QFont& font, TFontStyles styles);

// Character sets are kept for the record only; Qt picks glyphs by Unicode.
using TFontCharset = int;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;

class TDBRichEdit;

// The character attributes of a rich edit's selection, or of the text typed
// next at the caret when nothing is selected. Reading takes the character
// before the caret (the selection's last one); a change applies to the whole
// selection as one undo step.
class TTextAttributes {
public:
    explicit TTextAttributes(TDBRichEdit* edit) : edit_(edit) {}

    // An invalid colour is the automatic text colour: no colour of its own.
    QColor Color() const;
    void SetColor(const QColor& color);
    QString Name() const;
    void SetName(const QString& name);
    TFontCharset Charset() const;
    void SetCharset(TFontCharset charset);
    TFontStyles Style() const;
    void SetStyle(TFontStyles style);
    // Whole points.
    int Size() const;
    void SetSize(int points);
    // Pixels at the screen's resolution.
    int Height() const;
    void SetHeight(int pixels);

    // Colour, face name, character set, style (each member on or off as in
    // the font) and size (a pixel height converted to whole points); the pitch
    // is left alone.
    void Assign(const QFont& font, const QColor& color = QColor(),
                TFontCharset charset = ANSI_CHARSET);

private:
    QTextCharFormat format() const;
    QFont font() const;
    void change(const std::function<void(QTextCharFormat&)>& edit);

    TDBRichEdit* edit_;
};

// A rich-text editor of a memo field. It reads the field as Rich Text Format
// (content that is not RTF shows as plain text in the control's font) and
// follows the current row. It takes changes only while the row is being
// edited or inserted; each key that would change the text, and each cut and
// paste, first asks the data source for an edit. A change made in it is
// written into the field as RTF when the row is posted (or the focus
// leaves); a field not changed here is never rewritten. Escape drops the
// change as one step that can be undone. Tab types a tab character unless
// tabChangesFocus is set; then Tab and Ctrl+Tab move the focus on.
class TDBRichEdit : public QTextEdit, public FieldControl {
    Q_OBJECT
public:
    explicit TDBRichEdit(QWidget* parent = nullptr);
    ~TDBRichEdit() override;

    // The background.
    QColor Color() const { return PaletteColor(this, QPalette::Base); }
    void SetColor(const QColor& color) { SetPaletteColor(this, QPalette::Base, color); }
    // The text without formatting, paragraphs joined by "\n".
    QString Text() const;

    TTextAttributes SelAttributes() { return TTextAttributes(this); }
    int SelStart() const;
    // Puts the caret there, with nothing selected.
    void SetSelStart(int position);
    int SelLength() const;
    // Selects that many characters from SelStart.
    void SetSelLength(int length);
    // The selected text without formatting, paragraphs joined by "\n".
    QString SelText() const;

    // The clipboard's plain text replaces the selection, after asking the
    // data source for an edit; nothing happens unless the row is then being
    // edited or inserted. Errors (a refused edit) pass to the caller.
    void PasteFromClipboard();
    void CutToClipboard();

    // Writes the content into the field as RTF when it was changed here.
    void UpdateRecord() override;
    void Reset() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    friend class TTextAttributes;

    struct Selection {
        int anchor = 0;
        int position = 0;
    };
    static Selection selectionOf(const QTextCursor& cursor);

    void handleKey(QKeyEvent* event);
    // Moves the focus on a Tab or Ctrl+Tab where Tab changes the focus.
    bool moveFocusOnTab(QKeyEvent* event);
    void showField() override;
    // Reads the field's content into the document: as one step that can be
    // undone, or afresh with no undo history (another row, another value).
    void readField(const QString& stored, bool asUndoStep);
    // Adds to the edit block being recorded the selection to show after it is
    // undone or redone; the document alone would leave a bare caret.
    void recordSelection(Selection beforeStep, Selection afterStep);
    void selectAfterUndo(Selection selection);
    void applySelectionAfterUndo();
    void applyReadOnly(bool readOnly) override { SetTextEditReadOnly(this, readOnly); }
    void selectAllText() override { selectAll(); }
    int screenDpi() const;

    // The field's content the document was last read from.
    QString shown_;
    // Changed since it was read, counted as a change or not (read-only changes
    // of attributes are shown, never stored).
    bool changed_ = false;
    std::optional<Selection> selectionAfterUndo_;
};
