// The chart-of-accounts lookups on real databases: accounts by CICC code through the
// process-wide cache (a miss is not kept), and the personal accounts of customers and
// suppliers made once in the caller's transaction.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "platform/Database.h"
#include "records/ContasContabeis.h"
#include "tests/TestUtil.h"

namespace {

using records::TContasContabeis;
using testutil::MessageOf;
using testutil::S;

// Adds to RecordsFixture a writer of chart accounts and a reader that folds an account into one
// line of text, so that a test can compare a created account in a single check.
class ContasContabeisTest : public RecordsFixture
{
protected:
    // A committed account of the chart.
    void ContaContabil(int rowId, const QString& codigo, const QString& cicc, const QString& nome = QStringLiteral("CONTA"))
    {
        // The first arg() fills %1 and the second fills %2 to %4, so the name lands before the
        // CICC although the parameters come the other way round. TIPO is 'D' for each account made
        // here, also for the suppliers' parent. The parent link is left out; a test that needs one
        // sets it afterwards.
        ExecCommitted(QStringLiteral("insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, TIPO, CODIGO_CICC) "
                                     "values (%1, '%2', '%3', 'D', '%4')")
                          .arg(rowId)
                          .arg(codigo, nome, cicc));
    }

    // The columns of the account with the code, as text joined by "|".
    QString Linha(const QString& codigo) const
    {
        // The opening date and the UID differ from run to run, so they are reduced to fixed words:
        // today or not, 36 characters (a UUID as text) or not. trim removes blanks that padding
        // may add to the shorter word. A null in one of the plain columns makes the whole line
        // null, so such a column cannot go unnoticed.
        return ValorGravado(QStringLiteral("select NOME || '|' || TIPO || '|' || CLASSIFICACAO || '|' || CONTA_MAE_ID "
                                           "|| '|' || SISTEMA || '|' || INVISIVEL || '|' || "
                                           "trim(iif(DT_ABERTURA = current_date, 'hoje', 'outro dia')) || '|' || "
                                           "trim(iif(char_length(UID) = 36, 'uid', 'sem uid')) "
                                           "from CONTAS_CONTABEIS where CODIGO = '%1'")
                                .arg(codigo));
    }

    static QString NaoLocalizado(const QString& cicc)
    {
        // The CICC in the message is the one that was looked up. For a person's account that is
        // the parent's code, not the person's number.
        return QStringLiteral("Conta correspondente ao CICC %1 não foi localizada. Por favor atualize o plano de contas "
                              "e tente novamente")
            .arg(cicc);
    }
};

PDV_DB_BACKENDS(ContasContabeisTest);

// The personal account hangs under the account with CICC 1.1.02. Its code is the parent's code, a
// dot and the customer number padded to seven digits: 123 gives 1.1.02.0000123, and the name
// C-0000123.
TEST_P(ContasContabeisTest, ContaDoClienteCriadaUmaVezNaTransacaoDada)
{
    ContaContabil(10, "1.1.02", "1.1.02", "CLIENTES");
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    const int id = TContasContabeis::ObterContaCliente(sessao->GetDatabase(), sessao->GetTransaction(), 123);
    EXPECT_NE(id, 10);
    // Not committed here.
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS_CONTABEIS where CODIGO = '1.1.02.0000123'")), 0);
    // The row is not committed yet, so the second call has to find it inside the same transaction;
    // otherwise a second account would be made.
    EXPECT_EQ(TContasContabeis::ObterContaCliente(sessao->GetDatabase(), sessao->GetTransaction(), 123), id);
    sessao->Commit();

    // In order: name, type, classification, parent ROW_ID 10, the SISTEMA and INVISIVEL flags,
    // then the two reduced words for date and UID.
    EXPECT_EQ(S(Linha("1.1.02.0000123")), "C-0000123|D|A|10|T|T|hoje|uid");
    EXPECT_EQ(S(ValorGravado("select ROW_ID from CONTAS_CONTABEIS where CODIGO = '1.1.02.0000123'")),
              S(QString::number(id)));

    // Later, in another unit of work: the same row.
    auto outra = data::Connection().NewSession();
    outra->StartTransaction();
    EXPECT_EQ(TContasContabeis::ObterContaCliente(outra->GetDatabase(), outra->GetTransaction(), 123), id);
    outra->Commit();
    // The dot at the end of the prefix keeps the parent 1.1.02 out of the count, so 1 means a
    // single personal account.
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS_CONTABEIS where CODIGO starting with '1.1.02.'")), 1);
}

TEST_P(ContasContabeisTest, ContaDoFornecedorSobOCodigoDaContaMae)
{
    ContaContabil(20, "2.1.01", "2.1.01", "FORNECEDORES");
    ContaContabil(21, "1.1.02", "1.1.02", "CLIENTES");
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    const int fornecedor = TContasContabeis::ObterContaFornecedor(sessao->GetDatabase(), sessao->GetTransaction(), 123);
    // The same person number as a customer is another account.
    const int cliente = TContasContabeis::ObterContaCliente(sessao->GetDatabase(), sessao->GetTransaction(), 123);
    EXPECT_NE(fornecedor, cliente);
    sessao->Commit();
    // The type is C although ContaContabil wrote the parent with D: it follows from the kind of
    // person, not from the parent row.
    EXPECT_EQ(S(Linha("2.1.01.0000123")), "F-0000123|C|A|20|T|T|hoje|uid");
    EXPECT_EQ(S(Linha("1.1.02.0000123")), "C-0000123|D|A|21|T|T|hoje|uid");
}

TEST_P(ContasContabeisTest, CodigoDaContaMaeNaoOCICC)
{
    // The parent's CODIGO differs from its CICC on purpose: the CICC finds the parent, the CODIGO
    // becomes the prefix of the new account. The number 4567890 already has seven digits, so
    // nothing is padded.
    ContaContabil(30, "1.01.002", "1.1.02");
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    TContasContabeis::ObterContaCliente(sessao->GetDatabase(), sessao->GetTransaction(), 4567890);
    sessao->Commit();
    EXPECT_EQ(S(Linha("1.01.002.4567890")), "C-4567890|D|A|30|T|T|hoje|uid");
}

TEST_P(ContasContabeisTest, CICCAusenteNaoFicaNoCacheENaoCriaNada)
{
    ContaContabil(1, "1.1.01.01", "1.1.01.01", "CAIXA");
    EXPECT_EQ(TContasContabeis::LocalizarIDPorCICC("1.1.01.01"), 1);
    // The exact count needs a cache that is empty when the test starts, since the cache outlives a
    // single test.
    ASSERT_EQ(TContasContabeis::ContasEmCache(), 1);

    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([] { TContasContabeis::LocalizarIDPorCICC("4.1.02"); })),
              S(NaoLocalizado("4.1.02")));
    // A failed lookup has to leave the output argument as it was; the marker text shows whether it
    // was touched.
    QString codigo = QStringLiteral("antes");
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { TContasContabeis::LocalizarCodigoPorCICC("4.1.02", codigo); })),
              S(NaoLocalizado("4.1.02")));
    EXPECT_EQ(S(codigo), "antes");
    EXPECT_EQ(TContasContabeis::ContasEmCache(), 1);

    // The person's account needs its parent: nothing is inserted.
    auto sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] {
                  TContasContabeis::ObterContaFornecedor(sessao->GetDatabase(), sessao->GetTransaction(), 5);
              })),
              S(NaoLocalizado("2.1.01")));
    // Committing after the failure is what gives the next check its force: an account inserted
    // before the exception would now be visible.
    sessao->Commit();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTAS_CONTABEIS")), 1);

    // Another station completes the chart: the next lookup finds it.
    ContaContabil(7, "4.1.02", "4.1.02", "RECEITA");
    // The same CICC failed above. Had that miss been kept, this call would still throw.
    EXPECT_EQ(TContasContabeis::LocalizarIDPorCICC("4.1.02"), 7);
    TContasContabeis::LocalizarCodigoPorCICC("4.1.02", codigo);
    EXPECT_EQ(S(codigo), "4.1.02");
    // One entry for each CICC: the lookups by id and by code for 4.1.02 share theirs.
    EXPECT_EQ(TContasContabeis::ContasEmCache(), 2);
}

TEST_P(ContasContabeisTest, ContaAchadaUmaVezFicaNoCache)
{
    ContaContabil(3, "1.1.01.001", "1.1.01.01", "CAIXA");
    int id = 0;
    QString codigo;
    // The code is trimmed for the lookup.
    ASSERT_TRUE(TContasContabeis::CarregarContaPorCICC(QStringLiteral(" 1.1.01.01 "), id, codigo));
    EXPECT_EQ(id, 3);
    EXPECT_EQ(S(codigo), "1.1.01.001");
    // CarregarContaPorCICC reports an absent account with false, where the Localizar methods
    // throw.
    EXPECT_FALSE(TContasContabeis::CarregarContaPorCICC(QStringLiteral("9"), id, codigo));

    EXPECT_EQ(TContasContabeis::LocalizarIDPorCICC("1.1.01.01"), 3);
    // The chart changes under the running program: the cached account stays.
    ExecCommitted(QStringLiteral("update CONTAS_CONTABEIS set CODIGO_CICC = 'X' where ROW_ID = 3"));
    // No row carries this CICC any more, so the 3 can come from the cache alone. The lookup before
    // the update is needed to have it there.
    EXPECT_EQ(TContasContabeis::LocalizarIDPorCICC("1.1.01.01"), 3);
    TContasContabeis::LocalizarCodigoPorCICC("1.1.01.01", codigo);
    EXPECT_EQ(S(codigo), "1.1.01.001");

    // A separate TPlanoContas object gets the same answer, which the table can no longer give.
    records::TPlanoContas plano;
    EXPECT_EQ(plano.LocalizarIDPorCICC("1.1.01.01"), 3);
}

// The cache is keyed by the trimmed code: spaces around a code do not make a second
// entry, and an entry made for " 1.1.02 " answers "1.1.02" even after the chart changes.
TEST_P(ContasContabeisTest, ChaveDoCacheSemEspacos)
{
    ContaContabil(4, "1.1.02", "1.1.02", "CLIENTES");
    EXPECT_EQ(TContasContabeis::LocalizarIDPorCICC(QStringLiteral(" 1.1.02 ")), 4);
    ExecCommitted(QStringLiteral("update CONTAS_CONTABEIS set CODIGO_CICC = 'X' where ROW_ID = 4"));
    // After the update a query would find nothing, so each spelling has to reach the entry made
    // for " 1.1.02 ". An untrimmed key would make these calls throw.
    for (const char* cicc : {"1.1.02", "1.1.02  ", " 1.1.02"}) {
        EXPECT_EQ(TContasContabeis::LocalizarIDPorCICC(QString::fromUtf8(cicc)), 4) << cicc;
        QString codigo;
        TContasContabeis::LocalizarCodigoPorCICC(QString::fromUtf8(cicc), codigo);
        EXPECT_EQ(S(codigo), "1.1.02") << cicc;
    }
    EXPECT_EQ(TContasContabeis::ContasEmCache(), 1);
}

// The chart as a module: a row inserted without ROW_ID takes the generator's next value,
// the account is found by its code, and a parent or an account with postings is not
// deleted, while a free leaf is.
TEST_P(ContasContabeisTest, ModuloDoPlanoDeContas)
{
    ContaContabil(1, "1", "1", "ATIVO");
    ContaContabil(2, "1.1", "1.1", "CIRCULANTE");
    ExecCommitted(QStringLiteral("update CONTAS_CONTABEIS set CONTA_MAE_ID = 1 where ROW_ID = 2"));
    // Moves the generator clear of the ids 1 and 2 set by hand; the new row is expected to get 41.
    ExecCommitted(QStringLiteral("alter sequence GEN_CONTAS_CTB_ID restart with 40"));

    TContasContabeis plano;
    plano.Insert();
    plano.FieldByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("1.2"));
    plano.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("NAO CIRCULANTE"));
    plano.FieldByName(QStringLiteral("TIPO")).SetAsString(QStringLiteral("D"));
    plano.FieldByName(QStringLiteral("CONTA_MAE_ID")).SetAsInteger(1);
    plano.Save();
    EXPECT_EQ(plano.GetRowID(), 41);
    // ValorGravado sees committed data, so the default transaction is committed first. The
    // retaining form keeps the transaction open for the module.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select NOME from CONTAS_CONTABEIS where ROW_ID = 41"))), "NAO CIRCULANTE");

    // Existe takes the ROW_ID, while Localizar below takes the account's CODIGO.
    EXPECT_TRUE(plano.Existe(2));
    EXPECT_FALSE(plano.Existe(3));
    EXPECT_TRUE(plano.AbrirTodos());
    EXPECT_EQ(plano.RecordCount(), 3);
    EXPECT_FALSE(plano.Localizar(QStringLiteral("1.3")));
    // The failed Localizar leaves no current account, and the question about children is then
    // answered with false.
    EXPECT_FALSE(plano.TemContasFilhas());

    ExecCommitted(QStringLiteral("insert into CONTAS_CONTABEIS_TRANS (ROW_ID, EMPRESA_ID) values (1, 1)"));
    // The posting names transaction 1, so that row goes in first. Account 41 stands on both the
    // debit and the credit side.
    ExecCommitted(QStringLiteral("insert into CONTAS_CONTABEIS_LANC (TRANSACAO_ID, CONTA_DEB_ID, CONTA_CRED_ID, VALOR) "
                                 "values (1, 41, 41, 10)"));
    struct Caso
    {
        const char* codigo;
        bool filhas;
        bool lancamentos;
        const char* erro;
    };
    // Account 1 is the parent of 2 and 41, account 1.2 (row 41) has the posting, and 1.1 (row 2)
    // has neither. "<no exception>" is the text MessageOf gives when the call does not throw, here
    // for the delete that goes through.
    const Caso casos[] = {
        {"1", true, false, "Não será possível exluir. Há contas filhas desta conta"},
        {"1.2", false, true, "Não é possível exluir. Há lançamentos feitos para esta conta"},
        {"1.1", false, false, "<no exception>"},
    };
    for (const Caso& c : casos) {
        ASSERT_TRUE(plano.Localizar(QString::fromUtf8(c.codigo))) << c.codigo;
        EXPECT_EQ(plano.TemContasFilhas(), c.filhas) << c.codigo;
        EXPECT_EQ(plano.PossuiLancamentos(), c.lancamentos) << c.codigo;
        EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { plano.Delete(); })), c.erro) << c.codigo;
    }
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    // Row 2 is gone and the two refused deletes left their rows in place.
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select list(ROW_ID) from (select ROW_ID from CONTAS_CONTABEIS order by 1)"))),
              "1,41");
}

} // namespace
