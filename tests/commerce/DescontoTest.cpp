// Percentage discounts and surcharges: the worked values of the two discount rules and the
// surcharge rule, the process-wide factories, and the choice of the discount rule by the
// company's rounding method, read again at every call.
#include <gtest/gtest.h>

#include <functional>

#include "CommerceFixture.h"
#include "commerce/Acrescimo.h"
#include "commerce/Desconto.h"
#include "core/Exceptions.h"
#include "tests/TestUtil.h"

namespace {

using commerce::Extended;
using testutil::MessageOf;
using testutil::S;

constexpr Extended kTol = 1e-9L;

struct Caso
{
    const char* nome;
    Extended quantidade;
    Extended preco;
    Extended percentual;
    Extended descPadrao, liqPadrao;
    Extended descABNT, liqABNT;
    Extended acrescimo, liqAcrescimo;
};

const Caso kCasos[] = {
    {"3 x 19,99 a 10%", 3, 19.99, 10, 5.99, 53.98, 6.00, 53.97, 5.99, 65.96},
    // 5.997: cut by the standard rule, rounded by the ABNT one.
    {"59,97 a 10%", 1, 59.97, 10, 5.99, 53.98, 6.00, 53.97, 5.99, 65.96},
    // Exact half cents: ABNT goes to the even cent.
    {"2,35 a 10%", 1, 2.35, 10, 0.23, 2.12, 0.24, 2.11, 0.23, 2.58},
    {"2,25 a 10%", 1, 2.25, 10, 0.22, 2.03, 0.22, 2.03, 0.22, 2.47},
    // 0 %: only the gross amount brought to cents (1.15 is stored as 1.1499...).
    {"1,15 a 0%", 1, 1.15, 0, 0, 1.15, 0, 1.15, 0, 1.15},
    {"3 x 19,99 a 0%", 3, 19.99, 0, 0, 59.97, 0, 59.97, 0, 59.97},
    // A gross amount beyond the cent: the standard rule cuts it, ABNT rounds it (1.0125
    // down; 1.015, a half after the odd cent, up to the even 1.02).
    {"0,75 x 1,35 a 0%", 0.75, 1.35, 0, 0, 1.01, 0, 1.01, 0, 1.01},
    {"0,5 x 2,03 a 0%", 0.5, 2.03, 0, 0, 1.01, 0, 1.02, 0, 1.01},
    {"3 x 19,99 a 100%", 3, 19.99, 100, 59.97, 0, 59.97, 0, 59.97, 119.94},
};

class RegrasTest : public ::testing::TestWithParam<Caso>
{
};

TEST_P(RegrasTest, ValoresCalculados)
{
    const Caso& c = GetParam();
    commerce::TDescontoPadrao padrao;
    commerce::TDescontoABNT abnt;
    commerce::TAcrescimoPadrao acrescimo;
    EXPECT_NEAR(padrao.ValorDesconto(c.quantidade, c.preco, c.percentual), c.descPadrao, kTol);
    EXPECT_NEAR(padrao.ValorLiquido(c.quantidade, c.preco, c.percentual), c.liqPadrao, kTol);
    EXPECT_NEAR(abnt.ValorDesconto(c.quantidade, c.preco, c.percentual), c.descABNT, kTol);
    EXPECT_NEAR(abnt.ValorLiquido(c.quantidade, c.preco, c.percentual), c.liqABNT, kTol);
    EXPECT_NEAR(acrescimo.ValorAcrescimo(c.quantidade, c.preco, c.percentual), c.acrescimo, kTol);
    EXPECT_NEAR(acrescimo.ValorLiquido(c.quantidade, c.preco, c.percentual), c.liqAcrescimo, kTol);
}

INSTANTIATE_TEST_SUITE_P(Valores, RegrasTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& info) { return std::to_string(info.index); });

// The standard net amount goes through the virtual discount: a rule that only changes the
// discount changes the net amount with it.
TEST(DescontoPadrao, LiquidoUsaODescontoDaRegra)
{
    struct DescontoFixo : commerce::TDescontoPadrao
    {
        Extended ValorDesconto(Extended, Extended, Extended) override { return 1; }
    } fixo;
    EXPECT_NEAR(fixo.ValorLiquido(3, 19.99, 10), 58.97, kTol);
}

// ---- factories -------------------------------------------------------------------------------

struct Fabrica
{
    const char* nome;
    std::function<const void*(int)> access;
    std::function<void()> release;
};

const Fabrica kFabricas[] = {
    {"desconto", [](int r) -> const void* { return commerce::TDescontoFactory::AccessInstance(r); },
     [] { commerce::TDescontoFactory::ReleaseInstance(); }},
    {"acrescimo", [](int r) -> const void* { return commerce::TAcrescimoFactory::AccessInstance(r); },
     [] { commerce::TAcrescimoFactory::ReleaseInstance(); }},
};

TEST(Fabricas, AccessInstancePedidos)
{
    for (const Fabrica& f : kFabricas) {
        SCOPED_TRACE(f.nome);
        f.release();
        EXPECT_EQ(f.access(0), nullptr);
        const void* criada = f.access(1);
        ASSERT_NE(criada, nullptr);
        EXPECT_EQ(f.access(1), criada); // one instance
        EXPECT_EQ(f.access(0), criada);
        f.release();
        EXPECT_EQ(f.access(0), nullptr);
        f.release(); // nothing to free
        EXPECT_EQ(S(MessageOf<core::Exception>([&] { f.access(3); })), "Illegal request 3 in AccessInstance");
        EXPECT_EQ(S(MessageOf<core::Exception>([&] { f.access(-1); })), "Illegal request -1 in AccessInstance");
        EXPECT_EQ(f.access(0), nullptr);
    }
    commerce::TDescontoFactory* desconto = commerce::TDescontoFactory::Instance();
    EXPECT_EQ(commerce::TDescontoFactory::AccessInstance(0), desconto);
    commerce::TAcrescimoFactory* acrescimo = commerce::TAcrescimoFactory::Instance();
    EXPECT_EQ(commerce::TAcrescimoFactory::AccessInstance(0), acrescimo);
    EXPECT_NE(dynamic_cast<commerce::TAcrescimoPadrao*>(acrescimo->CriarAcrescimo().get()), nullptr);
}

// Request 2 forgets the instance without freeing it; its destructor asks the same.
TEST(Fabricas, DestrutorEsqueceAInstancia)
{
    commerce::TDescontoFactory* instancia = commerce::TDescontoFactory::Instance();
    EXPECT_EQ(commerce::TDescontoFactory::AccessInstance(2), nullptr);
    EXPECT_EQ(commerce::TDescontoFactory::AccessInstance(0), nullptr);
    EXPECT_NE(commerce::TDescontoFactory::Instance(), nullptr); // a new one
    commerce::TDescontoFactory::ReleaseInstance();
    delete instancia;
    EXPECT_EQ(commerce::TDescontoFactory::AccessInstance(0), nullptr);
}

// ---- the company's rounding method ----------------------------------------------------------

class MetodoArredTest : public CommerceFixture
{
};

PDV_DB_BACKENDS(MetodoArredTest);

TEST_P(MetodoArredTest, CriarDescontoSegueOParametroACadaChamada)
{
    StartGlobal();
    AbrirEmpresa(QStringLiteral("METODO_ARRED"), QStringLiteral("'A'"));
    commerce::TDescontoFactory* fabrica = commerce::TDescontoFactory::Instance();

    struct Passo
    {
        const char* valor; // SQL literal
        bool abnt;
        Extended desconto, liquido; // 3 x 19.99 at 10 %
    };
    const Passo passos[] = {
        {"'A'", true, 6.00, 53.97},
        {"'P'", false, 5.99, 53.98},
        {"'a'", false, 5.99, 53.98}, // only "A" itself
        {"null", false, 5.99, 53.98},
        {"'A'", true, 6.00, 53.97},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.valor);
        ExecCommitted(QStringLiteral("update TABPARAM set METODO_ARRED = %1 where ACODEMPRESA = '01'").arg(p.valor));
        data::Config().Recarregar();
        const commerce::TDescontoPtr desconto = fabrica->CriarDesconto();
        EXPECT_EQ(dynamic_cast<commerce::TDescontoABNT*>(desconto.get()) != nullptr, p.abnt);
        EXPECT_EQ(dynamic_cast<commerce::TDescontoPadrao*>(desconto.get()) != nullptr, !p.abnt);
        EXPECT_NEAR(desconto->ValorDesconto(3, 19.99, 10), p.desconto, kTol);
        EXPECT_NEAR(desconto->ValorLiquido(3, 19.99, 10), p.liquido, kTol);
        EXPECT_EQ(commerce::TDescontoFactory::Instance(), fabrica);
    }
}

TEST_P(MetodoArredTest, SemParametrosAbertosEhOErroDoModulo)
{
    StartGlobal();
    EXPECT_THROW(commerce::TDescontoFactory::Instance()->CriarDesconto(), core::EOperacaoInvalida);
}

} // namespace
