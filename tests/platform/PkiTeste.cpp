/*
 * Builds a throwaway certificate authority in memory with OpenSSL and issues server and client
 * certificates from it. The constructor makes a self-signed CA; Servidor and Cliente both go
 * through Emitir, which signs with that CA's key and returns plain PEM text, so no OpenSSL handle
 * leaves the class. Pkcs12 parses that PEM back and bundles it with the CA certificate. Failures
 * at the checked steps surface as std::runtime_error through Exigir.
 */
#include "tests/platform/PkiTeste.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace testutil {

namespace {

// Empties OpenSSL's per-thread error queue before throwing, so errors from this failure are not
// picked up by a later, unrelated OpenSSL call.
void Exigir(bool ok, const char* passo)
{
    if (!ok) {
        ERR_clear_error();
        throw std::runtime_error(std::string("test PKI: ") + passo);
    }
}

EVP_PKEY* NovaChave()
{
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    Exigir(chave != nullptr, "RSA key");
    return chave;
}

// Consumes the BIO: the caller must not use or free it afterwards. The bytes are copied first
// because BIO_get_mem_data only points into the BIO's own buffer.
QByteArray DoBio(BIO* bio)
{
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    QByteArray saida(dados, static_cast<int>(n));
    BIO_free(bio);
    return saida;
}

QByteArray PemCertificado(X509* x)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    return DoBio(bio);
}

QByteArray PemChave(EVP_PKEY* k)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // A null cipher writes the key unencrypted, which lets LerChave read it without a password.
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    return DoBio(bio);
}

X509* LerCertificado(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    Exigir(x != nullptr, "read certificate");
    return x;
}

EVP_PKEY* LerChave(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    Exigir(k != nullptr, "read key");
    return k;
}

// Adds one extension from its textual OpenSSL form. The context supplies the certificates that
// some values are computed from: "hash" needs the public key already set on `x`, and
// "keyid:always" reads the subject key identifier of `emissor`. Call it before signing, since the
// signature covers the extensions. X509_add_ext stores a copy, so `ext` is freed here.
void Extensao(X509* x, X509* emissor, int nid, const char* valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    Exigir(ext != nullptr, "extension");
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
}

QString SerialHex(X509* x)
{
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(x), nullptr);
    char* hex = BN_bn2hex(bn);
    const QString texto = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);
    return texto;
}

} // namespace

// Owns the CA key and certificate. The certificate holds its own reference to the key, so both are
// released here. As a member already built, it is also released when the PkiTeste constructor
// throws.
struct PkiTeste::Dados
{
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    ~Dados()
    {
        X509_free(certificado);
        EVP_PKEY_free(chave);
    }
};

PkiTeste::PkiTeste(const QString& nomeCa) : m(std::make_unique<Dados>())
{
    m->chave = NovaChave();
    m->certificado = X509_new();
    X509* x = m->certificado;
    // X.509 versions count from zero: 2 means v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 10L * 365 * 86400);
    X509_set_pubkey(x, m->chave);
    X509_NAME* nome = X509_get_subject_name(x);
    const QByteArray cn = nomeCa.toUtf8();
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Teste"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer equal to subject makes this a self-signed root; it must come after the name entries,
    // because the name is copied.
    X509_set_issuer_name(x, nome);
    Extensao(x, x, NID_basic_constraints, "critical,CA:TRUE");
    Extensao(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
    Extensao(x, x, NID_subject_key_identifier, "hash");
    Exigir(X509_sign(x, m->chave, EVP_sha256()) > 0, "sign CA");
}

// Defined here, where Dados is complete, because unique_ptr needs the full type to delete it.
PkiTeste::~PkiTeste() = default;

QByteArray PkiTeste::CaPem() const
{
    return PemCertificado(m->certificado);
}

namespace {

// Issues a certificate for `titular` with a fresh key, signed by the given CA. The CA must already
// carry its subject key identifier, which the authority key identifier below refers to. An empty
// `san` leaves out the subjectAltName.
TCertificadoTeste Emitir(X509* ca, EVP_PKEY* chaveCa, const QString& titular, quint64 serial, int diasValidade,
                         const char* usoEstendido, const QByteArray& san)
{
    EVP_PKEY* chave = NovaChave();
    X509* x = X509_new();
    X509_set_version(x, 2);
    BIGNUM* bn = BN_new();
    BN_set_word(bn, serial);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    // A negative value puts the whole window in the past while keeping its start before its end:
    // -5 gives a certificate valid from 35 days ago to 5 days ago. With zero or more, it starts an
    // hour ago, which tolerates small clock differences.
    if (diasValidade >= 0) {
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(diasValidade) * 86400);
    } else {
        X509_gmtime_adj(X509_getm_notBefore(x), (static_cast<long>(diasValidade) - 30) * 86400);
        X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(diasValidade) * 86400);
    }
    X509_set_pubkey(x, chave);
    X509_NAME* nome = X509_get_subject_name(x);
    const QByteArray cn = titular.toUtf8();
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Teste"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(x, X509_get_subject_name(ca));
    Extensao(x, ca, NID_basic_constraints, "critical,CA:FALSE");
    Extensao(x, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment,nonRepudiation");
    Extensao(x, ca, NID_ext_key_usage, usoEstendido);
    Extensao(x, ca, NID_authority_key_identifier, "keyid:always");
    if (!san.isEmpty())
        Extensao(x, ca, NID_subject_alt_name, san.constData());
    // Signing comes last, because any later change to the certificate would invalidate the
    // signature.
    Exigir(X509_sign(x, chaveCa, EVP_sha256()) > 0, "sign certificate");

    TCertificadoTeste c;
    c.certificadoPem = PemCertificado(x);
    c.chavePem = PemChave(chave);
    c.serialHex = SerialHex(x);
    c.titular = titular;
    X509_free(x);
    EVP_PKEY_free(chave);
    return c;
}

} // namespace

TCertificadoTeste PkiTeste::Servidor(const QString& ip)
{
    // Shared by all instances, so server certificates get distinct serials even across CAs; the
    // first one issued is 0x5E001.
    static quint64 serial = 0x5E000;
    return Emitir(m->certificado, m->chave, ip, ++serial, 1, "serverAuth", "IP:" + ip.toLatin1());
}

TCertificadoTeste PkiTeste::Cliente(const QString& razao, const QString& cnpj, quint64 serial, int diasValidade)
{
    return Emitir(m->certificado, m->chave, razao + u':' + cnpj, serial, diasValidade, "clientAuth,emailProtection",
                  QByteArray());
}

QByteArray PkiTeste::Pkcs12(const TCertificadoTeste& certificado, const QString& senha, bool legado) const
{
    X509* x = LerCertificado(certificado.certificadoPem);
    EVP_PKEY* k = LerChave(certificado.chavePem);
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    // The stack takes over one reference, and sk_X509_pop_free drops it below. Without this extra
    // reference, the CA certificate would be freed while the object still uses it.
    X509_up_ref(m->certificado);
    sk_X509_push(cadeia, m->certificado);
    const QByteArray s = senha.toUtf8();
    const QByteArray nome = certificado.titular.toUtf8();
    OSSL_PROVIDER* legacy = nullptr;
    OSSL_PROVIDER* padrao = nullptr;
    // Zero lets PKCS12_create pick OpenSSL's default algorithms; the legacy branch replaces both.
    int nidChave = 0, nidCertificado = 0;
    if (legado) {
        legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        // Loading any provider explicitly turns off the automatic loading of the default one, so
        // it is requested as well; the legacy provider alone lacks the other algorithms needed.
        padrao = OSSL_PROVIDER_load(nullptr, "default");
        Exigir(legacy != nullptr, "legacy provider");
        nidChave = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
        nidCertificado = NID_pbe_WithSHA1And40BitRC2_CBC;
    }
    PKCS12* p12 = PKCS12_create(s.constData(), nome.constData(), k, x, cadeia, nidChave, nidCertificado, 0, 0, 0);
    sk_X509_pop_free(cadeia, X509_free);
    X509_free(x);
    EVP_PKEY_free(k);
    QByteArray saida;
    if (p12) {
        BIO* bio = BIO_new(BIO_s_mem());
        i2d_PKCS12_bio(bio, p12);
        saida = DoBio(bio);
        PKCS12_free(p12);
    }
    if (legacy)
        OSSL_PROVIDER_unload(legacy);
    if (padrao)
        OSSL_PROVIDER_unload(padrao);
    // Checked only after the handles and providers are released, so a failed creation, which
    // leaves `saida` empty, still cleans up before throwing.
    Exigir(!saida.isEmpty(), "PKCS#12");
    return saida;
}

} // namespace testutil
