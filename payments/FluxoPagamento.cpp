#include "payments/FluxoPagamento.h"

#include "core/Exceptions.h"

namespace payments {

QString TFluxoPagamento::SqlFormasPgto(TModoOfertaFormas modo, bool tefHabilitado)
{
    QStringList linhas{QStringLiteral("select * from formas_pgto "), QStringLiteral("where (linativo = 'F')")};
    if (modo == mofCartoes)
        linhas << QStringLiteral(" and ((codigo = '02') or (bin_and(flags, 16) <> 0))");
    if (modo == mofOutras)
        linhas << QStringLiteral(" and (codigo <> '02') and (bin_and(flags, 16) = 0)")
               << QStringLiteral(" and codigo not in ('00','08','82')");
    linhas << QStringLiteral(" and ((bin_and(flags, 4) = 4) and (is_cash = 'F')) ")
           << QStringLiteral(" and (bin_and(flags, 2) = 0) ");
    if (!tefHabilitado)
        linhas << QStringLiteral("and permite_tef = 'F' ");
    linhas << QStringLiteral("order by codigo");
    return linhas.join(u'\n');
}

TAcaoPagamento TFluxoPagamento::Acao() const
{
    const bool parcelado = m_financiamento != tfAVista;
    switch (m_pagina) {
    case TPaginaPagamento::FormaPgto:
        return TAcaoPagamento::Avancar;
    case TPaginaPagamento::TipoFinanciamento:
        if (m_forma.cartao)
            return TAcaoPagamento::IrParaBandeiras;
        return parcelado ? TAcaoPagamento::IrParaParcelamento : TAcaoPagamento::Confirmar;
    case TPaginaPagamento::Bandeiras:
        if (!m_forma.cartao)
            return TAcaoPagamento::Avancar;
        // Through TEF the client asks the instalments and needs no terminal: a card paid at
        // once ends here, debit or credit, rather than walking pages whose answers go unused.
        if (PorTef() && (m_forma.debito || !parcelado))
            return TAcaoPagamento::Confirmar;
        if (m_forma.debito || !parcelado)
            return TAcaoPagamento::IrParaPOS;
        return TAcaoPagamento::Avancar;
    case TPaginaPagamento::Parcelamento:
        if (!m_forma.cartao)
            return TAcaoPagamento::Confirmar;
        // The instalments of a TEF card are the last thing the wizard asks.
        return PorTef() ? TAcaoPagamento::Confirmar : TAcaoPagamento::Avancar;
    case TPaginaPagamento::POS:
        return TAcaoPagamento::Confirmar;
    }
    return TAcaoPagamento::Avancar;
}

QString TFluxoPagamento::Caption() const
{
    if (Acao() != TAcaoPagamento::Confirmar)
        return kCaptionAvancar;
    // OK on the financing and brand pages keeps the arrow, as the wizard always showed it.
    return m_pagina == TPaginaPagamento::TipoFinanciamento || m_pagina == TPaginaPagamento::Bandeiras
               ? QStringLiteral("&Ok >")
               : QStringLiteral("&Ok");
}

TPaginaPagamento TFluxoPagamento::ProximaPagina() const
{
    switch (Acao()) {
    case TAcaoPagamento::IrParaBandeiras: return TPaginaPagamento::Bandeiras;
    case TAcaoPagamento::IrParaParcelamento: return TPaginaPagamento::Parcelamento;
    case TAcaoPagamento::IrParaPOS: return TPaginaPagamento::POS;
    case TAcaoPagamento::Confirmar: return m_pagina;
    case TAcaoPagamento::Avancar: break;
    }
    // A debit card skips the financing page; every other step is the next page in order.
    if (m_pagina == TPaginaPagamento::FormaPgto && m_forma.cartao && m_forma.debito)
        return TPaginaPagamento::Bandeiras;
    if (m_pagina == TPaginaPagamento::POS)
        return m_pagina;
    return static_cast<TPaginaPagamento>(static_cast<int>(m_pagina) + 1);
}

bool TFluxoPagamento::PassaPeloPOS() const
{
    return m_forma.cartao && !PorTef();
}

void TFluxoPagamento::Validar(bool bandeiraEscolhida, bool codigoCliente4, bool existePOS, int parcelasDigitadas) const
{
    if (m_forma.cartao) {
        if (!bandeiraEscolhida)
            throw core::EValidationError(codigoCliente4 ? kMsgBandeiraNaoDefinida : kMsgInformeBandeira);
        // Only a payment typed from a terminal needs one; a TEF card is refused no more.
        if (PassaPeloPOS() && !existePOS)
            throw core::Exception(kMsgSemPOS);
    }
    if (m_financiamento != tfAVista && (parcelasDigitadas < 1 || parcelasDigitadas > 99))
        throw core::EValidationError(kMsgParcelasInvalidas);
}

int TFluxoPagamento::QtdeParcelas(int parcelasDigitadas) const
{
    return m_financiamento == tfAVista ? 1 : parcelasDigitadas;
}

int TFluxoPagamento::PosId(int posAtual) const
{
    return PassaPeloPOS() ? posAtual : -1;
}

} // namespace payments
