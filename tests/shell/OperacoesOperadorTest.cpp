// The till's operator operations on real databases, dialogs driven by real key events: the
// entry and exit dialog (lines refused or added, the total, the operator's code, the password
// that alone decides, the declaration kept in the system log under the entering operator's
// name), the authorised entry, blocking and unblocking the till (the sale screen refusing
// keys while blocked), and the TEF administration cancelling only the open card titles of
// the cancelled sale, all or nothing; and a picture of the entry dialog.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <optional>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "Retrato.h"
#include "TelaVendaCaixa.h"
#include "TelaVendaDupla.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "sale/FrmVenda.h"
#include "sale/TelaVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/Autorizacao.h"
#include "salecore/Caixa.h"
#include "shell/DlgEntSaiOperador.h"
#include "shell/Login.h"
#include "shell/OperacoesOperador.h"
#include "shell/SistemaPDV.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "tests/tef/TefDuplo.h"
#include "tef/Transacao.h"
#include "ui/PasswordDialog.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"
#include "ui/zvLabel.h"
#include "records/Contas.h"

// Declared in the global namespace, outside the unnamed one, because GoogleTest finds a printer
// through the argument's own namespace. Without it a failed QString comparison would be printed
// element by element as a container instead of as readable text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using controls_test::WhenModal;
using shell::TfrmDlgEntSaiOperador;
using testutil::MessageOf;
using testutil::S;

// The boxes of the operator operations: the operator box of an information, a warning box,
// the operator box of a failure, the Sim/Não question.
enum class TCaixaOperador { Informacao, Advertencia, Erro, Pergunta, Outro };

// Reduces a recorded message to the kind of box the operator saw. The question flag is tested
// first, so a question counts as Pergunta whatever its form and type. Combinations the operations
// are not expected to use, such as a warning shown in the operator form, fall to Outro, so a test
// that expects one of the named kinds fails on them.
TCaixaOperador TipoDoAviso(const testutil::TMensagemOperador& m)
{
    if (m.pergunta)
        return TCaixaOperador::Pergunta;
    const bool operador = m.forma == core::TFormaMensagem::Operador;
    if (operador && m.tipo == core::TTipoMensagem::Informacao)
        return TCaixaOperador::Informacao;
    if (operador && m.tipo == core::TTipoMensagem::Erro)
        return TCaixaOperador::Erro;
    if (!operador && m.tipo == core::TTipoMensagem::Aviso)
        return TCaixaOperador::Advertencia;
    return TCaixaOperador::Outro;
}

// The login's and the authorisation's boxes, told apart by their captions.
bool DoLoginOuDaAutorizacao(const testutil::TMensagemOperador& m)
{
    // The comparison is exact, case included. The TEF refusal's caption "Aviso Importante"
    // therefore does not match "AVISO IMPORTANTE" and stays among the messages the tests check.
    return m.titulo == QStringLiteral("AVISO IMPORTANTE") || m.titulo == QStringLiteral("Aviso") ||
           m.titulo == QStringLiteral("Erro");
}

// What the tests compare of a message: the kind worked out by TipoDoAviso, the caption and the
// text. Filled by the observer installed in SetUp.
struct TAviso
{
    TCaixaOperador tipo;
    QString titulo;
    QString texto;
};

using shelltest::TelaVendaDupla;

// A TEF answer with what the administration reads.
class RespostaTef : public tef::TTransacao
{
public:
    // With code "0" and operation 51 the defaults describe an approved cancellation, so a test of
    // the normal path has to set only the network and the cancelled NSU. The table of refused
    // answers changes these same fields one case at a time.
    QString retorno = QStringLiteral("0");
    QString texto;
    int operacao = 51;
    QString rede;
    QString nsuCancelada;

    tef::TStatusTransacaoTef GetStatus() const override { return tef::stcPendente; }
    // The status is not stored: GetStatus keeps answering pending whatever is set here.
    void SetStatus(tef::TStatusTransacaoTef) override {}
    bool GetComprovanteImpresso() const override { return false; }
    QString GetCodigoRetorno() const override { return retorno; }
    QString GetMensagemOperador() const override { return texto; }
    int GetOperacao() const override { return operacao; }
    QString GetRede() const override { return rede; }
    // The answer's own NSU is deliberately unlike every NSU in the test titles (555, 556 and 123).
    // Code that searched by it instead of by the cancelled transaction's NSU would find no title.
    QString GetNSU() const override { return QStringLiteral("777"); }
    QString GetNumeroAutorizacao() const override { return {}; }
    QString GetNSUTransacaoCancelada() const override { return nsuCancelada; }
    int GetTipoCartao() const override { return 1; }
    int GetTipoFinanciamento() const override { return 1; }
    core::DateTime GetData024() const override { return {}; }
    QString GetNomeCartao() const override { return {}; }
    int GetQtdeParcelas() const override { return 1; }
    double GetValor() const override { return 0; }
    double GetValorDesconto() const override { return 0; }
    void ObterVias(QString&, QString&) const override {}
};

// A TEF service that answers the administrative request with a prepared answer and writes its
// calls, in order, to the inherited chamadas list. Tests use that list to check both that the
// pending operations were concluded and that this came after the request.
class TefAdministrativo : public TefDuplo
{
public:
    // Shared with the caller and handed out again on each request, so a test changes the next
    // answer by editing this object. Nothing is reset between requests: a field set in one round
    // of a loop keeps its value in the next.
    std::shared_ptr<RespostaTef> resposta = std::make_shared<RespostaTef>();
    tef::ITransacaoPtr EnviarSolicitacaoAdministrativa(const tef::ISolicitacaoAdministrativaPtr&) override
    {
        chamadas << QStringLiteral("Administrativa");
        return resposta;
    }
    void ConcluirOperacoesPendentes() override { chamadas << QStringLiteral("Concluir"); }
};

// Fixture for the operator operations. It seeds the users, answers the Sim/Não questions from a
// queue and collects the boxes shown, so a test can drive a modal operation from start to end and
// then compare messages, database rows and log lines.
class OperacoesOperadorTest : public CaixaSessaoFixture
{
protected:
    // Sets up three kinds of authority: user 5, the one logged in, with no supervisor rights; user
    // 1, a supervisor; and user 8, no supervisor but holding the FZ_ENT_OPERADOR permission. User
    // 7 has neither, which lets a test show that an operator needs just the right password to
    // enter.
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so it has to be
        // checked here before the database is used.
        if (HasFatalFailure())
            return;
        // Passwords go through SenhaParaArmazenar so that the rows hold the stored form the
        // program compares with, not the typed text. The supervisor flags of user 5 are cleared so
        // that this user's password cannot pass where a supervisor is required.
        ExecCommittedAll({
            "update USUARIOS set ASENHA = '" + data::SenhaParaArmazenar(QStringLiteral("1234")) +
                "', LSUPERVISOR = 'F', LSUPERVISORDECX = 'F', INATIVO = 'F' where ACODUSUARIO = 5",
            Usuario(1, "SUPERVISOR", "4321", "T"),
            Usuario(7, "MARIA", "7777", "F"),
            Usuario(8, "GERENTE", "8888", "F"),
            "insert into TABPERM (ACODUSUARIO, ACODPROGRAMA, LACESSAR) values (8, 'FZ_ENT_OPERADOR', 'T')",
        });
        salecore::CreateCaixa();
        // Each question takes the next answer from the front of the queue; with the queue empty
        // the answer is no. A test that forgets to queue an answer therefore sees the operation
        // declined, never confirmed by accident.
        m_operador->responder = [this](const testutil::TMensagemOperador&) {
            const bool sim = !m_respostas.empty() && m_respostas.front();
            if (!m_respostas.empty())
                m_respostas.pop_front();
            return sim;
        };
        // Plain messages of the login and authorisation dialogs are set aside in m_outros, so the
        // counts made on m_avisos concern the operation under test. A question is kept in m_avisos
        // even when its caption is one of theirs.
        m_operador->observar = [this](const testutil::TMensagemOperador& m) {
            if (!m.pergunta && DoLoginOuDaAutorizacao(m))
                m_outros << m.texto;
            else
                m_avisos.push_back({TipoDoAviso(m), m.titulo, m.texto});
        };
    }

    // The services go first, then the facade, then the sale screen double, and the base fixture
    // last. The QPointer becomes null if the double was already destroyed, for instance by whoever
    // used it, and deleting null does nothing; so the screen is freed exactly once either way.
    void TearDown() override
    {
        core::RemoverServico(tef::kTefService);
        core::RemoverServico(sale::kCaixaTelaVenda);
        core::RemoverServico(sale::kCriadorTelaVenda);
        shell::FreeSistemaPDV();
        delete m_tela.data();
        CaixaSessaoFixture::TearDown();
    }

    // Builds the insert for one user of company 01. The code fills %1 first; the three texts are
    // then replaced in a single call, so a percent sign followed by a digit inside the stored
    // password is not mistaken for a later placeholder.
    static QString Usuario(int codigo, const char* nome, const char* senha, const char* supervisor)
    {
        return QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ASENHA, ACODEMPRESA, LSUPERVISOR, "
                              "LSUPERVISORDECX, INATIVO, TIPO) values (%1, '%2', '%3', '01', '%4', 'F', 'F', 'U')")
            .arg(codigo)
            .arg(QString::fromLatin1(nome), data::SenhaParaArmazenar(QString::fromLatin1(senha)),
                 QString::fromLatin1(supervisor));
    }

    // The facade with a sale screen whose document is open or not.
    shell::TSistemaPDV& ComTelaVenda(bool documentoAberto)
    {
        // The creator must be registered before CriarTelaVenda asks for a screen. The flag is
        // captured by value because the lambda is kept after this function returns, and m_tela
        // keeps the double reachable so a test can open or close the document later. The cast
        // gives the service the interface pointer it is registered for.
        core::RegistrarServico(sale::kCriadorTelaVenda, [this, documentoAberto] {
            m_tela = new TelaVendaDupla();
            m_tela->documentoAberto = documentoAberto;
            return static_cast<sale::ITelaVenda*>(m_tela.data());
        });
        shell::TSistemaPDV& sistema = shell::CreateSistemaPDV();
        sistema.CriarTelaVenda();
        return sistema;
    }

    // Replaces the amount through key events, so the edit's own key handling takes part. Selecting
    // everything before Backspace removes the previous amount; otherwise the new digits would be
    // added to it.
    static void DigitarValor(TfrmDlgEntSaiOperador& f, const QString& texto)
    {
        f.edtValor->setFocus();
        f.edtValor->selectAll();
        QTest::keyClick(f.edtValor, Qt::Key_Backspace);
        QTest::keyClicks(f.edtValor, texto);
    }

    // Types the code and leaves the field with Tab, which is what makes the dialog look the
    // operator up. The short wait runs the event loop, so that a focus change queued by that
    // lookup has happened before the test checks where the focus is.
    static void DigitarOperador(TfrmDlgEntSaiOperador& f, const QString& codigo)
    {
        f.edtCodOperador->setFocus();
        f.edtCodOperador->selectAll();
        QTest::keyClick(f.edtCodOperador, Qt::Key_Backspace);
        QTest::keyClicks(f.edtCodOperador, codigo);
        QTest::keyClick(f.edtCodOperador, Qt::Key_Tab);
        QTest::qWait(10);
    }

    // The system log rows of a type, committed, as "OBSERVACOES|ACODUSUARIO|SESTACAO".
    QStringList Eventos(const char* tipo) const
    {
        // Ordered by ID, so the rows come in the order they were written. Because only committed
        // rows are read, an event still inside an open transaction does not appear, and some tests
        // rely on that to check when the commit happened.
        return CommittedRows(QStringLiteral("select OBSERVACOES, ACODUSUARIO, SESTACAO from LOG_SYS where TIPO = '%1' "
                                            "order by ID")
                                 .arg(QString::fromLatin1(tipo)));
    }

    // Just the texts, in the order shown, for comparing a whole sequence of messages at once.
    QStringList Textos() const
    {
        QStringList textos;
        for (const auto& a : m_avisos)
            textos << a.texto;
        return textos;
    }

    // Searches the text log captured by the base fixture, not the LOG_SYS table that Eventos
    // reads. The match is by substring and case-sensitive.
    QStringList LinhasLog(const QString& trecho) const
    {
        QStringList linhas;
        for (const auto& [nivel, linha] : m_log->Linhas())
            if (linha.contains(trecho))
                linhas << linha;
        return linhas;
    }

    // Grows for the whole test: a test with several steps clears it before the step whose messages
    // it wants to count.
    std::vector<TAviso> m_avisos;
    // Answers to the coming questions, true for Sim, consumed from the front.
    std::deque<bool> m_respostas;
    QStringList m_outros;
    // Declared after the three containers its callbacks write to or read from. Members are
    // destroyed in reverse order, so the callbacks are gone before the containers are.
    testutil::TMensagensTemporarias m_operador;
    QPointer<TelaVendaDupla> m_tela;
};

// Gives the TEST_P bodies of this suite their parameter values, one per database back end; each
// test therefore has to hold on both.
PDV_DB_BACKENDS(OperacoesOperadorTest);

// ---- the entry and exit dialog ----------------------------------------------------------------

TEST_P(OperacoesOperadorTest, LancarAddsALineOrRefusesWithTheRightMessage)
{
    struct Caso
    {
        // Shown in the trace of a failing assertion, to tell which row of the table was running.
        const char* nome;
        const char* forma; // payment form code, nullptr: none chosen
        const char* valor; // typed; nullptr: set as pasted text
        const char* colado;
        // No value means there is no fiscal printer to agree with; a list holds the payment forms
        // the printer knows. The chosen form's description must then equal one of them once
        // trimmed: "  DINHEIRO  " is accepted for DINHEIRO, "Dinheiro" is refused.
        std::optional<QStringList> ecf;
        QString erro; // empty: the line is added
    };
    const Caso casos[] = {
        {"cash", "00", "150,00", nullptr, std::nullopt, {}},
        {"no printer: any form of the register", "02", "10", nullptr, std::nullopt, {}},
        {"no form chosen", nullptr, "10", nullptr, std::nullopt, TfrmDlgEntSaiOperador::kMsgFormaInvalida},
        {"zero", "00", "0", nullptr, std::nullopt, TfrmDlgEntSaiOperador::kMsgValorInvalido},
        {"a letter in the amount", "00", nullptr, "12x", std::nullopt, TfrmDlgEntSaiOperador::kMsgValorInvalido},
        {"the printer's name, blanks trimmed", "00", "5", nullptr, QStringList{"  DINHEIRO  ", "CHEQUE"}, {}},
        {"the printer's name differs in case", "00", "5", nullptr, QStringList{"Dinheiro"},
         TfrmDlgEntSaiOperador::kMsgFormaNaoEcf},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_avisos.clear();
        // A new dialog for each case, so a line added by one case cannot change the count or the
        // total seen by the next.
        TfrmDlgEntSaiOperador f(shell::kModoEntradaOperador, c.ecf);
        ASSERT_TRUE(controls_test::ShowActive(f));
        EXPECT_EQ(f.dlcbFormaPgto->currentData().toString(), "00") << "cash comes preselected";
        // Index -1 leaves the combo with nothing chosen, which undoes the preselected cash and is
        // the only way this table reaches the invalid form message.
        f.dlcbFormaPgto->setCurrentIndex(c.forma ? f.dlcbFormaPgto->findData(QString::fromLatin1(c.forma)) : -1);
        if (c.valor) {
            DigitarValor(f, QString::fromLatin1(c.valor));
        } else {
            // setText goes around the key handling, as a paste would, so a letter can reach the
            // amount and the check made by Lançar is what has to refuse "12x".
            f.edtValor->setFocus();
            f.edtValor->setText(QString::fromLatin1(c.colado));
        }
        // Enter in the amount is Lançar.
        QTest::keyClick(f.edtValor, Qt::Key_Return);
        if (c.erro.isEmpty()) {
            // Success is silent: the new row, the cleared amount and the focus back on the payment
            // form are the only signs, and they leave the dialog ready for the next line.
            EXPECT_TRUE(m_avisos.empty()) << S(Textos().join(" / "));
            ASSERT_EQ(f.Lancamentos().size(), 1u);
            EXPECT_EQ(f.Lancamentos()[0].codigo, c.forma);
            EXPECT_EQ(f.dbgLancamentos->rowCount(), 1);
            EXPECT_EQ(f.dbgLancamentos->item(0, 1)->text(), f.dlcbFormaPgto->currentText());
            EXPECT_EQ(f.edtValor->GetAsFloat(), 0) << "the amount is reset";
            EXPECT_EQ(QApplication::focusWidget(), f.dlcbFormaPgto);
            EXPECT_TRUE(f.actDeletarPgtos->isEnabled());
        } else {
            // Fatal on purpose: the next checks index the first message, which would be undefined
            // behaviour on an empty vector.
            ASSERT_EQ(m_avisos.size(), 1u);
            EXPECT_EQ(m_avisos[0].tipo, TCaixaOperador::Erro);
            EXPECT_EQ(S(m_avisos[0].texto), S(c.erro));
            EXPECT_TRUE(f.Lancamentos().empty());
            EXPECT_EQ(S(f.lblTotal->text()), "0,00");
            EXPECT_FALSE(f.actDeletarPgtos->isEnabled());
        }
        f.hide();
    }
}

TEST_P(OperacoesOperadorTest, TheFooterAddsTheLinesAndDeletingEmptiesThem)
{
    TfrmDlgEntSaiOperador f(shell::kModoSaidaOperador);
    ASSERT_TRUE(controls_test::ShowActive(f));
    QStringList titulos;
    for (int coluna = 0; coluna < f.dbgLancamentos->columnCount(); ++coluna)
        titulos << f.dbgLancamentos->horizontalHeaderItem(coluna)->text();
    EXPECT_EQ(S(titulos.join(u'|')), "Código|Descrição|Valor");
    EXPECT_EQ(S(f.lblTotal->text()), "0,00");
    EXPECT_FALSE(f.actDeletarPgtos->isEnabled());
    // Cash is still preselected here, so this line is booked under form 00 without choosing it.
    DigitarValor(f, "1000");
    QTest::keyClick(f.edtValor, Qt::Key_Return);
    f.dlcbFormaPgto->setCurrentIndex(f.dlcbFormaPgto->findData(QStringLiteral("02")));
    // The comma is the decimal separator, and a single decimal is completed in the grid: "250,5"
    // becomes 250,50. With the earlier 1000 the footer must read 1.250,50.
    DigitarValor(f, "250,5");
    QTest::keyClick(f.edtValor, Qt::Key_Return);
    EXPECT_EQ(f.dbgLancamentos->rowCount(), 2);
    EXPECT_EQ(S(f.dbgLancamentos->item(1, 2)->text()), "250,50");
    EXPECT_EQ(S(f.lblTotal->text()), "1.250,50");
    ASSERT_TRUE(f.actDeletarPgtos->isEnabled());
    EXPECT_TRUE(f.dbgLancamentos->actions().contains(f.actDeletarPgtos)) << "the grid's popup menu";
    // A single trigger removes both lines, not just the current one, and the action then disables
    // itself because nothing is left to delete.
    f.actDeletarPgtos->trigger();
    EXPECT_EQ(f.dbgLancamentos->rowCount(), 0);
    EXPECT_EQ(S(f.lblTotal->text()), "0,00");
    EXPECT_FALSE(f.actDeletarPgtos->isEnabled());
}

// The code is completed with zeros to three digits, so "7" becomes "007". A known code lets the
// focus move on; an unknown one puts a notice in the name field and takes the focus back, so the
// operator cannot pass it unnoticed.
TEST_P(OperacoesOperadorTest, TheOperatorsCodeFillsTheNameOrSaysItIsUnknown)
{
    TfrmDlgEntSaiOperador f(shell::kModoEntradaOperador);
    ASSERT_TRUE(controls_test::ShowActive(f));
    EXPECT_EQ(S(f.windowTitle()), "Entrada/Saída de Operador");
    EXPECT_EQ(S(f.edtCodOperador->text()), "000");
    DigitarOperador(f, "7");
    EXPECT_EQ(S(f.edtNomeOperador->text()), "MARIA");
    EXPECT_EQ(S(f.edtCodOperador->text()), "007");
    EXPECT_NE(QApplication::focusWidget(), f.edtCodOperador);
    DigitarOperador(f, "99");
    EXPECT_EQ(S(f.edtNomeOperador->text()), "(OPERADOR NÃO CADASTRADO)");
    EXPECT_EQ(QApplication::focusWidget(), f.edtCodOperador) << "the focus goes back to the code";
}

// Only the entering operator's password decides; refused, the dialog stays with its lines.
// Accepted, the log names the operator (not the logged-in user) and the declaration is kept
// in the system log; the till itself is not touched.
TEST_P(OperacoesOperadorTest, OkAsksTheOperatorsPasswordAndKeepsTheDeclaration)
{
    // The till is opened with 100 so that it has a movement and a cash value to compare. Both are
    // read before the dialog runs; a declaration that booked its 150 would show up as a different
    // count or value at the end.
    salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(kConta), 100.0);
    const int movimentos = CommittedCount(QStringLiteral("MOVCAIXA"));
    const QString dinheiro = QString::number(ValorEmCaixa(QStringLiteral("00")), 'f', 2);
    int pedidos = 0;
    // Executar blocks until the dialog closes, so everything done inside it is prepared here,
    // before the call, and runs once the dialog is up. The password prompts are modal in turn and
    // are prepared the same way, from inside this callback.
    WhenModal<TfrmDlgEntSaiOperador> operador([&](TfrmDlgEntSaiOperador* f) {
        ASSERT_TRUE(controls_test::ShowActive(*f));
        EXPECT_EQ(S(f->lblTitulo->Caption()), "Entrada de Operador");
        DigitarOperador(*f, "7");
        DigitarValor(*f, "150");
        QTest::keyClick(f->edtValor, Qt::Key_Return);
        {
            // The first attempt gives up with Escape. The block limits this watcher's life, so it
            // is gone before the second one for the same prompt is created.
            WhenModal<shell::TfrmPedeSenhaOperador> senha([&](shell::TfrmPedeSenhaOperador* s) {
                ASSERT_TRUE(controls_test::ShowActive(*s));
                ++pedidos;
                EXPECT_EQ(s->CodigoUsuario, 7);
                EXPECT_EQ(S(s->lblInfo->text()),
                          "Informe sua senha de acesso, MARIA, para prosseguir com sua entrada no caixa");
                QTest::keyClick(s->edtCodigo, Qt::Key_Escape);
            });
            // This call returns only after the password prompt has been closed, so the checks that
            // follow already see the outcome of the refusal.
            QTest::keyClick(f->focusWidget(), Qt::Key_Return, Qt::ControlModifier); // Ctrl+Enter is OK
            EXPECT_TRUE(senha.ran);
        }
        EXPECT_TRUE(f->isVisible()) << "refused: the dialog stays";
        EXPECT_EQ(f->Lancamentos().size(), 1u);
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaOperador::Advertencia);
        EXPECT_EQ(S(m_avisos[0].titulo), "Entrada/Saída operador");
        EXPECT_EQ(S(m_avisos[0].texto), "Acesso Negado");
        // The refused attempt also leaves a line in the text log, not just a box on the screen.
        EXPECT_EQ(LinhasLog("Tentativa de entrada de operador no caixa").size(), 1);
        WhenModal<shell::TfrmPedeSenhaOperador> senha([&](shell::TfrmPedeSenhaOperador* s) {
            ASSERT_TRUE(controls_test::ShowActive(*s));
            ++pedidos;
            QTest::keyClicks(s->edtCodigo, "7777");
            QTest::keyClick(s->edtCodigo, Qt::Key_Return);
        });
        // The right password closes the dialog, so nothing of it is touched after this key.
        QTest::keyClick(f->focusWidget(), Qt::Key_Return, Qt::ControlModifier); // Ctrl+Enter is OK
    });
    EXPECT_TRUE(TfrmDlgEntSaiOperador::Executar(shell::kModoEntradaOperador));
    EXPECT_FALSE(operador.timedOut);
    EXPECT_EQ(pedidos, 2);
    EXPECT_EQ(LinhasLog("Entrada de operador no caixa autorizada: Usuário 007-MARIA").size(), 1);
    // User 5 is the one logged in while user 7 enters. The text log must name the entering
    // operator, so no line may mention 005.
    EXPECT_TRUE(LinhasLog("Usuário 005").isEmpty());
    // The text names the entering operator 007-MARIA, while the user column still holds 5, the
    // user logged in, and the last column the station, 3.
    EXPECT_EQ(J(Eventos("08")), J({"Entrada de operador no caixa 003: 007-MARIA. Valores informados: R$ 150,00|5|3"}));
    // The lines themselves are kept as XML next to the readable text. Amounts here use a decimal
    // point, "150.00", unlike the "150,00" of the message.
    EXPECT_EQ(J(CommittedRows("select ARQ_XML from LOG_SYS where TIPO = '08'")),
              J({R"(<lancamentos><lancamento codigo="00" descricao="DINHEIRO" valor="150.00"/></lancamentos>)"}));
    EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA")), movimentos) << "no movement is booked";
    EXPECT_EQ(S(QString::number(ValorEmCaixa(QStringLiteral("00")), 'f', 2)), S(dinheiro));
}

// With no lines declared the exit is still accepted and recorded, with a total of R$ 0,00. It also
// goes straight to the dialog: no authorisation is asked first, unlike the entry.
TEST_P(OperacoesOperadorTest, TheExitWithNoLinesNeedsOnlyThePassword)
{
    WhenModal<TfrmDlgEntSaiOperador> operador([&](TfrmDlgEntSaiOperador* f) {
        ASSERT_TRUE(controls_test::ShowActive(*f));
        EXPECT_EQ(S(f->lblTitulo->Caption()), "Saída de Operador");
        DigitarOperador(*f, "5");
        WhenModal<shell::TfrmPedeSenhaOperador> senha([&](shell::TfrmPedeSenhaOperador* s) {
            ASSERT_TRUE(controls_test::ShowActive(*s));
            QTest::keyClicks(s->edtCodigo, "1234");
            QTest::keyClick(s->edtCodigo, Qt::Key_Return);
        });
        QTest::keyClick(f->focusWidget(), Qt::Key_Return, Qt::ControlModifier); // Ctrl+Enter is OK
    });
    shell::CreateSistemaPDV().SaidaOperador();
    EXPECT_TRUE(operador.ran);
    EXPECT_FALSE(operador.timedOut);
    EXPECT_EQ(LinhasLog("Saída de operador do caixa autorizada: Usuário 005-OPERADOR").size(), 1);
    EXPECT_EQ(J(Eventos("08")), J({"Saída de operador do caixa 003: 005-OPERADOR. Valores informados: R$ 0,00|5|3"}));

    // Cancel closes without asking anything and records nothing.
    WhenModal<TfrmDlgEntSaiOperador> cancela([&](TfrmDlgEntSaiOperador* f) {
        ASSERT_TRUE(controls_test::ShowActive(*f));
        QTest::keyClick(f->edtCodOperador, Qt::Key_Escape);
    });
    EXPECT_FALSE(TfrmDlgEntSaiOperador::Executar(shell::kModoSaidaOperador));
    EXPECT_TRUE(cancela.ran);
    EXPECT_EQ(Eventos("08").size(), 1);
}

TEST_P(OperacoesOperadorTest, TheEntryNeedsAnAuthorisationAndLogsWhoGaveIt)
{
    shell::TSistemaPDV& sistema = shell::CreateSistemaPDV();
    {
        // First round: the authorisation is dismissed, so the operation must stop there.
        WhenModal<shell::TfrmDlgAutorizacaoCaixa> autorizacao([](shell::TfrmDlgAutorizacaoCaixa* a) {
            ASSERT_TRUE(controls_test::ShowActive(*a));
            EXPECT_EQ(a->PermissaoNecessaria(), "FZ_ENT_OPERADOR");
            QTest::keyClick(a->edtCodigo, Qt::Key_Escape);
        });
        // This watcher is expected not to run. Should the entry dialog open after all, it closes
        // it at once, so the test fails on the check below instead of hanging on a modal dialog.
        WhenModal<TfrmDlgEntSaiOperador> dialogo([](TfrmDlgEntSaiOperador* f) { f->done(ui::mrCancel); });
        sistema.EntradaOperador();
        EXPECT_TRUE(autorizacao.ran);
        // Runs the event loop a little longer, so a dialog opened late would still be caught
        // before the check.
        QTest::qWait(30);
        EXPECT_FALSE(dialogo.ran) << "not authorised: nothing more";
    }
    EXPECT_TRUE(Eventos("08").isEmpty());

    // Second round: user 8 is not a supervisor and passes only through the FZ_ENT_OPERADOR
    // permission inserted by SetUp. The code field is emptied first, because the dialog may
    // already show a code.
    WhenModal<shell::TfrmDlgAutorizacaoCaixa> autorizacao([](shell::TfrmDlgAutorizacaoCaixa* a) {
        ASSERT_TRUE(controls_test::ShowActive(*a));
        a->edtCodigo->selectAll();
        QTest::keyClick(a->edtCodigo, Qt::Key_Delete);
        QTest::keyClicks(a->edtCodigo, "8");
        QTest::keyClick(a->edtCodigo, Qt::Key_Tab);
        QTest::keyClicks(a->edtSenha, "8888");
        QTest::keyClick(a->edtSenha, Qt::Key_Return);
    });
    // Filled from inside the dialog's callback and compared afterwards, since what matters is what
    // was committed at the moment the dialog appeared.
    QStringList eventosAoAbrir;
    WhenModal<TfrmDlgEntSaiOperador> dialogo([&](TfrmDlgEntSaiOperador* f) {
        // The authorisation is committed before the dialog shows.
        eventosAoAbrir = Eventos("08");
        EXPECT_EQ(f->Modo(), shell::kModoEntradaOperador);
        f->done(ui::mrCancel);
    });
    sistema.EntradaOperador();
    EXPECT_TRUE(autorizacao.ran);
    EXPECT_TRUE(dialogo.ran);
    // The authoriser appears in the text only; the user column keeps 5, the one logged in.
    EXPECT_EQ(J(eventosAoAbrir), J({"Autorizado entrada de operador no caixa 003 por 008-GERENTE|5|3"}));
}

// ---- blocking -------------------------------------------------------------------------------------

TEST_P(OperacoesOperadorTest, BlockingAsksAndUnblockingTakesTheOwnCodeOrASupervisor)
{
    shell::TSistemaPDV& sistema = ComTelaVenda(true);
    salecore::TCaixa& caixa = salecore::Caixa();
    // The open document is checked before the question is asked: the operation throws and no box
    // has been shown.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { sistema.BloquearDesbloquearCaixa(); })),
              S(shell::kMsgBloqueioComVenda));
    EXPECT_TRUE(m_avisos.empty()) << "no question during a sale";
    // The facade keeps the same screen, so changing the double is enough to make the next call see
    // no sale in progress.
    m_tela->documentoAberto = false;

    // No: nothing changes.
    m_respostas = {false};
    sistema.BloquearDesbloquearCaixa();
    EXPECT_FALSE(caixa.GetBloqueadoPorUsuario());
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaOperador::Pergunta);
    EXPECT_EQ(S(m_avisos[0].titulo), "Bloqueio de Caixa");
    EXPECT_EQ(S(m_avisos[0].texto), "Confirma o bloqueio do caixa?");

    // Once confirmed there are two boxes in sequence, the question and then the success message.
    m_avisos.clear();
    m_respostas = {true};
    sistema.BloquearDesbloquearCaixa();
    EXPECT_TRUE(caixa.GetBloqueadoPorUsuario());
    EXPECT_EQ(J(Textos()), J({"Confirma o bloqueio do caixa?", "Bloqueio de caixa realizado com sucesso."}));
    // While blocked, VerificarBloqueio throws, and its message must name the user who blocked the
    // till, here OPERADOR.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.VerificarBloqueio(); })).find("OPERADOR") !=
                  std::string::npos,
              true);

    // The own access code unblocks without a word.
    m_avisos.clear();
    {
        WhenModal<shell::TfrmLogin> login([](shell::TfrmLogin* l) {
            ASSERT_TRUE(controls_test::ShowActive(*l));
            EXPECT_EQ(S(l->lblTitulo->Caption()), "Caixa Bloqueado");
            EXPECT_EQ(S(l->lblInfo->text()), "Informe seu código de acesso para desbloquear o sistema.");
            EXPECT_EQ(l->CodigoUsuario, 5);
            // The access code is the user's code in two digits followed by the password: "05" and
            // "1234" for user 5.
            QTest::keyClicks(l->edtCodigo, "051234");
            QTest::keyClick(l->edtCodigo, Qt::Key_Return);
        });
        sistema.BloquearDesbloquearCaixa();
        EXPECT_TRUE(login.ran);
    }
    EXPECT_FALSE(caixa.GetBloqueadoPorUsuario());
    // No question and no success box: the operator's own code is enough, whereas a supervisor's
    // release is announced.
    EXPECT_TRUE(m_avisos.empty());

    // Cancelled prompt, supervisor refuses: still blocked, and the security error.
    m_respostas = {true};
    sistema.BloquearDesbloquearCaixa();
    ASSERT_TRUE(caixa.GetBloqueadoPorUsuario());
    m_avisos.clear();
    {
        // Dismissing the login does not end the operation; it leads to the supervisor's password
        // prompt, so both dialogs need a watcher before the call.
        WhenModal<shell::TfrmLogin> login([](shell::TfrmLogin* l) {
           ASSERT_TRUE(controls_test::ShowActive(*l));
            ASSERT_TRUE(controls_test::ShowActive(*l));
            QTest::keyClick(l->edtCodigo, Qt::Key_Escape);
        });
        int pedidos = 0;
        WhenModal<ui::TfrmSenha> supervisor([&](ui::TfrmSenha* s) {
            ASSERT_TRUE(controls_test::ShowActive(*s));
            ++pedidos;
            QTest::keyClick(s->edtSenha, Qt::Key_Escape);
        });
        // The refusal reaches the caller as an exception and not as a box, which is why the
        // message list must still be empty after it.
        EXPECT_EQ(S(MessageOf<core::ESecurityError>([&] { sistema.BloquearDesbloquearCaixa(); })),
                  "Acesso Negado: Não foi possível desbloquear o caixa.");
        EXPECT_TRUE(login.ran);
        EXPECT_EQ(pedidos, 1);
    }
    EXPECT_TRUE(caixa.GetBloqueadoPorUsuario());
    EXPECT_TRUE(m_avisos.empty());

    // Cancelled prompt, supervisor grants: unblocked, and it says so.
    {
        WhenModal<shell::TfrmLogin> login([](shell::TfrmLogin* l) {
           ASSERT_TRUE(controls_test::ShowActive(*l));
            ASSERT_TRUE(controls_test::ShowActive(*l));
            QTest::keyClick(l->edtCodigo, Qt::Key_Escape);
        });
        WhenModal<ui::TfrmSenha> supervisor([&](ui::TfrmSenha* s) {
            ASSERT_TRUE(controls_test::ShowActive(*s));
            // The password of user 1, the supervisor inserted by SetUp; this prompt is given a
            // password only, no user code.
            QTest::keyClicks(s->edtSenha, "4321");
            QTest::mouseClick(s->btnOk, Qt::LeftButton);
        });
        sistema.BloquearDesbloquearCaixa();
        EXPECT_TRUE(supervisor.ran);
    }
    EXPECT_FALSE(caixa.GetBloqueadoPorUsuario());
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaOperador::Informacao);
    EXPECT_EQ(S(m_avisos[0].titulo), "Desbloqueio de Caixa");
    EXPECT_EQ(S(m_avisos[0].texto), "Desbloqueio de caixa realizado com sucesso.");
}

// The access-code prompt of the administrator (user 0) takes any user's code: only the
// administrator's own unblocks, anybody else's falls back to the supervisor.
TEST_P(OperacoesOperadorTest, OnlyTheCurrentUsersOwnCodeUnblocks)
{
    // Besides creating user 0, the test positions the users table on it, which makes the
    // administrator the current user for the unblocking. The till is then blocked directly,
    // without the question, because only the way out is under test.
    ExecCommitted(Usuario(0, "ADMINISTRADOR", "0000", "F"));
    ASSERT_TRUE(data::Usuarios()->Localizar(core::Variant(0)));
    shell::TSistemaPDV& sistema = shell::CreateSistemaPDV();
    salecore::Caixa().SetBloqueadoPorUsuario(true);
    {
        WhenModal<shell::TfrmLogin> login([](shell::TfrmLogin* l) {
            ASSERT_TRUE(controls_test::ShowActive(*l));
            // A valid code, but of user 5 while user 0 is current. The login accepts it and yet
            // the till stays blocked and the supervisor is asked, so a successful login alone must
            // not be taken as permission.
            QTest::keyClicks(l->edtCodigo, "051234");
            QTest::keyClick(l->edtCodigo, Qt::Key_Return);
        });
        int pedidos = 0;
        WhenModal<ui::TfrmSenha> supervisor([&](ui::TfrmSenha* s) {
            ++pedidos;
            QTest::keyClick(s->edtSenha, Qt::Key_Escape);
        });
        EXPECT_EQ(S(MessageOf<core::ESecurityError>([&] { sistema.BloquearDesbloquearCaixa(); })),
                  S(shell::kMsgDesbloqueioNegado));
        EXPECT_TRUE(login.ran);
        EXPECT_EQ(pedidos, 1);
    }
    EXPECT_TRUE(salecore::Caixa().GetBloqueadoPorUsuario());
    WhenModal<shell::TfrmLogin> login([](shell::TfrmLogin* l) {
        ASSERT_TRUE(controls_test::ShowActive(*l));
        // User 0 in two digits followed by the password "0000".
        QTest::keyClicks(l->edtCodigo, "000000");
        QTest::keyClick(l->edtCodigo, Qt::Key_Return);
    });
    sistema.BloquearDesbloquearCaixa();
    EXPECT_FALSE(salecore::Caixa().GetBloqueadoPorUsuario());
    EXPECT_TRUE(m_avisos.empty());
}

// Uses the real sale screen instead of the double, because the point is what happens to key
// presses on their way to the sale controller.
TEST_P(OperacoesOperadorTest, TheSaleScreenRefusesKeysWhileTheTillIsBlocked)
{
    data::LocalConfig()->WriteBool(QStringLiteral("Data Location.ModoStandAlone"), true);
    salecore::TCaixa& caixa = salecore::Caixa();
    caixa.AbrirCaixaEmEstagios(core::Variant(kConta), 100.0);
    ASSERT_TRUE(caixa.GetCaixaAberto());
    shell::CreateSistemaPDV();
    // Owned by the test body, so the screen is destroyed before TearDown removes the services and
    // frees the facade.
    const std::unique_ptr<sale::TfrmVenda> dono = shelltest::TelaVendaDoCaixa();
    sale::TfrmVenda* tela = dono.get();
    ASSERT_NE(tela, nullptr);

    m_respostas = {true};
    shell::SistemaPDV().BloquearDesbloquearCaixa();
    ASSERT_TRUE(caixa.GetBloqueadoPorUsuario());
    QTest::keyClicks(tela, QStringLiteral("78"));
    EXPECT_EQ(S(tela->Controlador().Entrada()), "") << "no key reaches the sale while blocked";
    // The status is refreshed by hand, so the label reflects the block now and the test does not
    // depend on when the screen would update itself.
    tela->AtualizarStatus();
    EXPECT_NE(S(tela->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text()), "Caixa Livre");

    WhenModal<shell::TfrmLogin> login([](shell::TfrmLogin* l) {
        ASSERT_TRUE(controls_test::ShowActive(*l));
        QTest::keyClicks(l->edtCodigo, "051234");
        QTest::keyClick(l->edtCodigo, Qt::Key_Return);
    });
    shell::SistemaPDV().BloquearDesbloquearCaixa();
    ASSERT_FALSE(caixa.GetBloqueadoPorUsuario());
    QTest::keyClicks(tela, QStringLiteral("78"));
    // Exactly "78": keys pressed while blocked were dropped and not kept for later, otherwise the
    // entry would read "7878".
    EXPECT_EQ(S(tela->Controlador().Entrada()), "78");
    tela->AtualizarStatus();
    EXPECT_EQ(S(tela->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text()), "Caixa Livre");
}

// ---- TEF administration ---------------------------------------------------------------------------

class TefAdministracaoTest : public OperacoesOperadorTest
{
protected:
    // Adds to the operator fixture six card titles, an account for customer 900 only, and a TEF
    // service. The titles differ from the cancelled sale in one respect at a time: 3 in status, 4
    // in NSU, 5 in network; 6 belongs to a customer without an account.
    void SetUp() override
    {
        OperacoesOperadorTest::SetUp();
        if (HasFatalFailure())
            return;
        ExecCommittedAll({
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (900, '01', 'REDE CARTOES', 'REDE', 'A')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (901, '01', 'SEM CONTA', 'SEMCONTA', 'A')",
            // the cancelled sale: two open instalments and one already settled
            Titulo(1, 900, "A", "CIELO", "555", "100"),
            Titulo(2, 900, "A", "CIELO", "555", "50"),
            Titulo(3, 900, "B", "CIELO", "555", "70"),
            // another sale's titles: another NSU, another network
            Titulo(4, 900, "A", "CIELO", "556", "30"),
            Titulo(5, 900, "A", "REDE", "555", "20"),
            // a title of a customer without an account
            Titulo(6, 901, "A", "GETNET", "123", "40"),
        });
        // Starts at 500.00 and may go negative, so a debit is not refused unless a test changes
        // the account itself.
        Conta(20, "CONTA REDE CARTOES", "C", {{"CLIENTE_ID", "900"}, {"SALDO", "500.00"}, {"PERMITE_SALDO_NEGAT", "'T'"}});
        // The test keeps its own reference to the service it registers, to prepare answers and
        // read the calls made.
        m_tef = std::make_shared<TefAdministrativo>();
        core::RegistrarServico<tef::ITefService>(tef::kTefService, m_tef);
    }

    // The id is used three times, as key, in the document number and as instalment, so title 1 is
    // later logged as CRT1/1. The last four values are passed in the order of the placeholders,
    // amount before status, which is not the order of the parameters.
    static QString Titulo(int id, int cliente, const char* status, const char* rede, const char* nsu, const char* valor)
    {
        return QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, CLIENTE_ID, DOCUMENTO, DESDOBRAMENTO, "
                              "DATA_EMISSAO, DATA_VENCTO, VALOR_NOMINAL, STATUS, CRT_REDE_ADQ, CRT_NSU) values "
                              "(%1, '01', %2, 'CRT%1', '%1', '2026-03-13', '2026-04-13', %3, '%4', '%5', '%6')")
            .arg(id)
            .arg(cliente)
            .arg(QString::fromLatin1(valor), QString::fromLatin1(status), QString::fromLatin1(rede),
                 QString::fromLatin1(nsu));
    }

    // The configuration is freed and created again after the update so that the new value is read;
    // changing the table alone would leave the object already loaded as it was. Call it before the
    // operation that depends on the setting.
    void ControleCredito(bool on)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set CONTROLAR_CREDITO = '%1'").arg(on ? "T" : "F"));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // One "ID|STATUS" entry per title, such as "1|C", so a single comparison covers both the
    // titles that must change and those that must not.
    QStringList Situacao() const { return CommittedRows("select ID, STATUS from CONTASRECEBER order by ID"); }
    QString Saldo() const
    {
        // Cast to text in the database so the balance compares as a plain string such as "500.00"
        // on either back end.
        return CommittedRows("select cast(SALDO as varchar(20)) from CONTAS where ID = 20").value(0);
    }

    std::shared_ptr<TefAdministrativo> m_tef;
};

PDV_DB_BACKENDS(TefAdministracaoTest);

TEST_P(TefAdministracaoTest, ACardCancellationCancelsOnlyTheOpenTitlesOfThatSale)
{
    // With credit control on, the two open titles are debited: 500 - 100 - 50 = 350. Debiting the
    // settled title of 70 as well would give 280. With control off the titles are cancelled all
    // the same but the balance stays at 500.
    const struct
    {
        bool credito;
        const char* saldo;
    } casos[] = {{true, "350.00"}, {false, "500.00"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.credito ? "credit control on" : "credit control off");
        // Each round starts from the same state: the first one leaves titles 1 and 2 cancelled,
        // the balance reduced and rows in the log, which would falsify the counts of the second.
        ExecCommitted("update CONTASRECEBER set STATUS = 'A' where ID in (1, 2)");
        ExecCommitted("update CONTAS set SALDO = 500 where ID = 20");
        ExecCommitted("delete from LOG_SYS");
        ExecCommitted("delete from HISTORICOCONTAS");
        ControleCredito(c.credito);
        m_tef->resposta->rede = QStringLiteral("CIELO");
        m_tef->resposta->nsuCancelada = QStringLiteral("555");
        m_tef->chamadas.clear();
        shell::CreateSistemaPDV().AdministracaoTef();
        EXPECT_EQ(J(m_tef->chamadas), J({"Administrativa", "Concluir"}));
        // Network and NSU must both match. Title 4 has the right network with NSU 556, title 5 the
        // right NSU with network REDE, and both stay open; title 3 matches both but is already
        // settled.
        EXPECT_EQ(J(Situacao()), J({"1|C", "2|C", "3|B", "4|A", "5|A", "6|A"}));
        EXPECT_EQ(S(Saldo()), c.saldo) << "the settled title is never debited again";
        // One log row per title cancelled, hence two.
        EXPECT_EQ(CommittedRows("select OBSERVACOES from LOG_SYS where TIPO = '06' order by ID").size(), 2);
        EXPECT_TRUE(CommittedRows("select OBSERVACOES from LOG_SYS where TIPO = '06' order by ID")
                        .value(0)
                        .startsWith(QStringLiteral("Titulo Cancelado CR.N° Doc: CRT1/1 Credor/Devedor: 00900 - REDE "
                                                   "CARTOES  Emissão: ")));
        EXPECT_TRUE(m_avisos.empty());
        // The facade is freed at the end of the round so the next one creates its own, after the
        // configuration has been rebuilt.
        shell::FreeSistemaPDV();
    }
    // The same cancellation again finds nothing open: nothing changes.
    shell::CreateSistemaPDV().AdministracaoTef();
    // Titles 1 and 2 now have status C, so the same network and NSU select nothing. Credit control
    // is still off from the last round, and the balance remains 500.00.
    EXPECT_EQ(J(Situacao()), J({"1|C", "2|C", "3|B", "4|A", "5|A", "6|A"}));
    EXPECT_EQ(S(Saldo()), "500.00");
}

TEST_P(TefAdministracaoTest, AnswersThatAreNotACancellationOfKnownTitlesChangeNothing)
{
    ControleCredito(true);
    // Taken before the loop and compared after each case; since no case may change a title,
    // nothing has to be restored between them.
    const QStringList antes = Situacao();
    struct Caso
    {
        const char* nome;
        const char* retorno;
        int operacao;
        const char* nsu;
        // Whether the pending operations are concluded. That depends on the approval alone: an
        // approved answer is concluded even when it cancels no title, a refused one is not.
        bool conclui;
    };
    const Caso casos[] = {
        {"not approved", "5", 51, "555", false},
        {"approved, not a cancellation", "0", 1, "555", true},
        {"a cancellation matching no title", "0", 51, "999", true},
        {"a cancellation without the NSU", "0", 51, "", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_avisos.clear();
        m_tef->chamadas.clear();
        m_tef->resposta->retorno = QString::fromLatin1(c.retorno);
        // Set in every case, but shown only when the answer is refused; the approved cases must
        // stay silent although the text is there.
        m_tef->resposta->texto = QStringLiteral("TRANSACAO NEGADA");
        m_tef->resposta->operacao = c.operacao;
        m_tef->resposta->rede = QStringLiteral("CIELO");
        m_tef->resposta->nsuCancelada = QString::fromLatin1(c.nsu);
        shell::CreateSistemaPDV().AdministracaoTef();
        EXPECT_EQ(J(Situacao()), J(antes));
        EXPECT_EQ(S(Saldo()), "500.00");
        EXPECT_EQ(m_tef->chamadas.contains(QStringLiteral("Concluir")), c.conclui);
        if (c.conclui) {
            EXPECT_TRUE(m_avisos.empty());
        } else {
            ASSERT_EQ(m_avisos.size(), 1u);
            EXPECT_EQ(S(m_avisos[0].titulo), "Aviso Importante");
            EXPECT_EQ(S(m_avisos[0].texto), "TRANSACAO NEGADA");
        }
        shell::FreeSistemaPDV();
    }
    EXPECT_TRUE(Eventos("06").isEmpty());
}

TEST_P(TefAdministracaoTest, ACustomerWithoutAnAccountRollsTheWholeCancellationBack)
{
    ControleCredito(true);
    // Selects title 6 alone, whose customer 901 has no account to debit. The operation must fail
    // as a whole: the title stays open and no cancellation event is left behind.
    m_tef->resposta->rede = QStringLiteral("GETNET");
    m_tef->resposta->nsuCancelada = QStringLiteral("123");
    EXPECT_EQ(S(MessageOf<core::Exception>([] { shell::CreateSistemaPDV().AdministracaoTef(); })),
              "Conta do cliente não localizada");
    EXPECT_EQ(J(Situacao()), J({"1|A", "2|A", "3|B", "4|A", "5|A", "6|A"}));
    EXPECT_TRUE(Eventos("06").isEmpty());

    // A refused debit halfway undoes the titles already cancelled and their log rows.
    ExecCommitted("update CONTAS set PERMITE_SALDO_NEGAT = 'F', SALDO = 120 where ID = 20");
    // The account now holds 120 and may not go negative. The two titles of 100 and 50 cannot both
    // be debited: whichever goes first fits, leaving 20 or 70, and the second is refused. The
    // balance must return to 120.00 and the title already handled to A.
    m_tef->resposta->rede = QStringLiteral("CIELO");
    m_tef->resposta->nsuCancelada = QStringLiteral("555");
    // Uses the facade created in the first half, so it also has to be usable after the earlier
    // failure.
    EXPECT_FALSE(S(MessageOf<records::EContaError>([] { shell::SistemaPDV().AdministracaoTef(); })).empty());
    EXPECT_EQ(J(Situacao()), J({"1|A", "2|A", "3|B", "4|A", "5|A", "6|A"}));
    EXPECT_EQ(S(Saldo()), "120.00");
    EXPECT_TRUE(Eventos("06").isEmpty());
}

TEST_P(TefAdministracaoTest, WithoutATefServiceItSaysSo)
{
    // Undoes the registration made by SetUp. The double itself still exists in m_tef, but the
    // operation finds the service through the registry and must report its absence as an invalid
    // operation.
    core::RemoverServico(tef::kTefService);
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([] { shell::CreateSistemaPDV().AdministracaoTef(); })),
              S(tef::kMsgTefNaoInicializado));
}

// ---- picture ---------------------------------------------------------------------------------------

TEST_P(OperacoesOperadorTest, TheEntryDialogIsRenderedToAPicture)
{
    // Both back ends would write the same file at once.
    if (!GetParam().server.isEmpty())
        GTEST_SKIP() << "one picture is enough";
    // Two lines of different payment forms are entered through the keyboard, 150 and 89,90, so the
    // picture shows a filled grid, an operator's name and a total of more than one line.
    TfrmDlgEntSaiOperador f(shell::kModoEntradaOperador);
    ASSERT_TRUE(controls_test::ShowActive(f));
    DigitarOperador(f, "7");
    DigitarValor(f, "150");
    QTest::keyClick(f.edtValor, Qt::Key_Return);
    f.dlcbFormaPgto->setCurrentIndex(f.dlcbFormaPgto->findData(QStringLiteral("02")));
    DigitarValor(f, "89,9");
    QTest::keyClick(f.edtValor, Qt::Key_Return);
    shelltest::Retratar(f, QStringLiteral("frmDlgEntSaiOperador-entrada"), QSize(480, 420));
}

} // namespace
