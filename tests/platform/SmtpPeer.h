#pragma once
// A loopback SMTP server for the tests of the mail component and its callers (CMake: link
// pdv_smtp_peer).
//
//     testutil::SmtpPeer peer({.user = "loja@exemplo.com.br", .password = "segredo"});
//     TContaSmtp conta{.servidor = "127.0.0.1", .porta = peer.port(), ...};
//     ... send ...
//     const auto mails = peer.messages();          // what arrived, in order
//     const auto parts = testutil::MimeLeaves(mails[0].data);
//
// It listens on 127.0.0.1 at a free port and serves one connection at a time in a thread
// of its own. It speaks EHLO/HELO, AUTH PLAIN and LOGIN (one user), MAIL/RCPT/DATA,
// RSET, NOOP and QUIT; optionally STARTTLS, or TLS from the first byte ("smtps"), with a
// self-signed certificate for 127.0.0.1 made when the peer starts (so the client must not
// check certificates). A message is recorded before DATA is answered, so it is there
// when the client returns.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

class SmtpPeer
{
public:
    enum class Security {
        None,     // plain SMTP
        StartTls, // plain, STARTTLS offered; login and MAIL refused until it is done
        Smtps     // TLS from the first byte
    };

    struct Options
    {
        Security security = Security::None;
        // Not empty: AUTH is offered (after STARTTLS in that mode) and MAIL needs a login
        // with exactly this user and password; anything else gets 535.
        std::string user;
        std::string password;
        std::string mechanisms = "PLAIN LOGIN"; // as advertised after "AUTH "
        // The first N connections are greeted with 421 and closed.
        int failFirstConnections = 0;
        // Connections are accepted and never answered (the client's time-out); held open
        // until the client leaves, for ten seconds at most.
        bool neverGreet = false;
    };

    struct Mail
    {
        std::string sender;                  // MAIL FROM, without the angle brackets
        std::vector<std::string> recipients; // RCPT TO, in order, without the angle brackets
        std::string data;                    // the message as sent: dot-unstuffed, CRLF line ends,
                                             // without the closing "."
    };

    SmtpPeer(); // plain, no login
    explicit SmtpPeer(Options options);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    int refusedLogins() const { return m_refusedLogins; }
    std::vector<Mail> messages() const;
    // Every command line received, in order (AUTH payloads included: the tests check what
    // went over the wire).
    std::vector<std::string> commands() const;

private:
    struct Tls;
    class Session;
    void Serve();
    void Handle(int client);

    Options m_options;
    std::unique_ptr<Tls> m_tls;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_refusedLogins{0};
    mutable std::mutex m_lock;
    std::vector<Mail> m_messages;
    std::vector<std::string> m_commands;
};

// One leaf part of a MIME message (not a multipart), in the order of the message.
struct MimePart
{
    std::map<std::string, std::string> headers; // names in lower case, values unfolded
    std::string body;                           // decoded from base64 / quoted-printable
    std::vector<std::string> enclosing;         // the multipart types around it, outermost first
    std::string header(const std::string& lowerName) const
    {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

// The top-level headers of a message (names in lower case, values unfolded; a repeated
// header keeps its first value).
std::map<std::string, std::string> MailHeaders(const std::string& message);
// How many times a top-level header occurs (case-insensitive name).
int CountMailHeader(const std::string& message, const std::string& name);
// The leaf parts of a message; a message that is not multipart is one part.
std::vector<MimePart> MimeLeaves(const std::string& message);
// A header value with its RFC 2047 encoded words (B and Q, UTF-8) decoded.
std::string DecodeEncodedWords(const std::string& value);

} // namespace testutil
