#pragma once

#include "platform/report/PageModel.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QScrollArea;
class TQuickRep;

namespace report {
// Lays out and shows the report's preview window, or raises the one already
// open; not modal. Returns when the window has closed or the program is ending.
void PreviewReport(TQuickRep& report);
} // namespace report

// The report's preview window: laid-out pages with zoom, page navigation,
// printer set-up, print, save and load of the pages, and close.
class TQRPreview : public QWidget {
    Q_OBJECT
public:
    TQRPreview(TQuickRep* report, report::PreparedReport pages, QWidget* parent = nullptr);
    ~TQRPreview() override;

    const report::PreparedReport& Pages() const { return pages_; }
    int PageCount() const { return static_cast<int>(pages_.pages.size()); }
    int CurrentPage() const { return current_; } // 0-based
    void ShowPage(int index);
    void FirstPage() { ShowPage(0); }
    void PriorPage() { ShowPage(current_ - 1); }
    void NextPage() { ShowPage(current_ + 1); }
    void LastPage() { ShowPage(PageCount() - 1); }

    int Zoom() const { return zoom_; } // percent of the paper's real size
    void SetZoom(int percent);
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit(); // the whole page in the window

    void PrinterSetup();
    void Print();
    bool SaveToFile(const QString& fileName) const;
    bool LoadFromFile(const QString& fileName);

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class PageView;
    const report::Page* currentPage() const;
    void updateState();
    QAction* addCommand(const QString& objectName, const QString& text, const QKeySequence& key,
                        void (TQRPreview::*slot)());
    void saveAs();
    void open();

    QPointer<TQuickRep> report_;
    report::PreparedReport pages_;
    int current_ = 0;
    int zoom_ = 100;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* first_ = nullptr;
    QAction* prior_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
};
