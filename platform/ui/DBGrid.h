#pragma once

#include "platform/ui/FieldDataLink.h"

#include <QColor>
#include <QFont>
#include <QTableView>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

enum TDBGridOption {
    dgEditing,             // cells can be typed in (not with dgRowSelect)
    dgTitles,              // a title row
    dgIndicator,           // a column that marks the current row and its mode
    dgColumnResize,        // columns can be resized and moved by dragging
    dgColLines,            // lines between columns
    dgRowLines,            // lines between rows
    dgTabs,                // Tab moves between cells instead of leaving the grid
    dgRowSelect,           // the whole row is selected
    dgAlwaysShowSelection, // the selection stays marked without the focus
    dgConfirmDelete,       // Ctrl+Delete asks "Delete record?" first
    dgCancelOnExit,        // leaving the grid drops a new row with nothing typed in
};

class TDBGridOptions {
public:
    TDBGridOptions() = default;
    TDBGridOptions(std::initializer_list<TDBGridOption> options) {
        for (TDBGridOption o : options)
            Include(o);
    }
    // A new grid's options: everything except whole-row selection and the
    // selection kept without the focus.
    static TDBGridOptions Defaults() {
        return {dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
    }
    bool Contains(TDBGridOption option) const { return bits_ & (1u << option); }
    void Include(TDBGridOption option) { bits_ |= 1u << option; }
    void Exclude(TDBGridOption option) { bits_ &= ~(1u << option); }
    bool operator==(const TDBGridOptions& other) const { return bits_ == other.bits_; }

private:
    unsigned bits_ = 0;
};

// A stored column. Unset parts take the field's or the grid's.
struct TColumn {
    QString FieldName;
    QString Title;             // empty: the field's display name
    int Width = 0;             // pixels; 0: the field's display width
    QColor Color;              // cell background
    std::optional<QFont> Font; // cell font
    QColor TitleColor;         // title cell background
    Qt::Alignment TitleAlignment = Qt::AlignLeft;
    std::optional<QFont> TitleFont; // title font (the grid's title font when unset)
};

namespace grid_detail {
class Model;
class Delegate;
class IndicatorHeader;
} // namespace grid_detail

// A grid over the rows of a data source's data set. It reads only the rows
// it shows (a table's row count is known; a query's rows are fetched as the
// view scrolls down to them). Its current row is the data set's current row,
// both ways: moving the data set moves the grid, and clicking or arrowing a
// row moves the data set there.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source) { sourceBinding_.SetObject(source); }
    void SetDataSourceName(const QString& qualifiedName) { sourceBinding_.SetName(qualifiedName); }

    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    // Stored columns; without any, one column per visible field, titled with
    // its display name and as wide as its display width in digits.
    const std::vector<TColumn>& Columns() const { return columns_; }
    void SetColumns(std::vector<TColumn> columns);
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);
    // A stored width holds even when it cuts the column's title. On, a
    // title that would be cut widens its column: for layouts measured in a
    // face narrower than the one standing in for it here.
    bool TitlesShowWhole() const { return titlesShowWhole_; }
    void SetTitlesShowWhole(bool whole);

    // The grid's row of the data set's current row (-1 without one), and the
    // field shown in a column.
    int CurrentRow() const;
    TField* ColumnField(int column) const;
    // The default width of a field's column: display width times the width
    // of '0' in the grid's font, plus 4 pixels.
    int DefaultColumnWidth(const TField* field) const;

    std::function<void(QObject* sender)> OnDblClick;
    // Each character typed; setting it to QChar() swallows it.
    std::function<void(QObject* sender, QChar& key)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyboardSearch(const QString&) override {}

private:
    class Link;
    friend class grid_detail::Model;
    friend class grid_detail::Delegate;
    friend class grid_detail::IndicatorHeader;

    TDataSet* dataSet() const;
    // Asks the data source for an edit, then opens that column's cell of the
    // current row, which the edit may just have inserted.
    bool editCell(int column, EditTrigger trigger, QEvent* event);
    void activeChanged();
    void dataSetChanged();
    void scrolled();
    void recordChanged(TField* field);
    void updateData();
    void closeOpenEditor();

    void handleKey(QKeyEvent* event);
    // A key no action took: a character typed, which starts editing the cell.
    void typeCharacter(QKeyEvent* event);
    void moveToRow(int row);
    void moveBy(int distance);
    void moveDown();
    void tab(bool forward);
    void setCurrentColumn(int column);
    void deleteCurrentRow();
    bool canInsert() const;
    bool cellEditable(int column) const;
    int pageRows() const;
    void leftGrid();
    void syncCurrent();
    void applyOptions();
    void applyColumnWidths();
    void callDblClick();

    std::unique_ptr<Link> link_;
    grid_detail::Model* model_ = nullptr;
    grid_detail::Delegate* delegate_ = nullptr;
    grid_detail::IndicatorHeader* indicator_ = nullptr;
    TDBGridOptions options_ = TDBGridOptions::Defaults();
    bool titlesShowWhole_ = false;
    std::vector<TColumn> columns_;
    DataSourceBinding sourceBinding_;
    bool syncing_ = false;
    bool appending_ = false; // the new row shows after the last row
};
