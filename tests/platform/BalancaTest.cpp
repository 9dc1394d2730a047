/*
 * Tests a serial scale driver against a pseudo terminal, with a helper thread playing the scale at
 * the other end. A test activates the driver on the terminal's slave path, then calls Ler, which
 * starts the peer thread, runs the blocking LerPeso in the test's own thread and joins the peer to
 * learn which request bytes arrived. Scale errors come back as text in Leitura, so success and
 * failure cases can share one table. Port, rate and model must be set before activation, since the
 * setters throw while the line is taken.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "PseudoTerminal.h"
#include "platform/Balanca.h"

using platform::EBalancaError;
using platform::TBalanca;
using platform::TModeloBalanca;

namespace {

const QByteArray kEnq("\x05", 1);
// Four bytes, against one for kEnq; Ler relies on these sizes to know when a request is complete.
const QByteArray kMagellan("S11\r");

// Puts the start byte 0x02 and the end byte 0x03 around the field, so "01234" becomes seven bytes
// on the line.
QByteArray Stx(const char* campo)
{
    return QByteArray("\x02") + campo + QByteArray("\x03");
}

// The scale's side of the line: waits for one request, keeps it, then sends the answer
// in the given pieces (an empty list: stays silent).
class PeerBalanca
{
public:
    PeerBalanca(testserial::PseudoTerminal& pty, qsizetype tamanhoPedido, QList<QByteArray> pedacos)
        : m_thread([&pty, tamanhoPedido, pedacos, this] {
              // Waiting for the request first keeps the answer from reaching the line before the
              // driver has asked.
              m_pedido = pty.Read(tamanhoPedido, 3000);
              for (const QByteArray& p : pedacos) {
                  pty.Send(p);
                  QThread::msleep(30); // lets the pieces arrive apart
              }
          })
    {
    }
    // Destroying a std::thread that is still joinable ends the process, so the join must also
    // happen when Concluir was not called.
    ~PeerBalanca() { Concluir(); }
    QByteArray Concluir()
    {
        // The check lets Concluir run twice: once from Ler and again from the destructor.
        if (m_thread.joinable())
            m_thread.join();
        // Read after the join, so the thread has finished writing it and no lock is needed.
        return m_pedido;
    }

private:
    // Must stay declared before m_thread: members are built in this order, and the thread writes
    // here as soon as it starts.
    QByteArray m_pedido;
    std::thread m_thread;
};

// Outcome of one read: either ok with kg, or ok false with the driver's message in erro. The
// request is filled in both cases.
struct Leitura
{
    bool ok = false;
    double kg = 0;
    QString erro;
    QByteArray pedido;
};

// The peer has to run before LerPeso, which blocks this thread until an answer or a time-out. An
// exception other than EBalancaError passes through, and the peer's destructor still joins.
Leitura Ler(testserial::PseudoTerminal& pty, TBalanca& balanca, QList<QByteArray> resposta, int tempoMs = 2000)
{
    const qsizetype tamanho = balanca.GetModelo() == TModeloBalanca::Magellan ? kMagellan.size() : kEnq.size();
    PeerBalanca peer(pty, tamanho, std::move(resposta));
    Leitura l;
    try {
        l.kg = balanca.LerPeso(tempoMs);
        l.ok = true;
    } catch (const EBalancaError& e) {
        l.erro = e.message();
    }
    // Joining here also waits until the last piece has been sent, so no part of this answer can
    // slip into a later read.
    l.pedido = peer.Concluir();
    return l;
}

class BalancaTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
    // terminal that did not open.
    void SetUp() override { ASSERT_TRUE(pty.Error().isEmpty()) << pty.Error().toStdString(); }

    // Sets everything before activating. Calling it on an active scale throws at the first setter,
    // so tests that change the model call Desativar first.
    void Ativar(TModeloBalanca modelo, int baud = 9600)
    {
        balanca.SetPorta(pty.SlavePath());
        balanca.SetBaudRate(baud);
        balanca.SetModelo(modelo);
        balanca.Ativar();
    }

    // Declared before the scale, so it is destroyed after it and the terminal outlives the driver
    // that has it open.
    testserial::PseudoTerminal pty;
    TBalanca balanca;
};

} // namespace

TEST(BalancaModelosTest, NamesMatchWithoutCaseAndAnythingElseIsNoModel)
{
    // Case is ignored but spaces count: "Toledo2180" is a model, while "Toledo 2180" and " TOLEDO"
    // are not.
    const std::pair<const char*, TModeloBalanca> casos[] = {
        {"TOLEDO", TModeloBalanca::Toledo},       {"toledo", TModeloBalanca::Toledo},
        {"Toledo2180", TModeloBalanca::Toledo2180}, {"DIGITRON", TModeloBalanca::Digitron},
        {"filizola", TModeloBalanca::Filizola},   {"URANO", TModeloBalanca::Urano},
        {"LucasTec", TModeloBalanca::Lucastec},   {"MAGNA", TModeloBalanca::Magna},
        {"magellan", TModeloBalanca::Magellan},   {"UranoPop", TModeloBalanca::UranoPop},
        {"LIDER", TModeloBalanca::Lider},         {"", TModeloBalanca::Nenhum},
        {"Toledo 2180", TModeloBalanca::Nenhum},  {"Urano POP", TModeloBalanca::Nenhum},
        {" TOLEDO", TModeloBalanca::Nenhum},      {"TOLEDO ", TModeloBalanca::Nenhum},
        {"PRIX", TModeloBalanca::Nenhum},
    };
    for (const auto& [nome, modelo] : casos)
        EXPECT_EQ(platform::ModeloBalancaPorNome(QString::fromUtf8(nome)), modelo) << nome;
    // The stored name of each model reads back as that model.
    for (const auto& [nome, modelo] : casos) {
        // Nenhum is left out because many different texts lead to it; its own name is checked to
        // be empty below.
        if (modelo != TModeloBalanca::Nenhum) {
            EXPECT_EQ(platform::ModeloBalancaPorNome(platform::NomeModeloBalanca(modelo)), modelo) << nome;
        }
    }
    EXPECT_TRUE(platform::NomeModeloBalanca(TModeloBalanca::Nenhum).isEmpty());
}

// Each framing against the answers a scale of it gives. An expected weight < 0 means the
// read fails with a message holding `erro`.
TEST_F(BalancaTest, EachFramingReadsTheWeightAndTurnsStatusAnswersIntoMessages)
{
    const QString instavel = QStringLiteral("Peso instável");
    const QString capacidade = QStringLiteral("acima da capacidade");
    const QString negativo = QStringLiteral("Peso negativo");
    const QString invalida = QStringLiteral("Resposta inválida da balança: ");
    struct Caso
    {
        TModeloBalanca modelo;
        QList<QByteArray> resposta;
        double kg;
        QString erro;
    };
    // The digits carry three implied decimals: "01234" is 1.234 and the six-digit "123456" is
    // 123.456. A field filled with I, S or N reports unstable, over capacity or negative, but a
    // mix such as "IIISS" is invalid. Magellan frames differ: "S11" plus five digits and a
    // carriage return, with S141, S142 and S143 as the status answers. Literals are split after
    // \x02 because a hex escape would swallow the digits that follow.
    const Caso casos[] = {
        {TModeloBalanca::Toledo, {Stx("01234")}, 1.234, {}},
        {TModeloBalanca::Filizola, {Stx("00000")}, 0.0, {}},
        {TModeloBalanca::Lider, {Stx("99999")}, 99.999, {}},
        // noise before the answer and an answer split in pieces
        {TModeloBalanca::Urano, {QByteArray("\xff\x15", 2), QByteArray("\x02" "005"), QByteArray("00\x03")}, 0.5, {}},
        {TModeloBalanca::UranoPop, {Stx("IIIII")}, -1, instavel},
        {TModeloBalanca::Digitron, {Stx("SSSSS")}, -1, capacidade},
        {TModeloBalanca::Lucastec, {Stx("NNNNN")}, -1, negativo},
        {TModeloBalanca::Magna, {Stx("12a45")}, -1, invalida + QStringLiteral("<02>12a45<03>")},
        {TModeloBalanca::Toledo, {Stx("0123")}, -1, invalida + QStringLiteral("<02>0123<03>")},
        {TModeloBalanca::Toledo, {Stx("IIISS")}, -1, invalida},
        {TModeloBalanca::Toledo2180, {Stx("123456")}, 123.456, {}},
        {TModeloBalanca::Toledo2180, {Stx("01234")}, -1, invalida},
        {TModeloBalanca::Toledo2180, {Stx("IIIIII")}, -1, instavel},
        {TModeloBalanca::Toledo2180, {Stx("SSSSSS")}, -1, capacidade},
        {TModeloBalanca::Toledo2180, {Stx("NNNNNN")}, -1, negativo},
        {TModeloBalanca::Magellan, {QByteArray("S1101234\r")}, 1.234, {}},
        {TModeloBalanca::Magellan, {QByteArray("\r\nS11"), QByteArray("00750\r")}, 0.75, {}},
        {TModeloBalanca::Magellan, {QByteArray("S141\r")}, -1, instavel},
        {TModeloBalanca::Magellan, {QByteArray("S142\r")}, -1, negativo},
        {TModeloBalanca::Magellan, {QByteArray("S143\r")}, -1, capacidade},
        {TModeloBalanca::Magellan, {QByteArray("S1112\r")}, -1, invalida + QStringLiteral("S1112<0D>")},
    };
    for (const Caso& c : casos) {
        const QString rotulo = platform::NomeModeloBalanca(c.modelo) + QStringLiteral(" ")
                               + QString::fromLatin1(c.resposta.join().toHex(' '));
        // Needed before Ativar can change the model. On the first pass the scale is still
        // inactive, which Desativar accepts.
        balanca.Desativar();
        Ativar(c.modelo);
        const Leitura l = Ler(pty, balanca, c.resposta);
        // Checked for failing cases too, since the request goes out before the answer is known.
        EXPECT_EQ(l.pedido, c.modelo == TModeloBalanca::Magellan ? kMagellan : kEnq) << rotulo.toStdString();
        // Zero is a real weight here, so the mark for failure is a negative number and the test is
        // >= 0.
        if (c.kg >= 0) {
            EXPECT_TRUE(l.ok) << rotulo.toStdString() << ": " << l.erro.toStdString();
            EXPECT_DOUBLE_EQ(l.kg, c.kg) << rotulo.toStdString();
        } else {
            EXPECT_FALSE(l.ok) << rotulo.toStdString() << " read " << l.kg;
            // A partial match, because some rows give just the start of the message and leave out
            // the quoted bytes.
            EXPECT_TRUE(l.erro.contains(c.erro)) << rotulo.toStdString() << ": " << l.erro.toStdString();
        }
    }
}

// Silence, noise and a cut answer end at the time-out with different messages; the scale
// stays usable for the next read.
TEST_F(BalancaTest, NoCompleteAnswerWithinTheTimeOutFailsAndTheNextReadWorks)
{
    // Activated once for the whole test, so every read after a failure uses the same open line.
    Ativar(TModeloBalanca::Toledo);
    const struct
    {
        // An empty list keeps the peer silent, which gives the message naming the port; any bytes
        // received are quoted instead, with control bytes in hex such as <0D>.
        QList<QByteArray> resposta;
        QString erro;
    } casos[] = {
        {{}, QStringLiteral("A balança não respondeu em 300 ms. Verifique se ela está ligada e conectada à porta ")
                 + pty.SlavePath() + QStringLiteral(".")},
        {{QByteArray("abc\r\n")}, QStringLiteral("Resposta inválida da balança: abc<0D><0A>")},
        {{QByteArray("\x02" "012")}, QStringLiteral("Resposta inválida da balança: <02>012")},
    };
    for (const auto& c : casos) {
        // The 300 here is the number the silence message must show, so both have to change
        // together.
        const Leitura l = Ler(pty, balanca, c.resposta, 300);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.erro, c.erro);
        EXPECT_EQ(l.pedido, kEnq);
    }
    // A line that never stops talking is refused before the time-out ends.
    const Leitura ruido = Ler(pty, balanca, {QByteArray(300, 'x')}, 2000);
    EXPECT_TRUE(ruido.erro.startsWith(QStringLiteral("Resposta inválida da balança: xxxx"))) << ruido.erro.toStdString();

    const Leitura l = Ler(pty, balanca, {Stx("02500")});
    EXPECT_TRUE(l.ok) << l.erro.toStdString();
    EXPECT_DOUBLE_EQ(l.kg, 2.5);
}

// An answer that arrives after its read gave up is not taken for the next request's.
TEST_F(BalancaTest, ALateAnswerIsNotTakenForTheNextOne)
{
    Ativar(TModeloBalanca::Toledo);
    EXPECT_FALSE(Ler(pty, balanca, {}, 200).ok);
    // 9.999 kg is far from the 0.125 expected below, so a stale answer could not pass for the
    // right one.
    ASSERT_TRUE(pty.Send(Stx("09999")));
    // Wait until the late answer sits in the line's input queue (shared by every open
    // file of the terminal), so the next read really has it to skip.
    const int fd = ::open(pty.SlavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Polling reports waiting input without consuming it, so the late bytes stay queued for the
    // driver to meet.
    pollfd p{fd, POLLIN, 0};
    const int pronto = ::poll(&p, 1, 3000);
    ::close(fd);
    // Asserted after the close, so a failure here leaves no descriptor open. A result of 0 would
    // mean that nothing arrived in 3 seconds.
    ASSERT_EQ(pronto, 1);

    const Leitura l = Ler(pty, balanca, {Stx("00125")});
    EXPECT_TRUE(l.ok) << l.erro.toStdString();
    EXPECT_DOUBLE_EQ(l.kg, 0.125);
}

TEST_F(BalancaTest, ActivationSetsTheLineAndRefusesWhatCannotWork)
{
    // No model: refused, nothing opened.
    balanca.SetPorta(pty.SlavePath());
    try {
        balanca.Ativar();
        FAIL() << "activated without a model";
    } catch (const EBalancaError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhum modelo de balança configurado. Verifique as configurações da balança."));
    }
    EXPECT_FALSE(balanca.Ativa());

    // A port that does not exist names the stored name and the device path.
    balanca.SetModelo(TModeloBalanca::Filizola);
    // The stored name maps to the device with the number less one: COM250 is /dev/ttyS249.
    balanca.SetPorta(QStringLiteral("COM250"));
    try {
        balanca.Ativar();
        FAIL() << "activated on a missing port";
    } catch (const EBalancaError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível abrir a porta COM250 (/dev/ttyS249) da balança: ")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(balanca.Ativa());
    balanca.SetPorta(QStringLiteral("  "));
    EXPECT_THROW(balanca.Ativar(), EBalancaError);

    EXPECT_THROW(balanca.SetBaudRate(0), EBalancaError);
    // The refused 0 leaves the rate as it was; nothing earlier in this test set one, so 2400 is
    // the starting value.
    EXPECT_EQ(balanca.GetBaudRate(), 2400);
    try {
        balanca.LerPeso(5000);
        FAIL() << "read while inactive";
    } catch (const EBalancaError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A balança não está ativa."));
    }

    // 4800 differs from both the starting 2400 and the helper's 9600, so finding it on the line
    // proves the setting was applied.
    Ativar(TModeloBalanca::Toledo, 4800);
    EXPECT_TRUE(balanca.Ativa());
    termios linha{};
    ASSERT_TRUE(pty.Settings(&linha));
    EXPECT_EQ(cfgetospeed(&linha), speed_t(B4800));
    EXPECT_EQ(linha.c_cflag & CSIZE, tcflag_t(CS8));
    // Both flags clear means no parity and one stop bit.
    EXPECT_EQ(linha.c_cflag & (PARENB | CSTOPB), tcflag_t(0));

    // Settings stay as they are while the line is taken.
    EXPECT_THROW(balanca.SetPorta(QStringLiteral("COM1")), EBalancaError);
    EXPECT_THROW(balanca.SetBaudRate(9600), EBalancaError);
    EXPECT_THROW(balanca.SetModelo(TModeloBalanca::Magellan), EBalancaError);
    // A refused setter must also leave the old value in place, not just throw.
    EXPECT_EQ(balanca.GetPorta(), pty.SlavePath());
    EXPECT_EQ(balanca.GetBaudRate(), 4800);
    EXPECT_EQ(balanca.GetModelo(), TModeloBalanca::Toledo);
    // The scale is active at this point, so the refusal comes from the zero time-out.
    EXPECT_THROW(balanca.LerPeso(0), EBalancaError);

    balanca.Desativar();
    EXPECT_FALSE(balanca.Ativa());
    // A second call on an inactive scale must do nothing.
    balanca.Desativar();
    Ativar(TModeloBalanca::Magellan, 9600);
    // After "S11" come the digits 00042, which read as 0.042 kg on the reactivated object.
    const Leitura l = Ler(pty, balanca, {QByteArray("S1100042\r")});
    EXPECT_TRUE(l.ok) << l.erro.toStdString();
    EXPECT_DOUBLE_EQ(l.kg, 0.042);
}
