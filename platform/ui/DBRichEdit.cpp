/*
 * Implements a rich-text field control on QTextEdit, plus TTextAttributes, which reads and changes
 * the character format at the caret or across the selection. The field's string is read into the
 * document with richtext::ReadInto and written back with richtext::WriteString; shown_ holds the
 * string last read or written, changed_ whether the document differs from it, and modified_
 * whether the field needs writing. Format changes and a Reset each form one undo step that carries
 * an extra undo item, which puts the selection back after undo or redo through a queued call or
 * right after the next key. Pasting and dropping take plain text only.
 */
#include "platform/ui/DBRichEdit.h"

#include "platform/richtext/RichText.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/Guard.h"

#include <QAbstractUndoItem>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The character set has no place in a Qt format; it rides along unused.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;

// selectedText marks paragraph and line breaks with Unicode separators; both become plain line
// feeds.
QString withLineFeeds(QString text) {
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Between points and pixels at the screen's resolution, rounded to the
// nearest whole: font sizes here are whole numbers of either.
int scaled(int value, int numerator, int denominator) {
    // At 96 dpi, 12 pixels become 12 * 72 / 96 = 9 points, and 10 points become 13.33, rounded to
    // 13 pixels.
    return qRound(double(value) * numerator / denominator);
}

// An invalid colour removes the foreground, so the run falls back to the automatic colour.
void setColor(QTextCharFormat& format, const QColor& color) {
    if (color.isValid())
        format.setForeground(color);
    else
        format.clearForeground();
}

// All four flags are written on each call, so a style replaces the run's old one rather than
// adding to it.
void setStyle(QTextCharFormat& format, TFontStyles style) {
    format.setFontWeight(style.testFlag(fsBold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.testFlag(fsItalic));
    format.setFontUnderline(style.testFlag(fsUnderline));
    format.setFontStrikeOut(style.testFlag(fsStrikeOut));
}

void setSize(QTextCharFormat& format, int points) {
    // A pixel size left from an earlier format would compete with the new point size, so it is
    // removed first.
    format.clearProperty(QTextFormat::FontPixelSize);
    format.setFontPointSize(points);
}

// A step of the document's undo history that only calls back.
class UndoCallbacks : public QAbstractUndoItem {
public:
    // Carries no text change of its own; the document calls these callbacks when undo or redo
    // steps across this item.
    UndoCallbacks(std::function<void()> onUndo, std::function<void()> onRedo)
        : onUndo_(std::move(onUndo)), onRedo_(std::move(onRedo)) {}
    void undo() override { onUndo_(); }
    void redo() override { onRedo_(); }

private:
    std::function<void()> onUndo_;
    std::function<void()> onRedo_;
};

} // namespace

// Only the four styles bold, italic, underline and strike-out are mapped, in both directions.
TFontStyles FontStyles(const QFont& font) {
    TFontStyles styles;
    styles.setFlag(fsBold, font.bold());
    styles.setFlag(fsItalic, font.italic());
    styles.setFlag(fsUnderline, font.underline());
    styles.setFlag(fsStrikeOut, font.strikeOut());
    return styles;
}

void SetFontStyles(QFont& font, TFontStyles styles) {
    font.setBold(styles.testFlag(fsBold));
    font.setItalic(styles.testFlag(fsItalic));
    font.setUnderline(styles.testFlag(fsUnderline));
    font.setStrikeOut(styles.testFlag(fsStrikeOut));
}

QTextCharFormat TTextAttributes::format() const {
    // A cursor's char format is that of the character before its position, so a selection reports
    // the format at its moving end.
    return edit_->textCursor().charFormat();
}

void TTextAttributes::change(const std::function<void(QTextCharFormat&)>& edit) {
    QTextCursor cursor = edit_->textCursor();
    // Without a selection only the typing format changes: the document is untouched and no undo
    // step is made.
    if (!cursor.hasSelection()) {
        QTextCharFormat typing = cursor.charFormat();
        edit(typing);
        edit_->setCurrentCharFormat(typing);
        return;
    }
    // Fragment by fragment, so that a property can be removed (the automatic
    // colour), which a merge cannot do. The fragments are read first: setting
    // a format splits and joins them under a running iterator.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Run {
        int from, to;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    // Starts at the block holding the selection start and stops at the first block beginning at or
    // after its end; each fragment is clipped to the selection, so a fragment from 0 to 8 under a
    // selection from 5 to 12 gives the run from 5 to 8.
    for (QTextBlock block = edit_->document()->findBlock(start);
         block.isValid() && block.position() < end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                runs.push_back({from, to, fragment.charFormat()});
        }
    }
    QTextCursor part(edit_->document());
    // One edit block makes the whole change a single undo step.
    part.beginEditBlock();
    for (Run& run : runs) {
        edit(run.format);
        part.setPosition(run.from);
        part.setPosition(run.to, QTextCursor::KeepAnchor);
        part.setCharFormat(run.format);
    }
    // Added inside the edit block with the same selection on both sides, so undo and redo both
    // restore the selection that was changed.
    const TDBRichEdit::Selection selection = TDBRichEdit::selectionOf(cursor);
    edit_->recordSelection(selection, selection);
    part.endEditBlock();
}

QFont TTextAttributes::font() const {
    // Properties the format leaves unset come from the document's default font, which the
    // constructor sets to the control's font.
    return format().font().resolve(edit_->document()->defaultFont());
}

QColor TTextAttributes::Color() const {
    const QTextCharFormat f = format();
    // No foreground, or one with no brush, is the automatic colour, reported as an invalid QColor.
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return QColor();
    return f.foreground().color();
}

void TTextAttributes::SetColor(const QColor& color) {
    change([&](QTextCharFormat& f) { setColor(f, color); });
}

QString TTextAttributes::Name() const {
    const QFont f = font();
    return f.families().value(0, f.family());
}

void TTextAttributes::SetName(const QString& name) {
    change([&](QTextCharFormat& f) { f.setFontFamilies({name}); });
}

TFontCharset TTextAttributes::Charset() const {
    const QTextCharFormat f = format();
    // The charset lives only in a custom property; a format without it reports DEFAULT_CHARSET.
    return f.hasProperty(kCharsetProperty) ? f.intProperty(kCharsetProperty) : DEFAULT_CHARSET;
}

void TTextAttributes::SetCharset(TFontCharset charset) {
    change([&](QTextCharFormat& f) { f.setProperty(kCharsetProperty, charset); });
}

TFontStyles TTextAttributes::Style() const {
    return FontStyles(font());
}

void TTextAttributes::SetStyle(TFontStyles style) {
    change([&](QTextCharFormat& f) { setStyle(f, style); });
}

int TTextAttributes::Size() const {
    const QFont f = font();
    // The point size is used when the font has one; otherwise a pixel size of 16 at 96 dpi gives
    // 12 points.
    if (f.pointSizeF() > 0)
        return qRound(f.pointSizeF());
    return scaled(f.pixelSize(), 72, edit_->screenDpi());
}

void TTextAttributes::SetSize(int points) {
    change([&](QTextCharFormat& f) { setSize(f, points); });
}

int TTextAttributes::Height() const {
    // Derived from the rounded Size: 9 points at 96 dpi give 12 pixels.
    return scaled(Size(), edit_->screenDpi(), 72);
}

void TTextAttributes::SetHeight(int pixels) {
    SetSize(scaled(pixels, 72, edit_->screenDpi()));
}

void TTextAttributes::Assign(const QFont& font, const QColor& color, TFontCharset charset) {
    // A pixel size in the given font wins over its point size; all five properties then change in
    // one call, so they form a single undo step.
    const int points = font.pixelSize() > 0 ? scaled(font.pixelSize(), 72, edit_->screenDpi())
                                            : qRound(font.pointSizeF());
    change([&](QTextCharFormat& f) {
        setColor(f, color);
        f.setFontFamilies({font.families().value(0, font.family())});
        f.setProperty(kCharsetProperty, charset);
        setStyle(f, FontStyles(font));
        setSize(f, points);
    });
}

TDBRichEdit::TDBRichEdit(QWidget* parent) : QTextEdit(parent), FieldControl(this) {
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Runs that leave a property unset show, and are written, in the control's font.
    document()->setDefaultFont(font());
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (showing_)
            return;
        // Undone or redone back to the content as read or written: no change.
        changed_ = document()->isModified();
        // Undo or redo back to the content last read or written clears modified_; a change in a
        // read-only control never sets it.
        if (!changed_)
            modified_ = false;
        else if (!isReadOnly())
            modified_ = true;
    });
    showField();
}

TDBRichEdit::~TDBRichEdit() = default;

QString TDBRichEdit::Text() const {
    return richtext::PlainText(*document());
}

int TDBRichEdit::SelStart() const {
    return textCursor().selectionStart();
}

void TDBRichEdit::SetSelStart(int position) {
    QTextCursor cursor = textCursor();
    // A document always ends in a paragraph separator, so the last caret position is
    // characterCount() - 1: for "abc" the range is 0 to 3.
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
}

int TDBRichEdit::SelLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TDBRichEdit::SetSelLength(int length) {
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    // A negative length clamps to the start, leaving an empty selection with the anchor at the
    // start.
    cursor.setPosition(std::clamp(start + length, start, document()->characterCount() - 1),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TDBRichEdit::SelText() const {
    return withLineFeeds(textCursor().selectedText());
}

void TDBRichEdit::PasteFromClipboard() {
    // Pasting and cutting change the text only when startEdit reports the edit started.
    if (startEdit())
        paste();
}

void TDBRichEdit::CutToClipboard() {
    if (startEdit())
        cut();
}

bool TDBRichEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void TDBRichEdit::insertFromMimeData(const QMimeData* source) {
    // A read-only control ignores drops and pastes; other data is inserted as plain text in the
    // format at the caret.
    if (isReadOnly() || !canInsertFromMimeData(source))
        return;
    // Plain text only, in the format at the caret.
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TDBRichEdit::showField() {
    TField* field = Field();
    const QString stored = field ? field->AsString() : QString();
    // The document is read again only when it differs from what was last read or written, so
    // showing the same value again keeps the caret and the undo history.
    if (changed_ || stored != shown_)
        readField(stored, false);
    changed_ = false;
    modified_ = false;
    updateReadOnly();
}

void TDBRichEdit::readField(const QString& stored, bool asUndoStep) {
    QScopedValueRollback<bool> guard(showing_, true);
    // As an undo step the content is replaced in one edit block, so undo brings the old text and
    // selection back; otherwise the history is cleared.
    if (asUndoStep) {
        // The string is read into a separate document and copied in as a fragment, so the
        // replacement goes through the cursor and into the undo history.
        QTextDocument read;
        richtext::ReadInto(&read, stored);
        const Selection before = selectionOf(textCursor());
        QTextCursor all(document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.removeSelectedText(); // an empty fragment would leave the text
        all.insertFragment(QTextDocumentFragment(&read));
        recordSelection(before, Selection());
        all.endEditBlock();
        // The document-wide text option is not part of the fragment, so it is copied from the
        // document just read.
        document()->setDefaultTextOption(read.defaultTextOption());
    } else {
        richtext::ReadInto(document(), stored);
        document()->clearUndoRedoStacks();
    }
    // What undo or redo brings back to this content is no change.
    document()->setModified(false);
    // After reading, the caret is at the start with no selection.
    setTextCursor(QTextCursor(document()));
    shown_ = stored;
}

TDBRichEdit::Selection TDBRichEdit::selectionOf(const QTextCursor& cursor) {
    return {cursor.anchor(), cursor.position()};
}

void TDBRichEdit::recordSelection(Selection beforeStep, Selection afterStep) {
    // The undo items can be called after the widget is gone; the QPointer makes them do nothing
    // then.
    const QPointer<TDBRichEdit> edit(this);
    document()->appendUndoItem(new UndoCallbacks(
        [edit, beforeStep] {
            if (edit)
                edit->selectAfterUndo(beforeStep);
        },
        [edit, afterStep] {
            if (edit)
                edit->selectAfterUndo(afterStep);
        }));
}

void TDBRichEdit::selectAfterUndo(Selection selection) {
    // The document puts a caret of its own once the step is done: the
    // selection follows it, at once after a key, or later after a menu.
    selectionAfterUndo_ = selection;
    // Queued, so that it runs after the document has placed its own caret.
    QMetaObject::invokeMethod(
        this, [this] { applySelectionAfterUndo(); }, Qt::QueuedConnection);
}

void TDBRichEdit::applySelectionAfterUndo() {
    if (!selectionAfterUndo_)
        return;
    // Taken out of the optional, so a pending selection is applied once; both ends are clamped
    // because undo may have left the text shorter.
    const Selection selection = *std::exchange(selectionAfterUndo_, std::nullopt);
    const int last = document()->characterCount() - 1;
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(selection.anchor, 0, last));
    cursor.setPosition(std::clamp(selection.position, 0, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TDBRichEdit::UpdateRecord() {
    writeField([this](TField& field) {
        const QString content = richtext::WriteString(*document());
        // The field takes what the document shows: nothing to read back.
        const QString before = shown_;
        shown_ = content;
        changed_ = false;
        try {
            field.SetAsString(content);
        } catch (...) {
            shown_ = before;
            changed_ = true;
            throw;
        }
        // Reached only when the write succeeded: undo or redo back to this content then counts as
        // no change.
        document()->setModified(false);
    });
}

void TDBRichEdit::Reset() {
    TField* field = Field();
    // Read as an undo step, so the user can undo a reset.
    readField(field ? field->AsString() : QString(), true);
    changed_ = false;
    modified_ = false;
    updateReadOnly();
}

int TDBRichEdit::screenDpi() const {
    // The vertical logical dpi is the resolution used for every conversion between points and
    // pixels.
    return logicalDpiY();
}

bool TDBRichEdit::focusNextPrevChild(bool next) {
    // Tab is a character here, read-only or not.
    if (!tabChangesFocus())
        return false;
    return QTextEdit::focusNextPrevChild(next);
}

void TDBRichEdit::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { handleKey(event); });
}

void TDBRichEdit::handleKey(QKeyEvent* event) {
    // The order counts: Escape and unclaimed Alt keys are handled before a Tab can move the focus,
    // and an edit is started only after those.
    if (resetOnEscape(event))
        return;
    if (IgnoreUnclaimedAltKey(event))
        return;
    if (moveFocusOnTab(event))
        return;
    const bool tab = event->key() == Qt::Key_Tab;
    // When the edit cannot start, a Tab is swallowed; other keys go on to QTextEdit.
    if (IsMemoEditingKey(event) && !startEdit() && tab) {
        event->accept(); // nothing to insert, and the focus stays
        return;
    }
    QTextEdit::keyPressEvent(event);
    // A key such as undo has just queued a selection; applying it now places it before the next
    // key arrives.
    applySelectionAfterUndo();
}

bool TDBRichEdit::moveFocusOnTab(QKeyEvent* event) {
    // A plain Tab never gets here when it changes the focus; Ctrl+Tab does,
    // and must neither type nor start an edit.
    if (!tabChangesFocus() || (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab))
        return false;
    // Backtab, or Tab with Shift held, moves the focus backwards.
    const bool back =
        event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier);
    focusNextPrevChild(!back);
    event->accept();
    return true;
}

void TDBRichEdit::focusOutEvent(QFocusEvent* event) {
    // The base handler runs first, then the text is written to the field when the focus leaves.
    QTextEdit::focusOutEvent(event);
    updateRecordOnExit(event);
}
