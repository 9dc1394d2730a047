/*
 * Checks a gradient painter and a custom button, first by the pixels they leave and then by the
 * clicks they report. For painting, everything is drawn over a bright green image, so untouched
 * pixels can be told from painted ones. For input, a dialog with an edit and three buttons
 * receives simulated keys and mouse events, and each OnClick adds the button's caption to a list
 * that the tests compare. The tests that end a dialog queue their input with a zero timer before
 * calling exec, because exec returns only when the dialog closes.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ControlsTestUtil.h"
#include "RenderToPng.h"
#include "ui/zvButton.h"

namespace {

using namespace ui;
using controls_test::ShowActive;

// Pure green is not among the colours expected of the gradients or the button, so a pixel that
// still has it was not painted.
const QColor kPrefill(0, 255, 0);

// Passing DrawChildren alone leaves out Qt's own filling of the window background. The green then
// survives wherever the widget itself paints nothing, which the transparent and disabled cases
// rely on.
QImage Render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(kPrefill);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Keeps only red, green and blue. The colour made from them is opaque, so it compares equal to one
// built from three numbers.
QColor At(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y) & 0xFFFFFF);
}

// ---- gradient fill ---------------------------------------------------------------------

TEST(FillGradientRect, MulDivRoundsHalvesAwayFromZero)
{
    // 255 / 2 is 127.5 and goes to 128, and its negative to -128. Likewise 6 / 4 is 1.5 and goes
    // to 2, while 1 / 3 falls to 0.
    EXPECT_EQ(MulDiv(1, 255, 2), 128);
    EXPECT_EQ(MulDiv(1, -255, 2), -128);
    EXPECT_EQ(MulDiv(2, 3, 4), 2);
    EXPECT_EQ(MulDiv(-2, 3, 4), -2);
    EXPECT_EQ(MulDiv(1, 1, 3), 0);
    EXPECT_EQ(MulDiv(100000, 100000, 100000), 100000); // through 64 bits
    // A zero divisor gives -1 instead of a division error.
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
}

// Paints one gradient on a green image of 30 by 30, larger than the rectangles used, so the tests
// can also look just outside them. Directions 0 and 1 run from top to bottom, 2 and 3 from left to
// right; the odd ones start with the second colour.
QImage Fill(const QRect& rect, const QColor& from, const QColor& to, int direction, uint8_t colors)
{
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(kPrefill);
    QPainter p(&image);
    FillGradientRect(p, rect, from, to, direction, colors);
    return image;
}

TEST(FillGradientRect, BandsStripAndDirections)
{
    const QColor from(0, 0, 0);
    const QColor to(90, 180, 27);
    // One colour: solid.
    QImage image = Fill(QRect(0, 0, 20, 25), from, to, 0, 1);
    EXPECT_EQ(At(image, 19, 24), from);
    EXPECT_EQ(At(image, 20, 24), kPrefill);

    // Ten colours over 25 rows: bands of 2, then 5 rows of the end colour.
    image = Fill(QRect(0, 0, 20, 25), from, to, 0, 10);
    EXPECT_EQ(At(image, 5, 0), from);
    EXPECT_EQ(At(image, 5, 1), from);
    // Ten bands make nine steps, so the second band is one ninth of the way to (90, 180, 27),
    // which is (10, 20, 3). Row 17 is in the ninth band, at eight ninths.
    EXPECT_EQ(At(image, 5, 2), QColor(10, 20, 3));
    EXPECT_EQ(At(image, 5, 17), QColor(80, 160, 24));
    EXPECT_EQ(At(image, 5, 18), to);
    for (int y = 20; y < 25; ++y)
        EXPECT_EQ(At(image, 5, y), to);
    EXPECT_EQ(At(image, 5, 25), kPrefill);

    // Direction 1 starts with the to colour at the top.
    image = Fill(QRect(0, 0, 20, 25), from, to, 1, 10);
    EXPECT_EQ(At(image, 5, 0), to);
    EXPECT_EQ(At(image, 5, 24), from);

    // Directions 2 and 3 go left to right.
    image = Fill(QRect(2, 2, 25, 5), from, to, 2, 10);
    // The rectangle covers columns 2 to 26, so these are its first and last columns.
    EXPECT_EQ(At(image, 2, 4), from);
    EXPECT_EQ(At(image, 26, 4), to);
    image = Fill(QRect(2, 2, 25, 5), from, to, 3, 10);
    EXPECT_EQ(At(image, 2, 4), to);

    // More colours than rows: one band per row.
    image = Fill(QRect(0, 0, 5, 3), from, to, 0, 200);
    // Three rows allow only three bands, and the middle one is halfway: 45, 90 and 13.5, which
    // rounds up to 14.
    EXPECT_EQ(At(image, 0, 1), QColor(45, 90, 14));

    // An empty rectangle is left alone.
    image = Fill(QRect(3, 3, 0, 10), from, to, 0, 10);
    EXPECT_EQ(At(image, 3, 3), kPrefill);
}

// ---- painting --------------------------------------------------------------------------

class ButtonPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pixel positions in the painting tests depend on this size: the last column is 79,
        // the last row is 24, and row 12 is the middle one.
        button.resize(80, 25);
        button.SetCaption(QStringLiteral("OK"));
    }
    TzvButton button;
};

TEST_F(ButtonPaint, Defaults)
{
    // A new button, because the one in the fixture already has another size and a caption.
    TzvButton b;
    EXPECT_EQ(b.size(), QSize(75, 25));
    EXPECT_EQ(b.GradientStartColor(), QColor(253, 253, 253));
    EXPECT_EQ(b.GradientEndColor(), QColor(205, 204, 223));
    EXPECT_FALSE(b.Cancel());
    EXPECT_FALSE(b.Default());
    EXPECT_EQ(b.ModalResult(), 0);
    EXPECT_FALSE(b.Transparent());
    EXPECT_EQ(b.focusPolicy(), Qt::StrongFocus);
}

TEST_F(ButtonPaint, FrameFaceAndDefaultOutline)
{
    QImage image = Render(button);
    const int mid = 12;
    // Reads the middle row from the left edge inwards, clear of the corners. Columns 0 to 3 belong
    // to the frame, and the face begins at column 4.
    EXPECT_EQ(At(image, 0, mid), QColor(211, 211, 211));
    EXPECT_EQ(At(image, 1, mid), QColor(0, 60, 116));
    EXPECT_EQ(At(image, 2, mid), QColor(188, 212, 246));
    EXPECT_EQ(At(image, 3, mid), QColor(247, 247, 247));
    EXPECT_EQ(At(image, 79, mid), QColor(247, 247, 247));
    EXPECT_EQ(At(image, 10, 2), QColor(206, 231, 255));
    EXPECT_EQ(At(image, 10, 22), QColor(105, 130, 238));
    EXPECT_EQ(At(image, 10, 24), QColor(247, 247, 247));
    // Face: 17 rows in 8 bands of 2 and one row of the end colour.
    EXPECT_EQ(At(image, 6, 4), QColor(253, 253, 253));
    EXPECT_EQ(At(image, 6, 20), QColor(205, 204, 223));

    button.SetDefault(true);
    EXPECT_EQ(At(Render(button), 1, mid), QColor(255, 60, 0));

    button.SetTransparent(true);
    // The outermost column is left unpainted when the button is transparent, so the green shows
    // through.
    EXPECT_EQ(At(Render(button), 0, mid), kPrefill);
}

TEST_F(ButtonPaint, HoverAndPressed)
{
    // The event is sent straight to the widget, so the test doesn't depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    QImage image = Render(button);
    EXPECT_EQ(At(image, 3, 12), QColor(248, 179, 48));
    EXPECT_EQ(At(image, 6, 4), QColor(253, 253, 253));

    // Space presses: the face turns over (12 bands of 1, 5 rows of the start colour).
    QTest::keyPress(&button, Qt::Key_Space);
    image = Render(button);
    EXPECT_EQ(At(image, 6, 4), QColor(205, 204, 223));
    EXPECT_EQ(At(image, 6, 20), QColor(253, 253, 253));
    QTest::keyRelease(&button, Qt::Key_Space);

    // Space was released above, so leaving must bring column 3 back to its normal colour.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(At(Render(button), 3, 12), QColor(247, 247, 247));
}

TEST_F(ButtonPaint, Disabled)
{
    button.setEnabled(false);
    const QImage image = Render(button);
    EXPECT_EQ(At(image, 1, 12), QColor(196, 195, 191));
    EXPECT_EQ(At(image, 6, 4), QColor(241, 241, 237));
    EXPECT_EQ(At(image, 0, 12), kPrefill);
}

TEST_F(ButtonPaint, AcceleratorIsUnderlined)
{
    // Without smoothing each pixel of the text has the full font colour, so the underline can be
    // compared exactly with the unusual colour set below.
    QFont f = button.font();
    f.setStyleStrategy(QFont::NoAntialias);
    button.setFont(f);
    QPalette pal = button.palette();
    pal.setColor(QPalette::WindowText, QColor(1, 2, 3));
    button.setPalette(pal);
    button.SetCaption(QStringLiteral("Fechar"));
    const QImage plain = Render(button);
    button.SetCaption(QStringLiteral("&Fechar"));
    EXPECT_EQ(button.AccelChar(), QChar(u'F'));
    const QImage marked = Render(button);

    // The only difference: one row of the font colour under the F.
    int row = -1, minX = 1000, maxX = -1;
    // Compares the two pictures pixel by pixel. If the "&" were drawn, or moved the text, pixels
    // in more than one row would differ and the check on row would fail.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != marked.pixel(x, y)) {
                EXPECT_TRUE(row < 0 || row == y) << x << "," << y;
                row = y;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                EXPECT_EQ(At(marked, x, y), QColor(1, 2, 3));
            }
    ASSERT_GE(row, 0);
    const QFontMetrics fm(f);
    // The caption is centred in the 72 columns of the face, which start at 4. A text 36 pixels
    // wide would begin at 4 + 18 = 22.
    const int textLeft = 4 + (72 - fm.horizontalAdvance(QStringLiteral("Fechar"))) / 2;
    EXPECT_EQ(minX, textLeft);
    EXPECT_EQ(maxX - minX + 1, fm.horizontalAdvance(QStringLiteral("F")));
}

// ---- keys and clicks -------------------------------------------------------------------

class ButtonKeys : public ::testing::Test
{
protected:
    // OK answers Enter, Cancelar answers Esc, and the third button has F as its accelerator. The
    // edit starts with the focus, so a key has to find its button from another control. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        dialog.resize(300, 120);
        edit = new QLineEdit(&dialog);
        edit->setGeometry(5, 5, 100, 24);
        ok = AddButton(QStringLiteral("OK"), 5);
        cancel = AddButton(QStringLiteral("Cancelar"), 85);
        close = AddButton(QStringLiteral("&Fechar"), 165);
        ok->SetDefault(true);
        cancel->SetCancel(true);
        ASSERT_TRUE(ShowActive(dialog));
        edit->setFocus();
    }

    TzvButton* AddButton(const QString& caption, int x)
    {
        // The dialog is the parent and deletes the buttons, so the fixture's pointers own nothing.
        auto* b = new TzvButton(&dialog);
        b->SetCaption(caption);
        b->move(x, 60);
        // The caption is noted as it was set, with its "&", which is why the tests expect
        // "&Fechar".
        QObject::connect(b, &TzvButton::OnClick, [this](TzvButton* sender) { clicks << sender->Caption(); });
        return b;
    }

    QDialog dialog;
    QLineEdit* edit = nullptr;
    TzvButton* ok = nullptr;
    TzvButton* cancel = nullptr;
    TzvButton* close = nullptr;
    QStringList clicks;
};

TEST_F(ButtonKeys, EnterAndEscReachDefaultAndCancelFromAnyControl)
{
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Escape, Qt::ControlModifier);
    // Five keys give three clicks: Esc with Shift or Ctrl is ignored. The dialog also stays open,
    // although a QDialog closes on Esc by itself, because the Cancel button took the key and has
    // no modal result.
    EXPECT_EQ(clicks, QStringList({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("Cancelar")}));
    EXPECT_TRUE(dialog.isVisible());

    // A disabled default button takes nothing.
    clicks.clear();
    ok->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(ButtonKeys, FocusedButtonTakesEnterAndSpace)
{
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("&Fechar")}); // not the default one

    clicks.clear();
    // Space clicks on release, so pressing it must not report anything yet.
    QTest::keyPress(close, Qt::Key_Space);
    EXPECT_TRUE(clicks.isEmpty());
    QTest::keyRelease(close, Qt::Key_Space);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("&Fechar")});

    // Esc on a button that is not Cancel goes on to the Cancel button.
    clicks.clear();
    QTest::keyClick(close, Qt::Key_Escape);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("Cancelar")});
}

TEST_F(ButtonKeys, AcceleratorCharacter)
{
    QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("&Fechar")});

    // A plain F types into an edit...
    clicks.clear();
    QTest::keyClick(edit, Qt::Key_F);
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_EQ(edit->text(), QStringLiteral("f"));

    // ...and clicks when a button has the focus.
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_F);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("&Fechar")});

    // Not when the button cannot take the focus.
    clicks.clear();
    // Tried both ways, by the plain key from another button and by Alt from the edit; a disabled
    // button answers neither.
    close->setEnabled(false);
    QTest::keyClick(ok, Qt::Key_F);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(ButtonKeys, MouseClickTakesTheFocusAndNeedsTheReleaseInside)
{
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(close->hasFocus());
    EXPECT_EQ(clicks, QStringList{QStringLiteral("&Fechar")});

    clicks.clear();
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(10, 10));
    // The release falls at x = 200, far beyond the button's 75 pixels, so the press is dropped.
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_TRUE(clicks.isEmpty());

    QTest::mouseClick(close, Qt::RightButton);
    EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(ButtonKeys, ModalResultClosesAModalDialogAfterOnClick)
{
    // The fixture has already shown the dialog without exec, so it is hidden first and then opened
    // again as modal.
    dialog.hide();
    ok->SetModalResult(1);
    bool visibleDuringClick = false;
    // Added beside the fixture's own handler. Finding the dialog visible here shows that OnClick
    // runs before the modal result closes it.
    QObject::connect(ok, &TzvButton::OnClick, [&] { visibleDuringClick = dialog.isVisible(); });
    QTimer::singleShot(0, [this] {
        QApplication::setActiveWindow(&dialog);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_TRUE(visibleDuringClick);
}

TEST_F(ButtonKeys, HandlerCanKeepTheDialogOpen)
{
    dialog.hide();
    ok->SetModalResult(1);
    cancel->SetModalResult(2);
    int okClicks = 0;
    // Clearing the dialog's result inside OnClick is how a handler refuses to close. The button
    // must therefore respect what the handler left there and not apply its own result afterwards.
    QObject::connect(ok, &TzvButton::OnClick, [&] {
        ++okClicks;
        dialog.setResult(0); // validation failed
    });
    QTimer::singleShot(0, [&] {
        ok->Click();
        EXPECT_TRUE(dialog.isVisible());
        close->Click(); // no result: stays open
        EXPECT_TRUE(dialog.isVisible());
        // Ends exec with 2. Without this click the modal loop would go on and the test would hang.
        cancel->Click();
    });
    EXPECT_EQ(dialog.exec(), 2);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(ButtonKeys, DisabledButtonIsNeverPressed)
{
    dialog.hide();
    ok->SetModalResult(1);
    cancel->SetModalResult(2);
    ok->setEnabled(false);
    int okClicks = 0;
    QObject::connect(ok, &TzvButton::OnClick, [&] { ++okClicks; });
    QTimer::singleShot(0, [&] {
        // Calling Click directly on a disabled button must do nothing: no OnClick, and no modal
        // result to close the dialog.
        ok->Click();
        EXPECT_TRUE(dialog.isVisible());
        cancel->Click();
    });
    EXPECT_EQ(dialog.exec(), 2);
    EXPECT_EQ(okClicks, 0);
}

TEST_F(ButtonKeys, RendersAButton)
{
    close->setFocus();
    // Only checks that the pictures were written, since an empty path means failure. How the
    // buttons look is left to whoever opens the files.
    EXPECT_FALSE(RenderWidgetToPng(close, QStringLiteral("TzvButton_focused")).isEmpty());
    EXPECT_FALSE(RenderWidgetToPng(ok, QStringLiteral("TzvButton_default")).isEmpty());
}

} // namespace
