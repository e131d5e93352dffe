/*
 * Implements the grid's table model. Rebuild resets the columns, taken from the grid's stored
 * columns or else the data set's visible fields, together with the rows. Refresh reports only a
 * change in row count plus a blanket value change, and RowChanged repaints one row. Row counts
 * come from computeRows: the data set's fetched rows, plus one extra row while the data set is
 * inserting. That extra row sits at the insert position, or after the last row when the grid
 * appends. valueAt sends the insert row to the field's live value and every other row to the data
 * set through DataIndexOf, and fetchMore reads a query ahead in batches.
 */
#include "platform/ui/DBGridModel.h"

#include "platform/ui/Guard.h"

#include <QBrush>

#include <algorithm>

namespace grid_detail {

namespace {

// Rows a query reads ahead each time the view scrolls to its last fetched row.
constexpr int kFetchBatch = 100;

} // namespace

void Model::Rebuild() {
    beginResetModel();
    columns_.clear();
    TDataSet* ds = grid_->dataSet();
    if (!grid_->columns_.empty()) {
        // Every stored column is kept, even when its field is missing: its cells are then empty
        // and its title falls back to FieldName.
        for (const TColumn& description : grid_->columns_)
            columns_.push_back({ds ? ds->FindField(description.FieldName) : nullptr, description});
    } else if (ds && ds->Active()) {
        // With no stored columns and no active data set, the model has no columns at all.
        for (TField* field : ds->Fields())
            if (field->Visible()) {
                TColumn description;
                description.FieldName = field->FieldName();
                columns_.push_back({field, description});
            }
    }
    // Counted inside the reset, so the view reads the new counts when endResetModel fires.
    computeRows(dataRows_, insertRow_);
    endResetModel();
}

void Model::Refresh() {
    int rows = 0, insert = -1;
    computeRows(rows, insert);
    // Taken before the members are overwritten, since rowCount reads them.
    const int before = rowCount(QModelIndex());
    const int after = rows + (insert >= 0 ? 1 : 0);
    // Example: 10 fetched rows and an insert begins, so before is 10 and after is 11, and one row
    // is reported at index 10. Values that shift below a mid-table insert row are covered by the
    // dataChanged below.
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        dataRows_ = rows;
        insertRow_ = insert;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        dataRows_ = rows;
        insertRow_ = insert;
        endRemoveRows();
    } else {
        dataRows_ = rows;
        insertRow_ = insert;
    }
    // Every shown cell is marked changed, because an insert row in the middle moves each later
    // row's values down one grid row.
    if (after > 0 && columnCount(QModelIndex()) > 0)
        Q_EMIT dataChanged(index(0, 0), index(after - 1, columnCount(QModelIndex()) - 1));
}

void Model::RowChanged(int row) {
    if (row >= 0 && row < rowCount(QModelIndex()) && columnCount(QModelIndex()) > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount(QModelIndex()) - 1));
}

int Model::CurrentRow() const {
    TDataSet* ds = grid_->dataSet();
    if (!ds || !ds->Active())
        return -1;
    // While inserting, the insert row is current whatever CurrentIndex says.
    if (insertRow_ >= 0)
        return insertRow_;
    // A current index past the fetched rows has no grid row yet.
    return ds->CurrentIndex() < dataRows_ ? ds->CurrentIndex() : -1;
}

TField* Model::FieldAt(int column) const {
    // The QPointer reads as null once the field object is destroyed, so a deleted field behaves
    // like a missing one.
    return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[column].field.data()
                                                                     : nullptr;
}

const TColumn* Model::DescriptionAt(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size()) ? &columns_[column].description
                                                                     : nullptr;
}

int Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : dataRows_ + (insertRow_ >= 0 ? 1 : 0);
}

int Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const ShownColumn& column = columns_[index.column()];
    const TColumn& description = column.description;
    TField* field = column.field;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Display and edit both give the row's text as the field formats it, and an empty string
        // when the column has no field.
        return field ? field->TextOf(valueAt(index.row(), field), true) : QString();
    case Qt::TextAlignmentRole:
        // Vertical centring is always added to the field's horizontal alignment.
        return QVariant::fromValue((field ? field->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // An invalid colour gives an empty variant, so the view's own background is used.
        return description.Color.isValid() ? QVariant(QBrush(description.Color)) : QVariant();
    case Qt::FontRole:
        return description.Font ? QVariant(*description.Font) : QVariant();
    default:
        return QVariant();
    }
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return QVariant();
    const ShownColumn& column = columns_[section];
    const TColumn& description = column.description;
    switch (role) {
    case Qt::DisplayRole:
        if (!description.Title.isEmpty())
            return description.Title;
        return column.field ? column.field->DisplayName() : description.FieldName;
    case Qt::TextAlignmentRole: {
        // Only the horizontal part of the stored alignment counts. Example: AlignRight|AlignBottom
        // becomes AlignRight|AlignVCenter, and AlignBottom alone has no horizontal bits, so it
        // becomes AlignLeft|AlignVCenter.
        Qt::Alignment horizontal = description.TitleAlignment & Qt::AlignHorizontal_Mask;
        return QVariant::fromValue((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        return description.TitleColor.isValid() ? QVariant(QBrush(description.TitleColor))
                                                : QVariant();
    case Qt::FontRole:
        return description.TitleFont ? QVariant(*description.TitleFont) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags Model::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_->cellEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool Model::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the current row accepts text, because the field holds the current row's value.
    if (role != Qt::EditRole || !index.isValid() || index.row() != CurrentRow())
        return false;
    TField* field = FieldAt(index.column());
    if (!field)
        return false;
    bool written = false;
    // written is set only after SetText returns, so a failing write reports false.
    Guarded([&] {
        // Unchanged text is not written again, but it still counts as written.
        if (value.toString() != field->Text())
            field->SetText(value.toString());
        written = true;
    });
    return written;
}

bool Model::canFetchMore(const QModelIndex& parent) const {
    TDataSet* ds = grid_->dataSet();
    // Rows that the data set read since the last look count as more.
    return !parent.isValid() && ds && ds->Active() &&
           (!ds->AllRowsFetched() || dataRows_ < ds->FetchedRowCount()) && insertRow_ < 0;
}

void Model::fetchMore(const QModelIndex& parent) {
    TDataSet* ds = grid_->dataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return;
    // Example: with 100 rows shown, this asks for row 199, so the data set reads up to 100 more
    // rows. Refresh then reports them as rows added at the end.
    ds->HasRow(dataRows_ + kFetchBatch - 1);
    Refresh();
}

QVariant Model::valueAt(int row, TField* field) const {
    // The row being inserted exists only in the fields' current values, not among the data set's
    // stored rows.
    if (row == insertRow_)
        return field->Value();
    return grid_->dataSet()->ValueAt(DataIndexOf(row), field);
}

void Model::computeRows(int& dataRows, int& insertRow) const {
    TDataSet* ds = grid_->dataSet();
    dataRows = 0;
    insertRow = -1;
    if (!ds || !ds->Active())
        return;
    dataRows = ds->FetchedRowCount();
    if (ds->State() == TDataSetState::dsInsert)
        insertRow = grid_->appending_ ? dataRows : std::clamp(ds->CurrentIndex(), 0, dataRows);
}

} // namespace grid_detail
