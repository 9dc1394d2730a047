// The till shell's side of the sale screen on real databases: what the screen reads of the
// till module, the facade and the settings for an open, closed, blocked and overdue till.
#include <gtest/gtest.h>

#include "CaixaSessaoFixture.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/SistemaPDV.h"

namespace {

class AdaptadorTelaVendaTest : public CaixaSessaoFixture
{
protected:
    void TearDown() override
    {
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
        shell::TCaixa& caixa = shell::CreateCaixa();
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
        shell::FreeCaixa();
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

} // namespace
