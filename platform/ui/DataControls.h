#pragma once

#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DBRichEdit.h"

class QWidget;

// Applies the data bindings that a form's layout keeps as dynamic properties
// on its data-aware controls: "dataSource" and "dataField", and on lookup
// lists "listSource", "keyField" and "listField". A data source name is
// qualified ("DataModule1.DataSourceEco"), or the name of a component of the
// form itself; either binds now or when its owner registers.
void BindDataControls(QWidget* form);
