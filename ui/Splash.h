#pragma once
// The splash window shown while the program starts, and the helpers that drive the one
// splash window of the run.
#include <QDate>
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace ui {

class TSplashForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* lblApp = nullptr;
    QLabel* lblMensagens = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblFooter1 = nullptr;
    QLabel* lblFooter2 = nullptr;

protected:
    // The picture behind the labels.
    static QPixmap MakePicture(const QSize& size, const QColor& top, const QColor& bottom);
    void SetClientSize(int width, int height);
};

// The alternative splash: one of three pictures, by the day of the week.
class TfrmSplashMotorix : public TSplashForm
{
    Q_OBJECT
public:
    explicit TfrmSplashMotorix(QWidget* parent = nullptr);

    // Sunday to Tuesday img1, Wednesday and Thursday img2, Friday and Saturday img3.
    void ShowPictureOfDay(const QDate& date);

    QLabel* img1 = nullptr;
    QLabel* img2 = nullptr;
    QLabel* img3 = nullptr;
};

// Kind 1 creates TfrmSplashMotorix, any other kind TSplashForm. A splash that already
// exists is freed first. The others do nothing while no splash exists.
void CreateSplash(int kind);
void ShowSplash();
void SetSplashAppName(const QString& text);
void SetSplashMessage(const QString& text);
void SetSplashVersion(const QString& text);
void HideSplash();
void FreeSplash();
TSplashForm* CurrentSplash();

} // namespace ui
