#include <gtest/gtest.h>

#include <QDir>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <memory>

#include "../data/StationFixture.h"
#include "CupsPeer.h"
#include "ui/CustomRelatorioTextual.h"
#include "ui/ImpressoraRelatorio.h"
#include "ui/ReportPages.h"

namespace {

using namespace ui;

class TRelatorioVazio : public TqrCustomRelatorioTextual
{
protected:
    void GerarLinhas(QStringList&) override {}
};

// The report printer against a private CUPS scheduler with one queue.
class ImpressoraRelatorioTest : public StationFixture
{
protected:
    static void SetUpTestSuite()
    {
        s_ausente = testcups::CupsPeer::FerramentaAusente();
        if (!s_ausente.isEmpty())
            return;
        s_peer = std::make_unique<testcups::CupsPeer>();
        if (!s_peer->Iniciar(&s_erro))
            s_peer.reset();
    }
    static void TearDownTestSuite() { s_peer.reset(); }

    void SetUp() override
    {
        StationFixture::SetUp();
        if (!s_ausente.isEmpty())
            GTEST_SKIP() << "sem " << s_ausente.toStdString();
        ASSERT_TRUE(s_peer) << "cupsd privado não subiu: " << s_erro.toStdString();
    }

    void Estacao(const QString& impressora)
    {
        data::FreeLocalConfig();
        WriteIni("[ImpressoraRelatorios]\r\nNome_Imp_Padrao=" + impressora.toUtf8() + "\r\n");
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
    }

    static inline std::unique_ptr<testcups::CupsPeer> s_peer;
    static inline QString s_ausente;
    static inline QString s_erro;
};

const QString kFila = QString::fromLatin1(testcups::CupsPeer::kFila);

// A queue the spooler has is chosen by name or by the station's setting, no name keeps the
// default printer; either way the page gets the top and bottom margins. A queue it does not
// have is refused with the message and leaves the printer as it was.
TEST_F(ImpressoraRelatorioTest, FilaDoNomeOuDaEstacaoComMargens)
{
    struct Caso
    {
        const char* nome;
        QString estacao;
        QString informada;
        bool recusa;
        QString escolhida; // empty: the default printer, whatever it is
    };
    const Caso casos[] = {
        {"fila informada", QString(), kFila, false, kFila},
        {"fila da estação", kFila, QString(), false, kFila},
        {"sem nenhuma", QString(), QString(), false, QString()},
        {"informada desconhecida", kFila, QStringLiteral("NAO_INSTALADA"), true, QString()},
        {"da estação desconhecida", QStringLiteral("NAO_INSTALADA"), QString(), true, QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Estacao(caso.estacao);
        TReportPages relatorio;
        const QString padrao = relatorio.Printer()->printerName();
        const QMarginsF antes = relatorio.Printer()->pageLayout().margins(QPageLayout::Millimeter);
        if (caso.recusa) {
            try {
                ConfigurarImpressoraRelatorio(relatorio, caso.informada);
                ADD_FAILURE() << "aceitou uma fila que não existe";
            } catch (const EPrinterError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Impressora p/ relatórios não definida ou inválida"));
            }
            EXPECT_EQ(relatorio.Printer()->printerName(), padrao);
            EXPECT_EQ(relatorio.Printer()->pageLayout().margins(QPageLayout::Millimeter), antes);
            continue;
        }
        ConfigurarImpressoraRelatorio(relatorio, caso.informada);
        EXPECT_EQ(relatorio.Printer()->printerName(), caso.escolhida.isEmpty() ? padrao : caso.escolhida);
        const QMarginsF margens = relatorio.Printer()->pageLayout().margins(QPageLayout::Millimeter);
        EXPECT_NEAR(margens.top(), 5, 0.01);
        EXPECT_NEAR(margens.bottom(), 15, 0.01);
    }
}

// A spooler out of reach knows no queue: a named printer is refused.
TEST_F(ImpressoraRelatorioTest, SpoolerForaDoArRecusa)
{
    Estacao(QString());
    QTemporaryDir vazio;
    const QByteArray anterior = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QDir(vazio.path()).filePath(QStringLiteral("nada.sock")).toUtf8());
    cupsSetServer(nullptr);
    TReportPages relatorio;
    EXPECT_THROW(ConfigurarImpressoraRelatorio(relatorio, kFila), EPrinterError);
    qputenv("CUPS_SERVER", anterior);
    cupsSetServer(nullptr);
}

// A report is not made when the station names a printer that is not installed; with the
// station's queue it is, its pages within the margins the choice gives.
TEST_F(ImpressoraRelatorioTest, RelatorioNaoCriadoComImpressoraInvalida)
{
    Estacao(QStringLiteral("NAO_INSTALADA"));
    EXPECT_THROW({ TRelatorioVazio recusado; }, EPrinterError);

    Estacao(kFila);
    TRelatorioVazio relatorio;
    EXPECT_EQ(relatorio.Paginas().Printer()->printerName(), kFila);
    EXPECT_EQ(relatorio.Margens().top(), 5);
    EXPECT_EQ(relatorio.Margens().bottom(), 15);
}

} // namespace
