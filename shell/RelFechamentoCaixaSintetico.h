#pragma once
// The synthetic closing report of a till session: its counters, totals and amounts per
// payment form, from the session's closing data document.
namespace salecore {
class TCaixa;
}

namespace shell {

class TqrFechamentoCaixaSintetico
{
public:
    static inline const char* const kTitulo = "MOVIMENTACAO DO CAIXA (SINTÉTICO)";
    // Builds the report and shows it in the report preview until it closes; without a till
    // object the process-wide one is used.
    static void Executar(int numeroCaixa, int sessaoId, salecore::TCaixa* caixa = nullptr);
};

} // namespace shell
