/*
 * Builds the start-up splash window and keeps the current one in a pointer that the free functions
 * work on. CreateSplash replaces an earlier splash, ShowSplash puts it on the screen, the setters
 * change its labels while start-up runs, and HideSplash or FreeSplash takes it away. Without a
 * current splash, showing, hiding and setting texts do nothing. The pictures are painted in code:
 * the base form has one, the derived form picks one of three by the weekday. All of this handles
 * widgets and belongs on the GUI thread.
 */
#include "ui/Splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include "ui/DlgGeneric.h"

namespace ui {

namespace {

// Becomes null by itself when the window is deleted elsewhere, so the null checks below stay
// valid.
QPointer<TSplashForm> g_currentSplash;

QLabel* MakeLabel(QWidget* parent, const char* name, const QColor& color, int pointSize, bool bold,
                  Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Palette and font are changed on copies and set back, which leaves their other attributes as
    // they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    // Callers give only the horizontal alignment; the vertical centring is added here.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // Only the picture shows: the corners around it stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);

    // Created first so that it lies beneath the text labels, since later siblings stack above
    // earlier ones.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);

    lblApp = MakeLabel(this, "lblApp", QColor(243, 243, 243), 28, true, Qt::AlignLeft);
    lblMensagens = MakeLabel(this, "lblMensagens", QColor(82, 82, 82), 9, false, Qt::AlignLeft);
    lblMensagens->setText(QStringLiteral("Carregando"));
    lblVersion = MakeLabel(this, "lblVersion", QColor(235, 235, 235), 10, false, Qt::AlignLeft);
    lblFooter1 = MakeLabel(this, "lblFooter1", QColor(238, 238, 238), 8, false, Qt::AlignRight);
    lblFooter1->setText(QStringLiteral("Vendalux - Sistema de Automação Comercial"));
    lblFooter2 = MakeLabel(this, "lblFooter2", QColor(238, 238, 238), 8, false, Qt::AlignRight);
    lblFooter2->setText(QStringLiteral("Todos os direitos reservados © %1").arg(QDate::currentDate().year()));

    // Needs all the labels above to exist, and has to run before MakePicture, which takes its size
    // from size().
    SetClientSize(554, 353);
    Image1->setPixmap(MakePicture(size(), QColor(45, 108, 172), QColor(207, 228, 239)));
}

void TSplashForm::SetClientSize(int width, int height)
{
    setFixedSize(width, height);
    Image1->setGeometry(0, 0, width, height);
    // The name and version keep their distance from the top, while the message and footers follow
    // the bottom edge: at a height of 353 they start at 269, 305 and 323.
    lblApp->setGeometry(32, 110, width - 64, 48);
    lblVersion->setGeometry(36, 160, width - 72, 20);
    lblMensagens->setGeometry(32, height - 84, width - 64, 20);
    lblFooter1->setGeometry(16, height - 48, width - 32, 16);
    lblFooter2->setGeometry(16, height - 30, width - 32, 16);
    CenterOnScreen(this);
}

QPixmap TSplashForm::MakePicture(const QSize& size, const QColor& top, const QColor& bottom)
{
    QPixmap picture(size);
    // A new pixmap has undefined content; without this the area outside the rounded corners could
    // show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(0.55, top.darker(130));
    gradient.setColorAt(1, bottom.darker(160));
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels: at a width of 554 the
    // path runs from 0.5 to 553.5 and the stroke covers 0 to 554.
    path.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 14, 14);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(QColor(105, 105, 105), 1));
    painter.drawPath(path);
    return picture;
}

TfrmSplashMotorix::TfrmSplashMotorix(QWidget* parent) : TSplashForm(parent)
{
    setObjectName(QStringLiteral("frmSplashMotorix"));
    const QSize client(555, 354);
    // Each row holds the address of a label field, so the loop can both create the label and store
    // it in the form.
    const struct
    {
        QLabel** target;
        const char* name;
        QColor top;
        QColor bottom;
    } pictures[] = {
        {&img1, "img1", QColor(45, 108, 172), QColor(207, 228, 239)},
        {&img2, "img2", QColor(34, 120, 84), QColor(196, 232, 210)},
        {&img3, "img3", QColor(150, 62, 40), QColor(240, 214, 200)},
    };
    // These labels stay hidden and only store their pictures; shown, they would cover the texts,
    // being created later.
    for (const auto& p : pictures) {
        *p.target = new QLabel(this);
        (*p.target)->setObjectName(QString::fromLatin1(p.name));
        (*p.target)->setPixmap(MakePicture(client, p.top, p.bottom));
        (*p.target)->hide();
    }
    SetClientSize(client.width(), client.height());
    ShowPictureOfDay(QDate::currentDate());
}

void TfrmSplashMotorix::ShowPictureOfDay(const QDate& date)
{
    // Friday and Saturday fall through to this one.
    QLabel* source = img3;
    switch (date.dayOfWeek()) {
    case Qt::Sunday:
    case Qt::Monday:
    case Qt::Tuesday:
        source = img1;
        break;
    case Qt::Wednesday:
    case Qt::Thursday:
        source = img2;
        break;
    default:
        break;
    }
    Image1->setPixmap(source->pixmap());
}

void CreateSplash(int kind)
{
    // The splash has no parent to delete it, so the earlier one must go before the pointer is
    // overwritten.
    FreeSplash();
    // Any kind other than 1 gives the plain form.
    if (kind == 1)
        g_currentSplash = new TfrmSplashMotorix();
    else
        g_currentSplash = new TSplashForm();
    g_currentSplash->lblVersion->clear();
}

void ShowSplash()
{
    if (!g_currentSplash)
        return;
    g_currentSplash->show();
    g_currentSplash->raise();
    // Start-up blocks the event loop: let the window map and paint now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Paints at once instead of queueing an update that the blocked event loop would not deliver.
    g_currentSplash->repaint();
}

namespace {

// Takes a pointer to the label member, so the three setters share the null check and the repaint.
// On a hidden splash the text is just stored and appears when it is shown.
void SetSplashLabel(QLabel* TSplashForm::*label, const QString& text)
{
    if (!g_currentSplash)
        return;
    QLabel* target = g_currentSplash.data()->*label;
    target->setText(text);
    if (g_currentSplash->isVisible())
        target->repaint();
}

} // namespace

void SetSplashAppName(const QString& text)
{
    SetSplashLabel(&TSplashForm::lblApp, text);
}

void SetSplashMessage(const QString& text)
{
    SetSplashLabel(&TSplashForm::lblMensagens, text);
}

void SetSplashVersion(const QString& text)
{
    SetSplashLabel(&TSplashForm::lblVersion, text);
}

void HideSplash()
{
    // The window and its texts are kept, so ShowSplash can bring it back.
    if (g_currentSplash)
        g_currentSplash->hide();
}

void FreeSplash()
{
    // Deleting null is harmless, so this may be called repeatedly or before any splash exists.
    delete g_currentSplash.data();
    g_currentSplash = nullptr;
}

TSplashForm* CurrentSplash()
{
    // Null when there is no splash. The pointer stays owned here and dangles after FreeSplash or
    // the next CreateSplash.
    return g_currentSplash.data();
}

} // namespace ui
