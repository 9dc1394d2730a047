// How the till's settlement dialogs take their money, on real databases with the real till, the
// real customer-credit ledger and the card receivables: the entry checks, the totals and the
// lock, the rows, movements and credit postings written at OK, the refusals that write nothing,
// the receipt read back, and the card payments through the real TEF service against the
// simulated payment client with the settlement's journal across a restart, and the card of a
// title another station paid first.
#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "CaixaSessaoFixture.h"
#include "DialogosSemEscolha.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "payments/ServicosPagamento.h"
#include "records/CodigoPagamento.h"
#include "records/Servicos.h"
#include "salecore/CartoesVenda.h"
#include "salecore/CRAdmCartaoVendaCaixa.h"
#include "salecore/LiquidacaoCaixa.h"
#include "salecore/OperacaoCaixa.h"
#include "salecore/RecebimentoTitulo.h"
#include "commerce/DocFiscal.h"
#include "core/AppPaths.h"
#include "core/Bundle.h"
#include "tef/TefDiscadoService.h"
#include "tef/TefService.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "tests/tef/simulador/ConfiguracaoSimulador.h"
#include "tests/tef/simulador/SimuladorTef.h"

namespace {

using core::Variant;
using testutil::MessageOf;
using testutil::S;
using records::TCodigoPagamento;
using salecore::TLiquidacaoCaixa;

// Matches the ACPF of the client inserted in SetUp, so the credit ledger, which is keyed by CPF,
// and the receipt, which reads the client's row, speak of the same customer.
const QString kCpf = QStringLiteral("52998224725");
// The SQL texts repeat this id as a literal 10, in SetUp's client and in the title and account of
// the two-station test, so a new value has to be changed there too.
constexpr int kCliente = 10;

// A receipt of one title as its dialog's unit of work writes it: the receipt row, the links of
// its movements, its own receipt key.
class DocumentoTeste : public salecore::IDocumentoLiquidacao
{
public:
    // Tests change these fields directly, and the getters return whatever they hold at the moment
    // of the call. The amount due therefore belongs before the first Lancar, while a refusal text
    // can be set or cleared between two calls of Confirmar.
    double devido = 100;
    double juros = 0;
    double multa = 0;
    QString cpfCnpj = kCpf;
    // A text here makes Validar throw before any row exists. A text in falhaGravar makes Gravar
    // throw after its insert, which leaves a written row for the settlement to roll back.
    QString falhaValidar;
    QString falhaGravar;
    // Keeps the last document handed over for printing, and the counter beside it tells a receipt
    // printed once from one not printed or printed twice.
    core::JsonValue impresso;
    int impressoes = 0;

    std::vector<salecore::TFormaLiquidacao> FormasOferecidas() override { return {}; }
    double ValorDevido() const override { return devido; }
    QString CpfCnpj() const override { return cpfCnpj; }
    Variant ClienteId() const override { return Variant(kCliente); }
    QString TextoDocumento() const override { return QStringLiteral("123/1"); }
    QString CodigoOperacao() const override { return salecore::TOperacaoCaixa::kRecebimento; }
    QString DescricaoMovimento() const override { return QStringLiteral("RECB TITULO 123/1"); }
    QString HistoricoCRCartao() const override { return QStringLiteral("RECB CONTA: 123/1"); }
    // Only the receipt link is filled. Movimentos() joins on it and shows "rec", so a movement
    // written without the links given here would show "-" and fail the comparison.
    salecore::TVinculosMovimento Vinculos(int id) const override
    {
        salecore::TVinculosMovimento v;
        v.recebimentoId = Variant(id);
        return v;
    }
    double Juros() const override { return juros; }
    double Multa() const override { return multa; }
    // This table and the column below are also what the TEF journal stores as "tabela=" and
    // "coluna=", and a restart uses them to find out whether the payments were committed.
    QString TabelaPagamentos() const override { return QStringLiteral("caixa_sessao_rec_pgtos"); }
    QString ColunaDocumentoPagamentos() const override { return QStringLiteral("recebimento_id"); }
    QString Titulo() const override { return QStringLiteral("Recebimento de contas"); }
    void Validar() override
    {
        if (!falhaValidar.isEmpty())
            throw core::EValidationError(falhaValidar);
    }
    // Takes the id from the generator and inserts on the default transaction without committing,
    // so the receipt stands or falls with the payments and movements the settlement writes around
    // it. The amount due goes into both the nominal and the paid value, and 'SELO' is the md5 the
    // receipt test reads back.
    int Gravar(const core::DateTime& dataHoraPgto) override
    {
        data::TConnection& c = data::Connection();
        const int id = data::ProximoValorGerador(c.GetDatabase(), c.GetDefaultTransaction(),
                                                 QStringLiteral("gen_caixa_sessao_rec_id"))
                           .toInt();
        data::ExecutarComando(c.GetDatabase(), c.GetDefaultTransaction(),
                              QStringLiteral("insert into caixa_sessao_rec (id, numero, caixa_id, cliente_id, dh_pgto, "
                                             "vr_nominal, vr_pago, md5) values (:id, 7, 3, :cliente, :dh, :vr, :vr, "
                                             "'SELO')"),
                              {{QStringLiteral("id"), Variant(id)},
                               {QStringLiteral("cliente"), Variant(kCliente)},
                               {QStringLiteral("dh"), Variant(dataHoraPgto)},
                               {QStringLiteral("vr"), Variant(devido)}});
        // The throw comes after the insert on purpose: a count of zero receipts afterwards then
        // proves a rollback, not merely that nothing was attempted.
        if (!falhaGravar.isEmpty())
            throw core::EValidationError(falhaGravar);
        return id;
    }
    // Adds the one field that only the document knows, with the same 7 that Gravar stored as the
    // receipt's number. The rest of the receipt is filled in by the settlement.
    void CompletarComprovante(int, core::JsonValue& documento) override
    {
        documento.Put(QStringLiteral("recbto.numero"), core::JsonValue(7));
    }
    void ImprimirComprovante(int, const core::JsonValue& documento) override
    {
        impresso = documento;
        ++impressoes;
    }
};

class LiquidacaoCaixaTest : public CaixaSessaoFixture
{
protected:
    // A fatal assertion inside the base SetUp only returns from that function, so the check for a
    // fatal failure is what stops the inserts below from running without a prepared database.
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Of the forms added here only '03' is marked refundable. The credit cases rely on that:
        // money paid in '03' can raise the refundable part of an excess, money paid in '05'
        // cannot.
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, E_RESSARCIVEL) values ('03', 'PIX', 1, 'T')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('05', 'DEPOSITO', 1)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('90', 'JUROS RECEBIDOS', 7)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('91', 'MULTA RECEBIDA', 7)",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ACPF, ATIPO) "
            "values (10, '01', 'FULANO DE TAL', '52998224725', 'F')",
        });
        payments::RegistrarServicosPagamento();
        core::RegistrarServico<payments::IDialogosPagamento>(payments::kDialogosPagamento, m_dialogos);
        salecore::RegistrarCRAdmCartaoVendaCaixa();
        // The opening is committed because the tests roll the default transaction back, which
        // would otherwise take the open session with it. It leaves a movement with cod_op '01',
        // which the queries on movements filter out.
        salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::now());
        Confirmar();
    }

    // The services are found by key and not through the fixture, so they would outlive the test if
    // left registered. They go before the base class takes down what they work on.
    void TearDown() override
    {
        core::RemoverServico(payments::kDialogosPagamento);
        core::RemoverServico(salecore::kCRAdmCartaoVenda);
        CaixaSessaoFixture::TearDown();
    }

    // The rows of the select in the default transaction, fields joined by "|", Null as "-".
    static QStringList Linhas(const QString& select)
    {
        // Reads in the settlement's own transaction, so rows it wrote and has not committed are
        // visible too. That makes an empty result strong proof of a rollback, but a present row no
        // proof of a commit.
        data::IniciarSeInativa(data::Connection().GetDefaultTransaction());
        data::IConsultaPtr q = data::Connection().GetDefaultSession()->NewConsulta();
        q->GetSQL().SetText(select);
        q->Open();
        QStringList linhas;
        for (q->First(); !q->GetEof(); q->Next()) {
            QStringList campos;
            for (int i = 0; i < q->GetFields().Count(); ++i)
                campos << (q->GetFields()[i].IsNull() ? QStringLiteral("-") : q->GetFields()[i].AsString());
            linhas << campos.join(u'|');
        }
        return linhas;
    }

    // A row reads code, amount, md5, NSU, POS and instalments: "09|45||777|7|1" would be 45 paid
    // in form 09 on terminal 7. Two bars in a row are a field that is empty but not Null. Ordering
    // by id keeps the order in which the rows were written.
    static QStringList Pagamentos()
    {
        return Linhas(QStringLiteral("select cod_fp, valor, md5, nsu, pos_id, qtd_parc from caixa_sessao_rec_pgtos "
                                     "order by id"));
    }

    // The movements after the session's opening.
    static QStringList Movimentos()
    {
        // Generated ids differ between cases and databases, so the links are reduced to the marks
        // "rec" and "cred". The left join keeps a movement that has no receipt, which then shows
        // "-" instead of vanishing from the list.
        return Linhas(QStringLiteral("select m.cod_op, m.operacao, m.pagamento, m.nvalorrecebido, m.descricao, "
                                     "iif(m.recebimento_id = r.id, 'rec', '-'), "
                                     "iif(m.credito_lanc_id is null, '-', 'cred') "
                                     "from movcaixa m left join caixa_sessao_rec r on (r.id = m.recebimento_id) "
                                     "where m.cod_op <> '01' order by m.id"));
    }

    // The last field looks from the other side: it says "mov" when some till movement points at
    // this credit entry. A credit that came out of cash has none, and shows "-".
    static QStringList Creditos()
    {
        return Linhas(QStringLiteral("select l.cod_op, l.valor, l.vr_ressarcivel, iif(l.recebimento_id is null, '-', "
                                     "'rec'), iif(exists(select 1 from movcaixa m where m.credito_lanc_id = l.id), "
                                     "'mov', '-') from creditos_lanc l order by l.id"));
    }

    // A committed balance of customer credit.
    void DarCredito(double valor)
    {
        // Posts the credit as paid in cash and with no receipt, so it appears in the ledger as
        // "00|50|-" ahead of what the settlement adds. The commit after it keeps the balance
        // through a later rollback.
        payments::NovosCreditos()->LancarCredito(kCpf, TCodigoPagamento::kDinheiro.Texto(), valor, 0,
                                                 core::DateTime::now(), 5, Variant::null(), Variant::null(),
                                                 Variant::null());
        Confirmar();
    }

    std::shared_ptr<DialogosSemEscolha> m_dialogos = std::make_shared<DialogosSemEscolha>();
    DocumentoTeste m_doc;
};

// The bodies written with TEST_P run only for an instantiated suite, so a fixture derived from
// this one needs its own line, as LiquidacaoTefTest has below.
PDV_DB_BACKENDS(LiquidacaoCaixaTest);

struct TLancamento
{
    const char* codigo;
    double valor;
};

// One row of the table test: the entries to type and everything that must come out of them. For a
// refused case the three lists are empty, since OK is not pressed and nothing may have been
// written.
struct TCasoLiquidacao
{
    const char* nome;
    bool converter;
    std::vector<TLancamento> lancamentos;
    const char* recusa;      // the last entry's refusal, empty when every entry is taken
    const char* restante;    // after the entries: "Restante 0,00"
    QStringList pagamentos;  // the payment rows written at OK
    QStringList movimentos;  // the till movements
    QStringList creditos;    // the customer-credit entries
};

// Each case empties the tables, types its entries, compares the refusal and what remains, presses
// OK if nothing was refused, and then compares the three kinds of stored rows. The amount due is
// the 100 that DocumentoTeste starts with.
TEST_P(LiquidacaoCaixaTest, OsPagamentosDeUmaLiquidacaoEOQueOOkGrava)
{
    const QString r = salecore::TOperacaoCaixa::kRecebimento;
    // Builds the expected text of one movement in the field order of Movimentos(). The last
    // argument defaults to "-", so only movements that must point at a credit entry name "cred".
    const auto mov = [&r](const char* op, const char* fp, const char* valor, const char* cred = "-") {
        return QStringLiteral("%1|%2|%3|%4|RECB TITULO 123/1|rec|%5").arg(r, op, fp, valor, cred);
    };
    // With 100 due, 120 in cash gives 20 of change: the payment rows keep both figures, as
    // "00|120" and "80|20", while the till takes a single movement of the net 100. With the option
    // on, 70 in '05' and 50 in '03' make 120, and the 20 above the due amount becomes customer
    // credit instead of being refused.
    const std::vector<TCasoLiquidacao> casos = {
        {"dinheiro acima do devido: troco",
         false,
         {{"00", 120}},
         "",
         "Troco 20",
         {"00|120||-|-|-", "80|20||-|-|-"},
         {mov("E", "00", "100")},
         {}},
        {"dois em dinheiro: um movimento; dois da mesma forma: duas linhas",
         false,
         {{"05", 30}, {"00", 20}, {"05", 30}, {"00", 20}},
         "",
         "Restante 0",
         {"05|30||-|-|-", "00|20||-|-|-", "05|30||-|-|-", "00|20||-|-|-"},
         {mov("E", "05", "30"), mov("E", "05", "30"), mov("E", "00", "40")},
         {}},
        {"acima do devido em outra forma sem a opção",
         false,
         {{"05", 70}, {"03", 50}},
         "Não é possível fazer um pagamento maior que o valor do titulo em formas de pagamento que não permitem troco a "
         "menos que a opção \"Converter o valor excedente em crédito\" esteja marcada",
         "Restante 30",
         {},
         {},
         {}},
        {"com a opção: o excedente vira crédito, ressarcível até o excedente",
         true,
         {{"05", 70}, {"03", 50}},
         "",
         "Adiantamento 20",
         {"05|70||-|-|-", "03|50||-|-|-"},
         {mov("E", "05", "70"), mov("E", "03", "50", "cred")},
         {"00|20|20|rec|mov"}},
        {"com a opção: ressarcível até o que foi pago em formas ressarcíveis",
         true,
         {{"03", 10}, {"05", 120}},
         "",
         "Adiantamento 30",
         {"03|10||-|-|-", "05|120||-|-|-"},
         {mov("E", "03", "10"), mov("E", "05", "120", "cred")},
         {"00|30|10|rec|mov"}},
        {"com a opção e dinheiro: todo o dinheiro fica no caixa",
         true,
         {{"05", 60}, {"00", 50}},
         "",
         "Adiantamento 10",
         {"05|60||-|-|-", "00|50||-|-|-"},
         {mov("E", "05", "60"), mov("E", "00", "50")},
         {"00|10|0|rec|-"}},
    };
    for (const TCasoLiquidacao& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Ends the previous case's work in the default transaction before the tables are emptied,
        // so neither a leftover row nor an old read carries over.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        // Movements point at receipts and credit entries, and payment rows point at receipts, so
        // the rows holding a reference are deleted before the rows they refer to.
        ExecCommittedAll({"delete from movcaixa", "delete from caixa_sessao_rec_pgtos", "delete from caixa_sessao_rec",
                          "delete from creditos_lanc", "delete from creditos"});
        DocumentoTeste doc;
        TLiquidacaoCaixa liquidacao(doc);
        // The option has to be set before the entries, because Lancar decides by it whether an
        // amount above the due in a form without change is taken or refused.
        liquidacao.SetConverterExcedente(caso.converter);
        QString recusa;
        for (const TLancamento& l : caso.lancamentos) {
            try {
                // Lancar answers in three ways: true when the payment is taken, false when it is
                // not taken but no error is raised, and an exception for an invalid entry. In this
                // table an entry is either taken or throws.
                EXPECT_TRUE(liquidacao.Lancar(QString::fromLatin1(l.codigo), l.valor));
            } catch (const core::EValidationError& e) {
                // The loop goes on after a refusal and keeps only the latest text. A refused entry
                // must leave the earlier ones as they were: 70 taken and then 50 refused still
                // leaves "Restante 30".
                recusa = core::ExceptionMessage(e);
            }
        }
        EXPECT_EQ(recusa.toStdString(), std::string(caso.recusa));
        const salecore::TRestanteLiquidacao resto = liquidacao.Restante();
        // The label changes with the sign and the option: "Restante" while money is missing or the
        // sum is exact, "Troco" for change, "Adiantamento" for an excess turned into credit. The
        // number is formatted by arg, so it has no padded decimals.
        EXPECT_EQ(QStringLiteral("%1 %2").arg(resto.rotulo).arg(resto.valor).toStdString(), std::string(caso.restante));
        if (recusa.isEmpty()) {
            // Once the entries reach the amount due the dialog is locked. This holds for an exact
            // sum as well as for one above it.
            EXPECT_TRUE(liquidacao.Bloqueado());
            const int id = liquidacao.Confirmar();
            EXPECT_GT(id, 0);
            // After a successful OK the settlement drops its entries, so pressing OK again cannot
            // store the same payments twice.
            EXPECT_TRUE(liquidacao.Lancamentos().empty());
        }
        EXPECT_EQ(J(Pagamentos()), J(caso.pagamentos));
        // Cash is summed into one movement written after the others: 20 and 20 in '00' give a
        // single 40, while the two entries of 30 in '05' stay two movements.
        EXPECT_EQ(J(Movimentos()), J(caso.movimentos));
        // The refundable part is the smaller of the excess and what was paid in refundable forms.
        // With 10 in '03' and 120 in '05' the excess is 30 but only 10 is refundable; with 50 in
        // '03' and an excess of 20 it is the full 20. With 60 in '05' and 50 in cash it is 0.
        EXPECT_EQ(J(Creditos()), J(caso.creditos));
    }
}

// Too little credit is shown to the operator and answered with false, not thrown like an invalid
// form or amount. The balance is 50, so 50.01 is refused while 50.00005 is taken and stored as
// exactly 50.
TEST_P(LiquidacaoCaixaTest, CreditoDoClienteContraOSaldoComTolerancia)
{
    DarCredito(50);
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    // One cent above the balance is refused with its message and adds nothing.
    EXPECT_FALSE(liquidacao.Lancar(TCodigoPagamento::kCreditoCliente.Texto(), 50.01));
    EXPECT_EQ(J(testutil::MensagensTeste().Textos()), J({QStringLiteral("Saldo insuficiente")}));
    EXPECT_TRUE(liquidacao.Lancamentos().empty());
    // Within the tolerance it is the balance.
    EXPECT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCreditoCliente.Texto(), 50.00005));
    ASSERT_EQ(liquidacao.Lancamentos().size(), 1u);
    EXPECT_EQ(liquidacao.Lancamentos()[0].valor, 50.0);
    // A second use draws on what is left of the same balance.
    EXPECT_FALSE(liquidacao.Lancar(TCodigoPagamento::kCreditoCliente.Texto(), 0.01));
    // The 50 in credit and 50 in cash add up to the 100 due, which OK requires.
    EXPECT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 50));
    liquidacao.Confirmar();
    EXPECT_EQ(J(Pagamentos()), J({"97|50||-|-|-", "00|50||-|-|-"}));
    // The use of credit is posted only at OK, as a negative entry tied to the receipt: 50 from
    // DarCredito and -50 from the settlement leave a balance of 0.
    EXPECT_EQ(J(Linhas(QStringLiteral("select cod_op, valor, iif(recebimento_id is null, '-', 'rec') from "
                                      "creditos_lanc order by id"))),
              J({"00|50|-", "00|-50|rec"}));
    EXPECT_EQ(payments::NovosCreditos()->GetSaldo(kCpf), 0.0);
}

// Using credit and earning it in one settlement writes two ledger entries, and the movement above
// the due amount has to point at the right one. Here 30 of credit and 90 in '05' make 120, so the
// excess is 20.
TEST_P(LiquidacaoCaixaTest, OsMovimentosAlemDoDevidoFicamLigadosAoCreditoDoExcedenteMesmoComUsoDeCredito)
{
    DarCredito(50);
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    liquidacao.SetConverterExcedente(true);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCreditoCliente.Texto(), 30));
    ASSERT_TRUE(liquidacao.Lancar(QStringLiteral("05"), 90));
    liquidacao.Confirmar();
    // The ledger holds 50, -30 and 20 in this test, all different, so the amount alone identifies
    // the entry.
    const QString excesso = Ler(QStringLiteral("select id from creditos_lanc where valor = 20"));
    const QString uso = Ler(QStringLiteral("select id from creditos_lanc where valor = -30"));
    ASSERT_NE(excesso, uso);
    EXPECT_EQ(J(Linhas(QStringLiteral("select pagamento, coalesce(credito_lanc_id, 0) from movcaixa where cod_op <> "
                                      "'01' order by id"))),
              J({"97|0", "05|" + excesso}));
    // The balance follows from the three entries: 50 - 30 + 20 = 40.
    EXPECT_EQ(payments::NovosCreditos()->GetSaldo(kCpf), 40.0);
}

// Walks one settlement through three refusals, one after another, and then lets it succeed, to
// show that each refusal leaves the entries usable and the database untouched.
TEST_P(LiquidacaoCaixaTest, OkAbaixoDoDevidoERecusasDoDocumentoNaoGravamNada)
{
    m_doc.devido = 100;
    m_doc.juros = 1;
    m_doc.multa = 2;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 99.99));
    EXPECT_FALSE(liquidacao.Bloqueado());
    EXPECT_EQ(liquidacao.Restante().rotulo, QStringLiteral("Restante"));
    // The comparison is exact, yet 100 - 99.99 in binary floating point is not exactly 0.01. It
    // passes only because the settlement rounds what remains to cents.
    EXPECT_EQ(liquidacao.Restante().valor, 0.01);
    // One cent short is enough to refuse OK. There is no tolerance here like the one for the
    // customer's credit balance.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Confirmar(); })), "O valor total dos lançamentos é insuficiente para concluir o pagamento.");
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 0.01));
    EXPECT_TRUE(liquidacao.Bloqueado());
    // A locked settlement also freezes the option on the excess, even though both payments are
    // cash, which alone does not tie the option.
    EXPECT_FALSE(liquidacao.PodeAlterarConverterExcedente());

    m_doc.falhaValidar = QStringLiteral("A data de vencimento nao foi informada ou é inválida");
    // Validar runs inside Confirmar, after the total is covered, and its message reaches the
    // caller unchanged.
    EXPECT_EQ(MessageOf<core::Exception>([&] { liquidacao.Confirmar(); }), m_doc.falhaValidar);
    m_doc.falhaValidar.clear();
    // The document's rows fail after they were written: all of it goes.
    m_doc.falhaGravar = QStringLiteral("O documento informado não foi encontrado na nossa base de dados ou já foi pago");
    EXPECT_EQ(MessageOf<core::Exception>([&] { liquidacao.Confirmar(); }), m_doc.falhaGravar);
    // Gravar had inserted its receipt before throwing, so the zero shows that Confirmar rolled the
    // default transaction back.
    EXPECT_EQ(J(Linhas(QStringLiteral("select count(*) from caixa_sessao_rec"))), J({"0"}));
    EXPECT_EQ(J(Movimentos()), J({}));
    // The till's amount for interest must return to zero too; if it survived the failed OK, the
    // next one would count the interest twice.
    EXPECT_EQ(ValorEmCaixa(TCodigoPagamento::kJurosRecebidos.Texto()), 0.0);
    // The payments stay for the next OK.
    EXPECT_EQ(liquidacao.Lancamentos().size(), 2u);
    m_doc.falhaGravar.clear();
    liquidacao.Confirmar();
    // Interest and fine raise the till's amounts under their own codes, but they get no movement:
    // the only row is the 100 in cash, merged from 99.99 and 0.01.
    EXPECT_EQ(ValorEmCaixa(TCodigoPagamento::kJurosRecebidos.Texto()), 1.0);
    EXPECT_EQ(ValorEmCaixa(TCodigoPagamento::kMultaRecebida.Texto()), 2.0);
    EXPECT_EQ(J(Movimentos()), J({QStringLiteral("%1|E|00|100|RECB TITULO 123/1|rec|-")
                                      .arg(salecore::TOperacaoCaixa::kRecebimento)}));
}

// Each bad entry is refused by an exception with its own message, and the empty list at the end
// shows that none of them was half added.
TEST_P(LiquidacaoCaixaTest, EntradasRecusadas)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Lancar(QString(), 10); })), "Forma de pgto inválida");
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 0); })), "Valor inválido");
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), -5); })), "Valor inválido");
    // The form is made inactive after the settlement was built and is still refused, so its state
    // is not taken from the time of construction.
    ExecCommitted(QStringLiteral("update FORMAS_PGTO set LINATIVO = 'T' where CODIGO = '05'"));
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Lancar(QStringLiteral("05"), 10); })), "Forma de pagamento inativa");
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Lancar(QStringLiteral("44"), 10); })), "Forma de pagamento não localizada");
    // A card whose choice the operator cancels is no payment.
    EXPECT_FALSE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 10));
    EXPECT_TRUE(liquidacao.Lancamentos().empty());
}

// Cash does not depend on the option, because an excess in cash can be given back as change. After
// a payment in '05' the option is held on, since turning it off could leave an entry that would
// have been refused without it.
TEST_P(LiquidacaoCaixaTest, AOpcaoDeCreditoFicaMarcadaDepoisDeUmPagamentoQueDependeDela)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    liquidacao.SetConverterExcedente(true);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 10));
    EXPECT_TRUE(liquidacao.PodeAlterarConverterExcedente());
    ASSERT_TRUE(liquidacao.Lancar(QStringLiteral("05"), 10));
    EXPECT_FALSE(liquidacao.PodeAlterarConverterExcedente());
    // The call is ignored without an error while a payment depends on the option, so a caller has
    // to read the option back to know its state.
    liquidacao.SetConverterExcedente(false);
    EXPECT_TRUE(liquidacao.ConverterExcedente());
    // Clearing empties both the dialog's list and the payment items behind it, and with them goes
    // the reason for holding the option.
    liquidacao.DeletarPgtos();
    EXPECT_TRUE(liquidacao.Lancamentos().empty());
    EXPECT_EQ(liquidacao.Pagamentos().Count(), 0);
    EXPECT_TRUE(liquidacao.PodeAlterarConverterExcedente());
    liquidacao.SetConverterExcedente(false);
    EXPECT_FALSE(liquidacao.ConverterExcedente());
}

// Pays 30 in '05' and 80 in cash against 100 due, so that 10 of change is stored as a row of its
// own, which the printed list has to skip.
TEST_P(LiquidacaoCaixaTest, OComprovanteLeOPagamentoGravadoMesmoSemOAnexoDoMovimento)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(QStringLiteral("05"), 30));
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 80));
    const int id = liquidacao.Confirmar();
    // The run's attachment row is missing: the movement still prints.
    ExecCommitted(QStringLiteral("update movcaixa set attachment_id = 999"));
    liquidacao.ImprimirComprovante(id);
    ASSERT_EQ(m_doc.impressoes, 1);
    const core::JsonValue& d = m_doc.impresso;
    // The receipt settled here has two movements, and the printed "cgo" is the lower id of the
    // two.
    const QString primeiro = Ler(QStringLiteral("select min(id) from movcaixa where recebimento_id is not null"));
    EXPECT_EQ(d.Inteiro(QStringLiteral("cgo")), primeiro.toInt());
    EXPECT_EQ(d.Inteiro(QStringLiteral("id")), id);
    EXPECT_EQ(d.Inteiro(QStringLiteral("caixa.numero")), 3);
    EXPECT_EQ(d.Inteiro(QStringLiteral("caixa.sessao")), salecore::Caixa().GetSessaoId().toInt());
    EXPECT_EQ(d.Texto(QStringLiteral("caixa.operador.nome")), QStringLiteral("OPERADOR"));
    EXPECT_EQ(d.Inteiro(QStringLiteral("pagador.codigo")), kCliente);
    EXPECT_EQ(d.Texto(QStringLiteral("pagador.nome")), QStringLiteral("FULANO DE TAL"));
    EXPECT_EQ(d.Texto(QStringLiteral("pagador.cpf_cnpj")), kCpf);
    EXPECT_EQ(d.Inteiro(QStringLiteral("recbto.numero")), 7);
    // This comes from the stored row, where DocumentoTeste::Gravar wrote it. The receipt's number
    // above comes from CompletarComprovante, so both sources are covered.
    EXPECT_EQ(d.Texto(QStringLiteral("md5")), QStringLiteral("SELO"));
    const core::JsonValue* pagamentos = &d.Lista(QStringLiteral("pagamentos"));
    QStringList lidos;
    for (int i = 0; i < pagamentos->Size(); ++i)
        lidos << QStringLiteral("%1=%2").arg(pagamentos->At(i).Texto(QStringLiteral("descricao")))
                     .arg(pagamentos->At(i).Numero(QStringLiteral("valor")));
    // The change row is left out.
    EXPECT_EQ(J(lidos), J({"DEPOSITO=30", "DINHEIRO=80"}));
}

// A table name becomes part of the SQL text and cannot be bound as a parameter, so the constructor
// takes only names it knows and throws for others, before a payment can be entered.
TEST_P(LiquidacaoCaixaTest, UmaTabelaDePagamentosDesconhecidaERecusada)
{
    class Outra : public DocumentoTeste
    {
    public:
        QString TabelaPagamentos() const override { return QStringLiteral("notas; drop table x"); }
    } outra;
    EXPECT_THROW(TLiquidacaoCaixa{outra}, core::EOperacaoInvalida);
}

// ---- card payments through TEF ---------------------------------------------------------

// The wizard's card choice: brand 1 (VISA), the form and instalments the case sets.
class EscolhaCartao : public DialogosSemEscolha
{
public:
    // The form chosen here wins over the one passed to Lancar: the settlement stores this code and
    // uses it to tell credit from debit.
    QString forma = QStringLiteral("02");
    int parcelas = 1;
    // The default -1 sends the card through TEF. A terminal's id makes it a POS payment, whose
    // data then come from ObterDadosPagamentoPOS.
    int pos = -1;
    int escolhas = 0;
    // What the POS voucher says was paid.
    QString valorPos;
    // Always answers as if the operator had accepted, with brand 1, the only brand that has rates
    // in SetUp.
    bool SelecionarCartao(payments::TEscolhaPagamento& e, const QString&) override
    {
        ++escolhas;
        e.formaPgto = forma;
        e.tipoFinanciamento = 0;
        e.parcelas = parcelas;
        e.bandeiraId = 1;
        e.codigoBandeira = QStringLiteral("01");
        e.nomeBandeira = QStringLiteral("VISA");
        e.posId = pos;
        return true;
    }
    // The amount asked for is ignored and valorPos is returned in its place, as text with a
    // decimal point, so a test can make the voucher differ from what was typed. The other values
    // come back in the payment row.
    bool ObterDadosPagamentoPOS(const QString&, const core::IBundlePtr& dados, double, const commerce::TItemsPgto*) override
    {
        dados->SetString(QStringLiteral("Transacao.Valor"), valorPos);
        dados->SetString(QStringLiteral("Transacao.NSU"), QStringLiteral("777"));
        dados->SetString(QStringLiteral("Transacao.NumAut"), QStringLiteral("A1"));
        dados->SetString(QStringLiteral("Cartao.UltimosQuatroDigitos"), QStringLiteral("4242"));
        return true;
    }
};

// TEF switched on, the credit card form "02" and the debit card form "07" through TEF, the card
// form "09" of the POS terminal 7, the
// acquirer of the simulated client's network with its account, and its rates for brand 1 only
// (none for a brand -1): the real rate tables and the real TEF service.
class LiquidacaoTefTest : public LiquidacaoCaixaTest
{
protected:
    // The base SetUp must run first: it opens the till, and the CAIXA_FP inserts below copy
    // company, till and session from that session's row for cash.
    void SetUp() override
    {
        LiquidacaoCaixaTest::SetUp();
        if (HasFatalFailure())
            return;
        // Forms '07' and '09' are added after the till was opened, so their amounts in the till
        // are inserted here with a start of 0. The rate rows give 1.5 for 0 instalments, 2.5 for 1
        // and 3.5 for 3, which the rate checks below rely on.
        ExecCommittedAll({
            "update TABPARAM set TEF_HABILITADO = 'T' where ACODEMPRESA = '01'",
            "update FORMAS_PGTO set CARTAO = 'T', PERMITE_TEF = 'T' where CODIGO = '02'",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, CARTAO, DEBITO, PERMITE_TEF) "
            "values ('07', 'CARTAO DE DEBITO', 49, 'T', 'T', 'T')",
            "insert into CAIXA_FP (ACODEMPRESA, CAIXA_ID, SESSAO_ID, PAGAMENTO, VALOR_EM_CX) "
            "select ACODEMPRESA, CAIXA_ID, SESSAO_ID, '07', 0 from CAIXA_FP where PAGAMENTO = '00'",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, CARTAO) values ('09', 'CARTAO NO POS', 17, 'T')",
            "insert into CAIXA_FP (ACODEMPRESA, CAIXA_ID, SESSAO_ID, PAGAMENTO, VALOR_EM_CX) "
            "select ACODEMPRESA, CAIXA_ID, SESSAO_ID, '09', 0 from CAIXA_FP where PAGAMENTO = '00'",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (900, '01', 'ADM REDE TESTE', 'REDE TESTE', 'A')",
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, CLIENTE_ID, SALDO) "
            "values (60, 'ADM REDE TESTE', 'C', '01', 900, 0)",
            "insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO, CODIGO_BANDEIRA) values (1, 1, 'VISA', '01')",
            "insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID) values (7, 'POS BALCAO', 'SN123', 900)",
            "insert into CARTOES_PARCELAS (ID, CODIGO, DESCRICAO, ADM_ID, BANDEIRA_ID, DT_INI) "
            "values (1, 1, 'REDE VISA', 900, 1, '2020-01-01')",
            "insert into CARTOES_PARCELAS_TX (ID, CARTOES_PARCELAS_ID, NUM_PARCELAS, TAXA) values (1, 1, 0, 1.5)",
            "insert into CARTOES_PARCELAS_TX (ID, CARTOES_PARCELAS_ID, NUM_PARCELAS, TAXA) values (2, 1, 1, 2.5)",
            "insert into CARTOES_PARCELAS_TX (ID, CARTOES_PARCELAS_ID, NUM_PARCELAS, TAXA) values (3, 1, 3, 3.5)",
        });
        // TEF was switched on directly in the table, after the configuration may have been read,
        // so it has to be loaded again before a settlement asks for it.
        data::Config().Recarregar();
        // Uses the key under which the base class registered its dialogs, so the wizard of this
        // fixture takes their place.
        core::RegistrarServico<payments::IDialogosPagamento>(payments::kDialogosPagamento, m_escolha);
        ASSERT_TRUE(QDir(core::ProgramFolder()).mkpath(QStringLiteral("tef")));
        records::RegistrarServicos();
        tef::RegistrarCriadorTefService();
        // The client runs before the service is created, since the service is configured on the
        // client's folder and is initialized at once.
        ASSERT_TRUE(m_sim.Iniciar());
        m_tef = NovoServico();
    }

    // The service is finalized first, while the client still runs, then its creator is removed,
    // then the client stops. The base class comes last because it takes down the database fixture.
    void TearDown() override
    {
        FecharServico();
        core::RemoverServico(tef::kCriadorTefService);
        records::RemoverServicos();
        m_sim.Parar();
        LiquidacaoCaixaTest::TearDown();
    }

    // The run's TEF service over the program folder's state, as start-up makes it.
    tef::ITefServicePtr NovoServico()
    {
        const core::IConfigurationPtr c = ConfiguracaoTefSimulador(m_sim.Pasta(), 2);
        tef::ITefServicePtr s = tef::CriarTefService(c);
        s->Inicializar();
        return s;
    }

    // The run ends: the service goes, its state file stays.
    void FecharServico()
    {
        // TearDown also runs when SetUp stopped early, and the restart tests close the service
        // themselves, so there may be nothing left to close.
        if (!m_tef)
            return;
        m_tef->Finalizar();
        m_tef.reset();
        // Removing the registered service drops the last way to the old object, so what a new
        // service knows about pending cards can only come from the state on disk.
        core::RemoverServico(tef::kTefService);
    }

    // A missing journal and an empty one must not look the same. "<sem diário>" stands for no
    // file, the state expected once no settlement is waiting for its cards to be decided.
    static QString Diario()
    {
        QFile f(salecore::CaminhoDiarioLiquidacaoTef());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<sem diário>");
    }

    // The client's journal: each request with its kind (and amount), each approval's NSU, and
    // what became of each approval.
    QStringList Eventos() const
    {
        QStringList eventos;
        for (const QString& l : m_sim.Diario()) {
            const QString evento = l.section(u' ', 0, 0);
            // Requests of type ATV are left out, so the expected lists hold only what was asked
            // about payments.
            if (evento == u"PEDIDO" && simulador_tef::Campo(l, QStringLiteral("tipo")) != u"ATV")
            {
                const QString valor = simulador_tef::Campo(l, QStringLiteral("valor"));
                // The amount goes out in cents, and the conversion to a number drops leading
                // zeros: 100.00 appears as "PEDIDO CRT 10000". Requests without an amount would
                // end in a space, which trimmed() removes to give "PEDIDO CNF".
                eventos << (evento + u' ' + simulador_tef::Campo(l, QStringLiteral("tipo")) + u' ' +
                            (valor.isEmpty() ? QString() : QString::number(valor.toLongLong())))
                               .trimmed();
            }
            else if (evento == u"RESPOSTA" || evento == u"CONFIRMADA" || evento == u"DESFEITA" ||
                     evento == u"CANCELADA")
                eventos << evento + u' ' + simulador_tef::Campo(l, QStringLiteral("nsu"));
        }
        return eventos;
    }

    // Counts approvals from 0 over the whole life of the client's journal, across service restarts
    // too. It returns an empty text when there are fewer, which some tests rule out first, because
    // a search for an empty text would succeed anywhere.
    QString Nsu(int i) const
    {
        const QStringList respostas = m_sim.Eventos(QStringLiteral("RESPOSTA"));
        return i < respostas.size() ? simulador_tef::Campo(respostas[i], QStringLiteral("nsu")) : QString();
    }

    // Members are destroyed in reverse order, so the service pointer and the wizard go before the
    // simulated client they were used with.
    simulador_tef::SimuladorTef m_sim{QStringLiteral("acoes=aprovar\n")};
    std::shared_ptr<EscolhaCartao> m_escolha = std::make_shared<EscolhaCartao>();
    tef::ITefServicePtr m_tef;
};

PDV_DB_BACKENDS(LiquidacaoTefTest);

// Follows one card from approval to confirmation. The approval comes at Lancar, the rows at
// Confirmar, and the client hears CNF only after the commit, so a card is not confirmed for a
// settlement that was never stored.
TEST_P(LiquidacaoTefTest, OCartaoEGravadoComATransacaoEConfirmadoDepoisDoCommit)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 100));
    EXPECT_EQ(m_escolha->escolhas, 1);
    ASSERT_EQ(liquidacao.Lancamentos().size(), 1u);
    EXPECT_EQ(liquidacao.Lancamentos()[0].valor, 100.0);
    EXPECT_TRUE(liquidacao.Bloqueado());
    // The journal is written as soon as the card is approved, still without an id because no
    // receipt exists. A restart that finds it like this knows the settlement was not stored.
    EXPECT_EQ(S(Diario()), "tabela=caixa_sessao_rec_pgtos\ncoluna=recebimento_id\n");
    // When the vouchers go, the settlement is already committed and the journal holds its id.
    QString gravado, diario;
    // This hook runs inside Confirmar, between the commit and the end of the settlement, the only
    // moment at which the journal with its id can be observed in a run without failures.
    m_tef->SetOnAntesImprimirComprovantes([&] {
        gravado = ValorGravado(QStringLiteral("select count(*) from caixa_sessao_rec_pgtos"));
        diario = Diario();
    });
    const int id = liquidacao.Confirmar();
    EXPECT_EQ(S(gravado), "1");
    EXPECT_EQ(S(diario), S(QStringLiteral("tabela=caixa_sessao_rec_pgtos\ncoluna=recebimento_id\nid=%1\n").arg(id)));
    // The journal is removed once the card is confirmed; left behind, it would make the next start
    // look for a settlement already concluded.
    EXPECT_EQ(S(Diario()), "<sem diário>");
    const QString nsu = Nsu(0);
    ASSERT_FALSE(nsu.isEmpty());
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 10000", "RESPOSTA " + nsu, "PEDIDO CNF", "CONFIRMADA " + nsu}));
    // The wizard chose one instalment, so qtd_parc is 1, and the receivable checked further down
    // carries the 2.5 rate that SetUp gave for one instalment.
    EXPECT_EQ(J(Linhas(QStringLiteral("select cod_fp, valor, nsu, rede_adq, qtd_parc from caixa_sessao_rec_pgtos"))),
              J({"02|100|" + nsu + "|REDE TESTE|1"}));
    EXPECT_EQ(J(Movimentos()), J({QStringLiteral("%1|E|02|100|RECB TITULO 123/1|rec|-")
                                      .arg(salecore::TOperacaoCaixa::kRecebimento)}));
    // The acquirer's receivable, at the brand's rate.
    EXPECT_EQ(J(Linhas(QStringLiteral("select nsu, adm_id, bandeira_id, vr_venda, perc_taxa_adm from recbto_eletr"))),
              J({nsu + "|900|1|100|2,5"}));
}

// The rows committed and the vouchers could not go: clearing the dialog afterwards leaves the
// approval to be concluded, never undone against a settlement that stands.
TEST_P(LiquidacaoTefTest, LimparDepoisDoCommitNaoDesfazOCartaoGravado)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 100));
    // The throw comes after the commit, so Confirmar must still return the receipt's id; reporting
    // a failure would invite the operator to charge the same debt again.
    m_tef->SetOnAntesImprimirComprovantes([] { throw core::Exception(QStringLiteral("impressora desligada")); });
    const int id = liquidacao.Confirmar();
    EXPECT_GT(id, 0);
    // Before the commit this call undoes the approved cards, as LimparEFecharDesfazemAsAprovacoes
    // shows. Here the payment row stands, so no NCN may be sent for it.
    liquidacao.DeletarPgtos();
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from caixa_sessao_rec_pgtos")), QStringLiteral("1"));
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("PEDIDO")).filter(QStringLiteral("tipo=NCN")).isEmpty())
        << S(Eventos().join(u'|'));
}

// The terminal has already charged the card when its voucher is typed in, so the voucher's 45
// replaces the 50 entered and 55 of the 100 remain to be paid.
TEST_P(LiquidacaoTefTest, OCartaoDoPosValeOQueOComprovanteDiz)
{
    m_doc.devido = 100;
    m_escolha->forma = QStringLiteral("09");
    m_escolha->pos = 7;
    m_escolha->valorPos = QStringLiteral("45.00");
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(QStringLiteral("09"), 50));
    // The grid, the total and what remains go by the voucher's amount, not the one typed.
    ASSERT_EQ(liquidacao.Lancamentos().size(), 1u);
    EXPECT_EQ(liquidacao.Lancamentos()[0].valor, 45.0);
    EXPECT_EQ(liquidacao.TotalLancado(), 45.0);
    EXPECT_EQ(liquidacao.Restante().valor, 55.0);
    EXPECT_FALSE(liquidacao.Bloqueado());
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Confirmar(); })),
              "O valor total dos lançamentos é insuficiente para concluir o pagamento.");
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 55));
    liquidacao.Confirmar();
    // The acquirer's name in the row comes by way of terminal 7, whose ADM_CARTAO_ID is 900, the
    // client 'ADM REDE TESTE'. The cash row leaves all card fields Null.
    EXPECT_EQ(J(Linhas(QStringLiteral("select cod_fp, valor, nsu, num_aut, rede_adq, dig_fin_cartao, pos_id, qtd_parc "
                                      "from caixa_sessao_rec_pgtos order by id"))),
              J({"09|45|777|A1|ADM REDE TESTE|4242|7|1", "00|55|-|-|-|-|-|-"}));
    EXPECT_EQ(J(Movimentos()), J({QStringLiteral("%1|E|09|45|RECB TITULO 123/1|rec|-").arg(salecore::TOperacaoCaixa::kRecebimento),
                                  QStringLiteral("%1|E|00|55|RECB TITULO 123/1|rec|-").arg(salecore::TOperacaoCaixa::kRecebimento)}));
    // A POS payment sends no request to the TEF client, and so no settlement journal is started
    // either.
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("PEDIDO")).filter(QStringLiteral("tipo=CRT")).isEmpty());
    EXPECT_EQ(S(Diario()), "<sem diário>");
}

// The client holds one open approval at a time here: the 40 is confirmed before the 60 is
// requested, even though the settlement itself is not stored yet. Only the last approval waits for
// the commit.
TEST_P(LiquidacaoTefTest, UmaAprovacaoPendenteEConfirmadaAntesDoProximoPedido)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 40));
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 60));
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 4000", "RESPOSTA " + Nsu(0), "PEDIDO CNF", "CONFIRMADA " + Nsu(0),
                               "PEDIDO CRT 6000", "RESPOSTA " + Nsu(1)}));
    liquidacao.Confirmar();
    // The first six events belong to the two entries, so mid(6) leaves what OK added: one
    // confirmation, for the second card alone.
    EXPECT_EQ(J(Eventos().mid(6)), J({"PEDIDO CNF", "CONFIRMADA " + Nsu(1)}));
    EXPECT_EQ(J(Linhas(QStringLiteral("select cod_fp, valor, nsu from caixa_sessao_rec_pgtos order by id"))),
              J({"02|40|" + Nsu(0), "02|60|" + Nsu(1)}));
}

TEST_P(LiquidacaoTefTest, UmaFalhaAntesDoCommitDesfazTudoEOsCartoesSaemDaLista)
{
    m_doc.devido = 66.66;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 6.66));
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 60));
    // The last step before the commit fails: the journal cannot take the settlement's id.
    const QString bloqueio = salecore::CaminhoDiarioLiquidacaoTef() + QStringLiteral(".tmp");
    // A folder under the temporary file's name keeps the journal from being written. Because the
    // id is journaled before the commit, this fails at the last point where everything can still
    // be rolled back.
    ASSERT_TRUE(QDir().mkpath(bloqueio));
    const QString erro = MessageOf<core::Exception>([&] { liquidacao.Confirmar(); });
    EXPECT_TRUE(erro.contains(QStringLiteral("liquidacao_tef.dat"))) << S(erro);
    // The obstacle has to go before the checks and the second OK, which runs in the same program
    // folder.
    ASSERT_TRUE(QDir(bloqueio).removeRecursively());
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from caixa_sessao_rec")), QStringLiteral("0"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from movcaixa where cod_op <> '01'")), QStringLiteral("0"));
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from recbto_eletr")), QStringLiteral("0"));
    // After the rollback the approval is undone with NCN, so the customer is not charged for a
    // settlement that does not exist.
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 6000", "RESPOSTA " + Nsu(0), "PEDIDO NCN", "DESFEITA " + Nsu(0)}));
    EXPECT_EQ(S(Diario()), "<sem diário>");
    // The card is gone with its transaction; the cash stays, and a second OK stores no card.
    ASSERT_EQ(liquidacao.Lancamentos().size(), 1u);
    EXPECT_EQ(liquidacao.Lancamentos()[0].codigo, TCodigoPagamento::kDinheiro.Texto());
    EXPECT_EQ(liquidacao.Pagamentos().Count(), 1);
    // With the card removed only the 6.66 in cash counts, and 66.66 - 6.66 leaves 60 to be paid
    // another way.
    EXPECT_EQ(liquidacao.Restante().valor, 60.0);
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Confirmar(); })),
              "O valor total dos lançamentos é insuficiente para concluir o pagamento.");
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 60));
    liquidacao.Confirmar();
    EXPECT_EQ(J(Linhas(QStringLiteral("select cod_fp, valor, nsu from caixa_sessao_rec_pgtos order by id"))),
              J({"00|6,66|-", "00|60|-"}));
}

// Two stations with one title loaded: the other station settles it (committed, or written and
// still holding the row) while this one's card is approved and pending. This one's OK finds no
// open title, writes nothing, and the approval is undone, never confirmed, with no TEF state
// or settlement journal left for a restart to act on.
TEST_P(LiquidacaoTefTest, OTituloPagoPorOutraEstacaoDesfazOCartaoAprovado)
{
    // A due date counted from today keeps the title from ever being overdue when the test runs, so
    // the amount to pay stays 100 and the card request stays 10000.
    const QString vencto = QDate::currentDate().addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
    const QString estadoTef = core::ProgramFolder() + QStringLiteral("transacoes_tef.dat");
    // What the other station left, as every station sees it.
    const auto rastro = [this] {
        QStringList r = CommittedRows(QStringLiteral("select STATUS || '|' || cast(VALOR_PAGO as numeric(15,2)) from "
                                                     "CONTASRECEBER"));
        // An entry may carry a where clause after the table name. The whole text goes to the
        // count, and section cuts it at the first space to make the label, so "MOVCAIXA where ..."
        // is shown as "MOVCAIXA".
        for (const char* tabela : {"CAIXA_SESSAO_REC", "CAIXA_SESSAO_REC_TITULOS", "CAIXA_SESSAO_REC_PGTOS",
                                   "MOVCAIXA where COD_OP <> '01'", "LOG_SYS", "HISTORICOCONTAS", "RECBTO_ELETR"})
            r << QStringLiteral("%1=%2").arg(QString::fromLatin1(tabela).section(u' ', 0, 0))
                     .arg(CommittedCount(QString::fromLatin1(tabela)));
        r << CommittedRows(QStringLiteral("select SALDO from CONTAS where ID = 70"));
        return J(r);
    };
    // The other station only calls Gravar on its title, so there is a receipt, its title link and
    // the account brought from 100 to 0, but no payment row and no movement. A higher count would
    // be a trace of this station's failed attempt.
    const std::string pagoPelaOutra = "B|100.00 / CAIXA_SESSAO_REC=1 / CAIXA_SESSAO_REC_TITULOS=1 / "
                                      "CAIXA_SESSAO_REC_PGTOS=0 / MOVCAIXA=0 / LOG_SYS=2 / HISTORICOCONTAS=1 / "
                                      "RECBTO_ELETR=0 / 0";
    // The client's journal runs on through both passes, so the second pass has to read approval 1
    // and not 0. For the same reason each pass notes how many events came before it.
    int caso = 0;
    for (const bool outraConfirmou : {true, false}) {
        SCOPED_TRACE(outraConfirmou ? "other station committed" : "other station still writing");
        ExecCommittedAll({"delete from CAIXA_SESSAO_REC_TITULOS", "delete from CAIXA_SESSAO_REC", "delete from LOG_SYS",
                          "delete from HISTORICOCONTAS", "delete from CONTASRECEBER", "delete from CONTAS where ID = 70"});
        // Both passes start from the same open title of 100 and an account balance of 100,
        // inserted again because the previous pass settled them.
        ExecCommittedAll({
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, CLIENTE_ID, SALDO) values (70, 'FULANO DE TAL', 'C', "
            "'01', 10, 100)",
            QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, DESDOBRAMENTO, TIPO_DOC, CLIENTE_ID, "
                           "DATA_EMISSAO, DATA_VENCTO, DATA_VENCTO_REAL, STATUS, VALOR_NOMINAL, VR_ABATIMENTO) values "
                           "(9, '01', '123', '1', 'D', 10, '2026-02-10', '%1', '%1', 'A', 100, 0)")
                .arg(vencto),
        });
        const int eventosAntes = Eventos().size();

        // This station loads the title and its card is approved.
        salecore::TRecebimentoTitulo titulo;
        ASSERT_TRUE(titulo.Carregar(QStringLiteral("123"), QStringLiteral("1")));
        TLiquidacaoCaixa liquidacao(titulo);
        ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), titulo.ValorAPagar()));
        const QString nsu = Nsu(caso++);
        ASSERT_FALSE(nsu.isEmpty());
        // The conflict only matters with an approval still open, so the test first makes sure that
        // the service holds one and has its state on disk.
        ASSERT_TRUE(m_tef->ExisteTransacaoPendente());
        EXPECT_TRUE(QFile::exists(estadoTef));

        // Meanwhile the other station settles it.
        auto outra = OpenOther();
        // The second title works on its own connection and transaction, which is what makes it
        // another station to the database.
        salecore::TRecebimentoTitulo outroTitulo(*outra);
        ASSERT_TRUE(outroTitulo.Carregar(QStringLiteral("123"), QStringLiteral("1")));
        ASSERT_EQ(S(MessageOf<core::Exception>([&] { outroTitulo.Gravar(core::DateTime::now()); })), "<no exception>");
        // In the second pass the commit is held back, so the title's row is written but locked
        // when this station presses OK.
        if (outraConfirmou)
            outra->GetDefaultTransaction()->CommitRetaining();

        // OK here: the row is settled (or held, until the wait for it runs out).
        EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Confirmar(); })),
                  "O documento informado não foi encontrado na nossa base de dados ou já foi pago");
        // The other station commits only after this one has given up, which brings both passes to
        // the same final state for the comparison below.
        if (!outraConfirmou)
            outra->GetDefaultTransaction()->CommitRetaining();
        outra.reset();

        EXPECT_EQ(rastro(), pagoPelaOutra);
        // The client must see NCN and no CNF: the title was paid elsewhere, so a confirmed card
        // would charge the customer a second time.
        EXPECT_EQ(J(Eventos().mid(eventosAntes)),
                  J({"PEDIDO CRT 10000", "RESPOSTA " + nsu, "PEDIDO NCN", "DESFEITA " + nsu}));
        EXPECT_FALSE(m_tef->ExisteTransacaoPendente());
        EXPECT_FALSE(QFile::exists(estadoTef));
        EXPECT_EQ(S(Diario()), "<sem diário>");
        EXPECT_TRUE(liquidacao.Lancamentos().empty());
        // Nothing of this station's attempt waits in its transaction either.
        EXPECT_EQ(J(Linhas(QStringLiteral("select count(*) from caixa_sessao_rec"))), J({"1"}));
        // The card entry did not reach the payment table, not even as an uncommitted row of this
        // connection.
        EXPECT_EQ(J(Pagamentos()), J({}));
    }
}

// The commit succeeds but the confirmation cannot reach the client. The rows stay, the operator is
// told, and the journal with its id lets the next start confirm the card instead of undoing it.
TEST_P(LiquidacaoTefTest, UmaConclusaoQueFalhaDepoisDoCommitEConcluidaNoReinicio)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 100));
    const QString nsu = Nsu(0);
    // The client is gone when the settlement concludes.
    m_sim.Parar();
    // Confirmar returns the id and does not throw, since the payment is stored and only the card's
    // conclusion is outstanding.
    const int id = liquidacao.Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from caixa_sessao_rec_pgtos")), QStringLiteral("1"));
    const QStringList textos = testutil::MensagensTeste().Textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.last().contains(QStringLiteral("O pagamento foi registrado"))) << S(textos.last());
    // Unlike after a normal end, the journal stays, and its id is what tells the restart that this
    // settlement was committed.
    EXPECT_EQ(S(Diario()), S(QStringLiteral("tabela=caixa_sessao_rec_pgtos\ncoluna=recebimento_id\nid=%1\n").arg(id)));
    EXPECT_TRUE(liquidacao.Lancamentos().empty());

    // The restart: a new service over the same state, the client back.
    FecharServico();
    // The client has to run again before the recovery, which sends it the confirmation that was
    // missed.
    ASSERT_TRUE(m_sim.Iniciar());
    m_tef = NovoServico();
    // The recovery finds the payment rows under the journaled id, confirms the pending approval
    // and only then lets the journal go.
    salecore::RecuperarLiquidacaoTef();
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("CONFIRMADA")).join(u'\n').contains(nsu));
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("DESFEITA")).isEmpty());
    EXPECT_FALSE(m_tef->ExisteTransacaoPendente());
    EXPECT_EQ(S(Diario()), "<sem diário>");
}

TEST_P(LiquidacaoTefTest, ComprovantesQueNaoImprimemDesfazemOCartaoSemCancelarOutroDocumento)
{
    // The program's answer to vouchers that did not print cancels the last sale document.
    int cancelamentos = 0;
    // During Confirmar this hook must not fire, because it would cancel a sale that has nothing to
    // do with the receipt. The counter shows both that it stayed silent and that it is in place
    // again afterwards.
    m_tef->SetOnCancelamentoImpressao([&cancelamentos] { ++cancelamentos; });
    m_tef->SetOnImprimirComprovante(
        [](const QString&, const QString&) { throw core::Exception(QStringLiteral("Impressora desligada")); });
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 100));
    const int id = liquidacao.Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from caixa_sessao_rec_pgtos")), QStringLiteral("1"));
    // Here the rows are committed and the card is still undone, because its vouchers did not
    // print. The receipt stands without its card money, so the message names the receipt's number
    // for the operator.
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 10000", "RESPOSTA " + Nsu(0), "PEDIDO NCN", "DESFEITA " + Nsu(0)}));
    EXPECT_EQ(cancelamentos, 0);
    EXPECT_TRUE(testutil::MensagensTeste().Textos().join(u'\n').contains(
        QStringLiteral("as transações com cartão foram desfeitas, mas o pagamento %1 já foi registrado").arg(id)));
    EXPECT_EQ(S(Diario()), "<sem diário>");
    // The program's answer is back for the sale.
    ASSERT_TRUE(m_tef->GetOnCancelamentoImpressao());
    // Calling the hook read back from the service raises the test's own counter to 1, which proves
    // that it is the original hook and not some other one.
    m_tef->GetOnCancelamentoImpressao()();
    EXPECT_EQ(cancelamentos, 1);
}

// A stop is imitated by destroying the settlement with neither OK nor cancel. Its destructor
// leaves the approval and the journal alone, so they are found on the next start.
TEST_P(LiquidacaoTefTest, UmaParadaAntesDoCommitDesfazAAprovacaoNoReinicio)
{
    m_doc.devido = 100;
    {
        TLiquidacaoCaixa liquidacao(m_doc);
        ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 100));
    }
    EXPECT_EQ(S(Diario()), "tabela=caixa_sessao_rec_pgtos\ncoluna=recebimento_id\n");
    FecharServico();
    m_tef = NovoServico();
    ASSERT_TRUE(m_tef->ExisteTransacaoPendente());
    // The journal has no id, so no stored settlement can belong to the approval and it is undone.
    salecore::RecuperarLiquidacaoTef();
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 10000", "RESPOSTA " + Nsu(0), "PEDIDO NCN", "DESFEITA " + Nsu(0)}));
    EXPECT_EQ(S(Diario()), "<sem diário>");
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from caixa_sessao_rec")), QStringLiteral("0"));
}

TEST_P(LiquidacaoTefTest, UmDiarioComTabelaDesconhecidaNaoViraSqlEDesfazAAprovacao)
{
    m_doc.devido = 100;
    {
        TLiquidacaoCaixa liquidacao(m_doc);
        ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 100));
    }
    {
        // The block closes the file before the recovery opens it; until then the text could still
        // sit in the write buffer.
        QFile diario(salecore::CaminhoDiarioLiquidacaoTef());
        ASSERT_TRUE(diario.open(QIODevice::WriteOnly));
        diario.write("tabela=caixa_sessao_rec_pgtos where 1=1 or recebimento_id\ncoluna=recebimento_id\nid=1\n");
    }
    // This payment row gives the altered journal something to find. If its table text were run as
    // SQL the lookup would match and the card would be confirmed, so the NCN below shows that the
    // name was rejected first.
    ExecCommitted(QStringLiteral("insert into CAIXA_SESSAO_REC_PGTOS (RECEBIMENTO_ID, COD_FP, VALOR) values (1, '02', 100)"));
    FecharServico();
    m_tef = NovoServico();
    salecore::RecuperarLiquidacaoTef();
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 10000", "RESPOSTA " + Nsu(0), "PEDIDO NCN", "DESFEITA " + Nsu(0)}));
    EXPECT_EQ(S(Diario()), "<sem diário>");
}

// Compares two ways out before OK. DeletarPgtos clears all entries, whereas CancelarTef removes
// the cards and keeps the cash; both undo the open approval and remove the journal.
TEST_P(LiquidacaoTefTest, LimparEFecharDesfazemAsAprovacoes)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 40));
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 10));
    liquidacao.DeletarPgtos();
    EXPECT_TRUE(liquidacao.Lancamentos().empty());
    EXPECT_EQ(S(Diario()), "<sem diário>");
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 30));
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 10));
    liquidacao.CancelarTef();
    ASSERT_EQ(liquidacao.Lancamentos().size(), 1u);
    EXPECT_EQ(liquidacao.Lancamentos()[0].codigo, TCodigoPagamento::kDinheiro.Texto());
    EXPECT_EQ(S(Diario()), "<sem diário>");
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 4000", "RESPOSTA " + Nsu(0), "PEDIDO NCN", "DESFEITA " + Nsu(0),
                               "PEDIDO CRT 3000", "RESPOSTA " + Nsu(1), "PEDIDO NCN", "DESFEITA " + Nsu(1)}));
}

// The client approves the card, but the settings made here cause the settlement to refuse it
// afterwards. Lancar must then undo the approval itself, as no entry is left through which a later
// cancel could reach it.
TEST_P(LiquidacaoTefTest, UmaAprovacaoRecusadaPelaTaxaDeAntecipacaoEDesfeitaNaHora)
{
    ExecCommittedAll({"update CLIENTE set ANTECIP_CR_AUTO_ADM = 'T' where ACODCLIENTE = 900",
                      "update TABPARAM set GERAR_CR_ADM_CARTAO = 'T' where ACODEMPRESA = '01'"});
    // Without this the settlement could go on with the parameters loaded in SetUp, and the refusal
    // would not be reached.
    data::Config().Recarregar();
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    EXPECT_FALSE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 100));
    EXPECT_TRUE(liquidacao.Lancamentos().empty());
    EXPECT_EQ(liquidacao.Pagamentos().Count(), 0);
    ASSERT_EQ(m_tef->GetTransacoes()->Count(), 1);
    // The transaction stays in the service's list, marked as not confirmed, so the later OK in
    // cash has to pass over it.
    EXPECT_EQ(m_tef->GetTransacoes()->Ultima()->GetStatus(), tef::stcNaoConfirmada);
    // Refused to the client at once: the card is not charged.
    EXPECT_EQ(J(Eventos()), J({"PEDIDO CRT 10000", "RESPOSTA " + Nsu(0), "PEDIDO NCN", "DESFEITA " + Nsu(0)}));
    // The settlement paid otherwise never confirms it.
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kDinheiro.Texto(), 100));
    liquidacao.Confirmar();
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("CONFIRMADA")).isEmpty());
    EXPECT_EQ(J(Pagamentos()), J({"00|100||-|-|-"}));
}

TEST_P(LiquidacaoTefTest, ODebitoEOParcelamentoSaoOsDaEscolhaDoAssistente)
{
    m_doc.devido = 100;
    TLiquidacaoCaixa liquidacao(m_doc);
    // 0,02 in 3 instalments is less than a cent each: refused before any request.
    m_escolha->parcelas = 3;
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 0.02); })),
              "Parcelamento inválido");
    EXPECT_TRUE(m_sim.Eventos(QStringLiteral("PEDIDO")).filter(QStringLiteral("tipo=CRT")).isEmpty());
    // 0.03 in 3 instalments is exactly one cent each, the smallest amount that can be split this
    // way.
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 0.03));
    // The wizard chose the debit form in place of the combo's credit form.
    m_escolha->parcelas = 1;
    m_escolha->forma = QStringLiteral("07");
    ASSERT_TRUE(liquidacao.Lancar(TCodigoPagamento::kCartao.Texto(), 50));
    QStringList pedidos;
    // The parsed journal does not show instalments or card type, so the raw requests are read,
    // limited to the two sales.
    for (const QByteArray& bruto : m_sim.PedidosBrutos())
        if (bruto.contains("000-000 = CRT"))
            pedidos << QString::fromLatin1(bruto);
    ASSERT_EQ(pedidos.size(), 2);
    // Field 018-000 carries the 3 instalments of the first card. Field 731-000 is 1 for the credit
    // form and 2 for the debit form, although Lancar was called with the same code both times.
    EXPECT_TRUE(pedidos[0].contains(QStringLiteral("018-000 = 3"))) << S(pedidos[0]);
    EXPECT_TRUE(pedidos[0].contains(QStringLiteral("731-000 = 1"))) << S(pedidos[0]);
    EXPECT_TRUE(pedidos[1].contains(QStringLiteral("731-000 = 2"))) << S(pedidos[1]);
    ASSERT_EQ(liquidacao.Lancamentos().size(), 2u);
    EXPECT_EQ(liquidacao.Lancamentos()[1].codigo, QStringLiteral("07"));
    EXPECT_EQ(liquidacao.Pagamentos().GetItem(1)->TipoCartao(), QStringLiteral("2"));
    // The rates confirm the choice: 3.5 is SetUp's row for 3 instalments, and the debit card takes
    // the 1.5 row for 0 instalments, although the wizard reported 1.
    EXPECT_EQ(liquidacao.Pagamentos().GetItem(0)->PercTaxaADMCartao(), 3.5);
    EXPECT_EQ(liquidacao.Pagamentos().GetItem(1)->PercTaxaADMCartao(), 1.5);
    // The 50.03 entered does not cover the 100 due, so the test ends without an OK and clears the
    // entries, which leaves no open approval for the teardown.
    liquidacao.DeletarPgtos();
}

} // namespace

