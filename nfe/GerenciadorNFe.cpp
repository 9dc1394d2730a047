/*
 * Tells whether a server can be reached and whether SEFAZ's service is operating, and compares
 * that with the emission mode in use. The reachability tests resolve the name to an IPv4 address,
 * then try an ICMP echo or a TCP connection within a time limit. The status query runs the
 * exchange on a worker while the operator waits; both the contingency check and the status text
 * are built on its result. That result has three forms: operating, answered but not operating, and
 * no answer at all, the last shown by an empty document.
 */
#include "nfe/GerenciadorNFe.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QXmlStreamReader>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Validadores.h"
#include "data/Config.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/NfeDocumento.h"
#include "platform/NfeCoreErro.h"

namespace nfe {

namespace {

using Endereco = std::array<uint8_t, 4>;

// Closes the descriptor on every path.
struct TSocket
{
    // May be negative when socket() failed, in which case nothing is closed. Copying the struct
    // would close the same descriptor twice, so it is kept as a local and not passed by value.
    int fd;
    ~TSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Finds the first IPv4 address of the name and writes endereco only when it returns true. Failures
// are logged at debug level and not raised.
bool Resolver(const QString& host, Endereco& endereco)
{
    addrinfo dicas{};
    // Restricts the answer to IPv4, as an Endereco holds four bytes; a host with only IPv6
    // addresses counts as not resolved.
    dicas.ai_family = AF_INET;
    dicas.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    const QByteArray nome = host.trimmed().toUtf8();
    // A blank name is given the error of an unknown host without asking the resolver.
    const int erro = nome.isEmpty() ? EAI_NONAME : ::getaddrinfo(nome.constData(), nullptr, &dicas, &lista);
    if (erro != 0 || !lista) {
        core::Logger()->Debug(QStringLiteral("%1 (%2): %3")
                                  .arg(erro == EAI_NODATA ? QStringLiteral("Error getting IP from HostName")
                                                          : QStringLiteral("Error getting HostName"),
                                       host, QString::fromUtf8(::gai_strerror(erro))));
        return false;
    }
    // Frees the resolver's list on both ways out of the loop.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guarda(lista, &::freeaddrinfo);
    for (const addrinfo* a = lista; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            std::memcpy(endereco.data(), &sin->sin_addr, endereco.size());
            return true;
        }
    }
    core::Logger()->Debug(QStringLiteral("Error getting IP from HostName (%1)").arg(host));
    return false;
}

sockaddr_in Destino(const Endereco& endereco, uint16_t porta)
{
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    // The port goes in network byte order; the address bytes are already in that order and are
    // copied as they are.
    destino.sin_port = htons(porta);
    std::memcpy(&destino.sin_addr, endereco.data(), endereco.size());
    return destino;
}

// Internet checksum over big-endian 16-bit words, with an odd last byte taken as the high half of
// a word. The echo request below, with its checksum bytes still zero, adds 0x0800 and 0x0001 to
// 0x0801 and gives 0xF7FE.
uint16_t SomaVerificacao(const uint8_t* dados, size_t tamanho)
{
    uint32_t soma = 0;
    for (size_t i = 0; i + 1 < tamanho; i += 2)
        soma += static_cast<uint32_t>(dados[i] << 8 | dados[i + 1]);
    if (tamanho % 2)
        soma += static_cast<uint32_t>(dados[tamanho - 1] << 8);
    // Carries above 16 bits are added back until none is left, as one fold can itself produce a
    // carry.
    while (soma >> 16)
        soma = (soma & 0xFFFF) + (soma >> 16);
    return static_cast<uint16_t>(~soma);
}

// Waits for the descriptor until the deadline; false on time-out or error.
bool Esperar(int fd, short eventos, const QDeadlineTimer& prazo)
{
    // A signal restarts the wait with only the time that remains, so interruptions do not lengthen
    // the limit. True means that poll reported something, possibly an error on the descriptor, so
    // the caller still has to read the outcome itself.
    for (;;) {
        pollfd p{fd, eventos, 0};
        const int r = ::poll(&p, 1, static_cast<int>(prazo.remainingTime()));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// One echo request without data; nothing when the system refuses the datagram ICMP socket.
std::optional<bool> EcoIcmp(const Endereco& endereco, int limiteMs)
{
    const TSocket s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)};
    if (s.fd < 0)
        return std::nullopt;
    // Type 8 (echo), code 0, checksum, identifier (the kernel puts the socket's own), sequence 1.
    uint8_t pedido[8] = {8, 0, 0, 0, 0, 0, 0, 1};
    // Computed while bytes 2 and 3 are still zero, as the checksum requires, then stored high byte
    // first.
    const uint16_t soma = SomaVerificacao(pedido, sizeof pedido);
    pedido[2] = static_cast<uint8_t>(soma >> 8);
    pedido[3] = static_cast<uint8_t>(soma & 0xFF);
    const sockaddr_in destino = Destino(endereco, 0);
    if (::sendto(s.fd, pedido, sizeof pedido, 0, reinterpret_cast<const sockaddr*>(&destino), sizeof destino) < 0)
        return false;
    const QDeadlineTimer prazo(limiteMs);
    uint8_t resposta[128];
    // Packets that do not match are skipped and the wait goes on against the same deadline, so
    // stray traffic cannot extend it.
    while (Esperar(s.fd, POLLIN, prazo)) {
        const ssize_t n = ::recv(s.fd, resposta, sizeof resposta, 0);
        if (n < 0 && errno != EINTR)
            return false; // an ICMP error (host or network unreachable) arrives as the socket's error
        // The kernel hands this socket only the replies to its own identifier.
        if (n >= 8 && resposta[0] == 0 && resposta[6] == 0 && resposta[7] == 1)
            return true;
    }
    return false;
}

// A TCP connection completed within the limit. A refusal is no answer: a firewall's
// "port unreachable" reads the same as the host's own reset.
bool ConectarTcp(const Endereco& endereco, uint16_t porta, int limiteMs)
{
    // Non-blocking, so that connect returns at once and the limit is kept by Esperar rather than
    // by the system's own, much longer, time-out.
    const TSocket s{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (s.fd < 0)
        return false;
    const sockaddr_in destino = Destino(endereco, porta);
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&destino), sizeof destino) == 0)
        return true;
    if (errno != EINPROGRESS || !Esperar(s.fd, POLLOUT, QDeadlineTimer(limiteMs)))
        return false;
    // The socket also becomes writable when the attempt fails, so SO_ERROR decides: 0 means
    // connected, and anything else, a refusal for example, means not.
    int erro = 0;
    socklen_t tamanho = sizeof erro;
    return ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &erro, &tamanho) == 0 && erro == 0;
}

// The answer's versao is an attribute of its document element.
QString VersaoDaResposta(const TnfeDocumento& documento)
{
    QXmlStreamReader leitor(documento.Xml());
    // Stops at the first element, which is the document element. A text that cannot be parsed also
    // ends the loop and gives "".
    while (!leitor.atEnd()) {
        if (leitor.readNext() == QXmlStreamReader::StartElement)
            return leitor.attributes().value(QStringLiteral("versao")).toString();
    }
    return {};
}

// Drops the offset and shows the time as SEFAZ wrote it, hence the label. The text must hold a
// full date and time, since IsoParaDataHora raises on an empty one.
QString TextoDataHoraSefaz(const QString& iso)
{
    return core::DateTimeToStr(IsoParaDataHora(iso)) + QStringLiteral(" (Hora Servidor SEFAZ)");
}

} // namespace

// Leaves endereco as the caller had it when the name does not resolve, so a caller that must know
// the difference has to fill it with a known value first.
void ObterEnderecoIP(const QString& host, std::array<uint8_t, 4>& endereco)
{
    Endereco lido{};
    if (Resolver(host, lido))
        endereco = lido;
}

// The limit covers the wait for a reply or a connection, not the name lookup before it.
bool Ping(const QString& host, int limiteMs, uint16_t portaTcp)
{
    Endereco endereco{};
    // A name that does not resolve is unreachable, never whatever address a buffer held.
    if (!Resolver(host, endereco))
        return false;
    // An ICMP answer is final, even a negative one: a host that stays silent is reported
    // unreachable without a TCP attempt. TCP is used only where the system refuses the ICMP
    // socket.
    if (const auto eco = EcoIcmp(endereco, limiteMs))
        return *eco;
    return ConectarTcp(endereco, portaTcp, limiteMs);
}

bool ConectarHttps(const QString& host, int limiteMs, uint16_t porta)
{
    Endereco endereco{};
    return Resolver(host, endereco) && ConectarTcp(endereco, porta, limiteMs);
}

// Returns true or raises; it has no false result, so callers need to handle the exception and not
// the value.
bool TGerenciadorNFe::VerificarServidor(const QString& host)
{
    if (!Ping(host, m_limitePingMs, m_portaTcp))
        throw core::Exception(
            QStringLiteral("Não foi possível criar o Serviço de Autorização de Crédido porque o servidor %s está "
                           "inacessível"),
            host);
    return true;
}

// Returns true only for an answer that says the service is operating. On false, resposta tells the
// cases apart: empty when there was no answer, filled when SEFAZ answered with another status. A
// library error is shown to the operator here and not passed on; other exceptions go through to
// the caller.
bool TGerenciadorNFe::ConsultarStatusServico(TnfeDocumentoPtr& resposta)
{
    // Emptied first so that a document from an earlier query is not taken for this answer.
    resposta.reset();
    TnfeDocumentoPtr documento;
    try {
        // The company parameters belong to this thread; only the exchange runs on the worker.
        const INFeControladorPtr controlador = data::Config().GetControladorNFCe();
        // The worker uses documento and controlador by reference, so the wait must not return
        // before the exchange has ended.
        core::MensagensOperador().Aguardar(
            QStringLiteral("Verificando status do WebService da SEFAZ"),
            [&](core::IProgressoOperador&) { controlador->ConsultarStatusServico(documento); }, false);
    } catch (const platform::EBibliotecaNFe& e) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro,
                                          e.message() + QStringLiteral("\r\nVerifique se o Certificado Digital é válido."),
                                          QStringLiteral("Erro"));
        return false;
    }
    resposta = documento;
    if (!resposta)
        return false;
    // An answer without cStat gives a text that matches neither value and so counts as not
    // operating.
    const QString cStat = resposta->Raiz().TextoFilho(QStringLiteral("cStat"));
    return cStat == QLatin1String("107") || cStat == QLatin1String("113");
}

// Raises when the emission mode does not suit the state of the service, and returns quietly
// otherwise. With the service up, modes 0, 5 and 6 pass and any other is told to go back to
// normal. With it down, 0, 5 and 6 are refused, each with its own advice, and any other mode
// passes because it is already a contingency.
void TGerenciadorNFe::VerificarModoContingencia()
{
    TnfeDocumentoPtr resposta;
    const bool operando = ConsultarStatusServico(resposta);
    const int modo = data::Config().GetModoEmissaoNFe();
    const bool normalOuSvc = modo == 0 || modo == 5 || modo == 6;
    if (operando && !normalOuSvc)
        throw core::EValidationError(QStringLiteral("ATENÇÃO! O WebService da sefaz está operando normalmente, \r"
                                                    "mas o sistema está em modo de contingência.\r"
                                                    "Retorne ao modo de operação normal."));
    if (!operando && modo == 0)
        throw core::EValidationError(QStringLiteral("ATENÇÃO! O WebService da sefaz não está operando. \r"
                                                    "A emissão de notas fiscais eletrônicas durante esse período "
                                                    "deve ser feita em modo de contingência"));
    if (!operando && (modo == 5 || modo == 6))
        throw core::EValidationError(QStringLiteral("ATENÇÃO! O WebService da sefaz não está operando. \r"
                                                    "Tente retornar ao modo de operação normal e se isso não "
                                                    "resolver entre em modo de contingência FS-DA"));
}

// Fills texto in both outcomes: the full report with true, or the reason for failure with false.
bool TGerenciadorNFe::ObterTextoStatusServico(QString& texto)
{
    // Taken before the query, so the report shows when the request left and not when the answer
    // came.
    const core::DateTime envio = core::DateTime::now();
    TnfeDocumentoPtr resposta;
    const bool operando = ConsultarStatusServico(resposta);
    if (!operando) {
        // SEFAZ's own reason is used when it answered; the advice about the connection is for an
        // empty document only.
        texto = resposta ? resposta->Raiz().TextoFilho(QStringLiteral("xMotivo"))
                         : QStringLiteral("Não foi possível contatar o serviço remoto. Verifique sua conexão com a "
                                          "internet.");
        return false;
    }
    // The document is known to exist here, since ConsultarStatusServico returns true only after
    // reading one.
    const TnfeElemento raiz = resposta->Raiz();
    core::TUFRec uf;
    core::TUFs::GetUF(raiz.TextoFilho(QStringLiteral("cUF")).toInt(), uf);
    QStringList linhas{
        QStringLiteral("A verificação do status dos WebServices da SEFAZ retornou o seguinte:"),
        QStringLiteral("Descrição: ") + raiz.TextoFilho(QStringLiteral("xMotivo")),
        QStringLiteral("Versão: ") + VersaoDaResposta(*resposta),
        QStringLiteral("Ambiente: ") + raiz.TextoFilho(QStringLiteral("tpAmb")),
        QStringLiteral("Versão Aplic.: ") + raiz.TextoFilho(QStringLiteral("verAplic")),
        QStringLiteral("UF Resposta: ") + uf.Sigla + QStringLiteral(" - ") + uf.Nome,
        QStringLiteral("Data/Hora Envio.: ") + core::DateTimeToStr(envio) + QStringLiteral(" (Hora local)"),
        QStringLiteral("Data/Hora Rec.: ") + TextoDataHoraSefaz(raiz.TextoFilho(QStringLiteral("dhRecbto"))),
    };
    const QString dhRetorno = raiz.TextoFilho(QStringLiteral("dhRetorno"));
    // The return time is written only when the answer carries it, as converting an empty text
    // would raise and lose the whole report.
    if (!dhRetorno.isEmpty())
        linhas << QStringLiteral("Data/Hora Ret.:") + TextoDataHoraSefaz(dhRetorno);
    linhas << QStringLiteral("Tempo Resposta: ") + raiz.TextoFilho(QStringLiteral("tMed")) + QStringLiteral("s")
           << QStringLiteral("Observação: ") + raiz.TextoFilho(QStringLiteral("xObs"));
    texto = linhas.join(QStringLiteral("\r\n"));
    return true;
}

// One shared instance, made with its default limits and port, serves those who ask for
// kGerenciadorNFe.
void RegistrarGerenciadorNFe()
{
    core::RegistrarServico<IGerenciadorNFe>(kGerenciadorNFe, std::make_shared<TGerenciadorNFe>());
}

} // namespace nfe
