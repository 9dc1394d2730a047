// The till shell's side of the sale screen on real databases: what the screen reads of the
// till module, the facade and the settings for an open, closed, blocked and overdue till; and
// the sale screen itself made by the facade over a till opened in stages, driven by keys.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "../salecore/CaixaSessaoFixture.h"
#include "TelaVendaCaixa.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "sale/FrmVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/SistemaPDV.h"
#include "tests/tef/TefDuplo.h"

namespace {

class AdaptadorTelaVendaTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        AddSettings("[TEF]\r\nPastaGP=/srv/tef_dial\r\nRegistroCertificacao=48213\r\n[Seguranca]\r\nSenhaRobo=r0b0\r\n[robo]\r\nintervalo=35\r\n");
        CaixaSessaoFixture::SetUp();
    }
    void TearDown() override
    {
        core::RemoverServico(sale::kCaixaTelaVenda);
        core::RemoverServico(sale::kCriadorTelaVenda);
        shell::FreeSistemaPDV();
        CaixaSessaoFixture::TearDown();
    }
};

PDV_DB_BACKENDS(AdaptadorTelaVendaTest);

TEST_P(AdaptadorTelaVendaTest, SituacaoDoCaixaReal)
{
    struct Caso
    {
        const char* nome;
        const char* sessao; // the session's movement date as SQL, or none
        bool bloqueado, porUsuario;
        bool aberto, vencida;
    };
    const Caso casos[] = {
        {"fechado", nullptr, false, false, false, false},
        {"aberto hoje", "current_date", false, false, true, false},
        {"aberto ha tres dias: fechamento pendente", "current_date - 3", false, false, true, true},
        {"bloqueado", "current_date", true, false, true, false},
        {"bloqueado pelo usuario", "current_date", false, true, true, false},
    };
    shell::CreateSistemaPDV();
    int id = 60;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecCommitted(QStringLiteral("update CAIXA set STATUS = 0"));
        if (c.sessao)
            ExecCommitted(QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) "
                                         "values (%1, '01', 3, %2, 1)")
                              .arg(id++)
                              .arg(QString::fromLatin1(c.sessao)));
        salecore::TCaixa& caixa = salecore::CreateCaixa();
        caixa.SetBloqueado(c.bloqueado);
        caixa.SetBloqueadoPorUsuario(c.porUsuario);
        shell::TAdaptadorTelaVenda adaptador;
        const sale::TSituacaoCaixaVenda s = adaptador.Situacao();
        EXPECT_EQ(s.caixaAberto, c.aberto);
        EXPECT_EQ(s.sessaoVencida, c.vencida);
        EXPECT_EQ(s.bloqueado, c.bloqueado);
        EXPECT_EQ(s.bloqueadoPorUsuario, c.porUsuario);
        EXPECT_EQ(s.numeroCaixa, kEstacao);
        EXPECT_EQ(s.numeroLoja, 1);
        EXPECT_EQ(adaptador.NomeOperador(), "OPERADOR");
        salecore::FreeCaixa();
    }
}

TEST_P(AdaptadorTelaVendaTest, SemModuloDeCaixaOCaixaEstaFechado)
{
    ExecCommitted(QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) "
                                 "values (70, '01', 3, current_date - 3, 1)"));
    shell::CreateSistemaPDV();
    const sale::TSituacaoCaixaVenda s = shell::TAdaptadorTelaVenda().Situacao();
    EXPECT_FALSE(s.caixaAberto);
    EXPECT_FALSE(s.sessaoVencida);
    EXPECT_EQ(s.numeroCaixa, 0);
}

TEST_P(AdaptadorTelaVendaTest, RomaneioETemaParaAsTeclasDeModo)
{
    for (const bool permite : {false, true}) {
        SCOPED_TRACE(permite);
        ExecCommitted(QStringLiteral("update TABPARAM set permite_emissao_romaneio = '%1'")
                          .arg(permite ? QStringLiteral("T") : QStringLiteral("F")));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
        shell::TAdaptadorTelaVenda adaptador;
        EXPECT_EQ(adaptador.Situacao().permiteEmissaoRomaneio, permite);
        EXPECT_EQ(adaptador.Configuracao().permiteRomaneio, permite);
    }
    // The station's theme as the settings give it.
    EXPECT_EQ(shell::TAdaptadorTelaVenda().TemaCaixa(), data::LocalConfig()->GetTemaCaixa());
}

TEST_P(AdaptadorTelaVendaTest, TefAndRobotSettingsOfStationAndCompany)
{
    ExecCommitted(QStringLiteral("update TABPARAM set tef_habilitado = 'T', robo_emi_cf_cx_ativo = 'F'"));
    data::FreeConfig();
    data::CreateConfig(QStringLiteral("01"));
    const salecore::TConfiguracaoVenda c = shell::TAdaptadorTelaVenda().Configuracao();
    EXPECT_TRUE(c.tefHabilitado);
    EXPECT_EQ(c.pastaTef, "/srv/tef_dial");
    EXPECT_EQ(c.registroTef, "48213");
    EXPECT_FALSE(c.roboAtivo);
    EXPECT_EQ(c.intervaloRobo, 35);
    EXPECT_EQ(c.senhaRobo, "r0b0");
    for (const auto& linha : m_log->Linhas())
        EXPECT_FALSE(linha.second.contains(QStringLiteral("48213")));
    // Without the settings: the built-in defaults.
    WriteIni("[Estacao]\r\nID=3\r\n");
    data::FreeLocalConfig();
    data::CreateLocalConfig();
    const salecore::TConfiguracaoVenda padrao = shell::TAdaptadorTelaVenda().Configuracao();
    EXPECT_EQ(padrao.pastaTef, "/opt/tef_dial");
    EXPECT_EQ(padrao.registroTef, "");
    EXPECT_EQ(padrao.intervaloRobo, 20);
    EXPECT_EQ(padrao.senhaRobo, salecore::TConfiguracaoVenda().senhaRobo);
}

TEST_P(AdaptadorTelaVendaTest, TefHandlersAndPickingListQueueGoThroughTheFacade)
{
    shell::CreateSistemaPDV();
    shell::TAdaptadorTelaVenda adaptador;
    TefDuplo tef;
    adaptador.AnexarEventosTef(tef);
    EXPECT_TRUE(tef.mensagem && tef.imprimir && tef.erroImpressao && tef.cancelamento);
    adaptador.DesanexarEventosTef(tef);
    EXPECT_FALSE(tef.mensagem || tef.imprimir || tef.erroImpressao || tef.cancelamento);

    EXPECT_EQ(adaptador.QtdeRomaneiosPendentes(), 0);
    // An empty queue has nothing to issue.
    adaptador.EmitirCupomRomaneioPendente();
    // The closing queues a picking list with its id and sale date.
    const core::DateTime venda = core::DateTime::encodeDateTime(2026, 12, 1, 9, 30, 0, 0);
    adaptador.AdicionarRomaneioPendente(321, venda);
    EXPECT_EQ(adaptador.QtdeRomaneiosPendentes(), 1);
    EXPECT_EQ(shell::SistemaPDV().Romaneios().Items(0).Id, 321);
    EXPECT_EQ(shell::SistemaPDV().Romaneios().Items(0).DataEmissao, venda);
}

TEST_P(AdaptadorTelaVendaTest, ProtectedPromptsAskTheUsersRightsAndAccessCodes)
{
    shell::TAdaptadorTelaVenda adaptador;
    salecore::IAutorizadorVenda* autorizador = adaptador.Autorizador();
    ASSERT_NE(autorizador, nullptr);
    int usuario = -7;
    // The operator holds no right on the permission, and a wrong or malformed code is refused;
    // the id is left alone.
    EXPECT_FALSE(autorizador->UsuarioTemPermissao(QStringLiteral("CANCELARVENDA"), usuario));
    data::TRecusaAcesso recusa;
    EXPECT_FALSE(autorizador->AutorizarCodigoAcesso(QStringLiteral("CANCELARVENDA"), QStringLiteral("059999"), usuario,
                                                    recusa));
    EXPECT_EQ(recusa.motivo, data::TMotivoRecusaAcesso::SenhaInvalida);
    EXPECT_EQ(recusa.codUsuario, 5);
    EXPECT_FALSE(
        autorizador->AutorizarCodigoAcesso(QStringLiteral("CANCELARVENDA"), QStringLiteral("x"), usuario, recusa));
    EXPECT_EQ(recusa.motivo, data::TMotivoRecusaAcesso::CodigoInvalido);
    EXPECT_EQ(usuario, -7);
}

TEST_P(AdaptadorTelaVendaTest, SaleScreenOverARealTillFollowsKeys)
{
    // A station where product codes may be typed.
    data::LocalConfig()->WriteBool(QStringLiteral("Data Location.ModoStandAlone"), true);
    salecore::TCaixa& caixa = salecore::CreateCaixa();
    caixa.AbrirCaixaEmEstagios(core::Variant(kConta), 100.0);
    ASSERT_TRUE(caixa.GetCaixaAberto());
    shell::CreateSistemaPDV();
    const std::unique_ptr<sale::TfrmVenda> dono = shelltest::TelaVendaDoCaixa();
    sale::TfrmVenda* tela = dono.get();
    ASSERT_NE(tela, nullptr);
    auto texto = [&](const char* nome) { return tela->findChild<QLabel*>(QString::fromLatin1(nome))->text(); };
    EXPECT_EQ(texto("lblMainPanel"), "Caixa Livre");
    EXPECT_EQ(texto("lblOperador"), "OPERADOR");
    EXPECT_EQ(texto("lblNumCaixa"), "0003");

    // F11: consultation mode, and back.
    QTest::keyClick(tela, Qt::Key_F11);
    EXPECT_TRUE(tela->Controlador().ModoConsulta());
    EXPECT_EQ(texto("lblMainPanel"), "Modo de Consulta");
    QTest::keyClick(tela, Qt::Key_F11);
    EXPECT_FALSE(tela->Controlador().ModoConsulta());
    EXPECT_EQ(texto("lblMainPanel"), "Caixa Livre");

    // Typed digits reach the command line; within a second of a sale's end keys are lost.
    QTest::keyClicks(tela, QStringLiteral("78"));
    EXPECT_EQ(tela->Controlador().Entrada(), "78");
    tela->IniciarTimer2();
    QTest::keyClick(tela, Qt::Key_9);
    EXPECT_EQ(tela->Controlador().Entrada(), "78");
    tela->Timer2Timer();

    // An access code typed at the password prompt never reaches the log.
    tela->Controlador().SetWaitState(salecore::TWaitState::wsSenha);
    QTest::keyClicks(tela, QStringLiteral("057391"));
    for (const auto& linha : m_log->Linhas())
        EXPECT_FALSE(linha.second.contains(QStringLiteral("7391"))) << linha.second.toStdString();
    EXPECT_GE(m_log->Linhas().size(), 1u);

    // Blocking the till shows on the panel once the sale screen refreshes.
    caixa.SetBloqueado(true);
    tela->AtualizarStatus();
    EXPECT_EQ(texto("lblMainPanel"), "Caixa Bloqueado");
    caixa.SetBloqueado(false);
}

} // namespace
