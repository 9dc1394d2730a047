// The money accounts on real databases: an account created and positioned on, the lookups
// by customer, supplier and group name (values bound), the link to a supplier written at
// once, the caller's transaction, and the services registered for commerce.
#include <gtest/gtest.h>

#include <functional>

#include "RecordsFixture.h"
#include "WmsClientGravador.h"
#include "commerce/Financeiro.h"
#include "core/Exceptions.h"
#include "records/Contas.h"
#include "records/Servicos.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TContas;
using testutil::MessageOf;
using testutil::S;

// Drives TContas against real databases: the cases seed CONTAS rows with the fixture's Conta
// helper, call the module, then check both its getters and the stored columns read back by SQL.
// What the module writes on the default connection stays pending until Confirmar commits it, so
// the cases confirm before reading columns through Coluna, and CommittedCount tells pending rows
// from committed ones. Two cases hand over a session of their own and roll it back. Registered
// services and the WMS test client outlive a single object, so the teardown clears them for the
// next case.
class ContasTest : public RecordsFixture
{
protected:
    void TearDown() override
    {
        // Runs even when an assertion stops a case half way. The services case starts by expecting
        // the factories to throw, so a registration left over from an earlier case would break it.
        // The fixture's own teardown comes last.
        records::RemoverServicos();
        testwms::TWmsClientGravador::Remover();
        RecordsFixture::TearDown();
    }

    // CommitRetaining commits but keeps the transaction context open, so a TContas made before the
    // call can go on being used after it.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // The column goes into the statement as text, so a whole expression such as a cast can be
    // passed. A null column reads as "<null>", which keeps it apart from an empty string.
    QString Coluna(const QString& coluna, int id) const
    {
        return ValorGravado(QStringLiteral("select %1 from CONTAS where ID = %2").arg(coluna).arg(id));
    }
};

PDV_DB_BACKENDS(ContasTest);

TEST_P(ContasTest, AbreVazioELocalizaPorId)
{
    Conta(1, "CAIXA", "D");
    TContas contas;
    // A new module holds no row until a lookup or a creation opens one.
    EXPECT_TRUE(contas.IsEmpty());
    // A null id is answered with false, whereas the customer and supplier lookups raise an
    // exception for it.
    EXPECT_FALSE(contas.Localizar(Variant::null()));
    EXPECT_TRUE(contas.Localizar(1));
    EXPECT_EQ(S(contas.GetNome()), "CAIXA");
    // A Null key leaves the current row alone.
    EXPECT_FALSE(contas.Localizar(Variant::null()));
    EXPECT_EQ(contas.GetID(), 1);
    EXPECT_FALSE(contas.Localizar(2));
}

TEST_P(ContasTest, CriarContaGravaOsValoresEPosicionaNaNova)
{
    // Account 50 is the group handed to the first CriarConta and read back below as its GRUPO_ID.
    Conta(50, "GRUPO BANCOS", "G");
    const core::DateTime criacao = core::DateTime::encodeDateTime(2025, 3, 4, 10, 20, 30, 0);
    TContas contas;
    // Every switch is on here, with a limit and a group; the second account has them all off and a
    // null group, so each of those columns is checked with both outcomes. The apostrophe in the
    // name would break a statement built by pasting the value in.
    contas.CriarConta(QStringLiteral("BANCO D'OESTE"), QStringLiteral("12345-6"), criacao, 150.25, true, true, 900.5,
                      true, 50);
    const int debito = contas.GetID();
    EXPECT_GT(debito, 0);
    EXPECT_EQ(S(contas.GetNome()), "BANCO D'OESTE");
    // GetTipo gives a number for the stored letter: 1 for "D", 0 for "C" and, in the group case
    // below, 2 for "G".
    EXPECT_EQ(contas.GetTipo(), 1);
    EXPECT_EQ(contas.GetVinculo(), 0);
    // Only the new row is loaded: group 50 is in the table too but isn't counted.
    EXPECT_EQ(contas.RecordCount(), 1);

    contas.CriarConta(QStringLiteral("CARTEIRA"), QString(), criacao, 0, false, false, 0, false, Variant::null());
    const int credito = contas.GetID();
    EXPECT_EQ(credito, debito + 1); // CONTASIDGEN, one each
    EXPECT_EQ(S(contas.GetNome()), "CARTEIRA");
    EXPECT_EQ(contas.GetTipo(), 0);

    // Nothing reaches other stations until the caller commits.
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS where ID in (%1, %2)").arg(debito).arg(credito)), 0);
    Confirmar();

    struct Caso
    {
        const char* coluna;
        const char* debito;
        const char* credito;
    };
    // Each row holds a column expression and its expected text for the two accounts. The casts fix
    // the number of decimals, so a limit of 900.5 reads as "900.50". The opening value 150.25 must
    // land in both SALDO and SALDOINICIAL, and the creation date also serves as the date of the
    // last movement.
    const Caso casos[] = {
        {"NUMERO", "12345-6", ""},
        {"cast(SALDO as varchar(20))", "150.25", "0.00"},
        {"cast(cast(SALDOINICIAL as numeric(15,2)) as varchar(20))", "150.25", "0.00"},
        {"cast(DATACRIACAO as varchar(30))", "2025-03-04 10:20:30.0000", "2025-03-04 10:20:30.0000"},
        {"cast(DATA_ULT_MOV as varchar(30))", "2025-03-04 10:20:30.0000", "2025-03-04 10:20:30.0000"},
        {"TIPO", "D", "C"},
        {"PERMITE_SALDO_NEGAT", "T", "F"},
        {"cast(cast(LIMITE as numeric(15,2)) as varchar(20))", "900.50", "0.00"},
        {"CHECK_LIMITE", "T", "F"},
        {"BLOQUEADA", "F", "F"},
        {"ACODEMPRESA", "01", "01"},
        {"GRUPO_ID", "50", "<null>"},
        {"CLIENTE_ID", "<null>", "<null>"},
        {"FORNECEDOR_ID", "<null>", "<null>"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(S(Coluna(c.coluna, debito)), c.debito) << c.coluna;
        EXPECT_EQ(S(Coluna(c.coluna, credito)), c.credito) << c.coluna;
    }
}

TEST_P(ContasTest, NomeEmBrancoNaoCriaConta)
{
    TContas contas;
    // A name made only of spaces is refused just like an empty one.
    for (const char* nome : {"", "   "}) {
        EXPECT_EQ(S(MessageOf<records::EContaError>([&] {
                      contas.CriarConta(QString::fromUtf8(nome), QStringLiteral("1"), core::DateTime::now(), 10, false,
                                        true, 0, false, Variant::null());
                  })),
                  "Nome de Conta inválido")
            << nome;
    }
    // Committing after the refusals would make any half-written row visible, so the count of zero
    // proves that nothing was written.
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS")), 0);
}

TEST_P(ContasTest, NaTransacaoDoChamador)
{
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    {
        // The inner block destroys the module before the session it works on is rolled back.
        TContas contas(sessao->GetDatabase(), sessao->GetTransaction());
        contas.CriarConta(QStringLiteral("FORNECEDOR 9"), QString(), core::DateTime::now(), 0, true, false, 0, false,
                          Variant::null());
        contas.VincularFornecedor(9);
        // The link is found from inside the same transaction although nothing has been committed.
        EXPECT_TRUE(contas.LocalizarPorFornecedor(9));
        // Nothing outside the caller's unit of work.
        EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS")), 0);
    }
    sessao->Rollback();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS")), 0);
}

TEST_P(ContasTest, LocalizarPorClienteEFornecedor)
{
    // The codes are crossed on purpose: 7 exists only as a customer and 9 only as a supplier, so a
    // lookup on the wrong column would find a row in the cases that expect none.
    Conta(1, "CLIENTE 7", "C", {{"CLIENTE_ID", "7"}});
    Conta(2, "FORNECEDOR 9", "D", {{"FORNECEDOR_ID", "9"}});
    Conta(3, "LIVRE", "D");
    TContas contas;

    struct Caso
    {
        const char* nome;
        std::function<bool()> localizar;
        bool acha;
        int id;
        int vinculo;
    };
    // The cases share one module and run in order. GetVinculo is 1 for a customer's account, 2 for
    // a supplier's and 0 for a free one.
    const std::vector<Caso> casos = {
        {"cliente 7", [&] { return contas.LocalizarPorCliente(7); }, true, 1, 1},
        {"cliente 9", [&] { return contas.LocalizarPorCliente(9); }, false, 0, 0},
        {"fornecedor 9", [&] { return contas.LocalizarPorFornecedor(9); }, true, 2, 2},
        {"fornecedor 7", [&] { return contas.LocalizarPorFornecedor(7); }, false, 0, 0},
        {"cliente '7' em texto", [&] { return contas.LocalizarPorCliente(QStringLiteral("7")); }, true, 1, 1},
        {"conta 3 por id", [&] { return contas.Localizar(3); }, true, 3, 0},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(c.localizar(), c.acha) << c.nome;
        if (c.acha) {
            EXPECT_EQ(contas.GetID(), c.id) << c.nome;
            EXPECT_EQ(contas.GetVinculo(), c.vinculo) << c.nome;
        } else {
            // A failed search must also drop the row found by the case before it, or the caller
            // would go on working with the wrong account.
            EXPECT_TRUE(contas.IsEmpty()) << c.nome;
        }
    }

    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { contas.LocalizarPorCliente(Variant::null()); })),
              "O código do cliente não pode ser NULL");
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { contas.LocalizarPorFornecedor(Variant::null()); })),
              "O código do fornecedor não pode ser NULL");
}

TEST_P(ContasTest, GrupoPeloNomeSoEntreOsGrupos)
{
    // Account 1 has the same name but isn't a group, so landing on account 2 shows that the type
    // takes part in the search.
    Conta(1, "VENDEDORES", "C");
    Conta(2, "VENDEDORES", "G");
    Conta(3, "D'AVILA", "G");
    TContas contas;
    ASSERT_TRUE(contas.LocalizarGrupo(QStringLiteral("VENDEDORES")));
    EXPECT_EQ(contas.GetID(), 2);
    EXPECT_EQ(contas.GetTipo(), 2);
    EXPECT_EQ(contas.RecordCount(), 1);
    ASSERT_TRUE(contas.LocalizarGrupo(QStringLiteral("D'AVILA")));
    EXPECT_EQ(contas.GetID(), 3);
    EXPECT_FALSE(contas.LocalizarGrupo(QStringLiteral("CAIXA")));
    // The values travel as parameters: the module's statement names none of them.
    ASSERT_TRUE(contas.LocalizarGrupo(QStringLiteral("VENDEDORES")));
    const QString sql = contas.GetSQL().Text();
    EXPECT_FALSE(sql.contains(QStringLiteral("VENDEDORES"))) << S(sql);
    EXPECT_FALSE(sql.contains(QStringLiteral("'G'"))) << S(sql);
}

TEST_P(ContasTest, VincularFornecedorGravaNaHoraOuRecusaContaVinculada)
{
    Conta(1, "LIVRE", "D");
    Conta(2, "DO CLIENTE", "C", {{"CLIENTE_ID", "7"}});
    Conta(3, "DO FORNECEDOR", "C", {{"FORNECEDOR_ID", "8"}});
    TContas contas;

    ASSERT_TRUE(contas.Localizar(1));
    contas.VincularFornecedor(9);
    EXPECT_EQ(contas.GetVinculo(), 2);
    // The link has already been posted by the call itself; only the commit is left to the caller.
    EXPECT_FALSE(contas.UpdatesPending());
    Confirmar();
    EXPECT_EQ(S(Coluna("FORNECEDOR_ID", 1)), "9");
    // The other columns were written back as read (never SALDO).
    EXPECT_EQ(S(Coluna("NOME", 1)), "LIVRE");
    EXPECT_EQ(S(Coluna("TIPO", 1)), "D");

    // Account 1 is refused because of the link just made, 2 because it belongs to a customer and 3
    // because it has a supplier. Either kind of link blocks a new one.
    for (int id : {1, 2, 3}) {
        ASSERT_TRUE(contas.Localizar(id));
        EXPECT_EQ(S(MessageOf<core::Exception>([&] { contas.VincularFornecedor(10); })),
                  "Esta conta já está vinculada")
            << id;
    }
    Confirmar();
    EXPECT_EQ(S(Coluna("FORNECEDOR_ID", 1)), "9");
    EXPECT_EQ(S(Coluna("FORNECEDOR_ID", 2)), "<null>");
    EXPECT_EQ(S(Coluna("FORNECEDOR_ID", 3)), "8");
}

TEST_P(ContasTest, SaldoNaoEReescritoPelaGravacaoDaLinha)
{
    Conta(1, "CAIXA", "D", {{"SALDO", "100"}});
    TContas contas;
    ASSERT_TRUE(contas.Localizar(1));
    // Another station moves the balance after this one read the row.
    ExecCommitted(QStringLiteral("update CONTAS set SALDO = SALDO + 25 where ID = 1"));
    // The module still holds the 100 it read. Writing SALDO back with the row would undo the other
    // station's 25, so the expected balance is 100 + 25 = 125.00.
    contas.VincularFornecedor(4);
    Confirmar();
    EXPECT_EQ(S(Coluna("cast(SALDO as varchar(20))", 1)), "125.00");
}

TEST_P(ContasTest, AbrirTodosDaEmpresaPorTipo)
{
    Conta(1, "A CAIXA", "D");
    Conta(2, "B CARTEIRA", "C");
    Conta(3, "C GRUPO", "G");
    Conta(4, "D CLIENTE", "C", {{"CLIENTE_ID", "7"}});
    ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'FILIAL')"));
    // This account belongs to company "02" and must stay out of every list below, even the
    // unfiltered one.
    ExecCommitted(QStringLiteral("insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA) values (5, 'E OUTRA', 'D', '02')"));
    TContas contas;

    // Gives the ids in name order joined by commas, for example "1,3", or an empty text when
    // AbrirTodos returns false.
    const auto ids = [&](int flags) {
        QStringList lista;
        if (contas.AbrirTodos(QStringLiteral("NOME"), flags))
            for (contas.First(); contas.NotEof(); contas.Next())
                lista << QString::number(contas.GetID());
        return lista.join(u',');
    };
    // The flags are bits: 1 takes groups, 2 type "D", 4 type "C", and 8 leaves out the account
    // linked to a customer. With no type bit, as in 8 alone, every type is listed. The value -1
    // means no filter at all: account 4 appears although bit 8 is set in it.
    EXPECT_EQ(S(ids(-1)), "1,2,3,4");
    EXPECT_EQ(S(ids(7)), "1,2,3,4");
    EXPECT_EQ(S(ids(2)), "1");
    EXPECT_EQ(S(ids(4)), "2,4");
    EXPECT_EQ(S(ids(4 | 8)), "2");
    EXPECT_EQ(S(ids(1 | 2)), "1,3");
    EXPECT_EQ(S(ids(8)), "1,2,3");
    // An order column can't be bound as a parameter, so text that isn't a plain column name has to
    // be refused.
    EXPECT_THROW(contas.AbrirTodos(QStringLiteral("NOME; drop table CONTAS"), -1), core::EArgumentoInvalido);
}

TEST_P(ContasTest, ServicosRegistradosParaOCommerce)
{
    EXPECT_THROW(commerce::NovasContas(nullptr, nullptr), data::EServicoIndisponivel);
    EXPECT_THROW(commerce::PlanoContas(), data::EServicoIndisponivel);

    records::RegistrarServicos();
    Conta(1, "CLIENTE 7", "C", {{"CLIENTE_ID", "7"}});
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    {
        commerce::IContasPtr contas = commerce::NovasContas(sessao->GetDatabase(), sessao->GetTransaction());
        ASSERT_TRUE(contas->LocalizarPorCliente(7));
        EXPECT_EQ(contas->GetID(), 1);
    }
    sessao->Rollback();
    // With a null database and transaction the service still works, outside any session of the
    // caller.
    EXPECT_TRUE(commerce::NovasContas(nullptr, nullptr)->LocalizarPorCliente(7));
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([] { commerce::PlanoContas()->LocalizarIDPorCICC("9.9"); })),
              "Conta correspondente ao CICC 9.9 não foi localizada. Por favor atualize o plano de contas e tente "
              "novamente");

    // The test client is registered before the WMS service is created and used, and TearDown
    // removes it.
    auto gravador = testwms::TWmsClientGravador::Registrar();
    auto settings = core::TConfiguration::Create();
    settings->SetString(QStringLiteral("server.end_point"), QStringLiteral("http://wms.local/"));
    settings->SetString(QStringLiteral("server.api_key"), QStringLiteral("chave"));
    commerce::IWmsProdutosPtr wms = commerce::NovoServicoWms(settings);
    QString id;
    wms->ObterOuCriarProduto(QStringLiteral("000001"), QStringLiteral("ARROZ"), QString(), QString(), id);
    EXPECT_EQ(S(id), "wms-prod-1");

    records::RemoverServicos();
    EXPECT_THROW(commerce::NovasContas(nullptr, nullptr), data::EServicoIndisponivel);
    EXPECT_THROW(commerce::PlanoContas(), data::EServicoIndisponivel);
    // The same settings worked a moment ago, so the exception comes from the removed registration
    // and not from the configuration.
    EXPECT_THROW(commerce::NovoServicoWms(settings), data::EServicoIndisponivel);
}

} // namespace
