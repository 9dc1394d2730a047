/*
 * Replays a report page's recorded picture into a paint engine that stores what is drawn instead
 * of rendering it. GravarPagina owns the result and lends it by reference to the device's engine,
 * then lets QPainter play the picture. State changes arrive through updateState, and the draw
 * calls use the pen, brush and transform kept there to append entries already mapped to page
 * coordinates. Tests then query the result by text or by point. The result must outlive the device
 * that writes to it.
 */
#pragma once
// What a report page draws, read back: the page's picture is played on a device whose
// paint engine keeps every text (with its type and colour), every filled rectangle (with
// its colour) and every picture, in page coordinates.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QRectF>
#include <QTextItem>
#include <QTransform>
#include <climits>
#include <QStringList>
#include <memory>
#include <vector>

#include "ui/ReportPages.h"

namespace testutil {

// Position, extents and width are already scaled to page coordinates; the font is the one the text
// item carried, unscaled.
struct TTextoDesenhado
{
    QString texto;
    QFont fonte;
    QColor cor;
    QPointF base;   // the start of the baseline
    double ascent;  // the type's extent above and below the baseline
    double descent;
    double largura;
};

struct TRetanguloPreenchido
{
    QRectF area;
    QColor cor;
};

struct TDesenhoGravado
{
    std::vector<TTextoDesenhado> textos;
    std::vector<TRetanguloPreenchido> preenchidos;
    std::vector<QRectF> imagens;

    // The texts equal to `texto`.
    std::vector<TTextoDesenhado> Textos(const QString& texto) const
    {
        std::vector<TTextoDesenhado> achados;
        for (const auto& t : textos) {
            if (t.texto == texto)
                achados.push_back(t);
        }
        return achados;
    }
    // All the texts joined in drawing order, one per line.
    QString Tudo() const
    {
        QStringList linhas;
        for (const auto& t : textos)
            linhas << t.texto;
        return linhas.join(u'\n');
    }
    // The smallest filled rectangle under the point (the band behind a text).
    const TRetanguloPreenchido* FundoEm(const QPointF& ponto) const
    {
        // Starts null, and stays null when no filled area contains the point. With a 1000 by 1400
        // background and a 1000 by 40 band under the point, the band wins; equal areas keep the
        // one drawn first. The result points into preenchidos, so adding entries there can
        // invalidate it.
        const TRetanguloPreenchido* menor = nullptr;
        for (const auto& r : preenchidos) {
            if (r.area.contains(ponto) &&
                (!menor || r.area.width() * r.area.height() < menor->area.width() * menor->area.height()))
                menor = &r;
        }
        return menor;
    }
};

class TMotorGravador : public QPaintEngine
{
public:
    // AllFeatures makes QPainter pass transforms, brushes and the rest on to the engine instead of
    // emulating them beforehand.
    explicit TMotorGravador(TDesenhoGravado& destino) : QPaintEngine(QPaintEngine::AllFeatures), m_destino(destino) {}

    bool begin(QPaintDevice* dispositivo) override
    {
        // Kept so that drawTextItem can measure fonts at this device's resolution.
        m_dispositivo = dispositivo;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& estado) override
    {
        // The flags tell which parts changed; the others keep the value from an earlier update.
        if (estado.state() & DirtyPen)
            m_caneta = estado.pen();
        if (estado.state() & DirtyBrush)
            m_pincel = estado.brush();
        if (estado.state() & DirtyTransform)
            m_transformacao = estado.transform();
    }

    void drawRects(const QRectF* retangulos, int quantos) override
    {
        // Without a brush a rectangle is only an outline, which leaves no entry.
        if (m_pincel.style() == Qt::NoBrush)
            return;
        for (int i = 0; i < quantos; ++i)
            m_destino.preenchidos.push_back({m_transformacao.mapRect(retangulos[i]), m_pincel.color()});
    }
    void drawRects(const QRect* retangulos, int quantos) override
    {
        for (int i = 0; i < quantos; ++i) {
            // Converting and forwarding one at a time gives integer rectangles the same brush test
            // and mapping as the others.
            const QRectF r(retangulos[i]);
            drawRects(&r, 1);
        }
    }
    void drawPath(const QPainterPath& caminho) override
    {
        // A filled path is reduced to its bounding box after mapping, so a rounded shape counts as
        // its full rectangle.
        if (m_pincel.style() != Qt::NoBrush)
            m_destino.preenchidos.push_back({m_transformacao.map(caminho).boundingRect(), m_pincel.color()});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        // Just the target area on the page is kept, not the pixels.
        m_destino.imagens.push_back(m_transformacao.mapRect(r));
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        m_destino.imagens.push_back(m_transformacao.mapRect(r));
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QFontMetricsF medidas(item.font(), m_dispositivo);
        // Heights scale by m22 and widths by m11, which holds for transforms that move and scale
        // without rotating. An ascent of 10 under a vertical scale of 2 becomes 20.
        const double escala = m_transformacao.m22();
        m_destino.textos.push_back({item.text(), item.font(), m_caneta.color(), m_transformacao.map(p),
                                    medidas.ascent() * escala, medidas.descent() * escala,
                                    item.width() * m_transformacao.m11()});
    }

private:
    TDesenhoGravado& m_destino;
    QPaintDevice* m_dispositivo = nullptr;
    QPen m_caneta;
    QBrush m_pincel;
    QTransform m_transformacao;
};

// A device of the picture's resolution, so that the page plays at its recorded scale.
class TDispositivoGravador : public QPaintDevice
{
public:
    TDispositivoGravador(TDesenhoGravado& destino, const QSize& tamanho)
        : m_motor(std::make_unique<TMotorGravador>(destino)), m_tamanho(tamanho)
    {
    }
    ~TDispositivoGravador() override = default;
    QPaintEngine* paintEngine() const override { return m_motor.get(); }

protected:
    int metric(PaintDeviceMetric metrica) const override
    {
        // An empty picture supplies the resolution, so the device and the recorded page agree and
        // playback is not rescaled.
        static const QPicture referencia;
        switch (metrica) {
        case PdmWidth:
            return m_tamanho.width();
        case PdmHeight:
            return m_tamanho.height();
        case PdmWidthMM:
            // Units over dots per inch give inches, times 25.4 millimetres: at 96 dpi, 960 units
            // make 254 mm.
            return qRound(m_tamanho.width() * 25.4 / referencia.logicalDpiX());
        case PdmHeightMM:
            return qRound(m_tamanho.height() * 25.4 / referencia.logicalDpiY());
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return referencia.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return referencia.logicalDpiY();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio multiplied by its fixed scale, so the bare scale means a ratio
            // of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    std::unique_ptr<TMotorGravador> m_motor;
    QSize m_tamanho;
};

// What the page draws, in page units (the page's picture units; ui::TReportPage::PageRect).
inline TDesenhoGravado GravarPagina(const ui::TReportPage& pagina)
{
    // Declared before the device, so it is destroyed after the engine that refers to it.
    TDesenhoGravado desenho;
    TDispositivoGravador dispositivo(desenho, pagina.PageRect().size().toSize() + QSize(1, 1));
    QPainter painter(&dispositivo);
    painter.drawPicture(0, 0, pagina.Picture());
    painter.end();
    return desenho;
}

// Millimetres on a page, in its units.
inline double UnidadesPorMm(const ui::TReportPage& pagina)
{
    // Taken from the width alone: 2100 units across 210 mm give 10 units per millimetre.
    return pagina.PageRect().width() / pagina.SizeMm().width();
}

} // namespace testutil
