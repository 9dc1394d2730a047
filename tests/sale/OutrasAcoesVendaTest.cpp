// The sale screen's remaining keys driven by real key events on a real database: F3 feeding
// the chosen product after a typed quantity, F10 on a sale from an order with a customer
// (what the order filled is locked), Shift+F10 starting the station's calculator command,
// F12 keeping or reverting the editor's changes, Ctrl+T with the supervisor, Ctrl+N, the
// cheque list's CPF/CNPJ and bank rules with the cheque-customer dialog, and renders of the
// screen in both emission modes.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "../data/DataLayerFixture.h"
#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "payments/Creditos.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "sale/DlgCadCliCheque.h"
#include "sale/DlgEditarDadosConsumidor.h"
#include "sale/DlgPesquisaProdutoCaixa.h"
#include "sale/DlgSelecionaTabelaPrecos.h"
#include "sale/FrameEndereco.h"
#include "sale/FrmVenda.h"
#include "sale/OutrasAcoesVenda.h"
#include "sale/TemaVenda.h"
#include "tests/CapturaLog.h"
#include "tests/ui/ControlsTestUtil.h"
#include "tests/sale/CaixaComProdutos.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"
#include "tests/sale/MensagensTelaVenda.h"
#include "tests/sale/TextoRecusadoTeste.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using core::Variant;
using salecore::TAcaoVenda;
using sale::TfrmVenda;

// Runs `tratar` on the next modal window, once it is up (polled: no time is asserted).
void AoAbrirModal(const std::function<void(QWidget*)>& tratar, QWidget* ignorar = nullptr)
{
    // The timer has no parent and frees itself after it has handled one window. Until a window
    // comes it goes on polling, so arm it only when the next action does open one.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The handler is copied into the lambda because this function returns before the first tick.
    // What the handler itself captures by reference must still live when the window opens, which
    // holds for a caller that blocks in the key event right after arming.
    QObject::connect(timer, &QTimer::timeout, [timer, tratar, ignorar] {
        QWidget* modal = QApplication::activeModalWidget();
        // A poll armed from inside an open dialog would find that same dialog still active on its
        // first tick. `ignorar` skips it until the next window, such as a message box, is on top.
        if (!modal || !modal->isVisible() || modal == ignorar)
            return;
        // Stopped before the handler runs: a click in the handler may open another modal loop,
        // where a running timer would fire again and re-enter it. The deferred delete waits for
        // the loop that called it, so the lambda and its copy of the handler outlive the handler's
        // run.
        timer->stop();
        timer->deleteLater();
        // Lets pending show and focus events finish first, since one handler checks which control
        // has the focus.
        QApplication::processEvents();
        tratar(modal);
    });
    timer->start();
}

// The credit ledger: one balance by number and another by customer code.
class CreditosDeTeste : public payments::ICreditos
{
public:
    // The posting methods answer 0 and record nothing; the tests here only read a balance.
    int BaixarCredito(const QString&, const QString&, double, const core::DateTime&, int, const core::Variant&,
                      const core::Variant&, const core::Variant&, const core::Variant&) override { return 0; }
    int LancarCredito(const QString&, const QString&, double, double, const core::DateTime&, int,
                      const core::Variant&, const core::Variant&, const core::Variant&) override { return 0; }
    // The two balances differ on purpose: 10 by number and 42.5 by the code of customer 7. A
    // result of 42.5 therefore shows that the lookup went by code.
    double GetSaldo(const QString&) override { return 10; }
    double GetSaldoPorCodigo(int id) override { return id == 7 ? 42.5 : 0; }
    double GetSaldoRessarcivel(const QString&) override { return 0; }
    double GetSaldoRessarcivelPorCodigo(int) override { return 0; }
    double GetSaldoNaData(const QString&, const core::DateTime&) override { return 0; }
    bool GetSaldosPorCodigo(int, double&, double&) override { return false; }
    bool GetSaldos(const QString&, double&, double&) override { return false; }
    data::IConsultaPtr ObterHistorico(const QString&, bool, const core::DateTime&, const core::DateTime&) override
    {
        return nullptr;
    }
    int EfetuarPagamento(const QString&, const QString&, const QString&, double) override { return 0; }
    int EstornarLancamento(int, int, bool) override { return 0; }
    void ExcluirLancamento(int) override {}
};

// Runs once per database backend. The form is not built in SetUp: each test calls Criar, so it can
// first adjust the till double or register services.
class OutrasAcoesVendaTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        // The capture stays installed for the whole test and is kept in m_log, because TearDown
        // needs the same object to remove it.
        m_log = InstalarCapturaLog();
        StartGlobal();
        // Customer 7 has a CPF and a full address, customer 8 a CNPJ and no address, and order 41
        // belongs to customer 7. These are the only two customers, so a count of 2 in the cheque
        // tests means that nothing was registered.
        ExecCommittedAll({
            "insert into cademp (acodemp, arazaosocial, auf, acidade) values ('01', 'LOJA UM', 'CE', 'FORTALEZA')",
            "insert into TABPARAM (ACODEMPRESA) values ('01')",
            "insert into BANCOS (ACODBANCO, ADESCRICAO) values ('001', 'BANCO DO BRASIL')",
            "insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('CE', '23', 'CEARA')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AENDERECO, NNUMERO, ABAIRRO, ACIDADE, AUF, ACPF, "
            "COD_MUNICIPIO, ACEP) values (7, '01', 'MARIA DAS DORES', 'RUA A', 120, 'CENTRO', 'FORTALEZA', 'CE', "
            "'12345678909', '2304400', '60000000')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ACGC, ATIPO) "
            "values (8, '01', 'MERCADINHO LTDA', '11444777000161', 'J')",
            "insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, CLIENTE_ID) "
            "values (41, '01', 'V', 13, 'A', 7)",
        });
        // Created once the rows of company "01" exist, and freed in the reverse order by TearDown.
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        // The form receives this same shared object, so a test changes the till's state or
        // settings through m_caixa.
        m_caixa = std::make_shared<CaixaComProdutos>();
        m_caixa->situacao.caixaAberto = true;
        m_caixa->situacao.dataMovimento = QDateTime::currentDateTime();
        m_caixa->situacao.permiteDigitarItem = true;
    }

    void TearDown() override
    {
        // The form goes first, while the services, the configuration and the global objects it was
        // built on still exist.
        m_form.reset();
        // The registry outlives a test. A routine left here would reach the next one, where the F3
        // refusal test counts on no search being registered, and some routines capture locals of a
        // test body that has already returned.
        core::RemoverServico(sale::kPesquisaProdutoCaixa);
        core::RemoverServico(sale::kSenhaSupervisorVenda);
        core::RemoverServico(payments::kCriadorCreditos);
        data::FreeConfig();
        data::FreeEmpresas();
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // The screen shown and initialised; a sale open with one item when asked.
    TfrmVenda& Criar(bool comVenda)
    {
        // Assigning builds the new form before the old one is destroyed. Tests that make one form
        // per case therefore reset m_form at the end of the case, so that two are not alive
        // together.
        m_form = std::make_unique<TfrmVenda>(m_caixa);
        // The unique_ptr owns the form; if closing also deleted it, it would be destroyed twice.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->resize(1024, 700);
        m_form->show();
        QApplication::processEvents();
        m_form->InicializarPdv();
        if (comVenda) {
            // The sale is filled through its own object and not by keys, so the tests do not
            // depend on product entry. It holds one item of 1 x 10, and `item` is empty after the
            // move.
            commerce::TzvVenda& venda = m_form->Venda();
            venda.Abrir();
            auto item = std::make_unique<commerce::TDFItem>();
            item->SetCodigo(QStringLiteral("789123"));
            item->SetDescricao(QStringLiteral("ARROZ"));
            item->SetValorUnit(10);
            item->SetQuant(1);
            venda.Itens().Adicionar(std::move(item));
        }
        return *m_form;
    }

    void Tecla(int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        // The event goes to the form itself and not to whichever child has the focus.
        QTest::keyClick(m_form.get(), Qt::Key(tecla), mod);
    }

    QString TituloVrUnit() const
    {
        // Found by object name, so renaming the label in the form breaks the price-table tests.
        return m_form->findChild<QLabel*>(QStringLiteral("lblTituloVrUnit"))->text();
    }

    // A cheque row of the sale being keyed (left in insert state).
    platform::TDataSet& NovoCheque(const char* documento)
    {
        platform::TDataSet& cheques = m_form->Cheques();
        // The caller sets the remaining fields and calls Post; the field rules under test run
        // while the row is still being inserted.
        cheques.Append();
        cheques.FieldByName(QStringLiteral("documento")).SetAsString(QString::fromLatin1(documento));
        return cheques;
    }

    std::shared_ptr<CapturaLog> m_log;
    std::shared_ptr<CaixaComProdutos> m_caixa;
    std::unique_ptr<TfrmVenda> m_form;
    QStringList m_erros;
    QStringList m_mensagens;
    // Holds references to the two lists above, so it must stay declared after them: members are
    // destroyed in reverse order, and its destructor detaches the observer before the lists are
    // gone.
    TMensagensTelaVenda m_saidaTela{m_erros, m_mensagens};
    // The cheque rules' warnings: the standard warning box under "Aviso".
    QStringList Avisos() const
    {
        QStringList avisos;
        // Reads the double's whole record and not m_mensagens, since the box title and form are
        // needed to tell these warnings apart. The record accumulates, so a test with several
        // cases clears it before each one.
        for (const testutil::TMensagemOperador& m : testutil::MensagensTeste().Mensagens())
            if (!m.pergunta && m.tipo == core::TTipoMensagem::Aviso && m.forma == core::TFormaMensagem::Caixa &&
                m.titulo == QStringLiteral("Aviso"))
                avisos << m.texto;
        return avisos;
    }
};

// ---- F3 -------------------------------------------------------------------------------------

struct CasoPesquisa
{
    const char* nome;
    const char* digitado;
    const char* esperado; // the command line after the choice
};

TEST_P(OutrasAcoesVendaTest, F3FeedsTheChosenProductAsTypedKeepingATypedQuantity)
{
    // A typed text ending in "*" is a quantity and stays in front of the code: "3*" becomes
    // "3*789123". A plain "55" is taken as a code and gives way to the chosen one.
    const CasoPesquisa casos[] = {
        {"quantity kept", "3*", "3*789123"},
        {"code replaced", "55", "789123"},
        {"empty line", "", "789123"},
    };
    // Stands in for the search dialog: it fills the caller's bundle with the product code under
    // "ident" and returns true for a choice made.
    core::RegistrarServico(sale::kPesquisaProdutoCaixa, [](core::IBundlePtr& r, int) {
        r = core::TBundle::Create();
        r->SetString(QStringLiteral("ident"), QStringLiteral("789123"));
        return true;
    });
    TfrmVenda& form = Criar(false);
    for (const CasoPesquisa& c : casos) {
        SCOPED_TRACE(c.nome);
        // The previous case leaves its product code on the line, since no Enter was given; without
        // this the next text would be typed after it.
        form.Controlador().LimparEntrada();
        QTest::keyClicks(m_form.get(), QString::fromLatin1(c.digitado));
        Tecla(Qt::Key_F3);
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        EXPECT_EQ(form.Controlador().Entrada(), QString::fromLatin1(c.esperado));
        EXPECT_FALSE(form.Controlador().Ocupado());
        EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem) << "no Enter was given";
    }
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, QStringLiteral("Produto escolhido = 789123")));
}

TEST_P(OutrasAcoesVendaTest, F3WithoutASearchIsRefusedClearly)
{
    // No search is registered here, so F3 must report that and leave the typed quantity on the
    // line for the operator to go on.
    TfrmVenda& form = Criar(false);
    QTest::keyClicks(m_form.get(), QStringLiteral("2*"));
    Tecla(Qt::Key_F3);
    EXPECT_EQ(m_erros, QStringList{sale::TfrmDlgPesquisaProdutoCaixa::kMsgIndisponivel});
    EXPECT_EQ(form.Controlador().Entrada(), "2*");
}

// ---- F10 ------------------------------------------------------------------------------------

struct CasoConsumidor
{
    const char* nome;
    bool doPedido;
    const char* cpf;
    int numero;
    const char* cep;
    QStringList travados; // the dialog's controls expected disabled
    // A null pointer leaves the focus unchecked.
    const char* focado;   // the control with the focus
};

TEST_P(OutrasAcoesVendaTest, F10OnASaleFromAnOrderWithACustomerLocksWhatTheOrderFilled)
{
    // The six controls expected locked on every order case. Number and CEP are locked on top of
    // these only when they hold something: number 0 and an empty CEP stay open in the first case,
    // while 120 and "60000000" lock both, along with the CEP search button.
    const QStringList endereco{"edtNomeCliente", "edtEndereco", "edtBairro", "dlcbCidade", "edtCod_Municipio",
                               "lkEditUF"};
    const CasoConsumidor casos[] = {
        {"order, customer without CPF", true, "", 0, "", endereco, "edtCNPJ"},
        {"order, number and CEP filled", true, "", 120, "60000000",
         endereco + QStringList{"edtNumero", "edtCEP", "spdFindCEP"}, "edtCNPJ"},
        // The registered customer's own address is read-only in the dialog besides.
        {"order, CPF filled", true, "12345678909", 120, "",
         endereco + QStringList{"edtCNPJ", "spdFindCliente", "edtNumero", "edtCEP", "spdFindCEP"},
         "chkInformarCPFCupom"},
        {"keyed sale", false, "", 120, "60000000", {}, nullptr},
    };
    // Each control is checked both ways: one missing from a case's locked list must be enabled, so
    // a lock too many fails as well as a lock too few.
    const QStringList todos{"edtNomeCliente", "edtEndereco", "edtBairro",   "dlcbCidade",     "edtCod_Municipio",
                            "lkEditUF",       "edtCNPJ",     "spdFindCliente", "edtNumero", "edtCEP", "spdFindCEP"};
    for (const CasoConsumidor& c : casos) {
        SCOPED_TRACE(c.nome);
        m_erros.clear();
        TfrmVenda& form = Criar(true);
        salecore::TDadosVenda& d = form.Dados();
        // The order id alone separates an order sale from a keyed one here; the consumer data
        // below is set in both. 41 is the seeded order of customer 7.
        if (c.doPedido)
            d.pedidoId = Variant(41);
        d.nomeConsumidor = QStringLiteral("MARIA DAS DORES");
        d.enderecoConsumidor = QStringLiteral("RUA A");
        d.numeroConsumidor = c.numero;
        d.bairroConsumidor = QStringLiteral("CENTRO");
        d.cidadeConsumidor = QStringLiteral("FORTALEZA");
        d.codMunicipioConsumidor = QStringLiteral("2304400");
        d.ufConsumidor = QStringLiteral("CE");
        d.cpfCnpjConsumidor = QString::fromLatin1(c.cpf);
        d.cepConsumidor = QString::fromLatin1(c.cep);
        d.pontoReferencia = QStringLiteral("PERTO DA PRACA");

        // The checks inside the handler run only if the dialog opens. This flag turns a dialog
        // that never came into a failure instead of a silent pass.
        bool aberto = false;
        AoAbrirModal([&](QWidget* w) {
            auto* dlg = qobject_cast<sale::TfrmDlgEditarDadosConsumidor*>(w);
            // An ASSERT in a lambda returns from the lambda only, not from the test.
            ASSERT_NE(dlg, nullptr);
            aberto = true;
            QApplication::processEvents();
            for (const QString& nome : todos) {
                auto* campo = dlg->findChild<QWidget*>(nome);
                ASSERT_NE(campo, nullptr) << nome.toStdString();
                EXPECT_EQ(campo->isEnabled(), !c.travados.contains(nome)) << nome.toStdString();
            }
            // A filled CPF is the number of customer 7, and for a registered customer the
            // reference point is read-only as well. Without a CPF it stays editable even on an
            // order, and the edit below must reach the sale.
            const bool registrado = !QString::fromLatin1(c.cpf).isEmpty();
            EXPECT_EQ(dlg->fmeEndereco1->edtPontoReferencia->isEnabled(), !registrado);
            if (c.focado) {
                QWidget* foco = QApplication::focusWidget();
                EXPECT_EQ(foco ? foco->objectName() : QString(), QString::fromLatin1(c.focado));
            }
            // What the order did not fill may still be changed.
            if (!registrado)
                dlg->fmeEndereco1->edtPontoReferencia->setText(QStringLiteral("AO LADO DA IGREJA"));
            // Closing the dialog is what lets the blocked F10 event return to the test.
            dlg->btnOk->Click();
        });
        Tecla(Qt::Key_F10);
        EXPECT_TRUE(aberto);
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        EXPECT_EQ(d.nomeConsumidor, "MARIA DAS DORES");
        EXPECT_EQ(d.numeroConsumidor, c.numero);
        EXPECT_EQ(d.cpfCnpjConsumidor, QString::fromLatin1(c.cpf));
        EXPECT_EQ(d.pontoReferencia,
                  QString::fromLatin1(c.cpf).isEmpty() ? "AO LADO DA IGREJA" : "PERTO DA PRACA");
        EXPECT_EQ(d.ufConsumidor, "CE");
        // The customer id follows the CPF and not the order: with an empty CPF it stays null even
        // though order 41 is linked to customer 7.
        EXPECT_EQ(d.clienteId.isNull(), QString::fromLatin1(c.cpf).isEmpty()) << "the registered number's customer";
        EXPECT_FALSE(form.Controlador().Ocupado());
        // `d` refers to data inside the form and must not be used after this.
        m_form.reset();
    }
}

TEST_P(OutrasAcoesVendaTest, F10WithACustomerShowsItsCreditByCode)
{
    auto creditos = std::make_shared<CreditosDeTeste>();
    // The creator ignores the database and transaction it is given and hands out the shared
    // ledger, which the captured pointer keeps alive until the service is removed.
    core::RegistrarServico(payments::kCriadorCreditos,
                           [creditos](platform::TIBDatabase*, platform::TIBTransaction*) -> payments::ICreditosPtr {
                               return creditos;
                           });
    TfrmVenda& form = Criar(true);
    // This number leads F10 to customer 7, whose code the ledger answers with 42.5; the label
    // shows it with a decimal comma and two places.
    form.Dados().cpfCnpjConsumidor = QStringLiteral("12345678909");
    AoAbrirModal([](QWidget* w) {
        auto* dlg = qobject_cast<sale::TfrmDlgEditarDadosConsumidor*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->btnOk->Click();
    });
    Tecla(Qt::Key_F10);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(form.Dados().clienteId.toInt(), 7);
    EXPECT_DOUBLE_EQ(form.Dados().creditoDisponivel, 42.5);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblCreditoDisponivel"))->text(), "42,50");
}

TEST_P(OutrasAcoesVendaTest, F10CancelledKeepsTheSaleData)
{
    TfrmVenda& form = Criar(true);
    form.Dados().nomeConsumidor = QStringLiteral("JOSE");
    AoAbrirModal([](QWidget* w) {
        auto* dlg = qobject_cast<sale::TfrmDlgEditarDadosConsumidor*>(w);
        ASSERT_NE(dlg, nullptr);
        // The edit is made before cancelling so that the test can tell a discarded change from a
        // dialog that was never touched.
        dlg->edtNomeCliente->setText(QStringLiteral("OUTRO"));
        dlg->btnCancela->Click();
    });
    Tecla(Qt::Key_F10);
    EXPECT_EQ(form.Dados().nomeConsumidor, "JOSE");
    EXPECT_TRUE(form.Dados().clienteId.isNull());
}

// ---- Shift+F10 ------------------------------------------------------------------------------

struct CasoCalculadora
{
    const char* nome;
    const char* comando;  // the station setting; nullptr: not set
    bool inicia;
    const char* programa; // expected
    QStringList argumentos;
    bool erro;
};

TEST_P(OutrasAcoesVendaTest, ShiftF10StartsTheStationsCalculatorWithoutAShell)
{
    // Quotes group words into one argument, so "a b" arrives unsplit, and a semicolon within
    // quotes is plain text. The blank setting is an error although the starter would answer true,
    // so that refusal does not come from the result of the launch.
    const CasoCalculadora casos[] = {
        {"default", nullptr, true, "CALC.EXE", {}, false},
        {"with arguments", "gnome-calculator --mode=basic \"a b\"", true, "gnome-calculator",
         {"--mode=basic", "a b"}, false},
        {"shell text stays one argument", "xcalc \";rm -rf /\"", true, "xcalc", {";rm -rf /"}, false},
        {"fails to start", "nao-existe", false, "nao-existe", {}, true},
        {"blank setting", "   ", true, "", {}, true},
    };
    TfrmVenda& form = Criar(true);
    for (const CasoCalculadora& c : casos) {
        SCOPED_TRACE(c.nome);
        m_erros.clear();
        // Written in each case, with the default constant when there is no command, so that no
        // case inherits the setting of the one before it.
        data::LocalConfig()->WriteString(sale::kChaveCalculadora,
                                         c.comando ? QString::fromUtf8(c.comando) : sale::kCalculadoraPadrao);
        QString programa;
        QStringList argumentos;
        // Replaces the real launch, so no program starts. It is set again for each case because it
        // captures that case's locals by reference.
        form.OutrasAcoes().Servicos().iniciarPrograma = [&](const QString& p, const QStringList& a) {
            programa = p;
            argumentos = a;
            return c.inicia;
        };
        Tecla(Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_EQ(programa, QString::fromLatin1(c.programa));
        EXPECT_EQ(argumentos, c.argumentos);
        EXPECT_EQ(m_erros.size(), c.erro ? 1 : 0) << m_erros.join(u'\n').toStdString();
        // The size check above does not stop the test, so the list is tested again before it is
        // indexed. The message must name the setting, which tells the operator what to correct.
        if (c.erro && !m_erros.isEmpty())
            EXPECT_TRUE(m_erros[0].contains(sale::kChaveCalculadora)) << m_erros[0].toStdString();
        EXPECT_FALSE(form.Controlador().Ocupado());
    }
}

// ---- F12 ------------------------------------------------------------------------------------

TEST_P(OutrasAcoesVendaTest, F12KeepsTheEditorsChangesOnOkAndRevertsThemOnCancel)
{
    TfrmVenda& form = Criar(true);
    platform::TDataSet& cheques = NovoCheque("CH1");
    cheques.FieldByName(QStringLiteral("valor")).SetAsFloat(50);
    // Posted before F12, so that 50 is a settled value for the cancelled edit to return to.
    cheques.Post();

    // Cancel comes first because both passes share one row: it must find 50 again, whereas after
    // OK the row holds 80.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        int editores = 0;
        form.OutrasAcoes().Servicos().editarCheques = [&](platform::TDataSet& lista) {
            ++editores;
            lista.First();
            lista.Edit();
            lista.FieldByName(QStringLiteral("valor")).SetAsFloat(80);
            lista.FieldByName(QStringLiteral("observacoes")).SetAsString(QStringLiteral("TROCADO"));
            lista.Post();
            return ok;
        };
        Tecla(Qt::Key_F12);
        EXPECT_EQ(editores, 1);
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        cheques.First();
        EXPECT_DOUBLE_EQ(cheques.FieldByName(QStringLiteral("valor")).AsFloat(), ok ? 80.0 : 50.0);
        EXPECT_EQ(cheques.FieldByName(QStringLiteral("observacoes")).AsString(), ok ? "TROCADO" : "");
        // After either answer the list must be back in its ordinary mode with nothing pending;
        // otherwise later cheque edits would stay in the cache.
        EXPECT_FALSE(cheques.UpdatesPending());
        EXPECT_FALSE(cheques.CachedUpdates());
        EXPECT_EQ(cheques.RecordCount(), 1);
    }
}

TEST_P(OutrasAcoesVendaTest, F12WithoutASaleSaysTheSaleIsNotOpen)
{
    // With installation code 6 the key is enabled only while no sale is open.
    m_caixa->config.codigoInstalacao = 6;
    TfrmVenda& form = Criar(false);
    int editores = 0;
    form.OutrasAcoes().Servicos().editarCheques = [&](platform::TDataSet&) {
        ++editores;
        return true;
    };
    Tecla(Qt::Key_F12);
    EXPECT_EQ(m_erros, QStringList{salecore::kMsgVendaNaoAberta});
    // The refusal must come before the editor is opened, not after it.
    EXPECT_EQ(editores, 0);
    EXPECT_FALSE(form.Controlador().Ocupado());
}

// ---- Ctrl+T ---------------------------------------------------------------------------------

TEST_P(OutrasAcoesVendaTest, CtrlTRefusedBySupervisorResetsToVarejoAP)
{
    TfrmVenda& form = Criar(false);
    bool autoriza = true;
    int pedidos = 0;
    // Captures `autoriza` by reference, so changing the variable later makes this same routine
    // refuse without registering it again.
    core::RegistrarServico(sale::kSenhaSupervisorVenda, [&](QString& nome) {
        ++pedidos;
        nome = QStringLiteral("SUPERVISOR");
        return autoriza;
    });
    // Granted: the dialog's choice is in force.
    AoAbrirModal([](QWidget* w) {
        auto* dlg = qobject_cast<sale::TfrmDlgSelecionaTabelaPrecos*>(w);
        ASSERT_NE(dlg, nullptr);
        // The third entry of the list is the one that gives Preço A, as the checks below expect;
        // reordering the list breaks this.
        dlg->cboTabelaPrecos->setCurrentIndex(2);
        dlg->btnOk->Click();
    });
    Tecla(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(form.Dados().tipoTabelaPrecos, core::TTipoTabelaPrecos::ttpPrecoA);
    EXPECT_EQ(TituloVrUnit(), "Vr. Unit. (Preço A)");

    // Refused: back to Varejo AP without the dialog.
    autoriza = false;
    // No dialog answer is armed this time: a dialog opened in spite of the refusal would block the
    // test here.
    Tecla(Qt::Key_T, Qt::ControlModifier);
    // Two requests for two key presses: an approval is not remembered for the next one.
    EXPECT_EQ(pedidos, 2);
    EXPECT_EQ(form.Dados().tipoTabelaPrecos, core::TTipoTabelaPrecos::ttpVarejoAP);
    EXPECT_EQ(TituloVrUnit(), "Vr. Unit. (Varejo AP)");
    EXPECT_FALSE(form.Controlador().Ocupado());
}

struct CasoRecusaTabela
{
    const char* nome;
    bool venda;
    bool bloqueado;
    bool bloqueadoPorUsuario;
    bool supervisor; // a routine registered
    QString esperado;
};

TEST_P(OutrasAcoesVendaTest, CtrlTIsRefusedWithItsMessageAndChangesNothing)
{
    const CasoRecusaTabela casos[] = {
        {"sale open", true, false, false, true, sale::kMsgTabelaPrecosVendaEmAndamento},
        {"till blocked", false, true, false, true, sale::kMsgCaixaBloqueadoTabelaPrecos},
        {"blocked by a user", false, false, true, true,
         QStringLiteral("O Caixa está bloqueado pelo usuário (ANA). Não é possível alterar a tabela de preços.")},
        {"no supervisor approval", false, false, false, false, sale::kMsgSupervisorIndisponivel},
    };
    for (const CasoRecusaTabela& c : casos) {
        SCOPED_TRACE(c.nome);
        m_erros.clear();
        // The till double is shared by the forms of all the cases, so each flag is written every
        // time, false included.
        m_caixa->situacao.bloqueado = c.bloqueado;
        m_caixa->situacao.bloqueadoPorUsuario = c.bloqueadoPorUsuario;
        m_caixa->situacao.nomeUsuarioBloqueio = QStringLiteral("ANA");
        TfrmVenda& form = Criar(c.venda);
        // Differs from Varejo AP, the table a supervisor's refusal falls back to. Finding it
        // unchanged shows that these refusals do not take that path.
        form.Dados().tipoTabelaPrecos = core::TTipoTabelaPrecos::ttpAtacadoAV;
        int pedidos = 0;
        // The routine counts its calls, and the count must stay 0 because the sale and till checks
        // come before the supervisor is asked. The last case needs the removal, as the routine of
        // the earlier cases would still be registered.
        if (c.supervisor)
            core::RegistrarServico(sale::kSenhaSupervisorVenda, [&](QString&) {
                ++pedidos;
                return false;
            });
        else
            core::RemoverServico(sale::kSenhaSupervisorVenda);
        Tecla(Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(m_erros, QStringList{c.esperado});
        EXPECT_EQ(pedidos, 0);
        EXPECT_EQ(form.Dados().tipoTabelaPrecos, core::TTipoTabelaPrecos::ttpAtacadoAV);
        EXPECT_FALSE(form.Controlador().Ocupado());
        m_form.reset();
    }
}

// ---- Ctrl+N ---------------------------------------------------------------------------------

struct CasoNotaManual
{
    const char* nome;
    const char* digitado; // nullptr: Cancel
    bool notaManual;
    const char* numero;
};

TEST_P(OutrasAcoesVendaTest, CtrlNStoresTheTypedNumberWithSixDigits)
{
    // The number is padded with zeros to six digits: "123" gives "000123". Text that is not a
    // number counts as 0 and still marks the note as manual, while Cancel leaves both fields as
    // they were.
    const CasoNotaManual casos[] = {
        {"number", "123", true, "000123"},
        {"not a number", "12A", true, "000000"},
        {"cancelled", nullptr, false, ""},
    };
    for (const CasoNotaManual& c : casos) {
        SCOPED_TRACE(c.nome);
        TfrmVenda& form = Criar(false);
        QString titulo;
        QString prompt;
        QStringList botoes;
        AoAbrirModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            titulo = dlg->windowTitle();
            prompt = dlg->labelText();
            for (const QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
                botoes << b->text();
            if (!c.digitado) {
                dlg->reject();
                return;
            }
            auto* edit = dlg->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, QString::fromLatin1(c.digitado));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        Tecla(Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(titulo, sale::kTituloNotaManual);
        EXPECT_EQ(prompt, sale::kPromptNotaManual);
        // Sorted because the order in which the buttons are found depends on how the dialog builds
        // them.
        botoes.sort();
        EXPECT_EQ(botoes, (QStringList{"Cancelar", "OK"}));
        EXPECT_EQ(form.Dados().notaManual, c.notaManual);
        EXPECT_EQ(form.Dados().numeroNotaManual.toString(), QString::fromLatin1(c.numero));
        m_form.reset();
    }
}

// ---- the cheque list's rules ----------------------------------------------------------------

struct CasoCpfCheque
{
    const char* nome;
    const char* cpfCnpj;
    QString aviso;     // empty: none
    int emitId;        // 0: Null
    const char* nomeEmit;
};

TEST_P(OutrasAcoesVendaTest, TheChequeNumberFindsTheRegisteredCustomerOrWarns)
{
    // The length decides which message a bad number gets: 4 digits are reported as a CPF and 12 as
    // a CNPJ. The two full-length bad numbers differ from a registered one only in the last digit,
    // so they test the check digits.
    const CasoCpfCheque casos[] = {
        {"registered CPF, typed with punctuation", "123.456.789-09", {}, 7, "MARIA DAS DORES"},
        {"registered CNPJ", "11444777000161", {}, 8, "MERCADINHO LTDA"},
        {"invalid CPF", "12345678900", sale::kMsgCpfInvalido, 0, ""},
        {"short number", "1234", sale::kMsgCpfInvalido, 0, ""},
        {"invalid CNPJ", "11444777000162", sale::kMsgCnpjInvalido, 0, ""},
        {"12 digits", "123456789012", sale::kMsgCnpjInvalido, 0, ""},
    };
    TfrmVenda& form = Criar(true);
    int dialogos = 0;
    // Must not be called in this test: each number is either registered or invalid, and the dialog
    // is only for a valid number that nobody has.
    form.OutrasAcoes().Servicos().cadastroClienteCheque = [&](QString&, QString&) {
        ++dialogos;
        return false;
    };
    int n = 0;
    for (const CasoCpfCheque& c : casos) {
        SCOPED_TRACE(c.nome);
        // The warnings are read from the double's whole record, so those of the previous case have
        // to go first.
        testutil::MensagensTeste().Limpar();
        platform::TDataSet& cheques = NovoCheque(QByteArray::number(++n).constData());
        // Setting the field is enough to run the lookup or the warning; the results are read
        // before the row is posted.
        cheques.FieldByName(QStringLiteral("cpf_cnpj")).SetAsString(QString::fromLatin1(c.cpfCnpj));
        EXPECT_EQ(Avisos(), c.aviso.isEmpty() ? QStringList{} : QStringList{c.aviso});
        EXPECT_EQ(cheques.FieldByName(QStringLiteral("emit_id")).AsInteger(), c.emitId);
        EXPECT_EQ(cheques.FieldByName(QStringLiteral("nome_emit")).AsString(), QString::fromLatin1(c.nomeEmit));
        cheques.Post();
    }
    EXPECT_EQ(dialogos, 0);

    // A blank number clears the issuer.
    platform::TDataSet& cheques = form.Cheques();
    // The first row is the one with customer 7 as its issuer, so there is something to clear.
    cheques.First();
    cheques.Edit();
    cheques.FieldByName(QStringLiteral("cpf_cnpj")).SetAsString(QString());
    EXPECT_TRUE(cheques.FieldByName(QStringLiteral("emit_id")).IsNull());
    EXPECT_TRUE(cheques.FieldByName(QStringLiteral("nome_emit")).IsNull());
    cheques.Post();
}

TEST_P(OutrasAcoesVendaTest, AValidUnregisteredNumberAsksTheChequeCustomerAndCancelClearsIt)
{
    TfrmVenda& form = Criar(true);
    (void)form;
    platform::TDataSet& cheques = NovoCheque("CH1");
    bool aberto = false;
    AoAbrirModal([&](QWidget* w) {
        auto* dlg = qobject_cast<sale::TfrmDlgCadCliCheque*>(w);
        ASSERT_NE(dlg, nullptr);
        aberto = true;
        EXPECT_EQ(dlg->windowTitle(), sale::TfrmDlgCadCliCheque::kTitulo);
        // A name is typed before Escape to show that a partly filled dialog still registers
        // nobody.
        QTest::keyClicks(dlg->edtNome, QStringLiteral("jose"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    // A valid number that no seeded customer has. The assignment blocks while the dialog is open
    // and returns once Escape has closed it.
    cheques.FieldByName(QStringLiteral("cpf_cnpj")).SetAsString(QStringLiteral("52998224725"));
    EXPECT_TRUE(aberto);
    // Cancelling also drops the number itself, so the row does not keep a number without an
    // issuer.
    EXPECT_TRUE(cheques.FieldByName(QStringLiteral("cpf_cnpj")).IsNull());
    EXPECT_TRUE(cheques.FieldByName(QStringLiteral("emit_id")).IsNull());
    EXPECT_TRUE(cheques.FieldByName(QStringLiteral("nome_emit")).IsNull());
    EXPECT_EQ(CommittedCount(QStringLiteral("cliente")), 2) << "nothing registered";
}

struct CasoCadastroCheque
{
    const char* nome;
    const char* numero;
    const char* colunaNumero; // where the number is stored
    const char* tipo;
};

TEST_P(OutrasAcoesVendaTest, TheChequeCustomerDialogOkRegistersTheIssuer)
{
    const CasoCadastroCheque casos[] = {
        {"CPF", "52998224725", "ACPF", "F"},
        {"CNPJ", "11222333000181", "ACGC", "J"},
    };
    TfrmVenda& form = Criar(true);
    (void)form;
    int n = 0;
    for (const CasoCadastroCheque& c : casos) {
        SCOPED_TRACE(c.nome);
        platform::TDataSet& cheques = NovoCheque(QByteArray::number(++n).constData());
        AoAbrirModal([](QWidget* w) {
            auto* dlg = qobject_cast<sale::TfrmDlgCadCliCheque*>(w);
            ASSERT_NE(dlg, nullptr);
            // A name of blanks is refused first with a warning; the dialog stays.
            QString aviso;
            // Used for both refusals: it keeps the text of the box in `aviso` and closes it, which
            // lets the blocked click on OK return.
            const auto guardarAviso = [&aviso](QWidget* caixa) {
                if (auto* box = qobject_cast<QMessageBox*>(caixa))
                    aviso = box->text();
                caixa->close();
            };
            // Armed from inside the open dialog, which is passed as the window to skip; otherwise
            // the poll would take the dialog for the warning and close it.
            AoAbrirModal(guardarAviso, dlg);
            QTest::keyClicks(dlg->edtNome, QStringLiteral("   "));
            dlg->btnOk->Click();
            EXPECT_EQ(aviso, sale::TfrmDlgCadCliCheque::kMsgDigiteNome);
            EXPECT_TRUE(dlg->isVisible());
            // A character the register cannot store is refused, naming the field; the phone stays.
            AoAbrirModal(guardarAviso, dlg);
            dlg->edtNome->clear();
            controls_test::Type(dlg->edtNome, QStringLiteral("joao ☕"));
            QTest::keyClicks(dlg->edtFone, QStringLiteral("85 3333-4444"));
            dlg->btnOk->Click();
            EXPECT_EQ(aviso, RecusaDoCaractere("O nome", "☕"));
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->edtFone->text(), QStringLiteral("85 3333-4444"));
            dlg->edtFone->clear();
            // Typed keys are added to what the field holds, so the refused text is removed before
            // the accepted name is typed.
            dlg->edtNome->clear();
            // The blanks at both ends and the lower case are deliberate: the name must be stored
            // trimmed and in capitals.
            QTest::keyClicks(dlg->edtNome, QStringLiteral("  joao da silva cheques e cia ltda filhos "));
            QTest::keyClicks(dlg->edtFone, QStringLiteral("85 3333-4444"));
            dlg->btnOk->Click();
        });
        cheques.FieldByName(QStringLiteral("cpf_cnpj")).SetAsString(QString::fromLatin1(c.numero));
        const int emitente = cheques.FieldByName(QStringLiteral("emit_id")).AsInteger();
        // A null issuer reads as 0, so this stops the test before the query below looks for a
        // customer that does not exist.
        ASSERT_GT(emitente, 0);
        EXPECT_EQ(cheques.FieldByName(QStringLiteral("nome_emit")).AsString(),
                  "JOAO DA SILVA CHEQUES E CIA LTDA FILHOS");
        EXPECT_EQ(cheques.FieldByName(QStringLiteral("cpf_cnpj")).AsString(), QString::fromLatin1(c.numero));
        cheques.Post();
        // The number's column name is put into the query by case. In SQL a null makes the whole
        // concatenation null, so a number stored in the other column fails the comparison.
        const QString sql = QStringLiteral("select anome || '|' || aapelido || '|' || afone || '|' || %1 || '|' || "
                                           "atipo || '|' || tipo_cadastro || '|' || ind_ie || '|' || acodempresa "
                                           "from cliente where acodcliente = %2")
                                .arg(QString::fromLatin1(c.colunaNumero))
                                .arg(emitente);
        // The full name has 39 characters and the short name keeps the first 30, which is why it
        // ends in "CIA LT". With no row found, value(0) gives an empty string and the comparison
        // fails cleanly.
        EXPECT_EQ(CommittedRows(sql).value(0),
                  QStringLiteral("JOAO DA SILVA CHEQUES E CIA LTDA FILHOS|JOAO DA SILVA CHEQUES E CIA LT|"
                                 "85 3333-4444|%1|%2|Q|1|01")
                      .arg(QString::fromLatin1(c.numero), QString::fromLatin1(c.tipo)));
    }
}

TEST_P(OutrasAcoesVendaTest, TheBankCodeFillsTheBankName)
{
    Criar(true);
    platform::TDataSet& cheques = NovoCheque("CH1");
    // "001" is the seeded bank. The name is filled as soon as the code is set, and clearing the
    // code must clear the name too, so that no stale bank stays on the cheque.
    cheques.FieldByName(QStringLiteral("banco")).SetAsString(QStringLiteral("001"));
    EXPECT_EQ(cheques.FieldByName(QStringLiteral("nome_banco")).AsString(), "BANCO DO BRASIL");
    cheques.FieldByName(QStringLiteral("banco")).SetAsString(QString());
    EXPECT_TRUE(cheques.FieldByName(QStringLiteral("nome_banco")).IsNull());
}

// ---- renders --------------------------------------------------------------------------------

TEST_P(OutrasAcoesVendaTest, RenderOfTheScreenInBothEmissionModes)
{
    m_caixa->situacao.permiteEmissaoRomaneio = true;
    TfrmVenda& form = Criar(false);
    QLabel* qtde = form.findChild<QLabel*>(QStringLiteral("lblQtde"));
    ASSERT_NE(qtde, nullptr);
    // Taken before the mode changes, so the test can also show that the two modes do not share a
    // colour.
    const QColor normal = sale::CorFundo(qtde);
    // Saving an image does not create its folder.
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(form.grab().save(QStringLiteral(PDV_RENDER_DIR "/venda_emissao_normal.png")));

    Tecla(Qt::Key_F11, Qt::ControlModifier);
    // Stops here if the key did not switch the mode, as the colour checks below would mean
    // nothing.
    ASSERT_FALSE(form.Controlador().ModoEmissao());
    EXPECT_EQ(sale::CorFundo(qtde), sale::kCorEmissaoAlternativa);
    EXPECT_NE(normal, sale::kCorEmissaoAlternativa);
    const QImage alternativa = form.grab().toImage();
    EXPECT_TRUE(alternativa.save(QStringLiteral(PDV_RENDER_DIR "/venda_emissao_alternativa.png")));
    // The painted label carries the mode's colour.
    const QPoint centro = qtde->mapTo(&form, QPoint(4, qtde->height() / 2));
    // The grabbed image is measured in device pixels and the label's position in logical ones: at
    // a ratio of 2, the point (4, 10) is read at (8, 20). The point lies near the label's left
    // edge, at half its height.
    EXPECT_EQ(alternativa.pixelColor(centro * form.devicePixelRatioF()), sale::kCorEmissaoAlternativa);
}

// Without this the parameterised tests above would have no backend to run on; the second function
// gives each run its backend's name.
INSTANTIATE_TEST_SUITE_P(Bancos, OutrasAcoesVendaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
