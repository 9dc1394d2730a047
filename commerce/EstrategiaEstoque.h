#pragma once
// The base of the stock strategies: the database and transaction every statement runs on,
// and the building blocks all strategies share (a guarded change of a stock column on the
// product totals or on one sector row, a journal row). The guard against negative stock
// is a condition of the UPDATE itself, so two stations taking the last unit cannot both
// succeed: the one whose update meets no row fails.
#include <functional>
#include <memory>
#include <optional>

#include "commerce/Estoque.h"

namespace platform {
class TIBDatabase;
class TIBSQL;
class TIBTransaction;
} // namespace platform

namespace commerce {

// Enter/leave tracing of an operation in the log, for the scope of the object. The text is
// built only when the log traces calls: the stock's writes run once per item of a sale.
class TRastreio
{
public:
    template <typename Texto>
    explicit TRastreio(Texto&& texto) : m_ativo(Ativo())
    {
        if (m_ativo)
            Entrar(texto());
    }
    ~TRastreio();
    TRastreio(const TRastreio&) = delete;
    TRastreio& operator=(const TRastreio&) = delete;

private:
    static bool Ativo();
    static void Entrar(const QString& texto);
    bool m_ativo;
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

    // The prepared codes' answers, each block read once in the strategy's transaction when
    // one of its codes is first asked about. After a statement of the strategy that may have
    // changed stock (Executar), the sector's stock of the product it names is asked alone, and
    // a statement naming none has every block read again; an initialised sector stays so (no
    // statement removes an initial row), and one this strategy initialises is known at once.
    // A stage that is rolled back drops the codes with its scope (TPreparacaoCodigos), so
    // nothing it wrote is kept.
    void PrepararCodigos(const QString& empresa, const QStringList& codigos) override;
    void DescartarCodigos() override;

protected:
    // The sector's available stock (no row: 0) of a prepared code of the company; nullopt
    // for any other code, which the caller asks alone.
    std::optional<double> EstoquePreparado(const QString& produto, const QString& empresa, int setor);
    // True when the prepared code's block (or this strategy's own initial row) shows the
    // sector initialised; false tells nothing, and the caller asks alone: the statement
    // that decides to initialise a sector always sees the rows committed by then.
    bool InicializadoPreparado(const QString& produto, const QString& empresa, int setor);

    // Hooks of the product totals.
    virtual void AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                        int tipo) = 0;
    virtual void AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade,
                                           int setor, int pedidoId) = 0;

    // The rows a statement changed, asked of the server only when read: through a server the
    // question is a round trip of its own, and most movements never ask it.
    class TLinhasAfetadas
    {
    public:
        explicit TLinhasAfetadas(const platform::TIBSQL& sql) : m_sql(&sql) {}
        operator int() const; // read as the count, where it is read

    private:
        const platform::TIBSQL* m_sql;
    };

    // Runs the statement in the strategy's transaction (started when not active), again
    // when its wait for another station's row ended with that station's commit
    // (data::Esperando); the rows it changed.
    TLinhasAfetadas Executar(platform::TIBSQL& sql);
    // The same for a statement that changes no stock: the prepared codes' answers stay.
    TLinhasAfetadas Consultar(platform::TIBSQL& sql);
    // A write of stock as Executar runs it, queued instead while a batch is open on the
    // transaction (platform/LoteEscrita.h); `semLinhas` raises when it changed no row.
    void Escrever(platform::TIBSQL& sql, const std::function<void()>& semLinhas = {});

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
    // Notes what a statement that may change stock changes, for the prepared codes.
    void Alterando(platform::TIBSQL& sql);
    // Reads a block of codes of one sector (`consulta` with its conditions on :acodempresa and
    // :setor_id; the block's codes are added) and hands each row to `linha`; false when a code
    // of the block cannot be bound (the block's codes are asked alone from then on).
    template <typename F>
    bool LerBloco(int bloco, int setor, const QString& consulta, F&& linha);

    platform::TIBDatabase* m_database;
    platform::TIBTransaction* m_transaction;
    struct TPreparados;
    std::unique_ptr<TPreparados> m_preparados;
};

} // namespace commerce
