/*
 * Reads a serial scale by request and answer: a reading sends one request, then gathers bytes
 * until they form a weight or a refusal, or the deadline passes. The model picks the framing, and
 * the framing picks both the request and the parser. The parsers keep no state: they get
 * everything received so far and run again after each arrival. Port, speed and model are set while
 * the line is closed; Ativar opens it, LerPeso needs it open, and Desativar or the destructor
 * releases it.
 */
#include "platform/Balanca.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <array>
#include <utility>

#include "platform/SerialPort.h"

namespace platform {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;
constexpr char CR = 0x0D;
// An answer is a dozen bytes; a line that keeps talking without one is not a scale of
// this model (wrong model or baud rate), so give up before the time-out.
constexpr qsizetype kMaxRecebido = 256;

// Both name lookups walk this table, so a new model needs its row here, and the count in the type
// must grow with it. Nenhum has no row, which is how it ends up with the empty name.
const std::array<std::pair<TModeloBalanca, const char*>, 10> kModelos{{
    {TModeloBalanca::Toledo, "TOLEDO"},
    {TModeloBalanca::Toledo2180, "TOLEDO2180"},
    {TModeloBalanca::Digitron, "DIGITRON"},
    {TModeloBalanca::Filizola, "FILIZOLA"},
    {TModeloBalanca::Urano, "URANO"},
    {TModeloBalanca::Lucastec, "LUCASTEC"},
    {TModeloBalanca::Magna, "MAGNA"},
    {TModeloBalanca::Magellan, "MAGELLAN"},
    {TModeloBalanca::UranoPop, "URANOPOP"},
    {TModeloBalanca::Lider, "LIDER"},
}};

enum class TQuadro { Stx5, Stx6, Magellan };

// A model without its own case gets the five-digit frame. Nenhum would too, but Ativar refuses it
// before a reading can start.
TQuadro QuadroDoModelo(TModeloBalanca modelo)
{
    switch (modelo) {
    case TModeloBalanca::Toledo2180: return TQuadro::Stx6;
    case TModeloBalanca::Magellan: return TQuadro::Magellan;
    default: return TQuadro::Stx5;
    }
}

QByteArray Pedido(TQuadro quadro)
{
    return quadro == TQuadro::Magellan ? QByteArray("S11\r") : QByteArray(1, ENQ);
}

// What the bytes received so far say.
struct TAnalise
{
    // Incompleta is the default, so a parser's empty result means "keep reading". kg counts only
    // with Peso, erro only with Erro.
    enum { Incompleta, Peso, Erro } tipo = Incompleta;
    double kg = 0;
    QString erro;
};

// Shows control bytes in error messages: STX, "1", ETX becomes "<02>1<03>". The unsigned cast
// keeps bytes from 0x80 up positive, so 0xFF prints as "<FF>".
QString Legivel(const QByteArray& bytes)
{
    QString texto;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            texto += QLatin1Char(c);
        else
            texto += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return texto;
}

TAnalise Invalida(const QByteArray& resposta)
{
    return {TAnalise::Erro, 0, QStringLiteral("Resposta inválida da balança: %1").arg(Legivel(resposta))};
}

TAnalise Falha(const QString& erro)
{
    return {TAnalise::Erro, 0, erro};
}

const QString& MsgInstavel()
{
    static const QString s = QStringLiteral("Peso instável. Aguarde a balança estabilizar e tente novamente.");
    return s;
}
const QString& MsgNegativo()
{
    static const QString s = QStringLiteral("Peso negativo na balança. Verifique a tara e tente novamente.");
    return s;
}
const QString& MsgSobrecarga()
{
    static const QString s = QStringLiteral("Peso acima da capacidade da balança.");
    return s;
}

// Needed before toLongLong, which would also accept a sign or surrounding blanks and gives 0 for
// text it can't convert. An empty field fails as well.
bool SoDigitos(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    for (const char c : bytes)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Takes digits already checked by the caller. Dividing by 1000.0 rather than 1000 keeps the grams:
// "01234" gives 1.234.
TAnalise PesoEmGramas(const QByteArray& digitos)
{
    return {TAnalise::Peso, digitos.toLongLong() / 1000.0, {}};
}

TAnalise AnalisarStx(const QByteArray& recebido, qsizetype largura)
{
    const qsizetype inicio = recebido.indexOf(STX);
    if (inicio < 0)
        return {};
    const QByteArray resto = recebido.mid(inicio + 1);
    const qsizetype fim = resto.indexOf(ETX);
    // Up to largura bytes after the STX, the frame may still be arriving. With largura 5 the sixth
    // byte has to be the ETX, so six bytes without one fail at once instead of waiting for the
    // deadline.
    if (fim < 0)
        return resto.size() > largura ? Invalida(recebido.mid(inicio)) : TAnalise{};
    // fim is counted from just after the STX, so it equals the field's length; fim + 2 adds both
    // delimiters to the quoted bytes. For <02>123<03> fim is 3 and five bytes are shown.
    if (fim != largura)
        return Invalida(recebido.mid(inicio, fim + 2));
    const QByteArray campo = resto.left(largura);
    if (SoDigitos(campo))
        return PesoEmGramas(campo);
    // The whole field must repeat the letter; a mix such as "II123" falls through to the invalid
    // answer.
    if (campo == QByteArray(largura, 'I'))
        return Falha(MsgInstavel());
    if (campo == QByteArray(largura, 'S'))
        return Falha(MsgSobrecarga());
    if (campo == QByteArray(largura, 'N'))
        return Falha(MsgNegativo());
    return Invalida(recebido.mid(inicio, fim + 2));
}

TAnalise AnalisarMagellan(const QByteArray& recebido)
{
    const qsizetype inicio = recebido.indexOf("S1");
    if (inicio < 0)
        return {};
    const qsizetype fim = recebido.indexOf(CR, inicio);
    // There is no length check here: a line without its CR stays incomplete until LerPeso stops at
    // kMaxRecebido or at the deadline.
    if (fim < 0)
        return {};
    const QByteArray linha = recebido.mid(inicio, fim - inicio);
    if (linha == "S141")
        return Falha(MsgInstavel());
    if (linha == "S142")
        return Falha(MsgNegativo());
    if (linha == "S143")
        return Falha(MsgSobrecarga());
    // Eight characters are "S11" plus five digits, so "S1101234" gives 1.234 kg.
    if (linha.size() == 8 && linha.startsWith("S11") && SoDigitos(linha.mid(3)))
        return PesoEmGramas(linha.mid(3));
    return Invalida(recebido.mid(inicio, fim - inicio + 1));
}

TAnalise Analisar(TQuadro quadro, const QByteArray& recebido)
{
    switch (quadro) {
    case TQuadro::Stx5: return AnalisarStx(recebido, 5);
    case TQuadro::Stx6: return AnalisarStx(recebido, 6);
    case TQuadro::Magellan: return AnalisarMagellan(recebido);
    }
    return {};
}

} // namespace

TModeloBalanca ModeloBalancaPorNome(const QString& nome)
{
    for (const auto& [modelo, texto] : kModelos)
        if (nome.compare(QLatin1String(texto), Qt::CaseInsensitive) == 0)
            return modelo;
    return TModeloBalanca::Nenhum;
}

QString NomeModeloBalanca(TModeloBalanca modelo)
{
    for (const auto& [m, texto] : kModelos)
        if (m == modelo)
            return QLatin1String(texto);
    return {};
}

TBalanca::TBalanca() = default;

TBalanca::~TBalanca()
{
    Desativar();
}

// oque lands in the middle of the sentence, so callers pass it with its article, as in "a porta".
void TBalanca::ExigirInativa(const char* oque) const
{
    if (Ativa())
        throw EBalancaError(QStringLiteral("Desative a balança antes de alterar %1.").arg(QLatin1String(oque)));
}

void TBalanca::SetPorta(const QString& porta)
{
    ExigirInativa("a porta");
    m_porta = porta;
}

void TBalanca::SetBaudRate(int baud)
{
    ExigirInativa("a velocidade");
    if (baud <= 0)
        throw EBalancaError(QStringLiteral("Velocidade da balança inválida: %1.").arg(baud));
    m_baud = baud;
}

void TBalanca::SetModelo(TModeloBalanca modelo)
{
    ExigirInativa("o modelo");
    m_modelo = modelo;
}

// The port is opened and set up in a local and reaches m_linha only when every setting was
// accepted. A throw on the way destroys the local, which closes the port and leaves the scale
// inactive. Calling it while active does nothing.
void TBalanca::Ativar()
{
    if (Ativa())
        return;
    if (m_modelo == TModeloBalanca::Nenhum)
        throw EBalancaError(QStringLiteral("Nenhum modelo de balança configurado. Verifique as configurações da balança."));
    if (m_porta.trimmed().isEmpty())
        throw EBalancaError(QStringLiteral("Nenhuma porta foi configurada para a balança."));
    const QString caminho = CaminhoPortaSerial(m_porta);
    auto linha = std::make_unique<QSerialPort>();
    linha->setPortName(caminho);
    if (!linha->open(QIODevice::ReadWrite))
        throw EBalancaError(QStringLiteral("Não foi possível abrir a porta %1 (%2) da balança: %3")
                                .arg(m_porta, caminho, linha->errorString()));
    // The chain stops at the first setting refused, so errorString speaks of that one.
    if (!linha->setBaudRate(m_baud) || !linha->setDataBits(QSerialPort::Data8)
        || !linha->setParity(QSerialPort::NoParity) || !linha->setStopBits(QSerialPort::OneStop)
        || !linha->setFlowControl(QSerialPort::NoFlowControl))
        throw EBalancaError(QStringLiteral("Não foi possível configurar a porta %1 (%2) da balança a %3 bps: %4")
                                .arg(m_porta, caminho)
                                .arg(m_baud)
                                .arg(linha->errorString()));
    m_linha = std::move(linha);
}

void TBalanca::Desativar()
{
    if (!m_linha)
        return;
    m_linha->close();
    m_linha.reset();
}

bool TBalanca::Ativa() const
{
    return m_linha && m_linha->isOpen();
}

double TBalanca::LerPeso(int tempoLimiteMs)
{
    if (!Ativa())
        throw EBalancaError(QStringLiteral("A balança não está ativa."));
    if (tempoLimiteMs <= 0)
        throw EBalancaError(QStringLiteral("Tempo limite de leitura da balança inválido: %1 ms.").arg(tempoLimiteMs));
    const TQuadro quadro = QuadroDoModelo(m_modelo);
    // One deadline covers sending and receiving: with 1000 ms, a request that takes 300 leaves 700
    // for the answer.
    const QDeadlineTimer prazo(tempoLimiteMs);

    // An answer left over from an earlier request that timed out must not pass for this one.
    m_linha->clear(QSerialPort::AllDirections);
    // The emptying has to come before the write; done later it could throw away the new answer.
    m_linha->readAll();
    const QByteArray pedido = Pedido(quadro);
    if (m_linha->write(pedido) != pedido.size())
        throw EBalancaError(QStringLiteral("Não foi possível enviar o pedido de peso à balança (porta %1): %2")
                                .arg(m_porta, m_linha->errorString()));
    // write only queues the bytes; this loop waits until they have left, within the same deadline.
    while (m_linha->bytesToWrite() > 0) {
        const auto resta = prazo.remainingTime();
        if (resta <= 0 || !m_linha->waitForBytesWritten(int(resta))) {
            // Drops what was not sent, so the request can't go out later and draw an answer nobody
            // is waiting for.
            m_linha->clear(QSerialPort::Output);
            throw EBalancaError(QStringLiteral("Não foi possível enviar o pedido de peso à balança (porta %1) em %2 ms.")
                                    .arg(m_porta)
                                    .arg(tempoLimiteMs));
        }
    }

    QByteArray recebido;
    for (;;) {
        recebido += m_linha->readAll();
        // The whole buffer is parsed each turn, so an answer split as <02>01 and 234<03> still
        // gives 1.234.
        const TAnalise analise = Analisar(quadro, recebido);
        if (analise.tipo == TAnalise::Peso)
            return analise.kg;
        if (analise.tipo == TAnalise::Erro)
            throw EBalancaError(analise.erro);
        // Tested after the parse, so a complete answer wins even in a buffer over the limit. The
        // message quotes only the first 32 bytes.
        if (recebido.size() > kMaxRecebido)
            throw EBalancaError(Invalida(recebido.left(32)).erro);
        const auto resta = prazo.remainingTime();
        if (resta <= 0)
            break;
        if (!m_linha->waitForReadyRead(int(resta))) {
            const auto erro = m_linha->error();
            if (erro != QSerialPort::NoError && erro != QSerialPort::TimeoutError) {
                // The text is copied first because clearError resets the port's error state.
                const QString motivo = m_linha->errorString();
                m_linha->clearError();
                throw EBalancaError(QStringLiteral("Erro de comunicação com a balança (porta %1): %2").arg(m_porta, motivo));
            }
            // A plain time-out: the next turn reads what came last and sees the deadline.
            m_linha->clearError();
        }
    }
    // Silence points to power or cabling, so it gets its own message; a partial or unrecognised
    // answer is quoted instead.
    if (recebido.isEmpty())
        throw EBalancaError(QStringLiteral("A balança não respondeu em %1 ms. Verifique se ela está ligada e "
                                           "conectada à porta %2.")
                                .arg(tempoLimiteMs)
                                .arg(m_porta));
    throw EBalancaError(Invalida(recebido.left(32)).erro);
}

} // namespace platform
