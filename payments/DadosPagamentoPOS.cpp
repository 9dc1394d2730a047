/*
 * Checks the voucher data an operator types for a POS payment and moves it into and out of the
 * payment's bundle. PrepararDadosPOS sets up the bundle first; ValidarDadosPOS judges the typed
 * values, and then GravarDadosPOS stores them or LimparDadosPOS empties them. The repeat check
 * works only because other payments keep their data as bundle text under the same
 * "Transacao.NumAut" and "Transacao.NSU" keys that GravarDadosPOS writes.
 */
#include "payments/DadosPagamentoPOS.h"

#include <cmath>

#include "commerce/DocFiscal.h"

namespace payments {

// Stops at the first failure. The length checks must precede the comparisons: a payment without
// these keys reads as an empty text, which an empty typed number would match.
void ValidarDadosPOS(const TDadosDigitadosPOS& dados, const commerce::TItemsPgto* pagamentos)
{
    if (dados.nsu.size() < 5)
        throw EDadosPOS(kMsgNSUInvalido, TCampoDadosPOS::NSU);
    if (dados.numAut.size() < 5)
        throw EDadosPOS(kMsgNumAutInvalido, TCampoDadosPOS::NumAut);
    if (pagamentos) {
        for (int i = 0; i < pagamentos->Count(); ++i) {
            auto outro = core::TBundle::Create();
            outro->SetText(pagamentos->GetItem(i)->DadosPgto());
            if (dados.numAut.toUpper() == outro->GetStringDef(QStringLiteral("Transacao.NumAut"), QString()).toUpper())
                throw EDadosPOS(kMsgNumAutRepetido, TCampoDadosPOS::NumAut);
            if (dados.nsu.toUpper() == outro->GetStringDef(QStringLiteral("Transacao.NSU"), QString()).toUpper())
                throw EDadosPOS(kMsgNSURepetido, TCampoDadosPOS::NSU);
        }
    }
    // Nothing paid at the terminal is no payment, whatever the amount question answered.
    if (dados.valor < 0.0001)
        throw EDadosPOS(kMsgValorPOSInvalido, TCampoDadosPOS::Valor);
}

// The difference is absolute, so paying more or less both count: 100.01 against 100.00 differs,
// 100.00005 does not.
bool ValorPOSDifere(double digitado, double solicitado)
{
    return std::fabs(digitado - solicitado) > 0.0001;
}

void PrepararDadosPOS(const core::IBundlePtr& dados, const QString& serial)
{
    dados->SetString(QStringLiteral("Pos.Serial"), serial);
    dados->SetString(QStringLiteral("Cartao.DigitosIniciais"), QString());
    dados->SetString(QStringLiteral("Cartao.DataExpiracao"), QString());
}

void GravarDadosPOS(const core::IBundlePtr& dados, const TDadosDigitadosPOS& digitados)
{
    dados->SetString(QStringLiteral("Transacao.NumAut"), digitados.numAut);
    dados->SetString(QStringLiteral("Cartao.NomeProprietario"), digitados.nomeProprietario);
    dados->SetString(QStringLiteral("Cartao.UltimosQuatroDigitos"), digitados.ultimosDigitos);
    dados->SetString(QStringLiteral("Transacao.Valor"), FormatarValorPOS(digitados.valor));
    dados->SetString(QStringLiteral("Transacao.NSU"), digitados.nsu);
}

// "Pos.Serial" and the two keys PrepararDadosPOS empties are left as they are.
void LimparDadosPOS(const core::IBundlePtr& dados)
{
    for (const char* chave : {"Transacao.NumAut", "Transacao.NSU", "Transacao.CodigoPagamento", "Transacao.Valor",
                              "Cartao.NomeProprietario", "Cartao.UltimosQuatroDigitos"})
        dados->SetString(QString::fromLatin1(chave), QString());
}

QString FormatarValorPOS(double valor)
{
    // Format 'g' drops trailing zeros and rounding noise: 10.00 gives "10", and 0.1 + 0.2 gives
    // "0.3".
    return QString::number(valor, 'g', 15);
}

} // namespace payments
