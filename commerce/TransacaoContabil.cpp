/*
 * Stores one accounting event with its postings and can delete it again. Postings gather in memory
 * through AdicionarLancamento; Gravar drops the zero ones, resolves what it needs, inserts the
 * event, inserts the postings under the event's new row id and, for a cancelling event, marks the
 * related postings. m_rowId carries the state: 0 means not stored, a positive value blocks a
 * second Gravar and tells Excluir what to delete. Neither method commits, so the caller's
 * transaction decides whether the rows remain.
 */
#include "commerce/TransacaoContabil.h"

#include <cmath>

#include "commerce/Financeiro.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;

const QString TTransacaoContabil::kMsgCancelamentoSemPedidoNemNota =
    QStringLiteral("Uma transação contábil de cancelamento precisa do pedido ou da nota fiscal a cancelar");
const QString TTransacaoContabil::kMsgJaGravada = QStringLiteral("Esta transação contábil já foi gravada");

namespace {

// Its credits in a normal event are posted without status.
const QString kCICCSemStatus = QStringLiteral("1.1.01.07");

// Treats null and empty alike as an absent reference; Gravar relies on this both to refuse a
// cancellation and to choose between order and note.
bool SemValor(const Variant& valor)
{
    return valor.isNull() || valor.isEmpty();
}

// Turns an empty reference into a database null, so the nota_id and pedido_id columns never
// receive an empty value.
Variant OuNulo(const Variant& valor)
{
    return SemValor(valor) ? Variant::null() : valor;
}

// Money goes to four decimals: below that an amount is nothing to post.
bool ValorNulo(double valor)
{
    // For example 0.00004 becomes 0.4 and rounds to 0, so it is dropped, while 0.00006 becomes
    // 0.6, rounds to 1 and is kept. Small negative amounts vanish the same way.
    return std::round(valor * 10000.0) == 0.0;
}

// Converts the current company's code to the integer the ledger stores; an empty or non-numeric
// code raises an error instead of posting to company 0.
int EmpresaId()
{
    const QString codigo = data::EmpresaAtual();
    bool ok = false;
    const int id = codigo.toInt(&ok);
    if (!ok)
        throw core::EOperacaoInvalida(
            QStringLiteral("A empresa atual (\"%1\") não tem um código numérico para a contabilidade").arg(codigo));
    return id;
}

} // namespace

// The debit account comes first and the credit account second. Both are plain integers, so swapped
// arguments compile and reverse the posting.
TLancamentoContabil::TLancamentoContabil(int contaDebito, int contaCredito, double valor,
                                         const QString& tipoOperacaoCartao, bool lancadoPorBaixaTitulo)
    : m_contaDebito(contaDebito),
      m_contaCredito(contaCredito),
      m_valor(valor),
      m_tipoOperacaoCartao(tipoOperacaoCartao),
      m_lancadoPorBaixaTitulo(lancadoPorBaixaTitulo)
{
}

TTransacaoContabil::TTransacaoContabil(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                       const QString& descricao, const Variant& notaId, const Variant& pedidoId,
                                       const core::DateTime& dtOcorrencia, const QString& status)
    : m_database(database),
      m_transaction(transaction),
      m_descricao(descricao),
      m_notaId(notaId),
      m_pedidoId(pedidoId),
      m_dtOcorrencia(dtOcorrencia),
      m_status(status)
{
}

void TTransacaoContabil::AdicionarLancamento(int contaDebito, int contaCredito, double valor,
                                             const QString& tipoOperacaoCartao, bool lancadoPorBaixaTitulo)
{
    // The posting is held by shared pointer and exposed through GetLancamentos, so its setters can
    // still change it until Gravar reads it.
    m_lancamentos.push_back(
        std::make_shared<TLancamentoContabil>(contaDebito, contaCredito, valor, tipoOperacaoCartao, lancadoPorBaixaTitulo));
}

void TTransacaoContabil::Gravar()
{
    if (m_rowId > 0)
        throw core::EOperacaoInvalida(kMsgJaGravada);
    // Trimmed once here, so a padded status such as "N " is compared and stored as "N".
    const QString status = m_status.trimmed();
    const bool cancelamento = status == core::TStatusDocFiscal::Cancelado();
    // The cancel marking selects the events by order or note: with neither it has nothing
    // to go by, and marking every posting of the ledger is never meant.
    if (cancelamento && SemValor(m_pedidoId) && SemValor(m_notaId))
        throw core::EValidationError(kMsgCancelamentoSemPedidoNemNota);

    // The filter works on a copy of the list, so m_lancamentos keeps the zero postings as well.
    std::vector<ILancamentoContabilPtr> lancamentos;
    for (const auto& lancamento : m_lancamentos)
        if (!ValorNulo(lancamento->GetValor()))
            lancamentos.push_back(lancamento);
    // Leaves m_rowId at 0, so the object is not considered stored: postings may still be added and
    // Gravar called again.
    if (lancamentos.empty())
        return;

    // Looked up before writing, so a chart without the account leaves nothing behind.
    int contaSemStatus = 0;
    // For other statuses the account stays 0 and is never compared, so the chart of accounts is
    // needed only for "N".
    if (status == QLatin1String("N"))
        contaSemStatus = PlanoContas()->LocalizarIDPorCICC(kCICCSemStatus);
    // Also resolved before the transaction is started, so a bad company code fails without having
    // begun any work.
    const int empresaId = EmpresaId();
    const std::optional<int> usuario = data::CodigoUsuarioAtual();

    if (!m_transaction->InTransaction())
        m_transaction->StartTransaction();

    platform::TIBSQL sql(m_database, m_transaction);
    sql.SetSQL(QStringLiteral("insert into contas_contabeis_trans "
                              "(descricao, dt_ocorrencia, usuario_id, nota_id, pedido_id, empresa_id) "
                              "values "
                              "(:descricao, :dt_ocorrencia, :usuario_id, :nota_id, :pedido_id, :empresa_id) "
                              "returning row_id"));
    sql.ParamByName(QStringLiteral("descricao")).SetValue(Variant(m_descricao));
    sql.ParamByName(QStringLiteral("dt_ocorrencia")).SetValue(Variant(m_dtOcorrencia));
    sql.ParamByName(QStringLiteral("usuario_id")).SetValue(usuario ? Variant(*usuario) : Variant::null());
    sql.ParamByName(QStringLiteral("nota_id")).SetValue(OuNulo(m_notaId));
    sql.ParamByName(QStringLiteral("pedido_id")).SetValue(OuNulo(m_pedidoId));
    sql.ParamByName(QStringLiteral("empresa_id")).SetValue(Variant(empresaId));
    sql.ExecQuery();
    // The id generated by the insert links the postings to their event. It is read before Close,
    // after which the same statement object takes the next SQL.
    const int rowId = sql.Field(0).toInt();
    sql.Close();

    sql.SetSQL(QStringLiteral("insert into contas_contabeis_lanc "
                              "(transacao_id, conta_deb_id, conta_cred_id, valor, "
                              "tipo_operacao_cartao, lancado_por_baixa_titulo, status) "
                              "values "
                              "(:transacao_id, :conta_deb_id, :conta_cred_id, :valor, "
                              ":tipo_operacao_cartao, :lancado_por_baixa_titulo, :status)"));
    for (const auto& lancamento : lancamentos) {
        // The default is null, and it stands for "M" and blank events. In an "N" event a posting
        // gets "N" unless it credits the account found above; the cancelled statuses are copied to
        // every posting.
        Variant statusLanc = Variant::null();
        if (status == QLatin1String("N")) {
            if (lancamento->GetContaCredito() != contaSemStatus)
                statusLanc = Variant(status);
        } else if (cancelamento || status == core::TStatusDocFiscal::CanceladoExtemporaneo()) {
            statusLanc = Variant(status);
        }
        // The trimmed text only decides whether the value is blank; a non-blank value is stored as
        // it was given.
        const QString tipoCartao = lancamento->GetTipoOperacaoCartao().trimmed();
        sql.ParamByName(QStringLiteral("transacao_id")).SetValue(Variant(rowId));
        sql.ParamByName(QStringLiteral("conta_deb_id")).SetValue(Variant(lancamento->GetContaDebito()));
        sql.ParamByName(QStringLiteral("conta_cred_id")).SetValue(Variant(lancamento->GetContaCredito()));
        sql.ParamByName(QStringLiteral("valor")).SetValue(Variant(lancamento->GetValor()));
        sql.ParamByName(QStringLiteral("tipo_operacao_cartao"))
            .SetValue(tipoCartao.isEmpty() ? Variant::null() : Variant(lancamento->GetTipoOperacaoCartao()));
        sql.ParamByName(QStringLiteral("lancado_por_baixa_titulo"))
            .SetValue(Variant(lancamento->GetLancadoPorBaixaTitulo() ? QStringLiteral("T") : QStringLiteral("F")));
        sql.ParamByName(QStringLiteral("status")).SetValue(statusLanc);
        sql.ExecQuery();
    }

    if (cancelamento) {
        // The events first (indexed by order and note), then their postings one event at a
        // time through the posting's index on its event.
        const bool porPedido = !SemValor(m_pedidoId);
        // The order takes precedence when both references are present; the note is used only
        // without one. The event just inserted carries the same reference and is visible in this
        // transaction, so it is selected too.
        platform::TIBSQL eventos(m_database, m_transaction);
        eventos.SetSQL(porPedido
                           ? QStringLiteral("select row_id trans_id from contas_contabeis_trans where pedido_id = :pedido_id")
                           : QStringLiteral("select row_id trans_id from contas_contabeis_trans where nota_id = :nota_id"));
        eventos.ParamByName(porPedido ? QStringLiteral("pedido_id") : QStringLiteral("nota_id"))
            .SetValue(porPedido ? m_pedidoId : m_notaId);
        // The ids are read completely and the cursor closed before any update. If events 10 and 25
        // share the order and this one is 31, the list holds all three and the update runs three
        // times.
        std::vector<int> ids;
        for (eventos.ExecQuery(); !eventos.Eof(); eventos.Next())
            ids.push_back(eventos.Field(0).toInt());
        eventos.Close();

        sql.SetSQL(QStringLiteral("update contas_contabeis_lanc set status = 'C' where transacao_id = :transacao_id"));
        for (const int id : ids) {
            sql.ParamByName(QStringLiteral("transacao_id")).SetValue(Variant(id));
            sql.ExecQuery();
        }
    }
    // Assigned last, so an exception in any statement above leaves the object unstored, and Gravar
    // can be repeated once the caller has rolled back.
    m_rowId = rowId;
}

void TTransacaoContabil::Excluir()
{
    // Covers an event never stored, one whose postings were all zero and one already deleted.
    if (m_rowId <= 0)
        return;
    if (!m_transaction->InTransaction())
        m_transaction->StartTransaction();
    platform::TIBSQL sql(m_database, m_transaction);
    // Postings go before their event, so none is left pointing to a deleted row. Only rows under
    // this event's id are removed: postings of other events that a cancellation marked "C" keep
    // that status.
    sql.SetSQL(QStringLiteral("delete from contas_contabeis_lanc where transacao_id = :transacao_id"));
    sql.ParamByName(QStringLiteral("transacao_id")).SetValue(Variant(m_rowId));
    sql.ExecQuery();
    sql.SetSQL(QStringLiteral("delete from contas_contabeis_trans where row_id = :row_id"));
    sql.ParamByName(QStringLiteral("row_id")).SetValue(Variant(m_rowId));
    sql.ExecQuery();
    // The postings stay in memory, so a later Gravar would store the event again under a new id.
    m_rowId = 0;
}

} // namespace commerce
