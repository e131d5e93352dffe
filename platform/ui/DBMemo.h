#pragma once

#include "platform/ui/FieldControl.h"

#include <QPlainTextEdit>

// A multi-line edit of a memo (or text) field, as raw text: what the field
// holds is shown character for character, and what is typed is written back
// the same way. Tab inserts a tab; lines wrap at the width; vertical scroll
// bar only. The first change typed asks the data source for an edit.
class TDBMemo : public QPlainTextEdit, public FieldControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    ~TDBMemo() override;

    // The text as it would be written into the field.
    QString Text() const;

    // Writes the text into the field when it was changed.
    void UpdateRecord() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void handleKey(QKeyEvent* event);
    void showField() override;
    void applyReadOnly(bool readOnly) override { SetTextEditReadOnly(this, readOnly); }
    void selectAllText() override { selectAll(); }

    // Line breaks are written as the stored text had them ("\r\n" or "\n").
    QString lineBreak_ = QStringLiteral("\n");
};
