#pragma once

#include "platform/ui/FieldControl.h"

#include <QColor>
#include <QLineEdit>
#include <functional>

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A one-line edit of one field. It shows the field's display text, offers
// the edit text while it has the focus, and writes what was typed when the
// focus leaves, on Enter, or when a post or a move asks for it. The first
// change typed asks the data source for an edit; without one (AutoEdit off
// and the row in browse mode) typing changes nothing.
class TDBEdit : public QLineEdit, public FieldControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase) { charCase_ = charCase; }
    QColor Color() const { return PaletteColor(this, QPalette::Base); }
    void SetColor(const QColor& color) { SetPaletteColor(this, QPalette::Base, color); }
    QColor FontColor() const { return PaletteColor(this, QPalette::Text); }
    void SetFontColor(const QColor& color) { SetPaletteColor(this, QPalette::Text, color); }

    // Focus events (through the guard), for the windows' focus colours.
    std::function<void(QObject* sender)> OnEnter;
    std::function<void(QObject* sender)> OnExit;

    // Writes the typed text into the field.
    void UpdateRecord() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void handleKey(QKeyEvent* event);
    void showField() override;
    void applyReadOnly(bool readOnly) override { QLineEdit::setReadOnly(readOnly); }
    void selectAllText() override { selectAll(); }
    void applyCharCase();

    TEditCharCase charCase_ = TEditCharCase::ecNormal;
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
// Alt with a character key that no menu took types nothing and starts no
// edit: the event is ignored, and true returned.
bool IgnoreUnclaimedAltKey(QKeyEvent* event);
// Whether a key changes a multi-line edit's text: an editing key, a printable
// character, Tab or Enter.
bool IsMemoEditingKey(const QKeyEvent* event);
// Focus lost to or won back from another window or a popup menu: the user
// did not move between controls, so no control is entered or left.
bool IsWindowFocusChange(Qt::FocusReason reason);
