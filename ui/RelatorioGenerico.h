#pragma once
// The band engine the page reports are built on. A report lays its bands onto pages of a
// size and margins in millimetres: the page header band at the top of every page, the page
// footer band at its bottom, the column headings reprinted under the page header while they
// stand, then the detail bands one under the other on as many pages as they need, and the
// summary band under the last one (or at the bottom of the last page). The pages are
// ui::TReportPages, previewed, printed and saved as PDF there.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace ui {

class TReportPages;

inline const QSizeF kPaginaA4(210, 297);
inline const QSizeF kPaginaA4Paisagem(297, 210);
inline const QSizeF kPaginaCarta(215.9, 279.4);

// The report fonts: Courier New and Arial stand for the metrically equal families of the
// station ("Liberation Mono", "Liberation Sans"), other fixed-pitch or sans families after
// them.
QFont FonteRelatorioFixa(double pontos, bool negrito = false, bool italico = false);
QFont FonteRelatorioSans(double pontos, bool negrito = false);

// Measures of a text as it prints, in millimetres.
double LarguraTextoMm(const QString& texto, const QFont& fonte);
// The height of one line of the font (its line spacing).
double AlturaLinhaMm(const QFont& fonte);
// The height the text takes broken into lines of at most the width.
double AlturaTextoMm(const QString& texto, const QFont& fonte, double larguraMm);

// The drawing of one band: positions in millimetres from the band's top left.
class TDesenhoBanda
{
public:
    TDesenhoBanda(QPainter& painter, const QRectF& area, double unidadesPorMm);

    QPainter& Painter() const { return m_painter; }
    double LarguraMm() const;
    double AlturaMm() const;
    // A box of the band in the painter's units.
    QRectF Area(double x, double y, double largura, double altura) const;

    void Fundo(const QColor& cor) const;
    // The text in the box by the alignment (Qt::AlignmentFlag, with Qt::TextWordWrap to
    // break it into lines); nothing is drawn outside the band.
    void Texto(double x, double y, double largura, double altura, const QString& texto, const QFont& fonte,
               int alinhamento = Qt::AlignLeft | Qt::AlignTop, const QColor& cor = Qt::black) const;
    // The picture stretched over the box.
    void Imagem(double x, double y, double largura, double altura, const QImage& imagem) const;

private:
    QPainter& m_painter;
    QRectF m_area;
    double m_unidadesPorMm;
};

struct TBanda
{
    double alturaMm = 0;
    std::function<void(const TDesenhoBanda&)> pintar;
};

// Lays bands out onto the pages of a report.
class TMontagemPaginas
{
public:
    using TBandaPagina = std::function<std::optional<TBanda>(int pagina)>;

    // The pages are added to `destino` as they fill.
    TMontagemPaginas(TReportPages& destino, const QSizeF& tamanhoMm, const QMarginsF& margensMm,
                     TBandaPagina cabecalho, TBandaPagina rodape);
    ~TMontagemPaginas();
    TMontagemPaginas(const TMontagemPaginas&) = delete;
    TMontagemPaginas& operator=(const TMontagemPaginas&) = delete;

    // Under the last band; a band that does not fit starts a new page (one taller than an
    // empty page is cut at the page's bottom). A blank band (nothing to paint) that does not
    // fit is dropped.
    void Adicionar(const TBanda& banda);
    // Column headings: printed before the next band (on the page that band goes to) and at
    // the top of every new page after it, until replaced or cleared. Headings no band
    // followed are not printed.
    void DefinirCabecalhoColunas(std::vector<TBanda> bandas);
    void LimparCabecalhoColunas();
    // At the bottom of the current page's body, or of a new page when it does not fit
    // under the last band.
    void AdicionarNoFim(const TBanda& banda);
    // Ends the last page. Without any band placed no page is made, unless `mesmoVazio`, when
    // one page gets the page header and footer.
    void Concluir(bool mesmoVazio);

    // The page being filled, from 1; 0 before the first.
    int Pagina() const { return m_pagina; }

private:
    struct TColocada
    {
        double yMm;
        TBanda banda;
    };

    void IniciarPagina();
    void FecharPagina();
    double LimiteCorpo() const;
    void Colocar(const TBanda& banda);
    void ColocarCabecalhoColunas();

    TReportPages& m_destino;
    QSizeF m_tamanho;
    QMarginsF m_margens;
    TBandaPagina m_cabecalho;
    TBandaPagina m_rodape;
    std::vector<TBanda> m_cabecalhoColunas;
    bool m_cabecalhoColunasPendente = false;
    int m_pagina = 0;
    bool m_paginaAberta = false;
    bool m_paginaTemCorpo = false; // a band other than the headings was placed on it
    double m_y = 0;
    double m_alturaRodape = 0;
    std::optional<TBanda> m_bandaRodape;
    std::vector<TColocada> m_colocadas;
};

// A report: a title, a page set-up, and its bands laid out by each run.
class TqrGenerico
{
public:
    // Letter, portrait, all four margins 12.7 mm; prints even without data.
    TqrGenerico();
    virtual ~TqrGenerico();
    TqrGenerico(const TqrGenerico&) = delete;
    TqrGenerico& operator=(const TqrGenerico&) = delete;

    QString Titulo() const { return m_titulo; }
    void SetTitulo(const QString& titulo);
    QSizeF TamanhoPagina() const { return m_tamanho; }
    void SetTamanhoPagina(const QSizeF& tamanhoMm) { m_tamanho = tamanhoMm; }
    QMarginsF Margens() const { return m_margens; }
    void SetMargens(const QMarginsF& margensMm) { m_margens = margensMm; }
    bool ImprimirSeVazio() const { return m_imprimirSeVazio; }
    void SetImprimirSeVazio(bool valor) { m_imprimirSeVazio = valor; }

    TReportPages& Paginas() { return *m_paginas; }

    // The report's printer (ConfigurarImpressoraRelatorio); the top and bottom margins it
    // gives the printer's page become the report's too. Raises EPrinterError.
    void ConfigurarImpressora(const QString& nomeImpressora = QString());

    // One run: the preparation, then the bands onto new pages (an earlier run's pages are
    // dropped). A report without data makes no page unless it prints when empty.
    void Gerar();

protected:
    // Before the bands: readies the run's data.
    virtual void Preparar() {}
    // True when the run found no data.
    virtual bool Vazio() const { return false; }
    virtual std::optional<TBanda> CabecalhoPagina(int /*pagina*/) { return std::nullopt; }
    virtual std::optional<TBanda> RodapePagina(int /*pagina*/) { return std::nullopt; }
    virtual void MontarBandas(TMontagemPaginas& montagem) = 0;

private:
    QString m_titulo;
    QSizeF m_tamanho = kPaginaCarta;
    QMarginsF m_margens{12.7, 12.7, 12.7, 12.7};
    bool m_imprimirSeVazio = true;
    std::unique_ptr<TReportPages> m_paginas;
};

} // namespace ui
