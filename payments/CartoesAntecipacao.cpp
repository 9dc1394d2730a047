/*
 * Configures the shared rate-table class for card anticipation and answers rate queries. Definicao
 * supplies the table, generator and message names; both constructors hand it to the base class,
 * and the static lookup passes the same object to TaxaVigente.
 */
#include "payments/CartoesAntecipacao.h"

#include "data/Sequencias.h"

namespace payments {

const TTabelaTaxasCartao::TDefinicao& TCartoesAntecipacao::Definicao()
{
    static const TDefinicao definicao{
        .tabela = QStringLiteral("cartoes_antecipacao"),
        .tabelaItens = QStringLiteral("cartoes_antecipacao_tx"),
        .colunaMestre = QStringLiteral("cartoes_antecipacao_id"),
        .geradorMestre = QStringLiteral("gen_cartoes_antecipacao_id"),
        .geradorItens = QStringLiteral("gen_cartoes_antecipacao_tx_id"),
        .sequencia = data::kSeqCartoesAntecipacao,
        .primeiraParcela = 1,
        .textoExclusao = QStringLiteral("Cartões antecipação excluído: N°: %.10d-%s"),
        .textoExclusaoItem = QStringLiteral("Item da Cartões Antecipação N°: %.10d, excluído. Num. Parcelo: %d, Taxa: %.2f")};
    return definicao;
}

TCartoesAntecipacao::TCartoesAntecipacao() : TTabelaTaxasCartao(Definicao(), nullptr, nullptr) {}

TCartoesAntecipacao::TCartoesAntecipacao(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TTabelaTaxasCartao(Definicao(), database, transaction)
{
}

double TCartoesAntecipacao::GetTaxaAntecipacao(int admId, int parcelas, int bandeiraId)
{
    // The found result of TaxaVigente is dropped, so 0 means either no rate in force or a rate of
    // zero.
    double taxa = 0.0;
    TaxaVigente(Definicao(), admId, parcelas, bandeiraId, taxa);
    return taxa;
}

} // namespace payments
