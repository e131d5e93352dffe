#pragma once

#include "platform/ui/FieldDataLink.h"

#include <QColor>
#include <QLineEdit>
#include <functional>

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A one-line edit of one field. It shows the field's display text, offers
// the edit text while it has the focus, and writes what was typed when the
// focus leaves, on Enter, or when a post or a move asks for it. The first
// change typed asks the data source for an edit; without one (AutoEdit off
// and the row in browse mode) typing changes nothing.
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    // Binds through the component registry, now or when the owner registers.
    void SetDataSourceName(const QString& qualifiedName);
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& fieldName) { link_.SetFieldName(fieldName); }
    TField* Field() const { return link_.Field(); }

    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase) { charCase_ = charCase; }
    // The control's own read-only setting, beside the data set's mode.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    QColor Color() const;
    void SetColor(const QColor& color);
    QColor FontColor() const;
    void SetFontColor(const QColor& color);
    // Whether the text holds a change not yet written into the field.
    bool Modified() const { return modified_; }

    // Focus events (through the guard), for the windows' focus colours.
    std::function<void(QObject* sender)> OnEnter;
    std::function<void(QObject* sender)> OnExit;

    // Writes the typed text into the field; on a text the field refuses, the
    // edit shows the field's text again and the error passes on.
    void UpdateRecord();
    // Shows the field's text again, dropping what was typed.
    void Reset();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void handleKey(QKeyEvent* event);
    void showField();
    void updateReadOnly();
    void applyCharCase();

    TFieldDataLink link_;
    QString dataSourceName_;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    bool readOnly_ = false;
    bool modified_ = false;
    bool showing_ = false;
    // The focus as the windows see it: leaving for another window or a
    // popup is no exit, and coming back from one is no entry.
    bool entered_ = false;
};

// Whether a field accepts a typed character: whole-number fields take only
// digits and signs, float fields digits, signs, the decimal separator and an
// exponent; other kinds take any character.
bool IsValidFieldChar(const TField* field, QChar ch);
// Whether a key changes an edit's text (typing, deleting, pasting, cutting).
bool IsEditingKey(const QKeyEvent* event);
// Focus changes that the class library would not count as entering or leaving.
bool IsWindowFocusChange(Qt::FocusReason reason);
