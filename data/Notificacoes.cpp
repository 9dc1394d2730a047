/*
 * Writes rows of usuarios_notificacoes in two ways. InserirNotificacao adds one row at once, while
 * each check task's Execute hands a count statement, a notification name and two text formats to
 * GravarNotificacao, which counts, looks for the user's unread row and then updates or inserts it.
 * Both ways fill the insert through PreencherNotificacao and commit in the same call, so a caller
 * has nothing left to finish. The checks with a date limit read the day through Agora, which an
 * injected clock can replace. RegistrarTarefasNotificacao must run before the tasks can be found
 * in the registry by name.
 */
#include "data/Notificacoes.h"

#include <memory>
#include <mutex>

#include "core/Format.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "platform/Params.h"

namespace data {

namespace {

// The column lido is not listed, so the database decides its value for a new row.
// GravarNotificacao finds a row again only while lido is 'F'.
const QStringList kInsertNotificacao{
    QStringLiteral("insert into usuarios_notificacoes"),
    QStringLiteral("(usuario_id, nome_notif, assunto, conteudo)"),
    QStringLiteral("values"),
    QStringLiteral("(:usuario_id, :nome_notif, :assunto, :conteudo)"),
};

// Replaces whatever statement the query held, so GravarNotificacao can pass the query it has just
// used for its selects. The four markers of the insert are set here and the caller only executes.
// The query must already be closed and belong to the caller's transaction.
void PreencherNotificacao(IConsulta& query, int usuarioId, const QString& nomeNotif, const QString& assunto,
                          const QString& conteudo)
{
    query.SetSQL(kInsertNotificacao);
    query.ParamByName(QStringLiteral("usuario_id")).SetAsInteger(usuarioId);
    query.ParamByName(QStringLiteral("nome_notif")).SetAsString(nomeNotif);
    query.ParamByName(QStringLiteral("assunto")).SetAsString(assunto);
    query.ParamByName(QStringLiteral("conteudo")).SetAsString(conteudo);
}

// Drops the time of day, so a limit built from it stays the same however late in the day a check
// runs.
core::DateTime InicioDoDia(const core::DateTime& momento)
{
    return momento.datePart();
}

// Adds the last millisecond of a day to the date, giving 23:59:59.999. It is the upper bound of a
// "between", which includes both ends, so a value with a time of day still falls on that day.
core::DateTime FimDoDia(const core::DateTime& momento)
{
    return core::DateTime(momento.datePart().value() + core::DateTime::encodeTime(23, 59, 59, 999).value());
}

} // namespace

// An empty std::function throws when called, hence the test before the call.
core::DateTime AgoraDe(const TRelogio& relogio)
{
    return relogio ? relogio() : core::DateTime::now();
}

// ---- TNotificacoesUtils -------------------------------------------------------------------

void TNotificacoesUtils::InserirNotificacao(int usuarioId, const QString& nomeNotif, const QString& assunto,
                                            const QString& conteudo, platform::TIBTransaction* transaction)
{
    TConnection& connection = Connection();
    // Without a transaction of the caller, the insert gets a session that begins and ends in this
    // block.
    if (!transaction) {
        IConnectionSessionPtr session = connection.NewSession(kDefaultTransactionParams);
        session->StartTransaction();
        try {
            IConsultaPtr query = session->NewConsulta();
            PreencherNotificacao(*query, usuarioId, nomeNotif, assunto, conteudo);
            query->Execute();
            // The query is let go before the commit, so that no statement of it is still held when
            // its transaction ends. On an error, leaving the try block has already done the same
            // before the rollback runs.
            query.reset();
            session->Commit();
        } catch (...) {
            session->Rollback();
            throw;
        }
        return;
    }

    // An inactive transaction is started here, outside the try: if the start fails there is
    // nothing to roll back. In an active one, work the caller did earlier shares the fate of this
    // insert and is committed or rolled back with it.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    try {
        TConsulta query(connection.GetDatabase(), transaction);
        PreencherNotificacao(query, usuarioId, nomeNotif, assunto, conteudo);
        query.Execute();
        query.Close();
        transaction->Commit();
    } catch (...) {
        // The error may arrive when the transaction has already ended, so the rollback is asked
        // for only while it is active. The first exception is then the one the caller gets.
        if (transaction->InTransaction())
            transaction->Rollback();
        throw;
    }
}

// ---- TVendaluxNotificationSimpleTask ------------------------------------------------------

TVendaluxNotificationSimpleTask::TVendaluxNotificationSimpleTask()
    : m_usuarioId(CodigoUsuarioAtual().value_or(0))
{
}

// Uses the given id without asking for the logged-in user, so the task can be created for another
// user or with nobody logged in.
TVendaluxNotificationSimpleTask::TVendaluxNotificationSimpleTask(int usuarioId) : m_usuarioId(usuarioId) {}

// One query object serves the count, the search for the unread row and the final write, all in one
// transaction, and it is closed after each select before its text is replaced. The formats must
// accept one integer, the count, and the count statement must return it in its first column.
void TVendaluxNotificationSimpleTask::GravarNotificacao(const QStringList& sqlContagem, const QString& nomeNotif,
                                                        const QString& formatoAssunto, const QString& formatoConteudo,
                                                        const TParametros& parametros)
{
    // Declared before the session, the connection is destroyed after it, so it outlives the
    // session and the query made from it, also when an exception leaves the method.
    std::unique_ptr<TConnection> connection = TConnection::NewConnection();
    IConnectionSessionPtr session = connection->NewSession(kDefaultTransactionParams);
    session->StartTransaction();
    try {
        IConsultaPtr query = session->NewConsulta();
        query->SetSQL(sqlContagem);
        if (parametros)
            parametros(query->GetParams());
        query->Open();
        const int quantidade = query->GetFields()[0].AsInteger();
        query->Close();

        query->SetSQL({QStringLiteral("select id"), QStringLiteral("from usuarios_notificacoes"),
                       QStringLiteral("where usuario_id = :usuario_id and nome_notif = :nome_notif and lido = 'F'")});
        query->ParamByName(QStringLiteral("usuario_id")).SetAsInteger(m_usuarioId);
        query->ParamByName(QStringLiteral("nome_notif")).SetAsString(nomeNotif);
        query->Open();
        // The value -1 stands for "no unread row", which relies on ids being zero or greater. A
        // notification the user has read is not matched, so a later check inserts a new one beside
        // it.
        const int id = query->IsEmpty() ? -1 : query->GetFields()[0].AsInteger();
        query->Close();

        // With a count of 7 the content reads "Existe(m) 7 produto(s) ...". The subjects the five
        // checks pass have no %d, so their text stays the same for any count.
        const QString assunto = core::Format(formatoAssunto, quantidade);
        const QString conteudo = core::Format(formatoConteudo, quantidade);
        if (id < 0) {
            // Nothing to tell: no new notification for a count of 0.
            if (quantidade > 0) {
                PreencherNotificacao(*query, m_usuarioId, nomeNotif, assunto, conteudo);
                query->Execute();
            }
        } else {
            // This also runs for a count of 0: an unread row that said 7 then says 0 and is not
            // deleted. Only the two texts change, so the row keeps its id and stays unread.
            query->SetSQL({QStringLiteral("update usuarios_notificacoes set "),
                           QStringLiteral(" assunto = :assunto, conteudo = :conteudo"), QStringLiteral("where"),
                           QStringLiteral(" id = :id")});
            query->ParamByName(QStringLiteral("assunto")).SetAsString(assunto);
            query->ParamByName(QStringLiteral("conteudo")).SetAsString(conteudo);
            query->ParamByName(QStringLiteral("id")).SetAsInteger(id);
            query->Execute();
        }
        query.reset();
        session->Commit();
    } catch (...) {
        session->Rollback();
        throw;
    }
}

// ---- the checks ---------------------------------------------------------------------------

void TChkProdPrecoDesatTask::Execute()
{
    // The value counts days, so the subtraction moves whole days back: on 31 July the limit is 2
    // May 00:00. A price changed on 1 May counts, one changed on 2 May does not.
    const core::DateTime limite(InicioDoDia(Agora()).value() - kDiasPrecoDesatualizado);
    GravarNotificacao({QStringLiteral("select count(*)"), QStringLiteral("from produtos p"),
                       QStringLiteral("where p.dult_atlz_preco < :data"),
                       QStringLiteral(" and linativo = 'F' and nestoqatual > 0")},
                      QStringLiteral("NTF_PRD_001"), QStringLiteral("Existem produtos com o preço de venda desatualizado"),
                      QStringLiteral("Existe(m) %d produto(s) com o preço de venda desatualizado"),
                      [&](platform::TParams& params) { params.ParamByName(QStringLiteral("data")).SetAsDateTime(limite); });
    // The outcome is the database row, so the task's result stays null. An exception from
    // GravarNotificacao skips this line.
    SetResultValue(core::Variant::null());
}

void TChkProdSemSaidaTask::Execute()
{
    // No sale since the start of the day 60 days before today, or none at all.
    const core::DateTime limite(InicioDoDia(Agora()).value() - kDiasSemSaida);
    // The sector type 1 is padded to two digits, so the statement compares s.tipo with '01'. On 31
    // July the limit is 1 June 00:00. The content text spells out the 60 days itself and must be
    // changed together with kDiasSemSaida.
    GravarNotificacao(
        {QStringLiteral("select count(*)"), QStringLiteral("from produtos p"),
         QStringLiteral(" inner join produtos_estoque e on (p.acodproduto = e.acodproduto and p.acodempresa = e.acodempresa)"),
         QStringLiteral(" inner join setores_emp s on (e.setor_id = s.id and s.tipo = '%1')")
             .arg(kTipoSetorLoja, 2, 10, QLatin1Char('0')),
         QStringLiteral("where (e.nestoqatual + e.nestoqreserv) > 0"), QStringLiteral(" and linativo = 'F'"),
         QStringLiteral(" and (p.dultimavenda is null or p.dultimavenda <= :data_limite)")},
        QStringLiteral("NTF_PRD_002"), QStringLiteral("Existem produtos parados no estoque"),
        QStringLiteral("Existe(m) %d produto(s) sem saída há mais de 60 dias"),
        [&](platform::TParams& params) { params.ParamByName(QStringLiteral("data_limite")).SetAsDateTime(limite); });
    SetResultValue(core::Variant::null());
}

void TChkProdNoPontoRessupTask::Execute()
{
    // Either limit is enough: with a stock of 12, a minimum of 10 and a resupply point of 15 the
    // product counts through the second test. The statement has no markers, so the parameter
    // callback is left empty and GravarNotificacao skips it.
    GravarNotificacao({QStringLiteral("select count(*)"), QStringLiteral("from produtos p"),
                       QStringLiteral("where ((p.nestoqatual < p.nestoquemin) or (p.nestoqatual < p.npontoressup))"),
                       QStringLiteral(" and p.linativo = 'F'")},
                      QStringLiteral("NTF_PRD_003"), QStringLiteral("Existem produtos que precisam serem comprados"),
                      QStringLiteral("Existe(m) %d produto(s) que atingiram o ponto de ressuprimento/estoque mínimo"));
    SetResultValue(core::Variant::null());
}

void TChkNFAgMarcPrecoTask::Execute()
{
    // The notification name follows the invoices (NTF_NTS_001) although the task is registered
    // among the products as TSK_PRD_004. Rows already written are found by this name, so changing
    // it would leave them without updates.
    GravarNotificacao({QStringLiteral("select count(*)"), QStringLiteral("from notas"),
                       QStringLiteral("where ag_marc_precos = 'T'")},
                      QStringLiteral("NTF_NTS_001"),
                      QStringLiteral("Existem notas de compra/transferência aguardando marcação de preços"),
                      QStringLiteral("Existe(m) %d notas de compra aguardando marcação de preços para liberar o estoque"));
    SetResultValue(core::Variant::null());
}

void TChkTitulosPagarAbertoTask::Execute()
{
    // The clock is read once for both bounds. Two readings around midnight could give a start on
    // one day and an end on the next.
    const core::DateTime agora = Agora();
    GravarNotificacao({QStringLiteral("select count(*)"), QStringLiteral("from contaspagar p"),
                       QStringLiteral("where p.data_vencto between :dt_ini and :dt_fin and status = 'A'")},
                      QStringLiteral("NTF_FIN_001"), QStringLiteral("Existem títulos a pagar com vencimento para hoje"),
                      QStringLiteral("Existe(m) %d títulos a pagar com vencimento para hoje"),
                      [&](platform::TParams& params) {
                          params.ParamByName(QStringLiteral("dt_ini")).SetAsDateTime(InicioDoDia(agora));
                          params.ParamByName(QStringLiteral("dt_fin")).SetAsDateTime(FimDoDia(agora));
                      });
    SetResultValue(core::Variant::null());
}

// ---- registration -------------------------------------------------------------------------

QStringList NomesTarefasNotificacao()
{
    // These literals repeat the ones in RegistrarTarefasNotificacao. A check added or renamed must
    // be changed in both places, or a listed name has no task behind it.
    return {QStringLiteral("TSK_PRD_001"), QStringLiteral("TSK_PRD_002"), QStringLiteral("TSK_PRD_003"),
            QStringLiteral("TSK_PRD_004"), QStringLiteral("TSK_FIN_001")};
}

void RegistrarTarefasNotificacao()
{
    // The flag is shared by all calls and callers on other threads wait for the first to finish.
    // If a registration throws, the flag stays unset and the next call runs the whole block again.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
        core::RegisterTask<TChkProdPrecoDesatTask>(QStringLiteral("TSK_PRD_001"));
        core::RegisterTask<TChkProdSemSaidaTask>(QStringLiteral("TSK_PRD_002"));
        core::RegisterTask<TChkProdNoPontoRessupTask>(QStringLiteral("TSK_PRD_003"));
        core::RegisterTask<TChkNFAgMarcPrecoTask>(QStringLiteral("TSK_PRD_004"));
        core::RegisterTask<TChkTitulosPagarAbertoTask>(QStringLiteral("TSK_FIN_001"));
    });
}

} // namespace data
