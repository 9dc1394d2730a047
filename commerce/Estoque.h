#pragma once
// The stock of a product: every change of available, reserved, blocked or initial stock,
// per sector and in the product's totals, with its journal row, goes through one
// IEstoque (a strategy made by TEstoqueFactory). Every operation runs its statements in
// the transaction the strategy was made on and never commits nor rolls back: the caller
// ends the unit of work, and rolls back after a failure.
//
// Quantities are signed (a sale passes a negative one) and compare with zero within
// kToleranciaEstoque. Product and company are the text codes acodproduto and acodempresa;
// dates are core::DateTime; nullable arguments are variants that may hold Null.
#include <QString>
#include <QStringList>
#include <memory>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Variant.h"

namespace commerce {

// Stock errors of reservations and their cancellation.
class EEstoqueError : public core::EAplicacaoLocalError
{
public:
    using EAplicacaoLocalError::EAplicacaoLocalError;
};

// Stock kinds: the columns of PRODUTOS and PRODUTOS_ESTOQUE an operation names by number;
// any other number selects the available stock.
enum TTipoEstoque : int {
    teAtual = 0,     // nestoqatual: available
    teReservado = 1, // nestoqreserv: reserved for orders
    teBloqueado = 2, // nestoqbloq: received goods awaiting price marking
    teInicial = 3,   // nestoqinicial: balance at the last initialisation
};

// A quantity between -kToleranciaEstoque and kToleranciaEstoque counts as zero.
constexpr double kToleranciaEstoque = 0.0001;

class IEstoque
{
public:
    virtual ~IEstoque() = default;

    // Initial balance of the sector's latest initialisation moved to `saldoInicial`, the
    // journal, the sector, the totals and later snapshots following.
    virtual void AlterarSaldoInicial(const QString& produto, const QString& empresa, double saldoInicial,
                                     bool verificarProduto, int setor) = 0;
    // The sector's current stock set to `estoqueAtual` by moving its initial balance.
    virtual void AlterarEstoqueAtual(const QString& produto, const QString& empresa, double estoqueAtual, int setor) = 0;
    // Every product of an order (less services) decremented by its summed quantity.
    virtual void BaixarPedido(int pedidoId, bool verificar, int usuario) = 0;
    // Adds the signed quantity to the sector's available stock, then to the totals.
    virtual void BaixarDisponivel(const QString& produto, const QString& empresa, double quantidade, int setor,
                                  bool verificar) = 0;
    // Adds the signed quantity to the reserved stock; an order id above 0 also lowers its
    // reservation row.
    virtual void BaixarReservado(const QString& produto, const QString& empresa, double quantidade, int setor,
                                 int pedidoId) = 0;
    // The company's stock count discarded.
    virtual void CancelarBalanco(const QString& empresa) = 0;
    // The order's reservations given back to the available stock and deleted.
    virtual void CancelarReservasDoPedido(const QString& empresa, int pedidoId) = 0;
    // The sector initialised with `quantidade` when it never was.
    virtual void InicializarSeNecessario(const QString& produto, const QString& empresa, int setor,
                                         const core::DateTime& data, double quantidade, int usuario) = 0;
    virtual void EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                        const core::DateTime& data, double quantidade, const core::Variant& numNota,
                                        const core::Variant& fornecedor, const QString& observacao, int usuario) = 0;
    virtual void SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor,
                                      const core::DateTime& data, double quantidade, const core::Variant& numNota,
                                      const core::Variant& fornecedor, const QString& observacao, int usuario) = 0;
    // Blocked stock made available.
    virtual void DisponibilizarEstoque(const QString& produto, const QString& empresa, double quantidade, int setor) = 0;
    // The company's stock count closed: counted quantities become the stock.
    virtual void EncerrarBalanco(const QString& empresa, int usuario) = 0;
    // Whether the sector (any sector when `setor` is Null) has an initial journal row.
    virtual bool EstoqueInicializado(const QString& produto, const QString& empresa, const core::Variant& setor) = 0;
    // Stock of the kind in one sector (an integer), several (an array) or all (Null).
    virtual double GetEstoqueSetor(const QString& produto, const QString& empresa, const core::Variant& setores,
                                   int tipo) = 0;
    // Journal balance of the sector at the end of the day.
    virtual double GetEstoqueDoDiaNoSetor(const QString& produto, const QString& empresa, const core::Variant& setor,
                                          const core::DateTime& data) = 0;
    virtual double GetEstoqueDisponivel(const QString& produto, const QString& empresa) = 0;
    virtual double GetEstoqueReservado(const QString& produto, const QString& empresa) = 0;
    // 1, or 1001 in the fiscal-and-physical strategy.
    virtual int GetSetorPadrao() = 0;
    // The sector's stock set to `quantidade` with its initial journal row.
    virtual void _InicializeEstoque(const QString& produto, const QString& empresa, double quantidade,
                                    const core::DateTime& data, int setor, int usuario) = 0;
    // A journalled movement of available (or, with `reservado`, reserved) stock.
    virtual void Movimentar(const QString& produto, const QString& empresa, const core::DateTime& data,
                            double quantidade, int setor, bool verificar, const core::Variant& cliente,
                            const core::Variant& numNota, const core::Variant& fornecedor,
                            const core::Variant& devolucaoId, const QString& observacao, int usuario, bool reservado,
                            int pedidoId) = 0;
    // A journalled adjustment of the available stock, always guarded.
    virtual void AjustarEstoque(const QString& produto, const QString& empresa, const core::DateTime& data,
                                double quantidade, int setor, const QString& observacao, int usuario) = 0;
    // `quantidade` (positive) moved from available to reserved for the order.
    virtual void _Reservar(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId,
                           bool verificar) = 0;
    // Every item of the order (or of a requisition: a negative id) reserved.
    virtual void ReservarPeloPedido(int pedidoId, bool verificar, bool limitarAoDisponivel) = 0;
    virtual void SetQuantContada(const QString& produto, const QString& empresa, int setor,
                                 const core::DateTime& dataContagem, double quantidade) = 0;
    virtual void TransferirEstoque(const QString& produto, const QString& empresa, int setorOrigem, int setorDestino,
                                   double quantidade, int usuario, const QString& observacao, bool reservado) = 0;
    // The product's totals made the sum of its sectors.
    virtual void RecalcularTotaisProduto(const QString& produto, const QString& empresa) = 0;

    // The codes of one document in `empresa`: until DescartarCodigos (or the next
    // PrepararCodigos), a strategy may answer EstoqueInicializado and the available stock of
    // one sector (GetEstoqueSetor) of one of them from one statement per block of codes; by
    // default each is asked alone.
    virtual void PrepararCodigos(const QString& empresa, const QStringList& codigos)
    {
        (void)empresa;
        (void)codigos;
    }
    virtual void DescartarCodigos() {}
};
using IEstoquePtr = std::shared_ptr<IEstoque>;

} // namespace commerce
