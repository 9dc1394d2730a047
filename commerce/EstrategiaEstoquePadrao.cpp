#include "commerce/EstrategiaEstoquePadrao.h"

#include <vector>

#include "core/CodeTables.h"
#include "core/Logger.h"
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
    return QStringLiteral(" and (%1.tipoproduto not in ('%2', '%3'))")
        .arg(alias, core::TTiposProduto::ServicoComICMS(), core::TTiposProduto::ServicoSemICMS());
}

QString Rotulo(const char* operacao)
{
    return QStringLiteral("/* TEstrategiaEstoquePadrao.%1() */\n").arg(QLatin1String(operacao));
}

QString TipoMovimento(double quantidade)
{
    return quantidade > kToleranciaEstoque ? kMovEntrada : kMovSaida;
}

QString TextoLogico(bool valor)
{
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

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
    QString status;
    double quantidade = 0;
};

// A product of an order with its summed quantity.
struct TItemPedido
{
    QString produto;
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
    return e.message().contains(QLatin1String(restricao), Qt::CaseInsensitive);
}

} // namespace mov
} // namespace

int TEstrategiaEstoquePadrao::GetSetorPadrao()
{
    return 1;
}

void TEstrategiaEstoquePadrao::AtualizarTotaisProduto(const QString& produto, const QString& empresa,
                                                      double quantidade, int setor, int tipo)
{
    (void)setor;
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, tipo, false);
}

void TEstrategiaEstoquePadrao::AtualizarReservadoProduto(const QString& produto, const QString& empresa,
                                                         double quantidade, int setor, int pedidoId)
{
    (void)setor;
    (void)pedidoId;
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, teReservado, false);
}

void TEstrategiaEstoquePadrao::BaixarDisponivel(const QString& produto, const QString& empresa, double quantidade,
                                                int setor, bool verificar)
{
    TRastreio rastreio(core::Format(QStringLiteral("TEstrategiaEstoquePadrao.BaixarDisponivel('%s', '%s', %g, %d, %s)"),
                                    produto, empresa, quantidade, setor, mov::TextoLogico(verificar)));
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
    sql.ParamByName(QStringLiteral("quant")).SetAsFloat(-quantidade);
    if (Executar(sql) <= 0)
        throw core::Exception(QStringLiteral("Não foi possível baixar os reservados porque o registro não foi encontrado"));
    core::Logger()->Debug(QStringLiteral("Reserva eliminada com sucesso"));
}

void TEstrategiaEstoquePadrao::BaixarReservado(const QString& produto, const QString& empresa, double quantidade,
                                               int setor, int pedidoId)
{
    TRastreio rastreio(core::Format(QStringLiteral("TEstrategiaEstoquePadrao.BaixarReservado('%s', '%s', %g, %d, %d)"),
                                    produto, empresa, quantidade, setor, pedidoId));
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor, teReservado, false);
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
    BaixarDisponivel(produto, empresa, quantidade, setor, true);
    const core::Variant nulo = core::Variant::null();
    _InsereMovEstoque(produto, empresa, setor, data, mov::TipoMovimento(quantidade), quantidade, nulo, nulo, nulo, nulo,
                      observacao, usuario, true);
}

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
    itens.SetSQL(QStringLiteral("select ip.produto_id, sum(ip.qtde) as soma from itemspedido ip\n"
                                "inner join produtos p on (ip.produto_id = p.acodproduto and p.acodempresa = :acodempresa)\n"
                                "where (ip.pedido_id = :pedido_id)") +
                 mov::SemServicos(QStringLiteral("p")) + QStringLiteral("\ngroup by ip.produto_id"));
    itens.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    itens.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(itens);
    std::vector<mov::TItemPedido> lista;
    for (; !itens.Eof(); itens.Next())
        lista.push_back({itens.Field(0).toString(), itens.Field(1).toDouble()});
    itens.Close();

    const QString observacao = QStringLiteral("FINAL. OF. PED. Nº ") + core::Format(QStringLiteral("%.6d"), numero);
    const core::Variant nulo = core::Variant::null();
    for (const mov::TItemPedido& item : lista)
        Movimentar(item.produto, empresa, core::DateTime::now(), -item.soma, GetSetorPadrao(), verificar, nulo, nulo,
                   nulo, nulo, observacao, usuario, false, pedidoId);
}

void TEstrategiaEstoquePadrao::ReservarNoSetor(const QString& produto, const QString& empresa, double quantidade,
                                               int setor, int pedidoId, bool verificar)
{
    if (pedidoId == 0)
        throw core::EArgumentoInvalido(QStringLiteral("Pedido_ID não pode ser zero"));
    const QString rotulo = mov::Rotulo("_Reservar");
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
    if (Executar(setorRow) <= 0)
        throw core::Exception(semEstoque);

    // The totals take the same change, so that they keep agreeing with the sectors; a
    // product without its row fails as the sector does.
    platform::TIBSQL totais(Database(), Transaction());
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
    soma.SetSQL(rotulo + QStringLiteral("update estoq_reserv\n"
                                        "set quant = quant + :quant\n"
                                        "where (acodempresa = :acodempresa)\n"
                                        " and (acodproduto = :acodproduto)\n"
                                        " and (pedido_id = :pedido_id)"));
    mov::Chave(soma, produto, empresa);
    soma.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    soma.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    if (Executar(soma) > 0 || qAbs(quantidade) < 0.00001)
        return;

    platform::TIBSQL insere(Database(), Transaction());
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
    try {
        ReservarNoSetor(produto, empresa, quantidade, setor, pedidoId, verificar);
    } catch (const core::Exception& e) {
        throw EEstoqueError(core::Format(QStringLiteral("Ocorreu um erro tentando reservar o estoque do produto %s "
                                                        "pedido id %d"),
                                         produto, pedidoId) +
                            QStringLiteral("\r\n") + e.message());
    }
}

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
    QString texto;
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

    for (const mov::TItemReserva& item : lista) {
        // Only a quantity above zero is reserved: limited to a negative available stock an
        // item would otherwise give stock back.
        if (item.quantidade > kToleranciaEstoque && item.status == QLatin1String("E"))
            _Reservar(item.produto, item.empresa, item.quantidade, setor, pedidoId, verificar);
    }
}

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

        const int setor = GetSetorPadrao();
        const QString devolve = QStringLiteral(" nestoqatual = nestoqatual + :quant, nestoqreserv = nestoqreserv - :quant\n"
                                               "where (acodempresa = :acodempresa)\n"
                                               " and (acodproduto = :acodproduto)");
        platform::TIBSQL setorRow(Database(), Transaction());
        setorRow.SetSQL(rotulo + QStringLiteral("update produtos_estoque set\n") + devolve +
                        QStringLiteral("\n and (setor_id = :setor_id)"));
        platform::TIBSQL totais(Database(), Transaction());
        totais.SetSQL(rotulo + QStringLiteral("update produtos set\n") + devolve);
        // The first failure stops here: the reservation rows stay, the caller rolls back.
        for (const mov::TReserva& reserva : lista) {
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
                if (e.SqlCode() != -297)
                    throw;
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
        apaga.SetSQL(rotulo + QStringLiteral("delete from estoq_reserv\n"
                                             "where (acodempresa = :acodempresa)\n"
                                             " and (pedido_id = :pedido_id)"));
        apaga.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        apaga.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
        Executar(apaga);
    } catch (const core::Exception& e) {
        throw EEstoqueError(QStringLiteral("Ocorreu um erro tentando cancelar as reservas do pedido.\r\n") + e.message());
    }
}

void TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                                      const core::DateTime& data, double quantidade,
                                                      const core::Variant& numNota, const core::Variant& fornecedor,
                                                      const QString& observacao, int usuario)
{
    if (quantidade < -kToleranciaEstoque)
        throw core::EArgumentoInvalido(QStringLiteral("Quantidade inválida"));
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor, teBloqueado, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, teBloqueado, false);
    _InsereMovEstoque(produto, empresa, setor, data, kMovEntrada, quantidade, core::Variant::null(), numNota,
                      fornecedor, core::Variant::null(), observacao, usuario, false);
}

void TEstrategiaEstoquePadrao::SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                                    const core::DateTime& data, double quantidade,
                                                    const core::Variant& numNota, const core::Variant& fornecedor,
                                                    const QString& observacao, int usuario)
{
    if (quantidade < -kToleranciaEstoque)
        throw core::EArgumentoInvalido(QStringLiteral("Quantidade inválida"));
    _BaixaEstoqueProdutosEstoque(produto, empresa, -quantidade, setor, teBloqueado, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, -quantidade, teBloqueado, false);
    _InsereMovEstoque(produto, empresa, setor, data, kMovSaida, -quantidade, core::Variant::null(), numNota,
                      fornecedor, core::Variant::null(), observacao, usuario, false);
}

core::Exception TEstrategiaEstoquePadrao::SemBloqueadoNoSetor(const QString& produto, int setor)
{
    return core::Exception(QStringLiteral("Não foi possível disponibilizar a quantidade solicitada do produto %s no setor "
                                          "%d porque não há quantidade suficiente no estoque \"Ag. marcação de preços\" "
                                          "ou o registro não foi encontrado"),
                           produto, setor);
}

void TEstrategiaEstoquePadrao::DisponibilizarEstoque(const QString& produto, const QString& empresa,
                                                     double quantidade, int setor)
{
    const QString rotulo = mov::Rotulo("DisponibilizarEstoque");
    const QString libera = QStringLiteral(" nestoqbloq = nestoqbloq - :quant, nestoqatual = nestoqatual + :quant\n"
                                          "where (acodempresa = :acodempresa)\n"
                                          " and (acodproduto = :acodproduto)");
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
    for (const int setor : {setorOrigem, setorDestino}) {
        if (!EstoqueInicializado(produto, empresa, core::Variant(setor)))
            throw core::EValidationError(QStringLiteral("Estoque %d não inicializado"), setor);
    }
    const core::Variant nulo = core::Variant::null();
    Movimentar(produto, empresa, core::DateTime::now(), -quantidade, setorOrigem, false, nulo, nulo, nulo, nulo,
               observacao, usuario, reservado, 0);
    Movimentar(produto, empresa, core::DateTime::now(), quantidade, setorDestino, false, nulo, nulo, nulo, nulo,
               observacao, usuario, reservado, 0);
}

// ---- Initialisation, counts and queries

void TEstrategiaEstoquePadrao::AlterarSaldoInicial(const QString& produto, const QString& empresa, double saldoInicial, bool verificarProduto, int setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AlterarSaldoInicial"));
}

void TEstrategiaEstoquePadrao::AlterarEstoqueAtual(const QString& produto, const QString& empresa, double estoqueAtual, int setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AlterarEstoqueAtual"));
}

void TEstrategiaEstoquePadrao::CancelarBalanco(const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::CancelarBalanco"));
}

void TEstrategiaEstoquePadrao::EncerrarBalanco(const QString& empresa, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::EncerrarBalanco"));
}

bool TEstrategiaEstoquePadrao::EstoqueInicializado(const QString& produto, const QString& empresa, const core::Variant& setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::EstoqueInicializado"));
}

double TEstrategiaEstoquePadrao::GetEstoqueSetor(const QString& produto, const QString& empresa, const core::Variant& setores, int tipo)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueSetor"));
}

double TEstrategiaEstoquePadrao::GetEstoqueDoDiaNoSetor(const QString& produto, const QString& empresa, const core::Variant& setor, const core::DateTime& data)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueDoDiaNoSetor"));
}

double TEstrategiaEstoquePadrao::GetEstoqueDisponivel(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueDisponivel"));
}

double TEstrategiaEstoquePadrao::GetEstoqueReservado(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueReservado"));
}

void TEstrategiaEstoquePadrao::_InicializeEstoque(const QString& produto, const QString& empresa, double quantidade, const core::DateTime& data, int setor, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::_InicializeEstoque"));
}

void TEstrategiaEstoquePadrao::SetQuantContada(const QString& produto, const QString& empresa, int setor, const core::DateTime& dataContagem, double quantidade)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::SetQuantContada"));
}

void TEstrategiaEstoquePadrao::RecalcularTotaisProduto(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::RecalcularTotaisProduto"));
}

} // namespace commerce
