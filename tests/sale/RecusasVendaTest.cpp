// The sale screen's refusals by real key events on a real database, each with its message,
// its log line and a picture of the box that shows it: access codes typed at a protected
// prompt (checked by the till's own authoriser against the users table), F9 before the sale
// is paid, a quantity that is no positive number. And the volumes of a sale with a cancelled
// item, before and after the sale is rebuilt from its recovery file.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include "FechamentoFixture.h"
#include "salecore/AutorizadorVenda.h"
#include "data/RecusaAcesso.h"
#include "data/Usuarios.h"
#include "sale/TecladoAutom.h"
#include "tests/CapturaLog.h"
#include "tests/ui/ControlsTestUtil.h"
#include "ui/MensagensOperadorTela.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using salecore::TfrmVendaState;
using salecore::TWaitState;
using controls_test::WhenModal;

// The till's screen with the program's own authoriser of protected prompts.
class CaixaAutorizadorReal : public CaixaFechamento
{
public:
    salecore::IAutorizadorVenda* Autorizador() override { return &real; }
    salecore::TAutorizadorVenda real;
};

class RecusasVendaTest : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        SetUpFechamento();
        m_log = InstalarCapturaLog();
        auto caixa = std::make_shared<CaixaAutorizadorReal>();
        caixa->situacao = m_caixa->situacao;
        caixa->config = m_caixa->config;
        m_caixa = caixa;
        // Operator 5 holds no right; 1 holds the cancellations, 2 none, 3 is inactive.
        Usuario(1, "SUPERVISOR", "1234", false);
        Usuario(2, "SEM DIREITO", "2222", false);
        Usuario(3, "INATIVO", "3333", true);
        for (int usuario : {1, 3})
            for (const char* permissao : {"CANCELARITEM", "CANCELARVENDA"})
                ExecCommitted(QStringLiteral("insert into TABPERM (ACODUSUARIO, ACODPROGRAMA, LACESSAR) "
                                             "values (%1, '%2', 'T')")
                                  .arg(usuario)
                                  .arg(QLatin1String(permissao)));
    }
    void TearDown() override
    {
        RemoverCapturaLog(m_log);
        FechamentoFixture::TearDown();
    }

    void Usuario(int codigo, const char* nome, const char* senha, bool inativo)
    {
        QString armazenada = data::SenhaParaArmazenar(QString::fromLatin1(senha));
        armazenada.replace(u'\'', QStringLiteral("''"));
        ExecCommitted(QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ASENHA, ACODEMPRESA, INATIVO, "
                                     "TIPO) values (%1, '%2', '%3', '01', '%4', 'U')")
                          .arg(codigo)
                          .arg(QLatin1String(nome), armazenada, inativo ? QStringLiteral("T") : QStringLiteral("F")));
    }

    // The box a refusal brings up on a screen left to its own boxes: its text, and its picture
    // as PDV_RENDER_DIR/<nome>.png (embedded run only: the server run draws the same).
    QString CaixaDaRecusa(const std::function<void()>& teclas, const QString& nome)
    {
        // The screens' own sink for the while.
        core::TServicoTemporario<core::IMensagensOperador> tela(core::kMensagensOperador,
                                                                std::make_shared<ui::TMensagensOperadorTela>());
        QString texto;
        WhenModal<QMessageBox> caixa([&](QMessageBox* box) {
            texto = box->windowTitle() + u'|' + box->text();
            if (!IsServer()) {
                QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
                EXPECT_TRUE(box->grab().save(QStringLiteral(PDV_RENDER_DIR "/recusa_%1.png").arg(nome)));
            }
            box->done(QMessageBox::Ok);
        });
        teclas();
        EXPECT_TRUE(caixa.ran) << nome.toStdString();
        EXPECT_FALSE(caixa.timedOut) << nome.toStdString();
        return texto;
    }

    bool Logou(core::TLogLevel nivel, const QString& texto) const { return m_log->Contem(nivel, texto); }
    // The application's handler logs a refused key's exception at ERROR, after its class.
    bool LogouErro(const QString& texto) const
    {
        for (const auto& [nivel, linha] : m_log->Linhas())
            if (nivel == core::LogLevel::Error && linha.endsWith(QStringLiteral(": ") + texto))
                return true;
        return false;
    }

    std::shared_ptr<CapturaLog> m_log;
};

PDV_DB_BACKENDS(RecusasVendaTest);

// F4 by an operator without the right: each refused access code is told with the words of the
// authorisation dialog, logged at INFO with the user's code (never the password) and asked
// again; the supervisor's code then lets the item be cancelled.
TEST_P(RecusasVendaTest, RefusedAccessCodesAreToldLoggedAndAskedAgain)
{
    sale::TfrmVenda& form = Criar();
    Digitar(QStringLiteral("12"));
    Tecla(Qt::Key_F4);
    ASSERT_EQ(form.Controlador().WaitState(), TWaitState::wsSenha);
    struct Caso
    {
        const char* nome;
        const char* codigo;
        QString mensagem;
        const char* log;
    };
    const Caso casos[] = {
        {"sem_permissao", "022222", data::kMsgSemPermissaoAutorizar,
         "Falha na autorização: Usuário não tem a permissão necessária. Código do Usuário = 2"},
        {"senha_invalida", "011235", data::kMsgSenhaInvalidaCapsLock,
         "Falha na autorização: Senha inválida. Código do Usuário = 1"},
        {"usuario_nao_cadastrado", "099999", data::kMsgUsuarioNaoCadastrado,
         "Falha na autorização: Usuário não cadastrado. Código do Usuário = 9"},
        {"usuario_inativo", "033333", data::kMsgAcessoNegado,
         "Falha na autorização: Usuário inativo. Código do Usuário = 3"},
        {"codigo_curto", "01", data::kMsgSenhaInvalidaCapsLock, "Falha na autorização: Código de acesso inválido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_log->Limpar();
        const QString caixa = CaixaDaRecusa([&] { Digitar(QString::fromLatin1(c.codigo)); }, QString::fromLatin1(c.nome));
        EXPECT_EQ(caixa, sale::kTituloTelaVenda + u'|' + c.mensagem);
        EXPECT_TRUE(Logou(core::LogLevel::Info, QString::fromUtf8(c.log)));
        const QString senha = QString::fromLatin1(c.codigo).mid(2);
        for (const auto& [nivel, linha] : m_log->Linhas())
            EXPECT_TRUE(senha.isEmpty() || !linha.contains(senha)) << linha.toStdString();
        EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsCancelandoItem);
        EXPECT_EQ(form.Controlador().WaitState(), TWaitState::wsSenha);
        EXPECT_TRUE(form.Controlador().Entrada().isEmpty());
    }
    EXPECT_EQ(form.Venda().Itens().Count(), 1);
    EXPECT_FALSE(form.Venda().Itens().GetItem(0)->GetCancelado());

    Digitar(QStringLiteral("011234"));
    EXPECT_EQ(form.Controlador().WaitState(), TWaitState::wsNumero);
    EXPECT_EQ(form.Controlador().UsuarioResponsavel(), 1);
    Digitar(QStringLiteral("1"));
    EXPECT_TRUE(form.Venda().Itens().GetItem(0)->GetCancelado());
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
}

TEST_P(RecusasVendaTest, CloseKeyAndQuantityRefusalsAreShownAndLogged)
{
    ExecCommitted(QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                                 "NESTOQINICIAL, DENCERRAMENTO) values ('12', '01', 1, 10, 10, '2024-03-01')"));
    sale::TfrmVenda& form = Criar();
    const QString quantidade12 =
        QStringLiteral("Quantidade do produto 12 inválida. Apenas são permitidas quantidades positivas maiores que zero.");
    struct Caso
    {
        const char* nome;
        std::function<void()> antes;
        std::function<void()> teclas;
        QString mensagem;
    };
    const Caso casos[] = {
        {"f9_sem_venda", [] {}, [this] { Tecla(Qt::Key_F9); }, salecore::kMsgSemVendaEmAndamento},
        {"quantidade_negativa", [] {}, [this] { Digitar(QStringLiteral("-2*12")); }, quantidade12},
        {"quantidade_com_letra", [] {}, [this] { Digitar(QStringLiteral("A*12")); }, quantidade12},
        {"f9_sem_pagamento", [this] { Digitar(QStringLiteral("12")); }, [this] { Tecla(Qt::Key_F9); },
         salecore::kMsgPagamentoNaoRealizado},
        {"f9_pagamento_parcial", [this] {
             Tecla(Qt::Key_F5);
             Digitar(QStringLiteral("10"));
         },
         [this] { Tecla(Qt::Key_F9); }, salecore::kMsgPagamentoNaoRealizado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.antes();
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        const int itens = form.Venda().Itens().Count();
        const int pagamentos = form.Venda().Pagamentos().Count();
        const TfrmVendaState state = form.Controlador().State();
        m_log->Limpar();
        EXPECT_EQ(CaixaDaRecusa(c.teclas, QString::fromLatin1(c.nome)), sale::kTituloTelaVenda + u'|' + c.mensagem);
        EXPECT_TRUE(LogouErro(c.mensagem));
        EXPECT_EQ(form.Venda().Itens().Count(), itens);
        EXPECT_EQ(form.Venda().Pagamentos().Count(), pagamentos);
        EXPECT_EQ(form.Controlador().State(), state);
        EXPECT_TRUE(form.Controlador().Entrada().isEmpty());
    }
}

// A cancelled item is no volume, also once the sale is rebuilt from its file after a stop; the
// log says the sale was recovered, not that a new one began.
TEST_P(RecusasVendaTest, VolumesLeaveOutACancelledItemAlsoAfterRecovery)
{
    m_caixa->autorizador.permissoes = {QStringLiteral("CANCELARITEM")};
    m_caixa->config.arquivoRecuperacao = m_pasta.filePath(QStringLiteral("venda_bck.dat"));
    sale::TfrmVenda& antes = Criar();
    Digitar(QStringLiteral("12"));
    Digitar(QStringLiteral("3*13"));
    Digitar(QStringLiteral("13"));
    EXPECT_EQ(Texto("lblVolumes"), "3");
    Tecla(Qt::Key_F4);
    Digitar(QStringLiteral("011234"));
    Digitar(QStringLiteral("2"));
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_TRUE(antes.Venda().Itens().GetItem(1)->GetCancelado());
    EXPECT_EQ(Texto("lblVolumes"), "2");
    Digitar(QStringLiteral("12"));
    EXPECT_EQ(Texto("lblVolumes"), "3");
    antes.Sessao().AguardarGravacao();

    // The program stops; the next screen rebuilds the sale from the file.
    m_form.reset();
    m_log->Limpar();
    sale::TfrmVenda& depois = Criar();
    ASSERT_EQ(depois.Venda().Itens().Count(), 4);
    EXPECT_TRUE(depois.Venda().Itens().GetItem(1)->GetCancelado());
    EXPECT_EQ(Texto("lblVolumes"), "3");
    EXPECT_TRUE(Logou(core::LogLevel::Info,
                      QStringLiteral("Inicialização: [Recuperação] Iniciando recuperação venda. Estagio = 0")));
    EXPECT_TRUE(Logou(core::LogLevel::Info, QStringLiteral("Recuperação concluída com sucesso")));
    for (const auto& [nivel, linha] : m_log->Linhas())
        if (nivel <= core::LogLevel::Info)
            EXPECT_FALSE(linha.contains(QStringLiteral("Iniciando uma nova venda"))) << linha.toStdString();
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
}

} // namespace
