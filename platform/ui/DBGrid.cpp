#include "platform/ui/DBGrid.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {

constexpr int kFetchBatch = 100;
constexpr int kIndicatorWidth = 12;

} // namespace

class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid* grid) : grid_(grid) {}
    void ActiveChanged() override { grid_->activeChanged(); }
    void EditingChanged() override { grid_->dataSetChanged(); }
    void DataSetChanged() override { grid_->dataSetChanged(); }
    void DataSetScrolled() override { grid_->scrolled(); }
    void RecordChanged(TField* field) override { grid_->recordChanged(field); }
    void UpdateData() override { grid_->updateData(); }

private:
    TDBGrid* grid_;
};

namespace grid_detail {

struct ShownColumn {
    QPointer<TField> field;
    TColumn spec;
};

// Rows of the data set as the grid shows them: the data set's fetched rows,
// plus the row being inserted, before the row where the insert began (or
// after the last row when the grid appended it).
class Model : public QAbstractTableModel {
public:
    explicit Model(TDBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    void Rebuild() {
        beginResetModel();
        columns_.clear();
        TDataSet* ds = grid_->dataSet();
        if (!grid_->columns_.empty()) {
            for (const TColumn& spec : grid_->columns_)
                columns_.push_back({ds ? ds->FindField(spec.FieldName) : nullptr, spec});
        } else if (ds && ds->Active()) {
            for (TField* field : ds->Fields())
                if (field->Visible()) {
                    TColumn spec;
                    spec.FieldName = field->FieldName();
                    columns_.push_back({field, spec});
                }
        }
        computeRows(dataRows_, insertRow_);
        endResetModel();
    }

    // After a change of rows or values. A change in the number of rows is
    // told as rows added or removed at the end, and every row as changed:
    // unlike a reset, this keeps the columns' widths and order and the
    // scroll position; the grid puts its current row right afterwards.
    void Refresh() {
        int rows = 0, insert = -1;
        computeRows(rows, insert);
        const int before = rowCount(QModelIndex());
        const int after = rows + (insert >= 0 ? 1 : 0);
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
        if (after > 0 && columnCount(QModelIndex()) > 0)
            Q_EMIT dataChanged(index(0, 0), index(after - 1, columnCount(QModelIndex()) - 1));
    }

    void RowChanged(int row) {
        if (row >= 0 && row < rowCount(QModelIndex()) && columnCount(QModelIndex()) > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount(QModelIndex()) - 1));
    }

    int InsertRow() const { return insertRow_; }
    int DataIndexOf(int row) const { return insertRow_ >= 0 && row > insertRow_ ? row - 1 : row; }
    int DisplayRowOf(int dataIndex) const {
        return insertRow_ >= 0 && dataIndex >= insertRow_ ? dataIndex + 1 : dataIndex;
    }
    int CurrentRow() const {
        TDataSet* ds = grid_->dataSet();
        if (!ds || !ds->Active())
            return -1;
        if (insertRow_ >= 0)
            return insertRow_;
        return ds->CurrentIndex() < dataRows_ ? ds->CurrentIndex() : -1;
    }
    TField* FieldAt(int column) const {
        return column >= 0 && column < static_cast<int>(columns_.size())
                   ? columns_[column].field.data()
                   : nullptr;
    }
    const TColumn* SpecAt(int column) const {
        return column >= 0 && column < static_cast<int>(columns_.size()) ? &columns_[column].spec
                                                                         : nullptr;
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : dataRows_ + (insertRow_ >= 0 ? 1 : 0);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return QVariant();
        const ShownColumn& column = columns_[index.column()];
        TField* field = column.field;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return field ? field->TextOf(valueAt(index.row(), field), true) : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue((field ? field->Alignment() : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
        case Qt::BackgroundRole:
            return column.spec.Color.isValid() ? QVariant(QBrush(column.spec.Color)) : QVariant();
        case Qt::FontRole:
            return column.spec.Font ? QVariant(*column.spec.Font) : QVariant();
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(columns_.size()))
            return QVariant();
        const ShownColumn& column = columns_[section];
        switch (role) {
        case Qt::DisplayRole:
            if (!column.spec.Title.isEmpty())
                return column.spec.Title;
            return column.field ? column.field->DisplayName() : column.spec.FieldName;
        case Qt::TextAlignmentRole: {
            Qt::Alignment horizontal = column.spec.TitleAlignment & Qt::AlignHorizontal_Mask;
            return QVariant::fromValue((horizontal ? horizontal : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
        }
        case Qt::BackgroundRole:
            return column.spec.TitleColor.isValid() ? QVariant(QBrush(column.spec.TitleColor))
                                                    : QVariant();
        case Qt::FontRole:
            return column.spec.TitleFont ? QVariant(*column.spec.TitleFont) : QVariant();
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (grid_->cellEditable(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid() || index.row() != CurrentRow())
            return false;
        TField* field = FieldAt(index.column());
        if (!field)
            return false;
        bool written = false;
        Guarded([&] {
            if (value.toString() != field->Text())
                field->SetText(value.toString());
            written = true;
        });
        return written;
    }

    bool canFetchMore(const QModelIndex& parent) const override {
        TDataSet* ds = grid_->dataSet();
        // Rows that the data set read since the last look count as more.
        return !parent.isValid() && ds && ds->Active() &&
               (!ds->AllRowsFetched() || dataRows_ < ds->FetchedRowCount()) && insertRow_ < 0;
    }
    void fetchMore(const QModelIndex& parent) override {
        TDataSet* ds = grid_->dataSet();
        if (parent.isValid() || !ds || !ds->Active())
            return;
        ds->HasRow(dataRows_ + kFetchBatch - 1);
        Refresh();
    }

private:
    QVariant valueAt(int row, TField* field) const {
        if (row == insertRow_)
            return field->Value();
        return grid_->dataSet()->ValueAt(DataIndexOf(row), field);
    }

    void computeRows(int& dataRows, int& insertRow) const {
        TDataSet* ds = grid_->dataSet();
        dataRows = 0;
        insertRow = -1;
        if (!ds || !ds->Active())
            return;
        dataRows = ds->FetchedRowCount();
        if (ds->State() == TDataSetState::dsInsert)
            insertRow = grid_->appending_ ? dataRows : std::clamp(ds->CurrentIndex(), 0, dataRows);
    }

    TDBGrid* grid_;
    std::vector<ShownColumn> columns_;
    int dataRows_ = 0;
    int insertRow_ = -1;
};

class Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QPointer<QLineEdit> editor;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        TField* field = grid_->model_->FieldAt(index.column());
        if (field && field->DataType() == TFieldType::ftString && field->Size() > 0)
            line->setMaxLength(field->Size());
        line->installEventFilter(grid_);
        const_cast<Delegate*>(this)->editor = line;
        return line;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        const TDBGridOptions options = grid_->options_;
        QWidget* focus = QApplication::focusWidget();
        const bool focused = focus && (focus == grid_ || grid_->isAncestorOf(focus));
        if (opt.state & QStyle::State_Selected) {
            if (!focused && !options.Contains(dgAlwaysShowSelection))
                opt.state &= ~QStyle::State_Selected;
            else
                opt.state |= QStyle::State_Active; // one highlight, focused or not
        }
        if (options.Contains(dgRowSelect))
            opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        painter->save();
        painter->setPen(grid_->palette().color(QPalette::Mid));
        if (options.Contains(dgColLines))
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        if (options.Contains(dgRowLines))
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    TDBGrid* grid_;
};

// The indicator column: the current row's mark (a triangle in browse mode, an
// I-beam in edit mode, an asterisk in insert mode).
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TDBGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    QSize sizeHint() const override { return QSize(kIndicatorWidth, defaultSectionSize()); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->fillRect(rect, palette().button());
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (logicalIndex != grid_->model_->CurrentRow())
            return;
        TDataSet* ds = grid_->dataSet();
        const QPointF c = QRectF(rect).center();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(palette().color(QPalette::ButtonText), 1));
        if (ds && ds->State() == TDataSetState::dsInsert) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else if (ds && ds->State() == TDataSetState::dsEdit) {
            painter->drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
            painter->drawLine(QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 2, c.y() - 4));
            painter->drawLine(QPointF(c.x() - 2, c.y() + 4), QPointF(c.x() + 2, c.y() + 4));
        } else {
            painter->setBrush(palette().color(QPalette::ButtonText));
            painter->drawPolygon(
                QPolygonF({QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 2, c.y()),
                           QPointF(c.x() - 2, c.y() + 4)}));
        }
    }

private:
    TDBGrid* grid_;
};

} // namespace grid_detail

using namespace grid_detail;

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), link_(std::make_unique<Link>(this)),
      sourceBinding_(this, [this](TDataSource* source) { link_->SetDataSource(source); }) {
    model_ = new Model(this);
    delegate_ = new Delegate(this);
    indicator_ = new IndicatorHeader(this);
    setVerticalHeader(indicator_);
    setModel(model_);
    setItemDelegate(delegate_);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this] { callDblClick(); });
    connect(indicator_, &QHeaderView::sectionDoubleClicked, this, [this] { callDblClick(); });
    applyOptions();
    changeEvent(nullptr);
}

TDBGrid::~TDBGrid() = default;

TDataSource* TDBGrid::DataSource() const {
    return link_->DataSource();
}

TDataSet* TDBGrid::dataSet() const {
    return link_->DataSet();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
    options_ = options;
    applyOptions();
    viewport()->update();
}

void TDBGrid::applyOptions() {
    horizontalHeader()->setVisible(options_.Contains(dgTitles));
    indicator_->setVisible(options_.Contains(dgIndicator));
    const bool resize = options_.Contains(dgColumnResize);
    horizontalHeader()->setSectionResizeMode(resize ? QHeaderView::Interactive
                                                    : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(resize);
    setSelectionBehavior(options_.Contains(dgRowSelect) ? QAbstractItemView::SelectRows
                                                        : QAbstractItemView::SelectItems);
    setTabKeyNavigation(options_.Contains(dgTabs));
    setEditTriggers(options_.Contains(dgEditing) && !options_.Contains(dgRowSelect)
                        ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                        : QAbstractItemView::NoEditTriggers);
    syncCurrent();
}

void TDBGrid::SetColumns(std::vector<TColumn> columns) {
    columns_ = std::move(columns);
    activeChanged();
}

QFont TDBGrid::TitleFont() const {
    return horizontalHeader()->font();
}

void TDBGrid::SetTitleFont(const QFont& font) {
    horizontalHeader()->setFont(font);
    applyColumnWidths();
}

void TDBGrid::SetTitlesShowWhole(bool whole) {
    titlesShowWhole_ = whole;
    applyColumnWidths();
}

int TDBGrid::CurrentRow() const {
    return model_->CurrentRow();
}

TField* TDBGrid::ColumnField(int column) const {
    return model_->FieldAt(column);
}

int TDBGrid::DefaultColumnWidth(const TField* field) const {
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return (field ? field->DisplayWidth() : 10) * digit + 4;
}

void TDBGrid::applyColumnWidths() {
    const QFontMetrics titleMetrics(TitleFont());
    for (int column = 0; column < model_->columnCount(QModelIndex()); ++column) {
        const TColumn* spec = model_->SpecAt(column);
        int width =
            spec && spec->Width > 0 ? spec->Width : DefaultColumnWidth(model_->FieldAt(column));
        if (!(spec && spec->Width > 0) && options_.Contains(dgTitles)) {
            const QString title =
                model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            width = std::max(width, titleMetrics.horizontalAdvance(title) + 4);
        }
        if (titlesShowWhole_ && options_.Contains(dgTitles))
            width = std::max(width, horizontalHeader()->sectionSizeHint(column));
        horizontalHeader()->resizeSection(column, width);
    }
}

void TDBGrid::changeEvent(QEvent* event) {
    if (event)
        QTableView::changeEvent(event);
    if (!event || event->type() == QEvent::FontChange) {
        const int rowHeight = fontMetrics().height() + 3;
        indicator_->setMinimumSectionSize(1);
        indicator_->setDefaultSectionSize(rowHeight);
        applyColumnWidths();
    }
}

void TDBGrid::activeChanged() {
    closeOpenEditor();
    appending_ = false;
    model_->Rebuild();
    applyColumnWidths();
    syncCurrent();
}

void TDBGrid::dataSetChanged() {
    TDataSet* ds = dataSet();
    if (!ds || ds->State() != TDataSetState::dsInsert)
        appending_ = false;
    if (!ds || !ds->Editing())
        closeOpenEditor();
    model_->Refresh();
    syncCurrent();
}

void TDBGrid::scrolled() {
    closeOpenEditor();
    model_->Refresh();
    syncCurrent();
}

void TDBGrid::recordChanged(TField*) {
    model_->RowChanged(model_->CurrentRow());
}

void TDBGrid::updateData() {
    // A post or a move takes what the open cell editor holds; a refused
    // text stops it, with the editor still open.
    if (state() != QAbstractItemView::EditingState || !delegate_->editor)
        return;
    TField* field = model_->FieldAt(currentIndex().column());
    const QString text = delegate_->editor->text();
    if (field && text != field->Text())
        field->SetText(text);
    closeOpenEditor();
}

void TDBGrid::closeOpenEditor() {
    if (state() == QAbstractItemView::EditingState && delegate_->editor)
        closeEditor(delegate_->editor, QAbstractItemDelegate::NoHint);
}

void TDBGrid::syncCurrent() {
    QScopedValueRollback<bool> guard(syncing_, true);
    const int row = model_->CurrentRow();
    const int columns = model_->columnCount(QModelIndex());
    if (row < 0 || row >= model_->rowCount(QModelIndex()) || columns == 0) {
        selectionModel()->clear();
        indicator_->viewport()->update();
        return;
    }
    int column =
        currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    if (column < 0 || column >= columns)
        column = 0;
    const QModelIndex index = model_->index(row, column);
    const bool rows = options_.Contains(dgRowSelect);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect |
                   (rows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    // Whole rows: only the vertical position follows, the columns stay put.
    const int left = columnAt(0);
    scrollTo(rows && left >= 0 ? model_->index(row, left) : index);
    indicator_->viewport()->update();
    viewport()->update();
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    indicator_->viewport()->update();
    if (syncing_ || !current.isValid() || current.row() == model_->CurrentRow())
        return;
    moveToRow(current.row());
}

void TDBGrid::moveToRow(int row) {
    Guarded([&] {
        TDataSet* ds = dataSet();
        if (!ds || !ds->Active() || row == model_->InsertRow())
            return;
        int target = model_->DataIndexOf(row);
        if (ds->Editing()) {
            const bool inserting = ds->State() == TDataSetState::dsInsert;
            const int before = ds->FetchedRowCount();
            ds->CheckBrowseMode();
            // A stored new row pushes the rows after it down by one.
            if (inserting && ds->FetchedRowCount() > before && target >= ds->CurrentIndex())
                ++target;
        }
        if (ds->HasRow(target))
            ds->MoveTo(target);
        else
            ds->Last();
    });
    syncCurrent();
}

void TDBGrid::moveBy(int distance) {
    TDataSet* ds = dataSet();
    if (ds->State() == TDataSetState::dsInsert && !ds->Modified() && distance < 0) {
        ds->Cancel(); // moving up off an untouched new row drops it
        return;
    }
    ds->MoveBy(distance);
    syncCurrent(); // a move that stays put sends no notice
}

void TDBGrid::moveDown() {
    TDataSet* ds = dataSet();
    if (ds->State() == TDataSetState::dsInsert && !ds->Modified())
        return;
    const bool last = !ds->HasRow(ds->CurrentIndex() + 1);
    if (last && ds->State() != TDataSetState::dsInsert && canInsert()) {
        appending_ = true;
        try {
            ds->Insert();
        } catch (...) {
            appending_ = false;
            throw;
        }
        return;
    }
    moveBy(1);
}

bool TDBGrid::canInsert() const {
    TDataSet* ds = dataSet();
    // Whole-row selection turns editing off, as it does in the class library.
    return options_.Contains(dgEditing) && !options_.Contains(dgRowSelect) && ds && ds->Active() &&
           ds->CanModify();
}

bool TDBGrid::cellEditable(int column) const {
    if (!options_.Contains(dgEditing) || options_.Contains(dgRowSelect))
        return false;
    TDataSet* ds = dataSet();
    TField* field = model_->FieldAt(column);
    return ds && ds->Active() && field && field->CanModify() &&
           field->DataType() != TFieldType::ftMemo;
}

int TDBGrid::pageRows() const {
    return std::max(1, viewport()->height() / std::max(1, indicator_->defaultSectionSize()));
}

void TDBGrid::setCurrentColumn(int column) {
    const int row = model_->CurrentRow();
    if (row < 0 || column < 0 || column >= model_->columnCount(QModelIndex()))
        return;
    QScopedValueRollback<bool> guard(syncing_, true);
    const QModelIndex index = model_->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 (options_.Contains(dgRowSelect)
                                                      ? QItemSelectionModel::Rows
                                                      : QItemSelectionModel::NoUpdate));
    scrollTo(index);
}

void TDBGrid::tab(bool forward) {
    const int columns = model_->columnCount(QModelIndex());
    if (columns == 0)
        return;
    QHeaderView* header = horizontalHeader();
    const int current = currentIndex().isValid() ? header->visualIndex(currentIndex().column()) : 0;
    const int next = current + (forward ? 1 : -1);
    if (next >= 0 && next < columns) {
        setCurrentColumn(header->logicalIndex(next));
        return;
    }
    TDataSet* ds = dataSet();
    const int row = ds->CurrentIndex();
    if (forward ? !ds->HasRow(row + 1) : row <= 0)
        return;
    moveBy(forward ? 1 : -1);
    setCurrentColumn(header->logicalIndex(forward ? 0 : columns - 1));
}

void TDBGrid::deleteCurrentRow() {
    TDataSet* ds = dataSet();
    if (!ds->CanModify() || ds->IsEmpty())
        return;
    if (options_.Contains(dgConfirmDelete) && !Dialogs().Confirm(QStringLiteral("Delete record?")))
        return;
    ds->Delete();
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    event->accept();
    Guarded([&] { handleKey(event); });
}

void TDBGrid::handleKey(QKeyEvent* event) {
    TDataSet* ds = dataSet();
    const bool active = ds && ds->Active();
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool rows = options_.Contains(dgRowSelect);
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (active && options_.Contains(dgTabs))
            tab(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        else
            event->ignore();
        return;
    }
    if (active) {
        switch (key) {
        case Qt::Key_Delete:
            if (ctrl) {
                deleteCurrentRow();
                return;
            }
            break;
        case Qt::Key_Insert:
            if (modifiers == Qt::NoModifier) {
                if (canInsert())
                    ds->Insert();
                return;
            }
            break;
        case Qt::Key_Up:
            moveBy(-1);
            return;
        case Qt::Key_Down:
            moveDown();
            return;
        case Qt::Key_PageUp:
            moveBy(-pageRows());
            return;
        case Qt::Key_PageDown:
            moveBy(pageRows());
            return;
        case Qt::Key_Home:
            if (ctrl || rows)
                ds->First();
            else
                setCurrentColumn(horizontalHeader()->logicalIndex(0));
            return;
        case Qt::Key_End:
            if (ctrl || rows)
                ds->Last();
            else
                setCurrentColumn(
                    horizontalHeader()->logicalIndex(model_->columnCount(QModelIndex()) - 1));
            syncCurrent();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const bool forward = key == Qt::Key_Right;
            if (rows) {
                moveBy(forward ? 1 : -1);
            } else if (currentIndex().isValid()) {
                const int visual =
                    horizontalHeader()->visualIndex(currentIndex().column()) + (forward ? 1 : -1);
                if (visual >= 0 && visual < model_->columnCount(QModelIndex()))
                    setCurrentColumn(horizontalHeader()->logicalIndex(visual));
            }
            return;
        }
        case Qt::Key_Escape:
            if (ds->Editing())
                ds->Cancel();
            break;
        case Qt::Key_F2:
            if (currentIndex().isValid())
                edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
            return;
        default:
            break;
        }
    }
    const QString text = event->text();
    if (text.isEmpty())
        return;
    QChar typed = text.at(0);
    if (OnKeyPress) {
        OnKeyPress(this, typed);
        if (typed.isNull())
            return;
    }
    if (!active || !typed.isPrint() || !(editTriggers() & QAbstractItemView::AnyKeyPressed))
        return;
    // An empty set shows no cell yet: typing starts its first row.
    const int column = currentIndex().isValid() ? currentIndex().column()
                       : ds->IsEmpty()          ? horizontalHeader()->logicalIndex(0)
                                                : -1;
    if (column < 0)
        return;
    QKeyEvent keyEvent(QEvent::KeyPress, event->key(), event->modifiers(), QString(typed));
    editCell(column, QAbstractItemView::AnyKeyPressed, &keyEvent);
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!index.isValid() || !(editTriggers() & trigger))
        return QTableView::edit(index, trigger, event);
    return editCell(index.column(), trigger, event);
}

bool TDBGrid::editCell(int column, EditTrigger trigger, QEvent* event) {
    if (!cellEditable(column) || state() == QAbstractItemView::EditingState)
        return false;
    bool editable = false;
    Guarded([&] { editable = DataSource() && DataSource()->Edit(); });
    if (!editable)
        return false;
    // Starting the edit may have inserted a row (an empty set): edit the current one.
    const QModelIndex at = model_->index(model_->CurrentRow(), column);
    return at.isValid() && QTableView::edit(at, trigger, event);
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    // Where the press left the view's selection is the data set's row, even
    // when the move was refused.
    syncCurrent();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    callDblClick();
}

void TDBGrid::callDblClick() {
    Guarded([this] {
        if (OnDblClick)
            OnDblClick(this);
    });
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    if (!IsWindowFocusChange(event->reason()))
        leftGrid();
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
    // The cell editor leaving for another control leaves the grid as well.
    // An editor being destroyed is no longer a line edit: reading the guarded
    // pointer then would cast it to one.
    if (delegate_ && event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) &&
        watched == delegate_->editor &&
        !IsWindowFocusChange(static_cast<QFocusEvent*>(event)->reason()))
        leftGrid();
    return QTableView::eventFilter(watched, event);
}

void TDBGrid::leftGrid() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    if (!options_.Contains(dgCancelOnExit))
        return;
    Guarded([this] {
        TDataSet* ds = dataSet();
        if (ds && ds->Active() && ds->State() == TDataSetState::dsInsert && !ds->Modified())
            ds->Cancel();
    });
}
