/*
 * Drives a serial line through QSerialPort and turns its error returns into exceptions that carry
 * the port's name. Abrir has to succeed before Configurar or Escrever, which raise on a closed
 * port; Descarregar and Fechar just do nothing then. Configurar sets the line and afterwards asks
 * termios what was really kept. Escrever blocks until Qt's output buffer is empty or the line
 * stalls. An open port is represented by m_porta being set, and the name and path stay behind
 * after closing for use in messages.
 */
#include "platform/SerialPort.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <cerrno>
#include <cstring>
#include <termios.h>

namespace platform {

QString CaminhoPortaSerial(const QString& nome)
{
    // One to three digits without a leading zero, so the number is 1 to 999 and subtracting one
    // never goes below 0. "COM01" does not match and becomes "/dev/COM01".
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(nome);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    if (nome.startsWith(u'/'))
        return nome;
    return QStringLiteral("/dev/") + nome;
}

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort()
{
    Fechar();
}

// The action carries its own article or preposition ("abrir a", "escrever na") to fit the
// sentence. All four texts go in with one arg call, so a percent sign in the driver's reason is
// not taken for a place marker.
void TSerialPort::Falha(const QString& acao, const QString& motivo) const
{
    throw ESerialError(QStringLiteral("Não foi possível %1 porta serial %2 (%3): %4")
                           .arg(acao, m_nome, m_caminho, motivo));
}

void TSerialPort::Abrir(const QString& nome)
{
    Fechar();
    // Name and path are set before anything can fail, since Falha builds its message from them.
    m_nome = nome;
    m_caminho = CaminhoPortaSerial(nome);
    if (nome.trimmed().isEmpty())
        throw ESerialError(QStringLiteral("Nenhuma porta serial foi informada."));
    auto porta = std::make_unique<QSerialPort>();
    porta->setPortName(m_caminho);
    if (!porta->open(QIODevice::ReadWrite))
        Falha(QStringLiteral("abrir a"), porta->errorString());
    // The member takes the port only once it is open; after a failed open the object stays closed.
    m_porta = std::move(porta);
}

// Checks the arguments before touching the line, then applies them one by one, then verifies the
// result. A failure half way leaves the settings already applied in place and the port open.
void TSerialPort::Configurar(int baud, int bitsDados, char paridade, TBitsParada bitsParada,
                             TControleFluxo controle)
{
    if (!m_porta)
        throw ESerialError(QStringLiteral("A porta serial %1 não está aberta.").arg(m_nome));
    const auto configurar = QStringLiteral("configurar a");
    // This range also keeps the index into kTamanhos below within its four entries.
    if (bitsDados < 5 || bitsDados > 8)
        Falha(configurar, QStringLiteral("%1 bits de dados não são aceitos").arg(bitsDados));
    QSerialPort::Parity qParidade = QSerialPort::NoParity;
    switch (paridade) {
    case 'N': qParidade = QSerialPort::NoParity; break;
    case 'E': qParidade = QSerialPort::EvenParity; break;
    case 'O': qParidade = QSerialPort::OddParity; break;
    case 'M': qParidade = QSerialPort::MarkParity; break;
    case 'S': qParidade = QSerialPort::SpaceParity; break;
    default: Falha(configurar, QStringLiteral("paridade '%1' desconhecida").arg(QLatin1Char(paridade)));
    }
    // termios has no 1.5 stop bits (the UART only gives them with 5 data bits): refuse
    // rather than set the line to something else.
    if (bitsParada == TBitsParada::UmEMeio)
        Falha(configurar, QStringLiteral("um bit e meio de parada não é aceito"));
    // One and a half was refused above, so whatever is not Dois means one stop bit here.
    const QSerialPort::StopBits qParada = bitsParada == TBitsParada::Dois      ? QSerialPort::TwoStop : QSerialPort::OneStop;
    const QSerialPort::FlowControl qFluxo = controle == TControleFluxo::XonXoff ? QSerialPort::SoftwareControl
                                            : controle == TControleFluxo::RtsCts ? QSerialPort::HardwareControl
                                                                                 : QSerialPort::NoFlowControl;
    if (baud <= 0 || !m_porta->setBaudRate(baud))
        Falha(configurar, QStringLiteral("velocidade %1: %2").arg(baud).arg(m_porta->errorString()));
    if (!m_porta->setDataBits(static_cast<QSerialPort::DataBits>(bitsDados)))
        Falha(configurar, QStringLiteral("bits de dados: ") + m_porta->errorString());
    if (!m_porta->setParity(qParidade))
        Falha(configurar, QStringLiteral("paridade: ") + m_porta->errorString());
    if (!m_porta->setStopBits(qParada))
        Falha(configurar, QStringLiteral("bits de parada: ") + m_porta->errorString());
    if (!m_porta->setFlowControl(qFluxo))
        Falha(configurar, QStringLiteral("controle de fluxo: ") + m_porta->errorString());

    // Some drivers take a character format without error and keep another one (a
    // pseudo-terminal forces 8 bits without parity): the printer would get garbage, so
    // read the line back and refuse what it did not keep.
    termios linha{};
    if (::tcgetattr(m_porta->handle(), &linha) != 0)
        Falha(configurar, QString::fromLocal8Bit(std::strerror(errno)));
    static const tcflag_t kTamanhos[] = {CS5, CS6, CS7, CS8};
    // The flags the line should show. Mark and space are odd and even parity with CMSPAR added,
    // which makes the parity bit constant.
    tcflag_t paridadeEsperada = 0;
    switch (qParidade) {
    case QSerialPort::EvenParity: paridadeEsperada = PARENB; break;
    case QSerialPort::OddParity: paridadeEsperada = PARENB | PARODD; break;
    case QSerialPort::MarkParity: paridadeEsperada = PARENB | PARODD | CMSPAR; break;
    case QSerialPort::SpaceParity: paridadeEsperada = PARENB | CMSPAR; break;
    default: break;
    }
    const tcflag_t paridadeLida = linha.c_cflag & (PARENB | PARODD | CMSPAR);
    // Without parity just PARENB is tested, as the other parity flags mean nothing while it is
    // off. For 7E2 the line must show CS7, PARENB alone among the parity flags, and CSTOPB; a
    // driver that stayed at 8 bits without parity is refused.
    if ((linha.c_cflag & CSIZE) != kTamanhos[bitsDados - 5]
        || (paridadeEsperada == 0 ? (linha.c_cflag & PARENB) != 0 : paridadeLida != paridadeEsperada)
        || ((linha.c_cflag & CSTOPB) != 0) != (bitsParada == TBitsParada::Dois))
        Falha(configurar, QStringLiteral("a porta não aceitou o formato %1%2%3")
                              .arg(bitsDados)
                              .arg(QLatin1Char(paridade))
                              .arg(bitsParada == TBitsParada::Dois ? 2 : 1));
}

void TSerialPort::Escrever(const QByteArray& bytes, int esperaMs)
{
    if (!m_porta)
        throw ESerialError(QStringLiteral("A porta serial %1 não está aberta.").arg(m_nome));
    if (bytes.isEmpty())
        return;
    if (m_porta->write(bytes) != bytes.size())
        Falha(QStringLiteral("escrever na"), m_porta->errorString());
    // A successful wait means some bytes went out, not all of them, so the loop looks at the
    // buffer again and gives the rest a full esperaMs of its own.
    while (m_porta->bytesToWrite() > 0) {
        if (m_porta->waitForBytesWritten(esperaMs))
            continue;
        // A wait that failed without recording an error is treated as a timeout as well.
        const bool tempo = m_porta->error() == QSerialPort::TimeoutError || m_porta->error() == QSerialPort::NoError;
        // Copied first, because clearError resets the text that Falha reports below.
        const QString motivo = m_porta->errorString();
        m_porta->clearError();
        m_porta->clear(QSerialPort::Output);
        if (tempo)
            throw ETempoEsgotadoSerial(QStringLiteral("Tempo esgotado escrevendo na porta serial %1 (%2)")
                                           .arg(m_nome, m_caminho));
        Falha(QStringLiteral("escrever na"), motivo);
    }
}

void TSerialPort::Descarregar()
{
    // Hands over what the driver takes at once; bytes may remain queued afterwards, and the result
    // is not reported.
    if (m_porta)
        m_porta->flush();
}

void TSerialPort::Fechar()
{
    if (!m_porta)
        return;
    m_porta->close();
    m_porta.reset();
}

bool TSerialPort::Aberta() const
{
    return m_porta && m_porta->isOpen();
}

} // namespace platform
