/*
 * Builds a printer set-up dialog in code and moves settings between it and a caller's QPrinter.
 * The constructor lays out the widgets, fills the name list from the system's printers and seeds
 * orientation, copies and the optional page range from the printer. showPrinter runs on every
 * change of printer: it refreshes the detail labels and rebuilds the paper list, keeping the paper
 * chosen before when the new printer offers an equivalent size. accept writes the choices back to
 * the printer and then closes the dialog. Cancel calls reject and writes nothing.
 */
#include "platform/ui/PrintSetupDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Upper bound of the copies box. The constructor clamps the printer's count into 1..999, so a
// count of 1500 shows as 999 and a count of 0 shows as 1.
constexpr int kMaxCopies = 999;
// Upper bound of both page boxes. Their range is set before their values, because a QSpinBox
// otherwise stops at 99 and would cut a starting page of 150 down to 99.
constexpr int kMaxPage = 9999;

// Turns the queue state reported by QPrinterInfo into a word for the State label. Error, and any
// value the switch does not list, falls through to the final "Error".
QString stateText(QPrinter::PrinterState state) {
    switch (state) {
    case QPrinter::Idle:
        return QCoreApplication::translate("TPrintSetupDialog", "Ready");
    case QPrinter::Active:
        return QCoreApplication::translate("TPrintSetupDialog", "Printing");
    case QPrinter::Aborted:
        return QCoreApplication::translate("TPrintSetupDialog", "Stopped");
    case QPrinter::Error:
        break;
    }
    return QCoreApplication::translate("TPrintSetupDialog", "Error");
}

// Paper names as a Portuguese user knows them: the ISO series by their
// codes, the American sizes by their Portuguese names, any other by its size.
QString paperText(const QPageSize& size) {
    switch (size.id()) {
    case QPageSize::Letter:
        return QCoreApplication::translate("TPrintSetupDialog", "Letter");
    case QPageSize::Legal:
        return QCoreApplication::translate("TPrintSetupDialog", "Legal");
    case QPageSize::Executive:
        return QCoreApplication::translate("TPrintSetupDialog", "Executive");
    case QPageSize::Tabloid:
        return QCoreApplication::translate("TPrintSetupDialog", "Tabloid");
    default:
        break;
    }
    // For the ISO series QPageSize::name is the code itself, such as A4 or C5, which the anchored
    // pattern accepts. Custom is excluded because its name is not a code. Names with extra letters
    // fail the pattern and drop to millimetres.
    const QString key = QPageSize::name(size.id());
    static const QRegularExpression isoCode(QStringLiteral("^[ABC]\\d+$"));
    if (size.id() != QPageSize::Custom && isoCode.match(key).hasMatch())
        return key;
    // Each side is rounded separately: 100.4 by 148.6 mm reads "100 x 149 mm".
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QStringLiteral("%1 x %2 mm").arg(qRound(mm.width())).arg(qRound(mm.height()));
}

// The value labels can be selected with the mouse so their text can be copied. showPrinter fills
// them.
QLabel* valueLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TPrintSetupDialog::TPrintSetupDialog(QPrinter* printer, QWidget* parent, bool offerPageRange)
    : QDialog(parent), printer_(printer) {
    setObjectName(QStringLiteral("PrintSetupDialog"));
    setWindowTitle(tr("Printer Setup"));

    auto* printerBox = new QGroupBox(tr("Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    name_ = new QComboBox(printerBox);
    name_->setObjectName(QStringLiteral("PrinterName"));
    name_->setMinimumWidth(260);
    printerForm->addRow(tr("&Name:"), name_);
    state_ = valueLabel(QStringLiteral("PrinterState"), printerBox);
    type_ = valueLabel(QStringLiteral("PrinterType"), printerBox);
    location_ = valueLabel(QStringLiteral("PrinterLocation"), printerBox);
    comment_ = valueLabel(QStringLiteral("PrinterComment"), printerBox);
    printerForm->addRow(tr("State:"), state_);
    printerForm->addRow(tr("Type:"), type_);
    printerForm->addRow(tr("Location:"), location_);
    printerForm->addRow(tr("Comment:"), comment_);

    auto* paperBox = new QGroupBox(tr("Paper"), this);
    auto* paperForm = new QFormLayout(paperBox);
    paper_ = new QComboBox(paperBox);
    paper_->setObjectName(QStringLiteral("PaperSize"));
    paperForm->addRow(tr("&Size:"), paper_);

    auto* orientationBox = new QGroupBox(tr("Orientation"), this);
    auto* orientationLayout = new QVBoxLayout(orientationBox);
    portrait_ = new QRadioButton(tr("&Portrait"), orientationBox);
    portrait_->setObjectName(QStringLiteral("Portrait"));
    landscape_ = new QRadioButton(tr("&Landscape"), orientationBox);
    landscape_->setObjectName(QStringLiteral("Landscape"));
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);

    auto* copiesBox = new QGroupBox(tr("Copies"), this);
    auto* copiesForm = new QFormLayout(copiesBox);
    copies_ = new QSpinBox(copiesBox);
    copies_->setObjectName(QStringLiteral("Copies"));
    copies_->setRange(1, kMaxCopies);
    copiesForm->addRow(tr("Number of &copies:"), copies_);

    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName(QStringLiteral("OkButton"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* lower = new QHBoxLayout;
    lower->addWidget(paperBox, 1);
    lower->addWidget(orientationBox);
    lower->addWidget(copiesBox);
    // The page-range box is built only on request. Otherwise somePages_, fromPage_ and toPage_
    // stay null, and accept then leaves the printer's range alone.
    QGroupBox* rangeBox = offerPageRange ? makePageRange() : nullptr;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(lower);
    if (rangeBox)
        layout->addWidget(rangeBox);
    layout->addLayout(buttons);

    const QStringList names = QPrinterInfo::availablePrinterNames();
    name_->addItems(names);
    // Keeps the printer's own name when the system still lists it, else takes the system default.
    // When neither is listed, indexOf yields -1 and the max below falls back to the first entry.
    QString current = printer_ && names.contains(printer_->printerName())
                          ? printer_->printerName()
                          : QPrinterInfo::defaultPrinterName();
    // The signal is connected before the index is set, so moving to a later printer fills the
    // details through the signal. After addItems the combo already sits on entry 0, so choosing
    // entry 0 emits nothing, and the direct call below covers that case. A second call for the
    // same printer keeps the paper, because showPrinter then reads the choice back from paper_.
    connect(name_, &QComboBox::currentIndexChanged, this, &TPrintSetupDialog::showPrinter);
    name_->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(current))));
    showPrinter(name_->currentIndex());

    const bool landscape =
        printer_ && printer_->pageLayout().orientation() == QPageLayout::Landscape;
    (landscape ? landscape_ : portrait_)->setChecked(true);
    // The printer's copy count is clamped into the box's own range rather than left for the spin
    // box to adjust.
    copies_->setValue(printer_ ? std::clamp(printer_->copyCount(), 1, kMaxCopies) : 1);
    // Without a printer there is nothing to set up.
    ok_->setEnabled(!names.isEmpty());
    // rangeBox is null when no page range was asked for, so the null check skips it.
    for (QWidget* control : std::initializer_list<QWidget*>{name_, paper_, copies_, rangeBox})
        if (control)
            control->setEnabled(!names.isEmpty());
    // With no printers the combo is empty and showPrinter looked up an empty name. This text
    // replaces whatever state that lookup left.
    if (names.isEmpty())
        state_->setText(tr("No printers installed"));
}

// Seeds the range from the printer only when the printer's range is PageRange. Otherwise both ends
// show 1 and All is checked.
QGroupBox* TPrintSetupDialog::makePageRange() {
    auto* box = new QGroupBox(tr("Pages"), this);
    box->setObjectName(QStringLiteral("PageRange"));
    auto* all = new QRadioButton(tr("&All"), box);
    all->setObjectName(QStringLiteral("AllPages"));
    somePages_ = new QRadioButton(tr("&From:"), box);
    somePages_->setObjectName(QStringLiteral("SomePages"));
    fromPage_ = new QSpinBox(box);
    fromPage_->setObjectName(QStringLiteral("FromPage"));
    toPage_ = new QSpinBox(box);
    toPage_->setObjectName(QStringLiteral("ToPage"));
    auto* to = new QLabel(tr("to:"), box);
    to->setBuddy(toPage_);
    auto* row = new QHBoxLayout(box);
    row->addWidget(all);
    row->addSpacing(12);
    row->addWidget(somePages_);
    row->addWidget(fromPage_);
    row->addWidget(to);
    row->addWidget(toPage_);
    row->addStretch(1);

    const bool range = printer_ && printer_->printRange() == QPrinter::PageRange;
    for (QSpinBox* page : {fromPage_, toPage_})
        page->setRange(1, kMaxPage);
    // An unset start page of 0 becomes 1, and the end is at least the start: a printer range of
    // 5..3 shows as 5..5.
    fromPage_->setValue(range ? std::max(1, printer_->fromPage()) : 1);
    toPage_->setValue(range ? std::max(fromPage_->value(), printer_->toPage()) : 1);
    (range ? somePages_ : all)->setChecked(true);
    // The range stays in order whichever end is typed.
    connect(fromPage_, &QSpinBox::valueChanged, toPage_,
            [this](int from) { toPage_->setValue(std::max(from, toPage_->value())); });
    // Each handler moves the other box in one direction only, so the chain stops. From 5..8,
    // typing 10 in From sets To to 10, and To's handler then sets From to min(10, 10), which is no
    // change and emits nothing more.
    connect(toPage_, &QSpinBox::valueChanged, fromPage_,
            [this](int to) { fromPage_->setValue(std::min(to, fromPage_->value())); });
    const auto follow = [this](bool some) {
        fromPage_->setEnabled(some);
        toPage_->setEnabled(some);
    };
    connect(somePages_, &QRadioButton::toggled, this, follow);
    // setChecked above ran before the connection, so toggled never reached follow. It is called
    // once here to match the starting choice.
    follow(range);
    return box;
}

void TPrintSetupDialog::showPrinter(int index) {
    // An empty item text, as for index -1, gives a lookup whose result is cleared from the State
    // label below when it is null.
    const QPrinterInfo info = QPrinterInfo::printerInfo(name_->itemText(index));
    state_->setText(info.isNull() ? QString() : stateText(info.state()));
    type_->setText(info.makeAndModel());
    location_->setText(info.location());
    comment_->setText(info.description());

    // The printer's papers: the one chosen before when it has it, else its own.
    const QPageSize wanted = paper_->count() > 0
                                 ? paper_->currentData().value<QPageSize>()
                                 : (printer_ ? printer_->pageLayout().pageSize() : QPageSize());
    // paper_ is cleared only after the wanted size was read from it. Reversing the two steps would
    // always lose the previous choice.
    paper_->clear();
    // chosen is the first listed size equivalent to the wanted one. printersOwn is the printer's
    // default, or 0 when the default is not listed.
    int chosen = -1;
    int printersOwn = 0;
    for (const QPageSize& size : info.supportedPageSizes()) {
        if (chosen < 0 && wanted.isValid() && size.isEquivalentTo(wanted))
            chosen = paper_->count();
        if (size.isEquivalentTo(info.defaultPageSize()))
            printersOwn = paper_->count();
        paper_->addItem(paperText(size), QVariant::fromValue(size));
    }
    // Example: A4 was chosen and the new printer lists Letter, A4 and Legal, so index 1 is
    // selected. If A4 is missing, the default is selected instead. An empty list leaves index -1,
    // which accept checks.
    paper_->setCurrentIndex(chosen >= 0 ? chosen : printersOwn);
}

// Writes back only when there is a printer and an entry is selected. QDialog::accept always runs,
// so the dialog closes even when nothing was written.
void TPrintSetupDialog::accept() {
    if (printer_ && name_->currentIndex() >= 0) {
        printer_->setPrinterName(name_->currentText());
        if (paper_->currentIndex() >= 0)
            printer_->setPageSize(paper_->currentData().value<QPageSize>());
        printer_->setPageOrientation(landscape_->isChecked() ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
        printer_->setCopyCount(copies_->value());
        if (somePages_) {
            const bool some = somePages_->isChecked();
            printer_->setPrintRange(some ? QPrinter::PageRange : QPrinter::AllPages);
            // For All pages the range is also reset to 0..0, so an older from/to does not linger
            // on the printer.
            printer_->setFromTo(some ? fromPage_->value() : 0, some ? toPage_->value() : 0);
        }
    }
    QDialog::accept();
}
