/*
 * Finds, opens and caches PKCS#12 certificates stored as files in a user or a machine folder, with
 * the password of each in a neighbouring ".senha" file. CarregarCertificado looks in the cache by
 * normalized serial; on a miss or a changed file it reads the folder through LerCertificadoA1
 * until a serial matches. LerCertificadoA1 tries the standard parse first and falls back to
 * unpacking the bags itself with the legacy ciphers. The cache and the replaceable clock are
 * process-wide, each behind its own mutex. The validity period is checked on cached and freshly
 * read certificates alike, but not when listing.
 */
#include "platform/CertificadosDigitais.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "core/Logger.h"

namespace platform {

namespace {

// X509 and EVP_PKEY are reference counted: their free functions drop one reference, which is what
// lets the cache and the returned certificates hold the same object.
struct LiberaX509 { void operator()(X509* x) const { X509_free(x); } };
struct LiberaChave { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct LiberaPkcs12 { void operator()(PKCS12* p) const { PKCS12_free(p); } };
struct LiberaBio { void operator()(BIO* b) const { BIO_free(b); } };
using X509Ptr = std::unique_ptr<X509, LiberaX509>;
using ChavePtr = std::unique_ptr<EVP_PKEY, LiberaChave>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, LiberaPkcs12>;
using BioPtr = std::unique_ptr<BIO, LiberaBio>;

// The password, wiped when it goes out of scope.
class TSenha
{
public:
    explicit TSenha(QByteArray s) : m_s(std::move(s)) {}
    ~TSenha() { OPENSSL_cleanse(m_s.data(), static_cast<size_t>(m_s.size())); }
    // Not copyable because QByteArray shares its buffer: with a second reference alive, data() in
    // the destructor would detach and wipe a fresh copy instead of the password.
    TSenha(const TSenha&) = delete;
    TSenha& operator=(const TSenha&) = delete;
    const char* Texto() const { return m_s.constData(); }
    int Tamanho() const { return static_cast<int>(m_s.size()); }

private:
    QByteArray m_s;
};

// One form for serials typed, stored or read from a certificate: " 00ab1" becomes "AB1". A serial
// made of zeros becomes empty.
QString SerialNormalizado(const QString& serial)
{
    QString s = serial.trimmed().toUpper();
    const auto primeiro = std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c != QLatin1Char('0'); });
    return s.mid(static_cast<qsizetype>(primeiro - s.cbegin()));
}

QDateTime DataAsn1(const ASN1_TIME* t)
{
    struct tm tm{};
    // The null test comes first because ASN1_TIME_to_tm takes a null time as the current one. A
    // time that cannot be converted gives an invalid QDateTime.
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is January
    // 2025.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

QByteArray TextoBio(BIO* bio)
{
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    // BIO_get_mem_data hands out the BIO's own memory, so the bytes are copied here, before the
    // caller's BioPtr frees it.
    return QByteArray(dados, static_cast<qsizetype>(n));
}

// A library context with the legacy provider beside the default one, made on the first
// file that needs it and kept: the process-wide default context stays without it.
OSSL_LIB_CTX* ContextoLegado()
{
    // The static initializer runs once, even with several threads; a failure is remembered as null
    // too and is not retried. The context is not freed because keys decoded in it go on using its
    // providers.
    static OSSL_LIB_CTX* contexto = [] {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        // The default provider has to be named: once one provider is loaded explicitly, OpenSSL no
        // longer brings in the default one for that context.
        if (c && (!OSSL_PROVIDER_load(c, "legacy") || !OSSL_PROVIDER_load(c, "default"))) {
            OSSL_LIB_CTX_free(c);
            c = nullptr;
        }
        return c;
    }();
    return contexto;
}

// The key and certificate bags of a PKCS#12 whose MAC checked, decrypted in `contexto`.
bool LerBolsas(PKCS12* p12, const TSenha& senha, OSSL_LIB_CTX* contexto, ChavePtr& chave, std::vector<X509Ptr>& certs)
{
    // A PKCS#12 is a list of containers, each plain or encrypted as a whole, and each holding
    // bags. A container of another kind, or one that fails to decrypt, makes the whole read fail.
    STACK_OF(PKCS7)* seguros = PKCS12_unpack_authsafes(p12);
    if (!seguros)
        return false;
    bool ok = true;
    for (int i = 0; ok && i < sk_PKCS7_num(seguros); ++i) {
        PKCS7* p7 = sk_PKCS7_value(seguros, i);
        STACK_OF(PKCS12_SAFEBAG)* bolsas = nullptr;
        const int tipo = OBJ_obj2nid(p7->type);
        if (tipo == NID_pkcs7_data) {
            bolsas = PKCS12_unpack_p7data(p7);
        } else if (tipo == NID_pkcs7_encrypted && p7->d.encrypted && p7->d.encrypted->enc_data) {
            // The password's length is passed along with its text. The 1 asks OpenSSL to wipe the
            // decrypted buffer once the bags are parsed from it.
            bolsas = static_cast<STACK_OF(PKCS12_SAFEBAG)*>(PKCS12_item_decrypt_d2i_ex(
                p7->d.encrypted->enc_data->algorithm, ASN1_ITEM_rptr(PKCS12_SAFEBAGS), senha.Texto(), senha.Tamanho(),
                p7->d.encrypted->enc_data->enc_data, 1, contexto, nullptr));
        }
        if (!bolsas) {
            ok = false;
            break;
        }
        for (int j = 0; ok && j < sk_PKCS12_SAFEBAG_num(bolsas); ++j) {
            const PKCS12_SAFEBAG* bolsa = sk_PKCS12_SAFEBAG_value(bolsas, j);
            switch (PKCS12_SAFEBAG_get_nid(bolsa)) {
            case NID_pkcs8ShroudedKeyBag: {
                PKCS8_PRIV_KEY_INFO* p8 =
                    PKCS12_decrypt_skey_ex(bolsa, senha.Texto(), senha.Tamanho(), contexto, nullptr);
                // The first key found is kept and later ones are ignored. A bag that does not
                // decrypt ends the read; one that decrypts but does not convert leaves the place
                // open for another key bag.
                if (p8 && !chave)
                    chave.reset(EVP_PKCS82PKEY_ex(p8, contexto, nullptr));
                ok = p8 != nullptr;
                // The conversion does not take over p8, so it is freed here in both outcomes. The
                // plain key bag below lends its p8 from the bag, which frees it itself.
                PKCS8_PRIV_KEY_INFO_free(p8);
                break;
            }
            case NID_keyBag:
                if (!chave)
                    chave.reset(EVP_PKCS82PKEY_ex(PKCS12_SAFEBAG_get0_p8inf(bolsa), contexto, nullptr));
                break;
            case NID_certBag:
                // get1 returns a reference of its own, so the certificate outlives the bags freed
                // below. A bag holding something other than an X.509 certificate gives null and is
                // passed over.
                if (X509* x = PKCS12_SAFEBAG_get1_cert(bolsa))
                    certs.emplace_back(x);
                break;
            default:
                break;
            }
        }
        sk_PKCS12_SAFEBAG_pop_free(bolsas, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(seguros, PKCS7_free);
    // True promises a key but not a certificate: the caller still has to search certs for the one
    // that belongs to it.
    return ok && chave;
}

QByteArray LerSenha(const QString& arquivo)
{
    const QString arquivoSenha = arquivo + QStringLiteral(".senha");
    struct stat st{};
    if (::stat(QFile::encodeName(arquivoSenha).constData(), &st) != 0)
        throw EBibliotecaNFe(QStringLiteral("Arquivo de senha do certificado não encontrado: %1").arg(arquivoSenha));
    // One permission bit for group or others is enough to refuse the file: mode 0640 leaves 040
    // after the mask, 0600 leaves 0. stat follows links, so the mode tested is the target's.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw EBibliotecaNFe(QStringLiteral("O arquivo de senha %1 pode ser lido por outros usuários; "
                                            "deixe-o só para o dono (chmod 600)")
                                 .arg(arquivoSenha));
    QFile f(arquivoSenha);
    if (!f.open(QIODevice::ReadOnly))
        throw EBibliotecaNFe(QStringLiteral("Não foi possível ler o arquivo de senha %1").arg(arquivoSenha));
    QByteArray senha = f.readAll();
    // Editors and echo end the file with a line break that is not part of the password: "abc\r\n"
    // gives "abc". Trailing spaces are kept.
    while (senha.endsWith('\n') || senha.endsWith('\r'))
        senha.chop(1);
    return senha;
}

QString Texto(int ordem, const QString& nome)
{
    return QStringLiteral("%1 (%2)").arg(nome, QString::number(ordem));
}

} // namespace

struct TCertificadoA1::Dados
{
    QString arquivo;
    X509Ptr certificado;
    ChavePtr chave;
};

// The move operations and the destructor are defined here because destroying a Dados needs its
// full definition. A certificate that was moved from has no data left, so its accessors must not
// be called.
TCertificadoA1::TCertificadoA1(std::unique_ptr<Dados> dados) : m(std::move(dados)) {}
TCertificadoA1::TCertificadoA1(TCertificadoA1&&) noexcept = default;
TCertificadoA1& TCertificadoA1::operator=(TCertificadoA1&&) noexcept = default;
TCertificadoA1::~TCertificadoA1() = default;

evp_pkey_st* TCertificadoA1::ChavePrivada() const
{
    // Borrowed pointer: the certificate keeps its reference, so the caller must not free it, and
    // must take its own reference to use the key beyond the certificate's life.
    return m->chave.get();
}

QByteArray TCertificadoA1::CertificadoPem() const
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), m->certificado.get());
    return TextoBio(bio.get());
}

QByteArray TCertificadoA1::ChavePem() const
{
    // A memory BIO that wipes its buffer when freed: the key leaves no copy behind.
    BioPtr bio(BIO_new(BIO_s_secmem()));
    PEM_write_bio_PrivateKey(bio.get(), m->chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return TextoBio(bio.get());
}

QString TCertificadoA1::SerialHex() const
{
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(m->certificado.get()), nullptr);
    char* hex = bn ? BN_bn2hex(bn) : nullptr;
    // BN_bn2hex writes whole bytes, so the serial 2748 comes out as "0ABC" and is normalized to
    // "ABC", the form in which MesmoSerial compares. Both frees below accept null.
    const QString s = hex ? SerialNormalizado(QString::fromLatin1(hex)) : QString();
    OPENSSL_free(hex);
    BN_free(bn);
    return s;
}

QString TCertificadoA1::Titular() const
{
    const X509_NAME* nome = X509_get_subject_name(m->certificado.get());
    const int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (i < 0)
        return {};
    const ASN1_STRING* dados = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i));
    unsigned char* utf8 = nullptr;
    // The name may be stored in one of several ASN.1 string types; this converts it to UTF-8
    // whatever the type. A negative length means failure and gives an empty name.
    const int n = ASN1_STRING_to_UTF8(&utf8, dados);
    const QString s = n >= 0 ? QString::fromUtf8(reinterpret_cast<const char*>(utf8), n) : QString();
    OPENSSL_free(utf8);
    return s;
}

QDateTime TCertificadoA1::ValidoDe() const { return DataAsn1(X509_get0_notBefore(m->certificado.get())); }
QDateTime TCertificadoA1::ValidoAte() const { return DataAsn1(X509_get0_notAfter(m->certificado.get())); }
QString TCertificadoA1::Arquivo() const { return m->arquivo; }

QString PastaCertificados(int repositorio)
{
    const char* variavel = nullptr;
    QString padrao;
    if (repositorio == kRepositorioUsuario) {
        variavel = "PDV_CERTIFICADOS_USUARIO";
        padrao = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/pdv/certificados");
    } else if (repositorio == kRepositorioMaquina) {
        variavel = "PDV_CERTIFICADOS_MAQUINA";
        padrao = QStringLiteral("/etc/pdv/certificados");
    } else {
        throw EBibliotecaNFe(
            QStringLiteral("Repositório de certificados inválido: %1 (1 usuário, 2 máquina)").arg(repositorio));
    }
    const QString pasta = qEnvironmentVariable(variavel);
    // A variable that is set but empty counts as unset. The folder is not checked for existence.
    return pasta.isEmpty() ? padrao : pasta;
}

QString NomeRepositorio(int repositorio)
{
    if (repositorio == kRepositorioUsuario)
        return Texto(repositorio, QStringLiteral("usuário"));
    if (repositorio == kRepositorioMaquina)
        return Texto(repositorio, QStringLiteral("máquina"));
    // An unknown number is returned as it is rather than refused, unlike in PastaCertificados.
    return QString::number(repositorio);
}

bool MesmoSerial(const QString& a, const QString& b)
{
    return SerialNormalizado(a) == SerialNormalizado(b);
}

TCertificadoA1 LerCertificadoA1(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EBibliotecaNFe(QStringLiteral("Não foi possível abrir o certificado %1").arg(arquivo));
    const QByteArray der = f.readAll();
    const TSenha senha(LerSenha(arquivo));

    // d2i_PKCS12 advances the pointer it is given, hence a separate one instead of der's own.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    if (!p12) {
        ERR_clear_error();
        throw EBibliotecaNFe(QStringLiteral("O arquivo %1 não é um certificado PKCS#12").arg(arquivo));
    }
    auto dados = std::make_unique<TCertificadoA1::Dados>();
    dados->arquivo = arquivo;
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    // The parse checks the MAC, decrypts and picks the certificate that matches the key. The null
    // last argument drops the other certificates of the file.
    if (PKCS12_parse(p12.get(), senha.Texto(), &chave, &certificado, nullptr) == 1) {
        dados->chave.reset(chave);
        dados->certificado.reset(certificado);
    } else {
        // Errors stay in the thread's OpenSSL queue until removed and could be taken for those of
        // a later call, so each handled failure empties it.
        ERR_clear_error();
        // The parse fails alike for a wrong password and for ciphers the default context lacks;
        // checking the MAC on its own separates the two. A file without a MAC goes straight on to
        // the second attempt.
        if (PKCS12_mac_present(p12.get()) && PKCS12_verify_mac(p12.get(), senha.Texto(), senha.Tamanho()) != 1) {
            ERR_clear_error();
            throw EBibliotecaNFe(QStringLiteral("Senha incorreta para o certificado %1").arg(arquivo));
        }
        // The password is right but the ciphers are those of old exports.
        OSSL_LIB_CTX* legado = ContextoLegado();
        std::vector<X509Ptr> certs;
        if (!legado || !LerBolsas(p12.get(), senha, legado, dados->chave, certs)) {
            ERR_clear_error();
            throw EBibliotecaNFe(QStringLiteral("Não foi possível ler o certificado %1").arg(arquivo));
        }
        // The bags may also carry the issuers' certificates, in no fixed order. With an issuer
        // first and the holder second, the first fails the key check and the second is taken.
        for (auto& c : certs)
            if (X509_check_private_key(c.get(), dados->chave.get()) == 1) {
                dados->certificado = std::move(c);
                break;
            }
        ERR_clear_error();
    }
    // Reached from both paths: a parse can succeed and still find no key, or no certificate that
    // matches it.
    if (!dados->certificado || !dados->chave)
        throw EBibliotecaNFe(QStringLiteral("O certificado %1 não traz o certificado com a sua chave").arg(arquivo));
    return TCertificadoA1(std::move(dados));
}

namespace {

QStringList ArquivosDoRepositorio(int repositorio)
{
    // Sorted by name, so the files are tried in a stable order. A missing folder gives an empty
    // list, not an error.
    const QDir pasta(PastaCertificados(repositorio));
    QStringList arquivos;
    for (const QString& nome :
         pasta.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.p12"), QStringLiteral("*.PFX"), QStringLiteral("*.P12")},
                         QDir::Files, QDir::Name))
        arquivos << pasta.filePath(nome);
    arquivos.removeDuplicates();
    return arquivos;
}

} // namespace

namespace {

// What tells a file on disk from the one read before: replaced, rewritten, its password
// file changed or opened to others all differ here.
struct TEstadoArquivo
{
    // Device and inode change when another file is renamed over this one; size and time, down to
    // the nanosecond, show a rewrite in place; the mode shows a chmod.
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t tamanho = 0;
    qint64 segundos = 0;
    long nanossegundos = 0;
    mode_t modo = 0;

    bool operator==(const TEstadoArquivo&) const = default;
};

std::optional<TEstadoArquivo> EstadoArquivo(const QString& arquivo)
{
    struct stat st{};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return std::nullopt;
    return TEstadoArquivo{st.st_dev, st.st_ino, st.st_size, static_cast<qint64>(st.st_mtim.tv_sec),
                          st.st_mtim.tv_nsec, st.st_mode};
}

// Another owner of the same object: the copies share it, the last one frees it.
X509Ptr Compartilhar(X509* x)
{
    X509_up_ref(x);
    return X509Ptr(x);
}

ChavePtr Compartilhar(EVP_PKEY* k)
{
    EVP_PKEY_up_ref(k);
    return ChavePtr(k);
}

struct TCertificadoGuardado
{
    QString arquivo;
    TEstadoArquivo estado;
    TEstadoArquivo estadoSenha;
    X509Ptr certificado;
    ChavePtr chave;
};

// Opening a PKCS#12 costs milliseconds of key derivation and decryption: the certificate
// found is kept, by store folder and serial, for the next signatures.
std::mutex g_mutexCache;
// The folder is part of the key because an environment variable can change it while the program
// runs. Access requires g_mutexCache.
std::map<std::tuple<int, QString, QString>, TCertificadoGuardado> g_cache;

std::mutex g_mutexRelogio;
std::function<QDateTime()> g_relogio;

QDateTime Agora()
{
    const std::lock_guard trava(g_mutexRelogio);
    // The clock runs with the mutex held, so it must not call DefinirRelogioCertificados, which
    // would lock the same mutex again. An empty function means the system time.
    return g_relogio ? g_relogio() : QDateTime::currentDateTimeUtc();
}

bool MesmosArquivos(const TCertificadoGuardado& g)
{
    // A file that can no longer be examined yields no state, which equals no stored one, so
    // deleting either file also makes the entry stale.
    return EstadoArquivo(g.arquivo) == g.estado && EstadoArquivo(g.arquivo + QStringLiteral(".senha")) == g.estadoSenha;
}

void ConferirValidade(const TCertificadoA1& c)
{
    const QDateTime agora = Agora();
    // Both ends are included: a certificate valid until 12:00:00 is accepted at that instant and
    // refused one second later. The message shows local time.
    if (agora < c.ValidoDe() || agora > c.ValidoAte()) {
        const QString formato = QStringLiteral("dd/MM/yyyy HH:mm");
        throw EBibliotecaNFe(QStringLiteral("Certificado de série %1 fora da validade: válido de %2 a %3")
                                 .arg(c.SerialHex(), c.ValidoDe().toLocalTime().toString(formato),
                                      c.ValidoAte().toLocalTime().toString(formato)));
    }
}

} // namespace

void DefinirRelogioCertificados(std::function<QDateTime()> relogio)
{
    const std::lock_guard trava(g_mutexRelogio);
    g_relogio = std::move(relogio);
}

TCertificadoA1 CarregarCertificado(const QString& serialHex, int repositorio)
{
    // PastaCertificados throws here for an unknown store, before the cache is touched.
    const auto chaveCache = std::make_tuple(repositorio, PastaCertificados(repositorio), SerialNormalizado(serialHex));
    std::optional<TCertificadoA1> guardado;
    {
        const std::lock_guard trava(g_mutexCache);
        const auto it = g_cache.find(chaveCache);
        if (it != g_cache.end() && MesmosArquivos(it->second)) {
            auto dados = std::make_unique<TCertificadoA1::Dados>();
            dados->arquivo = it->second.arquivo;
            dados->certificado = Compartilhar(it->second.certificado.get());
            dados->chave = Compartilhar(it->second.chave.get());
            guardado.emplace(TCertificadoA1(std::move(dados)));
        } else if (it != g_cache.end()) {
            // A stale entry is dropped and the search below reads the folder again.
            g_cache.erase(it);
        }
    }
    if (guardado) {
        // Checked on each use, since a certificate can expire while it sits in the cache. The
        // cache lock is already released here.
        ConferirValidade(*guardado);
        return std::move(*guardado);
    }

    const QStringList arquivos = ArquivosDoRepositorio(repositorio);
    QStringList falhas;
    for (const QString& arquivo : arquivos) {
        // Taken before reading: a file changed meanwhile is read again next time.
        const auto estado = EstadoArquivo(arquivo);
        const auto estadoSenha = EstadoArquivo(arquivo + QStringLiteral(".senha"));
        std::optional<TCertificadoA1> c;
        try {
            c.emplace(LerCertificadoA1(arquivo));
        } catch (const EBibliotecaNFe& e) {
            // One unreadable file does not stop the search; its reason is kept in case no other
            // file has the serial.
            falhas << e.message();
            continue;
        }
        if (!MesmoSerial(c->SerialHex(), serialHex))
            continue;
        // Outside the try, so a matching certificate out of its validity ends the search with that
        // message and is not cached.
        ConferirValidade(*c);
        if (estado && estadoSenha) {
            TCertificadoGuardado g{arquivo, *estado, *estadoSenha, Compartilhar(c->m->certificado.get()),
                                   Compartilhar(c->m->chave.get())};
            const std::lock_guard trava(g_mutexCache);
            // Two threads may miss at once and both read the file; the later one replaces the
            // entry, while certificates already handed out keep their own references.
            g_cache.insert_or_assign(chaveCache, std::move(g));
        }
        return std::move(*c);
    }
    const QString texto = QStringLiteral("Certificado de série %1 não encontrado no repositório %2 (%3)")
                              .arg(serialHex, NomeRepositorio(repositorio), PastaCertificados(repositorio));
    // A file that could not be opened may be the one asked for: its reason comes first.
    if (!falhas.isEmpty())
        throw EBibliotecaNFe(falhas.join(QLatin1Char('\n')) + QLatin1Char('\n') + texto);
    // Thrown only when no file failed to open, so a caller can tell a serial that is really absent
    // from one that may sit in an unreadable file.
    throw ECertificadoNaoEncontrado(texto);
}

QList<TResumoCertificado> ListarCertificados(int repositorio)
{
    QList<TResumoCertificado> lista;
    for (const QString& arquivo : ArquivosDoRepositorio(repositorio)) {
        try {
            const TCertificadoA1 c = LerCertificadoA1(arquivo);
            lista.append({arquivo, c.SerialHex(), c.Titular(), c.ValidoDe(), c.ValidoAte()});
        } catch (const EBibliotecaNFe& e) {
            // An unreadable file is logged and left out, so one bad file does not hide the others.
            core::Logger()->Warn(e.message());
        }
    }
    std::sort(lista.begin(), lista.end(),
              [](const TResumoCertificado& a, const TResumoCertificado& b) { return a.titular < b.titular; });
    return lista;
}

void RegistrarSeletorCertificado(TSeletorCertificado seletor)
{
    core::RegistrarServico(kSeletorCertificado, std::move(seletor));
}

void SelecionarCertificado(QString& serial, int repositorio, bool& escolhido)
{
    PastaCertificados(repositorio); // an unknown store is refused before any dialog
    const auto seletor = core::Servico(kSeletorCertificado);
    QString s;
    // The selector works on a local string, so a cancelled choice leaves the caller's serial as it
    // was.
    escolhido = (*seletor)(repositorio, s);
    if (escolhido)
        serial = s;
}

} // namespace platform
