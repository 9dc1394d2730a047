/*
 * Builds the sale screen's widgets and fits them to the width of the form. CriarPaineis lays out a
 * side column of key legends, the main area with the receipt and its values, and a status bar
 * below both, leaving the label pointers in members for later use. It has to run before
 * AjustarPaineis and LarguraValores, which read those members without checking them.
 * AjustarPaineis then switches between the wide and the 800-pixel layout, stretches the background
 * pictures and picks the receipt's font from the width the layout gave it.
 */
#include "sale/PaineisVenda.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "sale/CupomFiscal.h"
#include "salecore/ContextoVenda.h"

namespace sale {

using namespace salecore;

namespace {

// Between a title and its value in the values panel.
constexpr int kEspacoValores = 6;

// The parent owns the label and deletes it with itself. The object name lets style sheets and
// findChild reach it.
QLabel* NovoLabel(QWidget* pai, const QString& nome, const QString& texto = {})
{
    auto* label = new QLabel(texto, pai);
    label->setObjectName(nome);
    return label;
}

// A picture filling its panel behind the panel's controls.
QLabel* Fundo(QWidget* pai, const QString& nome)
{
    QLabel* label = NovoLabel(pai, nome);
    label->setScaledContents(true);
    // The picture is not put in a layout, so lowering it keeps it under the controls, and its size
    // has to be set by hand in AjustarPaineis.
    label->lower();
    return label;
}

// Titles are bold, which is why LarguraValores measures them with a bold font. They get no object
// name here; callers that need one set it on the returned label.
QLabel* Titulo(QWidget* pai, const QString& texto)
{
    auto* label = new QLabel(texto, pai);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// A name that gives way to the fixed fields beside it: drawn shortened with "…" when its
// room is short, its text kept whole.
class TRotuloNome : public QLabel
{
public:
    using QLabel::QLabel;
    // A plain QLabel asks for the width of its whole text, so a long name would push the fixed
    // fields out of the status bar. The minimum is capped at about five wide letters and the
    // ellipsis, while a shorter name keeps its own smaller width.
    QSize minimumSizeHint() const override
    {
        QSize tamanho = QLabel::minimumSizeHint();
        tamanho.setWidth(std::min(tamanho.width(), fontMetrics().horizontalAdvance(QStringLiteral("MMMMM…"))));
        return tamanho;
    }

protected:
    // Replaces QLabel's own painting, so a pixmap, a frame or rich text would not be drawn here.
    // The text is shortened for this drawing and text() still returns the full name.
    void paintEvent(QPaintEvent*) override
    {
        QPainter pintor(this);
        const QRect area = contentsRect();
        style()->drawItemText(&pintor, area, static_cast<int>(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, area.width()), foregroundRole());
    }
};

} // namespace

void TPaineisVenda::CriarPaineis(QWidget* tela, TCupomFiscal* lbxCupom)
{
    // Becomes the layout of the form itself, so the form must not have one yet: Qt refuses a
    // second layout on the same widget.
    auto* raiz = new QVBoxLayout(tela);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The screen's width decides the layout, never the controls' minimum sizes.
    raiz->setSizeConstraint(QLayout::SetNoConstraint);
    auto* meio = new QHBoxLayout;
    meio->setSpacing(0);
    // The stretch of 1 gives the spare height to the panels; the status bar, added last without
    // stretch, keeps its own height.
    raiz->addLayout(meio, 1);

    pnlLateral = new QFrame(tela);
    pnlLateral->setObjectName(QStringLiteral("pnlLateral"));
    pnlLateral->setFixedWidth(200);
    imgPainelLateral = Fundo(pnlLateral, QStringLiteral("imgPainelLateral"));
    {
        auto* l = new QVBoxLayout(pnlLateral);
        auto* logos = new QHBoxLayout;
        imgLogo = NovoLabel(pnlLateral, QStringLiteral("imgLogo"));
        imgComplementoLogo = NovoLabel(pnlLateral, QStringLiteral("imgComplementoLogo"));
        for (QLabel* img : {imgLogo, imgComplementoLogo}) {
            img->setScaledContents(true);
            img->setFixedHeight(48);
            logos->addWidget(img);
        }
        l->addLayout(logos);
        l->addWidget(Titulo(pnlLateral, QStringLiteral("Teclas de Acesso Rápido")));
        for (const char* texto :
             {"F2 - Cancelar venda", "Alt+F2 - Cancelar cupom", "F3 - Pesquisa Produtos", "F4 - Cancelar item",
              "Ctrl + F4 - Cancelar Pagamento", "F5 - Dinheiro", "F6 - Cheque", "F7 - Cartão", "F8 - Outro",
              "Ctrl+F8 - Vale Crédito", "F9 - Fecha Venda", "F10 - Editar dados p/ NF", "F11 - Modo de Consulta",
              "F12 - Editar Cheques", "Ctrl+F10 - Abrir PV ou DAV", "Ctrl+F12 - Menu", "Ctrl+T - Tabela de Preços",
              "Alt+V - Selecionar Vendedor"})
            l->addWidget(new QLabel(QString::fromUtf8(texto), pnlLateral));
        l->addWidget(Titulo(pnlLateral, QStringLiteral(" Descontos ")));
        for (const char* texto : {"Ctrl+V - Unitário Valor", "Ctrl+D - Unitário Percentual",
                                  "Ctrl+Alt+V - SubTotal Valor", "Ctrl+Alt+D - SubTotal Percentual"})
            l->addWidget(new QLabel(QString::fromUtf8(texto), pnlLateral));
        l->addWidget(Titulo(pnlLateral, QStringLiteral(" Versão do Sistema")));
        lblVersaoSistema = NovoLabel(pnlLateral, QStringLiteral("lblVersaoSistema"));
        l->addWidget(lblVersaoSistema);
        l->addStretch(1);
        // Wide enough for its longest key legend in the font the station has.
        int largura = 0;
        // The version label is left out because its text is filled in elsewhere and should not
        // widen the column. Labels holding a picture have no legend to measure.
        for (const QLabel* legenda : pnlLateral->findChildren<QLabel*>())
            if (legenda != lblVersaoSistema && legenda->pixmap().isNull())
                largura = std::max(largura, legenda->fontMetrics().horizontalAdvance(legenda->text()));
        const QMargins margens = l->contentsMargins();
        // The 200 pixels are a floor. With margins of 9 on both sides, a legend of 230 gives 230 +
        // 18 + 2 = 250, while one of 150 gives 170 and the column stays at 200.
        pnlLateral->setFixedWidth(std::max(200, largura + margens.left() + margens.right() + 2));
    }
    meio->addWidget(pnlLateral);

    pnlPrincipal = new QFrame(tela);
    pnlPrincipal->setObjectName(QStringLiteral("pnlPrincipal"));
    // Takes the width the side column leaves, and the whole width once AjustarPaineis hides that
    // column.
    meio->addWidget(pnlPrincipal, 1);
    imgBackGround = Fundo(pnlPrincipal, QStringLiteral("imgBackGround"));
    auto* principal = new QVBoxLayout(pnlPrincipal);
    // Narrow margins: the 800-pixel layout must fit its fixed widths.
    principal->setContentsMargins(4, 4, 4, 4);

    lblMainPanel = NovoLabel(pnlPrincipal, QStringLiteral("lblMainPanel"));
    lblMainPanel->setAlignment(Qt::AlignCenter);
    lblMainPanel->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold;"));
    principal->addWidget(lblMainPanel);
    QFont fixa(QStringLiteral("Monospace"));
    // If the station has no font of that name, the hint makes Qt look for another fixed-pitch one,
    // so text aligned by columns stays aligned.
    fixa.setStyleHint(QFont::TypeWriter);
    lblLinha1 = NovoLabel(pnlPrincipal, QStringLiteral("lblLinha1"));
    lblLinha2 = NovoLabel(pnlPrincipal, QStringLiteral("lblLinha2"));
    for (QLabel* l : {lblLinha1, lblLinha2}) {
        l->setFont(fixa);
        principal->addWidget(l);
    }

    auto* corpo = new QHBoxLayout;
    principal->addLayout(corpo, 1);
    // The receipt is created by the caller, but from here on the main panel is its parent and
    // deletes it.
    lbxCupom->setParent(pnlPrincipal);
    lbxCupom->setObjectName(QStringLiteral("lbxCupom"));
    // Clicking or tabbing must not move the keyboard focus to the receipt.
    lbxCupom->setFocusPolicy(Qt::NoFocus);
    corpo->addWidget(lbxCupom, 1);

    // The values beside the receipt: a title and its value on one row; the texts that grow (the
    // order's payment form, the notices) under their titles across the panel, wrapped.
    pnlValores = new QWidget(pnlPrincipal);
    pnlValores->setObjectName(QStringLiteral("pnlValores"));
    corpo->addWidget(pnlValores);
    auto* valores = new QGridLayout(pnlValores);
    valores->setContentsMargins(0, 0, 0, 0);
    valores->setHorizontalSpacing(kEspacoValores);
    valores->setVerticalSpacing(3);
    valores->setColumnStretch(1, 1);
    // Next free grid row, shared by the two helpers below, so the order of their calls is the
    // order on the screen. The eleven par calls fill rows 0 to 10, the two largo calls rows 11 to
    // 14, and the photo goes to row 15.
    int linha = 0;
    // Stores the value label in the member passed by reference and returns the title label, for
    // callers that keep it to change it later. Both go on one row, and the counter moves on with
    // the second.
    auto par = [&](const QString& titulo, QLabel*& alvo, const QString& nome, const QString& texto) {
        QLabel* rotulo = Titulo(pnlValores, titulo);
        alvo = NovoLabel(pnlValores, nome, texto);
        alvo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valores->addWidget(rotulo, linha, 0);
        valores->addWidget(alvo, linha++, 1);
        return rotulo;
    };
    // Uses two rows, title then text, both spanning the two columns. Wrapping lets a long text
    // grow downwards within the panel's fixed width.
    auto largo = [&](const QString& titulo, QLabel*& alvo, const QString& nome, const QString& texto) {
        QLabel* rotulo = Titulo(pnlValores, titulo);
        alvo = NovoLabel(pnlValores, nome, texto);
        alvo->setWordWrap(true);
        valores->addWidget(rotulo, linha++, 0, 1, 2);
        valores->addWidget(alvo, linha++, 0, 1, 2);
        return rotulo;
    };
    par(QStringLiteral("Quant"), lblQtde, QStringLiteral("lblQtde"), QStringLiteral("0"));
    par(QStringLiteral("Un"), lblUnidade, QStringLiteral("lblUnidade"), QStringLiteral("UN"));
    lblTituloVrUnit = par(QStringLiteral("Vr. Unit. (Varejo AP)"), lblVrUnit, QStringLiteral("lblVrUnit"),
                          QStringLiteral("9.999,99"));
    lblTituloVrUnit->setObjectName(QStringLiteral("lblTituloVrUnit"));
    par(QStringLiteral("Subtotal"), lblSubtotal, QStringLiteral("lblSubtotal"), {});
    par(QStringLiteral("Total Geral"), lblTotalGeral, QStringLiteral("lblTotalGeral"), QStringLiteral("999.999,99"));
    par(QStringLiteral("Total a pagar"), lblTotalAPagar, QStringLiteral("lblTotalAPagar"), {});
    lblTituloRecebido = par(QStringLiteral("Valor Recebido"), lblRecebido, QStringLiteral("lblRecebido"), {});
    lblTituloTroco = par(QStringLiteral("Troco"), lblRestante, QStringLiteral("lblRestante"), {});
    lblTituloTrocoPara =
        par(QStringLiteral("Solicitado Troco Para..."), lblTrocoPara, QStringLiteral("lblTrocoPara"), {});
    lblTituloCreditoDisponivel = par(QStringLiteral("Crédito Disponível"), lblCreditoDisponivel,
                                     QStringLiteral("lblCreditoDisponivel"), {});
    // par names the value label alone, so titles kept in members get their object names here.
    lblTituloRecebido->setObjectName(QStringLiteral("lblTituloRecebido"));
    lblTituloTroco->setObjectName(QStringLiteral("lblTituloTroco"));
    lblTituloTrocoPara->setObjectName(QStringLiteral("lblTituloTrocoPara"));
    lblTituloCreditoDisponivel->setObjectName(QStringLiteral("lblTituloCreditoDisponivel"));
    par(QStringLiteral("Volumes"), lblVolumes, QStringLiteral("lblVolumes"), QStringLiteral("999"));
    largo(QStringLiteral("Forma de pagamento DAV/PV"), lblFormaPgtoPedido, QStringLiteral("lblFormaPgtoPedido"), {});
    largo(QStringLiteral("Avisos"), lblAvisos, QStringLiteral("lblAvisos"), QStringLiteral("Caixa Livre"));
    imgFotoProduto = NovoLabel(pnlValores, QStringLiteral("imgFotoProduto"));
    imgFotoProduto->setFixedSize(120, 120);
    imgFotoProduto->setScaledContents(true);
    valores->addWidget(imgFotoProduto, linha++, 0, 1, 2, Qt::AlignHCenter);
    // The empty row after the photo, row 16, takes the spare height and keeps the others packed at
    // the top.
    valores->setRowStretch(linha, 1);
    // A fixed width keeps the receipt from changing size when a title or value changes.
    pnlValores->setFixedWidth(LarguraValores());

    lblEntrada = NovoLabel(pnlPrincipal, QStringLiteral("lblEntrada"));
    lblEntrada->setFont(fixa);
    principal->addWidget(lblEntrada);

    // The status bar: each title over its value. The fixed fields keep their whole width;
    // the operator's and the seller's names share what is left.
    pnlInferior = new QFrame(tela);
    pnlInferior->setObjectName(QStringLiteral("pnlInferior"));
    raiz->addWidget(pnlInferior);
    imgComplementoBackGround = Fundo(pnlInferior, QStringLiteral("imgComplementoBackGround"));
    auto* inferior = new QGridLayout(pnlInferior);
    inferior->setContentsMargins(8, 4, 8, 4);
    inferior->setHorizontalSpacing(16);
    inferior->setVerticalSpacing(0);
    int coluna = 0;
    // Adds one column, title in row 0 and value in row 1. An empty largura makes a stretching
    // label that shortens its text; otherwise largura is a sample text whose width becomes the
    // minimum. An empty titulo, as for lblWaitState, leaves row 0 blank.
    auto campo = [&](const QString& titulo, QLabel*& alvo, const QString& nome, const QString& largura) {
        if (!titulo.isEmpty())
            inferior->addWidget(Titulo(pnlInferior, titulo), 0, coluna);
        alvo = largura.isEmpty() ? new TRotuloNome(pnlInferior) : new QLabel(pnlInferior);
        alvo->setObjectName(nome);
        if (largura.isEmpty())
            inferior->setColumnStretch(coluna, 1);
        else
            alvo->setMinimumWidth(alvo->fontMetrics().horizontalAdvance(largura));
        inferior->addWidget(alvo, 1, coluna++);
    };
    campo(QStringLiteral("Operador"), lblOperador, QStringLiteral("lblOperador"), {});
    campo(QStringLiteral("Vendedor"), lblVendedor, QStringLiteral("lblVendedor"), {});
    campo(QStringLiteral("Data / Hora"), lblDataHora, QStringLiteral("lblDataHora"),
          QStringLiteral("00/00/0000 00:00:00"));
    campo({}, lblWaitState, QStringLiteral("lblWaitState"), QStringLiteral("*"));
    campo(QStringLiteral("NºCaixa"), lblNumCaixa, QStringLiteral("lblNumCaixa"), QStringLiteral("0000"));
    campo(QStringLiteral("Nº Loja"), lblNumLoja, QStringLiteral("lblNumLoja"), QStringLiteral("0000"));
    campo(QStringLiteral("Modo de operação"), lblModoOperacao, QStringLiteral("lblModoOperacao"),
          QStringLiteral("Desconhecido"));
    edtQtdeRomPend = new QLineEdit(pnlInferior);
    edtQtdeRomPend->setObjectName(QStringLiteral("edtQtdeRomPend"));
    edtTimerCF = new QLineEdit(pnlInferior);
    edtTimerCF->setObjectName(QStringLiteral("edtTimerCF"));
    for (QLineEdit* e : {edtQtdeRomPend, edtTimerCF}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFixedWidth(50);
        // Hidden widgets take no room in the grid, so these two columns stay closed until a field
        // is made visible.
        e->setVisible(false);
        inferior->addWidget(e, 0, coluna++, 2, 1);
    }
}

// Adds the widest title, the gap and the widest value, then compares that with the titles that
// span both columns. With a title of 150, a value of 70 and a spanning title of 180, the result is
// max(150 + 6 + 70, 180) + 4 = 230. A title added to the panel must be added here too.
int TPaineisVenda::LarguraValores() const
{
    // Wide enough for the longest title beside the widest value, whatever the price table.
    QFont negrito = pnlValores->font();
    negrito.setBold(true);
    const QFontMetrics titulos(negrito);
    const QFontMetrics valores(pnlValores->font());
    // "Restante" is not among the titles CriarPaineis sets, but room is reserved for it as well.
    QStringList textos{QStringLiteral("Quant"), QStringLiteral("Un"), QStringLiteral("Subtotal"),
                       QStringLiteral("Total Geral"), QStringLiteral("Total a pagar"), QStringLiteral("Valor Recebido"),
                       QStringLiteral("Troco"), QStringLiteral("Restante"), QStringLiteral("Solicitado Troco Para..."),
                       QStringLiteral("Crédito Disponível"), QStringLiteral("Volumes")};
    // Relies on the price table types running without gaps from 0 to ttpAtacadoAP. A type placed
    // after that one would not be measured.
    for (int t = 0; t <= static_cast<int>(TTipoTabelaPrecos::ttpAtacadoAP); ++t)
        textos << QStringLiteral("Vr. Unit. (") + DescricaoTipoTabelaPrecos(static_cast<TTipoTabelaPrecos>(t)) + u')';
    int titulo = 0;
    for (const QString& t : textos)
        titulo = std::max(titulo, titulos.horizontalAdvance(t));
    const int lado = titulo + kEspacoValores + valores.horizontalAdvance(QStringLiteral("9.999.999,99"));
    const int largos = std::max(titulos.horizontalAdvance(QStringLiteral("Forma de pagamento DAV/PV")),
                                titulos.horizontalAdvance(QStringLiteral("Avisos")));
    return std::max(lado, largos) + 4;
}

// The first limit that holds wins, and limits are inclusive: 390 gives 8, 391 gives 9. From 601 to
// 650 the current size is kept, so a receipt already at 15 stays at 15 at 620. Anything wider gets
// 15.
int TPaineisVenda::TamanhoFonteCupom(int largura, int atual)
{
    if (largura <= 390)
        return 8;
    if (largura <= 410)
        return 9;
    if (largura <= 460)
        return 10;
    if (largura <= 510)
        return 11;
    if (largura <= 550)
        return 12;
    if (largura <= 600)
        return 14;
    if (largura <= 650)
        return atual;
    return 15;
}

// Call it after CriarPaineis and again whenever the form's size changes, since the pictures and
// the receipt's font do not follow a resize by themselves. A width of exactly 800 takes the narrow
// layout.
void TPaineisVenda::AjustarPaineis(QWidget* tela, TCupomFiscal* lbxCupom)
{
    // The form is maximised, so its width is the screen's.
    if (tela->width() > 800) {
        pnlLateral->setVisible(true);
        // setFixedWidth in the other branch sets both minimum and maximum, so both must be
        // released here or the widgets would stay at their narrow widths.
        lblLinha1->setMinimumWidth(0);
        lblLinha1->setMaximumWidth(QWIDGETSIZE_MAX);
        lblLinha2->setMinimumWidth(0);
        lblLinha2->setMaximumWidth(QWIDGETSIZE_MAX);
        lblMainPanel->setMinimumWidth(0);
        lblMainPanel->setMaximumWidth(QWIDGETSIZE_MAX);
        lbxCupom->setMinimumWidth(0);
        lbxCupom->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        pnlLateral->setVisible(false);
        lblLinha1->setFixedWidth(764);
        lblLinha2->setFixedWidth(764);
        // The main panel's margins of 4 leave 792 of 800 pixels, so 783 fits.
        lblMainPanel->setFixedWidth(783);
        // At this width TamanhoFonteCupom returns 8, and at most 405 of the 792 pixels remain for
        // the values panel and the spacing.
        lbxCupom->setFixedWidth(387);
    }
    // Applies the new limits now instead of at the next event; otherwise the sizes read below
    // could still be the old ones.
    if (tela->layout())
        tela->layout()->activate();
    imgPainelLateral->setGeometry(pnlLateral->rect());
    imgBackGround->setGeometry(pnlPrincipal->rect());
    imgComplementoBackGround->setGeometry(pnlInferior->rect());
    QFont fonte = lbxCupom->font();
    // pointSize() is -1 for a font set in pixels, and 10 is used then so that setPointSize never
    // gets a non-positive size.
    const int atual = fonte.pointSize() > 0 ? fonte.pointSize() : 10;
    fonte.setPointSize(TamanhoFonteCupom(lbxCupom->width(), atual));
    lbxCupom->setFont(fonte);
}

} // namespace sale
