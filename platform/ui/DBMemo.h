#pragma once

#include "platform/ui/FieldDataLink.h"

#include <QPlainTextEdit>

// A multi-line edit of a memo (or text) field, as raw text: what the field
// holds is shown character for character, and what is typed is written back
// the same way. Tab inserts a tab; lines wrap at the width; vertical scroll
// bar only. The first change typed asks the data source for an edit.
class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    ~TDBMemo() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    void SetDataSourceName(const QString& qualifiedName);
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& fieldName) { link_.SetFieldName(fieldName); }
    TField* Field() const { return link_.Field(); }

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool Modified() const { return modified_; }
    // The text as it would be written into the field.
    QString Text() const;

    // Writes the text into the field when it was changed.
    void UpdateRecord();
    void Reset();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void handleKey(QKeyEvent* event);
    void showField();
    void updateReadOnly();

    TFieldDataLink link_;
    QString dataSourceName_;
    // Line breaks are written as the stored text had them ("\r\n" or "\n").
    QString lineBreak_ = QStringLiteral("\n");
    bool readOnly_ = false;
    bool modified_ = false;
    bool showing_ = false;
};
