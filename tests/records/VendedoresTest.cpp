// Sellers, mechanics and delivery people on real databases: the list filters, the lookups
// within the current company, a new seller's money account made once even when the first
// save fails, the stored password, the delivery people's checks.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "commerce/Entregadores.h"
#include "commerce/Mecanicos.h"
#include "commerce/Vendedores.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "data/Usuarios.h"
#include "records/Servicos.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TEntregadores;
using commerce::TMecanicos;
using commerce::TVendedores;
using core::Variant;
using testutil::S;

// The records here save through the default connection rather than a session of the test. After a
// Save, a test calls Confirmar before it looks at the committed rows.
class VendedoresTest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        records::RegistrarServicos();
    }

    void TearDown() override
    {
        records::RemoverServicos();
        RecordsFixture::TearDown();
    }

    // CommitRetaining commits but keeps the transaction going, so the record object can still be
    // used afterwards.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
};

PDV_DB_BACKENDS(VendedoresTest);

// A plain TEST, not one per database: the filter is built as text by a static function and needs
// no fixture.
TEST(VendedoresFiltro, FlagsDaListagem)
{
    // The flags add up: 1 takes type 'V', 2 takes type 'C' and 4 leaves out the inactive. So 3 is
    // both types and 7 is both types, active only. Although -1 has every bit set, it means no
    // filter, the same as 0.
    const std::vector<std::pair<int, std::string>> casos = {
        {1, "ATIPO_VENDEDOR IN ('V')"},
        {3, "ATIPO_VENDEDOR IN ('V', 'C')"},
        {7, "ATIPO_VENDEDOR IN ('V', 'C')AND INATIVO = 'F'"},
        {4, "INATIVO = 'F'"},
        {0, ""},
        {-1, ""},
    };
    for (const auto& [flags, esperado] : casos)
        EXPECT_EQ(S(TVendedores::FiltroAbrirTodos(flags)), esperado) << flags;
}

TEST_P(VendedoresTest, AbrirTodosFiltraAEmpresaEOsTipos)
{
    // The second company is there for DORA, who must stay out of every result while "01" is the
    // current one.
    ExecCommitted("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')");
    ExecCommitted("insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, INATIVO, ACODEMPRESA) values "
                  "(1, 'ANA', 'V', 'F', '01')");
    ExecCommitted("insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, INATIVO, ACODEMPRESA) values "
                  "(2, 'BETO', 'C', 'F', '01')");
    ExecCommitted("insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, INATIVO, ACODEMPRESA) values "
                  "(3, 'CAIO', 'V', 'T', '01')");
    ExecCommitted("insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, INATIVO, ACODEMPRESA) values "
                  "(4, 'DORA', 'V', 'F', '02')");
    TVendedores vendedores;
    // Worked through the rows: 7 gives ANA and BETO, 1 gives ANA and the inactive CAIO, 2 gives
    // BETO, and 4 gives ANA and BETO. Without a filter (0 or -1) the three sellers of company "01"
    // come back, still without DORA.
    const std::vector<std::pair<int, int>> casos = {{7, 2}, {1, 2}, {2, 1}, {4, 2}, {0, 3}, {-1, 3}};
    for (const auto& [flags, quantos] : casos) {
        ASSERT_TRUE(vendedores.AbrirTodos("ANOME", flags));
        EXPECT_EQ(vendedores.FetchAllCount(), quantos) << flags;
    }
    ASSERT_TRUE(vendedores.AbrirTodos("ANOME", 7));
    EXPECT_TRUE(vendedores.GetSQL().Text().contains("ATIPO_VENDEDOR IN ('V', 'C')AND INATIVO = 'F'"));
    // Another company's seller is neither found nor counted.
    EXPECT_TRUE(vendedores.Localizar(1));
    EXPECT_FALSE(vendedores.Localizar(4));
    // A null code is simply not found; it does not raise.
    EXPECT_FALSE(vendedores.Localizar(Variant::null()));
    EXPECT_TRUE(vendedores.Existe(2));
    EXPECT_FALSE(vendedores.Existe(4));
    // The name starts with text in it so that a lookup that fails without clearing its output
    // would be noticed. Seller 4 exists, but in the other company, and must give false and an
    // empty name.
    QString nome = "x";
    EXPECT_TRUE(TVendedores::ObterNome("1", nome));
    EXPECT_EQ(S(nome), "ANA");
    EXPECT_FALSE(TVendedores::ObterNome("4", nome));
    EXPECT_EQ(S(nome), "");
    EXPECT_FALSE(TVendedores::ObterNome("99", nome));
    // The order is expected to be a field name. Anything more is refused with an exception instead
    // of being run.
    EXPECT_THROW(vendedores.AbrirTodos("ANOME; drop table VENDEDORES", -1), core::EArgumentoInvalido);
}

TEST_P(VendedoresTest, NovoVendedorGanhaUmaContaMesmoComGravacaoRepetida)
{
    // This account has the name and type that make it the group of the sellers' accounts. The new
    // seller's account is expected under it, with GRUPO_ID 70.
    Conta(70, "VENDEDORES", "G");
    TVendedores vendedores;
    vendedores.Insert();
    vendedores.SetNome("JOAO");
    // Insert already filled the type and the invoice payment frequency; the test has set only the
    // name.
    EXPECT_EQ(S(vendedores.FieldByName("ATIPO_VENDEDOR").AsString()), "V");
    EXPECT_EQ(S(vendedores.FieldByName("FREQ_PGTO_FATURA").AsString()), "I");
    // The database refuses the row: no account is left behind.
    vendedores.FieldByName("ATIPO_VENDEDOR").SetAsString("X");
    // This save fails on the seller's row. The same object is then corrected and saved again,
    // which is where a second account could slip in.
    EXPECT_ANY_THROW(vendedores.Save());
    // The refused change stays pending: the operator corrects it and saves again.
    vendedores.Edit();
    vendedores.FieldByName("ATIPO_VENDEDOR").SetAsString("V");
    vendedores.Save();
    Confirmar();

    const QString codigo = vendedores.GetCodigo().toString();
    // Counted by name alone first: a duplicate with another group or company would escape the
    // narrower count that follows.
    EXPECT_EQ(CommittedCount("CONTAS where NOME = 'JOAO'"), 1);
    EXPECT_EQ(CommittedCount("CONTAS where NOME = 'JOAO' and GRUPO_ID = 70 and TIPO = 'C' and ACODEMPRESA = '01'"),
              1);
    // The account's number is the seller's own code.
    EXPECT_EQ(S(ValorGravado("select NUMERO from CONTAS where NOME = 'JOAO'")), S(codigo));
    Variant contaId;
    // Three places must agree on one account id: the object after the second save, the CONTAS row
    // and the CONTA_ID of the seller's row.
    vendedores.GetContaId(contaId);
    EXPECT_EQ(S(ValorGravado("select ID from CONTAS where NOME = 'JOAO'")), S(contaId.toString()));
    EXPECT_EQ(S(ValorGravado("select CONTA_ID from VENDEDORES where ACODVENDEDOR = " + codigo)), S(contaId.toString()));
    EXPECT_EQ(CommittedCount("VENDEDORES"), 1);
}

TEST_P(VendedoresTest, ContaRecusadaDesfazOVendedorSemGrupo)
{
    // Unlike the test before, no group account is made here, so the account must be created with a
    // null GRUPO_ID rather than refused.
    TVendedores vendedores;
    vendedores.Insert();
    // A blank name is refused by the accounts: the written row goes with it.
    vendedores.SetNome("   ");
    // Here the failure comes from the other side: the seller's row is accepted, and it is the
    // account that is refused. Both have to be undone together, or the second save would leave two
    // sellers.
    EXPECT_ANY_THROW(vendedores.Save());
    vendedores.Edit();
    vendedores.SetNome("JOAO");
    vendedores.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount("VENDEDORES"), 1);
    EXPECT_EQ(CommittedCount("CONTAS where NOME = 'JOAO' and GRUPO_ID is null"), 1);
    // The total is checked as well, so an account left by the first attempt under its blank name
    // would be caught.
    EXPECT_EQ(CommittedCount("CONTAS"), 1);
}

TEST_P(VendedoresTest, SenhaGravadaNaFormaDosUsuarios)
{
    TVendedores vendedores;
    vendedores.Insert();
    vendedores.SetNome("ANA");
    vendedores.SetSenha("1234");
    vendedores.Save();
    Confirmar();
    const QString gravada =
        ValorGravado("select ASENHA from VENDEDORES where ACODVENDEDOR = " + vendedores.GetCodigo().toString());
    // The column must not hold the typed text. It holds the form that SenhaParaArmazenar gives for
    // users, and GetSenha turns that back into "1234".
    EXPECT_NE(S(gravada), "1234");
    EXPECT_EQ(S(gravada), S(data::SenhaParaArmazenar("1234")));
    // The seller is looked up again by code, so the password is read after the save and not
    // straight from what SetSenha was given.
    ASSERT_TRUE(vendedores.Localizar(vendedores.GetCodigo()));
    EXPECT_EQ(S(vendedores.GetSenha()), "1234");
}

TEST_P(VendedoresTest, MecanicosPorTipoEEmpresa)
{
    ExecCommitted("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')");
    ExecCommitted("insert into MECANICOS (ACODMECANICO, ANOME, AAPELIDO, ATIPO, ACODEMPRESA) values (101, 'A', 'A', 'M', '01')");
    ExecCommitted("insert into MECANICOS (ACODMECANICO, ANOME, AAPELIDO, ATIPO, ACODEMPRESA) values (102, 'B', 'B', 'A', '01')");
    ExecCommitted("insert into MECANICOS (ACODMECANICO, ANOME, AAPELIDO, ATIPO, ACODEMPRESA) values (103, 'C', 'C', 'M', '02')");
    TMecanicos mecanicos;
    // Flag 1 takes type 'M' (mechanic 101) and 2 takes type 'A' (102), so 3 gives both. Here -1
    // and 7 also give both, and mechanic 103 of company "02" is in none of the counts.
    const std::vector<std::pair<int, int>> casos = {{1, 1}, {2, 1}, {3, 2}, {-1, 2}, {7, 2}};
    for (const auto& [flags, quantos] : casos) {
        ASSERT_TRUE(mecanicos.AbrirTodos("ANOME", flags));
        EXPECT_EQ(mecanicos.FetchAllCount(), quantos) << flags;
    }
    EXPECT_TRUE(mecanicos.Localizar(101));
    EXPECT_FALSE(mecanicos.Localizar(103));
    // The whole text is taken as a code, so it matches no mechanic instead of widening the search.
    EXPECT_FALSE(mecanicos.Localizar("101' or '1'='1"));
    // A code given as text finds the same row as a number would.
    EXPECT_TRUE(mecanicos.Existe("102"));
    EXPECT_FALSE(mecanicos.Existe(103));

    mecanicos.Insert();
    // Only the name and the nickname are set. The type 'M' and the company "01" counted below come
    // from the class itself.
    mecanicos.SetNome("DUDA");
    mecanicos.FieldByName("AAPELIDO").SetAsString("DU");
    mecanicos.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount("MECANICOS where ANOME = 'DUDA' and ATIPO = 'M' and ACODEMPRESA = '01'"), 1);
}

TEST_P(VendedoresTest, EntregadoresChecamNomeApelidoETelefone)
{
    TEntregadores entregadores;
    // An empty code, null here and empty text on the next line, is answered with false.
    EXPECT_FALSE(entregadores.Existe(Variant::null()));
    EXPECT_FALSE(entregadores.Localizar(QString("")));
    entregadores.Insert();
    // The code is given at Insert, before any save.
    EXPECT_FALSE(entregadores.FieldByName("ACODENTREGADOR").IsNull());
    EXPECT_EQ(S(entregadores.FieldByName("SEXO").AsString()), "M");
    EXPECT_EQ(S(entregadores.FieldDisplay("ACPF").editMask), "999.999.999-99;0;_");
    entregadores.FieldByName("ANOME").SetAsString("PEDRO");
    // The checks run one at a time, nickname before phone, and each stops at the first fault. A
    // refused Save leaves the record open for editing, so the missing field is filled without a
    // new Edit.
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { entregadores.Save(); })),
              "Apelido inválido. Verifique e tente novamente");
    entregadores.FieldByName("AAPELIDO").SetAsString("PE");
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { entregadores.Save(); })),
              "Telefone inválido. Verifique e tente novamente");
    entregadores.FieldByName("AFONE").SetAsString("1133334444");
    entregadores.Save();
    Confirmar();
    const int codigo = entregadores.FieldByName("ACODENTREGADOR").AsInteger();
    EXPECT_EQ(CommittedCount("ENTREGADORES where ANOME = 'PEDRO' and ACODEMPRESA = '01'"), 1);
    EXPECT_TRUE(entregadores.Existe(codigo));
    QString nome, apelido;
    EXPECT_TRUE(TEntregadores::ObterNome(codigo, nome, apelido));
    EXPECT_EQ(S(nome + "/" + apelido), "PEDRO/PE");
    // No delivery person has the next code. Both outputs still hold PEDRO/PE from the call before,
    // so the empty texts prove that a miss clears them.
    EXPECT_FALSE(TEntregadores::ObterNome(codigo + 1, nome, apelido));
    EXPECT_EQ(S(nome + apelido), "");
}

} // namespace

// A seller's code no key holds (400 digits, beyond an integer) is simply not found.
TEST_P(VendedoresTest, CodigoQueNaoCabeNaoEAchado)
{
    // Seller 0 is the trap: a code that cannot be converted and quietly becomes 0 would find ZERO
    // and fail the test.
    ExecCommitted("insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, INATIVO, ACODEMPRESA) values "
                  "(0, 'ZERO', 'V', 'F', '01')");
    TVendedores vendedores;
    auto casos = testutil::NumerosQueNaoCabem();
    // Letters with a quote and a percent sign are added to the numbers that are too large, since
    // they cannot become a key either.
    casos.emplace_back("letras", QStringLiteral("ABC'%"));
    for (const auto& [nome, numero] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(vendedores.Localizar(Variant(numero)));
        EXPECT_FALSE(vendedores.Existe(Variant(numero)));
    }
    // The real code 0 is still found, which shows that the misses above are not due to a row that
    // cannot be reached.
    EXPECT_TRUE(vendedores.Localizar(Variant(QStringLiteral("0"))));
}
