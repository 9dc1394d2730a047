/*
 * Supplies the page set-up and the band builders the till's closing report is made of. Each
 * builder returns a height and, except for the blank space, a function that draws the band later,
 * on the drawing surface handed to it. The heading and the value bands share one column routine,
 * which keeps headings, rows and footers aligned as long as they receive the same column list.
 */
#include "shell/RelCustomFechamentoCaixa.h"

namespace shell {

namespace {

const QColor kPrata(192, 192, 192);

// Writes one line of cells from left to right. Each text stays 0.5 mm inside its column: a 20.5 mm
// column starting at 76 gets text from 76.5 to 96.
void Valores(const ui::TDesenhoBanda& d, double y, const std::vector<TColunaSecao>& colunas, const QStringList& valores,
             const QFont& fonte, const QColor& cor)
{
    double x = 0;
    for (size_t i = 0; i < colunas.size(); ++i) {
        const TColunaSecao& c = colunas[i];
        // A list shorter than the columns leaves the remaining cells blank, which footers rely on;
        // surplus values are not drawn.
        if (int(i) < valores.size())
            d.Texto(x + 0.5, y, c.largura - 1, TqrCustomFechamentoCaixa::kAlturaLinha, valores[int(i)], fonte,
                    c.alinhamento | Qt::AlignVCenter, cor);
        // Advances for a blank cell too, so the following columns keep their place.
        x += c.largura;
    }
}

} // namespace

TqrCustomFechamentoCaixa::TqrCustomFechamentoCaixa()
{
    SetTamanhoPagina(ui::kPaginaA4Paisagem);
}

ui::TBanda TqrCustomFechamentoCaixa::BandaCabecalhoSecao(const QString& titulo, const std::vector<TColunaSecao>& colunas)
{
    QStringList titulos;
    for (const TColunaSecao& c : colunas)
        titulos << c.titulo;
    // The height is two text lines plus 0.6 mm: 2 x 4.2 + 0.6 = 9.0. The title starts at 0.2 and
    // the column headings at 4.6, ending at 8.8. The function captures copies, so it can draw
    // after the arguments are gone.
    return ui::TBanda{2 * kAlturaLinha + 0.6, [=](const ui::TDesenhoBanda& d) {
                          const QFont negrito = ui::FonteRelatorioFixa(8, true);
                          d.Fundo(kPrata);
                          d.Texto(0.5, 0.2, d.LarguraMm() - 1, kAlturaLinha, titulo, ui::FonteRelatorioFixa(9, true),
                                  Qt::AlignLeft | Qt::AlignVCenter);
                          Valores(d, 0.4 + kAlturaLinha, colunas, titulos, negrito, Qt::black);
                      }};
}

ui::TBanda TqrCustomFechamentoCaixa::BandaValores(const std::vector<TColunaSecao>& colunas, const QStringList& valores,
                                                  const QColor& cor, bool negrito)
{
    return ui::TBanda{kAlturaLinha, [=](const ui::TDesenhoBanda& d) {
                          Valores(d, 0, colunas, valores, ui::FonteRelatorioFixa(8, negrito), cor);
                      }};
}

ui::TBanda TqrCustomFechamentoCaixa::BandaDetalhe(const std::vector<TItemDetalhe>& itens)
{
    return ui::TBanda{kAlturaLinha, [=](const ui::TDesenhoBanda& d) {
                          const QFont fonte = ui::FonteRelatorioFixa(8, false, true);
                          // Items must come in ascending x, since each one's width is taken from
                          // its successor. Items at 5 and 60 give the first 54 mm; if the next one
                          // is at 110, it gets 104.
                          for (size_t i = 0; i < itens.size(); ++i) {
                              const TItemDetalhe& item = itens[i];
                              // Up to the next item, which a long value does not cover.
                              const double fim = i + 1 < itens.size() ? itens[i + 1].x - 1 : d.LarguraMm();
                              const QString texto = item.rotulo.isEmpty() ? item.valor : item.rotulo + u' ' + item.valor;
                              d.Texto(item.x, 0, fim - item.x, kAlturaLinha, texto, fonte,
                                      Qt::AlignLeft | Qt::AlignVCenter);
                          }
                      }};
}

ui::TBanda TqrCustomFechamentoCaixa::Espaco(double alturaMm)
{
    return ui::TBanda{alturaMm, {}};
}

} // namespace shell
