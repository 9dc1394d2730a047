// The sale screen's small dialogs driven by real key events: the price table always opening
// on the retail term price, the message list, the invalid-NCM list whose OK waits for the
// check box, the theme pictures, the routines the screen reaches through registries, and on
// a real database the bank choice, the pending-order list's type flags, the seller search's
// options and the seller choice with its "000" and its refusals.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/Exceptions.h"
#include "data/AddrBizObj.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"
#include "sale/AutorizacaoVenda.h"
#include "sale/DlgAgenteCobranca.h"
#include "sale/DlgEscolheVendedor.h"
#include "sale/DlgListaMensagens.h"
#include "sale/DlgListaPedidosComErro.h"
#include "sale/DlgListagemItensPedidoNCMInvalidosCaixa.h"
#include "sale/DlgPesquisaProdutoCaixa.h"
#include "sale/DlgPesquisaVendedor.h"
#include "sale/DlgSelecionaTabelaPrecos.h"
#include "sale/ImagensTema.h"
#include "sale/TemaVenda.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"
#include "ui/zvLabel.h"

namespace {

using controls_test::MessageBoxCloser;
using controls_test::WhenModal;

// Drives each sale dialog as an operator would and compares what it hands back. Where a dialog has
// a static Execute, a WhenModal object is built before the call and its lambda works the open
// dialog, leaving what it saw in locals that are mostly checked once Execute returns; other tests
// build the form and set it up before showing or querying it. The invalid-NCM tests use a dataset
// in memory, and the bank, order and seller tests use DlgVendaDbTest, whose current company is
// '01'. Render saves pictures along the way but compares none of them.
void Render(QWidget* form, const QString& arquivo)
{
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(PDV_RENDER_DIR "/") + arquivo));
}

// A modal dialog made the active window, so that focus changes really happen.
void Ativar(QWidget* f)
{
    QApplication::setActiveWindow(f);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
}

// Closes a dialog a failed assertion left open.
struct FecharAoSair
{
    QDialog* dialogo;
    // An ASSERT that fails returns from the lambda while the dialog's modal loop is still running,
    // and Execute would then go on waiting. The destructor runs on that early return too and ends
    // the loop.
    ~FecharAoSair()
    {
        // A dialog already closed by its last key must be left alone, since done would replace the
        // accepted result with Rejected.
        if (dialogo->isVisible())
            dialogo->done(QDialog::Rejected);
    }
};

// ---- price table ------------------------------------------------------------------------------

TEST(DlgSelecionaTabelaPrecosTest, OpensOnTheRetailTermPriceAndReturnsTheChosenIndex)
{
    struct Caso
    {
        const char* nome;
        int descidas; // Down keys in the list before confirming
        bool ctrlEnter; // Ctrl+Enter, else Enter (OK is the default inside the list)
        quint8 esperado;
    };
    // The list opens on index 1 and has six entries, 0 to 5. Three Downs give 1 + 3 = 4; nine
    // would give 10, but the selection stops at the last entry, 5.
    for (const Caso& c : {Caso{"untouched", 0, true, 1}, Caso{"down three", 3, false, 4},
                          Caso{"past the end", 9, true, 5}}) {
        SCOPED_TRACE(c.nome);
        // No valid index is -1, so a lambda that did not run cannot pass for a list opened on the
        // right entry.
        int indiceAoAbrir = -1;
        QString titulo;
        QStringList itens;
        WhenModal<sale::TfrmDlgSelecionaTabelaPrecos> acao([&](sale::TfrmDlgSelecionaTabelaPrecos* f) {
            Ativar(f);
            FecharAoSair fechar{f};
            indiceAoAbrir = f->cboTabelaPrecos->currentIndex();
            titulo = f->windowTitle();
            for (int i = 0; i < f->cboTabelaPrecos->count(); ++i)
                itens << f->cboTabelaPrecos->itemText(i);
            // Stops here if the list lacks the focus, because the keys below are meant for it as
            // the dialog opens, with no click first.
            ASSERT_EQ(QApplication::focusWidget(), f->cboTabelaPrecos);
            if (c.descidas == 3)
                Render(f, QStringLiteral("dlg_seleciona_tabela_precos.png"));
            for (int i = 0; i < c.descidas; ++i)
                QTest::keyClick(f->cboTabelaPrecos, Qt::Key_Down);
            QTest::keyClick(f->cboTabelaPrecos, Qt::Key_Return, c.ctrlEnter ? Qt::ControlModifier : Qt::NoModifier);
        });
        // Zero goes in and the list still opens on 1, so the incoming value does not choose the
        // first selection.
        quint8 tabela = 0;
        EXPECT_TRUE(sale::TfrmDlgSelecionaTabelaPrecos::Execute(tabela));
        EXPECT_TRUE(acao.ran);
        EXPECT_EQ(indiceAoAbrir, 1);
        EXPECT_EQ(tabela, c.esperado);
        EXPECT_EQ(titulo, "Tabela de Preços");
        EXPECT_EQ(itens, QStringList({"Preço de venda varejo AV", "Preço de venda varejo AP",
                                      "Preço de venda \"A\"", "Preço de venda \"B\"", "Preço de venda atacado AV",
                                      "Preço de venda atacado AP"}));
    }
}

TEST(DlgSelecionaTabelaPrecosTest, EscLeavesTheTableUntouched)
{
    WhenModal<sale::TfrmDlgSelecionaTabelaPrecos> acao([](sale::TfrmDlgSelecionaTabelaPrecos* f) {
            Ativar(f);
        // Moves the selection first, so that Esc has a change to throw away; the caller's 5 must
        // come back as it went in.
        QTest::keyClick(f->cboTabelaPrecos, Qt::Key_Down);
        QTest::keyClick(f->cboTabelaPrecos, Qt::Key_Escape);
    });
    quint8 tabela = 5;
    EXPECT_FALSE(sale::TfrmDlgSelecionaTabelaPrecos::Execute(tabela));
    EXPECT_TRUE(acao.ran);
    EXPECT_FALSE(acao.timedOut);
    EXPECT_EQ(tabela, 5);
}

// ---- message list -----------------------------------------------------------------------------

TEST(DlgListaMensagensTest, AppendsInOrderAndClosesWithOkOrEsc)
{
    // The same messages are closed once with Ctrl+Enter and once with Esc, each time on a new form
    // so nothing is carried over.
    for (const bool confirmar : {true, false}) {
        sale::TfrmDlgListaMensagens form;
        EXPECT_EQ(form.lblLegenda->text(), "*Legenda do aviso");
        EXPECT_EQ(form.lblTituloInfo->text(), "Verifique as inconsistências listadas a baixo e tente novamente.");
        form.setWindowTitle(QStringLiteral("Pré-validação do pedido"));
        form.AdicionarMensagem(QStringLiteral("Produto 10 sem NCM"));
        // Adds a whole list after a single message; the list must join the end and not replace
        // what is there.
        form.AdicionarMensagens({QStringLiteral("Cliente sem CPF"), QStringLiteral("Forma de pagamento inválida")});
        form.DefinirLegenda(QStringLiteral("* itens bloqueados"));
        EXPECT_EQ(form.Mensagens(), QStringList({"Produto 10 sem NCM", "Cliente sem CPF",
                                                 "Forma de pagamento inválida"}));
        EXPECT_EQ(form.lblLegenda->text(), "* itens bloqueados");
        WhenModal<sale::TfrmDlgListaMensagens> acao([&](sale::TfrmDlgListaMensagens* f) {
            Ativar(f);
            // Both closing keys are pressed with the focus in the message text, so they have to
            // work from there and not just from the buttons.
            f->memMSG->setFocus();
            if (confirmar) {
                Render(f, QStringLiteral("dlg_lista_mensagens.png"));
                QTest::keyClick(f->memMSG, Qt::Key_Return, Qt::ControlModifier);
            } else {
                QTest::keyClick(f->memMSG, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(form.exec(), confirmar ? ui::mrOk : ui::mrCancel);
        EXPECT_TRUE(acao.ran);
        // The caption shows the window title given after the form was built, so it cannot be fixed
        // in the constructor.
        EXPECT_EQ(form.lblTitulo->Caption(), "Pré-validação do pedido");
    }
}

// ---- invalid NCM list -------------------------------------------------------------------------

class NCMInvalidosTest : public ::testing::Test
{
protected:
    // Builds the rows in memory, the fields first and then Open. The descriptions hold a semicolon
    // and double quotes and one NCM is empty, so the export has something to quote and an empty
    // cell to write.
    void SetUp() override
    {
        m_itens.AddField(QStringLiteral("CODIGO"), platform::FieldType::Integer);
        m_itens.AddField(QStringLiteral("DESCRICAO"), platform::FieldType::VarChar, 40);
        m_itens.AddField(QStringLiteral("NCM"), platform::FieldType::VarChar, 10);
        m_itens.Open();
        Linha(10, QStringLiteral("ARROZ; TIPO 1"), QStringLiteral("1006"));
        Linha(11, QStringLiteral("FEIJÃO \"CARIOCA\""), QString());
        // Appending leaves the last row current; the dialogs are given the dataset on its first
        // row.
        m_itens.First();
    }

    void Linha(int codigo, const QString& descricao, const QString& ncm)
    {
        // The values belong to a new record between Append and Post, and it is Post that stores
        // the row.
        m_itens.Append();
        m_itens.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
        m_itens.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(descricao);
        m_itens.FieldByName(QStringLiteral("NCM")).SetAsString(ncm);
        m_itens.Post();
    }

    // Belongs to the fixture; the form just borrows it, so each test takes it back with
    // SetDSItems(nullptr) before its form goes away.
    platform::TDataSet m_itens;
};

TEST_F(NCMInvalidosTest, OkStaysDisabledUntilTheBoxIsTicked)
{
    sale::TfrmDlgListagemItensPedidoNCMInvalidosCaixa form;
    form.SetDSItems(&m_itens);
    EXPECT_EQ(form.windowTitle(), "Produtos com classificação fiscal inválida");
    EXPECT_EQ(form.btnAjuda->Caption(), "Exportar");
    // Each flag starts at the opposite of what is expected, so a lambda that did not run fails the
    // checks.
    bool okAntes = true;
    bool abertoAposCtrlEnter = false;
    bool okMarcado = false;
    bool focoNoOk = false;
    bool defaultMarcado = false;
    bool okDesmarcado = true;
    QString cabecalho;
    WhenModal<sale::TfrmDlgListagemItensPedidoNCMInvalidosCaixa> acao(
        [&](sale::TfrmDlgListagemItensPedidoNCMInvalidosCaixa* f) {
            Ativar(f);
            FecharAoSair fechar{f};
            cabecalho = f->lblProductName->Caption();
            okAntes = f->btnOk->isEnabled();
            // Ctrl+Enter cannot get round the box.
            f->dbgItems->setFocus();
            QTest::keyClick(f->dbgItems, Qt::Key_Return, Qt::ControlModifier);
            abertoAposCtrlEnter = f->isVisible();
            f->chkConfirmaLeitura->setFocus();
            // Ticking the box does three things, each read below: it enables OK, makes it the
            // default button and moves the focus to it.
            QTest::keyClick(f->chkConfirmaLeitura, Qt::Key_Space);
            okMarcado = f->btnOk->isEnabled();
            defaultMarcado = f->btnOk->Default();
            focoNoOk = QApplication::focusWidget() == f->btnOk;
            // The focus went to OK with the tick, so it is brought back before the box is cleared.
            f->chkConfirmaLeitura->setFocus();
            QTest::keyClick(f->chkConfirmaLeitura, Qt::Key_Space);
            okDesmarcado = f->btnOk->isEnabled();
            // Ticked a third time because the clearing above disabled OK again, and the last
            // Ctrl+Enter needs it enabled.
            QTest::keyClick(f->chkConfirmaLeitura, Qt::Key_Space);
            Render(f, QStringLiteral("dlg_itens_ncm_invalidos.png"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        });
    EXPECT_EQ(form.exec(), ui::mrOk);
    EXPECT_TRUE(acao.ran);
    EXPECT_FALSE(okAntes);
    EXPECT_TRUE(abertoAposCtrlEnter);
    EXPECT_TRUE(okMarcado);
    EXPECT_TRUE(defaultMarcado);
    EXPECT_TRUE(focoNoOk);
    EXPECT_FALSE(okDesmarcado);
    EXPECT_EQ(cabecalho, "Produtos com classificação fiscal inválida");
    form.SetDSItems(nullptr);
}

TEST_F(NCMInvalidosTest, ExportsEveryRowWithItsColumns)
{
    sale::TfrmDlgListagemItensPedidoNCMInvalidosCaixa form;
    form.SetDSItems(&m_itens);
    QTemporaryDir dir;
    struct Caso
    {
        sale::TTipoExportacaoGrade tipo;
        const char* arquivo;
        QString esperado;
    };
    // A cell is quoted when it holds the separator or a quote. "ARROZ; TIPO 1" is therefore quoted
    // in the CSV and left bare between tabs, while the quotes in the second description are
    // doubled in both. The empty NCM writes nothing after its separator, and each line ends in CR
    // LF, the last included.
    const Caso casos[] = {
        {sale::TTipoExportacaoGrade::CSV, "itens.csv",
         QStringLiteral("CODIGO;DESCRICAO;NCM\r\n10;\"ARROZ; TIPO 1\";1006\r\n11;\"FEIJÃO \"\"CARIOCA\"\"\";\r\n")},
        {sale::TTipoExportacaoGrade::Tabulado, "itens.txt",
         QStringLiteral("CODIGO\tDESCRICAO\tNCM\r\n10\tARROZ; TIPO 1\t1006\r\n11\t\"FEIJÃO \"\"CARIOCA\"\"\"\t\r\n")},
    };
    for (const Caso& c : casos) {
        const QString caminho = dir.filePath(QString::fromLatin1(c.arquivo));
        sale::ExportarGrade(form.dbgItems, caminho, c.tipo);
        QFile f(caminho);
        // Opened without the Text flag, so that CR LF reaches the comparison unchanged on all
        // platforms.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), c.esperado) << c.arquivo;
    }
    sale::ExportarGrade(form.dbgItems, dir.filePath("itens.html"), sale::TTipoExportacaoGrade::HTML);
    QFile html(dir.filePath("itens.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains("<td>FEIJÃO &quot;CARIOCA&quot;</td>"));
    // The folder does not exist, so the file cannot be created, and that failure must reach the
    // caller as an exception.
    EXPECT_THROW(sale::ExportarGrade(form.dbgItems, dir.filePath("nao/existe/x.csv"), sale::TTipoExportacaoGrade::CSV),
                 core::EOperacaoInvalida);
    form.SetDSItems(nullptr);
}

// ---- theme pictures ---------------------------------------------------------------------------

TEST(ImagensTemaTest, HoldsTheFourPicturesOfEachThemeAndIsNeverShown)
{
    QWidget dono;
    // Owned by dono through Qt's parent link, so it is not deleted here.
    auto* imagens = new sale::TfrmImagensTema(&dono);
    // Showing a parent normally shows its children too; this one has to stay hidden even so.
    dono.show();
    EXPECT_FALSE(imagens->isVisible());
    // The labels of a theme are listed in the order of fontes below, background, its complement,
    // logo and its complement, because the two lists are compared by index.
    const QList<std::pair<int, QList<QLabel*>>> temas = {
        {0, {imagens->imgBGLaranja, imagens->imgCompBGLaranja, imagens->imgLogoLaranja, imagens->imgCompLogoLaranja}},
        {1, {imagens->imgBGVerde, imagens->imgCompBGVerde, imagens->imgLogoVerde, imagens->imgCompLogoVerde}},
        {2, {imagens->imgBGAzul, imagens->imgCompBGAzul, imagens->imgLogoAzul, imagens->imgCompLogoAzul}}};
    for (const auto& [tema, labels] : temas) {
        const sale::TImagensTema& esperado = sale::ImagensTema(tema);
        const QList<QImage> fontes = {esperado.bg, esperado.compBG, esperado.logo, esperado.compLogo};
        for (int i = 0; i < 4; ++i) {
            // Without this a missing picture could be compared with an empty label and pass.
            ASSERT_FALSE(fontes[i].isNull());
            // Both sides are brought to one format, since going through a pixmap may change it and
            // just the pixels matter here.
            EXPECT_EQ(labels[i]->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                      fontes[i].convertToFormat(QImage::Format_ARGB32))
                << labels[i]->objectName().toStdString();
        }
    }
    EXPECT_EQ(imagens->findChild<QLabel*>("imgCompLogoVerde"), imagens->imgCompLogoVerde);
}

// ---- routines of other subsystems ---------------------------------------------------------------

TEST(RegistrosVendaTest, ProductSearchAndAuthorisationRaiseUntilRegistered)
{
    // The part without a registered service has to come first, before the test registers one. The
    // exceptions are caught by hand, and not with EXPECT_THROW, because the message the operator
    // reads is checked too.
    core::IBundlePtr bag;
    try {
        sale::TfrmDlgPesquisaProdutoCaixa::Execute(bag, 42);
        ADD_FAILURE() << "no exception";
    } catch (const core::EOperacaoInvalida& e) {
        EXPECT_EQ(e.message(), "A pesquisa de produtos não está disponível neste programa");
    }
    int codigo = 7;
    QString nome = "antes";
    try {
        sale::AutorizarVenda("BX_CFE_SEM_CONF", codigo, QString(), nome);
        ADD_FAILURE() << "no exception";
    } catch (const core::EOperacaoInvalida& e) {
        EXPECT_EQ(e.message(), "A autorização de usuário não está disponível neste programa");
    }
    // The refusal comes before anything is written, so the caller's code is still 7.
    EXPECT_EQ(codigo, 7);

    int opcoesRecebidas = 0;
    // The lambda holds a reference to a local of this test, so the service must not outlive it;
    // RemoverServico below sees to that and leaves the registry empty for other tests.
    core::RegistrarServico(sale::kPesquisaProdutoCaixa, [&](core::IBundlePtr& r, int opcoes) {
        opcoesRecebidas = opcoes;
        r = core::TBundle::Create();
        r->SetString("ident", "7891000100103");
        return true;
    });
    EXPECT_TRUE(sale::TfrmDlgPesquisaProdutoCaixa::Execute(bag, 42));
    EXPECT_EQ(opcoesRecebidas, 42);
    EXPECT_EQ(bag->GetString("ident"), "7891000100103");
    core::RemoverServico(sale::kPesquisaProdutoCaixa);

    QDialog dialogo;
    QLabel titulo(&dialogo);
    // Sets the title text and gives the dialog a dragger as a child, found below by its type.
    sale::EstilizarPesquisaProdutoCaixa(&dialogo, &titulo);
    EXPECT_EQ(titulo.text(), "Pesquisa de Produtos");
    EXPECT_NE(dialogo.findChild<ui::TWindowDragger*>(), nullptr);
}

// ---- on a real database -----------------------------------------------------------------------

class DlgVendaDbTest : public DataLayerFixture
{
protected:
    // Sets up two companies and stops if '01' is not the current one, because the expected lists
    // take the rows of '01' as their own and those of '02' as foreign.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('02', 'LOJA DOIS')");
        data::CreateEmpresas();
        ASSERT_EQ(data::EmpresaAtual(), "01");
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the base fixture last.
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Commits one seller. A corretor of 0 stands for none and is written as null, so a broker code
    // of 0 cannot be made with this helper.
    void Vendedor(int codigo, const QString& nome, const QString& apelido, const char* tipo, const char* inativo,
                  const QString& empresa = QStringLiteral("01"), int corretor = 0) const
    {
        // The names have their apostrophes doubled, as "BRUNO D'AVILA" needs. The code fills %1,
        // the five texts %2 to %6, and the broker code %7 without quotes so that null stays a
        // null.
        ExecCommitted(QStringLiteral("insert into vendedores (acodvendedor, anome, aapelido, atipo_vendedor, "
                                     "inativo, acodempresa, acodcorretor) values (%1, '%2', '%3', '%4', '%5', '%6', %7)")
                          .arg(codigo)
                          .arg(QString(nome).replace("'", "''"), QString(apelido).replace("'", "''"),
                               QString::fromLatin1(tipo), QString::fromLatin1(inativo), empresa)
                          .arg(corretor ? QString::number(corretor) : QStringLiteral("null")));
    }

    // Gives both kinds, V and C, an active and an inactive seller, all in company '01'. The names
    // rise with the codes, so a list ordered by name reads 5, 6, 7, 8, 9, and seller 5 alone has a
    // broker code.
    void Sellers() const
    {
        //        code  name              nickname  kind inactive
        Vendedor(5, "ANA SOUZA", "ANINHA", "V", "F", "01", 900);
        Vendedor(6, "BRUNO D'AVILA", "BRUNO", "V", "F");
        Vendedor(7, "CARLA INATIVA", "CARLA", "V", "T");
        Vendedor(8, "DIEGO CORRETOR", "DIEGO", "C", "F");
        Vendedor(9, "ELISA CORRETORA", "ELISA", "C", "T");
    }
};

PDV_DB_BACKENDS(DlgVendaDbTest);

// The agents go in out of order and one has no account, so the list must sort them and leave that
// one out. Down then selects BANCO B, whose agent code is 3 and whose account is 32: the account
// is what comes back.
TEST_P(DlgVendaDbTest, BankChoiceListsAgentsWithAnAccountAndReturnsTheChosenOne)
{
    ExecCommittedAll({"insert into contas (id, nome) values (31, 'BANCO A')",
                      "insert into contas (id, nome) values (32, 'BANCO B')",
                      "insert into agentes_cobranca (codigo, acodempresa, nome, conta_agente_cob_id) values (3, '01', "
                      "'BANCO B', 32)",
                      "insert into agentes_cobranca (codigo, acodempresa, nome) values (2, '01', 'SEM CONTA')",
                      "insert into agentes_cobranca (codigo, acodempresa, nome, conta_agente_cob_id) values (1, '01', "
                      "'BANCO A', 31)"});
    QStringList nomes;
    WhenModal<sale::TfrmDlgAgenteCobranca> acao([&](sale::TfrmDlgAgenteCobranca* f) {
            Ativar(f);
        FecharAoSair fechar{f};
        EXPECT_EQ(f->windowTitle(), "Escolha o banco para o Depósito em Conta");
        for (f->Consulta().First(); !f->Consulta().GetEof(); f->Consulta().Next())
            nomes << f->Consulta().FieldByName("NOME").AsString();
        // Reading the names left the cursor past the end; without this the Down key would not
        // start from BANCO A.
        f->Consulta().First();
        ASSERT_EQ(QApplication::focusWidget(), f->dbgAgenteCobranca);
        QTest::keyClick(f->dbgAgenteCobranca, Qt::Key_Down);
        Render(f, QStringLiteral("dlg_agente_cobranca.png"));
        QTest::keyClick(f->dbgAgenteCobranca, Qt::Key_Return, Qt::ControlModifier);
    });
    // No account has the number -5, so it shows whether Execute wrote to the variable.
    int conta = -5;
    EXPECT_TRUE(sale::TfrmDlgAgenteCobranca::Execute(conta));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(nomes, QStringList({"BANCO A", "BANCO B"}));
    EXPECT_EQ(conta, 32);

    WhenModal<sale::TfrmDlgAgenteCobranca> esc(
        [](sale::TfrmDlgAgenteCobranca* f) {
            Ativar(f); QTest::keyClick(f->dbgAgenteCobranca, Qt::Key_Escape); });
    conta = -5;
    EXPECT_FALSE(sale::TfrmDlgAgenteCobranca::Execute(conta));
    EXPECT_EQ(conta, -5);
}

// Confirming an empty list answers true without choosing anything, so a caller cannot take true
// alone as proof of an account; it must also see whether its variable changed. The order list
// below behaves differently and stays open.
TEST_P(DlgVendaDbTest, BankChoiceOnAnEmptyListIsTrueAndLeavesTheAccount)
{
    ExecCommitted("insert into agentes_cobranca (codigo, acodempresa, nome) values (2, '01', 'SEM CONTA')");
    WhenModal<sale::TfrmDlgAgenteCobranca> acao([](sale::TfrmDlgAgenteCobranca* f) {
            Ativar(f);
        EXPECT_TRUE(f->Consulta().IsEmpty());
        QTest::keyClick(f->dbgAgenteCobranca, Qt::Key_Return, Qt::ControlModifier);
    });
    int conta = -5;
    EXPECT_TRUE(sale::TfrmDlgAgenteCobranca::Execute(conta));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(conta, -5);
}

TEST_P(DlgVendaDbTest, PendingOrderListFiltersByTypeFlagsStatusAndNumber)
{
    // id, number, type, status
    const QList<std::tuple<int, int, const char*, const char*>> pedidos = {
        {1, 101, "V", "X"}, {2, 102, "P", "X"}, {3, 103, "S", "X"}, {4, 104, "R", "X"},
        {5, 105, "O", "X"}, {6, 106, "P", "P"}, {7, 107, "P", "X"}};
    QStringList sqls;
    // The same id fills both places of %1, and the day is id + 1 padded to two digits: order 1 is
    // dated 2026-12-02 and order 7 2026-12-08. Newest first is thus the same as highest id first.
    for (const auto& [id, numero, tipo, status] : pedidos)
        sqls << QStringLiteral("insert into pedidos (id, acodempresa, numero, tipo, status, nomecliente, dataemissao) "
                               "values (%1, '01', %2, '%3', '%4', 'CLIENTE %1', '2026-12-%5')")
                    .arg(id)
                    .arg(numero)
                    .arg(QString::fromLatin1(tipo), QString::fromLatin1(status))
                    .arg(id + 1, 2, 10, QChar('0'));
    ExecCommittedAll(sqls);

    struct Caso
    {
        const char* nome;
        // One bit for each type. 0x02 is P, 0x41 = 0x40 + 0x01 gives V and R, and 0x4B = 0x40 +
        // 0x08 + 0x02 + 0x01 gives all four, which leaves 0x08 for S. Zero sets no condition on
        // the type, so order 5 of type O is listed just in that case.
        quint8 flags;
        // Zero means any number. A number does not lift the status condition: 106 exists but its
        // status is P, so the search finds nothing.
        int numero;
        QString condicaoTipo; // empty: none
        QList<int> ids;       // in the default order (newest first)
    };
    const Caso casos[] = {
        {"P only", 0x02, 0, "tipo in ('P')", {7, 2}},
        {"no flag", 0x00, 0, QString(), {7, 5, 4, 3, 2, 1}},
        {"all four", 0x4B, 0, "tipo in ('V','P','S','R')", {7, 4, 3, 2, 1}},
        {"V and R", 0x41, 0, "tipo in ('V','R')", {4, 1}},
        {"number", 0x4B, 103, "tipo in ('V','P','S','R')", {3}},
        {"number of another status", 0x4B, 106, "tipo in ('V','P','S','R')", {}},
    };
    // One form serves all the cases, so a condition left over from the search before would show up
    // in the comparison.
    sale::TfrmDlgListaPedidosComErro form;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        form.Flags = c.flags;
        form.Pesquisar(c.numero, sale::TfrmDlgListaPedidosComErro::kOrdemPadrao);
        // Built in the order the dialog adds its conditions: type, status, number. The comparison
        // is exact, down to the space after the status list.
        QStringList esperadas;
        if (!c.condicaoTipo.isEmpty())
            esperadas << c.condicaoTipo;
        esperadas << "status in ('X') ";
        if (c.numero > 0)
            esperadas << "p.numero = :NUMERO";
        EXPECT_EQ(form.qryPedidos.Conditions, esperadas);
        QList<int> ids;
        for (form.qryPedidos.First(); !form.qryPedidos.Eof(); form.qryPedidos.Next())
            ids << form.qryPedidos.FieldByName("ID").AsInteger();
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(form.btnOk->isEnabled(), !c.ids.isEmpty());
    }
    form.Flags = 0;
    form.Pesquisar(0, sale::TfrmDlgListaPedidosComErro::kOrdemPadrao);
    QStringList tipos;
    for (form.qryPedidos.First(); !form.qryPedidos.Eof(); form.qryPedidos.Next())
        tipos << form.qryPedidos.FieldByName("DESC_TIPO").AsString();
    // Rows 7, 5, 4, 3, 2, 1 have the types P, O, R, S, P, V. The type O has no description and
    // gives an empty text.
    EXPECT_EQ(tipos, QStringList({"PV", "", "OS Serv.", "OS Ped.", "PV", "DAV"}));
}

TEST_P(DlgVendaDbTest, PendingOrderListReturnsTheSelectedOrder)
{
    ExecCommittedAll({"insert into pedidos (id, acodempresa, numero, tipo, status, dataemissao) values "
                      "(1, '01', 11, 'V', 'X', '2026-12-01')",
                      "insert into pedidos (id, acodempresa, numero, tipo, status, dataemissao) values "
                      "(2, '01', 12, 'P', 'X', '2026-12-02')"});
    bool focoNumero = false;
    WhenModal<sale::TfrmDlgListaPedidosComErro> acao([&](sale::TfrmDlgListaPedidosComErro* f) {
            Ativar(f);
        FecharAoSair fechar{f};
        EXPECT_EQ(f->windowTitle(), "Listagem de pedidos pendentes de finalização");
        EXPECT_EQ(f->Flags, 0x4B);
        // Alt+N, the number and Enter narrow the list to that order.
        QTest::keyClick(f->dbgPedidos, Qt::Key_N, Qt::AltModifier);
        focoNumero = QApplication::focusWidget() == f->edtCodigo;
        // Order 12 is newer and would be the first row, so the answer depends on this filter. What
        // comes back is the id of the order, 1, and not the number typed, 11.
        QTest::keyClicks(f->edtCodigo, "11");
        QTest::keyClick(f->edtCodigo, Qt::Key_Return);
        Render(f, QStringLiteral("dlg_lista_pedidos_com_erro.png"));
        QTest::keyClick(f->dbgPedidos, Qt::Key_Return, Qt::ControlModifier);
    });
    int pedido = -1;
    EXPECT_TRUE(sale::TfrmDlgListaPedidosComErro::Execute(pedido, sale::TfrmDlgListaPedidosComErro::kTodosTipos));
    EXPECT_TRUE(acao.ran);
    EXPECT_TRUE(focoNumero);
    EXPECT_EQ(pedido, 1);

    // OK on an empty list keeps the dialog open; Esc refuses.
    ExecCommitted("update pedidos set status = 'P'");
    bool abertoAposOk = false;
    WhenModal<sale::TfrmDlgListaPedidosComErro> vazia([&](sale::TfrmDlgListaPedidosComErro* f) {
            Ativar(f);
        // With no row to return, the same keys that confirmed above must leave the dialog open,
        // and the caller's -1 stays through the Esc that follows.
        QTest::keyClick(f->dbgPedidos, Qt::Key_Return, Qt::ControlModifier);
        abertoAposOk = f->isVisible();
        QTest::keyClick(f->dbgPedidos, Qt::Key_Escape);
    });
    pedido = -1;
    EXPECT_FALSE(sale::TfrmDlgListaPedidosComErro::Execute(pedido, 0x4B));
    EXPECT_TRUE(abertoAposOk);
    EXPECT_EQ(pedido, -1);
}

TEST_P(DlgVendaDbTest, SellerSearchOptionsChooseTypesAndInactiveOnes)
{
    Sellers();
    struct Caso
    {
        quint8 opcoes;
        QStringList condicoes;
        QList<int> codigos; // ordered by name
    };
    // Bit 1 asks for type V, bit 2 for type C and bit 4 lets the inactive ones in. With bits 1 and
    // 2 together V wins, so 3 finds the same as 1; with all three, 7, no condition is left and
    // everyone is listed.
    const Caso casos[] = {
        {7, {}, {5, 6, 7, 8, 9}},
        {1, {"o.atipo_vendedor = 'V'", "coalesce(o.inativo, 'F') = 'F'"}, {5, 6}},
        {2, {"o.atipo_vendedor = 'C'", "coalesce(o.inativo, 'F') = 'F'"}, {8}},
        {3, {"o.atipo_vendedor = 'V'", "coalesce(o.inativo, 'F') = 'F'"}, {5, 6}},
        {5, {"o.atipo_vendedor = 'V'"}, {5, 6, 7}},
        {6, {"o.atipo_vendedor = 'C'"}, {8, 9}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opcoes);
        sale::TfrmDlgPesquisaVendedor form;
        EXPECT_EQ(form.Opcoes, 1);
        EXPECT_EQ(form.cboCampo->currentText(), "Nome");
        form.Opcoes = c.opcoes;
        // Just sets the conditions and the order, so the options must be set before it, and the
        // test builds the SQL and opens the query itself.
        form.MontarPesquisa();
        EXPECT_EQ(form.Query1.Conditions, c.condicoes);
        EXPECT_EQ(form.Query1.OrderByClause, "o.anome");
        form.Query1.BuildSQL();
        form.Query1.Open();
        QList<int> codigos;
        // Needs no First, because the query was opened just above and stands on its first row.
        for (; !form.Query1.Eof(); form.Query1.Next())
            codigos << form.Query1.FieldByName("ACODVENDEDOR").AsInteger();
        EXPECT_EQ(codigos, c.codigos);
    }
}

TEST_P(DlgVendaDbTest, SellerSearchByEachFieldBindsTheTypedText)
{
    Sellers();
    struct Caso
    {
        Qt::Key tecla; // F2.. chooses the field
        const char* texto;
        QString ordem;
        QList<int> codigos;
    };
    // The eleven nines are cut to ten by the length of the field and still pass the integer range;
    // the search has to open and find nothing, not fail. "bruno d'a" shows that small letters
    // match and that an apostrophe does no harm to the query.
    const Caso casos[] = {
        {Qt::Key_F2, "6", "o.acodvendedor", {6}},
        {Qt::Key_F2, "99999999999", "o.acodvendedor", {}},
        {Qt::Key_F3, "bruno d'a", "o.anome", {6}},
        {Qt::Key_F4, "ANI", "o.aapelido", {5}},
        {Qt::Key_F5, "900", "o.acodcorretor", {5}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        sale::TfrmDlgPesquisaVendedor form;
        // Seven removes the conditions on type and inactivity, so the typed text alone decides
        // which sellers come.
        form.Opcoes = 7;
        ASSERT_TRUE(controls_test::ShowActive(form));
        // Chooses the field before the text is typed, as the field sets the length the edit
        // accepts.
        QTest::keyClick(form.edtWhat, c.tecla);
        form.edtWhat->clear();
        QTest::keyClicks(form.edtWhat, c.texto);
        QTest::keyClick(form.edtWhat, Qt::Key_Return);
        EXPECT_EQ(form.Query1.OrderByClause, c.ordem);
        // An unopened query would give an empty list and pass the case that expects no rows.
        ASSERT_TRUE(form.Query1.Active());
        QList<int> codigos;
        for (form.Query1.First(); !form.Query1.Eof(); form.Query1.Next())
            codigos << form.Query1.FieldByName("ACODVENDEDOR").AsInteger();
        EXPECT_EQ(codigos, c.codigos);
        EXPECT_EQ(form.edtWhat->maxLength(), c.tecla == Qt::Key_F3 ? 45 : c.tecla == Qt::Key_F4 ? 30 : 10);
        form.done(QDialog::Rejected);
    }
}

TEST_P(DlgVendaDbTest, SellerSearchReturnsTheChosenRowAndAlwaysANewBundle)
{
    Sellers();
    QString nomeMostrado;
    WhenModal<sale::TfrmDlgPesquisaVendedor> acao([&](sale::TfrmDlgPesquisaVendedor* f) {
            Ativar(f);
        FecharAoSair fechar{f};
        f->edtWhat->clear();
        QTest::keyClicks(f->edtWhat, "ANA");
        QTest::keyClick(f->edtWhat, Qt::Key_Return);
        // Read right after the search and before a key reaches the grid: the first row found
        // already fills the name.
        nomeMostrado = f->edtNome->text();
        Render(f, QStringLiteral("dlg_pesquisa_vendedor.png"));
        QTest::keyClick(f->edtWhat, Qt::Key_Down); // the grid takes the key
        QTest::keyClick(f->DBGrid1, Qt::Key_Return);
    });
    core::IBundlePtr bag;
    EXPECT_TRUE(sale::TfrmDlgPesquisaVendedor::Execute(bag, 1));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(nomeMostrado, "ANA SOUZA");
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->GetInteger("codigo"), 5);
    EXPECT_EQ(bag->GetString("codigo_corretor"), "900");
    EXPECT_EQ(bag->GetString("nome"), "ANA SOUZA");

    WhenModal<sale::TfrmDlgPesquisaVendedor> esc(
        [](sale::TfrmDlgPesquisaVendedor* f) {
            Ativar(f); QTest::keyClick(f->edtWhat, Qt::Key_Escape); });
    // Starts null. A cancelled search still hands over a bundle, one without "codigo", so a caller
    // can look inside it without a null check.
    core::IBundlePtr vazio;
    EXPECT_FALSE(sale::TfrmDlgPesquisaVendedor::Execute(vazio, 1));
    ASSERT_TRUE(vazio);
    EXPECT_FALSE(vazio->Contains("codigo"));
}

TEST_P(DlgVendaDbTest, SellerChoiceRefusesUnknownCodesAndReturnsTheTypedOne)
{
    Sellers();
    // The code exists in the table but belongs to company '02', so the dialog must treat it as
    // unknown.
    Vendedor(12, "OUTRA LOJA", "OUTRA", "V", "F", "02");
    // Has to be alive before the dialog opens: the warnings appear inside the lambda, and an open
    // message box would hold up the keys that follow. It also keeps the count and the last title
    // and text.
    MessageBoxCloser caixas;
    QString inicial;
    bool focoInicial = false;
    int avisosDesconhecido = 0;
    bool focoAposAviso = false;
    bool abertoAposAviso = false;
    QString nomeAposAviso = "x";
    QString nomeValido;
    WhenModal<sale::TfrmDlgEscolheVendedor> acao([&](sale::TfrmDlgEscolheVendedor* f) {
            Ativar(f);
        FecharAoSair fechar{f};
        inicial = f->edtCodigo->text();
        focoInicial = QApplication::focusWidget() == f->edtCodigo;
        EXPECT_TRUE(f->btnOk->Default());
        // "000" is no seller: Enter is refused.
        QTest::keyClick(f->edtCodigo, Qt::Key_Return);
        // Another company's seller is no seller of this one.
        Ativar(f);
        // The warning took the focus away, so the window was made active again and the edit gets
        // the focus back before the next code is typed.
        f->edtCodigo->setFocus();
        f->edtCodigo->selectAll();
        QTest::keyClicks(f->edtCodigo, "12");
        QTest::keyClick(f->edtCodigo, Qt::Key_Return);
        // Taken here so that it counts the two refused Enters, "000" and 12, and nothing that the
        // Tab further down may add.
        avisosDesconhecido = caixas.count;
        // Asks the dialog and not the application for its focus widget, since the dialog remembers
        // it even when it is not the active window.
        focoAposAviso = f->focusWidget() == f->edtCodigo;
        abertoAposAviso = f->isVisible();
        // Leaving an unknown code empties the name and brings the focus back.
        Ativar(f);
        f->edtCodigo->setFocus();
        // Put in by hand so that there is a name to lose; the edit still holds 12 from the step
        // before.
        f->edtNome->setText("ANTIGO");
        QTest::keyClick(f->edtCodigo, Qt::Key_Tab);
        nomeAposAviso = f->edtNome->text();
        EXPECT_EQ(f->focusWidget(), f->edtCodigo);
        Ativar(f);
        f->edtCodigo->setFocus();
        f->edtCodigo->selectAll();
        QTest::keyClicks(f->edtCodigo, "6");
        // Leaving a valid code is what looks up the name, so the name is read after the Tab and
        // before the dialog is confirmed.
        QTest::keyClick(f->edtCodigo, Qt::Key_Tab);
        nomeValido = f->edtNome->text();
        Render(f, QStringLiteral("dlg_escolhe_vendedor.png"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    });
    int codigo = 0;
    EXPECT_TRUE(sale::TfrmDlgEscolheVendedor::Execute(codigo));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(inicial, "000");
    EXPECT_TRUE(focoInicial);
    EXPECT_EQ(avisosDesconhecido, 2);
    EXPECT_EQ(caixas.title, "Aviso");
    EXPECT_EQ(caixas.text, "Vendedor não cadastrado");
    EXPECT_TRUE(focoAposAviso);
    EXPECT_TRUE(abertoAposAviso);
    EXPECT_EQ(nomeAposAviso, "");
    EXPECT_EQ(nomeValido, "BRUNO D'AVILA");
    EXPECT_EQ(codigo, 6);
}

// Cancelling writes -1 over the caller's 33, unlike the bank and order lists, which leave the
// variable alone. A caller that wants to keep its seller has to test the answer first.
TEST_P(DlgVendaDbTest, SellerChoiceCancelledReturnsMinusOne)
{
    WhenModal<sale::TfrmDlgEscolheVendedor> acao(
        [](sale::TfrmDlgEscolheVendedor* f) {
            Ativar(f); QTest::keyClick(f->edtCodigo, Qt::Key_Escape); });
    int codigo = 33;
    EXPECT_FALSE(sale::TfrmDlgEscolheVendedor::Execute(codigo));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(codigo, -1);
}

TEST_P(DlgVendaDbTest, SellerChoiceF3FillsCodeAndNameFromTheSearch)
{
    Sellers();
    sale::TfrmDlgEscolheVendedor form;
    ASSERT_TRUE(controls_test::ShowActive(form));
    quint8 opcoes = 0;
    // Prepared before the key is sent, because the search opens modal inside that keyClick, which
    // does not return until the search closes.
    WhenModal<sale::TfrmDlgPesquisaVendedor> pesquisa([&](sale::TfrmDlgPesquisaVendedor* f) {
            Ativar(f);
        FecharAoSair fechar{f};
        opcoes = f->Opcoes;
        f->edtWhat->clear();
        QTest::keyClicks(f->edtWhat, "BRU");
        QTest::keyClick(f->edtWhat, Qt::Key_Return);
        // Moves from the edit to the grid, so that the Enter sent to the grid picks the row and
        // does not search again.
        QTest::keyClick(f->edtWhat, Qt::Key_Down);
        QTest::keyClick(f->DBGrid1, Qt::Key_Return);
    });
    // The search opened from here must come with options 1, active sellers of type V, and its row
    // fills both edits, the code as "6" without leading zeros.
    QTest::keyClick(form.edtCodigo, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(pesquisa.ran);
    EXPECT_EQ(opcoes, 1);
    EXPECT_EQ(form.edtCodigo->text(), "6");
    EXPECT_EQ(form.edtNome->text(), "BRUNO D'AVILA");
    form.done(QDialog::Rejected);
}

} // namespace
