#pragma once
// The strategy of companies that issue picking lists: each fiscal sector s (below 1000)
// has a physical twin s + 1000 that mirrors its movements; the product totals are the sum
// of the physical sectors. Sectors 2 and 3 are never mirrored by movements.
#include "commerce/EstrategiaEstoquePadrao.h"

namespace commerce {

// The first physical sector; a fiscal sector's twin is the sector plus this.
constexpr int kSetorFisico = 1000;

class TEstrategiaEstoqueFiscalEFisico : public TEstrategiaEstoquePadrao
{
public:
    using TEstrategiaEstoquePadrao::TEstrategiaEstoquePadrao;

    // Movements, reservations and blocked stock.
    int GetSetorPadrao() override;
    void BaixarReservado(const QString& produto, const QString& empresa, double quantidade, int setor,
                         int pedidoId) override;
    void EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data,
                                double quantidade, const core::Variant& numNota, const core::Variant& fornecedor,
                                const QString& observacao, int usuario) override;
    void SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data,
                              double quantidade, const core::Variant& numNota, const core::Variant& fornecedor,
                              const QString& observacao, int usuario) override;
    void DisponibilizarEstoque(const QString& produto, const QString& empresa, double quantidade, int setor) override;
    void Movimentar(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade,
                    int setor, bool verificar, const core::Variant& cliente, const core::Variant& numNota,
                    const core::Variant& fornecedor, const core::Variant& devolucaoId, const QString& observacao,
                    int usuario, bool reservado, int pedidoId) override;
    void _Reservar(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId,
                   bool verificar) override;

    // Initialisation and queries.
    void InicializarSeNecessario(const QString& produto, const QString& empresa, int setor, const core::DateTime& data,
                                 double quantidade, int usuario) override;
    double GetEstoqueDisponivel(const QString& produto, const QString& empresa) override;
    double GetEstoqueReservado(const QString& produto, const QString& empresa) override;
    void _InicializeEstoque(const QString& produto, const QString& empresa, double quantidade,
                            const core::DateTime& data, int setor, int usuario) override;
    void RecalcularTotaisProduto(const QString& produto, const QString& empresa) override;

protected:
    void AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                int tipo) override;
    void AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                   int pedidoId) override;
};

} // namespace commerce
