/*
 * Paints labels and gradients into off-screen images and checks sizes, colours and positions pixel
 * by pixel. Render fills the image with a marker colour first, so areas a control leaves unpainted
 * can be told apart, and Colors and Extent then reduce the image to the colours present or to the
 * rows and columns one colour covers. Positions are mostly compared with a first measurement of
 * the same widget, which keeps them independent of the font's own spacing. Focus and mouse
 * behaviour is tested with real or hand-made events instead.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <set>

#include "ControlsTestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

namespace {

using namespace ui;

const QColor kPrefill(0, 255, 0); // what shows where a control paints nothing

// Passing only DrawChildren leaves out the window background flag, so Qt does not paint a
// background of its own and the marker colour survives wherever the control draws nothing. The
// widget does not have to be shown for this.
QImage Render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is read from it.
    image.fill(kPrefill);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Returns each distinct colour once, so comparing the whole set also catches a stray or blended
// colour that a check of single pixels would miss.
std::set<QRgb> Colors(const QImage& image)
{
    std::set<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.insert(image.pixel(x, y) & 0xFFFFFF);
    return out;
}

// Drops the alpha byte, as the pixel readers do, so that both sides compare by red, green and blue
// alone.
QRgb Rgb(const QColor& c)
{
    return c.rgb() & 0xFFFFFF;
}

// Rows (or columns) holding at least one pixel of the colour: first and last.
std::pair<int, int> Extent(const QImage& image, const QColor& color, bool rows)
{
    // Both stay -1 if the colour does not occur. Otherwise they are inclusive: black in rows 5 to
    // 9 gives {5, 9}.
    int first = -1, last = -1;
    const int outer = rows ? image.height() : image.width();
    const int inner = rows ? image.width() : image.height();
    for (int i = 0; i < outer; ++i)
        for (int j = 0; j < inner; ++j)
            if ((image.pixel(rows ? j : i, rows ? i : j) & 0xFFFFFF) == Rgb(color)) {
                // first is set by the first hit only, while last moves along with each later one.
                // One matching pixel settles a row or column, so the inner loop stops there.
                if (first < 0)
                    first = i;
                last = i;
                break;
            }
    return {first, last};
}

// Crisp text, so that every text pixel has exactly the colour it was drawn with.
void Crisp(QWidget& w)
{
    QFont f = w.font();
    f.setPixelSize(20);
    f.setBold(true);
    // Antialiasing would blend text with background or shadow and add colours that the exact
    // comparisons do not expect.
    f.setStyleStrategy(QFont::NoAntialias);
    w.setFont(f);
}

// ---- shadowed label --------------------------------------------------------------------

TEST(ZvLabel, Defaults)
{
    TzvLabel label;
    EXPECT_EQ(label.ShadowDirection(), drDownRight);
    EXPECT_EQ(label.ShadowDepth(), 0);
    EXPECT_EQ(label.DisabledColor(), QColor(192, 192, 192));
    EXPECT_EQ(label.OffsetX(), 0);
    EXPECT_EQ(label.OffsetY(), 0);
    EXPECT_EQ(label.BorderStyle(), bsNone);
    EXPECT_TRUE(label.AutoSize());
    EXPECT_TRUE(label.ShowAccelChar());
    EXPECT_FALSE(label.Transparent());
    EXPECT_GT(label.width(), 0); // an empty caption is measured as a blank
}

TEST(ZvLabel, AutoSizeGrowsOnlyTowardsTheShadow)
{
    // dw and dh are the growth for a shadow of depth 3. Only its right and downward parts enlarge
    // the label, so up-right adds 3 to the width and nothing to the height.
    struct Case
    {
        TDirection direction;
        int dw;
        int dh;
    } cases[] = {
        {drUp, 0, 0},   {drDown, 0, 3},    {drLeft, 0, 0},     {drRight, 3, 0},
        {drUpLeft, 0, 0}, {drUpRight, 3, 0}, {drDownLeft, 0, 3}, {drDownRight, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        TzvLabel label;
        label.SetCaption(QStringLiteral("Total"));
        label.SetShadowDirection(c.direction);
        // Measured while the depth is still 0, so the later difference comes from the shadow
        // alone.
        const QSize plain = label.size();
        label.SetShadowDepth(3);
        EXPECT_EQ(label.size(), plain + QSize(c.dw, c.dh));
        EXPECT_EQ(label.sizeHint(), label.size());
    }
}

TEST(ZvLabel, AutoSizeCountsOffsetsAndBorderAndKeepsTheRightEdge)
{
    TzvLabel label;
    label.SetCaption(QStringLiteral("Total"));
    const QSize plain = label.size();
    label.SetOffsetX(5);
    label.SetOffsetY(2);
    EXPECT_EQ(label.size(), plain + QSize(5, 2));
    label.SetBorderStyle(bsSingle); // repaints only
    EXPECT_EQ(label.size(), plain + QSize(5, 2));
    // Changing the caption and back forces a new measurement, which now counts the border too: 5 +
    // 4 wide and 2 + 4 high, that is two pixels on each side.
    label.SetCaption(QStringLiteral("Total!"));
    label.SetCaption(QStringLiteral("Total"));
    EXPECT_EQ(label.size(), plain + QSize(9, 6));

    TzvLabel right;
    right.SetAlignment(Qt::AlignRight);
    // The right edge lies at 100 + 50 - 1 = 149. A right-aligned label must keep it there and grow
    // to the left when a longer caption needs more room.
    right.setGeometry(100, 10, 50, 20);
    right.SetCaption(QStringLiteral("A much longer caption"));
    EXPECT_EQ(right.geometry().right(), 149);

    TzvLabel fixed;
    // Without automatic sizing the caption has no influence on the size, even when it would need
    // far less space.
    fixed.SetAutoSize(false);
    fixed.resize(200, 40);
    fixed.SetCaption(QStringLiteral("x"));
    EXPECT_EQ(fixed.size(), QSize(200, 40));
}

TEST(ZvLabel, PaintsTextOverShadowAndDisabledInOneColour)
{
    TzvLabel label;
    Crisp(label);
    label.SetColor(Qt::white);
    label.SetFontColor(Qt::black);
    label.SetShadowColor(Qt::red);
    label.SetShadowDepth(3);
    label.SetCaption(QStringLiteral("MW"));
    QImage image = Render(label);
    std::set<QRgb> colors = Colors(image);
    // Exactly three colours means that text and shadow were both drawn and nothing was blended.
    // The last column and row are compared because the shadow's near edge may be covered by the
    // text on top of it.
    EXPECT_EQ(colors, (std::set<QRgb>{Rgb(Qt::white), Rgb(Qt::black), Rgb(Qt::red)}));
    // The shadow lies 3 pixels down and right of the text.
    EXPECT_EQ(Extent(image, Qt::red, false).second, Extent(image, Qt::black, false).second + 3);
    EXPECT_EQ(Extent(image, Qt::red, true).second, Extent(image, Qt::black, true).second + 3);

    // The grey replaces the text colour and the red shadow disappears completely, although its
    // depth is still 3.
    label.setEnabled(false);
    image = Render(label);
    colors = Colors(image);
    EXPECT_EQ(colors, (std::set<QRgb>{Rgb(Qt::white), Rgb(QColor(192, 192, 192))}));

    // Enabled again first, so that only transparency differs from the first picture. The corner
    // then keeps the marker colour because no background is painted.
    label.setEnabled(true);
    label.SetTransparent(true);
    image = Render(label);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, Rgb(kPrefill));
}

TEST(ZvLabel, OffsetsAndLayoutMoveTheText)
{
    TzvLabel label;
    Crisp(label);
    label.SetColor(Qt::white);
    label.SetFontColor(Qt::black);
    label.SetCaption(QStringLiteral("M"));
    // A fixed size larger than the text leaves room to move it and keeps the label from growing
    // with the offsets.
    label.SetAutoSize(false);
    label.resize(100, 80);
    // The first black column and row are measured rather than assumed to be 0, because a glyph
    // does not have to start at the edge of its cell.
    const auto left = Extent(Render(label), Qt::black, false).first;
    const auto top = Extent(Render(label), Qt::black, true).first;
    label.SetOffsetX(10);
    label.SetOffsetY(7);
    EXPECT_EQ(Extent(Render(label), Qt::black, false).first, left + 10);
    EXPECT_EQ(Extent(Render(label), Qt::black, true).first, top + 7);

    // The offsets are cleared so that the layout alone moves the text. With a font height of 24,
    // for example, 56 rows are free: centring moves the text down by 28 and bottom layout by 56.
    label.SetOffsetX(0);
    label.SetOffsetY(0);
    const int free = 80 - label.fontMetrics().height();
    label.SetLayout(tlCenter);
    EXPECT_EQ(Extent(Render(label), Qt::black, true).first, top + free / 2);
    label.SetLayout(tlBottom);
    EXPECT_EQ(Extent(Render(label), Qt::black, true).first, top + free);
}

TEST(ZvLabel, SingleBorderIsSunken)
{
    TzvLabel label;
    // Each role gets a colour of its own, so a pixel tells which one drew it. The border is two
    // rings: the outer one runs from Dark at the top left to Midlight at the bottom right, and the
    // inner one from Shadow to Light.
    QPalette pal = label.palette();
    pal.setColor(QPalette::Dark, QColor(10, 0, 0));
    pal.setColor(QPalette::Midlight, QColor(20, 0, 0));
    pal.setColor(QPalette::Shadow, QColor(30, 0, 0));
    pal.setColor(QPalette::Light, QColor(40, 0, 0));
    label.setPalette(pal);
    label.SetBorderStyle(bsSingle);
    label.SetAutoSize(false);
    label.resize(40, 20);
    const QImage image = Render(label);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, Rgb(QColor(10, 0, 0)));   // button shadow
    EXPECT_EQ(image.pixel(39, 19) & 0xFFFFFF, Rgb(QColor(20, 0, 0))); // 3-D light
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, Rgb(QColor(30, 0, 0)));   // dark shadow
    EXPECT_EQ(image.pixel(38, 18) & 0xFFFFFF, Rgb(QColor(40, 0, 0))); // highlight
}

TEST(ZvLabel, AcceleratorFocusesTheFocusControl)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new TzvLabel(&window);
    auto* first = new QLineEdit(&window);
    auto* target = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(label);
    layout->addWidget(target);
    // The ampersand makes Alt+C the accelerator. The key goes to the first line edit, yet the
    // focus must land on the label's focus control and not on the label.
    label->SetCaption(QStringLiteral("&Código"));
    label->SetFocusControl(target);
    // Shortcuts work only in the active window, so there is no point in going on without it.
    ASSERT_TRUE(controls_test::ShowActive(window));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(target->hasFocus());
}

TEST(ZvLabel, MouseEnterAndLeaveEvents)
{
    TzvLabel label;
    int enters = 0, leaves = 0;
    QObject::connect(&label, &TzvCustomLabel::OnMouseEnter, [&] { ++enters; });
    QObject::connect(&label, &TzvCustomLabel::OnMouseLeave, [&] { ++leaves; });
    // The events are sent straight to the label, which therefore needs neither a visible window
    // nor a real pointer.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&label, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

// ---- rounded label ---------------------------------------------------------------------

TEST(ZvRoundedLabel, RoundedFrameFilledWithColor)
{
    TzvRoundedLabel label;
    label.SetAutoSize(false);
    label.resize(100, 40);
    label.SetColor(Qt::yellow);
    // A one-pixel pen must touch all four edges of the 100 x 40 area, so the probes sit at the
    // middle of each side, away from the rounded corners.
    label.SetBorder(QPen(Qt::blue, 1));
    QImage image = Render(label);
    EXPECT_EQ(image.pixel(50, 0) & 0xFFFFFF, Rgb(Qt::blue));
    EXPECT_EQ(image.pixel(50, 39) & 0xFFFFFF, Rgb(Qt::blue));
    EXPECT_EQ(image.pixel(0, 20) & 0xFFFFFF, Rgb(Qt::blue));
    EXPECT_EQ(image.pixel(99, 20) & 0xFFFFFF, Rgb(Qt::blue));
    EXPECT_EQ(image.pixel(50, 20) & 0xFFFFFF, Rgb(Qt::yellow));
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, Rgb(kPrefill)); // outside the rounded corner

    // A wider pen has to grow inwards: row 1 is now frame as well, while the centre keeps its
    // fill.
    label.SetBorder(QPen(Qt::red, 3));
    image = Render(label);
    EXPECT_EQ(image.pixel(50, 1) & 0xFFFFFF, Rgb(Qt::red));
    EXPECT_EQ(image.pixel(50, 20) & 0xFFFFFF, Rgb(Qt::yellow));

    // Transparency removes the frame along with the fill, even though a border is still set. With
    // no caption there is nothing left to draw.
    label.SetTransparent(true);
    EXPECT_EQ(Colors(Render(label)), std::set<QRgb>{Rgb(kPrefill)});
}

TEST(ZvRoundedLabel, MarginsMoveTheText)
{
    TzvRoundedLabel label;
    Crisp(label);
    // Neither fill nor frame is painted this way, so the only black pixels Extent can find are
    // those of the text.
    label.SetTransparent(true);
    label.SetFontColor(Qt::black);
    label.SetCaption(QStringLiteral("M"));
    label.SetAutoSize(false);
    label.resize(100, 60);
    const int left = Extent(Render(label), Qt::black, false).first;
    const int top = Extent(Render(label), Qt::black, true).first;
    label.SetLeftMargin(12);
    label.SetTopMargin(5);
    EXPECT_EQ(Extent(Render(label), Qt::black, false).first, left + 12);
    EXPECT_EQ(Extent(Render(label), Qt::black, true).first, top + 5);

    // Right-aligned text moves in by the right margin.
    label.SetLeftMargin(0);
    label.SetTopMargin(0);
    label.SetAlignment(Qt::AlignRight);
    const int right = Extent(Render(label), Qt::black, false).second;
    label.SetRightMargin(9);
    EXPECT_EQ(Extent(Render(label), Qt::black, false).second, right - 9);
}

// ---- gradient --------------------------------------------------------------------------

TEST(ZvGradient, Defaults)
{
    TzvGradient g;
    EXPECT_EQ(g.size(), QSize(150, 80));
    EXPECT_EQ(g.ColorA(), QColor(0, 0, 255));
    EXPECT_EQ(g.ColorB(), QColor(0, 0, 0));
    EXPECT_EQ(g.Steps(), 64);
    EXPECT_EQ(g.Orientation(), goVertical);
    // A vertical gradient runs from ColorA in the first row to ColorB in the last, and both ends
    // show their exact colour.
    const QImage image = Render(g);
    EXPECT_EQ(image.pixel(75, 0) & 0xFFFFFF, Rgb(QColor(0, 0, 255)));
    EXPECT_EQ(image.pixel(75, 79) & 0xFFFFFF, Rgb(QColor(0, 0, 0)));
}

TEST(ZvGradient, Bands)
{
    // Colours are spaced evenly with both ends included, so four bands from black to white are 0,
    // 85, 170 and 255. Across 150 pixels each is 37.5 wide, which puts x = 40 in the second band
    // and x = 80 in the third. Two bands over 80 rows meet at 40, so row 39 is still ColorA and
    // row 40 already ColorB.
    struct Case
    {
        TGradientOrientation orientation;
        int steps;
        QColor a;
        QColor b;
        QPoint at;
        QColor expected;
    } cases[] = {
        {goVertical, 2, Qt::blue, Qt::black, {10, 39}, Qt::blue},
        {goVertical, 2, Qt::blue, Qt::black, {10, 40}, Qt::black},
        // Three bands over 80: edges 0, 27 (26.67 rounded), 53, 80; the middle
        // channel 255 - 127.5 rounds away from zero.
        {goVertical, 3, Qt::blue, Qt::black, {10, 26}, Qt::blue},
        {goVertical, 3, Qt::blue, Qt::black, {10, 27}, QColor(0, 0, 127)},
        {goVertical, 3, Qt::blue, Qt::black, {10, 53}, Qt::black},
        {goHorizontal, 4, Qt::black, Qt::white, {0, 5}, QColor(0, 0, 0)},
        {goHorizontal, 4, Qt::black, Qt::white, {40, 5}, QColor(85, 85, 85)},
        {goHorizontal, 4, Qt::black, Qt::white, {80, 5}, QColor(170, 170, 170)},
        {goHorizontal, 4, Qt::black, Qt::white, {149, 5}, QColor(255, 255, 255)},
        {goVertical, 1, Qt::red, Qt::black, {10, 79}, Qt::red}, // one band: ColorA
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // A new gradient for each row keeps the default 150 x 80 size, on which all the probe
        // positions rely.
        TzvGradient g;
        g.SetOrientation(c.orientation);
        g.SetSteps(c.steps);
        g.SetColorA(c.a);
        g.SetColorB(c.b);
        EXPECT_EQ(Render(g).pixel(c.at) & 0xFFFFFF, Rgb(c.expected));
    }
}

} // namespace
