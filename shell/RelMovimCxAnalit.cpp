/*
 * Lays out a till session's movements as a landscape table that ends in totals and a balance.
 * AbrirDados fills the rows, and MontarBandas depends on them to build the column titles, one band
 * per movement and the closing band. One column table drives titles, rows and totals alike, so a
 * width changed there shifts everything to its right in all three.
 */
#include "shell/RelMovimCxAnalit.h"

#include <QCoreApplication>
#include <array>

#include "core/ZvFunc.h"
#include "core/FormatSettings.h"
#include "core/Rounding.h"

namespace shell {

namespace {

const QColor kPrata(192, 192, 192);
constexpr double kAlturaLinha = 4.2;
constexpr double kAlturaTitulos = 5;

// Widths are in millimetres and add up to 282, which has to fit the 297 of a landscape A4 sheet
// together with its margins.
struct TColuna
{
    const char* titulo;
    double largura;
    int alinhamento;
};

// Left to right: Data/Hora, Descrição, Cupom, Pedido, the six linked numbers, Usuário,
// Entradas and Saídas.
constexpr std::array<TColuna, 13> kColunas{{
    {"Data/Hora", 31, Qt::AlignLeft},
    {"Descrição", 56, Qt::AlignLeft},
    {"Cupom", 18, Qt::AlignLeft},
    {"Pedido", 25, Qt::AlignLeft},
    {"REC", 13, Qt::AlignHCenter},
    {"PGT", 13, Qt::AlignHCenter},
    {"DSP", 13, Qt::AlignHCenter},
    {"ADI", 13, Qt::AlignHCenter},
    {"RES", 13, Qt::AlignHCenter},
    {"ENT", 13, Qt::AlignHCenter},
    {"Usuário", 30, Qt::AlignLeft},
    {"Entradas", 22, Qt::AlignRight},
    {"Saídas", 22, Qt::AlignRight},
}};

// Positions in kColunas that the totals band uses to line up with the amounts; inserting or moving
// a column before them means changing both.
constexpr int kEntradas = 11;
constexpr int kSaidas = 12;

// Sums the widths of the columns before the given one: 238 for kEntradas, 260 for kSaidas.
double Esquerda(int coluna)
{
    double x = 0;
    for (int i = 0; i < coluna; ++i)
        x += kColunas[size_t(i)].largura;
    return x;
}

// The dash is decided on the unrounded value: 0 gives "-", while 0.004 is beyond the tolerance and
// prints as a zero amount with two decimals.
QString Valor(double valor)
{
    const double centavos = core::RoundCents(valor);
    return core::IsZero(valor, 0.00001) ? QStringLiteral("-") : core::FloatToStrFixed(centavos, 2, true);
}

// Stops at the shorter of the two lists, so missing values leave their columns blank. Each text
// keeps 0.5 mm free on both sides of its column.
void Linha(const ui::TDesenhoBanda& d, const QStringList& valores, const QFont& fonte)
{
    for (int i = 0; i < int(kColunas.size()) && i < valores.size(); ++i) {
        const TColuna& c = kColunas[size_t(i)];
        d.Texto(Esquerda(i) + 0.5, 0, c.largura - 1, d.AlturaMm(), valores[i], fonte, c.alinhamento | Qt::AlignVCenter);
    }
}

} // namespace

TqrMovimCxAnalit::TqrMovimCxAnalit(int numeroCaixa, int sessaoId) : m_numeroCaixa(numeroCaixa), m_sessaoId(sessaoId)
{
    SetTamanhoPagina(ui::kPaginaA4Paisagem);
    SetTitulo(QString::fromUtf8(kTitulo));
}

void TqrMovimCxAnalit::Executar(int numeroCaixa, int sessaoId)
{
    {
        TqrMovimCxAnalit relatorio(numeroCaixa, sessaoId);
        relatorio.Mostrar();
    }
    // Comes after the inner block, so the report is already destroyed when the pending events are
    // handled.
    QCoreApplication::processEvents();
}

void TqrMovimCxAnalit::AbrirDados()
{
    // Emptied first so that a read that throws leaves no rows of an earlier run behind.
    m_linhas.clear();
    m_linhas = m_linhasDadas ? *m_linhasDadas : salecore::LerMovimentoAnalitico(Sessao(), m_numeroCaixa, m_sessaoId);
}

void TqrMovimCxAnalit::PintarCabecalho(const ui::TDesenhoBanda& d) const
{
    const QFont fonte = ui::FonteRelatorioFixa(8);
    // The two lines are 3.8 high and end at 27.6, just inside the 28 that AlturaCabecalho
    // reserves; another line needs a taller header.
    d.Texto(kXLogo, 20, 80, 3.8, QStringLiteral("Nº Sessão: ") + core::zvfunc::IntToStrZero(m_sessaoId, 6),
            fonte);
    d.Texto(kXLogo, 23.8, 80, 3.8, QStringLiteral("Nº PDV   : ") + core::zvfunc::IntToStrZero(m_numeroCaixa, 3),
            fonte);
}

void TqrMovimCxAnalit::MontarBandas(ui::TMontagemPaginas& montagem)
{
    const QFont fonte = ui::FonteRelatorioFixa(8);
    const QFont negrito = ui::FonteRelatorioFixa(8, true);

    // The paint routines here capture fonts and texts by value, so they do not depend on this
    // method's locals still existing when a band is drawn.
    montagem.DefinirCabecalhoColunas({ui::TBanda{kAlturaTitulos, [negrito](const ui::TDesenhoBanda& d) {
                                                     d.Fundo(kPrata);
                                                     QStringList titulos;
                                                     for (const TColuna& c : kColunas)
                                                         titulos << QString::fromUtf8(c.titulo);
                                                     Linha(d, titulos, negrito);
                                                 }}});

    // The balance starts at 0 in every run and takes each row as it prints.
    m_saldo = 0;
    double entradas = 0;
    double saidas = 0;
    for (const salecore::TLinhaMovimentoAnalitico& l : m_linhas) {
        // With rows of 100 in and then 30 out, the balance goes from 100 to 70. It stays in the
        // member so that Saldo can return it after the run.
        m_saldo += l.vrEntrada - l.vrSaida;
        entradas += l.vrEntrada;
        saidas += l.vrSaida;
        // The order must match kColunas, since Linha pairs value and column by position alone.
        const QStringList valores{
            core::FormatDateTime(QStringLiteral("dd/mm/yy hh:nn:ss"), l.hora),
            l.descricao,
            l.numCupom,
            l.numPedido,
            salecore::TextoNumeroVinculo(l.numRecebimento),
            salecore::TextoNumeroVinculo(l.numPagamento),
            salecore::TextoNumeroVinculo(l.numDespesa),
            salecore::TextoNumeroVinculo(l.numAdiantamento),
            salecore::TextoNumeroVinculo(l.numRessarcimento),
            salecore::TextoNumeroVinculo(l.numEntrega),
            l.nomeUsuario,
            Valor(l.vrEntrada),
            Valor(l.vrSaida),
        };
        montagem.Adicionar(ui::TBanda{kAlturaLinha, [valores, fonte](const ui::TDesenhoBanda& d) {
                                          Linha(d, valores, fonte);
                                      }});
    }

    // Rounding happens once, on the finished sums; the rows are added up unrounded.
    const QString totalEntradas = core::FloatToStrFixed(core::RoundCents(entradas), 2, true);
    const QString totalSaidas = core::FloatToStrFixed(core::RoundCents(saidas), 2, true);
    const QString saldo = core::FloatToStrFixed(core::RoundCents(m_saldo), 2, true);
    // Holds two text lines, at 0.5 and 4.7, within a height of 9.4. The balance spans both amount
    // columns, from 238.5 to 281.5, and so shares its right edge with the Saídas total.
    montagem.Adicionar(ui::TBanda{2 * kAlturaLinha + 1, [=](const ui::TDesenhoBanda& d) {
                                      d.Fundo(kPrata);
                                      const double xEntradas = Esquerda(kEntradas);
                                      const double xSaidas = Esquerda(kSaidas);
                                      const double wEntradas = kColunas[kEntradas].largura;
                                      const double wSaidas = kColunas[kSaidas].largura;
                                      const int direita = Qt::AlignRight | Qt::AlignVCenter;
                                      d.Texto(xEntradas - 30, 0.5, 29.5, kAlturaLinha, QStringLiteral("Total:"), negrito,
                                              direita);
                                      d.Texto(xEntradas + 0.5, 0.5, wEntradas - 1, kAlturaLinha, totalEntradas, negrito,
                                              direita);
                                      d.Texto(xSaidas + 0.5, 0.5, wSaidas - 1, kAlturaLinha, totalSaidas, negrito, direita);
                                      d.Texto(xEntradas - 30, 0.5 + kAlturaLinha, 29.5, kAlturaLinha,
                                              QStringLiteral("Saldo:"), negrito, direita);
                                      d.Texto(xEntradas + 0.5, 0.5 + kAlturaLinha, wEntradas + wSaidas - 1, kAlturaLinha,
                                              saldo, negrito, direita);
                                  }});
}

} // namespace shell
