/*
 * Moves product stock between available, reserved and blocked quantities, and keeps each sector's
 * row, the product totals, the order reservations and the movement journal in step. A movement
 * changes the sector first, then the totals, and ends with a journal row; a reservation shifts
 * stock with no journal row. Initialisation writes the base balance from which day balances and
 * later corrections are worked out, and closing a count replaces the sectors' stock by what was
 * counted. Statements run on the shared Database() and Transaction() and nothing here commits, so
 * after an exception the caller has to roll back the partial changes.
 */
#include "commerce/EstrategiaEstoquePadrao.h"

#include <QList>
#include <QPair>
#include <cmath>
#include <optional>
#include <vector>

#include "core/CodeTables.h"
#include "core/Logger.h"
#include "data/Criteria.h"
#include "data/SysEventLog.h"
#include "platform/DbTypes.h"
#include "platform/IBSQL.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

namespace {
// Helpers of the movements, apart from those of the queries in this file.
namespace mov {

// Services have no stock: the condition on the product type that keeps them out.
QString SemServicos(const QString& alias)
{
    // The text opens with " and ", so it can only follow a condition already present in the where
    // clause. The alias is pasted into the statement, not bound, so it must be a fixed name from
    // the code. A product whose type is null is left out as well, because "not in" over null is
    // not true in SQL.
    return QStringLiteral(" and (%1.tipoproduto not in ('%2', '%3'))")
        .arg(alias, core::TTiposProduto::ServicoComICMS(), core::TTiposProduto::ServicoSemICMS());
}

QString Rotulo(const char* operacao)
{
    // The label ends in a line break, so the SQL proper starts on the second line and callers
    // append it without a separator.
    return QStringLiteral("/* TEstrategiaEstoquePadrao.%1() */\n").arg(QLatin1String(operacao));
}

QString TipoMovimento(double quantidade)
{
    // The direction comes from the sign of the quantity. Anything not above the tolerance counts
    // as an exit, a zero movement included: 4 gives kMovEntrada, -4 and 0 give kMovSaida. The
    // journal keeps the sign too, so exits are stored as negative quantities.
    return quantidade > kToleranciaEstoque ? kMovEntrada : kMovSaida;
}

QString TextoLogico(bool valor)
{
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

// Binds the key shared by the stock tables. The statement must already be set and must name both
// :acodempresa and :acodproduto; further keys such as the sector or the order are left to the
// caller.
void Chave(platform::TIBSQL& sql, const QString& produto, const QString& empresa)
{
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
}

// A row of an order's (or a requisition's) items to reserve.
struct TItemReserva
{
    QString produto;
    QString empresa;
    // ReservarPeloPedido reserves the rows whose status is "E". Requisition items have no status
    // in its query, which supplies that constant so that they pass the same test.
    QString status;
    double quantidade = 0;
};

// A product of an order with its summed quantity.
struct TItemPedido
{
    QString produto;
    // The sum as ordered, so positive for a normal order; BaixarPedido turns the sign round when
    // it takes the goods out of stock.
    double soma = 0;
};

// A reservation row of ESTOQ_RESERV.
struct TReserva
{
    QString produto;
    double quantidade = 0;
};

// Whether a check violation names the constraint.
bool Nomeia(const platform::EDatabaseError& e, const char* restricao)
{
    // The server reports a violated constraint inside its message text, so the name is searched
    // for there, ignoring case. A name that is part of a longer one would match both, which
    // matters when a new constraint name is added.
    return e.message().contains(QLatin1String(restricao), Qt::CaseInsensitive);
}

} // namespace mov
} // namespace

// Orders are reserved, cancelled and delivered in this one sector, and GetEstoqueDisponivel and
// GetEstoqueReservado read it. An override moves all of them together, which keeps a cancelled
// reservation going back to the sector it was taken from.
int TEstrategiaEstoquePadrao::GetSetorPadrao()
{
    return 1;
}

// The point where a strategy decides how a sector's change reaches the product totals. Here each
// sector counts, so the same signed quantity is applied whatever the sector is; the parameter is
// there for overrides. The overload called has one int fewer than the sector one: it takes a stock
// type and no sector.
void TEstrategiaEstoquePadrao::AtualizarTotaisProduto(const QString& produto, const QString& empresa,
                                                      double quantidade, int setor, int tipo)
{
    (void)setor;
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, tipo, false);
}

// The counterpart of AtualizarTotaisProduto for reserved stock. BaixarReservado calls it last,
// after the sector and the order's row have changed; here neither the sector nor the order alters
// the result.
void TEstrategiaEstoquePadrao::AtualizarReservadoProduto(const QString& produto, const QString& empresa,
                                                         double quantidade, int setor, int pedidoId)
{
    (void)setor;
    (void)pedidoId;
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, teReservado, false);
}

// The quantity is signed despite the name: -3 takes three units out, 3 puts three in.
// AlterarSaldoInicial relies on this to raise the stock by a positive difference.
void TEstrategiaEstoquePadrao::BaixarDisponivel(const QString& produto, const QString& empresa, double quantidade,
                                                int setor, bool verificar)
{
    // The lambda holds the arguments by reference, which works because rastreio is a local that
    // ends before the parameters do. Keep it declared in this scope and do not hand the lambda on.
    TRastreio rastreio([&] {
        return core::Format(QStringLiteral("TEstrategiaEstoquePadrao.BaixarDisponivel('%s', '%s', %g, %d, %s)"),
                            produto, empresa, quantidade, setor, mov::TextoLogico(verificar));
    });
    // The argument verificar goes to the sector's update alone, and that update has to come first:
    // when it throws, the product totals have not been touched yet.
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor, teAtual, verificar);
    // The sector's guard has decided: the totals are never guarded.
    AtualizarTotaisProduto(produto, empresa, quantidade, setor, teAtual);
}

void TEstrategiaEstoquePadrao::BaixarReservaDoPedido(const QString& produto, const QString& empresa,
                                                     double quantidade, int pedidoId)
{
    core::Logger()->Debug(QStringLiteral("Eliminando a reserva do produto..."));
    // The order's row moves with the reserved stock, by the signed quantity: a negative one
    // lowers both by its size.
    platform::TIBSQL sql(Database(), Transaction());
    sql.SetSQL(QStringLiteral("update estoq_reserv set\n"
                              " quant = quant - :quant\n"
                              "where (acodempresa = :acodempresa)\n"
                              " and (acodproduto = :acodproduto)\n"
                              " and (pedido_id = :pedido_id)"));
    mov::Chave(sql, produto, empresa);
    sql.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    // The sign is turned twice, here and in "quant - :quant", so the row moves by the quantity as
    // given. With 10 reserved and a quantity of -4, the parameter is 4 and the row becomes 6; a
    // quantity of 4 would make it 14.
    sql.ParamByName(QStringLiteral("quant")).SetAsFloat(-quantidade);
    // No row changed means the order holds no reservation of this product in this company. That
    // must stop the movement, because the sector's reserved stock has already been changed by
    // BaixarReservado.
    if (Executar(sql) <= 0)
        throw core::Exception(QStringLiteral("Não foi possível baixar os reservados porque o registro não foi encontrado"));
    core::Logger()->Debug(QStringLiteral("Reserva eliminada com sucesso"));
}

void TEstrategiaEstoquePadrao::BaixarReservado(const QString& produto, const QString& empresa, double quantidade,
                                               int setor, int pedidoId)
{
    TRastreio rastreio([&] {
        return core::Format(QStringLiteral("TEstrategiaEstoquePadrao.BaixarReservado('%s', '%s', %g, %d, %d)"),
                            produto, empresa, quantidade, setor, pedidoId);
    });
    // Reserved stock is lowered without the availability guard, hence the fixed false.
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor, teReservado, false);
    // The order's row is changed when there is a real order. TransferirEstoque passes 0: moving
    // reserved goods between sectors leaves what the order has reserved as it was.
    if (pedidoId > 0)
        BaixarReservaDoPedido(produto, empresa, quantidade, pedidoId);
    AtualizarReservadoProduto(produto, empresa, quantidade, setor, pedidoId);
}

void TEstrategiaEstoquePadrao::Movimentar(const QString& produto, const QString& empresa, const core::DateTime& data,
                                          double quantidade, int setor, bool verificar, const core::Variant& cliente,
                                          const core::Variant& numNota, const core::Variant& fornecedor,
                                          const core::Variant& devolucaoId, const QString& observacao, int usuario,
                                          bool reservado, int pedidoId)
{
    // The two paths use different arguments: verificar has no effect on reserved stock, and
    // pedidoId has none on available stock. Either path throws when its update fails, so the
    // journal row below is written after the stock has really changed.
    if (reservado)
        BaixarReservado(produto, empresa, quantidade, setor, pedidoId);
    else
        BaixarDisponivel(produto, empresa, quantidade, setor, verificar);
    _InsereMovEstoque(produto, empresa, setor, data, mov::TipoMovimento(quantidade), quantidade, cliente, numNota,
                      fornecedor, devolucaoId, observacao, usuario, false);
}

void TEstrategiaEstoquePadrao::AjustarEstoque(const QString& produto, const QString& empresa,
                                              const core::DateTime& data, double quantidade, int setor,
                                              const QString& observacao, int usuario)
{
    // An adjustment is checked against the sector's stock, unlike the movements of a transfer. It
    // has no customer, invoice, supplier or return, so those four journal fields are Null, and the
    // last argument of _InsereMovEstoque is true here where Movimentar passes false.
    BaixarDisponivel(produto, empresa, quantidade, setor, true);
    const core::Variant nulo = core::Variant::null();
    _InsereMovEstoque(produto, empresa, setor, data, mov::TipoMovimento(quantidade), quantidade, nulo, nulo, nulo, nulo,
                      observacao, usuario, true);
}

// Takes the items of an order out of the default sector's available stock, one movement per
// product. It does not touch reservations: reservado is false in the call to Movimentar, so goods
// that were reserved have to be released beforehand by the caller.
void TEstrategiaEstoquePadrao::BaixarPedido(int pedidoId, bool verificar, int usuario)
{
    platform::TIBSQL pedido(Database(), Transaction());
    pedido.SetSQL(QStringLiteral("select p.numero, p.acodempresa from pedidos p where p.id = :pedido_id"));
    pedido.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    Executar(pedido);
    if (pedido.Eof())
        return; // no order, no items
    const int numero = pedido.Field(0).toInt();
    const QString empresa = pedido.Field(1).toString();
    pedido.Close();

    // The products of the order's company only: the same code in another company is
    // another row of PRODUTOS, and would count the items again.
    platform::TIBSQL itens(Database(), Transaction());
    // Grouping by product makes one movement out of repeated lines: lines of 2 and 3 of the same
    // product become a single exit of 5. With verificar on, the whole sum is then checked at once
    // and not line by line.
    itens.SetSQL(QStringLiteral("select ip.produto_id, sum(ip.qtde) as soma from itemspedido ip\n"
                                "inner join produtos p on (ip.produto_id = p.acodproduto and p.acodempresa = :acodempresa)\n"
                                "where (ip.pedido_id = :pedido_id)") +
                 mov::SemServicos(QStringLiteral("p")) + QStringLiteral("\ngroup by ip.produto_id"));
    itens.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    itens.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(itens);
    // The rows are copied and the query closed before the first movement, so the updates below do
    // not run while a cursor is still open on the items.
    std::vector<mov::TItemPedido> lista;
    for (; !itens.Eof(); itens.Next())
        lista.push_back({itens.Field(0).toString(), itens.Field(1).toDouble()});
    itens.Close();

    // The order number is padded to six digits, so 123 is written as 000123 in the journal's note;
    // a longer number is kept whole.
    const QString observacao = QStringLiteral("FINAL. OF. PED. Nº ") + core::Format(QStringLiteral("%.6d"), numero);
    const core::Variant nulo = core::Variant::null();
    for (const mov::TItemPedido& item : lista)
        Movimentar(item.produto, empresa, core::DateTime::now(), -item.soma, GetSetorPadrao(), verificar, nulo, nulo,
                   nulo, nulo, observacao, usuario, false, pedidoId);
}

// Moves a quantity from available to reserved in three places: the sector's row, the product
// totals and the order's row in ESTOQ_RESERV. Available and reserved change in one statement, so
// their sum stays the same: 10 and 2 become 7 and 5 for a quantity of 3.
void TEstrategiaEstoquePadrao::ReservarNoSetor(const QString& produto, const QString& empresa, double quantidade,
                                               int setor, int pedidoId, bool verificar)
{
    // A positive id is an order and a negative one a requisition; zero is neither and would change
    // the stock with nothing to tie it to.
    if (pedidoId == 0)
        throw core::EArgumentoInvalido(QStringLiteral("Pedido_ID não pode ser zero"));
    const QString rotulo = mov::Rotulo("_Reservar");
    // The check is part of the update itself, so no other transaction can take the stock between a
    // read and a write. With 3 available and 5 asked for, the condition matches no row, the update
    // count is 0 and the call throws.
    const QString guarda = QStringLiteral("\n and (nestoqatual >= :quant)");
    const QString semEstoque = core::Format(
        QStringLiteral("Não foi possível reservar a quantidade solicitada do produto %s no setor %d pedido id %d porque "
                       "não há quantidade suficiente no estoque ou o registro não foi encontrado"),
        produto, setor, pedidoId);

    platform::TIBSQL setorRow(Database(), Transaction());
    setorRow.SetSQL(rotulo + QStringLiteral("update produtos_estoque set\n"
                                            " nestoqatual = nestoqatual - :quant, nestoqreserv = nestoqreserv + :quant\n"
                                            "where (acodempresa = :acodempresa)\n"
                                            " and (acodproduto = :acodproduto)\n"
                                            " and (setor_id = :setor_id)") +
                    (verificar ? guarda : QString()));
    mov::Chave(setorRow, produto, empresa);
    setorRow.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    setorRow.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    // Zero rows has two causes that cannot be told apart here, too little stock or no row for the
    // sector; the message names both. With verificar off only the missing row is left.
    if (Executar(setorRow) <= 0)
        throw core::Exception(semEstoque);

    // The totals take the same change, so that they keep agreeing with the sectors; a
    // product without its row fails as the sector does.
    platform::TIBSQL totais(Database(), Transaction());
    // The totals are guarded only when the caller asks for the check and
    // VerificarTotaisAoReservar() agrees. Otherwise the sector's guard above decides alone, and
    // this update fails just when the product has no row.
    totais.SetSQL(rotulo + QStringLiteral("update produtos set\n"
                                          " nestoqatual = nestoqatual - :quant, nestoqreserv = nestoqreserv + :quant\n"
                                          "where (acodempresa = :acodempresa)\n"
                                          " and (acodproduto = :acodproduto)") +
                  (verificar && VerificarTotaisAoReservar() ? guarda : QString()));
    mov::Chave(totais, produto, empresa);
    totais.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    if (Executar(totais) <= 0)
        throw core::Exception(semEstoque);

    if (pedidoId <= 0)
        return; // a requisition changes the stock only

    platform::TIBSQL soma(Database(), Transaction());
    // An order keeps one row per product: a second reservation adds to the first, so 3 and then 2
    // give a row of 5. Only when no row was there to update does the insert below run.
    soma.SetSQL(rotulo + QStringLiteral("update estoq_reserv\n"
                                        "set quant = quant + :quant\n"
                                        "where (acodempresa = :acodempresa)\n"
                                        " and (acodproduto = :acodproduto)\n"
                                        " and (pedido_id = :pedido_id)"));
    mov::Chave(soma, produto, empresa);
    soma.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    soma.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    // A quantity that is practically zero creates no row, so an order without reservations does
    // not collect empty ones.
    if (Executar(soma) > 0 || qAbs(quantidade) < 0.00001)
        return;

    platform::TIBSQL insere(Database(), Transaction());
    // The row is selected from PEDIDOS, which supplies the station and proves that the order
    // exists. An unknown order yields no row to insert, and the count of 0 below turns that into
    // an error instead of an orphan reservation.
    insere.SetSQL(rotulo + QStringLiteral("insert into estoq_reserv\n"
                                          "(acodempresa, acodproduto, sestacao, quant, pedido_id)\n"
                                          "select :acodempresa, :acodproduto, p.estacao_id, :quant, p.id\n"
                                          "from pedidos p\n"
                                          "where p.id = :pedido_id"));
    mov::Chave(insere, produto, empresa);
    insere.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    insere.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    if (Executar(insere) <= 0)
        throw core::Exception(QStringLiteral("_Reservar: Não foi possível inserir registro na tabela ESTOQ_RESERV"));
}

void TEstrategiaEstoquePadrao::_Reservar(const QString& produto, const QString& empresa, double quantidade, int setor,
                                         int pedidoId, bool verificar)
{
    // Adds the product and the order to whatever went wrong, keeping the first message on its own
    // line. ReservarNoSetor stays separate so that the reservation of one sector can be run
    // without this wrapping.
    try {
        ReservarNoSetor(produto, empresa, quantidade, setor, pedidoId, verificar);
    } catch (const core::Exception& e) {
        throw EEstoqueError(core::Format(QStringLiteral("Ocorreu um erro tentando reservar o estoque do produto %s "
                                                        "pedido id %d"),
                                         produto, pedidoId) +
                            QStringLiteral("\r\n") + e.message());
    }
}

// Reserves the items of an order or of a requisition in the default sector, through _Reservar, so
// an override of that method applies to each item. An error on one item leaves the loop with the
// earlier items already reserved in the open transaction.
void TEstrategiaEstoquePadrao::ReservarPeloPedido(int pedidoId, bool verificar, bool limitarAoDisponivel)
{
    if (pedidoId == 0)
        throw core::EArgumentoInvalido(QStringLiteral("pPedidoId não pode ser zero"));
    const int setor = GetSetorPadrao();
    // Every join stays within the order's company: the same code in another company is
    // another product row.
    const QString pedidoAberto = QStringLiteral("where (p.id = :pedido_id)\n"
                                                " and (p.lfaturado = 'F')") +
                                 mov::SemServicos(QStringLiteral("prd")) +
                                 QStringLiteral("\n and (p.status in ('A', 'P', 'S', 'O', 'F', 'R', 'U', 'B'))");
    const QString produtosDoPedido =
        QStringLiteral("from itemspedido i\n"
                       "inner join pedidos p on (i.pedido_id = p.id)\n"
                       "inner join produtos prd on (i.produto_id = prd.acodproduto"
                       " and prd.acodempresa = p.acodempresa)\n");
    // One of three queries is chosen: an order limited to the available stock, a requisition, or
    // an order in full. Each must return the names acodproduto, acodempresa, status and quant,
    // since the loop below reads them by name.
    QString texto;
    // The limited form takes the smaller of the ordered and the available quantity: 10 ordered
    // with 7 in the sector reserves 7. Its inner join on the sector's stock drops a product
    // without a row there, where the full form would go on and fail in the update. Requisitions
    // ignore the limit, as their id is negative.
    if (limitarAoDisponivel && pedidoId > 0)
        texto = QStringLiteral("select i.produto_id acodproduto, p.acodempresa, i.status,"
                               " minvalue(i.qtde, pe.nestoqatual) quant\n") +
                produtosDoPedido +
                QStringLiteral("inner join produtos_estoque pe on (i.produto_id = pe.acodproduto"
                               " and pe.acodempresa = p.acodempresa and pe.setor_id = :setor_id)\n") +
                pedidoAberto;
    else if (pedidoId < 0)
        texto = QStringLiteral("select i.acodproduto, r.acodempresa, i.qtde_atendida quant, 'E' status\n"
                               "from requisicoes_items i\n"
                               "inner join requisicoes r on (i.requisicao_id = r.id)\n"
                               "inner join produtos p on (i.acodproduto = p.acodproduto"
                               " and p.acodempresa = r.acodempresa)\n"
                               "where (r.id = :pedido_id)") +
                mov::SemServicos(QStringLiteral("p"));
    else
        texto = QStringLiteral("select i.produto_id acodproduto, p.acodempresa, i.status, i.qtde quant\n") +
                produtosDoPedido + pedidoAberto;

    platform::TIBSQL itens(Database(), Transaction());
    itens.SetSQL(mov::Rotulo("ReservarPeloPedido") + texto);
    itens.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    // The same condition as the one that chose the limited query. The other two texts have no
    // :setor_id, so the two tests must be changed together.
    if (limitarAoDisponivel && pedidoId > 0)
        itens.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Executar(itens);
    std::vector<mov::TItemReserva> lista;
    for (; !itens.Eof(); itens.Next())
        lista.push_back({itens.FieldByName(QStringLiteral("acodproduto")).toString(),
                         itens.FieldByName(QStringLiteral("acodempresa")).toString(),
                         itens.FieldByName(QStringLiteral("status")).toString(),
                         itens.FieldByName(QStringLiteral("quant")).toDouble()});
    itens.Close();

    // The list is complete before anything is reserved, so limited quantities are those available
    // before this call changed the stock.
    for (const mov::TItemReserva& item : lista) {
        // Only a quantity above zero is reserved: limited to a negative available stock an
        // item would otherwise give stock back.
        if (item.quantidade > kToleranciaEstoque && item.status == QLatin1String("E"))
            _Reservar(item.produto, item.empresa, item.quantidade, setor, pedidoId, verificar);
    }
}

// Gives back what an order has reserved, product by product, and then deletes its rows. An order
// without reservations passes through without an error: the list is empty and the delete matches
// nothing.
void TEstrategiaEstoquePadrao::CancelarReservasDoPedido(const QString& empresa, int pedidoId)
{
    const QString rotulo = mov::Rotulo("CancelarReservasDoPedido");
    try {
        platform::TIBSQL reservas(Database(), Transaction());
        reservas.SetSQL(rotulo + QStringLiteral("select pedido_id, acodproduto, quant\n"
                                                "from estoq_reserv\n"
                                                "where (acodempresa = :acodempresa)\n"
                                                " and (pedido_id = :pedido_id)"));
        reservas.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        reservas.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
        Executar(reservas);
        std::vector<mov::TReserva> lista;
        for (; !reservas.Eof(); reservas.Next())
            lista.push_back({reservas.Field(1).toString(), reservas.Field(2).toDouble()});
        reservas.Close();

        // The reservation rows read above say nothing of a sector, so the goods go back to the
        // default one, where ReservarPeloPedido took them from.
        const int setor = GetSetorPadrao();
        // Shared by both updates, so the sector and the totals change by the same amounts. A
        // reservation of 3 turns 7 available and 5 reserved into 10 and 2. The text ends inside
        // its where clause, which lets the sector's statement append one more condition.
        const QString devolve = QStringLiteral(" nestoqatual = nestoqatual + :quant, nestoqreserv = nestoqreserv - :quant\n"
                                               "where (acodempresa = :acodempresa)\n"
                                               " and (acodproduto = :acodproduto)");
        // Both statements are set once and executed for each reservation with new parameter
        // values, so every parameter has to be bound again inside the loop.
        platform::TIBSQL setorRow(Database(), Transaction());
        setorRow.SetSQL(rotulo + QStringLiteral("update produtos_estoque set\n") + devolve +
                        QStringLiteral("\n and (setor_id = :setor_id)"));
        platform::TIBSQL totais(Database(), Transaction());
        totais.SetSQL(rotulo + QStringLiteral("update produtos set\n") + devolve);
        // The first failure stops here: the reservation rows stay, the caller rolls back.
        for (const mov::TReserva& reserva : lista) {
            // Lowering the reserved quantity has no guard in the SQL; the tables' own check
            // constraints refuse the change, and this handler turns that refusal into a message
            // naming the product.
            try {
                mov::Chave(setorRow, reserva.produto, empresa);
                setorRow.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
                setorRow.ParamByName(QStringLiteral("quant")).SetAsFloat(reserva.quantidade);
                if (Executar(setorRow) <= 0)
                    throw core::Exception(
                        QStringLiteral("CancelarReservasDoPedido: Não foi possível atualizar a tabela PRODUTOS_ESTOQUE"));
                mov::Chave(totais, reserva.produto, empresa);
                totais.ParamByName(QStringLiteral("quant")).SetAsFloat(reserva.quantidade);
                if (Executar(totais) <= 0)
                    throw core::Exception(
                        QStringLiteral("CancelarReservasDoPedido: Não foi possível atualizar a tabela PRODUTOS"));
            } catch (const platform::EDatabaseError& e) {
                // The code -297 is Firebird's for a violated check constraint. Other database
                // errors go on unchanged to the outer handler.
                if (e.SqlCode() != -297)
                    throw;
                // The three names differ right after "EST", so none is contained in another and
                // the order of the tests does not matter. A violated constraint outside these
                // three is passed on as it came.
                if (mov::Nomeia(e, "CHK_PRODUTOS_EST_RESERV") || mov::Nomeia(e, "CHK_PRODUTOS_ESTOQUE_RESERV"))
                    throw EEstoqueError(QStringLiteral("Houve uma tentativa de retirar do ESTOQUE RESERVADO do produto "
                                                       "%s uma quantidade superior à quantidade disponível"),
                                        reserva.produto);
                if (mov::Nomeia(e, "CHK_PRODUTOS_ESTOQ_RESERV"))
                    throw EEstoqueError(QStringLiteral("Houve uma tentativa de retirar do ESTOQUE RESERVADO do produto "
                                                       "%s uma quantidade superior à quantidade disponível ou atribuir "
                                                       "um valor desconhecido"),
                                        reserva.produto);
                throw;
            }
        }

        platform::TIBSQL apaga(Database(), Transaction());
        // Runs after all the quantities were given back. Deleted earlier, the rows would no longer
        // tell how much to return if the work had to be repeated in the same transaction.
        apaga.SetSQL(rotulo + QStringLiteral("delete from estoq_reserv\n"
                                             "where (acodempresa = :acodempresa)\n"
                                             " and (pedido_id = :pedido_id)"));
        apaga.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        apaga.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
        Executar(apaga);
    } catch (const core::Exception& e) {
        // Errors from the whole method, the per-product ones included, leave with this heading in
        // front, so the caller gets one message with the cause below it.
        throw EEstoqueError(QStringLiteral("Ocorreu um erro tentando cancelar as reservas do pedido.\r\n") + e.message());
    }
}

void TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                                      const core::DateTime& data, double quantidade,
                                                      const core::Variant& numNota, const core::Variant& fornecedor,
                                                      const QString& observacao, int usuario)
{
    // The quantity is a size here and not a signed change. A negative value within the tolerance
    // is taken for rounding noise and let through.
    if (quantidade < -kToleranciaEstoque)
        throw core::EArgumentoInvalido(QStringLiteral("Quantidade inválida"));
    // Sector and totals are changed directly, not through AtualizarTotaisProduto. An override of
    // that hook therefore has no effect on blocked stock, and a strategy with other totals has to
    // override this method itself.
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor, teBloqueado, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, teBloqueado, false);
    // Blocked goods are journaled as an ordinary entry although the available stock does not grow.
    // AlterarEstoqueAtual refuses to work while blocked stock remains because of this difference.
    _InsereMovEstoque(produto, empresa, setor, data, kMovEntrada, quantidade, core::Variant::null(), numNota,
                      fornecedor, core::Variant::null(), observacao, usuario, false);
}

void TEstrategiaEstoquePadrao::SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                                    const core::DateTime& data, double quantidade,
                                                    const core::Variant& numNota, const core::Variant& fornecedor,
                                                    const QString& observacao, int usuario)
{
    // As in EntrarEstoqueBloqueado, the caller gives a size. The sign is turned below: 3 becomes
    // -3 in the sector, in the totals and in the journal, where exits are negative.
    if (quantidade < -kToleranciaEstoque)
        throw core::EArgumentoInvalido(QStringLiteral("Quantidade inválida"));
    _BaixaEstoqueProdutosEstoque(produto, empresa, -quantidade, setor, teBloqueado, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, -quantidade, teBloqueado, false);
    _InsereMovEstoque(produto, empresa, setor, data, kMovSaida, -quantidade, core::Variant::null(), numNota,
                      fornecedor, core::Variant::null(), observacao, usuario, false);
}

// Builds the exception and leaves the throw to the caller.
core::Exception TEstrategiaEstoquePadrao::SemBloqueadoNoSetor(const QString& produto, int setor)
{
    return core::Exception(QStringLiteral("Não foi possível disponibilizar a quantidade solicitada do produto %s no setor "
                                          "%d porque não há quantidade suficiente no estoque \"Ag. marcação de preços\" "
                                          "ou o registro não foi encontrado"),
                           produto, setor);
}

// Turns blocked stock into available stock within one sector: 5 blocked and 2 available become 2
// and 5 for a quantity of 3. No journal row is written, since the goods stay in the sector and
// their entry was journaled when they arrived blocked.
void TEstrategiaEstoquePadrao::DisponibilizarEstoque(const QString& produto, const QString& empresa,
                                                     double quantidade, int setor)
{
    const QString rotulo = mov::Rotulo("DisponibilizarEstoque");
    const QString libera = QStringLiteral(" nestoqbloq = nestoqbloq - :quant, nestoqatual = nestoqatual + :quant\n"
                                          "where (acodempresa = :acodempresa)\n"
                                          " and (acodproduto = :acodproduto)");
    // Unlike the reservation's guard this one is not optional and applies to the totals as well.
    // Asking for 6 when 5 are blocked matches no row and throws.
    const QString guarda = QStringLiteral("\n and (nestoqbloq >= :quant)");

    platform::TIBSQL setorRow(Database(), Transaction());
    setorRow.SetSQL(rotulo + QStringLiteral("update produtos_estoque set\n") + libera +
                    QStringLiteral("\n and (setor_id = :setor_id)") + guarda);
    mov::Chave(setorRow, produto, empresa);
    setorRow.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    setorRow.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    if (Executar(setorRow) <= 0)
        throw SemBloqueadoNoSetor(produto, setor);

    platform::TIBSQL totais(Database(), Transaction());
    // The sector has already passed its own guard at this point. A failure here therefore means
    // that the product's row is missing or that its totals hold less blocked stock than the
    // sector, which is why the message suggests synchronising the stocks.
    totais.SetSQL(rotulo + QStringLiteral("update produtos set\n") + libera + guarda);
    mov::Chave(totais, produto, empresa);
    totais.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    if (Executar(totais) <= 0)
        throw core::Exception(
            QStringLiteral("Não foi possível disponibilizar a quantidade solicitada do produto %s porque não há "
                           "quantidade suficiente no estoque \"Ag. marcação de preços\" ou o registro não foi "
                           "encontrado. Tente sincronizar os estoques usando a ferramenta especial pra isso no menu "
                           "Ferramentas"),
            produto);
}

void TEstrategiaEstoquePadrao::TransferirEstoque(const QString& produto, const QString& empresa, int setorOrigem,
                                                 int setorDestino, double quantidade, int usuario,
                                                 const QString& observacao, bool reservado)
{
    // Both sectors are tested before either is changed, so a transfer to an uninitialised sector
    // fails without having taken anything from the origin.
    for (const int setor : {setorOrigem, setorDestino}) {
        if (!EstoqueInicializado(produto, empresa, core::Variant(setor)))
            throw core::EValidationError(QStringLiteral("Estoque %d não inicializado"), setor);
    }
    const core::Variant nulo = core::Variant::null();
    // A transfer is an exit and an entry of the same size: 4 units give -4 at the origin and 4 at
    // the destination, with a journal row for each, and the product totals end where they began.
    // Neither movement checks the available stock, so a caller that needs enough at the origin
    // must test it first.
    Movimentar(produto, empresa, core::DateTime::now(), -quantidade, setorOrigem, false, nulo, nulo, nulo, nulo,
               observacao, usuario, reservado, 0);
    Movimentar(produto, empresa, core::DateTime::now(), quantidade, setorDestino, false, nulo, nulo, nulo, nulo,
               observacao, usuario, reservado, 0);
}

// ---- Initialisation, counts and queries

namespace {

// The first line of a statement names the operation, for the server's monitoring tables.
QString TextoRotulado(const QString& operacao, const QString& sql)
{
    return QStringLiteral("/* TEstrategiaEstoquePadrao.%1() */\n").arg(operacao) + sql;
}

const QString kOperacaoInicializacao = QStringLiteral("_InicializeEstoque");

// Services have no stock.
QString CondicaoProdutoEstocavel(const QString& coluna)
{
    // Takes the full column name, not just the alias, and like the movements' helper it begins
    // with "and", so it needs a condition before it.
    return QStringLiteral("  and (%1 not in ('%2', '%3'))")
        .arg(coluna, core::TTiposProduto::ServicoComICMS(), core::TTiposProduto::ServicoSemICMS());
}

bool QuantidadeNula(double quantidade)
{
    // Quantities are doubles, so a difference such as 0.3 - (0.1 + 0.2) is not exactly zero.
    // Comparing with the tolerance keeps such remainders from producing movements.
    return std::abs(quantidade) <= kToleranciaEstoque;
}

bool QuantidadeNegativa(double quantidade)
{
    // The complement of the rounding rule above: a value just under zero still counts as zero and
    // is accepted as a balance.
    return quantidade < -kToleranciaEstoque;
}

// Null (or nothing at all) stands for every sector.
bool SetorNaoInformado(const core::Variant& setor)
{
    return setor.isNull() || setor.isEmpty();
}

// The first column of the first row; no row, or Null, reads as 0.
double ValorDaPrimeiraLinha(const platform::TIBSQL& sql)
{
    // A sum over no rows comes back as one row holding Null, while a plain select returns no row;
    // both cases have to end as 0 for the balances to add up.
    if (sql.Eof() || sql.Field(0).isNull() || sql.Field(0).isEmpty())
        return 0;
    return sql.Field(0).toDouble();
}

// The last moment of the day: a day's balance takes in every movement of that day.
core::DateTime FimDoDia(const core::DateTime& data)
{
    // The time of the given moment is dropped and replaced: 10:15 and 18:40 of one day both give
    // 23:59:59.999 of that day.
    return core::DateTime(data.datePart().value() + core::DateTime::encodeTime(23, 59, 59, 999).value());
}

// The balance-change event keeps the type the back office has always read it under: the
// event types have none of the stock's own.
constexpr uint8_t kEventoSaldoInicial = data::TipoEvento::SenhaAlterada;

const QString kMsgSemProdutosEmBalanco =
    QStringLiteral("Operação não pode ser realizada: Não há produtos em balanço");

} // namespace

// Answers whether the journal holds an initial movement, for one sector or, with a Null sector,
// for any of them. The journal decides and not the stock row, so a sector can have a row in
// PRODUTOS_ESTOQUE and still count as uninitialised.
bool TEstrategiaEstoquePadrao::EstoqueInicializado(const QString& produto, const QString& empresa,
                                                   const core::Variant& setor)
{
    const bool todos = SetorNaoInformado(setor);
    // A positive prepared answer saves the query. A false one is not conclusive and goes on to the
    // journal.
    if (!todos && InicializadoPreparado(produto, empresa, setor.toInt()))
        return true;
    // One initial movement answers: the server stops at the first instead of counting them all.
    QString texto = QStringLiteral("select count(*) from (select first 1 1 as achou from movestoq where acodproduto = "
                                   ":acodproduto and acodempresa = :acodempresa and atipomov = 'I'");
    // The parameter is bound further down under the same test, so the text and the binding have to
    // change together.
    if (!todos)
        texto += QStringLiteral(" and setor_id = :setor_id");
    texto += QLatin1Char(')');
    platform::TIBSQL sql(Database(), Transaction());
    sql.SetSQL(TextoRotulado(kOperacaoInicializacao, texto));
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    if (!todos)
        sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor.toInt());
    Consultar(sql);
    return ValorDaPrimeiraLinha(sql) > 0;
}

// Gives a sector its base balance: stock and initial balance become the quantity, reserved and
// blocked become zero, and an initial movement is journaled. Whatever the sector held before is
// replaced, not added to.
void TEstrategiaEstoquePadrao::_InicializeEstoque(const QString& produto, const QString& empresa, double quantidade,
                                                  const core::DateTime& data, int setor, int usuario)
{
    // Zero is a valid start; it marks the sector as initialised with nothing in it.
    if (QuantidadeNegativa(quantidade))
        throw core::Exception(QStringLiteral("Não pode inicializar o estoque com quantidade negativa"));

    const QString setorTexto = QStringLiteral("update produtos_estoque set\n"
                                              "  nestoqatual = :quant,\n"
                                              "  nestoqinicial = :quant,\n"
                                              "  dencerramento = :data,\n"
                                              "  nestoqreserv = 0,\n"
                                              "  nestoqbloq = 0\n"
                                              "where\n"
                                              "  acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                                              "  and setor_id = :setor_id");
    platform::TIBSQL setorSql(Database(), Transaction());
    setorSql.SetSQL(TextoRotulado(kOperacaoInicializacao, setorTexto));
    setorSql.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    setorSql.ParamByName(QStringLiteral("data")).SetAsDateTime(data);
    setorSql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    setorSql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    setorSql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    // Without the sector's row the journal would show stock the sector does not hold.
    if (Executar(setorSql) <= 0)
        throw core::Exception(QStringLiteral("Não foi possível inicializar o estoque do produto %s no setor %d: "
                                             "o produto não tem registro de estoque nesse setor"),
                              produto, setor);

    // Asked for any sector, and before this initialisation is journaled; after the journal row the
    // answer would be yes each time. If some sector was initialised earlier the totals are summed
    // again: sector 1 with 10 and sector 2 starting with 4 give 14. For a first initialisation the
    // totals take the quantity as it is.
    if (EstoqueInicializado(produto, empresa, core::Variant::null())) {
        RecalcularTotaisProduto(produto, empresa);
    } else {
        const QString totaisTexto = QStringLiteral("update produtos set\n"
                                                   "  nestoqatual = :quant,\n"
                                                   "  nestoqinicial = :quant,\n"
                                                   "  nestoqreserv = 0,\n"
                                                   "  nestoqbloq = 0\n"
                                                   "where\n"
                                                   "  acodproduto = :acodproduto and acodempresa = :acodempresa");
        platform::TIBSQL totais(Database(), Transaction());
        totais.SetSQL(TextoRotulado(kOperacaoInicializacao, totaisTexto));
        totais.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
        totais.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        totais.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        Executar(totais);
    }

    // The row that makes EstoqueInicializado answer true from now on, and from whose counter the
    // later movements are summed in GetEstoqueDoDiaNoSetor and AlterarEstoqueAtual.
    _InsereMovEstoque(produto, empresa, setor, data, kMovInicial, quantidade, core::Variant::null(),
                      core::Variant::null(), core::Variant::null(), core::Variant::null(),
                      QStringLiteral("Estoque Inicial"), usuario, false);
}

// Rebuilds the four product totals from the sectors, replacing them and not adding to them, so it
// can be repeated. Here each sector counts; a strategy whose totals leave some out has to override
// it.
void TEstrategiaEstoquePadrao::RecalcularTotaisProduto(const QString& produto, const QString& empresa)
{
    platform::TIBSQL sql(Database(), Transaction());
    // The grouping gives one source row per product. A product without sector rows gives none, so
    // nothing matches and its totals keep their values instead of becoming Null.
    sql.SetSQL(TextoRotulado(
        kOperacaoInicializacao,
        QStringLiteral("merge into produtos p\n"
                       "using (select acodproduto, acodempresa, sum(nestoqinicial) nestoqinicial, sum(nestoqatual) "
                       "nestoqatual, sum(nestoqreserv) nestoqreserv, sum(nestoqbloq) nestoqbloq\n"
                       "       from produtos_estoque\n"
                       "       where acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                       "       group by 1, 2) e on (p.acodproduto = e.acodproduto and p.acodempresa = e.acodempresa)\n"
                       "when matched then update set nestoqinicial = e.nestoqinicial, nestoqatual = e.nestoqatual, "
                       "nestoqreserv = e.nestoqreserv, nestoqbloq = e.nestoqbloq")));
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(sql);
}

// Corrects the base balance after the fact by applying the difference wherever the old one was
// counted. Raising 10 to 12 adds 2 to the initial movement, to the available stock, to the initial
// balances and to later inventories, so the movements made since then keep their effect.
void TEstrategiaEstoquePadrao::AlterarSaldoInicial(const QString& produto, const QString& empresa,
                                                   double saldoInicial, bool verificarProduto, int setor)
{
    if (QuantidadeNegativa(saldoInicial))
        throw core::EArgumentoInvalido(
            QStringLiteral("Não é possível alterar o saldo inicial do produto \"%s\". Saldo inicial inválido: %f"),
            produto, saldoInicial);

    if (verificarProduto) {
        platform::TIBSQL existe(Database(), Transaction());
        existe.SetSQL(QStringLiteral(
            "select count(*) from produtos where acodproduto = :acodproduto and acodempresa = :acodempresa"));
        existe.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        existe.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        Executar(existe);
        if (ValorDaPrimeiraLinha(existe) <= 0)
            throw core::ERecNotFoundError(QStringLiteral("Produto não localizado"));
    }

    // Only the latest initialisation is the base of the balance: an older one stays as it was.
    platform::TIBSQL inicial(Database(), Transaction());
    // The highest counter comes first and only the first row is read, which picks the latest
    // initialisation of this sector.
    inicial.SetSQL(QStringLiteral("select icontador, dimplantacao, nqtdemov\n"
                                  "from movestoq\n"
                                  "where acodproduto = :acodproduto and acodempresa = :acodempresa and atipomov = "
                                  "'I' and setor_id = :setor_id\n"
                                  "order by icontador desc"));
    inicial.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    inicial.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    inicial.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Executar(inicial);
    if (inicial.Eof()) {
        const QString texto = core::Format(QStringLiteral("O estoque do produto \"%s\" ainda não foi inicializado"),
                                           produto);
        core::Logger()->Debug(texto);
        throw core::EOperacaoInvalida(texto);
    }
    const int contador = inicial.FieldByName(QStringLiteral("ICONTADOR")).toInt();
    const core::Variant dataInicial = inicial.FieldByName(QStringLiteral("DIMPLANTACAO"));
    const core::Variant saldoGravado = inicial.FieldByName(QStringLiteral("NQTDEMOV"));
    const double saldoAnterior = saldoGravado.isNull() ? 0 : saldoGravado.toDouble();
    inicial.Close();

    const double diferenca = saldoInicial - saldoAnterior;
    // With nothing to change the method ends before any update, so no event is recorded either.
    if (QuantidadeNula(diferenca))
        return;

    platform::TIBSQL journal(Database(), Transaction());
    // The row is found by its counter alone, which was read together with the old balance; older
    // initial movements of the same product stay untouched.
    journal.SetSQL(QStringLiteral("update movestoq set\n"
                                  "  nqtdemov = nqtdemov + :quant\n"
                                  "where icontador = :icontador"));
    journal.ParamByName(QStringLiteral("quant")).SetAsFloat(diferenca);
    journal.ParamByName(QStringLiteral("icontador")).SetAsInteger(contador);
    Executar(journal);

    // Available stock goes through BaixarDisponivel, so the strategy's own handling of the totals
    // applies. It runs unchecked, because a lower base may be a right correction even where the
    // stock is already short.
    BaixarDisponivel(produto, empresa, diferenca, setor, false);
    // The initial balance is a separate stock type from the available one, so the difference is
    // applied again to the sector and to the product.
    _BaixaEstoqueProdutosEstoque(produto, empresa, diferenca, setor, teInicial, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, diferenca, teInicial, false);

    // Snapshots taken after the initialisation counted the old balance.
    platform::TIBSQL inventarios(Database(), Transaction());
    // The comparison is strict: an inventory dated exactly at the initial movement is not
    // corrected.
    inventarios.SetSQL(QStringLiteral("select * from inventarios where data > :data and acodempresa = :acodempresa"));
    inventarios.ParamByName(QStringLiteral("data")).SetValue(dataInicial);
    inventarios.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    QList<int> ids;
    for (Executar(inventarios); !inventarios.Eof(); inventarios.Next())
        ids.append(inventarios.FieldByName(QStringLiteral("ID")).toInt());
    inventarios.Close();
    platform::TIBSQL itens(Database(), Transaction());
    // Run for each inventory found; one that does not list the product matches no row, and that is
    // not an error.
    itens.SetSQL(QStringLiteral("update inventarios_items set\n"
                                "  quant = quant + :quant\n"
                                "where acodproduto = :acodproduto and inventario_id = :inventario_id"));
    for (const int id : ids) {
        itens.ParamByName(QStringLiteral("quant")).SetAsFloat(diferenca);
        itens.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        itens.ParamByName(QStringLiteral("inventario_id")).SetAsInteger(id);
        Executar(itens);
    }

    // In the strategy's transaction: the event lives or dies with the change it records.
    const QString evento = core::Format(QStringLiteral("Saldo inicial do produto %s alterado de %.4g para %.4g"),
                                        produto, saldoAnterior, saldoInicial);
    data::TSysEventLogger(Database(), Transaction()).RegistrarEventoUsuarioAtual(kEventoSaldoInicial, evento);
}

// Sets the stock of a sector to a wanted figure without an adjustment movement: it works out which
// initial balance would have led there and hands that to AlterarSaldoInicial. The journal's
// entries and exits stay as they are.
void TEstrategiaEstoquePadrao::AlterarEstoqueAtual(const QString& produto, const QString& empresa,
                                                   double estoqueAtual, int setor)
{
    if (QuantidadeNegativa(estoqueAtual))
        throw core::EArgumentoInvalido(
            QStringLiteral("Não é possível alterar o saldo inicial do produto \"%s\". Estoque atual inválido: %f"),
            produto, estoqueAtual);

    platform::TIBSQL existe(Database(), Transaction());
    existe.SetSQL(QStringLiteral(
        "select count(*) from produtos where acodproduto = :acodproduto and acodempresa = :acodempresa"));
    existe.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    existe.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(existe);
    if (ValorDaPrimeiraLinha(existe) <= 0)
        throw core::ERecNotFoundError(QStringLiteral("Produto não localizado"));
    existe.Close();

    platform::TIBSQL bloqueado(Database(), Transaction());
    // Blocked goods were journaled as entries but are not in the available stock, so the sums
    // below would not fit. With a base of 10 and 5 units blocked, asking for the present 10 would
    // give 10 - 5 = 5 and wrongly cut the base.
    bloqueado.SetSQL(QStringLiteral("select\n"
                                    "  pe.nestoqbloq \n"
                                    "from produtos_estoque pe \n"
                                    "where pe.acodproduto = :acodproduto and pe.acodempresa = :acodempresa\n"
                                    "  and pe.setor_id = :setor_id"));
    bloqueado.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    bloqueado.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    bloqueado.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Executar(bloqueado);
    if (std::abs(ValorDaPrimeiraLinha(bloqueado)) > 0.001)
        throw core::EValidationError(QStringLiteral("Erro: Não é possível realizar operação quando há estoque "
                                                    "bloqueado para o produto. Verifique e tente novamente"));
    bloqueado.Close();

    platform::TIBSQL movimento(Database(), Transaction());
    // Counts the sector's movements after its latest initial one. Exits are stored negative, so
    // their sign is turned and both sums come out positive. Without an initial movement coalesce
    // gives 0 and all of them count, but AlterarSaldoInicial then throws for the missing
    // initialisation.
    movimento.SetSQL(QStringLiteral(
        "select\n"
        "  sum(case when m.atipomov = 'E' then m.nqtdemov else 0 end) qtd_ent, sum(case when m.atipomov = 'S' then "
        "-m.nqtdemov else 0 end) qtd_sai \n"
        "from movestoq m\n"
        "where m.acodproduto = :acodproduto and m.acodempresa = :acodempresa and m.setor_id = :setor_id\n"
        "  and m.nqtdemov <> 0\n"
        "  and m.icontador > (select\n"
        "      coalesce(max(m.icontador), 0) \n"
        "    from movestoq m\n"
        "    where m.acodproduto = :acodproduto and m.acodempresa = :acodempresa and m.setor_id = :setor_id\n"
        "      and m.atipomov = 'I')"));
    movimento.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    movimento.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    movimento.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Executar(movimento);
    double entradas = 0;
    double saidas = 0;
    if (!movimento.Eof()) {
        const core::Variant ent = movimento.FieldByName(QStringLiteral("QTD_ENT"));
        const core::Variant sai = movimento.FieldByName(QStringLiteral("QTD_SAI"));
        // The sums are Null when the sector has not moved since its initialisation; the base then
        // becomes the wanted stock itself.
        entradas = ent.isNull() ? 0 : ent.toDouble();
        saidas = sai.isNull() ? 0 : sai.toDouble();
    }
    movimento.Close();

    // Works back from the wanted stock. With a base of 10, entries of 5 and exits of 3, and
    // nothing reserved, the stock is 12; asking for 20 gives a base of 20 + 3 - 5 = 18, and the
    // difference of 8 brings 12 to 20. A negative result is refused by AlterarSaldoInicial.
    AlterarSaldoInicial(produto, empresa, estoqueAtual + saidas - entradas, true, setor);
}

// Stores the counted quantity next to the stock without changing the stock. EncerrarBalanco makes
// it the stock later, and CancelarBalanco wipes it.
void TEstrategiaEstoquePadrao::SetQuantContada(const QString& produto, const QString& empresa, int setor,
                                               const core::DateTime& dataContagem, double quantidade)
{
    platform::TIBSQL sql(Database(), Transaction());
    sql.SetSQL(TextoRotulado(QStringLiteral("SetQuantContada"),
                             QStringLiteral("update produtos_estoque set \n"
                                            " data_cont = :data_cont,\n"
                                            " quant_cont = :quant_cont\n"
                                            "where acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                                            "  and setor_id = :setor_id")));
    sql.ParamByName(QStringLiteral("data_cont")).SetAsDateTime(dataContagem);
    sql.ParamByName(QStringLiteral("quant_cont")).SetAsFloat(quantidade);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    if (Executar(sql) <= 0)
        throw core::Exception(
            QStringLiteral("Não foi possível atualizar a quantidade contada do produto %s no setor %s"), produto,
            QString::number(setor));
}

// Drops a running count: the counted figures are cleared and the products leave the count, while
// stock, reservations and journal stay as they were.
void TEstrategiaEstoquePadrao::CancelarBalanco(const QString& empresa)
{
    const QString operacao = QStringLiteral("CancelarBalanco");
    platform::TIBSQL contagem(Database(), Transaction());
    contagem.SetSQL(TextoRotulado(operacao, QStringLiteral("select count(*)\n"
                                                           "from produtos p \n"
                                                           "where p.lbalanco = 'T' and acodempresa = :acodempresa")));
    contagem.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(contagem);
    if (ValorDaPrimeiraLinha(contagem) <= 0)
        throw core::EValidationError(kMsgSemProdutosEmBalanco);
    contagem.Close();

    platform::TIBSQL contados(Database(), Transaction());
    // The products are found by their count mark, so this has to run before the marks are cleared
    // below; in the other order no counted figure would be wiped.
    contados.SetSQL(TextoRotulado(
        operacao, QStringLiteral("merge into produtos_estoque e\n"
                                 "using (select acodproduto, acodempresa from produtos where lbalanco = 'T') p on "
                                 "(p.acodproduto = e.acodproduto and p.acodempresa = e.acodempresa and p.acodempresa "
                                 "= :acodempresa)\n"
                                 "when matched then update set quant_cont = 0, data_cont = NULL")));
    contados.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(contados);

    platform::TIBSQL marcas(Database(), Transaction());
    marcas.SetSQL(
        TextoRotulado(operacao, QStringLiteral("update produtos set lbalanco = 'F' where acodempresa = :acodempresa")));
    marcas.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(marcas);
}

// Every statement keeps to the given company: the count is one company's.
void TEstrategiaEstoquePadrao::EncerrarBalanco(const QString& empresa, int usuario)
{
    platform::TIBSQL emBalanco(Database(), Transaction());
    emBalanco.SetSQL(TextoRotulado(QStringLiteral("EncerrarBalanco"),
                                   QStringLiteral("select p.acodproduto, p.acodempresa\n"
                                                  "from produtos p \n"
                                                  "where (p.acodempresa = :acodempresa)\n"
                                                  "  and (p.lbalanco = 'T')\n") +
                                       CondicaoProdutoEstocavel(QStringLiteral("p.tipoproduto")) +
                                       QStringLiteral("\norder by p.acodproduto, p.acodempresa")));
    emBalanco.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    // The product keys are held in memory because the loop below executes several statements per
    // product, and the mark that selects them is cleared at the end.
    QList<QPair<QString, QString>> produtos;
    for (Executar(emBalanco); !emBalanco.Eof(); emBalanco.Next())
        produtos.append({emBalanco.Field(0).toString(), emBalanco.Field(1).toString()});
    emBalanco.Close();
    if (produtos.isEmpty())
        throw core::EOperacaoInvalida(kMsgSemProdutosEmBalanco);

    // The counted stock holds the reserved goods too: reservations start again from zero.
    platform::TIBSQL reservas(Database(), Transaction());
    reservas.SetSQL(QStringLiteral("merge into estoq_reserv d\n"
                                   "using (select acodproduto, acodempresa from produtos where lbalanco = 'T' and "
                                   "acodempresa = :acodempresa) s on (d.acodproduto = s.acodproduto and d.acodempresa "
                                   "= s.acodempresa)\n"
                                   "when matched then update set quant = 0\n"
                                   ";"));
    reservas.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(reservas);

    // One sector of a product as it stood before closing: the stock on record and the figure
    // counted.
    struct TSetorContado
    {
        int setor;
        double atual;
        double contado;
    };
    platform::TIBSQL setores(Database(), Transaction());
    // Set once and run again for each product. The sectors come in ascending order, since column 2
    // is setor_id.
    setores.SetSQL(QStringLiteral("select e.acodproduto, e.setor_id, e.nestoqatual, e.quant_cont quant\n"
                                  "from produtos_estoque e\n"
                                  "where (e.acodproduto = :acodproduto) and (e.acodempresa = :acodempresa)\n"
                                  "order by 2"));
    for (const auto& [produto, empresaProduto] : produtos) {
        setores.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        setores.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresaProduto);
        QList<TSetorContado> linhas;
        for (Executar(setores); !setores.Eof(); setores.Next()) {
            const core::Variant atual = setores.FieldByName(QStringLiteral("NESTOQATUAL"));
            const core::Variant contado = setores.FieldByName(QStringLiteral("QUANT"));
            linhas.append({setores.FieldByName(QStringLiteral("SETOR_ID")).toInt(),
                           atual.isNull() ? 0 : atual.toDouble(), contado.isNull() ? 0 : contado.toDouble()});
        }
        // The rows are already copied to linhas, so the query is closed before the journal and the
        // stock are written and can be executed again for the next product.
        setores.Close();
        for (const TSetorContado& linha : linhas) {
            if (EstoqueInicializado(produto, empresaProduto, core::Variant(linha.setor))) {
                // Only the journal is written here. The stock itself is replaced by the merge
                // after the loop, so passing the difference through BaixarDisponivel as well would
                // be wasted work on a figure about to be overwritten. A record of 8 and a count of
                // 5 give an exit of -3; equal figures give no row.
                const double diferenca = linha.contado - linha.atual;
                if (!QuantidadeNula(diferenca))
                    _InsereMovEstoque(produto, empresaProduto, linha.setor, core::DateTime::now(),
                                      diferenca > kToleranciaEstoque ? kMovEntrada : kMovSaida, diferenca,
                                      core::Variant::null(), core::Variant::null(), core::Variant::null(),
                                      core::Variant::null(), QStringLiteral("AJUSTE DE ESTOQUE (BALANÇO)"), usuario,
                                      true);
            } else {
                // A sector counted for the first time starts from the count, so its figure is
                // journaled as an initial movement and not as an adjustment. A negative count is
                // refused there and stops the whole closing.
                _InicializeEstoque(produto, empresaProduto, linha.contado, core::DateTime::now(), linha.setor, usuario);
            }
        }
    }

    platform::TIBSQL contados(Database(), Transaction());
    // Has to follow the loop, which still needs the old stock and the counted figure; this
    // statement overwrites both. The count is copied to the stock in the same update that resets
    // it, as SQL takes the right-hand values from the row before the change.
    contados.SetSQL(QStringLiteral("merge into produtos_estoque e\n"
                                   "using (select acodproduto, acodempresa from produtos where lbalanco = 'T' and "
                                   "acodempresa = :acodempresa) p on (p.acodproduto = e.acodproduto and p.acodempresa "
                                   "= e.acodempresa)\n"
                                   "when matched then update set nestoqatual = e.quant_cont, nestoqreserv = 0, "
                                   "quant_cont = 0, data_cont = NULL\n"
                                   ";"));
    contados.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(contados);

    platform::TIBSQL totais(Database(), Transaction());
    // Sums the sectors after they have received the counted stock; run earlier, it would carry the
    // old figures into the totals. Only products still marked as in count are matched, and the
    // initial balance is left alone.
    totais.SetSQL(QStringLiteral("merge into produtos p\n"
                                 "using (select acodproduto, acodempresa, sum(nestoqatual) nestoqatual, "
                                 "sum(nestoqreserv) nestoqreserv, sum(nestoqbloq) nestoqbloq\n"
                                 "       from produtos_estoque\n"
                                 "       where acodempresa = :acodempresa\n"
                                 "       group by 1, 2) e on (p.acodproduto = e.acodproduto and p.acodempresa = "
                                 "e.acodempresa and p.lbalanco = 'T')\n"
                                 "when matched then update set nestoqatual = e.nestoqatual, nestoqreserv = "
                                 "e.nestoqreserv, nestoqbloq = e.nestoqbloq\n"
                                 ";"));
    totais.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(totais);

    platform::TIBSQL marcas(Database(), Transaction());
    // The marks go last, because each merge above uses them to find the products of this count.
    marcas.SetSQL(QStringLiteral("update produtos set lbalanco = 'F' where acodempresa = :acodempresa"));
    marcas.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(marcas);
}

// Reads one kind of stock for one sector, for a list of sectors or, with Null, for all of them
// together. Product and company are bound once at the end, as all three texts use the same names.
double TEstrategiaEstoquePadrao::GetEstoqueSetor(const QString& produto, const QString& empresa,
                                                 const core::Variant& setores, int tipo)
{
    // The column name is pasted into the statement, since a column cannot be a parameter; it comes
    // from the stock type and not from a caller's text.
    const QString coluna = ColunaEstoque(tipo);
    const QString empresaEProduto =
        QStringLiteral("\nfrom produtos_estoque\n"
                       "where (acodempresa = :acodempresa) and (acodproduto = :acodproduto)");
    platform::TIBSQL sql(Database(), Transaction());
    if (setores.isArray()) {
        // No sector asked for, no stock (an empty "in" list is no statement).
        if (setores.highBound() < setores.lowBound())
            return 0;
        const QString texto = QStringLiteral("select sum(%1)").arg(coluna) + empresaEProduto;
        // The sector numbers travel as parameters, each cast to its own type.
        data::TSQLParamBinder binder;
        binder.NoteSQL(texto);
        const QString condicao =
            data::Restricoes()->Em(QStringLiteral("setor_id"), setores, data::ft::Variant)->ToSQL(binder);
        // The text has to be set before the values are bound, because the parameters exist only
        // once the statement is known. The list's values are bound here and the product's key
        // below, by name, so the two groups do not disturb each other.
        sql.SetSQL(TextoRotulado(QStringLiteral("GetEstoqueSetor"), texto + QStringLiteral(" and ") + condicao));
        data::BindValues(binder.Values(), sql.Params());
    } else if (SetorNaoInformado(setores)) {
        sql.SetSQL(TextoRotulado(QStringLiteral("GetEstoqueSetor"),
                                 QStringLiteral("select sum(%1)").arg(coluna) + empresaEProduto));
    } else {
        const int setor = setores.toInt();
        // A prepared value exists for the available stock only. The test is whether the optional
        // holds something and not what it holds, so a prepared stock of 0 is returned as 0 and
        // does not cause a query.
        if (tipo == teAtual)
            if (const std::optional<double> preparado = EstoquePreparado(produto, empresa, setor))
                return *preparado;
        sql.SetSQL(TextoRotulado(QStringLiteral("GetEstoqueSetor"),
                                 QStringLiteral("select %1").arg(coluna) + empresaEProduto +
                                     QStringLiteral(" and (setor_id = :setor_id)")));
        sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    }
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    Consultar(sql);
    // A sector without a row for the product reads as 0, the same as one that is empty.
    return ValorDaPrimeiraLinha(sql);
}

// Works out a past day's balance from the journal alone: the initial movement in force on that
// day, plus the entries and minus the exits that followed it up to the end of the day. The stock
// tables are not read, so later changes there do not matter.
double TEstrategiaEstoquePadrao::GetEstoqueDoDiaNoSetor(const QString& produto, const QString& empresa,
                                                        const core::Variant& setor, const core::DateTime& data)
{
    // Before any statement: a Null sector is the variant's conversion error.
    const int numeroSetor = setor.toInt();
    const core::DateTime fim = FimDoDia(data);
    const auto rotulo = [](const char* passo) {
        return QStringLiteral("/* TBaseProdutos.GetEstoqueDoDiaNoSetor() %1 */\n").arg(QLatin1String(passo));
    };

    // The base is the latest initialisation the day had already seen; before every one the
    // sector held nothing yet.
    platform::TIBSQL contador(Database(), Transaction());
    // A sector can be initialised more than once, and each time the balance starts again.
    // Initialised on day 1 and again on day 10, day 5 starts from the first and day 12 from the
    // second, whose higher counter shuts out all that came before it.
    contador.SetSQL(rotulo("CONTADOR INICIAL") + QStringLiteral("select max(icontador)\n"
                                                                "from movestoq\n"
                                                                "where\n"
                                                                " (acodproduto = :acodproduto) and\n"
                                                                " (acodempresa = :acodempresa) and\n"
                                                                " (setor_id = :setor_id) and\n"
                                                                " (dimplantacao < :data) and\n"
                                                                " (atipomov = 'I')"));
    contador.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    contador.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    contador.ParamByName(QStringLiteral("setor_id")).SetAsInteger(numeroSetor);
    contador.ParamByName(QStringLiteral("data")).SetAsDateTime(fim);
    Executar(contador);
    // Counters are positive, so the 0 that stands for no row or Null also stands for a sector not
    // yet initialised on that day.
    const int inicio = static_cast<int>(ValorDaPrimeiraLinha(contador));
    contador.Close();
    if (inicio <= 0)
        return 0;

    platform::TIBSQL inicial(Database(), Transaction());
    inicial.SetSQL(rotulo("QTDE INICIAL") + QStringLiteral("select nqtdemov\n"
                                                           "from movestoq\n"
                                                           "where\n"
                                                           " (icontador = :icont_inicial)"));
    inicial.ParamByName(QStringLiteral("icont_inicial")).SetAsInteger(inicio);
    Executar(inicial);
    const double base = ValorDaPrimeiraLinha(inicial);
    inicial.Close();

    // Adds up one movement type between the base and the end of the day. The comparison sign and
    // the type are pasted into the text, as an operator cannot be bound; both come from the two
    // calls below.
    const auto soma = [&](const char* passo, const QString& comparacao, const QString& tipoMov) {
        platform::TIBSQL sql(Database(), Transaction());
        sql.SetSQL(rotulo(passo) + QStringLiteral("select sum(nqtdemov)\n"
                                                  "from movestoq\n"
                                                  "where\n"
                                                  " (acodproduto = :acodproduto) and\n"
                                                  " (acodempresa = :acodempresa) and\n"
                                                  " (icontador %1 :icont_inicial) and\n"
                                                  " (setor_id = :setor_id) and\n"
                                                  " (dimplantacao < :data) and\n"
                                                  " (atipomov = '%2') ")
                                       .arg(comparacao, tipoMov));
        sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        sql.ParamByName(QStringLiteral("icont_inicial")).SetAsInteger(inicio);
        sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(numeroSetor);
        sql.ParamByName(QStringLiteral("data")).SetAsDateTime(fim);
        Executar(sql);
        return ValorDaPrimeiraLinha(sql);
    };
    const double entradas = soma("QTDE ENTRADA", QStringLiteral(">"), kMovEntrada);
    // Exits are stored negative, so their sum is made positive before it is subtracted. Using ">="
    // here and ">" for the entries makes no difference: the row at the base's counter is an
    // initial movement and matches neither type.
    const double saidas = std::abs(soma("QTDE SAIDA", QStringLiteral(">="), kMovSaida));
    // With a base of 10, entries of 5 and exits summing to -3, the balance is 10 + 5 - 3 = 12.
    return base + entradas - saidas;
}

double TEstrategiaEstoquePadrao::GetEstoqueDisponivel(const QString& produto, const QString& empresa)
{
    // Reads the default sector and not the product totals, so goods lying in other sectors do not
    // count as available. This is the sector from which ReservarPeloPedido and BaixarPedido take
    // their goods.
    return GetEstoqueSetor(produto, empresa, core::Variant(GetSetorPadrao()), teAtual);
}

double TEstrategiaEstoquePadrao::GetEstoqueReservado(const QString& produto, const QString& empresa)
{
    // Also limited to the default sector, so that available and reserved quantities describe the
    // same goods.
    return GetEstoqueSetor(produto, empresa, core::Variant(GetSetorPadrao()), teReservado);
}

} // namespace commerce
