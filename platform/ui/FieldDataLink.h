#pragma once

#include "platform/data/DataSource.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;

// The link of a control that shows one field of a data source. The field is
// looked up by name, without regard to case, each time it is asked for:
// a query's fields are made anew at every open.
class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& fieldName);
    TField* Field() const;

    // Whether the field could take a value (active, writable data set and field).
    bool CanModify() const;
    // Asks the data source to start an edit (only when AutoEdit is on); true
    // when the row is now in edit or insert mode and the field can be written.
    bool Edit();

    // The value to show may have changed (move, mode change, this field written).
    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    // A post or a move asks the control to write what it holds.
    std::function<void()> OnUpdateData;

    void ActiveChanged() override { dataChanged(); }
    void EditingChanged() override;
    void DataSetChanged() override { dataChanged(); }
    void DataSetScrolled() override { dataChanged(); }
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void dataChanged();

    QString fieldName_;
};

// Binds to the data source of a qualified name ("DataModule1.DataSourceEco")
// now, or when its owner registers later. `holder` ends a waiting binding
// when it is destroyed first.
void BindDataSourceName(QObject* holder, const QString& qualifiedName,
                        std::function<void(TDataSource*)> bind);

// A control's data source, given directly or by a qualified name bound now or
// when its owner registers. The latest choice wins: a name still waiting for
// its owner is dropped by a later name or source.
class DataSourceBinding {
public:
    // `bind` gives the control's link the source (nullptr: none) and shows
    // it; `holder` is the control.
    DataSourceBinding(QObject* holder, std::function<void(TDataSource*)> bind);
    DataSourceBinding(const DataSourceBinding&) = delete;
    DataSourceBinding& operator=(const DataSourceBinding&) = delete;

    void SetDataSource(TDataSource* source);
    void SetDataSourceName(const QString& qualifiedName);

private:
    QObject* holder_;
    std::function<void(TDataSource*)> bind_;
    QString name_;
};
