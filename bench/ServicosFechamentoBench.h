/*
 * Sits between the sale closing and its standard services, so that a benchmark decides which of
 * the closing's side effects run. One group of overrides has empty bodies and never reaches the
 * base class. The other tests one flag, fixed at construction, and either forwards its arguments
 * unchanged or returns at once, so a single object behaves the same way for its whole life.
 */
#pragma once
// The closing's services in the closing's benchmarks: the checks, printing and TEF of later
// units cost nothing; stage 4 posts for real (stock, receivables, commissions) unless
// `semLancamentos` (the stages' own cost, without them).
#include "salecore/FechamentoVenda.h"

namespace bench {

class ServicosFechamentoBench : public salecore::TServicosFechamentoVendaPadrao
{
public:
    explicit ServicosFechamentoBench(bool semLancamentos) : m_semLancamentos(semLancamentos) {}
    void VerificarFechamento(salecore::TContextoVenda&) override {}
    void AtualizarPagamentosPedido(salecore::TFechamentoEmCurso&) override {}
    void ImprimirDocumento(salecore::TFechamentoEmCurso&) override {}
    void ConcluirTransacoesTef(salecore::TFechamentoEmCurso&) override {}
    void ImprimirComprovantesFechamento(salecore::TFechamentoEmCurso&) override {}
    void BaixarEstoque(salecore::TFechamentoEmCurso& f, const core::DateTime& dataHora) override
    {
        // The class name in front of the call selects the base's posting; without it the override
        // would call itself without end. The other posting overrides follow the same pattern.
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::BaixarEstoque(f, dataHora);
    }
    void LancarComissoesPorClasse(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::LancarComissoesPorClasse(f);
    }
    void GerarContasReceber(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::GerarContasReceber(f);
    }
    void LancarComissaoCorretor(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::LancarComissaoCorretor(f);
    }
    void LancarComissaoVendedor(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::LancarComissaoVendedor(f);
    }

private:
    bool m_semLancamentos;
};

} // namespace bench
