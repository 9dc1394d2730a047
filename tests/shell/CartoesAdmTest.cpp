// The card administrators' receivables of the till facade on real databases: the instalment
// split, the electronic receipt and the administrator's titles with their due dates (holidays
// from a tiny in-memory register), the credit of its account, and the checks of the
// administrators behind the payments and the POS terminals.
#include <gtest/gtest.h>

#include <QDate>
#include <set>

#include "../salecore/CaixaSessaoFixture.h"
#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/Pedidos.h"
#include "records/Servicos.h"
#include "salecore/CartoesVenda.h"
#include "salecore/Caixa.h"
#include "shell/SistemaPDV.h"
#include "tests/TestUtil.h"
#include "tests/tef/TefDuplo.h"
#include "tef/Transacao.h"

namespace {

using core::DateTime;
using core::Variant;
using shell::TSistemaPDV;
using testutil::S;

// The holidays of the tests: weekends and the dates given.
class FeriadosTeste : public payments::IFeriados
{
public:
    std::set<QDate> feriados;
    // Says no for a plain Saturday or Sunday; weekends are skipped in ProximoDiaUtil, not here.
    bool EFeriado(const QDate& data) override { return feriados.count(data) > 0; }
    QDate ProximoDiaUtil(const QDate& data) override
    {
        // The search starts on the following day, so the given date is never the answer even when
        // it is a business day. From Friday 13 March it passes Saturday, Sunday and the holiday on
        // Monday 16 and stops at Tuesday 17.
        QDate d = data.addDays(1);
        // QDate counts Monday as 1 and Sunday as 7, so 6 and above is the weekend. Both conditions
        // are tested again after each step, which handles a holiday that touches a weekend.
        while (d.dayOfWeek() >= 6 || EFeriado(d))
            d = d.addDays(1);
        return d;
    }
    QDate ProximoDiaDoMes(int) override { return {}; }
};

// A TEF answer with only what the receivables read.
class TransacaoTeste : public tef::TTransacao
{
public:
    // The due date cases use 1 for credit, 2 for debit and 3 for voucher.
    int tipoCartao = 1;
    // The cases use 2 for credit financed by the issuer, 3 for credit in instalments and 4 for
    // pre-dated debit.
    int tipoFinanciamento = 1;
    QString rede;
    // Becomes the due date of a pre-dated debit; it stays at its default in the tests that do not
    // need it.
    DateTime data024;

    tef::TStatusTransacaoTef GetStatus() const override { return tef::stcConfirmada; }
    void SetStatus(tef::TStatusTransacaoTef) override {}
    bool GetComprovanteImpresso() const override { return true; }
    QString GetCodigoRetorno() const override { return QStringLiteral("0"); }
    QString GetMensagemOperador() const override { return {}; }
    int GetOperacao() const override { return 1; }
    QString GetRede() const override { return rede; }
    QString GetNSU() const override { return QStringLiteral("123"); }
    QString GetNumeroAutorizacao() const override { return QStringLiteral("456"); }
    QString GetNSUTransacaoCancelada() const override { return {}; }
    int GetTipoCartao() const override { return tipoCartao; }
    int GetTipoFinanciamento() const override { return tipoFinanciamento; }
    DateTime GetData024() const override { return data024; }
    QString GetNomeCartao() const override { return {}; }
    // Fixed at one, so a receipt with three instalments on a TEF payment must have taken the
    // number from the payment item.
    int GetQtdeParcelas() const override { return 1; }
    // Zero on purpose for these tests: the expected titles can only be right if their value comes
    // from the payment.
    double GetValor() const override { return 0; }
    double GetValorDesconto() const override { return 0; }
    void ObterVias(QString&, QString&) const override {}
};

// Transactions found by id, the same id a payment carries in its TransacaoId. Access by position
// and the last transaction answer null, since the tests look up by id.
class TransacoesTeste : public tef::ITransacoes
{
public:
    std::map<int, tef::ITransacaoPtr> itens;
    int Count() const override { return static_cast<int>(itens.size()); }
    tef::ITransacaoPtr Item(int) const override { return nullptr; }
    tef::ITransacaoPtr ItemPorId(int id) const override
    {
        // An id that was never added, such as the -1 of a payment without TEF, gives null instead
        // of creating an empty entry as operator[] would.
        const auto it = itens.find(id);
        return it == itens.end() ? nullptr : it->second;
    }
    tef::ITransacaoPtr Ultima() const override { return nullptr; }
};

class TefTeste : public TefDuplo
{
public:
    // Created with the service and handed out as the same shared object on each call, so a test
    // can add transactions after SetUp has registered the service and the facade still finds them.
    std::shared_ptr<TransacoesTeste> transacoes = std::make_shared<TransacoesTeste>();
    tef::ITransacoesPtr GetTransacoes() override { return transacoes; }
};

// Friday 13 March 2026; Monday 16 is a holiday in these tests.
DateTime Sexta()
{
    // The base of the due dates below: 30 days later is Sunday 12 April, whose next business day
    // is Monday 13 April, and one calendar month later is that same Monday.
    return DateTime::encodeDateTime(2026, 3, 13, 10, 30, 0, 0);
}
const QDate kFeriado(2026, 3, 16);

constexpr int kAdm = 900;       // the administrator, a customer
constexpr int kContaAdm = 20;   // its money account

// Sets up a till opened on Sexta, three administrators and the services the facade looks up. Tests
// build payments with Pgto and Adicionar, send them through the facade and read the rows back with
// Titulos and Ler. Setup rows are committed while the receivables stay in the open transaction, so
// a test with several cases can roll back between them and keep its setup.
class CartoesAdmTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        // A fatal assertion in the base leaves only the base's SetUp, so it has to be checked here
        // before using a database that may not be there.
        if (HasFatalFailure())
            return;
        m_feriados.feriados = {kFeriado};
        // The POS register the facade reads the terminals through is the program's.
        payments::RegistrarServicosPagamento();
        // The registered object is a member of this fixture, so TearDown has to remove the service
        // before the member is destroyed.
        core::RegistrarServico(payments::kFeriados, testutil::SemPosse<payments::IFeriados>(m_feriados));
        // Committed so that RollbackRetaining in the tests does not take these rows away. The
        // three administrators differ by the accounts created next: 900 has a usable one, 901 has
        // none and 902 has a blocked one.
        ExecCommittedAll({
            // "02" credit card paid at once (fixture), "04" debit card, "06" a card not paid at
            // once, "07" a credit card through TEF.
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('04', 'CARTAO DE DEBITO', 53)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('06', 'CARTAO A FATURAR', 17)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, PERMITE_TEF) values ('07', 'CARTAO TEF', 21, 'T')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (900, '01', 'REDE CARTOES', 'REDE', 'A')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (901, '01', 'SEM CONTA', 'SEMCONTA', 'A')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (902, '01', 'BLOQUEADA', 'BLOQ', 'A')",
        });
        // The link to the administrator is CLIENTE_ID; the ledger test relies on it to reach this
        // account from customer 900 when the payment carries no account id.
        Conta(kContaAdm, "ADM REDE", "C", {{"CLIENTE_ID", "900"}});
        Conta(21, "ADM BLOQUEADA", "C", {{"CLIENTE_ID", "902"}, {"BLOQUEADA", "'T'"}});
        // The receipt stores the till session, so one must be open before a payment is processed.
        // It is confirmed right after, which keeps it through the rollbacks between cases.
        salecore::CreateCaixa().AbrirCaixa(QString(), 0, Sexta());
        Confirmar();
        m_tef = std::make_shared<TefTeste>();
        core::RegistrarServico<tef::ITefService>(tef::kTefService, m_tef);
    }

    // Takes the services out of the registry and frees the facade before the base fixture closes
    // down, so nothing registered here reaches the next test. The removals also run for tests that
    // never called records::RegistrarServicos.
    void TearDown() override
    {
        core::RemoverServico(tef::kTefService);
        core::RemoverServico(payments::kFeriados);
        core::RemoverServico(payments::kCriadorPOS);
        records::RemoverServicos();
        shell::FreeSistemaPDV();
        CaixaSessaoFixture::TearDown();
    }

    // A card payment of the administrator with its bundle.
    struct Pgto
    {
        // Matches the form of payment '02' in the table; 4, 6 and 7 select the forms inserted in
        // SetUp.
        int codigo = 2;
        double valor = 100;
        int parcelas = 1;
        // Percentage kept by the administrator: with the default value of 100 the net is 98.00,
        // the figure most tests expect.
        double taxa = 2;
        // Matters even with one instalment and no TEF: 3 puts the title one month ahead, 0 on the
        // next business day.
        int financiamento = 3;
        // Key into the transactions of the TEF double; -1 means the payment did not go through
        // TEF.
        int transacao = -1;
        // Id of a row in POS. When the terminal exists, its administrator is checked in place of
        // the one in adm.
        int pos = -1;
        bool debito = false;
        bool antecipar = false;
        double taxaAntecipacao = 0;
        // Days between titles. Zero switches to calendar months: from 13 March the titles fall on
        // 13 April and 13 May.
        int dias = 30;
        // "S" puts each title one period after the one before; "N" makes them all due at the end
        // of the first period.
        QString tipoParcelamento = QStringLiteral("S");
        // "A" rounds each share to the cent and "T" truncates it; residuoPrimeira then picks the
        // first or the last title to absorb the difference.
        QString metodo = QStringLiteral("A");
        bool residuoPrimeira = true;
        // Sent as text in the bundle. Empty or unknown, it makes the ordinary mode refuse the
        // payment.
        QString contaId = QString::number(kContaAdm);
        int adm = kAdm;
    };

    // Fills a payment in two places, as the facade reads it: the fields of the item itself, and a
    // bundle stored in the item as text with the card and administrator settings.
    static void Adicionar(commerce::TItemsPgto& lista, const Pgto& p)
    {
        commerce::TItemPgto* item = lista.Adicionar(p.codigo, QStringLiteral("CARTAO"), p.valor, p.parcelas);
        item->SetPercTaxaADMCartao(p.taxa);
        item->SetTipoFinanciamento(p.financiamento);
        item->SetTransacaoId(p.transacao);
        item->SetPosId(p.pos);
        item->SetCodAdmCartao(p.adm);
        auto b = core::TBundle::Create();
        b->SetBoolean(QStringLiteral("FormaPgto.ECartaoDebito"), p.debito);
        b->SetBoolean(QStringLiteral("Adm.AnteciarCRAuto"), p.antecipar);
        b->SetFloat(QStringLiteral("Cartao.PercTaxaAntecipacao"), p.taxaAntecipacao);
        b->SetInteger(QStringLiteral("Cartao.IdBandeira"), 3);
        // Shows up in the title as crt_nome_adm, while Adm.Nome below ends in crt_rede_adq.
        b->SetString(QStringLiteral("Cartao.NomeBandeira"), QStringLiteral("VISA"));
        b->SetString(QStringLiteral("Adm.Nome"), QStringLiteral("REDE"));
        b->SetInteger(QStringLiteral("Adm.QtdeDiasGeracaoCR"), p.dias);
        b->SetString(QStringLiteral("Adm.TipoParcelamento"), p.tipoParcelamento);
        b->SetString(QStringLiteral("Adm.MetodoArredondamentoParcela"), p.metodo);
        b->SetBoolean(QStringLiteral("Adm.ResiduoPrimeiraParcela"), p.residuoPrimeira);
        b->SetString(QStringLiteral("Adm.ContaId"), p.contaId);
        // Different from the 123 and 456 the TEF double answers, so a test can tell which source a
        // title's numbers came from.
        b->SetString(QStringLiteral("Transacao.NSU"), QStringLiteral("NSU77"));
        b->SetString(QStringLiteral("Transacao.NumAut"), QStringLiteral("AUT88"));
        // The item keeps the bundle as text, so this has to come after the last Set call; a value
        // set later would not reach the facade.
        item->SetDadosPgto(b->GetText());
    }

    // The payments as receivables without an order, for note 700 of customer 55.
    void GerarSemPedido(const std::vector<Pgto>& pagamentos, const DateTime& quando = Sexta())
    {
        commerce::TItemsPgto lista;
        for (const Pgto& p : pagamentos)
            Adicionar(lista, p);
        // The -1 stands for no ledger account and the null for no card-data packet; the ledger
        // tests pass real ones.
        shell::SistemaPDV().GerarCRAdmCartaoSemPedido(QStringLiteral("VENDA 700"), lista, Variant(700), Variant(55),
                                                      quando, -1, nullptr);
    }

    // The titles as "documento|desdobramento|valor|vencto|vencto real|cliente".
    static QStringList Titulos()
    {
        QStringList linhas;
        // Reads through the default session, where the facade's rows are still uncommitted, and
        // takes the titles in order of id, so the lines follow the order of creation.
        auto q = data::Connection().GetDefaultSession()->NewConsulta();
        q->SetSQL({QStringLiteral("select documento, desdobramento, valor_nominal, valor_original, data_vencto, "
                                  "data_vencto_real, cliente_id, venda_id, pedido_id, tipo_doc, crt_nsu, "
                                  "crt_nome_adm, crt_rede_adq, crt_num_autz, recbto_eletr_id from contasreceber "
                                  "order by id")});
        q->Open();
        for (; !q->GetEof(); q->Next()) {
            auto f = [&](const char* c) { return q->FieldByName(QLatin1String(c)); };
            // These hold for each title whatever the test, so they are checked here once: original
            // value equal to the nominal one, type "T" and a link to a receipt.
            EXPECT_DOUBLE_EQ(f("valor_nominal").AsFloat(), f("valor_original").AsFloat());
            EXPECT_EQ(S(f("tipo_doc").AsString()), "T");
            EXPECT_FALSE(f("recbto_eletr_id").IsNull());
            // A line holds four fields: instalment number, value, due date and real due date. The
            // value has four decimals so that a fraction of a cent would be visible. Document
            // number and customer are queried separately by the tests that need them.
            linhas << QStringLiteral("%1|%2|%3|%4")
                          .arg(f("desdobramento").AsString())
                          .arg(f("valor_nominal").AsFloat(), 0, 'f', 4)
                          .arg(f("data_vencto").AsDateTime().date().toString(Qt::ISODate),
                               f("data_vencto_real").AsDateTime().date().toString(Qt::ISODate));
        }
        return linhas;
    }

    static int Contar(const QString& tabela)
    {
        return Ler(QStringLiteral("select count(*) from ") + tabela).toInt();
    }

    // The facade reaches this object through the registry, so dates changed here take effect
    // without registering it again.
    FeriadosTeste m_feriados;
    std::shared_ptr<TefTeste> m_tef;
};

// Runs the TEST_P cases on the database backends. The split below is a plain TEST because
// CalcularParcelas is static and needs neither database nor till.
PDV_DB_BACKENDS(CartoesAdmTest);

// ---- the instalment split ----------------------------------------------------------------

TEST(CalcularParcelas, ResidueFirstOrLastRoundedOrTruncated)
{
    // The shares must add up to the total. For 98.00 in three, rounding gives 32.67 x 3 = 98.01,
    // so one title loses a cent and becomes 32.66; truncating gives 32.66 x 3 = 97.98, so one
    // gains two cents and becomes 32.68. For 0.25 in two, each half of 0.125 goes to 0.12 and the
    // first takes the cent left over.
    struct Caso
    {
        int n;
        bool residuoPrimeira;
        double total;
        const char* metodo;
        std::vector<double> esperado;
    } casos[] = {
        {3, true, 98.00, "A", {32.66, 32.67, 32.67}},
        {3, false, 98.00, "A", {32.67, 32.67, 32.66}},
        {3, true, 98.00, "T", {32.68, 32.66, 32.66}},
        {3, false, 98.00, "T", {32.66, 32.66, 32.68}},
        {1, true, 98.00, "A", {98.00}},
        // A net with a fraction of a cent is taken to the cent first: no title below it.
        {2, true, 32.49675, "A", {16.25, 16.25}},
        {2, false, 32.49675, "T", {16.25, 16.25}},
        // A share exactly on the half cent goes to the even cent.
        {2, true, 0.25, "A", {0.13, 0.12}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.residuoPrimeira << " " << c.total << " " << c.metodo);
        shell::TArrayParcelas parcelas;
        TSistemaPDV::CalcularParcelas(c.n, c.residuoPrimeira, parcelas, c.total, QLatin1String(c.metodo));
        // Fatal, because the loop below uses the same index on both lists.
        ASSERT_EQ(parcelas.size(), c.esperado.size());
        for (size_t i = 0; i < parcelas.size(); ++i)
            EXPECT_NEAR(static_cast<double>(parcelas[i]), c.esperado[i], 1e-9) << i;
    }
    shell::TArrayParcelas parcelas;
    // No instalments is an error of the caller, refused before a share could be computed.
    EXPECT_THROW(TSistemaPDV::CalcularParcelas(0, true, parcelas, 10, QStringLiteral("A")), core::EArgumentoInvalido);
}

// ---- the receivables ----------------------------------------------------------------------

TEST_P(CartoesAdmTest, CreditInThreeInstalmentsMonthApartWithReceiptAndCredit)
{
    Pgto p;
    p.parcelas = 3;
    p.dias = 30;
    GerarSemPedido({p});

    // The net of 98.00 is rounded to 32.67 a title and the first gives up the extra cent. Each
    // date counts 30 days from the nominal date before it, not from the real one: the second is 12
    // May, although the first moved from Sunday 12 to Monday 13 April.
    EXPECT_EQ(Titulos(), (QStringList{"1|32.6600|2026-04-12|2026-04-13", "2|32.6700|2026-05-12|2026-05-12",
                                      "3|32.6700|2026-06-11|2026-06-11"}));
    // One document number shared by the payment's titles: company, till, year, sequence.
    EXPECT_EQ(S(Ler(QStringLiteral("select count(distinct documento) from contasreceber"))), "1");
    // Company 01, till 003, year and a six-digit sequence. The year is that of the machine's
    // clock, not of the sale date passed in, so the expected text is built from today.
    EXPECT_EQ(S(Ler(QStringLiteral("select documento from contasreceber where desdobramento = '1'"))),
              (QStringLiteral("01003") + QString::number(QDate::currentDate().year()) + QStringLiteral("000001"))
                  .toStdString());
    // The distinct list collapses to a single entry only if the three titles agree on all these
    // columns. The coalesce is needed because a null operand would turn the whole concatenation
    // into null.
    EXPECT_EQ(S(Ler(QStringLiteral("select list(distinct cliente_id || ';' || venda_id || ';' || "
                                   "coalesce(pedido_id, 'null') || ';' || crt_nsu || ';' || crt_num_autz || ';' || "
                                   "crt_nome_adm || ';' || crt_rede_adq || ';' || lanc_autom) from contasreceber"))),
              "900;700;null;NSU77;AUT88;VISA;REDE;T");

    // One receipt stands for the whole payment, with the gross 100, the rate and the net 98 side
    // by side. The session is compared with the newest row of CAIXA, the one opened in SetUp.
    EXPECT_EQ(S(Ler(QStringLiteral(
                  "select adm_id || ';' || tipo || ';' || bandeira_id || ';' || vr_venda || ';' || perc_taxa_adm || "
                  "';' || perc_taxa_antecip || ';' || vr_liq || ';' || num_parcelas || ';' || tipo_parcelamento || "
                  "';' || status || ';' || nota_id || ';' || coalesce(pedido_id, 'null') || ';' || cliente_id || "
                  "';' || caixa_id || ';' || nsu || ';' || num_aut || ';' || iif(sessao_id = (select max(pk_id) from "
                  "caixa), 'sessao', '?') from recbto_eletr"))),
              "900;CC;3;100.0000000000000;2.000000000000000;0.000000000000000;98.00000000000000;3;L;A;700;null;55;"
              "3;NSU77;AUT88;sessao");
    EXPECT_EQ(S(Ler(QStringLiteral("select count(*) from contasreceber c join recbto_eletr r on "
                                   "r.id = c.recbto_eletr_id"))),
              "3");
    // The administrator's account credited by the titles' total; nothing committed.
    EXPECT_EQ(S(Ler(QStringLiteral("select saldo || '' from contas where id = 20"))), "98.00");
    // A single movement for the three titles, carrying the description given by the caller.
    EXPECT_EQ(S(Ler(QStringLiteral("select descricao || ';' || valor || ';' || operacao from historicocontas "
                                   "where conta_id = 20"))),
              "VENDA 700;98.00;R");
    // The facade leaves the commit to its caller, so that the receivables stand or fall with the
    // rest of the sale.
    EXPECT_EQ(CommittedCount(QStringLiteral("RECBTO_ELETR")), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);
}

// A net with a fraction of a cent used to be split as it was: titles and credit below the cent.
TEST_P(CartoesAdmTest, NetIsTakenToTheCentBeforeTheSplit)
{
    Pgto p;
    p.valor = 33.33;
    // The net is 32.49675, taken to 32.50 and then split into 16.25 and 16.25.
    p.taxa = 2.5; // 33.33 - 0.83325
    p.parcelas = 2;
    GerarSemPedido({p});
    EXPECT_EQ(Titulos(), (QStringList{"1|16.2500|2026-04-12|2026-04-13", "2|16.2500|2026-05-12|2026-05-12"}));
    // Read with four decimals, so a receipt that kept 32.49675 would not pass as 32.50.
    EXPECT_EQ(S(Ler(QStringLiteral("select cast(vr_liq as numeric(15, 4)) || '' from recbto_eletr"))), "32.5000");
    EXPECT_EQ(S(Ler(QStringLiteral("select saldo || '' from contas where id = 20"))), "32.50");
}

TEST_P(CartoesAdmTest, AnticipationOneTitleNetOfBothRatesOnCreditOfTheAdministrationRateOnDebit)
{
    // The title shows what the administrator will pay; the receipt string holds type, anticipation
    // rate, net and number of instalments. Credit in three gives a single title while the receipt
    // still says 3; debit records 0.
    struct Caso
    {
        bool debito;
        int codigo;
        int parcelas;
        const char* titulo;
        const char* recibo;
    } casos[] = {
        // Credit: 100 - 100 x (2 + 3) %, due D days later.
        {false, 2, 3, "1|95.0000|2026-04-12|2026-04-13", "CC;3.000000000000000;95.00000000000000;3"},
        // Debit: no anticipation rate, due the next business day (Monday is a holiday).
        {true, 4, 1, "1|98.0000|2026-03-17|2026-03-17", "CD;0.000000000000000;98.00000000000000;0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.debito);
        Pgto p;
        p.codigo = c.codigo;
        p.debito = c.debito;
        p.parcelas = c.parcelas;
        p.antecipar = true;
        // Given to the debit case as well, to show that it is ignored there: the net stays 98 and
        // the receipt stores a zero rate.
        p.taxaAntecipacao = 3;
        GerarSemPedido({p});
        EXPECT_EQ(Titulos(), QStringList{QLatin1String(c.titulo)});
        EXPECT_EQ(S(Ler(QStringLiteral("select tipo || ';' || perc_taxa_antecip || ';' || vr_liq || ';' || "
                                       "num_parcelas from recbto_eletr"))),
                  c.recibo);
        // Titulos reads the whole table, so the titles of this case must go before the next one is
        // generated.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
    }
}

// When the issuer finances the purchase the administrator pays in one go: one title of 98 instead
// of three, due after the 30 days.
TEST_P(CartoesAdmTest, IssuerFinancedTefGivesOneTitleButTheReceiptKeepsTheInstalments)
{
    auto t = std::make_shared<TransacaoTeste>();
    t->tipoCartao = 1;
    // The payment itself keeps its default of 3, so the single title can only come from what the
    // transaction says.
    t->tipoFinanciamento = 2;
    m_tef->transacoes->itens[7] = t;
    Pgto p;
    p.codigo = 7;
    p.parcelas = 3;
    p.transacao = 7;
    GerarSemPedido({p});
    EXPECT_EQ(Titulos(), QStringList{"1|98.0000|2026-04-12|2026-04-13"});
    EXPECT_EQ(S(Ler(QStringLiteral("select num_parcelas from recbto_eletr"))), "3");
}

TEST_P(CartoesAdmTest, DueDatesByTefCardTypeAndInstalments)
{
    // From Friday 13 March, 10 days lead to 23 March and 10 more to 2 April. A debit or a single
    // payment at once goes to Tuesday 17 March, past the weekend and the holiday. A single
    // instalment without TEF and with financing 3 ignores the 10 days and falls one month ahead,
    // on 13 April.
    struct Caso
    {
        const char* nome;
        int tipoCartao; // 0: no TEF transaction
        int financiamento;
        int parcelas;
        int dias;
        const char* tipoParcelamento;
        bool debito;
        QStringList esperado;
    } casos[] = {
        {"credito tef, mensal em dias", 1, 3, 2, 10, "S", false,
         {"1|49.0000|2026-03-23|2026-03-23", "2|49.0000|2026-04-02|2026-04-02"}},
        {"credito tef, todas no primeiro periodo", 1, 3, 2, 10, "N", false,
         {"1|49.0000|2026-03-23|2026-03-23", "2|49.0000|2026-03-23|2026-03-23"}},
        {"credito tef, meses", 1, 3, 2, 0, "S", false,
         {"1|49.0000|2026-04-13|2026-04-13", "2|49.0000|2026-05-13|2026-05-13"}},
        {"debito tef pre-datado", 2, 4, 1, 10, "S", true, {"1|98.0000|2026-03-31|2026-03-31"}},
        {"debito tef", 2, 1, 1, 10, "S", true, {"1|98.0000|2026-03-17|2026-03-17"}},
        {"voucher tef", 3, 1, 1, 10, "S", false, {"1|98.0000|2026-03-23|2026-03-23"}},
        {"sem tef, uma, a vista", 0, 0, 1, 10, "S", false, {"1|98.0000|2026-03-17|2026-03-17"}},
        {"sem tef, uma, parcelada", 0, 3, 1, 10, "S", false, {"1|98.0000|2026-04-13|2026-04-13"}},
        {"sem tef, duas", 0, 3, 2, 10, "S", false,
         {"1|49.0000|2026-03-23|2026-03-23", "2|49.0000|2026-04-02|2026-04-02"}},
    };
    // The rollback clears the database but not the list of the TEF double, so each case takes a
    // new id and cannot pick up the transaction of an earlier one.
    int id = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Pgto p;
        p.parcelas = c.parcelas;
        p.dias = c.dias;
        p.tipoParcelamento = QLatin1String(c.tipoParcelamento);
        p.debito = c.debito;
        p.codigo = c.debito ? 4 : 2;
        p.financiamento = c.financiamento;
        if (c.tipoCartao != 0) {
            auto t = std::make_shared<TransacaoTeste>();
            t->tipoCartao = c.tipoCartao;
            t->tipoFinanciamento = c.financiamento;
            // Set on each transaction, though only the pre-dated debit is expected to use it; the
            // other cases prove that it is left alone.
            t->data024 = DateTime::encodeDate(2026, 3, 31);
            m_tef->transacoes->itens[id] = t;
            // The transaction was stored under the current id, so the payment takes that value
            // before the counter moves on.
            p.transacao = id++;
        }
        GerarSemPedido({p});
        EXPECT_EQ(Titulos(), c.esperado);
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
    }
}

// The real due date moves a weekend (or holiday) to the next business day, never a business day.
TEST_P(CartoesAdmTest, RealDueDateOnWeekendsAndBusinessDays)
{
    // Anticipation makes a single title due exactly the given number of days ahead, which lets
    // each case land on a chosen weekday. The value is 100 less 2 % and 3 %. Wednesday 25 March
    // guards the other side: ProximoDiaUtil never returns the date it is given, so using it on a
    // business day would push the title to the 26th.
    struct Caso
    {
        int dias;
        const char* titulo;
    } casos[] = {
        {1, "1|95.0000|2026-03-14|2026-03-17"},  // Saturday; Monday the holiday
        {8, "1|95.0000|2026-03-21|2026-03-23"},  // Saturday
        {9, "1|95.0000|2026-03-22|2026-03-23"},  // Sunday
        {12, "1|95.0000|2026-03-25|2026-03-25"}, // Wednesday
        {3, "1|95.0000|2026-03-16|2026-03-17"},  // the holiday itself
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dias);
        Pgto p;
        p.antecipar = true;
        p.taxaAntecipacao = 3;
        p.dias = c.dias;
        GerarSemPedido({p});
        EXPECT_EQ(Titulos(), QStringList{QLatin1String(c.titulo)});
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
    }
}

// None of the three payments raises an error: cash, a card to be invoiced and a code with no form
// of payment in SetUp are passed over, leaving no receipt, title or account movement.
TEST_P(CartoesAdmTest, PaymentsThatAreNotCardsPaidAtOnceWriteNothing)
{
    Pgto dinheiro;
    dinheiro.codigo = 0;
    Pgto faturar;
    faturar.codigo = 6;
    Pgto desconhecida;
    desconhecida.codigo = 55;
    GerarSemPedido({dinheiro, faturar, desconhecida});
    EXPECT_EQ(Contar(QStringLiteral("recbto_eletr")), 0);
    EXPECT_EQ(Contar(QStringLiteral("contasreceber")), 0);
    EXPECT_EQ(Contar(QStringLiteral("historicocontas")), 0);
}

TEST_P(CartoesAdmTest, EachPaymentOfAnOrderDrawsANumberPerTitleAndNamesTheOrder)
{
    // Committed before the order is located, and the number 123 is what the account movement is
    // expected to show.
    ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO) values (50, '01', 123, 'P')"));
    records::TBasePedidos pedido;
    ASSERT_TRUE(pedido.Localizar(Variant(50)));
    QString sigla;
    // Taken from the record, so the expected description follows the abbreviation the program
    // itself uses.
    pedido.GetSiglaTipo(sigla);

    commerce::TItemsPgto lista;
    Pgto credito;
    credito.parcelas = 2;
    Adicionar(lista, credito);
    Pgto debito;
    debito.codigo = 4;
    debito.debito = true;
    debito.valor = 50;
    Adicionar(lista, debito);
    shell::SistemaPDV().GerarCRAdmCartao(QStringLiteral("VENDA"), lista, Variant(700), Variant(55), pedido, Sexta(),
                                         nullptr);

    // Titles come out in the order of the payments: 100 less 2 % in two of 49, then the debit of
    // 50 less 2 %, also 49, on the next business day.
    EXPECT_EQ(Titulos(), (QStringList{"1|49.0000|2026-04-12|2026-04-13", "2|49.0000|2026-05-12|2026-05-12",
                                      "1|49.0000|2026-03-17|2026-03-17"}));
    // Three titles, three document numbers. Without an order the titles of a payment share one, as
    // the three-instalment test shows.
    EXPECT_EQ(S(Ler(QStringLiteral("select count(distinct documento) || ';' || list(distinct pedido_id) from "
                                   "contasreceber"))),
              "3;50");
    EXPECT_EQ(S(Ler(QStringLiteral("select list(distinct pedido_id) || ';' || count(*) from recbto_eletr"))), "50;2");
    // With an order, the movement is described by its abbreviation and its number padded to ten
    // digits, and the "VENDA" passed in is not used.
    const QString descricao = sigla + QStringLiteral("0000000123");
    // One credit per payment, not per title: the two titles of 49 enter as 98.00.
    EXPECT_EQ(S(Ler(QStringLiteral("select list(descricao || '=' || valor, ' ') from historicocontas where "
                                   "conta_id = 20"))),
              QStringLiteral("%1=98.00 %1=49.00").arg(descricao).toStdString());
}

TEST_P(CartoesAdmTest, WithoutTheAdministratorsAccountNothingIsCredited)
{
    // An empty id and an id with no row in the accounts must end in the same message.
    for (const QString& conta : {QString(), QStringLiteral("999")}) {
        SCOPED_TRACE(conta.toStdString());
        Pgto p;
        p.contaId = conta;
        try {
            GerarSemPedido({p});
            // Reached only when the facade accepted the payment; without it a missing exception
            // would let the test pass.
            ADD_FAILURE() << "sem erro";
        } catch (const core::EOperacaoInvalida& e) {
            EXPECT_EQ(e.message(), shell::kMsgContaAdmCartaoNaoEncontrada);
        }
        // Discards whatever the refused call may have left in the transaction before the next id
        // is tried.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
    }
}

// Installation 4 books ledger postings from the card-data packet: an empty packet is refused,
// and without a packet the payments without an order stay out of it.
TEST_P(CartoesAdmTest, LedgerModeNeedsTheCardDataPacket)
{
    ExecCommitted(QStringLiteral("update TABPARAM set COD_CLIENTE = 4 where ACODEMPRESA = '01'"));
    // The table was changed behind the configuration already loaded, so it must be read again for
    // the mode to switch.
    data::Config().Recarregar();
    commerce::TItemsPgto lista;
    Adicionar(lista, Pgto{});
    // Has the right columns and no rows: a packet that is present but empty is an error, whereas a
    // null one below is accepted.
    platform::TDataSet vazio;
    vazio.AddField(QStringLiteral("CodPgto"), platform::FieldType::VarChar, 2);
    vazio.AddField(QStringLiteral("CodCartao"), platform::FieldType::VarChar, 2);
    vazio.Open();
    try {
        shell::SistemaPDV().GerarCRAdmCartaoSemPedido(QStringLiteral("X"), lista, Variant(700), Variant(55), Sexta(),
                                                      -1, &vazio);
        ADD_FAILURE() << "sem erro";
    } catch (const core::EValidationError& e) {
        EXPECT_EQ(e.message(), shell::kMsgDadosCartaoInvalidos);
    }
    data::Connection().GetDefaultTransaction()->RollbackRetaining();

    shell::SistemaPDV().GerarCRAdmCartaoSemPedido(QStringLiteral("X"), lista, Variant(700), Variant(55), Sexta(), -1,
                                                  nullptr);
    // With no packet the result is that of the ordinary mode: one title of 98 a month after the
    // sale.
    EXPECT_EQ(Titulos(), QStringList{"1|98.0000|2026-04-13|2026-04-13"});
}

// Installation 4: the administrator comes from the card form the packet names, its titles
// carry its settlement account, and one posting per payment goes to the ledger.
TEST_P(CartoesAdmTest, LedgerModeTakesTheAdministratorOfThePacketsCardForm)
{
    // The chain the test follows: form '08' names administrator 900, and CONTA_ADM_CARTAO_ID of
    // that customer names ledger account 310. Account 300 is the one the test passes in as the
    // other side of the posting.
    ExecCommittedAll({
        "update TABPARAM set COD_CLIENTE = 4 where ACODEMPRESA = '01'",
        "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, TIPO, CODIGO_CICC) values (300, '4.1.02', 'RECEITA', "
        "'D', '4.1.02')",
        "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, TIPO, CODIGO_CICC) values (310, '1.1.03', 'ADM', 'D', "
        "'1.1.03')",
        "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, TIPO, CODIGO_CICC) values (320, '1.1.01.07', 'CX', 'D', "
        "'1.1.01.07')",
        "update CLIENTE set CONTA_ADM_CARTAO_ID = 310 where ACODCLIENTE = 900",
        "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, ADM_CARTAO_ID) values ('08', 'VISA', 17, 900)",
    });
    data::Config().Recarregar();
    records::RegistrarServicos(); // the chart of accounts, as the program's start-up does
    platform::TDataSet cartoes;
    cartoes.AddField(QStringLiteral("CodPgto"), platform::FieldType::VarChar, 2);
    cartoes.AddField(QStringLiteral("CodCartao"), platform::FieldType::VarChar, 2);
    cartoes.Open();
    // One row says that the payment made with form '02' used the card form '08', and so leads to
    // the administrator.
    cartoes.Append();
    cartoes.FieldByName(QStringLiteral("CodPgto")).SetAsString(QStringLiteral("02"));
    cartoes.FieldByName(QStringLiteral("CodCartao")).SetAsString(QStringLiteral("08"));
    cartoes.Post();

    commerce::TItemsPgto lista;
    Pgto p;
    p.adm = 0; // the packet names the administrator
    // With no account id in the bundle, the credit checked at the end has to find account 20
    // through customer 900.
    p.contaId.clear();
    p.parcelas = 2;
    Adicionar(lista, p);
    shell::SistemaPDV().GerarCRAdmCartaoSemPedido(QStringLiteral("RECB"), lista, Variant(700), Variant(55), Sexta(),
                                                  300, &cartoes);

    EXPECT_EQ(Titulos(), (QStringList{"1|49.0000|2026-04-12|2026-04-13", "2|49.0000|2026-05-12|2026-05-12"}));
    // The settlement account 310 goes to the credit side of the titles, and the debit side keeps
    // -1.
    EXPECT_EQ(S(Ler(QStringLiteral("select list(distinct cliente_id || ';' || conta_cred_id || ';' || conta_deb_id) "
                                   "from contasreceber"))),
              "900;310;-1");
    // The posting covers the whole payment, 98.00 for the two titles. It debits the
    // administrator's account 310 and credits account 300 received from the caller.
    EXPECT_EQ(S(Ler(QStringLiteral("select l.conta_deb_id || ';' || l.conta_cred_id || ';' || "
                                   "cast(l.valor as numeric(15, 2)) || ';' || coalesce(l.tipo_operacao_cartao, '') || "
                                   "';' || t.descricao || ';' || t.nota_id || ';' || coalesce(t.pedido_id, 'null') "
                                   "from contas_contabeis_lanc l join contas_contabeis_trans t on "
                                   "t.row_id = l.transacao_id"))),
              "310;300;98.00;;RECB;700;null");
    // The administrator's own money account is credited.
    EXPECT_EQ(S(Ler(QStringLiteral("select saldo || '' from contas where id = 20"))), "98.00");
}

TEST_P(CartoesAdmTest, TheSaleClosingReachesTheFacadeOnceRegistered)
{
    // The sale code knows just the interface in salecore; this adapter is what joins it to the
    // facade, and the call below goes through it instead of through SistemaPDV.
    core::RegistrarServico<salecore::ICRAdmCartaoVenda>(salecore::kCRAdmCartaoVenda, shell::CriarCRAdmCartaoVendaCaixa());
    ASSERT_TRUE(salecore::ExisteCRAdmCartaoVenda());
    commerce::TItemsPgto lista;
    Adicionar(lista, Pgto{});
    salecore::CRAdmCartaoVenda().GerarCRAdmCartaoSemPedido(QStringLiteral("VENDA 700"), lista, Variant(700), Variant(55),
                                                       Sexta(), -1, nullptr);
    // TearDown does not remove this service, so it is taken out here, before the check of the
    // titles.
    core::RemoverServico(salecore::kCRAdmCartaoVenda);
    EXPECT_EQ(Titulos(), QStringList{"1|98.0000|2026-04-13|2026-04-13"});
}

// ---- the checks -------------------------------------------------------------------------------

TEST_P(CartoesAdmTest, PaymentChecksNameTheMissingAdministratorOrAccount)
{
    // Terminal 1 has no administrator, 2 has one with a usable account and 3 has one without an
    // account.
    ExecCommittedAll({"insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID) values (1, 'POS 1', 'SER1', null)",
                      "insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID) values (2, 'POS 2', 'SER2', 900)",
                      "insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID) values (3, 'POS 3', 'SER3', 901)"});
    // Adds the transaction and returns its id, so that a row of the table can create the TEF
    // answer it needs in place.
    auto tef = [&](int id, const char* rede) {
        auto t = std::make_shared<TransacaoTeste>();
        t->rede = QLatin1String(rede);
        m_tef->transacoes->itens[id] = t;
        return id;
    };
    // An existing terminal overrides the administrator of the payment, so terminal 3 fails
    // although the payment names 900; terminal 9 does not exist and the payment's own is used. For
    // TEF the network is matched with the administrator's nickname: "REDE" finds 900, and "OUTRA"
    // fails even with a valid administrator in the payment.
    struct Caso
    {
        const char* nome;
        // Written with designated initialisers, which must follow the order of the fields in Pgto;
        // the fields left out keep their defaults.
        Pgto pgto;
        QString mensagem; // empty: accepted
    } casos[] = {
        {"pos sem administradora", {.pos = 1, .adm = 0}, core::Format(shell::kMsgPOSSemAdmCartao, "POS 1", "SER1")},
        {"pos com administradora", {.pos = 2, .adm = 0}, {}},
        {"pos de administradora sem conta", {.pos = 3, .adm = kAdm}, shell::kMsgContaAdmCartaoImpossivel},
        {"sem pos, a do pagamento", {.pos = 9, .adm = kAdm}, {}},
        {"administradora que nao e cliente", {.adm = 999}, shell::kMsgCadastroAdmCartaoImpossivel},
        {"conta bloqueada", {.adm = 902}, shell::kMsgContaAdmCartaoBloqueada},
        {"tef pela rede", {.codigo = 7, .transacao = tef(1, "REDE"), .adm = 0}, {}},
        {"tef de rede desconhecida", {.codigo = 7, .transacao = tef(2, "OUTRA"), .adm = kAdm},
         core::Format(shell::kMsgAdmCartaoPorCodinome, "OUTRA")},
        {"nao e cartao", {.codigo = 0, .adm = 999}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        commerce::TItemsPgto lista;
        Adicionar(lista, c.pgto);
        try {
            shell::SistemaPDV().ValidarAdmCartaoPagamentos(lista);
            // An accepted case must get here without an exception. If one is thrown instead, its
            // text is compared with the empty message and the case fails as well.
            EXPECT_TRUE(c.mensagem.isEmpty()) << "sem erro";
        } catch (const core::Exception& e) {
            EXPECT_EQ(S(e.message()), S(c.mensagem));
        }
    }
}

TEST_P(CartoesAdmTest, PosCheckAtStartUpBlocksOnABadActiveTerminalOnly)
{
    // Turns the check into a text: empty when it passes, otherwise the message of the exception.
    const auto validar = [] {
        try {
            shell::SistemaPDV().ValidarAdmCartaoPOS();
            return QString();
        } catch (const core::Exception& e) {
            return e.message();
        }
    };
    // Terminal 1 has no administrator but is inactive, so the check is expected to pass over it.
    ExecCommittedAll({"insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID, INATIVO) values (1, 'VELHO', 'S0', null, 'T')",
                      "insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID) values (2, 'POS 2', 'SER2', 900)",
                      "update TABPARAM set GERAR_CR_ADM_CARTAO = 'T' where ACODEMPRESA = '01'"});
    data::Config().Recarregar();
    EXPECT_EQ(S(validar()), "");

    struct Caso
    {
        // Placed in the insert as it stands, without quotes, so that "null" becomes a real SQL
        // null.
        const char* adm;
        QString mensagem;
    } casos[] = {
        {"null", core::Format(shell::kMsgPOSAdmCartaoNaoConfigurada, "POS 3", "SER3")},
        {"999", shell::kMsgCadastroAdmCartaoPOS},
        {"901", core::Format(shell::kMsgPOSAdmCartaoSemConta, 901, "SEM CONTA")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.adm);
        // Terminal 3 is the one bad row beside the good terminal 2, so a single active terminal is
        // enough to block.
        ExecCommitted(QStringLiteral("insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID) values (3, 'POS 3', 'SER3', "
                                     "%1)")
                          .arg(QLatin1String(c.adm)));
        EXPECT_EQ(S(validar()), S(c.mensagem));
        // Each case inserts the same id again, and the insert was committed, so a rollback would
        // not remove it.
        ExecCommitted(QStringLiteral("delete from POS where ID = 3"));
    }

    // With the company's card receivables off nothing is checked.
    ExecCommittedAll({"insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID) values (3, 'POS 3', 'SER3', null)",
                      "update TABPARAM set GERAR_CR_ADM_CARTAO = 'F' where ACODEMPRESA = '01'"});
    // Without reading the configuration again the check would still see the receivables switched
    // on, and terminal 3, the same row that failed in the first case, would block.
    data::Config().Recarregar();
    EXPECT_EQ(S(validar()), "");
}

} // namespace
