#pragma once
// The monthly stock snapshot ("inventário"): at every start a background task, on a
// connection of its own, takes the snapshot of the previous month's end for the logged
// company unless that month was already taken. The schedule AGENDA_INVENTARIO keeps one row
// per company, year and month, created a whole year at a time.
//
// Exactly once per company and month, also when several stations start together: the month
// is claimed (its schedule row set to taken) in the same transaction that copies the stock
// and marks the row, committed once at the end by the caller. A station that meets another
// station's claim, or its uncommitted schedule rows, gives up quietly: nothing taken (-1).
#include <QJsonObject>
#include <QString>
#include <exception>
#include <memory>

#include "core/BackgroundTaskRunner.h"
#include "core/DateTime.h"
#include "data/Connection.h"
#include "data/Notificacoes.h"

namespace commerce {

class TGeradorInventarios
{
public:
    // Works in the session's transaction; the caller starts it and commits it. `empresa` is
    // the company whose schedule and products count; `relogio` gives today (default the
    // system clock).
    TGeradorInventarios(data::IConnectionSessionPtr session, QString empresa, data::TRelogio relogio = {});

    // Takes the snapshot of the end of the month before today's when it is due, and marks
    // the month taken. The id of the snapshot taken, -1 when none was.
    int GerarInventarioMensal();
    // Copies every product of the company (stock of this moment, prices, plus what orders to
    // be invoiced hold) into a new snapshot with this description and date; its id.
    int GerarInventario(const QString& descricao, const core::DateTime& data);
    // The company's twelve schedule rows of the year. Rows another station created meanwhile
    // (the unique key) count as created.
    void CriarAgendaAno(int ano);
    void MarcarGerado(int ano, int mes, const core::DateTime& data, const QString& observacao);
    bool AgendaDoAnoExiste(int ano);
    bool ExisteAgenda();
    bool InventarioGerado(int ano, int mes);

    // The last moment (23:59:59.999) of the month before the one of `hoje`.
    static core::DateTime FimDoMesAnterior(const core::DateTime& hoje);
    // "JAN" .. "DEZ".
    static QString AbreviaturaMes(int mes);

private:
    // Sets the month's row taken unless it is; false when it already was (or is not visible).
    bool ReservarMes(int ano, int mes);
    data::IConsultaPtr Consulta(const QStringList& sql);

    data::IConnectionSessionPtr m_session;
    QString m_empresa;
    data::TRelogio m_relogio;
};

// The start-up task. Result value 0 and result data {"cod_res": "000", "msg": "Inventário
// gerado com sucesso. No.: 000007"} when it took one, "002" "Inventário gerado anteriormente"
// when the month was already taken; on failure value 1, "001" and the error's message, and
// the error is raised for the runner.
class TGeracaoInventarioTask : public core::TCustomTask
{
public:
    // The company is taken here, on the creating thread.
    explicit TGeracaoInventarioTask(data::TRelogio relogio = {});
    TGeracaoInventarioTask(QString empresa, data::TRelogio relogio);

protected:
    void Execute() override;

private:
    QString m_empresa;
    data::TRelogio m_relogio;
};

// A new task with its completion (GeracaoInventarioConcluida) and error
// (GeracaoInventarioFalhou) events; program start runs it on the process-wide runner.
std::shared_ptr<TGeracaoInventarioTask> CriarTarefaGeracaoInventario(data::TRelogio relogio = {});
// On the user-interface thread: posts the outcome for user 0, "NTF_INV_002" for a snapshot
// taken, "NTF_INV_001" for a failure; nothing for "002".
void GeracaoInventarioConcluida(core::TCustomTask& task);
// On the user-interface thread: posts the failure (GeracaoInventarioConcluida), then
// presents the error as the runner presents the errors nobody handles.
void GeracaoInventarioFalhou(core::TCustomTask& task, const std::exception& error);

} // namespace commerce
