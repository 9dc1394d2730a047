#pragma once
// The A1 certificates of the shop: PKCS#12 files in one of two stores, found by their
// X.509 serial. Store 1 is the user's folder, store 2 the machine's; each file's password
// lies beside it in "<file>.senha", readable by its owner alone. The key is kept in memory
// only: it is never written to a file nor logged.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "core/Servicos.h"
#include "platform/NfeCoreErro.h"

struct evp_pkey_st;

namespace platform {

inline constexpr int kRepositorioUsuario = 1;
inline constexpr int kRepositorioMaquina = 2;

// The folder of a store: PDV_CERTIFICADOS_USUARIO or PDV_CERTIFICADOS_MAQUINA when set,
// else the user's configuration folder's "pdv/certificados" and "/etc/pdv/certificados".
// EBibliotecaNFe for a store other than 1 and 2.
QString PastaCertificados(int repositorio);

// "usuário" or "máquina", as the messages name a store.
QString NomeRepositorio(int repositorio);

// Serials compared as the station setting holds them: case ignored, leading zeros ignored.
bool MesmoSerial(const QString& a, const QString& b);

class TCertificadoA1
{
public:
    TCertificadoA1(TCertificadoA1&&) noexcept;
    TCertificadoA1& operator=(TCertificadoA1&&) noexcept;
    ~TCertificadoA1();

    QByteArray CertificadoPem() const;
    // The private key as unencrypted PKCS#8 PEM, for the signer and the TLS client; the
    // caller wipes its copy when done.
    QByteArray ChavePem() const;
    // The private key itself, for the signer in this library: no copy, no PEM to parse on
    // every signature. Owned by the certificate (and its cached copies).
    evp_pkey_st* ChavePrivada() const;
    // Upper-case hexadecimal without leading zeros.
    QString SerialHex() const;
    // The subject's common name.
    QString Titular() const;
    QDateTime ValidoDe() const;
    QDateTime ValidoAte() const;
    QString Arquivo() const;

private:
    friend TCertificadoA1 LerCertificadoA1(const QString& arquivo);
    friend TCertificadoA1 CarregarCertificado(const QString& serialHex, int repositorio);
    struct Dados;
    explicit TCertificadoA1(std::unique_ptr<Dados> dados);
    std::unique_ptr<Dados> m;
};

// Opens a PKCS#12 file with the password of its ".senha" file. A password file that
// others may read, a wrong password or a file that is no PKCS#12 is EBibliotecaNFe naming
// the file. Files under the ciphers of old exports (RC2-40) are read through OpenSSL's
// legacy provider, loaded on first need in a library context of its own.
TCertificadoA1 LerCertificadoA1(const QString& arquivo);

// The certificate of that serial in the store, ready for use: ECertificadoNaoEncontrado
// naming the serial and the store when no file holds it; EBibliotecaNFe with its validity
// when it has expired or is not valid yet. The file is opened once per process and kept
// in memory while it and its password file stay as they were; the validity is checked on
// every call.
TCertificadoA1 CarregarCertificado(const QString& serialHex, int repositorio);

// The clock the validity is judged by (UTC); an empty function puts the system's back.
// The tests move it.
void DefinirRelogioCertificados(std::function<QDateTime()> relogio);

// What the picker shows of each certificate in a store.
struct TResumoCertificado
{
    QString arquivo;
    QString serialHex;
    QString titular;
    QDateTime validoDe;
    QDateTime validoAte;
};

// The certificates of a store that open, by holder; the files that do not are left out.
QList<TResumoCertificado> ListarCertificados(int repositorio);

// The operator's choice of a certificate in a store: true with its serial when chosen.
using TSeletorCertificado = std::function<bool(int repositorio, QString& serial)>;
inline constexpr core::TChaveServico<TSeletorCertificado> kSeletorCertificado{"platform.SeletorCertificado"};

// The screens register the dialog at start-up.
void RegistrarSeletorCertificado(TSeletorCertificado seletor);

// Lets the operator pick a certificate of the store; `escolhido` is false when cancelled.
void SelecionarCertificado(QString& serial, int repositorio, bool& escolhido);

} // namespace platform
