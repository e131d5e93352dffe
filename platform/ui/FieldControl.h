#pragma once

#include "platform/ui/FieldDataLink.h"

#include <QColor>
#include <QPalette>
#include <functional>

class QFocusEvent;
class QKeyEvent;

// What every control showing one field has: its data source (given directly
// or by name), its field, a read-only setting of its own beside the data
// set's mode, and the change not yet written into the field. The control
// says how it shows the field, applies the read-only state and writes.
class FieldControl {
public:
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { sourceBinding_.SetObject(source); }
    // Binds through the component registry, now or when the owner registers.
    void SetDataSourceName(const QString& qualifiedName) { sourceBinding_.SetName(qualifiedName); }
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& fieldName) { link_.SetFieldName(fieldName); }
    TField* Field() const { return link_.Field(); }

    // The control's own read-only setting, beside the data set's mode.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Whether the control holds a change not yet written into the field.
    bool Modified() const { return modified_; }

    // Writes the change into the field; on a value the field refuses, the
    // control keeps the user's text, still a change, and the error passes on.
    virtual void UpdateRecord() = 0;
    // Shows the field again, dropping the change.
    virtual void Reset();

protected:
    // `control` is the control itself.
    explicit FieldControl(QWidget* control);
    virtual ~FieldControl() = default;

    // Shows the field's value (a move, a mode change, the field written).
    virtual void showField() = 0;
    virtual void applyReadOnly(bool readOnly) = 0;

    // Read-only now: by its own setting, a row neither edited nor inserted,
    // or a field that cannot be written.
    bool readOnlyNow() const { return readOnly_ || !link_.Editing() || !link_.CanModify(); }
    void updateReadOnly() { applyReadOnly(readOnlyNow()); }
    // Before a change is typed, cut or pasted: asks the data source for an
    // edit; true when the control now takes the change.
    bool startEdit();
    // Escape drops a change not yet written; true when it did.
    bool resetOnEscape(QKeyEvent* event);
    // Runs `write` on the field when there is a change to write.
    void writeField(const std::function<void(TField& field)>& write);
    // Leaving for another control of the same window writes the change. A
    // value the field refuses shows its error and keeps the focus here with
    // the text selected, so the user corrects it: false then.
    bool updateRecordOnExit(const QFocusEvent* event);
    virtual void selectAllText() = 0;

    TFieldDataLink link_;
    bool modified_ = false;
    // Set while the control shows the field, so that it is no change.
    bool showing_ = false;

private:
    QWidget* control_;
    DataSourceBinding sourceBinding_;
    bool readOnly_ = false;
};

// Read-only, a multi-line edit still moves its caret and selects with the
// keys, so its text can be read through and copied from the keyboard.
template <class TextEdit> void SetTextEditReadOnly(TextEdit* edit, bool readOnly) {
    edit->setReadOnly(readOnly);
    if (readOnly)
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// A control's colours: Base is its background, Text its font colour.
QColor PaletteColor(const QWidget* control, QPalette::ColorRole role);
void SetPaletteColor(QWidget* control, QPalette::ColorRole role, const QColor& color);
