#pragma once
// A report whose body is a list of fixed-pitch text lines, each styled by the report line
// tags (ui/LinhaRelatorio.h), closed by a grey "******* FIM *******" band.
#include <QStringList>

#include "ui/GenHeader.h"

namespace ui {

class TqrCustomRelatorioTextual : public TqrGenHeader
{
public:
    TqrCustomRelatorioTextual();
    ~TqrCustomRelatorioTextual() override;

    static inline const QString kTextoFim = QStringLiteral("******* FIM *******");

    // Type sizes in points of ordinary lines (8) and of "<h1>" lines (10).
    int TamanhoFonte() const { return m_tamanhoFonte; }
    void SetTamanhoFonte(int pontos) { m_tamanhoFonte = pontos; }
    int TamanhoFonteDestaque() const { return m_tamanhoFonteDestaque; }
    void SetTamanhoFonteDestaque(int pontos) { m_tamanhoFonteDestaque = pontos; }
    // The end band at the bottom of the last page rather than under the last line.
    bool FimNoRodape() const { return m_fimNoRodape; }
    void SetFimNoRodape(bool valor) { m_fimNoRodape = valor; }

    // The lines of the last run, tags included.
    const QStringList& Linhas() const { return m_linhas; }
    // The band of one line: its type by the tags, its height by its own type.
    TBanda BandaLinha(const QString& linha, double larguraMm) const;

protected:
    // Adds the report's lines in print order, once per run (the list starts empty).
    virtual void GerarLinhas(QStringList& linhas) = 0;

    void Preparar() override;
    double AlturaCabecalho() const override { return 20.6; }
    double TopoTitulo() const override { return 15.1; }
    void MontarBandas(TMontagemPaginas& montagem) override;

private:
    int m_tamanhoFonte = 8;
    int m_tamanhoFonteDestaque = 10;
    bool m_fimNoRodape = false;
    QStringList m_linhas;
};

} // namespace ui
