#pragma once
// The shop's A1 certificate from a fresh test CA, read back from its PKCS#12 file as the
// library reads it: for the tests and benchmarks that sign a note without a store.
#include <QDir>
#include <QTemporaryDir>

#include "platform/CertificadosDigitais.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"

namespace testutil {

inline platform::TCertificadoA1 CertificadoLojaTeste()
{
    QTemporaryDir pasta;
    PkiTeste pki;
    const TCertificadoTeste certificado =
        pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0xC0FFEE);
    return platform::LerCertificadoA1(GravarCertificadoTeste(QDir(pasta.path()), QStringLiteral("loja.pfx"),
                                                             pki.Pkcs12(certificado, QStringLiteral("s")), "s"));
}

} // namespace testutil
