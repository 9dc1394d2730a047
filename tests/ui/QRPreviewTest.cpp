/*
 * Exercises a paged report and the window that previews it. The first tests drive the report
 * alone: they draw a page onto images, write PDFs, print to a file and swap the preview class that
 * reports open. The fixture tests then open the real form on a fresh report and send it keys,
 * wheel turns and clicks, reading the outcome from widget state or from the raw text of the PDF
 * produced. A call that opens a modal window blocks, so the WhenModal object that answers it has
 * to exist before that call. Closed forms are deleted through the event queue, so FlushDeletes has
 * to run before a QPointer to one is expected to be null.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>

#include "ControlsTestUtil.h"
#include "RenderToPng.h"
#include "core/Exceptions.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvLabel.h"
#include "ui/QRPreview.h"
#include "ui/ReportPages.h"

namespace {

using namespace core;
using namespace ui;
using controls_test::ShowActive;
using controls_test::WhenModal;

// Sizes are in millimetres, width first. AddTestPage also divides by this width to get its drawing
// unit.
const QSizeF kA4(210, 297);
const QSizeF kA4Landscape(297, 210);

// A page with a heading, a frame and a few lines, so that a render shows something.
void AddTestPage(TReportPages& report, int number, const QSizeF& sizeMm = kA4)
{
    // The number is captured by value because the report keeps this callback and runs it when the
    // page is drawn, after AddTestPage has returned.
    report.AddPage(sizeMm, [number](QPainter& p, const QRectF& page) {
        // Device units per millimetre on a portrait A4 page, whatever units the painter uses: a
        // page rectangle 2100 units wide gives 10, so the frame sits 100 units in from the edges.
        const qreal mm = page.width() / kA4.width();
        p.setPen(QPen(Qt::black, 0.5 * mm));
        p.drawRect(page.adjusted(10 * mm, 10 * mm, -10 * mm, -10 * mm));
        QFont font(QStringLiteral("Sans"));
        font.setPointSize(18);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(page.left(), 15 * mm, page.width(), 15 * mm), Qt::AlignCenter,
                   QStringLiteral("Relatório de teste - página %1").arg(number));
        font.setPointSize(11);
        font.setBold(false);
        p.setFont(font);
        // Baselines run from 45 to 45 + 19 * 8 = 197 mm on a portrait A4 page, inside the frame
        // that ends at 287 mm. The amounts grow by 7 a line, from 7 to 140.
        for (int line = 0; line < 20; ++line)
            p.drawText(QPointF(20 * mm, (45 + line * 8) * mm),
                       QStringLiteral("Linha %1 ........................ R$ %2,00").arg(line + 1).arg((line + 1) * 7));
    });
}

// The caller owns the report, and a preview gets just the raw pointer. With finished set to false
// the report stays in its generating state, so a test can go on adding pages and progress while a
// preview is open.
std::unique_ptr<TReportPages> MakeReport(int pages, const QString& title = {}, bool finished = true)
{
    auto report = std::make_unique<TReportPages>();
    report->SetTitle(title);
    for (int i = 1; i <= pages; ++i)
        AddTestPage(*report, i);
    if (finished)
        report->SetFinished(true);
    return report;
}

// A file that cannot be opened reads as empty, so a missing PDF shows up as a failed "%PDF" check
// or a count of zero pages.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int CountPdfPages(const QByteArray& pdf)
{
    // The lookahead keeps the page tree out of the count: "/Type /Page" matches, but "/Type
    // /Pages" is refused because a letter follows. Reading the bytes as Latin-1 turns each one
    // into one character, so binary streams in the file do not disturb the search.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// The page sizes in points, in file order.
std::vector<QSizeF> PdfMediaBoxes(const QByteArray& pdf)
{
    // Matches boxes with their origin at 0 0, so the two captured numbers are the width and height
    // themselves. A box written in another form is left out, and the caller's check on the number
    // of sizes then fails.
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
    std::vector<QSizeF> sizes;
    auto it = box.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

// Lets the scroll area show or hide its bars, which it does from the event loop.
void Settle()
{
    // More than one pass, because a bar that appears or goes away changes the viewport size, and
    // that can queue further layout work.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void FlushDeletes()
{
    // Asks for the deferred deletions by type, because a plain processEvents called from a test
    // can leave deleteLater objects waiting for an outer event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// ---- The report ---------------------------------------------------------------------------

// The page fills the target whatever the device's resolution and the target's place: a
// block on the page's top right quarter lands on the target's top right quarter.
TEST(ReportPagesTest, DrawFillsTheTargetOnAnyResolution)
{
    // The page is twice as wide as it is high, like each target below, so filling the target does
    // not distort it. The block is sized from the rectangle handed to the callback, not from fixed
    // numbers.
    const TReportPage page(QSizeF(100, 50), [](QPainter& p, const QRectF& r) {
        p.fillRect(QRectF(r.width() / 2, 0, r.width() / 2, r.height() / 2), Qt::black);
    });
    struct Case
    {
        int dpi;
        QRect target;
    };
    // The first two cases change just the resolution, so a drawing that followed the device's dpi
    // would miss the target in one of them. The last two also move the target away from the
    // origin.
    for (const Case& c : {Case{96, QRect(0, 0, 400, 200)}, Case{300, QRect(0, 0, 400, 200)},
                          Case{72, QRect(40, 30, 200, 100)}, Case{600, QRect(40, 30, 200, 100)}}) {
        SCOPED_TRACE(c.dpi);
        QImage image(500, 300, QImage::Format_RGB32);
        // QImage stores its resolution in dots per metre and an inch is 0.0254 m, so 96 dpi
        // becomes 3780.
        image.setDotsPerMeterX(qRound(c.dpi / 0.0254));
        image.setDotsPerMeterY(qRound(c.dpi / 0.0254));
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            page.Draw(painter, c.target);
        }
        const QRect t = c.target;
        // Takes fractions of the target, so the same probes serve each case: on the 400 by 200
        // target at the origin, (0.52, 0.02) reads pixel (208, 4). The probes stay two percent
        // away from the block's edges, where rounding could go either way.
        const auto inkAt = [&](double fx, double fy) {
            return qGray(image.pixel(t.x() + int(fx * t.width()), t.y() + int(fy * t.height()))) < 128;
        };
        EXPECT_TRUE(inkAt(0.52, 0.02));
        EXPECT_TRUE(inkAt(0.98, 0.48));
        EXPECT_FALSE(inkAt(0.48, 0.25));
        EXPECT_FALSE(inkAt(0.75, 0.52));
        // Nothing outside the target.
        EXPECT_EQ(qGray(image.pixel(t.right() + 3, t.top() + 2)), 255);
        // QRect::bottom() is the last row inside the target, so adding 3 lands clearly outside it,
        // in line with the black block.
        EXPECT_EQ(qGray(image.pixel(t.x() + t.width() * 3 / 4, t.bottom() + 3)), 255);
    }
}

TEST(ReportPagesTest, SavesOnePdfPageOfTheRightSizePerPage)
{
    QTemporaryDir dir;
    auto report = MakeReport(2, QStringLiteral("Vendas"));
    AddTestPage(*report, 3, kA4Landscape);
    const QString path = dir.filePath(QStringLiteral("vendas.pdf"));
    report->SaveToPdf(path);

    const QByteArray pdf = ReadFile(path);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(CountPdfPages(pdf), 3);
    const auto boxes = PdfMediaBoxes(pdf);
    ASSERT_EQ(boxes.size(), 3u);
    // A4 in points, at 72 to the inch: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9. The
    // tolerance of 1.5 below leaves room for sizes rounded to whole points.
    const QSizeF a4pt(595.3, 841.9);
    for (size_t i = 0; i < 3; ++i) {
        // The third page was added in landscape, so its box has to come out with the sides
        // swapped, which shows that the page size is set page by page and not once for the file.
        const QSizeF expected = i < 2 ? a4pt : a4pt.transposed();
        EXPECT_NEAR(boxes[i].width(), expected.width(), 1.5) << i;
        EXPECT_NEAR(boxes[i].height(), expected.height(), 1.5) << i;
    }
}

TEST(ReportPagesTest, PrintsThePrintersRangeAndCopiesToAPdfPrinter)
{
    struct Case
    {
        const char* name;
        int from, to, copies;
        int expectedPages;
    };
    // A "from" of 0 means that no range is set on the printer. The last case asks for pages 3 to 9
    // of a three-page report and expects page 3 alone, so the range is cut to the pages that
    // exist.
    const Case cases[] = {
        {"all pages", 0, 0, 1, 3},
        {"pages 2 to 3", 2, 3, 1, 2},
        {"page 2 only", 2, 2, 1, 1},
        {"range past the end", 3, 9, 1, 1},
    };
    QTemporaryDir dir;
    auto report = MakeReport(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new printer for each case, so that a range set by one does not carry over to the next.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        printer.setOutputFileName(path);
        if (c.from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(c.from, c.to);
        }
        printer.setCopyCount(c.copies);
        report->Print(printer);
        const QByteArray pdf = ReadFile(path);
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_EQ(CountPdfPages(pdf), c.expectedPages);
    }
}

TEST(ReportPagesTest, CopiesThePrinterCannotMakeArePrintedInTurn)
{
    QTemporaryDir dir;
    auto report = MakeReport(2);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("copias.pdf")));
    printer.setCopyCount(3);
    report->Print(printer);
    // When the printer makes the copies itself, the report is sent once and the file has 2 pages.
    // Otherwise Print has to repeat the report, giving 2 * 3 = 6.
    const int expected = printer.supportsMultipleCopies() ? 2 : 6;
    EXPECT_EQ(CountPdfPages(ReadFile(printer.outputFileName())), expected);
}

TEST(ReportPagesTest, Errors)
{
    QTemporaryDir dir;
    TReportPages empty;
    auto report = MakeReport(2);
    QPrinter noFile;
    noFile.setOutputFormat(QPrinter::PdfFormat);
    noFile.setOutputFileName(QString());

    EXPECT_THROW(empty.SaveToPdf(dir.filePath(QStringLiteral("x.pdf"))), EOperacaoInvalida);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
    // The same printer is used for both reports below. The empty one has to fail for having no
    // pages, before the printer's own failure to start can be reported with the other exception
    // type.
    EXPECT_THROW(empty.Print(noFile), EOperacaoInvalida);
    // The folder "falta" does not exist in the temporary directory, so the file cannot be created.
    EXPECT_THROW(report->SaveToPdf(dir.filePath(QStringLiteral("falta/x.pdf"))), EFileError);
    EXPECT_THROW(report->Print(noFile), EOperationError);
    // Page takes an index from zero: with two pages 0 and 1 are valid, and these two calls probe
    // just outside each end.
    EXPECT_THROW(report->Page(-1), EListError);
    EXPECT_THROW(report->Page(2), EListError);
}

// ---- Registration of the preview ----------------------------------------------------------

class FakePreview : public TQRPreviewInterface
{
public:
    // Static because the test registers the class by its type and holds no instance to ask. The
    // list outlives a test, so it is cleared before use.
    static inline std::vector<std::pair<QString, TReportPages*>> calls;
    static QWidget* Window()
    {
        // Built on the first call, when the QApplication already exists. A widget created during
        // static initialisation would come too early for Qt.
        static QWidget window;
        return &window;
    }
    QWidget* Show(TReportPages* report) override
    {
        calls.emplace_back(QStringLiteral("Show"), report);
        return Window();
    }
    QWidget* ShowModal(TReportPages* report) override
    {
        calls.emplace_back(QStringLiteral("ShowModal"), report);
        return Window();
    }
};

TEST(ReportPagesTest, ReportsOpenTheRegisteredPreviewAndThisFormByDefault)
{
    auto report = MakeReport(1);
    FakePreview::calls.clear();
    RegisterPreviewInterface<FakePreview>();
    EXPECT_EQ(report->Preview(), FakePreview::Window());
    EXPECT_EQ(report->PreviewModal(), FakePreview::Window());
    ASSERT_EQ(FakePreview::calls.size(), 2u);
    EXPECT_EQ(FakePreview::calls[0], std::make_pair(QStringLiteral("Show"), report.get()));
    EXPECT_EQ(FakePreview::calls[1], std::make_pair(QStringLiteral("ShowModal"), report.get()));

    // The registration outlives the test, so the null pointer here brings back the default form
    // for the rest of this test and for later ones.
    RegisterPreviewInterface(nullptr);
    // The form deletes itself after closing, so a QPointer is held: it turns null on deletion,
    // which the last check relies on.
    QPointer<QWidget> form = report->Preview();
    ASSERT_TRUE(form);
    auto* preview = qobject_cast<TfrmQRPreview*>(form.data());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->QRPrinter(), report.get());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(preview->parentWidget(), nullptr);
    preview->close();
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(ReportPagesTest, ModalPreviewReturnsOnceClosed)
{
    RegisterPreviewInterface(nullptr);
    auto report = MakeReport(2);
    int closed = 0;
    QObject::connect(report.get(), &TReportPages::OnPreviewClosed, [&] { ++closed; });
    // The form may have no focus widget yet, in which case the key goes to the form itself.
    WhenModal<TfrmQRPreview> escape([](TfrmQRPreview* form) {
        QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, Qt::Key_Escape);
    });
    QPointer<QWidget> form = report->PreviewModal();
    EXPECT_TRUE(escape.ran);
    EXPECT_FALSE(escape.timedOut);
    EXPECT_EQ(closed, 1);
    // At this point the form may be already deleted or just hidden with its deletion pending. Both
    // are accepted here, but after FlushDeletes it must be gone.
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
}

// ---- The form -----------------------------------------------------------------------------

class QRPreviewTest : public ::testing::Test
{
protected:
    // The fixture owns the report, while the form has no parent and deletes itself when closed,
    // which is why it is held through a QPointer and not a smart pointer.
    void Open(int pages, const QString& title = {}, bool finished = true)
    {
        report = MakeReport(pages, title, finished);
        form = new TfrmQRPreview(nullptr, report.get());
        ASSERT_TRUE(ShowActive(*form));
    }

    // Runs before the fixture's members are destroyed, so a form still open is closed while its
    // report is alive. Tests that have already closed the form leave the pointer null.
    void TearDown() override
    {
        if (form)
            form->close();
        FlushDeletes();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The focus widget is looked up on each call, so keys sent in a row follow the focus as it
        // moves, as the Tab test needs.
        QWidget* target = form->focusWidget() ? form->focusWidget() : form.data();
        QTest::keyClick(target, key, mods);
    }

    // The delta is in Qt's wheel units, where 120 is one notch and a positive value turns the
    // wheel up. The event is delivered directly, so its effect can be checked as soon as this
    // returns.
    void Wheel(int delta, Qt::KeyboardModifiers mods)
    {
        QWidget* viewport = form->QRPreview->viewport();
        const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    // Panel 0 shows the progress, panel 1 the current page over the page count and panel 2 the
    // state of the report.
    QString Panel(int i) const { return form->StatusPanels[static_cast<size_t>(i)]->text(); }
    int Zoom() const { return form->QRPreview->Zoom(); }
    int Page() const { return form->QRPreview->PageNumber(); }
    QSize View() const { return form->QRPreview->viewport()->size(); }

    std::unique_ptr<TReportPages> report;
    QPointer<TfrmQRPreview> form;
};

TEST_F(QRPreviewTest, CaptionIsTheReportTitleOrTheFormsOwn)
{
    struct Case
    {
        QString title;
        QString caption;
    };
    for (const Case& c : {Case{QString(), QStringLiteral("Pré-visualização")},
                          Case{QStringLiteral("Fechamento de caixa"), QStringLiteral("Fechamento de caixa")}}) {
        auto r = MakeReport(1, c.title);
        TfrmQRPreview f(nullptr, r.get());
        // This form lives on the stack, so Qt must not delete it when it closes.
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(f.windowTitle(), c.caption);
    }
}

TEST_F(QRPreviewTest, StartsOnPageOneAtRealSizeAndEnablesOutputOnShow)
{
    // Built by hand instead of through Open, because the buttons have to be checked before the
    // form is shown. The report is unfinished, so it is showing the form, not finishing the
    // report, that enables them.
    report = MakeReport(5, QString(), false);
    form = new TfrmQRPreview(nullptr, report.get());
    EXPECT_FALSE(form->tbPrint->isEnabled());
    EXPECT_FALSE(form->tbSaveToFile->isEnabled());
    ASSERT_TRUE(ShowActive(*form));
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(Zoom(), 100);
    EXPECT_TRUE(form->tbZoomToWidth->isChecked());
    EXPECT_EQ(Panel(1), QStringLiteral("1/5"));
    EXPECT_TRUE(form->tbPrint->isEnabled());
    EXPECT_TRUE(form->tbSaveToFile->isEnabled());
    // 100 is the page's real size on the screen.
    const int expectedWidth = qRound(210 / 25.4 * form->QRPreview->logicalDpiX());
    // At 96 dpi this is 210 / 25.4 * 96, rounded to 794 pixels.
    EXPECT_EQ(form->QRPreview->PageArea().width(), expectedWidth);
}

TEST_F(QRPreviewTest, ZoomButtonsAndKeys)
{
    Open(2);
    struct Case
    {
        const char* name;
        int startZoom;
        std::function<void()> action;
        int expected;
    };
    // Buttons and keys move the zoom by 20 points and a wheel notch by 30, so two notches down
    // take 100 to 40. The last two cases start 5 points from a limit, where a full step of 20 has
    // to stop at the limit.
    const Case cases[] = {
        {"zoom in button", 100, [&] { form->tbZoomIn->click(); }, 120},
        {"zoom out button", 100, [&] { form->tbZoomOut->click(); }, 80},
        {"real size button", 250, [&] { form->tbZoom100->click(); }, 100},
        {"Ctrl+plus", 100, [&] { Key(Qt::Key_Plus, Qt::ControlModifier); }, 120},
        {"Ctrl+plus on the keypad", 100, [&] { Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); }, 120},
        {"Ctrl+= (the plus key unshifted)", 100, [&] { Key(Qt::Key_Equal, Qt::ControlModifier); }, 120},
        {"Ctrl+minus", 100, [&] { Key(Qt::Key_Minus, Qt::ControlModifier); }, 80},
        {"plus without Ctrl", 100, [&] { Key(Qt::Key_Plus); }, 100},
        {"Ctrl+wheel up one notch", 100, [&] { Wheel(120, Qt::ControlModifier); }, 130},
        {"Ctrl+wheel down two notches", 100, [&] { Wheel(-240, Qt::ControlModifier); }, 40},
        {"zoom out stops at the least zoom", TReportPreview::kMinZoom + 5, [&] { form->tbZoomOut->click(); },
         TReportPreview::kMinZoom},
        {"zoom in stops at the greatest zoom", TReportPreview::kMaxZoom - 5, [&] { form->tbZoomIn->click(); },
         TReportPreview::kMaxZoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->QRPreview->SetZoom(c.startZoom);
        c.action();
        EXPECT_EQ(Zoom(), c.expected);
    }
}

TEST_F(QRPreviewTest, ZoomInAndOutScrollToTheTop)
{
    Open(2);
    for (QToolButton* button : {form->tbZoomIn, form->tbZoomOut}) {
        form->QRPreview->SetZoom(200);
        form->QRPreview->VertScrollBar()->setValue(300);
        // A scroll bar clamps what it is given, so this proves that the view really was scrolled.
        // Otherwise the check for 0 after the click could pass without any scrolling.
        ASSERT_EQ(form->QRPreview->VertScrollBar()->value(), 300);
        button->click();
        EXPECT_EQ(form->QRPreview->VertScrollBar()->value(), 0) << button->objectName().toStdString();
    }
}

TEST_F(QRPreviewTest, ZoomToWidthFitsThePageWidth)
{
    Open(2);
    form->tbZoomToWidth->click();
    Settle();
    const QRect area = form->QRPreview->PageArea();
    const int room = View().width() - 2 * TReportPreview::kMargin;
    // Pixels that one percent of zoom adds to the width: a page 794 wide at 100 gives 7.94. The
    // extra pixel in the check below allows for rounding.
    const qreal onePercent = area.width() / qreal(Zoom());
    EXPECT_LE(area.width(), room);
    EXPECT_GT(area.width() + onePercent + 1, room); // a percent more would not fit
    EXPECT_EQ(form->QRPreview->HorzScrollBar()->maximum(), 0);
    // An A4 page at full width is taller than the view: it scrolls down.
    EXPECT_GT(form->QRPreview->VertScrollBar()->maximum(), 0);
}

TEST_F(QRPreviewTest, ZoomToFitShowsTheWholePage)
{
    Open(2);
    // Starts far too large, so the fit has to shrink the page and also get rid of the scroll bars
    // that this zoom brings up.
    form->QRPreview->SetZoom(300);
    form->tbZoomToFit->click();
    Settle();
    const QRect area = form->QRPreview->PageArea();
    const QSize room = View() - QSize(2, 2) * TReportPreview::kMargin;
    EXPECT_LE(area.width(), room.width());
    EXPECT_LE(area.height(), room.height());
    // Growth from one more percent of zoom, for instance 81 / 80 = 1.0125. At least one direction
    // must then overflow, which shows that the chosen zoom is the largest that fits.
    const qreal grow = (Zoom() + 1.0) / Zoom();
    EXPECT_TRUE(area.width() * grow > room.width() + 1 || area.height() * grow > room.height() + 1);
    EXPECT_EQ(form->QRPreview->HorzScrollBar()->maximum(), 0);
    EXPECT_EQ(form->QRPreview->VertScrollBar()->maximum(), 0);
    EXPECT_TRUE(QRect(QPoint(0, 0), View()).contains(area));
}

TEST_F(QRPreviewTest, FitButtonsActAsAGroup)
{
    Open(2);
    QToolButton* fit[] = {form->tbZoomToWidth, form->tbZoom100, form->tbZoomToFit};
    // The width button comes last and twice: clicking a button that is already down must leave it
    // down, not release it and leave the group with none checked.
    for (QToolButton* clicked : {fit[2], fit[1], fit[0], fit[0]}) {
        clicked->click();
        for (QToolButton* b : fit)
            EXPECT_EQ(b->isChecked(), b == clicked) << b->objectName().toStdString();
    }
}

TEST_F(QRPreviewTest, PagingKeysAndButtons)
{
    Open(5);
    struct Case
    {
        const char* name;
        int from;
        std::function<void()> action;
        int expected;
    };
    // Ctrl alone jumps to the first or last page, but Ctrl with Shift moves a single page. Steps
    // beyond either end leave the page where it is.
    const Case cases[] = {
        {"Page Down", 3, [&] { Key(Qt::Key_PageDown); }, 4},
        {"Page Up", 3, [&] { Key(Qt::Key_PageUp); }, 2},
        {"Ctrl+Page Down", 3, [&] { Key(Qt::Key_PageDown, Qt::ControlModifier); }, 5},
        {"Ctrl+Page Up", 3, [&] { Key(Qt::Key_PageUp, Qt::ControlModifier); }, 1},
        {"Ctrl+Shift+Page Down moves one", 3, [&] { Key(Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier); }, 4},
        {"Shift+Page Up moves one", 3, [&] { Key(Qt::Key_PageUp, Qt::ShiftModifier); }, 2},
        {"Home", 4, [&] { Key(Qt::Key_Home); }, 1},
        {"End", 2, [&] { Key(Qt::Key_End); }, 5},
        {"Page Down on the last page", 5, [&] { Key(Qt::Key_PageDown); }, 5},
        {"Page Up on the first page", 1, [&] { Key(Qt::Key_PageUp); }, 1},
        {"first page button", 4, [&] { form->tbFirstPage->click(); }, 1},
        {"previous page button", 4, [&] { form->tbPreviousPage->click(); }, 3},
        {"next page button", 4, [&] { form->tbNextPage->click(); }, 5},
        {"last page button", 2, [&] { form->tbLastPage->click(); }, 5},
        {"next page button on the last page", 5, [&] { form->tbNextPage->click(); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->QRPreview->SetPageNumber(c.from);
        c.action();
        EXPECT_EQ(Page(), c.expected);
        EXPECT_EQ(Panel(1), QStringLiteral("%1/5").arg(c.expected));
    }
}

TEST_F(QRPreviewTest, ArrowKeysAndWheelScroll)
{
    Open(2);
    form->QRPreview->SetZoom(300);
    Settle();
    QScrollBar* h = form->QRPreview->HorzScrollBar();
    QScrollBar* v = form->QRPreview->VertScrollBar();
    // The moves below reach 150 across and 320 down, so both bars need enough range for those
    // values not to be clamped.
    ASSERT_GT(h->maximum(), 200);
    ASSERT_GT(v->maximum(), 400);
    h->setValue(100);
    v->setValue(200);
    struct Case
    {
        const char* name;
        std::function<void()> action;
        int h, v;
    };
    // The cases run as one sequence with no reset between them, so their order matters: each
    // starts where the one before it stopped. An arrow key moves 50 pixels and a wheel notch 120,
    // as in 200 to 320 and back.
    const Case cases[] = {
        {"Right", [&] { Key(Qt::Key_Right); }, 150, 200},
        {"Left", [&] { Key(Qt::Key_Left); }, 100, 200},
        {"Down", [&] { Key(Qt::Key_Down); }, 100, 250},
        {"Up", [&] { Key(Qt::Key_Up); }, 100, 200},
        {"wheel down a notch", [&] { Wheel(-120, Qt::NoModifier); }, 100, 320},
        {"wheel up a notch", [&] { Wheel(120, Qt::NoModifier); }, 100, 200},
        {"Shift+wheel scrolls too", [&] { Wheel(-120, Qt::ShiftModifier); }, 100, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.action();
        EXPECT_EQ(h->value(), c.h);
        EXPECT_EQ(v->value(), c.v);
        EXPECT_EQ(Zoom(), 300);
    }
}

TEST_F(QRPreviewTest, StatusFollowsTheProgressOfTheReport)
{
    Open(1, QString(), false);
    EXPECT_EQ(Panel(2), QStringLiteral("Gerando o relatório"));
    AddTestPage(*report, 2);
    // The panels are read without running the event loop, so the open form has to update itself
    // within the report's own calls.
    report->SetProgress(40);
    EXPECT_EQ(Panel(0), QStringLiteral("40%"));
    EXPECT_EQ(Panel(1), QStringLiteral("1/2"));
    EXPECT_EQ(Panel(2), QStringLiteral("Gerando o relatório"));
    AddTestPage(*report, 3);
    // Finishing alone has to take the progress from 40% to 100%, since no SetProgress(100) comes
    // before it.
    report->SetFinished(true);
    EXPECT_EQ(Panel(0), QStringLiteral("100%"));
    EXPECT_EQ(Panel(1), QStringLiteral("1/3"));
    EXPECT_EQ(Panel(2), QStringLiteral("Concluído"));
}

TEST_F(QRPreviewTest, AReportFinishedBeforeThePreviewShowsDone)
{
    // The report was finished before the form existed and does not change afterwards, so the form
    // has to read its state on opening instead of waiting for a change.
    Open(2);
    EXPECT_EQ(Panel(0), QStringLiteral("100%"));
    EXPECT_EQ(Panel(2), QStringLiteral("Concluído"));
}

TEST_F(QRPreviewTest, EscClosesAndTellsTheReport)
{
    Open(2);
    int closed = 0;
    QObject::connect(report.get(), &TReportPages::OnPreviewClosed, [&] { ++closed; });
    Key(Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
    // Counted again after the deletion, because destroying the form must not announce the closing
    // a second time.
    EXPECT_EQ(closed, 1);
}

TEST_F(QRPreviewTest, DeletingTheReportClosesThePreview)
{
    Open(2);
    // Destroys the report under an open form, which holds just a raw pointer to it and so has to
    // close by itself.
    report.reset();
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST_F(QRPreviewTest, SavesAsPdfThroughTheSaveDialog)
{
    Open(2, QStringLiteral("Caixa"));
    QTemporaryDir dir;
    QString title;
    WhenModal<QFileDialog> answer([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        // Typed as an operator does: the name, then Enter.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->setText(QDir(dir.path()).filePath(QStringLiteral("relatorio")));
        // Return accepts the dialog, which lets the blocked click below come back.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    form->tbSaveToFile->click();
    EXPECT_TRUE(answer.ran);
    EXPECT_FALSE(answer.timedOut);
    EXPECT_EQ(title, QStringLiteral("Salvar para Arquivo"));
    // A name without an extension gets ".pdf".
    const QByteArray pdf = ReadFile(dir.filePath(QStringLiteral("relatorio.pdf")));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(CountPdfPages(pdf), 2);
}

TEST_F(QRPreviewTest, CancellingTheSaveDialogWritesNothing)
{
    Open(2);
    QTemporaryDir dir;
    WhenModal<QFileDialog> answer([&](QFileDialog* dialog) {
        dialog->setDirectory(dir.path());
        // A file name is chosen before cancelling, so code that ignored the dialog's result would
        // have something to write and the directory would not stay empty.
        dialog->selectFile(QStringLiteral("nada"));
        dialog->reject();
    });
    form->tbSaveToFile->click();
    EXPECT_TRUE(answer.ran);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(QRPreviewTest, SaveErrorsCarryTheCause)
{
    Open(2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("falta/x.pdf"));
    // Caught by hand because the text matters as well as the throw: the general sentence has to
    // come first, followed by the cause with the full path.
    try {
        form->SaveReport(path);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ocorreu um erro inesperado tentando executar operação. Erro: "
                                              "Não foi possível criar o arquivo \"%1\".")
                                   .arg(path));
    }
}

TEST_F(QRPreviewTest, PrintsFromTheKeyboardToThePrinter)
{
    Open(2);
    QTemporaryDir dir;
    // The form prints to the report's own printer, so pointing that one at a file here catches the
    // output of the button.
    QPrinter* printer = report->Printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.filePath(QStringLiteral("impresso.pdf")));
    // Tab reaches the print button, Space clicks it.
    form->tbPrint->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), form->tbPrint);
    Key(Qt::Key_Space);
    const QByteArray pdf = ReadFile(printer->outputFileName());
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(CountPdfPages(pdf), 2);
}

TEST_F(QRPreviewTest, ButtonsTakeTheTabInTurn)
{
    Open(2);
    form->tbZoomToWidth->setFocus(Qt::TabFocusReason);
    for (QToolButton* next : {form->tbZoom100, form->tbZoomToFit, form->tbZoomIn, form->tbZoomOut, form->tbFirstPage,
                              form->tbPreviousPage, form->tbNextPage, form->tbLastPage, form->tbPrinterSetup,
                              form->tbPrint, form->tbSaveToFile}) {
        // The walk starts on the zoom-to-width button, so the first Tab has to land on the real
        // size button. Each later Tab starts from the button just checked.
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(QRPreviewTest, PrintErrorsReachTheOperator)
{
    Open(2);
    report->Printer()->setOutputFormat(QPrinter::PdfFormat);
    report->Printer()->setOutputFileName(QString());
    QString title, message;
    // The failure has to arrive as a message box from within the click, not as an exception that
    // leaves it. Closing the box lets the click return.
    WhenModal<TfrmDlgMsgOperador> answer([&](TfrmDlgMsgOperador* box) {
        title = box->lblTitulo->Caption();
        message = box->lblMensagem->text();
        box->done(mrOk);
    });
    form->tbPrint->click();
    EXPECT_TRUE(answer.ran);
    EXPECT_EQ(title, QStringLiteral("Erro"));
    EXPECT_EQ(message, QStringLiteral("Não foi possível iniciar a impressão."));
}

TEST_F(QRPreviewTest, PrinterSetupOpensThePrintDialogOnTheReportsPrinter)
{
    Open(3);
    QPrinter* dialogPrinter = nullptr;
    int maxPage = 0;
    WhenModal<QPrintDialog> answer([&](QPrintDialog* dialog) {
        dialogPrinter = dialog->printer();
        // The dialog's last page has to equal the report's page count, so that the operator picks
        // a range within the three pages.
        maxPage = dialog->maxPage();
        dialog->reject();
    });
    form->tbPrinterSetup->click();
    EXPECT_TRUE(answer.ran);
    EXPECT_FALSE(answer.timedOut);
    EXPECT_EQ(dialogPrinter, report->Printer());
    EXPECT_EQ(maxPage, 3);
}

TEST_F(QRPreviewTest, RendersATwoPageReport)
{
    Open(2, QStringLiteral("Relatório de teste"));
    QApplication::processEvents();
    EXPECT_FALSE(RenderWidgetToPng(form, QStringLiteral("QRPreview")).isEmpty());
    form->tbZoomToFit->click();
    // Moves to the second page at the fitted zoom, so the two pictures differ in both page and
    // scale.
    Key(Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_FALSE(RenderWidgetToPng(form, QStringLiteral("QRPreview-fit-page2")).isEmpty());
}

} // namespace
