#pragma once
// The sale's till side on the process-wide till module (Caixa()): the closing and the
// cancellation book their movements through it.
#include "salecore/MovimentosCaixa.h"

namespace salecore {

class TCaixaMovimentosVenda : public ICaixaMovimentosVenda
{
public:
    int NumeroCaixa() override;
    core::Variant SessaoId() override;
    int LancarEntrada(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                      const TVinculosMovimento& v, int codUsuario, const core::DateTime& dataHora, double valor,
                      const QString& descricao) override;
    int LancarSaida(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                    const TVinculosMovimento& v, int codUsuario, const core::DateTime& dataHora, double valor,
                    const QString& descricao) override;
    void AtualizarValorEmCaixa(const records::TCodigoPagamento& codPagamento, double valor) override;
    double SaldoDinheiro() override;
};

} // namespace salecore
