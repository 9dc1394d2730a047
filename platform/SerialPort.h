#pragma once
// A serial port for the station's devices (receipt printer, scale): open by name, line
// settings, writes that wait a bounded time for the bytes to go out, flush and close.
// Errors raise ESerialError with the port's name in the message.
#include <QByteArray>
#include <QString>
#include <memory>

#include "core/Exceptions.h"

class QSerialPort;

namespace platform {

class ESerialError : public core::Exception
{
public:
    using Exception::Exception;
};

// The port took no byte for the whole wait (printer off line, paper out, flow control held).
class ETempoEsgotadoSerial : public ESerialError
{
public:
    using ESerialError::ESerialError;
};

enum class TBitsParada { Um, UmEMeio, Dois };
enum class TControleFluxo { Nenhum, XonXoff, RtsCts };

// The device path of a stored port name. The settings keep the names of the station's
// first installation ("COM1"), so: "COMn" in any case is the n-th serial port
// "/dev/ttyS<n-1>"; a name starting with "/" is already a path; any other name is a device
// under /dev ("ttyUSB0" -> "/dev/ttyUSB0"). "COM0" or "COMx" are not COM names and fall
// under the last rule.
QString CaminhoPortaSerial(const QString& nome);

class TSerialPort
{
public:
    TSerialPort();
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // "Não foi possível abrir a porta serial COM1 (/dev/ttyS0): <motivo>".
    void Abrir(const QString& nome);
    // paridade: 'N', 'E', 'O', 'M' or 'S'. A setting the port does not take raises (1.5
    // stop bits always: termios cannot express them).
    void Configurar(int baud, int bitsDados, char paridade, TBitsParada bitsParada, TControleFluxo controle);
    // Queues the bytes and waits until they have left; raises ETempoEsgotadoSerial when no
    // byte goes out for esperaMs (what is still queued is discarded, so a later close does
    // not hang on it). Progress restarts the wait: a long write at a low baud rate is fine.
    void Escrever(const QByteArray& bytes, int esperaMs);
    // Pushes what is queued to the driver without waiting.
    void Descarregar();
    // Closing a closed port does nothing.
    void Fechar();

    bool Aberta() const;
    const QString& Nome() const { return m_nome; }
    const QString& Caminho() const { return m_caminho; }

private:
    [[noreturn]] void Falha(const QString& acao, const QString& motivo) const;

    std::unique_ptr<QSerialPort> m_porta;
    QString m_nome;
    QString m_caminho;
};

} // namespace platform
