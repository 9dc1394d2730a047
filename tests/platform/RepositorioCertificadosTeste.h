#pragma once
// Puts a PKCS#12 file into a test certificate store with its password file beside it, as
// a station's IT person would: the password file readable by its owner alone unless the
// test asks for another mode.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testutil {

// Returns the path of the PKCS#12 file; an empty text when a file could not be written.
inline QString GravarCertificadoTeste(const QDir& pasta, const QString& nome, const QByteArray& pfx,
                                      const QByteArray& senha,
                                      QFileDevice::Permissions modo = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
{
    const QString arquivo = pasta.filePath(nome);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(pfx) != pfx.size())
        return {};
    f.close();
    QFile s(arquivo + QStringLiteral(".senha"));
    if (!s.open(QIODevice::WriteOnly) || s.write(senha) != senha.size())
        return {};
    s.close();
    return s.setPermissions(modo) ? arquivo : QString();
}

} // namespace testutil
