/*
 * Builds twelve labels, four pictures for each of three themes, as children of one hidden widget,
 * so that whoever holds the widget can take the pixmaps through its public pointers. The
 * constructor does all the work and nothing here changes the labels afterwards.
 */
#include "sale/ImagensTema.h"

#include <QLabel>
#include <QPixmap>

#include "sale/TemaVenda.h"

namespace sale {

using namespace salecore;

namespace {

QLabel* Imagem(QWidget* parent, const QString& nome, const QImage& imagem)
{
    // The parent owns the label and deletes it, so the member pointers are valid only as long as
    // the form lives.
    auto* label = new QLabel(parent);
    label->setObjectName(nome);
    label->setPixmap(QPixmap::fromImage(imagem));
    return label;
}

} // namespace

TfrmImagensTema::TfrmImagensTema(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmImagensTema"));
    // A child widget would show with its owner: only the pictures are wanted.
    setAttribute(Qt::WA_DontShowOnScreen);
    hide();
    // The pointers come in by reference, so one call both creates a theme's labels and fills the
    // matching members.
    const auto imagens = [this](int tema, QLabel*& bg, QLabel*& compBg, QLabel*& logo, QLabel*& compLogo,
                                const QString& sufixo) {
        const TImagensTema& i = ImagensTema(tema);
        bg = Imagem(this, QStringLiteral("imgBG") + sufixo, i.bg);
        compBg = Imagem(this, QStringLiteral("imgCompBG") + sufixo, i.compBG);
        logo = Imagem(this, QStringLiteral("imgLogo") + sufixo, i.logo);
        compLogo = Imagem(this, QStringLiteral("imgCompLogo") + sufixo, i.compLogo);
    };
    imagens(0, imgBGLaranja, imgCompBGLaranja, imgLogoLaranja, imgCompLogoLaranja, QStringLiteral("Laranja"));
    imagens(1, imgBGVerde, imgCompBGVerde, imgLogoVerde, imgCompLogoVerde, QStringLiteral("Verde"));
    imagens(2, imgBGAzul, imgCompBGAzul, imgLogoAzul, imgCompLogoAzul, QStringLiteral("Azul"));
}

} // namespace sale
