/*
 * Plays an SMTP server on a loopback port for tests of a mail client, and takes the received
 * messages apart again. The constructor opens the port and starts one thread; Serve accepts
 * connections there one after another and Handle runs the dialogue through a Session, which hides
 * whether the bytes travel in clear or over TLS. Finished mails and command lines go into lists
 * guarded by m_lock, which the test thread reads as copies. The second half has no part in the
 * dialogue: MailHeaders, CountMailHeader, MimeLeaves and DecodeEncodedWords work on message text
 * alone, the first three by way of SplitEntity.
 */
#include "tests/platform/SmtpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>

namespace testutil {

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char matters: std::tolower has no defined result for a negative char,
    // which a UTF-8 byte may be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// Bytes outside the Base64 alphabet are skipped by Qt, so a MIME body can be passed with its line
// breaks. The result keeps embedded zero bytes, which AUTH PLAIN relies on.
std::string FromBase64(const std::string& text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

// The address between angle brackets after "MAIL FROM:" / "RCPT TO:".
std::string Address(const std::string& argument)
{
    // Parameters after the bracket are dropped: "<a@b> SIZE=10" gives a@b. The null sender "<>"
    // gives an empty string, and an argument without brackets is taken whole.
    const auto open = argument.find('<');
    const auto close = argument.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return Trim(argument);
    return argument.substr(open + 1, close - open - 1);
}

} // namespace

// The server side of TLS: a self-signed certificate for 127.0.0.1 and its context.
struct SmtpPeer::Tls
{
    SSL_CTX* context = nullptr;

    Tls()
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        if (!key || !certificate)
            throw std::runtime_error("smtp peer: no key or certificate");
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // The subject serves as issuer and the key signs its own certificate, so a client accepts
        // it only if told to trust it or to skip the check.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX extensionContext;
        X509V3_set_ctx_nodb(&extensionContext);
        X509V3_set_ctx(&extensionContext, certificate, certificate, nullptr, nullptr, 0);
        if (X509_EXTENSION* san =
                X509V3_EXT_conf_nid(nullptr, &extensionContext, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(certificate, san, -1);
            X509_EXTENSION_free(san);
        }
        X509_sign(certificate, key, EVP_sha256());

        context = SSL_CTX_new(TLS_server_method());
        const bool ok = context && SSL_CTX_use_certificate(context, certificate) == 1
                        && SSL_CTX_use_PrivateKey(context, key) == 1;
        // The context holds its own references to both, so these can be released whether or not it
        // was made.
        X509_free(certificate);
        EVP_PKEY_free(key);
        if (!ok)
            throw std::runtime_error("smtp peer: TLS context not made");
    }
    ~Tls() { SSL_CTX_free(context); }
};

// One client connection: line reading and writing over the socket or over TLS.
class SmtpPeer::Session
{
public:
    Session(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) {}
    // The socket stays open: SSL_free does not close a descriptor given by SSL_set_fd, and Serve
    // closes it once the session is gone. The order matters, since SSL_shutdown still writes to
    // it.
    ~Session()
    {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
    }

    bool tls() const { return m_ssl != nullptr; }

    bool StartTls(SSL_CTX* context)
    {
        m_ssl = SSL_new(context);
        SSL_set_fd(m_ssl, m_fd);
        // A failed handshake leaves m_ssl set, so the destructor still frees it. The error queue
        // is cleared because OpenSSL keeps it per thread and later connections run on the same
        // one.
        if (SSL_accept(m_ssl) != 1) {
            ERR_clear_error();
            return false;
        }
        m_buffer.clear(); // nothing sent before the handshake may be taken as sent inside it
        return true;
    }

    bool Send(const std::string& text)
    {
        const std::string line = text + "\r\n";
        if (m_ssl)
            return SSL_write(m_ssl, line.data(), static_cast<int>(line.size())) == static_cast<int>(line.size());
        return ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }

    // One line without its line end; false when the client went away or stayed silent.
    bool ReadLine(std::string& line)
    {
        // One read may bring several lines or part of one. What follows the line stays in m_buffer
        // for the next call, and a lone \n is accepted as a line end.
        for (;;) {
            const auto end = m_buffer.find('\n');
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_buffer.erase(0, end + 1);
                return true;
            }
            if (!Fill())
                return false;
        }
    }

private:
    bool Fill()
    {
        // Idle for at most ten seconds; a stopping peer stops waiting at once.
        bool ready = false;
        for (int wait = 0; wait < 200 && !ready; ++wait) {
            if (m_stop)
                return false;
            pollfd p{m_fd, POLLIN, 0};
            // SSL_pending comes first: bytes that TLS has already decrypted no longer show on the
            // socket, so poll alone could wait for data that is already here.
            ready = (m_ssl && SSL_pending(m_ssl) > 0) || ::poll(&p, 1, 50) > 0;
        }
        if (!ready)
            return false;
        char chunk[8192];
        const int n = m_ssl ? SSL_read(m_ssl, chunk, sizeof chunk)
                            : static_cast<int>(::recv(m_fd, chunk, sizeof chunk, 0));
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int m_fd;
    const std::atomic<bool>& m_stop;
    SSL* m_ssl = nullptr;
    std::string m_buffer;
};

SmtpPeer::SmtpPeer() : SmtpPeer(Options{}) {}

SmtpPeer::SmtpPeer(Options options) : m_options(std::move(options))
{
    // TLS writes to a client that has gone away must fail, not stop the test program.
    std::signal(SIGPIPE, SIG_IGN);
    if (m_options.security != Security::None)
        m_tls = std::make_unique<Tls>();
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // a free port
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 8) != 0)
        throw std::runtime_error("smtp peer: bind/listen failed");
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The thread starts last, since Serve uses the listening socket and the TLS context. The port
    // is already listening, so a client can connect as soon as the constructor returns.
    m_thread = std::thread([this] { Serve(); });
}

SmtpPeer::~SmtpPeer()
{
    // The loops in Serve and Fill look at m_stop about every 50 ms, so an idle wait ends soon. The
    // listening socket is closed only after the join, when the thread can no longer poll it.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

std::vector<SmtpPeer::Mail> SmtpPeer::messages() const
{
    std::lock_guard lock(m_lock);
    return m_messages;
}

std::vector<std::string> SmtpPeer::commands() const
{
    std::lock_guard lock(m_lock);
    return m_commands;
}

// Connections are served one at a time, so a second client waits in the listen queue until the
// first has finished or fallen silent.
void SmtpPeer::Serve()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        // Counting starts at 1: with failFirstConnections at 2, connections 1 and 2 get the 421
        // line and the third is served.
        const int number = ++m_connections;
        if (number <= m_options.failFirstConnections) {
            const std::string busy = "421 4.3.2 Service not available, try again later\r\n";
            ::send(client, busy.data(), busy.size(), MSG_NOSIGNAL);
        } else if (m_options.neverGreet) {
            // The client gets no greeting; its lines are read and dropped until it leaves, stays
            // silent for ten seconds or the peer stops.
            Session silent(client, m_stop);
            std::string ignored;
            while (silent.ReadLine(ignored)) {
            }
        } else {
            Handle(client);
        }
        ::close(client);
    }
}

// Runs one SMTP dialogue. The state is loggedIn, haveSender and the mail being built; a branch
// sends its reply and leaves the outcome in sent, and a failed reply ends the loop. Returning is
// enough to end the connection, since Session cleans up TLS and Serve closes the socket.
void SmtpPeer::Handle(int client)
{
    Session session(client, m_stop);
    if (m_options.security == Security::Smtps && !session.StartTls(m_tls->context))
        return;
    const bool needsLogin = !m_options.user.empty();
    bool loggedIn = false;
    bool haveSender = false;
    Mail mail;
    auto resetTransaction = [&] {
        haveSender = false;
        mail = Mail{};
    };
    auto checkLogin = [&](const std::string& user, const std::string& password) {
        if (user == m_options.user && password == m_options.password) {
            loggedIn = true;
            return session.Send("235 2.7.0 Authentication successful");
        }
        ++m_refusedLogins;
        return session.Send("535 5.7.8 Authentication credentials invalid");
    };
    auto readLine = [&](std::string& line) {
        if (!session.ReadLine(line))
            return false;
        // Logged before the reply is sent, so a test that has seen the reply also finds the
        // command. Answers to AUTH prompts pass through here too; the lines of a message body do
        // not, since DATA calls session.ReadLine directly.
        std::lock_guard lock(m_lock);
        m_commands.push_back(line);
        return true;
    };

    if (!session.Send("220 peer.local ESMTP test peer"))
        return;
    std::string line;
    while (readLine(line)) {
        const auto space = line.find(' ');
        const std::string verb = Lower(line.substr(0, space));
        const std::string argument = space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
        // True until the upgrade, and only in StartTls mode; while it holds, AUTH is neither
        // offered nor accepted and MAIL is refused.
        const bool tlsPending = m_options.security == Security::StartTls && !session.tls();
        bool sent = true;

        if (verb == "ehlo") {
            std::vector<std::string> lines{"peer.local greets " + argument};
            if (tlsPending)
                lines.push_back("STARTTLS");
            if (needsLogin && !tlsPending)
                lines.push_back("AUTH " + m_options.mechanisms);
            lines.push_back("8BITMIME");
            lines.push_back("SIZE 52428800");
            // A hyphen after the code means more lines follow, a space marks the last. SIZE is
            // pushed last in every mode, so it carries the space.
            for (size_t i = 0; i < lines.size() && sent; ++i)
                sent = session.Send((i + 1 < lines.size() ? "250-" : "250 ") + lines[i]);
        } else if (verb == "helo") {
            sent = session.Send("250 peer.local");
        } else if (verb == "starttls") {
            if (!tlsPending) {
                sent = session.Send("454 4.7.0 TLS not available");
            } else {
                if (!session.Send("220 2.0.0 Ready to start TLS") || !session.StartTls(m_tls->context))
                    return;
                loggedIn = false; // the client starts over with EHLO
                resetTransaction();
            }
        } else if (verb == "auth") {
            const auto mechanismEnd = argument.find(' ');
            const std::string mechanism = Lower(argument.substr(0, mechanismEnd));
            std::string initial = mechanismEnd == std::string::npos ? std::string() : Trim(argument.substr(mechanismEnd + 1));
            // The spaces around the list make the search match whole names: with "PLAIN LOGIN"
            // offered, "log" is not found.
            const std::string offered = " " + Lower(m_options.mechanisms) + " ";
            if (!needsLogin || tlsPending) {
                sent = session.Send("503 5.5.1 AUTH not available");
            } else if (loggedIn) {
                sent = session.Send("503 5.5.1 Already authenticated");
            } else if (offered.find(" " + mechanism + " ") == std::string::npos) {
                sent = session.Send("504 5.5.4 Unrecognized authentication type");
            } else if (mechanism == "plain") {
                // A lone = stands for an empty initial response; here it is handled like a missing
                // one and prompts for the answer.
                if (initial.empty() || initial == "=") {
                    if (!session.Send("334 ") || !readLine(initial))
                        return;
                }
                // authorisation identity \0 user \0 password
                const std::string decoded = FromBase64(initial);
                const auto first = decoded.find('\0');
                const auto second = first == std::string::npos ? first : decoded.find('\0', first + 1);
                // With fewer than two zero bytes the empty login is refused, because needsLogin
                // means m_options.user is not empty, and it counts as a refused login. With
                // \0ana\0x the zeros are at 0 and 4, giving ana and x.
                if (second == std::string::npos)
                    sent = checkLogin({}, {});
                else
                    sent = checkLogin(decoded.substr(first + 1, second - first - 1), decoded.substr(second + 1));
            } else if (mechanism == "login") {
                std::string user = initial;
                if (user.empty() && (!session.Send("334 VXNlcm5hbWU6") || !readLine(user)))
                    return;
                std::string password;
                if (!session.Send("334 UGFzc3dvcmQ6") || !readLine(password))
                    return;
                sent = checkLogin(FromBase64(user), FromBase64(password));
            } else {
                sent = session.Send("504 5.5.4 Unrecognized authentication type");
            }
        } else if (verb == "mail") {
            if (tlsPending)
                sent = session.Send("530 5.7.0 Must issue a STARTTLS command first");
            else if (needsLogin && !loggedIn)
                sent = session.Send("530 5.7.0 Authentication required");
            else if (!StartsWithNoCase(argument, "from:"))
                sent = session.Send("501 5.5.4 Syntax: MAIL FROM:<address>");
            else {
                resetTransaction();
                mail.sender = Address(argument.substr(5));
                haveSender = true;
                sent = session.Send("250 2.1.0 Ok");
            }
        } else if (verb == "rcpt") {
            // MAIL has already checked TLS and login, so a known sender is enough here; DATA in
            // turn needs only a recipient, which implies a sender.
            if (!haveSender)
                sent = session.Send("503 5.5.1 Need MAIL command");
            else if (!StartsWithNoCase(argument, "to:"))
                sent = session.Send("501 5.5.4 Syntax: RCPT TO:<address>");
            else {
                mail.recipients.push_back(Address(argument.substr(3)));
                sent = session.Send("250 2.1.5 Ok");
            }
        } else if (verb == "data") {
            if (mail.recipients.empty()) {
                sent = session.Send("503 5.5.1 Need RCPT command");
            } else {
                if (!session.Send("354 End data with <CR><LF>.<CR><LF>"))
                    return;
                std::string data;
                std::string dataLine;
                bool complete = false;
                while (session.ReadLine(dataLine)) {
                    if (dataLine == ".") {
                        complete = true;
                        break;
                    }
                    // Undoes dot stuffing: the client doubles a leading dot, so "..a" is stored as
                    // ".a". It comes after the test for the lone dot that ends the data.
                    if (!dataLine.empty() && dataLine[0] == '.')
                        dataLine.erase(0, 1);
                    data += dataLine + "\r\n";
                }
                // A client that leaves before the final dot loses the message: nothing half
                // received reaches m_messages.
                if (!complete)
                    return;
                mail.data = std::move(data);
                {
                    // Stored before the 250 goes out, so once the client has its reply the mail is
                    // in messages().
                    std::lock_guard lock(m_lock);
                    m_messages.push_back(mail);
                }
                resetTransaction();
                sent = session.Send("250 2.0.0 Ok: queued");
            }
        } else if (verb == "rset") {
            resetTransaction();
            sent = session.Send("250 2.0.0 Ok");
        } else if (verb == "noop") {
            sent = session.Send("250 2.0.0 Ok");
        } else if (verb == "quit") {
            session.Send("221 2.0.0 Bye");
            return;
        } else {
            sent = session.Send("502 5.5.2 Command not recognized");
        }
        if (!sent)
            return;
    }
}

// ---- MIME reading for the tests ----

namespace {

struct Entity
{
    std::vector<std::pair<std::string, std::string>> headers; // lower-case name, unfolded value
    std::string body;
};

// Splits at the first empty line and unfolds continuation lines: "Subject: a", then " b", an empty
// line and "hi" give the subject "a b" and the body "hi". Text without an empty line is all
// headers, and a header line without a colon is dropped. Repeated headers stay as separate entries
// in their order.
Entity SplitEntity(const std::string& text)
{
    Entity entity;
    size_t position = 0;
    std::string current;
    auto flush = [&] {
        if (current.empty())
            return;
        const auto colon = current.find(':');
        if (colon != std::string::npos)
            entity.headers.emplace_back(Lower(Trim(current.substr(0, colon))), Trim(current.substr(colon + 1)));
        current.clear();
    };
    while (position < text.size()) {
        auto end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(position, end - position);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        position = end + 1;
        if (line.empty()) {
            flush();
            entity.body = position < text.size() ? text.substr(position) : std::string();
            return entity;
        }
        if (line[0] == ' ' || line[0] == '\t')
            current += " " + Trim(line);
        else {
            flush();
            current = line;
        }
    }
    flush();
    return entity;
}

std::string Header(const Entity& entity, const std::string& name)
{
    for (const auto& [key, value] : entity.headers)
        if (key == name)
            return value;
    return {};
}

// A parameter of a structured header ("boundary", "charset"), quotes removed.
std::string Parameter(const std::string& value, const std::string& name)
{
    // The search runs on a lower-case copy of equal length, so its positions hold in value, where
    // the case is kept: boundaries are case-sensitive.
    const std::string lower = Lower(value);
    size_t at = 0;
    while ((at = lower.find(name + "=", at)) != std::string::npos) {
        // A match counts only at the start of a parameter, so "xboundary=" is passed over.
        if (at == 0 || lower[at - 1] == ';' || lower[at - 1] == ' ' || lower[at - 1] == '\t')
            break;
        ++at;
    }
    if (at == std::string::npos)
        return {};
    at += name.size() + 1;
    if (at < value.size() && value[at] == '"') {
        const auto close = value.find('"', at + 1);
        return value.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
    }
    const auto end = value.find_first_of("; \t", at);
    return value.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string DecodeQuotedPrintable(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) { // soft line break
            i += (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        out += '=';
    }
    return out;
}

// Walks the MIME tree depth first, so the leaves come out in message order. A multipart adds its
// type to enclosing and calls this again for its parts; anything else is a leaf with its Base64 or
// quoted-printable encoding undone. A call has its own copy of enclosing, so siblings do not
// affect each other.
void CollectLeaves(const std::string& text, std::vector<std::string> enclosing, std::vector<MimePart>& leaves)
{
    const Entity entity = SplitEntity(text);
    const std::string contentType = Header(entity, "content-type");
    const std::string type = Lower(Trim(contentType.substr(0, contentType.find(';'))));
    if (type.rfind("multipart/", 0) == 0) {
        const std::string boundary = "--" + Parameter(contentType, "boundary");
        enclosing.push_back(type);
        size_t at = entity.body.find(boundary);
        while (at != std::string::npos) {
            size_t start = at + boundary.size();
            if (entity.body.compare(start, 2, "--") == 0)
                break; // the closing delimiter
            start = entity.body.find('\n', start);
            if (start == std::string::npos)
                break;
            ++start;
            const size_t next = entity.body.find("\n" + boundary, start);
            // A part with no delimiter after it is dropped, and so is what it holds.
            if (next == std::string::npos)
                break;
            size_t end = next; // the line end before the delimiter belongs to it
            if (end > start && entity.body[end - 1] == '\r')
                --end;
            CollectLeaves(entity.body.substr(start, end - start), enclosing, leaves);
            at = next + 1;
        }
        return;
    }
    MimePart part;
    for (const auto& [key, value] : entity.headers)
        part.headers.emplace(key, value);
    const std::string encoding = Lower(Header(entity, "content-transfer-encoding"));
    if (encoding == "base64")
        part.body = FromBase64(entity.body);
    else if (encoding == "quoted-printable")
        part.body = DecodeQuotedPrintable(entity.body);
    else
        part.body = entity.body;
    part.enclosing = std::move(enclosing);
    leaves.push_back(std::move(part));
}

} // namespace

std::map<std::string, std::string> MailHeaders(const std::string& message)
{
    std::map<std::string, std::string> headers;
    // A repeated header keeps its first value, since emplace leaves an existing key alone;
    // CountMailHeader shows the repeats.
    for (const auto& [key, value] : SplitEntity(message).headers)
        headers.emplace(key, value);
    return headers;
}

int CountMailHeader(const std::string& message, const std::string& name)
{
    const std::string lower = Lower(name);
    const auto headers = SplitEntity(message).headers;
    return static_cast<int>(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == lower; }));
}

std::vector<MimePart> MimeLeaves(const std::string& message)
{
    std::vector<MimePart> leaves;
    CollectLeaves(message, {}, leaves);
    return leaves;
}

// Joins plain text and encoded words such as =?utf-8?Q?a_b?=, which gives "a b". The charset is
// not used: the decoded bytes come out as they are. A word that is not complete is copied with
// everything after it.
std::string DecodeEncodedWords(const std::string& value)
{
    std::string out;
    size_t position = 0;
    bool lastWasWord = false;
    while (position < value.size()) {
        const auto start = value.find("=?", position);
        if (start == std::string::npos) {
            out += value.substr(position);
            break;
        }
        const auto charsetEnd = value.find('?', start + 2);
        const auto encodingEnd = charsetEnd == std::string::npos ? charsetEnd : value.find('?', charsetEnd + 1);
        // The search starts after the ? that ends the encoding: in =?utf-8?Q?=41?= that ? and the
        // next = would otherwise pass for the end.
        const auto end = encodingEnd == std::string::npos ? encodingEnd : value.find("?=", encodingEnd + 1);
        if (end == std::string::npos) {
            out += value.substr(position);
            break;
        }
        const std::string between = value.substr(position, start - position);
        // White space between two adjacent encoded words is not part of the text.
        if (!(lastWasWord && Trim(between).empty()))
            out += between;
        const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(value[charsetEnd + 1])));
        const std::string text = value.substr(encodingEnd + 1, end - encodingEnd - 1);
        if (encoding == 'B') {
            out += FromBase64(text);
        } else {
            std::string q = text;
            // Underscores become spaces before the hex codes are decoded, so an underscore written
            // as =5F survives.
            std::replace(q.begin(), q.end(), '_', ' ');
            out += DecodeQuotedPrintable(q);
        }
        position = end + 2;
        lastWasWord = true;
    }
    return out;
}

} // namespace testutil
