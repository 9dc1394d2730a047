#pragma once
// The analytic movement report of a till session: every movement with its linked
// documents and a running balance.
namespace shell {

class TqrMovimCxAnalit
{
public:
    static inline const char* const kTitulo = "MOVIMENTAÇÃO DO CAIXA (ANALÍTICO)";
    // Builds the report and shows it in the report preview until it closes.
    static void Executar(int numeroCaixa, int sessaoId);
};

} // namespace shell
