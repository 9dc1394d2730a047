#pragma once
// The small report platform the program's reports are built on: a report is a title and
// a list of fixed-size pages, printed through Qt's print support, saved as PDF and shown
// in the preview registered for the process.
#include <QObject>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace ui {

// One page: its paper size in millimetres and its drawing, kept as a QPicture. Drawings
// are in the picture's own units (its logical dots per inch), where PageRect() is the
// whole page, so fonts sized in points come out true on the screen, the printer and PDF.
class TReportPage
{
public:
    using TPaintProc = std::function<void(QPainter& painter, const QRectF& page)>;

    TReportPage(const QSizeF& sizeMm, const QPicture& picture);
    // Records the drawing at once: the procedure is not kept.
    TReportPage(const QSizeF& sizeMm, const TPaintProc& paint);

    QSizeF SizeMm() const { return m_sizeMm; }
    QRectF PageRect() const { return PageRect(m_sizeMm); }
    static QRectF PageRect(const QSizeF& sizeMm);
    const QPicture& Picture() const { return m_picture; }

    // Draws the whole page scaled into `target`, given in the painter's coordinates.
    void Draw(QPainter& painter, const QRectF& target) const;

private:
    QSizeF m_sizeMm;
    QPicture m_picture;
};

// A report as its printer sees it. Pages may keep coming while a preview shows it; the
// producer reports how far it got with SetProgress and ends with SetFinished.
class TReportPages : public QObject
{
    Q_OBJECT
public:
    explicit TReportPages(QObject* parent = nullptr);
    ~TReportPages() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString& value) { m_title = value; }

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // By index from 0; raises EListError outside the list.
    const TReportPage& Page(int index) const;
    void AddPage(TReportPage page);
    void AddPage(const QSizeF& sizeMm, const TReportPage::TPaintProc& paint);
    void Clear();

    // 0 to 100.
    int Progress() const { return m_progress; }
    void SetProgress(int percent);
    bool Finished() const { return m_finished; }
    // Finishing reports a progress of 100.
    void SetFinished(bool value);

    // The printer the report goes to, kept with its settings between set-up and printing.
    QPrinter* Printer();
    // The print dialog on Printer(), limited to the report's pages; true when confirmed.
    bool PrinterSetup(QWidget* parent = nullptr);
    // Prints the pages of the printer's page range (all when none is set) at their real
    // size, shrunk only when the paper is smaller. Raises EOperacaoInvalida for a report
    // without pages and EOperationError when the printer cannot start or go on.
    void Print();
    void Print(QPrinter& printer);
    // One PDF page per report page, of the page's size. Raises EOperacaoInvalida for a
    // report without pages and EFileError when the file cannot be written.
    void SaveToPdf(const QString& fileName) const;

    // Opens the registered preview without blocking; returns its window.
    QWidget* Preview();
    // Opens the registered preview modally; returns its window once closed, or nullptr
    // when it is gone already.
    QWidget* PreviewModal();
    // Called by a preview as it closes.
    void NotifyPreviewClosed();

signals:
    void OnPagesChanged();
    void OnProgressUpdate(int percent);
    void OnPreviewClosed();

private:
    void PaintPages(QPagedPaintDevice& device, QPainter& painter, int first, int last) const;

    QString m_title;
    std::vector<TReportPage> m_pages;
    int m_progress = 0;
    bool m_finished = false;
    std::unique_ptr<QPrinter> m_printer;
};

// What opens a report's preview. One instance is made for each preview.
class TQRPreviewInterface
{
public:
    virtual ~TQRPreviewInterface() = default;
    virtual QWidget* Show(TReportPages* report) = 0;
    virtual QWidget* ShowModal(TReportPages* report) = 0;
};

using TPreviewInterfaceFactory = std::function<std::unique_ptr<TQRPreviewInterface>()>;

// Sets the preview every report opens for the rest of the run; an empty factory brings
// back the default, the program's preview form (TQRSimplePreviewInterface).
void RegisterPreviewInterface(TPreviewInterfaceFactory factory);
template <typename T>
void RegisterPreviewInterface()
{
    RegisterPreviewInterface([] { return std::unique_ptr<TQRPreviewInterface>(std::make_unique<T>()); });
}
std::unique_ptr<TQRPreviewInterface> CreatePreviewInterface();

} // namespace ui
