/*
 * Declares the concrete stock strategy that fills in the virtual operations of TEstrategiaEstoque.
 * Callers use the public overrides, with stock addressed by product code, company code and, in
 * many calls, a sector number. The protected part serves strategies derived from this one: they
 * can reuse the shared reservation steps and change the check on the product totals through a
 * single virtual hook. The class adds no data members, so whatever state it works with comes from
 * the base or from the calls themselves.
 */
#pragma once
// The standard stock strategy: sector rows, product totals, reservations and journal.
#include "commerce/EstrategiaEstoque.h"

namespace commerce {

// The base's constructors are inherited as they are, so a member added here needs its own
// initialiser: no constructor of this class would set it. The overrides must keep the base's exact
// signatures, and a parameter changed on one side only stops the build.
class TEstrategiaEstoquePadrao : public TEstrategiaEstoque
{
public:
    using TEstrategiaEstoque::TEstrategiaEstoque;

    // Movements, reservations and blocked stock.
    int GetSetorPadrao() override;
    void BaixarPedido(int pedidoId, bool verificar, int usuario) override;
    void BaixarDisponivel(const QString& produto, const QString& empresa, double quantidade, int setor,
                          bool verificar) override;
    void BaixarReservado(const QString& produto, const QString& empresa, double quantidade, int setor,
                         int pedidoId) override;
    void CancelarReservasDoPedido(const QString& empresa, int pedidoId) override;
    // The note number and supplier travel as Variants, unlike the plain int of the user, so a
    // movement without them can be expressed as null instead of 0.
    void EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data,
                                double quantidade, const core::Variant& numNota, const core::Variant& fornecedor,
                                const QString& observacao, int usuario) override;
    void SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data,
                              double quantidade, const core::Variant& numNota, const core::Variant& fornecedor,
                              const QString& observacao, int usuario) override;
    void DisponibilizarEstoque(const QString& produto, const QString& empresa, double quantidade, int setor) override;
    // The last three arguments are int, bool and int, which convert into one another silently. A
    // call with them in the wrong order still compiles.
    void Movimentar(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade,
                    int setor, bool verificar, const core::Variant& cliente, const core::Variant& numNota,
                    const core::Variant& fornecedor, const core::Variant& devolucaoId, const QString& observacao,
                    int usuario, bool reservado, int pedidoId) override;
    void AjustarEstoque(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade,
                        int setor, const QString& observacao, int usuario) override;
    // Has the same parameters as ReservarNoSetor. A derived strategy can override this, settle the
    // sector its own way and pass the rest on to the shared steps.
    void _Reservar(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId,
                   bool verificar) override;
    void ReservarPeloPedido(int pedidoId, bool verificar, bool limitarAoDisponivel) override;
    // Origin comes before destination. Both are int, so swapping them compiles and reverses the
    // transfer.
    void TransferirEstoque(const QString& produto, const QString& empresa, int setorOrigem, int setorDestino,
                           double quantidade, int usuario, const QString& observacao, bool reservado) override;

protected:
    // The steps of _Reservar that every strategy shares, on the sector given (errors not
    // wrapped).
    void ReservarNoSetor(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId,
                         bool verificar);
    // Whether a reservation's guard also applies to the product totals (false where
    // movements do not keep them).
    virtual bool VerificarTotaisAoReservar() const { return true; }
    // The order's reservation row lowered with the reserved stock (an order id above 0).
    void BaixarReservaDoPedido(const QString& produto, const QString& empresa, double quantidade, int pedidoId);
    // The error of a sector row without enough blocked stock to make available.
    static core::Exception SemBloqueadoNoSetor(const QString& produto, int setor);

public:
    // Initialisation, counts and queries.
    void AlterarSaldoInicial(const QString& produto, const QString& empresa, double saldoInicial,
                             bool verificarProduto, int setor) override;
    void AlterarEstoqueAtual(const QString& produto, const QString& empresa, double estoqueAtual, int setor) override;
    void CancelarBalanco(const QString& empresa) override;
    void EncerrarBalanco(const QString& empresa, int usuario) override;
    bool EstoqueInicializado(const QString& produto, const QString& empresa, const core::Variant& setor) override;
    // Takes the sectors as a Variant, so the argument isn't tied to the single int that
    // AlterarEstoqueAtual requires.
    double GetEstoqueSetor(const QString& produto, const QString& empresa, const core::Variant& setores,
                           int tipo) override;
    double GetEstoqueDoDiaNoSetor(const QString& produto, const QString& empresa, const core::Variant& setor,
                                  const core::DateTime& data) override;
    double GetEstoqueDisponivel(const QString& produto, const QString& empresa) override;
    double GetEstoqueReservado(const QString& produto, const QString& empresa) override;
    void _InicializeEstoque(const QString& produto, const QString& empresa, double quantidade,
                            const core::DateTime& data, int setor, int usuario) override;
    void SetQuantContada(const QString& produto, const QString& empresa, int setor, const core::DateTime& dataContagem,
                         double quantidade) override;
    void RecalcularTotaisProduto(const QString& produto, const QString& empresa) override;

protected:
    // Callers outside the hierarchy can't reach this step; for the product totals they have
    // RecalcularTotaisProduto.
    void AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                int tipo) override;
    void AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                   int pedidoId) override;
};

} // namespace commerce
