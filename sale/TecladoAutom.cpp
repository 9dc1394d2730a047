/*
 * Drives a two-line display byte by byte and tracks the cursor itself, since nothing is read back
 * from the device. Text and clears go out through Enviar and are also reported to the handlers,
 * which TEspelhoDisplay uses to keep its own copy and refresh the labels. The other editing
 * methods are built on PosicionarCursor and Escrever, so the tracked cursor follows them too.
 */
#include "sale/TecladoAutom.h"

#include <QLabel>

#include "core/Exceptions.h"
#include "core/ZvFunc.h"

namespace sale {

TPortaControladorTeclado::TPortaControladorTeclado(QString dispositivo)
    : m_dispositivo(std::move(dispositivo))
{
}

void TPortaControladorTeclado::EscreverByte(uint8_t valor)
{
    core::zvfunc::detail::WriteByteAt(m_dispositivo, kPortaDados, valor);
}

TzvTecladoAutom::TzvTecladoAutom(std::unique_ptr<IPortaTecladoAutom> porta)
    : m_porta(std::move(porta))
{
}

TzvTecladoAutom::~TzvTecladoAutom() = default;

void TzvTecladoAutom::Enviar(uint8_t valor)
{
    // Only the byte is dropped while inactive: the callers still move the cursor and raise their
    // events. The default port is created at the first byte really sent.
    if (!m_active)
        return;
    if (!m_porta)
        m_porta = std::make_unique<TPortaControladorTeclado>();
    m_porta->EscreverByte(valor);
}

void TzvTecladoAutom::Limpar()
{
    Enviar(kComando);
    Enviar(kLimpar);
    m_linha = 1;
    m_coluna = 1;
    if (m_onClear)
        m_onClear(this);
}

void TzvTecladoAutom::PosicionarCursor(int linha, int coluna)
{
    // A wrong address byte would land the text anywhere on the display.
    if ((linha != 1 && linha != 2) || coluna < 1 || coluna > kColunas)
        throw core::EArgumentoInvalido(QStringLiteral("Posição inválida no visor do teclado: linha %d, coluna %d"),
                                       linha, coluna);
    Enviar(kComando);
    // The address is the row's base plus a zero-based column: row 2, column 5 gives 192 + 5 - 1 =
    // 196.
    Enviar(static_cast<uint8_t>((linha == 1 ? kEnderecoLinha1 : kEnderecoLinha2) + coluna - 1));
    m_linha = linha;
    m_coluna = coluna;
}

void TzvTecladoAutom::Escrever(const QString& texto)
{
    // The device shows 7-bit characters only; the screen's mirror gets the text as written.
    const QString semAcentos = core::zvfunc::RemoveAccents(texto);
    Enviar(kInicioTexto);
    // One index walks both strings, so this relies on the accent removal keeping one character for
    // each original one.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        Enviar(static_cast<uint8_t>(semAcentos.at(i).unicode() & 0x7F));
        if (m_onDisplay)
            m_onDisplay(this, m_linha, m_coluna, QString(texto.at(i)));
        // After column 40 the cursor goes to column 1 of the other row, so text running past row 2
        // continues over row 1.
        if (m_coluna == kColunas) {
            m_linha = m_linha == 1 ? 2 : 1;
            m_coluna = 1;
        } else {
            ++m_coluna;
        }
    }
    Enviar(kFimTexto);
}

void TzvTecladoAutom::EscreverEm(int linha, int coluna, const QString& texto)
{
    PosicionarCursor(linha, coluna);
    Escrever(texto);
}

void TzvTecladoAutom::Retroceder()
{
    // The blank that erases the character moves the cursor forward again, hence the second
    // positioning. From column 1 of row 2 it erases column 40 of row 1; at row 1, column 1 nothing
    // happens.
    if (m_coluna > 1) {
        const int linha = m_linha;
        const int coluna = m_coluna - 1;
        PosicionarCursor(linha, coluna);
        Escrever(QStringLiteral(" "));
        PosicionarCursor(linha, coluna);
    } else if (m_linha == 2) {
        PosicionarCursor(1, kColunas);
        Escrever(QStringLiteral(" "));
        PosicionarCursor(1, kColunas);
    }
}

void TzvTecladoAutom::LimparLinha(int linha)
{
    // Forty blanks fill the row and wrap the cursor to the other one, so it has to be put back.
    EscreverEm(linha, 1, QString(kColunas, u' '));
    PosicionarCursor(linha, 1);
}

TEspelhoDisplay::TEspelhoDisplay(QLabel* linha1, QLabel* linha2, QLabel* painel)
    : m_linha1(linha1)
    , m_linha2(linha2)
    , m_painel(painel)
    , m_display(kTamanho, u' ')
{
}

void TEspelhoDisplay::Conectar(TzvTecladoAutom& teclado)
{
    // Both handlers hold a bare pointer to this mirror, so it must live as long as the keyboard
    // can call them. They replace handlers set earlier.
    teclado.SetOnDisplay([this](TzvTecladoAutom*, int linha, int coluna, const QString& mensagem) {
        Exibir(linha, coluna, mensagem);
    });
    teclado.SetOnClear([this](TzvTecladoAutom*) { Limpar(); });
}

void TEspelhoDisplay::Exibir(int linha, int coluna, const QString& mensagem)
{
    // Rows lie one after the other in the buffer: row 2, column 3 is index 40 + 3 - 1 = 42.
    // Positions outside the buffer are skipped, and the labels show only its first 80 characters.
    const qsizetype inicio = qsizetype(linha - 1) * TzvTecladoAutom::kColunas + coluna - 1;
    for (qsizetype i = 0; i < mensagem.size(); ++i) {
        const qsizetype p = inicio + i;
        if (p >= 0 && p < m_display.size())
            m_display[p] = mensagem.at(i);
    }
    if (m_linha1) {
        m_linha1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_linha1->setText(m_display.mid(0, TzvTecladoAutom::kColunas));
    }
    if (m_linha2) {
        m_linha2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_linha2->setText(m_display.mid(TzvTecladoAutom::kColunas, TzvTecladoAutom::kColunas));
    }
}

void TEspelhoDisplay::Limpar()
{
    m_display = QString(kTamanho, u' ');
    for (QLabel* label : {m_painel, m_linha1, m_linha2}) {
        if (label)
            label->clear();
    }
}

} // namespace sale
