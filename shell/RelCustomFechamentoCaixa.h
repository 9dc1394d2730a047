#pragma once
// The landscape base of the till's closing report: sections of rows under a silver heading
// band (the section's title over its column headings, reprinted on every new page), italic
// detail lines under a row, and a bold footer with the totals.
#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

#include "ui/GenHeader.h"

namespace shell {

// A column of a section: its heading, its width in millimetres and how its values align.
struct TColunaSecao
{
    QString titulo;
    double largura = 0;
    int alinhamento = Qt::AlignLeft;
};

// One item of a detail line: a label and its value, from a place in millimetres.
struct TItemDetalhe
{
    double x = 0;
    QString rotulo;
    QString valor;
};

class TqrCustomFechamentoCaixa : public ui::TqrGenHeader
{
public:
    // A4 landscape on the station's report printer (raises ui::EPrinterError).
    TqrCustomFechamentoCaixa();

    static constexpr double kAlturaLinha = 4.2;

    // The section's heading band: the title over the column headings, bold on silver.
    static ui::TBanda BandaCabecalhoSecao(const QString& titulo, const std::vector<TColunaSecao>& colunas);
    // Values under the columns' headings (a row, or in bold a footer).
    static ui::TBanda BandaValores(const std::vector<TColunaSecao>& colunas, const QStringList& valores,
                                   const QColor& cor = Qt::black, bool negrito = false);
    // An italic detail line.
    static ui::TBanda BandaDetalhe(const std::vector<TItemDetalhe>& itens);
    static ui::TBanda Espaco(double alturaMm);

protected:
    double AlturaCabecalho() const override { return 20.6; }
    double TopoTitulo() const override { return 15.1; }
};

} // namespace shell
