#pragma once
// A loopback relay in front of the test's database server, which a test can take away and
// bring back: Parar closes every relayed connection (the client reads the end of its
// connection, as when the server stops) and refuses new ones; Retomar accepts them again on
// the same port. Clients reach the server through "127.0.0.1/<Porta()>:path".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace testutil {

class TRepasseTcp
{
public:
    // `servidor`: "host" or "host/port" of the server, as PDV_TEST_DB_SERVER names it.
    explicit TRepasseTcp(const QString& servidor)
    {
        const qsizetype barra = servidor.indexOf(u'/');
        m_portaDestino = barra < 0 ? 3050 : static_cast<uint16_t>(servidor.mid(barra + 1).toUShort());
        if (::pipe(m_aviso) != 0)
            throw std::runtime_error("relay: pipe failed");
        Escutar();
        m_thread = std::thread([this] { Rodar(); });
    }

    ~TRepasseTcp()
    {
        m_fim = true;
        Avisar();
        m_thread.join();
        if (m_escuta >= 0)
            ::close(m_escuta);
        ::close(m_aviso[0]);
        ::close(m_aviso[1]);
    }

    TRepasseTcp(const TRepasseTcp&) = delete;
    TRepasseTcp& operator=(const TRepasseTcp&) = delete;

    uint16_t Porta() const { return m_porta; }
    QString Servidor() const { return QStringLiteral("127.0.0.1/%1").arg(m_porta); }

    // The server is gone: open connections end, new ones are refused. Returns once done.
    void Parar() { Pedir(false); }
    // The server is back on the same port.
    void Retomar() { Pedir(true); }

private:
    void Escutar()
    {
        m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
        const int sim = 1;
        ::setsockopt(m_escuta, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        endereco.sin_port = htons(m_porta); // 0 the first time: a free port
        if (::bind(m_escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
            ::listen(m_escuta, 16) != 0)
            throw std::runtime_error("relay: bind/listen failed");
        socklen_t tamanho = sizeof endereco;
        ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
        m_porta = ntohs(endereco.sin_port);
    }

    void Avisar() { (void)!::write(m_aviso[1], "x", 1); }

    // The relay thread changes its own sockets; the caller waits until it did.
    void Pedir(bool ativo)
    {
        std::unique_lock trava(m_trava);
        m_pedido = ativo ? 1 : 0;
        Avisar();
        m_feito.wait(trava, [this] { return m_pedido < 0; });
    }

    void Atender()
    {
        std::lock_guard trava(m_trava);
        if (m_pedido == 0) {
            for (auto& [a, b] : m_pares) {
                ::close(a);
                ::close(b);
            }
            m_pares.clear();
            ::close(m_escuta);
            m_escuta = -1;
        } else if (m_pedido == 1 && m_escuta < 0) {
            Escutar();
        }
        m_pedido = -1;
        m_feito.notify_all();
    }

    void Aceitar()
    {
        const int cliente = ::accept(m_escuta, nullptr, nullptr);
        if (cliente < 0)
            return;
        const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in destino{};
        destino.sin_family = AF_INET;
        destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        destino.sin_port = htons(m_portaDestino);
        if (::connect(servidor, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) {
            ::close(servidor);
            ::close(cliente);
            return;
        }
        m_pares.emplace_back(cliente, servidor);
    }

    // Copies what one side wrote to the other; false when either side ended.
    static bool Copiar(int de, int para)
    {
        char buffer[65536];
        const ssize_t lidos = ::read(de, buffer, sizeof buffer);
        if (lidos <= 0)
            return false;
        for (ssize_t enviados = 0; enviados < lidos;) {
            const ssize_t n = ::write(para, buffer + enviados, static_cast<size_t>(lidos - enviados));
            if (n <= 0)
                return false;
            enviados += n;
        }
        return true;
    }

    void Rodar()
    {
        while (!m_fim) {
            std::vector<pollfd> fds{{m_aviso[0], POLLIN, 0}};
            if (m_escuta >= 0)
                fds.push_back({m_escuta, POLLIN, 0});
            const size_t primeiroPar = fds.size();
            for (const auto& [a, b] : m_pares) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) <= 0)
                continue;
            if (fds[0].revents) {
                char c[64];
                (void)!::read(m_aviso[0], c, sizeof c);
                Atender();
                continue; // the sockets polled may be closed now
            }
            if (m_escuta >= 0 && fds[1].revents)
                Aceitar();
            std::vector<std::pair<int, int>> vivos;
            for (size_t i = 0; i < m_pares.size(); ++i) {
                const auto [a, b] = m_pares[i];
                const size_t f = primeiroPar + 2 * i;
                bool vivo = true;
                if (f < fds.size() && fds[f].revents)
                    vivo = Copiar(a, b);
                if (vivo && f + 1 < fds.size() && fds[f + 1].revents)
                    vivo = Copiar(b, a);
                if (vivo) {
                    vivos.emplace_back(a, b);
                } else {
                    ::close(a);
                    ::close(b);
                }
            }
            m_pares = std::move(vivos);
        }
        for (auto& [a, b] : m_pares) {
            ::close(a);
            ::close(b);
        }
    }

    uint16_t m_portaDestino = 3050;
    uint16_t m_porta = 0;
    int m_escuta = -1;
    int m_aviso[2] = {-1, -1};
    std::vector<std::pair<int, int>> m_pares; // client side, server side
    std::atomic<bool> m_fim{false};
    std::mutex m_trava;
    std::condition_variable m_feito;
    int m_pedido = -1; // 0 stop, 1 resume, -1 nothing asked
    std::thread m_thread;
};

} // namespace testutil
