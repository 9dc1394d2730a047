/*
 * Opens a pseudo-terminal pair so serial code can be exercised without hardware: one end opens the
 * slave path as its port, and the test reads and writes the master. A failed setup step leaves its
 * message in m_error instead of throwing. The object also keeps the slave open, which lets it
 * inspect the line settings and keeps the master from seeing a hang-up when the other user closes
 * the port.
 */
#include "PseudoTerminal.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testserial {

PseudoTerminal::PseudoTerminal()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        m_error = QStringLiteral("posix_openpt: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const char* name = ptsname(m_master);
    if (!name) {
        m_error = QStringLiteral("ptsname: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0)
        m_error = m_slavePath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

// Collects bytes until `count` is reached or nothing arrives for `quietMs`, a wait that restarts
// after each chunk. A negative `count` reads until the line goes quiet. Whole chunks are appended,
// so asking for 4 when 10 are waiting returns 10.
QByteArray PseudoTerminal::Read(qsizetype count, int quietMs)
{
    QByteArray received;
    char buffer[4096];
    while (count < 0 || received.size() < count) {
        pollfd fd{m_master, POLLIN, 0};
        const int ready = ::poll(&fd, 1, quietMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    return received;
}

bool PseudoTerminal::Send(const QByteArray& bytes)
{
    // A partial write counts as failure, though the bytes already accepted stay sent.
    return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

bool PseudoTerminal::Settings(termios* settings) const
{
    return m_slave >= 0 && ::tcgetattr(m_slave, settings) == 0;
}

// Tries 7 data bits with parity and reads the settings back, because tcsetattr reports success
// even if only some of the changes were applied. The earlier settings are then restored.
bool PseudoTerminal::KeepsCharacterFormat() const
{
    termios before{};
    if (!Settings(&before))
        return false;
    termios probe = before;
    probe.c_cflag = (probe.c_cflag & ~CSIZE) | CS7 | PARENB;
    termios after{};
    const bool kept = ::tcsetattr(m_slave, TCSANOW, &probe) == 0 && ::tcgetattr(m_slave, &after) == 0
                      && (after.c_cflag & CSIZE) == CS7 && (after.c_cflag & PARENB) != 0;
    ::tcsetattr(m_slave, TCSANOW, &before);
    return kept;
}

} // namespace testserial
