// The test CA must give what the signing and the SEFAZ peer tests rely on: a chain that
// verifies, the serial as the store looks it up, and PKCS#12 files that read back.
#include "tests/platform/PkiTeste.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509_vfy.h>

using testutil::PkiTeste;

namespace {

// Returns null when the PEM cannot be parsed; otherwise the caller owns the certificate.
X509* Ler(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return x;
}

// Verifies against a store holding just the given CA, so the result depends on that CA alone and
// not on the system's trusted roots. The store keeps its own reference to the certificate, which
// is why `ca` is freed separately. The error queue is cleared because a failed verification is an
// expected answer here.
bool Verifica(const QByteArray& caPem, const QByteArray& certificadoPem)
{
    X509* ca = Ler(caPem);
    X509* x = Ler(certificadoPem);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, ca);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, x, nullptr);
    const bool ok = X509_verify_cert(ctx) == 1;
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    X509_free(x);
    X509_free(ca);
    ERR_clear_error();
    return ok;
}

} // namespace

TEST(PkiTesteTest, ChainsVerifyOnlyAgainstTheirOwnCaAndPkcs12ReadsBack)
{
    PkiTeste pki;
    PkiTeste outra(QStringLiteral("Outra AC"));
    const auto cliente = pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0x1A2B3C);
    EXPECT_EQ(cliente.serialHex, QStringLiteral("1A2B3C"));
    EXPECT_EQ(cliente.titular, QStringLiteral("LOJA EXEMPLO LTDA:11222333000181"));
    EXPECT_TRUE(Verifica(pki.CaPem(), cliente.certificadoPem));
    EXPECT_TRUE(Verifica(pki.CaPem(), pki.Servidor().certificadoPem));
    // The other CA has a different name and key, so no issuer is found for the client certificate.
    EXPECT_FALSE(Verifica(outra.CaPem(), cliente.certificadoPem));

    const QByteArray p12 = pki.Pkcs12(cliente, QStringLiteral("s3nh@"));
    BIO* bio = BIO_new_mem_buf(p12.constData(), static_cast<int>(p12.size()));
    PKCS12* lido = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    // Stops the test here on a null result, since the parsing below needs a valid structure.
    ASSERT_NE(lido, nullptr);
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    // The wrong password must be rejected at the integrity check; the errors it queues are cleared
    // before the next attempt.
    EXPECT_EQ(PKCS12_parse(lido, "errada", &chave, &certificado, nullptr), 0);
    ERR_clear_error();
    EXPECT_EQ(PKCS12_parse(lido, "s3nh@", &chave, &certificado, nullptr), 1);
    EXPECT_NE(chave, nullptr);
    EVP_PKEY_free(chave);
    X509_free(certificado);
    PKCS12_free(lido);
    // Covers only creation with the legacy ciphers; the result is not parsed back.
    EXPECT_FALSE(pki.Pkcs12(cliente, QStringLiteral("x"), true).isEmpty());
}
