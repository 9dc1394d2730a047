/*
 * Undoes what a sale's delivery posted and passes the cancellation on to two outside services. The
 * steps look up their rows by document id through the connection's default transaction and issue
 * no commit, so the caller decides when the writes become final. CancelarEntrega marks the
 * delivery 'C'; AvisarCancelamentoEntregaAtivmob later uses that mark, together with a still empty
 * transaction id, to decide whether CancelarEntregaAtivmob must run. The WMS step stands apart and
 * needs only the order id of the document.
 */
#include "salecore/CancelamentoEntrega.h"

#include <QDateTime>
#include <cmath>

#include "core/Bundle.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/JsonValue.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "core/Variant.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "records/WmsConferenciaMercadoriasServicos.h"
#include "salecore/EntregasVendaPadrao.h"
#include "salecore/OperacaoCaixa.h"
#include "salecore/PagamentosDocumento.h"

namespace salecore {

using core::Variant;

namespace {

// The inner join needs the document row, so this must run before that row is deleted. The left
// join keeps a delivery whose document has no order; its pedido_id is then null.
const QString kSqlEntrega = QStringLiteral(
    "select e.id, e.status, e.vr_troco, e.vr_a_receber, p.id pedido_id\n"
    "from entregas e\n"
    "  inner join notas n on (e.nota_id = n.id)\n"
    "  left join pedidos p on (n.pedido_id = p.id)\n"
    "where e.nota_id = :nota_id");

// The subtraction is made on the stored value, so the total need not be read first: 150.00 less
// 37.50 leaves 112.50. All three keys must match, which keeps other sessions and other payment
// forms untouched.
const QString kSqlTotalCaixa =
    QStringLiteral("update caixa_fp set valor_em_cx = round(valor_em_cx - :valor, 2) where caixa_id = :caixa_id and "
                   "sessao_id = :sessao_id and pagamento = :pagamento");

// No row comes back when the document has no delivery. An order type outside the four listed, or
// no order at all, gives a null desc_tipo_ped.
const QString kSqlCancelamentoAtivmob = QStringLiteral(
    "select \n"
    " e.id entrega_id, \n"
    " case p.tipo \n"
    "   when 'V' then 'DAV' \n"
    "   when 'P' then 'PV' \n"
    "   when 'S' then 'DAVOS' \n"
    "   when 'O' then 'DAVORC' \n"
    " end desc_tipo_ped, p.numero num_pedido, p.id pedido_id \n"
    "from \n"
    " notas n \n"
    " inner join entregas e on (n.id = e.nota_id) \n"
    " left join pedidos p on (n.pedido_id = p.id) \n"
    "where n.id = :id ");

// Returns the query prepared but not opened, because the caller still has to set its parameters.
// The transaction is started first if nothing has started it yet.
data::IConsultaPtr ConsultaPadrao(const QString& sql)
{
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    data::IConsultaPtr q = conexao.GetDefaultSession()->NewConsulta();
    q->GetSQL().SetText(sql);
    return q;
}

// Uses the same default transaction as ConsultaPadrao, so these writes stand or fall together with
// the rest of the cancellation.
int Executar(const QString& sql, const data::TParamValues& valores)
{
    data::TConnection& conexao = data::Connection();
    return data::ExecutarComando(conexao.GetDatabase(), conexao.GetDefaultTransaction(), sql, valores);
}

// Keeps a null column as a null Variant instead of a number, so that a missing order can be told
// apart with isNull.
Variant Coluna(data::IConsulta& q, const char* nome)
{
    platform::TField& f = q.FieldByName(QString::fromLatin1(nome));
    return f.IsNull() ? Variant::null() : f.Value();
}

} // namespace

// Reads the delivery, checks it, moves the money and marks the status last. For an open delivery
// with change 20.00 and 80.00 to collect, the till gets a cash entry of 20.00, then the
// kPagamentoEntrega total falls by 80.00 and the kTrocoEntrega total by 20.00.
void CancelarEntrega(int notaId, int flagsCancelamento, ICaixaMovimentosVenda* caixa)
{
    core::Logger()->Debug(core::Format(QStringLiteral("[E=%d] Cancelando a entrega referente ao documento id %d..."),
                                       flagsCancelamento, notaId));
    data::IConsultaPtr q = ConsultaPadrao(kSqlEntrega);
    q->ParamByName(QStringLiteral("nota_id")).SetValue(Variant(notaId));
    q->Open();
    if (!q->IsEmpty()) {
        const int entregaId = q->FieldByName(QStringLiteral("ID")).AsInteger();
        // Trimmed because the tests below compare whole strings: a padded "F " would otherwise
        // count as open and move the money again.
        const QString status = q->FieldByName(QStringLiteral("STATUS")).AsString().trimmed();
        const double troco = q->FieldByName(QStringLiteral("VR_TROCO")).AsFloat();
        const double aReceber = q->FieldByName(QStringLiteral("VR_A_RECEBER")).AsFloat();
        const Variant pedidoId = Coluna(*q, "PEDIDO_ID");
        q->Close();

        // Stopping here keeps a second run from returning the change and lowering the totals
        // twice.
        if (status == QLatin1String("C"))
            throw core::EOperacaoInvalida(kMsgEntregaJaCancelada);
        // "F" and "D" skip all the till work but still reach the status update below.
        if (status != QLatin1String("F") && status != QLatin1String("D")) {
            // Without the till the money would silently stay booked: refuse before any write.
            if (!caixa && !(core::IsZero(troco) && core::IsZero(aReceber)))
                throw core::EOperacaoInvalida(kMsgCaixaIndisponivelEntrega);
            // A null till gets this far only when both amounts are zero, so skipping the block
            // leaves no money behind.
            if (caixa) {
                if (!core::IsZero(troco)) {
                    TVinculosMovimento v;
                    v.entregaId = Variant(entregaId);
                    v.pedidoId = pedidoId;
                    caixa->LancarEntrada(TOperacaoCaixa::kDevolucaoTrocoEntrega,
                                         records::TCodigoPagamento::kDinheiro, v,
                                         data::CodigoUsuarioAtual().value_or(0), core::DateTime::now(),
                                         core::RoundCents(troco), QStringLiteral("DEVOLUÇÃO DE TROCO DELIVERY"));
                }
                // Number and session are read once, so both reductions hit the same till session.
                const Variant numeroCaixa(caixa->NumeroCaixa());
                const Variant sessao = caixa->SessaoId();
                const auto baixar = [&](const records::TCodigoPagamento& pagamento, double valor) {
                    Executar(kSqlTotalCaixa, {{QStringLiteral("valor"), data::ValorCentavos(valor)},
                                              {QStringLiteral("caixa_id"), numeroCaixa},
                                              {QStringLiteral("sessao_id"), sessao},
                                              {QStringLiteral("pagamento"), Variant(pagamento.Texto())}});
                };
                baixar(records::TCodigoPagamento::kPagamentoEntrega, aReceber);
                baixar(records::TCodigoPagamento::kTrocoEntrega, troco);
            }
        }
        // The platform's transaction id is left alone here; while it is null, the delivery still
        // counts as not yet told.
        Executar(QStringLiteral("update entregas set status = 'C' where id = :id"),
                 {{QStringLiteral("id"), Variant(entregaId)}});
    }
    core::Logger()->Debug(core::Format(QStringLiteral("[E=%d] Entrega cancelada com sucesso..."), flagsCancelamento));
}

// The platform is called before the updates, so an exception from it leaves both ids as they were
// and the delivery can be tried again.
void CancelarEntregaAtivmob(int notaId)
{
    data::IConsultaPtr q = ConsultaPadrao(kSqlCancelamentoAtivmob);
    q->ParamByName(QStringLiteral("id")).SetValue(Variant(notaId));
    q->Open();
    if (q->IsEmpty())
        throw core::ERecNotFoundError(kMsgEntregaSemDados);
    const int entregaId = q->FieldByName(QStringLiteral("ENTREGA_ID")).AsInteger();
    const Variant pedidoId = Coluna(*q, "PEDIDO_ID");
    // A document without order goes as kind "" and number 0.
    const QString tipo = q->FieldByName(QStringLiteral("DESC_TIPO_PED")).AsString();
    platform::TField& numero = q->FieldByName(QStringLiteral("NUM_PEDIDO"));
    const int numeroPedido = numero.IsNull() ? 0 : numero.AsInteger();
    q->Close();

    core::JsonValue cancelamento = core::JsonValue::Object();
    cancelamento.Set(QStringLiteral("storeCNPJ"), data::Empresas().GetACGC());
    cancelamento.Set(QStringLiteral("orderNumber"), CodigoPedidoAtivmob(tipo, numeroPedido));
    cancelamento.Set(QStringLiteral("cancelDate"), QDateTime::currentDateTime().toString(Qt::ISODate));
    cancelamento.Set(QStringLiteral("canceledBy"), 2);
    const core::JsonValue resposta = AtivMobClient().CancelarPedido(ConfiguracaoAtivmob(), cancelamento);

    // Without a positive id nothing is stored, and the next AvisarCancelamentoEntregaAtivmob finds
    // the delivery still pending.
    const qint64 transacao = TransacaoRegistradaAtivmob(resposta);
    if (transacao <= 0)
        return;
    // The 64-bit id travels as decimal text, so a value such as 5000000000 is not cut to an int.
    const Variant id(QString::number(transacao));
    Executar(QStringLiteral("update entregas set ativmob_transacao_canc_id = :ativmob_transacao_canc_id where id = :id"),
             {{QStringLiteral("ativmob_transacao_canc_id"), id}, {QStringLiteral("id"), Variant(entregaId)}});
    if (!pedidoId.isNull())
        Executar(
            QStringLiteral("update pedidos set ativmob_transacao_canc_id = :ativmob_transacao_canc_id where id = :id"),
            {{QStringLiteral("ativmob_transacao_canc_id"), id}, {QStringLiteral("id"), pedidoId}});
}

bool AvisarCancelamentoEntregaAtivmob(int notaId)
{
    if (!data::Config().GetTemIntegracaoAtivmob())
        return false;
    data::TConnection& conexao = data::Connection();
    // Once an id is stored the count drops to 0, so calling this again does not repeat the notice.
    const Variant pendentes = data::ValorEscalar(
        conexao.GetDatabase(), conexao.GetDefaultTransaction(),
        QStringLiteral("select count(*) from entregas where nota_id = :nota_id and status = 'C' and "
                       "ativmob_transacao_canc_id is null"),
        {{QStringLiteral("nota_id"), Variant(notaId)}});
    if (pendentes.toInt() == 0)
        return false;
    CancelarEntregaAtivmob(notaId);
    // True means the call was made without an exception, even if the reply registered no
    // transaction.
    return true;
}

// Finds the order through the document row, so that row must still exist; a missing row or a null
// order ends the step quietly before the service is created.
void CancelarConferenciaWms(int notaId, std::function<void(const QString&)> status)
{
    data::IConnectionSessionPtr sessao = data::Connection().GetDefaultSession();
    data::IniciarSeInativa(data::Connection().GetDefaultTransaction());
    data::IConsultaPtr q = sessao->NewConsulta();
    q->GetSQL().SetText(QStringLiteral("select pedido_id from notas where id = :id"));
    q->ParamByName(QStringLiteral("id")).SetValue(Variant(notaId));
    q->Open();
    if (q->IsEmpty())
        return;
    platform::TField& campo = q->FieldByName(QStringLiteral("PEDIDO_ID"));
    if (campo.IsNull())
        return;
    const int pedidoId = campo.AsInteger();
    q->Close();

    const auto configuracao = core::TConfiguration::Create();
    data::TConfig& config = data::Config();
    configuracao->SetString(QStringLiteral("server.end_point"), config.GetEndPointWms());
    configuracao->SetString(QStringLiteral("server.api_key"), config.GetApiKeyWms());
    records::IWmsConferenciaMercadoriasServicosPtr servico =
        records::TWmsConferenciaMercadoriasServicos::Create(sessao, configuracao);
    // Calling an empty std::function throws, so both uses of the callback stay behind this test.
    if (status) {
        status(kMsgCancelandoConferenciaWms);
        servico->SetOnProgress(status);
    }
    servico->CancelarPedido(pedidoId);
}

} // namespace salecore
