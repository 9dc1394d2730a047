/*
 * Builds reports from bands measured in millimetres and records them page by page into a
 * TReportPages. TqrGenerico::Gerar drives the run: it clears the pages, calls Preparar, and lets
 * MontarBandas feed a TMontagemPaginas, which stacks bands downwards and breaks the page when one
 * does not fit. A page is painted only when it closes; each band then draws through a
 * TDesenhoBanda that turns its millimetres into painter units. The font and measuring functions
 * use a picture's resolution, so heights computed before layout agree with what is recorded.
 */
#include "ui/RelatorioGenerico.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QStringList>
#include <algorithm>

#include "ui/ImpressoraRelatorio.h"
#include "ui/ReportPages.h"

namespace ui {

namespace {

constexpr double kMmPorPolegada = 25.4;

// The device texts are measured on: a picture, as the pages are recorded on one.
const QPicture& Medidor()
{
    static const QPicture medidor;
    return medidor;
}

double PxParaMm(double px)
{
    // Vertical resolution, because only heights are converted this way; MmParaPx converts widths
    // and takes the horizontal one. At 96 dpi, 48 px give 12.7 mm.
    return px * kMmPorPolegada / Medidor().logicalDpiY();
}

double MmParaPx(double mm)
{
    return mm * Medidor().logicalDpiX() / kMmPorPolegada;
}

// The first of the families the station has; the style hint finds one when it has none.
// One family, not the list: every text a page records carries its font.
QString FamiliaInstalada(const QStringList& familias)
{
    const QStringList instaladas = QFontDatabase::families();
    for (const QString& familia : familias)
        if (instaladas.contains(familia, Qt::CaseInsensitive))
            return familia;
    // The list must not be empty, as back() needs an element. Order is preference: the first
    // installed name wins.
    return familias.back();
}

QFont Fonte(const QString& familia, QFont::StyleHint dica, double pontos, bool negrito, bool italico)
{
    QFont fonte(familia);
    fonte.setStyleHint(dica);
    fonte.setPointSizeF(pontos);
    fonte.setBold(negrito);
    fonte.setItalic(italico);
    // The same glyph widths on the screen, the printer and PDF: columns of fixed-pitch
    // lines stay aligned.
    fonte.setHintingPreference(QFont::PreferNoHinting);
    fonte.setKerning(false);
    return fonte;
}

// The width of one line of text. A fixed-pitch font gives every Latin-1 letter one width,
// so most cells of a report are measured without shaping them.
double LarguraLinha(const QFontMetricsF& medidas, bool passoFixo, const QString& texto)
{
    // Control characters below 0x20, such as tabs, and anything above 0xFF go to the full
    // measurement. Twelve letters at 7.2 px each give 86.4 px.
    if (passoFixo && std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0xFF; }))
        return texto.size() * medidas.horizontalAdvance(u'0');
    return medidas.horizontalAdvance(texto);
}

} // namespace

QFont FonteRelatorioFixa(double pontos, bool negrito, bool italico)
{
    // Looked up once, at the first call, and kept for the whole run. The font database needs the
    // application object, so no report font may be asked for before that exists.
    static const QString familia = FamiliaInstalada(
        {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    return Fonte(familia, QFont::Monospace, pontos, negrito, italico);
}

QFont FonteRelatorioSans(double pontos, bool negrito)
{
    static const QString familia = FamiliaInstalada(
        {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    return Fonte(familia, QFont::SansSerif, pontos, negrito, false);
}

double LarguraTextoMm(const QString& texto, const QFont& fonte)
{
    const QFontMetricsF medidas(fonte, &Medidor());
    // Measures the text as a single line: nothing is wrapped here.
    return medidas.horizontalAdvance(texto) * kMmPorPolegada / Medidor().logicalDpiX();
}

double AlturaLinhaMm(const QFont& fonte)
{
    return PxParaMm(QFontMetricsF(fonte, &Medidor()).lineSpacing());
}

double AlturaTextoMm(const QString& texto, const QFont& fonte, double larguraMm)
{
    const QFontMetricsF medidas(fonte, &Medidor());
    // The box is practically endless downwards, so only the width limits the text and the returned
    // height is that of all the wrapped lines.
    const QRectF caixa = medidas.boundingRect(QRectF(0, 0, MmParaPx(larguraMm), 1e6),
                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texto);
    // Empty text still takes one line, so a band sized by this never collapses to zero.
    return std::max(PxParaMm(caixa.height()), AlturaLinhaMm(fonte));
}

// ---- TDesenhoBanda ---------------------------------------------------------------------------

TDesenhoBanda::TDesenhoBanda(QPainter& painter, const QRectF& area, double unidadesPorMm)
    : m_painter(painter), m_area(area), m_unidadesPorMm(unidadesPorMm)
{
}

double TDesenhoBanda::LarguraMm() const
{
    return m_area.width() / m_unidadesPorMm;
}

double TDesenhoBanda::AlturaMm() const
{
    return m_area.height() / m_unidadesPorMm;
}

// Offsets count from the band's top left corner, not the page's. With 10 units per mm and a band
// starting at 150, x = 5 lands at 200.
QRectF TDesenhoBanda::Area(double x, double y, double largura, double altura) const
{
    return QRectF(m_area.left() + x * m_unidadesPorMm, m_area.top() + y * m_unidadesPorMm, largura * m_unidadesPorMm,
                  altura * m_unidadesPorMm);
}

void TDesenhoBanda::Fundo(const QColor& cor) const
{
    m_painter.fillRect(m_area, cor);
}

void TDesenhoBanda::Texto(double x, double y, double largura, double altura, const QString& texto, const QFont& fonte,
                          int alinhamento, const QColor& cor) const
{
    if (texto.isEmpty())
        return;
    // A page records every change of state: a report of hundreds of pages stays small and
    // quick when only real changes are made. The band's clip is set where it is laid.
    if (!(m_painter.font() == fonte))
        m_painter.setFont(fonte);
    // The style counts as well as the colour: with Qt::NoPen the text would not appear.
    if (m_painter.pen().color() != cor || m_painter.pen().style() != Qt::SolidLine)
        m_painter.setPen(cor);
    const QRectF caixa = Area(x, y, largura, altura);
    // Wrapping and line breaks need Qt's own layout; everything below handles exactly one line.
    if ((alinhamento & Qt::TextWordWrap) || texto.contains(u'\n')) {
        m_painter.drawText(caixa, alinhamento, texto);
        return;
    }
    // One line placed here as the formatted drawing would place it, without its layout:
    // a report of hundreds of pages draws tens of thousands of cells.
    const QFontMetricsF medidas = m_painter.fontMetrics();
    // fontInfo tells about the font actually found, not the one requested, so a proportional
    // substitute is measured in full.
    const double larguraTexto = LarguraLinha(medidas, m_painter.fontInfo().fixedPitch(), texto);
    const double alturaLinha = medidas.ascent() + medidas.descent();
    // Left is the default, and right wins over centre. In a box from 20 to 120, a text 40 wide
    // starts at 80 when right-aligned and at 50 when centred.
    double esquerda = caixa.left();
    if (alinhamento & Qt::AlignRight)
        esquerda = caixa.right() - larguraTexto;
    else if (alinhamento & Qt::AlignHCenter)
        esquerda = caixa.left() + (caixa.width() - larguraTexto) / 2;
    double topo = caixa.top();
    if (alinhamento & Qt::AlignBottom)
        topo = caixa.bottom() - alturaLinha;
    else if (alinhamento & Qt::AlignVCenter)
        topo = caixa.top() + (caixa.height() - alturaLinha) / 2;
    // Only text that overflows its box pays for the saved state and the clip. Intersecting keeps
    // the band's own clip in force.
    const bool transborda = larguraTexto > caixa.width() || alturaLinha > caixa.height();
    if (transborda) {
        m_painter.save();
        m_painter.setClipRect(caixa, Qt::IntersectClip);
    }
    // The point given to drawText is the baseline, hence the ascent added to the top.
    m_painter.drawText(QPointF(esquerda, topo + medidas.ascent()), texto);
    if (transborda)
        m_painter.restore();
}

void TDesenhoBanda::Imagem(double x, double y, double largura, double altura, const QImage& imagem) const
{
    if (imagem.isNull())
        return;
    // The image is stretched to fill the box; a caller that wants its proportions kept must pass a
    // box that has them.
    m_painter.drawImage(Area(x, y, largura, altura), imagem);
}

// ---- TMontagemPaginas ------------------------------------------------------------------------

TMontagemPaginas::TMontagemPaginas(TReportPages& destino, const QSizeF& tamanhoMm, const QMarginsF& margensMm,
                                   TBandaPagina cabecalho, TBandaPagina rodape)
    : m_destino(destino), m_tamanho(tamanhoMm), m_margens(margensMm), m_cabecalho(std::move(cabecalho)),
      m_rodape(std::move(rodape))
{
}

// A page still open is not delivered here: Concluir has to be called first.
TMontagemPaginas::~TMontagemPaginas() = default;

double TMontagemPaginas::LimiteCorpo() const
{
    // Measured from the top of the paper. A 297 mm page with a 10 mm bottom margin and an 8 mm
    // footer ends its body at 279.
    return m_tamanho.height() - m_margens.bottom() - m_alturaRodape;
}

void TMontagemPaginas::IniciarPagina()
{
    ++m_pagina;
    m_paginaAberta = true;
    // Page header and column headings do not count as body. A band too tall for any page therefore
    // stays under them instead of leaving a page with headings alone.
    m_paginaTemCorpo = false;
    m_colocadas.clear();
    m_y = m_margens.top();
    // The footer is asked for first because its height sets LimiteCorpo for the whole page; it is
    // placed only when the page closes.
    m_bandaRodape = m_rodape ? m_rodape(m_pagina) : std::nullopt;
    m_alturaRodape = m_bandaRodape ? m_bandaRodape->alturaMm : 0;
    if (m_cabecalho) {
        if (auto banda = m_cabecalho(m_pagina))
            Colocar(*banda);
    }
    // Headings standing from the page before are reprinted.
    if (!m_cabecalhoColunasPendente)
        ColocarCabecalhoColunas();
}

void TMontagemPaginas::FecharPagina()
{
    if (!m_paginaAberta)
        return;
    m_paginaAberta = false;
    if (m_bandaRodape)
        m_colocadas.push_back({LimiteCorpo(), *m_bandaRodape});
    const QSizeF tamanho = m_tamanho;
    const QMarginsF margens = m_margens;
    // The drawing function holds these locals by reference, so it may run only during the AddPage
    // call.
    const std::vector<TColocada> colocadas = std::move(m_colocadas);
    m_colocadas.clear();
    m_destino.AddPage(tamanho, [&](QPainter& painter, const QRectF& pagina) {
        // One scale serves both axes: a page 2100 units wide for 210 mm gives 10 units per mm.
        const double unidadesPorMm = pagina.width() / tamanho.width();
        const double largura = tamanho.width() - margens.left() - margens.right();
        painter.fillRect(pagina, Qt::white);
        for (const TColocada& colocada : colocadas) {
            if (!colocada.banda.pintar)
                continue;
            const QRectF area(margens.left() * unidadesPorMm, colocada.yMm * unidadesPorMm, largura * unidadesPorMm,
                              colocada.banda.alturaMm * unidadesPorMm);
            // Nothing a band draws leaves it.
            painter.save();
            // The save and restore around this also undo the font and pen a band leaves behind, so
            // no band depends on the one before it.
            painter.setClipRect(area);
            colocada.banda.pintar(TDesenhoBanda(painter, area, unidadesPorMm));
            painter.restore();
        }
    });
}

void TMontagemPaginas::Colocar(const TBanda& banda)
{
    // Does not check the fit; callers break the page beforehand.
    m_colocadas.push_back({m_y, banda});
    m_y += banda.alturaMm;
}

void TMontagemPaginas::ColocarCabecalhoColunas()
{
    for (const TBanda& banda : m_cabecalhoColunas)
        Colocar(banda);
    m_cabecalhoColunasPendente = false;
}

void TMontagemPaginas::Adicionar(const TBanda& banda)
{
    if (!m_paginaAberta)
        IniciarPagina();
    // Pending headings are counted with the band so they are never left alone at the foot of a
    // page. At y = 250 with a limit of 279, 10 mm of headings and a 20 mm band need 280, so both
    // move to the next page.
    double necessario = banda.alturaMm;
    if (m_cabecalhoColunasPendente) {
        for (const TBanda& cabecalho : m_cabecalhoColunas)
            necessario += cabecalho.alturaMm;
    }
    // The small tolerance keeps rounding in summed heights from pushing out a band that fits
    // exactly.
    const bool cabe = m_y + necessario <= LimiteCorpo() + 1e-6;
    // Blank space at a page's end is the page's end: it never opens a page of its own.
    if (!banda.pintar && !cabe)
        return;
    // A page with nothing of the body yet takes the band whatever its height.
    if (!cabe && m_paginaTemCorpo) {
        // Headings still pending stay so through IniciarPagina, which skips them; they are then
        // placed once, just below.
        FecharPagina();
        IniciarPagina();
    }
    if (m_cabecalhoColunasPendente)
        ColocarCabecalhoColunas();
    Colocar(banda);
    m_paginaTemCorpo = true;
}

void TMontagemPaginas::DefinirCabecalhoColunas(std::vector<TBanda> bandas)
{
    // Nothing is placed yet: the headings wait for the next Adicionar, and AdicionarNoFim leaves
    // them waiting. An empty list just ends the repetition.
    m_cabecalhoColunas = std::move(bandas);
    m_cabecalhoColunasPendente = !m_cabecalhoColunas.empty();
}

void TMontagemPaginas::LimparCabecalhoColunas()
{
    m_cabecalhoColunas.clear();
    m_cabecalhoColunasPendente = false;
}

void TMontagemPaginas::AdicionarNoFim(const TBanda& banda)
{
    if (!m_paginaAberta)
        IniciarPagina();
    if (m_y + banda.alturaMm > LimiteCorpo() + 1e-6 && m_paginaTemCorpo) {
        FecharPagina();
        IniciarPagina();
    }
    // Rests the band on the end of the body without ever moving up over earlier bands. With a
    // limit of 279, a 15 mm band goes to 264 if m_y is still above that.
    m_y = std::max(m_y, LimiteCorpo() - banda.alturaMm);
    Colocar(banda);
    m_paginaTemCorpo = true;
}

void TMontagemPaginas::Concluir(bool mesmoVazio)
{
    // Opens a page only if none was ever started, giving a report with just its header and footer.
    if (!m_paginaAberta && m_pagina == 0 && mesmoVazio)
        IniciarPagina();
    FecharPagina();
}

// ---- TqrGenerico -----------------------------------------------------------------------------

TqrGenerico::TqrGenerico() : m_paginas(std::make_unique<TReportPages>()) {}

TqrGenerico::~TqrGenerico() = default;

void TqrGenerico::SetTitulo(const QString& titulo)
{
    m_titulo = titulo;
    m_paginas->SetTitle(titulo);
}

void TqrGenerico::ConfigurarImpressora(const QString& nomeImpressora)
{
    ConfigurarImpressoraRelatorio(*m_paginas, nomeImpressora);
    // Replaces only the top and bottom margins; left and right stay. Gerar passes the margins on
    // when it starts, so this must come before it.
    m_margens.setTop(kMargemSuperiorRelatorio);
    m_margens.setBottom(kMargemInferiorRelatorio);
}

void TqrGenerico::Gerar()
{
    m_paginas->Clear();
    // Runs before Vazio, so the emptiness test sees what was prepared.
    Preparar();
    const bool vazio = Vazio();
    if (!vazio || m_imprimirSeVazio) {
        TMontagemPaginas montagem(
            *m_paginas, m_tamanho, m_margens, [this](int pagina) { return CabecalhoPagina(pagina); },
            [this](int pagina) { return RodapePagina(pagina); });
        if (!vazio)
            MontarBandas(montagem);
        // Closes the last page, which MontarBandas leaves open, or makes the single page of an
        // empty report.
        montagem.Concluir(true);
    }
    // Set even when no page was made, so an empty report also counts as finished.
    m_paginas->SetFinished(true);
}

} // namespace ui
