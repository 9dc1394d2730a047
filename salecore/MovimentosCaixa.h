#pragma once
// A till movement's links and the till's side a sale books on: the till module keeps its
// movements in these terms, and the closing and the cancellation write them through it.
#include <QString>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "records/CodigoPagamento.h"

namespace salecore {

// The nine records a till movement may be linked to, each Null when absent, in the order of
// the movement's columns.
struct TVinculosMovimento
{
    core::Variant notaId = core::Variant::null();
    core::Variant recebimentoId = core::Variant::null();
    core::Variant entregaId = core::Variant::null();
    core::Variant pagamentoId = core::Variant::null();
    core::Variant despesaId = core::Variant::null();
    core::Variant pedidoId = core::Variant::null();
    core::Variant creditoLancId = core::Variant::null();
    core::Variant adiantamentoId = core::Variant::null();
    core::Variant ressarcimentoId = core::Variant::null();
};

// The till's side the sale's closing books on (the open session's movements and running amounts).
class ICaixaMovimentosVenda
{
public:
    virtual ~ICaixaMovimentosVenda() = default;
    virtual int NumeroCaixa() = 0;
    virtual core::Variant SessaoId() = 0;
    // Movements update the running amount of their form themselves.
    virtual int LancarEntrada(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                              const TVinculosMovimento& v, int codUsuario, const core::DateTime& dataHora,
                              double valor, const QString& descricao) = 0;
    virtual int LancarSaida(const QString& codOperacao, const records::TCodigoPagamento& codPagamento,
                            const TVinculosMovimento& v, int codUsuario, const core::DateTime& dataHora, double valor,
                            const QString& descricao) = 0;
    // Adds the signed amount to the running amount of the form; raises when the session has no
    // row for it.
    virtual void AtualizarValorEmCaixa(const records::TCodigoPagamento& codPagamento, double valor) = 0;
    // The session's cash in the till (the change a delivery takes out must be there).
    virtual double SaldoDinheiro() { return 0; }
};

} // namespace salecore
