// The sale screen's authorisation dialog on a real database, driven by real key events: an
// unknown permission refused before any window, the message panel and the shorter window
// without a message, the permission shown as "description (code)", the authorising user
// handed back on OK and nothing on Esc, and the registration through which the sale
// screen reaches it.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/Exceptions.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "sale/AutorizacaoVenda.h"
#include "shell/DlgAutorizacao.h"
#include "tests/MensagensOperadorTeste.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::WhenModal;
using core::Variant;
using shell::TfrmDlgAutorizacao;

void Ativar(QWidget* f)
{
    QApplication::setActiveWindow(f);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
}

// User 2 is the operator at the till and user 5 the manager. Only user 5 gets a tabperm row here,
// so the same dialog can be driven to a refusal with 2 and to an approval with 5.
class DlgAutorizacaoTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        UsuarioComSenha(2, "OPERADOR", "1111");
        UsuarioComSenha(5, "GERENTE", "5555");
        ExecCommitted("insert into tabperm (acodusuario, acodprograma, lacessar) values (5, 'BX_CFE_SEM_CONF', 'T')");
        data::CreateEmpresas();
        data::CreateUsuarios();
        // Positions the shared users object on user 2, so the person logged in is not the one who
        // authorises: a result of 5 can only come from what was typed in the dialog.
        ASSERT_TRUE(data::Usuarios()->Localizar(Variant(2)));
        m_operador->observar = [this](const testutil::TMensagemOperador& m) { m_avisos << m.texto; };
    }

    void TearDown() override
    {
        // Removed even when a test never registered it: the registration outlives a test, and the
        // sale screen test needs to start without one to see its exception.
        core::RemoverServico(sale::kAutorizacaoVenda);
        data::FreeUsuarios();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }


    // Code, Tab, password, Enter.
    static void Preencher(TfrmDlgAutorizacao* f, const QString& codigo, const QString& senha)
    {
        Ativar(f);
        f->edtCodigo->setFocus();
        // Selecting first makes the typed code replace whatever the field already holds, which
        // matters when the same dialog is filled in again.
        f->edtCodigo->selectAll();
        QTest::keyClicks(f->edtCodigo, codigo);
        QTest::keyClick(f->edtCodigo, Qt::Key_Tab);
        QTest::keyClicks(f->edtSenha, senha);
        QTest::keyClick(f->edtSenha, Qt::Key_Return);
    }

    QStringList m_avisos;
    // Declared after m_avisos so that it is destroyed first: its callback writes to that list.
    testutil::TMensagensTemporarias m_operador;
};

PDV_DB_BACKENDS(DlgAutorizacaoTest);

TEST_P(DlgAutorizacaoTest, UnknownPermissionIsRefusedWithoutAWindow)
{
    // The handler merely closes the dialog, so if one did open, the test would fail on ran instead
    // of hanging in the modal loop.
    WhenModal<TfrmDlgAutorizacao> janela([](TfrmDlgAutorizacao* f) { f->done(QDialog::Rejected); });
    // Recognisable starting values: 9 and "antes" must still be there after the exception, which
    // shows the out parameters were not touched.
    int codigo = 9;
    QString nome = "antes";
    try {
        TfrmDlgAutorizacao::Autorizar("NAO_EXISTE", codigo, "Mensagem", nome);
        ADD_FAILURE() << "no exception";
    } catch (const core::EValidationError& e) {
        EXPECT_EQ(e.message(), "Permissão não cadastrada: NAO_EXISTE");
    }
    EXPECT_FALSE(janela.ran);
    EXPECT_EQ(codigo, 9);
    EXPECT_EQ(nome, "antes");
}

TEST_P(DlgAutorizacaoTest, AUserWithThePermissionAuthorisesAndMessagePanelFollowsTheText)
{
    struct Caso
    {
        const char* nome;
        QString mensagem;
        bool painel;
    };
    // Both heights outlive the loop because the cases are compared with each other. The case with
    // a message must stay first: it sets alturaCom, which the other two subtract from.
    int alturaCom = 0;
    int alturaSem = 0;
    for (const Caso& c : {Caso{"message", QStringLiteral("  Pedido sem conferência de entrada  "), true},
                          Caso{"empty", QString(), false}, Caso{"blank", QStringLiteral("   "), false}}) {
        SCOPED_TRACE(c.nome);
        // Starts as the opposite of what is expected, so a handler that never ran cannot pass the
        // check by chance.
        bool painelVisivel = !c.painel;
        QString textoMsg;
        QString permissao;
        int altura = 0;
        int alturaPainel = 0;
        WhenModal<TfrmDlgAutorizacao> janela([&](TfrmDlgAutorizacao* f) {
            painelVisivel = f->pnlMsg->isVisible();
            alturaPainel = f->pnlMsg->height();
            textoMsg = f->lblMsg->text();
            permissao = f->edtPermissaoNecessaria->text();
            altura = f->height();
            if (c.painel) {
                QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
                EXPECT_TRUE(f->grab().save(QStringLiteral(PDV_RENDER_DIR "/dlg_autorizacao.png")));
            }
            // Comes after the readings, since a correct password closes the dialog.
            Preencher(f, "5", "5555");
        });
        int codigo = -1;
        QString nome;
        EXPECT_TRUE(TfrmDlgAutorizacao::Autorizar("BX_CFE_SEM_CONF", codigo, c.mensagem, nome));
        EXPECT_TRUE(janela.ran);
        EXPECT_EQ(painelVisivel, c.painel);
        EXPECT_EQ(permissao, "Permite baixar cupom sem conferência de entrada (BX_CFE_SEM_CONF)");
        if (c.painel) {
            EXPECT_EQ(textoMsg, "Pedido sem conferência de entrada");
            alturaCom = altura;
        } else {
            alturaSem = altura;
            // A hidden panel still reports its height, so the window must have shrunk by exactly
            // that much, not just by something.
            EXPECT_EQ(alturaCom - alturaSem, alturaPainel);
        }
        EXPECT_EQ(codigo, 5);
        EXPECT_EQ(nome, "GERENTE");
    }
    EXPECT_LT(alturaSem, alturaCom);
    EXPECT_TRUE(m_avisos.isEmpty()) << m_avisos.join('\n').toStdString();
}

TEST_P(DlgAutorizacaoTest, RefusalsKeepTheDialogOpenAndEscLeavesTheOutsAlone)
{
    bool abertoAposRecusa = false;
    WhenModal<TfrmDlgAutorizacao> janela([&](TfrmDlgAutorizacao* f) {
        // The operator lacks the permission.
        Preencher(f, "2", "1111");
        // Read right after Enter and before Esc, the one moment that tells a refusal from a closed
        // dialog.
        abertoAposRecusa = f->isVisible();
        Ativar(f);
        QTest::keyClick(f->edtSenha, Qt::Key_Escape);
    });
    int codigo = 77;
    QString nome = "antes";
    EXPECT_FALSE(TfrmDlgAutorizacao::Autorizar("BX_CFE_SEM_CONF", codigo, "x", nome));
    EXPECT_TRUE(abertoAposRecusa);
    // Comparing the whole list also proves that the refusal was reported once and that Esc added
    // no message.
    EXPECT_EQ(m_avisos, QStringList{TfrmDlgAutorizacao::kMsgSemPermissao});
    EXPECT_EQ(codigo, 77);
    EXPECT_EQ(nome, "antes");
}

TEST_P(DlgAutorizacaoTest, TheSaleScreenReachesTheDialogOnceRegistered)
{
    int codigo = -1;
    QString nome;
    // With nothing registered the call throws instead of returning false, so a missing
    // registration cannot be taken for a refusal by the user.
    EXPECT_THROW(sale::AutorizarVenda("BX_CFE_SEM_CONF", codigo, QString(), nome), core::EOperacaoInvalida);
    core::RegistrarServico(sale::kAutorizacaoVenda, &shell::TfrmDlgAutorizacao::Autorizar);
    WhenModal<TfrmDlgAutorizacao> janela([](TfrmDlgAutorizacao* f) { Preencher(f, "5", "5555"); });
    EXPECT_TRUE(sale::AutorizarVenda("BX_CFE_SEM_CONF", codigo, QString(), nome));
    EXPECT_TRUE(janela.ran);
    EXPECT_EQ(codigo, 5);
    EXPECT_EQ(nome, "GERENTE");
}

} // namespace
