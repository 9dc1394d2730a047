// An order brought into the sale screen with Ctrl+F10, on a real database (embedded, and through
// the server): the order list answers with the order, the screen checks it, sells its items,
// applies its discounts and surcharge and enters its payment. Refusals leave the order as it
// was stored and the screen without a sale.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "../commerce/CommerceFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/Format.h"
#include "data/Config.h"
#include "data/SysEventLog.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/Pedidos.h"
#include "sale/AcoesVenda.h"
#include "sale/AutorizacaoVenda.h"
#include "salecore/CarregamentoPedido.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/FrmVenda.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "tests/CapturaLog.h"
#include "tests/sale/CaixaComProdutos.h"
#include "tests/salecore/CreditosComSaldo.h"
#include "tests/sale/MensagensTelaVenda.h"

// QString lives in the global namespace, and GoogleTest finds PrintTo by argument-dependent
// lookup, so this overload must stay outside the anonymous namespace. With it a failed comparison
// prints the text itself.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using sale::TfrmVenda;

// Fixture for driving the real screen. A test commits its rows with Pedido, Item and Cheque,
// builds the screen with Criar, sends the key with AbrirPedido, then compares three things: the
// sale in memory, the messages gathered in m_erros and the status committed in PEDIDOS. The rows
// have to be there before the key is sent, because the load happens inside that key press.
class CarregamentoPedidoTest : public CommerceFixture
{
public:
    // The cases of the tables below reach the fixture.
    using CommerceFixture::ExecCommitted;

protected:
    // The base fixture comes first because everything below needs its database. Rows go in before
    // the configuration is reloaded, and services are registered before a test can build a screen
    // that looks them up.
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        // Both PERMITE flags start as 'T'; with both at 'F' the key does nothing, as
        // CtrlF10GuardsRefuseOrDoNothing shows.
        AbrirEmpresa(QStringLiteral("LVENDERSEMESTOQUE, PERMITE_FZ_PRE_VENDAS, PERMITE_FZ_DAV"),
                     QStringLiteral("'T', 'T', 'T'"));
        m_log = InstalarCapturaLog();
        // TABPARAM points at tax table 1, which holds only 22030000; the NCM test relies on that
        // to make another code count as missing. Payment form '77' is deliberately absent, and the
        // TIPO_DOC 'P' of form '03' reappears as the kind of each cheque row.
        ExecCommittedAll({
            "insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS) values ('22030000', '01', '01')",
            "insert into TABELA_IBPTAX (ID, CODIGO, DT_VIGENCIA_INI, DT_VIGENCIA_FIN) values (1, 'IBPT1', '2020-01-01', '2099-12-31')",
            "insert into TABELA_IBPTAX_ITEMS (ID, TABELA_ID, CODIGO) values (1, 1, '22030000')",
            "update TABPARAM set TABELA_IBPT_ID = 1",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, TIPO_DOC) values ('03', 'A PRAZO', 1, 'P')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('82', 'DELIVERY', 5)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('97', 'CREDITO', 5)",
            "insert into BANCOS (ACODBANCO, ADESCRICAO) values ('001', 'BANCO DO BRASIL')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ATIPO, ACPF) values (7, '01', 'MARIA DAS DORES', "
            "'F', '12345678909')",
        });
        // TABPARAM was changed by plain SQL, so the configuration is read again. The tests below
        // do the same after each change of their own to that table.
        data::Config().Recarregar();
        Produto(1, "12", "CERVEJA LATA", "'1'", "'22030000'");
        Produto(2, "13", "CHOPP LITRO", "'1'", "'22030000'");
        Produto(3, "14", "VINHO", "'1'", "'22030000'");
        // Type '2' is what makes the load treat this product as a service and leave it out of the
        // sale.
        Produto(4, "90", "INSTALACAO", "'2'", "null");
        // One object is handed out for every request, so a test can change its balance after the
        // service is registered and the screen still sees the new value.
        m_creditos = std::make_shared<CreditosComSaldo>();
        core::RegistrarServico(payments::kCriadorCreditos,
                               [this](platform::TIBDatabase*, platform::TIBTransaction*) -> payments::ICreditosPtr {
                                   return m_creditos;
                               });
        // Stands in for the order list dialog. Only a positive id counts as a choice: 0 and -1
        // both answer false, as if the operator had closed the list.
        core::RegistrarServico(sale::kDlgListaPedidos, [this](int& pedidoId, int modo) {
            ++m_listas;
            m_modoLista = modo;
            pedidoId = m_pedidoEscolhido;
            return m_pedidoEscolhido > 0;
        });
        // A register that lets a sale start: open, not blocked and dated today. Yesterday's date
        // would be refused with kMsgDataCaixaDifere.
        m_caixa = std::make_shared<CaixaComProdutos>();
        m_caixa->situacao.caixaAberto = true;
        m_caixa->situacao.dataMovimento = QDateTime::currentDateTime();
        m_caixa->situacao.permiteDigitarItem = true;
        m_caixa->situacao.modoOperacao = 3;
        m_caixa->config.usarCodBarras = false;
    }

    // The screen goes first, while the services and the database it uses still exist; the base
    // fixture closes last. The services must be removed because their lambdas capture this
    // fixture, or locals of a test body, and would outlive them. The order list may already be
    // gone here, since one guard case removes it.
    void TearDown() override
    {
        m_form.reset();
        core::RemoverServico(sale::kDlgListaPedidos);
        core::RemoverServico(sale::kAutorizacaoVenda);
        core::RemoverServico(payments::kCriadorCreditos);
        data::FreeSysEventLogger();
        RemoverCapturaLog(m_log);
        CommerceFixture::TearDown();
    }

    // `tipo` and `ncm` are pasted as SQL, so they bring their own quotes; that lets a caller pass
    // null without quotes. `codigo` and `descricao` are quoted here.
    void Produto(int id, const char* codigo, const char* descricao, const char* tipo, const char* ncm)
    {
        // Every product is priced at 10, so a line's value is ten times its quantity wherever the
        // order item also uses 10.
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, "
                                     "CLASS_FISCAL, ASITUACAOTRIB, NPRECOVENDA) values (%1, '%2', '01', '%3', %4, %5, "
                                     "'000', 10)")
                          .arg(id)
                          .arg(QLatin1String(codigo), QLatin1String(descricao), QLatin1String(tipo),
                               QLatin1String(ncm)));
    }

    // An order in status "A"; `extra` sets more columns.
    void Pedido(int id, int numero, const char* forma, double valor, const QString& extra = QString())
    {
        // Four fixed decimals keep the value out of exponent notation: 300 is written as 300.0000.
        ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, FORMAPGTO, "
                                     "VALORPEDIDO, NOMECLIENTE) values (%1, '01', 'V', %2, 'A', '%3', %4, "
                                     "'CONSUMIDOR')")
                          .arg(id)
                          .arg(numero)
                          .arg(QLatin1String(forma))
                          .arg(valor, 0, 'f', 4));
        // `extra` is a raw list of assignments. It must hold no %n marker of its own, because the
        // next arg() would put the order id there instead of in the where clause.
        if (!extra.isEmpty())
            ExecCommitted(QStringLiteral("update PEDIDOS set %1 where ID = %2").arg(extra).arg(id));
    }

    // An item in status "E" by default. "C" arrives on the screen as a cancelled item, and "F"
    // makes the load ask about pending goods checks.
    void Item(int pedido, int item, const char* produto, double qtde, double unit, double desconto = 0,
              const char* status = "E", const QString& extra = QString())
    {
        // PRODUTO_ID receives the product's code, not PRODUTOS.ID: "12" refers to the product
        // whose ID is 1. %2 appears twice, so item 3 is described as 'SERVICO 3', the text the log
        // check looks for.
        ExecCommitted(QStringLiteral("insert into ITEMSPEDIDO (PEDIDO_ID, ITEM_ID, ACODEMPRESA, PRODUTO_ID, QTDE, "
                                     "VALORUNIT, VR_DESCONTO, STATUS, DESCR_SERVICO) values (%1, %2, '01', '%3', %4, "
                                     "%5, %6, '%7', 'SERVICO %2')")
                          .arg(pedido)
                          .arg(item)
                          .arg(QLatin1String(produto))
                          .arg(qtde)
                          .arg(unit)
                          .arg(desconto)
                          .arg(QLatin1String(status)));
        if (!extra.isEmpty())
            ExecCommitted(QStringLiteral("update ITEMSPEDIDO set %1 where PEDIDO_ID = %2 and ITEM_ID = %3")
                              .arg(extra)
                              .arg(pedido)
                              .arg(item));
    }

    // One instalment of the order, with an ISO date. Insertion order is kept free of meaning so
    // that a test can store the dates out of sequence.
    void Cheque(int pedido, const char* data, double valor)
    {
        ExecCommitted(QStringLiteral("insert into PEDIDOS_CHEQUES (PEDIDO_ID, DATA, VALOR, ACODEMPRESA) values (%1, "
                                     "'%2', %3, '01')")
                          .arg(pedido)
                          .arg(QLatin1String(data))
                          .arg(valor));
    }

    // Builds the screen as the program would show it and brings it to the point where it takes
    // keys. Anything read from m_caixa->config, such as the recovery file path, is set by the
    // tests before this call.
    TfrmVenda& Criar()
    {
        // make_unique finishes the new screen before the assignment destroys the old one, so loops
        // reset m_form at the end of each case to avoid two live screens.
        m_form = std::make_unique<TfrmVenda>(m_caixa);
        // The unique_ptr owns the form; if Qt also deleted it on close, it would be destroyed
        // twice.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->show();
        m_form->resize(1024, 768);
        QApplication::processEvents();
        m_form->InicializarPdv();
        return *m_form;
    }

    // Ctrl+F10 with the order list answering `pedidoId`.
    void AbrirPedido(int pedidoId)
    {
        // Must be set before the key is sent: keyClick delivers the event at once and the list
        // service reads this value during that call.
        m_pedidoEscolhido = pedidoId;
        QTest::keyClick(m_form.get(), Qt::Key_F10, Qt::ControlModifier);
        QApplication::processEvents();
    }

    // Reads committed data, so a status the screen has changed but not committed does not show. An
    // unknown id gives an empty string.
    QString StatusGravado(int pedidoId) const
    {
        const QStringList linhas = CommittedRows(QStringLiteral("select STATUS from PEDIDOS where ID = %1").arg(pedidoId));
        return linhas.value(0);
    }

    // Valid only between Criar and the reset of m_form, since it dereferences the form.
    commerce::TzvVenda& Venda() { return m_form->Venda(); }

    // "code:value" of each payment.
    QStringList Pagamentos()
    {
        // The code is printed as a number, so form "00" shows as "0" and "03" as "3": a cash
        // payment of 70 reads "0:70.00".
        QStringList r;
        const commerce::TItemsPgto& p = Venda().Pagamentos();
        for (int i = 0; i < p.Count(); ++i)
            r << QStringLiteral("%1:%2").arg(p.GetItem(i)->Codigo()).arg(static_cast<double>(p.GetItem(i)->Valor()), 0,
                                                                          'f', 2);
        return r;
    }

    // "code x quantity" of each item, with "-d<discount>" and "C" when cancelled.
    QStringList Itens()
    {
        // Two units of product 12 with 1.50 off read "12x2-d1.50"; a cancelled unit of 13 reads
        // "13x1C". Whole quantities carry no decimals.
        QStringList r;
        const commerce::TDFItems& itens = Venda().Itens();
        for (int i = 0; i < itens.Count(); ++i) {
            const commerce::TDFItem* item = itens.GetItem(i);
            QString t = QStringLiteral("%1x%2").arg(item->GetCodigo()).arg(static_cast<double>(item->GetQuant()));
            if (item->GetValorDesconto() > 0)
                t += QStringLiteral("-d%1").arg(static_cast<double>(item->GetValorDesconto()), 0, 'f', 2);
            if (item->GetCancelado())
                t += QStringLiteral("C");
            r << t;
        }
        return r;
    }

    // The sale is gone from the screen and the order is not linked to it.
    void EsperarTelaSemVenda()
    {
        // Looks only at the screen's memory. Callers check the stored status separately, because a
        // cleared screen says nothing about whether the order was put back.
        EXPECT_EQ(Venda().Itens().Count(), 0);
        EXPECT_FALSE(Venda().Estado() & commerce::TzvDocFiscal::EstadoAberto);
        EXPECT_FALSE(m_form->Dados().PedidoCarregado());
        EXPECT_EQ(Venda().Pagamentos().Count(), 0);
    }

public:
    // These are public because the guard cases change them through a CarregamentoPedidoTest
    // reference; a test class derived from the fixture may not reach protected members through a
    // reference to its base.
    std::shared_ptr<CapturaLog> m_log;
    std::shared_ptr<CaixaComProdutos> m_caixa;
    std::shared_ptr<CreditosComSaldo> m_creditos;
    std::unique_ptr<TfrmVenda> m_form;
    QStringList m_erros;
    QStringList m_mensagens;
    // Must be declared after the two lists it is built from, as members are initialised in
    // declaration order. The screen's messages pile up in those lists, which is why loops clear
    // m_erros for each case.
    TMensagensTelaVenda m_saidaTela{m_erros, m_mensagens};
    // What the order list answers; 0 means nothing was chosen.
    int m_pedidoEscolhido = 0;
    int m_listas = 0;
    int m_modoLista = 0;
};

// TEST_P bodies run only for the parameters of an instantiation; this line supplies the database
// backends, so each test below runs once per backend.
PDV_DB_BACKENDS(CarregamentoPedidoTest);

// Each order is worth 300 and has one valid item, so nothing but its payment data can stop the
// load.
TEST_P(CarregamentoPedidoTest, ImplausiblePaymentIsRefusedBeforeAnythingChanges)
{
    struct Caso
    {
        const char* forma;
        double entrada;
        std::vector<double> cheques;
        QString erro;
    };
    // The second case adds up to 299.998, which is 0.002 short and beyond the thousandth that the
    // next test shows being accepted. In the third, one instalment of 300 matches the order
    // exactly, leaving the unregistered form as the only reason to refuse.
    const std::vector<Caso> casos{
        // 300,00 whose instalments add up to 200,00.
        {"03", 0, {100, 100}, salecore::kMsgParcelasPedido},
        // Down payment and instalments two thousandths short.
        {"03", 99.998, {100, 100}, salecore::kMsgParcelasPedido},
        {"77", 0, {300}, core::Format(salecore::kMsgFormaPedidoNaoLocalizada, QStringLiteral("77"))},
    };
    int id = 50;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.erro.toStdString() + " " + c.forma);
        // A fresh id for each case, also used as the order number, keeps the rows of earlier cases
        // from interfering.
        ++id;
        Pedido(id, id, c.forma, 300, QStringLiteral("NVALOR_ENT = %1").arg(c.entrada));
        Item(id, 1, "12", 30, 10);
        for (double v : c.cheques)
            Cheque(id, "2030-01-10", v);
        Criar();
        m_erros.clear();
        AbrirPedido(id);
        // Comparing the whole list also proves that the refusal is reported once and not followed
        // by a second message.
        EXPECT_EQ(m_erros, QStringList{c.erro});
        EsperarTelaSemVenda();
        EXPECT_EQ(StatusGravado(id), "A");
        // The change amount and the instalment rows are filled from the order too, so both must
        // still be empty after a refusal.
        EXPECT_EQ(m_form->Dados().vrTrocoPara, 0);
        EXPECT_EQ(m_form->Cheques().RecordCount(), 0);
        m_form.reset();
    }
}

TEST_P(CarregamentoPedidoTest, OrderWithinTheToleranceLoadsAndIsMarkedBeingWrittenOff)
{
    // 99,9995 + 200,00 is 300,00 within a thousandth.
    Pedido(60, 60, "03", 300, QStringLiteral("NVALOR_ENT = 99.9995, ACODBANCO = '001'"));
    Item(60, 1, "12", 30, 10);
    Cheque(60, "2030-01-10", 100);
    Cheque(60, "2030-02-10", 100);
    Criar();
    AbrirPedido(60);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Itens(), QStringList{QStringLiteral("12x30")});
    EXPECT_EQ(m_form->Dados().pedidoId.toInt(), 60);
    EXPECT_EQ(m_form->Dados().formaPgtoPedido, "03");
    // The status moves from "A" to "X" in committed data during the load itself, so other
    // connections see it too.
    EXPECT_EQ(StatusGravado(60), "X");
    EXPECT_EQ(m_listas, 1);
    EXPECT_EQ(m_modoLista, sale::kModoListaPedidosVenda);
    // The label joins the form's code with its DESCRICAO from FORMAS_PGTO.
    EXPECT_EQ(m_form->findChild<QLabel*>(QStringLiteral("lblFormaPgtoPedido"))->text(), "03-A PRAZO");
}

TEST_P(CarregamentoPedidoTest, CashOrderOffersTheCustomersCreditFirst)
{
    struct Caso
    {
        double saldo;
        bool aceita;
        bool pergunta;
        // Payments right after the load, then after Enter pays what is left. With a credit of 30
        // accepted on an order of 100, form 97 takes 30 and cash the remaining 70.
        QStringList pagamentosAntes;
        QStringList pagamentosDepois;
    };
    // The cases without a question still carry a "yes" answer: if the offer were made by mistake
    // it would be accepted and show up as a payment in form 97. The last balance is above zero but
    // too small to be offered.
    const std::vector<Caso> casos{
        {30, true, true, {"97:30.00"}, {"97:30.00", "0:70.00"}},
        {30, false, true, {}, {"0:100.00"}},
        // A debt is no credit: nothing is offered.
        {-5, true, false, {}, {"0:100.00"}},
        {0.00005, true, false, {}, {"0:100.00"}},
    };
    int id = 70;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.saldo);
        ++id;
        m_creditos->saldo = c.saldo;
        Pedido(id, id, "00", 100, QStringLiteral("CLIENTE_ID = 7"));
        Item(id, 1, "12", 10, 10);
        Criar();
        testutil::TMensagensOperadorTeste& mensagens = testutil::MensagensTeste();
        mensagens.Limpar();
        // The answer is queued before the key is sent, because the question is asked and answered
        // inside AbrirPedido.
        mensagens.respostas = {c.aceita};
        AbrirPedido(id);
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        // The standard Sim/Não box, Sim the default button.
        QStringList perguntas;
        // Other messages may be recorded as well; only the questions are compared.
        for (const testutil::TMensagemOperador& m : mensagens.Mensagens()) {
            if (!m.pergunta)
                continue;
            EXPECT_EQ(m.tipo, core::TTipoMensagem::Pergunta);
            EXPECT_EQ(m.forma, core::TFormaMensagem::Caixa);
            EXPECT_FALSE(m.naoPadrao);
            perguntas << m.titulo + u'|' + m.texto;
        }
        EXPECT_EQ(perguntas, c.pergunta ? QStringList{QStringLiteral("Venda|") +
                                                      core::Format(salecore::kMsgCreditoCliente, c.saldo)}
                                        : QStringList{});
        // Checked before Enter, so a load that paid the cash part by itself would fail here.
        EXPECT_EQ(Pagamentos(), c.pagamentosAntes);
        // The cash prompt waits for the rest: Enter pays it.
        EXPECT_EQ(m_form->Controlador().State(), salecore::TfrmVendaState::vsEmPagamento);
        EXPECT_EQ(m_form->Dados().codigoDoPagamento, "00");
        QTest::keyClick(m_form.get(), Qt::Key_Return);
        EXPECT_EQ(Pagamentos(), c.pagamentosDepois);
        m_form.reset();
    }
}

TEST_P(CarregamentoPedidoTest, DeliveryOrderPaysTheChangeForAmount)
{
    struct Caso
    {
        double trocoPara;
        QString pagamento;
    };
    int id = 80;
    // The order is worth 12 x 10 = 120. With change asked for 150 the payment is entered as 150;
    // with 0 there is no such amount and the order's own 120 is used.
    for (const Caso& c : {Caso{150, "82:150.00"}, Caso{0, "82:120.00"}}) {
        SCOPED_TRACE(c.trocoPara);
        ++id;
        Pedido(id, id, "82", 120, QStringLiteral("TIPO_ENTREGA = 'E', VR_TROCO_PARA = %1").arg(c.trocoPara));
        Item(id, 1, "13", 12, 10);
        Criar();
        AbrirPedido(id);
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        EXPECT_EQ(Pagamentos(), QStringList{c.pagamento});
        EXPECT_TRUE(m_form->Dados().delivery);
        // No key follows the load: a delivery order is already fully paid when AbrirPedido
        // returns, unlike the cash order, which waits for Enter.
        EXPECT_TRUE(Venda().Estado() & commerce::TzvDocFiscal::EstadoPago);
        m_form.reset();
    }
}

// The two instalments become a single payment of 80 + 120 = 200 in the sale, while the cheque
// dataset keeps one row for each.
TEST_P(CarregamentoPedidoTest, TermOrderEntersItsInstalmentsAndCheques)
{
    // The id (90) and the number (123) differ on purpose, so the document names below show which
    // of the two is used.
    Pedido(90, 123, "03", 200, QStringLiteral("ACODBANCO = '001'"));
    Item(90, 1, "12", 20, 10);
    // Stored out of date order: the letters follow the dates.
    Cheque(90, "2030-02-10", 120);
    Cheque(90, "2030-01-10", 80);
    QTemporaryDir pasta;
    // Set before Criar so that the screen writes its recovery file into the temporary folder.
    m_caixa->config.arquivoRecuperacao = pasta.filePath(QStringLiteral("venda_bck.dat"));
    Criar();
    AbrirPedido(90);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Pagamentos(), QStringList{QStringLiteral("3:200.00")});
    platform::TDataSet& cheques = m_form->Cheques();
    QStringList linhas;
    for (cheques.First(); !cheques.Eof(); cheques.Next()) {
        QStringList campos;
        // Read as text, because leading zeros matter in the bank and cheque numbers.
        for (const char* campo : {"documento", "tipo", "banco", "agencia", "cheque_no", "conta_no"})
            campos << cheques.FieldByName(QString::fromLatin1(campo)).AsString();
        campos << cheques.FieldByName(QStringLiteral("data")).AsDateTime().toQDateTime().date().toString(Qt::ISODate);
        campos << QString::number(cheques.FieldByName(QStringLiteral("valor")).AsFloat());
        linhas << campos.join(u'|');
    }
    // The document is "DAV", the order number padded to ten digits and a letter by date: 123 gives
    // DAV0000000123/A for January and /B for February. The cheque numbers count up in the same
    // order, and the bank comes from the order's ACODBANCO.
    EXPECT_EQ(linhas, (QStringList{"DAV0000000123/A|P|001|001|000001|001|2030-01-10|80",
                                   "DAV0000000123/B|P|001|001|000002|001|2030-02-10|120"}));
    // The rows must be settled in the dataset, with no change still waiting to be applied.
    EXPECT_FALSE(cheques.UpdatesPending());
    // A restart finds the order's instalment total and kind in the recovery file.
    m_form->Sessao().AguardarGravacao();
    // Opened only after AguardarGravacao has returned; reading sooner could find the file absent
    // or incomplete.
    QFile gravado(m_caixa->config.arquivoRecuperacao);
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    const salecore::TVendaRecuperada lida = salecore::InterpretarRecuperacao(gravado.readAll(), 0);
    // The recovered total is the sum of the instalments, 80 + 120.
    EXPECT_EQ(lida.dados.sumVrParcelado, 200);
    EXPECT_EQ(lida.dados.tipoPedido.toString(), "V");
    EXPECT_EQ(lida.dados.pedidoId.toInt(), 90);
}

TEST_P(CarregamentoPedidoTest, ItemsAreSoldWithTheirDataServicesAndMissingProductsSkipped)
{
    // The stored value of 64 differs from the 60 that the sold items come to, and the order still
    // loads.
    Pedido(100, 100, "00", 64);
    Item(100, 1, "12", 2, 10, 0, "E", QStringLiteral("MECANICO_ID = 4"));
    // A product this store's register does not have (another company's), with a discount no
    // other item may take.
    ExecCommittedAll({"insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'LOJA DOIS')",
                      "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, CLASS_FISCAL, "
                      "ASITUACAOTRIB, NPRECOVENDA) values (9, '99', '02', 'DA OUTRA LOJA', '1', '22030000', '000', 10)"});
    // Item writes company '01', so the row is moved to '02' here, where product 99 is registered.
    Item(100, 2, "99", 1, 10, 5, "E", QStringLiteral("ACODEMPRESA = '02'"));
    Item(100, 3, "90", 1, 50);
    Item(100, 4, "13", 1, 10);
    Item(100, 5, "14", 3, 10);
    Criar();
    AbrirPedido(100);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // Items 2 and 3 are skipped without stopping the load, and the discount of 5 from the skipped
    // item 2 does not slide onto product 13.
    EXPECT_EQ(Itens(), (QStringList{"12x2", "13x1", "14x3"}));
    const commerce::TDFItems& itens = Venda().Itens();
    QStringList dados;
    for (int i = 0; i < itens.Count(); ++i) {
        // Each sold item carries its origin as bundle text. Item_Pedido_ID must keep the order's
        // ITEM_ID and not the position on screen: the three sold items give 1, 4 and 5. A missing
        // key reads as -1, as with the mechanic of the last two.
        const core::IBundlePtr b = core::TBundle::Create();
        b->SetText(itens.GetItem(i)->GetDadosItem());
        dados << QStringLiteral("%1/%2").arg(b->GetIntegerDef(QStringLiteral("Item_Pedido_ID"), -1))
                     .arg(b->GetIntegerDef(QStringLiteral("Mecanico_ID"), -1));
    }
    EXPECT_EQ(dados, (QStringList{"1/4", "4/-1", "5/-1"}));
    // Skipped items raise no message to the operator; the log is the one place checked here where
    // they leave a trace.
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, QStringLiteral("Produto não cadastrado: 99")));
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, QStringLiteral("Faturando pedido: Não é possível carregar serviço no caixa. 90-SERVICO 3 ")));
    // 2 x 10 + 1 x 10 + 3 x 10, with the service's 50 and the missing product left out.
    EXPECT_EQ(static_cast<double>(Venda().GetTotal()), 60.0);
    EXPECT_EQ(StatusGravado(100), "X");
}

TEST_P(CarregamentoPedidoTest, DiscountsCancellationAndSurchargeFollowTheOrder)
{
    // Freight and IPI have no total of their own in the sale: they join the surcharge, 1 + 3 + 0.5
    // = 4.5.
    Pedido(110, 110, "00", 100,
           QStringLiteral("NVALORDESC = 2, NVALORACRES = 1, VR_FRETE = 3, NVALORIPI = 0.5"));
    Item(110, 1, "12", 2, 10, 1.5);
    // A cancelled item is still entered and shown as cancelled, but adds nothing to the total.
    Item(110, 2, "13", 1, 10, 0, "C");
    Item(110, 3, "14", 1, 10);
    Criar();
    AbrirPedido(110);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Itens(), (QStringList{"12x2-d1.50", "13x1C", "14x1"}));
    // Only the order's own discount; the 1.50 given on item 1 stays with that item.
    EXPECT_NEAR(static_cast<double>(Venda().GetValorDesconto()), 2, 1e-9);
    EXPECT_NEAR(static_cast<double>(Venda().GetValorAcrescimo()), 4.5, 1e-9);
    // 20 - 1,50 + 10 - 2 + 4,50.
    EXPECT_NEAR(static_cast<double>(Venda().GetTotal()), 31, 1e-9);
}

TEST_P(CarregamentoPedidoTest, FailedLoadClearsTheSaleAndLeavesTheOrderAsItWas)
{
    // The first item is good and the second is not, so the failure comes with the sale already
    // open and partly filled. That is the hard case for putting everything back.
    Pedido(120, 120, "00", 100);
    Item(120, 1, "12", 1, 10);
    // As much discount as the item is worth: refused by the items unit.
    Item(120, 2, "13", 1, 10, 10);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));
    m_caixa->config.arquivoRecuperacao = arquivo;
    Criar();
    AbrirPedido(120);
    // One message for the whole load, not one for each item.
    ASSERT_EQ(m_erros.size(), 1);
    EsperarTelaSemVenda();
    // The first item had been written to the recovery file: a restart must not bring it back.
    m_form->Sessao().AguardarGravacao();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(StatusGravado(120), "A");
    // The screen's own transaction sees the status back too.
    records::TPedidos pedidos;
    // ASSERT, because reading the status of an order that was not found would mean nothing.
    ASSERT_TRUE(pedidos.Localizar(core::Variant(120)));
    EXPECT_EQ(pedidos.GetStatus(), "A");
    // A new order loads on the cleared screen.
    Pedido(121, 121, "00", 10);
    Item(121, 1, "14", 1, 10);
    m_erros.clear();
    AbrirPedido(121);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Itens(), QStringList{QStringLiteral("14x1")});
    m_form->Sessao().AguardarGravacao();
    QFile gravado(arquivo);
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    const salecore::TVendaRecuperada lida = salecore::InterpretarRecuperacao(gravado.readAll(), 0);
    EXPECT_EQ(lida.dados.pedidoId.toInt(), 121);
    // A single item, so nothing of order 120 was left in the session that writes the file.
    EXPECT_EQ(lida.itens.size(), 1u);
}

// Order 130 could be loaded without trouble, so each case fails only through the one condition it
// sets.
TEST_P(CarregamentoPedidoTest, CtrlF10GuardsRefuseOrDoNothing)
{
    Pedido(130, 130, "00", 10);
    Item(130, 1, "12", 1, 10);
    struct Caso
    {
        const char* nome;
        // Runs after the screen is built, so the guards have to look at the register's state when
        // the key is pressed and not when the screen was created.
        std::function<void(CarregamentoPedidoTest&)> preparar;
        QString erro; // empty: silent
        bool abreLista;
    };
    const std::vector<Caso> casos{
        {"bloqueado", [](CarregamentoPedidoTest& t) { t.m_caixa->situacao.bloqueado = true; },
         sale::kMsgCaixaBloqueadoNovasVendas, false},
        {"bloqueado por usuario",
         [](CarregamentoPedidoTest& t) {
             t.m_caixa->situacao.bloqueadoPorUsuario = true;
             t.m_caixa->situacao.nomeUsuarioBloqueio = QStringLiteral("JOAO");
         },
         core::Format(sale::kMsgCaixaBloqueadoUsuarioNovasVendas, QStringLiteral("JOAO")), false},
        {"sessao vencida", [](CarregamentoPedidoTest& t) { t.m_caixa->situacao.sessaoVencida = true; }, QString(),
         false},
        {"data do caixa",
         [](CarregamentoPedidoTest& t) { t.m_caixa->situacao.dataMovimento = QDateTime::currentDateTime().addDays(-1); },
         sale::kMsgDataCaixaDifere, false},
        {"empresa nao permite",
         [](CarregamentoPedidoTest& t) {
             t.ExecCommitted(QStringLiteral("update TABPARAM set PERMITE_FZ_PRE_VENDAS = 'F', PERMITE_FZ_DAV = 'F'"));
             data::Config().Recarregar();
         },
         QString(), false},
        {"lista sem escolha", [](CarregamentoPedidoTest& t) { t.m_pedidoEscolhido = -1; }, QString(), true},
        {"lista indisponivel", [](CarregamentoPedidoTest&) { core::RemoverServico(sale::kDlgListaPedidos); },
         sale::kMsgListaPedidosIndisponivel, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starting from an empty state drops the block or expired session that the previous case
        // set; the fields after it allow a sale again.
        m_caixa->situacao = {};
        m_caixa->situacao.caixaAberto = true;
        m_caixa->situacao.dataMovimento = QDateTime::currentDateTime();
        m_caixa->situacao.permiteDigitarItem = true;
        // Undoes the case that turned both permissions off.
        ExecCommitted(QStringLiteral("update TABPARAM set PERMITE_FZ_PRE_VENDAS = 'T', PERMITE_FZ_DAV = 'T'"));
        data::Config().Recarregar();
        // Registered anew for each case, because one of them removes the service altogether.
        core::RegistrarServico(sale::kDlgListaPedidos, [this](int& pedidoId, int) {
            ++m_listas;
            pedidoId = m_pedidoEscolhido;
            return m_pedidoEscolhido > 0;
        });
        Criar();
        m_erros.clear();
        m_listas = 0;
        m_pedidoEscolhido = 130;
        c.preparar(*this);
        // The key is sent directly: AbrirPedido would overwrite m_pedidoEscolhido and cancel the
        // -1 set by the case without a choice.
        QTest::keyClick(m_form.get(), Qt::Key_F10, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(m_erros, c.erro.isEmpty() ? QStringList{} : QStringList{c.erro});
        // Separates the silent cases: with an expired session the list must not open at all, while
        // an empty choice means it opened once.
        EXPECT_EQ(m_listas, c.abreLista ? 1 : 0);
        EsperarTelaSemVenda();
        EXPECT_EQ(StatusGravado(130), "A");
        m_form.reset();
    }
}

// Who is asked depends on the permission. A user who has it confirms in a question box; one who
// lacks it goes through the authorisation service. Never both, which the two lists below verify.
TEST_P(CarregamentoPedidoTest, PendingGoodsChecksNeedThePermissionOrAnAuthorisation)
{
    Pedido(140, 140, "00", 20);
    Item(140, 1, "12", 1, 10);
    Item(140, 2, "13", 1, 10, 0, "F");
    struct Caso
    {
        const char* nome;
        bool permissao;
        bool resposta; // the question's answer or the authorisation
        QString erro;
        bool carrega;
        QString evento;
    };
    const std::vector<Caso> casos{
        {"com permissao, sim", true, true, QString(), true,
         "Usuário com autorização para baixar pedido no caixa NFC-e sem conferência de entrada por 005-ANA"},
        {"com permissao, nao", true, false, QString(), false, QString()},
        {"autorizado", false, true, QString(), true,
         "Autorizado baixa de pedido no caixa NFC-e sem conferência de entrada por 009-CHEFE"},
        {"negado", false, false, sale::kMsgAcessoNegado, false, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A case that loads leaves the order at "X", so it is put back to "A" before the next one.
        ExecCommitted(QStringLiteral("update PEDIDOS set STATUS = 'A' where ID = 140"));
        // Keeps events of earlier cases out of the comparison at the end of the loop.
        ExecCommitted(QStringLiteral("delete from LOG_SYS"));
        Criar();
        m_erros.clear();
        QStringList perguntas, autorizacoes;
        sale::TServicosAcoesVenda& s = m_form->Acoes().Servicos();
        // The code and name filled in here end up in the event text, with the code padded to three
        // digits: 5 and ANA give "005-ANA".
        s.usuarioTemPermissao = [&](const QString& permissao, int& codigo, QString& nome) {
            EXPECT_EQ(permissao, "BX_CFE_SEM_CONF");
            codigo = 5;
            nome = QStringLiteral("ANA");
            return c.permissao;
        };
        testutil::MensagensTeste().responder = [&](const testutil::TMensagemOperador& m) {
            EXPECT_EQ(m.tipo, core::TTipoMensagem::Pergunta);
            EXPECT_EQ(m.forma, core::TFormaMensagem::Caixa);
            perguntas << m.titulo + u'|' + m.texto;
            return c.resposta;
        };
        // Captures locals of this iteration by reference, so the registration is replaced on each
        // pass and removed in TearDown.
        core::RegistrarServico(sale::kAutorizacaoVenda,
                               [&](const QString& permissao, int& codigo, const QString& texto, QString& nome) {
                                   autorizacoes << permissao + u'|' + texto;
                                   codigo = 9;
                                   nome = QStringLiteral("CHEFE");
                                   return c.resposta;
                               });
        AbrirPedido(140);
        // Answering "no" to one's own question is silent; only a denied authorisation shows a
        // message.
        EXPECT_EQ(m_erros, c.erro.isEmpty() ? QStringList{} : QStringList{c.erro});
        EXPECT_EQ(perguntas, c.permissao ? QStringList{sale::kTituloConferenciasPendentes + u'|' +
                                                       sale::kMsgConferenciasPendentes}
                                         : QStringList{});
        EXPECT_EQ(autorizacoes,
                  c.permissao ? QStringList{} : QStringList{"BX_CFE_SEM_CONF|" + sale::kMsgAutorizacaoConferencias});
        // Once allowed, the load takes both items, including the one in status "F".
        EXPECT_EQ(Venda().Itens().Count(), c.carrega ? 2 : 0);
        EXPECT_EQ(StatusGravado(140), c.carrega ? "X" : "A");
        const QStringList eventos =
            CommittedRows(QStringLiteral("select TIPO || '|' || OBSERVACOES from LOG_SYS"));
        // An event is written only when the load is let through; a refusal leaves LOG_SYS empty.
        EXPECT_EQ(eventos, c.evento.isEmpty() ? QStringList{} : QStringList{"08|" + c.evento});
        m_form.reset();
    }
}

TEST_P(CarregamentoPedidoTest, WmsGoodsCheckFailureStopsTheLoad)
{
    // Turns the WMS check on without giving it a web address, so it fails before any request could
    // succeed.
    ExecCommitted(QStringLiteral("update TABPARAM set TEM_INTEGRACAO_WMS = 'T', TEM_CONFERENCIA_MERCADORIAS_WMS = 'T'"));
    data::Config().Recarregar();
    Pedido(150, 150, "00", 10);
    Item(150, 1, "12", 1, 10);
    Criar();
    AbrirPedido(150);
    ASSERT_EQ(m_erros.size(), 1);
    // The operator sees the fixed prefix followed by the cause reported by the check.
    EXPECT_EQ(m_erros[0], sale::kMsgErroConferenciaWms +
                              "Informe um endereço web válido nas configurações do sistema e tente novamente");
    EsperarTelaSemVenda();
    EXPECT_EQ(StatusGravado(150), "A");
}

// Calls the check directly, without a screen. Of the four products in order 160 only 15 is listed:
// 12 is in the company's table, 16 has no NCM and 17 is of type '3'.
TEST_P(CarregamentoPedidoTest, NcmCheckListsTheProductsMissingFromTheTaxTable)
{
    Produto(5, "15", "SEM IBPT", "'1'", "'10063021'");
    Produto(6, "16", "SEM NCM", "'1'", "null");
    Produto(7, "17", "SERVICO SEM IBPT", "'3'", "'10063021'");
    // The table row is the company's table only.
    ExecCommittedAll({"insert into TABELA_IBPTAX (ID, CODIGO, DT_VIGENCIA_INI, DT_VIGENCIA_FIN) values (2, 'IBPT2', '2020-01-01', '2099-12-31')",
                      "insert into TABELA_IBPTAX_ITEMS (ID, TABELA_ID, CODIGO) values (2, 2, '10063021')"});
    Pedido(160, 160, "00", 60);
    Item(160, 1, "12", 1, 10);
    Item(160, 2, "15", 1, 10);
    // The same product a second time; it must still be listed only once.
    Item(160, 3, "15", 1, 10);
    Item(160, 4, "16", 1, 10);
    Item(160, 5, "17", 1, 10);
    Pedido(161, 161, "00", 10);
    Item(161, 1, "12", 1, 10);

    salecore::TVerificacoesPedido v;
    QStringList linhas;
    bool aceitar = false;
    // Plays the part of the window that lists the products. Its answer becomes the result of the
    // check, so refusing gives false and accepting gives true for the same order.
    auto mostrar = [&](platform::TDataSet& ds) {
        linhas.clear();
        for (ds.First(); !ds.Eof(); ds.Next())
            linhas << ds.FieldByName(QStringLiteral("CODIGO")).AsString() + u'|' +
                          ds.FieldByName(QStringLiteral("DESCRICAO")).AsString() + u'|' +
                          ds.FieldByName(QStringLiteral("NCM")).AsString();
        return aceitar;
    };
    EXPECT_FALSE(v.VerificarNcmItensPedido(160, mostrar));
    EXPECT_EQ(linhas, QStringList{QStringLiteral("15|SEM IBPT|10063021")});
    aceitar = true;
    EXPECT_TRUE(v.VerificarNcmItensPedido(160, mostrar));
    // Drops the row left by order 160, so the list is empty afterwards only if order 161 added
    // nothing.
    linhas.clear();
    EXPECT_TRUE(v.VerificarNcmItensPedido(161, mostrar));
    EXPECT_TRUE(linhas.isEmpty());
}

// Only status "F" counts: order 170 has an "E" and a "C" item and gives false, and one "F" item is
// enough in 171.
TEST_P(CarregamentoPedidoTest, ItemsAwaitingTheirGoodsCheckAreFound)
{
    Pedido(170, 170, "00", 10);
    Item(170, 1, "12", 1, 10);
    Item(170, 2, "13", 1, 10, 0, "C");
    Pedido(171, 171, "00", 10);
    Item(171, 1, "12", 1, 10);
    Item(171, 2, "13", 1, 10, 0, "F");
    salecore::TVerificacoesPedido v;
    EXPECT_FALSE(v.PedidoTemItensFaturados(170));
    EXPECT_TRUE(v.PedidoTemItensFaturados(171));
    // An order that does not exist has no such items, so the answer is false and not an error.
    EXPECT_FALSE(v.PedidoTemItensFaturados(999));
}

} // namespace
