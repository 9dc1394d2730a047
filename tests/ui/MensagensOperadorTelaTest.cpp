// The screen's operator-message sink: each kind of message in its box with the text, caption
// and icon, the answers of the Sim/Não questions, and the status window of a waiting work
// (the screen's events go on, Esc interrupts it into the abort error, the work's own error
// reaches the caller); its registration at start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "core/Exceptions.h"
#include "platform/DataSet.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/DlgMsgOperador.h"
#include "ui/MensagensOperadorTela.h"
#include "ui/zvLabel.h"
#include "ui/StatusDialog.h"
#include "ui/zvButton.h"

namespace {

using core::TTipoMensagem;
using testutil::S;
using ui::TMensagensOperadorTela;

// Copies of what a message box showed, since the box itself may be gone when the modal call
// returns.
struct TCaixaVista
{
    QString titulo;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QMessageBox::StandardButtons botoes;
    QStringList nomes;
};

// Answers the first message box that comes up with `resposta` (Esc when none), keeping what
// it showed.
class Respondedor
{
public:
    // Must be created before the modal call: that call blocks the test, and the timer keeps firing
    // inside the box's own event loop.
    explicit Respondedor(std::optional<QMessageBox::StandardButton> resposta) : m_resposta(resposta)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Null until a message box is the active modal window; until then the timer simply
            // tries again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before answering, so one Respondedor answers one box and a following box is
            // left alone.
            m_timer.stop();
            // Captured before the click, because the answer closes the box.
            vista = TCaixaVista{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), {}};
            for (QAbstractButton* b : box->buttons())
                vista->nomes << b->text();
            // The box must offer this button: button() returns null for one it lacks.
            if (m_resposta)
                box->button(*m_resposta)->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        m_timer.start();
    }

    // Stays empty when no box came up, which the automatic-answer test relies on.
    std::optional<TCaixaVista> vista;

private:
    std::optional<QMessageBox::StandardButton> m_resposta;
    QTimer m_timer;
};

TEST(MensagensOperadorTela, EachKindInItsBoxWithOk)
{
    // Mostrar asks nothing, so even Pergunta gets the information icon here; the question icon
    // belongs to Perguntar.
    const struct
    {
        TTipoMensagem tipo;
        QMessageBox::Icon icone;
    } casos[] = {
        {TTipoMensagem::Informacao, QMessageBox::Information},
        {TTipoMensagem::Aviso, QMessageBox::Warning},
        {TTipoMensagem::Erro, QMessageBox::Critical},
        {TTipoMensagem::Pergunta, QMessageBox::Information},
    };
    TMensagensOperadorTela tela;
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.tipo));
        Respondedor respondedor(QMessageBox::Ok);
        tela.Mostrar(c.tipo, QStringLiteral("Linha um\nlinha <b>dois</b>"), QStringLiteral("Título da caixa"));
        ASSERT_TRUE(respondedor.vista);
        EXPECT_EQ(S(respondedor.vista->titulo), "Título da caixa");
        // The line break and the tags must come through unaltered in the box's text.
        EXPECT_EQ(S(respondedor.vista->texto), "Linha um\nlinha <b>dois</b>");
        EXPECT_EQ(respondedor.vista->icone, c.icone);
        EXPECT_EQ(respondedor.vista->botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(respondedor.vista->nomes, QStringList{QStringLiteral("OK")});
    }
}

TEST(MensagensOperadorTela, QuestionsAnswerSimNaoAndEsc)
{
    // No answer stands for Esc, which must count as Não. The icon follows the kind of message, so
    // an Erro question keeps the critical icon.
    const struct
    {
        TTipoMensagem tipo;
        std::optional<QMessageBox::StandardButton> resposta;
        QMessageBox::Icon icone;
        bool esperado;
    } casos[] = {
        {TTipoMensagem::Pergunta, QMessageBox::Yes, QMessageBox::Question, true},
        {TTipoMensagem::Pergunta, QMessageBox::No, QMessageBox::Question, false},
        {TTipoMensagem::Pergunta, std::nullopt, QMessageBox::Question, false},
        {TTipoMensagem::Erro, QMessageBox::Yes, QMessageBox::Critical, true},
        {TTipoMensagem::Erro, std::nullopt, QMessageBox::Critical, false},
    };
    TMensagensOperadorTela tela;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.tipo)) + (c.resposta ? " button" : " Esc"));
        Respondedor respondedor(c.resposta);
        EXPECT_EQ(tela.Perguntar(QStringLiteral("Deseja continuar?"), QStringLiteral("Pergunta"), c.tipo), c.esperado);
        // Stops the test before vista is dereferenced if no box was seen.
        ASSERT_TRUE(respondedor.vista);
        EXPECT_EQ(S(respondedor.vista->texto), "Deseja continuar?");
        EXPECT_EQ(S(respondedor.vista->titulo), "Pergunta");
        EXPECT_EQ(respondedor.vista->icone, c.icone);
        EXPECT_EQ(respondedor.vista->botoes, QMessageBox::Yes | QMessageBox::No);
        // The buttons keep their standard Yes and No identity while their labels are Portuguese;
        // the ampersand marks the shortcut letter.
        EXPECT_TRUE(respondedor.vista->nomes.contains(QStringLiteral("&Sim")));
        EXPECT_TRUE(respondedor.vista->nomes.contains(QStringLiteral("&Não")));
    }
}

// A copy started unattended: no box comes up, and each kind gets the automatic answer (OK, Não to
// a question) even where a box would have been answered otherwise.
TEST(MensagensOperadorTela, AutomaticAnswersShowNoBox)
{
    qputenv("PDV_RESPOSTA_AUTOMATICA", "1");
    // The variable belongs to the whole process; the destructor removes it however the test ends,
    // so later tests get their boxes back.
    struct TLimpar
    {
        ~TLimpar() { qunsetenv("PDV_RESPOSTA_AUTOMATICA"); }
    } limpar;
    TMensagensOperadorTela tela;
    // For the question and the confirmation, the answer prepared for a box is the opposite of the
    // expected one. A box that did appear would return true to the question instead of false, and
    // false to the confirmation instead of true.
    const struct
    {
        const char* passo;
        std::function<bool()> executar;
        QMessageBox::StandardButton seHouvesseCaixa;
        bool esperado;
    } casos[] = {
        {"a warning",
         [&] {
             tela.Mostrar(TTipoMensagem::Aviso, QStringLiteral("Aviso"), QStringLiteral("T"));
             // Mostrar gives no result, so a fixed true lets these steps share the table with the
             // questions.
             return true;
         },
         QMessageBox::Ok, true},
        {"an operator box",
         [&] {
             tela.Mostrar(TTipoMensagem::Erro, QStringLiteral("Erro"), QStringLiteral("T"),
                          core::TFormaMensagem::Operador);
             return true;
         },
         QMessageBox::Ok, true},
        {"a question", [&] { return tela.Perguntar(QStringLiteral("Continuar?"), QStringLiteral("T")); },
         QMessageBox::Yes, false},
        {"a confirmation", [&] { return tela.Confirmar(QStringLiteral("Sair?"), QStringLiteral("T")); },
         QMessageBox::Cancel, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.passo);
        Respondedor respondedor(c.seHouvesseCaixa);
        EXPECT_EQ(c.executar(), c.esperado);
        // An empty vista means the responder never found a box to answer.
        EXPECT_FALSE(respondedor.vista);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Não as the default button: an Enter typed in haste answers Não.
TEST(MensagensOperadorTela, AQuestionWithNaoAsTheDefault)
{
    TMensagensOperadorTela tela;
    bool naoEraOPadrao = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer.stop();
            // defaultButton() and button() return different pointer types; the cast brings both to
            // the common base for comparison. It is read before the key press, while the box is
            // still open.
            naoEraOPadrao = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    timer.start();
    // The last argument makes Não the default. Return then presses the default button, so the call
    // gives false.
    EXPECT_FALSE(tela.Perguntar(QStringLiteral("Fechar mesmo assim?"), QStringLiteral("Caixa"),
                                TTipoMensagem::Pergunta, true));
    EXPECT_TRUE(naoEraOPadrao);
}

TEST(MensagensOperadorTela, AConfirmationAnswersOkCancelarAndEsc)
{
    // Only OK confirms; Esc gives the same result as Cancelar.
    const struct
    {
        std::optional<QMessageBox::StandardButton> resposta;
        bool esperado;
    } casos[] = {{QMessageBox::Ok, true}, {QMessageBox::Cancel, false}, {std::nullopt, false}};
    TMensagensOperadorTela tela;
    for (const auto& c : casos) {
        Respondedor respondedor(c.resposta);
        EXPECT_EQ(tela.Confirmar(QStringLiteral("Tem certeza que quer sair?"), QStringLiteral("Sair")), c.esperado);
        ASSERT_TRUE(respondedor.vista);
        EXPECT_EQ(S(respondedor.vista->texto), "Tem certeza que quer sair?");
        EXPECT_EQ(S(respondedor.vista->titulo), "Sair");
        EXPECT_EQ(respondedor.vista->icone, QMessageBox::Question);
        EXPECT_EQ(respondedor.vista->botoes, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_TRUE(respondedor.vista->nomes.contains(QStringLiteral("Cancelar")));
    }
}

// The operator box of each kind, with its caption, text, icon and font.
TEST(MensagensOperadorTela, TheOperatorBox)
{
    // The icon index depends on the kind and the font size on the form: a warning keeps icon 3 in
    // both forms, while its text goes from 8 to 16 points.
    const struct
    {
        TTipoMensagem tipo;
        core::TFormaMensagem forma;
        int icone; // ui::TfrmDlgMsgOperador::SetIcon's index
        int fonte;
    } casos[] = {
        {TTipoMensagem::Informacao, core::TFormaMensagem::Operador, 1, 8},
        {TTipoMensagem::Aviso, core::TFormaMensagem::Operador, 3, 8},
        {TTipoMensagem::Erro, core::TFormaMensagem::Operador, 0, 8},
        {TTipoMensagem::Aviso, core::TFormaMensagem::OperadorFonteGrande, 3, 16},
        {TTipoMensagem::Informacao, core::TFormaMensagem::OperadorFonteGrande, 1, 16},
    };
    TMensagensOperadorTela tela;
    for (const auto& c : casos) {
        QString titulo;
        QString texto;
        int fonte = 0;
        QImage icone;
        // Tells a box that never appeared from one that appeared with empty fields.
        bool viu = false;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Everything is copied inside the timer, while the modal box is open; done() then ends
            // its loop and lets Mostrar return.
            if (auto* box = qobject_cast<ui::TfrmDlgMsgOperador*>(QApplication::activeModalWidget())) {
                timer.stop();
                viu = true;
                titulo = box->lblTitulo->Caption();
                texto = box->lblMensagem->text();
                fonte = box->lblMensagem->font().pointSize();
                icone = box->imgIcon->pixmap().toImage();
                box->done(ui::mrOk);
            }
        });
        timer.start();
        tela.Mostrar(c.tipo, QStringLiteral("Caixa bloqueado"), QStringLiteral("Bloqueio de Caixa"), c.forma);
        const std::string caso = std::to_string(static_cast<int>(c.tipo)) + "/" + std::to_string(static_cast<int>(c.forma));
        EXPECT_TRUE(viu) << caso;
        EXPECT_EQ(S(titulo), "Bloqueio de Caixa") << caso;
        EXPECT_EQ(S(texto), "Caixa bloqueado") << caso;
        EXPECT_EQ(fonte, c.fonte) << caso;
        // A second dialog, never shown, gets the expected icon index. Comparing the images checks
        // the picture itself, as the box's index is not read back.
        ui::TfrmDlgMsgOperador referencia;
        referencia.SetIcon(c.icone);
        EXPECT_TRUE(icone == referencia.imgIcon->pixmap().toImage()) << caso;
    }
}

// A question in the operator box (the cancellation voucher's "try again"): Sim and Não answer.
TEST(MensagensOperadorTela, AQuestionInTheOperatorBox)
{
    TMensagensOperadorTela tela;
    // Each pass closes the box with one modal result and expects the matching boolean.
    for (const auto [resultado, esperado] : {std::pair{ui::mrYes, true}, std::pair{ui::mrNo, false}}) {
        QString texto;
        QTimer timer;
        timer.setInterval(5);
        // resultado comes from a structured binding, which C++17 lambdas cannot capture directly,
        // so it is copied into a variable of the capture list.
        QObject::connect(&timer, &QTimer::timeout, [&, resultado = resultado] {
            if (auto* box = qobject_cast<ui::TfrmDlgMsgOperador*>(QApplication::activeModalWidget())) {
                timer.stop();
                texto = box->lblMensagem->text();
                box->done(resultado);
            }
        });
        timer.start();
        EXPECT_EQ(tela.Perguntar(QStringLiteral("Erro na impressora. Tentar novamente?"), QStringLiteral("Caixa"),
                                 TTipoMensagem::Erro, false, core::TFormaMensagem::Operador),
                  esperado);
        EXPECT_EQ(S(texto), "Erro na impressora. Tentar novamente?");
    }
}

// Finds the status window among the top-level widgets. Hidden ones are passed over, so null means
// none is on screen, even if an object still exists.
ui::TfrmDlgStatus* JanelaDeStatus()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* janela = qobject_cast<ui::TfrmDlgStatus*>(w); janela && janela->isVisible())
            return janela;
    return nullptr;
}

// Sleeps between checks without handling events, so it belongs in the work, off the screen's
// thread; there it would hold up the very timers it waits for. The condition is tested before the
// deadline, so one already met succeeds even with a zero limit.
bool Esperar(const std::function<bool()>& condicao, std::chrono::milliseconds prazo = std::chrono::seconds(10))
{
    // The steady clock keeps the limit right when the system time is changed.
    const auto limite = std::chrono::steady_clock::now() + prazo;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > limite)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The work waits for ticks of a timer of the screen's thread: they come only while the
// screen's events are handled. The message it sends reaches the window.
TEST(MensagensOperadorTela, WaitingKeepsTheScreensEventsGoing)
{
    TMensagensOperadorTela tela;
    // Atomic because the screen's thread counts while the work reads.
    std::atomic<int> batidas{0};
    QTimer relogio;
    relogio.setInterval(5);
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start();
    QString vistaNaJanela;
    // Starts true, so the later check for false passes only if the observer really saw the window
    // without its button.
    bool comBotao = true;
    QTimer observador;
    observador.setInterval(5);
    QObject::connect(&observador, &QTimer::timeout, [&] {
        if (auto* janela = JanelaDeStatus()) {
            vistaNaJanela = janela->Label1->text();
            comBotao = janela->btnCancelar->isVisible();
        }
    });
    observador.start();
    // Also starts at the value the test rejects, so the work has to run and store false.
    std::atomic<bool> interrompido{true};
    tela.Aguardar(
        QStringLiteral("Aguarde... Transmitindo"),
        [&](core::IProgressoOperador& progresso) {
            // Three ticks of a 5 ms timer can arrive only if the screen's loop runs while the work
            // blocks here.
            EXPECT_TRUE(Esperar([&] { return batidas.load() >= 3; }));
            progresso.Mensagem(QStringLiteral("Aguarde... Recebendo a resposta"));
            EXPECT_TRUE(Esperar([&] { return vistaNaJanela == QStringLiteral("Aguarde... Recebendo a resposta"); }));
            // Read after the waits; nobody pressed Esc, so the flag must still be clear.
            interrompido = progresso.Interromper().load();
        },
        false);
    EXPECT_GE(batidas.load(), 3);
    EXPECT_EQ(S(vistaNaJanela), "Aguarde... Recebendo a resposta");
    EXPECT_FALSE(comBotao) << "a work that cannot stop has no Interromper";
    EXPECT_FALSE(interrompido.load());
    EXPECT_EQ(JanelaDeStatus(), nullptr) << "the window goes with the work";
}

// Esc on the window sets the flag the work sees; whatever the work returned, the caller gets
// the abort error. Without "interrompivel", Esc does nothing.
TEST(MensagensOperadorTela, EscInterruptsIntoTheAbortError)
{
    // The same steps run for both kinds of work, and the button, the flag and the abort must all
    // follow interrompivel.
    for (const bool interrompivel : {true, false}) {
        SCOPED_TRACE(interrompivel);
        TMensagensOperadorTela tela;
        std::atomic<bool> escEnviado{false};
        QString mensagemVista;
        QTimer tecla;
        tecla.setInterval(10);
        QObject::connect(&tecla, &QTimer::timeout, [&] {
            if (auto* janela = JanelaDeStatus()) {
                // Esc is sent once, to the first visible status window.
                tecla.stop();
                mensagemVista = janela->Label1->text();
                EXPECT_EQ(janela->btnCancelar->isVisible(), interrompivel);
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // sendEvent returns after the window has handled the key. Setting escEnviado only
                // then keeps the work from looking at the flag too early.
                QApplication::sendEvent(janela, &esc);
                escEnviado = true;
            }
        });
        tecla.start();
        bool abortou = false;
        bool viuInterromper = false;
        try {
            tela.Aguardar(
                QStringLiteral("Aguarde... Consultando"),
                [&](core::IProgressoOperador& progresso) {
                    // Holds the work open until Esc was handled; otherwise it could end before the
                    // window is ever seen.
                    EXPECT_TRUE(Esperar([&] { return escEnviado.load(); }));
                    // Set at once when it can be; a window without the button is given a while.
                    Esperar([&] { return progresso.Interromper().load(); },
                            interrompivel ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(300));
                    viuInterromper = progresso.Interromper().load();
                },
                interrompivel);
        } catch (const platform::EAbort&) {
            // Only the abort error is caught; another exception would escape and fail the test.
            abortou = true;
        }
        EXPECT_EQ(S(mensagemVista), "Aguarde... Consultando");
        EXPECT_EQ(viuInterromper, interrompivel);
        // The work returns normally in both passes, so the abort comes from Aguardar having been
        // interrupted.
        EXPECT_EQ(abortou, interrompivel);
        EXPECT_EQ(JanelaDeStatus(), nullptr);
    }
}

TEST(MensagensOperadorTela, TheWorksErrorReachesTheCaller)
{
    TMensagensOperadorTela tela;
    // An exception thrown inside the work must leave Aguardar with its type and its message
    // intact.
    EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>([&] {
                  tela.Aguardar(QStringLiteral("Aguarde..."), [](core::IProgressoOperador&) {
                      throw core::EValidationError(QStringLiteral("A SEFAZ recusou a nota"));
                  });
              })),
              "A SEFAZ recusou a nota");
    // The status window must also go away when the work fails.
    EXPECT_EQ(JanelaDeStatus(), nullptr);
}

// The start-up registers the screen's sink, but keeps one already there (a test's double run
// through the whole program).
TEST(MensagensOperadorTela, RegisteredAtStartUpUnlessOneIsThere)
{
    {
        // The slot is empty in this block, so the registration has to fill it.
        core::TServicoTemporario<core::IMensagensOperador> nenhum(core::kMensagensOperador, nullptr);
        ui::RegistrarServicosUi();
        // The cast gives null both for an empty slot and for another sink, so one check covers
        // both.
        EXPECT_NE(dynamic_cast<TMensagensOperadorTela*>(core::Servico(core::kMensagensOperador).get()), nullptr);
    }
    testutil::TMensagensTemporarias duplo;
    ui::RegistrarServicosUi();
    // Compares addresses: the very double put there before the registration must still be in
    // place.
    EXPECT_EQ(core::Servico(core::kMensagensOperador).get(), &*duplo);
}

} // namespace
