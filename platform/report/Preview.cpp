/*
 * Shows prepared report pages in a window with a toolbar, a scrolling page view and a status line.
 * The window owns its copy of the pages. Navigation and zoom only change the current index or zoom
 * percentage and then call updateState, which resizes and repaints the view and refreshes the
 * status text and the navigation buttons. PreviewReport runs the window in a local event loop
 * until it closes.
 */
#include "platform/report/Preview.h"

#include "platform/report/Measure.h"
#include "platform/report/Paint.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

// Ascending percentages that ZoomIn and ZoomOut step between; the first and last also bound any
// zoom that is set.
constexpr std::array<int, 11> kZoomSteps{10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 500};
constexpr int kGap = 12; // grey border around the paper, in pixels

} // namespace

class TQRPreview::PageView : public QWidget {
public:
    explicit PageView(TQRPreview* preview) : QWidget(preview), preview_(preview) {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::gray);
        setPalette(palette);
    }

    QSizeF PaperPixels() const {
        const report::Page* page = preview_->currentPage();
        // Without a page, an A4 portrait size keeps the view from collapsing. At 96 dpi and 100 %,
        // 210 mm is 793.7 px.
        const QSizeF paper = page ? page->size : QSizeF(210, 297);
        const double pixelsPerMm = logicalDpiX() / report::kMmPerInch * preview_->zoom_ / 100.0;
        return paper * pixelsPerMm;
    }

    QSize sizeHint() const override {
        return (PaperPixels() + QSizeF(2 * kGap, 2 * kGap)).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const report::Page* page = preview_->currentPage();
        if (!page)
            return;
        QPainter painter(this);
        const QSizeF paper = PaperPixels();
        // The page is centred but never closer than kGap to the left edge. The dark copy offset by
        // 3 px is the paper's shadow.
        const QRectF target(std::max<double>(kGap, (width() - paper.width()) / 2), kGap,
                            paper.width(), paper.height());
        painter.fillRect(target.translated(3, 3), Qt::darkGray);
        painter.fillRect(target, Qt::white);
        report::PaintPage(*page, painter, target);
    }

private:
    TQRPreview* preview_;
};

TQRPreview::TQRPreview(TQuickRep* report, report::PreparedReport pages, QWidget* parent)
    : QWidget(parent, Qt::Window), report_(report), pages_(std::move(pages)) {
    setObjectName(QStringLiteral("QRPreview"));
    setWindowTitle(pages_.title.isEmpty() ? tr("Preview") : tr("Preview - %1").arg(pages_.title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("PreviewToolBar"));
    layout->addWidget(toolbar);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_ = new PageView(this);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PreviewStatus"));
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);

    // Each command is returned so that the four navigation actions can be kept for updateState.
    auto add = [&](const char* name, const QString& text, const QKeySequence& key,
                   void (TQRPreview::*slot)()) {
        QAction* action = addCommand(QString::fromLatin1(name), text, key, slot);
        toolbar->addAction(action);
        return action;
    };
    add("actionZoomToFit", tr("Whole page"), QKeySequence(), &TQRPreview::ZoomToFit);
    add("actionZoomIn", tr("Zoom in"), QKeySequence::ZoomIn, &TQRPreview::ZoomIn);
    add("actionZoomOut", tr("Zoom out"), QKeySequence::ZoomOut, &TQRPreview::ZoomOut);
    toolbar->addSeparator();
    first_ = add("actionFirstPage", tr("First page"), QKeySequence(Qt::Key_Home),
                 &TQRPreview::FirstPage);
    prior_ = add("actionPriorPage", tr("Previous page"), QKeySequence(Qt::Key_PageUp),
                 &TQRPreview::PriorPage);
    next_ = add("actionNextPage", tr("Next page"), QKeySequence(Qt::Key_PageDown),
                &TQRPreview::NextPage);
    last_ =
        add("actionLastPage", tr("Last page"), QKeySequence(Qt::Key_End), &TQRPreview::LastPage);
    toolbar->addSeparator();
    add("actionPrinterSetup", tr("Printer setup"), QKeySequence(), &TQRPreview::PrinterSetup);
    add("actionPrint", tr("Print"), QKeySequence::Print, &TQRPreview::Print);
    toolbar->addSeparator();
    add("actionSave", tr("Save report"), QKeySequence::Save, &TQRPreview::saveAs);
    add("actionOpen", tr("Open report"), QKeySequence::Open, &TQRPreview::open);
    toolbar->addSeparator();
    // With no slot of its own, Close is connected straight to the widget's close, so closeEvent
    // runs.
    QAction* close = add("actionClose", tr("Close"), QKeySequence(Qt::Key_Escape), nullptr);
    connect(close, &QAction::triggered, this, &QWidget::close);

    // Wide enough for every command: none hides behind the overflow button.
    resize(std::max(900, toolbar->sizeHint().width()), 1000);
    updateState();
}

TQRPreview::~TQRPreview() = default;

QAction* TQRPreview::addCommand(const QString& objectName, const QString& text,
                                const QKeySequence& key, void (TQRPreview::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(objectName);
    if (!key.isEmpty())
        action->setShortcut(key);
    // A null slot leaves the action for the caller to connect.
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

const report::Page* TQRPreview::currentPage() const {
    if (current_ < 0 || current_ >= PageCount())
        return nullptr;
    return &pages_.pages[current_];
}

void TQRPreview::ShowPage(int index) {
    // With no pages, the index stays as it is. Otherwise ShowPage(-5) shows the first page and a
    // too-large index shows the last.
    if (PageCount() == 0)
        return;
    current_ = std::clamp(index, 0, PageCount() - 1);
    updateState();
}

void TQRPreview::SetZoom(int percent) {
    // Any percentage is accepted but clamped to 10–500, so the zoom need not be one of the steps.
    zoom_ = std::clamp(percent, kZoomSteps.front(), kZoomSteps.back());
    updateState();
}

void TQRPreview::ZoomIn() {
    // Moves to the first step above the current zoom: 100 and an off-step 110 both go to 125, and
    // 500 stays at 500.
    auto step = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
    SetZoom(step == kZoomSteps.end() ? kZoomSteps.back() : *step);
}

void TQRPreview::ZoomOut() {
    // Moves to the last step below the current zoom: 100 goes to 75, 110 to 100, and 10 stays at
    // 10.
    auto step = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
    SetZoom(step == kZoomSteps.begin() ? kZoomSteps.front() : *(step - 1));
}

void TQRPreview::ZoomToFit() {
    const report::Page* page = currentPage();
    if (!page)
        return;
    const QSize room = scroll_->viewport()->size() - QSize(2 * kGap, 2 * kGap);
    const double pixelsPerMm = logicalDpiX() / report::kMmPerInch;
    // The smaller ratio fits the whole page. A 776 × 976 px room at 96 dpi against A4 gives 0.978
    // and 0.870, so SetZoom(86).
    const double fit = std::min(room.width() / (page->size.width() * pixelsPerMm),
                                room.height() / (page->size.height() * pixelsPerMm));
    SetZoom(static_cast<int>(fit * 100));
}

void TQRPreview::PrinterSetup() {
    // Without a report to act through, both printing commands do nothing.
    if (report_)
        report_->PrinterSetup(this);
}

void TQRPreview::Print() {
    if (report_)
        report_->PrintPrepared(pages_);
}

bool TQRPreview::SaveToFile(const QString& fileName) const {
    return report::SavePagesToFile(pages_, fileName);
}

bool TQRPreview::LoadFromFile(const QString& fileName) {
    std::optional<report::PreparedReport> loaded = report::LoadPagesFromFile(fileName);
    // A failed load keeps the shown pages and position.
    if (!loaded)
        return false;
    pages_ = std::move(*loaded);
    current_ = 0;
    updateState();
    return true;
}

void TQRPreview::saveAs() {
    QFileDialog dialog(this, tr("Save report"), QString(), tr("Report pages (*.qrp)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the report's own.
    dialog.setDefaultSuffix(QStringLiteral("qrp"));
    // Cancelling, or accepting with no file chosen, saves nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    if (!SaveToFile(fileName))
        Dialogs().ShowError(
            tr("Could not save the report to \"%1\".").arg(QDir::toNativeSeparators(fileName)));
}

void TQRPreview::open() {
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Open report"), QString(),
                                                          tr("Report pages (*.qrp)"));
    // An empty name means the dialog was cancelled.
    if (!fileName.isEmpty() && !LoadFromFile(fileName))
        Dialogs().ShowError(tr("Could not open the report \"%1\": it is missing, unreadable "
                               "or not a file of report pages.")
                                .arg(QDir::toNativeSeparators(fileName)));
}

void TQRPreview::updateState() {
    // The scroll area does not resize its widget, so the view is sized here to the paper at the
    // current zoom.
    view_->resize(view_->sizeHint());
    view_->update();
    status_->setText(tr("Page %1 of %2  -  %3%")
                         .arg(PageCount() ? current_ + 1 : 0)
                         .arg(PageCount())
                         .arg(zoom_));
    // A button is enabled only where it would move: First and Previous are off on the first page,
    // Next and Last on the last.
    first_->setEnabled(current_ > 0);
    prior_->setEnabled(current_ > 0);
    next_->setEnabled(current_ + 1 < PageCount());
    last_->setEnabled(current_ + 1 < PageCount());
}

void TQRPreview::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Only a close that went through emits Closed, so a refused close keeps PreviewReport's loop
    // running.
    if (event->isAccepted())
        emit Closed();
}

namespace report {

void PreviewReport(TQuickRep& report) {
    // An open preview is only brought forward; no second window or new layout is made.
    if (TQRPreview* open = report.PreviewWindow()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    // The QPointer turns null if the window is destroyed while the loop runs, and deleting null
    // then does nothing.
    QPointer<TQRPreview> window = new TQRPreview(&report, report.Prepare());
    report.SetPreviewWindow(window);
    // A local loop keeps the program responsive and returns when the window
    // closes, is destroyed (with the report) or the program ends.
    QEventLoop loop;
    QObject::connect(window, &TQRPreview::Closed, &loop, &QEventLoop::quit);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
    delete window.data();
}

} // namespace report
