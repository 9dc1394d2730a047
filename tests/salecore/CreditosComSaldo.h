/*
 * Answers balance lookups from one public field that a test sets directly, so a query by document,
 * by code or by date gets the same figure. Debits, credits and payments return 0 and leave that
 * field alone, so a sale paid from credit still sees the full balance afterwards. The refundable
 * part is zero throughout.
 */
#pragma once
// A customer-credit ledger for sale tests: one balance for every customer, nothing written.
// Tests that need a debit written override BaixarCredito.
#include "core/DateTime.h"
#include "core/Variant.h"
#include "payments/Creditos.h"

class CreditosComSaldo : public payments::ICreditos
{
public:
    double saldo = 0;
    int BaixarCredito(const QString&, const QString&, double, const core::DateTime&, int, const core::Variant&,
                      const core::Variant&, const core::Variant&, const core::Variant&) override
    {
        return 0;
    }
    int LancarCredito(const QString&, const QString&, double, double, const core::DateTime&, int,
                      const core::Variant&, const core::Variant&, const core::Variant&) override
    {
        return 0;
    }
    double GetSaldo(const QString&) override { return saldo; }
    double GetSaldoPorCodigo(int) override { return saldo; }
    double GetSaldoRessarcivel(const QString&) override { return 0; }
    double GetSaldoRessarcivelPorCodigo(int) override { return 0; }
    double GetSaldoNaData(const QString&, const core::DateTime&) override { return saldo; }
    // The true result reports the customer as found, whatever the code; both outputs are written,
    // so the caller's previous values never survive.
    bool GetSaldosPorCodigo(int, double& s, double& r) override
    {
        s = saldo, r = 0;
        return true;
    }
    bool GetSaldos(const QString&, double& s, double& r) override
    {
        s = saldo, r = 0;
        return true;
    }
    data::IConsultaPtr ObterHistorico(const QString&, bool, const core::DateTime&, const core::DateTime&) override
    {
        // There is no query behind the null, so a test that reads the history has to override
        // this.
        return nullptr;
    }
    int EfetuarPagamento(const QString&, const QString&, const QString&, double) override { return 0; }
    int EstornarLancamento(int, int, bool) override { return 0; }
    void ExcluirLancamento(int) override {}
};
