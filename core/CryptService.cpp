/*
 * Computes MD5 digests and the row seals built on them. RowSeal puts the current seal text before
 * the row's fields and hashes the whole, so rows match only while that text stays the same. The
 * text is process-wide and guarded by a mutex.
 */
#include "core/CryptService.h"

#include <QCryptographicHash>
#include <QMutex>

namespace core {

const QString TCryptService::DefaultRowSealText = QStringLiteral("PDVSL");

namespace {
QMutex g_sealLock;
// Must stay below DefaultRowSealText: within one file, statics are initialised in order of
// definition.
QString g_sealText = TCryptService::DefaultRowSealText;
} // namespace

QString TCryptService::MD5(const QString& text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A surrogate pair is one character, so it adds a single "?".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ascii.append(c < 128 ? static_cast<char>(c) : '?');
    }
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper());
}

QString TCryptService::RowSeal(const QString& fieldsText)
{
    return MD5(RowSealText() + fieldsText);
}

void TCryptService::SetRowSealText(const QString& sealText)
{
    QMutexLocker lock(&g_sealLock);
    g_sealText = sealText;
}

QString TCryptService::RowSealText()
{
    QMutexLocker lock(&g_sealLock);
    return g_sealText;
}

} // namespace core
