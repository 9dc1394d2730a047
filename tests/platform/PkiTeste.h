#pragma once
// A small certificate authority for the tests, made with OpenSSL in memory: a CA, a server
// certificate for 127.0.0.1, and A1-style client certificates carrying a CNPJ, exported as
// PKCS#12 files (modern or legacy ciphers). RSA keys throughout: the fiscal signature is
// RSA-SHA1.
#include <QByteArray>
#include <QString>

#include <memory>

namespace testutil {

struct TCertificadoTeste
{
    QByteArray certificadoPem;
    QByteArray chavePem;        // unencrypted PKCS#8
    QString serialHex;          // upper-case hexadecimal, no leading zeros
    QString titular;            // the subject's common name
};

class PkiTeste
{
public:
    // A new CA with that common name (a fresh RSA key each time).
    explicit PkiTeste(const QString& nomeCa = QStringLiteral("AC Teste pdv"));
    ~PkiTeste();
    PkiTeste(const PkiTeste&) = delete;
    PkiTeste& operator=(const PkiTeste&) = delete;

    QByteArray CaPem() const;

    // A server certificate for that IP address (subjectAltName IP), valid from an hour ago
    // for a day.
    TCertificadoTeste Servidor(const QString& ip = QStringLiteral("127.0.0.1"));

    // A client certificate in the e-CNPJ form: CN "RAZAO:CNPJ", with the serial given.
    // `diasValidade` may be negative for one that has expired.
    TCertificadoTeste Cliente(const QString& razao, const QString& cnpj, quint64 serial, int diasValidade = 365);

    // The certificate with its key and the CA as a PKCS#12 file under that password;
    // `legado` uses the ciphers old Windows exports use (RC2-40 and 3DES), which OpenSSL 3
    // reads only with its legacy provider.
    QByteArray Pkcs12(const TCertificadoTeste& certificado, const QString& senha, bool legado = false) const;

private:
    struct Dados;
    std::unique_ptr<Dados> m;
};

} // namespace testutil
