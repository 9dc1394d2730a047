#pragma once
// The detailed closing report of a till session: its sales, orders, receipts, payments,
// supplies, withdrawals, expenses, advances, refunds, POS card operations and the amounts
// per payment form.
#include <optional>

#include "salecore/RelatoriosCaixa.h"
#include "shell/RelCustomFechamentoCaixa.h"

namespace shell {

class TqrFechamentoCaixa : public TqrCustomFechamentoCaixa
{
public:
    static inline const char* const kTitulo = "RELATÓRIO DE FECHAMENTO DE CAIXA (DETALHADO)";
    // Builds the report and shows it in the report preview until it closes. Without details
    // only the orders keep their detail lines.
    static void Executar(int numeroCaixa, int sessaoId, bool exibirDetalhes);

    // Prints also when the session is not found (the page header alone).
    TqrFechamentoCaixa(int numeroCaixa, int sessaoId, bool exibirDetalhes);

    // The data a run prints instead of reading the session's.
    void SetDados(salecore::TRelatorioFechamentoCaixa dados) { m_dadosDados = std::move(dados); }

protected:
    void AbrirDados() override;
    bool Vazio() const override { return !m_dados.sessaoEncontrada; }
    void MontarBandas(ui::TMontagemPaginas& montagem) override;

private:
    int m_numeroCaixa;
    int m_sessaoId;
    bool m_exibirDetalhes;
    std::optional<salecore::TRelatorioFechamentoCaixa> m_dadosDados;
    salecore::TRelatorioFechamentoCaixa m_dados;
};

} // namespace shell
