#include "platform/ui/FieldDataLink.h"

#include "platform/core/Component.h"

void TFieldDataLink::SetFieldName(const QString& fieldName) {
    if (fieldName_ == fieldName)
        return;
    fieldName_ = fieldName;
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

void BindDataSourceName(QObject* holder, const QString& qualifiedName,
                        std::function<void(TDataSource*)> bind) {
    if (qualifiedName.isEmpty()) {
        bind(nullptr);
        return;
    }
    ComponentRegistry::instance().BindAs<TDataSource>(qualifiedName, holder, std::move(bind));
}

DataSourceBinding::DataSourceBinding(QObject* holder, std::function<void(TDataSource*)> bind)
    : holder_(holder), bind_(std::move(bind)) {}

void DataSourceBinding::SetDataSource(TDataSource* source) {
    name_.clear();
    bind_(source);
}

void DataSourceBinding::SetDataSourceName(const QString& qualifiedName) {
    name_ = qualifiedName;
    BindDataSourceName(holder_, qualifiedName, [this, qualifiedName](TDataSource* source) {
        if (name_ == qualifiedName)
            bind_(source);
    });
}
