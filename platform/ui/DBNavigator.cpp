/*
 * Builds the navigator as a row of ten tool buttons, each with a picture drawn at run time and a
 * hint, and routes every click through Guarded to BtnClick. A private data link reports each
 * change of the bound data set (opening, mode, content, scrolling) to updateButtons, which enables
 * the buttons from Active, Editing, CanModify, Bof and Eof. The source binding hands a new data
 * source to the link and refreshes the buttons at once. BtnClick calls the matching data set
 * method and only then OnClick.
 */
#include "platform/ui/DBNavigator.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Hints.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

// Every notification leads to updateButtons, so the enabled states follow the data set without any
// polling by the navigator.
class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator* owner) : owner_(owner) {}
    void ActiveChanged() override { owner_->updateButtons(); }
    void EditingChanged() override { owner_->updateButtons(); }
    void DataSetChanged() override { owner_->updateButtons(); }
    void DataSetScrolled() override { owner_->updateButtons(); }

private:
    TDBNavigator* owner_;
};

namespace {

// Draws a picture on a 16-unit grid, scaled to `size` pixels.
QPixmap drawPicture(TNavigateBtn button, int size) {
    // The pixmap starts transparent and the painter is scaled so the shapes keep 16-unit
    // coordinates; at size 32 each unit is 2 pixels, so the first button's bar at x 3, width 2,
    // covers pixels 6 to 10.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    const QColor ink(0x20, 0x20, 0x20);
    auto polygon = [&](std::initializer_list<QPointF> points, const QColor& color) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF(QVector<QPointF>(points)));
    };
    auto bar = [&](const QRectF& r) { p.fillRect(r, ink); };
    switch (button) {
    case nbFirst:
        bar(QRectF(3, 3, 2, 10));
        polygon({{12, 3}, {12, 13}, {6, 8}}, ink);
        break;
    case nbPrior:
        polygon({{11, 3}, {11, 13}, {5, 8}}, ink);
        break;
    case nbNext:
        polygon({{5, 3}, {5, 13}, {11, 8}}, ink);
        break;
    case nbLast:
        polygon({{4, 3}, {4, 13}, {10, 8}}, ink);
        bar(QRectF(11, 3, 2, 10));
        break;
    case nbInsert:
        bar(QRectF(7, 3, 2, 10));
        bar(QRectF(3, 7, 10, 2));
        break;
    case nbDelete:
        bar(QRectF(3, 7, 10, 2));
        break;
    case nbEdit:
        polygon({{3, 12}, {13, 12}, {8, 4}}, ink);
        break;
    case nbPost: {
        p.setPen(QPen(QColor(0, 0x80, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    }
    case nbCancel: {
        p.setPen(QPen(QColor(0xc0, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    case nbRefresh: {
        p.setPen(QPen(QColor(0, 0, 0x80), 1.8, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        const QRectF circle(3.5, 3.5, 9, 9);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60 degrees and runs 280,
        // leaving an 80-degree gap where the arrow head is drawn.
        p.drawArc(circle, 60 * 16, 280 * 16);
        // Arrow head at the arc's open end, pointing along the turn.
        polygon({{10.5, 1.5}, {13.5, 5.5}, {8.5, 6}}, QColor(0, 0, 0x80));
        break;
    }
    }
    return pixmap;
}

} // namespace

QIcon TDBNavigator::ButtonIcon(TNavigateBtn button) {
    QIcon icon;
    // Two sizes let the icon pick the closer pixmap for the size it is drawn at.
    for (int size : {16, 32})
        icon.addPixmap(drawPicture(button, size));
    return icon;
}

QString TDBNavigator::DefaultHint(TNavigateBtn button) {
    // Indexed by the enum value, so the texts must stay in TNavigateBtn order.
    static const char* const texts[kNavigateButtonCount] = {
        "First record",  "Prior record", "Next record", "Last record", "Insert record",
        "Delete record", "Edit record",  "Post edit",   "Cancel edit", "Refresh data"};
    return QString::fromLatin1(texts[button]);
}

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent), link_(std::make_unique<Link>(this)),
      sourceBinding_(this, [this](TDataSource* source) {
          link_->SetDataSource(source);
          updateButtons();
      }) {
    // Neither the navigator nor its buttons take the focus, so a click leaves the keyboard focus
    // where it was.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        const auto button = static_cast<TNavigateBtn>(i);
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("NavButton%1").arg(i));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setIcon(ButtonIcon(button));
        b->setIconSize(QSize(16, 16));
        b->setMinimumSize(8, 8);
        // A click runs the action inside Guarded; a direct BtnClick call has no such wrapper and
        // lets an error reach its caller.
        connect(b, &QToolButton::clicked, this,
                [this, button] { Guarded([&] { BtnClick(button); }); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    // Buttons start raised with their hints; with no data source yet, updateButtons disables all
    // of them.
    SetFlat(false);
    applyHints();
    updateButtons();
}

TDBNavigator::~TDBNavigator() = default;

TDataSource* TDBNavigator::DataSource() const {
    return link_->DataSource();
}

// Only visibility changes; hidden buttons are still enabled and disabled by updateButtons.
void TDBNavigator::SetVisibleButtons(TNavButtonSet buttons) {
    visible_ = buttons;
    for (int i = 0; i < kNavigateButtonCount; ++i)
        buttons_[i]->setVisible(visible_.Contains(static_cast<TNavigateBtn>(i)));
}

void TDBNavigator::SetHints(const QStringList& hints) {
    hints_ = hints;
    applyHints();
}

// QStringList::value gives an empty string past the end, so a list of three hints leaves the
// fourth button with "Last record".
QString TDBNavigator::HintOf(TNavigateBtn button) const {
    const QString own = hints_.value(button);
    return own.isEmpty() ? DefaultHint(button) : own;
}

void TDBNavigator::applyHints() {
    for (int i = 0; i < kNavigateButtonCount; ++i)
        SetHint(buttons_[i], HintOf(static_cast<TNavigateBtn>(i)));
}

void TDBNavigator::SetFlat(bool flat) {
    flat_ = flat;
    for (QToolButton* b : buttons_)
        b->setAutoRaise(flat);
}

// On an open, empty, modifiable data set Bof and Eof are both true: the four moves and delete are
// off, while insert, edit and refresh are on.
void TDBNavigator::updateButtons() {
    TDataSet* ds = link_->DataSet();
    const bool active = ds && ds->Active();
    const bool editing = active && ds->Editing();
    const bool canModify = active && ds->CanModify();
    const bool empty = active && ds->Bof() && ds->Eof();
    const bool up = active && !ds->Bof();
    const bool down = active && !ds->Eof();
    const bool enabled[kNavigateButtonCount] = {
        up,                    // first
        up,                    // prior
        down,                  // next
        down,                  // last
        canModify,             // insert
        canModify && !empty,   // delete
        canModify && !editing, // edit: on an empty data set it inserts
        canModify && editing,  // post
        canModify && editing,  // cancel
        active && !editing,    // refresh
    };
    for (int i = 0; i < kNavigateButtonCount; ++i)
        buttons_[i]->setEnabled(enabled[i]);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
    TDataSet* ds = link_->DataSet();
    // Without an open data set nothing happens and OnClick is not called.
    if (!ds || !ds->Active())
        return;
    switch (button) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        // With ConfirmDelete off the row is deleted without asking.
        if (!ConfirmDelete || Dialogs().Confirm(QStringLiteral("Delete record?")))
            ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbRefresh:
        ds->Refresh();
        break;
    }
    // Reached only when the action returned normally; an exception from it skips OnClick.
    if (OnClick)
        OnClick(this, button);
}
