/*
 * Binds observers to a data set through a source. A link's SetDataSource registers it in the
 * source's link list, and the source's SetDataSet attaches the source to the data set. Each
 * destructor clears the other side's pointer, so neither keeps a dangling reference.
 */
#include "platform/data/DataSource.h"

TDataSource::TDataSource(QObject* owner, const QString& name) : TComponent(owner, name) {}

TDataSource::~TDataSource() {
    if (dataSet_)
        dataSet_->DetachDataSource(this);
    // Clearing each link's pointer keeps the link's destructor from calling RemoveLink on a source
    // that no longer exists.
    for (TDataLink* link : links_)
        link->dataSource_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->DetachDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AttachDataSource(this);
    // Links hear of the change before any signal goes out, through the snapshot walk, since an
    // ActiveChanged handler may rebind links.
    forEachLink([](TDataLink* l) { l->ActiveChanged(); });
    Q_EMIT StateChange();
    Q_EMIT DataChange(nullptr);
}

TDataSetState TDataSource::State() const {
    return dataSet_ ? dataSet_->State() : TDataSetState::dsInactive;
}

bool TDataSource::Edit() {
    if (!dataSet_ || !dataSet_->Active())
        return false;
    // With AutoEdit off this only reports whether an edit is already under way.
    if (AutoEdit && dataSet_->State() == TDataSetState::dsBrowse)
        dataSet_->Edit();
    return dataSet_->Editing();
}

void TDataSource::AddLink(TDataLink* link) {
    if (!links_.contains(link))
        links_.append(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
    links_.removeAll(link);
}

TDataLink::~TDataLink() {
    if (dataSource_)
        dataSource_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (dataSource_ == source)
        return;
    if (dataSource_)
        dataSource_->RemoveLink(this);
    dataSource_ = source;
    if (dataSource_)
        dataSource_->AddLink(this);
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    return DataSet() && DataSet()->Active();
}

bool TDataLink::Editing() const {
    TDataSet* ds = DataSet();
    return ds && ds->Editing();
}
