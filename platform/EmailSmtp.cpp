/*
 * Builds one MIME message and hands it to an SMTP server through libcurl. Enviar checks the
 * account and the addresses before it touches the network, then prepares the headers, lets
 * MontarCorpo build the part tree, sets the options and repeats the transfer until it succeeds,
 * fails for good or runs out of attempts. The handle, the lists and the tree sit in one Curl
 * object that frees them on every way out. The options must be set after the headers and the tree
 * exist, since they receive pointers to them.
 */
#include "platform/EmailSmtp.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QLocale>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

namespace {

void EnsureCurlGlobalInit()
{
    // curl_global_init is not thread-safe; a message may be sent from any thread.
    static std::once_flag once;
    // The first caller runs the set-up and others arriving meanwhile wait for it to end, so no
    // handle is created half way through.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The pause between two attempts: long enough for a busy server to recover, short
// enough not to hold the operator.
constexpr std::chrono::milliseconds kPausaEntreTentativas{500};

// Header values come from the caller: a line break would start a header of its own.
QString SemQuebras(const QString& text)
{
    QString out = text;
    // Each character is replaced by itself, so a CR LF pair becomes two spaces.
    out.replace(u'\r', u' ').replace(u'\n', u' ');
    return out;
}

// A narrow check, not the full address grammar: it needs an "@" and refuses the characters that
// would end the angle brackets of the envelope or split the "To" list. The caller trims first, as
// a space anywhere fails.
bool EnderecoValido(const QString& address)
{
    if (address.isEmpty() || !address.contains(u'@'))
        return false;
    for (const QChar c : address)
        if (c.isSpace() || c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u',' || c == u'"')
            return false;
    return true;
}

// RFC 2047 encoded words of at most 75 characters each, cut only between characters.
QByteArray PalavrasCodificadas(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    constexpr qsizetype kBytesPorPalavra = 45; // 60 base64 characters + 12 of framing
    QByteArray out;
    qsizetype start = 0;
    while (start < utf8.size()) {
        // With 44 ASCII bytes followed by a two-byte character, end starts at 45, on the
        // continuation byte, and backs off to 44; the next word then begins with the whole
        // character. A character has at most 4 bytes, so each word still advances.
        qsizetype end = std::min(start + kBytesPorPalavra, utf8.size());
        // Never split a multi-byte character: back off over continuation bytes.
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        // A line break followed by a space continues the same header, and readers drop that white
        // space between neighbouring encoded words, so the text joins up again.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray DataRfc5322(const QDateTime& when)
{
    // Day and month names must be English in a mail date, whatever the language of the machine.
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc() / 60;
    // The sign is printed apart, because dividing a negative offset would put a minus in both
    // halves: -210 minutes gives 3 and 30, written "-0330".
    const int magnitude = std::abs(offset);
    return c.toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + QStringLiteral(" %1%2%3")
                 .arg(QLatin1Char(offset < 0 ? '-' : '+'))
                 .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                 .arg(magnitude % 60, 2, 10, QLatin1Char('0'))
                 .toLatin1();
}

// True when the text can stand between double quotes as it is; quotes and backslashes are excluded
// because they would need escaping there.
bool SoAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'"' || c == u'\\')
            return false;
    return true;
}

// Content-Disposition of a part, the file name in RFC 2231 form when not plain ASCII.
QByteArray Disposicao(const char* kind, const QString& nome)
{
    QByteArray out(kind);
    const QString name = SemQuebras(nome).trimmed();
    // Without a name only the kind is written, so the part still counts as inline or attachment.
    if (name.isEmpty())
        return out;
    if (SoAscii(name))
        return out + "; filename=\"" + name.toLatin1() + "\"";
    // Percent encoding works on the UTF-8 bytes: "nota é.xml" becomes "nota%20%C3%A9.xml".
    return out + "; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

// Line ends as SMTP wants them, so the encoders see hard breaks, not stray bytes.
QByteArray ComCrLf(const QString& text)
{
    QString normalised = text;
    // Pairs are reduced before lone CRs; the other way round, each CR LF would turn into two line
    // breaks. "a\r\nb\rc" becomes three lines, and the last step gives them all CR LF.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return normalised.toUtf8().replace("\n", "\r\n");
}

// Owns everything libcurl needs for one message. Pass it by reference: a copy would free the same
// pointers twice.
struct Curl
{
    CURL* handle = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    ~Curl()
    {
        // The free functions for the tree and the lists accept null, so a partly filled object can
        // be destroyed; the handle goes last.
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        curl_slist_free_all(recipients);
        if (handle)
            curl_easy_cleanup(handle);
    }
};

// libcurl copies each string, so temporaries may be passed in. The caller takes over the returned
// list and must free it or give it away.
curl_slist* Lista(std::initializer_list<QByteArray> lines)
{
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines)
        list = curl_slist_append(list, line.constData());
    return list;
}

void AdicionarParte(curl_mime* mime, const TAnexoEmail& anexo, bool inline_)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    // The bytes are copied into the part, with an explicit size so that zero bytes in the content
    // do not cut it short.
    curl_mime_data(part, anexo.conteudo.constData(), static_cast<size_t>(anexo.conteudo.size()));
    const QString tipo = SemQuebras(anexo.tipo).trimmed();
    curl_mime_type(part, tipo.isEmpty() ? "application/octet-stream" : tipo.toUtf8().constData());
    // Base64 lets binary content through a protocol built on text lines.
    curl_mime_encoder(part, "base64");
    QByteArray disposition = "Content-Disposition: " + Disposicao(inline_ ? "inline" : "attachment", anexo.nome);
    if (inline_) {
        const QByteArray id = SemQuebras(anexo.contentId).trimmed().toUtf8();
        // The final 1 hands the header list to the part, which frees it; it must not be freed here
        // as well.
        curl_mime_headers(part, Lista({disposition, "Content-ID: <" + id + ">"}), 1);
    } else {
        curl_mime_headers(part, Lista({disposition}), 1);
    }
}

void AdicionarCorpo(curl_mime* mime, const TMensagemEmail& mensagem)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    // A local buffer is enough, since curl_mime_data keeps its own copy.
    const QByteArray corpo = ComCrLf(mensagem.corpo);
    curl_mime_data(part, corpo.constData(), static_cast<size_t>(corpo.size()));
    curl_mime_type(part, mensagem.html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    // Keeps accented text within 7-bit characters and breaks long lines softly, which the reader's
    // program undoes.
    curl_mime_encoder(part, "quoted-printable");
}

// The body of the message: multipart/mixed with the text first, the text and its
// inline parts wrapped in multipart/related so "cid:" references resolve.
void MontarCorpo(Curl& curl, const TMensagemEmail& mensagem)
{
    curl.mime = curl_mime_init(curl.handle);
    bool temInline = false;
    // A content id made only of blanks counts as none. The two loops that add parts use the same
    // trimmed test, so each attachment is placed exactly once, as inline or as ordinary.
    for (const TAnexoEmail& anexo : mensagem.anexos)
        temInline = temInline || !anexo.contentId.trimmed().isEmpty();
    if (temInline) {
        curl_mime* related = curl_mime_init(curl.handle);
        AdicionarCorpo(related, mensagem);
        for (const TAnexoEmail& anexo : mensagem.anexos)
            if (!anexo.contentId.trimmed().isEmpty())
                AdicionarParte(related, anexo, true);
        // Added to the outer tree before the ordinary attachments, so the text and its images come
        // first. Once attached, the inner tree is freed along with curl.mime.
        curl_mimepart* part = curl_mime_addpart(curl.mime);
        curl_mime_subparts(part, related); // the part owns it from here
        curl_mime_type(part, mensagem.html ? "multipart/related; type=\"text/html\""
                                           : "multipart/related; type=\"text/plain\"");
    } else {
        AdicionarCorpo(curl.mime, mensagem);
    }
    // Runs in both cases: ordinary attachments always hang from the outer tree, after the body.
    for (const TAnexoEmail& anexo : mensagem.anexos)
        if (anexo.contentId.trimmed().isEmpty())
            AdicionarParte(curl.mime, anexo, false);
}

} // namespace

TEmailSmtp::TEmailSmtp(TContaSmtp conta) : m_conta(std::move(conta)) {}

void TEmailSmtp::Enviar(const TMensagemEmail& mensagem)
{
    const QString servidor = m_conta.servidor.trimmed();
    if (servidor.isEmpty())
        throw EEmailError(QStringLiteral("Servidor de e-mail não informado."));
    if (m_conta.porta <= 0 || m_conta.porta > 65535)
        throw EEmailError(QStringLiteral("Porta do servidor de e-mail %1 inválida: %2").arg(servidor).arg(m_conta.porta));
    // Blank entries are dropped silently, but one malformed address among the rest refuses the
    // whole message before anything is sent.
    QStringList para;
    for (const QString& endereco : mensagem.para)
        if (!endereco.trimmed().isEmpty())
            para << endereco.trimmed();
    if (para.isEmpty())
        throw EEmailError(QStringLiteral("Nenhum destinatário informado para o e-mail."));
    for (const QString& endereco : para)
        if (!EnderecoValido(endereco))
            throw EEmailError(QStringLiteral("Endereço de e-mail inválido: %1").arg(SemQuebras(endereco)));
    // The login doubles as the sender, so a user name without "@" is refused. An empty one is
    // accepted and means no login and no sender.
    const QString remetente = m_conta.usuario.trimmed();
    if (!remetente.isEmpty() && !EnderecoValido(remetente))
        throw EEmailError(QStringLiteral("Endereço do remetente do e-mail inválido: %1").arg(SemQuebras(remetente)));

    EnsureCurlGlobalInit();
    // From here on any throw or return releases the handle, the lists and the tree.
    Curl curl;
    curl.handle = curl_easy_init();
    if (!curl.handle)
        throw EEmailError(QStringLiteral("Não foi possível preparar o envio de e-mail pelo servidor %1.").arg(servidor));

    // A bracketed host for an IPv6 address.
    const QString host = servidor.contains(u':') && !servidor.startsWith(u'[') ? u'[' + servidor + u']' : servidor;
    const QByteArray url =
        QStringLiteral("%1://%2:%3").arg(m_conta.ssl ? u"smtps" : u"smtp", host).arg(m_conta.porta).toUtf8();
    // Used only to complete the Message-ID; without a sender the server's name takes the place of
    // the domain.
    const QString dominio = remetente.contains(u'@') ? remetente.section(u'@', -1) : servidor;

    QByteArray para5322;
    for (const QString& endereco : para) {
        para5322 += (para5322.isEmpty() ? "" : ", ") + endereco.toUtf8();
        // The envelope decides who receives the message, while "To" is only what the reader sees;
        // both are filled from the same list so they agree.
        curl.recipients = curl_slist_append(curl.recipients, ("<" + endereco.toUtf8() + ">").constData());
    }
    curl.headers = Lista({
        "Date: " + DataRfc5322(QDateTime::currentDateTime()),
        "From: " + (remetente.isEmpty() ? QByteArray("undisclosed-sender:;") : remetente.toUtf8()),
        "To: " + para5322,
        "Subject: " + PalavrasCodificadas(SemQuebras(mensagem.assunto)),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + dominio.toUtf8() + ">",
        "MIME-Version: 1.0",
    });
    MontarCorpo(curl, mensagem);

    // With no sender this becomes "<>", the empty return path of SMTP, for which no delivery
    // failure notice is sent back.
    const QByteArray from = "<" + remetente.toUtf8() + ">";
    const QByteArray usuario = m_conta.usuario.trimmed().toUtf8();
    // A separate byte copy, so it can be overwritten with zeros once the attempts are over;
    // libcurl copies the string when the option is set.
    QByteArray senha = m_conta.senha.toUtf8();
    // Zero or less falls back to 30 seconds. It has to be a long, because curl_easy_setopt takes
    // variable arguments and reads that type for numbers.
    const long tempoLimite = m_conta.tempoLimiteSegundos > 0 ? m_conta.tempoLimiteSegundos : 30;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.handle;
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    // For the two lists and the tree libcurl keeps only the pointers, so they must stay alive and
    // unchanged until the last attempt ends.
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, curl.recipients);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, curl.headers);
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, curl.mime);
    if (!usuario.isEmpty()) { // no login asked of an open relay
        curl_easy_setopt(handle, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, senha.constData());
    }
    // With CURLUSESSL_ALL the transfer fails when the server offers no STARTTLS, instead of going
    // on in clear text. It is skipped with ssl, where the connection is encrypted from the start.
    if (m_conta.tls && !m_conta.ssl)
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // Both checks go together: the first covers the certificate's chain, the second the host name
    // in it. Otherwise libcurl's defaults keep them on.
    if (!m_conta.verificarCertificado) {
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, tempoLimite);
    // The limit covers one attempt, not the whole call: three attempts of 30 seconds with two
    // half-second pauses can hold the caller for about 91 seconds.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, tempoLimite);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L); // time-outs without signals: safe on any thread
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L); // every attempt starts clean
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

    // Zero or a negative setting still makes one attempt.
    const int tentativas = std::max(1, m_conta.tentativas);
    int feitas = 0;
    CURLcode rc = CURLE_OK;
    QString motivo;
    while (feitas < tentativas) {
        // Cleared so that an attempt leaving no detail falls back to the general text for rc, not
        // to the previous attempt's text.
        errorText[0] = '\0';
        rc = curl_easy_perform(handle);
        // Counted before the result is looked at, so the final message gives the attempts really
        // made, 1 when the first failure is definitive.
        ++feitas;
        if (rc == CURLE_OK) {
            senha.fill('\0');
            return;
        }
        motivo = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)).trimmed();
        // Stays 0 when the server never answered. A code already in the text is not repeated:
        // "RCPT failed: 550" gets no suffix for 550.
        long resposta = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &resposta);
        if (resposta > 0 && !motivo.contains(QString::number(resposta)))
            motivo += QStringLiteral(" (resposta do servidor: %1)").arg(resposta);
        // A refused login, a certificate that does not check out or a server without
        // TLS will not change in half a second; trying again could lock the account.
        const bool definitivo = rc == CURLE_LOGIN_DENIED || rc == CURLE_PEER_FAILED_VERIFICATION
                                || rc == CURLE_USE_SSL_FAILED || rc == CURLE_URL_MALFORMAT
                                || rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_SSL_CACERT_BADFILE;
        if (definitivo)
            break;
        // No pause after the last attempt, as nothing follows it.
        if (feitas < tentativas)
            std::this_thread::sleep_for(kPausaEntreTentativas);
    }
    senha.fill('\0');
    // libcurl's text may quote what the server said, so the password is masked before the text
    // leaves in the exception. The test is needed because an empty search text would match between
    // all characters.
    if (!m_conta.senha.isEmpty())
        motivo.replace(m_conta.senha, QStringLiteral("***"));
    // The reason is filled in last, so a "%1" inside it is not taken for a placeholder.
    throw EEmailError(QStringLiteral("Não foi possível enviar o e-mail pelo servidor %1:%2 (%3 tentativa(s)): %4")
                          .arg(servidor)
                          .arg(m_conta.porta)
                          .arg(feitas)
                          .arg(motivo));
}

} // namespace platform
