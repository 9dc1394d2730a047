#pragma once
// The mail component: sends one message over SMTP (libcurl), plain, with SSL from the
// first byte or upgraded with STARTTLS, with the account's login, retried a few times.
//
// Secrets: the password is never logged nor put in an error message.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/Exceptions.h"

namespace platform {

// A message could not be sent; the text names the server and the reason.
class EEmailError : public core::Exception
{
public:
    using core::Exception::Exception;
};

struct TContaSmtp
{
    QString servidor;
    int porta = 25;
    QString usuario;      // also the sender address
    QString senha;        // secret
    bool ssl = false;     // TLS from the first byte ("smtps")
    bool tls = false;     // STARTTLS required
    int tentativas = 3;
    int tempoLimiteSegundos = 30;
    // The certificate of the server is checked unless this is off (a test peer's own).
    bool verificarCertificado = true;
};

struct TAnexoEmail
{
    QString nome;
    QString tipo;          // MIME type
    QByteArray conteudo;
    QString contentId;     // not empty: an inline part referenced as "cid:<contentId>"
};

struct TMensagemEmail
{
    QStringList para;
    QString assunto;
    QString corpo;
    bool html = true;      // UTF-8 either way
    QList<TAnexoEmail> anexos;
};

class TEmailSmtp
{
public:
    explicit TEmailSmtp(TContaSmtp conta);

    // Raises EEmailError after the last attempt fails; an empty recipient list or a
    // blank server raises it before connecting.
    void Enviar(const TMensagemEmail& mensagem);

private:
    TContaSmtp m_conta;
};

} // namespace platform
