#pragma once

#include "platform/ui/DBGrid.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

// The table model behind TDBGrid: what its cells and titles show, read from
// the data set row by row as the view asks, and typed text written back to
// the current row's field.
namespace grid_detail {

// A column as the grid shows it: its field (none when the stored column
// names a field the data set lacks) and the column's stored description.
struct ShownColumn {
    QPointer<TField> field;
    TColumn description;
};

// Rows of the data set as the grid shows them: the data set's fetched rows,
// plus the row being inserted, before the row where the insert began (or
// after the last row when the grid appended it).
class Model : public QAbstractTableModel {
public:
    explicit Model(TDBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    // After a change of data set, of its state of being open or of the
    // grid's stored columns: columns and rows anew.
    void Rebuild();
    // After a change of rows or values. A change in the number of rows is
    // told as rows added or removed at the end, and every row as changed:
    // unlike a reset, this keeps the columns' widths and order and the
    // scroll position; the grid puts its current row right afterwards.
    void Refresh();
    void RowChanged(int row);

    // The row being inserted, -1 without one.
    int InsertRow() const { return insertRow_; }
    // The data set's row shown at a grid row past the row being inserted.
    int DataIndexOf(int row) const { return insertRow_ >= 0 && row > insertRow_ ? row - 1 : row; }
    // The grid row of the data set's current row, -1 without one.
    int CurrentRow() const;
    TField* FieldAt(int column) const;
    const TColumn* DescriptionAt(int column) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QVariant valueAt(int row, TField* field) const;
    void computeRows(int& dataRows, int& insertRow) const;

    TDBGrid* grid_;
    std::vector<ShownColumn> columns_;
    int dataRows_ = 0;
    int insertRow_ = -1;
};

} // namespace grid_detail
