#pragma once
// The access-code dialogs: the program login (and the till unblock), the password prompt of
// a known user and the user-and-password prompt. Each validates what was typed against the
// users table with a private users module and returns it; the caller decides what to do.
#include <QString>

namespace shell {

// The one check of a typed access code (two-character user code followed by the
// password): the user of the current company with that code exists and its stored password
// equals the rest exactly. Used by the login dialog and by the program's login step.
enum class TResultadoAcesso { Aceito, Recusado, CodigoInvalido };
TResultadoAcesso VerificarCodigoAcesso(const QString& codigoAcesso, int& codUsuario);

} // namespace shell
