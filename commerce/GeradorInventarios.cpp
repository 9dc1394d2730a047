/*
 * Takes one stock snapshot per company for the month before the current one and reports the
 * outcome as a notification. The task opens a connection and a transaction, and the generator
 * makes sure the year's schedule rows exist, claims the month, copies the stock into the inventory
 * tables and completes the schedule row. All these statements share the task's session, so the
 * claim and the snapshot are committed or rolled back together. The generator itself neither
 * commits nor rolls back; its caller must have started the transaction. The outcome travels as a
 * result value plus a small JSON object, which the completion and error handlers turn into a
 * notification.
 */
#include "commerce/GeradorInventarios.h"

#include <QCoreApplication>
#include <QStringList>

#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "platform/DbTypes.h"

namespace commerce {

namespace {

// Execute writes these keys and GeracaoInventarioConcluida reads them; if the two sides differed,
// the handler would take the result as having no data.
const QString kCodRes = QStringLiteral("cod_res");
const QString kMsg = QStringLiteral("msg");

// Another station's claim of the month or its uncommitted schedule rows.
bool ConflitoComOutraEstacao(const platform::EDatabaseError& error)
{
    // A lock conflict means the other transaction is still open, a unique violation that the row
    // is already there. Both callers rethrow whatever is neither of the two.
    return error.IsLockConflict() || error.IsUniqueViolation();
}

} // namespace

// ---- TGeradorInventarios ------------------------------------------------------------------

TGeradorInventarios::TGeradorInventarios(data::IConnectionSessionPtr session, QString empresa, data::TRelogio relogio)
    : m_session(std::move(session)), m_empresa(std::move(empresa)), m_relogio(std::move(relogio))
{
}

// Each call gives a new query on the same session, so the statements of one run see each other's
// uncommitted changes.
data::IConsultaPtr TGeradorInventarios::Consulta(const QStringList& sql)
{
    data::IConsultaPtr query = m_session->NewConsulta();
    query->SetSQL(sql);
    return query;
}

// Works on day numbers, so month lengths and the change of year need no special case: 15 March
// 2024 gives 1 March, less one day 29 February, at 23:59:59.999. Any day of January gives 31
// December of the previous year.
core::DateTime TGeradorInventarios::FimDoMesAnterior(const core::DateTime& hoje)
{
    int ano = 0, mes = 0, dia = 0;
    hoje.decodeDate(ano, mes, dia);
    const core::DateTime primeiroDoMes = core::DateTime::encodeDate(ano, mes, 1);
    // The day before the first of the month, at its last millisecond.
    return core::DateTime(primeiroDoMes.value() - 1 + core::DateTime::encodeTime(23, 59, 59, 999).value());
}

QString TGeradorInventarios::AbreviaturaMes(int mes)
{
    static const char* const kMeses[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                         "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
    // A month outside 1 to 12 gives an empty text instead of reading past the table.
    return mes >= 1 && mes <= 12 ? QString::fromLatin1(kMeses[mes - 1]) : QString();
}

// A single row is enough for the year to count as existing; the twelve months are not checked one
// by one.
bool TGeradorInventarios::AgendaDoAnoExiste(int ano)
{
    auto query = Consulta({QStringLiteral("select count(ano) from agenda_inventario"),
                           QStringLiteral("where ano = :ano and acodempresa = :acodempresa")});
    query->ParamByName(QStringLiteral("ano")).SetAsInteger(ano);
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->Open();
    return query->GetFields()[0].AsInteger() > 0;
}

bool TGeradorInventarios::ExisteAgenda()
{
    auto query = Consulta({QStringLiteral("select count(*) from agenda_inventario"),
                           QStringLiteral("where acodempresa = :acodempresa")});
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->Open();
    return query->GetFields()[0].AsInteger() > 0;
}

// A month without a schedule row, or with any flag other than "T", counts as not generated.
bool TGeradorInventarios::InventarioGerado(int ano, int mes)
{
    auto query = Consulta({QStringLiteral("select bgerado from agenda_inventario"),
                           QStringLiteral("where ano = :ano and ames = :ames and acodempresa = :acodempresa")});
    query->ParamByName(QStringLiteral("ano")).SetAsInteger(ano);
    query->ParamByName(QStringLiteral("ames")).SetAsInteger(mes);
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->Open();
    return !query->IsEmpty() && query->GetFields()[0].AsString() == QLatin1String("T");
}

// Inserts the twelve months with one query, rebinding its parameters on each pass. The generated
// flag is left out of the insert, so a new month starts with the column's default.
void TGeradorInventarios::CriarAgendaAno(int ano)
{
    auto query = Consulta({QStringLiteral("insert into agenda_inventario (ano, ames, anomemes, ddatagerado, acodempresa) "),
                           QStringLiteral("values (:ano, :ames, :anomemes, :ddatagerado, :acodempresa) ")});
    for (int mes = 1; mes <= 12; ++mes) {
        query->ParamByName(QStringLiteral("ano")).SetAsInteger(ano);
        query->ParamByName(QStringLiteral("ames")).SetAsInteger(mes);
        query->ParamByName(QStringLiteral("anomemes")).SetAsString(AbreviaturaMes(mes));
        query->ParamByName(QStringLiteral("ddatagerado")).Clear();
        query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
        try {
            query->Execute();
        } catch (const platform::EDatabaseError& error) {
            // Another station is creating (or has just created) the same year.
            if (!ConflitoComOutraEstacao(error))
                throw;
            // Stops at the first conflict instead of trying the remaining months: the other
            // station runs the same loop and supplies them.
            return;
        }
    }
}

// Completes the row whatever its flag, since on the normal path ReservarMes has already set it to
// "T". The date stored is the one passed in, the end of the inventoried month, and not the time of
// the run.
void TGeradorInventarios::MarcarGerado(int ano, int mes, const core::DateTime& data, const QString& observacao)
{
    auto query = Consulta({QStringLiteral("update agenda_inventario set ddatagerado = :data, aobservacao = :aobservacao, "
                                          "bgerado = 'T'"),
                           QStringLiteral("where ano = :ano and ames = :ames and acodempresa = :acodempresa")});
    query->ParamByName(QStringLiteral("data")).SetAsDateTime(data);
    query->ParamByName(QStringLiteral("aobservacao")).SetAsString(observacao);
    query->ParamByName(QStringLiteral("ano")).SetAsInteger(ano);
    query->ParamByName(QStringLiteral("ames")).SetAsInteger(mes);
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->Execute();
}

// Claims the month with one conditional update, so that checking and setting the flag cannot be
// separated by another station. The row stays locked until the transaction ends, and a rollback
// gives the claim back. False means that the flag was already "T" or the month has no row.
bool TGeradorInventarios::ReservarMes(int ano, int mes)
{
    auto query = Consulta({QStringLiteral("update agenda_inventario set bgerado = 'T'"),
                           QStringLiteral("where ano = :ano and ames = :ames and acodempresa = :acodempresa"),
                           QStringLiteral(" and bgerado is distinct from 'T'")});
    query->ParamByName(QStringLiteral("ano")).SetAsInteger(ano);
    query->ParamByName(QStringLiteral("ames")).SetAsInteger(mes);
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->Execute();
    return query->GetRowsAffected() > 0;
}

int TGeradorInventarios::GerarInventarioMensal()
{
    const core::DateTime agora = data::AgoraDe(m_relogio);
    // The year and month of the schedule come from this date, not from today: a run on 3 January
    // 2025 works on December 2024 and, if needed, creates the schedule of 2024.
    const core::DateTime data = FimDoMesAnterior(agora);
    int ano = 0, mes = 0, dia = 0;
    data.decodeDate(ano, mes, dia);

    try {
        if (!AgendaDoAnoExiste(ano))
            CriarAgendaAno(ano);
        if (!ExisteAgenda()) {
            MarcarGerado(ano, mes, data, QString());
            return -1;
        }
        // The read comes first, so a month already done costs no write. The claim must precede the
        // snapshot, otherwise two stations could both build one.
        if (InventarioGerado(ano, mes) || !ReservarMes(ano, mes))
            return -1;
    } catch (const platform::EDatabaseError& error) {
        // Another station holds the month: it takes the snapshot. The failed statement left
        // nothing behind.
        if (!ConflitoComOutraEstacao(error))
            throw;
        core::Logger()->Info(QStringLiteral("Inventário de %1/%2 em geração por outra estação").arg(mes).arg(ano));
        return -1;
    }

    // The cut at 40 characters keeps the fixed part and the start of the run time: "INVENT.(AUTO)
    // DE DEZ/2024 EM: " takes 30, so a date of ten characters just fits and the time after it is
    // dropped.
    const QString observacao = core::Format(QStringLiteral("INVENT.(AUTO) DE %s/%d EM: %s"), AbreviaturaMes(mes), ano,
                                            core::DateTimeToStr(agora))
                                   .left(40);
    const int id = GerarInventario(observacao.toUpper(), data);
    MarcarGerado(ano, mes, data, observacao);
    return id;
}

// Writes the header, then one item per product of the company, then adds the quantities still to
// be invoiced. The stock is read as it stands at the time of the run; the date passed in is only
// stored in the header.
int TGeradorInventarios::GerarInventario(const QString& descricao, const core::DateTime& data)
{
    // The generator works outside transaction control, so stations get different ids, and a rolled
    // back run leaves a gap in the numbering.
    auto query = Consulta({QStringLiteral("select gen_id(inventarios_idgen, 1) from rdb$database")});
    query->Open();
    const int id = query->GetFields()[0].AsInteger();
    query->Close();

    query->SetSQL({QStringLiteral("insert into inventarios"), QStringLiteral("(id, acodempresa, descricao, data)"),
                   QStringLiteral("values"), QStringLiteral("(:id, :acodempresa, :descricao, :data)")});
    query->ParamByName(QStringLiteral("id")).SetAsInteger(id);
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->ParamByName(QStringLiteral("descricao")).SetAsString(descricao);
    query->ParamByName(QStringLiteral("data")).SetAsDateTime(data);
    query->Execute();

    // The quantity is the sum of current, reserved and blocked stock, with NULL taken as zero: 10,
    // 2 and NULL give 12. The quantity to be invoiced starts at 0 because the next statement adds
    // to it.
    query->SetSQL({
        QStringLiteral("insert into inventarios_items"),
        QStringLiteral("(inventario_id, acodempresa, acodproduto, quant, "),
        QStringLiteral(" preco_venda, preco_compra, preco_custo, preco_contabil, qtde_inicial, qtde_entrada, qtde_saida, "
                       "qtde_a_faturar, qtde_reservado, qtde_bloqueado)"),
        QStringLiteral("select :id, p.acodempresa, p.acodproduto, "
                       "(coalesce(p.nestoqatual, 0) + coalesce(p.nestoqreserv, 0) + coalesce(p.nestoqbloq, 0)),"),
        QStringLiteral(" p.nprecovenda, p.nprecocompra, p.nprecocusto, p.nprecocontabil, 0, 0, 0, 0, p.nestoqreserv, "
                       "p.nestoqbloq"),
        QStringLiteral("from produtos p "),
        QStringLiteral("where (acodempresa = :acodempresa)"),
    });
    query->ParamByName(QStringLiteral("id")).SetAsInteger(id);
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->Execute();

    // What the company's orders still to be invoiced hold: one statement for every product.
    query->SetSQL({
        QStringLiteral("merge into inventarios_items it"),
        QStringLiteral("using (select i.produto_id acodproduto, sum(i.qtde) quant"),
        QStringLiteral("       from itemspedido i "),
        QStringLiteral("        inner join pedidos p on (p.id = i.pedido_id)"),
        QStringLiteral("        inner join formas_pgto fp on (p.formapgto = fp.codigo)"),
        QStringLiteral("       where (fp.tipo_doc = 'F')"),
        QStringLiteral("         and (p.tipo in ('V','P')) and (p.status <> 'C')"),
        QStringLiteral("         and (p.acodempresa = :acodempresa)"),
        QStringLiteral("       group by i.produto_id) f"),
        QStringLiteral("on (it.inventario_id = :id and it.acodproduto = f.acodproduto)"),
        QStringLiteral("when matched then update set"),
        QStringLiteral(" quant = it.quant + f.quant,"),
        QStringLiteral(" qtde_a_faturar = it.qtde_a_faturar + f.quant"),
    });
    query->ParamByName(QStringLiteral("acodempresa")).SetAsString(m_empresa);
    query->ParamByName(QStringLiteral("id")).SetAsInteger(id);
    query->Execute();
    return id;
}

// ---- the task -----------------------------------------------------------------------------

TGeracaoInventarioTask::TGeracaoInventarioTask(data::TRelogio relogio)
    : TGeracaoInventarioTask(data::EmpresaAtual(), std::move(relogio))
{
}

// The company is fixed when the task is created, so a later change of the current company does not
// affect a run already prepared.
TGeracaoInventarioTask::TGeracaoInventarioTask(QString empresa, data::TRelogio relogio)
    : m_empresa(std::move(empresa)), m_relogio(std::move(relogio))
{
}

void TGeracaoInventarioTask::Execute()
{
    // Clears the result first, so that data from an earlier run cannot be read as this one's.
    SetResultData(QJsonObject());
    data::IConnectionSessionPtr session;
    std::unique_ptr<data::TConnection> connection;
    try {
        connection = data::TConnection::NewConnection();
        session = connection->NewSession(data::kDefaultTransactionParams);
        session->StartTransaction();
        int id = -1;
        {
            TGeradorInventarios gerador(session, m_empresa, m_relogio);
            id = gerador.GerarInventarioMensal();
        }
        // Success is recorded only after the commit; a commit that fails goes through the handler
        // below and is reported as "001".
        session->Commit();
        SetResultValue(0);
        // A negative id means that no snapshot was made, which is still a normal end with result
        // 0. Otherwise the id is padded to six digits: 42 is shown as 000042.
        if (id < 0)
            SetResultData({{kCodRes, QStringLiteral("002")}, {kMsg, QStringLiteral("Inventário gerado anteriormente")}});
        else
            SetResultData({{kCodRes, QStringLiteral("000")},
                           {kMsg, core::Format(QStringLiteral("Inventário gerado com sucesso. No.: %.6d"), id)}});
    } catch (const std::exception& error) {
        // The session is still null when the connection could not be opened. A failing rollback is
        // only logged, so the error rethrown at the end remains the original one.
        if (session) {
            try {
                if (session->GetTransaction()->InTransaction())
                    session->Rollback();
            } catch (const std::exception& rollbackError) {
                core::Logger()->Error(QStringLiteral("Inventário: desfazendo a transação: ") +
                                      core::ExceptionMessage(rollbackError));
            }
        }
        // Must be set before the rethrow, because GeracaoInventarioFalhou builds its notification
        // from these values.
        SetResultValue(1);
        SetResultData({{kCodRes, QStringLiteral("001")}, {kMsg, core::ExceptionMessage(error)}});
        throw;
    }
}

std::shared_ptr<TGeracaoInventarioTask> CriarTarefaGeracaoInventario(data::TRelogio relogio)
{
    auto task = std::make_shared<TGeracaoInventarioTask>(std::move(relogio));
    task->SetOnComplete(&GeracaoInventarioConcluida);
    task->SetOnError(&GeracaoInventarioFalhou);
    return task;
}

// Code "002", nothing to generate, matches neither branch and so gives no notification. Without
// data the value alone decides: Null or 0 counts as success, anything else as an error, and the
// number becomes the text.
void GeracaoInventarioConcluida(core::TCustomTask& task)
{
    const core::Variant& valor = task.GetResultValue();
    const int resultado = valor.isNull() ? 0 : valor.toInt();
    const QJsonObject& dados = task.GetResultData();
    const bool temDados = dados.contains(kCodRes);
    const QString codRes = dados.value(kCodRes).toString();
    const QString texto = temDados ? dados.value(kMsg).toString() : QString::number(resultado);

    if (resultado != 0) {
        if (!temDados || codRes == QLatin1String("001"))
            data::TNotificacoesUtils::InserirNotificacao(0, QStringLiteral("NTF_INV_001"),
                                                         QStringLiteral("Erro gerando o inventário"), texto);
    } else if (!temDados || codRes == QLatin1String("000")) {
        data::TNotificacoesUtils::InserirNotificacao(0, QStringLiteral("NTF_INV_002"),
                                                     QStringLiteral("Inventário gerado com sucesso"), texto);
    }
}

void GeracaoInventarioFalhou(core::TCustomTask& task, const std::exception& error)
{
    // A failure to store the notification, for instance with the database unreachable, is logged
    // here so that the task's own error is still presented below.
    try {
        GeracaoInventarioConcluida(task);
    } catch (const std::exception& postError) {
        core::Logger()->Error(QStringLiteral("Inventário: a notificação da falha não foi gravada: ") +
                              core::ExceptionMessage(postError));
    }
    core::PresentException(QCoreApplication::applicationName(), core::ExceptionMessage(error));
}

} // namespace commerce
