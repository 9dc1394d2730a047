// The coupons of picking lists on real databases: which picking lists the start-up queues, the
// robot's waiting time on an injected clock, the price table chosen, what one issue commits
// (and keeps once SEFAZ has authorised), the failure notified to the user and the item tried
// once, and Ctrl+E reaching the facade through the sale screen.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "CaixaSessaoFixture.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/Notas.h"
#include "sale/FrmVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/CuponsRomaneio.h"
#include "shell/Dm1.h"
#include "shell/SistemaPDV.h"
#include "ui/StatusDialog.h"

namespace {

using core::DateTime;

// A function, not a constant: the calendar's own constants may not be set up yet at static
// initialisation.
DateTime Agora()
{
    return DateTime::encodeDateTime(2026, 3, 10, 15, 0, 0, 0);
}

// The coupon store's copy, kept small: a NOTAS row linked to the picking list and one stock
// movement under the coupon's id; `falha` raises after writing them.
struct GeradorDuplo
{
    QStringList chamadas;
    QString falha;

    std::unique_ptr<nfe::TCuponsFiscaisEletronicos> operator()(int modo, int romaneioId, int tabela, bool completa)
    {
        chamadas << QStringLiteral("%1|%2|%3|%4").arg(modo).arg(romaneioId).arg(tabela).arg(completa ? "T" : "F");
        auto* db = data::Connection().GetDatabase();
        auto* tr = data::Connection().GetDefaultTransaction();
        const int id = romaneioId + 1000;
        data::ExecutarComando(db, tr,
                              QStringLiteral("insert into NOTAS (ID, MODELO, TIPO, DOCUMENTO, ASTATUS, CUPOM_ID, "
                                             "ACODEMPRESA, SESTACAO) values (:id, '65', 'S', :doc, 'P', :rom, '01', 3)"),
                              {{QStringLiteral("id"), core::Variant(id)},
                               {QStringLiteral("doc"), core::Variant(QStringLiteral("%1").arg(id, 9, 10, QChar('0')))},
                               {QStringLiteral("rom"), core::Variant(romaneioId)}});
        data::ExecutarComando(db, tr,
                              QStringLiteral("insert into MOVESTOQ (ACODEMPRESA, ACODPRODUTO, NQTDEMOV, ANUMNOTA, "
                                             "ATIPOMOV, AOBSERVACAO) values ('01', 'P1', 1, :n, 'S', 'ROMANEIO')"),
                              {{QStringLiteral("n"), core::Variant(QString::number(id))}});
        if (!falha.isEmpty())
            throw core::EValidationError(falha);
        auto cupom = std::make_unique<nfe::TCuponsFiscaisEletronicos>(db, tr);
        EXPECT_TRUE(cupom->Localizar(core::Variant(id)));
        return cupom;
    }
};

// SEFAZ's answer: authorised (key stored), refused, or authorised but not stored.
class EmissorDuplo : public nfe::IEmissorNFCe
{
public:
    enum Resposta { Autoriza, Rejeita, AutorizaSemGravar } resposta = Autoriza;
    void Enviar(nfe::TNotas& notas, int notaId, bool incluirDocumentoConsumidor) override
    {
        EXPECT_TRUE(incluirDocumentoConsumidor);
        if (resposta == Rejeita)
            throw core::EValidationError(QStringLiteral("Rejeição 539: Duplicidade de NF-e"));
        data::ExecutarComando(notas.GetDatabase(), notas.GetTransaction(),
                              QStringLiteral("update NOTAS set CHAVE_ACESSO = '3526', ASTATUS = 'E' where ID = :id"),
                              {{QStringLiteral("id"), core::Variant(notaId)}});
        if (resposta == AutorizaSemGravar)
            throw core::EPosAutorizacaoNfeError(QStringLiteral("Autorizada, mas o protocolo não foi gravado"));
    }
};

class CuponsRomaneioTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        shell::CreateCaixa();
        shell::CreateSistemaPDV();
        shell::SetRelogioSistemaPDV([this] { return m_agora; });
        m_gerador = std::make_shared<GeradorDuplo>();
        shell::RegistrarGeradorCupomRomaneio(
            [g = m_gerador](int m, int r, int t, bool c) { return (*g)(m, r, t, c); });
        m_emissor = std::make_shared<EmissorDuplo>();
        nfe::RegistrarEmissorNFCe(m_emissor);
        shell::SetModoOperacao(0);
        ExecCommittedAll({
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P1', '01', 1, 5)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P2', '01', 1, 0)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P3', '01', 2, 9)",
        });
    }
    void TearDown() override
    {
        shell::RegistrarGeradorCupomRomaneio(nullptr);
        nfe::RegistrarEmissorNFCe(nullptr);
        shell::SetRelogioSistemaPDV(nullptr);
        shell::SetModoOperacao(0);
        sale::RegistrarCaixaTelaVenda(nullptr);
        sale::RegistrarCriadorTelaVenda({});
        shell::FreeSistemaPDV();
        CaixaSessaoFixture::TearDown();
    }

    // A picking list with one item of `produto` and `qtde`; `extra` overrides columns.
    void Romaneio(int id, const char* produto, double qtde, const QString& extra = {})
    {
        QString cols = QStringLiteral("ID, MODELO, TIPO, FIN_CUPOM, SERIE, ASTATUS, SESTACAO, ACODEMPRESA, "
                                      "DOCUMENTO, DVENDA, ANOMECLIENTE, ACGC, VALOR_CONTABIL");
        QString vals = QStringLiteral("%1, '00', 'S', '1', 'F', 'E', 3, '01', '%2', '2026-03-10 14:00:00', "
                                      "'CLIENTE %1', '123.456.789-0%1', %1.5")
                           .arg(id)
                           .arg(id, 6, 10, QChar('0'));
        ExecCommitted(QStringLiteral("insert into NOTAS (%1) values (%2)").arg(cols, vals));
        if (!extra.isEmpty())
            ExecCommitted(QStringLiteral("update NOTAS set %1 where ID = %2").arg(extra).arg(id));
        ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ACODPRODUTO, NQTDE) values (%1, %2, "
                                     "'%3', %4)")
                          .arg(id * 10)
                          .arg(id)
                          .arg(QString::fromLatin1(produto))
                          .arg(qtde));
    }

    static void RelerParametros()
    {
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    static QStringList Fila()
    {
        QStringList ids;
        const shell::TListaRomaneios& fila = shell::SistemaPDV().Romaneios();
        for (int i = 0; i < fila.Count(); ++i)
            ids << QString::number(fila.Items(i).Id);
        return ids;
    }

    static void Enfileirar(int id, const DateTime& emissao)
    {
        shell::TListaRomaneiosItem& item = shell::SistemaPDV().Romaneios().Add();
        item.Id = id;
        item.DataEmissao = emissao;
    }

    QStringList Notificacoes() const
    {
        return CommittedRows(QStringLiteral("select usuario_id, nome_notif, assunto, conteudo from "
                                            "usuarios_notificacoes order by id"));
    }

    // What was committed, read on a connection of its own.
    QString Comitado(const QString& select) const { return ValorGravado(select); }

    bool Registrado(const QString& trecho) const
    {
        for (const auto& linha : m_log->Linhas())
            if (linha.second.contains(trecho))
                return true;
        return false;
    }

    DateTime m_agora = Agora();
    std::shared_ptr<GeradorDuplo> m_gerador;
    std::shared_ptr<EmissorDuplo> m_emissor;
};

PDV_DB_BACKENDS(CuponsRomaneioTest);

TEST_P(CuponsRomaneioTest, StartUpQueuesThisTillsPickingListsWithStockAndNoCoupon)
{
    Romaneio(1, "P1", 5);                            // stock covers it: queued
    Romaneio(2, "P2", 1);                            // no stock in sector 1
    Romaneio(3, "P3", 1);                            // stock in another sector only
    Romaneio(4, "P1", 1, QStringLiteral("SESTACAO = 7"));     // another till
    Romaneio(5, "P1", 1, QStringLiteral("ASTATUS = 'C'"));    // cancelled
    Romaneio(6, "P1", 1, QStringLiteral("ASTATUS = 'T'"));    // regular, late: queued
    Romaneio(7, "P1", 1, QStringLiteral("MODELO = '65'"));    // already a coupon
    Romaneio(8, "P1", 1, QStringLiteral("FIN_CUPOM = '2'"));
    Romaneio(9, "P1", 1, QStringLiteral("SERIE = '001'"));
    Romaneio(10, "P1", 1, QStringLiteral("TIPO = 'E'"));
    Romaneio(11, "P1", 6);                           // quantity above the stock
    Romaneio(12, "P1", 1);
    ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, CUPOM_ID) values (99, '65', 12)")); // linked

    shell::SistemaPDV().CarregarRomaneiosPendentes();
    QStringList fila = Fila();
    fila.sort();
    EXPECT_EQ(fila.join(u','), QStringLiteral("1,6"));
    const shell::TListaRomaneiosItem& item = shell::SistemaPDV().Romaneios().Items(0);
    EXPECT_EQ(item.Documento.trimmed(), item.Id == 1 ? QStringLiteral("000001") : QStringLiteral("000006"));
    EXPECT_EQ(item.EstacaoId, 3);
    EXPECT_EQ(item.DataEmissao, DateTime::encodeDateTime(2026, 3, 10, 14, 0, 0, 0));
}

TEST(CuponsRomaneio, PriceTableOfTheCompanyParameterAndWholeMinutes)
{
    const std::pair<int, int> tabelas[] = {{-2, -1}, {0, -1}, {1, 0}, {3, 2}, {7, 6}, {8, 1}, {9, 1}};
    for (const auto& [parametro, indice] : tabelas)
        EXPECT_EQ(shell::TabelaPrecosCupomRomaneio(parametro), indice) << parametro;
    const DateTime t0 = DateTime::encodeDateTime(2026, 3, 10, 14, 0, 0, 0);
    EXPECT_EQ(shell::MinutosDesdeEmissao(t0, DateTime::encodeDateTime(2026, 3, 10, 14, 1, 59, 999)), 1);
    EXPECT_EQ(shell::MinutosDesdeEmissao(t0, DateTime::encodeDateTime(2026, 3, 10, 14, 2, 0, 0)), 2);
    EXPECT_EQ(shell::MinutosDesdeEmissao(t0, DateTime::encodeDateTime(2026, 3, 10, 13, 57, 0, 0)), 3);
}

TEST_P(CuponsRomaneioTest, RobotWaitsTheLimitUnlessForcedAndIssuesUnsentOutsideNFCe)
{
    Romaneio(1, "P1", 1);
    const DateTime venda = DateTime::encodeDateTime(2026, 3, 10, 14, 58, 0, 1);
    Enfileirar(1, venda);
    // 1 minute 59.999 after the sale: not yet (default limit 2).
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    EXPECT_TRUE(m_gerador->chamadas.isEmpty());
    EXPECT_EQ(Fila().join(u','), QStringLiteral("1"));
    // Two whole minutes: issued and gone.
    m_agora = DateTime::encodeDateTime(2026, 3, 10, 15, 0, 0, 1);
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    EXPECT_EQ(m_gerador->chamadas.join(u' '), QStringLiteral("0|1|-1|F"));
    EXPECT_TRUE(Fila().isEmpty());
    // Mode 0: committed as made, never sent.
    EXPECT_EQ(Comitado(QStringLiteral("select astatus || '|' || coalesce(chave_acesso, '-') from notas where id = "
                                      "1001")),
              QStringLiteral("P|-"));
    EXPECT_EQ(Comitado(QStringLiteral("select aobservacao from movestoq where anumnota = '1001'")),
              QStringLiteral("ROMANEIO"));

    // Forced: at once, whatever its age.
    Romaneio(2, "P1", 1);
    Enfileirar(2, m_agora);
    shell::SistemaPDV().EmitirCupomRomaneioPendente(true);
    EXPECT_EQ(m_gerador->chamadas.size(), 2);
    EXPECT_TRUE(Fila().isEmpty());
    EXPECT_TRUE(Notificacoes().isEmpty());
    // No status window is left behind.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ui::TfrmDlgStatus*>(w) && w->isVisible());
}

TEST_P(CuponsRomaneioTest, StationLimitSettingAndPricedCouponRelabelsTheStock)
{
    data::LocalConfig()->WriteInteger(QStringLiteral("Miscelaneas.TempoLimiteParaEmissaoCupomVinculado"), 0);
    ExecCommitted(QStringLiteral("update TABPARAM set TABELA_PRECO_CUPOM = 3"));
    RelerParametros();
    Romaneio(1, "P1", 1);
    Enfileirar(1, m_agora);
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    EXPECT_EQ(m_gerador->chamadas.join(u' '), QStringLiteral("0|1|2|T"));
    EXPECT_EQ(Comitado(QStringLiteral("select aobservacao from movestoq where anumnota = '1001'")),
              QStringLiteral("VDA 000001001"));
}

TEST_P(CuponsRomaneioTest, NFCeModeSendsAndAnAuthorisationIsNeverRolledBack)
{
    shell::SetModoOperacao(3);
    struct Caso
    {
        EmissorDuplo::Resposta resposta;
        const char* linha; // the coupon row committed, or "<sem registro>"
        bool notificado;
    } casos[] = {
        {EmissorDuplo::Autoriza, "E|3526", false},
        {EmissorDuplo::Rejeita, "<sem registro>", true},
        {EmissorDuplo::AutorizaSemGravar, "E|3526", true},
    };
    int id = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(id);
        m_emissor->resposta = c.resposta;
        Romaneio(id, "P1", 1);
        Enfileirar(id, m_agora);
        shell::SistemaPDV().EmitirCupomRomaneioPendente(true);
        EXPECT_TRUE(Fila().isEmpty());
        EXPECT_EQ(Comitado(QStringLiteral("select astatus || '|' || chave_acesso from notas where id = %1")
                               .arg(id + 1000)),
                  QString::fromLatin1(c.linha));
        EXPECT_EQ(Notificacoes().size(), c.notificado ? 1 : 0);
        ExecCommitted(QStringLiteral("delete from usuarios_notificacoes"));
        ++id;
    }
}

TEST_P(CuponsRomaneioTest, FailureIsNotifiedToTheUserDroppedAndNotRaised)
{
    m_gerador->falha = QStringLiteral("Romaneio sem estoque");
    Romaneio(4, "P1", 1);
    shell::TListaRomaneiosItem& item = shell::SistemaPDV().Romaneios().Add();
    item.Id = 4;
    item.Documento = QStringLiteral("000004");
    item.EstacaoId = 3;
    item.DataEmissao = DateTime::encodeDateTime(2026, 3, 10, 9, 5, 7, 0);
    // Queued by the closing: no number and till 0.
    Enfileirar(5, DateTime::encodeDateTime(2026, 3, 10, 9, 6, 0, 0));

    EXPECT_NO_THROW(shell::SistemaPDV().EmitirCupomRomaneioPendente(false));
    EXPECT_NO_THROW(shell::SistemaPDV().EmitirCupomRomaneioPendente(false));
    EXPECT_TRUE(Fila().isEmpty());
    // Nothing of the failed unit stays.
    EXPECT_EQ(Comitado(QStringLiteral("select count(*) from notas where cupom_id in (4, 5)")), QStringLiteral("0"));
    EXPECT_EQ(Comitado(QStringLiteral("select count(*) from movestoq")), QStringLiteral("0"));
    EXPECT_EQ(Notificacoes().join(u'\n'),
              QStringLiteral("5|NTF_PDV_001|Erro ao tentar emitir CF-e do romaneio: Id: 4, Nº: 000004, CX: 003, "
                             "Data: 10/03/2026 09:05:07|Romaneio sem estoque\n"
                             "5|NTF_PDV_001|Erro ao tentar emitir CF-e do romaneio: Id: 5, Nº: , CX: 000, "
                             "Data: 10/03/2026 09:06:00|Romaneio sem estoque"));
    EXPECT_TRUE(Registrado(QStringLiteral("Romaneio sem estoque")));
}

TEST_P(CuponsRomaneioTest, WithoutTheCouponStoreEachAttemptFailsAndIsNotified)
{
    shell::RegistrarGeradorCupomRomaneio(nullptr);
    Romaneio(1, "P1", 1);
    Enfileirar(1, m_agora);
    shell::SistemaPDV().EmitirCupomRomaneioPendente(true);
    EXPECT_TRUE(Fila().isEmpty());
    const QStringList n = Notificacoes();
    ASSERT_EQ(n.size(), 1);
    EXPECT_TRUE(n[0].endsWith(shell::kMsgCupomRomaneioIndisponivel)) << n[0].toStdString();
    // Called directly (the pending-list dialog), the refusal reaches the caller.
    EXPECT_THROW(shell::SistemaPDV().EmitirCupomRomaneio(1, false), core::EOperacaoInvalida);
}

TEST_P(CuponsRomaneioTest, SaleScreenLoadsTheQueueAndCtrlEIssuesAtOnce)
{
    ExecCommitted(QStringLiteral("update TABPARAM set PERMITE_EMISSAO_ROMANEIO = 'T', ROBO_EMI_CF_CX_ATIVO = 'T'"));
    RelerParametros();
    Romaneio(1, "P1", 1, QStringLiteral("DVENDA = '2026-03-10 14:59:30'"));
    shell::RegistrarTelaVendaCaixa();
    QWidget* janela = shell::SistemaPDV().CriarTelaVenda();
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(Fila().join(u','), QStringLiteral("1"));
    janela->show();
    QApplication::processEvents();
    // The robot's tick waits for the limit; Ctrl+E does not.
    shell::TAdaptadorTelaVenda adaptador;
    adaptador.EmitirCupomRomaneioPendente();
    EXPECT_EQ(Fila().size(), 1);
    QTest::keyClick(janela, Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(Fila().isEmpty());
    EXPECT_EQ(m_gerador->chamadas.join(u' '), QStringLiteral("0|1|-1|F"));
    delete janela;
}

} // namespace
