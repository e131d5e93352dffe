#pragma once

#include "platform/core/Component.h"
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

// A control's data source, given directly or by a qualified name
// ("DataModule1.DataSourceEco"); the control is the holder.
using DataSourceBinding = QualifiedBinding<TDataSource>;
