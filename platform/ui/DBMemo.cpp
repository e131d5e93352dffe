#include "platform/ui/DBMemo.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/Guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), FieldControl(this) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_)
            modified_ = true;
    });
    showField();
}

TDBMemo::~TDBMemo() = default;

QString TDBMemo::Text() const {
    // The raw text keeps non-breaking spaces; blocks and soft breaks become
    // the stored text's line breaks.
    QString raw = document()->toRawText();
    QString out;
    out.reserve(raw.size());
    for (QChar ch : raw) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            out += lineBreak_;
        else
            out += ch;
    }
    return out;
}

void TDBMemo::showField() {
    TField* field = Field();
    const QString stored = field ? field->AsString() : QString();
    lineBreak_ =
        stored.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QScopedValueRollback<bool> guard(showing_, true);
    if (Text() != stored)
        setPlainText(stored);
    modified_ = false;
    updateReadOnly();
}

void TDBMemo::UpdateRecord() {
    writeField([this](TField& field) { field.SetAsString(Text()); });
}

void TDBMemo::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { handleKey(event); });
}

void TDBMemo::handleKey(QKeyEvent* event) {
    if (resetOnEscape(event))
        return;
    if (IgnoreUnclaimedAltKey(event))
        return;
    if (IsMemoEditingKey(event))
        startEdit();
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    updateRecordOnExit(event);
}

bool TDBMemo::focusNextPrevChild(bool next) {
    // Tab is a character even while the row is not yet editable: it reaches
    // the key handler, which starts the edit, rather than moving the focus.
    if (!tabChangesFocus())
        return false;
    return QPlainTextEdit::focusNextPrevChild(next);
}
