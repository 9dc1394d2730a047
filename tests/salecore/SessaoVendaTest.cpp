// The sale session without a form: the demo sale rung up on the session's own document and
// closed through the session alone stores the same rows, walks the same flags and keeps the same
// recovery file as the closing by keys on the sale screen (FechamentoVendaTest); the session's
// recovery file reads back as the sale it wrote.
#include <QFile>
#include <gtest/gtest.h>

#include "payments/ServicosPagamento.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/CancelamentosVenda.h"
#include "salecore/ItensVenda.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "salecore/SessaoVenda.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/salecore/DialogosSemEscolha.h"
#include "tests/salecore/VendaFixture.h"
#include "tests/salecore/VisaoSemTela.h"

namespace {

// The till open at station 1 for the cancellation keys, which a session nobody watches sees closed.
salecore::ITelaCancelamentosVenda::TSituacao CaixaAberto()
{
    salecore::ITelaCancelamentosVenda::TSituacao s;
    s.caixaAberto = true;
    s.numeroCaixa = 1;
    return s;
}

// Each test builds its session with CriarSessao and reads the outcome from three places: the
// result a step returns, what m_visao recorded, and the message sink. Tests that model a restart
// drop m_sessao and create another one over the same m_caixa, so that only the recovery file and
// the database carry the sale across.
class SessaoVendaTest : public VendaFixture<CaixaVendaTeste>
{
protected:
    void SetUp() override { SetUpFechamento(QStringLiteral("TEF_HABILITADO"), QStringLiteral("'T'")); }
    void TearDown() override
    {
        // The session was built from m_caixa's configuration, products and cash movements, so it
        // has to go before the base class takes the till down.
        m_sessao.reset();
        VendaFixture<CaixaVendaTeste>::TearDown();
    }

    // The returned reference holds only until m_sessao is reset or replaced. The new session is
    // built before the assignment drops the old one, so a test that models a restart resets
    // m_sessao first; otherwise two sessions would exist for a moment over one recovery file.
    salecore::TSessaoVenda& CriarSessao(salecore::ITelaCancelamentosVenda* cancelamentos = nullptr)
    {
        // One VisaoSemTela fills three of the view slots and the others stay null. The
        // cancellation slot is null too unless the test passes its own object, which the tests
        // that cancel something do.
        m_sessao = std::make_unique<salecore::TSessaoVenda>(
            m_caixa->Configuracao(),
            salecore::TVisoesSessaoVenda{nullptr, nullptr, m_visao, m_visao, m_visao, nullptr, cancelamentos},
            m_caixa->CriarProdutos(), m_caixa->MovimentosCaixa());
        // No pause at the end of a closing, so the tests do not wait on it.
        m_sessao->Fechamento().SetPausaFinal(0);
        return *m_sessao;
    }

    // The demo sale as the screen rings it up: one "12" (42,30) paid with 50,00 cash.
    void VendaPaga(salecore::TSessaoVenda& sessao)
    {
        // ASSERT_ macros need a function that returns void. A failure here leaves only this
        // helper, and the test that called it carries on.
        const salecore::TResultadoVenda item = sessao.VenderItem(QStringLiteral("12"));
        ASSERT_TRUE(item.feito) << item.mensagem.toStdString();
        // 50,00 against 42,30 covers the sale with 7,70 to spare, so the session ends in
        // vsPagamentoRealizado, the state the closing tests start from.
        const salecore::TResultadoVenda pago = sessao.Pagar(salecore::TAcaoVenda::actDinheiro, 50);
        ASSERT_TRUE(pago.feito) << pago.mensagem.toStdString();
        // The payment's save is on disk before the file is read or the closing starts.
        sessao.AguardarGravacao();
    }

    // Declared before m_sessao so that it is destroyed after it: members go in reverse order, and
    // the session was given this view.
    VisaoSemTela m_visao;
    std::unique_ptr<salecore::TSessaoVenda> m_sessao;
};

// A TEST_P body runs only for an instantiated suite; this supplies the database backends as its
// parameter.
PDV_DB_BACKENDS(SessaoVendaTest);

// The closing by F9 on the screen's expectations, met with no form at all.
TEST_P(SessaoVendaTest, TheDemoSaleClosesFromTheSessionAloneAsItDoesThroughTheForm)
{
    salecore::TSessaoVenda& sessao = CriarSessao();
    VendaPaga(sessao);
    const QString arquivo = m_caixa->config.arquivoRecuperacao;
    // Checked before the closing, so that the file's absence afterwards shows the closing removed
    // it rather than that it was never written.
    ASSERT_TRUE(QFile::exists(arquivo));

    QList<int> flags;
    // Starts at a value no flag set here has: if the hook is not called before stage 1, the
    // comparison with 0x88 fails instead of passing by chance.
    int flagsNoArquivo = -1;
    // The hook is called twice around a stage, told apart by `depois`. The early call of stage 1
    // reads the flags from the disk, and the late calls collect the flags the session holds in
    // memory, one entry for each stage.
    core::RegistrarServico(salecore::kAposCommitFechamento, [&](int estagio, bool depois) {
        if (!depois) {
            if (estagio == 1) {
                salecore::TVendaRecuperada lida;
                salecore::LerArquivoRecuperacao(arquivo, 0, lida);
                flagsNoArquivo = lida.dados.flagsCancelamento;
            }
            return;
        }
        flags << sessao.Dados().flagsCancelamento;
    });
    // The result is not used here; the checks below look at the side effects instead. They run
    // straight after the call, so all the stages must be over by the time it returns.
    sessao.FecharVenda(0);

    EXPECT_TRUE(testutil::MensagensTeste().Textos().isEmpty()) << testutil::MensagensTeste().Textos().join(u'\n').toStdString();
    EXPECT_FALSE(m_visao.falhou);
    EXPECT_TRUE(m_visao.concluida);
    EXPECT_EQ(flagsNoArquivo, 0x88);
    // Nine entries for nine stages. From the 0x88 on disk, stage 1 adds 0x40 and gives 0xC8. Stage
    // 2 drops 0x80 and 0x40, keeps 0x08 and adds 0x2000, 0x400, 0x20, 0x10 and 0x01, giving
    // 0x2439. Stage 4 adds 0x800, stage 8 adds 0x04 and stage 9 adds 0x02; the repeated values are
    // stages that change no flag. A change in the order of the stages shows up here.
    EXPECT_EQ(flags, (QList<int>{0xC8, 0x2439, 0x2439, 0x2C39, 0x2C39, 0x2C39, 0x2C39, 0x2C3D, 0x2C3F}));
    const QStringList status = testutil::MensagensTeste().Esperas();
    // The first stage is only looked for, so other waiting texts may come before it; the ninth has
    // to be the very last one shown.
    EXPECT_TRUE(status.contains("Fechando venda... (1/9)")) << status.join(u'|').toStdString();
    EXPECT_EQ(status.last(), "Fechando venda... (9/9)");
    EXPECT_FALSE(testutil::MensagensTeste().StatusAberto());

    // The session still knows the note's id after the closing, and the stored rows are looked up
    // by it.
    ConferirVendaDemoFechada(sessao.Dados().notaId);
    EXPECT_FALSE(QFile::exists(arquivo));
    // The operation must be back to none: opFechandoCupom left behind is what makes a later
    // session take up the closing again.
    EXPECT_EQ(sessao.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
}

// What the session writes is the sale it holds: the file reads back with its item, payment and
// consumer; retiring it leaves nothing behind.
TEST_P(SessaoVendaTest, TheSessionsRecoveryFileReadsBackAsTheSaleItHolds)
{
    salecore::TSessaoVenda& sessao = CriarSessao();
    // The consumer is set before the sale is rung up and paid, because the saves write what the
    // session holds at that moment. Set afterwards, the name would be missing from the file read
    // below.
    sessao.Dados().nomeConsumidor = QStringLiteral("MARIA DA SILVA");
    sessao.Dados().cpfCnpjConsumidor = QStringLiteral("52998224725");
    VendaPaga(sessao);

    salecore::TVendaRecuperada lida;
    const auto resultado = salecore::LerArquivoRecuperacao(m_caixa->config.arquivoRecuperacao, 0, lida);
    // Fatal, like the two size checks below: without a good read there is no first item or payment
    // to index.
    ASSERT_EQ(resultado.situacao, salecore::TResultadoRecuperacao::Situacao::Lido) << resultado.erro.toStdString();
    ASSERT_EQ(lida.itens.size(), 1u);
    EXPECT_EQ(lida.itens[0].codigo, "12");
    EXPECT_DOUBLE_EQ(lida.itens[0].valorUnit, 42.30);
    ASSERT_EQ(lida.pgtos.size(), 1u);
    // Cash comes back under code 00, with the 50,00 handed over and not the 42,30 due.
    EXPECT_EQ(lida.pgtos[0].codigo, "00");
    EXPECT_DOUBLE_EQ(lida.pgtos[0].valor, 50);
    EXPECT_EQ(lida.dados.nomeConsumidor.toString(), "MARIA DA SILVA");
    EXPECT_EQ(lida.dados.cpfCnpjConsumidor.toString(), "52998224725");
    EXPECT_EQ(lida.dados.state, salecore::TfrmVendaState::vsPagamentoRealizado);

    // A new sale's data forgets the consumer; the next save writes no trace of him.
    sessao.ReiniciarDados(0);
    EXPECT_TRUE(sessao.Dados().nomeConsumidor.isEmpty());
    // `lida` was filled from the file before the reset and is separate from the session's own
    // data, so it still has the name to give back.
    sessao.RestaurarDados(lida.dados);
    EXPECT_EQ(sessao.Dados().nomeConsumidor, "MARIA DA SILVA");

    sessao.ApagarArquivoRecuperacao();
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
}

// The cashier's steps without a form: each refusal comes back with what the operator reads and
// leaves the sale as it was; the accepted ones change it.
TEST_P(SessaoVendaTest, TheSessionsStepsTellWhatTheyRefused)
{
    salecore::TSessaoVenda& sessao = CriarSessao();
    using salecore::TAcaoVenda;
    // What a step must return, and how many items and payments the sale holds after it. A refused
    // step repeats the counts of the row before, which is how the table shows that nothing was
    // added.
    struct Caso
    {
        const char* passo;
        // Building the table runs nothing; the step is carried out when the loop calls it.
        std::function<salecore::TResultadoVenda()> executar;
        bool feito;
        QString mensagem;
        int itens, pagamentos;
    };
    // The rows share one sale, so their order matters. Two of product 12 make 84,60: a cheque of
    // 100 would need change and is refused, 50 in cash leaves 34,60, and 40 more covers it with
    // 5,40 over. Only then is a further 1,00 refused as already paid.
    const Caso casos[] = {
        {"cash before any item", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 10); }, false,
         salecore::kMsgVendaNaoAberta, 0, 0},
        {"an unknown code", [&] { return sessao.VenderItem(QStringLiteral("99999")); }, false,
         QStringLiteral("PRODUTO NÃO CADASTRADO: 99999"), 0, 0},
        {"a zero quantity", [&] { return sessao.VenderItem(QStringLiteral("0*12")); }, false,
         QStringLiteral("Quantidade do produto 12 inválida. Apenas são permitidas quantidades positivas maiores que "
                        "zero."),
         0, 0},
        {"two of the product", [&] { return sessao.VenderItem(QStringLiteral("2*12")); }, true, QString(), 1, 0},
        {"a key that pays nothing", [&] { return sessao.Pagar(TAcaoVenda::actCancelarItem, 10); }, false,
         QStringLiteral("Escolha a forma e digite valor do pagamento"), 1, 0},
        {"a cheque over what is due", [&] { return sessao.Pagar(TAcaoVenda::actCheque, 100); }, false,
         QStringLiteral("A forma de pagamento selecionada não permite troco. (Forma de pagamento: 08-CHEQUE)"), 1, 0},
        {"part in cash", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 50); }, true, QString(), 1, 1},
        {"an item once paying", [&] { return sessao.VenderItem(QStringLiteral("12")); }, false,
         QStringLiteral("Não é possível adicionar novos itens. Cupom totalizado"), 1, 1},
        {"the rest in cash", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 40); }, true, QString(), 1, 2},
        {"more once paid", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 1); }, false,
         salecore::kMsgPagamentoJaRealizado, 1, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        const salecore::TResultadoVenda r = c.executar();
        EXPECT_EQ(r.feito, c.feito);
        EXPECT_EQ(r.mensagem, c.mensagem);
        EXPECT_EQ(sessao.Venda().Itens().Count(), c.itens);
        EXPECT_EQ(sessao.Venda().Pagamentos().Count(), c.pagamentos);
    }
    // "2*12" is one item with quantity 2, not two items, which is why the counts above stay at 1.
    EXPECT_DOUBLE_EQ(static_cast<double>(sessao.Venda().Itens().GetItem(0)->GetQuant()), 2);
    EXPECT_EQ(sessao.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);
}

// A restart without a form: the session resumes what its file kept by itself.
TEST_P(SessaoVendaTest, ASessionResumesItsSaleWithNoScreen)
{
    salecore::TSessaoVenda& antes = CriarSessao();
    ASSERT_TRUE(antes.VenderItem(QStringLiteral("2*12")).feito);
    ASSERT_TRUE(antes.Pagar(salecore::TAcaoVenda::actDinheiro, 50).feito);
    // The save has to be finished before the session is dropped, since the next session has only
    // the file to go by.
    antes.AguardarGravacao();
    m_sessao.reset();

    // Items and a partial payment: the same sale, waiting for the rest.
    salecore::TSessaoVenda& depois = CriarSessao();
    depois.Retomar(0);
    ASSERT_EQ(depois.Venda().Itens().Count(), 1);
    EXPECT_EQ(depois.Venda().Itens().GetItem(0)->GetCodigo(), "12");
    EXPECT_DOUBLE_EQ(static_cast<double>(depois.Venda().Itens().GetItem(0)->GetQuant()), 2);
    ASSERT_EQ(depois.Venda().Pagamentos().Count(), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(depois.Venda().Pagamentos().GetItem(0)->Valor()), 50);
    // 84,60 due and 50,00 paid leave 34,60 open, so the resumed sale must still be taking
    // payments.
    EXPECT_EQ(depois.Controlador().State(), salecore::TfrmVendaState::vsEmPagamento);
    EXPECT_EQ(depois.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    // Exactly the rest, 84,60 less 50,00. If the resumed total were any higher, or the first
    // payment had been lost, the state would stay at vsEmPagamento.
    const salecore::TResultadoVenda resto = depois.Pagar(salecore::TAcaoVenda::actDinheiro, 34.60);
    EXPECT_TRUE(resto.feito) << resto.mensagem.toStdString();
    EXPECT_EQ(depois.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);
}

// F9 written to the file and the station gone before its first stage: the next session's
// resumption closes it into one stored sale, and resuming again closes nothing more.
TEST_P(SessaoVendaTest, AClosingLeftUnderWayEndsInOneStoredSale)
{
    salecore::TSessaoVenda& antes = CriarSessao();
    VendaPaga(antes);
    // Marks the closing as begun without running a stage, and the immediate save puts that mark in
    // the file before the session is dropped.
    antes.Controlador().SetOperacao(salecore::TOperacao::opFechandoCupom);
    antes.SalvarVendaAgora();
    m_sessao.reset();
    // Nothing is stored yet, so the note found further down can only come from the resumption.
    ASSERT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});

    salecore::TSessaoVenda& depois = CriarSessao();
    depois.Retomar(0);
    // The same view served the first session, but that one never called FecharVenda, so the
    // completion recorded here belongs to Retomar.
    EXPECT_TRUE(m_visao.concluida);
    EXPECT_FALSE(m_visao.falhou);
    EXPECT_TRUE(testutil::MensagensTeste().Textos().isEmpty()) << testutil::MensagensTeste().Textos().join(u'\n').toStdString();
    ConferirVendaDemoFechada(depois.Dados().notaId);
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(depois.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    m_sessao.reset();

    // A third session, with the recovery file already gone. Were the closing repeated, the count
    // would be 2.
    CriarSessao().Retomar(0);
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"1"});
}

// The rest of a cashier's steps without a form, in the order a till meets them: each tells
// whether it did, was refused (with the refusal the keyboard shows; empty where the message sink
// told it), needs a supervisor's access code or an answer of a dialog; a step not done leaves
// the sale and the screen's state as they were.
TEST_P(SessaoVendaTest, TheCancellationsDiscountsAndPaymentsTellWhatHappened)
{
    // The limits the table below plays against: 20% off an item and 10% off the sale are over
    // them, 1,00 off 10,00 is exactly 10%, and 0,40 off the 9,00 then left is about 4,4%. They are
    // set before the session is built from this configuration.
    m_caixa->config.maiorDescUnit = 10;
    m_caixa->config.maiorDescGlobal = 5;
    salecore::TCancelamentosSemTela caixaAberto{CaixaAberto};
    salecore::TSessaoVenda& sessao = CriarSessao(&caixaAberto);
    // The cancellations ask here for the permission or the supervisor's code; without either they
    // answer PrecisaSupervisor.
    sessao.Controlador().SetAutorizador(m_caixa->Autorizador());
    auto dialogos = std::make_shared<DialogosSemEscolha>();
    // These dialogs choose nothing, which is how the card payment in the table comes back as
    // PrecisaResposta without waiting for anyone.
    core::RegistrarServico<payments::IDialogosPagamento>(payments::kDialogosPagamento, dialogos);
    const QString supervisor = m_caixa->autorizador.codigoSupervisor;
    using D = salecore::TDesfechoVenda;
    using salecore::TAcaoVenda;
    using S = salecore::TfrmVendaState;
    // Counts from 0, while CancelarItem takes the number the operator types, from 1:
    // CancelarItem(1) cancels item(0). The item is looked up on each call, so a check sees the
    // sale as it is after its step.
    auto item = [&](int i) { return sessao.Venda().Itens().GetItem(i); };
    struct Caso
    {
        const char* passo;
        std::function<salecore::TResultadoVenda()> executar;
        D desfecho;
        QString mensagem;
        // Looks into the sale after the step, for what the result alone does not show.
        std::function<bool()> conferir;
        S state;
    };
    // One sale runs through all the rows, so a row depends on those before it. The discount goes
    // to the last item, item(1). Cancelling the first item leaves 9,00, and 0,40 off makes 8,60
    // due: 5 in cash is only part of it, and 10 more covers it. A cancelled item stays in the
    // list, so the count is still 2 until F2 empties the sale. The unanswered card stores no
    // payment, yet the state is vsEmPagamento after it.
    const Caso casos[] = {
        {"a discount before any sale", [&] { return sessao.DescontoItem(false, 1); }, D::Recusado,
         salecore::kMsgVendaNaoAberta, [] { return true; }, S::vsNone},
        {"F2 before any sale", [&] { return sessao.CancelarVenda(supervisor); }, D::Recusado,
         salecore::kMsgVendaNaoAberta, [] { return true; }, S::vsNone},
        {"the first item", [&] { return sessao.VenderItem(QStringLiteral("12")); }, D::Feito, QString(),
         [&] { return sessao.Venda().Itens().Count() == 1; }, S::vsNone},
        {"the second item", [&] { return sessao.VenderItem(QStringLiteral("13")); }, D::Feito, QString(),
         [&] { return sessao.Venda().Itens().Count() == 2; }, S::vsNone},
        {"20% off the item, above the company's 10%", [&] { return sessao.DescontoItem(true, 20); }, D::Recusado,
         QString(), [&] { return item(1)->GetValorDesconto() == 0; }, S::vsNone},
        {"1,00 off the 10,00 item", [&] { return sessao.DescontoItem(false, 1); }, D::Feito, QString(),
         [&] { return std::abs(static_cast<double>(item(1)->GetValorDesconto()) - 1) < 0.001; }, S::vsAdicionandoItem},
        {"a second discount on it", [&] { return sessao.DescontoItem(false, 0.5); }, D::Recusado,
         QStringLiteral("Já foi dado um desconto unitário neste item"),
         [&] { return std::abs(static_cast<double>(item(1)->GetValorDesconto()) - 1) < 0.001; }, S::vsAdicionandoItem},
        {"F4 without the permission", [&] { return sessao.CancelarItem(1); }, D::PrecisaSupervisor, QString(),
         [&] { return !item(0)->GetCancelado(); }, S::vsAdicionandoItem},
        {"F4 with a wrong access code", [&] { return sessao.CancelarItem(1, QStringLiteral("019999")); },
         D::PrecisaSupervisor, QString(), [&] { return !item(0)->GetCancelado(); }, S::vsAdicionandoItem},
        {"F4 with the supervisor's code", [&] { return sessao.CancelarItem(1, supervisor); }, D::Feito, QString(),
         [&] { return item(0)->GetCancelado() && !item(1)->GetCancelado(); }, S::vsAdicionandoItem},
        {"F4 on an item the sale lacks", [&] { return sessao.CancelarItem(7, supervisor); }, D::Recusado, QString(),
         [&] { return !item(1)->GetCancelado(); }, S::vsAdicionandoItem},
        {"10% off the sale, above the company's 5%", [&] { return sessao.DescontoVenda(true, 10); }, D::Recusado,
         QString(), [&] { return sessao.Venda().GetValorDesconto() == 0; }, S::vsAdicionandoItem},
        {"0,40 off the sale", [&] { return sessao.DescontoVenda(false, 0.4); }, D::Feito, QString(),
         [&] { return std::abs(static_cast<double>(sessao.Venda().GetValorDesconto()) - 0.4) < 0.001; },
         S::vsAguardandoPagamento},
        {"a card the dialog was closed on", [&] { return sessao.Pagar(TAcaoVenda::actCartao, 5); }, D::PrecisaResposta,
         QString(), [&] { return sessao.Venda().Pagamentos().Count() == 0; }, S::vsEmPagamento},
        {"part in cash", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 5); }, D::Feito, QString(),
         [&] { return sessao.Venda().Pagamentos().Count() == 1; }, S::vsEmPagamento},
        {"Ctrl+F4 before the sale is paid", [&] { return sessao.CancelarPagamentos(supervisor); }, D::Recusado,
         QStringLiteral("Conclua o pagamento e tente novamente"),
         [&] { return sessao.Venda().Pagamentos().Count() == 1; }, S::vsEmPagamento},
        {"the rest in cash", [&] { return sessao.Pagar(TAcaoVenda::actDinheiro, 10); }, D::Feito, QString(),
         [&] { return sessao.Venda().Pagamentos().Count() == 2; }, S::vsPagamentoRealizado},
        {"Ctrl+F4 without the permission", [&] { return sessao.CancelarPagamentos(); }, D::PrecisaSupervisor,
         QString(), [&] { return sessao.Venda().Pagamentos().Count() == 2; }, S::vsPagamentoRealizado},
        {"Ctrl+F4 with the supervisor's code", [&] { return sessao.CancelarPagamentos(supervisor); }, D::Feito,
         QString(), [&] { return sessao.Venda().Pagamentos().Count() == 0; }, S::vsNone},
        {"Alt+F2 with a sale open", [&] { return sessao.CancelarUltimoDocumento(supervisor); }, D::Recusado,
         QStringLiteral("Há uma venda em andamento. Cancele a venda com F2."),
         [&] { return sessao.Venda().Itens().Count() == 2; }, S::vsNone},
        {"F2 without the permission", [&] { return sessao.CancelarVenda(); }, D::PrecisaSupervisor, QString(),
         [&] { return sessao.Venda().Itens().Count() == 2; }, S::vsNone},
        {"F2 with the permission, confirmed",
         [&] {
             // Granted inside the step, which runs only when the loop reaches it. Granted any
             // earlier, the row before, which expects F2 to ask for the supervisor, would find the
             // permission already there.
             m_caixa->autorizador.permissoes.insert(QStringLiteral("CANCELARVENDA"));
             return sessao.CancelarVenda();
         },
         D::Feito, QString(), [&] { return sessao.Venda().Itens().Count() == 0; }, S::vsAdicionandoItem},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        const salecore::TResultadoVenda r = c.executar();
        EXPECT_EQ(r.desfecho, c.desfecho) << r.mensagem.toStdString();
        // `feito` must agree with the outcome: true for Feito alone, false for a refusal and also
        // when a code or an answer is still needed.
        EXPECT_EQ(r.feito, c.desfecho == D::Feito);
        EXPECT_EQ(r.mensagem, c.mensagem);
        EXPECT_TRUE(c.conferir());
        EXPECT_EQ(sessao.Controlador().State(), c.state);
    }
    // The registry does not belong to the fixture, so the dialogs are taken out by hand and do not
    // reach the tests that follow.
    core::RemoverServico(payments::kDialogosPagamento);
}

// The closing and the last document's cancellation as results: the closed sale is stored, and
// Alt+F2 after it cancels that document with the supervisor's code.
TEST_P(SessaoVendaTest, TheClosedSalesDocumentIsCancelledFromTheSession)
{
    // The cancellation gives the stock back to the product's sector.
    ExecCommitted(QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                                 "NESTOQRESERV, NESTOQBLOQ, NESTOQINICIAL) values ('12', '01', 1, 10, 0, 0, 10)"));
    salecore::TCancelamentosSemTela caixaAberto{CaixaAberto};
    salecore::TSessaoVenda& sessao = CriarSessao(&caixaAberto);
    sessao.Controlador().SetAutorizador(m_caixa->Autorizador());
    VendaPaga(sessao);
    const salecore::TResultadoVenda fechada = sessao.FecharVenda(0);
    // Fatal, because without a closed sale there is no document for the cancellations below to act
    // on.
    ASSERT_TRUE(fechada.feito) << fechada.mensagem.toStdString();
    EXPECT_EQ(fechada.desfecho, salecore::TDesfechoVenda::Feito);
    // Taken before any cancellation runs, so that both queries ask about the same row whatever the
    // session's data hold later.
    const QString notaId = QString::number(sessao.Dados().notaId);

    const salecore::TResultadoVenda semCodigo = sessao.CancelarUltimoDocumento();
    EXPECT_EQ(semCodigo.desfecho, salecore::TDesfechoVenda::PrecisaSupervisor);
    // Asking for the supervisor must leave the stored note as the closing left it, with status E.
    EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS from NOTAS where ID = %1").arg(notaId)), QStringList{"E"});

    const salecore::TResultadoVenda cancelada = sessao.CancelarUltimoDocumento(m_caixa->autorizador.codigoSupervisor);
    EXPECT_EQ(cancelada.desfecho, salecore::TDesfechoVenda::Feito) << testutil::MensagensTeste().Textos().join(u'|').toStdString();
    // Checks that the status has moved on from E, without fixing which one the cancellation gives.
    EXPECT_NE(CommittedRows(QStringLiteral("select ASTATUS from NOTAS where ID = %1").arg(notaId)), QStringList{"E"});

    // Cancelled already: the second one is refused, saying so.
    const salecore::TResultadoVenda outra = sessao.CancelarUltimoDocumento(m_caixa->autorizador.codigoSupervisor);
    EXPECT_EQ(outra.desfecho, salecore::TDesfechoVenda::Recusado);
    // The word is cut before its last letter, so the check holds for either gender of the ending
    // in the message.
    EXPECT_TRUE(outra.mensagem.contains(QStringLiteral("já foi cancelad"))) << outra.mensagem.toStdString();
}

} // namespace
