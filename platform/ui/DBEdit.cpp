/*
 * Binds a QLineEdit to one field: showField copies the field's text into the box, the textEdited
 * handler applies the letter case and marks the text modified, and UpdateRecord writes the box
 * back through writeField. Key presses run inside Guarded through handleKey, which rejects
 * characters the field's type refuses and calls startEdit before QLineEdit changes the text. The
 * entered_ flag follows the focus: focusInEvent raises it and shows the edit text, and
 * focusOutEvent writes the record, clears it and shows the display text; both ignore focus moves
 * to other windows or popups. While showing_ is raised by the code setting text itself, the
 * textEdited handler does nothing.
 */
#include "platform/ui/DBEdit.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

// With no field bound every character passes. For an ftInteger field '7' and '-' pass but '.'
// fails; an ftFloat field also takes the current DecimalSeparator, 'e' and 'E'. Only single
// characters are checked, so a sign or exponent in the wrong place still passes.
bool IsValidFieldChar(const TField* field, QChar ch) {
    if (!field)
        return true;
    const bool digitOrSign = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
                             ch == QLatin1Char('+') || ch == QLatin1Char('-');
    switch (field->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return digitOrSign;
    case TFieldType::ftFloat:
        return digitOrSign || ch == FormatSettings().DecimalSeparator || ch == QLatin1Char('e') ||
               ch == QLatin1Char('E');
    default:
        return true;
    }
}

// Matching Qt's standard key sequences makes the platform's own bindings count as edits; plain
// Backspace and Delete are also caught by key code.
bool IsEditingKey(const QKeyEvent* event) {
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Delete,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::Undo,
        QKeySequence::Redo,
    };
    for (QKeySequence::StandardKey key : editing)
        if (event->matches(key))
            return true;
    return event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
}

// Plain keys, Alt held together with Ctrl, and keys that carry no text are left untouched and
// return false. An ignored event goes on to the parent widget.
bool IgnoreUnclaimedAltKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier) ||
        event->text().isEmpty())
        return false;
    event->ignore();
    return true;
}

// Typing here means that the event text's first character is printable, a tab or a carriage
// return, the text that Qt gives the Return key.
bool IsMemoEditingKey(const QKeyEvent* event) {
    const QString typed = event->text();
    const bool typing =
        !typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\t') ||
                             typed.at(0) == QLatin1Char('\r'));
    return typing || IsEditingKey(event);
}

// ActiveWindowFocusReason comes from a window being activated or deactivated, and PopupFocusReason
// from a popup or menu opening or closing.
bool IsWindowFocusChange(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), FieldControl(this) {
    // The handler cases the text before it sets modified_, so the flag covers the text in its
    // final case.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (showing_)
            return;
        applyCharCase();
        modified_ = true;
    });
    // The box shows the field before it first gets the focus.
    showField();
}

TDBEdit::~TDBEdit() = default;

// Out of focus the box shows the field's DisplayText; in focus, and for dates at all times, it
// shows Text. A string field with a positive Size limits input to that many characters; any other
// field gets 32767, QLineEdit's own default.
void TDBEdit::showField() {
    TField* field = Field();
    QString shown;
    // A date keeps its four-digit year in the box: two digits would hide
    // the century that a store keeps.
    const bool date = field && (field->DataType() == TFieldType::ftDate ||
                                field->DataType() == TFieldType::ftDateTime);
    if (field)
        shown = entered_ || date ? field->Text() : field->DisplayText();
    const bool text = field && field->DataType() == TFieldType::ftString && field->Size() > 0;
    const int maximum = text ? field->Size() : 32767;
    if (maxLength() != maximum) // setting it again would drop the selection
        setMaxLength(maximum);
    // The rollback lowers showing_ again when the method returns, so only the setText below runs
    // with it raised.
    QScopedValueRollback<bool> guard(showing_, true);
    if (QLineEdit::text() != shown) {
        setText(shown);
        // A text set anew shows from its start, so a long value reads from
        // its first word, unless the user is typing in it.
        if (!entered_)
            setCursorPosition(0);
    }
    // After redisplay the box matches the field, so nothing typed is pending.
    modified_ = false;
    // Numbers stand to the right while the edit is not being typed in.
    Qt::Alignment horizontal = field && !entered_ ? field->Alignment() : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignVCenter);
    updateReadOnly();
}

// Each character is cased on its own: with ecUpperCase, "abC" becomes "ABC". Because setText moves
// the cursor to the end, the position taken before it is put back afterwards.
void TDBEdit::applyCharCase() {
    if (charCase_ == TEditCharCase::ecNormal)
        return;
    const QString typed = text();
    QString cased = typed;
    for (QChar& ch : cased)
        ch = charCase_ == TEditCharCase::ecUpperCase ? ch.toUpper() : ch.toLower();
    // Leaving text that is already cased alone avoids a setText, which would move the cursor and
    // clear QLineEdit's undo history.
    if (cased == typed)
        return;
    const int position = cursorPosition();
    QScopedValueRollback<bool> guard(showing_, true);
    setText(cased);
    setCursorPosition(position);
}

void TDBEdit::UpdateRecord() {
    // The box's whole text goes to the field's SetText by way of writeField.
    writeField([this](TField& field) { field.SetText(text()); });
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
    // Any exception thrown while handling the key is caught by Guarded rather than escaping into
    // Qt's event loop.
    Guarded([&] { handleKey(event); });
}

void TDBEdit::handleKey(QKeyEvent* event) {
    const int key = event->key();
    // When resetOnEscape reports that it took the key, the text is selected and the key goes no
    // further.
    if (resetOnEscape(event)) {
        selectAll();
        return;
    }
    if (IgnoreUnclaimedAltKey(event))
        return;
    // Enter writes the record first. On failure the text is selected and the exception rethrown to
    // Guarded; on success it is selected and the key still goes to QLineEdit's own handling.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        try {
            UpdateRecord();
        } catch (...) {
            selectAll();
            throw;
        }
        selectAll();
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    // A command key (Ctrl+A) is no typing, whatever text the event carries.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool printable = !command && !typed.isEmpty() && typed.at(0).isPrint();
    // A single refused character rejects the whole event: the beep sounds and the event is
    // accepted, so neither the box nor its parent acts on it.
    if (printable) {
        for (QChar ch : typed)
            if (!IsValidFieldChar(Field(), ch)) {
                MessageBeep();
                event->accept();
                return;
            }
    }
    // startEdit runs before QLineEdit applies the change, so the data source is asked for an edit
    // before the text differs from the field.
    if (printable || IsEditingKey(event))
        startEdit();
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // When entered_ is already set the focus is returning from another window or a popup, so the
    // edit text is not shown again and OnEnter is not called.
    if (entered_)
        return;
    entered_ = true;
    // With entered_ raised, showField shows the edit text and aligns it to the left.
    showField();
    Guarded([this] {
        if (OnEnter)
            OnEnter(this);
    });
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Focus lost to another window or a popup keeps the edit entered, and so does a second
    // focus-out once entered_ is already false.
    if (IsWindowFocusChange(event->reason()) || !entered_)
        return;
    // When updateRecordOnExit returns false, entered_ stays raised and the edit text stays in the
    // box.
    if (!updateRecordOnExit(event))
        return;
    entered_ = false;
    showField();
    // The display text, likely wider than the edit text, is shown from its first character.
    setCursorPosition(0);
    Guarded([this] {
        if (OnExit)
            OnExit(this);
    });
}
