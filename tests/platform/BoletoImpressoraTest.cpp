/*
 * Tests the output of bank payment slips as PDF, HTML and print jobs, mostly by reading the result
 * back with outside programs instead of trusting the generator. The fixture fills one valid slip
 * in m_boleto, and Impressora builds a printer over it that writes into a temporary folder. PDF
 * pages are rasterised and their bars decoded, text is extracted, and the HTML's embedded image is
 * decoded in the same way. Checks that need a program which is not installed are skipped. The
 * remaining tests cover refusals, where a bad layout, slip, folder or queue must raise the right
 * exception.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "CupsPeer.h"
#include "core/Exceptions.h"
#include "platform/Boleto.h"
#include "platform/BoletoImpressora.h"
#include "platform/Febraban.h"

using platform::TBancoBoleto;
using platform::TBoleto;
using platform::TBoletoImpressora;
using platform::TTituloBoleto;

namespace {

// The build must define this macro as a string literal holding the path of the layout file.
const QString kLayout = QStringLiteral(PDV_LAYOUT_BOLETO);
const QString kSoftwareHouse = QStringLiteral("Sistema de teste - Software House Exemplo Ltda");

// A codigo of -1 stands for a program that did not start, did not finish in time or crashed.
struct Saida
{
    int codigo = -1;
    QByteArray texto;
};

// Runs a program to its end and collects its standard output. If it cannot start or takes more
// than 60 seconds, the result keeps its defaults: codigo -1 and no text.
Saida Rodar(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    Saida saida;
    if (!processo.waitForFinished(60000))
        return saida;
    // The exit code has no meaning after a crash, so that case is turned into -1 as well.
    saida.codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    saida.texto = processo.readAllStandardOutput();
    return saida;
}

// Gives the first of the three programs that is not on the path, for use in the skip message; an
// empty result means that all three were found.
QString FerramentaAusente()
{
    for (const char* programa : {"pdftoppm", "pdftotext", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(programa)).isEmpty())
            return QString::fromLatin1(programa);
    return QString();
}

// What a decoder reads from one image: the interleaved 2 of 5 symbols only.
QStringList Decodificar(const QString& imagem)
{
    // The order of the options matters: every symbology is switched off first, then interleaved 2
    // of 5 is switched on. The raw option drops the type prefix, leaving bare digits to compare.
    const Saida saida = Rodar(QStringLiteral("zbarimg"),
                              {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                               QStringLiteral("-Si25.enable"), imagem});
    // The decoder prints one symbol per line, so the list's size is the number of symbols found,
    // and no output gives an empty list.
    return QString::fromLatin1(saida.texto).split(u'\n', Qt::SkipEmptyParts);
}

// Each page of the PDF rasterised at 300 dpi, decoded.
std::vector<QStringList> CodigosDasPaginas(const QString& pdf, const QString& pasta)
{
    // The rasteriser adds the page number and the extension to this prefix, which is what the
    // pattern below looks for.
    const QString prefixo = QDir(pasta).filePath(QStringLiteral("pagina"));
    // Not fatal: if the conversion fails, the returned vector is short and the caller's page count
    // check stops the test.
    EXPECT_EQ(Rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, prefixo}).codigo, 0);
    std::vector<QStringList> paginas;
    // Page numbers in the file names are padded to equal width, so sorting by name gives page
    // order, and index i matches slip i.
    QStringList arquivos = QDir(pasta).entryList({QStringLiteral("pagina*.png")}, QDir::Files, QDir::Name);
    for (const QString& arquivo : arquivos)
        paginas.push_back(Decodificar(QDir(pasta).filePath(arquivo)));
    return paginas;
}

// The final dash sends the text to standard output, and the layout option keeps pieces printed on
// the same line together, so whole phrases can be searched for.
QString TextoDoPdf(const QString& pdf)
{
    return QString::fromUtf8(Rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).texto);
}

// Takes its argument by value because remove changes the string in place.
QString Digitos(QString texto)
{
    return texto.remove(QRegularExpression(QStringLiteral("[^0-9]")));
}

// Holds the issuer and one valid slip. Tests may add slips or clear them before asking for a
// printer.
class BoletoImpressoraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_boleto.banco = TBancoBoleto::BancoDoBrasil;
        m_boleto.cedente.nome = QStringLiteral("Loja Exemplo Comércio Ltda");
        m_boleto.cedente.cnpjCpf = QStringLiteral("12.345.678/0001-95");
        m_boleto.cedente.agencia = QStringLiteral("1234");
        m_boleto.cedente.agenciaDigito = QStringLiteral("5");
        m_boleto.cedente.conta = QStringLiteral("5678");
        m_boleto.cedente.contaDigito = QStringLiteral("9");
        m_boleto.cedente.convenio = QStringLiteral("1234567");
        // Slip 42 is titulos[0] in the tests; those that call Titulo again get a second slip after
        // it.
        Titulo(QStringLiteral("42"), 1030.00, QStringLiteral("Maria da Silva Pagadora"));
    }

    // Adds a slip to m_boleto and returns it for further changes. Just the number, value and payer
    // vary, so two slips built here share the rest of their data.
    TTituloBoleto& Titulo(const QString& nossoNumero, double valor, const QString& pagador)
    {
        TTituloBoleto& t = m_boleto.CriarTitulo();
        // Due, document, processing and protest dates all differ, so the text test can tell
        // whether a field printed the wrong one.
        t.vencimento = QDate(2026, 12, 20);
        t.dataDocumento = QDate(2026, 11, 20);
        t.dataProcessamento = QDateTime(QDate(2026, 11, 21), QTime(10, 0));
        t.numeroDocumento = QStringLiteral("000123/1");
        t.especieDoc = QStringLiteral("DM");
        t.carteira = QStringLiteral("17");
        t.nossoNumero = nossoNumero;
        t.valorDocumento = valor;
        t.localPagamento = QStringLiteral("Pagável em qualquer banco até o vencimento");
        // These two feed the expected instructions: 1.0 becomes "R$ 1,00 por dia" and 2.0 becomes
        // "2,00%".
        t.valorMoraJuros = 1.0;
        t.percentualMulta = 2.0;
        t.dataProtesto = QDate(2026, 12, 30);
        t.diasProtesto = 10;
        // A blank entry and one with a trailing space sit among the messages; the text test looks
        // for the two that have content.
        t.mensagem = QStringList{QStringLiteral("Não receber após 30 dias"), QStringLiteral("  "), QStringLiteral("Ref. NF No.: 4711 ")};
        t.sacado.nome = pagador;
        t.sacado.cnpjCpf = QStringLiteral("123.456.789-09");
        t.sacado.pessoa = platform::TTipoPessoaBoleto::Fisica;
        t.sacado.logradouro = QStringLiteral("Rua das Flores");
        t.sacado.numero = QStringLiteral("100");
        t.sacado.bairro = QStringLiteral("Centro");
        t.sacado.cidade = QStringLiteral("Curitiba");
        t.sacado.uf = QStringLiteral("PR");
        t.sacado.cep = QStringLiteral("80000-000");
        return t;
    }

    // Each call gives a new printer with no file name, logo folder or print queue set here, so a
    // test sets just what it is about.
    std::unique_ptr<TBoletoImpressora> Impressora()
    {
        auto impressora = std::make_unique<TBoletoImpressora>(m_boleto);
        impressora->arquivoLayout = kLayout;
        impressora->softwareHouse = kSoftwareHouse;
        // Output goes to the fixture's temporary folder, which is deleted together with the
        // fixture.
        impressora->pastaSaida = m_dir.path();
        return impressora;
    }

    QTemporaryDir m_dir;
    TBoleto m_boleto;
};

// The heart of the slip: what a bank's reader decodes from the printed bars is the barcode
// of the digitable line printed above it, on every page.
TEST_F(BoletoImpressoraTest, CodigoDeBarrasLidoDoPdfConfereComALinhaDigitavel)
{
    const QString ausente = FerramentaAusente();
    if (!ausente.isEmpty())
        GTEST_SKIP() << "sem " << ausente.toStdString();
    // A second slip with another number and value, so that the PDF has two pages whose codes must
    // differ.
    Titulo(QStringLiteral("43"), 7.5, QStringLiteral("João Segundo Pagador"));

    const QString pdf = Impressora()->GerarPDF();
    const QString linha = m_boleto.LinhaDigitavel(m_boleto.titulos[0]);
    // The default file name is built from the digits of the first slip's line, even when the PDF
    // holds more slips.
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("boleto-") + Digitos(linha) + QStringLiteral(".pdf"));
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), QDir(m_dir.path()).absolutePath());

    // A folder of its own, so that the page pattern finds nothing but this run's images.
    QTemporaryDir imagens;
    const std::vector<QStringList> paginas = CodigosDasPaginas(pdf, imagens.path());
    // Fatal, because the loop uses the page index on the slips and the last check reads
    // paginas[1].
    ASSERT_EQ(paginas.size(), 2u);
    for (size_t i = 0; i < paginas.size(); ++i) {
        SCOPED_TRACE(i);
        const QString linhaImpressa = m_boleto.LinhaDigitavel(m_boleto.titulos[i]);
        ASSERT_EQ(paginas[i].size(), 1) << paginas[i].join(u',').toStdString();
        EXPECT_EQ(paginas[i].front(), m_boleto.CodigoBarras(m_boleto.titulos[i]));
        // The decoded digits are compared by two routes: the code computed from the slip, and the
        // code rebuilt from the printed line. Agreement shows that line and bars carry the same
        // data.
        EXPECT_EQ(paginas[i].front(), platform::Febraban::CodigoBarrasDaLinha(linhaImpressa));
    }
    // Guards against the same bars being drawn on both pages.
    EXPECT_NE(paginas[0].front(), paginas[1].front());
}

TEST_F(BoletoImpressoraTest, TextoDoPdfTrazOsCamposDoBoleto)
{
    // This test needs just the text extractor, so it can run where the barcode tools are missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "sem pdftotext";
    const QString texto = TextoDoPdf(Impressora()->GerarPDF());
    const TTituloBoleto& t = m_boleto.titulos[0];
    // Values are expected in Brazilian form: 1030.00 as "1.030,00" and 2026-12-20 as "20/12/2026".
    // The address and tax number pieces must come out joined into single phrases, such as street,
    // number and district.
    for (const QString& esperado :
         {m_boleto.LinhaDigitavel(t), QStringLiteral("1.030,00"), QStringLiteral("Maria da Silva Pagadora"),
          QStringLiteral("CPF: 123.456.789-09"), QStringLiteral("Rua das Flores, 100 - Centro"),
          QStringLiteral("CEP 80000-000 - Curitiba/PR"), kSoftwareHouse, QStringLiteral("20/12/2026"),
          QStringLiteral("20/11/2026"), QStringLiteral("21/11/2026"), QStringLiteral("001-9"),
          m_boleto.NossoNumeroImpresso(t), m_boleto.AgenciaCodigoCedente(),
          QStringLiteral("Loja Exemplo Comércio Ltda - CNPJ: 12.345.678/0001-95"),
          QStringLiteral("Após o vencimento cobrar juros de R$ 1,00 por dia"),
          QStringLiteral("Após o vencimento cobrar multa de 2,00%"), QStringLiteral("Protestar em 30/12/2026"),
          QStringLiteral("Não receber após 30 dias"), QStringLiteral("Ref. NF No.: 4711"),
          QStringLiteral("Pagável em qualquer banco até o vencimento"), QStringLiteral("Ficha de Compensação"),
          QStringLiteral("Recibo do Pagador")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString();
}

TEST_F(BoletoImpressoraTest, LogoDoBancoQuandoAPastaTemOArquivo)
{
    QImage logo(120, 30, QImage::Format_RGB32);
    logo.fill(Qt::darkYellow);
    // The logo file is named after the bank's code, 001, the same digits that print as "001-9".
    ASSERT_TRUE(logo.save(QDir(m_dir.path()).filePath(QStringLiteral("001.bmp")), "BMP"));
    auto impressora = Impressora();
    const QByteArray semLogo = impressora->PDF();
    // The same printer is used again, so the folder must be looked up at each output and not just
    // at construction.
    impressora->pastaLogos = m_dir.path();
    const QByteArray comLogo = impressora->PDF();
    // Without a logo the PDF holds no image object at all, so the bars are not stored as an image,
    // and an image found in the other PDF must be the logo.
    EXPECT_FALSE(semLogo.contains("/Subtype /Image"));
    EXPECT_TRUE(comLogo.contains("/Subtype /Image"));
    // A folder without the bank's file prints without a logo, as does no folder.
    impressora->pastaLogos = QDir(m_dir.path()).filePath(QStringLiteral("nada"));
    EXPECT_FALSE(impressora->PDF().contains("/Subtype /Image"));
}

TEST_F(BoletoImpressoraTest, HtmlComImagensEmLinhaEOrigemDoChamador)
{
    auto impressora = Impressora();
    const QString caminho = impressora->GerarHTML();
    EXPECT_EQ(caminho, QDir(m_dir.path()).filePath(QStringLiteral("boleto.html")));
    QFile arquivo(caminho);
    // Fatal, since the checks below work on the contents of this file.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(arquivo.readAll());
    const TTituloBoleto& t = m_boleto.titulos[0];
    for (const QString& esperado : {m_boleto.LinhaDigitavel(t), QStringLiteral("1.030,00"),
                                    QStringLiteral("Maria da Silva Pagadora"), kSoftwareHouse,
                                    QStringLiteral("Após o vencimento cobrar juros de R$ 1,00 por dia")})
        EXPECT_TRUE(html.contains(esperado)) << esperado.toStdString();

    // The barcode image inside the page decodes to the slip's barcode.
    const QRegularExpressionMatch imagem =
        QRegularExpression(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\" alt=\"(\\d{44})\"")).match(html);
    // The pattern captures the base64 data and the 44 digits of the alternative text; both are
    // used below, so a missing match has to stop the test.
    ASSERT_TRUE(imagem.hasMatch());
    // The alternative text is checked on its own, which needs no decoder program.
    EXPECT_EQ(imagem.captured(2), m_boleto.CodigoBarras(t));
    const QString png = QDir(m_dir.path()).filePath(QStringLiteral("codigo.png"));
    QFile arquivoPng(png);
    ASSERT_TRUE(arquivoPng.open(QIODevice::WriteOnly));
    arquivoPng.write(QByteArray::fromBase64(imagem.captured(1).toLatin1()));
    // Closed before the decoder runs, so that the buffered bytes are on disk when the other
    // process reads them.
    arquivoPng.close();
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "sem zbarimg";
    EXPECT_EQ(Decodificar(png), QStringList{m_boleto.CodigoBarras(t)});

    // An e-mail names its own parts: every image goes through the callback, none inline.
    QImage logo(60, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(QDir(m_dir.path()).filePath(QStringLiteral("001.bmp")), "BMP"));
    impressora->pastaLogos = m_dir.path();
    QStringList nomes;
    // The callback gets the image bytes and a suggested name, and whatever it returns becomes the
    // src of the image: "codigo-barras-1.png" turns into "cid:codigo-barras-1.png".
    const QString comCid = impressora->HTML([&](const QByteArray& bytes, const QString& nome) {
        // The logo was saved as BMP but has to arrive here with the PNG signature, so it is
        // converted on the way.
        EXPECT_TRUE(bytes.startsWith("\x89PNG"));
        nomes << nome;
        return QStringLiteral("cid:") + nome;
    });
    // Compares order as well as content: the logo comes first, then the barcode, and each is
    // handed over once.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("logo-001.png"), QStringLiteral("codigo-barras-1.png")}));
    EXPECT_FALSE(comCid.contains(QStringLiteral("data:")));
    EXPECT_TRUE(comCid.contains(QStringLiteral("src=\"cid:codigo-barras-1.png\"")));
    EXPECT_TRUE(comCid.contains(QStringLiteral("src=\"cid:logo-001.png\"")));
}

TEST_F(BoletoImpressoraTest, NomeDoArquivoEPastaDeSaida)
{
    auto impressora = Impressora();
    // A given name is used as it stands, in place of the one derived from the digitable line.
    impressora->nomeArquivo = QStringLiteral("meu.pdf");
    EXPECT_EQ(impressora->GerarPDF(), QDir(m_dir.path()).filePath(QStringLiteral("meu.pdf")));
    EXPECT_TRUE(QFile(QDir(m_dir.path()).filePath(QStringLiteral("meu.pdf"))).open(QIODevice::ReadOnly));

    impressora->nomeArquivo.clear();
    // The missing folder is not created; both outputs must report a file error.
    impressora->pastaSaida = QDir(m_dir.path()).filePath(QStringLiteral("nao/existe"));
    EXPECT_THROW(impressora->GerarPDF(), core::EFileError);
    EXPECT_THROW(impressora->GerarHTML(), core::EFileError);
}

// A broken layout stops every output before anything is written.
TEST_F(BoletoImpressoraTest, LayoutAusenteOuInvalidoRecusa)
{
    // The valid layout is the base for most of the broken ones, so each of those differs from it
    // in one place.
    QFile original(kLayout);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << kLayout.toStdString();
    const QString valido = QString::fromUtf8(original.readAll());
    // Each row holds a name, the layout text and a piece that the error must mention, for instance
    // the misspelt "cartera". The replacements depend on the exact text of the real layout: if an
    // attribute there is renamed, replace finds nothing, the layout stays valid and the row fails
    // as accepted.
    const struct
    {
        // Serves as trace label and file name.
        const char* nome;
        QString conteudo; // null: the file does not exist
        const char* trecho;
    } casos[] = {
        {"ausente", QString(), "não encontrado"},
        {"vazio", QStringLiteral(""), "inválido"},
        {"nao_xml", QStringLiteral("isto não é xml"), "inválido"},
        {"xml_quebrado", QString(valido).replace(QStringLiteral("</boleto>"), QString()), "inválido"},
        {"outra_raiz", QStringLiteral("<relatorio/>"), "<boleto>"},
        {"campo_desconhecido", QString(valido).replace(QStringLiteral("campo=\"carteira\""), QStringLiteral("campo=\"cartera\"")), "cartera"},
        {"sem_codigo", QString(valido).replace(QRegularExpression(QStringLiteral("<codigoBarras[^>]*>")), QString()), "codigoBarras"},
        {"numero_ruim", QString(valido).replace(QStringLiteral("altura=\"13\""), QStringLiteral("altura=\"13mm\"")), "13mm"},
        {"fonte_nao_declarada", QString(valido).replace(QStringLiteral("fonte=\"linha\""), QStringLiteral("fonte=\"nenhuma\"")), "nenhuma"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString caminho = QDir(m_dir.path()).filePath(QString::fromLatin1(caso.nome) + QStringLiteral(".fr3"));
        // Null and empty are different cases: QString() writes no file, while the empty literal
        // creates a file of zero bytes.
        if (!caso.conteudo.isNull()) {
            // Local to this block, so the file is closed and flushed before the printer reads it.
            QFile arquivo(caminho);
            ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
            arquivo.write(caso.conteudo.toUtf8());
        }
        auto impressora = Impressora();
        impressora->arquivoLayout = caminho;
        // An empty printer name is refused with the same exception type, so a name is set to let
        // Imprimir get as far as the layout. The queue does not have to exist.
        impressora->nomeImpressora = QStringLiteral("BOLETOS");
        // Four ways out, each run on every broken layout, which makes 36 attempts for the nine
        // rows.
        for (const auto& saida : std::vector<std::function<void()>>{
                 [&] { impressora->GerarPDF(); }, [&] { impressora->GerarHTML(); }, [&] { impressora->PDF(); },
                 [&] { impressora->Imprimir(); }}) {
            try {
                saida();
                // Records the failure without leaving the test, so the other outputs and rows
                // still run.
                ADD_FAILURE() << "aceitou o layout";
            } catch (const core::EValidationError& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(caso.trecho))) << e.message().toStdString();
                // The message must also give the layout's path, so that the user knows which file
                // to correct.
                EXPECT_TRUE(e.message().contains(caminho)) << e.message().toStdString();
            }
        }
    }
    // The broken layouts were saved with another extension, so anything found here would be
    // output.
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.html")}, QDir::Files).isEmpty());
}

// A slip the bank's rules refuse fails the whole output, however many good slips precede it.
TEST_F(BoletoImpressoraTest, BoletoRecusadoPeloBancoNaoGeraArquivo)
{
    // The letter in "4A" makes the second slip invalid while the first one stays good.
    Titulo(QStringLiteral("4A"), 10, QStringLiteral("Pagador Inválido"));
    EXPECT_THROW(Impressora()->GerarPDF(), core::EValidationError);
    // Clearing the slip data must be refused too, with the same exception type.
    m_boleto.Limpar();
    EXPECT_THROW(Impressora()->GerarHTML(), core::EValidationError);
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.html")}, QDir::Files).isEmpty());
}

TEST_F(BoletoImpressoraTest, ImprimeNaFilaDoSpooler)
{
    const QString ausente = testcups::CupsPeer::FerramentaAusente();
    if (!ausente.isEmpty())
        GTEST_SKIP() << "sem " << ausente.toStdString();
    testcups::CupsPeer peer;
    QString erro;
    // Fatal, because without a running spooler the print checks below mean nothing.
    ASSERT_TRUE(peer.Iniciar(&erro)) << erro.toStdString();

    EXPECT_TRUE(TBoletoImpressora::ImpressorasInstaladas().contains(QString::fromLatin1(testcups::CupsPeer::kFila)));
    auto impressora = Impressora();
    impressora->nomeImpressora = QString::fromLatin1(testcups::CupsPeer::kFila);
    impressora->Imprimir();
    // The job is the PDF: the device's bytes read back as the slip.
    QStringList trabalhos;
    // The spooler delivers in its own time, so the folder is checked every 20 ms until a file
    // shows up or 15 seconds have passed.
    for (QDeadlineTimer prazo(15000); trabalhos.isEmpty() && !prazo.hasExpired(); QThread::msleep(20))
        trabalhos = QDir(peer.PastaSaida()).entryList(QDir::Files);
    ASSERT_EQ(trabalhos.size(), 1) << peer.Log().toStdString();
    // The file's name is the job number, which is how the peer looks up the job.
    const QByteArray recebido = peer.Trabalho(trabalhos.front().toInt());
    EXPECT_TRUE(recebido.startsWith("%PDF-"));
    // Start and end markers together show that the document was not cut short; trimming allows for
    // a line break after the last one.
    EXPECT_TRUE(recebido.trimmed().endsWith("%%EOF"));
    // An if and not a skip: the checks above hold without this program, and the refusals below
    // must still run.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString copia = QDir(m_dir.path()).filePath(QStringLiteral("recebido.pdf"));
        QFile arquivo(copia);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(recebido);
        arquivo.close();
        EXPECT_TRUE(TextoDoPdf(copia).contains(m_boleto.LinhaDigitavel(m_boleto.titulos[0])));
    }

    // An unknown queue is checked against the general exception type, while an empty name must
    // give a validation error.
    impressora->nomeImpressora = QStringLiteral("SEM_FILA");
    EXPECT_THROW(impressora->Imprimir(), core::Exception);
    impressora->nomeImpressora.clear();
    EXPECT_THROW(impressora->Imprimir(), core::EValidationError);
}

} // namespace
