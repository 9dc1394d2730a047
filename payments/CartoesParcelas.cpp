/*
 * Configures the same base class for card instalment rates: Definicao names the tables,
 * generators, sequence and deletion messages, and sets the first instalment count to 0. The
 * constructors and the static lookup all work from that one object.
 */
#include "payments/CartoesParcelas.h"

#include "data/Sequencias.h"

namespace payments {

const TTabelaTaxasCartao::TDefinicao& TCartoesParcelas::Definicao()
{
    static const TDefinicao definicao{
        .tabela = QStringLiteral("cartoes_parcelas"),
        .tabelaItens = QStringLiteral("cartoes_parcelas_tx"),
        .colunaMestre = QStringLiteral("cartoes_parcelas_id"),
        .geradorMestre = QStringLiteral("gen_cartoes_parcelas_id"),
        .geradorItens = QStringLiteral("gen_cartoes_parcelas_tx_id"),
        .sequencia = data::kSeqCartoesParcelas,
        .primeiraParcela = 0,
        .textoExclusao = QStringLiteral("Cartões Parcelas excluído: N°: %.10d-%s"),
        .textoExclusaoItem = QStringLiteral("Item da Cartões Parcelas N°: %.10d, excluído. Num. Parcelo: %d, Taxa: %.2f")};
    return definicao;
}

TCartoesParcelas::TCartoesParcelas() : TTabelaTaxasCartao(Definicao(), nullptr, nullptr) {}

TCartoesParcelas::TCartoesParcelas(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TTabelaTaxasCartao(Definicao(), database, transaction)
{
}

bool TCartoesParcelas::ObterTaxaParcelamento(int admId, int parcelas, int bandeiraId, double& taxa)
{
    // The found result is passed on, so a caller can tell a rate of zero from no rate in force;
    // taxa is filled by TaxaVigente.
    return TaxaVigente(Definicao(), admId, parcelas, bandeiraId, taxa);
}

} // namespace payments
