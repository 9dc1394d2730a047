#pragma once
// A pseudo-terminal pair standing in for a serial line in tests: the code under test opens
// the slave by its path (SlavePath) as if it were a port; the test reads what arrives on
// the master side and looks at the line settings the code gave the slave.
#include <QByteArray>
#include <QString>
#include <termios.h>

namespace testserial {

class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Empty when the pair is ready, else why it is not.
    const QString& Error() const { return m_error; }
    const QString& SlavePath() const { return m_slavePath; }

    // What arrived on the master side: reads until `count` bytes came or nothing more
    // came for `quietMs` (count < 0: until quiet).
    QByteArray Read(qsizetype count = -1, int quietMs = 300);
    // Sends bytes towards the slave (what a device answers).
    bool Send(const QByteArray& bytes);
    // The slave's current line settings; false when they cannot be read.
    bool Settings(termios* settings) const;
    // Whether this kernel's pseudo-terminals keep a character format other than 8 bits
    // without parity (recent kernels force CS8 and clear PARENB, so code that sets 7E1 on
    // one is refused, as on a port whose driver does not take the setting).
    bool KeepsCharacterFormat() const;

private:
    int m_master = -1;
    // Held open so the line stays up while the code under test opens and closes it.
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

} // namespace testserial
