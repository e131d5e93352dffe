/*
 * A data-aware lookup box: the edited data set's field holds a key, and the box shows the list
 * data set's text field for the list row whose key matches. keyValueChanged finds that row by
 * locating it, which moves the list table, and caches the key in shownKey_ so an unchanged key
 * skips the locate. listDataChanged refreshes the text when list rows change. Choosing a row by
 * arrows, typed search or the dropdown goes through selectCurrentListRow and selectKey, which put
 * the data set in edit and write the row's key. While the popup is open, the list table's current
 * row and the view's highlight follow each other, and following_ stops the echo.
 */
#include "platform/ui/DBLookupComboBox.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/Guard.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Invalid, null and empty-string keys all count as no key, so such a key shows no text and is
// never located.
bool isNullKey(const QVariant& key) {
    return !key.isValid() || key.isNull() ||
           (key.typeId() == QMetaType::QString && key.toString().isEmpty());
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Two null-like keys are equal even when their kinds differ; otherwise QVariant equality
    // decides.
    if (isNullKey(a) || isNullKey(b))
        return isNullKey(a) && isNullKey(b);
    return a == b;
}

} // namespace

namespace lookup_detail {

class ListLink : public TDataLink {
public:
    explicit ListLink(TDBLookupComboBox* owner) : owner_(owner) {}
    // Forced, since list rows may now exist for the same key.
    void ActiveChanged() override {
        Guarded([this] { owner_->keyValueChanged(true); });
    }
    // A data-set change counts as rows changed; a record change refreshes only when the current
    // list row holds the shown key.
    void DataSetChanged() override { owner_->listDataChanged(true); }
    void RecordChanged(TField*) override { owner_->listDataChanged(false); }

private:
    TDBLookupComboBox* owner_;
};

// The list table's rows, read without moving it.
class ListModel : public QAbstractListModel {
public:
    explicit ListModel(TDBLookupComboBox* owner) : QAbstractListModel(owner), owner_(owner) {}

    void Reload() {
        beginResetModel();
        TDataSet* list = owner_->listDataSet();
        // The row count is read once per reload; DropDown is the only caller here.
        rows_ = list && list->Active() ? list->RecordCount() : 0;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        TDataSet* list = owner_->listDataSet();
        TField* field = owner_->listTextField();
        if (!list || !field)
            return QVariant();
        // Rows are read by index through ValueAt, so filling the list never moves the list table.
        return field->TextOf(list->ValueAt(index.row(), field), true);
    }

private:
    TDBLookupComboBox* owner_;
    int rows_ = 0;
};

class Popup : public QFrame {
public:
    // As a Qt::Popup window it closes on a click outside it, and hideEvent then tells the owner.
    explicit Popup(TDBLookupComboBox* owner) : QFrame(owner, Qt::Popup), owner_(owner) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QListView(this);
        view->setFrameStyle(QFrame::NoFrame);
        view->setUniformItemSizes(true);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setMouseTracking(true);
        // Keys typed in the list reach handlePopupKey before the view sees them.
        view->installEventFilter(this);
        layout->addWidget(view);
    }

    QListView* view;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view && event->type() == QEvent::KeyPress) {
            bool handled = false;
            Guarded([&] { handled = owner_->handlePopupKey(static_cast<QKeyEvent*>(event)); });
            // Returning false lets the view handle arrows and page keys itself.
            return handled;
        }
        return QFrame::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A click on the box itself only closes the list; it must not reopen it.
        const QPoint global = event->globalPosition().toPoint();
        // Qt replays a press that closes a popup to the widget under the cursor. When that widget
        // is the box, mousePressEvent would open the list again, so the replay is suppressed.
        if (!rect().contains(event->position().toPoint()) &&
            owner_->rect().contains(owner_->mapFromGlobal(global)))
            setAttribute(Qt::WA_NoMouseReplay);
        QFrame::mousePressEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        // Cleared so that later outside clicks are replayed normally.
        setAttribute(Qt::WA_NoMouseReplay, false);
        // Closing by an outside click runs through popupHidden, which rejects the highlighted row.
        owner_->popupHidden();
    }

private:
    TDBLookupComboBox* owner_;
};

} // namespace lookup_detail

using namespace lookup_detail;

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : QWidget(parent), listLink_(std::make_unique<ListLink>(this)),
      sourceBinding_(this,
                     [this](TDataSource* source) {
                         // A new source forgets the shown key, so the next data change looks the
                         // key up even if it is unchanged.
                         shownKey_.reset();
                         dataLink_.SetDataSource(source);
                     }),
      listBinding_(this, [this](TDataSource* source) { listLink_->SetDataSource(source); }) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Not forced: a data change whose key equals the shown key skips the locate.
    dataLink_.OnDataChange = [this] { Guarded([this] { keyValueChanged(false); }); };

    popup_ = new Popup(this);
    view_ = popup_->view;
    model_ = new ListModel(this);
    view_->setModel(model_);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // following_ is set while highlightListRow moves the view, so that move does not
                // move the list table back. Changes are also ignored while the list is closed.
                if (following_ || !listVisible_ || !current.isValid())
                    return;
                Guarded([&] {
                    if (TDataSet* list = listDataSet())
                        list->MoveTo(current.row());
                });
                // The view then follows whatever row MoveTo actually reached.
                highlightListRow();
            });
    // With mouse tracking, hovering moves the highlight and so the list table.
    connect(view_, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (listVisible_)
            view_->setCurrentIndex(index);
    });
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (listVisible_ && index.isValid())
            CloseUp(true);
    });
}

TDBLookupComboBox::~TDBLookupComboBox() {
    // The popup reports its hiding; nothing may answer once this is going.
    listVisible_ = false;
    delete popup_;
    popup_ = nullptr;
}

void TDBLookupComboBox::SetDataField(const QString& fieldName) {
    // Forgotten so the new field's value is always looked up.
    shownKey_.reset();
    dataLink_.SetFieldName(fieldName);
}

TDataSource* TDBLookupComboBox::ListSource() const {
    return listLink_->DataSource();
}

void TDBLookupComboBox::SetKeyField(const QString& fieldName) {
    keyField_ = fieldName;
    // Forced, since the same key may now match a different row or text.
    Guarded([this] { keyValueChanged(true); });
}

void TDBLookupComboBox::SetListField(const QString& fieldName) {
    listField_ = fieldName;
    Guarded([this] { keyValueChanged(true); });
}

TDataSet* TDBLookupComboBox::listDataSet() const {
    return listLink_->DataSet();
}

TField* TDBLookupComboBox::listKeyField() const {
    TDataSet* list = listDataSet();
    return list && !keyField_.isEmpty() ? list->FindField(keyField_) : nullptr;
}

TField* TDBLookupComboBox::listTextField() const {
    TDataSet* list = listDataSet();
    return list && !listField_.isEmpty() ? list->FindField(listField_) : nullptr;
}

bool TDBLookupComboBox::listUsable() const {
    TDataSet* list = listDataSet();
    return list && list->Active() && listKeyField() && listTextField();
}

bool TDBLookupComboBox::locateKey(const QVariant& key) {
    try {
        // Exact match; it moves the list table to the matching row. Callers check listUsable
        // first, so the list data set exists.
        return listDataSet()->Locate(keyField_, key, 0);
    } catch (const EConvertError&) {
        return false; // a value that no key of the list's kind can equal
    }
}

void TDBLookupComboBox::keyValueChanged(bool force) {
    TField* field = Field();
    if (!field || !dataLink_.Active()) {
        shownKey_.reset();
        text_.clear();
        update();
        return;
    }
    const QVariant key = field->Value();
    // Example: with key 7 shown, a data change still holding 7 returns here, while a forced call
    // locates again.
    if (!force && shownKey_ && sameValue(*shownKey_, key))
        return;
    // Shown before the list table moves: a locate that fails leaves no text.
    shownKey_ = key;
    text_.clear();
    // Text shows only for a real key found in a usable list; otherwise the box is blank.
    if (!isNullKey(key) && listUsable() && locateKey(key))
        text_ = listTextField()->DisplayText();
    update();
}

void TDBLookupComboBox::listDataChanged(bool rowsChanged) {
    // A renamed or stored list row shows its new text; the list table stays.
    if (!shownKey_ || isNullKey(*shownKey_) || !listUsable())
        return;
    TDataSet* list = listDataSet();
    // A list row being inserted is not yet stored, so it is left alone.
    if (list->State() == TDataSetState::dsInsert)
        return;
    try {
        TField* key = listKeyField();
        // The shown key is converted to the list key's type before comparing. When the current
        // list row holds it, that row's text is used directly.
        if (!list->IsEmpty() && sameValue(key->Value(), key->Convert(*shownKey_))) {
            text_ = listTextField()->DisplayText();
        } else if (rowsChanged) {
            // Rows deleted or read again: the shown key's row may be gone.
            // Looked up without moving the list table, which another page shows.
            TField* shown = listTextField();
            text_ = shown->TextOf(list->Lookup(keyField_, *shownKey_, listField_), true);
        } else {
            // A record change on another row leaves the text.
            return;
        }
        update();
    } catch (const Exception&) {
    }
}

void TDBLookupComboBox::selectCurrentListRow() {
    TDataSet* list = listDataSet();
    TField* key = listKeyField();
    // An empty or closed list offers no row to choose.
    if (!list || !key || !list->Active() || list->IsEmpty())
        return;
    TField* shown = listTextField();
    selectKey(key->Value(), shown ? shown->DisplayText() : QString());
}

void TDBLookupComboBox::selectKey(const QVariant& key, const QString& text) {
    TField* field = Field();
    // When the data set cannot enter edit, nothing is written and the old text is repainted.
    if (!field || !dataLink_.Edit()) {
        update();
        return;
    }
    // Converted to the data field's type, so shownKey_ compares equal to the value the field will
    // hold.
    const QVariant stored = field->Convert(key);
    // Shown first, so that the stored value does not count as a new key
    // (which would locate the list table again).
    const std::optional<QVariant> previousKey = shownKey_;
    const QString previousText = text_;
    shownKey_ = stored;
    text_ = text;
    try {
        field->SetValue(stored);
    } catch (...) {
        // The previous key and text come back so the box matches the field again, and the error
        // goes on to the caller.
        shownKey_ = previousKey;
        text_ = previousText;
        update();
        throw;
    }
    update();
}

void TDBLookupComboBox::DropDown() {
    // Opens only when closed and when the list, key field and text field all exist.
    if (listVisible_ || !listUsable())
        return;
    TDataSet* list = listDataSet();
    TField* field = Field();
    const QVariant key = field && dataLink_.Active() ? field->Value() : QVariant();
    if (isNullKey(key) || !locateKey(key))
        list->First();
    searchText_.clear();
    model_->Reload();

    // Example: with 3 list rows and dropDownRows_ at 8 the popup holds 3 rows; an empty list still
    // gets 1, and 50 rows get 8.
    const int rows = std::clamp(model_->rowCount(QModelIndex()), 1, dropDownRows_);
    const int rowHeight = fontMetrics().height() + 4;
    const int frame = popup_->frameWidth();
    QSize size(width(), rows * rowHeight + 2 * frame);
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The popup flips above the box only when it would pass the screen's bottom and fits
        // above; otherwise it stays below.
        if (at.y() + size.height() > area.bottom() &&
            at.y() - height() - size.height() >= area.top())
            at.setY(at.y() - height() - size.height());
    }
    popup_->setFont(font());
    popup_->setGeometry(QRect(at, size));
    // Set first, since highlightListRow does nothing while the list is closed.
    listVisible_ = true;
    highlightListRow();
    popup_->show();
    // Focus moves to the list so keys pass through the popup's filter.
    view_->setFocus(Qt::PopupFocusReason);
    update();
}

void TDBLookupComboBox::CloseUp(bool accept) {
    if (!listVisible_)
        return;
    // Cleared before hiding, so popupHidden from hideEvent finds the list closed and does not
    // recurse.
    listVisible_ = false;
    popup_->hide();
    searchText_.clear();
    update();
    // Accepting writes the list's current row; OnCloseUp runs either way, after the write.
    Guarded([&] {
        if (accept)
            selectCurrentListRow();
        if (OnCloseUp)
            OnCloseUp(this);
    });
}

void TDBLookupComboBox::popupHidden() {
    if (listVisible_)
        CloseUp(false);
}

int TDBLookupComboBox::HighlightedRow() const {
    return listVisible_ && view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
}

void TDBLookupComboBox::HighlightRow(int row) {
    if (listVisible_)
        view_->setCurrentIndex(model_->index(row, 0));
}

QListView* TDBLookupComboBox::PopupList() const {
    return view_;
}

void TDBLookupComboBox::highlightListRow() {
    TDataSet* list = listDataSet();
    if (!list || !listVisible_)
        return;
    QScopedValueRollback<bool> guard(following_, true);
    // A current index outside the model's rows gives an invalid index, which clears the highlight
    // without scrolling.
    const QModelIndex index = model_->index(list->CurrentIndex(), 0);
    view_->setCurrentIndex(index);
    if (index.isValid())
        view_->scrollTo(index);
}

// Arrows on the closed box step from the shown key's row and write the neighbour's key at once.
// Example: with the key on row 4, Down chooses row 5; a key that is not found chooses the first
// row.
void TDBLookupComboBox::stepList(int direction) {
    if (!listUsable())
        return;
    TDataSet* list = listDataSet();
    TField* field = Field();
    const QVariant key = field && dataLink_.Active() ? field->Value() : QVariant();
    if (!isNullKey(key) && locateKey(key))
        list->MoveBy(direction);
    else
        list->First();
    selectCurrentListRow();
}

bool TDBLookupComboBox::searchList(QChar typed) {
    TField* shown = listTextField();
    if (!shown || !shown->IsTextual() || !listUsable())
        return false;
    const TDateTime now = Now();
    // TDateTime differences are in days, so times 86400000 gives milliseconds. Keys more than 2000
    // ms apart start a new search; "a" then "b" within two seconds search for "ab".
    if (std::llround((now - lastSearchKey_) * 86400000.0) > 2000)
        searchText_.clear();
    lastSearchKey_ = now;
    const QString attempt = searchText_ + typed;
    // Finds the first row whose text starts with the attempt, ignoring case. On a miss the search
    // text stays unchanged, so the typed character is dropped.
    if (!listDataSet()->Locate(listField_, attempt, loCaseInsensitive | loPartialKey))
        return false;
    searchText_ = attempt;
    return true;
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { handleKey(event); });
}

void TDBLookupComboBox::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    // Keys are accepted unless a branch ignores them; Escape and unhandled keys pass on to the
    // parent.
    event->accept();
    if (key == Qt::Key_F4 || (alt && (key == Qt::Key_Down || key == Qt::Key_Up))) {
        DropDown();
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        stepList(key == Qt::Key_Up ? -1 : 1);
        return;
    }
    if (key == Qt::Key_Backspace) {
        searchText_.clear();
        return;
    }
    if (key == Qt::Key_Escape) {
        searchText_.clear();
        event->ignore();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        // While closed, a found row is written at once.
        if (searchList(typed.at(0)))
            selectCurrentListRow();
        return;
    }
    event->ignore();
}

bool TDBLookupComboBox::handlePopupKey(QKeyEvent* event) {
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4 ||
        (alt && (key == Qt::Key_Down || key == Qt::Key_Up))) {
        // Enter, F4 and Alt+arrow accept the highlighted row.
        CloseUp(true);
        return true;
    }
    if (key == Qt::Key_Escape) {
        CloseUp(false);
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        CloseUp(false);
        // Tab rejects, then moves focus on.
        focusNextPrevChild(key == Qt::Key_Tab);
        return true;
    }
    if (key == Qt::Key_Backspace) {
        searchText_.clear();
        return true;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        if (searchList(typed.at(0)))
            highlightListRow();
        return true;
    }
    return false; // arrows and page keys move the highlight; the list table follows
}

void TDBLookupComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    Guarded([this] {
        // A left click toggles the list.
        if (listVisible_)
            CloseUp(false);
        else
            DropDown();
    });
}

void TDBLookupComboBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    // OnEnter fires once until focusOutEvent clears entered_.
    if (entered_)
        return;
    entered_ = true;
    Guarded([this] {
        if (OnEnter)
            OnEnter(this);
    });
}

void TDBLookupComboBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
    // A loss that IsWindowFocusChange accepts keeps entered_, so it does not count as leaving.
    if (IsWindowFocusChange(event->reason()) || !entered_)
        return;
    entered_ = false;
    // Leaving closes the list without accepting, before OnExit.
    CloseUp(false);
    Guarded([this] {
        if (OnExit)
            OnExit(this);
    });
}

void TDBLookupComboBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionComboBox option;
    option.initFrom(this);
    // Drawn as an editable combo so there is an edit area, which is then filled with Color and the
    // box's own text.
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    if (listVisible_)
        option.state |= QStyle::State_On;
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, Color());
    const QRect textArea = field.adjusted(2, 0, -2, 0);
    // Text too long for the area ends in an ellipsis.
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, textArea.width());
    if (hasFocus() && !listVisible_) {
        // Focused and closed, the text stands highlighted.
        QRect marked =
            fontMetrics().boundingRect(textArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
        marked = marked.adjusted(-1, 0, 1, 0).intersected(field);
        // With no text, a 2-pixel bar at the text's left edge marks the focus instead.
        painter.fillRect(marked.isEmpty()
                             ? QRect(textArea.left(), field.top() + 2, 2, field.height() - 4)
                             : marked,
                         palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
    } else {
        painter.setPen(FontColor());
    }
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

QSize TDBLookupComboBox::sizeHint() const {
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    // Wide enough for twelve '0' digits in the box's font.
    const QSize content(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12,
                        fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this);
}

QSize TDBLookupComboBox::minimumSizeHint() const {
    // The minimum equals the hint, so layouts never shrink the box below twelve digits.
    return sizeHint();
}
