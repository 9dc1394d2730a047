/*
 * Generates small reports and checks what they paint, page by page, without a printer or a visible
 * preview. Two report classes feed the bases under test: one hands over ready lines of text, the
 * other builds bands of fixed height. After Gerar, the finished pages are either recorded as
 * drawing operations, which give exact positions, fonts and colours, or saved as PDF and read back
 * as text. The first fixture gives its reports a ready company block; the second fills a database
 * and lets the report read the block itself. Preview classes registered by type report back
 * through static fields, which each test sets before use.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../data/DataLayerFixture.h"
#include "../data/StationFixture.h"
#include "GravadorPintura.h"
#include "TextoPdf.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/nfe_xml/FusoDoProcesso.h"
#include "ui/CustomRelatorioTextual.h"
#include "ui/GenHeader.h"
#include "ui/ReportPages.h"

namespace {

using namespace ui;
using testutil::GravarPagina;
using testutil::TDesenhoGravado;

// A ready company block for SetCabecalhoEmpresa, so the reports that use it need no company row in
// a database.
TCabecalhoEmpresa CabecalhoTeste()
{
    TCabecalhoEmpresa c;
    c.nome = QStringLiteral("LOJA DE TESTE");
    c.endereco = QStringLiteral("Rua A, 10, Centro, Campinas, SP");
    c.fone = QStringLiteral("(19) 3333-4444");
    return c;
}

// A textual report of the lines it is given.
class TRelatorioLinhas : public TqrCustomRelatorioTextual
{
public:
    explicit TRelatorioLinhas(QStringList linhas) : m_dadas(std::move(linhas))
    {
        SetTitulo(QStringLiteral("RELATÓRIO DE TESTE"));
    }
    // Goes up by one for each call of GerarLinhas, so a test can compare it with the number of
    // times it called Gerar.
    int execucoes = 0;

protected:
    // Appends to the list it receives and leaves m_dadas whole, so a second Gerar yields the same
    // lines. The list must come in empty on each run: the test that runs a three-line report twice
    // expects 3 lines at the end, not 6.
    void GerarLinhas(QStringList& linhas) override
    {
        ++execucoes;
        linhas += m_dadas;
    }

private:
    QStringList m_dadas;
};

// A header report of numbered items under column headings, with a total at the end.
class TRelatorioItens : public TqrGenHeader
{
public:
    explicit TRelatorioItens(int itens) : m_itens(itens) { SetTitulo(QStringLiteral("ITENS")); }

protected:
    // Zero items is what makes the report empty. MontarBandas would still add the column headings
    // and the total for 0 items, and the test without data expects neither on the page.
    bool Vazio() const override { return m_itens == 0; }
    void MontarBandas(TMontagemPaginas& montagem) override
    {
        const QFont fonte = FonteRelatorioFixa(8);
        // The painting functions hold their own copies of fonte and i, so they don't depend on the
        // locals of MontarBandas whenever a band comes to be painted.
        montagem.DefinirCabecalhoColunas({TBanda{5, [fonte](const TDesenhoBanda& d) {
                                               d.Texto(0, 0, 50, 5, QStringLiteral("COLUNAS"), fonte);
                                           }}});
        for (int i = 1; i <= m_itens; ++i) {
            montagem.Adicionar(TBanda{7, [fonte, i](const TDesenhoBanda& d) {
                                          // Padded to three digits, so item 7 prints "ITEM 007"
                                          // and item 90 prints "ITEM 090". The paging test
                                          // rebuilds the same text to check the order.
                                          d.Texto(0, 0, 50, 7, QStringLiteral("ITEM %1").arg(i, 3, 10, QChar(u'0')),
                                                  fonte);
                                      }});
        }
        montagem.Adicionar(TBanda{5, [fonte](const TDesenhoBanda& d) {
                                      d.Texto(0, 0, 50, 5, QStringLiteral("SOMA"), fonte);
                                  }});
    }

private:
    int m_itens;
};

// Gives each test a local configuration of its own. The INI file is written first, then its path
// is set, and only then is the configuration created, so the settings are in place when it comes
// up.
class RelatorioBaseTest : public StationFixture
{
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        WriteIni("[ImpressoraRelatorios]\r\nNome_Imp_Padrao=\r\n");
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
    }
};

// Each tag styles its whole line and none prints; a heading's type fits in its band.
TEST_F(RelatorioBaseTest, EtiquetasDeLinhaNoDesenho)
{
    const QColor prata(192, 192, 192);
    const QColor branco(Qt::white);
    // One tagged line and how it must come out: the text left once the tags are gone, its weight,
    // its size in points, its colour and the colour behind it.
    struct Caso
    {
        const char* linha;
        QString texto;
        bool negrito;
        double pontos;
        QColor cor;
        QColor fundo;
    };
    // Colour numbers carry red in the low byte: $0000FF and 255 are both red, and 16711680, which
    // is $FF0000, is blue. A hexadecimal number needs the $, so <c=FF> leaves the line black, yet
    // the tag is still removed. Tags in the middle of a line add up and style all of it: "Meio
    // <h>da<b> linha<h1>" comes out as one silver line, bold, at 10 points.
    const Caso casos[] = {
        {"<h><b>TOTAL", QStringLiteral("TOTAL"), true, 8, Qt::black, prata},
        {"<h1>X", QStringLiteral("X"), false, 10, Qt::black, branco},
        {"<c=$0000FF>A<c=255>B", QStringLiteral("AB"), false, 8, QColor(255, 0, 0), branco},
        {"<c=16711680><b>Azul", QStringLiteral("Azul"), true, 8, QColor(0, 0, 255), branco},
        {"Meio <h>da<b> linha<h1>", QStringLiteral("Meio da linha"), true, 10, Qt::black, prata},
        {"<c=FF>Sem cifrão", QStringLiteral("Sem cifrão"), false, 8, Qt::black, branco},
        {"Comum", QStringLiteral("Comum"), false, 8, Qt::black, branco},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.linha);
        TRelatorioLinhas relatorio({QString::fromUtf8(caso.linha)});
        relatorio.SetCabecalhoEmpresa(CabecalhoTeste());
        relatorio.Gerar();
        ASSERT_EQ(relatorio.Paginas().PageCount(), 1);
        const TDesenhoGravado desenho = GravarPagina(relatorio.Paginas().Page(0));
        const auto achados = desenho.Textos(caso.texto);
        // Stops the test here when the text is missing or painted twice, as front() below needs an
        // element. The message lists everything that was painted.
        ASSERT_EQ(achados.size(), 1u) << desenho.Tudo().toStdString();
        const auto& t = achados.front();
        EXPECT_EQ(t.fonte.bold(), caso.negrito);
        // The slack of 0.3 absorbs rounding of the font size and still tells the 8 points of a
        // common line from the 10 of a heading.
        EXPECT_NEAR(t.fonte.pointSizeF(), caso.pontos, 0.3);
        // Either the font asks for fixed pitch, or the font the system really matched to it has
        // it; QFontInfo describes the matched one.
        EXPECT_TRUE(t.fonte.fixedPitch() || QFontInfo(t.fonte).fixedPitch());
        EXPECT_EQ(t.cor, caso.cor);
        EXPECT_FALSE(desenho.Tudo().contains(u'<')) << desenho.Tudo().toStdString();
        // Looks for the background one unit right of the text's start and half the ascent above
        // the baseline. With the base at (100, 50) and an ascent of 8 the point is (101, 46), well
        // inside the line of type.
        const auto* fundo = desenho.FundoEm(t.base - QPointF(-1, t.ascent / 2));
        ASSERT_NE(fundo, nullptr);
        EXPECT_EQ(fundo->cor, caso.fundo);
        // The type stands whole inside its band.
        EXPECT_LE(fundo->area.top(), t.base.y() - t.ascent + 0.01);
        // Y grows downwards, so the band's bottom must lie at or below the baseline plus the
        // descent. The 0.01 only forgives floating-point error.
        EXPECT_GE(fundo->area.bottom(), t.base.y() + t.descent - 0.01);
    }

    // All of them on one page, for a look.
    QStringList todas;
    for (const Caso& caso : casos)
        todas << QString::fromUtf8(caso.linha);
    TRelatorioLinhas relatorio(todas);
    relatorio.SetCabecalhoEmpresa(CabecalhoTeste());
    relatorio.Gerar();
    // This helper counts pages from 1, while Page() counts from 0. Its own assertions end only the
    // helper, not the test that calls it.
    testutil::RetratarPagina(relatorio.Paginas(), 1,
                             QCoreApplication::applicationDirPath() + QStringLiteral("/renders"),
                             QStringLiteral("relatorio_textual_etiquetas"));
}

// Prints the report to a PDF at the moment a preview would open, and shows no window. The fields
// are static because the class is registered by type and the test never holds the object. They
// outlive a test, so arquivo and aberturas must be set before each use.
class TPreviewImprime : public TQRPreviewInterface
{
public:
    static inline QString arquivo;
    static inline int aberturas = 0;
    // Both ways of opening go through ShowModal, so aberturas counts either one.
    QWidget* Show(TReportPages* relatorio) override { return ShowModal(relatorio); }
    QWidget* ShowModal(TReportPages* relatorio) override
    {
        ++aberturas;
        QPrinter impressora;
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(arquivo);
        relatorio->Print(impressora);
        return nullptr;
    }
};

// The lines are made once per run: previewed and printed, then run again, each line
// prints once, and the end band closes the list.
TEST_F(RelatorioBaseTest, TextualPrevisualizadoEImpressoListaCadaLinhaUmaVez)
{
    // The folder is deleted when pasta goes out of scope, so it has to live until the PDF has been
    // read back below.
    QTemporaryDir pasta;
    TPreviewImprime::arquivo = pasta.filePath(QStringLiteral("impresso.pdf"));
    TPreviewImprime::aberturas = 0;
    RegisterPreviewInterface<TPreviewImprime>();

    TRelatorioLinhas relatorio({QStringLiteral("PRIMEIRA"), QStringLiteral("<h>SEGUNDA"), QStringLiteral("TERCEIRA")});
    relatorio.SetCabecalhoEmpresa(CabecalhoTeste());
    relatorio.Gerar();
    relatorio.Paginas().PreviewModal();
    // Takes the printing preview out before the second run, so it is not left registered for the
    // tests that follow.
    RegisterPreviewInterface(nullptr);
    relatorio.Gerar();
    EXPECT_EQ(TPreviewImprime::aberturas, 1);
    // Two calls of Gerar give two executions: opening the preview and printing from it did not ask
    // for the lines again.
    EXPECT_EQ(relatorio.execucoes, 2);
    EXPECT_EQ(relatorio.Linhas().size(), 3);

    // The first text comes from the first run, printed through the preview; the second comes from
    // the pages of the second run, saved directly.
    const QString textos[] = {testutil::TextoDoPdf(TPreviewImprime::arquivo),
                              testutil::TextoDoRelatorio(relatorio.Paginas())};
    for (const QString& texto : textos) {
        ASSERT_FALSE(texto.isEmpty());
        // Exactly one occurrence catches both a lost line and one left over from an earlier run.
        // SEGUNDA is searched for without its tag, as it prints.
        for (const char* linha : {"PRIMEIRA", "SEGUNDA", "TERCEIRA", "******* FIM *******", "RELATÓRIO DE TESTE"})
            EXPECT_EQ(texto.count(QString::fromUtf8(linha)), 1) << linha << "\n" << texto.toStdString();
        EXPECT_LT(texto.indexOf(QStringLiteral("TERCEIRA")), texto.indexOf(QStringLiteral("FIM")));
    }
}

// The bands fill page after page: the page header and the column headings on every page,
// the footer with the program and the page number, no band over the footer, every item
// once and in order, the total on the last page.
TEST_F(RelatorioBaseTest, PaginasRepetemCabecalhosENumeram)
{
    // Enough items for three pages whatever the headers take up. Nothing may go below 273.3 mm, so
    // at most 39 items of 7 mm fit on a page, and two pages hold no more than 78 of the 90.
    TRelatorioItens relatorio(90);
    relatorio.SetCabecalhoEmpresa(CabecalhoTeste());
    relatorio.Gerar();
    const int paginas = relatorio.Paginas().PageCount();
    ASSERT_GE(paginas, 3);
    // The number the next item must have. It runs on across the pages, so an item lost, repeated
    // or out of order at a page break shows up.
    int proximo = 1;
    for (int p = 0; p < paginas; ++p) {
        SCOPED_TRACE(p + 1);
        const auto& pagina = relatorio.Paginas().Page(p);
        EXPECT_EQ(pagina.SizeMm(), QSizeF(210, 297));
        const TDesenhoGravado d = GravarPagina(pagina);
        const double mm = testutil::UnidadesPorMm(pagina);
        ASSERT_EQ(d.Textos(QStringLiteral("ITENS")).size(), 1u);
        ASSERT_EQ(d.Textos(QStringLiteral("COLUNAS")).size(), 1u);
        ASSERT_EQ(d.Textos(QStringLiteral("Página: %1").arg(p + 1)).size(), 1u) << d.Tudo().toStdString();
        ASSERT_EQ(d.Textos(QStringLiteral("Vendalux ") + relatorio.Versao()).size(), 1u);
        // The footer's upper edge, 273.3 mm down the page, turned into the units of the recorded
        // drawing.
        const double topoRodape = (297 - 15 - 8.7) * mm;
        const double colunas = d.Textos(QStringLiteral("COLUNAS")).front().base.y();
        EXPECT_LT(d.Textos(QStringLiteral("ITENS")).front().base.y(), colunas);
        for (const auto& t : d.textos) {
            // The space at the end of the prefix keeps only the numbered items and skips the
            // title, the headings, the footer and the total.
            if (!t.texto.startsWith(QStringLiteral("ITEM ")))
                continue;
            EXPECT_EQ(t.texto, QStringLiteral("ITEM %1").arg(proximo, 3, 10, QChar(u'0')));
            ++proximo;
            EXPECT_GT(t.base.y(), colunas);
            EXPECT_LT(t.base.y() + t.descent, topoRodape);
        }
        EXPECT_EQ(d.Textos(QStringLiteral("SOMA")).size(), p + 1 == paginas ? 1u : 0u);
    }
    // One past the last item: it started at 1 and was raised once for each of the 90.
    EXPECT_EQ(proximo, 91);
}

// Blank space that no longer fits ends the page; a band with something to paint opens the next.
TEST_F(RelatorioBaseTest, EspacoQueNaoCabeNaoAbrePagina)
{
    // The A4 page is 297 mm high and the margins take 10 at the top and 10 at the bottom, which
    // leaves 277. The first band uses 270, so the last one, of 10 mm, does not fit in the
    // remaining 7. What differs between the cases is whether that band has a painting function.
    // One with an empty body still counts as something to paint, and so opens page 2.
    const struct
    {
        const char* nome;
        bool pintada;
        int paginas;
    } casos[] = {{"espaço", false, 1}, {"banda", true, 2}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ui::TReportPages paginas;
        {
            // Lives in a block of its own, so the pages are counted only after the assembly has
            // been concluded and destroyed.
            ui::TMontagemPaginas montagem(paginas, ui::kPaginaA4, QMarginsF(5, 10, 10, 10), {}, {});
            montagem.Adicionar(ui::TBanda{270, [](const ui::TDesenhoBanda&) {}});
            ui::TBanda ultima{10, {}};
            if (caso.pintada)
                ultima.pintar = [](const ui::TDesenhoBanda&) {};
            montagem.Adicionar(ultima);
            montagem.Concluir(false);
        }
        EXPECT_EQ(paginas.PageCount(), caso.paginas);
    }
}

// A report without data prints nothing, unless it prints also when empty: then one page
// with its header and footer.
TEST_F(RelatorioBaseTest, SemDadosNadaOuSoCabecalhoERodape)
{
    for (const bool imprimirSeVazio : {false, true}) {
        SCOPED_TRACE(imprimirSeVazio);
        TRelatorioItens relatorio(0);
        relatorio.SetCabecalhoEmpresa(CabecalhoTeste());
        relatorio.SetImprimirSeVazio(imprimirSeVazio);
        relatorio.Gerar();
        // A run without pages must still end as finished, in both cases.
        EXPECT_TRUE(relatorio.Paginas().Finished());
        ASSERT_EQ(relatorio.Paginas().PageCount(), imprimirSeVazio ? 1 : 0);
        // With no pages there is no Page(0) to record.
        if (!imprimirSeVazio)
            continue;
        const TDesenhoGravado d = GravarPagina(relatorio.Paginas().Page(0));
        EXPECT_EQ(d.Textos(QStringLiteral("ITENS")).size(), 1u);
        EXPECT_EQ(d.Textos(QStringLiteral("Página: 1")).size(), 1u);
        // The column headings stay out along with the total, although MontarBandas sets them up
        // even for 0 items: an empty report shows nothing from its bands.
        EXPECT_TRUE(d.Textos(QStringLiteral("COLUNAS")).empty());
        EXPECT_TRUE(d.Textos(QStringLiteral("SOMA")).empty());
    }
}

// A report whose data fails to open warns with the error's message and goes on without
// data: nothing printed.
TEST_F(RelatorioBaseTest, FalhaAoAbrirDadosAvisaESegueSemDados)
{
    // Built with 0 items, so once opening has failed the report counts as empty. The exception
    // must be caught inside Gerar, or it would end the test.
    class TRelatorioFalho : public TRelatorioItens
    {
    public:
        TRelatorioFalho() : TRelatorioItens(0) {}

    protected:
        void AbrirDados() override { throw core::EOperationError(QStringLiteral("Tabela indisponível")); }
    };
    TRelatorioFalho relatorio;
    relatorio.SetCabecalhoEmpresa(CabecalhoTeste());
    relatorio.Gerar();
    EXPECT_EQ(relatorio.Paginas().PageCount(), 0);
    const auto mensagens = testutil::MensagensTeste().Mensagens();
    // Exactly one warning for the failed opening. The assertion also protects the calls to front()
    // below.
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens.front().tipo, core::TTipoMensagem::Aviso);
    EXPECT_EQ(mensagens.front().texto, QStringLiteral("Tabela indisponível"));
    EXPECT_EQ(mensagens.front().titulo, QStringLiteral("Aviso"));
}

// The header's date is the machine's local time of the run, whatever the zone.
TEST_F(RelatorioBaseTest, DataHoraDoCabecalhoNaHoraLocal)
{
    // In São Paulo the local clock is hours away from UTC, so a header printed in UTC would fall
    // outside the window checked below. The UTC pass covers the case where the two agree.
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        SCOPED_TRACE(fuso);
        // Made before any clock is read, so the two readings, the report and the parsing of its
        // text all use the same zone.
        const testutil::TFusoDoProcesso zona(fuso);
        const QString formato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
        TRelatorioLinhas relatorio({QStringLiteral("X")});
        relatorio.SetCabecalhoEmpresa(CabecalhoTeste());
        const QDateTime antes = QDateTime::currentDateTime();
        relatorio.Gerar();
        const QDateTime depois = QDateTime::currentDateTime();
        const QString texto = testutil::TextoDoRelatorio(relatorio.Paginas());
        const QRegularExpression dataHora(QStringLiteral("Data/Hora: (\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)"));
        const auto m = dataHora.match(texto);
        ASSERT_TRUE(m.hasMatch()) << texto.toStdString();
        // Parsed as local time, like the two readings around the run. The printed value has no
        // milliseconds, so the lower limit loses its own: a run begun at 10:00:05.700 may rightly
        // print 10:00:05.
        const QDateTime impressa = QDateTime::fromString(m.captured(1), formato);
        // Printed to the second.
        EXPECT_GE(impressa, antes.addMSecs(-antes.time().msec())) << m.captured(1).toStdString();
        EXPECT_LE(impressa, depois) << m.captured(1).toStdString();
    }
}

// ---- the company block, read from the database -------------------------------------------------

// Sees whether the report's transaction is still open while the preview shows.
class TPreviewTransacao : public TQRPreviewInterface
{
public:
    // Not owned. ShowModal uses it without a check, so it must point to a living report before the
    // preview opens.
    static inline const TqrGenHeader* relatorio = nullptr;
    // One entry per opening, so comparing the whole list checks the number of openings and the
    // state seen in each.
    static inline std::vector<bool> ativaAoMostrar;
    static inline std::vector<int> paginas;
    QWidget* Show(TReportPages* r) override { return ShowModal(r); }
    QWidget* ShowModal(TReportPages* r) override
    {
        ativaAoMostrar.push_back(relatorio->TransacaoAtiva());
        paginas.push_back(r->PageCount());
        return nullptr;
    }
};

// A plain 40 by 36 picture encoded as PNG, to be stored as the company's logo. The buffer writes
// straight into the array that is returned.
QByteArray Png()
{
    QImage imagem(40, 36, QImage::Format_ARGB32);
    imagem.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return bytes;
}

// Runs the reports against a database with one company and one row of parameters. The rows are
// committed before the company and configuration objects are created, and TearDown frees those
// objects in reverse order before the data layer beneath them goes down.
class CabecalhoEmpresaTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        AddSettings("[ImpressoraRelatorios]\r\nNome_Imp_Padrao=\r\n");
        StartGlobal();
        // The district of two spaces and the null state are there on purpose: the first case of
        // the test checks how the address comes out without them.
        ExecCommittedAll({
            QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, ANOMEFANTASIA, ACGC, AENDERECO, NNUMERO, ABAIRRO, "
                           "ACIDADE, AUF, AFONE, AEMAIL) values ('01', 'COMERCIO DE TESTE LTDA', 'LOJA TESTE', "
                           "'12345678000195', 'Rua A', 123, '  ', 'Campinas', null, '(19) 3333-4444', "
                           "'loja@teste.com.br')"),
            QStringLiteral("insert into TABPARAM (ACODEMPRESA) values ('01')"),
        });
        data::CreateEmpresas();
        data::CreateConfig();
    }
    void TearDown() override
    {
        data::FreeConfig();
        data::FreeEmpresas();
        DataLayerFixture::TearDown();
    }

    // Writes the three switches as 'T' or 'F' and reloads the configuration, so the next report
    // sees the new values and not those loaded before. The update has no condition, as the table
    // holds a single row here.
    void Parametros(bool razao, bool cnpj, bool email)
    {
        auto f = [](bool v) { return v ? QStringLiteral("'T'") : QStringLiteral("'F'"); };
        ExecCommitted(QStringLiteral("update TABPARAM set IMPRIMIR_RAZ_SCL_NOS_RELATORIOS = %1, "
                                     "IMPRIMIR_CNPJ_NOS_RELATORIOS = %2, IMPRIMIR_EMAIL_NOS_RELATORIOS = %3")
                          .arg(f(razao), f(cnpj), f(email)));
        data::Config().Recarregar();
    }

    // Stores the logo and also completes the address with another street, a district and a state.
    // It works on a connection of its own and commits, so the report can see the change. Nothing
    // undoes it within a test, so cases that need the first address must come earlier.
    void Logotipo()
    {
        auto conexao = OpenOther();
        auto sessao = conexao->NewSession();
        sessao->StartTransaction();
        auto consulta = sessao->NewConsulta();
        consulta->GetSQL().SetText(QStringLiteral(
            "update CADEMP set GLOGOTIPO = :logo, ABAIRRO = 'Centro', AUF = 'SP', AENDERECO = 'Rua B', NNUMERO = 45"));
        consulta->ParamByName(QStringLiteral("logo")).SetValue(core::Variant::bytes(Png()));
        consulta->Execute();
        // The query is released before the commit of the transaction it ran in.
        consulta.reset();
        sessao->Commit();
    }
};

// The block follows the company parameters and the address rules; without a logo the texts
// start at the logo's place. The reads run on the report's read-only transaction, ended by
// the commit.
TEST_P(CabecalhoEmpresaTest, BlocoPelosParametrosEEndereco)
{
    struct Caso
    {
        const char* nome;
        bool razao, cnpj, email, logo;
        QString linhaNome, endereco, linhaEmail;
    };
    // In the first case the tax number 12345678000195 prints as 12.345.678/0001-95. The blank
    // district vanishes together with its comma, while the null state still leaves a comma and a
    // space after the city. The second case must stay last, because Logotipo changes the row.
    const Caso casos[] = {
        {"razão social, CNPJ e e-mail, sem logotipo, sem bairro e UF", true, true, true, false,
         QStringLiteral("COMERCIO DE TESTE LTDA - 12.345.678/0001-95"), QStringLiteral("Rua A, 123, Campinas, "),
         QStringLiteral("loja@teste.com.br")},
        {"nome fantasia, com logotipo e endereço completo", false, false, false, true, QStringLiteral("LOJA TESTE"),
         QStringLiteral("Rua B, 45, Centro, Campinas, SP"), QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Parametros(caso.razao, caso.cnpj, caso.email);
        if (caso.logo)
            Logotipo();
        // No SetCabecalhoEmpresa here: this is what makes Gerar read the block from the database.
        TRelatorioLinhas relatorio({QStringLiteral("CORPO")});
        relatorio.Gerar();
        // Gerar leaves the transaction open; only ConcluirTransacao, at the end of the pass,
        // closes it.
        EXPECT_TRUE(relatorio.TransacaoAtiva());
        const TCabecalhoEmpresa& c = relatorio.CabecalhoEmpresa();
        EXPECT_EQ(c.nome, caso.linhaNome);
        EXPECT_EQ(c.endereco, caso.endereco);
        EXPECT_EQ(c.email, caso.linhaEmail);
        EXPECT_EQ(c.logo.isNull(), !caso.logo);

        const auto& pagina = relatorio.Paginas().Page(0);
        const double mm = testutil::UnidadesPorMm(pagina);
        const TDesenhoGravado d = GravarPagina(pagina);
        const double esquerda = relatorio.Margens().left() * mm;
        // Without a logo the texts move left to where the logo would begin. Both offsets are in
        // millimetres from the left margin.
        const double xTexto = esquerda + (caso.logo ? TqrGenHeader::kXTexto : TqrGenHeader::kXLogo) * mm;
        for (const QString& texto : {caso.linhaNome, caso.endereco, QStringLiteral("Fone:")}) {
            const auto achados = d.Textos(texto);
            ASSERT_EQ(achados.size(), 1u) << texto.toStdString() << "\n" << d.Tudo().toStdString();
            EXPECT_NEAR(achados.front().base.x(), xTexto, 0.5 * mm) << texto.toStdString();
        }
        EXPECT_EQ(d.Textos(QStringLiteral("loja@teste.com.br")).size(), caso.email ? 1u : 0u);
        EXPECT_EQ(d.imagens.size(), caso.logo ? 1u : 0u);
        if (caso.logo) {
            EXPECT_NEAR(d.imagens.front().left(), esquerda + TqrGenHeader::kXLogo * mm, 0.5);
        }

        relatorio.ConcluirTransacao();
        EXPECT_FALSE(relatorio.TransacaoAtiva());
    }

    // A launch keeps the transaction open while the preview shows and commits it after.
    TRelatorioLinhas relatorio({QStringLiteral("CORPO")});
    TPreviewTransacao::relatorio = &relatorio;
    TPreviewTransacao::ativaAoMostrar.clear();
    TPreviewTransacao::paginas.clear();
    RegisterPreviewInterface<TPreviewTransacao>();
    relatorio.Mostrar();
    RegisterPreviewInterface(nullptr);
    // A list with a single true means the preview opened once and found the transaction still
    // open. The check after it shows that Mostrar has closed the transaction by the time it
    // returns.
    EXPECT_EQ(TPreviewTransacao::ativaAoMostrar, std::vector<bool>{true});
    EXPECT_EQ(TPreviewTransacao::paginas, std::vector<int>{1});
    EXPECT_FALSE(relatorio.TransacaoAtiva());
}

// A TEST_P body runs only for the parameters its fixture is instantiated with, so the test above
// depends on this line.
PDV_DB_BACKENDS(CabecalhoEmpresaTest);

} // namespace
