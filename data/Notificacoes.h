#pragma once
// Notifications to the users (table USUARIOS_NOTIFICACOES), written directly or kept up to
// date by the check tasks: each counts a condition in the database and keeps one unread
// notification per user and check with the current count.
//
// The five checks are registered in the task registry (core::RegisterTask) by
// RegistrarTarefasNotificacao, which program start calls once; the program starts none of
// them itself.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/BackgroundTaskRunner.h"
#include "core/DateTime.h"

namespace platform {
class TIBTransaction;
class TParams;
} // namespace platform

namespace data {

// Today's date and time for the rules that depend on it; an empty one is the system clock.
using TRelogio = std::function<core::DateTime()>;
core::DateTime AgoraDe(const TRelogio& relogio);

class TNotificacoesUtils
{
public:
    // Inserts one notification on the global connection (user-interface thread). Without a
    // transaction it runs in a session of its own ("read_committed", "rec_version",
    // "nowait") and commits it; with one, it commits that transaction (which ends it). Any
    // error rolls back the session or the given transaction and is raised again: nothing
    // is written and no session is left open.
    static void InserirNotificacao(int usuarioId, const QString& nomeNotif, const QString& assunto,
                                   const QString& conteudo, platform::TIBTransaction* transaction = nullptr);
};

// The base of the check tasks. The user notified is taken when the task is created, on the
// creating thread (the logged-in user, 0 when nobody is logged in); the task's work runs on
// a connection of its own with the station's database user and password, so it may run on
// a worker thread.
class TVendaluxNotificationSimpleTask : public core::TCustomTask
{
public:
    TVendaluxNotificationSimpleTask();
    explicit TVendaluxNotificationSimpleTask(int usuarioId);

    int GetUsuarioId() const { return m_usuarioId; }
    // The clock of the checks that depend on today (default the system clock).
    void SetRelogio(TRelogio relogio) { m_relogio = std::move(relogio); }

protected:
    using TParametros = std::function<void(platform::TParams& params)>;

    // Runs the count statement (its parameters set by `parametros`), then writes the
    // user's unread notification of this name with both formats applied to the count:
    // updates it when there is one (so it never shows a stale number), inserts it
    // otherwise, unless the count is 0. One transaction, committed at the end; an error
    // rolls it back and is raised.
    void GravarNotificacao(const QStringList& sqlContagem, const QString& nomeNotif, const QString& formatoAssunto,
                           const QString& formatoConteudo, const TParametros& parametros = {});
    core::DateTime Agora() const { return AgoraDe(m_relogio); }

private:
    int m_usuarioId;
    TRelogio m_relogio;
};

// Products still in stock whose sale price was last changed more than this many days
// before today (a null change date does not count).
inline constexpr int kDiasPrecoDesatualizado = 90;
// Products in stock on a sales-floor sector with no sale for more than this many days.
inline constexpr int kDiasSemSaida = 60;
// The sector type of the sales floor (SETORES_EMP.TIPO).
inline constexpr int kTipoSetorLoja = 1;

// TSK_PRD_001: NTF_PRD_001.
class TChkProdPrecoDesatTask : public TVendaluxNotificationSimpleTask
{
public:
    using TVendaluxNotificationSimpleTask::TVendaluxNotificationSimpleTask;

protected:
    void Execute() override;
};

// TSK_PRD_002: NTF_PRD_002.
class TChkProdSemSaidaTask : public TVendaluxNotificationSimpleTask
{
public:
    using TVendaluxNotificationSimpleTask::TVendaluxNotificationSimpleTask;

protected:
    void Execute() override;
};

// TSK_PRD_003: NTF_PRD_003.
class TChkProdNoPontoRessupTask : public TVendaluxNotificationSimpleTask
{
public:
    using TVendaluxNotificationSimpleTask::TVendaluxNotificationSimpleTask;

protected:
    void Execute() override;
};

// TSK_PRD_004: NTF_NTS_001.
class TChkNFAgMarcPrecoTask : public TVendaluxNotificationSimpleTask
{
public:
    using TVendaluxNotificationSimpleTask::TVendaluxNotificationSimpleTask;

protected:
    void Execute() override;
};

// TSK_FIN_001: NTF_FIN_001.
class TChkTitulosPagarAbertoTask : public TVendaluxNotificationSimpleTask
{
public:
    using TVendaluxNotificationSimpleTask::TVendaluxNotificationSimpleTask;

protected:
    void Execute() override;
};

// The registry names of the five checks, in the order above.
QStringList NomesTarefasNotificacao();
// Registers the five checks under their names; later calls add nothing.
void RegistrarTarefasNotificacao();

} // namespace data
