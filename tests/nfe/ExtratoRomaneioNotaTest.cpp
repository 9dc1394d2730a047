// The picking-list extract of a document stored and exported by the fiscal store: the keys and
// value kinds the export writes are the ones the extract reads.
#include <gtest/gtest.h>

#include <QStringList>

#include "../records/RecordsFixture.h"
#include "core/JsonValue.h"
#include "data/Config.h"
#include "nfe/ExportacaoJsonNota.h"
#include "nfe/ImpressaoNotas.h"
#include "nfe/Notas.h"
#include "printing/ExtratoRomaneio.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

// Pads on the right up to the column width; leftJustified leaves a longer text whole, so a longer
// one would shift what follows. The widths used below add up to 56 characters a line: "Subtotal"
// padded to 46 plus the ten characters of "    100,00".
QString E(const QString& texto, int largura)
{
    return texto.leftJustified(largura, u' ');
}

class ExtratoRomaneioNotaTest : public RecordsFixture
{
protected:
    // The base fixture is set up first and torn down last, so the exporter is registered only
    // while the records fixture is in place.
    void SetUp() override
    {
        RecordsFixture::SetUp();
        nfe::RegistrarExportadorJsonNota();
    }

    // Removes the service under its key before the base goes down, so that the registration does
    // not outlast the test.
    void TearDown() override
    {
        core::RemoverServico(nfe::kExportadorJsonNota);
        RecordsFixture::TearDown();
    }
};

PDV_DB_BACKENDS(ExtratoRomaneioNotaTest);

TEST_P(ExtratoRomaneioNotaTest, NotaExportadaViraExtrato)
{
    // The amounts agree with each other, and the two discounts differ so that a swap would show: 2
    // x 50 is 100, less 4 on the item and 6 spread from the subtotal leaves 90, which is also the
    // payment. The semicolon in AOBSERVACAO is there to be turned into a line break.
    ExecCommittedAll({
        QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, ACODBARRAS) "
                       "values (1, 'P1', '01', 'ARROZ', '7896000000019')"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO) values ('00', 'DINHEIRO')"),
        QStringLiteral("insert into NOTAS (ID, SESTACAO, DOCUMENTO, DVENDA, ACODCLIENTE, ANOMECLIENTE, AENDERECO, "
                       "NNUMERO, ABAIRRO, ACIDADE, AUF, NTOTAL, NTOTDESCIT, NVALORDESC, VALOR_CONTABIL, MODELO, "
                       "AOBSERVACAO) values (5, 2, 'R00042', '2024-05-07 12:00', 42, 'MARIA JOSÉ', 'Rua das Flores', "
                       "120, 'Centro', 'Campinas', 'SP', 100, 4, 6, 90, '00', 'ENTREGAR A;TARDE')"),
        QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, DESCR_SERVICO, NQTDE, "
                       "AUNIDADE, NPRECO, NVALORDESC, VR_RATEIO_DESC, VR_LIQ) values "
                       "(50, 5, 1, '01', 'P1', 'ARROZ TIPO 1', 2, 'UN', 50, 4, 6, 100)"),
        QStringLiteral("insert into NOTAS_PGTOS (ID, NOTA_ID, PGTO_ID, VALOR) values (60, 5, '00', 90)"),
    });
    // The rule is 56 dashes, as wide as the padded rows.
    const QString sep = QStringLiteral("<fb><ae>") + QString(56, u'-');
    // Builds the whole expected extract, since the test compares the full text with its printer
    // tags. Only the item's description changes between cases. The discount line is the sum of
    // both discounts, 4 + 6 = 10, shown as 10,00% of the subtotal of 100. The last "\r\n" is added
    // by hand because join puts separators between lines only.
    const auto Linhas = [&](const QString& item) {
        return QStringList{
                   QStringLiteral("<set ls=18><set cp=\"wpc1252\"><fa><ac><n>*** L I S T A G E M ***</n>"),
                   QStringLiteral("<fb><fb><ae>") + QString(56, u'-') + QStringLiteral("<fa>"),
                   QStringLiteral("<fb><ae><n>No. DOCUMENTO: R00042</n>"),
                   QStringLiteral("<fb><ae><n>No. CAIXA    : 002</n>"),
                   QStringLiteral("<fb><ae><n>DATA/HORA    : 07/05/2024 12:00:00</n>"),
                   sep,
                   QStringLiteral("<fa><ae><n>DADOS DO CONSUMIDOR</n>"),
                   sep,
                   QStringLiteral("<fb><ae><n>Cliente: 00042 - MARIA JOSÉ</n>"),
                   QStringLiteral("Endereço: Rua das Flores, 120, Centro, Campinas, SP"),
                   sep,
                   QStringLiteral("<ae>* |COD |DESC |QTD | UN |VLUN R$ | VLITEM R$"),
                   sep,
                   QStringLiteral("001 ") + E(item, 52),
                   QString(23, u' ') + QStringLiteral("    2,000 UN     50,00     100,00"),
                   E(QStringLiteral("desconto sobre item"), 41) + QStringLiteral(" (-)       4,00"),
                   E(QStringLiteral("rateio de desconto sobre subtotal"), 41) + QStringLiteral(" (-)       6,00"),
                   E(QStringLiteral("Subtotal"), 46) + QStringLiteral("    100,00"),
                   E(QStringLiteral("Descontos"), 32) + QStringLiteral(" (10,00%) (-)      10,00"),
                   QStringLiteral("<n>") + E(QStringLiteral("TOTAL R$:   "), 45) + QStringLiteral("      90,00</n><ae>"),
                   E(QStringLiteral("DINHEIRO"), 46) + QStringLiteral("     90,00"),
                   QStringLiteral("<fb>ENTREGAR A"),
                   QStringLiteral("TARDE"),
                   QStringLiteral("<fa><ac><n>NÃO VALE COMO COMPROVANTE FISCAL</n><fb>"),
                   sep, "", "", "", "", "", QStringLiteral("<gui>")}
                   .join(QStringLiteral("\r\n")) +
               QStringLiteral("\r\n");
    };
    struct Caso
    {
        int codCliente;
        QString item;
    };
    // The parameter COD_CLIENTE picks the code printed before the description: 1 gives the product
    // code P1, 6 gives the bar code from PRODUTOS.
    for (const Caso& c : {Caso{1, QStringLiteral("P1 ARROZ TIPO 1")},
                          Caso{6, QStringLiteral("7896000000019 ARROZ TIPO 1")}}) {
        SCOPED_TRACE(c.codCliente);
        ExecCommitted(QStringLiteral("update TABPARAM set COD_CLIENTE = %1 where ACODEMPRESA = '01'").arg(c.codCliente));
        // The configuration is read again after the update, so that the extract is made with this
        // case's COD_CLIENTE and not the previous one.
        data::Config().Recarregar();
        // The exported text goes through the parser straight into the extract, with no hand-made
        // JSON between them, so a key renamed on one side only shows up as a difference in the
        // text.
        const auto dados =
            std::make_shared<const core::JsonValue>(core::JsonValue::Parse(nfe::TNotas::ExportarJson(5)));
        QString texto;
        printing::TExtratoRomaneioVenda(dados).GerarTexto(texto);
        EXPECT_EQ(S(texto), S(Linhas(c.item)));
    }
}

} // namespace
