#include "platform/ui/DBMemo.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/Guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    link_.OnDataChange = [this] { showField(); };
    link_.OnEditingChange = [this] { updateReadOnly(); };
    link_.OnUpdateData = [this] { UpdateRecord(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_)
            modified_ = true;
    });
    showField();
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::SetDataSource(TDataSource* source) {
    dataSourceName_.clear();
    link_.SetDataSource(source);
    showField();
}

void TDBMemo::SetDataSourceName(const QString& qualifiedName) {
    dataSourceName_ = qualifiedName;
    BindDataSourceName(this, qualifiedName, [this, qualifiedName](TDataSource* source) {
        if (dataSourceName_ != qualifiedName)
            return;
        link_.SetDataSource(source);
        showField();
    });
}

void TDBMemo::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    updateReadOnly();
}

void TDBMemo::updateReadOnly() {
    const bool readOnly = readOnly_ || !link_.Editing() || !link_.CanModify();
    QPlainTextEdit::setReadOnly(readOnly);
    // Read-only or not, the caret moves with the keys, as in any memo.
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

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
    if (!modified_)
        return;
    TField* field = Field();
    if (!field)
        return;
    try {
        field->SetAsString(Text());
    } catch (...) {
        Reset();
        throw;
    }
    modified_ = false;
}

void TDBMemo::Reset() {
    modified_ = false;
    showField();
}

void TDBMemo::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { handleKey(event); });
}

void TDBMemo::handleKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && modified_) {
        Reset();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool changes =
        (!typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\t') ||
                              typed.at(0) == QLatin1Char('\r'))) ||
        IsEditingKey(event);
    if (changes && isReadOnly() && !readOnly_) {
        link_.Edit();
        updateReadOnly();
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (IsWindowFocusChange(event->reason()))
        return;
    Guarded([this] { UpdateRecord(); });
}
