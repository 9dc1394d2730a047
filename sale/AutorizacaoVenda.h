#pragma once
// The authorisation of another user for one named permission, and the supervisor's approval,
// as the sale screen asks for them. The dialogs belong to the till shell, which sits above the
// sale screen: the shell registers the routines under the keys below at start-up and the
// screen calls AutorizarVenda, or reads the supervisor's approval.
#include <QString>
#include <functional>

#include "core/Servicos.h"

namespace sale {

// (permission code, out authorising user code, message text, out authorising user name):
// true on OK with the outs set; false leaves them untouched.
using TAutorizacaoVenda =
    std::function<bool(const QString& codPermissao, int& codUsuario, const QString& mensagem, QString& nomeUsuario)>;

inline constexpr core::TChaveServico<TAutorizacaoVenda> kAutorizacaoVenda{"autorização de usuário da venda"};

inline const QString kMsgAutorizacaoIndisponivel =
    QStringLiteral("A autorização de usuário não está disponível neste programa");

// Runs the registered routine; raises core::EOperacaoInvalida (kMsgAutorizacaoIndisponivel)
// when nothing is registered.
bool AutorizarVenda(const QString& codPermissao, int& codUsuario, const QString& mensagem, QString& nomeUsuario);

// The supervisor's approval: true at once for a supervisor, otherwise after the supervisor
// password dialog, with the approving supervisor's name.
using TSolicitarSenhaSupervisor = std::function<bool(QString& nomeUsuario)>;
inline constexpr core::TChaveServico<TSolicitarSenhaSupervisor> kSenhaSupervisorVenda{"senha do supervisor da venda"};
// The registered approval, or an empty routine when none is registered.
TSolicitarSenhaSupervisor SenhaSupervisorVenda();

} // namespace sale
