// The receipt list paints its rows without laying their text out at every paint: what it
// paints must be what the style's own row painting gives, selected row and cut rows included.
#include "sale/CupomFiscal.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

namespace {

QImage Pintar(sale::TCupomFiscal& cupom)
{
    return cupom.viewport()->grab().toImage();
}

TEST(CupomFiscalPintura, RowsLookAsTheStylePaintsThem)
{
    struct Caso
    {
        const char* nome;
        int largura;
    };
    // 600: every line fits; 160: the lines are cut, as the style cuts them.
    for (const Caso& caso : {Caso{"cabe", 600}, Caso{"cortada", 160}}) {
        SCOPED_TRACE(caso.nome);
        sale::TCupomFiscal cupom;
        cupom.resize(caso.largura, 300);
        cupom.Texto(QStringLiteral("CUPOM DE TESTE"));
        cupom.Item(1, QStringLiteral("7891234567895"), 2, 12.99, QStringLiteral("UN"),
                   QStringLiteral("PRODUTO COM UMA DESCRICAO LONGA O BASTANTE PARA DUAS LINHAS"));
        cupom.Item(2, QStringLiteral("7891000000017"), 1.5, 3.2, QStringLiteral("KG"), QStringLiteral("BANANA"));
        cupom.Texto(QString());
        cupom.show();
        QApplication::processEvents();
        ASSERT_GT(cupom.count(), 4);
        ASSERT_EQ(cupom.currentRow(), cupom.count() - 1); // the last row selected

        auto comparar = [&](const char* momento) -> QImage {
            SCOPED_TRACE(momento);
            const QImage proprio = Pintar(cupom);
            QStyledItemDelegate estilo;
            QAbstractItemDelegate* delegado = cupom.itemDelegate();
            cupom.setItemDelegate(&estilo);
            const QImage doEstilo = Pintar(cupom);
            cupom.setItemDelegate(delegado);
            EXPECT_EQ(proprio.size(), doEstilo.size());
            if (proprio.size() != doEstilo.size())
                return proprio;
            int diferentes = 0;
            for (int y = 0; y < proprio.height(); ++y)
                for (int x = 0; x < proprio.width(); ++x)
                    diferentes += proprio.pixel(x, y) != doEstilo.pixel(x, y);
            EXPECT_EQ(diferentes, 0);
            return proprio;
        };
        const QImage primeira = comparar("first paint");
        // Painted again: the plain rows now come from what was kept.
        EXPECT_EQ(Pintar(cupom), primeira);
        // A long sale: the list scrolls, kept rows land elsewhere, the old last row loses the selection.
        for (int i = 3; i < 40; ++i)
            cupom.Item(i, QStringLiteral("7891000000017"), i, 1.25, QStringLiteral("UN"), QStringLiteral("ITEM"));
        QApplication::processEvents();
        const QImage rolada = comparar("scrolled");
        if (!qEnvironmentVariableIsEmpty("PDV_RENDER_DIR")) {
            primeira.save(qEnvironmentVariable("PDV_RENDER_DIR") + "/cupom_fiscal_" + caso.nome + ".png");
            rolada.save(qEnvironmentVariable("PDV_RENDER_DIR") + "/cupom_fiscal_" + caso.nome + "_rolada.png");
        }
    }
}

} // namespace
