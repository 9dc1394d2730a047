#include "commerce/EstrategiaEstoqueFiscalEFisico.h"

#include "platform/IBSQL.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

namespace {
namespace mov {

// Movements of a fiscal sector are journalled on its twin too, but for sectors 2 and 3.
bool EspelhaMovimento(int setor)
{
    return setor < kSetorFisico && setor != 2 && setor != 3;
}

} // namespace mov
} // namespace

int TEstrategiaEstoqueFiscalEFisico::GetSetorPadrao()
{
    return kSetorFisico + 1;
}

// The twin of a fiscal sector takes the same change (1000 is itself a physical sector).
void TEstrategiaEstoqueFiscalEFisico::AtualizarTotaisProduto(const QString& produto, const QString& empresa,
                                                             double quantidade, int setor, int tipo)
{
    if (setor < kSetorFisico)
        _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor + kSetorFisico, tipo, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, tipo, false);
}

// Reservations live on the physical twin: the fiscal sector's available stock takes the
// change.
void TEstrategiaEstoqueFiscalEFisico::AtualizarReservadoProduto(const QString& produto, const QString& empresa,
                                                                double quantidade, int setor, int pedidoId)
{
    (void)pedidoId;
    if (setor < kSetorFisico)
        _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor, teAtual, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, teReservado, false);
}

void TEstrategiaEstoqueFiscalEFisico::BaixarReservado(const QString& produto, const QString& empresa,
                                                      double quantidade, int setor, int pedidoId)
{
    TRastreio rastreio(
        core::Format(QStringLiteral("TEstrategiaEstoqueFiscalEFisico.BaixarReservado('%s', '%s', %g, %d, %d)"), produto,
                     empresa, quantidade, setor, pedidoId));
    _BaixaEstoqueProdutosEstoque(produto, empresa, quantidade, setor < kSetorFisico ? setor + kSetorFisico : setor,
                                 teReservado, false);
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
    TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado(produto, empresa, setor, data, quantidade, numNota, fornecedor,
                                                     observacao, usuario);
    if (!mov::EspelhaMovimento(setor))
        return;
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
    TEstrategiaEstoquePadrao::DisponibilizarEstoque(produto, empresa, quantidade, setor);
    if (setor >= kSetorFisico)
        return;
    const int gemeo = setor + kSetorFisico;
    platform::TIBSQL sql(Database(), Transaction());
    sql.SetSQL(QStringLiteral("update produtos_estoque set\n"
                              " nestoqbloq = nestoqbloq - :quant, nestoqatual = nestoqatual + :quant\n"
                              "where (acodempresa = :acodempresa)\n"
                              " and (acodproduto = :acodproduto)\n"
                              " and (setor_id = :setor_id)"));
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(gemeo);
    sql.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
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
    if (mov::EspelhaMovimento(setor))
        _InsereMovEstoque(produto, empresa, setor + kSetorFisico, data,
                          quantidade > kToleranciaEstoque ? kMovEntrada : kMovSaida, quantidade, cliente, numNota,
                          fornecedor, devolucaoId, observacao, usuario, false);
}

// Reservations live on the physical sectors; errors reach the caller as they are.
void TEstrategiaEstoqueFiscalEFisico::_Reservar(const QString& produto, const QString& empresa, double quantidade,
                                                int setor, int pedidoId, bool verificar)
{
    ReservarNoSetor(produto, empresa, quantidade, setor < kSetorFisico ? setor + kSetorFisico : setor, pedidoId,
                    verificar);
}

// ---- Initialisation, counts and queries

void TEstrategiaEstoqueFiscalEFisico::InicializarSeNecessario(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::InicializarSeNecessario"));
}

double TEstrategiaEstoqueFiscalEFisico::GetEstoqueDisponivel(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::GetEstoqueDisponivel"));
}

double TEstrategiaEstoqueFiscalEFisico::GetEstoqueReservado(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::GetEstoqueReservado"));
}

void TEstrategiaEstoqueFiscalEFisico::_InicializeEstoque(const QString& produto, const QString& empresa, double quantidade, const core::DateTime& data, int setor, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::_InicializeEstoque"));
}

void TEstrategiaEstoqueFiscalEFisico::RecalcularTotaisProduto(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::RecalcularTotaisProduto"));
}

} // namespace commerce
