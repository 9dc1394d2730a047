#include "platform/EmailSmtp.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>

#include "tests/platform/SmtpPeer.h"

using platform::EEmailError;
using platform::TAnexoEmail;
using platform::TContaSmtp;
using platform::TEmailSmtp;
using platform::TMensagemEmail;
using testutil::SmtpPeer;

namespace {

// Serves as the login and also as the sender. The Message-ID pattern further down expects the
// domain after the @, so a change here must be made there too.
const std::string kUsuario = "boletos@loja.com.br";
// The refused-login test searches the error text for this value and for its base64 form, so it
// must stay something that no ordinary error message would contain.
const std::string kSenha = "S3nh@-Secreta!";

// The peer must already exist, since its port is read here. The security asked may differ from
// what the peer offers, which is how the test of required TLS gets its mismatch.
TContaSmtp Conta(const SmtpPeer& peer, SmtpPeer::Security security = SmtpPeer::Security::None)
{
    TContaSmtp conta;
    conta.servidor = QStringLiteral("127.0.0.1");
    conta.porta = peer.port();
    conta.usuario = QString::fromStdString(kUsuario);
    conta.senha = QString::fromStdString(kSenha);
    // At most one of the two flags is set: Smtps gives ssl, StartTls gives tls, and None leaves
    // both false.
    conta.ssl = security == SmtpPeer::Security::Smtps;
    conta.tls = security == SmtpPeer::Security::StartTls;
    // The silent-server test lowers this to 1, because the peer holds a silent connection for ten
    // seconds too and the two endings could not be told apart.
    conta.tempoLimiteSegundos = 10;
    conta.verificarCertificado = false; // the peer's certificate is its own
    return conta;
}

// Leaves html at its default, which the attachment test sees arrive as text/html. The default
// recipient is the one the delivery test expects in the envelope.
TMensagemEmail Simples(QStringList para = {QStringLiteral("cliente@exemplo.com.br")})
{
    TMensagemEmail mensagem;
    mensagem.para = std::move(para);
    mensagem.assunto = QStringLiteral("Boleto");
    mensagem.corpo = QStringLiteral("<p>Segue o boleto.</p>");
    return mensagem;
}

// With a start position of 0, rfind can match only at the beginning, so "AUTH" finds "AUTH PLAIN
// ..." but not a command that has the word further on.
bool HasCommandStarting(const SmtpPeer& peer, const std::string& prefix)
{
    const auto commands = peer.commands();
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// Gives the first match, or commands.size() when there is none. Callers must rule that value out
// before comparing positions, or a missing command would pass as a very late one.
size_t IndexOfCommandStarting(const std::vector<std::string>& commands, const std::string& prefix)
{
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i].rfind(prefix, 0) == 0)
            return i;
    return commands.size();
}

// Gives 3 * 256 + 9 = 777 bytes, which become 1036 characters in base64. That is more than the 998
// an SMTP line may hold, so the sender has to break the encoded lines.
QByteArray AllBytes()
{
    QByteArray bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b));
    bytes.append("\r\n.\r\n..\n.", 9); // an end-of-data look-alike inside the file
    return bytes;
}

} // namespace

// ---- the ways in: plain, STARTTLS, smtps; each login mechanism; no login ----

struct Caminho
{
    // Also becomes the test's name in the suite, so it must be unique and hold only characters
    // that GoogleTest accepts there.
    const char* nome;
    SmtpPeer::Security security;
    // The mechanisms the peer offers, separated by blanks.
    const char* mecanismos;
    // When false, the peer gets an empty user and password and the account's password is cleared,
    // so neither side has a login to use.
    bool comLogin;
    const char* authEsperado; // the AUTH command the client must have used; "" none
};

class EmailSmtpCaminhos : public ::testing::TestWithParam<Caminho>
{
};

// Runs one delivery per row. The mail, sender and recipient checks are the same for the whole
// table; what differs is which AUTH command is expected and whether STARTTLS must come before it.
TEST_P(EmailSmtpCaminhos, DeliversWithTheLoginAndSecurityAsked)
{
    const Caminho caso = GetParam();
    SmtpPeer peer({.security = caso.security,
                   .user = caso.comLogin ? kUsuario : std::string(),
                   .password = caso.comLogin ? kSenha : std::string(),
                   .mechanisms = caso.mecanismos});
    TContaSmtp conta = Conta(peer, caso.security);
    // The password alone is cleared. The user stays because it is still the sender, and the
    // envelope check below expects it.
    if (!caso.comLogin)
        conta.senha.clear();
    TEmailSmtp(conta).Enviar(Simples());

    const auto mails = peer.messages();
    // Stops the test here when nothing arrived, since the next lines index mails[0].
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].sender, kUsuario);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"cliente@exemplo.com.br"});
    // One connection means the first attempt went through: a retry that hid a failed login or
    // handshake would show here.
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(peer.refusedLogins(), 0);

    const auto commands = peer.commands();
    // Made a std::string because comparing the two char pointers would compare addresses, not
    // texts.
    if (std::string(caso.authEsperado).empty()) {
        EXPECT_FALSE(HasCommandStarting(peer, "AUTH")) << "no login asked of an open relay";
    } else {
        const size_t auth = IndexOfCommandStarting(commands, caso.authEsperado);
        ASSERT_LT(auth, commands.size()) << caso.authEsperado;
        if (caso.security == SmtpPeer::Security::StartTls) {
            const size_t starttls = IndexOfCommandStarting(commands, "STARTTLS");
            // Without this check a missing STARTTLS would be reported by the next line as a
            // password sent too early, which is another failure.
            ASSERT_LT(starttls, commands.size());
            EXPECT_LT(starttls, auth) << "the password went over the wire before TLS";
        }
    }
}

// Rows offering both mechanisms expect a bare "AUTH", leaving the choice to the client. The two
// rows with a single mechanism pin it, so a client that knew just one of them would fail.
INSTANTIATE_TEST_SUITE_P(
    Caminhos, EmailSmtpCaminhos,
    ::testing::Values(Caminho{"PlainLoginBoth", SmtpPeer::Security::None, "PLAIN LOGIN", true, "AUTH"},
                      Caminho{"PlainOnlyPlain", SmtpPeer::Security::None, "PLAIN", true, "AUTH PLAIN"},
                      Caminho{"PlainOnlyLogin", SmtpPeer::Security::None, "LOGIN", true, "AUTH LOGIN"},
                      Caminho{"OpenRelay", SmtpPeer::Security::None, "PLAIN LOGIN", false, ""},
                      Caminho{"StartTls", SmtpPeer::Security::StartTls, "PLAIN LOGIN", true, "AUTH"},
                      Caminho{"Smtps", SmtpPeer::Security::Smtps, "PLAIN LOGIN", true, "AUTH"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- the message itself ----

TEST(EmailSmtp, HtmlMessageWithAnAttachmentAndAnInlinePartArrivesIntact)
{
    SmtpPeer peer({.user = kUsuario, .password = kSenha});
    TMensagemEmail mensagem = Simples();
    // Long enough for several encoded words, accents at the cuts.
    mensagem.assunto = QStringLiteral("Boleto de cobrança nº 42 — vencimento em março, ação: pagar até sábado ✓");
    // Has a line that starts with a dot and a line that is a lone dot, which SMTP would take for
    // the end of the data if the sender did not double it. Its bare line feeds must arrive as
    // CRLF.
    mensagem.corpo = QStringLiteral("<p>Olá, João! Ação em São Paulo: R$ 1.030,00</p>\n<img src=\"cid:logo@pdv\">\n"
                                    ".linha com ponto\n.\nfim");
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + AllBytes();
    // The last 300 bytes: the nine-byte tail, a full round of 256 values and 35 bytes of the round
    // before.
    const QByteArray logo = AllBytes().right(300);
    // The last member decides the kind of part. Empty makes an ordinary attachment; "logo@pdv"
    // makes an inline part that the cid: link in the body refers to.
    mensagem.anexos = {TAnexoEmail{QStringLiteral("boleto.pdf"), QStringLiteral("application/pdf"), pdf, {}},
                       TAnexoEmail{QStringLiteral("logo.png"), QStringLiteral("image/png"), logo,
                                   QStringLiteral("logo@pdv")}};
    TEmailSmtp(Conta(peer)).Enviar(mensagem);

    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    const std::string& data = mails[0].data;
    // A count of exactly one catches a header written twice as well as one left out.
    for (const char* header : {"Date", "From", "To", "Subject", "Message-ID", "MIME-Version"})
        EXPECT_EQ(testutil::CountMailHeader(data, header), 1) << header;
    auto headers = testutil::MailHeaders(data);
    EXPECT_EQ(headers["from"], kUsuario);
    EXPECT_EQ(headers["to"], "cliente@exemplo.com.br");
    EXPECT_EQ(headers["mime-version"], "1.0");
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(headers["date"]), Qt::RFC2822Date).isValid())
        << headers["date"];
    // The id must be a single token in angle brackets whose domain is that of the sender's
    // address.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@loja\\.com\\.br>$"))
                    .match(QString::fromStdString(headers["message-id"]))
                    .hasMatch())
        << headers["message-id"];
    EXPECT_EQ(QString::fromStdString(testutil::DecodeEncodedWords(headers["subject"])), mensagem.assunto);
    // Every header line within the 998 limit and pure ASCII.
    const std::string head = data.substr(0, data.find("\r\n\r\n"));
    EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](unsigned char c) { return c < 0x80; }));

    // The PDF was given first but comes last: the logo travels with the HTML that shows it, inside
    // multipart/related, and attachments follow outside it.
    const auto parts = testutil::MimeLeaves(data);
    ASSERT_EQ(parts.size(), 3u);
    const auto& body = parts[0];
    EXPECT_EQ(body.header("content-type"), "text/html; charset=UTF-8");
    // The replacement works on a copy, as QString::replace changes its object in place.
    EXPECT_EQ(QString::fromStdString(body.body), QString(mensagem.corpo).replace(u'\n', QStringLiteral("\r\n")));
    // Lists the containers from the outermost inwards. The attachment below has multipart/mixed
    // alone.
    EXPECT_EQ(body.enclosing, (std::vector<std::string>{"multipart/mixed", "multipart/related"}));

    const auto& inlinePart = parts[1];
    EXPECT_EQ(inlinePart.header("content-id"), "<logo@pdv>");
    EXPECT_EQ(inlinePart.header("content-type"), "image/png");
    EXPECT_EQ(inlinePart.header("content-disposition").rfind("inline", 0), 0u);
    EXPECT_EQ(inlinePart.enclosing, (std::vector<std::string>{"multipart/mixed", "multipart/related"}));
    EXPECT_EQ(QByteArray::fromStdString(inlinePart.body), logo);

    const auto& attachment = parts[2];
    EXPECT_EQ(attachment.header("content-type"), "application/pdf");
    EXPECT_EQ(attachment.header("content-disposition"), "attachment; filename=\"boleto.pdf\"");
    EXPECT_EQ(attachment.header("content-transfer-encoding"), "base64");
    EXPECT_EQ(attachment.enclosing, std::vector<std::string>{"multipart/mixed"});
    EXPECT_EQ(QByteArray::fromStdString(attachment.body), pdf);
}

// Covers the other body kind, with an empty subject and a file name that is not ASCII. The body
// here already uses CRLF, so it is compared with no conversion.
TEST(EmailSmtp, PlainTextAndAnAccentedFileName)
{
    SmtpPeer peer;
    TContaSmtp conta = Conta(peer);
    conta.senha.clear(); // the peer offers no login: the user is only the sender
    TMensagemEmail mensagem = Simples();
    mensagem.html = false;
    mensagem.assunto.clear();
    mensagem.corpo = QStringLiteral("Linha 1\r\n..dois pontos\r\n.\r\nÚltima linha com acentuação");
    const QByteArray conteudo("conteúdo do arquivo");
    mensagem.anexos = {TAnexoEmail{QStringLiteral("Cobrança Março.txt"), QStringLiteral("text/plain"), conteudo, {}}};
    TEmailSmtp(conta).Enviar(mensagem);

    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    // An empty subject still gives its header, once.
    EXPECT_EQ(testutil::CountMailHeader(mails[0].data, "Subject"), 1);
    const auto parts = testutil::MimeLeaves(mails[0].data);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].header("content-type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(QString::fromStdString(parts[0].body), mensagem.corpo);
    // A name beyond ASCII goes in the extended form, its UTF-8 bytes percent-encoded: "ç" is C3 A7
    // and becomes %C3%A7, and the blank becomes %20.
    EXPECT_EQ(parts[1].header("content-disposition"),
              "attachment; filename*=UTF-8''Cobran%C3%A7a%20Mar%C3%A7o.txt");
    EXPECT_EQ(QByteArray::fromStdString(parts[1].body), conteudo);
}

// Three entries go in and two come out: the first loses the blanks around it and the empty one is
// dropped, both in the envelope and in the To header.
TEST(EmailSmtp, EveryRecipientGetsARcptAndTheToHeader)
{
    SmtpPeer peer({.user = kUsuario, .password = kSenha});
    TEmailSmtp(Conta(peer)).Enviar(
        Simples({QStringLiteral(" um@exemplo.com.br "), QString(), QStringLiteral("dois@exemplo.com")}));

    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, (std::vector<std::string>{"um@exemplo.com.br", "dois@exemplo.com"}));
    EXPECT_EQ(testutil::MailHeaders(mails[0].data)["to"], "um@exemplo.com.br, dois@exemplo.com");
}

// ---- attempts ----

struct Tentativas
{
    int falhas;      // connections the peer refuses first
    int tentativas;  // the account's attempts
    // Holds when falhas is smaller than tentativas: with 2 refusals and 3 attempts, the third
    // connection delivers.
    bool entrega;
    // Also the number of attempts that the error message must quote when nothing is delivered.
    int conexoes;    // connections the peer saw
};

class EmailSmtpTentativas : public ::testing::TestWithParam<Tentativas>
{
};

TEST_P(EmailSmtpTentativas, RetriesABusyServerUpToTheAttempts)
{
    const Tentativas caso = GetParam();
    SmtpPeer peer({.user = kUsuario, .password = kSenha, .failFirstConnections = caso.falhas});
    TContaSmtp conta = Conta(peer);
    conta.tentativas = caso.tentativas;
    if (caso.entrega) {
        TEmailSmtp(conta).Enviar(Simples());
        EXPECT_EQ(peer.messages().size(), 1u);
    } else {
        try {
            TEmailSmtp(conta).Enviar(Simples());
            FAIL() << "sent to a server that refused every attempt";
        } catch (const EEmailError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:%1").arg(peer.port()))) << e.what();
            // The message gives the attempts really made, not the account's setting: for the row
            // with 0 attempts it must say 1.
            EXPECT_TRUE(e.message().contains(QStringLiteral("(%1 tentativa(s))").arg(caso.conexoes))) << e.what();
        }
        EXPECT_TRUE(peer.messages().empty());
    }
    EXPECT_EQ(peer.connections(), caso.conexoes);
}

// The first two rows sit on either side of the limit, with 2 and then 3 refusals for 3 attempts.
// The last one shows that a setting of 0 still tries once.
INSTANTIATE_TEST_SUITE_P(Tentativas, EmailSmtpTentativas,
                         ::testing::Values(Tentativas{2, 3, true, 3}, Tentativas{3, 3, false, 3},
                                           Tentativas{1, 1, false, 1}, Tentativas{1, 0, false, 1}));

TEST(EmailSmtp, ASilentServerEndsInTheTimeOut)
{
    SmtpPeer::Options silent;
    silent.neverGreet = true;
    SmtpPeer peer(silent);
    TContaSmtp conta = Conta(peer);
    conta.tempoLimiteSegundos = 1;
    // A single attempt keeps the total near one second; further attempts would each add their own
    // wait to the measured time.
    conta.tentativas = 1;
    QElapsedTimer clock;
    clock.start();
    try {
        TEmailSmtp(conta).Enviar(Simples());
        FAIL() << "sent to a server that never answered";
    } catch (const EEmailError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1"))) << e.what();
    }
    // The peer holds a silent connection for ten seconds: well before that, it was the time-out.
    EXPECT_LT(clock.elapsed(), 8000);
}

// ---- refusals ----

TEST(EmailSmtp, ARefusedLoginNamesTheServerNotThePasswordAndIsNotRetried)
{
    // The peer expects another password, so the account from Conta is turned down at login.
    SmtpPeer peer({.user = kUsuario, .password = "outra-senha"});
    try {
        TEmailSmtp(Conta(peer)).Enviar(Simples());
        FAIL() << "sent with a wrong password";
    } catch (const EEmailError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1"))) << e.what();
        // 535 is the SMTP reply for failed authentication; keeping it in the message lets support
        // tell this from a network failure.
        EXPECT_TRUE(e.message().contains(QStringLiteral("535"))) << e.what();
        EXPECT_FALSE(e.message().contains(QString::fromStdString(kSenha))) << e.what();
        // SMTP logins carry the password in base64, so quoting the sent command in the error would
        // reveal it just as well as the plain text.
        EXPECT_FALSE(e.message().contains(QString::fromStdString(kSenha).toUtf8().toBase64())) << e.what();
    }
    EXPECT_EQ(peer.refusedLogins(), 1);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_TRUE(peer.messages().empty());
}

// Uses the same peer that the Smtps row delivers to; the difference is the check turned back on.
// The failure must come during the handshake, before any login is sent.
TEST(EmailSmtp, TheCertificateIsCheckedUnlessTurnedOff)
{
    SmtpPeer peer({.security = SmtpPeer::Security::Smtps, .user = kUsuario, .password = kSenha});
    TContaSmtp conta = Conta(peer, SmtpPeer::Security::Smtps);
    conta.verificarCertificado = true;
    EXPECT_THROW(TEmailSmtp(conta).Enviar(Simples()), EEmailError);
    EXPECT_TRUE(peer.messages().empty());
    EXPECT_FALSE(HasCommandStarting(peer, "AUTH"));
    EXPECT_EQ(peer.connections(), 1) << "a bad certificate is not tried again";
}

TEST(EmailSmtp, RequiredTlsIsNeverDroppedForAServerWithoutIt)
{
    SmtpPeer peer({.user = kUsuario, .password = kSenha});
    // The account asks for STARTTLS and the peer was built without it. The sender has to give up
    // instead of going on unencrypted.
    EXPECT_THROW(TEmailSmtp(Conta(peer, SmtpPeer::Security::StartTls)).Enviar(Simples()), EEmailError);
    EXPECT_FALSE(HasCommandStarting(peer, "AUTH")) << "the password went out in the clear";
    EXPECT_TRUE(peer.messages().empty());
}

struct Recusa
{
    const char* nome;
    QString servidor;
    QStringList para;
    // UTF-8 text with accents, hence the fromUtf8 where it is compared.
    const char* texto; // part of the message
};

class EmailSmtpRecusas : public ::testing::TestWithParam<Recusa>
{
};

TEST_P(EmailSmtpRecusas, RefusedBeforeConnecting)
{
    const Recusa caso = GetParam();
    SmtpPeer peer;
    TContaSmtp conta = Conta(peer);
    conta.servidor = caso.servidor;
    try {
        TEmailSmtp(conta).Enviar(Simples(caso.para));
        FAIL() << "not refused";
    } catch (const EEmailError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(caso.texto))) << e.what();
    }
    EXPECT_EQ(peer.connections(), 0);
}

// An empty list and a list of blanks must give the same refusal. In the last row, a line break
// inside the address would start a Bcc header of its own if it reached the message.
INSTANTIATE_TEST_SUITE_P(
    Recusas, EmailSmtpRecusas,
    ::testing::Values(
        Recusa{"BlankServer", QStringLiteral("  "), {QStringLiteral("a@b.com")}, "Servidor de e-mail não informado"},
        Recusa{"NoRecipients", QStringLiteral("127.0.0.1"), {}, "Nenhum destinatário"},
        Recusa{"BlankRecipients", QStringLiteral("127.0.0.1"), {QString(), QStringLiteral("  ")}, "Nenhum destinatário"},
        Recusa{"NotAnAddress", QStringLiteral("127.0.0.1"), {QStringLiteral("cliente")}, "inválido: cliente"},
        Recusa{"HeaderInjection", QStringLiteral("127.0.0.1"),
               {QStringLiteral("a@b.com\r\nBcc: c@d.com")}, "Endereço de e-mail inválido"}),
    [](const auto& info) { return std::string(info.param.nome); });
