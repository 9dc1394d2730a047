/*
 * Records report pages as QPicture drawings and replays them on a printer, into a PDF or for a
 * preview. Pages collect in a list; printing and PDF output both refuse an empty one, set the
 * paper, begin a painter and hand over to PaintPages, which draws each page through
 * TReportPage::Draw. The paper has to be set before the painter begins or a new page starts,
 * because a layout applies from the next page on. Changes to the list and the progress go out as
 * signals, and one process-wide factory supplies the preview.
 */
#include "ui/ReportPages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "core/Exceptions.h"
#include "ui/QRPreview.h"

using namespace core;

namespace ui {

namespace {

constexpr qreal kMmPerInch = 25.4;

const QString kNoPages = QStringLiteral("O relatório não tem páginas.");

// The page's paper, turned to landscape when wider than tall so that printers find
// their standard sizes (an A4 landscape page is A4 paper, not a custom size).
void ApplyPageSize(QPagedPaintDevice& device, const QSizeF& sizeMm)
{
    // A page of 297 x 210 becomes 210 x 297 paper in landscape; a square page counts as portrait.
    const bool landscape = sizeMm.width() > sizeMm.height();
    const QPageSize pageSize(landscape ? sizeMm.transposed() : sizeMm, QPageSize::Millimeter);
    const auto orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (!device.setPageLayout(QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0)))) {
        // A printer that refuses zero margins may still take the paper.
        device.setPageSize(pageSize);
        device.setPageOrientation(orientation);
    }
}

// The page at its real size from the paper's corner, shrunk to the paper when larger.
QRectF PageTarget(const QPaintDevice& device, const QSizeF& sizeMm)
{
    // Millimetres become device dots: an A4 page at 600 dpi is 210 * 600 / 25.4, about 4961 dots
    // wide, and about 7016 high.
    QSizeF size(sizeMm.width() * device.logicalDpiX() / kMmPerInch,
                sizeMm.height() * device.logicalDpiY() / kMmPerInch);
    const QSizeF paper(device.width(), device.height());
    // A pixel of slack for rounding of the paper's size in device pixels.
    if (size.width() > paper.width() + 1 || size.height() > paper.height() + 1)
        size.scale(paper, Qt::KeepAspectRatio);
    return QRectF(QPointF(0, 0), size);
}

TPreviewInterfaceFactory& PreviewFactory()
{
    // Built on the first call, so a preview can be registered during static initialisation. It
    // starts empty, which selects the default preview.
    static TPreviewInterfaceFactory factory;
    return factory;
}

} // namespace

// ---- TReportPage ------------------------------------------------------------------------

TReportPage::TReportPage(const QSizeF& sizeMm, const QPicture& picture) : m_sizeMm(sizeMm), m_picture(picture) {}

TReportPage::TReportPage(const QSizeF& sizeMm, const TPaintProc& paint) : m_sizeMm(sizeMm)
{
    const QRectF page = PageRect();
    QPainter painter(&m_picture);
    // An empty procedure is allowed and gives a blank page of the full size.
    if (paint)
        paint(painter, page);
    painter.end();
    // The page is the picture's extent, whatever was drawn on it.
    m_picture.setBoundingRect(page.toAlignedRect());
}

QRectF TReportPage::PageRect(const QSizeF& sizeMm)
{
    // An empty picture supplies the dots per inch that recorded pictures use, so the size can be
    // worked out before a page exists.
    const QPicture probe;
    return QRectF(0, 0, sizeMm.width() * probe.logicalDpiX() / kMmPerInch,
                  sizeMm.height() * probe.logicalDpiY() / kMmPerInch);
}

void TReportPage::Draw(QPainter& painter, const QRectF& target) const
{
    const QRectF page = PageRect();
    // An empty page would mean a division by zero below, and without a device there is no
    // resolution to scale to.
    if (page.isEmpty() || target.isEmpty() || !painter.device())
        return;
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    // Playing a picture already scales it from its dots per inch to the device's: take
    // that out, so that the page fills the target exactly.
    const qreal playX = qreal(painter.device()->logicalDpiX()) / m_picture.logicalDpiX();
    const qreal playY = qreal(painter.device()->logicalDpiY()) / m_picture.logicalDpiY();
    // With a picture of 96 dpi on a 600 dpi device, playX is 6.25: an A4 page about 794 units wide
    // plays at about 4961 dots, so a target of that width gets a scale of 1.
    painter.scale(target.width() / (page.width() * playX), target.height() / (page.height() * playY));
    painter.drawPicture(0, 0, m_picture);
    painter.restore();
}

// ---- TReportPages -----------------------------------------------------------------------

TReportPages::TReportPages(QObject* parent) : QObject(parent) {}

// Defined here, where QPrinter is a complete type, because the header only declares it and the
// unique_ptr must delete it.
TReportPages::~TReportPages() = default;

// The reference points into the vector: adding or clearing pages may leave it dangling, so don't
// keep it.
const TReportPage& TReportPages::Page(int index) const
{
    if (index < 0 || index >= PageCount())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), index);
    return m_pages[static_cast<size_t>(index)];
}

void TReportPages::AddPage(TReportPage page)
{
    m_pages.push_back(std::move(page));
    emit OnPagesChanged();
}

void TReportPages::AddPage(const QSizeF& sizeMm, const TReportPage::TPaintProc& paint)
{
    AddPage(TReportPage(sizeMm, paint));
}

void TReportPages::Clear()
{
    // The title and the printer with its settings survive. The progress is reset without
    // OnProgressUpdate, so listeners learn of it through OnPagesChanged.
    m_pages.clear();
    m_progress = 0;
    m_finished = false;
    emit OnPagesChanged();
}

void TReportPages::SetProgress(int percent)
{
    m_progress = std::clamp(percent, 0, 100);
    emit OnProgressUpdate(m_progress);
}

void TReportPages::SetFinished(bool value)
{
    // Set before the progress signal, so that a listener reacting to 100 already finds Finished()
    // true. Passing false leaves the progress as it was.
    m_finished = value;
    if (value)
        SetProgress(100);
}

QPrinter* TReportPages::Printer()
{
    // Made on first use and kept, so the choices from PrinterSetup() are still there for Print().
    // The report owns it.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

bool TReportPages::PrinterSetup(QWidget* parent)
{
    QPrintDialog dialog(Printer(), parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // The upper limit is at least 1, which keeps the range valid for a report without pages.
    dialog.setMinMax(1, std::max(1, PageCount()));
    return dialog.exec() == QDialog::Accepted;
}

void TReportPages::Print()
{
    Print(*Printer());
}

void TReportPages::Print(QPrinter& printer)
{
    if (m_pages.empty())
        throw EOperacaoInvalida(kNoPages);
    int first = 1;
    int last = PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The range is held to the pages that exist: of 10 pages, 3 to 20 prints 3 to 10, and 12
        // to 15 prints page 10 alone. A missing end means the last page.
        first = std::clamp(printer.fromPage(), 1, PageCount());
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : PageCount(), first, PageCount());
    }
    if (!m_title.isEmpty())
        printer.setDocName(m_title);
    // Puts the painter's origin at the paper's corner instead of the printable area's, as
    // PageTarget expects.
    printer.setFullPage(true);
    ApplyPageSize(printer, Page(first - 1).SizeMm());
    QPainter painter;
    if (!painter.begin(&printer))
        throw EOperationError(QStringLiteral("Não foi possível iniciar a impressão."));
    // Where the printer cannot make the copies itself they are printed one after another.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    for (int copy = 0; copy < copies; ++copy) {
        // PaintPages draws its first page on the sheet already open, so every copy after the first
        // needs a new one here.
        if (copy > 0) {
            ApplyPageSize(printer, Page(first - 1).SizeMm());
            if (!printer.newPage()) {
                painter.end();
                throw EOperationError(QStringLiteral("Não foi possível continuar a impressão."));
            }
        }
        if (printer.pageOrder() == QPrinter::LastPageFirst)
            PaintPages(printer, painter, last, first);
        else
            PaintPages(printer, painter, first, last);
    }
    painter.end();
}

void TReportPages::SaveToPdf(const QString& fileName) const
{
    if (m_pages.empty())
        throw EOperacaoInvalida(kNoPages);
    // Declared before the painter so that it outlives it when PaintPages throws.
    QPdfWriter writer(fileName);
    writer.setTitle(m_title);
    ApplyPageSize(writer, m_pages.front().SizeMm());
    QPainter painter;
    if (!painter.begin(&writer))
        throw EFileError(QStringLiteral("Não foi possível criar o arquivo \"%s\"."), fileName);
    PaintPages(writer, painter, 1, PageCount());
    if (!painter.end())
        throw EFileError(QStringLiteral("Não foi possível gravar o arquivo \"%s\"."), fileName);
}

// Pages first to last (numbers from 1, either direction); the device is on a fresh page
// already set up for the first.
void TReportPages::PaintPages(QPagedPaintDevice& device, QPainter& painter, int first, int last) const
{
    const int step = first <= last ? 1 : -1;
    // The end is tested after drawing, so first equal to last still gives one page, and 5 to 1
    // runs backwards through 5, 4, 3, 2, 1.
    for (int number = first;; number += step) {
        const TReportPage& page = Page(number - 1);
        if (number != first) {
            // Must come before newPage(), which opens the sheet with this layout; that lets pages
            // of different sizes follow one another.
            ApplyPageSize(device, page.SizeMm());
            if (!device.newPage())
                throw EOperationError(QStringLiteral("Não foi possível continuar a impressão."));
        }
        page.Draw(painter, PageTarget(device, page.SizeMm()));
        if (number == last)
            break;
    }
}

QWidget* TReportPages::Preview()
{
    // The interface object is destroyed at the end of this statement, so the window it returns
    // must not depend on it.
    return CreatePreviewInterface()->Show(this);
}

QWidget* TReportPages::PreviewModal()
{
    return CreatePreviewInterface()->ShowModal(this);
}

void TReportPages::NotifyPreviewClosed()
{
    emit OnPreviewClosed();
}

// ---- Preview registration ---------------------------------------------------------------

void RegisterPreviewInterface(TPreviewInterfaceFactory factory)
{
    // Replaces the earlier factory; previews already open are not touched.
    PreviewFactory() = std::move(factory);
}

std::unique_ptr<TQRPreviewInterface> CreatePreviewInterface()
{
    // A registered factory has to return an object, as Preview() and PreviewModal() use the result
    // directly.
    if (const auto& factory = PreviewFactory())
        return factory();
    return std::make_unique<TQRSimplePreviewInterface>();
}

} // namespace ui
