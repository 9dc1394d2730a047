// The sale screen's coupon copy on disk through a real closing: with the station setting on,
// the closing leaves the file of its document holding the coupon as it ended; off, nothing.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

#include "data/LocalConfig.h"
#include "salecore/SegundaViaCupom.h"
#include "tests/sale/FechamentoFixture.h"

namespace {

class SegundaViaCupomTela : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        SetUpFechamento();
        ASSERT_TRUE(m_programa.isValid());
        salecore::SetPastaSegundaViaCupom(m_programa.path());
    }
    void TearDown() override
    {
        salecore::SetPastaSegundaViaCupom(QString());
        FechamentoFixture::TearDown();
    }
    QTemporaryDir m_programa; // stands for the program's folder
};

PDV_DB_BACKENDS(SegundaViaCupomTela);

TEST_P(SegundaViaCupomTela, ClosingLeavesTheCopyOfItsDocumentWhenTheStationKeepsIt)
{
    for (const bool ligado : {true, false}) {
        SCOPED_TRACE(ligado ? "on" : "off");
        data::LocalConfig()->WriteBool(QStringLiteral("Miscelaneas.Armazenar2ViaCFEmDisco"), ligado);
        sale::TfrmVenda& form = Criar();
        VendaPaga();
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        const int notaId = static_cast<int>(form.Dados().notaId);
        ASSERT_GT(notaId, 0);
        const QString arquivo = QDir(m_programa.path())
                                    .filePath(QStringLiteral("cupom/") +
                                              salecore::NomeArquivoSegundaViaCupom(0, notaId, QDate::currentDate()));
        if (!ligado) {
            EXPECT_FALSE(QFile::exists(arquivo));
            continue;
        }
        auto* lista = form.findChild<QListWidget*>(QStringLiteral("lbxCupom"));
        ASSERT_NE(lista, nullptr);
        QString cupom;
        for (int i = 0; i < lista->count(); ++i)
            cupom += lista->item(i)->text() + QStringLiteral("\r\n");
        ASSERT_TRUE(cupom.contains(QStringLiteral("OPERADOR: ")));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        const QString texto = QString::fromLatin1(f.readAll());
        // The coupon as it ended (its footer last); paid in cash, so no voucher.
        EXPECT_TRUE(texto.startsWith(cupom)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("COMPROVANTE DE VENDA A PRAZO")));
    }
}

} // namespace
