#pragma once
// Why an access code typed for a permission (two-digit user code and password) was refused,
// with the words the authorisation prompts show and the line they log for it: the typed
// password never reaches either.
#include <QString>

namespace data {

enum class TMotivoRecusaAcesso { Nenhum, CodigoInvalido, UsuarioNaoCadastrado, UsuarioInativo, SenhaInvalida, SemPermissao };

struct TRecusaAcesso
{
    TMotivoRecusaAcesso motivo = TMotivoRecusaAcesso::Nenhum;
    // The user the code named; -1 when the code names none.
    int codUsuario = -1;
};

inline const QString kMsgSenhaInvalidaCapsLock = QStringLiteral(
    "Senha inválida. Por favor, verifique se a tecla CAPS LOCK não está ativada por engano e tente novamente");
inline const QString kMsgUsuarioNaoCadastrado = QStringLiteral("Usuario não cadastrado");
inline const QString kMsgAcessoNegado = QStringLiteral("Acesso negado");
inline const QString kMsgSemPermissaoAutorizar =
    QStringLiteral("Desculpe, mas você não tem permissão para autorizar esta operação");

// The message for the operator: a code too short or malformed reads as a wrong password.
QString MensagemRecusaAcesso(const TRecusaAcesso& recusa);
// "Falha na autorização: ..." with the user's code when there is one, logged at INFO.
QString LinhaLogRecusaAcesso(const TRecusaAcesso& recusa);

} // namespace data
