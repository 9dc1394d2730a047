// The order, seller, picking-list and on-account actions of the sale screen and the checks
// before a closing, on a real database: each check refusing with its text and letting the
// sale through, the on-account sale after a test dialog, Alt+V and the refusals of the
// picking-list close and of the orders with error.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "../data/DataLayerFixture.h"
#include "commerce/DocFiscal.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/SysEventLog.h"
#include "data/Empresas.h"
#include "payments/CadastroFeriados.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "sale/AcoesVenda.h"
#include "salecore/AuxiliaresFechamento.h"
#include "salecore/CartoesVenda.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/FrmVenda.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/VerificacoesFechamento.h"
#include "tests/CapturaLog.h"
#include "tests/sale/CaixaComProdutos.h"
#include "tests/sale/MensagensTelaVenda.h"

namespace {

using core::Variant;
using salecore::TAcaoVenda;
using sale::TfrmVenda;

// The message of what `f` raises; empty when it raises nothing.
QString Erro(const std::function<void()>& f)
{
    // An abort and a plain success must stay apart: EAbort gives the fixed text "<abort>", so a
    // case that expects an empty string fails when the code aborts silently. The other application
    // exceptions give their own message, to be compared with the text the cashier would see.
    // Anything else is not caught here and reaches the test framework.
    try {
        f();
    } catch (const platform::EAbort&) {
        return QStringLiteral("<abort>");
    } catch (const core::Exception& e) {
        return e.message();
    }
    return {};
}

// The fixture plugs its own services into the screen's action unit. The lambdas given in Criar
// count the calls and answer from the fields below, so a test steers a dialog by setting a field
// and checks afterwards what was asked.
class AcoesVendaTest : public DataLayerFixture
{
public:
    // The cases of the table below reach the fixture.
    using DataLayerFixture::ExecCommitted;

protected:
    // The rows are committed before the companies, the configuration and the payment services are
    // created, so that these find them. The tests lean on this data: order 40 is a delivery order
    // (TIPO_ENTREGA 'E') without customer, order 41 belongs to customer 7, the only seller is 3
    // and the only bank is 001.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        m_log = InstalarCapturaLog();
        StartGlobal();
        ExecCommittedAll({
            "insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')",
            "insert into TABPARAM (ACODEMPRESA) values ('01')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('06', 'A PRAZO', 0)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('82', 'DELIVERY', 5)",
            "insert into BANCOS (ACODBANCO, ADESCRICAO) values ('001', 'BANCO DO BRASIL')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AENDERECO, NNUMERO, ABAIRRO, ACIDADE, AUF, ACPF, "
            "COD_MUNICIPIO, ACEP, APONTO_REFERENCIA) values (7, '01', 'MARIA DAS DORES', 'RUA A', 120, 'CENTRO', "
            "'FORTALEZA', 'CE', '12345678909', '2304400', '60000000', 'PERTO DA PRACA')",
            "insert into VENDEDORES (ACODVENDEDOR, ANOME, ACODEMPRESA) values (3, 'JOAO', '01')",
            "insert into FERIADOS (ID, ACODEMPRESA, ADESCRICAO, DATA, PESO_DIA) "
            "values (1, '01', 'FERIADO', '2030-06-12', 1)",
            "insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, TIPO_ENTREGA) "
            "values (40, '01', 'V', 12, 'A', 'E')",
            "insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, CLIENTE_ID) "
            "values (41, '01', 'V', 13, 'A', 7)",
        });
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        payments::RegistrarServicosPagamento();
        // A new till for each test, open and with today as its movement date. The tests change it
        // in place, and the screen shares the same object.
        m_caixa = std::make_shared<CaixaComProdutos>();
        m_caixa->situacao.caixaAberto = true;
        m_caixa->situacao.dataMovimento = QDateTime::currentDateTime();
        m_caixa->situacao.permiteDigitarItem = true;
    }

    void TearDown() override
    {
        // m_acoes points into the form, so it is cleared before the form goes. The form in turn is
        // destroyed while the configuration, the companies and the constants still exist.
        m_acoes = nullptr;
        m_form.reset();
        // Services are registered globally and would outlive the test. The tests that expect a
        // dialog to be unavailable depend on this removal, and a lambda left behind would hold a
        // pointer to a destroyed fixture.
        core::RemoverServico(sale::kDlgPagamentoPrazo);
        core::RemoverServico(sale::kDlgListaPedidos);
        core::RemoverServico(salecore::kCRAdmCartaoVenda);
        core::RemoverServico(payments::kFeriados);
        data::FreeSysEventLogger();
        data::FreeConfig();
        data::FreeEmpresas();
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

public:
    // Takes the text that follows SET, so one call may change several columns. There is no WHERE
    // because SetUp inserts a single TABPARAM row. The reload is what makes the configuration
    // already in memory see the new values.
    void Parametros(const QString& atribuicoes)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set ") + atribuicoes);
        data::Config().Recarregar();
    }

    // The screen with the unit plugged in; a sale open with one item of `total` unless 0.
    TfrmVenda& Criar(double total = 10.0)
    {
        // The till is handed over here, so whatever a case changes in its configuration must be
        // set before Criar if the screen reads it while being built.
        m_form = std::make_unique<TfrmVenda>(m_caixa);
        // The unique_ptr owns the form. With Qt's delete-on-close the form would be deleted a
        // second time when the pointer is reset.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->show();
        QApplication::processEvents();
        m_form->InicializarPdv();

        sale::TServicosAcoesVenda s;
        // The lambdas read the fixture's fields when they are called, not when they are installed.
        // A case can therefore change the till's state, the cash or the chosen seller after Criar
        // has returned.
        s.situacao = [this] {
            sale::TSituacaoAcoesVenda r;
            r.caixaAberto = m_caixa->situacao.caixaAberto;
            r.dataMovimento = m_caixa->situacao.dataMovimento.date();
            return r;
        };
        s.saldoDinheiro = [this] { return m_saldoDinheiro; };
        // Code 0 stands for a cancelled dialog: the function returns false, and the caller must
        // then ignore the code, which is written all the same.
        s.dialogoVendedor = [this](int& codigo) {
            ++m_dialogosVendedor;
            codigo = m_vendedorEscolhido;
            return m_vendedorEscolhido > 0;
        };
        s.mostrarNomeVendedor = [this](const QString& nome) { m_nomeVendedor = nome; };
        // Counts the call and answers as cancelled, so no delivery data is filled in.
        s.dialogoEntrega = [this](Variant&, Variant&, double, Variant&) {
            ++m_dialogosEntrega;
            return false;
        };
        s.dialogoPedidosComErro = [this](int&, quint8) {
            ++m_dialogosPedidos;
            return false;
        };
        // Only counts. The closing itself does not run, so a test can tell that the action got
        // past the checks without needing a fiscal document.
        s.fecharVenda = [this] { ++m_fechamentos; };
        // The unit works on the form's own payments and cheque list, so the tests can read the
        // results straight from the form.
        s.pagamentos = &m_form->Pagamentos();
        s.cheques = &m_form->Cheques();
        // The screen's own unit, on the test's services.
        m_acoes = &m_form->Acoes();
        // Replaces the whole set of services. The pointer taken here is valid only for this form,
        // and each new call of Criar sets it again.
        m_acoes->Servicos() = s;

        // With 0 no sale is opened at all, which differs from an open sale without items: the
        // controller then reports opNenhuma.
        if (total > 0) {
            commerce::TzvVenda& venda = m_form->Venda();
            venda.Abrir();
            // One item of quantity 1, so the sale's total equals its unit price: Criar(25.5) gives
            // a sale of 25.50.
            auto item = std::make_unique<commerce::TDFItem>();
            item->SetCodigo(QStringLiteral("789123"));
            item->SetDescricao(QStringLiteral("ARROZ"));
            item->SetValorUnit(total);
            item->SetQuant(1);
            venda.Itens().Adicionar(std::move(item));
        }
        return *m_form;
    }

    // Pays through the screen's payment unit rather than by adding to the list. The default sale
    // is worth 10, so Pagar("00", 10) settles it exactly and Pagar("82", 50) leaves 40 of change.
    void Pagar(const char* forma, double valor)
    {
        m_form->Pagamentos().IniciarPagamento();
        m_form->Pagamentos().EfetuarPagamento(QString::fromLatin1(forma), 0, QString(), 1, valor);
    }

    // Sends a real key event to the form, so the shortcut's binding is tested along with the
    // action.
    void Tecla(int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QTest::keyClick(m_form.get(), Qt::Key(tecla), mod);
    }

    // The on-account dialog answers with this customer, due date and remark.
    void RegistrarDialogoPrazo(int cliente, const QDate& vencimento)
    {
        // The customer and the date are captured by value, because the dialog is called long after
        // this method has returned. Returning true means that the operator confirmed.
        core::RegistrarServico(sale::kDlgPagamentoPrazo,
            [this, cliente, vencimento](double valor, const QDate& proposto, sale::TPagamentoPrazo& r) {
                // Keeps what the screen proposed, for the tests to compare with the sale's total
                // and the movement date.
                m_valorDialogo = valor;
                m_vencimentoProposto = proposto;
                r.clienteId = cliente;
                r.vencimento = vencimento;
                r.observacao = QStringLiteral("PAGA NO DIA 20");
                return true;
            });
    }

    std::shared_ptr<CapturaLog> m_log;
    std::shared_ptr<CaixaComProdutos> m_caixa;
    std::unique_ptr<TfrmVenda> m_form;
    // Not owned: it belongs to m_form and dangles once that is reset, which is why it is set to
    // null just before.
    sale::TAcoesVenda* m_acoes = nullptr;
    QStringList m_erros;
    QStringList m_mensagens;
    // Built on the two lists above, so it must stay declared after them: members are constructed
    // in the order of declaration and destroyed in reverse.
    TMensagensTelaVenda m_saidaTela{m_erros, m_mensagens};
    double m_saldoDinheiro = 0;
    int m_vendedorEscolhido = 0;
    int m_dialogosVendedor = 0;
    int m_dialogosEntrega = 0;
    int m_dialogosPedidos = 0;
    int m_fechamentos = 0;
    QString m_nomeVendedor;
    // The value -1 and the invalid date below can't come from a real call, so they show that the
    // dialog was never reached.
    double m_valorDialogo = -1;
    QDate m_vencimentoProposto;
};

// A card check that refuses every sale.
class CartoesRecusados : public salecore::ICRAdmCartaoVenda
{
public:
    // The two generating methods do nothing. They are here because the interface asks for them;
    // the case that uses this class only needs the validation to refuse.
    void GerarCRAdmCartao(const QString&, const commerce::TItemsPgto&, const Variant&, const Variant&,
                          records::TBasePedidos&, const core::DateTime&, const platform::TDataSet*) override
    {
    }
    void GerarCRAdmCartaoSemPedido(const QString&, const commerce::TItemsPgto&, const Variant&, const Variant&,
                                   const core::DateTime&, int, const platform::TDataSet*) override
    {
    }
    void ValidarAdmCartaoPagamentos(const commerce::TItemsPgto&) override
    {
        // The text reaches the test through Erro, which shows that the check passes the service's
        // message on unchanged.
        throw core::EValidationError(QStringLiteral("Administradora do cartão sem conta"));
    }
};

// One row of the table: the parameters and the installation code are applied before the screen is
// created, `preparar` runs on the finished screen, and only then are the checks called.
struct CasoFechamento
{
    const char* nome;
    const char* parametros; // TABPARAM assignments, or nullptr
    // Becomes the till's codigoInstalacao. It is set for every case, so a case with 0 undoes the
    // 39 of an earlier one.
    int instalacao;
    std::function<void(AcoesVendaTest&, TfrmVenda&)> preparar;
    QString esperado; // empty: the sale goes through
};

// The cases share one database and one fixture, so the loop puts everything a case may have
// changed back to its start before the next one. A new case that touches other state has to add
// its own reset there.
TEST_P(AcoesVendaTest, EachCheckBeforeClosingRefusesWithItsTextOrLetsTheSaleThrough)
{
    using T = AcoesVendaTest;
    // The plain way through: cash for the full 10, after which only the check under test can
    // refuse.
    auto pago = [](T& t, TfrmVenda&) { t.Pagar("00", 10); };
    // Builds the preparation for a case with an order. Order 41 has customer 7 in the database, so
    // the sale gets the same customer; order 40 has none and the field stays null.
    auto comPedido = [](int pedido, const char* forma) {
        return [pedido, forma](T& t, TfrmVenda& f) {
            f.Dados().pedidoId = Variant(pedido);
            if (pedido == 41)
                f.Dados().clienteId = Variant(7);
            t.Pagar(forma, 10);
        };
    };
    // The sale is paid and has a street, so the check gets as far as the other address fields, and
    // the one left blank decides the message. The pointers are copied, which is enough because the
    // callers pass string literals.
    auto endereco = [](const char* bairro, const char* cidade, const char* uf) {
        return [=](T& t, TfrmVenda& f) {
            t.Pagar("00", 10);
            salecore::TDadosVenda& d = f.Dados();
            d.enderecoConsumidor = QStringLiteral("RUA A");
            d.bairroConsumidor = QString::fromLatin1(bairro);
            d.cidadeConsumidor = QString::fromLatin1(cidade);
            d.ufConsumidor = QString::fromLatin1(uf);
        };
    };
    // Each refusal is paired, where it can be, with a case that differs in one condition and goes
    // through. This shows that the condition, and not some other part of the setup, causes the
    // refusal.
    const std::vector<CasoFechamento> casos = {
        {"no item", nullptr, 0,
         [](T&, TfrmVenda& f) {
             // Removes the items after Criar has opened the sale, so this is an open sale with
             // nothing in it. The first item is taken each time because the list shrinks.
             commerce::TDFItems& itens = f.Venda().Itens();
             while (itens.Count() > 0)
                 itens.Remover(itens.GetItem(0));
         },
         salecore::kMsgSemVendaEmAndamento},
        {"not paid", nullptr, 0, [](T&, TfrmVenda&) {}, salecore::kMsgPagamentoNaoRealizado},
        {"paid in cash", nullptr, 0, pago, {}},
        {"change on delivery beyond the till's cash", nullptr, 0,
         [](T& t, TfrmVenda&) {
             // The sale is 10 and the customer pays 50 on delivery, so 40 of change has to leave
             // the till. With 39.99 it is one cent short.
             t.m_saldoDinheiro = 39.99;
             t.Pagar("82", 50);
         },
         salecore::kMsgSaldoTroco},
        {"change on delivery the till covers", nullptr, 0,
         [](T& t, TfrmVenda&) {
             // The limit itself: 40 in the till for 40 of change is enough, so the comparison must
             // not be strict.
             t.m_saldoDinheiro = 40;
             t.Pagar("82", 50);
         },
         {}},
        {"seller required and none chosen", "EXIGIR_VENDEDOR_CX_STAND_ALONE = 'T'", 0, pago,
         salecore::kMsgVendedorNaoInformado},
        {"seller required and chosen", "EXIGIR_VENDEDOR_CX_STAND_ALONE = 'T'", 0,
         [](T& t, TfrmVenda&) {
             // Set after the screen exists, which works because the dialog reads the field when
             // asked. The check itself opens the seller dialog; seller 3 exists in VENDEDORES.
             t.m_vendedorEscolhido = 3;
             t.Pagar("00", 10);
         },
         {}},
        {"delivery order without courier", nullptr, 0, comPedido(40, "00"), sale::kMsgExigirEntregador},
        {"delivery order, installation 39", nullptr, 39, comPedido(40, "00"), {}},
        {"term sale, customer without account", "CONTROLAR_CREDITO = 'T'", 0, comPedido(41, "06"),
         sale::kMsgContaClienteNaoEncontrada},
        {"term sale, blocked account", "CONTROLAR_CREDITO = 'T'", 0,
         [](T& t, TfrmVenda& f) {
             // The account has to exist and be blocked, otherwise the refusal would be that of the
             // case above. The insert is committed, so it outlasts the case. The expected message
             // shows customer 7 padded to six digits, 000007.
             t.ExecCommitted(QStringLiteral(
                 "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, CLIENTE_ID, BLOQUEADA) "
                 "values (9, 'MARIA', 'C', '01', 7, 'T')"));
             f.Dados().pedidoId = Variant(41);
             f.Dados().clienteId = Variant(7);
             t.Pagar("06", 10);
         },
         QStringLiteral("A conta do cliente 000007 está bloqueada. Não será possivel realizar vendas à prazo para "
                        "este cliente")},
        {"term sale, credit not controlled", nullptr, 0, comPedido(41, "06"), {}},
        {"address without district", "INF_END_ENTG_CUPOM = 'T'", 0, endereco("", "FORTALEZA", "CE"),
         salecore::kMsgBairroConsumidor},
        {"address without town", "INF_END_ENTG_CUPOM = 'T'", 0, endereco("CENTRO", " ", "CE"),
         salecore::kMsgMunicipioConsumidor},
        {"address without state", "INF_END_ENTG_CUPOM = 'T'", 0, endereco("CENTRO", "FORTALEZA", ""),
         salecore::kMsgUFConsumidor},
        {"complete address", "INF_END_ENTG_CUPOM = 'T'", 0, endereco("CENTRO", "FORTALEZA", "CE"), {}},
        {"card administrators refused", "GERAR_CR_ADM_CARTAO = 'T'", 0,
         [](T& t, TfrmVenda&) {
             // The service is registered only for this case and removed at the start of the next;
             // left in place it could refuse later sales too.
             core::RegistrarServico<salecore::ICRAdmCartaoVenda>(salecore::kCRAdmCartaoVenda, std::make_shared<CartoesRecusados>());
             t.Pagar("00", 10);
         },
         QStringLiteral("Administradora do cartão sem conta")},
        {"seller not registered, commissions on", "REGISTRAR_COMISSOES = 'T'", 0,
         [](T& t, TfrmVenda& f) {
             // Seller 99 is not in VENDEDORES. This is accepted until commissions are recorded,
             // which is why the case switches REGISTRAR_COMISSOES on.
             f.Dados().vendedorId = Variant(99);
             t.Pagar("00", 10);
         },
         sale::kMsgVendedorComissao},
        {"broker not registered, commissions on", "REGISTRAR_COMISSOES = 'T'", 0,
         [](T& t, TfrmVenda& f) {
             // Seller 3 is registered, so the check gets past the seller and the refusal can only
             // concern broker 98.
             f.Dados().vendedorId = Variant(3);
             f.Dados().corretorId = Variant(98);
             t.Pagar("00", 10);
         },
         sale::kMsgContaCorretor},
        {"broker not registered, commissions off", nullptr, 0,
         [](T& t, TfrmVenda& f) {
             // The same unknown broker with commissions off: the sale goes through. The next test
             // checks the trace it leaves in the log.
             f.Dados().corretorId = Variant(98);
             t.Pagar("00", 10);
         },
         {}},
    };
    for (const CasoFechamento& c : casos) {
        SCOPED_TRACE(c.nome);
        // The blocked account inserted by one case was committed and would otherwise be found by
        // the following ones.
        ExecCommitted(QStringLiteral("delete from CONTAS"));
        // All five switches go back to 'F' before the case turns on its own, so no case inherits
        // the parameter of the one before.
        Parametros(QStringLiteral("EXIGIR_VENDEDOR_CX_STAND_ALONE = 'F', CONTROLAR_CREDITO = 'F', "
                                  "INF_END_ENTG_CUPOM = 'F', GERAR_CR_ADM_CARTAO = 'F', REGISTRAR_COMISSOES = 'F'"));
        if (c.parametros)
            Parametros(QString::fromLatin1(c.parametros));
        core::RemoverServico(salecore::kCRAdmCartaoVenda);
        m_saldoDinheiro = 0;
        m_vendedorEscolhido = 0;
        // Set before Criar, so the screen is built with the installation code already in place.
        m_caixa->config.codigoInstalacao = c.instalacao;
        m_acoes = nullptr;
        m_form.reset();
        TfrmVenda& form = Criar();
        c.preparar(*this, form);
        // m_acoes is read when the lambda runs, after Criar has pointed it at the new form.
        EXPECT_EQ(Erro([&] { m_acoes->ValidarFechamento(); }), c.esperado);
    }
}

// Order 41 has number 13, which the log shows with ten digits: DAV0000000013. The broker is
// unknown and commissions are off, so the sale is accepted and the matter is only recorded.
TEST_P(AcoesVendaTest, TheBrokerWithoutCommissionsIsWrittenToTheSystemLog)
{
    TfrmVenda& form = Criar();
    form.Dados().pedidoId = Variant(41);
    form.Dados().corretorId = Variant(98);
    Pagar("00", 10);
    EXPECT_EQ(Erro([&] { m_acoes->ValidarFechamento(); }), QString());
    // The count looks at committed rows, so the default transaction is committed first; otherwise
    // a log row still pending in it could be missed.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral(
                  "LOG_SYS where TIPO = '02' and OBSERVACOES starting with 'Baixa no Caixa (DAV0000000013): Comiss'")),
              1);
}

struct CasoVencimento
{
    const char* nome;
    QDate vencimento;
    QDate esperado;
};

// Covers both reasons for moving a date: 12 June 2030 is the holiday inserted by SetUp and moves
// one day, the 15th is a Saturday and moves over the Sunday to Monday the 17th. The 18th is a
// Tuesday and stays, so the date is not pushed on when there is no need.
TEST_P(AcoesVendaTest, TheOnAccountInstalmentFallsOnTheNextBusinessDayFromItsDueDate)
{
    const std::vector<CasoVencimento> casos = {
        {"holiday on a Wednesday", QDate(2030, 6, 12), QDate(2030, 6, 13)},
        {"Saturday", QDate(2030, 6, 15), QDate(2030, 6, 17)},
        {"business day", QDate(2030, 6, 18), QDate(2030, 6, 18)},
    };
    for (const CasoVencimento& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new screen for each date: the cheque list belongs to the form, so the count of one row
        // below holds only with a fresh one.
        m_acoes = nullptr;
        m_form.reset();
        m_erros.clear();
        // Registers the dialog again under the same name, so this round's date takes the place of
        // the last one.
        RegistrarDialogoPrazo(7, c.vencimento);
        Criar(25.5);
        Tecla(Qt::Key_F8, Qt::ShiftModifier);
        // The screen shows its errors instead of letting them out, so a failure inside the key
        // handler is visible only in m_erros.
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        platform::TDataSet& cheques = m_form->Cheques();
        ASSERT_EQ(cheques.RecordCount(), 1);
        cheques.First();
        // Only the date is compared; the field is read as a date and time.
        EXPECT_EQ(cheques.FieldByName(QStringLiteral("data")).AsDateTime().date(), c.esperado);
    }
}

TEST_P(AcoesVendaTest, TheOnAccountSaleRecordsTheCustomerTheInstalmentAndThePayment)
{
    RegistrarDialogoPrazo(7, QDate(2030, 6, 18));
    TfrmVenda& form = Criar(25.5);
    Tecla(Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // The dialog gets the whole sale, 25.50, because nothing has been paid yet.
    EXPECT_DOUBLE_EQ(m_valorDialogo, 25.5);
    // The proposed due date is the till's movement date, not necessarily the clock's. The dialog's
    // answer replaces it.
    EXPECT_EQ(m_vencimentoProposto, m_caixa->situacao.dataMovimento.date());

    // The dialog returned only the customer's code. The fields below come from row 7 of CLIENTE,
    // so this also checks that each column lands in its own field.
    const salecore::TDadosVenda& d = form.Dados();
    EXPECT_EQ(d.clienteId.toInt(), 7);
    EXPECT_EQ(d.nomeConsumidor, "MARIA DAS DORES");
    EXPECT_EQ(d.enderecoConsumidor, "RUA A");
    EXPECT_EQ(d.numeroConsumidor, 120);
    EXPECT_EQ(d.bairroConsumidor, "CENTRO");
    EXPECT_EQ(d.cidadeConsumidor, "FORTALEZA");
    EXPECT_EQ(d.ufConsumidor, "CE");
    EXPECT_EQ(d.cpfCnpjConsumidor, "12345678909");
    EXPECT_EQ(d.codMunicipioConsumidor, "2304400");
    EXPECT_EQ(d.cepConsumidor, "60000000");
    EXPECT_EQ(d.pontoReferencia, "PERTO DA PRACA");

    platform::TDataSet& cheques = form.Cheques();
    ASSERT_EQ(cheques.RecordCount(), 1);
    cheques.First();
    auto texto = [&](const char* campo) { return cheques.FieldByName(QString::fromLatin1(campo)).AsString(); };
    EXPECT_EQ(cheques.FieldByName(QStringLiteral("cliente_id")).AsInteger(), 7);
    // The document number is null rather than an empty text, and AsString alone could not show the
    // difference.
    EXPECT_TRUE(cheques.FieldByName(QStringLiteral("documento")).IsNull());
    EXPECT_EQ(texto("tipo"), "O");
    // No cheque exists for an on-account sale, yet the row carries fixed bank, branch, account and
    // cheque values. Bank 001 is one that SetUp registers.
    EXPECT_EQ(texto("banco"), "001");
    EXPECT_EQ(texto("agencia"), "001");
    EXPECT_EQ(texto("cheque_no"), "000001");
    EXPECT_EQ(texto("conta_no"), "001");
    EXPECT_DOUBLE_EQ(cheques.FieldByName(QStringLiteral("valor")).AsFloat(), 25.5);
    EXPECT_EQ(texto("observacoes"), "PAGA NO DIA 20");

    const commerce::TItemsPgto& pagamentos = form.Venda().Pagamentos();
    ASSERT_EQ(pagamentos.Count(), 1);
    // The payment form is stored as '06' in the table and appears here as the number 6.
    EXPECT_EQ(pagamentos.GetItem(0)->Codigo(), 6);
    EXPECT_DOUBLE_EQ(static_cast<double>(pagamentos.GetItem(0)->Valor()), 25.5);
    EXPECT_EQ(pagamentos.GetItem(0)->QtdeParcelas(), 1);
    // Estado is a set of flags, so the paid bit is tested by itself and other bits may be on.
    EXPECT_TRUE(form.Venda().Estado() & commerce::TzvDocFiscal::EstadoPago);
}

// The dialog confirms customer 555, who has no row in CLIENTE. The customer has to be looked up
// before anything is written: the sale keeps no customer, no instalment and no payment.
TEST_P(AcoesVendaTest, AnOnAccountCustomerMissingFromTheDatabaseChangesNothing)
{
    RegistrarDialogoPrazo(555, QDate(2030, 6, 18));
    TfrmVenda& form = Criar();
    Tecla(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(m_erros, QStringList{sale::kMsgClienteNaoLocalizado});
    EXPECT_TRUE(form.Dados().clienteId.isNull());
    EXPECT_EQ(form.Cheques().RecordCount(), 0);
    EXPECT_EQ(form.Venda().Pagamentos().Count(), 0);
}

// No dialog is registered here, so the key has to lead to a readable message and leave the
// payments untouched.
TEST_P(AcoesVendaTest, WithoutTheTermDialogTheOnAccountSaleIsRefusedClearly)
{
    TfrmVenda& form = Criar();
    Tecla(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(m_erros, QStringList{sale::kMsgPagamentoPrazoIndisponivel});
    EXPECT_EQ(form.Venda().Pagamentos().Count(), 0);
}

TEST_P(AcoesVendaTest, AltVSetsTheChosenSeller)
{
    // The dialog will answer 3. The code goes into the sale's data and the name shown, JOAO, is
    // looked up in VENDEDORES.
    m_vendedorEscolhido = 3;
    TfrmVenda& form = Criar();
    Tecla(Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(m_dialogosVendedor, 1);
    EXPECT_EQ(form.Dados().vendedorId.toInt(), 3);
    EXPECT_EQ(m_nomeVendedor, "JOAO");

    m_vendedorEscolhido = 0; // cancelled: the seller stays
    Tecla(Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(m_dialogosVendedor, 2);
    EXPECT_EQ(form.Dados().vendedorId.toInt(), 3);
}

// Shows the order inside the action: the mode is changed first and the checks follow, so a refusal
// does not restore the old mode.
TEST_P(AcoesVendaTest, ThePickingListCloseWithNoSaleGoesToTheChecksWhichRefuse)
{
    Parametros(QStringLiteral("PERMITE_EMISSAO_ROMANEIO = 'T'"));
    TfrmVenda& form = Criar(0);
    ASSERT_EQ(form.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    // A value that the action does not set itself, so the 0 found afterwards proves that the
    // action wrote it.
    form.Dados().modoOperacao = 3;
    EXPECT_EQ(Erro([&] { m_acoes->ExecutarAcao(TAcaoVenda::actFecharRomaneio); }), salecore::kMsgSemVendaEmAndamento);
    EXPECT_EQ(form.Dados().modoOperacao, 0) << "the checks ran after the mode was set";
    EXPECT_EQ(m_fechamentos, 0);
}

// The counterpart of the refusal above: an item and a full payment satisfy the checks, and the
// closing service is called exactly once.
TEST_P(AcoesVendaTest, ThePickingListCloseOfAPaidSaleClosesInPickingListMode)
{
    Parametros(QStringLiteral("PERMITE_EMISSAO_ROMANEIO = 'T'"));
    TfrmVenda& form = Criar();
    Pagar("00", 10);
    form.Dados().modoOperacao = 3;
    EXPECT_EQ(Erro([&] { m_acoes->ExecutarAcao(TAcaoVenda::actFecharRomaneio); }), QString());
    EXPECT_EQ(m_fechamentos, 1);
    EXPECT_EQ(form.Dados().modoOperacao, 0);
}

// The permission is on, so the refusal comes from the open sale. The dialog must not have been
// offered at all.
TEST_P(AcoesVendaTest, OrdersWithErrorAreRefusedWhileASaleIsOpen)
{
    Parametros(QStringLiteral("PERMITE_FZ_PRE_VENDAS = 'T'"));
    Criar();
    EXPECT_EQ(Erro([&] { m_acoes->ExecutarAcao(TAcaoVenda::actAbrePedidoComErro); }), sale::kMsgConcluaVendaAberta);
    EXPECT_EQ(m_dialogosPedidos, 0);
}

TEST_P(AcoesVendaTest, ThePendingOrderListIsRefusedClearlyUntilRegistered)
{
    Parametros(QStringLiteral("PERMITE_FZ_DAV = 'T'"));
    Criar(0);
    EXPECT_EQ(Erro([&] { m_acoes->ExecutarAcao(TAcaoVenda::actAbreCupomPendente); }),
              sale::kMsgListaPedidosIndisponivel);

    // The lambda captures this local variable by reference. That holds because it is called only
    // inside this test and TearDown removes it before another test can reach it.
    int modo = 0;
    core::RegistrarServico(sale::kDlgListaPedidos, [&](int&, int m) {
        modo = m;
        // False means that nothing was chosen; the action then ends without an error and opens no
        // order.
        return false;
    });
    EXPECT_EQ(Erro([&] { m_acoes->ExecutarAcao(TAcaoVenda::actAbreCupomPendente); }), QString());
    EXPECT_EQ(modo, sale::kModoListaPedidosVenda);
}

// The handlers are attached to the form's own cheque list, and the test then works on the dataset
// directly, so no grid is involved.
TEST_P(AcoesVendaTest, TheChequeListEventsFillNewRowsCheckTheBankAndSave)
{
    ExecCommitted(QStringLiteral("update TABPARAM set CATEGORIA_ID_VENDAS = 44"));
    // Without the reload the configuration would keep the category it read in SetUp, and the new
    // row would not get 44.
    data::Config().Recarregar();
    TfrmVenda& form = Criar();
    platform::TDataSet& cheques = form.Cheques();
    int salvos = 0;
    sale::LigarEventosCheques(cheques, [&] { ++salvos; });
    cheques.Append();
    EXPECT_EQ(cheques.FieldByName(QStringLiteral("categoria_id")).AsInteger(), 44);
    EXPECT_EQ(cheques.FieldByName(QStringLiteral("situacao1")).AsString(), "O");
    // Bank 999 is not in BANCOS. The refusal comes when the field is set, before any Post, and the
    // row stays open for the correct code that follows.
    EXPECT_EQ(Erro([&] { cheques.FieldByName(QStringLiteral("banco")).SetAsString(QStringLiteral("999")); }),
              sale::kMsgBancoInvalido);
    cheques.FieldByName(QStringLiteral("banco")).SetAsString(QStringLiteral("001"));
    cheques.FieldByName(QStringLiteral("valor")).SetAsFloat(5);
    cheques.Post();
    // The callback runs once for the posted row and once more for the deletion below. The refused
    // bank code must not have saved anything, or the count would be higher.
    EXPECT_EQ(salvos, 1);
    cheques.Delete();
    EXPECT_EQ(salvos, 2);
}

// Runs every test of the fixture once per database backend and puts the backend's name into the
// test's name.
INSTANTIATE_TEST_SUITE_P(Bancos, AcoesVendaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
