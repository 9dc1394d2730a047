/*
 * Shows a report's pages in a window with zoom, page and scroll controls, and prints or saves them
 * on request. TReportPreview draws one page and keeps the zoom, the page number and the scroll
 * ranges; TfrmQRPreview wraps it with the toolbar, the status panels and the keyboard and wheel
 * handling. The report's signals drive both: new pages recompute the ranges, and progress fills
 * the panels. Zoom and page changes go through SetZoom and SetPageNumber, which clamp, so callers
 * may ask for values out of range. The window deletes itself on close, so it must be created with
 * new.
 */
#include "ui/QRPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "ui/DlgGeneric.h"
#include "ui/DlgMsgOperador.h"

using namespace core;

namespace ui {

namespace {

constexpr qreal kMmPerInch = 25.4;
// Percentage points one zoom click adds or takes, so 100 becomes 120.
constexpr int kZoomStep = 20;
// Pixels of the zoomed page that one arrow key scrolls.
constexpr int kScrollStep = 50;

// The click handler tells these buttons apart by their tags.
constexpr int kTagPrinterSetup = 7;
constexpr int kTagPrint = 8;
constexpr int kTagSaveToFile = 9;

const QString kPdfFilter = QStringLiteral("Arquivo PDF (*.pdf)");

// ---- Toolbar images ---------------------------------------------------------------------

enum TIconKind {
    icZoomToWidth,
    icZoom100,
    icZoomToFit,
    icZoomIn,
    icZoomOut,
    icFirstPage,
    icPreviousPage,
    icNextPage,
    icLastPage,
    icPrinterSetup,
    icPrint,
    icSaveToFile,
};

const QColor kInk(40, 50, 90);
const QColor kAccent(30, 110, 200);

void DrawPageGlyph(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

void DrawMagnifier(QPainter& p, bool plus)
{
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Handle first, then the lens over it: the lens edge at 45 degrees lies at 10 + 6.5 x 0.707,
    // about 14.6, where the handle starts.
    p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(QColor(225, 238, 255));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    if (plus)
        p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

void DrawTriangle(QPainter& p, qreal tipX, bool left)
{
    // The base lies 8 units behind the tip: tip 8 pointing left has its base at 16, tip 16
    // pointing right has it at 8, so the previous and next icons mirror each other.
    const qreal base = left ? tipX + 8 : tipX - 8;
    QPainterPath path;
    path.moveTo(tipX, 12);
    path.lineTo(base, 5);
    path.lineTo(base, 19);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(path);
}

void DrawPrinter(QPainter& p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 2.5, 10, 7));
    p.setBrush(QColor(170, 175, 190));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
    // Drawn after the body, so the printed sheet covers its lower part from 14.5 down.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 14.5, 10, 7));
    p.setPen(QPen(kInk, 0.8));
    p.drawLine(QPointF(9, 17), QPointF(15, 17));
    p.drawLine(QPointF(9, 19), QPointF(15, 19));
}

// The shapes are drawn in a 24 by 24 square, the toolbar's icon size, so coordinates are pixels.
// An unknown kind gives a transparent icon.
QIcon MakeIcon(int kind)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case icZoomToWidth:
        DrawPageGlyph(p, QRectF(2.5, 5.5, 19, 13));
        p.setPen(QPen(kAccent, 1.6));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(5, 12), QPointF(8, 9));
        p.drawLine(QPointF(5, 12), QPointF(8, 15));
        p.drawLine(QPointF(19, 12), QPointF(16, 9));
        p.drawLine(QPointF(19, 12), QPointF(16, 15));
        break;
    case icZoom100: {
        DrawPageGlyph(p, QRectF(3.5, 2.5, 17, 19));
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kAccent);
        p.drawText(QRectF(3.5, 2.5, 17, 19), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case icZoomToFit:
        DrawPageGlyph(p, QRectF(7.5, 5.5, 9, 13));
        p.setPen(QPen(kAccent, 1.6));
        // Each corner gets two strokes of 4 units towards the middle: from (21, 3) one runs to
        // (17, 3) and one to (21, 7).
        for (const auto& corner : {QPointF(3, 3), QPointF(21, 3), QPointF(3, 21), QPointF(21, 21)}) {
            const qreal dx = corner.x() < 12 ? 4 : -4;
            const qreal dy = corner.y() < 12 ? 4 : -4;
            p.drawLine(corner, corner + QPointF(dx, 0));
            p.drawLine(corner, corner + QPointF(0, dy));
        }
        break;
    case icZoomIn:
    case icZoomOut:
        DrawMagnifier(p, kind == icZoomIn);
        break;
    case icFirstPage:
        p.fillRect(QRectF(5, 5, 2.5, 14), kAccent);
        DrawTriangle(p, 9, true);
        break;
    case icPreviousPage:
        DrawTriangle(p, 8, true);
        break;
    case icNextPage:
        DrawTriangle(p, 16, false);
        break;
    case icLastPage:
        DrawTriangle(p, 15, false);
        p.fillRect(QRectF(16.5, 5, 2.5, 14), kAccent);
        break;
    case icPrinterSetup:
        // The printer is shrunk to make room at the lower right; the transform is reset before the
        // ring, whose centre (18, 18) is in full-size units.
        p.scale(0.8, 0.8);
        DrawPrinter(p);
        p.resetTransform();
        p.setPen(QPen(kAccent, 2.2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(18, 18), 4, 4);
        p.setPen(QPen(kAccent, 1.5));
        p.drawEllipse(QPointF(18, 18), 1.5, 1.5);
        break;
    case icPrint:
        DrawPrinter(p);
        break;
    case icSaveToFile: {
        QPainterPath disk;
        disk.moveTo(3, 3);
        disk.lineTo(18, 3);
        disk.lineTo(21, 6);
        disk.lineTo(21, 21);
        disk.lineTo(3, 21);
        disk.closeSubpath();
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kAccent);
        p.drawPath(disk);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 11, 7));
        p.setBrush(QColor(225, 230, 240));
        p.drawRect(QRectF(6, 13, 12, 8));
        break;
    }
    default:
        break;
    }
    return QIcon(pixmap);
}

} // namespace

// ---- TReportPreview ---------------------------------------------------------------------

TReportPreview::TReportPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("QRPreview"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void TReportPreview::SetQRPrinter(TReportPages* report)
{
    // The old report must stop driving this view before another takes its place.
    if (m_report)
        m_report->disconnect(this);
    m_report = report;
    if (report) {
        // Progress passes straight through as this view's own signal, which the window listens to.
        connect(report, &TReportPages::OnProgressUpdate, this, &TReportPreview::OnProgressUpdate);
        connect(report, &TReportPages::OnPagesChanged, this, &TReportPreview::PagesChanged);
    }
    m_pageNumber = 1;
    PagesChanged();
}

void TReportPreview::SetPageNumber(int value)
{
    const int count = m_report ? m_report->PageCount() : 0;
    // Pages count from 1, and the upper limit is at least 1 because clamp needs its limits in
    // order. With 3 pages, 4 becomes 3 and 0 becomes 1; with no page every value becomes 1.
    value = std::clamp(value, 1, std::max(1, count));
    // Asking for the page already shown keeps the scroll position.
    if (value == m_pageNumber)
        return;
    m_pageNumber = value;
    // A new page is read from its top.
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void TReportPreview::SetZoom(int value)
{
    // The buttons, the wheel and the fit methods all pass through this clamp.
    m_zoom = std::clamp(value, kMinZoom, kMaxZoom);
    UpdateScrollBars();
    viewport()->update();
}

void TReportPreview::ZoomToWidth()
{
    if (!CurrentPage())
        return;
    // The view's size as it would be without scroll bars, so the result does not depend on whether
    // one shows now.
    const QSize full = maximumViewportSize();
    const qreal width100 = PageSizeAt100().width();
    const auto fit = [&](int width) {
        // Rounded down to keep the page within the room left. A page 210 mm wide at 96 dpi is
        // 793.7 pixels at 100%; with 600 pixels between the margins the zoom is 75.
        return static_cast<int>(std::floor((width - 2 * kMargin) * 100.0 / width100));
    };
    int zoom = fit(full.width());
    // A page then taller than the view brings the vertical scroll bar, which takes width.
    if (PageSizeAt(std::clamp(zoom, kMinZoom, kMaxZoom)).height() + 2 * kMargin > full.height())
        zoom = fit(full.width() - verticalScrollBar()->sizeHint().width());
    SetZoom(zoom);
}

void TReportPreview::ZoomToFit()
{
    if (!CurrentPage())
        return;
    const QSize full = maximumViewportSize();
    const QSizeF size100 = PageSizeAt100();
    const qreal byWidth = (full.width() - 2 * kMargin) * 100.0 / size100.width();
    const qreal byHeight = (full.height() - 2 * kMargin) * 100.0 / size100.height();
    // The tighter direction decides: 80 by width and 55 by height give 55, so the whole page shows
    // unless the zoom limits step in.
    SetZoom(static_cast<int>(std::floor(std::min(byWidth, byHeight))));
}

QScrollBar* TReportPreview::HorzScrollBar() const
{
    return horizontalScrollBar();
}

QScrollBar* TReportPreview::VertScrollBar() const
{
    return verticalScrollBar();
}

QRect TReportPreview::PageArea() const
{
    if (!CurrentPage())
        return {};
    const QSize size = PageSizeAt(m_zoom);
    const QSize view = viewport()->size();
    // Each direction is settled on its own: a page that fits with its margins is centred, one of
    // 400 in a view of 1000 starting at 300; a larger one starts at the margin and moves back by
    // the scroll value.
    const int x = size.width() + 2 * kMargin <= view.width() ? (view.width() - size.width()) / 2
                                                              : kMargin - horizontalScrollBar()->value();
    const int y = size.height() + 2 * kMargin <= view.height() ? (view.height() - size.height()) / 2
                                                                : kMargin - verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

void TReportPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(128, 128, 128));
    const TReportPage* page = CurrentPage();
    if (!page)
        return;
    const QRect area = PageArea();
    // Shadow first, shifted 4 pixels, then the white sheet over it, which leaves a strip at the
    // right and the bottom.
    painter.fillRect(area.translated(4, 4), QColor(64, 64, 64));
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    page->Draw(painter, area);
    // Smoothing goes off for a crisp one-pixel frame. The rectangle starts one pixel up and left,
    // and drawRect's outline ends one pixel beyond its size, so a page on pixels 10 to 109 is
    // framed at 9 and 110.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(-1, -1, 0, 0));
}

void TReportPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges are differences from the viewport's size, so a new size makes them stale.
    UpdateScrollBars();
}

void TReportPreview::scrollContentsBy(int, int)
{
    // The page is painted where the scroll values put it, so a scroll needs only a repaint; no
    // pixels are moved.
    viewport()->update();
}

const TReportPage* TReportPreview::CurrentPage() const
{
    if (!m_report || m_report->PageCount() == 0)
        return nullptr;
    // The report counts pages from 0, the view from 1. The min covers a report that has lost pages
    // before PagesChanged adjusted m_pageNumber.
    return &m_report->Page(std::min(m_pageNumber, m_report->PageCount()) - 1);
}

QSizeF TReportPreview::PageSizeAt100() const
{
    const TReportPage* page = CurrentPage();
    if (!page)
        return {};
    // Each direction uses its own resolution, since a screen's two may differ. At 96 dpi, 297 mm
    // give 1122.5 pixels.
    return QSizeF(page->SizeMm().width() * logicalDpiX() / kMmPerInch,
                  page->SizeMm().height() * logicalDpiY() / kMmPerInch);
}

QSize TReportPreview::PageSizeAt(int zoom) const
{
    // Sizes stay fractional until here and are then rounded: 793.7 at 50% is 396.85, so 397.
    const QSizeF size = PageSizeAt100() * (zoom / 100.0);
    return QSize(qRound(size.width()), qRound(size.height()));
}

// The scroll area shows or hides a bar later, from the event loop; the resize that follows
// comes back here.
void TReportPreview::UpdateScrollBars()
{
    const QSize view = viewport()->size();
    // Without a page the size is invalid, -1 by -1, and the zero floor below empties both ranges.
    // Content 1000 high in a view of 600 gives 0 to 400.
    const QSize content = CurrentPage() ? PageSizeAt(m_zoom) + QSize(2 * kMargin, 2 * kMargin) : QSize();
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
}

void TReportPreview::PagesChanged()
{
    const int count = m_report ? m_report->PageCount() : 0;
    // The report may now have fewer pages than the number shown; added pages leave the reader
    // where they are.
    m_pageNumber = std::clamp(m_pageNumber, 1, std::max(1, count));
    UpdateScrollBars();
    viewport()->update();
}

// ---- TfrmQRPreview ----------------------------------------------------------------------

TfrmQRPreview::TfrmQRPreview(QWidget* owner, TReportPages* qrPrinter)
    : QWidget(owner, Qt::Window), m_qrPrinter(qrPrinter)
{
    setObjectName(QStringLiteral("frmQRPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pré-visualização"));
    if (qrPrinter && !qrPrinter->Title().isEmpty())
        setWindowTitle(qrPrinter->Title());
    resize(800, 600);
    setWindowState(Qt::WindowMaximized);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(24, 24));

    tbZoomToWidth = AddButton("tbZoomToWidth", QStringLiteral("Ajusta a página a largura da tela"), icZoomToWidth);
    tbZoom100 = AddButton("tbZoom100", QStringLiteral("Ajusta a página ao tamanho real"), icZoom100);
    tbZoomToFit = AddButton("tbZoomToFit", QStringLiteral("Mostra a página inteira na tela"), icZoomToFit);
    tbZoomIn = AddButton("tbZoomIn", QStringLiteral("Aumenta o zoom"), icZoomIn);
    tbZoomOut = AddButton("tbZoomOut", QStringLiteral("Diminue o zoom"), icZoomOut);
    ToolBar1->addSeparator();
    tbFirstPage = AddButton("tbFirstPage", QStringLiteral("Volta para a página inicial"), icFirstPage);
    tbPreviousPage = AddButton("tbPreviousPage", QStringLiteral("Volta uma página"), icPreviousPage);
    tbNextPage = AddButton("tbNextPage", QStringLiteral("Avança um página"), icNextPage);
    tbLastPage = AddButton("tbLastPage", QStringLiteral("Avança para última página"), icLastPage);
    ToolBar1->addSeparator();
    tbPrinterSetup = AddButton("tbPrinterSetup", QStringLiteral("Ajusta os parâmetros da impressora"), icPrinterSetup);
    tbPrint = AddButton("tbPrint", QStringLiteral("Imprimir"), icPrint);
    tbSaveToFile = AddButton("tbSaveToFile", QStringLiteral("Salvar o relatório em arquivo quick report"), icSaveToFile);

    // ToolButtonClick reads this property to choose the action; a button without it would do
    // nothing.
    tbPrinterSetup->setProperty("Tag", kTagPrinterSetup);
    tbPrint->setProperty("Tag", kTagPrint);
    tbSaveToFile->setProperty("Tag", kTagSaveToFile);
    // Refreshing the page panel enables them.
    tbPrint->setEnabled(false);
    tbSaveToFile->setEnabled(false);

    // The fit buttons behave as a group, kept by hand: an exclusive button group would let
    // Tab reach only its checked button and leave the others to the arrow keys, which
    // the form takes for scrolling.
    const std::array<QToolButton*, 3> fitButtons{tbZoomToWidth, tbZoom100, tbZoomToFit};
    for (QToolButton* b : fitButtons) {
        b->setCheckable(true);
        // The array is captured by value, as the local one is gone when the constructor returns. A
        // click on the checked button unchecks it before this runs, and setChecked puts the mark
        // back.
        connect(b, &QToolButton::clicked, this, [b, fitButtons] {
            for (QToolButton* other : fitButtons)
                other->setChecked(other == b);
        });
    }
    tbZoomToWidth->setChecked(true);

    QRPreview = new TReportPreview(this);
    // Connected before the window's own slots below, so on new pages the view has already
    // corrected its page number when UpdateInfo reads it.
    QRPreview->SetQRPrinter(qrPrinter);
    QRPreview->SetPageNumber(1);
    QRPreview->SetZoom(100);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panels in order: percent done, page and page count, state. The last one has the stretch and
    // takes the remaining width.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(i == 2 ? 150 : 70);
        StatusBar1->addWidget(panel, i == 2 ? 1 : 0);
        StatusPanels[static_cast<size_t>(i)] = panel;
    }

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(QRPreview, 1);
    layout->addWidget(StatusBar1);

    connect(tbZoomToWidth, &QToolButton::clicked, QRPreview, &TReportPreview::ZoomToWidth);
    connect(tbZoom100, &QToolButton::clicked, QRPreview, [this] { QRPreview->SetZoom(100); });
    connect(tbZoomToFit, &QToolButton::clicked, QRPreview, &TReportPreview::ZoomToFit);
    connect(tbZoomIn, &QToolButton::clicked, this, [this] { ZoomBy(kZoomStep); });
    connect(tbZoomOut, &QToolButton::clicked, this, [this] { ZoomBy(-kZoomStep); });
    // The page buttons need no checks at either end: SetPageNumber clamps the number, so going
    // back from page 1 asks for 0 and stays on 1.
    connect(tbFirstPage, &QToolButton::clicked, this, [this] { GoToPage(1); });
    connect(tbPreviousPage, &QToolButton::clicked, this, [this] { GoToPage(QRPreview->PageNumber() - 1); });
    connect(tbNextPage, &QToolButton::clicked, this, [this] { GoToPage(QRPreview->PageNumber() + 1); });
    connect(tbLastPage, &QToolButton::clicked, this, [this] { GoToPage(m_qrPrinter ? m_qrPrinter->PageCount() : 1); });
    for (QToolButton* b : {tbPrinterSetup, tbPrint, tbSaveToFile})
        connect(b, &QToolButton::clicked, this, [this, b] { ToolButtonClick(b); });

    connect(QRPreview, &TReportPreview::OnProgressUpdate, this, &TfrmQRPreview::QRPreviewProgressUpdate);
    // The filter sees the viewport's wheel events before the scroll area does, which lets Ctrl
    // turn them into zoom.
    QRPreview->viewport()->installEventFilter(this);
    if (qrPrinter) {
        // Pages that arrive between progress reports still show in the count.
        connect(qrPrinter, &TReportPages::OnPagesChanged, this, &TfrmQRPreview::UpdateInfo);
        // A report destroyed first takes its window along, which then deletes itself.
        connect(qrPrinter, &QObject::destroyed, this, &QWidget::close);
    }

    // Presses only: passing releases on as well would make one key act twice.
    new TKeyPreview(this, [this](QKeyEvent* event) { return event->type() == QEvent::KeyPress && FormKeyDown(event); });

    StatusPanels[2]->setText(QStringLiteral("Gerando o relatório"));
    // A report made before its preview opened sends no more progress: show it done.
    if (qrPrinter && qrPrinter->Finished())
        QRPreviewProgressUpdate(100);
    QRPreview->setFocus();
}

TfrmQRPreview::~TfrmQRPreview() = default;

QToolButton* TfrmQRPreview::AddButton(const char* name, const QString& hint, int iconKind)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setIcon(MakeIcon(iconKind));
    button->setAutoRaise(true);
    // Tab reaches every button, Space clicks it.
    button->setFocusPolicy(Qt::TabFocus);
    ToolBar1->addWidget(button);
    return button;
}

void TfrmQRPreview::SaveReport(const QString& fileName)
{
    if (!m_qrPrinter)
        return;
    // A standard exception is raised again as the program's own, with the reason in its text; from
    // the toolbar it reaches RunGuarded, which shows it.
    try {
        m_qrPrinter->SaveToPdf(fileName);
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Ocorreu um erro inesperado tentando executar operação. Erro: %s"),
                        ExceptionMessage(e));
    }
}

void TfrmQRPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateInfo();
}

void TfrmQRPreview::closeEvent(QCloseEvent* event)
{
    // The flag is set before anyone is told, so a second close, even one made by a listener,
    // neither notifies the report nor emits Closed again.
    if (!m_closed) {
        m_closed = true;
        if (m_qrPrinter)
            m_qrPrinter->NotifyPreviewClosed();
        emit Closed();
    }
    event->accept();
}

void TfrmQRPreview::wheelEvent(QWheelEvent* event)
{
    // Wheel turns outside the page, over the toolbar for instance, can arrive here; those over the
    // page come through eventFilter.
    if (FormMouseWheel(event))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

bool TfrmQRPreview::eventFilter(QObject* watched, QEvent* event)
{
    // A true result stops the event, so the scroll area does not scroll a second time.
    if (watched == QRPreview->viewport() && event->type() == QEvent::Wheel)
        return FormMouseWheel(static_cast<QWheelEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool TfrmQRPreview::FormKeyDown(QKeyEvent* event)
{
    // Keypad keys carry their own modifier; unless it is removed, Ctrl+PageUp on the keypad would
    // not equal Ctrl alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool onlyCtrl = mods == Qt::ControlModifier;
    const int page = QRPreview->PageNumber();
    const int last = m_qrPrinter ? m_qrPrinter->PageCount() : 1;
    QScrollBar* h = QRPreview->HorzScrollBar();
    QScrollBar* v = QRPreview->VertScrollBar();
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_PageUp:
        GoToPage(onlyCtrl ? 1 : page - 1);
        return true;
    case Qt::Key_PageDown:
        GoToPage(onlyCtrl ? last : page + 1);
        return true;
    case Qt::Key_Home:
        GoToPage(1);
        return true;
    case Qt::Key_End:
        GoToPage(last);
        return true;
    case Qt::Key_Left:
        h->setValue(h->value() - kScrollStep);
        return true;
    case Qt::Key_Right:
        h->setValue(h->value() + kScrollStep);
        return true;
    case Qt::Key_Up:
        v->setValue(v->value() - kScrollStep);
        return true;
    case Qt::Key_Down:
        v->setValue(v->value() + kScrollStep);
        return true;
    // The plus key is "=" unshifted on many keyboards; Shift may be needed to reach it.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (!(mods & Qt::ControlModifier))
            return false;
        // Clicking the button keeps the key and the toolbar on one path, ZoomBy.
        tbZoomIn->click();
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        if (!(mods & Qt::ControlModifier))
            return false;
        tbZoomOut->click();
        return true;
    default:
        return false;
    }
}

bool TfrmQRPreview::FormMouseWheel(QWheelEvent* event)
{
    // One notch of a common wheel is 120: with Ctrl the zoom changes by 30 points, otherwise the
    // page moves 120 pixels, up for a positive turn. A purely sideways turn gives 0 and is not
    // taken.
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return false;
    if (event->modifiers() == Qt::ControlModifier) {
        QRPreview->SetZoom(QRPreview->Zoom() + delta / 4);
    } else {
        QScrollBar* v = QRPreview->VertScrollBar();
        v->setValue(v->value() - delta);
    }
    return true;
}

void TfrmQRPreview::QRPreviewProgressUpdate(int percent)
{
    StatusPanels[0]->setText(QStringLiteral("%1%").arg(percent));
    UpdateInfo();
    // The last percentage reported need not be 100; Finished decides, and then overrides the
    // figure written above.
    if (m_qrPrinter && m_qrPrinter->Finished()) {
        StatusPanels[0]->setText(QStringLiteral("100%"));
        StatusPanels[2]->setText(QStringLiteral("Concluído"));
    }
}

void TfrmQRPreview::UpdateInfo()
{
    // Page 2 of 5 reads "2/5"; without a report or pages it reads "1/0".
    StatusPanels[1]->setText(
        QStringLiteral("%1/%2").arg(QRPreview->PageNumber()).arg(m_qrPrinter ? m_qrPrinter->PageCount() : 0));
    tbPrint->setEnabled(true);
    tbSaveToFile->setEnabled(true);
}

void TfrmQRPreview::GoToPage(int number)
{
    QRPreview->SetPageNumber(number);
    UpdateInfo();
}

void TfrmQRPreview::ZoomBy(int delta)
{
    // Pending events run first, among them scroll bars waiting to be shown or hidden, so the new
    // zoom works with the current viewport size.
    QApplication::processEvents();
    QRPreview->VertScrollBar()->setValue(0);
    QRPreview->SetZoom(QRPreview->Zoom() + delta);
}

void TfrmQRPreview::ToolButtonClick(QToolButton* sender)
{
    if (!m_qrPrinter)
        return;
    switch (sender->property("Tag").toInt()) {
    case kTagPrinterSetup:
        // An exception must not leave a slot into Qt's event loop, so all three actions run
        // guarded.
        RunGuarded([this] { m_qrPrinter->PrinterSetup(this); });
        break;
    case kTagPrint:
        RunGuarded([this] { m_qrPrinter->Print(); });
        break;
    case kTagSaveToFile:
        RunGuarded([this] { SaveToFile(); });
        break;
    default:
        break;
    }
}

void TfrmQRPreview::SaveToFile()
{
    SaveDialog1->setWindowTitle(QStringLiteral("Salvar para Arquivo"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(kPdfFilter);
    // Adds the ending when none is typed: "vendas" becomes "vendas.pdf".
    SaveDialog1->setDefaultSuffix(QStringLiteral("pdf"));
    if (SaveDialog1->exec() != QDialog::Accepted)
        return;
    const QStringList files = SaveDialog1->selectedFiles();
    if (!files.isEmpty())
        SaveReport(files.first());
}

// Errors of the printer go to the operator as the program shows every error.
void TfrmQRPreview::RunGuarded(const std::function<void()>& action)
{
    // The text is kept and the box opened after the catch block, so the exception is already gone
    // while the box waits for the operator. Exceptions not derived from std::exception pass
    // through.
    QString message;
    try {
        action();
        return;
    } catch (const std::exception& e) {
        message = ExceptionMessage(e);
    }
    TfrmDlgMsgOperador::Execute(message, QStringLiteral("Erro"), mtError, mbOK);
}

// ---- TQRSimplePreviewInterface ----------------------------------------------------------

QWidget* TQRSimplePreviewInterface::Show(TReportPages* report)
{
    // The window has no owner and is deleted on close, so the returned pointer is good only until
    // then.
    auto* form = new TfrmQRPreview(nullptr, report);
    form->showMaximized();
    return form;
}

QWidget* TQRSimplePreviewInterface::ShowModal(TReportPages* report)
{
    auto* form = new TfrmQRPreview(nullptr, report);
    // Becomes null if the form is deleted while the loop runs, so the caller gets null and not a
    // dangling pointer.
    QPointer<TfrmQRPreview> guard(form);
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Both are connected before the window shows. Closed ends the wait normally; destroyed covers
    // a form deleted without a close, which would otherwise leave the loop waiting for good.
    QObject::connect(form, &TfrmQRPreview::Closed, &loop, &QEventLoop::quit);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->showMaximized();
    loop.exec(QEventLoop::DialogExec);
    return guard.data();
}

} // namespace ui
