// Payment entry on the sale screen, driven by real key events on a real database: cash and
// cheque payments with their figures, display and receipt lines, the refusals of the amount,
// the payments that wait for the payments and TEF subsystems, and F9 before the closing exists.
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "../data/DataLayerFixture.h"
#include "commerce/DocFiscal.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "payments/ServicosPagamento.h"
#include "sale/CupomFiscal.h"
#include "sale/FrmVenda.h"
#include "salecore/PagamentosVenda.h"
#include "tests/CapturaLog.h"
#include "tests/TestUtil.h"
#include "tests/salecore/CreditosComSaldo.h"
#include "tests/tef/TefDuplo.h"
#include "tef/Solicitacao.h"
#include "tef/Transacao.h"
#include "tests/sale/MensagensTelaVenda.h"

namespace {

using sale::TfrmVenda;
using salecore::TfrmVendaState;

// The till the form is built on, answered from fixed values so that no till tables are needed. The
// fixture keeps a shared pointer to it, which lets a test change `config` after SetUp.
// Configuracao() hands out a copy, so such a change reaches the screen at its next call; the tests
// therefore make their changes before Criar().
class CaixaPagamentos : public sale::ICaixaTelaVenda
{
public:
    salecore::TConfiguracaoVenda config;
    sale::TSituacaoCaixaVenda Situacao() override
    {
        sale::TSituacaoCaixaVenda s;
        s.caixaAberto = true;
        // The movement date is today's, so the sale runs on the current day whenever the test is
        // run.
        s.dataMovimento = QDateTime::currentDateTime();
        s.numeroLoja = 1;
        s.numeroCaixa = 2;
        s.permiteDigitarItem = true;
        return s;
    }
    QString NomeOperador() override { return QStringLiteral("MARIA CAIXA"); }
    salecore::TConfiguracaoVenda Configuracao() override { return config; }
    int QtdeRomaneiosPendentes() override { return 0; }
    void EmitirCupomRomaneioPendente() override {}
    // There is no product lookup behind this till. Criar() puts its item straight into the sale
    // instead of keying a code.
    commerce::IProdutosPtr CriarProdutos() override { return nullptr; }
    void AnexarEventosTef(tef::ITefService&) override {}
    void DesanexarEventosTef(tef::ITefService&) override {}
};

// Card rates for the TEF path: one administrator's rates, by instalments.
class CartoesFalsos : public payments::ICartoes
{
public:
    std::map<int, double> taxas;
    // The rate is looked up by the number of instalments alone; the two other identifiers are
    // ignored. With taxas[1] = 2.5, one instalment gives 2.5 and true, while three instalments
    // give 0 and false. `taxa` is written in both cases.
    bool ObterTaxaParcelamento(int, int parcelas, int, double& taxa) override
    {
        const auto it = taxas.find(parcelas);
        taxa = it == taxas.end() ? 0 : it->second;
        return it != taxas.end();
    }
    double GetTaxaAntecipacao(int, int, int) override { return 0; }
    // Accepts any card brand, so a refusal in the card tests cannot come from the brand check.
    bool ExisteBandeiraId(const core::Variant&) override { return true; }
};

// A customer's credit balance; nothing else of the ledger is used by payment entry.
using CreditosFalsos = CreditosComSaldo;

// Gives each test its own form, till, log capture and message lists on a database seeded by
// SetUp(). A test normally calls Criar(), sends keys with Tecla() or Digitar(), then compares
// labels, receipt lines, the payment count and the state. Services that a test registers are
// global and are taken out again by TearDown().
class PagamentosVendaTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        m_log = InstalarCapturaLog();
        StartGlobal();
        // The codes and descriptions here reappear in the expected prompts, refusals and receipt
        // lines, such as "Valor (DINHEIRO):" and "08-CHEQUE", so a changed row means changed
        // expectations. The rows are committed before CreateEmpresas() and before any form exists.
        ExecCommittedAll({
            "insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('08', 'CHEQUE', 1)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, CARTAO, PERMITE_TEF) "
            "values ('02', 'CARTAO DE CREDITO', 17, 'T', 'T')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('97', 'CREDITO DO CLIENTE', 1)",
        });
        data::CreateEmpresas();
        m_caixa = std::make_shared<CaixaPagamentos>();
    }

    // Undoes SetUp() roughly in reverse. The four services are removed whether or not the test
    // registered them, so a test that stops at a failed ASSERT leaves no double behind for the
    // next one.
    void TearDown() override
    {
        // The form goes first, while the services, the companies and the log capture that it may
        // still use on destruction are in place.
        m_form.reset();
        core::RemoverServico(payments::kCriadorCreditos);
        core::RemoverServico(payments::kCartoes);
        core::RemoverServico(tef::kCriadorTefService);
        core::RemoverServico(tef::kTefService);
        data::FreeEmpresas();
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // The screen with a sale open whose items total `total` (one item).
    TfrmVenda& Criar(double total = 10.0)
    {
        // On a second call the new form is constructed before the assignment destroys the old one.
        // Tests that build several forms reset m_form first, so that two screens never exist
        // together.
        m_form = std::make_unique<TfrmVenda>(m_caixa);
        // The unique_ptr owns the form. If closing the window deleted it as well, it would be
        // destroyed twice.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->show();
        // A maximised or full-screen window would not keep the size asked for on the next line, so
        // the normal state is set before the resize.
        m_form->setWindowState(Qt::WindowNoState);
        m_form->resize(1024, 768);
        // Lets the pending show and resize events be handled before the screen is initialised.
        QApplication::processEvents();
        m_form->InicializarPdv();
        commerce::TzvVenda& venda = m_form->Venda();
        // The sale is opened and filled on the object itself, not by keys. The tests thus start
        // from the moment when goods are in the sale and no payment has begun.
        venda.Abrir();
        auto item = std::make_unique<commerce::TDFItem>();
        item->SetCodigo(QStringLiteral("789123"));
        item->SetDescricao(QStringLiteral("ARROZ"));
        item->SetValorUnit(total);
        item->SetQuant(1);
        venda.Itens().Adicionar(std::move(item));
        return *m_form;
    }

    // The key goes to the form itself and not to whichever child has the focus, so the result does
    // not depend on focus.
    void Tecla(int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) { QTest::keyClick(m_form.get(), Qt::Key(tecla), mod); }
    // Types the text character by character and ends it with Return, which submits the amount. For
    // an empty line, which means the amount due, the tests send Return alone with Tecla().
    void Digitar(const char* texto)
    {
        QTest::keyClicks(m_form.get(), QString::fromUtf8(texto));
        Tecla(Qt::Key_Return);
    }

    // A label that is not found fails the test under its name and gives an empty text, so the test
    // goes on instead of dereferencing null. ASSERT_NE cannot stand here, since it needs a
    // function that returns void.
    QString Texto(const char* nome) const
    {
        auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(nome));
        EXPECT_NE(label, nullptr) << nome;
        return label ? label->text() : QString();
    }
    // Needs a form built by Criar(); the pointer found is dereferenced without a check.
    sale::TCupomFiscal& Cupom() const
    {
        return *m_form->findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"));
    }
    int Pagamentos() const { return m_form->Venda().Pagamentos().Count(); }
    TfrmVendaState State() const { return m_form->Controlador().State(); }
    // Compares the whole line and ignores its level, so a longer line that merely contains the
    // text does not count.
    bool Logou(const QString& linha) const
    {
        for (const auto& [nivel, texto] : m_log->Linhas())
            if (texto == linha)
                return true;
        return false;
    }

    // Kept because RemoverCapturaLog() needs the same capture that InstalarCapturaLog() returned.
    std::shared_ptr<CapturaLog> m_log;
    std::shared_ptr<CaixaPagamentos> m_caixa;
    std::unique_ptr<TfrmVenda> m_form;
    QStringList m_erros;
    QStringList m_mensagens;
    // Collects what the screen would show in boxes: errors go to m_erros, operator boxes to
    // m_mensagens as "title|text". It is given both lists, so it must stay declared after them:
    // members are constructed in declaration order and destroyed in reverse.
    TMensagensTelaVenda m_saidaTela{m_erros, m_mensagens, true};
};

// Return on an empty line stands for the whole amount due, here 10,00. The first half checks the
// prompt after F5, the second the paid sale. The caption lblTituloTroco changes from "Restante" to
// "Troco", and lblRestante then holds the change.
TEST_P(PagamentosVendaTest, CashOnAnEmptyLinePaysTheAmountDue)
{
    Criar();
    Tecla(Qt::Key_F5);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(State(), TfrmVendaState::vsEmPagamento);
    EXPECT_EQ(m_form->Dados().codigoDoPagamento, "00");
    EXPECT_EQ(Texto("lblLinha1").trimmed(), "Valor (DINHEIRO):");
    EXPECT_EQ(Texto("lblLinha2"), "Restante: 10,00");
    EXPECT_EQ(Texto("lblFormaPgtoPedido"), "DINHEIRO");
    EXPECT_EQ(Texto("lblRestante"), "10,00");
    EXPECT_EQ(Texto("lblTituloTroco"), "Restante");

    Tecla(Qt::Key_Return);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_EQ(Pagamentos(), 1);
    const commerce::TItemPgto* p = m_form->Venda().Pagamentos().GetItem(0);
    EXPECT_EQ(p->Codigo(), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(p->Valor()), 10.0);
    // A payment made without a card transaction carries -1 as its transaction id.
    EXPECT_EQ(p->TransacaoId(), -1);
    EXPECT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
    EXPECT_EQ(Texto("lblTituloTroco"), "Troco");
    EXPECT_EQ(Texto("lblRestante"), "0,00");
    EXPECT_EQ(Texto("lblRecebido"), "10,00");
    EXPECT_EQ(Texto("lblLinha2"), "Troco: 0,00");
    EXPECT_TRUE(m_form->Dados().codigoDoPagamento.isEmpty()) << "the keyed form is reset";
    EXPECT_TRUE(Logou(QStringLiteral("Pagamento efetuado com sucesso")));
    EXPECT_TRUE(Logou(QStringLiteral("Pagamento realizado")));
}

// 50,00 on a sale of 10,00 leaves 40,00 of change. It shows on the display line and in
// lblRestante, the field that held the amount due before the sale was paid.
TEST_P(PagamentosVendaTest, CashAboveTheTotalShowsTheChangeAndRendersTheScreen)
{
    Criar();
    Tecla(Qt::Key_F5);
    Digitar("50");
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
    EXPECT_EQ(Texto("lblLinha2"), "Troco: 40,00");
    EXPECT_EQ(Texto("lblTituloTroco"), "Troco");
    EXPECT_EQ(Texto("lblRestante"), "40,00");
    EXPECT_EQ(Texto("lblRecebido"), "50,00");
    EXPECT_EQ(Texto("lblAvisos"), "Aguardando Fechamento (F9)");
    // Saving does not create directories and would return false if this one were missing.
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(m_form->grab().save(QStringLiteral(PDV_RENDER_DIR "/venda_pagamento_troco.png")));
}

// Two payments on a sale of 10,00: the cheque of 4,00 leaves 6,00 due, then 10,00 in cash covers
// that and gives 4,00 of change. The subtotal block belongs to the first payment key, while the
// payment lines wait until the sale is paid.
TEST_P(PagamentosVendaTest, ChequeThenCashGiveTheSubtotalBlockAndOneLinePerPayment)
{
    Criar();
    Tecla(Qt::Key_F6);
    EXPECT_EQ(Texto("lblLinha1").trimmed(), "Valor (CHEQUE):");
    Digitar("4");
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(State(), TfrmVendaState::vsEmPagamento) << "6,00 still due";
    EXPECT_EQ(Texto("lblLinha1"), "Pago em (CHEQUE): 4,00");
    EXPECT_EQ(Texto("lblLinha2"), "Restante: 6,00");
    EXPECT_EQ(Texto("lblRestante"), "6,00");
    // A copy taken between the two payments, so the checks see the receipt as it stood with 6,00
    // still due.
    const QStringList antes = Cupom().Linhas();
    // The subtotal block came once, and no payment line before the sale is paid.
    EXPECT_EQ(antes.filter(QStringLiteral("SUB TOTAL")).size(), 1);
    EXPECT_TRUE(antes.filter(QStringLiteral("CHEQUE")).isEmpty());

    Tecla(Qt::Key_F5);
    EXPECT_EQ(Cupom().Linhas().filter(QStringLiteral("SUB TOTAL")).size(), 1) << "second key: no second block";
    Digitar("10");
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
    EXPECT_EQ(Texto("lblLinha2"), "Troco: 4,00");
    const QStringList linhas = Cupom().Linhas();
    ASSERT_GE(linhas.size(), 2);
    // The form's name is cut or padded to 30 columns and the amount is right-aligned in 18, which
    // makes a line of 48. The lines follow the order of payment, so the cheque is the last but
    // one.
    EXPECT_EQ(linhas.at(linhas.size() - 2), core::Format(QStringLiteral("%-30.30s%18.2m"), QStringLiteral("CHEQUE"), 4.0));
    // The line carries the 10,00 handed over, not the 6,00 that was due.
    EXPECT_EQ(linhas.last(), core::Format(QStringLiteral("%-30.30s%18.2m"), QStringLiteral("DINHEIRO"), 10.0));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(m_form->Venda().Pagamentos().GetItem(i)->Efetuado());
}

// On 10,00 due, a cheque of 10,02 is two cents too much and is refused, while 10,01 passes and
// shows 0,01 of change. The second amount is typed without pressing F6 again, which shows that the
// refusal kept the chosen form.
TEST_P(PagamentosVendaTest, AFormWithoutChangeTakesAtMostOneCentMore)
{
    Criar();
    Tecla(Qt::Key_F6);
    Digitar("10,02");
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_EQ(m_erros.first(),
              "A forma de pagamento selecionada não permite troco. (Forma de pagamento: 08-CHEQUE)");
    EXPECT_EQ(Pagamentos(), 0);
    EXPECT_EQ(State(), TfrmVendaState::vsEmPagamento);
    // The prompt stays on the cheque.
    Digitar("10,01");
    // The list was not cleared, so a size of 1 means that the second amount added no error.
    EXPECT_EQ(m_erros.size(), 1) << m_erros.join(u'\n').toStdString();
    ASSERT_EQ(Pagamentos(), 1);
    EXPECT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
    EXPECT_EQ(Texto("lblLinha2"), "Troco: 0,01");
}

// Each case runs on a new form and must end with one error, no payment and the payment still open.
// In the first case 0,01 over two instalments is half a cent each, below the smallest amount that
// can be paid.
TEST_P(PagamentosVendaTest, RefusedAmountsRecordNothing)
{
    struct Caso
    {
        const char* nome;
        const char* valor;
        int parcelas;
        bool inativa;
        const char* erro;
    };
    const Caso casos[] = {
        {"parcela abaixo de um centavo", "0,01", 2, false, "Parcelamento inválido"},
        {"forma inativa", "5", 1, true, "Forma de pagamento inativa. (Forma de pagamento: 00-DINHEIRO)"},
        {"zero", "0", 1, false, "Valor do pagamento inválido. Não pode ser zero"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Written for every case, not just the inactive one. The "zero" case follows the inactive
        // one and needs the form active again, or it would meet the wrong refusal. The update is
        // committed before Criar() builds the screen.
        ExecCommitted(QStringLiteral("update FORMAS_PGTO set LINATIVO = '%1' where CODIGO = '00'")
                          .arg(c.inativa ? QStringLiteral("T") : QStringLiteral("F")));
        Criar();
        // The list outlives the form, so the previous case's error has to go before this one is
        // compared.
        m_erros.clear();
        Tecla(Qt::Key_F5);
        // Set after F5, because choosing a form puts the instalments back to 1.
        m_form->Dados().qtdeParcelas = c.parcelas;
        Digitar(c.valor);
        EXPECT_EQ(m_erros, QStringList{QString::fromUtf8(c.erro)});
        EXPECT_EQ(Pagamentos(), 0);
        EXPECT_EQ(State(), TfrmVendaState::vsEmPagamento);
        m_form.reset();
    }
}

// Two sales with nothing payable: one whose single item is cancelled, and one whose single item is
// marked "S" as a service. The refusal has to come before any change, so the state stays at
// vsAdicionandoItem and no subtotal block is printed.
TEST_P(PagamentosVendaTest, PaymentCannotStartWithoutGoodsToPay)
{
    struct Caso
    {
        const char* nome;
        bool cancelado;
        bool servico;
        const char* erro;
    };
    const Caso casos[] = {
        {"todos cancelados", true, false, "Não é possível iniciar o pgto. Todos os itens da venda estão cancelados"},
        {"apenas serviços", false, true, "Não é possível continuar. Não foi encontrado nenhum produto na venda"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Criar();
        m_erros.clear();
        commerce::TDFItem* item = m_form->Venda().Itens().GetItem(0);
        item->SetCancelado(c.cancelado);
        item->SetLegenda(c.servico ? QStringLiteral("S") : QString());
        // F5 is off while every item is cancelled; the unit refuses as well when reached.
        try {
            // The direct call bypasses the screen's message box, so the exception itself reaches
            // the test. ADD_FAILURE below runs if nothing was thrown.
            m_form->Pagamentos().ExecutarAcao(salecore::TAcaoVenda::actDinheiro);
            ADD_FAILURE() << "no refusal";
        } catch (const core::EOperacaoInvalida& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.erro));
        }
        EXPECT_EQ(State(), TfrmVendaState::vsAdicionandoItem);
        EXPECT_TRUE(Cupom().Linhas().filter(QStringLiteral("SUB TOTAL")).isEmpty());
        m_form.reset();
    }
}

// The order of the cases matters: the paid sale is tried first, then Limpar() empties it for the
// case without an open sale. That clearing is also why the payment count at the end is 0 and not
// 1.
TEST_P(PagamentosVendaTest, PaymentKeysRefuseWithoutAnOpenSaleOrOnAPaidOne)
{
    Criar();
    Tecla(Qt::Key_F5);
    Tecla(Qt::Key_Return);
    ASSERT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
    // F5 is disabled on a paid sale; the unit refuses as well when reached.
    struct Caso
    {
        bool limpar;
        const QString& erro;
    };
    for (const Caso& c : {Caso{false, salecore::kMsgPagamentoJaRealizado}, Caso{true, salecore::kMsgVendaNaoAberta}}) {
        if (c.limpar)
            m_form->Venda().Limpar();
        try {
            m_form->Pagamentos().ExecutarAcao(salecore::TAcaoVenda::actCheque);
            ADD_FAILURE() << "no refusal";
        } catch (const salecore::EVendaError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.erro);
        }
    }
    EXPECT_EQ(Pagamentos(), 0);
}

// Ctrl+F8 chooses form 97 without complaint; the missing customer is noticed when the amount is
// entered. This refusal arrives as an operator box, so it is looked for in m_mensagens and not in
// m_erros.
TEST_P(PagamentosVendaTest, CreditVoucherWithoutACustomerIsRefusedBeforeAnyAmount)
{
    Criar();
    Tecla(Qt::Key_F8, Qt::ControlModifier);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(m_form->Dados().codigoDoPagamento, "97");
    Digitar("5");
    EXPECT_EQ(m_mensagens,
              QStringList{"Pagamento Inválido|O pagamento em Crédito só está disponível para clientes cadastrados"});
    EXPECT_EQ(Pagamentos(), 0);
    EXPECT_EQ(State(), TfrmVendaState::vsEmPagamento);
}

// With a customer set, the check of the previous test is passed and the payment goes on to the
// credit ledger. No kCriadorCreditos service is registered here, so it ends in an error instead of
// an operator box.
TEST_P(PagamentosVendaTest, CreditVoucherWithACustomerNeedsTheCreditLedger)
{
    Criar();
    m_form->Dados().clienteId = core::Variant(7);
    m_form->Dados().cpfCnpjConsumidor = QStringLiteral("12345678909");
    Tecla(Qt::Key_F8, Qt::ControlModifier);
    Digitar("5");
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_TRUE(m_erros.first().contains(QStringLiteral("não está disponível nesta versão do programa")))
        << m_erros.first().toStdString();
    EXPECT_EQ(Pagamentos(), 0);
}

// All three amounts are entered on the same sale, so credit used by one counts against the next.
// The accepted ones add up to 8,00 of the 10,00 due, which keeps the payment open throughout.
TEST_P(PagamentosVendaTest, CreditVoucherCountsTheCreditAlreadyUsedInTheSale)
{
    auto creditos = std::make_shared<CreditosFalsos>();
    creditos->saldo = 8;
    // The creator ignores the database and transaction it is given and returns the same ledger at
    // each call, so the balance of 8 stays the same for the whole test.
    core::RegistrarServico(payments::kCriadorCreditos,
                           [creditos](platform::TIBDatabase*, platform::TIBTransaction*) { return creditos; });
    Criar();
    m_form->Dados().clienteId = core::Variant(7);
    m_form->Dados().cpfCnpjConsumidor = QStringLiteral("12345678909");
    // Set by hand to match the ledger's balance, because lblCreditoDisponivel is worked out from
    // this field: 8 less the 5 used gives 3,00.
    m_form->Dados().creditoDisponivel = 8;
    struct Caso
    {
        const char* valor;
        // A running total, not the payments of one case: the refused 4 leaves it at 1 and the 3
        // brings it to 2.
        int pagamentos;
        bool recusado;
        const char* credito;
    };
    // 5 of 8 used: 4 more would spend credit the customer no longer has; 3 is the rest.
    for (const Caso& c : {Caso{"5", 1, false, "3,00"}, Caso{"4", 1, true, "3,00"}, Caso{"3", 2, false, "0,00"}}) {
        SCOPED_TRACE(c.valor);
        m_mensagens.clear();
        Tecla(Qt::Key_F8, Qt::ControlModifier);
        Digitar(c.valor);
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        EXPECT_EQ(Pagamentos(), c.pagamentos);
        EXPECT_EQ(m_mensagens, c.recusado ? QStringList{"Pagamento Inválido|Saldo insuficiente"} : QStringList{});
        // The available credit less every credit payment of the sale.
        EXPECT_EQ(Texto("lblCreditoDisponivel"), c.credito);
    }
}

// Without a payments service, F7 and F8 are refused at the key itself, before any amount is asked
// for. The state therefore never leaves vsAdicionandoItem, unlike the credit voucher, which is
// refused at its amount.
TEST_P(PagamentosVendaTest, CardAndOtherFormsWaitForThePaymentsSubsystem)
{
    for (const Qt::Key tecla : {Qt::Key_F7, Qt::Key_F8}) {
        Criar();
        m_erros.clear();
        Tecla(tecla);
        ASSERT_EQ(m_erros.size(), 1);
        EXPECT_TRUE(m_erros.first().contains(QStringLiteral("não está disponível nesta versão do programa")))
            << m_erros.first().toStdString();
        EXPECT_EQ(Pagamentos(), 0);
        EXPECT_EQ(State(), TfrmVendaState::vsAdicionandoItem) << "nothing changed";
        EXPECT_TRUE(Cupom().Linhas().filter(QStringLiteral("SUB TOTAL")).isEmpty());
        m_form.reset();
    }
}

// Drives F9 twice on the same paid sale, first with a check that throws and then with one that
// passes. The first press must leave the payment, the state and the open document alone, or the
// second could not close the sale.
TEST_P(PagamentosVendaTest, F9WhoseChecksRefuseChangesNothing)
{
    Criar();
    Tecla(Qt::Key_F5);
    Tecla(Qt::Key_Return);
    ASSERT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
    // A check before closing that refuses keeps the sale as it was.
    m_form->Contexto().validarFechamento = [] {
        throw core::EValidationError(QStringLiteral("Erro: A UF no endereço do cliente não foi informado corretamente."));
    };
    Tecla(Qt::Key_F9);
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("Erro: A UF no endereço do cliente não foi informado corretamente.")});
    EXPECT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
    EXPECT_EQ(Pagamentos(), 1);
    EXPECT_TRUE(m_form->DocumentoAberto());

    // Once the checks pass F9 runs the closing.
    m_form->Contexto().validarFechamento = [] {};
    int fechamentos = 0;
    // Puts a counter in place of the real closing. The lambda refers to a local variable while the
    // form lives on until TearDown(), so nothing may start a closing once this test has ended.
    m_form->Pagamentos().fecharVenda = [&] { ++fechamentos; };
    Tecla(Qt::Key_F9);
    EXPECT_EQ(fechamentos, 1);
}

// Every field is first given a value other than the one it is reset to, so a forgotten reset shows
// up. The brand has two "none" values that belong together: -1 as a number and "-1" as text. idPos
// is left out of the reset and keeps its 9.
TEST_P(PagamentosVendaTest, IniciarCodigoPagamentoResetsTheTermsButNotThePos)
{
    Criar();
    // A reference to the form's live data, so the checks below see what IniciarCodigoPagamento()
    // wrote.
    salecore::TDadosVenda& d = m_form->Dados();
    d.codigoDoPagamentoCartao = QStringLiteral("03");
    d.tipoFinanciamento = 2;
    d.qtdeParcelas = 3;
    d.idBandeira = 4;
    d.codBandeira = QStringLiteral("VI");
    d.nomeBandeira = QStringLiteral("VISA");
    d.idPos = core::Variant(9);
    m_form->Pagamentos().IniciarCodigoPagamento(QStringLiteral("02"));
    EXPECT_EQ(d.codigoDoPagamento, "02");
    EXPECT_TRUE(d.codigoDoPagamentoCartao.isEmpty());
    EXPECT_EQ(d.tipoFinanciamento, 0);
    EXPECT_EQ(d.qtdeParcelas, 1);
    EXPECT_EQ(d.idBandeira, -1);
    EXPECT_EQ(d.codBandeira, "-1");
    EXPECT_TRUE(d.nomeBandeira.isEmpty());
    EXPECT_EQ(d.idPos.toInt(), 9);
}

// A form code that is no two digits ("000" would read as cash) is refused before any form is
// looked up: nothing is paid and the chosen form stays.
TEST_P(PagamentosVendaTest, AFormCodeThatIsNoTwoDigitsIsRefused)
{
    Criar();
    m_form->Pagamentos().IniciarPagamento();
    // Cash is chosen first, so "00" is the code that must survive each refusal below.
    m_form->Pagamentos().IniciarCodigoPagamento(records::TCodigoPagamento::kDinheiro);
    // One digit, three digits, a letter, and a leading space that is not trimmed away. Both entry
    // points must refuse each of them with the same message, which quotes the code as it was
    // given.
    for (const char* codigo : {"0", "000", "0A", " 00"}) {
        SCOPED_TRACE(codigo);
        const QString esperado = QStringLiteral("Código de forma de pagamento inválido: \"%1\"").arg(codigo);
        EXPECT_EQ(testutil::MessageOf<core::EValidationError>([&] {
                      m_form->Pagamentos().EfetuarPagamento(QString::fromLatin1(codigo), 0, QString(), 1, 5);
                  }),
                  esperado);
        EXPECT_EQ(testutil::MessageOf<core::EValidationError>(
                      [&] { m_form->Pagamentos().IniciarCodigoPagamento(QString::fromLatin1(codigo)); }),
                  esperado);
        EXPECT_EQ(Pagamentos(), 0);
        EXPECT_EQ(m_form->Dados().codigoDoPagamento, "00");
    }
}

// Covers both settings of the rule that ties the till to the order's form. In the first half cash
// alone is allowed and the customer's 50,00 replaces what is typed. In the second, with the rule
// lifted, a cheque takes the typed 3,00 and the 50,00 does not touch it.
TEST_P(PagamentosVendaTest, AnOrdersPaymentFormAndChangeForBindOnlyCash)
{
    // The order's data lives in the form, so this has to run again after each Criar().
    auto carregarPedido = [this] {
        salecore::TDadosVenda& d = m_form->Dados();
        d.pedidoId = core::Variant(15);
        d.formaPgtoPedido = QStringLiteral("00");
        d.vrTrocoPara = 50;
    };
    Criar();
    carregarPedido();
    EXPECT_TRUE(m_form->Pagamentos().FormaPgtoDoPedidoPermitida(QStringLiteral("00")));
    EXPECT_FALSE(m_form->Pagamentos().FormaPgtoDoPedidoPermitida(QStringLiteral("08")));
    // The order's form is cash: F6 stays off.
    Tecla(Qt::Key_F6);
    EXPECT_EQ(State(), TfrmVendaState::vsAdicionandoItem);
    // Cash takes what the customer said he pays with.
    Tecla(Qt::Key_F5);
    EXPECT_EQ(Texto("lblTrocoPara"), "50,00");
    // The 7 is there to be ignored: recorded as typed it would leave 3,00 due, while the 50,00
    // pays the sale and gives 40,00 of change.
    Digitar("7");
    ASSERT_EQ(Pagamentos(), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(m_form->Venda().Pagamentos().GetItem(0)->Valor()), 50.0);
    EXPECT_EQ(Texto("lblLinha2"), "Troco: 40,00");
    m_form.reset();

    // Where the till may change the order's form, a cheque takes the amount typed.
    m_caixa->config.proibirMudancaDeFPNoCaixa = false;
    Criar();
    carregarPedido();
    EXPECT_TRUE(m_form->Pagamentos().FormaPgtoDoPedidoPermitida(QStringLiteral("08")));
    Tecla(Qt::Key_F6);
    Digitar("3");
    ASSERT_EQ(Pagamentos(), 1) << m_erros.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(static_cast<double>(m_form->Venda().Pagamentos().GetItem(0)->Valor()), 3.0);
}

// ---- TEF ----------------------------------------------------------------------------------

class TransacaoAprovada : public tef::TTransacao
{
public:
    // Starts as pending and changes through SetStatus(), so a test can read back whether the
    // approval was confirmed or undone.
    tef::TStatusTransacaoTef status = tef::stcPendente;
    // The network name by which the sale looks for the card administrator. The seeded database has
    // none that answers to it, and the refusal quotes this name.
    QString rede = QStringLiteral("REDEX");
    double valor = 10;
    bool recusada = false;
    tef::TStatusTransacaoTef GetStatus() const override { return status; }
    void SetStatus(tef::TStatusTransacaoTef s) override { status = s; }
    bool GetComprovanteImpresso() const override { return false; }
    QString GetCodigoRetorno() const override { return recusada ? QStringLiteral("5") : QStringLiteral("0"); }
    QString GetMensagemOperador() const override
    {
        return recusada ? QStringLiteral("TRANSACAO NEGADA") : QStringLiteral("TRANSACAO APROVADA");
    }
    int GetOperacao() const override { return 1; }
    QString GetRede() const override { return rede; }
    QString GetNSU() const override { return QStringLiteral("1"); }
    QString GetNumeroAutorizacao() const override { return QStringLiteral("2"); }
    QString GetNSUTransacaoCancelada() const override { return {}; }
    int GetTipoCartao() const override { return 1; }
    int GetTipoFinanciamento() const override { return 1; }
    core::DateTime GetData024() const override { return {}; }
    QString GetNomeCartao() const override { return QStringLiteral("VISA"); }
    int GetQtdeParcelas() const override { return 1; }
    double GetValor() const override { return valor; }
    double GetValorDesconto() const override { return 0; }
    // Leaves both strings as they came in, so the transaction has no receipt copies to print.
    void ObterVias(QString&, QString&) const override {}
};

// A card client that answers at once and counts what it is asked to do. Each answer is kept in
// `lista` as the same object the sale receives, so a status the sale sets later is visible to the
// test through the list.
class TefAprovando : public TefDuplo
{
public:
    class Lista : public tef::ITransacoes
    {
    public:
        std::vector<tef::ITransacaoPtr> itens;
        int Count() const override { return static_cast<int>(itens.size()); }
        tef::ITransacaoPtr Item(int i) const override { return itens.at(static_cast<size_t>(i)); }
        tef::ITransacaoPtr ItemPorId(int) const override { return nullptr; }
        // Null while nothing has been sent; ConfirmarTransacao() relies on that check.
        tef::ITransacaoPtr Ultima() const override { return itens.empty() ? nullptr : itens.back(); }
    };
    // The real request, so what the sale fills can be read back.
    using Solicitacao = tef::TSolicitacao;
    std::shared_ptr<Lista> lista = std::make_shared<Lista>();
    int enviadas = 0;
    int confirmacoes = 0;
    int recusas = 0; // the first answers refuse
    tef::ITransacoesPtr GetTransacoes() override { return lista; }
    tef::ISolicitacaoCartaoPtr NovaSolicitacaoCartao(const QString&, const QString&, const QString&, double) override
    {
        return std::make_shared<Solicitacao>();
    }
    tef::ITransacaoPtr EnviarSolicitacaoCartao(const tef::ISolicitacaoCartaoPtr&) override
    {
        ++enviadas;
        auto t = std::make_shared<TransacaoAprovada>();
        // The counter is compared and then lowered. With recusas = 1, the first request sees 1 > 0
        // and is refused; the second sees 0 and is approved, as are the later ones. With the
        // default of 0 every request is approved.
        t->recusada = recusas-- > 0;
        lista->itens.push_back(t);
        return t;
    }
    // The call is counted even if the list is empty, and it confirms just the latest transaction.
    // An earlier approval left pending would therefore not show up as confirmed here.
    void ConfirmarTransacao() override
    {
        ++confirmacoes;
        if (auto u = lista->Ultima())
            u->SetStatus(tef::stcConfirmada);
    }
};

// Three attempts to pay 10,00 by card on one sale: without the card tables, then with them but
// with no matching administrator, then once more. `enviadas` goes from 0 to 1 to 2, while no
// payment is recorded and no confirmation is sent.
TEST_P(PagamentosVendaTest, TefChecksTheCardTablesBeforeSendingAndTakesBackWhatItCannotRecord)
{
    auto tef = std::make_shared<TefAprovando>();
    // Registered before Criar(), as is the setting below, because the form must already report TEF
    // as available straight afterwards.
    core::RegistrarServico(tef::kCriadorTefService, [tef](const core::IBundlePtr&) { return tef; });
    m_caixa->config.tefHabilitado = true;
    Criar();
    ASSERT_TRUE(m_form->TefDisponivel());

    // Without the card tables nothing is sent.
    Tecla(Qt::Key_F5);
    // F5 opens the payment and chooses cash, so the card code has to be written after it. This
    // reaches the card path at the amount without going through F7.
    m_form->Dados().codigoDoPagamento = QStringLiteral("02");
    Digitar("10");
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_TRUE(m_erros.first().contains(QStringLiteral("não está disponível nesta versão do programa")));
    EXPECT_EQ(tef->enviadas, 0);
    EXPECT_EQ(Pagamentos(), 0);

    // Approved, but no administrator answers to the network: no payment, and the approval is
    // taken back instead of being confirmed by the next request.
    auto cartoes = std::make_shared<CartoesFalsos>();
    // Gives one instalment a rate, so the refusal that follows concerns the administrator's name
    // and not a missing rate.
    cartoes->taxas[1] = 2.5;
    // Registered while the form is already open: the next amount gets past the refusal for missing
    // tables, so the service is looked up at payment time.
    core::RegistrarServico<payments::ICartoes>(payments::kCartoes, cartoes);
    m_erros.clear();
    m_form->Dados().codigoDoPagamento = QStringLiteral("02");
    Digitar("10");
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_EQ(m_erros.first(), "Não foi localizado a administradora de cartão pelo codinome: REDEX");
    EXPECT_EQ(tef->enviadas, 1);
    ASSERT_EQ(tef->lista->Count(), 1);
    // An approval that could not be recorded must not stay pending, or the customer could be
    // charged for a payment the sale does not have.
    EXPECT_EQ(tef->lista->Item(0)->GetStatus(), tef::stcNaoConfirmada);
    EXPECT_EQ(Pagamentos(), 0);
    EXPECT_EQ(State(), TfrmVendaState::vsEmPagamento);

    m_form->Dados().codigoDoPagamento = QStringLiteral("02");
    Digitar("10");
    EXPECT_EQ(tef->enviadas, 2);
    // Checked after the second request, since that is the moment when a pending approval would be
    // confirmed.
    EXPECT_EQ(tef->confirmacoes, 0) << "the unrecorded approval is never confirmed";
    EXPECT_EQ(tef->lista->Item(0)->GetStatus(), tef::stcNaoConfirmada);
}

// An amount that records no payment (refused by the form's rules, or by the card's client)
// leaves the display on the payment's prompt and the amount due, not on the amount typed, and
// the next amount is typed on a clean line.
TEST_P(PagamentosVendaTest, ARefusedAmountPutsThePromptBackOnTheDisplay)
{
    auto tef = std::make_shared<TefAprovando>();
    // One refusal is enough, because the last case is the one that sends a card request, and it
    // sends just one.
    tef->recusas = 1;
    core::RegistrarServico(tef::kCriadorTefService, [tef](const core::IBundlePtr&) { return tef; });
    auto cartoes = std::make_shared<CartoesFalsos>();
    cartoes->taxas[1] = 2.5;
    core::RegistrarServico<payments::ICartoes>(payments::kCartoes, cartoes);
    m_caixa->config.tefHabilitado = true;
    struct Caso
    {
        const char* nome;
        Qt::Key tecla;
        const char* forma; // the form the prompt is on, when the key's own is replaced
        const char* valor;
        const char* erro;     // the refusal's box
        const char* mensagem; // or the operator box
        const char* prompt;
    };
    const Caso casos[] = {
        {"cheque above the amount due", Qt::Key_F6, nullptr, "10,02",
         "A forma de pagamento selecionada não permite troco. (Forma de pagamento: 08-CHEQUE)", nullptr,
         "Valor (CHEQUE): "},
        {"credit without a customer", Qt::Key_F5, "97", "5", nullptr,
         "Pagamento Inválido|O pagamento em Crédito só está disponível para clientes cadastrados",
         "Valor (CREDITO DO CLIENTE): "},
        {"card refused by the client", Qt::Key_F5, "02", "10", nullptr,
         "Aviso Importante|TRANSACAO NEGADA\nPagamento com cartão não aprovado. A venda continua aberta: receba de "
         "outra forma ou tente de novo.",
         "Valor (CARTAO DE CREDITO): "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Criar();
        m_erros.clear();
        m_mensagens.clear();
        Tecla(c.tecla);
        // After the key, which would otherwise overwrite the code with cash.
        if (c.forma)
            m_form->Dados().codigoDoPagamento = QString::fromLatin1(c.forma);
        Digitar(c.valor);
        if (c.erro)
            EXPECT_EQ(m_erros, QStringList{QString::fromUtf8(c.erro)});
        if (c.mensagem)
            EXPECT_EQ(m_mensagens, QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(Pagamentos(), 0);
        EXPECT_EQ(State(), TfrmVendaState::vsEmPagamento);
        // Compared untrimmed, trailing space included, so a digit left over from the refused
        // amount would fail the check.
        EXPECT_EQ(Texto("lblLinha1"), QString::fromUtf8(c.prompt));
        EXPECT_EQ(Texto("lblLinha2"), "Restante: 10,00");
        EXPECT_TRUE(m_form->Controlador().Entrada().isEmpty());
        // The next amount starts on a clean line (and, on the cheque, is recorded; the others
        // would need a customer or an acquirer this database lacks).
        QTest::keyClicks(m_form.get(), QStringLiteral("10"));
        EXPECT_EQ(Texto("lblLinha1").trimmed(), "10");
        // The cheque pays exactly the 10,00 due, so this time the rule on change has nothing to
        // refuse.
        if (!c.forma) {
            Tecla(Qt::Key_Return);
            EXPECT_EQ(Pagamentos(), 1) << m_erros.join(u'\n').toStdString();
            EXPECT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);
        }
        m_form.reset();
    }
}

// ---- the payment state on the screen: number forms and layout ----

// The words of a text that look like numbers with a separator ("1.068,49", "68.36").
QStringList NumerosComSeparador(const QString& texto)
{
    static const QRegularExpression numero(QStringLiteral("\\d+(?:[.,]\\d+)+"));
    QStringList achados;
    for (auto it = numero.globalMatch(texto); it.hasNext();)
        achados << it.next().captured();
    return achados;
}

// pt-BR: "," before the decimals, "." between thousands ("1.068,49", "2,50", "1.000").
bool FormaPtBr(const QString& numero)
{
    static const QRegularExpression decimal(QStringLiteral("^\\d{1,3}(?:\\.\\d{3})*,\\d{2,3}$"));
    static const QRegularExpression milhares(QStringLiteral("^\\d{1,3}(?:\\.\\d{3})+$"));
    return decimal.match(numero).hasMatch() || milhares.match(numero).hasMatch();
}

// Whether the label shows its whole text inside its own rectangle and inside its panel.
QString NaoCabe(const QLabel& l)
{
    const QRect area = l.contentsRect();
    const QFontMetrics fm(l.font());
    const QString texto = l.text();
    if (l.wordWrap()) {
        // The text is laid out at the label's width, so one that is too long shows as extra
        // height. Extra width is left for a single word that cannot be broken.
        const QRect preciso = fm.boundingRect(area, Qt::TextWordWrap | l.alignment(), texto);
        if (preciso.height() > area.height() || preciso.width() > area.width())
            return QStringLiteral("wrapped %1x%2 in %3x%4")
                .arg(preciso.width()).arg(preciso.height()).arg(area.width()).arg(area.height());
    } else if (fm.horizontalAdvance(texto) > area.width() || fm.height() > area.height()) {
        return QStringLiteral("%1x%2 in %3x%4")
            .arg(fm.horizontalAdvance(texto)).arg(fm.height()).arg(area.width()).arg(area.height());
    }
    const QWidget* janela = l.window();
    const QRect naJanela(l.mapTo(janela, QPoint(0, 0)), l.size());
    // Walks up through the parents but leaves out the window itself. All rectangles are mapped to
    // window coordinates, since positions relative to different parents could not be compared.
    for (const QWidget* pai = l.parentWidget(); pai && pai != janela; pai = pai->parentWidget())
        if (!QRect(pai->mapTo(janela, QPoint(0, 0)), pai->size()).contains(naJanela))
            return QStringLiteral("outside %1").arg(pai->objectName());
    return {};
}

// One sale large enough to need thousands separators, carried through a partial and a final
// payment. 9,99 plus 2,5 x 423,40 = 1.058,50 makes 1.068,49; the cheque of 500 leaves 568,49;
// 1.000 in cash brings the received amount to 1.500,00 and the change to 431,51.
TEST_P(PagamentosVendaTest, InThePaymentStateEveryNumberIsPtBrAndEveryLabelFits)
{
    Criar(9.99);
    auto item = std::make_unique<commerce::TDFItem>();
    item->SetCodigo(QStringLiteral("789456"));
    item->SetDescricao(QStringLiteral("FEIJAO CARIOCA"));
    item->SetValorUnit(423.40);
    // A fractional quantity, so lblQtde has decimals to show. lblVolumes still reads 2, for the
    // two items and not the 3,5 units.
    item->SetQuant(2.5);
    m_form->Venda().Itens().Adicionar(std::move(item));
    Tecla(Qt::Key_F6);
    Digitar("500");
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Texto("lblRestante"), "568,49") << "a partial payment";
    Tecla(Qt::Key_F5);
    Digitar("1000");
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_EQ(State(), TfrmVendaState::vsPagamentoRealizado);

    // The quantity and unit price are those of the item added last; the totals cover both items.
    const std::pair<const char*, const char*> esperados[] = {
        {"lblQtde", "2,50"},          {"lblVrUnit", "423,40"},       {"lblSubtotal", "1.068,49"},
        {"lblTotalGeral", "1.068,49"}, {"lblTotalAPagar", "1.068,49"}, {"lblRecebido", "1.500,00"},
        {"lblTituloTroco", "Troco"},  {"lblRestante", "431,51"},     {"lblTrocoPara", "0,00"},
        {"lblVolumes", "2"},          {"lblLinha2", "Troco: 431,51"}, {"lblAvisos", "Aguardando Fechamento (F9)"},
    };
    for (const auto& [nome, texto] : esperados)
        EXPECT_EQ(Texto(nome), QString::fromUtf8(texto)) << nome;

    // Every text of the screen, the receipt's lines too; the version number is not an amount.
    QStringList textos = Cupom().Linhas();
    for (const QLabel* l : m_form->findChildren<QLabel*>())
        if (l->objectName() != QStringLiteral("lblVersaoSistema"))
            textos << l->text();
    int numeros = 0;
    for (const QString& t : textos)
        for (const QString& n : NumerosComSeparador(t)) {
            ++numeros;
            EXPECT_TRUE(FormaPtBr(n)) << n.toStdString() << " in \"" << t.toStdString() << '"';
        }
    // Without a lower bound the loop would also pass on a screen that showed no numbers.
    EXPECT_GE(numeros, 12);

    // A long notice wraps inside its panel.
    const QString avisoLongo = QStringLiteral("Transação aprovada. Retire o cartão e aguarde a impressão do comprovante");
    const QSize telas[] = {{1024, 768}, {1366, 768}, {1920, 1080}};
    for (const QSize& tela : telas) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(tela.width()).arg(tela.height()).toStdString());
        for (const QString& aviso : {QStringLiteral("Aguardando Fechamento (F9)"), avisoLongo}) {
            m_form->SetTextoAvisos(aviso);
            m_form->resize(tela);
            // The new notice and size take effect through events, so the labels can be measured
            // only after these have run.
            QApplication::processEvents();
            int vistos = 0;
            for (const QLabel* l : m_form->findChildren<QLabel*>()) {
                // isVisibleTo() asks whether the label would show when the form does, which leaves
                // out those hidden on purpose. Empty labels and those named "img..." have no text
                // to measure.
                if (!l->isVisibleTo(m_form.get()) || l->text().isEmpty() || l->objectName().startsWith(u"img"))
                    continue;
                ++vistos;
                const QString falta = NaoCabe(*l);
                EXPECT_TRUE(falta.isEmpty()) << (l->objectName().isEmpty() ? l->text() : l->objectName()).toStdString()
                                             << ": " << falta.toStdString();
            }
            // Guards the loop above against passing because it skipped nearly all the labels.
            EXPECT_GE(vistos, 40);
        }
        QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
        // Saved after the inner loop, so each picture shows the long notice, the harder one to
        // fit.
        EXPECT_TRUE(m_form->grab().save(
            QStringLiteral(PDV_RENDER_DIR "/frmVenda_pagamento_%1x%2.png").arg(tela.width()).arg(tela.height())));
    }
}

// Runs each test once for every database backend that dbtest::Backends() returns, with the
// backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Bancos, PagamentosVendaTest, ::testing::ValuesIn(dbtest::Backends()),
                         dbtest::BackendName);

} // namespace
