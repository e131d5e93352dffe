/*
 * Passes the data source's notifications on to the owning control through three callbacks,
 * narrowing record changes to the linked field. Field, CanModify and Edit all look the field up
 * afresh through the data set.
 */
#include "platform/ui/FieldDataLink.h"

#include "platform/core/Component.h"

void TFieldDataLink::SetFieldName(const QString& fieldName) {
    if (fieldName_ == fieldName)
        return;
    fieldName_ = fieldName;
    // Both the value shown and its writability depend on the field, so both callbacks fire.
    dataChanged();
    if (OnEditingChange)
        OnEditingChange();
}

TField* TFieldDataLink::Field() const {
    TDataSet* ds = DataSet();
    return ds && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

bool TFieldDataLink::CanModify() const {
    TField* field = Field();
    return field && Active() && field->CanModify();
}

bool TFieldDataLink::Edit() {
    if (!CanModify())
        return false;
    return DataSource()->Edit();
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField* field) {
    // A null field stands for a change to the whole record.
    if (!field || field == Field())
        dataChanged();
}

void TFieldDataLink::UpdateData() {
    if (OnUpdateData)
        OnUpdateData();
}

void TFieldDataLink::dataChanged() {
    if (OnDataChange)
        OnDataChange();
}
