/*
 * Holds the program-wide values in one structure guarded by one mutex. The public getters and
 * setters are thin calls to Read and Write, which copy a member in or out under that lock.
 * InitVarConst and FinalizeVarConst replace or empty several members under a single lock and let
 * the old objects go only after releasing it. The lock covers the variables themselves, not the
 * contents of the objects they point to.
 */
#include "core/VarConst.h"

#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace core {

namespace {

struct SharedState
{
    // Not recursive: code that runs while it is held must not call any accessor of this unit, or
    // the thread would block on itself.
    QMutex lock;
    QString arquivoConfigLocal;
    QString caminhoBanco;
    QString prefixoServidor;
    int modoOperacaoCaixa = 0;
    int monAttachmentId = 0;
    IConfigurationPtr configAplicacao;
    std::shared_ptr<const TPermissoes> catalogoPermissoes;
    IConfigurationPtr opcoesPesquisaTitulos;
    IConfigurationPtr opcoesPesquisaClientes;
    ISATPtr satAtual;
};

// Built on first use, so no other static's construction order matters.
SharedState& State()
{
    static SharedState state;
    return state;
}

// Returns a copy, since a reference would be used after the lock is released. For a shared_ptr
// member the copy also keeps the object alive if another thread replaces or clears the variable
// meanwhile.
template <typename T>
T Read(T SharedState::*member)
{
    SharedState& s = State();
    QMutexLocker guard(&s.lock);
    return s.*member;
}

template <typename T>
void Write(T SharedState::*member, const T& value)
{
    SharedState& s = State();
    // Copied before locking, so the locked part is only a swap; afterwards this local holds the
    // value being replaced.
    T previous = value;
    {
        QMutexLocker guard(&s.lock);
        std::swap(s.*member, previous);
    }
    // The old value dies here, outside the lock, in case its destructor reads these variables.
}

} // namespace

void InitVarConst()
{
    // All new objects are completed before the lock is taken, so other threads never see a
    // half-filled option set, and an exception while building them leaves the shared variables as
    // they were.
    IConfigurationPtr titulos = TConfiguration::Create();
    titulos->SetBoolean(QStringLiteral("ExibirAbertos"), true);
    titulos->SetBoolean(QStringLiteral("ExibirBaixados"), false);
    titulos->SetBoolean(QStringLiteral("ExibirCancelados"), false);

    IConfigurationPtr clientes = TConfiguration::Create();
    clientes->SetBoolean(QStringLiteral("ExibirClientes"), true);
    clientes->SetBoolean(QStringLiteral("ExibirConvenios"), true);
    clientes->SetBoolean(QStringLiteral("ExibirClientesDeCheque"), true);
    clientes->SetBoolean(QStringLiteral("ExibirAdmCartao"), true);

    std::shared_ptr<const TPermissoes> catalogo = CriarCatalogoPermissoes();

    IConfigurationPtr config = TConfiguration::Create();

    // Stays empty on purpose: swapping it in clears the current device and brings the old one out
    // for release after the lock.
    ISATPtr sat;
    SharedState& s = State();
    QMutexLocker guard(&s.lock);
    // Swapped, so objects of an earlier run are released after the lock, not under it.
    std::swap(s.opcoesPesquisaTitulos, titulos);
    std::swap(s.opcoesPesquisaClientes, clientes);
    std::swap(s.catalogoPermissoes, catalogo);
    std::swap(s.configAplicacao, config);
    std::swap(s.satAtual, sat);
    // The three texts are not reset here, so paths and prefix set before this call survive it.
    s.modoOperacaoCaixa = 0;
    s.monAttachmentId = 0;
    guard.unlock();
}

void FinalizeVarConst()
{
    // Declared outside the locked block so that the objects moved into them outlive the lock.
    std::shared_ptr<const TPermissoes> catalogo;
    IConfigurationPtr titulos, clientes, config;
    ISATPtr sat;
    {
        SharedState& s = State();
        QMutexLocker guard(&s.lock);
        catalogo = std::move(s.catalogoPermissoes);
        titulos = std::move(s.opcoesPesquisaTitulos);
        clientes = std::move(s.opcoesPesquisaClientes);
        config = std::move(s.configAplicacao);
        sat = std::move(s.satAtual);
        s.catalogoPermissoes.reset();
        s.opcoesPesquisaTitulos.reset();
        s.opcoesPesquisaClientes.reset();
        s.configAplicacao.reset();
        s.satAtual.reset();
        // The two integers keep their values here; InitVarConst is what returns them to 0.
        s.arquivoConfigLocal.clear();
        s.caminhoBanco.clear();
        s.prefixoServidor.clear();
    }
    // Released outside the lock, in the unit's order: catalogue, option sets, settings, device.
    catalogo.reset();
    titulos.reset();
    clientes.reset();
    config.reset();
    sat.reset();
}

QString ArquivoConfigLocal() { return Read(&SharedState::arquivoConfigLocal); }
void SetArquivoConfigLocal(const QString& value) { Write(&SharedState::arquivoConfigLocal, value); }

QString CaminhoBanco() { return Read(&SharedState::caminhoBanco); }
void SetCaminhoBanco(const QString& value) { Write(&SharedState::caminhoBanco, value); }

QString PrefixoServidor() { return Read(&SharedState::prefixoServidor); }
void SetPrefixoServidor(const QString& value) { Write(&SharedState::prefixoServidor, value); }

int ModoOperacaoCaixa() { return Read(&SharedState::modoOperacaoCaixa); }
void SetModoOperacaoCaixa(int value) { Write(&SharedState::modoOperacaoCaixa, value); }

int MonAttachmentId() { return Read(&SharedState::monAttachmentId); }
void SetMonAttachmentId(int value) { Write(&SharedState::monAttachmentId, value); }

// These four have no setter: only InitVarConst and FinalizeVarConst change which object they give.
// Callers receive the pointer, not a copy of the object.
IConfigurationPtr ConfigAplicacao() { return Read(&SharedState::configAplicacao); }
std::shared_ptr<const TPermissoes> CatalogoPermissoes() { return Read(&SharedState::catalogoPermissoes); }
IConfigurationPtr OpcoesPesquisaTitulos() { return Read(&SharedState::opcoesPesquisaTitulos); }
IConfigurationPtr OpcoesPesquisaClientes() { return Read(&SharedState::opcoesPesquisaClientes); }

ISATPtr SATAtual() { return Read(&SharedState::satAtual); }
void SetSATAtual(const ISATPtr& value) { Write(&SharedState::satAtual, value); }

} // namespace core
