// The stock answers of a document's prepared codes, each block of codes read with one
// statement, on a real database (embedded, and through the server), for the three
// strategies: every answer equals the one-code statement's, and the statements run are
// those of the blocks plus the codes still asked alone.
#include <gtest/gtest.h>
#include <vector>

#include "MovimentosEstoqueFixture.h"
#include "commerce/Estoque.h"
#include "platform/ContadoresSql.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using testutil::S;

const QString k01 = QStringLiteral("01");

uint64_t Execucoes()
{
    return platform::ContadoresSql().Agora().execucoes;
}

class EstoquePreparadoTest : public MovimentosEstoqueFixture
{
protected:
    // A product of the company with only its register row, or with the rows of sector 1 and
    // its physical twin (nestoqatual as given) and no initial journal row.
    static void SemInicial(const QString& produto, const QString& estoque = QString())
    {
        for (const int setor : {1, 1001})
            if (!estoque.isNull())
                Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual) "
                                    "values ('%1', '01', %2, %3)")
                         .arg(produto)
                         .arg(setor)
                         .arg(estoque));
        Exec(QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao, tipoproduto) values "
                            "(gen_id(produtos_idgen, 1), '%1', '01', 'PRODUTO %1', '1')")
                 .arg(produto));
        Confirmar();
    }

    void Cadastro()
    {
        Produto(QStringLiteral("A1"), {{1, 3}, {2, 5}, {1001, 3}});
        Produto(QStringLiteral("A1"), {{1, 9}}, QStringLiteral("02"));
        SemInicial(QStringLiteral("A2"), QStringLiteral("7"));
        SemInicial(QStringLiteral("A3"));
        Produto(QStringLiteral("A4"), {{1, 0}});
        Exec(QStringLiteral("update produtos_estoque set nestoqatual = null where acodproduto = 'A4'"));
        Produto(QStringLiteral("A5 "), {{1, 6}}); // stored with a trailing blank
        Produto(QStringLiteral("Z9"), {{1, 4}});
        SemInicial(QStringLiteral("A6"), QStringLiteral("2")); // moved, never initialised
        Exec(QStringLiteral("insert into movestoq (dimplantacao, acodempresa, acodproduto, nqtdemov, atipomov, "
                            "setor_id) values ('2025-03-01', '01', 'A6', -1, 'S', 1)"));
        Confirmar();
    }
};

PDV_DB_BACKENDS(EstoquePreparadoTest);

TEST_P(EstoquePreparadoTest, EachAnswerIsTheOneCodeStatementsWithOneStatementPerBlockAndSector)
{
    Cadastro();
    struct Caso
    {
        const char* produto;
        const char* empresa;
        int setor;
        int comandosEstoque;     // statements of the sector's available stock
        int comandosInicializado; // statements of the initialised check
    };
    const std::vector<Caso> casos = {
        {"A1", "01", 1, 1, 1},  // each sector's first code reads the block
        {"A1", "01", 2, 1, 1},
        {"A1", "01", 3, 1, 2},  // no row in the sector: 0; not initialised: asked alone
        {"A1", "02", 1, 1, 1},  // another company: asked alone
        {"A2", "01", 1, 0, 1},  // a row without its initial movement
        {"A3", "01", 1, 0, 1},  // no stock row at all
        {"A4", "01", 1, 0, 0},  // Null stock
        {"A5 ", "01", 1, 0, 0}, // the stored code with its trailing blank
        {"A6", "01", 1, 0, 1},  // movements but no initial one
        {"Z9", "01", 1, 1, 1},  // not prepared
        {"A1", "01", 1, 0, 0},
    };
    for (const TEstrategia e : {TEstrategia::Padrao, TEstrategia::ExcetoProdutos, TEstrategia::FiscalEFisico}) {
        SCOPED_TRACE(NomeEstrategia(e));
        const commerce::IEstoquePtr alone = Criar(e);
        const commerce::IEstoquePtr estoque = Criar(e);
        estoque->PrepararCodigos(k01, {QStringLiteral("A1"), QStringLiteral(" A2"), QStringLiteral("A3"),
                                       QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A6"),
                                       QStringLiteral("A1")});
        for (const Caso& caso : casos) {
            SCOPED_TRACE(::testing::Message() << caso.produto << "/" << caso.empresa << "/" << caso.setor);
            const QString produto = QLatin1String(caso.produto);
            const QString empresa = QLatin1String(caso.empresa);
            const Variant setor(caso.setor);
            const double esperado = alone->GetEstoqueSetor(produto, empresa, setor, commerce::teAtual);
            const bool inicializado = alone->EstoqueInicializado(produto, empresa, setor);

            uint64_t antes = Execucoes();
            EXPECT_EQ(estoque->GetEstoqueSetor(produto, empresa, setor, commerce::teAtual), esperado);
            EXPECT_EQ(Execucoes() - antes, static_cast<uint64_t>(caso.comandosEstoque));
            antes = Execucoes();
            EXPECT_EQ(estoque->EstoqueInicializado(produto, empresa, setor), inicializado);
            EXPECT_EQ(Execucoes() - antes, static_cast<uint64_t>(caso.comandosInicializado));
        }
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A1"), k01, Variant(1), commerce::teAtual), 3);

        // Other kinds, every sector and a list of sectors keep their own statement.
        uint64_t antes = Execucoes();
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A1"), k01, Variant(1), commerce::teInicial), 3);
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A1"), k01, Variant::null(), commerce::teAtual), 11);
        EXPECT_TRUE(estoque->EstoqueInicializado(QStringLiteral("A1"), k01, Variant::null()));
        EXPECT_EQ(Execucoes() - antes, 3u);

        // A movement through the strategy: the moved product's stock is asked alone, the others'
        // and the initialised sectors stay known.
        estoque->Movimentar(QStringLiteral("A1"), k01, core::DateTime::now(), -2, 1, true, Variant::null(),
                            Variant::null(), Variant::null(), Variant::null(), QStringLiteral("VENDA"), 1, false, 0);
        antes = Execucoes();
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A1"), k01, Variant(1), commerce::teAtual), 1);
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A1"), k01, Variant(2), commerce::teAtual), 5);
        EXPECT_TRUE(estoque->EstoqueInicializado(QStringLiteral("A1"), k01, Variant(1)));
        EXPECT_EQ(Execucoes() - antes, 2u);
        antes = Execucoes();
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A2"), k01, Variant(1), commerce::teAtual), 7);
        EXPECT_EQ(Execucoes() - antes, 0u);

        // A statement naming no product (an order's) may change any: the blocks are read again.
        estoque->CancelarReservasDoPedido(k01, 77);
        antes = Execucoes();
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A2"), k01, Variant(1), commerce::teAtual), 7);
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A3"), k01, Variant(1), commerce::teAtual), 0);
        EXPECT_EQ(Execucoes() - antes, 1u);

        // Initialised by the strategy itself (with its twin in the fiscal-and-physical one):
        // known without asking.
        estoque->InicializarSeNecessario(QStringLiteral("A2"), k01, 1, core::DateTime::now(), 0, 1);
        antes = Execucoes();
        EXPECT_TRUE(estoque->EstoqueInicializado(QStringLiteral("A2"), k01, Variant(1)));
        EXPECT_EQ(Execucoes() - antes, 0u);
        EXPECT_EQ(Contar(QStringLiteral("movestoq where acodproduto = 'A2' and atipomov = 'I' and setor_id = 1")), 1);

        // Dropped: each code asked alone again.
        estoque->DescartarCodigos();
        antes = Execucoes();
        EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("A1"), k01, Variant(1), commerce::teAtual), 1);
        EXPECT_TRUE(estoque->EstoqueInicializado(QStringLiteral("A1"), k01, Variant(1)));
        EXPECT_EQ(Execucoes() - antes, 2u);
        Desfazer();
    }
}

// More codes than one block: one statement per block and sector, the codes either side of the
// boundary answered; a block holding a code no parameter can carry is asked code by code.
TEST_P(EstoquePreparadoTest, MoreThanOneBlockAndACodeTooLongForTheColumn)
{
    const int quantos = 102;
    QStringList codigos;
    for (int i = 1; i <= quantos; ++i) {
        codigos << QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        Produto(codigos.back(), {{1, static_cast<double>(i)}});
    }
    const commerce::IEstoquePtr estoque = Criar(TEstrategia::ExcetoProdutos);
    estoque->PrepararCodigos(k01, codigos);
    const uint64_t antes = Execucoes();
    for (int i = 1; i <= quantos; ++i) {
        const QString& codigo = codigos[i - 1];
        EXPECT_EQ(estoque->GetEstoqueSetor(codigo, k01, Variant(1), commerce::teAtual), i) << S(codigo);
        EXPECT_TRUE(estoque->EstoqueInicializado(codigo, k01, Variant(1))) << S(codigo);
    }
    EXPECT_EQ(Execucoes() - antes, 4u);

    estoque->PrepararCodigos(k01, {QStringLiteral("B001"), QString(40, u'9'), QStringLiteral("B002")});
    uint64_t depois = Execucoes();
    EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("B001"), k01, Variant(1), commerce::teAtual), 1);
    EXPECT_EQ(estoque->GetEstoqueSetor(QStringLiteral("B002"), k01, Variant(1), commerce::teAtual), 2);
    EXPECT_TRUE(estoque->EstoqueInicializado(QStringLiteral("B002"), k01, Variant(1)));
    EXPECT_EQ(Execucoes() - depois, 3u) << "the block refused before it runs, then each alone";
}

} // namespace
