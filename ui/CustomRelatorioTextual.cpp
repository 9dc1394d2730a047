/*
 * Turns a list of tagged text lines into the bands of a printed report. Preparar refills the list
 * through the subclass's GerarLinhas; MontarBandas reads it, so it needs Preparar to have run, and
 * adds one band per line plus a closing band. Each band couples a height with the function that
 * paints it.
 */
#include "ui/CustomRelatorioTextual.h"

#include "ui/LinhaRelatorio.h"

namespace ui {

namespace {

// Room above and below a line's type.
constexpr double kFolgaLinha = 0.8;
constexpr double kAlturaFim = 5.3;
const QColor kCorFaixa(192, 192, 192);
const QColor kCorFim(210, 210, 210);

} // namespace

TqrCustomRelatorioTextual::TqrCustomRelatorioTextual() = default;

TqrCustomRelatorioTextual::~TqrCustomRelatorioTextual() = default;

void TqrCustomRelatorioTextual::Preparar()
{
    TqrGenHeader::Preparar();
    m_linhas.clear();
    GerarLinhas(m_linhas);
}

TBanda TqrCustomRelatorioTextual::BandaLinha(const QString& linha, double larguraMm) const
{
    const TLinhaRelatorio estilo = TLinhaRelatorio::Ler(linha);
    const QFont fonte =
        FonteRelatorioFixa(estilo.destaque ? m_tamanhoFonteDestaque : m_tamanhoFonte, estilo.negrito);
    TBanda banda;
    // Each line's band is as high as its own type needs, a heading's too.
    banda.alturaMm = AlturaTextoMm(estilo.texto, fonte, larguraMm) + kFolgaLinha;
    // Captures style and font by value, since the painter outlives these locals; it is also the
    // font the height was measured with.
    banda.pintar = [estilo, fonte](const TDesenhoBanda& d) {
        d.Fundo(estilo.faixa ? kCorFaixa : QColor(Qt::white));
        d.Texto(0, kFolgaLinha / 2, d.LarguraMm(), d.AlturaMm() - kFolgaLinha / 2, estilo.texto, fonte,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, estilo.cor);
    };
    return banda;
}

void TqrCustomRelatorioTextual::MontarBandas(TMontagemPaginas& montagem)
{
    // Page width less the side margins. Line heights are measured for wrapping at this width, so
    // it has to match the width the bands are painted at.
    const double largura = TamanhoPagina().width() - Margens().left() - Margens().right();
    for (const QString& linha : m_linhas)
        montagem.Adicionar(BandaLinha(linha, largura));

    TBanda fim;
    fim.alturaMm = kAlturaFim;
    fim.pintar = [](const TDesenhoBanda& d) {
        d.Fundo(kCorFim);
        d.Texto(0, 0, d.LarguraMm(), d.AlturaMm(), kTextoFim, FonteRelatorioFixa(8), Qt::AlignCenter);
    };
    if (m_fimNoRodape)
        montagem.AdicionarNoFim(fim);
    else
        montagem.Adicionar(fim);
}

} // namespace ui
