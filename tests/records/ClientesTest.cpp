// The customer register on real databases: the lookups within the company with their
// values bound, the list filters, the credit standing, the row checks that store nothing,
// the save as one unit of work in the module's transaction (code, sub-account, seal, no card
// number) and the supplier that follows a changed name.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "commerce/Clientes.h"
#include "commerce/Financeiro.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "records/Servicos.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TClientes;
using commerce::TSituacaoCliente;
using core::Variant;

// Each test starts with customers 1 and 2 in company "01", where the module works, and customer 3
// in company "02", who must stay out of reach.
class ClientesTest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        records::RegistrarServicos();
        // Two customers of company "01" and one of another company.
        ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, ATIPO, ACPF, "
                                     "NNUMERO, NNUMERO2, TIPO_CADASTRO) values (1, '01', 'MARIA', 'MARIA', 'F', "
                                     "'52998224725', 0, 0, 'C')"));
        // Registered as type A, so this row also serves as the card administrator found by the
        // nickname CARTOES.
        ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, ATIPO, ACGC, "
                                     "NNUMERO, NNUMERO2, TIPO_CADASTRO) values (2, '01', 'EMPRESA', 'CARTOES', 'J', "
                                     "'11222333000181', 0, 0, 'A')"));
        // The CPF is valid and really stored, so when a lookup fails to find this customer the
        // company is the reason.
        ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ATIPO, ACPF, NNUMERO, "
                                     "NNUMERO2) values (3, '02', 'OUTRA', 'F', '11144477735', 0, 0)"));
        // Moves the generator past the codes inserted by hand, so a saved customer cannot collide
        // with them.
        ExecCommitted(QStringLiteral("alter sequence CLIENTES_IDGEN restart with 10"));
    }

    void TearDown() override
    {
        records::RemoverServicos();
        RecordsFixture::TearDown();
    }

    // The module saves inside the default transaction and leaves the commit to its caller, a part
    // played here by the test. A retaining commit keeps the transaction going, so the same module
    // can be edited again afterwards.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
};

PDV_DB_BACKENDS(ClientesTest);

// These conditions are plain text built without a database, hence TEST and not TEST_P. An empty
// result means no restriction, which is what 7 and -1 give, and the type letters come out as N, Q
// although they were passed as QN.
TEST(ClientesFiltros, CondicoesDeAbrirTodos)
{
    EXPECT_EQ(TClientes::CondicaoFiltro(5), QStringLiteral("c.tipo_cadastro = 'C' and c.atipo in ('F')"));
    EXPECT_EQ(TClientes::CondicaoFiltro(3), QStringLiteral("c.atipo in ('F','J')"));
    EXPECT_EQ(TClientes::CondicaoFiltro(7), QString());
    EXPECT_EQ(TClientes::CondicaoFiltro(-1), QString());
    EXPECT_EQ(TClientes::CondicaoTipos(QStringLiteral("QN")), QStringLiteral("c.tipo_cadastro in ('N', 'Q')"));
    EXPECT_EQ(TClientes::CondicaoTipos(QStringLiteral("  ")), QString());
}

// The second argument is the number of late days tolerated: ten days late passes with 15 and fails
// with 5. A single returned item or a filled slot fails whatever the tolerance, here 1000, and a
// customer with nothing against him passes even with 0.
TEST(ClientesSituacao, RegraDoBomPagador)
{
    TSituacaoCliente atraso;
    atraso.emAtraso = 2;
    atraso.diasAtraso = 10;
    EXPECT_TRUE(TClientes::EmDia(atraso, 15));
    EXPECT_FALSE(TClientes::EmDia(atraso, 5));
    TSituacaoCliente devolvido;
    devolvido.devolvidos = 1;
    EXPECT_FALSE(TClientes::EmDia(devolvido, 1000));
    TSituacaoCliente slot;
    slot.slot[4] = 1;
    EXPECT_FALSE(TClientes::EmDia(slot, 1000));
    EXPECT_TRUE(TClientes::EmDia(TSituacaoCliente{}, 0));
}

TEST_P(ClientesTest, LocalizacoesSoNaEmpresaComValoresLigados)
{
    TClientes clientes;
    EXPECT_TRUE(clientes.LocalizarPorCPF(QStringLiteral("52998224725")));
    EXPECT_EQ(clientes.GetCodigo().toInt(), 1);
    // The other company's customer is not reached from company "01".
    EXPECT_FALSE(clientes.LocalizarPorCPF(QStringLiteral("11144477735")));
    EXPECT_FALSE(clientes.Localizar(Variant(3)));
    EXPECT_FALSE(clientes.Existe(Variant(3)));
    EXPECT_TRUE(clientes.Existe(Variant(2)));
    EXPECT_TRUE(clientes.LocalizarPorCNPJ(QStringLiteral("11222333000181")));
    EXPECT_EQ(clientes.GetNome(), QStringLiteral("EMPRESA"));
    // The module stands on customer 2 at this point, so code 1 afterwards shows that the lookup
    // moved it.
    EXPECT_TRUE(clientes.LocalizarPorCNPJouCPF(Variant(QStringLiteral("52998224725"))));
    EXPECT_EQ(clientes.GetCodigo().toInt(), 1);
    EXPECT_FALSE(clientes.LocalizarPorCPF(QStringLiteral("'or''='")));
    // A null key is answered with not found and does not raise an error.
    EXPECT_FALSE(clientes.Localizar(Variant::null()));

    commerce::TAdmCartoes adm;
    EXPECT_TRUE(adm.LocalizarPorApelido(QStringLiteral("CARTOES"), QStringLiteral("A")));
    // The second argument lists the accepted register types, and customer 2 is of type A, which
    // "NC" does not include.
    EXPECT_FALSE(adm.LocalizarPorApelido(QStringLiteral("CARTOES"), QStringLiteral("NC")));
}

TEST_P(ClientesTest, AbrirTodosFiltraNaEmpresa)
{
    TClientes clientes;
    // Filter 5 wants a person of type C and leaves only MARIA. Filter 3 takes persons and
    // companies, and 7 and -1 set no condition, yet the count stops at 2 because the customer of
    // company "02" is never listed.
    const std::vector<std::pair<int, int>> casos = {{5, 1}, {7, 2}, {-1, 2}, {2, 1}, {3, 2}};
    for (const auto& [filtro, esperado] : casos) {
        ASSERT_TRUE(clientes.AbrirTodos(QStringLiteral("c.anome"), filtro)) << filtro;
        EXPECT_EQ(clientes.FetchAllCount(), esperado) << filtro;
    }
}

TEST_P(ClientesTest, SituacaoDoProcedimento)
{
    TClientes clientes;
    ASSERT_TRUE(clientes.Localizar(Variant(1)));
    TSituacaoCliente s;
    EXPECT_TRUE(clientes.SituacaoCliente(0, s));
    EXPECT_TRUE(clientes.SituacaoCliente(1, s));
    // Modes 0 and 1 are accepted, and another value is refused with an exception rather than a
    // false result.
    EXPECT_THROW(clientes.SituacaoCliente(2, s), core::EArgumentoInvalido);
}

TEST_P(ClientesTest, ValidacaoNaoGravaNada)
{
    struct Caso
    {
        const char* campo;
        Variant valor;
        const char* mensagem;
    };
    // Each row spoils one field of a new record. The first CPF and CNPJ have a wrong last check
    // digit, 4 for 5 and 2 for 1. The last two numbers are valid but already belong to customers 1
    // and 2, so they reach the check for duplicates.
    const std::vector<Caso> casos = {
        {"nnumero", Variant(-1),
         "Número do endereço de faturamento inválido. Caso não tenha número informe 0(zero). Corrija e tente novamente."},
        {"nnumero2", Variant::null(), "O campo número é requerido. Coloque pelo menos um 0(zero)"},
        {"acpf", Variant(QStringLiteral("52998224724")), "CPF inválido. Corrija e tente novamente."},
        {"acgc", Variant(QStringLiteral("11222333000182")), "CNPJ inválido. Corrija e tente novamente."},
        {"acpf", Variant(QStringLiteral("52998224725")), "Já existe um registro cadastrado com o mesmo CPF"},
        {"acgc", Variant(QStringLiteral("11222333000181")),
         "Já existe um registro com o mesmo CNPJ e IE. Verifique e tente novamente"},
    };
    for (const Caso& caso : casos) {
        TClientes clientes;
        clientes.Insert();
        clientes.SetNome(QStringLiteral("NOVO"));
        clientes.FieldByName(QLatin1String(caso.campo)).SetValue(caso.valor);
        EXPECT_EQ(MensagemDe<core::EValidationError>([&] { clientes.Save(); }), QString::fromUtf8(caso.mensagem))
            << caso.campo;
        clientes.Cancel();
        // Cancel drops the record being edited, and the rollback ends whatever the failed save
        // began in the shared transaction, so the next row does not inherit it.
        data::Connection().GetDefaultTransaction()->Rollback();
        EXPECT_EQ(CommittedCount(QStringLiteral("CLIENTE where ANOME = 'NOVO'")), 0);
    }
}

TEST_P(ClientesTest, NovoClienteGravaCodigoSeloEContaContabilNaMesmaUnidade)
{
    ExecCommitted(QStringLiteral("update TABPARAM set COD_CLIENTE = 4 where ACODEMPRESA = '01'"));
    // The parameter was changed in the table behind the configuration object, which has to read it
    // again before the customer is saved.
    data::Config().Recarregar();
    ExecCommitted(QStringLiteral("insert into CONTAS_CONTABEIS (CODIGO, NOME, DT_ABERTURA, TIPO, CLASSIFICACAO, "
                                 "CODIGO_CICC) values ('1.1.02', 'CLIENTES', '2025-01-02', 'D', 'S', '1.1.02')"));
    TClientes clientes;
    clientes.Insert();
    clientes.SetNome(QStringLiteral("JOSE"));
    clientes.FieldByName(QStringLiteral("acpf")).SetValue(Variant(QStringLiteral("39053344705")));
    // The number is set on purpose, to show below that the saved row holds null in its place.
    clientes.FieldByName(QStringLiteral("acartao")).SetValue(Variant(QStringLiteral("4111111111111111")));
    clientes.Save();
    EXPECT_EQ(clientes.GetCodigo().toInt(), 11); // the generator restarted at 10
    // Nothing is seen before the caller commits.
    EXPECT_EQ(CommittedCount(QStringLiteral("CLIENTE where ACODCLIENTE = 11")), 0);
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select ANOME from CLIENTE where ACODCLIENTE = 11")), QStringLiteral("JOSE"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select ACARTAO from CLIENTE where ACODCLIENTE = 11")), QStringLiteral("<null>"));
    // The stored seal has to equal the one computed again from the module's current row, so a
    // field changed after sealing would show up here.
    EXPECT_EQ(ValorGravado(QStringLiteral("select MD5 from CLIENTE where ACODCLIENTE = 11")), clientes.CalcularMD5());
    // Four columns in one comparison: company 01, register type N, CRT 3 and IND_IE 9. The test
    // set none of them, so they are filled in on the way to the table. A null in one of them would
    // spoil the whole text.
    EXPECT_EQ(ValorGravado(QStringLiteral("select ACODEMPRESA || TIPO_CADASTRO || CRT || IND_IE from CLIENTE "
                                          "where ACODCLIENTE = 11")),
              QStringLiteral("01N39"));
    // The dot at the end keeps the parent account 1.1.02 out of the count, so the one row found is
    // the customer's own sub-account.
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS_CONTABEIS where CODIGO starting with '1.1.02.'")), 1);
}

// The supplier is tied to the customer by CLIENTE_ID. A save that changes only the birth date
// leaves the supplier's name alone, and the save with a new name carries it over in the same
// commit.
TEST_P(ClientesTest, NomeAlteradoSegueParaOFornecedor)
{
    ExecCommitted(QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ARAZAOSOCIAL, CLIENTE_ID) values (7, 'MARIA', 1)"));
    TClientes clientes;
    ASSERT_TRUE(clientes.Localizar(Variant(1)));
    EXPECT_TRUE(clientes.GetContaId().isNull());
    clientes.Edit();
    clientes.FieldByName(QStringLiteral("dnascimento")).SetValue(Variant(core::DateTime::encodeDate(1980, 5, 1)));
    clientes.Save();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select ARAZAOSOCIAL from FORNECEDOR where ACODFORNECEDOR = 7")),
              QStringLiteral("MARIA"));
    clientes.Edit();
    clientes.SetNome(QStringLiteral("MARIA SOUZA"));
    clientes.Save();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select ARAZAOSOCIAL from FORNECEDOR where ACODFORNECEDOR = 7")),
              QStringLiteral("MARIA SOUZA"));
}

} // namespace

// A typed code, CPF or CNPJ that no column holds is simply not found; a CNPJ too long for
// the CPF column still finds its customer by CNPJ when both are tried at once.
TEST_P(ClientesTest, TextoQueNaoCabeNaColunaNaoEAchado)
{
    TClientes clientes;
    for (const auto& [nome, texto] : testutil::TextosQueNaoCabem()) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(clientes.LocalizarPorCPF(texto));
        EXPECT_FALSE(clientes.LocalizarPorCNPJ(texto));
        EXPECT_FALSE(clientes.LocalizarPorCNPJouCPF(Variant(texto)));
        EXPECT_FALSE(clientes.LocalizarPorApelido(texto));
        // After failed lookups the module stands on no record, so a caller cannot go on with a
        // customer found earlier.
        EXPECT_TRUE(clientes.IsEmpty());
    }
    for (const auto& [nome, numero] : testutil::NumerosQueNaoCabem()) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(clientes.Localizar(Variant(numero)));
        EXPECT_FALSE(clientes.Existe(Variant(numero)));
    }
    // Length alone does not rule a code out: 400 zeros and a 1 still have the value 1, which is
    // customer 1.
    EXPECT_TRUE(clientes.Localizar(Variant(QString(400, u'0') + u'1')));
    // Blanks at the end are not counted as part of the CPF, so this text fits the column although
    // it is far longer than it.
    EXPECT_TRUE(clientes.LocalizarPorCPF(QStringLiteral("52998224725") + QString(400, u' ')));
    ASSERT_TRUE(clientes.LocalizarPorCNPJouCPF(Variant(QStringLiteral("11222333000181"))));
    EXPECT_EQ(clientes.GetCodigo().toInt(), 2);
}
