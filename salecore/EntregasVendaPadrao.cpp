/*
 * Writes the delivery row of a closed sale, turns it into a stored and printed receipt, and posts
 * it to the delivery platform. RegistrarEntrega must run first: the receipt and the sending both
 * find the row through the sale's nota_id and raise when their query returns nothing. They share
 * the default transaction, but only ImprimirComprovanteEntrega commits it; the other two leave
 * that to the caller. The column ativmob_transacao_id links the steps, since a row that already
 * has one is not posted again. The receipt builder and the platform client are looked up in the
 * service registry at the moment of use.
 */
#include "salecore/EntregasVendaPadrao.h"

#include <QDateTime>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Sequencias.h"
#include "data/ServiceFactories.h"
#include "data/Usuarios.h"
#include "platform/DataSet.h"
#include "printing/Comprovante.h"
#include "printing/ComprovantesVenda.h"
#include "printing/ImpressorComprovante.h"

namespace salecore {

using core::JsonValue;
using core::Variant;

namespace {

// Gives an empty pointer while nothing is registered, so callers have to test it before using it.
std::shared_ptr<IComprovanteEntrega> Comprovante()
{
    return core::ServicoOpcional(kComprovanteEntrega);
}

std::shared_ptr<IAtivMobClient> Cliente()
{
    return core::ServicoOpcional(kAtivMobClient);
}

// Opens a query on the default session, starting its transaction if none is active. Working there
// lets the queries below see a delivery row that the closing has written but not yet committed.
// The caller still has to set the parameters and open it.
data::IConsultaPtr ConsultaPadrao(const QString& sql)
{
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    data::IConsultaPtr q = conexao.GetDefaultSession()->NewConsulta();
    q->GetSQL().SetText(sql);
    return q;
}

// A column as JSON: null when the column is Null.
JsonValue Texto(platform::TField& f)
{
    return f.IsNull() ? JsonValue() : JsonValue(f.AsString());
}

// Keeps a Null code apart from a real 0: a sale without a customer code gives JSON null in the
// receipt, not customer 0.
JsonValue Inteiro(platform::TField& f)
{
    return f.IsNull() ? JsonValue() : JsonValue(f.AsInteger());
}

// The inner join on entregadores means a delivery whose entregador_id matches no courier returns
// no row, and the receipt is then refused as not found. The order is a left join, so a sale
// without one still prints, with Null type and number. The order number is padded to ten
// characters, 57 becoming 0000000057. The e.* supplies the ID, NUMERO, VR_TROCO, VR_A_RECEBER and
// OBSERVACOES columns that DadosComprovanteEntrega reads by name, so renaming a column of entregas
// breaks it.
const QString kSqlComprovante = QStringLiteral(
    "select e.*, et.anome as nome_entregador, et.aapelido as apelido_entregador,\n"
    "  n.acodcliente as cod_cliente, n.anomecliente as nome_cliente, n.end_entrega_id,\n"
    "  n.acgc as cpf_cnpj, n.afone as fone_cliente,\n"
    "  case n.modelo when '59' then 'CFE' when '55' then 'NFE' when '65' then 'NFCE' end as tipo_venda,\n"
    "  n.documento as num_venda,\n"
    "  case p.tipo when 'V' then 'DAV' when 'P' then 'PV' when 'S' then 'OS' end as tipo_pedido,\n"
    "  lpad(cast(p.numero as varchar(10)), 10, '0') as num_pedido,\n"
    "  n.valor_contabil as vr_venda\n"
    "from entregas e\n"
    "  inner join notas n on (e.nota_id = n.id)\n"
    "  left join pedidos p on (n.pedido_id = p.id)\n"
    "  left join cliente c on (n.acodcliente = c.acodcliente)\n"
    "  inner join entregadores et on (et.acodentregador = e.entregador_id)\n"
    "where e.nota_id = :venda_id");

// Stricter than the receipt's query: the order and the delivery address are inner joins, so a sale
// lacking either gives no row and EnviarEntregaAtivmob raises. The order labels differ as well:
// type S is DAVOS here and OS on the receipt, and these labels become part of the order's code on
// the platform.
const QString kSqlAtivmob = QStringLiteral(
    "select e.id as entrega_id, ed.aendereco, ed.acidade, ed.abairro, ed.nnumero, ed.auf,\n"
    "  ed.aponto_referencia, ed.acep, n.acodcliente as cod_cliente, n.anomecliente as nome_cliente,\n"
    "  n.acgc as cpf_cnpj, n.afone as fone_cliente, c.aemail as email_cliente, n.dvenda, n.documento,\n"
    "  p.numero, e.observacoes as obs_entrega, e.ativmob_transacao_id,\n"
    "  case p.tipo when 'V' then 'DAV' when 'P' then 'PV' when 'S' then 'DAVOS' when 'O' then 'DAVORC' end\n"
    "    as desc_tipo_ped,\n"
    "  p.numero as num_pedido\n"
    "from entregas e\n"
    "  inner join notas n on (e.nota_id = n.id)\n"
    "  inner join pedidos p on (n.pedido_id = p.id)\n"
    "  inner join enderecos ed on (n.end_entrega_id = ed.id)\n"
    "  left join cliente c on (n.acodcliente = c.acodcliente)\n"
    "where e.nota_id = :nota_id");

} // namespace

namespace {

class TComprovanteEntregaImpresso : public IComprovanteEntrega
{
public:
    QString Gerar(const JsonValue& dados) override
    {
        // The voucher takes a shared pointer to constant data, so the document is copied here and
        // the voucher does not depend on the caller's object staying alive.
        return printing::TComprovanteEntrega(std::make_shared<const JsonValue>(dados)).GerarTexto();
    }
};

} // namespace

void RegistrarComprovanteEntrega()
{
    core::RegistrarServico<IComprovanteEntrega>(kComprovanteEntrega, std::make_shared<TComprovanteEntregaImpresso>());
}

IComprovanteEntrega& ComprovanteEntrega()
{
    // The reference returned does not share ownership: the object lives as long as the registry
    // keeps it. Use it at once, as ImprimirComprovanteEntrega does, rather than storing it across
    // a change of registration.
    if (!Comprovante())
        throw data::EServicoIndisponivel(kMsgComprovanteEntregaIndisponivel);
    return *Comprovante();
}

IAtivMobClient& AtivMobClient()
{
    if (!Cliente())
        throw data::EServicoIndisponivel(kMsgAtivMobIndisponivel);
    return *Cliente();
}

JsonValue IAtivMobClient::CancelarPedido(const JsonValue&, const JsonValue&)
{
    throw data::EServicoIndisponivel(kMsgAtivMobIndisponivel);
}

JsonValue ConfiguracaoAtivmob()
{
    JsonValue configuracao = JsonValue::Object();
    data::TConfig& config = data::Config();
    configuracao.Put(QStringLiteral("server.end_point"), config.GetEndPointAtivmob());
    configuracao.Put(QStringLiteral("server.api_key"), config.GetApiKeyAtivmob());
    return configuracao;
}

// For example, type " DAV " with number 57 gives DAV0000000057. The fixed width keeps the codes of
// one type equally long up to ten digits; a longer number is not cut.
QString CodigoPedidoAtivmob(const QString& tipo, int numero)
{
    return core::Format(QStringLiteral("%s%.10d"), tipo.trimmed(), numero);
}

qint64 TransacaoRegistradaAtivmob(const JsonValue& resposta)
{
    // The presence of resultCode is tested before its value, so a reply without it counts as
    // refused instead of depending on what reading a missing member gives. A reply with resultCode
    // 0 and transaction_id 981 yields 981; with resultCode 3 it yields 0, whatever the id.
    if (resposta.isNull() || resposta.ToJson().trimmed().isEmpty() || !resposta.Member(QStringLiteral("resultCode")) ||
        resposta.Inteiro(QStringLiteral("resultCode")) != 0)
        return 0;
    const qint64 transacao = resposta.Inteiro(QStringLiteral("transaction_id"));
    // A zero or negative id is folded into 0, so callers need a single test to know that nothing
    // was registered.
    return transacao > 0 ? transacao : 0;
}

TEntregasVendaPadrao::TEntregasVendaPadrao(std::function<int()> numeroCaixa) : m_numeroCaixa(std::move(numeroCaixa))
{
}

int TEntregasVendaPadrao::RegistrarEntrega(const Variant& codEntregador, int notaId, const Variant& pedidoId,
                                           double vrAReceber, double troco, const QString& observacao)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBDatabase* db = conexao.GetDatabase();
    platform::TIBTransaction* tr = conexao.GetDefaultTransaction();
    // Stays Null for a sale without an order. If the order itself was already sent to the
    // platform, its transaction id is copied to the delivery, and EnviarEntregaAtivmob then
    // returns false instead of posting it a second time.
    Variant transacaoAtivmob = Variant::null();
    if (!pedidoId.isNull())
        transacaoAtivmob = data::ValorEscalar(db, tr,
                                              QStringLiteral("select ativmob_transacao_id from pedidos where id = :pedido_id"),
                                              {{QStringLiteral("pedido_id"), pedidoId}});
    // Two numbers are drawn: id comes from a generator and identifies the row everywhere, while
    // numero below comes from the ENTREGA sequence of the current company and is the one shown on
    // the receipt.
    const int id = data::ProximoValorGerador(db, tr, QStringLiteral("gen_entregas_id")).toInt();
    // Read once so that the sequence and the acodempresa column refer to the same company.
    const QString empresa = data::EmpresaAtual();
    const int numero = data::TSequencias::CreateWith(db, tr)->ObterValorSequencia(QStringLiteral("ENTREGA"), empresa, 1);
    // One reading of the clock serves both dh_criacao and dh_saida, so a new delivery has
    // identical creation and departure times.
    const Variant agora(core::DateTime::now());
    // The till number is asked for here, at each delivery, not when the service was registered; an
    // empty function gives till 0. A failure raises out of the method, and since nothing is
    // committed the closing can still roll back the sale together with its delivery.
    data::ExecutarComando(
        db, tr,
        QStringLiteral("insert into entregas (id, numero, entregador_id, caixa_id, nota_id, status, observacoes, "
                       "acodempresa, vr_troco, vr_a_receber, dh_criacao, dh_saida, pedido_id, ativmob_transacao_id) "
                       "values (:id, :numero, :entregador_id, :caixa_id, :nota_id, :status, :observacoes, "
                       ":acodempresa, :vr_troco, :vr_a_receber, :dh_criacao, :dh_saida, :pedido_id, "
                       ":ativmob_transacao_id)"),
        {{QStringLiteral("id"), Variant(id)},
         {QStringLiteral("numero"), Variant(numero)},
         {QStringLiteral("entregador_id"), codEntregador},
         {QStringLiteral("caixa_id"), Variant(m_numeroCaixa ? m_numeroCaixa() : 0)},
         {QStringLiteral("nota_id"), Variant(notaId)},
         {QStringLiteral("status"), Variant(QStringLiteral("E"))},
         {QStringLiteral("observacoes"), Variant(observacao)},
         {QStringLiteral("acodempresa"), Variant(empresa)},
         {QStringLiteral("vr_troco"), data::ValorCentavos(troco)},
         {QStringLiteral("vr_a_receber"), data::ValorCentavos(vrAReceber)},
         {QStringLiteral("dh_criacao"), agora},
         {QStringLiteral("dh_saida"), agora},
         {QStringLiteral("pedido_id"), pedidoId},
         {QStringLiteral("ativmob_transacao_id"), transacaoAtivmob}});
    return id;
}

void RegistrarEntregasVendaPadrao(std::function<int()> numeroCaixa)
{
    // The function passed in is kept by the registered object and called long after start-up, so
    // whatever it captures must live as long as the registration.
    core::RegistrarServico<IEntregasVenda>(kEntregasVenda, std::make_shared<TEntregasVendaPadrao>(std::move(numeroCaixa)));
}

JsonValue DadosComprovanteEntrega(int notaId, int numeroCaixa, const Variant& sessaoId, double vrTrocoPara,
                                  int* entregaId)
{
    // Collects everything the voucher prints into one document, without writing to the database.
    // The sale's query stays open to the end because campo returns references to the fields of its
    // current row.
    data::IConsultaPtr q = ConsultaPadrao(kSqlComprovante);
    q->ParamByName(QStringLiteral("venda_id")).SetValue(Variant(notaId));
    q->Open();
    if (q->IsEmpty())
        throw core::EValidationError(kMsgEntregaNaoLocalizada);
    const auto campo = [&](const char* nome) -> platform::TField& {
        return q->FieldByName(QString::fromLatin1(nome));
    };

    JsonValue doc = JsonValue::Object();
    printing::EscreverEmpresaComprovante(doc, true);
    doc.Put(QStringLiteral("numero"), campo("NUMERO").AsInteger());
    doc.Put(QStringLiteral("caixa.numero"), numeroCaixa);
    // A Null or blank session is printed as 0, and toInt is reached only with a real value.
    doc.Put(QStringLiteral("caixa.sessao"), sessaoId.isNull() || sessaoId.isEmpty() ? 0 : sessaoId.toInt());
    // The user object is consulted only when someone is logged in; with user code 0 the operator's
    // name is left blank.
    doc.Put(QStringLiteral("caixa.operador.nome"),
            data::CodigoUsuarioAtual() ? data::Usuarios()->GetNome() : QString());
    doc.Put(QStringLiteral("cliente.codigo"), Inteiro(campo("COD_CLIENTE")));
    // A sale keyed at the till without a customer stores a blank name, not Null.
    const QString nomeCliente = campo("NOME_CLIENTE").IsNull() ? QString() : campo("NOME_CLIENTE").AsString();
    doc.Put(QStringLiteral("cliente.nome"), nomeCliente.trimmed().isEmpty() ? QStringLiteral("CONSUMIDOR") : nomeCliente);
    doc.Put(QStringLiteral("cliente.cpf_cnpj"), Texto(campo("CPF_CNPJ")));
    // A sale without a delivery address gets no cliente.endereco member at all, which differs from
    // one whose address row was not found: that one gets the object with every part null.
    if (!campo("END_ENTREGA_ID").IsNull()) {
        data::IConsultaPtr ed = ConsultaPadrao(QStringLiteral(
            "select aendereco, nnumero, abairro, acidade, auf, acep, aponto_referencia from enderecos where id = :id"));
        ed->ParamByName(QStringLiteral("id")).SetValue(Variant(campo("END_ENTREGA_ID").AsInteger()));
        ed->Open();
        // Checked once and used by both lambdas below, so no field is read from an empty result.
        const bool tem = !ed->IsEmpty();
        const auto parte = [&](const char* coluna) {
            return tem ? Texto(ed->FieldByName(QString::fromLatin1(coluna))) : JsonValue();
        };
        JsonValue endereco = JsonValue::Object();
        endereco.Set(QStringLiteral("logradouro"), parte("AENDERECO"));
        // A text, as the voucher prints it: an address without a number is "S/N".
        const auto numero = [&]() -> JsonValue {
            // Three outcomes: no address row gives null, a row with a Null number gives S/N, and
            // otherwise the number is given as text.
            if (!tem)
                return JsonValue();
            platform::TField& n = ed->FieldByName(QStringLiteral("NNUMERO"));
            return n.IsNull() ? JsonValue(QStringLiteral("S/N")) : JsonValue(n.AsString());
        };
        endereco.Set(QStringLiteral("numero"), numero());
        endereco.Set(QStringLiteral("bairro"), parte("ABAIRRO"));
        endereco.Set(QStringLiteral("cidade"), parte("ACIDADE"));
        endereco.Set(QStringLiteral("uf"), parte("AUF"));
        endereco.Set(QStringLiteral("cep"), parte("ACEP"));
        endereco.Set(QStringLiteral("ponto_ref"), parte("APONTO_REFERENCIA"));
        doc.Put(QStringLiteral("cliente.endereco"), std::move(endereco));
    }
    doc.Put(QStringLiteral("cliente.fone"), Texto(campo("FONE_CLIENTE")));
    doc.Put(QStringLiteral("venda.numero"),
            core::Format(QStringLiteral("%s %s"), campo("TIPO_VENDA").AsString(), campo("NUM_VENDA").AsString()));
    doc.Put(QStringLiteral("pedido.numero"),
            core::Format(QStringLiteral("%s %s"), campo("TIPO_PEDIDO").AsString(), campo("NUM_PEDIDO").AsString()));
    const double vrVenda = campo("VR_VENDA").AsFloat();
    doc.Put(QStringLiteral("venda.valor"), vrVenda);
    // The part of the sale not collected on delivery: a sale of 150.00 with 50.00 to receive gives
    // 100.00. The result is 0 when the whole value is collected at the door.
    doc.Put(QStringLiteral("venda.vr_prazo"), vrVenda - campo("VR_A_RECEBER").AsFloat());
    doc.Put(QStringLiteral("venda.troco"), campo("VR_TROCO").AsFloat());
    doc.Put(QStringLiteral("entrega.entregador.cod"), Inteiro(campo("ENTREGADOR_ID")));
    doc.Put(QStringLiteral("entrega.entregador.nome"), Texto(campo("NOME_ENTREGADOR")));
    doc.Put(QStringLiteral("entrega.observacoes"), Texto(campo("OBSERVACOES")));
    // This amount is not stored on the delivery row; it comes from the caller, unlike venda.troco,
    // which is read from VR_TROCO.
    doc.Put(QStringLiteral("entrega.valor_troco_para"), vrTrocoPara);
    if (entregaId)
        *entregaId = campo("ID").AsInteger();
    return doc;
}

void ImprimirComprovanteEntrega(int notaId, int numeroCaixa, const Variant& sessaoId, double vrTrocoPara,
                                const std::function<bool(const QString&)>& imprimir)
{
    // Stored by the row's id: numero is a per-company counter and repeats across companies.
    int entregaId = 0;
    const JsonValue dados = DadosComprovanteEntrega(notaId, numeroCaixa, sessaoId, vrTrocoPara, &entregaId);
    // The text is produced before anything is written, so a missing receipt service or a delivery
    // not found raises here with the database untouched and nothing printed.
    const QString texto = ComprovanteEntrega().Gerar(dados);

    data::TConnection& conexao = data::Connection();
    platform::TIBTransaction* tr = conexao.GetDefaultTransaction();
    bool armazenado = true;
    try {
        data::ExecutarComando(conexao.GetDatabase(), tr,
                              QStringLiteral("update entregas set comprovante = :comprovante where id = :id"),
                              {{QStringLiteral("comprovante"), Variant(texto)}, {QStringLiteral("id"), Variant(entregaId)}});
        // Commits all that is pending on the default transaction, not just the receipt. A caller
        // with unfinished work there must settle it before calling.
        conexao.GetDefaultSession()->CommitRetaining();
    } catch (const std::exception& e) {
        core::Logger()->Error(core::ExceptionMessage(e));
        // The rollback also drops other uncommitted work on the default transaction. It has its
        // own try because a failure in it, for instance with the connection lost, must not prevent
        // the printing below.
        try {
            conexao.GetDefaultSession()->RollbackRetaining();
        } catch (const std::exception& r) {
            core::Logger()->Error(core::ExceptionMessage(r));
        }
        armazenado = false;
    }
    if (imprimir)
        imprimir(texto);
    else
        printing::TImpressorComprovante::Imprimir(texto);
    // Raised last, so the customer's paper comes out even when the storing failed and the operator
    // still learns of it.
    if (!armazenado)
        throw core::EOperationError(kMsgComprovanteNaoArmazenado);
}

bool EnviarEntregaAtivmob(int notaId)
{
    data::IConsultaPtr q = ConsultaPadrao(kSqlAtivmob);
    q->ParamByName(QStringLiteral("nota_id")).SetValue(Variant(notaId));
    q->Open();
    if (q->IsEmpty())
        throw core::ERecNotFoundError(kMsgEntregaSemDados);
    const auto campo = [&](const char* nome) -> platform::TField& {
        return q->FieldByName(QString::fromLatin1(nome));
    };
    // Already on the platform, either sent by an earlier call or carried over from the order by
    // RegistrarEntrega. Posting again would create a second request for the same goods.
    if (!campo("ATIVMOB_TRANSACAO_ID").IsNull())
        return false;

    // The same seven address members go into both delivery_place and customer, so a change here
    // alters the two of them. It reads the open row and must be called before q is closed.
    const auto local = [&](JsonValue& obj) {
        obj.Set(QStringLiteral("street"), Texto(campo("AENDERECO")));
        obj.Set(QStringLiteral("number"), Texto(campo("NNUMERO")));
        obj.Set(QStringLiteral("complement"), Texto(campo("APONTO_REFERENCIA")));
        obj.Set(QStringLiteral("district"), Texto(campo("ABAIRRO")));
        obj.Set(QStringLiteral("city"), Texto(campo("ACIDADE")));
        obj.Set(QStringLiteral("state"), Texto(campo("AUF")));
        obj.Set(QStringLiteral("zip_code"), Texto(campo("ACEP")));
    };
    const QString nomeCliente = campo("NOME_CLIENTE").AsString();
    JsonValue pedido = JsonValue::Object();
    pedido.Set(QStringLiteral("store_document"), data::Empresas().GetACGC());
    pedido.Set(QStringLiteral("order_number"),
               CodigoPedidoAtivmob(campo("DESC_TIPO_PED").AsString(), campo("NUM_PEDIDO").AsInteger()));
    pedido.Set(QStringLiteral("order_date"), campo("DVENDA").AsDateTime().toQDateTime().toString(Qt::ISODate));
    JsonValue destino = JsonValue::Object();
    local(destino);
    pedido.Set(QStringLiteral("delivery_place"), std::move(destino));
    pedido.Set(QStringLiteral("customer_instructions"), Texto(campo("OBS_ENTREGA")));
    JsonValue contato = JsonValue::Object();
    // The contact's name carries the customer code in six digits, so code 42 named CONSUMIDOR
    // becomes 000042-CONSUMIDOR.
    contato.Set(QStringLiteral("name"),
                core::Format(QStringLiteral("%.6d-%s"), campo("COD_CLIENTE").AsInteger(), nomeCliente));
    contato.Set(QStringLiteral("phone"), Texto(campo("FONE_CLIENTE")));
    contato.Set(QStringLiteral("email"), Texto(campo("EMAIL_CLIENTE")));
    JsonValue contatos = JsonValue::Array();
    contatos.Append(std::move(contato));
    pedido.Set(QStringLiteral("contacts"), std::move(contatos));
    JsonValue cliente = JsonValue::Object();
    cliente.Set(QStringLiteral("code"), Texto(campo("COD_CLIENTE")));
    cliente.Set(QStringLiteral("document"), Texto(campo("CPF_CNPJ")));
    cliente.Set(QStringLiteral("name"), Texto(campo("NOME_CLIENTE")));
    local(cliente);
    cliente.Set(QStringLiteral("phone"), Texto(campo("FONE_CLIENTE")));
    cliente.Set(QStringLiteral("email"), Texto(campo("EMAIL_CLIENTE")));
    pedido.Set(QStringLiteral("customer"), std::move(cliente));
    // Copied out before the query is closed, because the update after the reply needs it and the
    // row can no longer be read by then. Closing first also avoids holding the query open during
    // the call to the platform.
    const int entregaId = campo("ENTREGA_ID").AsInteger();
    q->Close();

    const JsonValue resposta = AtivMobClient().EnviarPedido(ConfiguracaoAtivmob(), pedido);
    const qint64 transacao = TransacaoRegistradaAtivmob(resposta);
    // A refusal writes nothing, so the id stays Null and a later call can try again.
    if (transacao <= 0)
        return false;
    data::TConnection& conexao = data::Connection();
    // At this point the platform already has the order. The caller must commit, because if this
    // update is rolled back the delivery looks unsent and the next call posts it again.
    data::ExecutarComando(conexao.GetDatabase(), conexao.GetDefaultTransaction(),
                          QStringLiteral("update entregas set ativmob_transacao_id = :ativmob_transacao_id where id = :id"),
                          {{QStringLiteral("ativmob_transacao_id"), Variant(QString::number(transacao))},
                           {QStringLiteral("id"), Variant(entregaId)}});
    return true;
}

} // namespace salecore
