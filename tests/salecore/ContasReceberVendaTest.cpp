// The receivables of a closing's stage 4 on a real database: one title per instalment with
// its split letter or number, its real due date, its generated number and the bank slip's
// collection agent; the customer account's credit; the term checks and the average term; the
// refusals before a title is written; the card receivables handed to the till side.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "data/Sequencias.h"
#include "records/Pedidos.h"
#include "salecore/ContabilidadeVenda.h"
#include "salecore/CartoesVenda.h"
#include "salecore/ContasReceberVenda.h"
#include "tests/salecore/ReceberFixture.h"

namespace {

using core::Variant;
using receber::J;

// Titles are read back from committed data, so a test calls Confirmar between generating and
// reading, and Desfazer after a refusal before it tries again.
class ContasReceberVendaTest : public ReceberFixture
{
protected:
    // Gives one string per title in order of creation, with the columns joined by "|" and nulls
    // shown as "<null>". The expected strings depend on this column order, so a column added or
    // moved here changes all of them. The casts fix two decimals, so that 150.5 reads 150.50.
    QStringList Titulos() const
    {
        return CommittedRows(QStringLiteral(
            "select DOCUMENTO, TIPO_DOC, DESDOBRAMENTO, CLIENTE_ID, VENDA_ID, EMIT_CHQ_ID, BANCO, AGENCIA, CONTA_NO, "
            "CHEQUE_NO, CHEQUE_C3, cast(DATA_VENCTO as date), cast(DATA_VENCTO_REAL as date), "
            "cast(cast(VALOR_NOMINAL as numeric(15,2)) as varchar(20)), "
            "cast(cast(VALOR_ORIGINAL as numeric(15,2)) as varchar(20)), OBSERVACAO, SITUACAO, LANC_AUTOM, "
            "AGENTE_COBRANCA_ID, NOSSO_NUMERO, PEDIDO_ID from CONTASRECEBER order by ID"));
    }
    QStringList Vencimentos() const
    {
        return CommittedRows(QStringLiteral("select cast(DATA_VENCTO as date), cast(DATA_VENCTO_REAL as date) "
                                            "from CONTASRECEBER order by ID"));
    }
    // The titles of the sale's instalments, for the document's customer.
    void Gerar(const records::TCodigoPagamento& forma = records::TCodigoPagamento::kAPrazo)
    {
        // Fields not set here keep their defaults: no ledger transaction, no seller and no
        // installation code. The tests that need those build their own request.
        salecore::TGeracaoContasReceber g;
        g.clienteId = Variant(receber::kCliente);
        g.formaPgto = forma;
        g.textoDocumento = QStringLiteral("NFCE 000000123");
        // The note id ends up in the title's VENDA_ID, which is the 501 in the expected rows.
        g.notaId = receber::kNota;
        g.dataEmissao = core::DateTime::encodeDateTime(2026, 3, 9, 10, 30, 0, 0);
        // The request only points at the fixture's instalments, so they must be filled in before
        // the call.
        g.cheques = &m_cheques;
        g.numeroCaixa = receber::kCaixa;
        g.dataHoraVenda = m_dados.dataHoraVenda;
        // The stage number shows up as the "[E=4]" prefix of the system log messages.
        g.estagio = 4;
        salecore::GerarContasAReceber(g);
    }
};

// Three instalments: their titles in order, split "A", "B", "C", or "1", "2", "3" with the
// station's numeric setting; a cheque without issuer is the customer's.
TEST_P(ContasReceberVendaTest, UmTituloPorParcelaComDesdobramento)
{
    struct Caso
    {
        bool numerico;
        QStringList titulos;
    };
    // CH1 has no issuer and takes customer 7, while CH2 keeps its own issuer 44. DP3 has no issuer
    // either but stays null, because it is of type D and the substitution is for cheques. Between
    // the two cases only the split column differs.
    const std::vector<Caso> casos{
        {false,
         {"CH1|C|A|7|501|7|001|0001|111|900|1|05/01/2027|05/01/2027|100.00|100.00|REF NFCE 000000123 A COMPLEMENTAR|E|T|"
          "<null>|<null>|<null>",
          "CH2|C|B|7|501|44|001|0001|111|900|1|05/02/2027|05/02/2027|150.50|150.50|REF NFCE 000000123 A COMPLEMENTAR|E|"
          "T|<null>|<null>|<null>",
          "DP3|D|C|7|501|<null>|001|0001|111|900|1|05/03/2027|05/03/2027|200.00|200.00|REF NFCE 000000123 A "
          "COMPLEMENTAR|E|T|<null>|<null>|<null>"}},
        {true,
         {"CH1|C|1|7|501|7|001|0001|111|900|1|05/01/2027|05/01/2027|100.00|100.00|REF NFCE 000000123 A COMPLEMENTAR|E|T|"
          "<null>|<null>|<null>",
          "CH2|C|2|7|501|44|001|0001|111|900|1|05/02/2027|05/02/2027|150.50|150.50|REF NFCE 000000123 A COMPLEMENTAR|E|"
          "T|<null>|<null>|<null>",
          "DP3|D|3|7|501|<null>|001|0001|111|900|1|05/03/2027|05/03/2027|200.00|200.00|REF NFCE 000000123 A "
          "COMPLEMENTAR|E|T|<null>|<null>|<null>"}},
    };
    // All three due dates fall on business days (a Tuesday and two Fridays), so the due date and
    // the real due date are equal in the expected rows.
    Cheque(QStringLiteral("CH1"), QStringLiteral("C"), QDate(2027, 1, 5), 100);
    Cheque(QStringLiteral("CH2"), QStringLiteral("C"), QDate(2027, 2, 5), 150.5, Variant(44));
    Cheque(QStringLiteral("DP3"), QStringLiteral("D"), QDate(2027, 3, 5), 200);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.numerico ? "numerico" : "letras");
        // Only the titles are removed. The instalments stay, so both runs start from the same
        // input.
        ExecCommitted(QStringLiteral("delete from CONTASRECEBER"));
        // The setting is written before generating because the split is chosen while the titles
        // are created.
        data::LocalConfig()->WriteBool(QStringLiteral("Miscelaneas.DesdobramentoNumerico"), caso.numerico);
        Gerar();
        Confirmar();
        EXPECT_EQ(J(Titulos()), J(caso.titulos));
    }
}

// The real due date is the due date on a business day, else the next business day.
TEST_P(ContasReceberVendaTest, VencimentoRealNoProximoDiaUtil)
{
    // With Wednesday 6 January as a holiday, both the Saturday and the Sunday move to Monday the
    // 4th, and the holiday moves to Thursday the 7th. Tuesday the 5th and Friday the 8th stay
    // where they are.
    m_feriados.dias = {QDate(2027, 1, 6)};
    Cheque(QStringLiteral("1"), QStringLiteral("C"), QDate(2027, 1, 3), 10); // Sunday
    Cheque(QStringLiteral("2"), QStringLiteral("C"), QDate(2027, 1, 2), 10); // Saturday
    Cheque(QStringLiteral("3"), QStringLiteral("C"), QDate(2027, 1, 5), 10); // Tuesday
    Cheque(QStringLiteral("4"), QStringLiteral("C"), QDate(2027, 1, 6), 10); // a holiday
    Cheque(QStringLiteral("5"), QStringLiteral("C"), QDate(2027, 1, 8), 10); // Friday
    Gerar();
    Confirmar();
    EXPECT_EQ(J(Vencimentos()), J({"03/01/2027|04/01/2027", "02/01/2027|04/01/2027", "05/01/2027|05/01/2027",
                                   "06/01/2027|07/01/2027", "08/01/2027|08/01/2027"}));
}

// An instalment without a number takes company, till, year and the year's sequence.
TEST_P(ContasReceberVendaTest, NumeroDoTituloGeradoPelaSequenciaDoAno)
{
    // The year in the number is that of the current date, not of the issue date, which Gerar fixes
    // in 2026.
    const int ano = QDate::currentDate().year();
    // Advancing the sequence beforehand makes the first generated number end in 000015, which
    // tells a continued sequence from one that starts again at 1.
    data::TSequencias::Create()->ObterValorSequencia(data::SequenciaContasReceber(ano), QStringLiteral("01"), 14);
    Confirmar();
    Cheque(QString(), QStringLiteral("D"), QDate(2027, 1, 5), 80);
    // A number made of blanks counts as missing, just like the empty one above, and takes the next
    // value of the sequence.
    Cheque(QStringLiteral("   "), QStringLiteral("D"), QDate(2027, 2, 5), 80);
    Gerar();
    Confirmar();
    // The prefix is company 01, till 002 and the year, followed by six digits of sequence: 01 +
    // 002 + 2026 + 000015 gives 010022026000015.
    const QString prefixo = QStringLiteral("01002%1").arg(ano);
    // The remark of a title with a generated number also names the till, which the remark of a
    // title that came with its own number does not.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select DOCUMENTO, OBSERVACAO from CONTASRECEBER order by ID"))),
              J({prefixo + QStringLiteral("000015|REF NFCE 000000123 CX No.: 002 A COMPLEMENTAR: "),
                 prefixo + QStringLiteral("000016|REF NFCE 000000123 CX No.: 002 A COMPLEMENTAR: ")}));
    // The full literal does not depend on the prefix built above, but it holds for one year only,
    // hence the condition.
    if (ano == 2026) {
        EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO from CONTASRECEBER order by ID")).value(0),
                  QStringLiteral("010022026000015"));
    }
}

// A bank slip takes the collection agent's bank, agency and account and its next slip
// number; without the agent nothing is written.
TEST_P(ContasReceberVendaTest, BoletoComDadosDoAgente)
{
    // The agent's digits are kept in separate columns and joined on the title: agency 1234 and
    // digit 5 give 12345, account 98765 and digit 0 give 987650. The last slip number, 41, makes
    // the next slip 42.
    ExecCommitted(QStringLiteral("insert into AGENTES_COBRANCA (CODIGO, ACODEMPRESA, NOME, ACODBANCO, AGENCIA, "
                                 "DIG_AGENCIA, CONTA, DIG_CONTA, NOSSO_NUMERO) values (3, '01', 'BANCO X', '341', "
                                 "'1234', '5', '98765', '0', 41)"));
    Cheque(QStringLiteral("BL1"), QStringLiteral("B"), QDate(2027, 1, 5), 300);

    // Agent 9 is not registered, so the whole generation is refused instead of writing a slip
    // without bank data.
    Parametros(QStringLiteral("AGENTE_COBRANCA_EMISSAO_BOLETO = 9"));
    EXPECT_EQ(Erro([&] { Gerar(); }),
              "Agente de cobrança não cadastrado ou não foi informado corretamente nas configurações do sistema, "
              "informe um agente de cobrança válido e tente novamente.");
    // Drops whatever the refused run left pending, so that the second attempt starts from the
    // stored state.
    Desfazer();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);

    Parametros(QStringLiteral("AGENTE_COBRANCA_EMISSAO_BOLETO = 3"));
    Gerar();
    Confirmar();
    // The bank, agency and account on the title are the agent's, not those that came with the
    // instalment.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select TIPO_DOC, BANCO, AGENCIA, CONTA_NO, AGENTE_COBRANCA_ID, "
                                             "NOSSO_NUMERO from CONTASRECEBER"))),
              J({"B|341|12345|987650|3|42"}));
}

// With credit control each title credits the customer's account; without an account nothing
// is written; without credit control the system log says the account was not touched.
TEST_P(ContasReceberVendaTest, ContaDoCliente)
{
    Cheque(QStringLiteral("CH1"), QStringLiteral("C"), QDate(2027, 1, 5), 120);
    Cheque(QStringLiteral("CH2"), QStringLiteral("C"), QDate(2027, 2, 5), 30);

    // Credit control is on but customer 7 has no account yet, so the first title already stops the
    // generation.
    Parametros(QStringLiteral("CONTROLAR_CREDITO = 'T'"));
    EXPECT_EQ(Erro([&] { Gerar(); }), "Conta do cliente não encontrada (ID: 7)");
    Desfazer();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);

    // The opening balance of 10 shows that titles are added to what is there: 10 + 120 + 30 gives
    // 160.00.
    ExecCommitted(QStringLiteral("insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, SALDO, CLIENTE_ID) values "
                                 "(70, 'MARIA', 'C', '01', 10, 7)"));
    Gerar();
    Confirmar();
    EXPECT_EQ(ValorGravado(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = 70")),
              QStringLiteral("160.00"));
    // The account's history gets one line per title, with the title number and the document text,
    // not one line for the sum.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select DESCRICAO, OPERACAO, cast(VALOR as varchar(20)) from "
                                             "HISTORICOCONTAS where CONTA_ID = 70 order by ID"))),
              J({"CR Nº CH1 NFCE 000000123|R|120.00", "CR Nº CH2 NFCE 000000123|R|30.00"}));
    EXPECT_TRUE(LogSistema().isEmpty());

    // Clearing the first run's titles makes the count of 2 below belong to the run without credit
    // control, which still writes its titles.
    ExecCommitted(QStringLiteral("delete from CONTASRECEBER"));
    Parametros(QStringLiteral("CONTROLAR_CREDITO = 'F'"));
    Gerar();
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 2);
    // value(0) gives an empty string on an empty list, so a missing log entry fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(LogSistema().value(0),
              QStringLiteral("[E=4] Baixa no Caixa (NFCE 000000123): Conta do cliente não atualizada porque o sistema "
                             "está configurado para não controlar credito"));
}

// Refusals and the voucher form: nothing is written.
TEST_P(ContasReceberVendaTest, NadaGravado)
{
    Cheque(QStringLiteral("CH1"), QStringLiteral("C"), QDate(2027, 1, 5), 120);
    // The credit voucher form ends quietly: an instalment is waiting, yet no title is written and
    // no error is raised.
    Gerar(records::TCodigoPagamento::kValeCredito);
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);

    // Apart from the customer, only the instalments are set. Getting the customer's message from
    // so bare a request shows that the customer is checked before the other data matters.
    salecore::TGeracaoContasReceber g;
    g.cheques = &m_cheques;
    // No customer, a blank one and an id without a record are refused with the same message.
    for (const Variant& cliente : {Variant::null(), Variant(QStringLiteral("  ")), Variant(99)}) {
        g.clienteId = cliente;
        EXPECT_EQ(Erro([&] { salecore::GerarContasAReceber(g); }),
                  "Nao pode gerar C/R para cliente não cadastrado");
    }
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);
}

// The term checks: a form not cash-equivalent (other than customer credit) is a term payment;
// the last instalment decides whether the sale is a term sale; an unknown form is refused.
TEST_P(ContasReceberVendaTest, PagamentoEVendaAPrazo)
{
    const QDate hoje = QDate::currentDate();
    struct Caso
    {
        const char* nome;
        std::vector<int> formas;
        std::vector<int> dias; // instalments, days ahead
        bool pagamentoPrazo;
        bool vendaPrazo;
    };
    // Without instalments, the sale follows the payment check. With them, the last one decides
    // alone: 20 days makes a term sale, 10 and 15 do not, and the order matters, since 10 then 20
    // gives true and 20 then 10 gives false. The last case shows that the two checks are
    // independent: cash is no term payment, yet an instalment at 40 days makes a term sale.
    const std::vector<Caso> casos{
        {"dinheiro", {0}, {}, false, false},
        {"credito do cliente", {97, 0}, {}, false, false},
        {"a prazo sem parcelas", {0, 6}, {}, true, true},
        {"parcelas de 10 e 20 dias", {6}, {10, 20}, true, true},
        {"parcelas de 20 e 10 dias", {6}, {20, 10}, true, false},
        {"parcela de 15 dias", {8}, {15}, true, false},
        {"dinheiro com parcela longa", {0}, {40}, false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The sale and the instalments are both emptied here, since payments or due dates left
        // from the previous case would change the result of this one.
        m_venda.Limpar();
        m_venda.Abrir();
        m_cheques.Close();
        m_cheques.Open();
        for (int forma : caso.formas)
            Pagamento(forma, 10);
        for (int d : caso.dias)
            Cheque(QStringLiteral("X"), QStringLiteral("C"), hoje.addDays(d), 10);
        EXPECT_EQ(salecore::TemPagamentoPrazo(m_venda.Pagamentos()), caso.pagamentoPrazo);
        EXPECT_EQ(salecore::VendaPrazo(m_venda.Pagamentos(), &m_cheques, hoje), caso.vendaPrazo);
    }
    // Form 55 joins the cash payment left by the last case, so the check passes over a known form
    // before it refuses the unknown one.
    Pagamento(55, 1);
    EXPECT_EQ(Erro([&] { salecore::TemPagamentoPrazo(m_venda.Pagamentos()); }),
              "Forma de pagamento não encontrada");
}

TEST_P(ContasReceberVendaTest, PrazoMedio)
{
    const QDate base(2026, 3, 1);
    // Without instalments the term is 0, even though a cash part of 100 is given.
    EXPECT_EQ(salecore::PrazoMedioCheques(100, base, &m_cheques), 0) << "no instalments";
    Cheque(QStringLiteral("1"), QStringLiteral("C"), base.addDays(30), 100);
    // The cash part weighs in as if due in one day: (100 x 1 + 100 x 30) / (100 + 100) is 15.5,
    // which rounds to 16.
    EXPECT_EQ(salecore::PrazoMedioCheques(100, base, &m_cheques), 16) << "(100 + 3000) / 200 = 15.5";
    // With no cash part, the single instalment's 30 days come out unchanged.
    EXPECT_EQ(salecore::PrazoMedioCheques(0, base, &m_cheques), 30);
    Cheque(QStringLiteral("2"), QStringLiteral("C"), base.addDays(60), 300);
    // 15.5 went up to 16 and 52.5 goes down to 52. Rounding halves upward would give 53 here, so
    // the two values together pin the rule.
    EXPECT_EQ(salecore::PrazoMedioCheques(0, base, &m_cheques), 52) << "(3000 + 18000) / 400 = 52.5, half to even";
}

// The card receivables' side, as the closing hands them over.
class CartoesGravados : public salecore::ICRAdmCartaoVenda
{
public:
    // The "pedido" prefix tells this variant from the one without an order. The order, the date
    // and the instalments are not recorded, so a test cannot notice a change in them.
    void GerarCRAdmCartao(const QString& descricao, const commerce::TItemsPgto& pagamentos, const Variant& notaId,
                          const Variant& clienteId, records::TBasePedidos&, const core::DateTime&,
                          const platform::TDataSet*) override
    {
        chamadas << QStringLiteral("pedido|%1|%2|%3|%4")
                        .arg(descricao)
                        .arg(pagamentos.Count())
                        .arg(notaId.toString(), clienteId.toString());
    }
    // This variant also records the account number and the sale's date and time, to the minute.
    void GerarCRAdmCartaoSemPedido(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                   const Variant& notaId, const Variant& clienteId, const core::DateTime& dataHora,
                                   int conta, const platform::TDataSet*) override
    {
        chamadas << QStringLiteral("sem pedido|%1|%2|%3|%4|%5|%6")
                        .arg(descricao)
                        .arg(pagamentos.Count())
                        .arg(notaId.toString(), clienteId.toString())
                        .arg(conta)
                        .arg(dataHora.toQDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    }
    void ValidarAdmCartaoPagamentos(const commerce::TItemsPgto&) override {}
    // Calls pile up for as long as the object lives. The tests compare the whole list, so an extra
    // call fails them too.
    QStringList chamadas;
};

// The stage's step: titles only with a term payment, for the document's customer; the card
// receivables only with gerar_cr_adm_cartao.
TEST_P(ContasReceberVendaTest, EtapaDoFechamento)
{
    auto cartoes = std::make_shared<CartoesGravados>();
    // The stage finds the card service through this registration, so it must be in place before
    // the first call. The test keeps its own pointer to read the recorded calls.
    core::RegistrarServico<salecore::ICRAdmCartaoVenda>(salecore::kCRAdmCartaoVenda, cartoes);
    Cheque(QStringLiteral("CH1"), QStringLiteral("C"), QDate(2027, 1, 5), 120);
    Pagamento(0, 10);
    salecore::TFechamentoEmCurso f = EmCurso();
    // The instalment CH1 is already there, so the missing title comes from the payment form: with
    // cash alone the instalments are not looked at.
    salecore::GerarContasReceber(f);
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0) << "cash only";
    EXPECT_TRUE(cartoes->chamadas.isEmpty());

    // The cash payment stays, so the stage now sees two payments. That is the 2 in the recorded
    // card call, which receives all payments and not just the term one.
    Pagamento(6, 120);
    Parametros(QStringLiteral("GERAR_CR_ADM_CARTAO = 'T'"));
    salecore::GerarContasReceber(f);
    Confirmar();
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select CLIENTE_ID, VENDA_ID, DOCUMENTO, PEDIDO_ID from CONTASRECEBER"))),
              J({"7|501|CH1|<null>"}));
    // Without an order the account is passed as -1, and the date is that of the sale.
    EXPECT_EQ(J(cartoes->chamadas), J({"sem pedido|NFCE 000000123|2|501|7|-1|2026-03-09 10:30"}));
    // Takes the recording service out again, so that later tests do not reach it.
    core::RemoverServico(salecore::kCRAdmCartaoVenda);
}

// The ledger postings of installation code 4 kept as they are given.
class TransacaoGravada : public salecore::ITransacaoContabilVenda
{
public:
    void Lancar(const QString& debito, const QString& credito, double valor) override
    {
        lancamentos << QStringLiteral("%1>%2:%3").arg(debito, credito).arg(valor, 0, 'f', 2);
    }
    // The "#" marks a posting made by account number. No expected list contains one, so a title
    // posted this way would fail the comparison.
    void LancarDaConta(int conta, const QString& credito, double valor) override
    {
        lancamentos << QStringLiteral("#%1>%2:%3").arg(conta).arg(credito).arg(valor, 0, 'f', 2);
    }
    QStringList lancamentos;
};

// Installation code 4: each title's receivable account by kind (a cheque already due is
// cash), written as the title's credit account and posted against the revenue account.
TEST_P(ContasReceberVendaTest, ContasContabeisDaInstalacao4)
{
    // Row ids and ledger codes differ on purpose: the title stores the row id (11 to 14), while
    // the posting uses the ledger code.
    ExecCommittedAll({
        "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CODIGO_CICC) values (11, '11', 'CHEQUES', '1.1.01.05')",
        "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CODIGO_CICC) values (12, '12', 'CHQ PRE', '1.1.01.04.02')",
        "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CODIGO_CICC) values (13, '13', 'DUPL', '1.1.01.04.04')",
        "insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, CODIGO_CICC) values (14, '14', 'BOLETOS', '1.1.01.04.03')",
        "insert into AGENTES_COBRANCA (CODIGO, ACODEMPRESA, NOME, ACODBANCO) values (3, '01', 'BANCO X', '341')",
    });
    // Instalment 4 is a bank slip, which is refused without a registered agent.
    Parametros(QStringLiteral("AGENTE_COBRANCA_EMISSAO_BOLETO = 3"));
    const QDate hoje = QDate::currentDate();
    Cheque(QStringLiteral("1"), QStringLiteral("C"), hoje, 10);
    Cheque(QStringLiteral("2"), QStringLiteral("C"), hoje.addDays(1), 20);
    Cheque(QStringLiteral("3"), QStringLiteral("D"), hoje.addDays(30), 30);
    Cheque(QStringLiteral("4"), QStringLiteral("B"), hoje.addDays(30), 40);
    // Type O has no receivable account. Its title is still written, with a null account, but
    // nothing is posted for it, so five titles give four postings.
    Cheque(QStringLiteral("5"), QStringLiteral("O"), hoje.addDays(30), 50);
    auto transacao = std::make_shared<TransacaoGravada>();
    // The same instalments run twice, and only the credit side changes: 4.1.02 for goods, 4.1.03
    // for services.
    for (bool servico : {false, true}) {
        SCOPED_TRACE(servico ? "servico" : "mercadoria");
        ExecCommitted(QStringLiteral("delete from CONTASRECEBER"));
        // The recorder is shared by both runs, so the postings of the first must be cleared along
        // with its titles.
        transacao->lancamentos.clear();
        salecore::TGeracaoContasReceber g;
        g.clienteId = Variant(receber::kCliente);
        g.formaPgto = records::TCodigoPagamento::kAPrazo;
        g.transacao = transacao;
        g.servico = servico;
        g.textoDocumento = QStringLiteral("NFCE 000000123");
        g.notaId = receber::kNota;
        g.dataEmissao = core::DateTime::now();
        g.cheques = &m_cheques;
        g.numeroCaixa = receber::kCaixa;
        g.codigoInstalacao = 4;
        salecore::GerarContasAReceber(g);
        Confirmar();
        EXPECT_EQ(J(CommittedRows(QStringLiteral("select DOCUMENTO, CONTA_CRED_ID from CONTASRECEBER order by ID"))),
                  J({"1|11", "2|12", "3|13", "4|14", "5|<null>"}));
        const QString receita = servico ? QStringLiteral("4.1.03") : QStringLiteral("4.1.02");
        EXPECT_EQ(J(transacao->lancamentos),
                  J({"1.1.01.05>" + receita + ":10.00", "1.1.01.04.02>" + receita + ":20.00",
                     "1.1.01.04.04>" + receita + ":30.00", "1.1.01.04.03>" + receita + ":40.00"}));
    }
}

// With an order the titles are the order's: its customer, form, kind and issue date; the card
// receivables go through the order's variant.
TEST_P(ContasReceberVendaTest, EtapaComPedido)
{
    // Both orders differ from the document in customer (8 instead of 7) and in issue date (1
    // February instead of 9 March), so the stored title shows which source was used. Between
    // themselves they differ in the payment form, 98 against 06.
    ExecCommittedAll({
        "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (8, '01', 'JOSE')",
        "insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, STATUS, CLIENTE_ID, FORMAPGTO, DATAEMISSAO) values "
        "(77, '01', 4321, 'P', 'P', 8, '98', '2026-02-01 09:00:00')",
        "insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, STATUS, CLIENTE_ID, FORMAPGTO, DATAEMISSAO) values "
        "(78, '01', 4322, 'P', 'P', 8, '06', '2026-02-01 09:00:00')",
    });
    auto cartoes = std::make_shared<CartoesGravados>();
    core::RegistrarServico<salecore::ICRAdmCartaoVenda>(salecore::kCRAdmCartaoVenda, cartoes);
    Parametros(QStringLiteral("GERAR_CR_ADM_CARTAO = 'T'"));
    Cheque(QStringLiteral("CH1"), QStringLiteral("C"), QDate(2027, 1, 5), 120);
    Pagamento(6, 120);
    // Built once and used for all three orders. Changing the order id in m_dados afterwards takes
    // effect on the next call.
    salecore::TFechamentoEmCurso f = EmCurso();

    m_dados.pedidoId = Variant(77); // a credit voucher order: no title
    // The payment is of form 6, a term payment, but the order's form 98 prevails and no title is
    // written.
    salecore::GerarContasReceber(f);
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 0);

    m_dados.pedidoId = Variant(78);
    salecore::GerarContasReceber(f);
    Confirmar();
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select CLIENTE_ID, VENDA_ID, PEDIDO_ID, cast(DATA_EMISSAO as date) "
                                             "from CONTASRECEBER"))),
              J({"8|501|78|01/02/2026"}));
    // There are two calls because the voucher order reached the card service as well, although it
    // made no title. The customer handed over is the document's 7, not the order's 8.
    EXPECT_EQ(J(cartoes->chamadas), J({"pedido|NFCE 000000123|1|501|7", "pedido|NFCE 000000123|1|501|7"}));

    m_dados.pedidoId = Variant(79);
    // An order id without a record stops the stage with an error; it does not fall back to the
    // variant without an order.
    EXPECT_EQ(Erro([&] { salecore::GerarContasReceber(f); }), "Pedido/OS (Id: 79) não encontrado");
    core::RemoverServico(salecore::kCRAdmCartaoVenda);
}

// Installation code 40: the seller's commission on each title goes to the seller's receivables
// invoice; an entry that fails leaves the title and says so in the system log.
TEST_P(ContasReceberVendaTest, ComissaoDosTitulosNaInstalacao40)
{
    // The entry needs the whole chain: seller 8 with a rate of 2, the seller's account 80 and the
    // open invoice 500. A title of 100 then gives a commission of 2.0000.
    ExecCommittedAll({
        "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA) values (80, 'JOAO', 'C', '01')",
        "insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, ACODEMPRESA, NCOMISSAO, CONTA_ID) values "
        "(8, 'JOAO', 'V', '01', 2, 80)",
        "insert into TBL_COMISSOES_FATURA (ID, NUMERO, TIPO_PARTICIPANTE, VENDEDOR_ID, STATUS, ACODEMPRESA, DT_INI) "
        "values (500, '008-000000/A', 'V', 8, 'A', '01', '2026-01-01')",
    });
    Parametros(QStringLiteral("USAR_FATURA_COMISSOES = 'T'"));
    Cheque(QStringLiteral("CH1"), QStringLiteral("C"), QDate(2027, 1, 5), 100);
    salecore::TGeracaoContasReceber g;
    g.clienteId = Variant(receber::kCliente);
    g.formaPgto = records::TCodigoPagamento::kAPrazo;
    g.textoDocumento = QStringLiteral("NFCE 000000123");
    g.notaId = receber::kNota;
    g.dataEmissao = core::DateTime::now();
    g.cheques = &m_cheques;
    g.numeroCaixa = receber::kCaixa;
    g.codigoInstalacao = 40;
    g.vendedorId = Variant(8);
    g.estagio = 4;

    // An unknown seller refuses the whole generation, unlike the failed entry at the end of this
    // test, which leaves the title in place.
    g.vendedorId = Variant(18);
    EXPECT_EQ(Erro([&] { salecore::GerarContasAReceber(g); }), "Cadastro do vendedor não encontrado");
    Desfazer();
    g.vendedorId = Variant(8);

    salecore::GerarContasAReceber(g);
    Confirmar();
    // The two tables are joined without a condition, so one entry and one title give exactly one
    // row. A second entry or title would multiply the rows and fail the comparison. The last
    // column checks that the entry points at this very title.
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select l.COMISSOES_FATURA_ID, l.ORIGEM, cast(l.BASE_CALCULO as varchar(20)), "
                  "cast(l.VALOR as varchar(20)), l.NOTA_ID, iif(l.CONTAS_RECEBER_ID = r.ID, 'titulo', 'outro') "
                  "from TBL_COMISSOES_LANC l, CONTASRECEBER r"))),
              J({"500|01|100.0000|2.0000|501|titulo"}));

    // A document text too long for the entry's description: the title stands, the entry fails.
    ExecCommittedAll({"delete from TBL_COMISSOES_LANC", "delete from CONTASRECEBER", "delete from LOG_SYS"});
    g.textoDocumento = QString(250, u'X');
    // The call must return normally: the failed commission entry is caught and logged, and the
    // title goes on to be committed.
    salecore::GerarContasAReceber(g);
    Confirmar();
    EXPECT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("TBL_COMISSOES_LANC")), 0);
    const QStringList log = LogSistema();
    // The commission message is the second entry of the log. ASSERT ends the test here on any
    // other size, so log[1] below is not read out of range.
    ASSERT_EQ(log.size(), 2);
    // Only the start is compared, up to the title and the invoice number; the text after the colon
    // is left open and printed if the check fails.
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("[E=4] Comissão do título CH1 não lançada na fatura 008-000000/A: ")))
        << log[1].toStdString();
}

PDV_DB_BACKENDS(ContasReceberVendaTest);

} // namespace
