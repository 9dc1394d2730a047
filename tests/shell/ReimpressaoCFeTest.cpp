// The till facade's reprint of a stored CF-e to PDF on a real database, with recording
// stand-ins for the CF-e reader, its sale extract and the ESC/POS parser with the PDF device
// (the stand-in parser hands the printable runs of the real printer bytes to the stand-in
// device, which writes them to the file), and the names of the saved CF-e XML files.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "../commerce/CommerceFixture.h"
#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "printing/EscPosPdf.h"
#include "printing/ExtratoCFe.h"
#include "sat/CFe.h"
#include "shell/SistemaPDV.h"
#include "tests/CapturaLog.h"

namespace {

using shell::TSistemaPDV;

// Digits 21 and 22 are 59 here and 65 in kChaveNFCe, the same values as the MODELO column of the
// rows that SetUp inserts for them.
const QString kChave = QStringLiteral("35201212345678000190590001234560001234567891");
const QString kChaveNFCe = QStringLiteral("35201212345678000190650010000000011000000012");
// Differs from kChave in the last digit alone. SetUp inserts no row for it; the test of documents
// without XML makes its own.
const QString kChaveSemXml = QStringLiteral("35201212345678000190590001234560001234567892");
// A signed coupon as the stand-in reader takes it: the number between <nCFe> tags.
const QString kXml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe><ide><nCFe>000123</nCFe>"
                                    "</ide><emit><xNome>PADARIA SÃO JOSÉ</xNome></emit></infCFe>"
                                    "<Signature><SignatureValue>abc</SignatureValue></Signature></CFe>");
// Must agree with the line ExtratoDuplo builds once CFeDuplo has taken 000123 out of kXml. It
// leaves out the <n> tags, so a count of it does not depend on how the tags are rendered.
const QString kLinhaExtrato = QStringLiteral("EXTRATO No. 000123 DO CF-E-SAT");

// What the stand-ins saw.
struct Registro
{
    QStringList versoes;         // layout versions asked of the factory
    QStringList xmlsLidos;       // texts the reader got
    QStringList configuracoes;   // the extract's bundle, one text per extract
    QStringList dispositivos;    // "file|width|height|line" per PDF device made
    QStringList eventos;         // device and parser calls
};

// Accepts a text by the mere presence of a <SignatureValue> tag and raises otherwise, which lets a
// test tell the reader's own error from the facade's.
class CFeDuplo : public sat::TCFe
{
public:
    explicit CFeDuplo(Registro& r) : m_r(r) {}
    bool CarregarXml(QIODevice& stream) override
    {
        const QString xml = QString::fromUtf8(stream.readAll());
        // Recorded before the signature check, so an empty xmlsLidos proves that no text reached
        // the reader, not even a refused one.
        m_r.xmlsLidos << xml;
        if (!xml.contains(QLatin1String("<SignatureValue>")))
            throw core::EArgumentoInvalido(
                QStringLiteral("O XML informado não é um arquivo válido ou não contém uma assinatura válida"));
        // The 6 is the length of "<nCFe>", so ini points at the first digit and mid() stops at the
        // closing tag: "<nCFe>000123</nCFe>" gives "000123". Both tags must be present; kXml, the
        // one signed text of these tests, has them.
        const int ini = xml.indexOf(QLatin1String("<nCFe>")) + 6;
        numero = xml.mid(ini, xml.indexOf(QLatin1String("</nCFe>")) - ini);
        return true;
    }
    QString numero;

private:
    Registro& m_r;
};

// Keeps a reference to the reader, not a copy, so the CFeDuplo must still be alive when GerarTexto
// reads its number.
class ExtratoDuplo : public printing::IExtrato
{
public:
    ExtratoDuplo(const CFeDuplo& cfe, core::IConfigurationPtr cfg) : m_cfe(cfe), m_cfg(std::move(cfg)) {}
    core::IConfigurationPtr GetConfiguracao() override { return m_cfg; }
    void SetConfiguracao(const core::IConfigurationPtr& cfg) override { m_cfg = cfg; }
    void GerarTexto(QString& texto) override
    {
        texto = QStringLiteral("<n>EXTRATO No. %1 DO CF-E-SAT</n>\r\nTOTAL R$ 10,00\r\n").arg(m_cfe.numero);
    }

private:
    const CFeDuplo& m_cfe;
    core::IConfigurationPtr m_cfg;
};

// Gathers the text in memory and touches the disk in EndDocument alone. A reprint that stops
// earlier therefore leaves no file, which the failure tests rely on.
class PdfDuplo : public printing::TCustomEscPosVirtualDevice
{
public:
    PdfDuplo(Registro& r, QString arquivo) : m_r(r), m_arquivo(std::move(arquivo)) {}
    void BeginDocument() override { m_r.eventos << QStringLiteral("BeginDocument"); }
    void EndDocument() override
    {
        m_r.eventos << QStringLiteral("EndDocument");
        QFile f(m_arquivo);
        // Truncate makes a second reprint of the same key replace the file instead of adding to
        // it.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw core::EStreamError(QStringLiteral("Não foi possível gravar ") + m_arquivo);
        f.write(m_texto);
    }
    void ResetPrinter() override {}
    void WriteText(const QByteArray& texto) override { m_texto += texto; }
    void SelectCondensed(bool) override {}
    void SelectBold(bool) override {}
    void SelectFont(quint8) override {}
    void SelectAlignment(quint8) override {}
    void LineFeed() override { m_texto += '\n'; }
    void CarriageReturn() override {}
    void DrawQRCode(const QByteArray&, quint8) override {}
    void DrawBarcode(printing::TEscPosBarcodeKind, const QByteArray&) override {}
    void SelectBarcodeHeight(quint8) override {}

private:
    Registro& m_r;
    QString m_arquivo;
    QByteArray m_texto;
};

// Printable runs to the device, a line feed as one.
class ParserDuplo : public printing::IEscPosParser
{
public:
    ParserDuplo(Registro& r, QBuffer& stream, printing::TCustomEscPosVirtualDevice& device)
        : m_r(r), m_stream(stream), m_device(device)
    {
    }
    // Opens and closes the document on the device itself, so a caller that also did so would show
    // up as extra entries in eventos.
    void Execute() override
    {
        m_r.eventos << QStringLiteral("Execute");
        m_device.BeginDocument();
        // data() gives the whole buffer whatever its read position, so the caller need not rewind
        // the stream first.
        const QByteArray bytes = m_stream.data();
        QByteArray run;
        for (char c : bytes) {
            // Plain char may be signed; without the cast an accented byte such as 0xC3 would
            // compare as negative and be dropped as a control byte.
            const auto b = static_cast<unsigned char>(c);
            // A byte outside 0x20 to 0xFE ends the run and is dropped, apart from the line feed
            // below. Printable bytes that belong to a printer command stay in the text: ESC @
            // leaves "@". Tests should therefore look for pieces of the text, not for an exact
            // file.
            if (b >= 0x20 && b <= 0xFE) {
                run += c;
                continue;
            }
            if (!run.isEmpty())
                m_device.WriteText(run);
            run.clear();
            if (b == 0x0A)
                m_device.LineFeed();
        }
        // Text after the last control byte has nothing to end its run, so it is handed over here
        // or it would be lost.
        if (!run.isEmpty())
            m_device.WriteText(run);
        m_device.EndDocument();
    }

private:
    Registro& m_r;
    QBuffer& m_stream;
    printing::TCustomEscPosVirtualDevice& m_device;
};

class ReimpressaoCFeTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        AddSettings("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\n");
        CommerceFixture::SetUp();
        StartGlobal();
        // The layout version goes in as an SQL literal, quotes included; the same 0.08 is what the
        // reader's factory is expected to be asked for.
        AbrirEmpresa(QStringLiteral("VERSAO_LAYOUT_MFE_CFE"), QStringLiteral("'0.08'"));
        m_log = InstalarCapturaLog();
        // Row 1 also has a cancellation XML, so a reprint that read the wrong column would show in
        // xmlsLidos. kXml is pasted into the SQL between single quotes and so must not contain one
        // itself.
        ExecCommittedAll({
            QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, CHAVE_ACESSO, NFE_XML, CANC_XML) "
                           "values (1, '01', '59', '000123', '%1', '%2', '<CFeCanc/>')")
                .arg(kChave, kXml),
            QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, CHAVE_ACESSO, NFE_XML) "
                           "values (2, '01', '65', '000001', '%1', '<nfeProc/>')")
                .arg(kChaveNFCe),
        });
    }

    void TearDown() override
    {
        // The registered lambdas capture this fixture, so they have to be removed before it is
        // destroyed; a later call would otherwise reach a dead m_reg.
        Registrar(false, false, false);
        RemoverCapturaLog(m_log);
        CommerceFixture::TearDown();
    }

    // The stand-ins registered (or their registrations taken away).
    void Registrar(bool cfe, bool extrato, bool pdf)
    {
        if (cfe)
            core::RegistrarServico(sat::kFabricaCFe, [this](const QString& versao) -> sat::TCFePtr {
                m_reg.versoes << versao;
                return std::make_unique<CFeDuplo>(m_reg);
            });
        else
            core::RemoverServico(sat::kFabricaCFe);
        if (extrato)
            core::RegistrarServico(
                printing::kCriadorExtratoCFeVenda,
                [this](const sat::TCFe& c, const core::IConfigurationPtr& cfg) -> printing::IExtratoPtr {
                    // The settings are copied to text as the extract is created, so later changes
                    // to the configuration do not alter what was recorded. A key missing from the
                    // bundle shows as "<ausente>" rather than as an empty value.
                    QStringList texto;
                    for (const QString& k :
                         {printing::kExtratoAtivarGuilhotina, printing::kExtratoQtdeLinhasAvancar,
                          printing::kExtratoEspacamentoEntreLinhas, printing::kExtratoQtdeVias,
                          printing::kExtratoImprimirCabecalho})
                        texto << cfg->GetStringDef(k, QStringLiteral("<ausente>"));
                    m_reg.configuracoes << texto.join(u'|');
                    // The downcast holds because the reader comes from the factory registered
                    // above, which makes nothing but CFeDuplo. Another reader type in these tests
                    // would break it.
                    return std::make_shared<ExtratoDuplo>(static_cast<const CFeDuplo&>(c), cfg);
                });
        else
            core::RemoverServico(printing::kCriadorExtratoCFeVenda);
        // One flag covers both the device and the parser, so the case without PDF lacks the two
        // together.
        if (pdf) {
            core::RegistrarServico(
                printing::kCriadorEscPosPdfDevice,
                [this](const QString& arquivo, int w, int h, int l) -> printing::TEscPosVirtualDevicePtr {
                    m_reg.dispositivos << QStringLiteral("%1|%2|%3|%4").arg(arquivo).arg(w).arg(h).arg(l);
                    return std::make_unique<PdfDuplo>(m_reg, arquivo);
                });
            core::RegistrarServico(
                printing::kCriadorEscPosParser,
                [this](QBuffer& stream, printing::TCustomEscPosVirtualDevice& device) -> printing::IEscPosParserPtr {
                    return std::make_unique<ParserDuplo>(m_reg, stream, device);
                });
        } else {
            core::RemoverServico(printing::kCriadorEscPosPdfDevice);
            core::RemoverServico(printing::kCriadorEscPosParser);
        }
    }
    void RegistrarTodos() { Registrar(true, true, true); }

    // No separator is added between folder and name, so ProgramFolder() has to end with one.
    static QString Pdf(const QString& chave) { return core::ProgramFolder() + QStringLiteral("CFe_%1.pdf").arg(chave); }
    // A missing file gives a marker text instead of an empty array, so it cannot be mistaken for a
    // file that was written empty.
    static QByteArray Conteudo(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
    }

    // GoogleTest builds a new fixture for each test, so the records start empty; within one test
    // they add up over successive reprints.
    Registro m_reg;
    std::shared_ptr<CapturaLog> m_log;
};

// E is named by the caller and F deduced. An exception of another type is not caught and fails the
// test, while no exception at all gives "<nada>", which matches none of the expected messages.
template <typename E, typename F>
QString Erro(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<nada>");
}

TEST_P(ReimpressaoCFeTest, PdfHoldsTheExtractOncePerCopyInTheProgramFolder)
{
    RegistrarTodos();
    data::LocalConfig()->ImpressoraCaixa().SetQtdeVias(2);
    TSistemaPDV::ReimprimirCupomPdf(kChave);

    ASSERT_TRUE(QFileInfo::exists(Pdf(kChave))) << Pdf(kChave).toStdString();
    const QByteArray pdf = Conteudo(Pdf(kChave));
    EXPECT_EQ(pdf.count(kLinhaExtrato.toLatin1()), 2) << pdf.toStdString();
    EXPECT_EQ(pdf.count("TOTAL R$ 10,00"), 2);
    // The first copy comes before the second whole.
    EXPECT_LT(pdf.indexOf("TOTAL R$ 10,00"), pdf.lastIndexOf(kLinhaExtrato.toLatin1()));
    // One version entry for two copies: the reader is made once and the copies come from the same
    // reading.
    EXPECT_EQ(m_reg.versoes, QStringList{QStringLiteral("0.08")});
    // The stored text reaches the reader whole, accents included.
    EXPECT_EQ(m_reg.xmlsLidos, QStringList{kXml});
    EXPECT_EQ(m_reg.dispositivos, QStringList{Pdf(kChave) + QStringLiteral("|226|842|9")});
    // A single Execute shows that both copies travel in one printer stream and one document, not
    // in a document per copy.
    EXPECT_EQ(m_reg.eventos.join(u','), QStringLiteral("Execute,BeginDocument,EndDocument"));
}

// The first reprint records the values in force before any change, the second those set in
// between, so the facade must read the configuration at each reprint. The recorded texts are
// joined with a slash.
TEST_P(ReimpressaoCFeTest, ExtractSettingsComeFromTheTillPrinterAndTheStation)
{
    RegistrarTodos();
    TSistemaPDV::ReimprimirCupomPdf(kChave);

    auto& estacao = *data::LocalConfig();
    estacao.ImpressoraCaixa().SetAtivarGuilhotina(false);
    estacao.ImpressoraCaixa().SetQtdeLinhasAvancar(3);
    estacao.ImpressoraCaixa().SetQtdeVias(3);
    estacao.WriteInteger(QStringLiteral("Extrato.Espacamento_Entre_Linhas"), 24);
    estacao.WriteBool(QStringLiteral("Extrato.Imprimir_Cabecalho"), false);
    TSistemaPDV::ReimprimirCupomPdf(kChave);

    // guillotine | feed lines | line spacing | copies | header
    EXPECT_EQ(m_reg.configuracoes.join(u'/'), QStringLiteral("True|5|18|1|True/False|3|24|3|False"));
    // Three, not four: the single copy of the first reprint was replaced along with its file.
    EXPECT_EQ(Conteudo(Pdf(kChave)).count(kLinhaExtrato.toLatin1()), 3);
}

TEST_P(ReimpressaoCFeTest, ReprintingTheSameKeyReplacesTheFile)
{
    RegistrarTodos();
    TSistemaPDV::ReimprimirCupomPdf(kChave);
    const QByteArray primeira = Conteudo(Pdf(kChave));
    TSistemaPDV::ReimprimirCupomPdf(kChave);

    EXPECT_EQ(Conteudo(Pdf(kChave)), primeira);
    // Also guards the comparison above, since two missing files would give equal markers but a
    // count of 0.
    EXPECT_EQ(primeira.count(kLinhaExtrato.toLatin1()), 1);
    // Two devices prove that the second reprint really wrote again and did not just keep the
    // existing file.
    EXPECT_EQ(m_reg.dispositivos.size(), 2);
}

TEST_P(ReimpressaoCFeTest, UnknownKeyIsReportedBeforeAnythingElse)
{
    // The round with nothing registered fixes the order of the checks: an unknown key must be
    // reported as such even where the reprint would be unavailable anyway.
    for (bool registrados : {false, true}) {
        SCOPED_TRACE(registrados ? "com o leitor, o extrato e o PDF" : "sem nada registrado");
        Registrar(registrados, registrados, registrados);
        EXPECT_EQ(Erro<core::EValidationError>([] { TSistemaPDV::ReimprimirCupomPdf(QStringLiteral("999")); }),
                  shell::kMsgCupomNaoLocalizado);
        EXPECT_FALSE(QFileInfo::exists(Pdf(QStringLiteral("999"))));
    }
    EXPECT_TRUE(m_reg.versoes.isEmpty());
}

TEST_P(ReimpressaoCFeTest, MissingReaderExtractOrPdfDeviceIsNotAvailable)
{
    struct Caso
    {
        const char* nome;
        bool cfe, extrato, pdf;
    };
    for (const Caso& c : {Caso{"sem leitor de CF-e", false, true, true}, Caso{"sem extrato", true, false, true},
                          Caso{"sem PDF", true, true, false}, Caso{"nada", false, false, false}}) {
        SCOPED_TRACE(c.nome);
        Registrar(c.cfe, c.extrato, c.pdf);
        EXPECT_EQ(Erro<core::EOperacaoInvalida>([] { TSistemaPDV::ReimprimirCupomPdf(kChave); }),
                  shell::kMsgReimpressaoPdfIndisponivel);
        EXPECT_FALSE(QFileInfo::exists(Pdf(kChave)));
    }
    // Nothing was half done.
    EXPECT_TRUE(m_reg.versoes.isEmpty());
    EXPECT_TRUE(m_reg.dispositivos.isEmpty());
}

// The row exists and has an XML, so neither a missing document nor a missing text can explain the
// refusal.
TEST_P(ReimpressaoCFeTest, NFCeIsRefusedWithoutReachingTheCFeReader)
{
    RegistrarTodos();
    EXPECT_EQ(Erro<core::EValidationError>([] { TSistemaPDV::ReimprimirCupomPdf(kChaveNFCe); }),
              QStringLiteral("O documento %1 é uma NFC-e; a reimpressão em PDF é do CF-e.").arg(kChaveNFCe));
    EXPECT_TRUE(m_reg.xmlsLidos.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Pdf(kChaveNFCe)));
}

TEST_P(ReimpressaoCFeTest, DocumentWithoutXmlMakesNoFileAndSaysSo)
{
    // The values are SQL literals with their own quotes, so null arrives as a real null, beside an
    // empty text and one of blanks. All three count as having no XML.
    for (const char* xml : {"null", "''", "'   '"}) {
        SCOPED_TRACE(xml);
        // With nothing registered the call must still not throw, so the missing XML has to be
        // noticed before the services are checked; the other order would raise EOperacaoInvalida.
        for (bool registrados : {true, false}) {
            // The same ID is inserted in each of the six rounds, so the previous row has to go
            // first.
            ExecCommitted(QStringLiteral("delete from NOTAS where ID = 3"));
            ExecCommitted(QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, CHAVE_ACESSO, NFE_XML) "
                                         "values (3, '01', '59', '%1', %2)")
                              .arg(kChaveSemXml, QLatin1String(xml)));
            Registrar(registrados, registrados, registrados);
            // The log keeps growing over the rounds; remembering its size lets mid() below pick
            // out just the lines of this reprint.
            const int linhas = static_cast<int>(m_log->Linhas().size());
            EXPECT_NO_THROW(TSistemaPDV::ReimprimirCupomPdf(kChaveSemXml));
            EXPECT_FALSE(QFileInfo::exists(Pdf(kChaveSemXml)));
            const auto log = m_log->Linhas().mid(linhas);
            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(log[0].first, core::LogLevel::Warn);
            EXPECT_TRUE(log[0].second.contains(kChaveSemXml) && log[0].second.contains(QLatin1String("nenhum arquivo")))
                << log[0].second.toStdString();
        }
    }
    EXPECT_TRUE(m_reg.xmlsLidos.isEmpty());
}

TEST_P(ReimpressaoCFeTest, UnreadableXmlRaisesTheReadersErrorAndMakesNoFile)
{
    RegistrarTodos();
    // The new text has no <SignatureValue>, so CFeDuplo raises, and its message must reach the
    // caller unchanged.
    ExecCommitted(QStringLiteral("update NOTAS set NFE_XML = '<CFe><infCFe/></CFe>' where ID = 1"));
    EXPECT_EQ(Erro<core::EArgumentoInvalido>([] { TSistemaPDV::ReimprimirCupomPdf(kChave); }),
              QStringLiteral("O XML informado não é um arquivo válido ou não contém uma assinatura válida"));
    EXPECT_FALSE(QFileInfo::exists(Pdf(kChave)));
    // The XML is read before a PDF device is created, so a refused text cannot leave a started
    // file behind.
    EXPECT_TRUE(m_reg.dispositivos.isEmpty());
}

TEST_P(ReimpressaoCFeTest, SavedXmlFilesAreNamedInTheStationFolder)
{
    struct Caso
    {
        const char* pasta;
        const char* emitido;
        const char* canc;
    };
    // An absolute folder and a relative one with a space, neither ending in a slash: the facade
    // adds the slash and keeps the folder as written, without making it absolute.
    for (const Caso& c : {Caso{"/srv/cfe", "/srv/cfe/CFe%1-emit.xml", "/srv/cfe/CFe%1-canc.xml"},
                          Caso{"xml ws", "xml ws/CFe%1-emit.xml", "xml ws/CFe%1-canc.xml"}}) {
        SCOPED_TRACE(c.pasta);
        data::LocalConfig()->WriteString(QStringLiteral("CFe.pasta_xml_ws"), QLatin1String(c.pasta));
        EXPECT_EQ(TSistemaPDV::NomeArquivoCFeEmit(kChave), QString::fromLatin1(c.emitido).arg(kChave));
        EXPECT_EQ(TSistemaPDV::NomeArquivoCFeCanc(kChave), QString::fromLatin1(c.canc).arg(kChave));
    }
}

// Runs each test above once per database that Backends() returns, with BackendName supplying the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Db, ReimpressaoCFeTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
