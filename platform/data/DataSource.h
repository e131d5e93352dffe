#pragma once

#include "platform/core/Component.h"
#include "platform/data/DataSet.h"

#include <QPointer>

class TDataLink;

// Connects a data set to the controls and detail tables that show it.
class TDataSource : public TComponent {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr, const QString& name = QString());
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // On: a bound control may start an edit when the user changes a value.
    bool AutoEdit = true;
    TDataSetState State() const;
    // What a control calls when the user starts typing: starts an edit only
    // when AutoEdit is on; returns whether the data set is now editable.
    bool Edit();

    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

Q_SIGNALS:
    void StateChange();
    void DataChange(TField* field);
    void UpdateData();

private:
    friend class TDataSet;
    // A notification may bind or unbind links; walk a snapshot and skip the gone.
    template <class F> void forEachLink(F&& f) {
        const QList<TDataLink*> snapshot = links_;
        for (TDataLink* link : snapshot)
            if (links_.contains(link))
                f(link);
    }

    QPointer<TDataSet> dataSet_;
    QList<TDataLink*> links_;
};

// An observer of a data source; controls and detail tables derive from it.
class TDataLink {
public:
    TDataLink() = default;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;
    virtual ~TDataLink();

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;
    bool Editing() const;

    // Notifications; all default to nothing.
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() {}
    virtual void RecordChanged(TField* field) {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    TDataSource* dataSource_ = nullptr;
};
