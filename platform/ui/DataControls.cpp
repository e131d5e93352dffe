/*
 * Walks every descendant widget of a form and, going by its concrete class, copies the binding
 * names kept as dynamic properties onto the control's setters. A data field name is set as it
 * stands. A data source name either resolves at once to a TDataSource owned by the form, or is
 * passed to the control's by-name setter, qualified with the form's name when it has no dot.
 * Lookup lists get their key field, list field and list source before their own field and source.
 */
#include "platform/ui/DataControls.h"

#include "platform/core/Component.h"

#include <QWidget>

namespace {

// An unset property gives an invalid QVariant, whose text is empty, so an empty result means the
// control was given no such binding.
QString propertyText(const QObject* object, const char* name) {
    return object->property(name).toString();
}

// "DataSourcePesq" on form "FormT2Pesq" is "FormT2Pesq.DataSourcePesq".
QString qualified(const QWidget* form, const QString& name) {
    // An empty name, a name already holding a dot, and any name on a form with no object name are
    // all returned unchanged.
    if (name.isEmpty() || name.contains(QLatin1Char('.')) || form->objectName().isEmpty())
        return name;
    return form->objectName() + QLatin1Char('.') + name;
}

// The setters may be members of a base class of the control.
template <class Control, class ByName, class Direct>
void bindSource(QWidget* form, Control* control, const QString& name, ByName byName,
                Direct direct) {
    // A control with no source name is left with whatever source it already has.
    if (name.isEmpty())
        return;
    // Only a name without a dot can be a component of the form itself; if no TDataSource by that
    // name is found, it falls through and becomes "Form.Name" for the by-name setter.
    if (!name.contains(QLatin1Char('.'))) {
        if (auto* own = qobject_cast<TDataSource*>(FindOwnedObject(form, name))) {
            (control->*direct)(own);
            return;
        }
    }
    (control->*byName)(qualified(form, name));
}

template <class Control> void bindField(QWidget* form, Control* control) {
    const QString field = propertyText(control, "dataField");
    // An empty dataField leaves the control's field untouched.
    if (!field.isEmpty())
        control->SetDataField(field);
    bindSource(form, control, propertyText(control, "dataSource"), &Control::SetDataSourceName,
               &Control::SetDataSource);
}

} // namespace

void BindDataControls(QWidget* form) {
    if (!form)
        return;
    // findChildren searches recursively, so controls nested in panels and other containers are
    // bound as well.
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (auto* edit = qobject_cast<TDBEdit*>(widget)) {
            bindField(form, edit);
        } else if (auto* memo = qobject_cast<TDBMemo*>(widget)) {
            bindField(form, memo);
        } else if (auto* rich = qobject_cast<TDBRichEdit*>(widget)) {
            bindField(form, rich);
        } else if (auto* lookup = qobject_cast<TDBLookupComboBox*>(widget)) {
            const QString key = propertyText(lookup, "keyField");
            const QString list = propertyText(lookup, "listField");
            if (!key.isEmpty())
                lookup->SetKeyField(key);
            if (!list.isEmpty())
                lookup->SetListField(list);
            bindSource(form, lookup, propertyText(lookup, "listSource"),
                       &TDBLookupComboBox::SetListSourceName, &TDBLookupComboBox::SetListSource);
            bindField(form, lookup);
        } else if (auto* navigator = qobject_cast<TDBNavigator*>(widget)) {
            bindSource(form, navigator, propertyText(navigator, "dataSource"),
                       &TDBNavigator::SetDataSourceName, &TDBNavigator::SetDataSource);
        } else if (auto* grid = qobject_cast<TDBGrid*>(widget)) {
            bindSource(form, grid, propertyText(grid, "dataSource"), &TDBGrid::SetDataSourceName,
                       &TDBGrid::SetDataSource);
        }
    }
}
