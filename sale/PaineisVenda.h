#pragma once
// The sale screen's panels: the key legend at the side, the receipt with the values beside it,
// the typed line and the status bar, laid out for the screen's width. Layout only: what they
// show is the sale screen's.
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace sale {

class TCupomFiscal;

struct TPaineisVenda
{
    // Builds the panels on `tela` around its receipt list `lbxCupom`.
    void CriarPaineis(QWidget* tela, TCupomFiscal* lbxCupom);
    // Lays them out for the screen's width (the form is maximised, so its width is the
    // screen's): the side panel only above 800 pixels, the 800-pixel widths below.
    void AjustarPaineis(QWidget* tela, TCupomFiscal* lbxCupom);
    // The receipt list's font size for its width (the current size between 601 and 650).
    static int TamanhoFonteCupom(int largura, int atual);

    QFrame* pnlPrincipal = nullptr;
    QFrame* pnlLateral = nullptr;
    QFrame* pnlInferior = nullptr;
    QWidget* pnlValores = nullptr;
    QLabel* lblMainPanel = nullptr;
    QLabel* lblLinha1 = nullptr;
    QLabel* lblLinha2 = nullptr;
    QLabel* lblAvisos = nullptr;
    QLabel* lblQtde = nullptr;
    QLabel* lblUnidade = nullptr;
    QLabel* lblVrUnit = nullptr;
    QLabel* lblTituloVrUnit = nullptr;
    QLabel* lblFormaPgtoPedido = nullptr;
    QLabel* lblSubtotal = nullptr;
    QLabel* lblTotalGeral = nullptr;
    QLabel* lblTotalAPagar = nullptr;
    QLabel* lblTituloRecebido = nullptr;
    QLabel* lblRecebido = nullptr;
    QLabel* lblTituloTroco = nullptr;
    QLabel* lblRestante = nullptr;
    QLabel* lblTituloTrocoPara = nullptr;
    QLabel* lblTrocoPara = nullptr;
    QLabel* lblTituloCreditoDisponivel = nullptr;
    QLabel* lblCreditoDisponivel = nullptr;
    QLabel* imgFotoProduto = nullptr;
    QLabel* lblVolumes = nullptr;
    QLabel* lblOperador = nullptr;
    QLabel* lblVendedor = nullptr;
    QLabel* lblDataHora = nullptr;
    QLabel* lblWaitState = nullptr;
    QLabel* lblNumCaixa = nullptr;
    QLabel* lblNumLoja = nullptr;
    QLabel* lblModoOperacao = nullptr;
    QLabel* lblVersaoSistema = nullptr;
    // The theme's pictures.
    QLabel* imgBackGround = nullptr;
    QLabel* imgComplementoBackGround = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* imgComplementoLogo = nullptr;
    QLabel* imgPainelLateral = nullptr;
    QLabel* lblEntrada = nullptr; // the typed line (the command line is invisible in the original)
    QLineEdit* edtQtdeRomPend = nullptr;
    QLineEdit* edtTimerCF = nullptr;

private:
    int LarguraValores() const;
};

} // namespace sale
