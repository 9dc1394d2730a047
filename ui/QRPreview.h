#pragma once
// The window every report of the program is previewed in before printing, the control
// in it that shows one page at a zoom, and the preview interface that opens the window.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "ui/ReportPages.h"

class QFileDialog;
class QLabel;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace ui {

// Shows the current page of a report at a zoom in percent (100 is the real size on the
// screen), centred on a grey ground, with scroll bars where the page does not fit.
class TReportPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 500;
    // Ground left around the page.
    static constexpr int kMargin = 10;

    explicit TReportPreview(QWidget* parent = nullptr);

    TReportPages* QRPrinter() const { return m_report; }
    void SetQRPrinter(TReportPages* report);

    // From 1; kept between 1 and the page count (1 while there are no pages).
    int PageNumber() const { return m_pageNumber; }
    void SetPageNumber(int value);

    // Kept between kMinZoom and kMaxZoom.
    int Zoom() const { return m_zoom; }
    void SetZoom(int value);
    // The largest zoom at which the current page's width fits (with a vertical scroll
    // bar when the page is then taller than the view); does nothing without pages.
    void ZoomToWidth();
    // The largest zoom at which the whole current page fits; does nothing without pages.
    void ZoomToFit();

    QScrollBar* HorzScrollBar() const;
    QScrollBar* VertScrollBar() const;

    // Where the page is drawn, in viewport coordinates; empty without pages.
    QRect PageArea() const;

signals:
    // The report's progress while its pages are made.
    void OnProgressUpdate(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    const TReportPage* CurrentPage() const;
    QSize PageSizeAt(int zoom) const;
    QSizeF PageSizeAt100() const;
    void UpdateScrollBars();
    void PagesChanged();

    QPointer<TReportPages> m_report;
    int m_pageNumber = 1;
    int m_zoom = 100;
};

// The preview window: maximised, a toolbar for zoom, paging, printing and saving, the
// page, and a status bar with the progress, the page and the state. Keys reach the form
// before its controls. It deletes itself once closed.
class TfrmQRPreview : public QWidget
{
    Q_OBJECT
public:
    // Without an owner the window belongs to the application.
    TfrmQRPreview(QWidget* owner, TReportPages* qrPrinter);
    ~TfrmQRPreview() override;

    TReportPages* QRPrinter() const { return m_qrPrinter; }

    // Saves the report to the file; an error raises Exception "Ocorreu um erro
    // inesperado tentando executar operação. Erro: %s".
    void SaveReport(const QString& fileName);

    TReportPreview* QRPreview;
    QToolBar* ToolBar1;
    QToolButton* tbZoomToWidth;
    QToolButton* tbZoom100;
    QToolButton* tbZoomToFit;
    QToolButton* tbZoomIn;
    QToolButton* tbZoomOut;
    QToolButton* tbFirstPage;
    QToolButton* tbPreviousPage;
    QToolButton* tbNextPage;
    QToolButton* tbLastPage;
    QToolButton* tbPrinterSetup;
    QToolButton* tbPrint;
    QToolButton* tbSaveToFile;
    QStatusBar* StatusBar1;
    // 0: progress, 1: current page and page count, 2: state.
    std::array<QLabel*, 3> StatusPanels;
    QFileDialog* SaveDialog1;

signals:
    // Once, as the window closes (before it is deleted).
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* AddButton(const char* name, const QString& hint, int iconKind);
    bool FormKeyDown(QKeyEvent* event);
    bool FormMouseWheel(QWheelEvent* event);
    void QRPreviewProgressUpdate(int percent);
    void UpdateInfo();
    void GoToPage(int number);
    void ZoomBy(int delta);
    void ToolButtonClick(QToolButton* sender);
    void SaveToFile();
    void RunGuarded(const std::function<void()>& action);

    QPointer<TReportPages> m_qrPrinter;
    bool m_closed = false;
};

// Opens TfrmQRPreview for a report; the till shell registers it as the preview of every
// report (it is also the default).
class TQRSimplePreviewInterface : public TQRPreviewInterface
{
public:
    // The form, shown maximised without blocking.
    QWidget* Show(TReportPages* report) override;
    // The form, shown maximised and modally: returns once it is closed (the form is then
    // deleted as soon as the event loop runs), or nullptr when it is gone already.
    QWidget* ShowModal(TReportPages* report) override;
};

} // namespace ui
