/*
 * Drives TzvTecladoAutom, which writes to a display of two rows by 40 columns, and compares the
 * exact bytes sent to its port with the events it raises for the screen. Most tests share a
 * fixture whose port records into a vector and whose handlers collect the displayed characters and
 * count the clears. Each operation moves the cursor that the next one starts from, so the order of
 * calls within a test matters. The last two tests replace the recorders with the real
 * collaborators: the label mirror fed by the events, and the port that writes to a device path.
 */
#include "sale/TecladoAutom.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/Exceptions.h"

using sale::TEspelhoDisplay;
using sale::TzvTecladoAutom;

namespace {

struct PortaGravada : sale::IPortaTecladoAutom
{
    // Not owned: the keyboard owns this port, while the vector stays with the fixture, which reads
    // it after each call.
    std::vector<int>* bytes;
    explicit PortaGravada(std::vector<int>* destino) : bytes(destino) {}
    // Stored as int so that the recorded bytes compare directly with the plain number lists in the
    // tests.
    void EscreverByte(uint8_t valor) override { bytes->push_back(valor); }
};

// One display event: the position where a piece of text was shown and the text itself. The
// defaulted equality lets whole vectors of events be compared.
struct Exibido
{
    int linha;
    int coluna;
    QString texto;
    bool operator==(const Exibido&) const = default;
};

// The keyboard starts active with its cursor at row 1, column 1, and activating it sends no byte,
// so a test may check the recorded bytes without clearing them first.
class TecladoAutomTest : public ::testing::Test
{
protected:
    TecladoAutomTest()
        : teclado(std::make_unique<PortaGravada>(&bytes))
    {
        teclado.SetActive(true);
        teclado.SetOnDisplay([this](TzvTecladoAutom* s, int l, int c, const QString& m) {
            EXPECT_EQ(s, &teclado);
            exibidos.push_back({l, c, m});
        });
        teclado.SetOnClear([this](TzvTecladoAutom*) { ++limpezas; });
    }

    // Gives one number per UTF-16 unit, which equals the device byte only for 7-bit text; expected
    // device text is therefore passed in without accents.
    std::vector<int> Texto(const QString& texto)
    {
        std::vector<int> r;
        for (QChar c : texto)
            r.push_back(c.unicode());
        return r;
    }

    // Joins address bytes, text and closing bytes into the single stream the port should have
    // seen.
    static std::vector<int> Junta(std::initializer_list<std::vector<int>> partes)
    {
        std::vector<int> r;
        for (const auto& p : partes)
            r.insert(r.end(), p.begin(), p.end());
        return r;
    }

    // Declared before the keyboard, so the vector exists when the port receives its address and is
    // destroyed after the keyboard that owns the port.
    std::vector<int> bytes;
    std::vector<Exibido> exibidos;
    int limpezas = 0;
    TzvTecladoAutom teclado;
};

} // namespace

TEST_F(TecladoAutomTest, ClearSendsTheCommandAndHomesTheCursor)
{
    // Moves the cursor away from the start, to row 2, column 11; otherwise finding it at 1, 1
    // after the clear would prove nothing.
    teclado.EscreverEm(2, 10, QStringLiteral("X"));
    bytes.clear();
    teclado.Limpar();
    EXPECT_EQ(bytes, (std::vector<int>{160, 1}));
    EXPECT_EQ(teclado.Linha(), 1);
    EXPECT_EQ(teclado.Coluna(), 1);
    EXPECT_EQ(limpezas, 1);
}

// The device shows 7-bit characters only; the screen's mirror shows the text as written.
TEST_F(TecladoAutomTest, WriteAtAddressesTheRowAndStripsAccentsForTheDeviceOnly)
{
    teclado.EscreverEm(2, 5, QStringLiteral("Olá"));
    // The address byte is 128, plus 64 for row 2, plus the column less one: 128 + 64 + 4 = 196 for
    // row 2, column 5. The text travels between 8 and 9.
    EXPECT_EQ(bytes, Junta({{160, 196, 8}, Texto(QStringLiteral("Ola")), {9}}));
    EXPECT_EQ(exibidos, (std::vector<Exibido>{{2, 5, QStringLiteral("O")}, {2, 6, QStringLiteral("l")},
                                              {2, 7, QStringLiteral("á")}}));
    EXPECT_EQ(teclado.Coluna(), 8);

    bytes.clear();
    teclado.EscreverFormatadoEm(1, 40, QStringLiteral("%s%d"), QStringLiteral("Ç"), 7);
    // Row 1, column 40 gives 128 + 39 = 167. The text crosses into row 2 without a second address
    // in the stream.
    EXPECT_EQ(bytes, Junta({{160, 167, 8}, Texto(QStringLiteral("C7")), {9}}));
    // column 40 of row 1 goes on at row 2, column 1
    EXPECT_EQ(exibidos.back(), (Exibido{2, 1, QStringLiteral("7")}));
}

TEST_F(TecladoAutomTest, CursorWrapsAcrossBothRows)
{
    struct Caso
    {
        int linha, coluna, tamanho, linhaFinal, colunaFinal;
    };
    // The cursor rests one place past the last character, counted round the 80 positions. From 2,
    // 39 three characters fill 2, 39, then 2, 40, then 1, 1, and leave it at 1, 2; a full 80 bring
    // it back to where it began, and an empty text does not move it.
    const std::vector<Caso> casos = {
        {1, 1, 41, 2, 2}, {1, 1, 40, 2, 1}, {1, 1, 80, 1, 1}, {2, 39, 3, 1, 2}, {1, 1, 0, 1, 1},
    };
    for (const Caso& c : casos) {
        teclado.EscreverEm(c.linha, c.coluna, QString(c.tamanho, u'x'));
        EXPECT_EQ(teclado.Linha(), c.linhaFinal) << c.linha << "," << c.coluna << " +" << c.tamanho;
        EXPECT_EQ(teclado.Coluna(), c.colunaFinal) << c.linha << "," << c.coluna << " +" << c.tamanho;
    }
}

TEST_F(TecladoAutomTest, Backspace)
{
    // At the first position there is nothing before the cursor, so backspace sends no byte, raises
    // no event and does not wrap to the end of row 2.
    teclado.PosicionarCursor(1, 1);
    bytes.clear();
    teclado.Retroceder();
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(exibidos.empty());
    EXPECT_EQ(teclado.Coluna(), 1);

    teclado.PosicionarCursor(1, 5);
    bytes.clear();
    teclado.Retroceder();
    // Writing the blank moves the cursor on again, so the address of column 4 (128 + 3 = 131) is
    // sent twice: once to reach the character and once to return to it.
    EXPECT_EQ(bytes, (std::vector<int>{160, 131, 8, 32, 9, 160, 131}));
    EXPECT_EQ(exibidos, (std::vector<Exibido>{{1, 4, QStringLiteral(" ")}}));
    EXPECT_EQ(teclado.Linha(), 1);
    EXPECT_EQ(teclado.Coluna(), 4);

    // From the start of row 2 the step back goes to row 1, column 40, whose address is 167.
    teclado.PosicionarCursor(2, 1);
    bytes.clear();
    exibidos.clear();
    teclado.Retroceder();
    EXPECT_EQ(bytes, (std::vector<int>{160, 167, 8, 32, 9, 160, 167}));
    EXPECT_EQ(exibidos, (std::vector<Exibido>{{1, 40, QStringLiteral(" ")}}));
    EXPECT_EQ(teclado.Linha(), 1);
    EXPECT_EQ(teclado.Coluna(), 40);
}

TEST_F(TecladoAutomTest, ClearLineBlanksItAndReturnsToItsStart)
{
    teclado.LimparLinha(2);
    // The 40 blanks would carry the cursor over to row 1, so the address of row 2, column 1 (192)
    // is sent again at the end.
    EXPECT_EQ(bytes, Junta({{160, 192, 8}, std::vector<int>(40, 32), {9, 160, 192}}));
    EXPECT_EQ(exibidos.size(), 40u);
    EXPECT_EQ(exibidos.front(), (Exibido{2, 1, QStringLiteral(" ")}));
    EXPECT_EQ(exibidos.back(), (Exibido{2, 40, QStringLiteral(" ")}));
    EXPECT_EQ(teclado.Linha(), 2);
    EXPECT_EQ(teclado.Coluna(), 1);
}

TEST_F(TecladoAutomTest, InactiveKeyboardOnlyReportsEvents)
{
    teclado.SetActive(false);
    teclado.EscreverEm(2, 3, QStringLiteral("AB"));
    teclado.Retroceder();
    teclado.Limpar();
    EXPECT_TRUE(bytes.empty());
    // The cursor is still tracked while inactive: after "AB" it stands at column 5, so the
    // backspace blanks column 4.
    EXPECT_EQ(exibidos, (std::vector<Exibido>{{2, 3, QStringLiteral("A")}, {2, 4, QStringLiteral("B")},
                                              {2, 4, QStringLiteral(" ")}}));
    EXPECT_EQ(limpezas, 1);
}

TEST_F(TecladoAutomTest, PositionOutsideTheDisplayIsRefused)
{
    // One step outside each limit: rows 0 and 3, columns 0 and 41. A refused position sends
    // nothing and leaves the cursor where it was.
    const std::vector<std::pair<int, int>> posicoes = {{0, 1}, {3, 1}, {1, 0}, {2, 41}};
    for (auto [l, c] : posicoes) {
        EXPECT_THROW(teclado.PosicionarCursor(l, c), core::EArgumentoInvalido) << l << "," << c;
    }
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(teclado.Linha(), 1);
    EXPECT_EQ(teclado.Coluna(), 1);
}

TEST(TecladoAutomEspelho, LabelsShowTheTwoRows)
{
    QLabel linha1, linha2, painel;
    painel.setText(QStringLiteral("CAIXA LIVRE"));
    TzvTecladoAutom teclado; // inactive, as on the sale screen: no port is touched
    TEspelhoDisplay espelho(&linha1, &linha2, &painel);
    espelho.Conectar(teclado);

    teclado.EscreverEm(1, 1, QStringLiteral("SUBTOTAL"));
    teclado.EscreverEm(2, 33, QStringLiteral("R$ 10,00"));
    // Each label holds its full 40 columns, padded with blanks: 8 characters and 32 blanks here.
    EXPECT_EQ(linha1.text(), QStringLiteral("SUBTOTAL") + QString(32, u' '));
    EXPECT_EQ(linha2.text(), QString(32, u' ') + QStringLiteral("R$ 10,00"));
    EXPECT_TRUE(linha1.alignment() & Qt::AlignLeft);

    teclado.LimparLinha(2);
    // Escrever has no position of its own; it starts at row 2, column 1 because LimparLinha left
    // the cursor there.
    teclado.Escrever(QStringLiteral("Informe seu código de acesso: "));
    EXPECT_EQ(linha2.text(), QStringLiteral("Informe seu código de acesso: ") + QString(10, u' '));
    EXPECT_EQ(linha1.text(), QStringLiteral("SUBTOTAL") + QString(32, u' '));

    // 41 characters from the start: the last lands on row 2, column 1.
    teclado.EscreverEm(1, 1, QString(40, u'a') + QStringLiteral("b"));
    EXPECT_EQ(linha1.text(), QString(40, u'a'));
    // Only the first letter of the earlier text is overwritten; the rest of row 2 stays.
    EXPECT_TRUE(linha2.text().startsWith(QStringLiteral("bnforme")));

    teclado.Limpar();
    EXPECT_TRUE(linha1.text().isEmpty());
    EXPECT_TRUE(linha2.text().isEmpty());
    EXPECT_TRUE(painel.text().isEmpty());
    EXPECT_EQ(espelho.Conteudo(), QString(180, u' '));
    // After a clear the labels are empty, not blank-padded; the first write fills both rows out to
    // 40 characters again.
    teclado.EscreverEm(2, 1, QStringLiteral("Z"));
    EXPECT_EQ(linha1.text(), QString(40, u' '));
    EXPECT_EQ(linha2.text(), QStringLiteral("Z") + QString(39, u' '));
}

TEST(TecladoAutomPorta, ControllerPortGetsTheBytesAtItsAddress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dispositivo = dir.filePath(QStringLiteral("port"));
    {
        QFile f(dispositivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An ordinary file takes the place of the device. It must reach beyond offset 96, where
        // the port writes and the check reads.
        f.write(QByteArray(128, '\0'));
    }
    TzvTecladoAutom teclado(std::make_unique<sale::TPortaControladorTeclado>(dispositivo));
    teclado.SetActive(true);
    // Reopens the file on each call, so it sees what has reached the file and not a value kept in
    // memory.
    const auto byte96 = [&] {
        QFile f(dispositivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return static_cast<uint8_t>(f.readAll().at(96));
    };
    teclado.Limpar();
    EXPECT_EQ(byte96(), 1); // 160 then 1: the last one stays
    teclado.PosicionarCursor(2, 3);
    // 128 + 64 + 2 = 194, again the last byte written at that offset.
    EXPECT_EQ(byte96(), 194);

    TzvTecladoAutom semAcesso(
        std::make_unique<sale::TPortaControladorTeclado>(dir.filePath(QStringLiteral("nao/existe"))));
    // Creating and activating the keyboard on a path that cannot be opened must not raise; the
    // error belongs to the first write, and its message names the port.
    semAcesso.SetActive(true);
    try {
        semAcesso.Limpar();
        FAIL() << "no error";
    } catch (const core::EOperationError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("porta de E/S 96"))) << e.message().toStdString();
    }
}
