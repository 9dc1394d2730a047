// The coupons of picking lists on real databases: which picking lists the start-up queues, the
// robot's waiting time on an injected clock, the price table chosen, what one issue commits
// (and keeps once SEFAZ has authorised), the failure notified to the user and the item tried
// once, Ctrl+E reaching the facade through the sale screen, and the pending-list dialog of the
// options menu driven by keys: which picking lists it lists, its filters and Esc, and OK issuing
// one coupon at a time while the list stays open.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "ListaDocumentosTeclas.h"
#include "Retrato.h"
#include "TelaVendaCaixa.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "nfe/CuponsFiscaisEletronicos.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/Notas.h"
#include "sale/FrmVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/CuponsRomaneio.h"
#include "shell/DlgSelecionaRomaneio.h"
#include "shell/Dm1.h"
#include "shell/FmePeriodo.h"
#include "shell/FrmMain.h"
#include "shell/SistemaPDV.h"
#include "tests/TestUtil.h"
#include "ui/StatusDialog.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

// Runs the start-up queue, the robot and the pending-list dialog against seeded rows, with clock,
// coupon generator and sender replaced by registered services. A test seeds picking lists with
// Romaneio, fills the queue by loading it or through Enfileirar, then calls the facade or sends
// keys. Results are mostly read back through Comitado, so a row counts only once it is committed.
// The doubles are held by shared pointers, so a test can change the next answer between two calls.
// The dialog's fixture extends the robot's and adds a fixed set of rows; PrintTo makes gtest show
// QString values as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

using core::DateTime;

// A function, not a constant: the calendar's own constants may not be set up yet at static
// initialisation.
DateTime Agora()
{
    // One hour after the DVENDA that Romaneio writes by default, so a picking list loaded with the
    // defaults is well past the two-minute limit.
    return DateTime::encodeDateTime(2026, 3, 10, 15, 0, 0, 0);
}

// The coupon store's copy, kept small: a NOTAS row linked to the picking list and one stock
// movement under the coupon's id; `falha` raises after writing them.
struct GeradorDuplo
{
    // One entry per call as mode|picking list|price table|T or F, for example "0|1|2|T". It is
    // written before anything can fail, so failed attempts are counted too.
    QStringList chamadas;
    // Text of the error to raise; empty means success. It stays set until a test clears it, so
    // consecutive calls fail alike.
    QString falha;

    // Writes through the default connection and transaction and asks for no commit, which leaves
    // the caller to keep or undo both rows. The object returned is already positioned on the new
    // coupon.
    std::unique_ptr<nfe::TCuponsFiscaisEletronicos> operator()(int modo, int romaneioId, int tabela, bool completa)
    {
        chamadas << QStringLiteral("%1|%2|%3|%4").arg(modo).arg(romaneioId).arg(tabela).arg(completa ? "T" : "F");
        auto* db = data::Connection().GetDatabase();
        auto* tr = data::Connection().GetDefaultTransaction();
        // The fixed offset lets tests name the coupon beforehand: picking list 1 gives coupon
        // 1001. Issuing the same picking list twice in one test would reuse the id.
        const int id = romaneioId + 1000;
        // CUPOM_ID holds the picking list's id, not the coupon's. Status 'P' without an access key
        // is what tests read as "P|-" while nothing was sent; DOCUMENTO is the id padded to nine
        // digits, 1001 becoming "000001001".
        data::ExecutarComando(db, tr,
                              QStringLiteral("insert into NOTAS (ID, MODELO, TIPO, DOCUMENTO, ASTATUS, CUPOM_ID, "
                                             "ACODEMPRESA, SESTACAO) values (:id, '65', 'S', :doc, 'P', :rom, '01', 3)"),
                              {{QStringLiteral("id"), core::Variant(id)},
                               {QStringLiteral("doc"), core::Variant(QStringLiteral("%1").arg(id, 9, 10, QChar('0')))},
                               {QStringLiteral("rom"), core::Variant(romaneioId)}});
        // The text 'ROMANEIO' is a marker: tests look at whether the issue left it or rewrote it.
        data::ExecutarComando(db, tr,
                              QStringLiteral("insert into MOVESTOQ (ACODEMPRESA, ACODPRODUTO, NQTDEMOV, ANUMNOTA, "
                                             "ATIPOMOV, AOBSERVACAO) values ('01', 'P1', 1, :n, 'S', 'ROMANEIO')"),
                              {{QStringLiteral("n"), core::Variant(QString::number(id))}});
        if (!falha.isEmpty())
            throw core::EValidationError(falha);
        // An EXPECT and not an ASSERT, because gtest's fatal assertions need a function returning
        // void.
        auto cupom = std::make_unique<nfe::TCuponsFiscaisEletronicos>(db, tr);
        EXPECT_TRUE(cupom->Localizar(core::Variant(id)));
        return cupom;
    }
};

// SEFAZ's answer: authorised (key stored), refused, or authorised but not stored.
class EmissorDuplo : public nfe::IEmissorNFCe
{
public:
    // Read at each send, so a test may change it between two calls; it holds until changed again.
    enum Resposta { Autoriza, Rejeita, AutorizaSemGravar } resposta = Autoriza;
    // Works on the transaction of the `notas` received, so its update belongs to the caller's unit
    // of work. A refusal is raised before the row is touched; the error after authorisation is
    // raised when key and status are already written. The caller has to tell the two exception
    // types apart.
    void Enviar(nfe::TNotas& notas, int notaId, bool incluirDocumentoConsumidor) override
    {
        EXPECT_TRUE(incluirDocumentoConsumidor);
        if (resposta == Rejeita)
            throw core::EValidationError(QStringLiteral("Rejeição 539: Duplicidade de NF-e"));
        data::ExecutarComando(notas.GetDatabase(), notas.GetTransaction(),
                              QStringLiteral("update NOTAS set CHAVE_ACESSO = '3526', ASTATUS = 'E' where ID = :id"),
                              {{QStringLiteral("id"), core::Variant(notaId)}});
        // Must come after the update: the test then proves that the caller commits the key in
        // spite of the exception.
        if (resposta == AutorizaSemGravar)
            throw core::EPosAutorizacaoNfeError(QStringLiteral("Autorizada, mas o protocolo não foi gravado"));
    }
};

// Services and operating mode live outside the fixture object, so whatever SetUp registers or
// changes must be undone in TearDown, or it would leak into the next test.
class CuponsRomaneioTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        salecore::CreateCaixa();
        shell::CreateSistemaPDV();
        // The lambda reads m_agora at each call, so assigning the field moves the time with no new
        // registration. It captures `this`, so it must be removed before the fixture is destroyed.
        core::RegistrarServico(shell::kRelogioSistemaPDV, [this] { return m_agora; });
        m_gerador = std::make_shared<GeradorDuplo>();
        // The lambda keeps its own shared pointer to the same object the test holds, so `falha`
        // set through m_gerador reaches the service and its calls show up in `chamadas`.
        core::RegistrarServico(shell::kGeradorCupomRomaneio, 
            [g = m_gerador](int m, int r, int t, bool c) { return (*g)(m, r, t, c); });
        m_emissor = std::make_shared<EmissorDuplo>();
        core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, m_emissor);
        // Mode 0 makes coupons without sending them; tests that need the send switch to 3
        // themselves.
        shell::SetModoOperacao(0);
        // These quantities decide who is queued: P1 has 5 in sector 1, P2 has nothing, and P3 has
        // 9 but only in sector 2. A request for 5 of P1 is covered, one for 6 is not.
        ExecCommittedAll({
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P1', '01', 1, 5)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P2', '01', 1, 0)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P3', '01', 2, 9)",
        });
    }
    // Also removes the two sale-screen services, which SetUp does not register but tests that open
    // the screen may leave behind. The facade is freed before the base tears down its session.
    void TearDown() override
    {
        core::RemoverServico(shell::kGeradorCupomRomaneio);
        core::RemoverServico(nfe::kEmissorNFCe);
        core::RemoverServico(shell::kRelogioSistemaPDV);
        shell::SetModoOperacao(0);
        core::RemoverServico(sale::kCaixaTelaVenda);
        core::RemoverServico(sale::kCriadorTelaVenda);
        shell::FreeSistemaPDV();
        CaixaSessaoFixture::TearDown();
    }

    // A picking list with one item of `produto` and `qtde`; `extra` overrides columns.
    void Romaneio(int id, const char* produto, double qtde, const QString& extra = {})
    {
        // The defaults satisfy every condition of the start-up load, so a test spoils one at a
        // time through `extra`, product or quantity. Id 2 gives document "000002", customer
        // "CLIENTE 2", tax id "123.456.789-02" and value 2.5.
        QString cols = QStringLiteral("ID, MODELO, TIPO, FIN_CUPOM, SERIE, ASTATUS, SESTACAO, ACODEMPRESA, "
                                      "DOCUMENTO, DVENDA, ANOMECLIENTE, ACGC, VALOR_CONTABIL");
        QString vals = QStringLiteral("%1, '00', 'S', '1', 'F', 'E', 3, '01', '%2', '2026-03-10 14:00:00', "
                                      "'CLIENTE %1', '123.456.789-0%1', %1.5")
                           .arg(id)
                           .arg(id, 6, 10, QChar('0'));
        ExecCommitted(QStringLiteral("insert into NOTAS (%1) values (%2)").arg(cols, vals));
        // `extra` is the text of a SET clause and may change several columns. It is filled in
        // before the id, so it must not contain a % followed by a digit, which the second arg
        // would take for a placeholder.
        if (!extra.isEmpty())
            ExecCommitted(QStringLiteral("update NOTAS set %1 where ID = %2").arg(extra).arg(id));
        // Item ids are ten times the picking list's: list 1 owns item 10, which leaves 11 free for
        // a second item added by hand.
        ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ACODPRODUTO, NQTDE) values (%1, %2, "
                                     "'%3', %4)")
                          .arg(id * 10)
                          .arg(id)
                          .arg(QString::fromLatin1(produto))
                          .arg(qtde));
    }

    // Rebuilds the configuration of company 01 so that changes made to TABPARAM after SetUp are
    // seen. Call it after the update and before the code that uses the parameters.
    static void RelerParametros()
    {
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // Ids in queue order, as text so that tests can compare a joined string.
    static QStringList Fila()
    {
        QStringList ids;
        const shell::TListaRomaneios& fila = shell::SistemaPDV().Romaneios();
        for (int i = 0; i < fila.Count(); ++i)
            ids << QString::number(fila.Items(i).Id);
        return ids;
    }

    // Add returns a reference to the new entry, which is filled in place. Number and till keep
    // their initial values, and the failure message shows them as an empty number and till 000.
    static void Enfileirar(int id, const DateTime& emissao)
    {
        shell::TListaRomaneiosItem& item = shell::SistemaPDV().Romaneios().Add();
        item.Id = id;
        item.DataEmissao = emissao;
    }

    // Ordered by id so that several failures can be compared as one text.
    QStringList Notificacoes() const
    {
        return CommittedRows(QStringLiteral("select usuario_id, nome_notif, assunto, conteudo from "
                                            "usuarios_notificacoes order by id"));
    }

    // What was committed, read on a connection of its own.
    QString Comitado(const QString& select) const { return ValorGravado(select); }

    // Looks for a fragment of the message, the second half of each logged pair, so whatever
    // surrounds it in the line does not matter.
    bool Registrado(const QString& trecho) const
    {
        for (const auto& linha : m_log->Linhas())
            if (linha.second.contains(trecho))
                return true;
        return false;
    }

    // The time the facade sees. It stands still unless a test assigns it.
    DateTime m_agora = Agora();
    std::shared_ptr<GeradorDuplo> m_gerador;
    std::shared_ptr<EmissorDuplo> m_emissor;
};

// Supplies the database parameters; without it the TEST_P cases of this fixture would have nothing
// to run on.
PDV_DB_BACKENDS(CuponsRomaneioTest);

// Each rejected row departs from the accepted defaults in one respect, so a condition dropped from
// the load shows up as one extra id.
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
    // Qualifies in every other way; only the coupon inserted next, whose CUPOM_ID points at 12,
    // keeps it out.
    Romaneio(12, "P1", 1);
    ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, CUPOM_ID) values (99, '65', 12)")); // linked

    shell::SistemaPDV().CarregarRomaneiosPendentes();
    // The load order is not under test, so the ids are sorted as text before comparing. For the
    // same reason the first entry below may be either 1 or 6.
    QStringList fila = Fila();
    fila.sort();
    EXPECT_EQ(fila.join(u','), QStringLiteral("1,6"));
    const shell::TListaRomaneiosItem& item = shell::SistemaPDV().Romaneios().Items(0);
    EXPECT_EQ(item.Documento.trimmed(), item.Id == 1 ? QStringLiteral("000001") : QStringLiteral("000006"));
    EXPECT_EQ(item.EstacaoId, 3);
    // The emission date is the row's DVENDA, the moment from which the waiting time counts.
    EXPECT_EQ(item.DataEmissao, DateTime::encodeDateTime(2026, 3, 10, 14, 0, 0, 0));
}

// Plain functions of their arguments, so no fixture and no database.
TEST(CuponsRomaneio, PriceTableOfTheCompanyParameterAndWholeMinutes)
{
    // Pairs of parameter and expected index. The parameter counts from 1 and the index from 0, so
    // 3 gives 2; zero and negatives give -1, no table; 8 and 9 both give 1.
    const std::pair<int, int> tabelas[] = {{-2, -1}, {0, -1}, {1, 0}, {3, 2}, {7, 6}, {8, 1}, {9, 1}};
    for (const auto& [parametro, indice] : tabelas)
        EXPECT_EQ(shell::TabelaPrecosCupomRomaneio(parametro), indice) << parametro;
    const DateTime t0 = DateTime::encodeDateTime(2026, 3, 10, 14, 0, 0, 0);
    // Started minutes do not count: 1 minute 59.999 seconds is still 1.
    EXPECT_EQ(shell::MinutosDesdeEmissao(t0, DateTime::encodeDateTime(2026, 3, 10, 14, 1, 59, 999)), 1);
    EXPECT_EQ(shell::MinutosDesdeEmissao(t0, DateTime::encodeDateTime(2026, 3, 10, 14, 2, 0, 0)), 2);
    // The distance has no sign: an emission three minutes ahead of the clock counts as three
    // minutes, not as minus three.
    EXPECT_EQ(shell::MinutosDesdeEmissao(t0, DateTime::encodeDateTime(2026, 3, 10, 13, 57, 0, 0)), 3);
}

TEST_P(CuponsRomaneioTest, RobotWaitsTheLimitUnlessForcedAndIssuesUnsentOutsideNFCe)
{
    Romaneio(1, "P1", 1);
    // The extra millisecond leaves the 15:00:00.000 clock just short of two minutes; moving the
    // clock by the same millisecond completes them.
    const DateTime venda = DateTime::encodeDateTime(2026, 3, 10, 14, 58, 0, 1);
    Enfileirar(1, venda);
    // 1 minute 59.999 after the sale: not yet (default limit 2).
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    EXPECT_TRUE(m_gerador->chamadas.isEmpty());
    EXPECT_EQ(Fila().join(u','), QStringLiteral("1"));
    // Two whole minutes: issued and gone.
    m_agora = DateTime::encodeDateTime(2026, 3, 10, 15, 0, 0, 1);
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    // Mode 0, picking list 1, no price table and therefore the last flag off.
    EXPECT_EQ(m_gerador->chamadas.join(u' '), QStringLiteral("0|1|-1|F"));
    EXPECT_TRUE(Fila().isEmpty());
    // Mode 0: committed as made, never sent.
    EXPECT_EQ(Comitado(QStringLiteral("select astatus || '|' || coalesce(chave_acesso, '-') from notas where id = "
                                      "1001")),
              QStringLiteral("P|-"));
    // With table -1 the movement keeps the generator's text; the next test chooses a table and
    // sees it rewritten.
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
    // A status window may still exist as a hidden top-level widget, so only a visible one is a
    // failure.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ui::TfrmDlgStatus*>(w) && w->isVisible());
}

TEST_P(CuponsRomaneioTest, StationLimitSettingAndPricedCouponRelabelsTheStock)
{
    // With a limit of zero an age of zero minutes is enough, so the unforced call below issues a
    // picking list dated at this very moment.
    data::LocalConfig()->WriteInteger(QStringLiteral("Miscelaneas.TempoLimiteParaEmissaoCupomVinculado"), 0);
    // Parameter 3 turns into table index 2, and having a table also sets the last flag to T.
    ExecCommitted(QStringLiteral("update TABPARAM set TABELA_PRECO_CUPOM = 3"));
    RelerParametros();
    Romaneio(1, "P1", 1);
    Enfileirar(1, m_agora);
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    EXPECT_EQ(m_gerador->chamadas.join(u' '), QStringLiteral("0|1|2|T"));
    // The movement's text now carries the coupon's own nine-digit document, 000001001 for picking
    // list 1.
    EXPECT_EQ(Comitado(QStringLiteral("select aobservacao from movestoq where anumnota = '1001'")),
              QStringLiteral("VDA 000001001"));
}

// One picking list goes through each of the sender's answers. The coupon row survives all of them,
// unlike a failure in the generator, which leaves nothing behind.
TEST_P(CuponsRomaneioTest, NFCeModeSendsAndAnAuthorisationIsNeverRolledBack)
{
    shell::SetModoOperacao(3);
    struct Caso
    {
        EmissorDuplo::Resposta resposta;
        const char* linha; // the coupon row committed
        bool notificado;
    } casos[] = {
        {EmissorDuplo::Autoriza, "E|3526", false},
        // Kept with its number, unsent, for the next start to send again.
        {EmissorDuplo::Rejeita, "P|-", true},
        {EmissorDuplo::AutorizaSemGravar, "E|3526", true},
    };
    // Rises with each case, so that every answer works on its own picking list and coupon: 1001,
    // 1002 and 1003.
    int id = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(id);
        m_emissor->resposta = c.resposta;
        Romaneio(id, "P1", 1);
        Enfileirar(id, m_agora);
        shell::SistemaPDV().EmitirCupomRomaneioPendente(true);
        EXPECT_TRUE(Fila().isEmpty());
        // Status and key joined as one text, with "-" for a null key; without coalesce the null
        // would swallow the whole string.
        EXPECT_EQ(Comitado(QStringLiteral("select astatus || '|' || coalesce(chave_acesso, '-') from notas "
                                          "where id = %1")
                               .arg(id + 1000)),
                  QString::fromLatin1(c.linha));
        EXPECT_EQ(Notificacoes().size(), c.notificado ? 1 : 0);
        // Emptied so that the next case counts only its own notification.
        ExecCommitted(QStringLiteral("delete from usuarios_notificacoes"));
        ++id;
    }
}

TEST_P(CuponsRomaneioTest, ACouponAwaitingItsSendIsSentAgainAtTheNextStartInNFCeMode)
{
    // Coupons of picking lists committed before a send that did not end: this till's are
    // taken up, one per robot call, before any queued picking list.
    const auto cupom = [this](int id, const QString& extra) {
        // Status 'V' with a link to picking list 50, which this test does not create: the coupon's
        // own row is enough for it to be taken up.
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, TIPO, ASTATUS, CUPOM_ID, FIN_CUPOM, ACODEMPRESA, "
                                     "SESTACAO, DOCUMENTO, DVENDA) values (%1, '65', 'S', 'V', 50, '2', '01', 3, "
                                     "'%2', '2026-03-10 14:00:00')")
                          .arg(id)
                          .arg(id, 9, 10, QChar('0')));
        if (!extra.isEmpty())
            ExecCommitted(QStringLiteral("update NOTAS set %1 where ID = %2").arg(extra).arg(id));
    };
    cupom(2001, {});
    cupom(2002, {});
    cupom(2003, QStringLiteral("SESTACAO = 7"));         // another till's
    cupom(2004, QStringLiteral("ASTATUS = 'E'"));        // sent
    cupom(2005, QStringLiteral("CUPOM_ID = null"));      // a sale's own document
    // A picking list that qualifies as well, there to show which of the two queues is served first
    // in each mode.
    Romaneio(1, "P1", 1);
    shell::SistemaPDV().CarregarRomaneiosPendentes();
    // A reference to the live list, not a snapshot: the counts checked further down change as the
    // robot works.
    const shell::TListaRomaneios& pendentes = shell::SistemaPDV().CuponsPendentes();
    ASSERT_EQ(pendentes.Count(), 2);
    EXPECT_EQ(pendentes.Items(0).Id, 2001);
    EXPECT_EQ(pendentes.Items(1).Id, 2002);

    // Outside NFC-e mode they wait; the picking list goes first.
    shell::SistemaPDV().EmitirCupomRomaneioPendente(true);
    // The one generator call was for picking list 1; both waiting coupons are untouched.
    EXPECT_EQ(m_gerador->chamadas.size(), 1);
    EXPECT_EQ(pendentes.Count(), 2);

    shell::SetModoOperacao(3);
    // Takes coupon 2001 alone. The answer is then changed to a refusal, which the next call meets
    // with 2002.
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    EXPECT_EQ(Comitado(QStringLiteral("select astatus || '|' || chave_acesso from notas where id = 2001")),
              QStringLiteral("E|3526"));
    m_emissor->resposta = EmissorDuplo::Rejeita;
    shell::SistemaPDV().EmitirCupomRomaneioPendente(false);
    // The refused coupon leaves the list too, so it is not tried again in this run. Its row keeps
    // status 'V', which is what lets a later load pick it up.
    EXPECT_EQ(pendentes.Count(), 0);
    EXPECT_EQ(Comitado(QStringLiteral("select astatus from notas where id = 2002")), QStringLiteral("V"));
    EXPECT_EQ(Notificacoes().size(), 1);
    // Still the single call from before: sending again uses the existing coupon and does not go
    // through the generator.
    EXPECT_EQ(m_gerador->chamadas.size(), 1);
}

// Both entries are about six hours old on the test's clock, so the unforced calls do not hold them
// back; each call deals with one entry.
TEST_P(CuponsRomaneioTest, FailureIsNotifiedToTheUserDroppedAndNotRaised)
{
    m_gerador->falha = QStringLiteral("Romaneio sem estoque");
    Romaneio(4, "P1", 1);
    // Filled by hand with number and till, to compare its message with that of an entry lacking
    // both.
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
    // The generator had already inserted a movement before raising, so zero here proves a rollback
    // and not merely that nothing was written.
    EXPECT_EQ(Comitado(QStringLiteral("select count(*) from movestoq")), QStringLiteral("0"));
    // Fields are user, notification name, subject and content. The till is padded to three digits,
    // 3 becoming 003, and a missing number leaves a blank before the comma.
    EXPECT_EQ(Notificacoes().join(u'\n'),
              QStringLiteral("5|NTF_PDV_001|Erro ao tentar emitir CF-e do romaneio: Id: 4, Nº: 000004, CX: 003, "
                             "Data: 10/03/2026 09:05:07|Romaneio sem estoque\n"
                             "5|NTF_PDV_001|Erro ao tentar emitir CF-e do romaneio: Id: 5, Nº: , CX: 000, "
                             "Data: 10/03/2026 09:06:00|Romaneio sem estoque"));
    EXPECT_TRUE(Registrado(QStringLiteral("Romaneio sem estoque")));
}

// The picking list itself is valid, so the refusal can come only from the service that was
// removed.
TEST_P(CuponsRomaneioTest, WithoutTheCouponStoreEachAttemptFailsAndIsNotified)
{
    core::RemoverServico(shell::kGeradorCupomRomaneio);
    Romaneio(1, "P1", 1);
    Enfileirar(1, m_agora);
    shell::SistemaPDV().EmitirCupomRomaneioPendente(true);
    EXPECT_TRUE(Fila().isEmpty());
    const QStringList n = Notificacoes();
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(n.size(), 1);
    EXPECT_TRUE(n[0].endsWith(shell::kMsgCupomRomaneioIndisponivel)) << n[0].toStdString();
    // Called directly (the pending-list dialog), the refusal reaches the caller.
    EXPECT_THROW(shell::SistemaPDV().EmitirCupomRomaneio(1, false), core::EOperacaoInvalida);
}

TEST_P(CuponsRomaneioTest, SaleScreenLoadsTheQueueAndCtrlEIssuesAtOnce)
{
    // Both parameters must be on, and the configuration read again, before the screen is created,
    // since creating it is what loads the queue.
    ExecCommitted(QStringLiteral("update TABPARAM set PERMITE_EMISSAO_ROMANEIO = 'T', ROBO_EMI_CF_CX_ATIVO = 'T'"));
    RelerParametros();
    // Thirty seconds before the clock, which is zero whole minutes and below the default limit of
    // two.
    Romaneio(1, "P1", 1, QStringLiteral("DVENDA = '2026-03-10 14:59:30'"));
    shelltest::RegistrarTelaVendaCaixa();
    QWidget* janela = shell::SistemaPDV().CriarTelaVenda();
    ASSERT_NE(janela, nullptr);
    // Nobody called the load here: the queue was filled while the screen was being created.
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
    // The window is owned by the test and has to go before TearDown frees the facade behind it.
    delete janela;
}

// ---- the pending-list dialog ----------------------------------------------------------------

using controls_test::MessageBoxCloser;
using controls_test::WhenModal;
using shell::TfrmDlgSelecionaRomaneio;
using testutil::S;
using listas_test::Filtrar;
using listas_test::Periodo;

// Seeds rows around the list's conditions. For 10 March the dialog should show 2, 1 and 7, in
// order of sale time: 08:00, 16:00 and 23:59:59.
class DlgSelecionaRomaneioTest : public CuponsRomaneioTest
{
protected:
    void SetUp() override
    {
        CuponsRomaneioTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before the tables are used.
        if (HasFatalFailure())
            return;
        // The name holds an apostrophe and a percent sign, doubled only where SQL needs it, for
        // the test that filters literally.
        Romaneio(1, "P1", 1, QStringLiteral("DVENDA = '2026-03-10 16:00:00', ANOMECLIENTE = 'D''AVILA 100%'"));
        // Two items: still one row.
        ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ACODPRODUTO, NQTDE) values (11, 1, 'P3', 1)"));
        // Another station's, without stock: listed all the same.
        Romaneio(2, "P2", 9, QStringLiteral("SESTACAO = 4, DVENDA = '2026-03-10 08:00:00'"));
        Romaneio(3, "P1", 1); // its coupon exists
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, TIPO, ASTATUS, CUPOM_ID, ACODEMPRESA, SESTACAO) "
                                     "values (1003, '65', 'S', 'E', 3, '01', 3)"));
        Romaneio(4, "P1", 1, QStringLiteral("ASTATUS = 'C'"));
        Romaneio(5, "P1", 1, QStringLiteral("FIN_CUPOM = '0'"));
        // Midnight of the 11th, one second after picking list 7: the pair pins down where the last
        // day of the period ends.
        Romaneio(6, "P1", 1, QStringLiteral("DVENDA = '2026-03-11 00:00:00'"));
        Romaneio(7, "P1", 1, QStringLiteral("ASTATUS = 'T', DVENDA = '2026-03-10 23:59:59'"));
        Romaneio(8, "P1", 1, QStringLiteral("SERIE = 'A'"));
        Romaneio(9, "P1", 1, QStringLiteral("TIPO = 'E'"));
        // No items: not listed.
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, TIPO, FIN_CUPOM, SERIE, ASTATUS, SESTACAO, "
                                     "ACODEMPRESA, DVENDA) values (10, '00', 'S', '1', 'F', 'E', 3, '01', "
                                     "'2026-03-10 12:00:00')"));
    }

    // Sets the period to the seeded day instead of relying on the one the dialog opens with.
    static void Dia10(TfrmDlgSelecionaRomaneio& f)
    {
        listas_test::Periodo(f, QStringLiteral("10/03/2026"), QStringLiteral("10/03/2026"));
    }
    // Read from the dataset in its current order, so comparisons check the sorting as well as the
    // contents.
    static QList<int> Ids(TfrmDlgSelecionaRomaneio& f) { return listas_test::Ids(f.cdsRomaneios); }

    // Puts the grid on the picking list `id`.
    static void Selecionar(TfrmDlgSelecionaRomaneio& f, int id)
    {
        // The record number counts from 1 and indexOf from 0: in the list 2, 1, 7, id 1 has index
        // 1 and is record 2.
        const QList<int> ids = Ids(f);
        // Leaves only this helper when it fails; the calling test carries on with the selection
        // unchanged.
        ASSERT_TRUE(ids.contains(id)) << id;
        f.dbgRomaneios->setFocus();
        f.cdsRomaneios.SetRecNo(static_cast<int>(ids.indexOf(id)) + 1);
        QTest::qWait(10);
    }

    // Counts by the link to the picking list and reads committed rows only, so a coupon rolled
    // back gives 0.
    int CuponsDe(int romaneioId) const
    {
        return Comitado(QStringLiteral("select count(*) from notas where cupom_id = %1").arg(romaneioId)).toInt();
    }
};

// The derived fixture is a test suite of its own and needs its own parameters; the base fixture's
// tests are not repeated for it.
PDV_DB_BACKENDS(DlgSelecionaRomaneioTest);

TEST_P(DlgSelecionaRomaneioTest, ListsEveryStationsPickingListsOfThePeriodWithoutACoupon)
{
    TfrmDlgSelecionaRomaneio f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    EXPECT_EQ(S(f.objectName()), "frmDlgSelecionaRomaneio");
    EXPECT_EQ(S(f.windowTitle()), "Lista de romaneios pendentes");
    EXPECT_EQ(S(f.lblTitulo->text()), "Lista de Romaneios Pendentes");
    EXPECT_EQ(S(f.btnCancela->Caption()), "Fechar");
    EXPECT_EQ(S(f.fmePeriodo1->Label21->text()), "&Período (Ctrl+P):");
    EXPECT_EQ(f.cboFiltro->count(), 3);
    EXPECT_EQ(f.focusWidget(), f.dbgRomaneios);
    EXPECT_EQ(f.fmePeriodo1->edtDataIni->text(), f.fmePeriodo1->edtDataFin->text()) << "today to today";

    // By sale time: another station's and a stockless one included, to 23:59:59 of the last day.
    Dia10(f);
    EXPECT_EQ(Ids(f), (QList<int>{2, 1, 7}));
    Periodo(f, QStringLiteral("10/03/2026"), QStringLiteral("11/03/2026"));
    // Widening the period by one day brings in picking list 6, dated at midnight, and it sorts
    // last.
    EXPECT_EQ(Ids(f), (QList<int>{2, 1, 7, 6}));
    // The stations' queue, unlike the list, is this till's with stock only.
    shell::SistemaPDV().CarregarRomaneiosPendentes();
    // Picking list 2 belongs to station 4 and asks for 9 of P2, which has no stock, so the queue
    // refuses it on both counts.
    EXPECT_FALSE(Fila().contains(QStringLiteral("2")));
}

TEST_P(DlgSelecionaRomaneioTest, TheSharedFilterKindOpensOnItsOwnKindsOnly)
{
    // The kind stored in the local configuration and the kind the dialog should open with.
    struct Caso
    {
        int guardado;
        int aberto;
    };
    // 3 is the issued-document list's access key, which this list lacks.
    for (const Caso c : {Caso{3, 0}, Caso{-1, 0}, Caso{2, 2}, Caso{0, 0}}) {
        // Written before the dialog is built, because the kind is taken up on construction. It is
        // written on every pass since each dialog stores its own kind when it goes.
        data::LocalConfig()->WriteInteger(TfrmDlgSelecionaRomaneio::kConfigCampoFiltro, c.guardado);
        TfrmDlgSelecionaRomaneio f;
        EXPECT_EQ(f.CampoFiltro(), c.aberto) << c.guardado;
    }
    // Removes what the last dialog stored; otherwise the block below would open on that value and
    // not on the default.
    data::LocalConfig()->DeleteKey(TfrmDlgSelecionaRomaneio::kConfigCampoFiltro);
    {
        TfrmDlgSelecionaRomaneio f;
        EXPECT_EQ(f.CampoFiltro(), shell::cfcNomeCliente) << "the default";
        ASSERT_TRUE(controls_test::ShowActive(f));
        f.edtFiltro->setFocus();
        // Longest text accepted for kinds 0, 1 and 2, in that order.
        const int tamanhos[] = {9, 45, 18};
        for (int campo = 0; campo < 3; ++campo) {
            // Qt numbers the function keys consecutively, so adding 0, 1 and 2 to F4 gives F4, F5
            // and F6.
            QTest::keyClick(f.edtFiltro, static_cast<Qt::Key>(Qt::Key_F4 + campo));
            EXPECT_EQ(f.CampoFiltro(), campo);
            EXPECT_EQ(f.edtFiltro->maxLength(), tamanhos[campo]);
        }
        QTest::keyClick(f.edtFiltro, Qt::Key_F7);
        EXPECT_EQ(f.CampoFiltro(), shell::cfcCpfCnpj) << "F7 is not a kind here";
        // Caught by hand because the message is checked as well as the type.
        try {
            f.SetCampoFiltro(3);
            ADD_FAILURE() << "kind 3 accepted";
        } catch (const core::EValidationError& e) {
            EXPECT_EQ(S(e.message()), "Campo de pesquisa inválido");
        }
    }
    // Read after the inner block has ended, as the dialog stores its kind on destruction. The
    // value 2 is the one F6 chose; neither F7 nor the rejected kind 3 changed it, and -1 would
    // mean that nothing was stored.
    EXPECT_EQ(data::LocalConfig()->ReadInteger(TfrmDlgSelecionaRomaneio::kConfigCampoFiltro, -1), 2)
        << "stored back on the way out";
}

// Starts on kind 1, which searches the customer's name, and later moves to the tax id with F6.
TEST_P(DlgSelecionaRomaneioTest, FiltersMatchLiterallyAndEscClearsBeforeItCloses)
{
    data::LocalConfig()->WriteInteger(TfrmDlgSelecionaRomaneio::kConfigCampoFiltro, 1);
    TfrmDlgSelecionaRomaneio f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    Dia10(f);
    struct Caso
    {
        const char* texto;
        QList<int> ids;
    };
    // As wildcards, "%" and "_" would match all three names; taken literally, "%" finds only
    // "D'AVILA 100%" and "_" finds none. "d'a" shows that case is ignored, and the quoted
    // condition is just text that no name contains. The empty filter brings back the full list.
    const Caso casos[] = {
        {"'", {1}}, {"d'a", {1}}, {"%", {1}}, {"_", {}}, {"' or '1'='1", {}}, {"cliente", {2, 7}}, {"", {2, 1, 7}},
    };
    for (const Caso& c : casos) {
        Filtrar(f, QString::fromUtf8(c.texto));
        EXPECT_EQ(Ids(f), c.ids) << c.texto;
    }
    QTest::keyClick(f.edtFiltro, Qt::Key_F6);
    // The fragment sits at the end of 123.456.789-02, so the match need not begin at the start of
    // the field.
    Filtrar(f, QStringLiteral("789-02"));
    EXPECT_EQ(Ids(f), (QList<int>{2}));

    // While filtering, "Fechar" does not close; Esc clears first, then closes.
    QTest::mouseClick(f.btnCancela, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    // Focus goes back to the filter after the click on the button, so that both Esc presses start
    // from the same place.
    f.edtFiltro->setFocus();
    QTest::keyClick(f.edtFiltro, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Ids(f), (QList<int>{2, 1, 7}));
    QTest::keyClick(f.edtFiltro, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), ui::mrCancel);
}

// Executar blocks while the dialog is open, so the steps run in a callback prepared beforehand.
// What must be known afterwards is carried out in `aberta`.
TEST_P(DlgSelecionaRomaneioTest, OkIssuesOneCouponAtATimeAndTheListStaysOpen)
{
    bool aberta = false;
    WhenModal<TfrmDlgSelecionaRomaneio> lista([&](TfrmDlgSelecionaRomaneio* f) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        Dia10(*f);
        // Enter on the grid: OK is its default button.
        Selecionar(*f, 2);
        EXPECT_TRUE(f->btnOk->Default());
        QTest::keyClick(f->dbgRomaneios, Qt::Key_Return);
        EXPECT_EQ(m_gerador->chamadas.join(u' '), QStringLiteral("0|2|-1|F"));
        EXPECT_EQ(CuponsDe(2), 1);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(Ids(*f), (QList<int>{2, 1, 7})) << "not reloaded";

        // A failure is told, rolled back, and the list stays.
        m_gerador->falha = QStringLiteral("Romaneio sem estoque");
        // Picking list 1 has no coupon yet, so the zero checked below can come only from this
        // failed attempt.
        Selecionar(*f, 1);
        {
            // Has to exist before the key is sent: the message box would otherwise wait for an
            // answer that nobody gives.
            MessageBoxCloser caixa;
            QTest::keyClick(f->dbgRomaneios, Qt::Key_Return, Qt::ControlModifier);
            QTest::qWait(30);
            EXPECT_EQ(S(caixa.text), "Romaneio sem estoque");
            EXPECT_EQ(caixa.count, 1);
        }
        EXPECT_EQ(CuponsDe(1), 0);
        // Coupon 1001 is the one the generator made for picking list 1 before raising, so its
        // stock movement must be gone as well.
        EXPECT_EQ(Comitado(QStringLiteral("select count(*) from movestoq where anumnota = '1001'")),
                  QStringLiteral("0"));
        EXPECT_TRUE(f->isVisible());

        // A double click issues once.
        m_gerador->falha.clear();
        Selecionar(*f, 7);
        // Row index 2 is picking list 7, third in 2, 1, 7. This holds because issuing does not
        // reload the list.
        const QRect celula = f->dbgRomaneios->visualRect(f->dbgRomaneios->model()->index(2, 0));
        QTest::mouseDClick(f->dbgRomaneios->viewport(), Qt::LeftButton, {}, celula.center());
        // One success, one failure and this one: the failed attempt is counted too. A double click
        // handled twice would give 4.
        EXPECT_EQ(m_gerador->chamadas.size(), 3);
        EXPECT_EQ(m_gerador->chamadas.last(), QStringLiteral("0|7|-1|F"));
        EXPECT_EQ(CuponsDe(7), 1);
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<ui::TfrmDlgStatus*>(w) && w->isVisible()) << "status window left";
        // Noted before Esc is sent, since the dialog is expected to close on it.
        aberta = f->isVisible();
        QTest::keyClick(f->dbgRomaneios, Qt::Key_Escape);
        // If Esc did not work, rejecting by hand ends the modal loop, so the test fails instead of
        // hanging in Executar.
        if (f->isVisible()) {
            ADD_FAILURE() << "Esc left the list open";
            f->reject();
        }
    });
    // False although coupons were issued, because the list was left with Esc.
    EXPECT_FALSE(TfrmDlgSelecionaRomaneio::Executar());
    // Without this a dialog that never appeared would skip every check in the callback and still
    // pass.
    EXPECT_TRUE(lista.ran);
    EXPECT_FALSE(lista.timedOut);
    EXPECT_TRUE(aberta);
}

// Follows the user's whole path, from Ctrl+F12 on the sale screen through the menu to the list.
TEST_P(DlgSelecionaRomaneioTest, OptionsMenuActionSeventeenOpensTheList)
{
    // The till is opened before the sale screen is built on it.
    salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(kConta), 0);
    ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
    const std::unique_ptr<sale::TfrmVenda> janela = shelltest::TelaVendaDoCaixa();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));

    bool listaVista = false;
    // Prepared before the menu's callback because the list opens from within it, when the click on
    // button 17 is handled.
    WhenModal<TfrmDlgSelecionaRomaneio> lista([&](TfrmDlgSelecionaRomaneio* f) {
        listaVista = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        // The dialog itself receives the key when no child has the focus.
        QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_Escape);
    });
    WhenModal<shell::TfrmMain> menu([&](shell::TfrmMain* m) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(m));
        EXPECT_TRUE(m->Botao(17)->isEnabled());
        QTest::mouseClick(m->Botao(17), Qt::LeftButton);
        // The menu may already have closed after the action; Esc is sent only if it is still
        // showing.
        if (m->isVisible())
            QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, Qt::Key_Escape);
    });
    QTest::keyClick(janela.get(), Qt::Key_F12, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_TRUE(menu.ran);
    EXPECT_TRUE(listaVista);
    EXPECT_FALSE(menu.timedOut);
    // The log names the action that ran, which ties button 17 to actEmitirCfRomaneio and not just
    // to a window that appeared.
    EXPECT_TRUE(Registrado(QStringLiteral("Função actEmitirCfRomaneio requisitada pelo usuário")));
}

TEST_P(DlgSelecionaRomaneioTest, TheListIsRenderedToAPicture)
{
    // The picture does not depend on the database, so the server backend skips it.
    if (IsServer())
        GTEST_SKIP() << "one picture is enough";
    TfrmDlgSelecionaRomaneio f;
    ASSERT_TRUE(controls_test::ShowActive(f));
    Dia10(f);
    f.dbgRomaneios->setFocus();
    QTest::qWait(20);
    // The dialog's object name serves as the name of the picture.
    shelltest::Retratar(f, f.objectName());
}

} // namespace
