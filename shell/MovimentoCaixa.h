#pragma once
// Cash supply and withdrawal at the till: the movement of the session's running amounts,
// the shop account's balance, on the ledger installation (code 4) the posting against the
// cash account of CICC "1.1.01.01", all in one unit of work on the default transaction, and
// the receipt printed after its commit (a receipt that fails never undoes the movement).
#include <QString>

#include "core/DateTime.h"
#include "core/JsonValue.h"
#include "core/Variant.h"
#include "records/CodigoPagamento.h"

namespace shell {

// One movement as the dialog gives it.
struct TMovimentoCaixa
{
    bool sangria = false;                          // false: supply
    records::TCodigoPagamento codPagamento;        // the payment form
    core::Variant conta = core::Variant::null();   // the shop account, Null for none
    core::Variant contaFinanceira = core::Variant(-1); // ledger ROW_ID, -1 for none
    QString motivo;
    double valor = 0;
};

inline const QString kCICCCaixa = QStringLiteral("1.1.01.01");
inline const QString kMsgComprovanteSuprimentoFalhou =
    QStringLiteral("O suprimento foi registrado, mas o comprovante não foi impresso:\r\n%s");
inline const QString kMsgComprovanteSangriaFalhou =
    QStringLiteral("A sangria foi registrada, mas o comprovante não foi impresso:\r\n%s");
inline const QString kMsgContaMovimentoInvalida = QStringLiteral("Conta inválida");

// The history text of the account: prefix, station, " - ", reason, cut to 50 characters.
QString HistoricoMovimentoCaixa(bool sangria, int estacao, const QString& motivo);

// The unit of work: till movement (supply or withdrawal, with its totaliser), the account's
// debit (supply) or credit (withdrawal) when it moves more than 0,01, the ledger posting,
// commit retaining. Any failure rolls the whole of it back and propagates. Returns the
// movement id.
int RegistrarMovimentoCaixa(const TMovimentoCaixa& movimento, const core::DateTime& dataHora);

// The receipt data document of a registered movement (company, form, time, amount,
// operator, till, session, reason, movement id).
core::JsonValue DadosComprovanteMovimentoCaixa(const TMovimentoCaixa& movimento, int movimentoId,
                                               const core::DateTime& dataHora);

// The receipt on the till printer; a failure is logged and shown, never raised.
void ImprimirComprovanteMovimentoCaixa(const TMovimentoCaixa& movimento, int movimentoId,
                                       const core::DateTime& dataHora);

// The whole operations (the options menu's actions): dialog, unit of work, receipt. A
// cancelled dialog records and prints nothing. True when a movement was registered.
bool LancarSuprimento();
bool LancarSangria();

} // namespace shell
