#pragma once
// The payment-form wizard's walk without its widgets: which forms it offers, which page
// follows which, what its forward button says and does on each page, what is checked before
// OK and what it hands back. The dialog shows the pages and asks this object.
#include <QString>
#include <QStringList>

namespace payments {

// Which forms the wizard offers.
enum TModoOfertaFormas {
    mofCartoes = 0, // card forms
    mofOutras = 1,  // every form that is not a card form
    mofTodas = 2,   // no further filter
};

// The pages, in page order.
enum class TPaginaPagamento { FormaPgto, TipoFinanciamento, Bandeiras, Parcelamento, POS };

// What the forward button does.
enum class TAcaoPagamento { Avancar, IrParaBandeiras, IrParaParcelamento, IrParaPOS, Confirmar };

// The financing radio buttons: 0 at once, 1 instalments by the acquirer, 2 by the shop.
enum TTipoFinanciamentoPagamento { tfAVista = 0, tfParceladoPelaAdm = 1, tfParceladoPeloEstab = 2 };

// The current row of the form list, as the walk reads it.
struct TFormaOferecida
{
    bool cartao = false;     // flags has 16
    bool debito = false;     // flags has 32
    bool permiteTef = false; // permite_tef 'T'
};

inline const QString kMsgInformeBandeira = QStringLiteral("Informe a bandeira do cartão e tente novamente");
inline const QString kMsgBandeiraNaoDefinida = QStringLiteral(
    "A bandeira do cartão não foi definida no cadastro da forma de pagamento. Solicite a configuração ao supervisor");
inline const QString kMsgSemPOS =
    QStringLiteral("Não existe nenhum POS cadastrado e/ou ativo. Verifique e tente novamente");
inline const QString kMsgParcelasInvalidas = QStringLiteral("Informe um número de parcelas de 1 a 99 e tente novamente");
inline const QString kCaptionAvancar = QStringLiteral("Avançar >");

class TFluxoPagamento
{
public:
    explicit TFluxoPagamento(bool tefHabilitado) : m_tef(tefHabilitado) {}

    // The form list's statement, its lines joined (no parameter).
    static QString SqlFormasPgto(TModoOfertaFormas modo, bool tefHabilitado);

    TPaginaPagamento Pagina() const { return m_pagina; }
    void IrPara(TPaginaPagamento pagina) { m_pagina = pagina; }
    void SetForma(const TFormaOferecida& forma) { m_forma = forma; }
    const TFormaOferecida& Forma() const { return m_forma; }
    void SetFinanciamento(TTipoFinanciamentoPagamento tipo) { m_financiamento = tipo; }
    TTipoFinanciamentoPagamento Financiamento() const { return m_financiamento; }

    // The forward button on the current page: its caption and action.
    QString Caption() const;
    TAcaoPagamento Acao() const;
    // The page "Avançar >" moves to from the current one.
    TPaginaPagamento ProximaPagina() const;
    // A card form through TEF: the client asks the rest, no terminal is chosen.
    bool PorTef() const { return m_forma.cartao && m_tef && m_forma.permiteTef; }
    // The POS page is on this walk.
    bool PassaPeloPOS() const;

    // Before OK: the brand chosen (an empty text when chosen; with installation code 4 the
    // acquirer form's brand must be set), a terminal when the walk needs one, and the typed
    // instalments. Raises core::EValidationError or core::Exception with the message.
    void Validar(bool bandeiraEscolhida, bool codigoCliente4, bool existePOS, int parcelasDigitadas) const;

    // What OK hands back.
    int QtdeParcelas(int parcelasDigitadas) const;
    int PosId(int posAtual) const;

private:
    bool m_tef;
    TPaginaPagamento m_pagina = TPaginaPagamento::FormaPgto;
    TFormaOferecida m_forma;
    TTipoFinanciamentoPagamento m_financiamento = tfAVista;
};

} // namespace payments
