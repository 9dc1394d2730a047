/*
 * Seeds stock data and reads it back over the one default transaction that the strategies built
 * here also write in, so a test sees their changes before any commit. SetUp brings the connection
 * up, Criar builds a strategy on it, and Exec, Valor and Diario start the transaction when none is
 * active. Confirmar and Desfazer close a unit of work but leave the transaction usable. Produto
 * commits what it seeds, while Pedido and Item do not, so a test that means to roll back to its
 * seeded orders has to call Confirmar first.
 */
#pragma once
// The stock strategies on a real database (embedded, and through the server named by
// PDV_TEST_DB_SERVER): the global connection as start-up makes it, the strategies on its
// default transaction (the station's lines, with the lock time-out), and helpers that seed
// products, sectors, journal rows and orders and read back what the strategy's own
// transaction sees.
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

#include "../data/DataLayerFixture.h"
#include "commerce/EstoqueFactory.h"
#include "core/VarConst.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

// Each value stands for one combination of the flags that Criar passes to the factory; a new value
// needs its own case there, or it falls into the default and becomes the fiscal-and-physical
// strategy.
enum class TEstrategia { Padrao, ExcetoProdutos, FiscalEFisico };

inline const char* NomeEstrategia(TEstrategia e)
{
    switch (e) {
    case TEstrategia::Padrao:
        return "padrao";
    case TEstrategia::ExcetoProdutos:
        return "exceto produtos";
    default:
        return "fiscal e fisico";
    }
}

// A journal row as read back.
struct TMov
{
    int setor = 0;
    QString tipo;
    double quantidade = 0;
    QString observacao;
    QString ajuste;
    int usuario = 0;
    // Kept as variants so that a test can tell a null column from a stored 0 or an empty text.
    core::Variant cliente, fornecedor, nota, devolucao;
    core::DateTime data;
};

class MovimentosEstoqueFixture : public DataLayerFixture
{
protected:
    // The base fixture is set up first and the global connection comes last; TearDown finalizes
    // the constants before handing over to the base, the reverse order.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
    }

    void TearDown() override
    {
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Asked of the global connection on each call, so no pointer is held from one test's
    // connection to the next.
    static platform::TIBDatabase* Db() { return data::Connection().GetDatabase(); }
    static platform::TIBTransaction* Tr() { return data::Connection().GetDefaultTransaction(); }

    // The default arguments are evaluated at each call, so they give the connection of the running
    // test. The second flag separates the strategy that leaves the product totals alone, and the
    // third turns on the fiscal-and-physical sectors.
    static commerce::IEstoquePtr Criar(TEstrategia estrategia, platform::TIBDatabase* db = Db(),
                                       platform::TIBTransaction* tr = Tr())
    {
        switch (estrategia) {
        case TEstrategia::Padrao:
            return commerce::TEstoqueFactory::CriarEstrategia(db, tr, true, true, false);
        case TEstrategia::ExcetoProdutos:
            return commerce::TEstoqueFactory::CriarEstrategia(db, tr, true, false, false);
        default:
            return commerce::TEstoqueFactory::CriarEstrategia(db, tr, true, true, true);
        }
    }

    // Can be called repeatedly: a transaction that is already active is kept, together with its
    // uncommitted changes.
    static void Iniciar()
    {
        if (!Tr()->InTransaction())
            Tr()->StartTransaction();
    }

    // In the strategies' transaction.
    static void Exec(const QString& sql)
    {
        Iniciar();
        platform::TIBSQL q(Db(), Tr());
        q.SetSQL(sql);
        q.ExecQuery();
    }

    // The retaining forms end the unit of work without closing the transaction context, so the
    // strategy and the helpers can go on using the same transaction object.
    static void Confirmar() { Tr()->CommitRetaining(); }
    static void Desfazer() { Tr()->RollbackRetaining(); }

    // The first column of the first row (Null when none), as the strategies' transaction
    // sees it.
    static core::Variant Valor(const QString& select)
    {
        Iniciar();
        platform::TIBSQL q(Db(), Tr());
        q.SetSQL(select);
        q.ExecQuery();
        return q.Eof() ? core::Variant::null() : q.Field(0);
    }

    // The column name goes into the SQL as text, so the same helper reads nestoqatual,
    // nestoqreserv or nestoqbloq. The sector number fills %4 after the three texts have taken %1
    // to %3.
    static double Setor(const QString& produto, int setor, const char* coluna = "nestoqatual",
                        const QString& empresa = QStringLiteral("01"))
    {
        return Valor(QStringLiteral("select %1 from produtos_estoque where acodproduto = '%2' and acodempresa = '%3' "
                                    "and setor_id = %4")
                         .arg(QLatin1String(coluna), produto, empresa)
                         .arg(setor))
            .toDouble();
    }

    static double Total(const QString& produto, const char* coluna = "nestoqatual",
                        const QString& empresa = QStringLiteral("01"))
    {
        return Valor(QStringLiteral("select %1 from produtos where acodproduto = '%2' and acodempresa = '%3'")
                         .arg(QLatin1String(coluna), produto, empresa))
            .toDouble();
    }

    // The order's reservation of the product; none when there is no row.
    static std::optional<double> Reserva(int pedido, const QString& produto,
                                         const QString& empresa = QStringLiteral("01"))
    {
        // The order id fills %1 first; the two-text arg call then takes the lowest markers left,
        // %2 and %3.
        const core::Variant v = Valor(QStringLiteral("select quant from estoq_reserv where pedido_id = %1 and "
                                                     "acodproduto = '%2' and acodempresa = '%3'")
                                          .arg(pedido)
                                          .arg(produto, empresa));
        // A missing row must not look like a reservation of 0, hence the optional; a row whose
        // quantity is null also reads as none.
        if (v.isNull())
            return std::nullopt;
        return v.toDouble();
    }

    // Takes the text after "from": a table alone, or a table with its condition, such as
    // "estoq_reserv where pedido_id = 30".
    static int Contar(const QString& fromAndWhere)
    {
        return Valor(QStringLiteral("select count(*) from ") + fromAndWhere).toInt();
    }

    // The journal of the product in order, initial rows left out.
    static std::vector<TMov> Diario(const QString& produto, const QString& empresa = QStringLiteral("01"))
    {
        Iniciar();
        platform::TIBSQL q(Db(), Tr());
        // Ordering by icontador gives the rows in the order of their journal numbers, which the
        // tests rely on when they index the result.
        q.SetSQL(QStringLiteral("select setor_id, atipomov, nqtdemov, aobservacao, ajuste, acodusuario, acodcliente, "
                                "acodfornecedor, anumnota, devolucao_id, dimplantacao, estoqueatual from movestoq "
                                "where acodproduto = :p and acodempresa = :e and atipomov <> 'I' order by icontador"));
        q.ParamByName(QStringLiteral("p")).SetAsString(produto);
        q.ParamByName(QStringLiteral("e")).SetAsString(empresa);
        q.ExecQuery();
        std::vector<TMov> rows;
        for (; !q.Eof(); q.Next()) {
            TMov m;
            m.setor = q.Field(0).toInt();
            m.tipo = q.Field(1).toString();
            m.quantidade = q.Field(2).toDouble();
            m.observacao = q.Field(3).toString();
            m.ajuste = q.Field(4).toString();
            m.usuario = q.Field(5).toInt();
            m.cliente = q.Field(6);
            m.fornecedor = q.Field(7);
            m.nota = q.Field(8);
            m.devolucao = q.Field(9);
            m.data = q.Field(10).toDateTime();
            // The estoqueatual column is not copied into TMov; instead each read of the journal
            // checks that it is 0. The check is not fatal, so the remaining rows are still
            // collected.
            EXPECT_EQ(q.Field(11).toDouble(), 0.0);
            rows.push_back(m);
        }
        return rows;
    }

    // One entry per journal row, repeats included, so the result shows the order of the writes as
    // well as the sectors.
    static std::vector<int> SetoresDoDiario(const QString& produto)
    {
        std::vector<int> setores;
        for (const TMov& m : Diario(produto))
            setores.push_back(m.setor);
        return setores;
    }

    // A product of the company with one row per sector (available stock as given), its
    // "I" journal row per sector and its totals the sums; committed.
    static void Produto(const QString& produto, const std::vector<std::pair<int, double>>& setores,
                        const QString& empresa = QStringLiteral("01"), const QString& tipo = QStringLiteral("1"))
    {
        double total = 0;
        for (const auto& [setor, quant] : setores) {
            // %4 appears twice, so the current and the initial stock start equal.
            Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual, "
                                "nestoqinicial, dencerramento) values ('%1', '%2', %3, %4, %4, '2024-03-01')")
                     .arg(produto, empresa)
                     .arg(setor)
                     .arg(quant));
            Exec(QStringLiteral("insert into movestoq (dimplantacao, acodempresa, acodproduto, nqtdemov, aobservacao, "
                                "acodusuario, atipomov, setor_id) values ('2024-03-01', '%1', '%2', %3, "
                                "'Estoque Inicial', 1, 'I', %4)")
                     .arg(empresa, produto)
                     .arg(quant)
                     .arg(setor));
            total += quant;
        }
        // Written after the loop because it needs the sum: sectors {1, 10} and {2, 4} give a
        // product total of 14.
        Exec(QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao, tipoproduto, nestoqatual, "
                            "nestoqinicial) values (gen_id(produtos_idgen, 1), '%1', '%2', 'PRODUTO %1', '%3', %4, %4)")
                 .arg(produto, empresa, tipo)
                 .arg(total));
        // Makes the product survive a later Desfazer. It also commits whatever the test had
        // pending before this call.
        Confirmar();
    }

    // The defaults make an open order that has not been invoiced, at station 3. The parameters
    // take status before faturado, while the insert lists lfaturado first, so the last arg call
    // swaps them.
    static void Pedido(int id, int numero, int estacao = 3, const char* status = "A", const char* faturado = "F",
                       const QString& empresa = QStringLiteral("01"))
    {
        Exec(QStringLiteral("insert into pedidos (id, numero, acodempresa, estacao_id, lfaturado, status) values "
                            "(%1, %2, '%3', %4, '%5', '%6')")
                 .arg(id)
                 .arg(numero)
                 .arg(empresa)
                 .arg(estacao)
                 .arg(QLatin1String(faturado), QLatin1String(status)));
    }

    // The product_id column takes the product code. Status "E" is the one that ReservarPeloPedido
    // treats as open.
    static void Item(int pedido, const QString& produto, double qtde, const char* status = "E")
    {
        Exec(QStringLiteral("insert into itemspedido (pedido_id, produto_id, qtde, status) values (%1, '%2', %3, '%4')")
                 .arg(pedido)
                 .arg(produto)
                 .arg(qtde)
                 .arg(QLatin1String(status)));
    }

    // Journal balance of the sector: the latest initial row plus the later movements.
    static double SaldoDoDiario(const QString& produto, int setor, const QString& empresa = QStringLiteral("01"))
    {
        // Appended after the other arg calls have run, so its text is not searched for markers
        // again.
        const QString chave = QStringLiteral("acodproduto = '%1' and acodempresa = '%2' and setor_id = %3")
                                  .arg(produto, empresa)
                                  .arg(setor);
        const int inicial =
            Valor(QStringLiteral("select max(icontador) from movestoq where atipomov = 'I' and ") + chave).toInt();
        // The initial row counts as a movement: 10 initial, then 5, -2 and 0, gives 13, which
        // should match the sector's available stock.
        return Valor(QStringLiteral("select sum(nqtdemov) from movestoq where icontador >= %1 and ").arg(inicial) +
                     chave)
            .toDouble();
    }
};

// Quantities are doubles, so they are compared within a small margin; being a macro, it reports a
// failure at the line of the test that used it.
#define EXPECT_QTD(a, b) EXPECT_NEAR((a), (b), 1e-9)
