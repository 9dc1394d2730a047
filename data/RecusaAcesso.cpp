/*
 * Turns a refused access code into two texts, one for the operator's prompt and one for the log.
 * Both switch over the same reason, but the log line is more exact than the prompt.
 */
#include "data/RecusaAcesso.h"

#include "core/Format.h"

namespace data {

QString MensagemRecusaAcesso(const TRecusaAcesso& recusa)
{
    switch (recusa.motivo) {
    case TMotivoRecusaAcesso::UsuarioNaoCadastrado: return kMsgUsuarioNaoCadastrado;
    case TMotivoRecusaAcesso::UsuarioInativo: return kMsgAcessoNegado;
    case TMotivoRecusaAcesso::SemPermissao: return kMsgSemPermissaoAutorizar;
    // These reasons leave the switch and share the wrong-password message, so the prompt does not
    // tell them apart.
    case TMotivoRecusaAcesso::Nenhum:
    case TMotivoRecusaAcesso::CodigoInvalido:
    case TMotivoRecusaAcesso::SenhaInvalida: break;
    }
    return kMsgSenhaInvalidaCapsLock;
}

QString LinhaLogRecusaAcesso(const TRecusaAcesso& recusa)
{
    QString motivo;
    switch (recusa.motivo) {
    case TMotivoRecusaAcesso::Nenhum:
    case TMotivoRecusaAcesso::CodigoInvalido: return QStringLiteral("Falha na autorização: Código de acesso inválido");
    case TMotivoRecusaAcesso::UsuarioNaoCadastrado: motivo = QStringLiteral("Usuário não cadastrado"); break;
    case TMotivoRecusaAcesso::UsuarioInativo: motivo = QStringLiteral("Usuário inativo"); break;
    case TMotivoRecusaAcesso::SenhaInvalida: motivo = QStringLiteral("Senha inválida"); break;
    case TMotivoRecusaAcesso::SemPermissao: motivo = QStringLiteral("Usuário não tem a permissão necessária"); break;
    }
    const QString linha = QStringLiteral("Falha na autorização: ") + motivo;
    // Only a negative code is left out. User 7 with a wrong password gives "Falha na autorização:
    // Senha inválida. Código do Usuário = 7".
    return recusa.codUsuario < 0 ? linha : core::Format(QStringLiteral("%s. Código do Usuário = %d"), linha, recusa.codUsuario);
}

} // namespace data
