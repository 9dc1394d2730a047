/*
 * Keeps the stock of a product in two parallel sets of sectors: fiscal sectors, numbered below
 * kSetorFisico, and physical twins, each at its fiscal number plus kSetorFisico. Blocked stock,
 * movements and initialisation run the inherited operation for the sector asked for and then
 * repeat the change, or its journal row, on the twin, while reservations go straight to the
 * physical side. Sectors 2 and 3 are left out of some of these repeats, so the condition has to be
 * read in each method. The product totals are moved by the two hooks, and initialisation replaces
 * them with sums over the physical rows. All statements built here run in the strategy's
 * transaction, so both halves of a change commit or roll back together.
 */
#include "commerce/EstrategiaEstoqueFiscalEFisico.h"

#include <cmath>

#include "platform/IBSQL.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

namespace {
namespace mov {

// Movements of a fiscal sector are journalled on its twin too, but for sectors 2 and 3.
bool EspelhaMovimento(int setor)
{
    // Sector 4 gives true and sector 2 false; a sector at or above kSetorFisico gives false
    // because it has no twin of its own to repeat the movement on.
    return setor < kSetorFisico && setor != 2 && setor != 3;
}

} // namespace mov
} // namespace

int TEstrategiaEstoqueFiscalEFisico::GetSetorPadrao()
{
    // The physical twin of fiscal sector 1. Being at or above kSetorFisico, it passes the fiscal
    // tests of this class as a physical sector, so a movement on it is journalled once and not
    // repeated on a twin.
    return kSetorFisico + 1;
}

// The twin of a fiscal sector takes the same change (1000 is itself a physical sector).
void TEstrategiaEstoqueFiscalEFisico::AtualizarTotaisProduto(const QString& produto, const QString& empresa,
                                                             double quantidade, int setor, int tipo)
{
    // The two overloads differ by argument count: with six arguments the number after the quantity
    // is the sector, with five it is the stock kind. This call changes the twin's sector row and
    // the next one the product totals. Sectors 2 and 3 are not excepted here, only from the
    // journal row in Movimentar.
    if (setor < kSetorFisico)
        _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor + kSetorFisico, tipo, false);
    // Runs for fiscal and physical sectors alike and once per change, so the product totals take
    // the quantity a single time although two sector rows may have moved. With `verificar` false
    // neither call refuses a result below zero.
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, tipo, false);
}

// Reservations live on the physical twin: the fiscal sector's available stock takes the
// change.
void TEstrategiaEstoqueFiscalEFisico::AtualizarReservadoProduto(const QString& produto, const QString& empresa,
                                                                double quantidade, int setor, int pedidoId)
{
    (void)pedidoId;
    // The quantity is added with its sign: -2 takes 2 from the fiscal sector's available stock
    // and, below, 2 from the product's reserved total. A physical sector changes only the reserved
    // total here.
    if (setor < kSetorFisico)
        _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor, teAtual, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, teReservado, false);
}

// Replaces the inherited operation instead of extending it, because the reserved quantity sits on
// the twin and not on the fiscal row. For fiscal sector 4 and quantity -2, the twin's reserved
// column, the order's reservation and the product's reserved total are each handed -2, and the
// available stock of sector 4 itself also falls by 2.
void TEstrategiaEstoqueFiscalEFisico::BaixarReservado(const QString& produto, const QString& empresa,
                                                      double quantidade, int setor, int pedidoId)
{
    TRastreio rastreio([&] {
        return core::Format(
            QStringLiteral("TEstrategiaEstoqueFiscalEFisico.BaixarReservado('%s', '%s', %g, %d, %d)"),
            produto, empresa, quantidade, setor, pedidoId);
    });
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor < kSetorFisico ? setor + kSetorFisico : setor,
                                 teReservado, false);
    // Without an order number above zero there is no order reservation to settle, and only the
    // sector and product columns change.
    if (pedidoId > 0)
        BaixarReservaDoPedido(produto, empresa, quantidade, pedidoId);
    AtualizarReservadoProduto(produto, empresa, quantidade, setor, pedidoId);
}

void TEstrategiaEstoqueFiscalEFisico::EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                                             const core::DateTime& data, double quantidade,
                                                             const core::Variant& numNota,
                                                             const core::Variant& fornecedor,
                                                             const QString& observacao, int usuario)
{
    // The inherited entry comes first, so when it throws, the twin is neither changed nor
    // journalled.
    TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado(produto, empresa, setor, data, quantidade, numNota, fornecedor,
                                                     observacao, usuario);
    if (!mov::EspelhaMovimento(setor))
        return;
    // Only the twin's sector row changes here. The product form is not called, since a second
    // addition would count the same goods twice in the totals.
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor + kSetorFisico, teBloqueado, false);
    _InsereMovEstoque(produto, empresa, setor + kSetorFisico, data, kMovEntrada, quantidade, core::Variant::null(),
                      numNota, fornecedor, core::Variant::null(), observacao, usuario, false);
}

void TEstrategiaEstoqueFiscalEFisico::SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                                           const core::DateTime& data, double quantidade,
                                                           const core::Variant& numNota,
                                                           const core::Variant& fornecedor,
                                                           const QString& observacao, int usuario)
{
    // The quantity arrives positive for a withdrawal and is negated below for the twin: 3 becomes
    // -3 both in its blocked column and in its journal row, which is marked kMovSaida.
    TEstrategiaEstoquePadrao::SairEstoqueBloqueado(produto, empresa, setor, data, quantidade, numNota, fornecedor,
                                                   observacao, usuario);
    if (!mov::EspelhaMovimento(setor))
        return;
    _BaixaEstoqueProdutosEstoque(produto, empresa, -quantidade, setor + kSetorFisico, teBloqueado, false);
    _InsereMovEstoque(produto, empresa, setor + kSetorFisico, data, kMovSaida, -quantidade, core::Variant::null(),
                      numNota, fornecedor, core::Variant::null(), observacao, usuario, false);
}

void TEstrategiaEstoqueFiscalEFisico::DisponibilizarEstoque(const QString& produto, const QString& empresa,
                                                            double quantidade, int setor)
{
    // The inherited release for the sector itself; an exception from it leaves the twin as it was.
    TEstrategiaEstoquePadrao::DisponibilizarEstoque(produto, empresa, quantidade, setor);
    if (setor >= kSetorFisico)
        return;
    const int gemeo = setor + kSetorFisico;
    platform::TIBSQL sql(Database(), Transaction());
    // One statement moves the quantity between the two columns, so their sum stays the same:
    // releasing 4 turns blocked 10 and available 20 into 6 and 24.
    sql.SetSQL(QStringLiteral("update produtos_estoque set\n"
                              " nestoqbloq = nestoqbloq - :quant, nestoqatual = nestoqatual + :quant\n"
                              "where (acodempresa = :acodempresa)\n"
                              " and (acodproduto = :acodproduto)\n"
                              " and (setor_id = :setor_id)"));
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(gemeo);
    sql.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    // The UPDATE has no condition on the blocked amount, so meeting no row means that the twin has
    // no stock row for this product and company. The exception names the twin's number, not the
    // sector the caller passed.
    if (Executar(sql) <= 0)
        throw SemBloqueadoNoSetor(produto, gemeo);
}

void TEstrategiaEstoqueFiscalEFisico::Movimentar(const QString& produto, const QString& empresa,
                                                 const core::DateTime& data, double quantidade, int setor,
                                                 bool verificar, const core::Variant& cliente,
                                                 const core::Variant& numNota, const core::Variant& fornecedor,
                                                 const core::Variant& devolucaoId, const QString& observacao,
                                                 int usuario, bool reservado, int pedidoId)
{
    TEstrategiaEstoquePadrao::Movimentar(produto, empresa, data, quantidade, setor, verificar, cliente, numNota,
                                         fornecedor, devolucaoId, observacao, usuario, reservado, pedidoId);
    // Writes only the twin's journal row; its stock column is the business of
    // AtualizarTotaisProduto. The quantity keeps its sign: 5 is journalled as an entry of 5, -5 as
    // an exit of -5, and a quantity of zero or within the tolerance counts as an exit.
    if (mov::EspelhaMovimento(setor))
        _InsereMovEstoque(produto, empresa, setor + kSetorFisico, data,
                          quantidade > kToleranciaEstoque ? kMovEntrada : kMovSaida, quantidade, cliente, numNota,
                          fornecedor, devolucaoId, observacao, usuario, false);
}

// Reservations live on the physical sectors; errors reach the caller as they are.
void TEstrategiaEstoqueFiscalEFisico::_Reservar(const QString& produto, const QString& empresa, double quantidade,
                                                int setor, int pedidoId, bool verificar)
{
    // Sector 4 is reserved at kSetorFisico + 4, while a physical sector is used as given.
    // BaixarReservado maps the sector in the same way, and the two must agree or a settlement
    // would reduce a row that never held the reservation.
    ReservarNoSetor(produto, empresa, quantidade, setor < kSetorFisico ? setor + kSetorFisico : setor, pedidoId,
                    verificar);
}

// ---- Initialisation, counts and queries

namespace {

// Sectors 2 and 3 keep their twins out of movements.
bool SetorEspelhadoNaInicializacao(int setor)
{
    // The same condition as EspelhaMovimento, but deciding whether an opening quantity also enters
    // the twin's available stock and journal. The twin's opening column is updated without asking
    // it.
    return setor < kSetorFisico && setor != 2 && setor != 3;
}

} // namespace

void TEstrategiaEstoqueFiscalEFisico::InicializarSeNecessario(const QString& produto, const QString& empresa, int setor,
                                                              const core::DateTime& data, double quantidade,
                                                              int usuario)
{
    // The base is named explicitly in both calls: an unqualified call would come back to this
    // override and recurse. The twin is passed on separately, so it gets its own check even when
    // the fiscal sector was initialised before.
    TEstrategiaEstoque::InicializarSeNecessario(produto, empresa, setor, data, quantidade, usuario);
    if (setor < kSetorFisico)
        TEstrategiaEstoque::InicializarSeNecessario(produto, empresa, setor + kSetorFisico, data, quantidade, usuario);
}

double TEstrategiaEstoqueFiscalEFisico::GetEstoqueDisponivel(const QString& produto, const QString& empresa)
{
    return TEstrategiaEstoquePadrao::GetEstoqueDisponivel(produto, empresa);
}

double TEstrategiaEstoqueFiscalEFisico::GetEstoqueReservado(const QString& produto, const QString& empresa)
{
    return TEstrategiaEstoquePadrao::GetEstoqueReservado(produto, empresa);
}

void TEstrategiaEstoqueFiscalEFisico::_InicializeEstoque(const QString& produto, const QString& empresa,
                                                         double quantidade, const core::DateTime& data, int setor,
                                                         int usuario)
{
    TEstrategiaEstoquePadrao::_InicializeEstoque(produto, empresa, quantidade, data, setor, usuario);

    const int gemeo = setor + kSetorFisico;
    platform::TIBSQL inicial(Database(), Transaction());
    // Adds to the opening stock instead of replacing it. The row count is not read, so a twin
    // without a stock row goes unnoticed at this step; for mirrored sectors the next statement
    // raises the error.
    inicial.SetSQL(QStringLiteral("update produtos_estoque set\n"
                                  "  nestoqinicial = nestoqinicial + :quant\n"
                                  "where acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                                  "  and setor_id = :setor_id"));
    inicial.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    inicial.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    inicial.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    inicial.ParamByName(QStringLiteral("setor_id")).SetAsInteger(gemeo);
    Executar(inicial);

    if (SetorEspelhadoNaInicializacao(setor)) {
        platform::TIBSQL atual(Database(), Transaction());
        atual.SetSQL(QStringLiteral("update produtos_estoque set\n"
                                    "  nestoqatual = nestoqatual + :quant\n"
                                    "where acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                                    "  and setor_id = :setor_id"));
        atual.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
        atual.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        atual.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        atual.ParamByName(QStringLiteral("setor_id")).SetAsInteger(gemeo);
        // As for the fiscal sector: no journal row for stock the twin cannot hold.
        if (Executar(atual) <= 0)
            throw core::Exception(QStringLiteral("Não foi possível inicializar o estoque do produto %s no setor %d: "
                                                 "o produto não tem registro de estoque nesse setor"),
                                  produto, gemeo);

        // Must be asked before the journal insert below, which may itself write the twin's initial
        // row. A twin that already has its opening stock gets an ordinary entry, so the new
        // quantity is not marked as initial a second time.
        const QString tipoMov =
            EstoqueInicializado(produto, empresa, core::Variant(gemeo)) ? kMovEntrada : kMovInicial;
        // A quantity within the tolerance leaves no journal row, though both column updates above
        // have already run.
        if (std::abs(quantidade) > kToleranciaEstoque) {
            platform::TIBSQL journal(Database(), Transaction());
            journal.SetSQL(
                QStringLiteral("/* TEstrategiaEstoqueRomaneios._InicializeEstoque() */\n"
                               "insert into movestoq\n"
                               "( dimplantacao, acodempresa, acodproduto, nqtdemov, aobservacao, acodusuario,\n"
                               "  atipomov, setor_id)\n"
                               "values\n"
                               "(:data, :acodempresa, :acodproduto, :quant, :aobservacao, :acodusuario,\n"
                               " :atipomov, :setor_id)"));
            journal.ParamByName(QStringLiteral("data")).SetAsDateTime(data);
            journal.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
            journal.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
            journal.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
            // The row belongs to the twin, but its text names the sector the quantity came from:
            // initialising sector 4 writes "Setor 4" on a row of sector kSetorFisico + 4.
            journal.ParamByName(QStringLiteral("aobservacao"))
                .SetAsString(QStringLiteral("Estoque Inicial Ref.: Setor ") + QString::number(setor));
            journal.ParamByName(QStringLiteral("acodusuario")).SetAsInteger(usuario);
            journal.ParamByName(QStringLiteral("atipomov")).SetAsString(tipoMov);
            journal.ParamByName(QStringLiteral("setor_id")).SetAsInteger(gemeo);
            Executar(journal);
        }
    }

    // Has to come last: it sums the rows updated above, in the same transaction, and overwrites
    // whatever the earlier steps left in the product totals.
    RecalcularTotaisProduto(produto, empresa);
}

// The totals are those of the physical sectors.
void TEstrategiaEstoqueFiscalEFisico::RecalcularTotaisProduto(const QString& produto, const QString& empresa)
{
    platform::TIBSQL sql(Database(), Transaction());
    // Fiscal rows are left out because their twins repeat the same stock: with 5 in a fiscal
    // sector, 5 in its twin and 7 in another physical sector, the available total becomes 12, not
    // 17. The sums replace the old totals, so running it again changes nothing. A product without
    // physical rows yields no group, nothing matches, and its totals stay as they were.
    sql.SetSQL(QStringLiteral("/* TEstrategiaEstoqueFiscalEFisico._InicializeEstoque() */\n"
                              "merge into produtos p\n"
                              "using (select acodproduto, acodempresa, sum(nestoqinicial) nestoqinicial, "
                              "sum(nestoqatual) nestoqatual, sum(nestoqreserv) nestoqreserv, sum(nestoqbloq) "
                              "nestoqbloq\n"
                              "       from produtos_estoque\n"
                              "       where acodproduto = :acodproduto and acodempresa = :acodempresa and setor_id "
                              ">= %1\n"
                              "       group by 1, 2) e on (p.acodproduto = e.acodproduto and p.acodempresa = "
                              "e.acodempresa)\n"
                              "when matched then update set nestoqinicial = e.nestoqinicial, nestoqatual = "
                              "e.nestoqatual, nestoqreserv = e.nestoqreserv, nestoqbloq = e.nestoqbloq")
                   .arg(kSetorFisico));
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(sql);
}

} // namespace commerce
