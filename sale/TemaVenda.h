#pragma once
// The sale screen's colour themes, the panel colours of the emission and consultation modes,
// and the mode switches and the opening of a new sale without any widget. The form reaches
// its labels through objectName, so these routines apply to any widget tree that names them.
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace salecore {
class ControladorVenda;
} // namespace salecore

namespace sale {


// ---- Themes ---------------------------------------------------------------------------------

inline constexpr int kNumTemas = 3; // 0 orange, 1 green, 2 blue

struct TTemaVenda
{
    int numero = 0;
    QString nome; // "Laranja", "Verde", "Azul"
    QColor corPainel;
    QColor corTexto;
    // Titles over the panel colour and the side panel's legend are written in this colour.
    QColor corTitulos;
    // Resource paths of the four pictures.
    QString imgBG;
    QString imgCompBG;
    QString imgLogo;
    QString imgCompLogo;
};

bool TemaImplementado(int numero);
// Empty for a number outside 0..2.
std::optional<TTemaVenda> DescricaoTema(int numero);

// The station's theme number as the screen applies it at creation: an unknown number falls
// back to theme 0, and the operator is told with the texts below.
int TemaEfetivo(int configurado);
inline const QString kMsgTemaNaoImplementado = QStringLiteral(
    "O tema configurado não está implementado. Altere as configurações e reinicie o sistema");
inline const QString kTituloAvisoImportante = QStringLiteral("AVISO IMPORTANTE");

// The four pictures of a theme, read from the resources the first time and kept for the run.
struct TImagensTema
{
    QImage bg;
    QImage compBG;
    QImage logo;
    QImage compLogo;
};
const TImagensTema& ImagensTema(int numero); // numero in 0..2

// ---- Applying a theme to the form --------------------------------------------------------------

// The value labels that take the panel colour when a theme is applied, in order.
QStringList RotulosCorTema();
// The value labels of the emission/consultation colour, in order (lblVolumes twice).
QStringList RotulosCorPaineis();
// Titles of the main panel written in white.
QStringList TitulosPainelPrincipal();
// The status bar labels (panel colour and text colour) and their titles (text colour).
QStringList RotulosPainelInferior();
QStringList TitulosPainelInferior();

// Background of a label as the theme routines set it, and its text colour.
void SetCorFundo(QWidget* w, const QColor& cor);
void SetCorFonte(QWidget* w, const QColor& cor);
QColor CorFundo(const QWidget* w);
QColor CorFonte(const QWidget* w);

// Panel colour and text colour over the form's labels; names missing in the tree are skipped.
void AplicarCoresTema(QWidget* raiz, const QColor& corPainel, const QColor& corTexto);
// The pictures and colours of a theme; false (and only the side panel picture copied) for a
// number outside 0..2.
bool AplicarTema(QWidget* raiz, int numero);
// The emission/consultation colour over the value labels; nothing else changes.
void AplicarCorPaineis(QWidget* raiz, const QColor& cor);

// ---- Panel colours ---------------------------------------------------------------------------

inline const QColor kCorEmissaoAlternativa{128, 215, 123};
inline const QColor kCorConsulta{255, 113, 113};

using TCoresPaineis = std::array<QColor, 4>;
// Indexed by emission mode x 2 + consultation mode; the third is the theme's colour.
TCoresPaineis CoresPaineis(const QColor& corTema);
inline int IndiceCor(bool modoEmissao, bool modoConsulta)
{
    return (modoEmissao ? 2 : 0) + (modoConsulta ? 1 : 0);
}
inline QColor CorPaineis(const TCoresPaineis& cores, bool modoEmissao, bool modoConsulta)
{
    return cores[IndiceCor(modoEmissao, modoConsulta)];
}

// ---- Mode switches -----------------------------------------------------------------------------

// Till and screen facts the switches check, read when the key comes.
struct TCondicoesModo
{
    bool caixaAberto = false;
    bool caixaBloqueado = false; // for sales or by a user
    bool sessaoVencida = false;
    bool visivel = true;
    bool vendaAberta = false;
    bool permiteRomaneio = false; // TABPARAM permite_emissao_romaneio
};

// What the form does after a switch changed; empty functions are skipped.
struct TAcoesModo
{
    std::function<void(const QColor&)> aplicarCorPaineis;
    std::function<void()> limparPainel;
    std::function<void()> limparDisplay; // the POS keyboard display
    std::function<void()> atualizarStatus;
};

// Keeps the four panel colours and flips the controller's consultation and emission modes.
class ModosVenda
{
public:
    explicit ModosVenda(salecore::ControladorVenda& controlador);

    // The theme's panel colour becomes the colour of the normal emission mode.
    void SetCorTema(const QColor& cor);
    QColor CorTema() const { return m_cores[2]; }
    const TCoresPaineis& Cores() const { return m_cores; }
    // The colour of the current modes.
    QColor CorAtual() const;

    // F11: true when the mode changed (and the actions ran).
    bool SetModoConsulta(bool on, const TCondicoesModo& cond, const TAcoesModo& acoes);
    // Ctrl+F11: true when the switch changed; silent otherwise.
    bool SetModoEmissao(bool on, const TCondicoesModo& cond, const TAcoesModo& acoes);

private:
    void Aplicar(const TAcoesModo& acoes, bool limparPainel) const;

    salecore::ControladorVenda& m_controlador;
    TCoresPaineis m_cores;
};

// ---- A new sale ------------------------------------------------------------------------------

struct TCaixaNovaVenda
{
    bool caixaAberto = false;
    QDateTime dataMovimento; // the till session's movement date
    bool bloqueadoVenda = false;
    bool bloqueadoUsuario = false;
    QString nomeUsuarioBloqueio; // who blocked the till
};

// The consumer fields of the sale as the receipt header shows them.
struct TConsumidorCabecalho
{
    QString nome;
    QString cpfCnpj;
    QString endereco; // one line
};

struct TPassosNovaVenda
{
    std::function<void()> pararTimer2;
    // Fills the consumer data from the sale; may raise.
    std::function<TConsumidorCabecalho()> dadosConsumidor;
    std::function<void()> abrirVenda;
    std::function<void(const TConsumidorCabecalho&, const QDateTime& dataHora, const QString& observacao)> cabecalho;
};

// Checks the till and opens the sale: raises core::EOperacaoInvalida with the operator's text
// when the till date differs from today's or the till is blocked; nothing opens then.
void IniciarNovaVenda(const TCaixaNovaVenda& caixa, bool recuperando, const TPassosNovaVenda& passos,
                      const QDateTime& agora = QDateTime::currentDateTime());

} // namespace sale
