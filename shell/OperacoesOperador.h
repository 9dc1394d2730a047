#pragma once
// The till's operator operations the options menu runs through the facade: operator entry
// (authorised) and exit, blocking and unblocking the till, and the TEF administrative
// transaction with the cancellation of the card receivables of a card sale the operator
// cancelled through the payment client. The facade's members (shell/SistemaPDV.h) are defined
// in the source of this unit.
#include <QString>

namespace shell {

inline const QString kPermissaoEntradaOperador = QStringLiteral("FZ_ENT_OPERADOR");
inline const QString kLogEntradaAutorizada = QStringLiteral("Autorizado entrada de operador no caixa %.3d por %.3d-%s");

inline const QString kMsgBloqueioComVenda =
    QStringLiteral("Não é possível bloquear o caixa enquanto houver uma venda em andamento");
inline const QString kTituloCaixaBloqueado = QStringLiteral("Caixa Bloqueado");
inline const QString kInfoDesbloqueio = QStringLiteral("Informe seu código de acesso para desbloquear o sistema.");
inline const QString kMsgDesbloqueioNegado = QStringLiteral("Acesso Negado: Não foi possível desbloquear o caixa.");
inline const QString kTituloDesbloqueio = QStringLiteral("Desbloqueio de Caixa");
inline const QString kMsgDesbloqueioRealizado = QStringLiteral("Desbloqueio de caixa realizado com sucesso.");
inline const QString kTituloBloqueio = QStringLiteral("Bloqueio de Caixa");
inline const QString kPerguntaBloqueio = QStringLiteral("Confirma o bloqueio do caixa?");
inline const QString kMsgBloqueioRealizado = QStringLiteral("Bloqueio de caixa realizado com sucesso.");

inline const QString kTituloAvisoImportanteTef = QStringLiteral("Aviso Importante");
inline const QString kMsgContaClienteNaoLocalizada = QStringLiteral("Conta do cliente não localizada");
inline const QString kLogTituloCancelado = QStringLiteral(
    "Titulo Cancelado CR.N° Doc: %s Credor/Devedor: %.5d - %s  Emissão: %s  Vencto: %s   Valor: R$ %8.2f");

// Cancels the open card receivables (status "A") of the current company with the acquirer
// network and NSU: each is logged (log_sys type 6), debited from the customer's credit account
// when the company controls credit, and becomes "C". Settled or already cancelled titles are
// left alone, so nothing is debited twice. One unit of work on the default transaction:
// committed (retaining) at the end, rolled back (retaining) on any failure, which propagates.
// A blank network or NSU matches nothing. Returns the number of titles cancelled.
int CancelarTitulosCartaoTef(const QString& redeAdquirente, const QString& nsu);

} // namespace shell
