#pragma once
// The analytic movement report of a till session: every movement with its linked
// documents and a running balance.
#include <optional>
#include <vector>

#include "salecore/RelatoriosCaixa.h"
#include "ui/GenHeader.h"

namespace shell {

class TqrMovimCxAnalit : public ui::TqrGenHeader
{
public:
    static inline const char* const kTitulo = "MOVIMENTAÇÃO DO CAIXA (ANALÍTICO)";
    // Builds the report and shows it in the report preview until it closes.
    static void Executar(int numeroCaixa, int sessaoId);

    // A4 landscape on the station's report printer (raises ui::EPrinterError).
    TqrMovimCxAnalit(int numeroCaixa, int sessaoId);

    // The rows a run prints instead of reading the session's.
    void SetLinhas(std::vector<salecore::TLinhaMovimentoAnalitico> linhas) { m_linhasDadas = std::move(linhas); }
    // The running balance after the last run's rows.
    double Saldo() const { return m_saldo; }

protected:
    void AbrirDados() override;
    bool Vazio() const override { return m_linhas.empty(); }
    double AlturaCabecalho() const override { return 28; }
    void PintarCabecalho(const ui::TDesenhoBanda& desenho) const override;
    void MontarBandas(ui::TMontagemPaginas& montagem) override;

private:
    int m_numeroCaixa;
    int m_sessaoId;
    std::optional<std::vector<salecore::TLinhaMovimentoAnalitico>> m_linhasDadas;
    std::vector<salecore::TLinhaMovimentoAnalitico> m_linhas;
    double m_saldo = 0;
};

} // namespace shell
