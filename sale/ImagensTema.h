#pragma once
// The pictures of the sale screen's three colour themes in a form that is never shown: the
// screen creates one, owned by itself, the first time it applies a theme.
#include <QWidget>

class QLabel;

namespace sale {

class TfrmImagensTema : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmImagensTema(QWidget* parent = nullptr);

    QLabel* imgBGLaranja;
    QLabel* imgCompBGLaranja;
    QLabel* imgLogoLaranja;
    QLabel* imgCompLogoLaranja;
    QLabel* imgBGVerde;
    QLabel* imgCompBGVerde;
    QLabel* imgLogoVerde;
    QLabel* imgCompLogoVerde;
    QLabel* imgBGAzul;
    QLabel* imgCompBGAzul;
    QLabel* imgLogoAzul;
    QLabel* imgCompLogoAzul;
};

} // namespace sale
