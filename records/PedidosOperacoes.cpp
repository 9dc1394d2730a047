// The class-level operations of the order module: they work on an order id in the
// transaction given and need no open module.
#include "records/Pedidos.h"

#include <QHash>

#include "commerce/EstrategiaEstoque.h"
#include "commerce/Produtos.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "platform/IBSQL.h"
#include "records/ContasReceber.h"
#include "records/Pedidos_Pgtos.h"
#include "records/WmsConferenciaMercadoriasServicos.h"

namespace records {

using core::Variant;

namespace {

// Turns order type and status codes into display texts, writes history rows, cancels an order,
// checks its items before a fiscal coupon and settles WMS entry checks. Cancelling takes the
// longest path: titles first, then stock or reservations, then status, payments, history and the
// system log, all in one transaction. TEmTransacao picks that transaction, and does the same for
// the stock return and the coupon check. The WMS processing stands apart: it opens a session of
// its own and commits it itself. Refusals are raised as exceptions, except in the coupon check,
// which adds its messages to the caller's list.
struct TTextosTipo
{
    const char* descricao;
    const char* sigla; // none for a purchase order
};

// The table is built on the first call and returned by reference, so an iterator from one call may
// be compared with constEnd() from another. Keys are upper case and the lookup is case-sensitive.
const QHash<QString, TTextosTipo>& TextosTipo()
{
    static const QHash<QString, TTextosTipo> textos{
        {QStringLiteral("V"), {"DAV (Pedido)", "DAV"}},
        {QStringLiteral("T"), {"DAT (Pedido)", "DAT"}},
        {QStringLiteral("P"), {"Pré-venda (Pedido)", "PV"}},
        {QStringLiteral("S"), {"Ordem de Serviço (Pedido)", "DAV-OS"}},
        {QStringLiteral("O"), {"Orçamento (Pedido)", "DAV-ORC"}},
        {QStringLiteral("R"), {"Ordem de Serviço (Service)", "SERV-OS"}},
        {QStringLiteral("X"), {"Orçamento (Service)", "SERV-ORC"}},
        {QStringLiteral("C"), {"Pedido de Compra", nullptr}},
    };
    return textos;
}

struct TTextosStatus
{
    const char* longo;
    const char* abreviado; // none for "D" and "Y"
};

// Built once and shared, like TextosTipo. The two lookups on it use the status exactly as passed,
// without trimming, so callers hand over the bare one-letter code.
const QHash<QString, TTextosStatus>& TextosStatus()
{
    static const QHash<QString, TTextosStatus> textos{
        {QStringLiteral("A"), {"Em aberto", "Em aberto"}},
        {QStringLiteral("G"), {"Ag. Aprovação", "Ag. aprovação"}},
        {QStringLiteral("D"), {"Aprovado", nullptr}},
        {QStringLiteral("S"), {"Aguardando separação", "Ag. separação"}},
        {QStringLiteral("O"), {"Em separação", "Em separação"}},
        {QStringLiteral("F"), {"Aguardando conferência", "Ag. conferência"}},
        {QStringLiteral("R"), {"Em conferência", "Em conferência"}},
        {QStringLiteral("I"), {"Aguardando análise", "Ag. análise"}},
        {QStringLiteral("P"), {"Aguardando pagamento", "Ag. pagamento"}},
        {QStringLiteral("E"), {"Aguardando envio p/ transportadora", "Ag. envio transp."}},
        {QStringLiteral("T"), {"Enviado p/ transportadora", "Enviado p/ transp."}},
        {QStringLiteral("N"), {"Concluído", "Concluído"}},
        {QStringLiteral("L"), {"Aguardando cancelamento", "Ag. cancelamento"}},
        {QStringLiteral("H"), {"Aguardando alteração", "Ag. alteração"}},
        {QStringLiteral("X"), {"Baixando no caixa", "Baixando no cx"}},
        {QStringLiteral("B"), {"Baixado", "Baixado"}},
        {QStringLiteral("Y"), {"Aguardando pagamento dos serviços", nullptr}},
        {QStringLiteral("U"), {"Aguardando unificação", "Ag. unificação"}},
        {QStringLiteral("C"), {"Cancelado", "Cancelado"}},
    };
    return textos;
}

// The transaction given, or the global connection's default one; its database with it.
struct TEmTransacao
{
    // Both pointers are borrowed: nothing here frees them, and they must outlive the struct.
    platform::TIBDatabase* database = nullptr;
    platform::TIBTransaction* transaction = nullptr;

    // A transaction with no default database still gets one, from the global connection. There is
    // no destructor, so leaving scope neither commits nor rolls back; that stays with whoever owns
    // the transaction.
    explicit TEmTransacao(platform::TIBTransaction* dada)
    {
        if (dada) {
            transaction = dada;
            database = dada->DefaultDatabase() ? dada->DefaultDatabase() : data::Connection().GetDatabase();
        } else {
            transaction = data::Connection().GetDefaultTransaction();
            database = data::Connection().GetDatabase();
        }
        data::IniciarSeInativa(transaction);
    }
};

} // namespace

// An unknown code leaves descricao as the caller set it, so callers should give it a starting
// value. The code is trimmed first: "V " finds "V" and gives "DAV (Pedido)".
void TBasePedidos::DescricaoTipo(const QString& tipo, QString& descricao)
{
    const auto it = TextosTipo().constFind(tipo.trimmed());
    if (it != TextosTipo().constEnd())
        descricao = QString::fromUtf8(it->descricao);
}

void TBasePedidos::SiglaTipo(const QString& tipo, QString& sigla)
{
    const auto it = TextosTipo().constFind(tipo.trimmed());
    // Without the test on sigla, type "C" would overwrite the caller's text with an empty one,
    // since fromUtf8 turns a null pointer into a null string.
    if (it != TextosTipo().constEnd() && it->sigla)
        sigla = QString::fromUtf8(it->sigla);
}

// An unknown status leaves descricao untouched. The flag counts only together with "P": "P" with
// it gives "Aguardando aprovação", "P" without it gives "Aguardando pagamento", and "A" reads the
// same either way.
void TBasePedidos::DescricaoStatus(const QString& status, bool flag, QString& descricao)
{
    if (status == QLatin1String("P") && flag) {
        descricao = QStringLiteral("Aguardando aprovação");
        return;
    }
    const auto it = TextosStatus().constFind(status);
    if (it != TextosStatus().constEnd())
        descricao = QString::fromUtf8(it->longo);
}

// Takes no flag, so "P" reads "Ag. pagamento" here in either case. "D" and "Y" have no short form
// and leave descricao as it was, just as an unknown status does.
void TBasePedidos::DescricaoStatusAbreviada(const QString& status, QString& descricao)
{
    const auto it = TextosStatus().constFind(status);
    if (it != TextosStatus().constEnd() && it->abreviado)
        descricao = QString::fromUtf8(it->abreviado);
}

// Adds the history row with one insert fed by a select on pedidos, so finding the order and
// writing its history are a single statement. With porId the order is found by id and tipo is
// ignored; otherwise idOuNumero is the number within tipo. Nothing is committed here.
void TBasePedidos::InserirHistorico(bool porId, const QString& tipo, int idOuNumero, const QString& observacoes,
                                    const QString& status, int usuarioId, platform::TIBTransaction* transaction)
{
    QString texto = observacoes;
    // Drops a single trailing line break, as text taken from a memo often ends in one. A text
    // ending in two keeps the first.
    if (texto.endsWith(QLatin1String("\r\n")))
        texto.chop(2);

    platform::TIBDatabase* database = nullptr;
    if (!transaction) {
        transaction = data::Connection().GetDefaultTransaction();
        database = data::Connection().GetDatabase();
    } else {
        database = transaction->DefaultDatabase() ? transaction->DefaultDatabase() : data::Connection().GetDatabase();
    }

    Variant usuario(usuarioId);
    // -1 stands for the current user; when there is none, the row is written with a null user
    // rather than refused.
    if (usuarioId == -1) {
        const std::optional<int> atual = data::CodigoUsuarioAtual();
        usuario = atual ? Variant(*atual) : Variant::null();
    }

    // The coalesce falls back to the order's own status: with no status given and an order in "P",
    // the history row gets "P".
    QString sql = QStringLiteral(
        "insert into pedidos_hist (pedido_id, data_hora, observacoes, status, usuario_id) "
        "select id, current_timestamp, cast(:observacoes as varchar(2000)), "
        "coalesce(cast(:status as char(1)), status), :usuario_id ");
    data::TParamValues valores{{QStringLiteral("observacoes"), Variant(texto)},
                               {QStringLiteral("status"), status.isEmpty() ? Variant::null() : Variant(status)},
                               {QStringLiteral("usuario_id"), usuario}};
    if (porId) {
        sql += QStringLiteral("from pedidos where id = :id");
        valores.emplace_back(QStringLiteral("id"), Variant(idOuNumero));
    } else {
        // Type and number together pick the order. Were several rows to match, each would get its
        // own history row.
        sql += QStringLiteral("from pedidos where tipo = :tipo and numero = :numero");
        valores.emplace_back(QStringLiteral("tipo"), Variant(tipo));
        valores.emplace_back(QStringLiteral("numero"), Variant(idOuNumero));
    }
    // No row inserted means that the select found no order, so a wrong id or number ends in an
    // exception instead of a silently lost entry.
    if (data::ExecutarComando(database, transaction, sql, valores) == 0)
        throw core::ERecNotFoundError(kMsgPedidoNaoEncontrado);
}

// ---- cancelling an order and returning its stock ----------------------------------------

namespace {

// The system-log row of a cancelled order, and the length kept of its text.
constexpr uint8_t kEventoCancelamento = 6;
// Counted in QString characters, since it is applied with left() before the text is sent to the
// log.
constexpr int kTamanhoLog = 200;

} // namespace

void TBasePedidos::RetornarEstoquePedido(int pedidoId, platform::TIBTransaction* transaction)
{
    const TEmTransacao em(transaction);

    platform::TIBSQL pedido(em.database, em.transaction);
    pedido.SetSQL(QStringLiteral("select e.setor_id, p.numero, p.status from pedidos p "
                                 "inner join estacoes e on (p.estacao_id = e.id) where p.id = :pedido_id"));
    pedido.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    pedido.ExecQuery();
    // The inner join also gives no row when the order's station is missing. Either way the method
    // ends quietly, with no stock moved and no exception.
    if (pedido.Eof())
        return;
    // The values are copied out before Close, as the fields belong to the open row.
    Variant setor = pedido.Field(0);
    const int numero = pedido.Field(1).toInt();
    const QString status = pedido.Field(2).toString().trimmed();
    pedido.Close();
    if (status != QLatin1String("U"))
        return;
    // An order whose station has no sector uses the sector configured for this station.
    if (setor.isNull())
        setor = data::Config().GetSetorEstacao();

    // Only the goods that left come back: cancelled items never left and waiting ones
    // have not left yet.
    platform::TIBSQL itens(em.database, em.transaction);
    // Grouping gives one movement per product: two lines of the same product with 3 and 2 units
    // come back as a single movement of 5.
    itens.SetSQL(QStringLiteral("select produto_id, sum(qtde) from itemspedido "
                                "where pedido_id = :pedido_id and status = 'E' group by produto_id"));
    itens.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    itens.ExecQuery();
    // The sums are read in full and the query closed before any stock moves, so no cursor stays
    // open on the items during the movements.
    std::vector<std::pair<QString, double>> somas;
    for (; !itens.Eof(); itens.Next())
        somas.emplace_back(itens.Field(0).toString(), itens.Field(1).toDouble());
    itens.Close();

    commerce::TProdutos produtos(em.database, em.transaction, false, 0);
    produtos.SetSetorEstoque(setor);
    // The number is padded with zeros to ten digits: order 123 gives "CANC. OF. PED. Nº
    // 0000000123".
    const QString texto = QStringLiteral("CANC. OF. PED. Nº ") + core::Format(QStringLiteral("%.10d"), numero);
    for (const auto& [produto, quantidade] : somas) {
        // A product that can't be located is skipped without an error, and the remaining ones are
        // still returned.
        if (produtos.LocalizarPorCodigo(produto))
            produtos.MovimentarEstoque(texto, core::DateTime::now(), quantidade, false);
    }
}

// Every step in the caller's transaction; nothing is committed here, so the caller's
// rollback undoes the titles, the stock, the status, the payments and the log together.
void TBasePedidos::CancelarPedido(int pedidoId, bool permitirBaixado, platform::TIBTransaction* transaction)
{
    // Kept in a named variable so that it lives until the method returns or throws; a temporary
    // would end on this very line.
    const commerce::TRastreio rastreio([&] {
        return core::Format(QStringLiteral("TBasePedidos.CancelarPedido(%d, %s)"), pedidoId,
                            core::BoolToStr(permitirBaixado));
    });
    // The steps below take em.transaction, not the parameter, which may be null. That way they all
    // share the one transaction chosen here.
    const TEmTransacao em(transaction);
    // The format must hold a %s and then a %d, for the description and the id. Messages that name
    // only the id go to the logger directly.
    auto debug = [pedidoId](const QString& formato, const QString& descricao) {
        core::Logger()->Debug(core::Format(formato, descricao, pedidoId));
    };

    TPedidos pedido(em.database, em.transaction);
    // Naming the order: with no row there is no type to name it by.
    if (!pedido.Localizar(Variant(pedidoId)))
        throw core::ERecNotFoundError(core::Format(QStringLiteral("Pedido/OS (Id: %d) não cadastrado(a)!"), pedidoId));
    QString descricao;
    pedido.GetDescricaoTipo(descricao);
    const QString status = pedido.GetStatus().trimmed();
    // This refusal and the two after it come before the first write, so a refused order leaves
    // nothing to undo. With permitirBaixado an order in "B" goes on like the others.
    if (status == QLatin1String("B") && !permitirBaixado)
        throw core::EValidationError(
            core::Format(QStringLiteral("Não é possível Cancelar um(a) %s já baixado(a)"), descricao));
    if (pedido.GetTipo().trimmed() == QLatin1String("C"))
        throw core::EValidationError(QStringLiteral("Cancelamento de Pedido de Compra não implementado"));
    if (status == QLatin1String("C"))
        throw core::EValidationError(core::Format(QStringLiteral("Este(a) %s já está cancelado(a)."), descricao));

    TContasReceber::CancelarTitulosDoPedido(pedidoId, em.transaction);

    // An invoiced order has its goods returned to stock; any other only has its reservations
    // cancelled. This must come before the status changes, because RetornarEstoquePedido reads the
    // status from the table.
    if (pedido.GetLFaturado()) {
        debug(QStringLiteral("Retornando o estoque pelo(a) %s... (Pedido Id: %d)"), descricao);
        RetornarEstoquePedido(pedidoId, em.transaction);
    } else {
        core::Logger()->Debug(
            core::Format(QStringLiteral("Cancelando as reservas de estoque... (Pedido Id: %d)"), pedidoId));
        commerce::TProdutos produtos(em.database, em.transaction, false, 0);
        produtos.CancelarReservasDoPedido(pedidoId);
    }

    debug(QStringLiteral("Alterando o status do %s p/ 'C'... (Pedido Id: %d)"), descricao);
    pedido.AlterarStatus(QStringLiteral("C"));

    debug(QStringLiteral("Excluindo os pagamentos do(a) %s... (Pedido Id: %d)"), descricao);
    TPedidos_Pgtos& pgtos = pedido.Pgtos();
    pgtos.First();
    // Delete leaves the data set on the following row, so the loop needs no Next, which would skip
    // payments. It ends when the last one is gone.
    while (!pgtos.IsEmpty())
        pgtos.Delete();

    debug(QStringLiteral("Registando o cancelamento no histórico do(a) %s... (Pedido Id: %d)"), descricao);
    // The type can be empty because the search is by id, and -1 records the current user. Should
    // the order row not be found, the exception reaches the caller, who must roll back the steps
    // already done.
    InserirHistorico(true, QString(), pedidoId, core::Format(QStringLiteral("%s CANCELADO(A)"), descricao.toUpper()),
                     QStringLiteral("C"), -1, em.transaction);

    QString sigla;
    pedido.GetSiglaTipo(sigla);
    // The identifying parts come first because the text is cut at its end. With "DAV" as the short
    // form and number 123, the number part reads "Numero:DAV0000000123".
    const QString texto =
        core::Format(QStringLiteral("%s Cancelado: ID: "), descricao) + core::Format(QStringLiteral("%.10d"), pedidoId) +
        QStringLiteral("  /  ") + QStringLiteral("Numero:") +
        core::Format(QStringLiteral("%s%.10d"), sigla, pedido.GetNumero()) + QStringLiteral("  /  ") +
        QStringLiteral("Cliente: ") + pedido.GetNomeCliente() + QStringLiteral("  /  ") + QStringLiteral("Emissão: ") +
        core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), pedido.GetDataEmissao()) + QStringLiteral("  /  ") +
        QStringLiteral("Valor: ") + core::FloatToStrFixed(pedido.GetValorPedido(), 2, true);
    // A long client name pushes the issue date and the value past the limit, so those are the
    // parts lost first.
    data::RegistrarLogSistemaXmlTransacao(texto.left(kTamanhoLog), kEventoCancelamento, em.transaction, QString());

    debug(QStringLiteral("%s cancelado(a) com sucesso... (Pedido Id: %d)"), descricao);
}

// ---- the pre-sale check ---------------------------------------------------------------------

namespace {

// Drawn between the blocks of two items and again under each item's heading line.
const QString kSeparadorItens = QString(85, u'.');

// Text made only of spaces counts as missing, as padded columns may hold nothing else.
bool EmBranco(const Variant& valor) { return valor.toString().trimmed().isEmpty(); }

} // namespace

// The message is one text of lines separated by CR LF; each invalid item adds a block.
void TBasePedidos::ValidarPedidoParaCupom(int pedidoId, QStringList& mensagens)
{
    // Runs on the global connection's default transaction, which is left as it is at the end: the
    // check only reads.
    const TEmTransacao em(nullptr);

    // The product of an item is the one of the item's company: a code repeats across
    // companies, and joining on the code alone would count and list an item once per
    // company that has it.
    const QString produtosDoPedido =
        QStringLiteral("from itemspedido ip "
                       "inner join produtos p on (ip.produto_id = p.acodproduto and p.acodempresa = ip.acodempresa) ");
    // The coalesce keeps products with no type: a null compared with "not in" is neither true nor
    // false, and the row would drop out of both the count and the list.
    const QString semServicos =
        QStringLiteral("where ip.pedido_id = :pedido_id and coalesce(p.tipoproduto, '') not in ('2', '3')");

    // Cancelled items count too, so an order whose goods are all cancelled gets past this test and
    // receives its own message at the end.
    const Variant mercadorias = data::ValorEscalar(em.database, em.transaction,
                                                   QStringLiteral("select count(*) ") + produtosDoPedido + semServicos,
                                                   {{QStringLiteral("pedido_id"), Variant(pedidoId)}});
    if (mercadorias.toInt() == 0) {
        mensagens << QStringLiteral("Erro: Não é possível carregar o Pedido/OS, visto que ele é composto apenas por "
                                    "serviços. Favor, utilize o caixa NF-e/Serviços.");
        return;
    }

    platform::TIBSQL itens(em.database, em.transaction);
    // The left join keeps items whose fiscal class isn't in tabela_ncm; their CST codes come back
    // null. The loop reads the columns by position, 0 to 8, so a change to this list must be
    // carried over there.
    itens.SetSQL(QStringLiteral("select ip.produto_id, ip.status, p.areferencia, p.adescricao, p.asituacaotrib, "
                                "p.class_fiscal, p.tipoproduto, n.codigo_cst_pis, n.codigo_cst_cofins ") +
                 produtosDoPedido + QStringLiteral("left join tabela_ncm n on (p.class_fiscal = n.codigo) ") +
                 semServicos + QStringLiteral(" order by ip.item_id"));
    itens.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    itens.ExecQuery();

    QStringList linhas;
    bool algumEmVigor = false;
    for (; !itens.Eof(); itens.Next()) {
        if (itens.Field(1).toString().trimmed() != QLatin1String("E"))
            continue;
        // Set before the checks, so an order whose items are all valid isn't reported as fully
        // cancelled.
        algumEmVigor = true;

        const bool tipoIpi = itens.Field(6).toString().trimmed() == QLatin1String("7");
        const bool semNcm = EmBranco(itens.Field(5));
        const bool semCstPis = EmBranco(itens.Field(7));
        const bool semCstCofins = EmBranco(itens.Field(8));
        const QString situacao = itens.Field(4).toString().trimmed();
        // Only a three-character code starting with 1 matches: "100" is flagged, while "000" and
        // the two-character "10" are not.
        const bool industrial = situacao.size() == 3 && situacao.startsWith(u'1');
        if (!tipoIpi && !semNcm && !semCstPis && !semCstCofins && !industrial)
            continue;

        if (!linhas.isEmpty())
            linhas << kSeparadorItens;
        const QString referencia = itens.Field(2).toString().trimmed();
        linhas << core::Format(QStringLiteral("Item*: %s (%s) %s"), itens.Field(0).toString(),
                               referencia.isEmpty() ? QStringLiteral("Não informado") : referencia,
                               itens.Field(3).toString());
        linhas << kSeparadorItens;
        // The reasons aren't exclusive, and an item lists each one that applies. A filled class
        // that tabela_ncm lacks gives two lines, for PIS and COFINS, but not the NCM line.
        if (tipoIpi)
            linhas << QStringLiteral("  - Não é possível emitir cupom fiscal de um produto cujo o tipo é 7-Mercadoria "
                                     "com incidência de IPI.");
        if (semNcm)
            linhas << QStringLiteral("  - O código NCM do item não foi informado ou é inválido.");
        if (semCstPis)
            linhas << QStringLiteral("  - O código CST do PIS não foi informado ou é inválido.");
        if (semCstCofins)
            linhas << QStringLiteral("  - O código CST do COFINS não foi informado ou é inválido.");
        if (industrial)
            linhas << QStringLiteral("  - CST (A=1) do ICMS do item inválido para emissão de cupom fiscal. ")
                   << QStringLiteral("    De acordo com o RIPI/2010, decreto nº 7.212, de 2010, art.407, inciso I, ")
                   << QStringLiteral("    estabelecimento industrial ou equiparado a ele deverá, quando da saída de ")
                   << QStringLiteral("    produtos tributados pelo IPI, mesmo que isento ou de alíquota zero, ")
                   << QStringLiteral("    ou quando imune, obrigatariamente emitir nota fiscal modelo 1 ou 1A ")
                   << QStringLiteral("    (ou NFe como sua substituta), mesmo quando efetuar vendas a varejo, ")
                   << QStringLiteral("    inclusive se destinadas a consumidores, não contribuintes.");
    }
    itens.Close();

    // Lines are added only for items in force, so this message, when it appears, stands alone.
    if (!algumEmVigor)
        linhas << QStringLiteral("Erro: Não é possível carregar o Pedido/OS, visto que todos o itens estão cancelados.");
    // The whole text goes in as one entry, and a valid order adds none. The list isn't cleared
    // here, so earlier messages stay.
    if (!linhas.isEmpty())
        mensagens << linhas.join(QStringLiteral("\r\n"));
}

// ---- goods entry checks on the WMS -----------------------------------------------------------

bool TBasePedidos::ProcessarConferenciasEntradaWms(int pedidoId, int& concluidas, int& pendentes)
{
    // Zeroed first, so the caller's old values never mix in. If an exception comes midway, they
    // hold the counts reached until then, although the updates are rolled back.
    concluidas = 0;
    pendentes = 0;
    auto settings = core::TConfiguration::Create();
    settings->SetString(QStringLiteral("server.end_point"), data::Config().GetEndPointWms());
    settings->SetString(QStringLiteral("server.api_key"), data::Config().GetApiKeyWms());
    // The service works on the default session, apart from the session opened below for the item
    // updates.
    const IWmsConferenciaMercadoriasServicosPtr servico =
        TWmsConferenciaMercadoriasServicos::Create(data::Connection().GetDefaultSession(), settings);

    // read_committed, rec_version, nowait: the finished checks the service committed are
    // read and updated at once, never waited for.
    const data::IConnectionSessionPtr sessao = data::Connection().NewSession(data::kDefaultTransactionParams);
    sessao->StartTransaction();
    try {
        // The ids are gathered first and the query goes out of scope before the updates, which
        // change the very status it filters on.
        std::vector<QString> conferencias;
        {
            platform::TIBSQL itens(sessao->GetDatabase(), sessao->GetTransaction());
            // One entry per item, not per check: two items sharing a check make two calls and add
            // two to the counts.
            itens.SetSQL(QStringLiteral("select i.pedido_id, i.item_id, i.conferencia_id_ent_wms from itemspedido i "
                                        "where i.pedido_id = :pedido_id and i.status = 'F' order by i.item_id"));
            itens.ParamByName(QStringLiteral("pedido_id")).SetValue(Variant(pedidoId));
            itens.ExecQuery();
            for (; !itens.Eof(); itens.Next())
                conferencias.push_back(itens.FieldByName(QStringLiteral("CONFERENCIA_ID_ENT_WMS")).toString());
            itens.Close();
        }
        for (const QString& conferencia : conferencias) {
            if (servico->ProcessarConferenciaFinalizada(conferencia)) {
                // Matches on the check id alone, so every item with that check is updated,
                // whatever its order or present status.
                data::ExecutarComando(sessao->GetDatabase(), sessao->GetTransaction(),
                                      QStringLiteral("update itemspedido i set i.status = 'C' "
                                                     "where i.conferencia_id_ent_wms = :conferencia_id_ent_wms"),
                                      {{QStringLiteral("conferencia_id_ent_wms"), Variant(conferencia)}});
                ++concluidas;
            } else {
                ++pendentes;
            }
        }
        // The updates are committed together after the last check, so a failure on the third one
        // also undoes those of the first two.
        sessao->CommitRetaining();
    } catch (...) {
        // Undoes only what this session wrote; the exception then goes on to the caller.
        sessao->RollbackRetaining();
        throw;
    }
    // False means that the order had no item in status "F", so there was nothing to process.
    return concluidas > 0 || pendentes > 0;
}

} // namespace records
