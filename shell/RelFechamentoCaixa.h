#pragma once
// The detailed closing report of a till session: its sales, orders, receipts, payments,
// supplies, withdrawals, expenses, advances, refunds, POS card operations and the amounts
// per payment form.
namespace shell {

class TqrFechamentoCaixa
{
public:
    static inline const char* const kTitulo = "RELATÓRIO DE FECHAMENTO DE CAIXA (DETALHADO)";
    // Builds the report and shows it in the report preview until it closes. Without details
    // only the orders keep their detail lines.
    static void Executar(int numeroCaixa, int sessaoId, bool exibirDetalhes);
};

} // namespace shell
