/*
 * Implements the behaviour shared by controls bound to one field. The constructor wires the data
 * link's three callbacks to showField, updateReadOnly and UpdateRecord. It also gives the source
 * binding a callback that re-points the link and redisplays. modified_ is the state the protected
 * helpers share: writeField clears it after a successful write, Reset clears it and redisplays,
 * and resetOnEscape and updateRecordOnExit go through those paths. The two palette helpers are
 * free functions that read or replace one colour role.
 */
#include "platform/ui/FieldControl.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/Guard.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

FieldControl::FieldControl(QWidget* control)
    : control_(control), sourceBinding_(control, [this](TDataSource* source) {
          link_.SetDataSource(source);
          showField();
      }) {
    link_.OnDataChange = [this] { showField(); };
    link_.OnEditingChange = [this] { updateReadOnly(); };
    link_.OnUpdateData = [this] { UpdateRecord(); };
}

void FieldControl::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    updateReadOnly();
}

void FieldControl::Reset() {
    modified_ = false;
    showField();
}

bool FieldControl::startEdit() {
    // An edit is requested only when the control's own setting allows writing but the row is not
    // yet editable. The return value then reads the mode that actually resulted, so a refused edit
    // gives false.
    if (!readOnly_ && readOnlyNow()) {
        link_.Edit();
        updateReadOnly();
    }
    return !readOnlyNow();
}

bool FieldControl::resetOnEscape(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || !modified_)
        return false;
    Reset();
    event->accept();
    return true;
}

void FieldControl::writeField(const std::function<void(TField& field)>& write) {
    if (!modified_)
        return;
    TField* field = Field();
    if (!field)
        return;
    write(*field);
    // Cleared only after `write` returns: if it throws, the change stays pending and the user's
    // text remains.
    modified_ = false;
}

bool FieldControl::updateRecordOnExit(const QFocusEvent* event) {
    // Switching to another window writes nothing, and the change stays pending.
    if (IsWindowFocusChange(event->reason()))
        return true;
    bool refused = false;
    Guarded([&] {
        try {
            // The rethrow lets Guarded show the error, while `refused` records that it happened.
            UpdateRecord();
        } catch (...) {
            refused = true;
            throw;
        }
    });
    if (!refused)
        return true;
    // Taken back while the focus change is still under way, the control that
    // was to be entered never is.
    control_->setFocus(Qt::OtherFocusReason);
    selectAllText();
    return false;
}

QColor PaletteColor(const QWidget* control, QPalette::ColorRole role) {
    return control->palette().color(role);
}

void SetPaletteColor(QWidget* control, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = control->palette();
    palette.setColor(role, color);
    control->setPalette(palette);
}
