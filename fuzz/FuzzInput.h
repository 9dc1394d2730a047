#pragma once
// Splits a fuzz input into the pieces a harness needs: small choices taken from the
// front, texts cut at a separator byte, and the rest.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
    {
    }

    bool AtEnd() const { return m_pos >= m_bytes.size(); }

    // The next byte, or 0 past the end.
    uint8_t Byte()
    {
        return AtEnd() ? 0 : static_cast<uint8_t>(m_bytes.at(m_pos++));
    }

    // The bytes up to the next separator (which is consumed), or to the end.
    QByteArray Until(char separator)
    {
        const qsizetype end = m_bytes.indexOf(separator, m_pos);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        QByteArray piece(m_bytes.constData() + m_pos, stop - m_pos);
        m_pos = end < 0 ? m_bytes.size() : end + 1;
        return piece;
    }

    QByteArray Rest()
    {
        QByteArray piece(m_bytes.constData() + m_pos, m_bytes.size() - m_pos);
        m_pos = m_bytes.size();
        return piece;
    }

    QString TextUntil(char separator) { return QString::fromUtf8(Until(separator)); }
    QString RestText() { return QString::fromUtf8(Rest()); }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

} // namespace fuzz
