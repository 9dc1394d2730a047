// Card brands and card rate tables on real databases: the rate in force by start date (a
// later table replaces an earlier one, a future one waits, equal starts give the higher id
// every time), debit as instalment count 0, the editing rules of the rate tables (gapless
// numbering, rates not negative, the acquirer a customer of kind "A", brand number and id
// kept together, numbering from the generators and the company sequence, deletion log,
// constraint messages) and the brand register with its bound lookups.
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "payments/CartoesAntecipacao.h"
#include "payments/CartoesBandeiras.h"
#include "payments/CartoesParcelas.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using payments::TCartoesAntecipacao;
using payments::TCartoesBandeiras;
using payments::TCartoesParcelas;
using payments::TTabelaTaxasCartao;
using testutil::MessageOf;
using testutil::S;

// The acquirer is a row of CLIENTE, and this is its ACODCLIENTE as SetUp inserts it.
constexpr int kAdm = 50;
constexpr int kVisa = 11;      // brand number 1
constexpr int kHipercard = 17; // brand number 7

// Gives each test an open company, one acquirer and two brands, with no rate tables yet. Tabela
// writes rate tables straight by SQL, for tests of the lookups; NovaTabela and Linhas go through
// the classes as an operator would, for tests of the editing rules.
class CartoesTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the inserts below need its database. Customer 60, of
        // kind 'N', exists only to be refused as an acquirer.
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
        // Brand ids differ from their numbers, so a mix-up shows.
        ExecCommittedAll(
            {QStringLiteral("insert into CLIENTE (ACODCLIENTE, ANOME, TIPO_CADASTRO) values (50, 'REDE CARTOES', 'A')"),
             QStringLiteral("insert into CLIENTE (ACODCLIENTE, ANOME, TIPO_CADASTRO) values (60, 'JOAO', 'N')"),
             QStringLiteral("insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO) values (11, 1, 'VISA')"),
             QStringLiteral("insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO) values (17, 7, 'HIPERCARD')")});
    }

    void TearDown() override
    {
        // Registered services outlive the test object, so they are removed here, before the base
        // fixture is taken down. The removal runs after every test, including those that
        // registered nothing.
        core::RemoverServico(payments::kCartoes);
        core::RemoverServico(payments::kCriadorPOS);
        CommerceFixture::TearDown();
    }

    // A committed table of `tabela` ("parcelas" or "antecipacao") starting at the SQL date
    // expression, with (instalments, rate) rows.
    void Tabela(const char* tabela, int id, int adm, int bandeira, const QString& dtIni,
                const std::vector<std::pair<int, const char*>>& taxas)
    {
        // The kind goes into the table names and into the foreign key column as SQL text. The
        // columns are otherwise the same for both kinds, which lets one helper serve both.
        const QString t = QLatin1String(tabela);
        // QString::arg replaces every occurrence of a marker, so %2 fills the id, the number and
        // the description together: table 4 is number 4, "TABELA 4". The start date is pasted
        // unquoted because it is an SQL expression, not a literal.
        QStringList sqls{QStringLiteral("insert into CARTOES_%1 (ID, CODIGO, DESCRICAO, ADM_ID, BANDEIRA_ID, DT_INI) "
                                        "values (%2, %2, 'TABELA %2', %3, %4, %5)")
                             .arg(t)
                             .arg(id)
                             .arg(adm)
                             .arg(bandeira)
                             .arg(dtIni)};
        // Row ids are the table id times 100 plus the instalment count, so table 4 has rows 400,
        // 401 and 402. Tests that read ids back depend on this, and it stays unique only for
        // counts below 100. Rates are passed as text to reach the database as exact decimals.
        for (const auto& [parcelas, taxa] : taxas)
            sqls << QStringLiteral("insert into CARTOES_%1_TX (ID, CARTOES_%1_ID, NUM_PARCELAS, TAXA) "
                                   "values (%2, %3, %4, %5)")
                        .arg(t)
                        .arg(id * 100 + parcelas)
                        .arg(id)
                        .arg(parcelas)
                        .arg(QLatin1String(taxa));
        ExecCommittedAll(sqls);
    }

    // Days from the database's own current date, negative for the past. The starting dates move
    // with the calendar, so "yesterday" and "tomorrow" hold on whatever day the tests run.
    static QString Dias(int dias) { return QStringLiteral("dateadd(%1 day to current_date)").arg(dias); }

    // Gravar and Excluir leave their work in the default transaction. The tests call this before
    // any CommittedRows or CommittedCount, which would otherwise not see it.
    void Commit() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // Instalment table 1, 2, 3 (or anticipation from 1) as typed by the operator.
    static void Linhas(TTabelaTaxasCartao& tabela, const std::vector<std::pair<int, double>>& linhas)
    {
        // NovoItem adds a row and gives its index, and AlterarItem then checks and stores the
        // typed values. A refused value throws from here, before Gravar is reached.
        for (const auto& [parcelas, taxa] : linhas)
            tabela.AlterarItem(tabela.NovoItem(), parcelas, taxa);
    }

    // Fills everything a table needs except its rows. The brand is set by its number, 1, from
    // which the class finds id 11.
    static void NovaTabela(TTabelaTaxasCartao& tabela)
    {
        tabela.Novo();
        tabela.SetDescricao(QStringLiteral("REDE VISA"));
        tabela.SetAdmId(Variant(kAdm));
        tabela.SetCodigoBandeira(Variant(1));
    }
};

PDV_DB_BACKENDS(CartoesTest);

// Four tables are in play: one a month old, one from yesterday, one for tomorrow, and one for
// another brand. Each count of brand 11 has a different rate in each table, so the rate returned
// tells which table was picked.
TEST_P(CartoesTest, ATabelaEmVigorEAMaisRecenteJaIniciada)
{
    Tabela("PARCELAS", 1, kAdm, kVisa, QStringLiteral("dateadd(-1 month to current_date)"),
           {{0, "1.00"}, {1, "2.00"}, {2, "3.00"}, {3, "4.50"}});
    Tabela("PARCELAS", 2, kAdm, kVisa, Dias(-1), {{0, "0.90"}, {1, "1.90"}, {2, "2.90"}, {3, "3.90"}});
    Tabela("PARCELAS", 3, kAdm, kVisa, Dias(1), {{0, "0.10"}, {1, "0.50"}, {2, "1.00"}, {3, "2.00"}});
    // Hipercard has no debit row.
    Tabela("PARCELAS", 4, kAdm, kHipercard, Dias(-1), {{1, "5.00"}});
    struct TCaso
    {
        // Acquirer, instalment count, then brand, in the order the lookup takes them. The brand is
        // the id (11, 17) and not the number (1, 7).
        int adm, parcelas, bandeira;
        bool achou;
        double taxa;
    };
    const TCaso casos[] = {
        {kAdm, 3, kVisa, true, 3.90},      // yesterday's, not last month's nor tomorrow's
        {kAdm, 0, kVisa, true, 0.90},      // debit
        {kAdm, 0, kHipercard, false, 0.0}, // a table without row 0: no debit rate
        {kAdm, 1, kHipercard, true, 5.00},
        {kAdm, 4, kVisa, false, 0.0},      // no such instalment count
        {60, 3, kVisa, false, 0.0},        // another acquirer
    };
    for (const TCaso& caso : casos) {
        // Starting from -1 shows that the lookup writes its output even when it finds nothing: the
        // missing rows expect 0.0, not the value left in the variable.
        double taxa = -1;
        EXPECT_EQ(TCartoesParcelas::ObterTaxaParcelamento(caso.adm, caso.parcelas, caso.bandeira, taxa), caso.achou)
            << caso.parcelas << " " << caso.bandeira;
        EXPECT_DOUBLE_EQ(taxa, caso.taxa) << caso.parcelas << " " << caso.bandeira;
    }
    // The rest of the program reaches the rates through the registered service. It must give the
    // same answer as the static method: count 2 of yesterday's table, 2.90.
    payments::RegistrarServicosPagamento();
    double taxa = 0;
    EXPECT_TRUE(payments::Cartoes().ObterTaxaParcelamento(kAdm, 2, kVisa, taxa));
    EXPECT_DOUBLE_EQ(taxa, 2.90);
}

// With equal start dates the date alone leaves the choice open, and the database could return
// either row. The id settles it: 9 wins over 5, for instalments and for anticipation alike.
TEST_P(CartoesTest, DuasTabelasDoMesmoInicioDaoSempreADeMaiorId)
{
    // The higher id written first, so that neither the order of insertion nor of storage decides.
    Tabela("PARCELAS", 9, kAdm, kVisa, Dias(-2), {{0, "2.20"}});
    Tabela("PARCELAS", 5, kAdm, kVisa, Dias(-2), {{0, "1.10"}});
    Tabela("ANTECIPACAO", 9, kAdm, kVisa, Dias(-2), {{1, "2.20"}});
    Tabela("ANTECIPACAO", 5, kAdm, kVisa, Dias(-2), {{1, "1.10"}});
    // Repeating the query guards against an answer that is right only by chance of the order in
    // which rows come back.
    for (int vez = 0; vez < 5; ++vez) {
        double taxa = 0;
        EXPECT_TRUE(TCartoesParcelas::ObterTaxaParcelamento(kAdm, 0, kVisa, taxa));
        EXPECT_DOUBLE_EQ(taxa, 2.20);
        EXPECT_DOUBLE_EQ(TCartoesAntecipacao::GetTaxaAntecipacao(kAdm, 1, kVisa), 2.20);
    }
}

// This lookup returns the rate itself, with no found flag, so 0.0 covers three cases: no table at
// all, a count the table does not have, and a brand without a table. A caller cannot tell these
// from a stored rate of zero.
TEST_P(CartoesTest, TaxaDeAntecipacaoZeroSemTabela)
{
    EXPECT_DOUBLE_EQ(TCartoesAntecipacao::GetTaxaAntecipacao(kAdm, 1, kVisa), 0.0);
    Tabela("ANTECIPACAO", 1, kAdm, kVisa, Dias(-3), {{1, "1.25"}, {2, "2.50"}});
    // The 9.00 would show up at once in the checks below if a table not yet started were used.
    Tabela("ANTECIPACAO", 2, kAdm, kVisa, Dias(2), {{1, "9.00"}, {2, "9.00"}});
    EXPECT_DOUBLE_EQ(TCartoesAntecipacao::GetTaxaAntecipacao(kAdm, 2, kVisa), 2.50);
    EXPECT_DOUBLE_EQ(TCartoesAntecipacao::GetTaxaAntecipacao(kAdm, 3, kVisa), 0.0);
    EXPECT_DOUBLE_EQ(TCartoesAntecipacao::GetTaxaAntecipacao(kAdm, 1, kHipercard), 0.0);
    payments::RegistrarServicosPagamento();
    // Through the service, count 1 gives 1.25 from the table already started, not the 9.00 of the
    // one that starts in two days.
    EXPECT_DOUBLE_EQ(payments::Cartoes().GetTaxaAntecipacao(kAdm, 1, kVisa), 1.25);
}

// Gaps are found on Gravar and not while rows are typed, because a half-typed table naturally has
// gaps. Each case builds the table in memory, saves it and compares the outcome, and only the two
// accepted cases may reach the database.
TEST_P(CartoesTest, ParcelasComQuebraDeSequenciaNaoSaoGravadas)
{
    struct TCaso
    {
        bool antecipacao;
        std::vector<std::pair<int, double>> linhas;
        bool aceita;
    };
    // The first count depends on the kind: 0 (debit) for instalments, 1 for anticipation. Each
    // kind is tried with the start that is right for the other. The accepted {2, 0, 1} shows that
    // counts are judged as a set, whatever the order of the rows.
    const TCaso casos[] = {
        {false, {{1, 1.0}, {2, 2.0}, {3, 3.0}}, false}, // instalment tables start at 0
        {true, {{1, 1.0}, {2, 2.0}, {4, 3.0}}, false},
        {false, {{0, 0.5}, {1, 1.0}, {3, 3.0}}, false},
        {true, {{0, 0.5}, {1, 1.0}}, false},            // anticipation tables start at 1
        {false, {{2, 2.0}, {0, 0.5}, {1, 1.0}}, true},  // any order typed
        {true, {{1, 1.0}, {2, 2.0}, {3, 3.0}}, true},
    };
    for (const TCaso& caso : casos) {
        // Both kinds share the editing interface of TTabelaTaxasCartao, so everything after this
        // choice is the same code for either.
        std::unique_ptr<TTabelaTaxasCartao> tabela;
        if (caso.antecipacao)
            tabela = std::make_unique<TCartoesAntecipacao>();
        else
            tabela = std::make_unique<TCartoesParcelas>();
        NovaTabela(*tabela);
        Linhas(*tabela, caso.linhas);
        const QString mensagem = MessageOf<core::EValidationError>([&] { tabela->Gravar(); });
        // MessageOf returns the text "<no exception>" when nothing was thrown, which is how an
        // accepted save is recognised here.
        EXPECT_EQ(mensagem == QLatin1String("<no exception>"), caso.aceita) << S(mensagem);
        if (!caso.aceita) {
            EXPECT_EQ(S(mensagem), "O número de parcelas devem serem sequenciais, não podendo haver quebra de sequencia.");
            // The id is still null after a refusal, so the sequence check runs before the
            // generator is touched and a refused save leaves no hole in the numbering.
            EXPECT_TRUE(tabela->GetId().isNull()); // nothing drawn
        }
    }
    Commit();
    // One table of each kind, from the two accepted cases. The three instalment rows are those of
    // {2, 0, 1}, so no refused case left any row behind.
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_PARCELAS")), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_ANTECIPACAO")), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_PARCELAS_TX")), 3);
}

TEST_P(CartoesTest, TaxaNegativaRecusadaComONumeroDaParcela)
{
    TCartoesParcelas tabela;
    NovaTabela(tabela);
    Linhas(tabela, {{0, 0.0}, {1, 1.5}, {2, 2.5}}); // 0 is a valid rate
    const int terceira = tabela.NovoItem();
    // NovoItem proposes the next count by itself: after 0, 1 and 2 the new row already carries 3.
    EXPECT_EQ(tabela.Itens()[terceira].numParcelas, 3);
    // The check is made when the row is altered, not on saving, and the message gives the count
    // padded to three digits.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { tabela.AlterarItem(terceira, 3, -0.01); })),
              "Erro: Parcela No.: 003. Informe uma taxa válida e tente novamente");
    EXPECT_DOUBLE_EQ(tabela.Itens()[terceira].taxa, 0.0); // the refused value is not kept
    // After the refusal the row is still there and can be corrected in place; on success
    // AlterarItem gives back the row's index. This differs from a repeated count on a new row,
    // which removes the row.
    EXPECT_EQ(tabela.AlterarItem(terceira, 3, 3.5), terceira);
    tabela.Gravar();
    Commit();
    EXPECT_EQ(CommittedRows(QStringLiteral("select num_parcelas || ' ' || taxa from CARTOES_PARCELAS_TX "
                                           "order by num_parcelas")),
              (QStringList{"0 0.0000", "1 1.5000", "2 2.5000", "3 3.5000"}));
}

// A new row typed with a number another row has: the operator is asked whether to go to
// that row; either way the new row goes, and Não is a refusal. A posted row changed to a
// repeated number is refused without a question.
TEST_P(CartoesTest, ParcelaRepetidaNumaLinhaNovaPerguntaSeLocalizaAOutra)
{
    // One answer of the operator and what AlterarItem must then do. The refusal throws, so its -1
    // is a marker only and is never compared.
    struct Caso
    {
        bool sim;
        int esperado; // the row current after, or -1 for the refusal
    };
    for (const Caso& caso : {Caso{true, 1}, Caso{false, -1}}) {
        SCOPED_TRACE(caso.sim ? "Sim" : "Não");
        testutil::TMensagensTemporarias operador;
        // A single answer is queued, for the one question expected in each pass.
        operador->respostas = {caso.sim};
        TCartoesParcelas tabela;
        NovaTabela(tabela);
        Linhas(tabela, {{0, 0.0}, {1, 1.5}, {2, 2.5}});
        const int nova = tabela.NovoItem();
        // On Sim the index returned is not that of the new row but of the one already holding
        // count 1, so a screen can move its cursor there.
        if (caso.sim)
            EXPECT_EQ(tabela.AlterarItem(nova, 1, 9.0), caso.esperado);
        else
            EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { tabela.AlterarItem(nova, 1, 9.0); })),
                      "Informe um número de parcela válido e tente novamente");
        ASSERT_EQ(operador->Mensagens().size(), 1u);
        EXPECT_EQ(S(operador->Mensagens()[0].texto),
                  "Já existe um registro com o mesmo número de parcela. Deseja localizá-lo?");
        EXPECT_EQ(S(operador->Mensagens()[0].titulo), "Taxas");
        // An assertion that stops the test, because the lines below index into the rows and need
        // all three to be there.
        ASSERT_EQ(tabela.Itens().size(), 3u) << "the new row is never kept with the repeated number";
        // The 9.0 typed in the dropped row must not leak into the row the operator is taken to:
        // that one keeps 1.5.
        EXPECT_DOUBLE_EQ(tabela.Itens()[1].taxa, 1.5);

        // The row already posted: refused, nothing asked.
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { tabela.AlterarItem(2, 0, 4.0); })),
                  "Informe um número de parcela válido e tente novamente");
        // Still the single question of the first part, so the second refusal was silent.
        EXPECT_EQ(operador->Mensagens().size(), 1u);
        // The posted row survives its refusal with its old count 2, where a new row would have
        // gone.
        EXPECT_EQ(tabela.Itens()[2].numParcelas, 2);
    }
}

// Setting the acquirer looks up the customer at once and fills in the name. Customer 60 exists but
// is of kind 'N'; the refusal happens before anything is assigned, so both id and name stay those
// of customer 50. Null is accepted and clears the two together.
TEST_P(CartoesTest, AdministradoraPrecisaSerClienteDoTipoA)
{
    TCartoesParcelas tabela;
    tabela.Novo();
    tabela.SetAdmId(Variant(kAdm));
    EXPECT_EQ(S(tabela.GetDescrAdm()), "REDE CARTOES");
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { tabela.SetAdmId(Variant(60)); })),
              "O registro informado não correponde a uma administradora de cartão. Verifique e tente novamente");
    EXPECT_EQ(tabela.GetAdmId().toInt(), kAdm); // unchanged
    EXPECT_EQ(S(tabela.GetDescrAdm()), "REDE CARTOES");
    tabela.SetAdmId(Variant::null());
    EXPECT_TRUE(tabela.GetAdmId().isNull());
    EXPECT_TRUE(tabela.GetDescrAdm().isEmpty());
}

// Setting either the number or the id looks up the other and the description. Number 7 must give
// id 17 and id 11 must give number 1; code that confused the two would find no brand or the wrong
// one.
TEST_P(CartoesTest, CodigoEIdDaBandeiraAndamJuntos)
{
    TCartoesAntecipacao tabela;
    tabela.Novo();
    tabela.SetCodigoBandeira(Variant(7));
    EXPECT_EQ(tabela.GetBandeiraId().toInt(), kHipercard);
    EXPECT_EQ(S(tabela.GetDescrBandeira()), "HIPERCARD");
    tabela.SetBandeiraId(Variant(kVisa));
    EXPECT_EQ(tabela.GetCodigoBandeira().toInt(), 1);
    EXPECT_EQ(S(tabela.GetDescrBandeira()), "VISA");
    // Clearing one side clears the id and the description with it, so no leftover id can be saved
    // under an empty number.
    tabela.SetCodigoBandeira(Variant::null());
    EXPECT_TRUE(tabela.GetBandeiraId().isNull());
    EXPECT_TRUE(tabela.GetDescrBandeira().isEmpty());
}

TEST_P(CartoesTest, NovaTabelaComecaHojeENumeradaPeloGeradorEPelaSequenciaDaEmpresa)
{
    // The id and the number come from different counters: the id from the generator, the number
    // from the company's row in TBL_SEQUENCIAS, which holds the last one used. Here 7 was used, so
    // the new table is number 8. The distant values 31 and 8 keep the two apart.
    ExecCommittedAll({QStringLiteral("alter sequence GEN_CARTOES_PARCELAS_ID restart with 30"),
                      QStringLiteral("insert into TBL_SEQUENCIAS (NOME, ACODEMPRESA, VALOR) "
                                     "values ('ult_cartoes_parcelas', '01', 7)")});
    TCartoesParcelas tabela;
    NovaTabela(tabela);
    // The start date is set by Novo without anyone typing it.
    EXPECT_EQ(tabela.GetDtIni(), QDate::currentDate());
    Linhas(tabela, {{0, 1.0}, {1, 2.0}});
    tabela.Gravar();
    Commit();
    EXPECT_EQ(tabela.GetId().toInt(), 31);
    EXPECT_EQ(tabela.GetCodigo().toInt(), 8);

    // A second object reads the table back, so the checks below see what the database holds and
    // not what the first one kept in memory.
    TCartoesParcelas lida;
    // Localizar takes the number, 8, and not the id, 31.
    ASSERT_TRUE(lida.Localizar(Variant(8)));
    EXPECT_EQ(S(lida.GetDescricao()), "REDE VISA");
    EXPECT_EQ(lida.GetBandeiraId().toInt(), kVisa);
    EXPECT_EQ(lida.GetCodigoBandeira().toInt(), 1);
    EXPECT_EQ(S(lida.GetDescrAdm()), "REDE CARTOES");
    ASSERT_EQ(lida.Itens().size(), 2u);
    EXPECT_DOUBLE_EQ(lida.Itens()[1].taxa, 2.0);
    // The text is compared as a value and is not joined to the statement: it names no table
    // number, so nothing is found, although a table 8 exists.
    EXPECT_FALSE(lida.Localizar(Variant(QStringLiteral("8 or 1=1"))));
    // Started today: already in force.
    double taxa = 0;
    // A start date equal to today counts as started, so a table saved now applies to the next
    // sale.
    EXPECT_TRUE(TCartoesParcelas::ObterTaxaParcelamento(kAdm, 1, kVisa, taxa));
    EXPECT_DOUBLE_EQ(taxa, 2.0);
}

TEST_P(CartoesTest, LinhasGravadasTrocamDeNumeroSemColidir)
{
    // The rows get ids 400, 401 and 402, which the last check uses to follow each row through the
    // trade.
    Tabela("PARCELAS", 4, kAdm, kVisa, Dias(-1), {{0, "1.00"}, {1, "2.00"}, {2, "4.50"}});
    TCartoesParcelas tabela;
    ASSERT_TRUE(tabela.Localizar(Variant(4)));
    // Rows 0 and 2 trade their counts, through a free one as the operator must.
    tabela.AlterarItem(2, 5, 4.5);
    // Count 2 is free only because row 2 has just moved to 5. Giving it to row 0 any earlier would
    // be refused as a repeated number.
    tabela.AlterarItem(0, 2, 1.0);
    tabela.AlterarItem(2, 0, 4.5);
    // In memory the counts no longer clash, but in the database row 400 still holds 0 and row 402
    // still holds 2. Whichever is written first takes a count the other has stored, and the save
    // has to get past that.
    tabela.Gravar();
    Commit();
    // The ids stay with their rates: 402 keeps 4.5 and now has count 0, 400 keeps 1.0 and has
    // count 2. The rows were updated in place, not deleted and inserted again.
    EXPECT_EQ(CommittedRows(QStringLiteral("select id || ' ' || num_parcelas || ' ' || taxa from CARTOES_PARCELAS_TX "
                                           "order by num_parcelas")),
              (QStringList{"402 0 4.5000", "401 1 2.0000", "400 2 1.0000"}));
    // Renumbering is no deletion, so nothing goes to the log.
    EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 0);
}

// Two ways to delete are followed into LOG_SYS: a single row, which goes when the table is saved,
// and the whole table, which takes its remaining rows with it.
TEST_P(CartoesTest, ExclusoesFicamNoLogDoSistema)
{
    Tabela("PARCELAS", 4, kAdm, kVisa, Dias(-1), {{0, "1.00"}, {1, "2.00"}, {2, "4.50"}});
    TCartoesParcelas tabela;
    ASSERT_TRUE(tabela.Localizar(Variant(4)));
    tabela.ExcluirItem(2);
    tabela.Gravar();
    Commit();
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_PARCELAS_TX")), 2);
    // The same object is used after its save, so it must know that row 2 is gone and log only the
    // two rows that remain.
    tabela.Excluir();
    Commit();
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_PARCELAS")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_PARCELAS_TX")), 0);
    // Read in order of id, the log shows the sequence of events: the row deleted on its own, then
    // the remaining rows, then the table itself. The table number is padded to ten digits and the
    // rates are written with a decimal comma and two places.
    EXPECT_EQ(CommittedRows(QStringLiteral("select tipo || ' ' || observacoes from LOG_SYS order by id")),
              (QStringList{"03 Item da Cartões Parcelas N°: 0000000004, excluído. Num. Parcelo: 2, Taxa: 4,50",
                           "03 Item da Cartões Parcelas N°: 0000000004, excluído. Num. Parcelo: 0, Taxa: 1,00",
                           "03 Item da Cartões Parcelas N°: 0000000004, excluído. Num. Parcelo: 1, Taxa: 2,00",
                           "03 Cartões Parcelas excluído: N°: 0000000004-TABELA 4"}));

    Tabela("ANTECIPACAO", 6, kAdm, kVisa, Dias(-1), {{1, "1.50"}});
    TCartoesAntecipacao antecipacao;
    ASSERT_TRUE(antecipacao.Localizar(Variant(6)));
    antecipacao.Excluir();
    Commit();
    // The pattern leaves out the first letter because the row entry has "Antecipação" and the
    // table entry "antecipação". It also keeps the four instalment entries written above out of
    // the result.
    EXPECT_EQ(CommittedRows(QStringLiteral("select observacoes from LOG_SYS where observacoes like '%ntecipa%' "
                                           "order by id")),
              (QStringList{"Item da Cartões Antecipação N°: 0000000006, excluído. Num. Parcelo: 1, Taxa: 1,50",
                           "Cartões antecipação excluído: N°: 0000000006-TABELA 6"}));
}

// These errors come from the database and not from the checks in memory: the save is tried, a
// constraint stops it, and its error is turned into a sentence for the operator. Each case breaks
// one constraint only.
TEST_P(CartoesTest, RestricoesVioladasViramMensagensENadaEGravado)
{
    Tabela("PARCELAS", 4, kAdm, kVisa, Dias(-1), {{0, "1.00"}});
    struct TCaso
    {
        int codigo;
        int bandeira;
        int adm;
        const char* mensagem;
    };
    // In the first case it is the number 4 that is already taken; other tests here store several
    // tables for the same acquirer and brand without trouble. The other two use a free number and
    // a brand or customer that does not exist.
    const TCaso casos[] = {
        {4, kVisa, kAdm, "Já existe um cadastro referente a esse administrador de cartão e bandeira.\nVerifique e tente novamente"},
        {5, 999, kAdm, "Bandeira de cartão não cadastrada.\nVerifique e tente novamente"},
        {5, kVisa, 999, "Administradora de cartão não cadastrada.\nVerifique e tente novamente"},
    };
    for (const TCaso& caso : casos) {
        TCartoesParcelas tabela;
        NovaTabela(tabela);
        // A number set by hand replaces the one the company sequence would give, which is what
        // makes a clash with table 4 possible.
        tabela.SetCodigo(Variant(caso.codigo));
        tabela.SetBandeiraId(Variant(caso.bandeira));
        tabela.SetAdmId(Variant(caso.adm)); // an unknown customer is not refused here
        Linhas(tabela, {{0, 1.0}});
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { tabela.Gravar(); })), caso.mensagem);
        EXPECT_FALSE(tabela.UltimoErro().isEmpty());
        // The ids drawn for the failed save are taken back, on the table and on its rows below.
        // Otherwise the object would look already saved and a second attempt could not insert it.
        EXPECT_TRUE(tabela.GetId().isNull());
        EXPECT_TRUE(tabela.Itens()[0].id.isNull());
    }
    // Committing after the failures is deliberate: anything a failed save had left in the
    // transaction would become permanent now and show in the counts, which must still be those of
    // the one table inserted at the start.
    Commit();
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_PARCELAS")), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_PARCELAS_TX")), 1);
}

TEST_P(CartoesTest, NovaBandeiraNumeradaPeloContadorDaEmpresa)
{
    // Brands take their number from a column of ULTIMOS_NUMEROS, not from the sequence table the
    // rate tables use. It holds the last number used, 20, so the next brand is 21.
    ExecCommittedAll({QStringLiteral("alter sequence GEN_CARTOES_BANDEIRAS_ID restart with 40"),
                      QStringLiteral("insert into ULTIMOS_NUMEROS (ACODEMPRESA, ULT_CARTOES_BANDEIRAS) values ('01', 20)")});
    TCartoesBandeiras bandeiras;
    bandeiras.Insert();
    // Defaults given by Insert, before the operator types anything; both are saved unchanged with
    // the brand further down.
    EXPECT_EQ(S(bandeiras.FieldByName(QStringLiteral("CODIGO_BANDEIRA")).AsString()), "99");
    EXPECT_EQ(S(bandeiras.FieldByName(QStringLiteral("HABILITADO")).AsString()), "T");
    // Refused before anything is drawn or written.
    bandeiras.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("EL"));
    // Two letters are too few for a name, while the three of "ELO" pass. The record stays in
    // insertion after the refusal, so the name can be corrected and saved again.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { bandeiras.Save(); })),
              "Informe o nome da bandeira de cartão corretamente");
    bandeiras.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("ELO"));
    bandeiras.Save();
    Commit();
    EXPECT_EQ(CommittedRows(QStringLiteral("select id || ' ' || codigo || ' ' || codigo_bandeira || ' ' || habilitado "
                                           "from CARTOES_BANDEIRAS where descricao = 'ELO'")),
              QStringList{"41 21 99 T"});
    // Save was called twice but the counter moved once, from 20 to 21, which confirms that the
    // refused attempt used up no number.
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ULT_CARTOES_BANDEIRAS from ULTIMOS_NUMEROS"))), "21");
}

TEST_P(CartoesTest, BandeirasPorNumeroEPorIdComValoresLigados)
{
    TCartoesBandeiras bandeiras;
    // Localizar and Existe work on the brand number, ExisteId on the id. Number 7 has id 17, so
    // looking for 17 as a number must fail, and so must 11 in Existe.
    ASSERT_TRUE(bandeiras.Localizar(Variant(7)));
    EXPECT_EQ(bandeiras.FieldByName(QStringLiteral("ID")).AsInteger(), kHipercard);
    EXPECT_FALSE(bandeiras.Localizar(Variant(17)));
    EXPECT_FALSE(bandeiras.Localizar(Variant::null()));
    EXPECT_TRUE(bandeiras.Existe(Variant(1)));
    EXPECT_FALSE(bandeiras.Existe(Variant(11)));
    // The argument is the ordering of the list. Descending by number puts brand 7 first, which the
    // description below confirms.
    ASSERT_TRUE(bandeiras.AbrirTodos(QStringLiteral("CODIGO desc")));
    EXPECT_EQ(bandeiras.RecordCount(), 2);
    EXPECT_EQ(S(bandeiras.FieldByName(QStringLiteral("DESCRICAO")).AsString()), "HIPERCARD");

    EXPECT_TRUE(TCartoesBandeiras::ExisteId(Variant(kVisa)));
    // An id that arrives as text is accepted when it is a plain number.
    EXPECT_TRUE(TCartoesBandeiras::ExisteId(Variant(QStringLiteral("17"))));
    EXPECT_FALSE(TCartoesBandeiras::ExisteId(Variant(1))); // a brand number, no id
    // Values that name no brand: null and two texts with quotes in them. As bound values they are
    // compared whole and match nothing; pasted into the statement, the quotes would end the
    // literal and the condition would hold for every row.
    for (const Variant& nenhum :
         {Variant::null(), Variant(QStringLiteral("1' or '1'='1")), Variant(QStringLiteral("11' or '1'='1"))}) {
        EXPECT_FALSE(TCartoesBandeiras::ExisteId(nenhum)) << S(nenhum.toString());
        EXPECT_FALSE(bandeiras.Existe(nenhum)) << S(nenhum.toString());
    }
    // The lookups have left the register as SetUp made it, with its two brands.
    EXPECT_EQ(CommittedCount(QStringLiteral("CARTOES_BANDEIRAS")), 2);
    payments::RegistrarServicosPagamento();
    // The service takes the id as well, and must refuse the same text as the static method does.
    EXPECT_TRUE(payments::Cartoes().ExisteBandeiraId(Variant(kHipercard)));
    EXPECT_FALSE(payments::Cartoes().ExisteBandeiraId(Variant(QStringLiteral("1' or '1'='1"))));
}

} // namespace
