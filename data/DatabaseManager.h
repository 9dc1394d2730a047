#pragma once
// The database's version check and its one-off corrections, run at start-up right after the
// company parameters, the companies and the users are loaded (VerificarBancoNaInicializacao).
//
// Versions. The database's is ver_major, ver_minor and ver_build of TABPARAM (Null reads as
// 0); the program's is the first, second and fourth number of its file's version marker
// (core::GetFileVersion), so a program file 11.1.0.57 is 11.1.57.
//
// Corrections. Each has a number; CORRECOES_DB holds the numbers applied to this database,
// so each runs once per database, whichever station starts first. A correction claims its
// number by inserting it at the start of its own transaction; the claim, the work and the
// record commit together. A station that meets another's uncommitted claim waits for it
// (for the station's lock time-out, "Transaction.LockTimeout"): when the other commits, the
// key says "already applied" and the correction is skipped here; when the other rolls back,
// this station applies it; when the wait times out (the other is still at it), it is left to
// the other station. So stations starting together never fail on each other and never apply
// a correction twice. Numbers recorded already are read once per manager, so an up-to-date
// start opens no transaction per correction.
//
// Credentials: the corrections that attach on their own use the station's database user
// ("Database.User"/"Database.Password") or, for those that need the server administrator,
// "Database.AdminUser"/"Database.AdminPassword"; none of them is ever logged.
//
// Threads: a manager is used by one thread, on a connection of that thread.
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "core/Exceptions.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace data {

class TConnection;
class IConnectionSession;

// The database's version does not match the program's; only the message is carried.
class EDatabaseWrongVersion : public core::Exception
{
public:
    using core::Exception::Exception;
};
// A correction stopped through the cancellation flag; its transaction was rolled back. Not
// an error to show.
class ECorrecaoCancelada : public core::Exception
{
public:
    using core::Exception::Exception;
};

struct TVersao
{
    int major = 0;
    int minor = 0;
    int build = 0;
};

class TVXDatabaseManager
{
public:
    // Progress of the corrections: a status text, or the empty text when a step ends.
    using TNotificacaoProgresso = std::function<void(TVXDatabaseManager& sender, const QString& texto)>;

    // Keeps the connection (not owned; it must outlive the manager) and makes a session on it.
    explicit TVXDatabaseManager(TConnection& connection);
    ~TVXDatabaseManager();
    TVXDatabaseManager(const TVXDatabaseManager&) = delete;
    TVXDatabaseManager& operator=(const TVXDatabaseManager&) = delete;

    // The program file whose version marker gives the program's version; by default the
    // running program.
    void SetArquivoPrograma(const QString& fileName) { m_arquivoPrograma = fileName; }
    TVersao LerVersaoPrograma() const;
    // ver_major, ver_minor and ver_build of TABPARAM, in the session's transaction, which
    // is committed afterwards (also when the read fails).
    TVersao LerVersaoBanco();
    // Raises EDatabaseWrongVersion when the versions do not match: equal without
    // permission; with it the database's at least the program's (logged at WARN).
    void VerificarVersao(bool permiteVersaoDiferente);

    // Correction 10: the station's till and coupon printers.
    void ConfigurarImpressorasCaixa();
    // The other corrections, in their fixed order. A failing correction raises its error;
    // the ones before it stay applied, the ones after it run at the next start.
    void CorrigirProblemas();
    // One correction by number (10 included); unknown numbers raise core::EArgumentoInvalido.
    void AplicarCorrecao(int codigo);
    // The numbers of CorrigirProblemas, in the order they run.
    static const QList<int>& OrdemCorrecoes();

    void SetOnProgresso(TNotificacaoProgresso handler) { m_onProgresso = std::move(handler); }
    void NotificarProgresso(const QString& texto);
    // Checked between the rows of correction 25; any thread may set it.
    void Cancelar() { m_cancelado = true; }
    bool Cancelado() const { return m_cancelado; }

private:
    enum class TAcesso { Sessao, Usuario, Administrador };
    struct TPassos;

    // Runs one correction through its steps; true when it was applied now.
    bool Executar(int codigo, TAcesso acesso, const TPassos& passos);
    // False when the number is recorded already (or another station is recording it).
    bool Reivindicar(int codigo, platform::TIBDatabase* db, platform::TIBTransaction* tr);
    void LerAplicadas();
    QString LinhasTransacao() const;

    void Correcao2();
    void Correcao3();
    void Correcao9();
    void Correcao10();
    void Correcao12();
    void Correcao13();
    void Correcao14();
    void Correcao15();
    void Correcao16();
    void Correcao17();
    void Correcao20();
    void Correcao21();
    void Correcao22();
    void Correcao23();
    void Correcao24();
    void Correcao25();
    void Correcao26();
    void Correcao27();
    void Correcao29();
    void Correcao30();
    void Correcao31();
    void Correcao32();
    void Correcao33();
    void Correcao34();
    void Correcao35();
    void ApagarPrograma(int codigo, const QStringList& programas, const QString& progresso, const QString& log);

    std::atomic<bool> m_cancelado{false};
    TConnection* m_connection;
    std::shared_ptr<IConnectionSession> m_session;
    TNotificacaoProgresso m_onProgresso;
    QString m_arquivoPrograma;
    bool m_mostrouProgresso = false; // the step showed a text not yet cleared
    bool m_aplicadasLidas = false;
    QSet<int> m_aplicadas;
};

// Start-up: the manager on the connection, the log line "Inicialização: Verificando versão
// do banco de dados. PermiteVersaoDiferente = True|False" (DEBUG), VerificarVersao with the
// station setting, ConfigurarImpressorasCaixa, CorrigirProblemas; the manager is freed
// also after an error, which reaches the caller (the station does not start).
void VerificarBancoNaInicializacao(TConnection& connection);

} // namespace data
