// Expenses paid at the till on real databases, the dialog driven by real key events: OK
// following the description and the value, the checks of OK in their order (each keeps the
// dialog open and writes nothing), the cost centre looked up on leaving its field, the
// booking of the expense with its cash payment and till movement, a failure rolling all of
// it back, the receipt document with the operator of this run's attachment, a receipt that
// cannot print leaving the expense booked, and a picture of the dialog.
#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "Retrato.h"
#include "core/Exceptions.h"
#include "salecore/Caixa.h"
#include "shell/DlgLanDespesas.h"
#include "shell/DlgPesquisaCentroCustos.h"
#include "shell/Dm1.h"
#include "shell/LancamentoDespesa.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::WhenModal;
using shell::TfrmDlgLanDespesas;
using testutil::MessageOf;
using testutil::S;

// Opens a till session holding 100 in cash, then books expenses either through the dialog or by
// calling the booking functions with a ready record, and compares the committed rows. Operator
// notices are collected in m_avisos and the documents handed to the receipt generator in
// m_comprovantes, so a test can check what was told and what was to be printed. SetUp puts a stub
// generator in the service registry; a test may remove or replace it before booking. The modal
// tests create their WhenModal helper first, because the call that opens the dialog does not
// return until the dialog closes.
class LancamentoDespesaTest : public CaixaSessaoFixture
{
protected:
    // The same number is written out in the MON_ATTACHMENTS insert of SetUp and in the expected
    // expense row, so the three change together.
    static constexpr int kAnexo = 77;

    void SetUp() override
    {
        ImpressoraCaixaEmPasta();
        CaixaSessaoFixture::SetUp();
        // The categories go in with LIMPEZA first, so a list in insertion order would differ from
        // the one sorted by description. Each cost centre has an ID unlike its code (30 for code
        // 10), which shows whether the code was translated before being stored.
        ExecCommittedAll({
            "insert into CATEGORIA (ACODCATEGORIA, ADESCRICAO) values (2, 'LIMPEZA')",
            "insert into CATEGORIA (ACODCATEGORIA, ADESCRICAO) values (1, 'ADMINISTRATIVAS')",
            "insert into CENTRO_CUSTOS (ID, CODIGO, DESCRICAO) values (30, 10, 'ENTREGAS')",
            "insert into CENTRO_CUSTOS (ID, CODIGO, DESCRICAO) values (31, 1, 'LOJA')",
            "insert into MON_ATTACHMENTS (MON_ATTACHMENT_ID, COD_EMPRESA, COD_USUARIO) values (77, '01', 5)",
        });
        shell::SetMonAttachmentId(kAnexo);
        salecore::CreateCaixa();
        salecore::Caixa().AbrirCaixaEmEstagios(kConta, 100);
        // A fatal failure here makes gtest skip the test body, so no test runs against a closed
        // till.
        ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
        // Only plain notices are kept; questions put to the operator are left out of the
        // comparisons.
        m_operador->observar = [this](const testutil::TMensagemOperador& m) {
            if (!m.pergunta)
                m_avisos << m.texto;
        };
        // The stub keeps a copy of each document and returns one short line with the expense
        // number, which is enough to recognise the printout. It captures this, so it must not stay
        // registered longer than the fixture lives.
        core::RegistrarServico(shell::kGeradorComprovanteDespesa, [this](const core::JsonValue& dados) {
            m_comprovantes.push_back(dados);
            return QStringLiteral("DESPESA %1\r\n").arg(dados.Inteiro(QStringLiteral("numero")));
        });
    }

    void TearDown() override
    {
        // Has to happen before the fixture is destroyed, since the stub writes into its members.
        core::RemoverServico(shell::kGeradorComprovanteDespesa);
        // The attachment id is set outside the fixture and would carry over into the next test.
        shell::SetMonAttachmentId(0);
        CaixaSessaoFixture::TearDown();
    }

    // Replaces the content of a field by key events, so the field's own filtering of characters
    // applies. Backspace on the selection clears the old text even when the new text is empty, a
    // case in which no other key is sent.
    static void Digitar(ui::TzvEdit* edit, const QString& texto)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!texto.isEmpty())
            QTest::keyClicks(edit, texto);
    }

    // A name that is not in the list makes findText return -1, which leaves the combo with no
    // category selected.
    static void Categoria(TfrmDlgLanDespesas* f, const QString& nome)
    {
        f->dlcbCategoria->setFocus();
        f->dlcbCategoria->setCurrentIndex(f->dlcbCategoria->findText(nome));
    }

    // A file that does not exist yet reads as empty, so a missing printout fails the caller's
    // contains check.
    QByteArray Impresso() const
    {
        QFile f(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A complete expense in which only the amount and the cost centre vary. The centre is given by
    // its code, 10, and not by its ID, 30; a test passes 99 to get an unknown one.
    shell::TDadosDespesa Despesa(double valor, int centro = 10) const
    {
        shell::TDadosDespesa d;
        d.valor = valor;
        d.descricao = QStringLiteral("GORJETA DO ENTREGADOR");
        d.observacoes = QStringLiteral("linha 1\nlinha 2");
        d.numDoc = QStringLiteral("NF-123");
        d.categoria = core::Variant(2);
        d.codCentroCustos = centro;
        return d;
    }

    // Declared ahead of m_operador and therefore destroyed after it, as the observer set there
    // appends to this list.
    QStringList m_avisos;
    testutil::TMensagensTemporarias m_operador;
    std::vector<core::JsonValue> m_comprovantes;
};

PDV_DB_BACKENDS(LancamentoDespesaTest);

TEST_P(LancamentoDespesaTest, OkFollowsTheDescriptionAndTheValue)
{
    TfrmDlgLanDespesas f;
    EXPECT_EQ(S(f.objectName()), "frmDlgLanDespesas");
    EXPECT_EQ(S(f.windowTitle()), "Lançamento de Despesas");
    QStringList categorias;
    for (int i = 0; i < f.dlcbCategoria->count(); ++i)
        categorias << f.dlcbCategoria->itemText(i);
    EXPECT_EQ(S(categorias.join(u'|')), "ADMINISTRATIVAS|LIMPEZA") << "ordered by description";
    EXPECT_EQ(f.dlcbCategoria->currentIndex(), -1);
    EXPECT_EQ(S(f.toolTip()), S(TfrmDlgLanDespesas::kDica)) << "the hint while the description is empty";
    // The limits lie between three and four characters of description and between 0 and 0,01 of
    // value. Both conditions must hold, so each is also tried with the other one met.
    const struct
    {
        const char* valor;
        const char* descricao;
        bool ok;
    } casos[] = {
        {"10", "abc", false}, // three characters, whatever the value
        {"10", "abcd", true},
        {"0", "abcd", false},
        {"0,01", "abcd", true},
        {"", "abcd", false},
        {"a", "abcd", false}, // the letter never gets in: empty reads 0
        {"-5", "abcd", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.valor) + " / " + caso.descricao);
        Digitar(f.edtValor, QString::fromUtf8(caso.valor));
        Digitar(f.edtDescricao, QString::fromUtf8(caso.descricao));
        EXPECT_EQ(f.btnOk->isEnabled(), caso.ok);
        // The action is checked along with the button, because a shortcut could still fire an
        // action left enabled.
        EXPECT_EQ(f.actOk->isEnabled(), caso.ok);
    }
    // The last case has a four-letter description and a refused value of -5: the hint depends on
    // the description alone, even with OK disabled.
    EXPECT_TRUE(f.toolTip().isEmpty());
}

// Each refusal keeps the dialog open with what was typed and writes nothing; they come in
// this order, so every case leaves the later checks unmet.
TEST_P(LancamentoDespesaTest, TheChecksOfOkComeInOrderAndTheLastPassBooksTheExpense)
{
    // Each step fills one field and keeps what the earlier ones typed, so the dialog moves one
    // check further at a time. With 100 in cash, 100,01 is refused for lack of balance, while 100
    // passes on to the missing cost centre. A negative code counts as not informed, 99 as not
    // registered, and a document number of blanks only is refused like an empty one.
    const struct
    {
        const char* campo;
        const char* texto;
        const char* mensagem; // empty: accepted
    } passos[] = {
        {"valor", "100,01", "Saldo indisponível"},
        {"valor", "100", "O centro de custo não foi informado. Verifique e tente novamente"},
        {"centro", "-3", "O centro de custo não foi informado. Verifique e tente novamente"},
        {"centro", "99", "Centro de custo não cadastrado"},
        {"centro", "10", "Informe uma categoria válida e tente novamente"},
        {"categoria", "LIMPEZA", "Informe um número de documento válido e tente novamente"},
        {"doc", "   ", "Informe um número de documento válido e tente novamente"},
        {"doc", "NF-123", ""},
    };
    // The callback runs while LancarDespesa below waits in the dialog's modal loop, and every step
    // happens within that one opening of the dialog.
    WhenModal<TfrmDlgLanDespesas> operador([&](TfrmDlgLanDespesas* f) {
        // Under load the modal window may take a moment to become active and give its focus.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), f->edtValor) << "the value has the focus first";
        Digitar(f->edtDescricao, QStringLiteral("GORJETA DO ENTREGADOR"));
        f->memObservacoes->setFocus();
        QTest::keyClicks(f->memObservacoes, QStringLiteral("pago em dinheiro"));
        for (const auto& passo : passos) {
            SCOPED_TRACE(std::string(passo.campo) + " " + passo.texto);
            const QString campo = QString::fromUtf8(passo.campo);
            const QString texto = QString::fromUtf8(passo.texto);
            if (campo == QLatin1String("valor"))
                Digitar(f->edtValor, texto);
            else if (campo == QLatin1String("centro"))
                Digitar(f->edtCodCentroCustos, texto);
            else if (campo == QLatin1String("categoria"))
                Categoria(f, texto);
            else
                Digitar(f->edtNumDoc, texto);
            // Cleared after the typing, so a notice raised by moving between fields is not taken
            // for an answer to OK.
            m_avisos.clear();
            QWidget* foco = QApplication::focusWidget();
            // Ctrl+Enter goes to the widget that has the focus, as a real key press would, or to
            // the dialog itself when none has it.
            QTest::keyClick(foco ? foco : static_cast<QWidget*>(f), Qt::Key_Return, Qt::ControlModifier);
            // The accepted step leaves the loop at once: the checks below expect an open dialog
            // and no expense written, which no longer holds.
            if (*passo.mensagem == '\0')
                break;
            EXPECT_EQ(J(m_avisos), J({QString::fromUtf8(passo.mensagem)}));
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(CommittedCount("DESPESAS"), 0);
        }
    });
    EXPECT_TRUE(shell::LancarDespesa());
    // The checks inside the callback count only if it ran; a dialog that never appeared would
    // otherwise leave them all unexecuted.
    EXPECT_TRUE(operador.ran);
    EXPECT_FALSE(operador.timedOut);
    EXPECT_TRUE(m_avisos.empty()) << J(m_avisos);

    // The expense, its cash payment and the movement out of cash, committed together.
    EXPECT_EQ(J(CommittedRows("select NUMERO, ACODEMPRESA, DESCRICAO, OBSERVACOES, NUM_DOC, "
                              "cast(cast(VALOR as numeric(15,2)) as varchar(20)), CATEGORIA_ID, CENTRO_CUSTO_ID, "
                              "ATTACHMENT_ID, iif(DH_MOV is null or DT_COMPETENCIA is null or DH_LANC is null, "
                              "'sem data', 'datas') from DESPESAS")),
              J({"1|01|GORJETA DO ENTREGADOR|pago em dinheiro|NF-123|100.00|2|30|77|datas"}));
    EXPECT_EQ(J(CommittedRows("select p.PGTO_ID, cast(cast(p.VALOR as numeric(15,2)) as varchar(20)) from "
                              "DESPESAS_PGTOS p inner join DESPESAS d on d.ID = p.DESPESA_ID")),
              J({"00|100.00"}));
    // The amount is stored as a positive 100.00; the outgoing direction is in OPERACAO, S.
    EXPECT_EQ(J(CommittedRows("select m.COD_OP, m.PAGAMENTO, m.OPERACAO, cast(cast(m.NVALORRECEBIDO as "
                              "numeric(15,2)) as varchar(20)), m.DESCRICAO from MOVCAIXA m inner join DESPESAS d on d.ID = "
                              "m.DESPESA_ID")),
              J({"82|00|S|100.00|GORJETA DO ENTREGADOR"}));
    // 100 in the session less the expense of 100 leaves 0.
    EXPECT_NEAR(salecore::Caixa().GetSaldoDinheiro(), 0, 0.0001) << "an expense equal to the cash held is accepted";

    // The receipt came after the commit, from the stored rows.
    ASSERT_EQ(m_comprovantes.size(), 1u);
    const core::JsonValue& doc = m_comprovantes[0];
    EXPECT_EQ(S(doc.Texto(QStringLiteral("operador.nome"))), "OPERADOR");
    EXPECT_EQ(doc.Inteiro(QStringLiteral("operador.cod")), 5);
    EXPECT_EQ(S(doc.Texto(QStringLiteral("caixa.operador.nome"))), "OPERADOR");
    EXPECT_EQ(doc.Inteiro(QStringLiteral("numero")), 1);
    EXPECT_EQ(doc.Numero(QStringLiteral("valor")), 100.0);
    EXPECT_EQ(S(doc.Texto(QStringLiteral("descricao"))), "GORJETA DO ENTREGADOR");
    EXPECT_EQ(doc.Inteiro(QStringLiteral("caixa.numero")), kEstacao);
    EXPECT_EQ(doc.Inteiro(QStringLiteral("caixa.sessao")), salecore::Caixa().GetSessaoId().toInt());
    // The document's cgo is the ID of the till movement, not the expense number, which is 1.
    EXPECT_EQ(QString::number(doc.Inteiro(QStringLiteral("cgo"))),
              CommittedRows("select m.ID from MOVCAIXA m where m.COD_OP = '82'").value(0));
    core::DateTime dh;
    EXPECT_TRUE(doc.DataHoraIso(QStringLiteral("dh_lanc"), dh));
    // The payment stored under code 00 reaches the document by its description, and the list holds
    // that single payment.
    EXPECT_EQ(S(doc.Lista(QStringLiteral("pagamentos")).ToJson()), R"([{"descricao":"DINHEIRO","valor":100.0}])");
    EXPECT_TRUE(Impresso().contains("DESPESA 1"));
}

TEST_P(LancamentoDespesaTest, LeavingTheCostCentreShowsItsDescriptionOrRefusesAnUnknownCode)
{
    TfrmDlgLanDespesas f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Codes 0 and -1 clear the description without a notice here, although OK refuses a missing
    // centre. Code 1 comes right after the unknown 99, which shows that a refused code can be
    // typed over.
    const struct
    {
        const char* codigo;
        const char* descricao;
        const char* aviso;
    } casos[] = {
        {"10", "ENTREGAS", ""},
        {"99", "", "Centro de custo não cadastrado"},
        {"1", "LOJA", ""},
        {"0", "", ""},
        {"-1", "", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        m_avisos.clear();
        // With old text in place, an empty result proves that the description was cleared and not
        // merely never filled.
        f.edtDescrCentroCustos->setText(QStringLiteral("antes"));
        Digitar(f.edtCodCentroCustos, QString::fromUtf8(caso.codigo));
        // Typing alone leaves the focus in the field; Shift+Tab moves it away, and that is what
        // sets off the lookup.
        QTest::keyClick(f.edtCodCentroCustos, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(S(f.edtDescrCentroCustos->text()), caso.descricao);
        EXPECT_EQ(J(m_avisos), *caso.aviso ? J({QString::fromUtf8(caso.aviso)}) : J({}));
        if (*caso.aviso) {
            EXPECT_TRUE(f.edtCodCentroCustos->hasFocus()) << "the focus stays on the unknown code";
        }
    }
}

TEST_P(LancamentoDespesaTest, F3OnTheCostCentreSearchesAndFillsTheCode)
{
    TfrmDlgLanDespesas f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Set up before F3 is pressed, because the key click does not return until the search dialog
    // closes.
    WhenModal<shell::TfrmDlgPesquisaCentroCustos> pesquisa([](shell::TfrmDlgPesquisaCentroCustos* p) {
        EXPECT_EQ(S(p->windowTitle()), "Pesquisa de centro de custos");
        EXPECT_EQ(S(p->cboCampo->currentText()), "Descrição");
        QTest::keyClicks(p->edtWhat, QStringLiteral("entr"));
        p->btnPesquisar->Click();
        // The lower-case entr finds ENTREGAS and leaves LOJA out.
        EXPECT_EQ(p->Query1.RecordCount(), 1) << "starts with, whatever the case";
        p->btnOk->Click();
    });
    f.edtCodCentroCustos->setFocus();
    QTest::keyClick(f.edtCodCentroCustos, Qt::Key_F3);
    EXPECT_TRUE(pesquisa.ran);
    EXPECT_FALSE(pesquisa.timedOut);
    EXPECT_EQ(S(f.edtCodCentroCustos->text()), "10");
    EXPECT_EQ(S(f.edtDescrCentroCustos->text()), "ENTREGAS");
}

TEST_P(LancamentoDespesaTest, AFailureWhileWritingRollsTheExpenseItsPaymentAndTheMovementBack)
{
    // The session lost its cash row: the movement cannot add to it.
    ExecCommitted("delete from CAIXA_FP where PAGAMENTO = '00'");
    // The exception text has to name the payment form whose row is missing, 00.
    EXPECT_NE(S(MessageOf<core::EOperationError>([&] { shell::GravarDespesa(Despesa(10)); })).find("00"),
              std::string::npos);
    EXPECT_EQ(CommittedCount("DESPESAS"), 0);
    EXPECT_EQ(CommittedCount("DESPESAS_PGTOS"), 0);
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '82'"), 0);
    // Committed counts would also read 0 if the rows were still pending in an open transaction, so
    // the table is read once more by another route.
    EXPECT_EQ(Ler("select count(*) from DESPESAS"), QStringLiteral("0")) << "rolled back, not just uncommitted";
}

TEST_P(LancamentoDespesaTest, AnUnknownCostCentreIsNeverBooked)
{
    // Calls the booking function directly, so the refusal does not depend on the checks of the
    // dialog.
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { shell::GravarDespesa(Despesa(10, 99)); })),
              "Centro de custo não cadastrado");
    EXPECT_EQ(CommittedCount("DESPESAS"), 0);
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '82'"), 0);
}

TEST_P(LancamentoDespesaTest, AReceiptThatCannotPrintLeavesTheExpenseBookedAndNamesNoOperatorWithoutAnAttachment)
{
    // Without an attachment id the expense is stored with a null ATTACHMENT_ID, and the document
    // then has a null operator code and an empty name.
    shell::SetMonAttachmentId(0);
    core::RemoverServico(shell::kGeradorComprovanteDespesa);
    // A missing generator must reach the operator as a notice and not the caller as an exception,
    // since the expense is already committed by then.
    EXPECT_NO_THROW(shell::RegistrarDespesa(Despesa(25.5)));
    EXPECT_EQ(J(m_avisos), J({QStringLiteral("A despesa foi registrada, mas o comprovante não foi impresso:\r\n") +
                              shell::kMsgComprovanteDespesaIndisponivel}));
    EXPECT_EQ(J(CommittedRows("select NUMERO, ATTACHMENT_ID from DESPESAS")), J({"1|<null>"}));
    const int id = CommittedRows("select ID from DESPESAS").value(0).toInt();
    const core::JsonValue doc = shell::ObterDadosComprovanteDespesa(id);
    EXPECT_TRUE(doc.Nulo(QStringLiteral("operador.cod")));
    EXPECT_EQ(S(doc.Texto(QStringLiteral("operador.nome"))), "");
    EXPECT_EQ(doc.Numero(QStringLiteral("valor")), 25.5);
    // The failed receipt does not give the money back: 100 less 25.5 is 74.5.
    EXPECT_NEAR(salecore::Caixa().GetSaldoDinheiro(), 74.5, 0.0001);
    // The second expense takes the next number.
    shell::RegistrarDespesa(Despesa(1));
    EXPECT_EQ(J(CommittedRows("select NUMERO from DESPESAS order by NUMERO")), J({"1", "2"}));
}

TEST_P(LancamentoDespesaTest, TheRegisteredReceiptPrintsTheStoredExpenseOnTheTillPrinter)
{
    // Takes the place of the stub from SetUp, so the printed text is that of the real receipt.
    shell::RegistrarGeradorComprovanteDespesa();
    shell::RegistrarDespesa(Despesa(12.5));
    EXPECT_TRUE(m_avisos.empty()) << J(m_avisos);

    // The till printer writes Windows-1252 bytes, the tags turned into printer commands.
    const QByteArray impresso = Impresso();
    const QString cgo = CommittedRows("select m.ID from MOVCAIXA m where m.COD_OP = '82'").value(0);
    // Numbers are padded with zeros to six digits on the receipt, so session 7 prints as 000007; a
    // longer number is kept whole.
    const QString sessao = QString::number(salecore::Caixa().GetSessaoId().toInt()).rightJustified(6, u'0');
    for (const QByteArray& linha :
         {QByteArray("COMPROVANTE DE DESPESA"),
          QByteArray(" CGO: ") + cgo.rightJustified(6, u'0').toLatin1() + " DSP: 000001",
          QByteArray("No. Controle    : 000001"),
          QByteArray("Valor           : 12,50"), QByteArray("Descricao       : GORJETA DO ENTREGADOR"),
          QByteArray("DINHEIRO"), QByteArray("Ass Supervisor: "),
          QByteArray("PDV: ") + QByteArray::number(kEstacao).rightJustified(3, '0') + " Sessao: " + sessao.toLatin1(),
          // The document knows who booked the expense: the receipt names the operator.
          QByteArray("Operador(a): OPERADOR")}) {
        EXPECT_TRUE(impresso.contains(linha)) << linha.toStdString() << "\n" << impresso.toStdString();
    }
    // The accented letter has the same byte in Windows-1252 and Latin-1, so decoding as Latin-1 is
    // enough to match it. The month and year depend on the day of the run, hence a pattern such as
    // 05/2024 and not a fixed text.
    EXPECT_TRUE(QString::fromLatin1(impresso).contains(
        QRegularExpression(QStringLiteral("Compet\u00EAncia     : \\d\\d/20\\d\\d "))));
}

TEST_P(LancamentoDespesaTest, TheDialogIsRenderedToAPicture)
{
    if (!GetParam().server.isEmpty())
        GTEST_SKIP() << "one picture is enough";
    TfrmDlgLanDespesas f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    Digitar(f.edtValor, QStringLiteral("12,50"));
    Digitar(f.edtDescricao, QStringLiteral("GORJETA DO ENTREGADOR"));
    Digitar(f.edtNumDoc, QStringLiteral("123"));
    Categoria(&f, QStringLiteral("LIMPEZA"));
    Digitar(f.edtCodCentroCustos, QStringLiteral("10"));
    // Leaving the field fills in the cost centre's description, which would otherwise be missing
    // from the picture.
    QTest::keyClick(f.edtCodCentroCustos, Qt::Key_Tab, Qt::ShiftModifier);
    shelltest::Retratar(f, f.objectName());
}

} // namespace
