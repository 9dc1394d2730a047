/*
 * Carries products, orders and entry checks from the local database to a WMS server, and brings
 * the result of a finished check back. Work waits as rows of tbl_itens_separacao with processado
 * 'F'; a flow reads them, builds requests, marks the rows 'T' and commits once the server has
 * answered. The order flows share one session with its own transaction, opened on first use, and a
 * wrapper that rolls back and masks the API key when something throws. SincronizarPedido picks the
 * flows to run, while lock, unlock and cancel only read the order's reference locally before
 * calling the server.
 */
#include "records/WmsConferenciaMercadoriasServicos.h"

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Variant.h"
#include "data/ComandoSql.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/ServiceFactories.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "records/Pedidos.h"

namespace records {

using core::Variant;

namespace {

const QString kEndPoint = QStringLiteral("server.end_point");
const QString kApiKey = QStringLiteral("server.api_key");

// A setting made only of blanks counts as missing. Contains is asked first, so GetString is not
// called for an absent key.
bool Preenchido(const std::shared_ptr<core::TConfiguration>& settings, const QString& chave)
{
    return settings->Contains(chave) && !settings->GetString(chave).trimmed().isEmpty();
}

} // namespace

TWmsConferenciaMercadoriasServicos::TWmsConferenciaMercadoriasServicos(data::IConnectionSessionPtr session,
                                                                       const core::IBundlePtr& settings)
    : m_session(std::move(session)), m_settings(core::TConfiguration::Create())
{
    // A null bundle is accepted and merely skips the assignment; the two checks below then judge
    // whatever configuration is there.
    if (settings)
        m_settings->Assign(settings);
    if (!Preenchido(m_settings, kEndPoint))
        throw core::EValidationError(
            QStringLiteral("Informe um endereço web válido nas configurações do sistema e tente novamente"));
    if (!Preenchido(m_settings, kApiKey))
        throw core::EValidationError(
            QStringLiteral("O token de acesso (api_key), não foi informado. Verifique e tente novamente"));
    // Built last, so an object that exists has passed both checks and has a client made from those
    // settings. A throw above leaves no object at all.
    m_client = data::NovoClienteWms(m_settings);
}

// The session may be null, as it is when the product operations are registered: database work then
// falls back to the global connection.
IWmsConferenciaMercadoriasServicosPtr TWmsConferenciaMercadoriasServicos::Create(
    data::IConnectionSessionPtr session, const core::IBundlePtr& settings)
{
    return std::make_shared<TWmsConferenciaMercadoriasServicos>(std::move(session), settings);
}

// Replaces each occurrence of the trimmed API key with "***", so a key abc turns "token abc
// refused" into "token *** refused". Texts from the client pass through here before they are
// logged or thrown, because a server or network error may quote the request.
QString TWmsConferenciaMercadoriasServicos::SemSegredo(const QString& mensagem) const
{
    const QString chave = m_settings->GetStringDef(kApiKey, QString()).trimmed();
    // Needed because QString::replace with an empty search text would insert the mask between all
    // the characters of the message.
    if (chave.isEmpty())
        return mensagem;
    QString limpa = mensagem;
    return limpa.replace(chave, QStringLiteral("***"));
}

// Looks the product up by SKU and creates it only if that gave no id. A failed lookup, of whatever
// kind, leads on to the creation; only a failed creation reaches the caller, as EValidationError.
// A product already on the server is returned as it stands: name, part number and GTIN are used
// for the creation alone.
void TWmsConferenciaMercadoriasServicos::ObterOuCriarProduto(const QString& sku, const QString& nome,
                                                             const QString& partNumber, const QString& gtin14,
                                                             QString& productId)
{
    // The test after the lookup takes a non-blank id as "found", so a value left over from the
    // caller would skip both the real answer and the creation.
    productId.clear();
    try {
        remote::TWmsProduct produto;
        m_client->ObterProdutoPorSku(sku, produto);
        productId = produto.id;
    } catch (const core::ERecNotFoundError&) {
        // Not on the WMS yet: created below.
    } catch (const std::exception& e) {
        core::Logger()->Debug(core::Format(QStringLiteral("Ocorreu um erro consultando produto no servidor WMS: %s"),
                                           SemSegredo(core::ExceptionMessage(e))));
    }
    if (!productId.trimmed().isEmpty())
        return;

    try {
        // Filled by position, so the order sku, nome, partNumber, gtin14 has to match the members
        // of the request type.
        const remote::TWmsCreateProductRequest pedido{sku, nome, partNumber, gtin14};
        remote::TWmsCreateProductResponse resposta;
        m_client->CriarProduto(pedido, resposta);
        productId = resposta.id;
    } catch (const std::exception& e) {
        // Masked once, before both uses: the same text goes to the log and into the exception.
        const QString mensagem = SemSegredo(core::ExceptionMessage(e));
        core::Logger()->Debug(
            core::Format(QStringLiteral("Ocorreu um erro tentando criar produto no servidor WMS: %s"), mensagem));
        throw core::EValidationError(mensagem);
    }
}

// Whatever std::exception the client raises reaches the caller as EValidationError with the masked
// text; the original type is not kept.
void TWmsConferenciaMercadoriasServicos::AtualizarProduto(const QString& productId, const QString& sku,
                                                          const QString& nome, const QString& partNumber,
                                                          const QString& gtin14)
{
    try {
        // Every field assigned: an empty text is sent as an empty string, never left out.
        const remote::TWmsUpdateProductRequest pedido{Variant(sku), Variant(nome), Variant(partNumber),
                                                      Variant(gtin14)};
        m_client->AtualizarProduto(productId, pedido);
    } catch (const std::exception& e) {
        const QString mensagem = SemSegredo(core::ExceptionMessage(e));
        core::Logger()->Debug(
            core::Format(QStringLiteral("Ocorreu um erro tentando atualizar o produto no servidor WMS: %s"), mensagem));
        throw core::EValidationError(mensagem);
    }
}

// Writes the WMS id on the local product row. The transaction is the caller's if given, else the
// session's, else the global connection's default. Nothing is committed here: the update stays
// pending until the owner of that transaction commits, which lets the order flows tie it to their
// own marks.
void TWmsConferenciaMercadoriasServicos::GravarProductID(const QString& codProduto, const QString& productId,
                                                         platform::TIBTransaction* transaction)
{
    platform::TIBDatabase* database = nullptr;
    if (!transaction) {
        if (m_session) {
            transaction = m_session->GetTransaction();
            database = m_session->GetDatabase();
        } else {
            transaction = data::Connection().GetDefaultTransaction();
            database = data::Connection().GetDatabase();
        }
    }
    // Reached with a null database whenever the caller passed a transaction. Its own database is
    // preferred, so that the statement and its transaction belong together; the session's or the
    // global one serves only if the transaction names none.
    if (!database)
        database = transaction->DefaultDatabase();
    if (!database)
        database = m_session ? m_session->GetDatabase() : data::Connection().GetDatabase();

    // An open transaction is joined, not restarted, so the update becomes part of the work already
    // pending in it.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    platform::TIBSQL sql(database, transaction);
    // Product codes repeat across companies: only the current company's row.
    sql.SetSQL(QStringLiteral("update produtos p set p.product_id = :product_id "
                              "where acodproduto = :acodproduto and acodempresa = :acodempresa"));
    sql.ParamByName(QStringLiteral("product_id")).SetValue(Variant(productId));
    sql.ParamByName(QStringLiteral("acodproduto")).SetValue(Variant(codProduto));
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    sql.ExecQuery();
    sql.Close();
}

// ---- orders and goods checks ------------------------------------------------------------

namespace {

// The type labels of this flow, not the order module's.
const QString kTipoPedidoWms = QStringLiteral(
    "case p.tipo when 'V' then 'DAV' when 'P' then 'PV' when 'S' then 'DAVOS' when 'T' then 'DAT' "
    "when 'R' then 'OS' else '' end");
// Null and unlisted codes fall to the else branch and go out as DELIVERY, the same as 'E', so the
// server is sent a delivery type for each order.
const QString kTipoEntregaWms = QStringLiteral(
    "case p.tipo_entrega when 'B' then 'IN_STORE_PICKUP' when 'R' then 'SCHEDULED_PICKUP' "
    "when 'T' then 'SHIPPING_CARRIER' when 'E' then 'DELIVERY' else 'DELIVERY' end");

// The order as the new-order and entry-check reads take it, with its seller's name.
const QString kColunasPedido =
    QStringLiteral("p.id, p.numero num_pedido, p.dataemissao data_emissao, p.status pedido_status, "
                   "p.cliente_id cod_cliente, p.nomecliente nome_cliente, v.anome nome_vendedor, ") +
    kTipoEntregaWms + QStringLiteral(" tipo_entrega, ") + kTipoPedidoWms + QStringLiteral(" desc_tipo_ped, p.order_id_wms");
// A left join, so an order without a seller is still returned, with a null seller name; an inner
// join would make such an order look as if it had nothing waiting.
const QString kVendedor = QStringLiteral("left join vendedores v on (v.acodvendedor = p.vendedor_id)");

const QString kMsgConsultando = QStringLiteral("Consultando dados do Pedido/OS no banco de dados local...");
const QString kMsgEnviando = QStringLiteral("Enviando o Pedido/OS para wms... ");

using TLinha = QHash<QString, Variant>;

// Column names must be given in upper case, because Consultar stores them that way. Asking for
// "item_id" would find no entry and give the text of a default Variant, without an error.
QString Texto(const TLinha& linha, const QString& campo)
{
    return linha.value(campo).toString();
}

// A null, empty or absent value counts as 0, and the conversion is not attempted on it.
int Inteiro(const TLinha& linha, const QString& campo)
{
    const Variant v = linha.value(campo);
    return v.isNull() || v.isEmpty() ? 0 : v.toInt();
}

// The same rule as for whole numbers, but kept as a double so that a quantity such as 2.5 is not
// cut.
double Numero(const TLinha& linha, const QString& campo)
{
    const Variant v = linha.value(campo);
    return v.isNull() || v.isEmpty() ? 0.0 : v.toDouble();
}

// Builds the number by which the WMS knows the order: the trimmed label, then the number padded
// with zeros to ten digits. "DAV" and 123 give "DAV0000000123". Creation, updates, checks and
// locks all address the order by this text, so a change of format would cut off the orders already
// sent.
QString Referencia(const QString& rotulo, int numero)
{
    return rotulo.trimmed() + QStringLiteral("%1").arg(numero, 10, 10, QLatin1Char('0'));
}

// Lets a blank id be bound as null. The closing update of EnviarPedido depends on it: coalesce
// passes over a null and keeps the stored id, whereas an empty string would overwrite it.
Variant NuloSeVazio(const QString& texto)
{
    return texto.trimmed().isEmpty() ? Variant::null() : Variant(texto);
}

} // namespace

// Gives the session that all the order reads and writes here go through. It is built on first use
// and then kept, so the station's transaction settings are read once per object. On return its
// transaction is active, which lets callers run statements without starting one themselves.
data::IConnectionSessionPtr TWmsConferenciaMercadoriasServicos::Sessao()
{
    if (!m_sessaoPropria) {
        // A transaction of its own: the caller's unit of work is never committed here. The
        // station's lines with their lock time-out, so a row held elsewhere never makes
        // the program wait without end.
        const auto config = data::LocalConfig();
        QStringList linhas =
            data::DefaultTransactionLines(config->GetTransactionParams(), config->GetTransactionLockTimeout());
        // The defaults stand in only when the station's settings give no line at all; the two sets
        // are not merged.
        if (linhas.isEmpty())
            linhas = data::TransactionParamLines(data::kDefaultTransactionParams);
        if (m_session) {
            // The caller's session keeps its database alive; the alias keeps the session.
            std::shared_ptr<platform::TIBDatabase> database(m_session, m_session->GetDatabase());
            // Only the database is shared with the caller's session. The transaction is a new one
            // on it, so commits and rollbacks here leave the caller's pending work alone.
            auto transacao = std::make_shared<platform::TIBTransaction>(database.get());
            transacao->SetParams(linhas);
            m_sessaoPropria = std::make_shared<data::TConnectionSession>(database, std::move(transacao), true);
        } else {
            m_sessaoPropria = data::Connection().NewSession(linhas.join(u'\n'));
        }
    }
    // Stands outside the creation branch because a session kept from an earlier call may be idle
    // by now.
    if (!m_sessaoPropria->GetTransaction()->InTransaction())
        m_sessaoPropria->StartTransaction();
    return m_sessaoPropria;
}

// A retaining commit makes the work so far permanent and keeps the transaction usable, so a flow
// can carry on at once. It also moves the point of return: a later Desfazer undoes only what came
// after the latest commit.
void TWmsConferenciaMercadoriasServicos::Confirmar()
{
    Sessao()->CommitRetaining();
}

void TWmsConferenciaMercadoriasServicos::Desfazer()
{
    // Tests the member directly and not through Sessao(), which would open a session or start a
    // transaction just to roll it back.
    if (!m_sessaoPropria || !m_sessaoPropria->GetTransaction()->InTransaction())
        return;
    try {
        m_sessaoPropria->RollbackRetaining();
    } catch (const std::exception& e) {
        // Logged and not thrown: this runs inside the handlers of NaSessao, where a second
        // exception would take the place of the error that caused the rollback.
        core::Logger()->Error(SemSegredo(core::ExceptionMessage(e)));
    }
}

// Runs a query in the flow's own transaction and returns each row as a map from upper-cased column
// name to value. No match gives an empty vector, which callers test before they read the first
// row. Values are bound by name, so the query text never carries them.
std::vector<TLinha> TWmsConferenciaMercadoriasServicos::Consultar(const QString& sql, const data::TParamValues& valores)
{
    const data::IConnectionSessionPtr sessao = Sessao();
    platform::TIBSQL consulta(sessao->GetDatabase(), sessao->GetTransaction());
    consulta.SetSQL(sql);
    for (const auto& [nome, valor] : valores)
        consulta.ParamByName(nome).SetValue(valor);
    // Read whole before anything else runs: the rows are worked on between commits.
    std::vector<TLinha> linhas;
    consulta.ExecQuery();
    while (!consulta.Eof()) {
        TLinha linha;
        // QHash::insert replaces an existing entry, so two result columns of one name would leave
        // only the latter. Queries that join tables with like-named columns need aliases to keep
        // both.
        for (int i = 0; i < consulta.FieldCount(); ++i)
            linha.insert(consulta.Columns()[static_cast<size_t>(i)].name.toUpper(), consulta.Field(i));
        linhas.push_back(std::move(linha));
        consulta.Next();
    }
    consulta.Close();
    return linhas;
}

// Uses the same session as Consultar, so an update made here is seen by later reads and is
// committed or undone together with the queue marks.
int TWmsConferenciaMercadoriasServicos::Executar(const QString& sql, const data::TParamValues& valores)
{
    const data::IConnectionSessionPtr sessao = Sessao();
    return data::ExecutarComando(sessao->GetDatabase(), sessao->GetTransaction(), sql, valores);
}

void TWmsConferenciaMercadoriasServicos::Progresso(const QString& mensagem) const
{
    if (m_onProgress)
        m_onProgress(mensagem);
}

// Runs an operation and hands back its result; on failure it rolls back, masks the message and
// throws on. A core::Exception is altered in place and rethrown with its own type, so
// OperacaoPedido can still tell a missing record from other errors. Other standard exceptions
// become a plain core::Exception. Calls may be nested, as when SincronizarPedido runs a flow: the
// outer one then repeats the rollback on the same session.
template <typename F>
auto TWmsConferenciaMercadoriasServicos::NaSessao(F&& operacao) -> decltype(operacao())
{
    try {
        return operacao();
    } catch (core::Exception& e) {
        // Refused or failed: what the WMS did not take is undone, so its queue rows stay
        // waiting for the next run.
        Desfazer();
        e.setMessage(SemSegredo(e.message()));
        throw;
    } catch (const std::exception& e) {
        Desfazer();
        throw core::Exception(SemSegredo(core::ExceptionMessage(e)));
    }
}

// Reads the order table alone, not the queue, so lock, unlock and cancel work for an order with
// nothing waiting. An unknown id throws and leaves the output text untouched.
void TWmsConferenciaMercadoriasServicos::ObterReferenciaPedido(int pedidoId, QString& referencia)
{
    Progresso(kMsgConsultando);
    const auto linhas = Consultar(QStringLiteral("select p.numero num_pedido, %1 desc_tipo_ped "
                                                 "from pedidos p where p.id = :id")
                                      .arg(kTipoPedidoWms),
                                  {{QStringLiteral("id"), Variant(pedidoId)}});
    if (linhas.empty())
        throw core::ERecNotFoundError(
            QStringLiteral("Não foi possível localizar o número do pedido pelo id: %1").arg(pedidoId));
    referencia = Referencia(Texto(linhas[0], QStringLiteral("DESC_TIPO_PED")),
                            Inteiro(linhas[0], QStringLiteral("NUM_PEDIDO")));
}

// Makes sure the product exists on the WMS before an order item names it, the local product code
// serving as the SKU. It calls the server even when the local row already has an id.
void TWmsConferenciaMercadoriasServicos::GarantirProduto(const QString& codProduto, const QString& descricao,
                                                         const QString& referencia, const QString& barras)
{
    QString productId;
    ObterOuCriarProduto(codProduto, descricao.trimmed(), referencia.trimmed(), barras.trimmed(), productId);
    // The transaction is passed on purpose: with a null one GravarProductID would take the
    // caller's session and leave the update pending there, outside the commits of this flow. An
    // empty id leaves the stored one as it was.
    if (!productId.isEmpty())
        GravarProductID(codProduto, productId, Sessao()->GetTransaction());
}

// Marks queue rows as sent without committing. All the columns take part in the match, because one
// item may have several rows: for order 10, item 3, type 'S', status 'E' and operation 'I', only
// the addition is marked, and a 'U' row of the same item goes on waiting.
void TWmsConferenciaMercadoriasServicos::MarcarProcessado(int pedidoId, const Variant& itemId, const QString& tipo,
                                                          const QString& status, const QString& opType)
{
    data::TParamValues valores{{QStringLiteral("pedido_id"), Variant(pedidoId)},
                               {QStringLiteral("tipo"), Variant(tipo.trimmed())},
                               {QStringLiteral("status"), Variant(status.trimmed())},
                               {QStringLiteral("op_type"), Variant(opType.trimmed())}};
    QString sql = QStringLiteral("update tbl_itens_separacao set processado = 'T' where pedido_id = :pedido_id and ");
    // The row that stands for the order itself has no item. In SQL "item_id = null" matches
    // nothing, so this case needs "is null", and the parameter is added only where the statement
    // has a place for it.
    if (itemId.isNull() || itemId.isEmpty()) {
        sql += QStringLiteral("item_id is null");
    } else {
        sql += QStringLiteral("item_id = :item_id");
        valores.emplace_back(QStringLiteral("item_id"), itemId);
    }
    sql += QStringLiteral(" and tipo = :tipo and status = :status and op_type = :op_type");
    Executar(sql, valores);
}

// Creates the order on the WMS from its waiting 'N' row with the items queued as 'I', then sends
// the queued 'U' and 'D' rows as an update. Without a waiting 'N' row it returns false before
// calling the server or writing anything. Each stage has its own commit, so a failure in the
// update does not undo a creation already recorded.
bool TWmsConferenciaMercadoriasServicos::EnviarPedido(int pedidoId)
{
    return NaSessao([&] {
        Progresso(kMsgConsultando);
        const auto pedidos = Consultar(
            QStringLiteral("select ") + kColunasPedido +
                QStringLiteral(" from pedidos p inner join tbl_itens_separacao i on (i.pedido_id = p.id) ") + kVendedor +
                QStringLiteral(" where p.id = :id and i.op_type = 'N' and i.processado = 'F'"),
            {{QStringLiteral("id"), Variant(pedidoId)}});
        if (pedidos.empty())
            return false;
        const TLinha& pedido = pedidos[0];
        // Not sent to the server: it is kept for the history entry at the end.
        const QString status = Texto(pedido, QStringLiteral("PEDIDO_STATUS")).trimmed();
        const QString referencia =
            Referencia(Texto(pedido, QStringLiteral("DESC_TIPO_PED")), Inteiro(pedido, QStringLiteral("NUM_PEDIDO")));

        Progresso(kMsgEnviando);
        remote::TWmsCreateOrderRequest criacao;
        criacao.orderNumber = referencia;
        const Variant emissao = pedido.value(QStringLiteral("DATA_EMISSAO"));
        // A null issue date leaves the request's own default in place instead of converting a
        // null.
        if (!emissao.isNull())
            criacao.orderDate = emissao.toDateTime();
        criacao.customerExternalId = Texto(pedido, QStringLiteral("COD_CLIENTE")).trimmed();
        criacao.customerName = Texto(pedido, QStringLiteral("NOME_CLIENTE")).trimmed();
        criacao.sellerName = Texto(pedido, QStringLiteral("NOME_VENDEDOR")).trimmed();
        criacao.deliveryType = Texto(pedido, QStringLiteral("TIPO_ENTREGA")).trimmed();

        Progresso(QStringLiteral("Carregando os itens para conferência..."));
        // Products repeat across companies: the current company's.
        const auto adicionados = Consultar(
            QStringLiteral("select i.item_id, ip.produto_id, ip.qtde, ip.aunidade, p.adescricao, p.areferencia, "
                           "p.acodbarras "
                           "from tbl_itens_separacao i "
                           "inner join itemspedido ip on (ip.pedido_id = i.pedido_id and ip.item_id = i.item_id) "
                           "inner join produtos p on (p.acodproduto = ip.produto_id and p.acodempresa = :acodempresa) "
                           "where i.pedido_id = :pedido_id and i.op_type = 'I' and i.processado = 'F' "
                           "and ip.status = 'E' order by i.id"),
            {{QStringLiteral("pedido_id"), Variant(pedidoId)},
             {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}});
        for (const TLinha& item : adicionados) {
            // Used untrimmed both as the SKU and as the key for the local product row, so the two
            // stay the same text.
            const QString produto = Texto(item, QStringLiteral("PRODUTO_ID"));
            GarantirProduto(produto, Texto(item, QStringLiteral("ADESCRICAO")), Texto(item, QStringLiteral("AREFERENCIA")),
                            Texto(item, QStringLiteral("ACODBARRAS")));
            remote::TWmsCreateOrderItem novo;
            novo.itemNumber = Inteiro(item, QStringLiteral("ITEM_ID"));
            novo.productSku = produto;
            novo.quantity = Numero(item, QStringLiteral("QTDE"));
            novo.stockUnit = Texto(item, QStringLiteral("AUNIDADE")).trimmed();
            criacao.items.push_back(novo);
            // Written before the server has seen the item, but not yet committed: if CriarPedido
            // throws, the rollback in NaSessao sets the row back to waiting. The same holds for
            // items prepared earlier in this loop.
            MarcarProcessado(pedidoId, item.value(QStringLiteral("ITEM_ID")), QStringLiteral("S"), QStringLiteral("E"),
                             QStringLiteral("I"));
        }

        QString orderId;
        // With no item to send, the creation is skipped and the 'N' row keeps waiting, while the
        // steps below still run.
        if (!criacao.items.empty()) {
            m_client->CriarPedido(criacao, orderId);
            MarcarProcessado(pedidoId, Variant::null(), QStringLiteral("S"), QStringLiteral("E"), QStringLiteral("N"));
            // The id goes with the commit that marks the order created: should a later
            // step fail, the order is not created again and its id is not lost.
            Executar(QStringLiteral("update pedidos set order_id_wms = :order_id_wms where id = :id"),
                     {{QStringLiteral("order_id_wms"), NuloSeVazio(orderId)}, {QStringLiteral("id"), Variant(pedidoId)}});
            // Closes the creation as one unit: the item marks, the product ids, the 'N' mark and
            // the order id become permanent together. From here on a rollback can no longer make
            // the order look unsent.
            Confirmar();
        }

        Progresso(QStringLiteral("Carregando os itens para atualizar a conferência com os demais itens..."));
        // Starts from the customer, seller and delivery values already trimmed for the creation,
        // so both requests describe the order alike.
        remote::TWmsUpdateOrderRequest atualizacao;
        atualizacao.customerExternalId = criacao.customerExternalId;
        atualizacao.customerName = criacao.customerName;
        atualizacao.sellerName = criacao.sellerName;
        atualizacao.deliveryType = criacao.deliveryType;
        // Only 'U' and 'D' are read, as the 'I' rows belong to the creation above. This query runs
        // after that commit, in the same session.
        const auto alterados = Consultar(
            QStringLiteral("select case i.op_type when 'D' then 'delete' else 'update' end operation, i.op_type, "
                           "i.item_id, ip.produto_id, ip.qtde, ip.aunidade "
                           "from tbl_itens_separacao i "
                           "inner join itemspedido ip on (ip.pedido_id = i.pedido_id and ip.item_id = i.item_id) "
                           "where i.pedido_id = :pedido_id and i.op_type in ('U', 'D') and i.processado = 'F' "
                           "and ip.status = 'E' order by i.id"),
            {{QStringLiteral("pedido_id"), Variant(pedidoId)}});
        if (!alterados.empty()) {
            for (const TLinha& item : alterados) {
                remote::TWmsUpdateOrderItem mudanca;
                mudanca.operation = Texto(item, QStringLiteral("OPERATION")).trimmed();
                mudanca.itemNumber = Inteiro(item, QStringLiteral("ITEM_ID"));
                mudanca.productSku = Texto(item, QStringLiteral("PRODUTO_ID"));
                mudanca.quantity = Numero(item, QStringLiteral("QTDE"));
                mudanca.stockUnit = Texto(item, QStringLiteral("AUNIDADE")).trimmed();
                atualizacao.itemsChanges.push_back(mudanca);
                // The operation comes from the row itself, so a change and a deletion queued for
                // one item are each marked by their own pass through the loop.
                MarcarProcessado(pedidoId, item.value(QStringLiteral("ITEM_ID")), QStringLiteral("S"),
                                 QStringLiteral("E"), Texto(item, QStringLiteral("OP_TYPE")));
            }
            // Addressed by the reference and not by the id, so it works as well in a run that
            // created nothing and has an empty orderId.
            m_client->AtualizarPedidoPorNumero(referencia, atualizacao);
            Confirmar();
        }

        // A run that created nothing keeps the id the order already has on the WMS.
        Executar(QStringLiteral("update pedidos set dh_ult_conferencia = current_timestamp, "
                                "order_id_wms = coalesce(cast(:order_id_wms as varchar(40)), order_id_wms) where id = :id"),
                 {{QStringLiteral("order_id_wms"), NuloSeVazio(orderId)}, {QStringLiteral("id"), Variant(pedidoId)}});
        Confirmar();

        Progresso(QStringLiteral("Conferência adicionada com sucesso no servidor wms"));
        // Comes after the order's stamp has been committed. If writing the history throws, the
        // work sent above stays recorded, though the caller still gets the exception.
        TBasePedidos::InserirHistorico(
            true, QString(), pedidoId,
            QStringLiteral("ITENS ENVIADOS PARA CONFERÊNCIA NO SERVIDOR WMS (PEDIDO No.: %1 (Id: %2))")
                .arg(referencia, orderId),
            status, -1, Sessao()->GetTransaction());
        Confirmar();
        return true;
    });
}

// Sends the waiting item changes of an order as up to three requests: additions, then changes,
// then deletions. Each group is marked and committed on its own, so when the deletions fail the
// first two stay sent and only the 'D' rows wait for the next run. It returns false at once when
// no such row is waiting.
bool TWmsConferenciaMercadoriasServicos::AtualizarItensPedido(int pedidoId)
{
    return NaSessao([&] {
        const auto pedidos = Consultar(
            QStringLiteral("select p.numero num_pedido, %1 desc_tipo_ped, p.cliente_id customerExternalId, "
                           "p.nomecliente customerName, v.anome sellerName, %2 deliveryType, "
                           "p.status pedido_status, i.op_type "
                           "from pedidos p "
                           "inner join tbl_itens_separacao i on (i.pedido_id = p.id) %3 "
                           "where p.id = :id and i.op_type in ('I', 'U', 'D') and i.status = 'E' "
                           "and i.processado = 'F'")
                .arg(kTipoPedidoWms, kTipoEntregaWms, kVendedor),
            {{QStringLiteral("id"), Variant(pedidoId)}});
        if (pedidos.empty())
            return false;
        // The join gives one row per queue entry, all with the same order data, so the first is
        // enough. The items are read again below, group by group.
        const TLinha& pedido = pedidos[0];
        const QString status = Texto(pedido, QStringLiteral("PEDIDO_STATUS")).trimmed();
        const QString referencia =
            Referencia(Texto(pedido, QStringLiteral("DESC_TIPO_PED")), Inteiro(pedido, QStringLiteral("NUM_PEDIDO")));

        remote::TWmsUpdateOrderRequest atualizacao;
        // The query writes these aliases in mixed case, but Consultar upper-cases the names, hence
        // the keys used here.
        atualizacao.customerExternalId = Texto(pedido, QStringLiteral("CUSTOMEREXTERNALID"));
        atualizacao.customerName = Texto(pedido, QStringLiteral("CUSTOMERNAME"));
        atualizacao.sellerName = Texto(pedido, QStringLiteral("SELLERNAME"));
        atualizacao.deliveryType = Texto(pedido, QStringLiteral("DELIVERYTYPE")).trimmed();

        // Serves additions and changes. The inner join on itemspedido supplies the unit, so a
        // queue row whose order line no longer exists is not returned by this text.
        const QString itensEmVigor = QStringLiteral(
            "select case i.op_type when 'I' then 'add' when 'D' then 'delete' when 'U' then 'update' end operation, "
            "i.op_type, i.item_id, i.acodproduto, i.qtde, i.tipo, ip.aunidade, p.areferencia, p.acodbarras, "
            "p.adescricao "
            "from tbl_itens_separacao i "
            "inner join itemspedido ip on (i.pedido_id = ip.pedido_id and i.item_id = ip.item_id) "
            "inner join produtos p on (ip.produto_id = p.acodproduto and p.acodempresa = :acodempresa) "
            "where i.processado = 'F' and i.status = 'E' and i.pedido_id = :pedido_id and i.op_type <> 'N' "
            "and i.op_type = :op_type order by i.id");
        // A deleted item may be gone: its product comes from the queue row.
        const QString itensExcluidos = QStringLiteral(
            "select 'delete' operation, i.op_type, i.item_id, i.acodproduto, i.qtde, i.tipo, p.aunidade, "
            "p.areferencia, p.acodbarras, p.adescricao "
            "from tbl_itens_separacao i "
            "inner join produtos p on (i.acodproduto = p.acodproduto and p.acodempresa = :acodempresa) "
            "where i.processado = 'F' and i.status = 'E' and i.pedido_id = :pedido_id and i.op_type = :op_type "
            "order by i.id");

        bool resultado = false;
        // The array fixes the sending order and pairs each operation with its query; it points to
        // the two texts above, which outlive the loop.
        const std::pair<const QString*, const char*> grupos[] = {
            {&itensEmVigor, "I"}, {&itensEmVigor, "U"}, {&itensExcluidos, "D"}};
        for (const auto& [sql, opType] : grupos) {
            const auto itens = Consultar(*sql, {{QStringLiteral("pedido_id"), Variant(pedidoId)},
                                                {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                                                {QStringLiteral("op_type"), Variant(QString::fromLatin1(opType))}});
            // An empty group sends no request, so the server does not receive an update without
            // items.
            if (itens.empty())
                continue;
            // One request object serves all the groups. Its order data stays, but the items of the
            // group before have to go, or they would be sent twice.
            atualizacao.itemsChanges.clear();
            for (const TLinha& item : itens) {
                const QString produto = Texto(item, QStringLiteral("ACODPRODUTO"));
                GarantirProduto(produto, Texto(item, QStringLiteral("ADESCRICAO")),
                                Texto(item, QStringLiteral("AREFERENCIA")), Texto(item, QStringLiteral("ACODBARRAS")));
                remote::TWmsUpdateOrderItem mudanca;
                mudanca.operation = Texto(item, QStringLiteral("OPERATION")).trimmed();
                mudanca.itemNumber = Inteiro(item, QStringLiteral("ITEM_ID"));
                mudanca.productSku = produto;
                mudanca.quantity = Numero(item, QStringLiteral("QTDE"));
                mudanca.stockUnit = Texto(item, QStringLiteral("AUNIDADE")).trimmed();
                atualizacao.itemsChanges.push_back(mudanca);
                MarcarProcessado(pedidoId, item.value(QStringLiteral("ITEM_ID")), Texto(item, QStringLiteral("TIPO")),
                                 QStringLiteral("E"), Texto(item, QStringLiteral("OP_TYPE")));
            }
            resultado = m_client->AtualizarPedidoPorNumero(referencia, atualizacao);
            // Commits each group before the next is read, so a later failure cannot bring back
            // rows the server has already been sent.
            Confirmar();
        }

        Executar(QStringLiteral("update pedidos set dh_ult_conferencia = current_timestamp where id = :id"),
                 {{QStringLiteral("id"), Variant(pedidoId)}});
        Confirmar();

        TBasePedidos::InserirHistorico(
            true, QString(), pedidoId,
            QStringLiteral("ITENS ATUALIZADOS/ENVIADOS PARA CONFERÊNCIA NO SERVIDOR WMS (PEDIDO No.: %1)").arg(referencia),
            status, -1, Sessao()->GetTransaction());
        Confirmar();
        return resultado;
    });
}

// Creates one entry check per waiting row, not one for the whole order, so each id returned
// belongs to a single item and ProcessarConferenciaFinalizada can find that item by it. Each
// created check is committed separately: with three rows and an error on the second, the first
// stays sent and the other two wait.
bool TWmsConferenciaMercadoriasServicos::EnviarConferenciasEntrada(int pedidoId)
{
    return NaSessao([&] {
        Progresso(kMsgConsultando);
        const auto linhas = Consultar(
            QStringLiteral("select ") + kColunasPedido +
                QStringLiteral(", i.item_id, i.qtde, i.acodproduto, i.op_type, ip.aunidade, ip.motivo_cancelamento "
                               "from pedidos p inner join itemspedido ip on (ip.pedido_id = p.id) "
                               "inner join tbl_itens_separacao i on (i.pedido_id = ip.pedido_id and i.item_id = "
                               "ip.item_id) ") +
                kVendedor +
                QStringLiteral(" where p.id = :id and i.tipo = 'E' and i.op_type = 'U' and i.status = 'F' "
                               "and i.processado = 'F' order by i.id"),
            {{QStringLiteral("id"), Variant(pedidoId)}});
        if (linhas.empty())
            return false;
        const QString status = Texto(linhas[0], QStringLiteral("PEDIDO_STATUS")).trimmed();
        const QString referencia = Referencia(Texto(linhas[0], QStringLiteral("DESC_TIPO_PED")),
                                              Inteiro(linhas[0], QStringLiteral("NUM_PEDIDO")));

        for (const TLinha& linha : linhas) {
            remote::TWmsCreateOrderCheckingRequest conferencia;
            conferencia.orderNumber = referencia;
            conferencia.orderCheckingType = QStringLiteral("INBOUND");
            remote::TWmsOrderCheckingItem_ item;
            item.orderItemNumber = Inteiro(linha, QStringLiteral("ITEM_ID"));
            item.productSku = Texto(linha, QStringLiteral("ACODPRODUTO"));
            item.quantity = Numero(linha, QStringLiteral("QTDE"));
            item.stockUnit = Texto(linha, QStringLiteral("AUNIDADE")).trimmed();
            item.notes = Texto(linha, QStringLiteral("MOTIVO_CANCELAMENTO")).trimmed();
            conferencia.items.push_back(item);
            remote::TWmsCreateOrderCheckingResponse resposta;
            m_client->CriarConferencia(conferencia, resposta);
            // Only a check the WMS created marks its row; the others stay waiting.
            if (!resposta.id.trimmed().isEmpty()) {
                // Stored in the same commit as the mark below. A row is therefore not taken as
                // sent without the id that links its item to the check.
                Executar(QStringLiteral("update itemspedido set conferencia_id_ent_wms = :conferencia_id "
                                        "where pedido_id = :pedido_id and item_id = :item_id"),
                         {{QStringLiteral("conferencia_id"), Variant(resposta.id)},
                          {QStringLiteral("pedido_id"), Variant(pedidoId)},
                          {QStringLiteral("item_id"), linha.value(QStringLiteral("ITEM_ID"))}});
                MarcarProcessado(pedidoId, linha.value(QStringLiteral("ITEM_ID")), QStringLiteral("E"),
                                 QStringLiteral("F"), Texto(linha, QStringLiteral("OP_TYPE")));
                // Inside the loop on purpose: a rollback caused by a later row must not lose an id
                // the server has already given out.
                Confirmar();
            }
        }

        // No blanket mark of the order's "F" rows: a check never created must be sent again.
        Executar(QStringLiteral("update pedidos set dh_ult_conferencia = current_timestamp where id = :id"),
                 {{QStringLiteral("id"), Variant(pedidoId)}});
        Confirmar();

        Progresso(QStringLiteral("Conferências de entrada adicionadas com sucesso no servidor wms"));
        TBasePedidos::InserirHistorico(
            true, QString(), pedidoId,
            QStringLiteral("ITENS ENVIADOS PARA CONFERÊNCIA DE ENTRADA NO SERVIDOR WMS (PEDIDO No.: %1)")
                .arg(referencia),
            status, -1, Sessao()->GetTransaction());
        Confirmar();
        return true;
    });
}

// Asks the server first and touches the local database only for a check that is over. A blank id
// or one that no local item carries is an error, while a check still in progress is an ordinary
// false that lets the caller ask again later.
bool TWmsConferenciaMercadoriasServicos::ProcessarConferenciaFinalizada(const QString& conferenciaId)
{
    try {
        return NaSessao([&] {
            if (conferenciaId.trimmed().isEmpty())
                throw core::EValidationError(
                    QStringLiteral("Erro: O id de vinculação do item com o servidor wms não foi informado"));
            remote::TWmsOrderChecking conferencia;
            m_client->ObterConferencia(conferenciaId, conferencia);
            // The comparison minds case and ignores surrounding blanks: " FINISHED " passes,
            // "finished" does not.
            if (conferencia.status.trimmed() != QLatin1String("FINISHED"))
                return false;

            const auto itens =
                Consultar(QStringLiteral("select pedido_id, item_id from itemspedido "
                                         "where conferencia_id_ent_wms = :conferencia_id"),
                          {{QStringLiteral("conferencia_id"), Variant(conferenciaId)}});
            if (itens.empty())
                throw core::ERecNotFoundError(
                    QStringLiteral("Erro: O item informado não foi localizado no banco de dados local"));
            Executar(QStringLiteral("update itemspedido set status = :status "
                                    "where conferencia_id_ent_wms = :conferencia_id"),
                     {{QStringLiteral("status"), Variant(QStringLiteral("C"))},
                      {QStringLiteral("conferencia_id"), Variant(conferenciaId)}});
            // The entry flow stores a check id on one item, so the first row found names the order
            // and item. The condition leaves out the operation, so all the queue rows of that item
            // get the status.
            Executar(QStringLiteral("update tbl_itens_separacao set status_wms = :status "
                                    "where pedido_id = :pedido_id and item_id = :item_id"),
                     {{QStringLiteral("status"), Variant(QStringLiteral("C"))},
                      {QStringLiteral("pedido_id"), itens[0].value(QStringLiteral("PEDIDO_ID"))},
                      {QStringLiteral("item_id"), itens[0].value(QStringLiteral("ITEM_ID"))}});
            Confirmar();
            return true;
        });
    } catch (const std::exception& e) {
        // Already rolled back and masked.
        core::Logger()->Error(core::ExceptionMessage(e));
        throw;
    }
}

// Reads which kinds of work wait for the order and runs the matching flow for each. The list is
// taken once, while a flow may use up rows of a later pair: EnviarPedido also sends queued items,
// and AtualizarItensPedido, called afterwards, then returns early if none is left. An error ends
// the loop, and the pairs not reached stay waiting.
bool TWmsConferenciaMercadoriasServicos::SincronizarPedido(int pedidoId)
{
    return NaSessao([&] {
        Progresso(kMsgConsultando);
        // Each pair in the order of its first row: a new order's "N" row before its items.
        const auto pares = Consultar(QStringLiteral("select i.op_type, i.status, min(i.id) primeiro "
                                                    "from tbl_itens_separacao i "
                                                    "where i.pedido_id = :pedido_id and i.processado = 'F' "
                                                    "group by i.op_type, i.status order by 3"),
                                     {{QStringLiteral("pedido_id"), Variant(pedidoId)}});
        bool novo = false;
        bool itens = false;
        bool entrada = false;
        // With row 40 as 'N', rows 41 and 43 as 'I' and row 42 as 'U', the pairs come as N, I, U,
        // by their lowest ids 40, 41 and 42.
        for (const TLinha& par : pares) {
            const QString opType = Texto(par, QStringLiteral("OP_TYPE")).trimmed();
            const QString status = Texto(par, QStringLiteral("STATUS")).trimmed();
            const bool item = opType == QLatin1String("I") || opType == QLatin1String("U") || opType == QLatin1String("D");
            // An 'N' row starts the creation whatever its status. For item rows the status decides
            // between the update and the entry check, and a pair that fits no branch is passed
            // over.
            if (opType == QLatin1String("N"))
                novo = EnviarPedido(pedidoId);
            else if (item && status == QLatin1String("E"))
                itens = AtualizarItensPedido(pedidoId);
            else if (item && status == QLatin1String("F"))
                entrada = EnviarConferenciasEntrada(pedidoId);
        }
        return novo || itens || entrada;
    });
}

// Shared body of lock, unlock and cancel; the client method to call comes in as a member pointer.
// False means the order was refused or not found, which callers may take as an answer. Other
// failures are logged, masked and thrown. The queue is neither read nor marked.
bool TWmsConferenciaMercadoriasServicos::OperacaoPedido(int pedidoId, bool avisar,
                                                        void (remote::IWmsClient::*operacao)(const QString&))
{
    try {
        if (avisar)
            Progresso(kMsgEnviando);
        QString referencia;
        // Only the local read needs the wrapper. A missing order keeps its type through it, so the
        // handler below for records not found turns it into false.
        NaSessao([&] { ObterReferenciaPedido(pedidoId, referencia); });
        ((*m_client).*operacao)(referencia);
        return true;
    } catch (const core::EOperacaoInvalida& e) {
        // The WMS refused it in the order's present state (422): not done, said so.
        core::Logger()->Error(SemSegredo(e.message()));
        return false;
    } catch (const core::ERecNotFoundError& e) {
        // The order unknown to the WMS (404) or to the database.
        core::Logger()->Error(SemSegredo(e.message()));
        return false;
    } catch (core::Exception& e) {
        // Changed in place and rethrown with its own type. The two handlers above have to stay
        // ahead of this one, or a refusal would be thrown instead of returned as false.
        e.setMessage(SemSegredo(e.message()));
        core::Logger()->Error(e.message());
        throw;
    } catch (const std::exception& e) {
        const QString mensagem = SemSegredo(core::ExceptionMessage(e));
        core::Logger()->Error(mensagem);
        throw core::Exception(mensagem);
    }
}

bool TWmsConferenciaMercadoriasServicos::BloquearPedido(int pedidoId)
{
    // Passes false for the notice, so locking reports no progress message; of the three operations
    // only the unlock does.
    return OperacaoPedido(pedidoId, false, &remote::IWmsClient::BloquearPedidoPorNumero);
}

bool TWmsConferenciaMercadoriasServicos::DesbloquearPedido(int pedidoId)
{
    return OperacaoPedido(pedidoId, true, &remote::IWmsClient::DesbloquearPedidoPorNumero);
}

bool TWmsConferenciaMercadoriasServicos::CancelarPedido(int pedidoId)
{
    // An order that was not locked refuses the unlock; it is cancelled all the same.
    DesbloquearPedido(pedidoId);
    // The result speaks for the cancellation alone. A false from the unlock is passed over, but an
    // exception from it, such as a lost connection, leaves the method before this call is made.
    return OperacaoPedido(pedidoId, false, &remote::IWmsClient::CancelarPedidoPorNumero);
}

} // namespace records
