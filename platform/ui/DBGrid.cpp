/*
 * Shows a data set's rows in a QTableView and turns keys, mouse presses and focus changes into
 * moves, edits, inserts and deletes on that data set. The Link receives the data source's notices
 * and calls activeChanged, dataSetChanged, scrolled, recordChanged or updateData; these close any
 * open cell editor when needed, refresh the Model, and call syncCurrent to put the view's current
 * index on the data set's current row. In the other direction, currentChanged and the key actions
 * move the data set and then resync. syncing_ is raised while the grid sets the current index
 * itself, so currentChanged does not move the data set back, and the Delegate keeps a guarded
 * pointer to the open cell editor for updateData and closeOpenEditor.
 */
#include "platform/ui/DBGrid.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGridModel.h"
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

// Width in pixels of the indicator column, returned as the vertical header's size hint.
constexpr int kIndicatorWidth = 12;

} // namespace

// Each data link notice goes to one grid method; EditingChanged and DataSetChanged both go to
// dataSetChanged.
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

class Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // Set by createEditor. QPointer turns null once the editor is destroyed, so the grid can tell
    // whether an editor is still open.
    QPointer<QLineEdit> editor;

    // A string field with a positive Size limits input to that size. The grid is installed as the
    // editor's event filter so that it sees the editor lose the focus. const_cast is needed
    // because createEditor is const but records the editor.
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

    // A selected cell is highlighted only while the grid or one of its children has the focus,
    // unless dgAlwaysShowSelection is set. Adding State_Active paints the same highlight whether
    // or not the window is active. With whole rows selected the focus frame is dropped. Grid lines
    // are drawn on each cell's right and bottom edge in the Mid colour, because the constructor
    // turns the view's own grid off.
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
    // The fixed size keeps the column at kIndicatorWidth. Clickable sections let a press on a mark
    // select that row, as QTableView does for its vertical header, and let sectionDoubleClicked
    // reach callDblClick.
    explicit IndicatorHeader(TDBGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    QSize sizeHint() const override { return QSize(kIndicatorWidth, defaultSectionSize()); }

protected:
    // Every section gets the button fill and edge lines, but only the current row gets a mark. For
    // a centre at (6,10) the I-beam is a line from y 6 to y 14 with caps running from x 4 to x 8,
    // and the triangle has points (4,6), (8,10) and (4,14), pointing right.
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
    // The indicator replaces the default vertical header before the model is set, so the indicator
    // is the header attached to the model.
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
    // A double-click on a title or on a row mark calls OnDblClick just as a double-click on a cell
    // does.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this] { callDblClick(); });
    connect(indicator_, &QHeaderView::sectionDoubleClicked, this, [this] { callDblClick(); });
    applyOptions();
    // A null event runs only changeEvent's font branch, which sets the row height and the column
    // widths once.
    changeEvent(nullptr);
}

TDBGrid::~TDBGrid() = default;

TDataSource* TDBGrid::DataSource() const {
    return link_->DataSource();
}

TDataSet* TDBGrid::dataSet() const {
    return link_->DataSet();
}

// paint reads options_ on every call, so all cells are repainted to show the new options.
void TDBGrid::SetOptions(TDBGridOptions options) {
    options_ = options;
    applyOptions();
    viewport()->update();
}

// Cells can be typed in only with dgEditing set and dgRowSelect clear. syncCurrent then reselects
// the current row in the new row or cell mode.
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

// New columns rebuild the model as though the data set had just opened.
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

// With a DisplayWidth of 8 and a '0' 7 pixels wide the width is 8*7+4 = 60; a column with no field
// counts as 10 digits.
int TDBGrid::DefaultColumnWidth(const TField* field) const {
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return (field ? field->DisplayWidth() : 10) * digit + 4;
}

// A stored positive width wins. Otherwise the default is widened to fit the title plus 4 pixels
// when titles show: a default of 60 and a title 75 pixels wide give 79. With titlesShowWhole_ even
// a stored width grows to the header's size hint.
void TDBGrid::applyColumnWidths() {
    const QFontMetrics titleMetrics(TitleFont());
    for (int column = 0; column < model_->columnCount(QModelIndex()); ++column) {
        const TColumn* description = model_->DescriptionAt(column);
        const bool storedWidth = description && description->Width > 0;
        int width = storedWidth ? description->Width : DefaultColumnWidth(model_->FieldAt(column));
        if (!storedWidth && options_.Contains(dgTitles)) {
            const QString title =
                model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            width = std::max(width, titleMetrics.horizontalAdvance(title) + 4);
        }
        if (titlesShowWhole_ && options_.Contains(dgTitles))
            width = std::max(width, horizontalHeader()->sectionSizeHint(column));
        horizontalHeader()->resizeSection(column, width);
    }
}

// A null event, sent only by the constructor, skips the base class. A row is the font height plus
// 3 pixels, so 16 gives 19; a minimum of 1 lets a small font set the height instead of being
// clamped to the style's minimum.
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

// Opening or closing the data set drops any editor and any pending append, and rebuilds the model
// from scratch.
void TDBGrid::activeChanged() {
    closeOpenEditor();
    appending_ = false;
    model_->Rebuild();
    applyColumnWidths();
    syncCurrent();
}

// appending_ lasts only while a row is being inserted. The editor closes once the data set stops
// editing, after a post or a cancel.
void TDBGrid::dataSetChanged() {
    TDataSet* ds = dataSet();
    if (!ds || ds->State() != TDataSetState::dsInsert)
        appending_ = false;
    if (!ds || !ds->Editing())
        closeOpenEditor();
    model_->Refresh();
    syncCurrent();
}

// After a scroll the rows under the view show other records, so any open editor is closed.
void TDBGrid::scrolled() {
    closeOpenEditor();
    model_->Refresh();
    syncCurrent();
}

void TDBGrid::recordChanged(TField*) {
    // Only the current row is repainted; the changed field is ignored.
    model_->RowChanged(model_->CurrentRow());
}

void TDBGrid::updateData() {
    // A post or a move takes what the open cell editor holds; a refused
    // text stops it, with the editor still open.
    if (state() != QAbstractItemView::EditingState || !delegate_->editor)
        return;
    TField* field = model_->FieldAt(currentIndex().column());
    const QString text = delegate_->editor->text();
    // The text is written only when it differs, so an untouched cell leaves the field unmodified.
    if (field && text != field->Text())
        field->SetText(text);
    closeOpenEditor();
}

// NoHint closes the editor without committing through the delegate; updateData writes the field
// itself.
void TDBGrid::closeOpenEditor() {
    if (state() == QAbstractItemView::EditingState && delegate_->editor)
        closeEditor(delegate_->editor, QAbstractItemDelegate::NoHint);
}

// With no current row or no columns the selection is cleared. Otherwise the current column is
// kept, or the leftmost visual column is taken when none is current, and a column out of range
// falls back to 0. syncing_ stops currentChanged from moving the data set back.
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
    // Only changes made by the view, and not by syncCurrent or setCurrentColumn, that land on
    // another row move the data set.
    if (syncing_ || !current.isValid() || current.row() == model_->CurrentRow())
        return;
    moveToRow(current.row());
}

void TDBGrid::moveToRow(int row) {
    Guarded([&] {
        TDataSet* ds = dataSet();
        // The model's insert row is skipped because it has no data row to move to.
        if (!ds || !ds->Active() || row == model_->InsertRow())
            return;
        // The target is worked out before editing ends. When a new row stored at index 3 came
        // before data row 5, FetchedRowCount grows by one and 5 >= 3, so the move goes to 6. A
        // target past the end goes to the last row.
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
    // The resync runs even when Guarded caught a failure, so the view returns to the data set's
    // actual row.
    syncCurrent();
}

void TDBGrid::moveBy(int distance) {
    TDataSet* ds = dataSet();
    // Moving up off a new row with nothing typed in it cancels that row instead of moving.
    if (ds->State() == TDataSetState::dsInsert && !ds->Modified() && distance < 0) {
        ds->Cancel(); // moving up off an untouched new row drops it
        return;
    }
    ds->MoveBy(distance);
    syncCurrent(); // a move that stays put sends no notice
}

// Down does nothing on an untouched new row. On the last row, when inserting is allowed, it
// appends a row instead of moving; appending_ is lowered again if Insert throws.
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
    // Whole-row selection turns editing off: a selected row has no cell to type in.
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

// A viewport 190 pixels high with 19-pixel rows gives 10 rows; both max(1, ...) guards prevent a
// division by zero and a page of zero rows.
int TDBGrid::pageRows() const {
    return std::max(1, viewport()->height() / std::max(1, indicator_->defaultSectionSize()));
}

// Only the column changes, on the current row; syncing_ keeps this from moving the data set.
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

// Columns are stepped in visual order. Stepping past either end moves to the next row's first
// visual column or the previous row's last one, and on the first or last row nothing happens.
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
    // The question is asked only when dgConfirmDelete is set.
    if (options_.Contains(dgConfirmDelete) && !Dialogs().Confirm(QStringLiteral("Delete record?")))
        return;
    ds->Delete();
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    // The event is accepted up front; the actions that must let it through, Tab without dgTabs,
    // call ignore themselves.
    event->accept();
    Guarded([&] { handleKey(event); });
}

void TDBGrid::handleKey(QKeyEvent* event) {
    // A key as its action sees it.
    struct Press {
        TDBGrid& grid;
        TDataSet* ds;
        bool active; // the data set is open
        QKeyEvent* event;
        Qt::KeyboardModifiers modifiers; // Ctrl, Shift and Alt only
        bool ctrl() const { return modifiers & Qt::ControlModifier; }
        bool rows() const { return grid.options_.Contains(dgRowSelect); }
        int lastColumn() const { return grid.model_->columnCount(QModelIndex()) - 1; }
    };
    // Typed: the key goes on as a typed character.
    enum class Then { Done, Typed };
    using Action = Then (*)(const Press&);

    // Backtab arrives for Shift+Tab, so moving forward takes Key_Tab with Shift not held.
    static constexpr auto tab = [](const Press& p) {
        if (p.active && p.grid.options_.Contains(dgTabs))
            p.grid.tab(p.event->key() == Qt::Key_Tab && !(p.modifiers & Qt::ShiftModifier));
        else
            p.event->ignore(); // the focus moves on to the next control
        return Then::Done;
    };
    // Left and Right: the next column, or the next row when rows are selected.
    static constexpr auto sideways = [](const Press& p) {
        const bool forward = p.event->key() == Qt::Key_Right;
        if (p.rows()) {
            p.grid.moveBy(forward ? 1 : -1);
        } else if (p.grid.currentIndex().isValid()) {
            QHeaderView* header = p.grid.horizontalHeader();
            const int visual =
                header->visualIndex(p.grid.currentIndex().column()) + (forward ? 1 : -1);
            if (visual >= 0 && visual <= p.lastColumn())
                p.grid.setCurrentColumn(header->logicalIndex(visual));
        }
        return Then::Done;
    };
    // Page Up and Page Down: a screenful of rows.
    static constexpr auto page = [](const Press& p) {
        const int rows = p.grid.pageRows();
        p.grid.moveBy(p.event->key() == Qt::Key_PageDown ? rows : -rows);
        return Then::Done;
    };
    struct KeyAction {
        int key;
        bool needsOpenDataSet;
        Action action;
    };
    // What each key does. A key not listed, one that needs rows while the
    // data set is closed, or one whose action answers Typed goes on as a
    // typed character.
    static const KeyAction actions[] = {
        {Qt::Key_Tab, false, tab},
        {Qt::Key_Backtab, false, tab},
        {Qt::Key_Delete, true,
         [](const Press& p) {
             // Delete without Ctrl goes on as a typed key; Ctrl+Delete deletes the row.
             if (!p.ctrl())
                 return Then::Typed;
             p.grid.deleteCurrentRow();
             return Then::Done;
         }},
        {Qt::Key_Insert, true,
         [](const Press& p) {
             // Insert with any of Ctrl, Shift or Alt held goes on as a typed key.
             if (p.modifiers != Qt::NoModifier)
                 return Then::Typed;
             if (p.grid.canInsert())
                 p.ds->Insert();
             return Then::Done;
         }},
        {Qt::Key_Up, true,
         [](const Press& p) {
             p.grid.moveBy(-1);
             return Then::Done;
         }},
        {Qt::Key_Down, true,
         [](const Press& p) {
             p.grid.moveDown();
             return Then::Done;
         }},
        {Qt::Key_PageUp, true, page},
        {Qt::Key_PageDown, true, page},
        {Qt::Key_Home, true,
         [](const Press& p) {
             if (p.ctrl() || p.rows())
                 p.ds->First();
             else
                 p.grid.setCurrentColumn(p.grid.horizontalHeader()->logicalIndex(0));
             return Then::Done;
         }},
        {Qt::Key_End, true,
         [](const Press& p) {
             if (p.ctrl() || p.rows())
                 p.ds->Last();
             else
                 p.grid.setCurrentColumn(p.grid.horizontalHeader()->logicalIndex(p.lastColumn()));
             // Ctrl+End and End with whole rows selected may not move at all if the data set is
             // already on its last row, and would then send no notice, so the view is resynced
             // here.
             p.grid.syncCurrent();
             return Then::Done;
         }},
        {Qt::Key_Left, true, sideways},
        {Qt::Key_Right, true, sideways},
        {Qt::Key_Escape, true,
         [](const Press& p) {
             // After the cancel the key still reaches typeCharacter, where OnKeyPress sees it.
             if (p.ds->Editing())
                 p.ds->Cancel();
             return Then::Typed;
         }},
        {Qt::Key_F2, true,
         [](const Press& p) {
             if (p.grid.currentIndex().isValid())
                 p.grid.edit(p.grid.currentIndex(), QAbstractItemView::EditKeyPressed, p.event);
             return Then::Done;
         }},
    };

    TDataSet* ds = dataSet();
    const Press press{*this, ds, ds && ds->Active(), event,
                      event->modifiers() &
                          (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)};
    // Only the first entry with the key counts. An entry that needs an open data set while it is
    // closed falls through to typeCharacter.
    for (const KeyAction& entry : actions)
        if (entry.key == event->key()) {
            if ((press.active || !entry.needsOpenDataSet) && entry.action(press) == Then::Done)
                return;
            break;
        }
    typeCharacter(event);
}

// After OnKeyPress, a typed character that is null drops the key. Only printable characters open
// an editor, and only when any key is allowed to start an edit.
void TDBGrid::typeCharacter(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return;
    QChar typed = text.at(0);
    if (OnKeyPress) {
        OnKeyPress(this, typed);
        if (typed.isNull())
            return;
    }
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active() || !typed.isPrint() ||
        !(editTriggers() & QAbstractItemView::AnyKeyPressed))
        return;
    // An empty set shows no cell yet: typing starts its first row.
    const int column = currentIndex().isValid() ? currentIndex().column()
                       : ds->IsEmpty()          ? horizontalHeader()->logicalIndex(0)
                                                : -1;
    if (column < 0)
        return;
    // The new event carries only the possibly changed character, so the editor starts with that
    // character.
    QKeyEvent keyEvent(QEvent::KeyPress, event->key(), event->modifiers(), QString(typed));
    editCell(column, QAbstractItemView::AnyKeyPressed, &keyEvent);
}

// Triggers the grid allows go through editCell and its data set checks; any others go to the base
// class unchanged.
bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!index.isValid() || !(editTriggers() & trigger))
        return QTableView::edit(index, trigger, event);
    return editCell(index.column(), trigger, event);
}

// Edit runs inside Guarded, so a refusal or an exception opens no editor. The index is looked up
// again after Edit.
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
    // Losing the focus to another window or a popup is not leaving the grid.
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

// Focus that is still on the grid or inside it, such as moving between the grid and its cell
// editor, is not an exit. With dgCancelOnExit set, a new row with nothing typed in it is
// cancelled.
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
