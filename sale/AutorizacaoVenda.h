#pragma once
// The authorisation of another user for one named permission, as the sale screen asks for
// it. The dialog belongs to the till shell, which sits above the sale screen: the shell
// registers the routine at start-up and the screen calls AutorizarVenda.
#include <QString>
#include <functional>

namespace sale {

// (permission code, out authorising user code, message text, out authorising user name):
// true on OK with the outs set; false leaves them untouched.
using TAutorizacaoVenda =
    std::function<bool(const QString& codPermissao, int& codUsuario, const QString& mensagem, QString& nomeUsuario)>;

// Replaces the routine (an empty function removes it).
void RegistrarAutorizacaoVenda(TAutorizacaoVenda rotina);

inline const QString kMsgAutorizacaoIndisponivel =
    QStringLiteral("A autorização de usuário não está disponível neste programa");

// Runs the registered routine; raises core::EOperacaoInvalida (kMsgAutorizacaoIndisponivel)
// when nothing is registered.
bool AutorizarVenda(const QString& codPermissao, int& codUsuario, const QString& mensagem, QString& nomeUsuario);

} // namespace sale
