#pragma once
// The base of the stock strategies: the database and transaction every statement runs on,
// and the building blocks all strategies share (a guarded change of a stock column on the
// product totals or on one sector row, a journal row). The guard against negative stock
// is a condition of the UPDATE itself, so two stations taking the last unit cannot both
// succeed: the one whose update meets no row fails.
#include "commerce/Estoque.h"

namespace platform {
class TIBDatabase;
class TIBSQL;
class TIBTransaction;
} // namespace platform

namespace commerce {

// Enter/leave tracing of an operation in the log, for the scope of the object.
class TRastreio
{
public:
    explicit TRastreio(const QString& texto);
    ~TRastreio();
    TRastreio(const TRastreio&) = delete;
    TRastreio& operator=(const TRastreio&) = delete;
};

// The column of a stock kind (any other number: nestoqatual).
QString ColunaEstoque(int tipo);

// Journal movement types of MOVESTOQ.atipomov.
inline const QString kMovInicial = QStringLiteral("I");
inline const QString kMovEntrada = QStringLiteral("E");
inline const QString kMovSaida = QStringLiteral("S");

class TEstrategiaEstoque : public IEstoque
{
public:
    // Both must outlive the strategy.
    TEstrategiaEstoque(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TEstrategiaEstoque() override;
    TEstrategiaEstoque(const TEstrategiaEstoque&) = delete;
    TEstrategiaEstoque& operator=(const TEstrategiaEstoque&) = delete;

    platform::TIBDatabase* Database() const { return m_database; }
    platform::TIBTransaction* Transaction() const { return m_transaction; }

    void InicializarSeNecessario(const QString& produto, const QString& empresa, int setor, const core::DateTime& data,
                                 double quantidade, int usuario) override;

protected:
    // Hooks of the product totals.
    virtual void AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                        int tipo) = 0;
    virtual void AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade,
                                           int setor, int pedidoId) = 0;

    // Runs the statement in the strategy's transaction (started when not active), again
    // when its wait for another station's row ended with that station's commit
    // (data::Esperando); the rows it changed.
    int Executar(platform::TIBSQL& sql);

    // Product form: adds `quantidade` to the kind's column of PRODUTOS; with `verificar` and a negative
    // quantity only while the column stays at or above zero.
    void _BaixaEstoqueProdutosEstoque(const QString& produto, const QString& empresa, double quantidade, int tipo,
                               bool verificar);
    // Sector form: the same on the sector's PRODUTOS_ESTOQUE row.
    void _BaixaEstoqueProdutosEstoque(const QString& produto, const QString& empresa, double quantidade, int setor,
                                      int tipo, bool verificar);
    // One MOVESTOQ row.
    void _InsereMovEstoque(const QString& produto, const QString& empresa, int setor, const core::DateTime& data,
                           const QString& tipoMov, double quantidade, const core::Variant& cliente,
                           const core::Variant& numNota, const core::Variant& fornecedor,
                           const core::Variant& devolucaoId, const QString& observacao, int usuario, bool ajuste);

private:
    platform::TIBDatabase* m_database;
    platform::TIBTransaction* m_transaction;
};

} // namespace commerce
