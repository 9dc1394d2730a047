#pragma once
// The till's own electronic documents (CF-e "59", NFC-e "65") over NOTAS: the columns of the
// SAT/MF-e exchange, the count of the issued CF-e of a period, and the coupon made from a
// picking list (a NOTAS row of model "00": a sale recorded without a fiscal document).
//
// The coupon routines work in the global connection's default transaction and never commit:
// the caller commits or rolls back. Every refusal comes before anything is written, except
// the price check of a re-priced line, which the caller's rollback undoes.
#include <QString>
#include <functional>
#include <memory>

#include "core/DateTime.h"
#include "core/Servicos.h"
#include "nfe/Notas.h"

namespace nfe {

// "Now" of the coupons (the CF-e number, the coupon's dates, the stock movements): the system
// clock unless a clock is registered (tests).
using TRelogioCupons = std::function<core::DateTime()>;
inline constexpr core::TChaveServico<TRelogioCupons> kRelogioCupons{"relógio dos cupons"};
core::DateTime AgoraCupons();

inline const QString kMsgRomaneioNaoEncontrado = QStringLiteral("Romaneio não encontrado: %d");
inline const QString kMsgRomaneioCancelado =
    QStringLiteral("Romaneio já cancelado. Nº Romaneio: %s Data: %s PDV: %s");
inline const QString kMsgVinculacaoCompleta =
    QStringLiteral("Cupom com vinculação completa já emitido para este romaneio. Nº Romaneio: %s Data: %s PDV: %s");
// A list copied without the complete-link flag copies every line in stock again: a second
// coupon of it would sell the same goods twice.
inline const QString kMsgCupomJaEmitido =
    QStringLiteral("Já existe cupom emitido para este romaneio. Nº Romaneio: %s Data: %s PDV: %s");
inline const QString kMsgEstoqueInsuficiente = QStringLiteral(
    "Romaneio não tem itens com estoque suficiente para a emissão do documento. Nº Romaneio: %s Data: %s PDV: %s");
inline const QString kMsgUfInvalida =
    QStringLiteral("UF do romaneio inválida: \"%s\". Nº Romaneio: %s Data: %s PDV: %s");
inline const QString kMsgPrecoInvalido =
    QStringLiteral("Preço de venda inválido! Produto: %s-%s, Tabela de preço: %s, Valor: %.2f");

// The label of a price table (core::TTipoTabelaPrecos) in the price refusal; empty outside
// the seven tables.
QString RotuloTabelaPrecos(int tabela);
// The CF-e number of a coupon made in operation mode 1: the station in two digits, then day,
// hour, minute and second. It repeats every month and is longer than 10 characters from
// station 100 on.
QString NumeroCFeRomaneio(int estacao, const core::DateTime& agora);

class TCuponsFiscaisEletronicos : public TNotas
{
public:
    using TNotas::TNotas;

    QString GetNumeroSerieEcf() const { return LerTexto(QStringLiteral("NUMERO_SERIE_ECF")); }
    void SetNumeroSerieEcf(const QString& v) { Gravar(QStringLiteral("NUMERO_SERIE_ECF"), core::Variant(v)); }
    void SetChaveAcessoCanc(const QString& v) { Gravar(QStringLiteral("CHAVE_ACESSO_CANC"), core::Variant(v)); }
    void SetNumeroSessao(int v) { Gravar(QStringLiteral("NUMERO_SESSAO"), core::Variant(v)); }

    // Regular or cancelled CF-e ("59"; "E", "T", "C", "M") issued in the period.
    bool AbrirEmitidosNoPeriodo(const core::IPeriodo& periodo, int& quantidade, const QString& cfop) override;

    // A copy of the picking list of that id as a new coupon (id from notas_idgen, status "V",
    // CUPOM_ID the list), with one payment "00" of the whole value, its taxes and the stock of
    // every copied line lowered in sector 1; the module returned is positioned on it.
    // Operation mode 1 makes a CF-e, mode 3 an NFC-e numbered from the company's series.
    // Refuses (core::ERecNotFoundError) a missing or cancelled list and (core::EValidationError)
    // a list that already has its coupon, one without stock or with a state outside the 27.
    // Without the complete-link flag the lines above their stock are left out; with it every
    // regular line is copied.
    static std::unique_ptr<TCuponsFiscaisEletronicos> GerarCupomDoRomaneio(int modoOperacao, int romaneioId,
                                                                           bool vinculacaoCompleta);
    // The same with every line re-priced from the price table (core::TTipoTabelaPrecos) and
    // its taxes computed again; a price of 0.001 or less is refused.
    static std::unique_ptr<TCuponsFiscaisEletronicos> GerarCupomDoRomaneioComPrecos(int modoOperacao, int romaneioId,
                                                                                    int tabelaPrecos,
                                                                                    bool vinculacaoCompleta);
};

} // namespace nfe
