// Signing of the fiscal documents: an NFC-e signed as the 4.00 layout asks, every byte of
// the text kept, schema-valid, verified by xmlsec; a changed byte fails the check; events
// and number voiding signed the same way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include "platform/ArquivoXml.h"
#include "platform/CertificadosDigitais.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"

namespace {

using namespace platform;

// Protects the .pfx files written by the tests; the same value is used to pack a file and to store
// it, so both must change together.
const QString kSenha = QStringLiteral("senha-da-loja");
const QString kPastaSchemas = QStringLiteral(PDV_SCHEMAS_NFE);
// "NFe" and the 44-digit access key, which agrees with the fields of NFCe(): state 35, 2405 for
// May 2024, the CNPJ, model 65, series 001, number 000000123, emission type 1, code 40404040 and
// check digit 2. Changing one of those fields means changing the key as well.
const QString kId = QStringLiteral("NFe35240511222333000181650010000001231404040402");

// A complete São Paulo NFC-e of one item as the writer lays it out (no whitespace between
// elements), with a declaration and accents that must come through untouched.
QString NFCe()
{
    // Other tests search this text for exact pieces, such as "<vProd>10.00</vProd>" and
    // "<xProd>ARROZ TIPO 1", so an edit here has to be carried over to them.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
        "<infNFe Id=\"%1\" versao=\"4.00\">"
        "<ide><cUF>35</cUF><cNF>40404040</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>123</nNF>"
        "<dhEmi>2024-05-10T14:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
        "<tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>2</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal>"
        "<indPres>1</indPres><procEmi>0</procEmi><verProc>DfeNFe</verProc></ide>"
        "<emit><CNPJ>11222333000181</CNPJ><xNome>Loja Exemplo Ação &amp; Cia</xNome>"
        "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
        "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
        "</enderEmit><IE>123456789110</IE><CRT>1</CRT></emit>"
        "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>ARROZ TIPO 1</xProd><NCM>10063021</NCM>"
        "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd>"
        "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.00</vUnTrib>"
        "<indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
        "</imposto></det>"
        "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
        "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>10.00</vProd>"
        "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
        "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
        "<vNF>10.00</vNF></ICMSTot></total>"
        "<transp><modFrete>9</modFrete></transp>"
        "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>"
        "</infNFe></NFe>")
        .arg(kId);
}

// Gives each test a machine certificate store of its own: a temporary folder holding a single shop
// certificate issued by a test authority. Tests sign either by serial through that store or with
// the certificate read straight from the file.
class ArquivoXmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pasta.isValid());
        // Points the machine's store at the temporary folder; it has to be set before a test signs
        // by serial.
        qputenv("PDV_CERTIFICADOS_MAQUINA", m_pasta.path().toUtf8());
        // The serial is the number that the tests ask for as the text "c0ffee".
        m_cliente = m_pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0x0C0FFEE);
        ASSERT_FALSE(testutil::GravarCertificadoTeste(QDir(m_pasta.path()), QStringLiteral("loja.pfx"),
                                                     m_pki.Pkcs12(m_cliente, kSenha), kSenha.toUtf8())
                         .isEmpty());
    }
    // The folder goes away with the fixture, so the variable must not keep pointing at it.
    void TearDown() override { qunsetenv("PDV_CERTIFICADOS_MAQUINA"); }

    // Signs by serial through the machine's store and returns the whole document in UTF-8. A
    // refusal is not caught here, so it reaches the test as an exception.
    QByteArray Assinado(const QString& xml, const QString& elemento)
    {
        TArquivoXml arquivo;
        arquivo.CarregarXml(xml);
        arquivo.SetCodigoSchema(5);
        arquivo.SetPastaSchemas(kPastaSchemas);
        arquivo.Assinar(elemento, QStringLiteral("c0ffee"), kRepositorioMaquina);
        return arquivo.GetXml().toUtf8();
    }

    // Deletes the folder when destroyed, so as a member it keeps the certificate file for the
    // whole test.
    QTemporaryDir m_pasta;
    testutil::PkiTeste m_pki;
    testutil::TCertificadoTeste m_cliente;
};

TEST_F(ArquivoXmlTest, NFCeAssinadaComoOLeiautePede)
{
    const QByteArray original = NFCe().toUtf8();
    const QByteArray xml = Assinado(NFCe(), QStringLiteral("infNFe"));

    // Everything before and after the Signature is the original text, byte for byte.
    const qsizetype fimInfNFe = original.indexOf("</infNFe>") + 9;
    const qsizetype inicioAssinatura = xml.indexOf("<Signature");
    // Fatal on failure, because the slices below are cut at this position.
    ASSERT_EQ(inicioAssinatura, fimInfNFe);
    EXPECT_EQ(xml.left(fimInfNFe), original.left(fimInfNFe));
    EXPECT_TRUE(xml.endsWith("</Signature></NFe>")) << xml.right(60).constData();
    // The attribute is part of the search because "<SignatureMethod" and "<SignatureValue>" begin
    // with the same letters as the element.
    EXPECT_EQ(xml.count("<Signature xmlns="), 1);
    EXPECT_EQ(xml.count("</Signature>"), 1);
    // The 6 bytes left out at the end are "</NFe>", so the slice runs exactly from "<Signature" to
    // "</Signature>".
    const QByteArray assinatura = xml.mid(inicioAssinatura, xml.size() - inicioAssinatura - 6);
    // This covers the base64 of the digest, the signature value and the certificate too, which
    // must come without line wrapping.
    EXPECT_FALSE(assinatura.contains('\n'));
    EXPECT_FALSE(assinatura.contains('\r'));
    EXPECT_FALSE(assinatura.contains("> <"));

    // The form the layout asks for.
    for (const char* parte : {
             "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>",
             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>",
             "<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>",
             "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>",
             "<KeyInfo><X509Data><X509Certificate>",
         })
        EXPECT_TRUE(assinatura.contains(parte)) << parte;
    // The pattern checks the form of the reference, "NFe" and 44 digits; the line after it checks
    // that it names this document's own Id.
    const QRegularExpression uri(QStringLiteral("<Reference URI=\"#NFe\\d{44}\">"));
    EXPECT_TRUE(uri.match(QString::fromUtf8(assinatura)).hasMatch());
    EXPECT_TRUE(assinatura.contains("URI=\"#" + kId.toUtf8() + "\""));
    // The certificate carried is the shop's, alone.
    const QByteArray base64 = m_cliente.certificadoPem.split('\n').mid(1, 3).join();
    // The slice skips the PEM header line and joins the next three; 40 characters fit inside the
    // first of them, which holds 64.
    EXPECT_TRUE(assinatura.contains(base64.left(40)));
    // No issuer's certificate may come along with it.
    EXPECT_EQ(assinatura.count("<X509Certificate>"), 1);

    QString erro;
    QByteArray certificado;
    // Besides the verdict, the check hands back the certificate found in the signature, as PEM, so
    // it can be compared whole with the one issued by the test authority.
    EXPECT_TRUE(VerificarAssinaturaXml(xml, &erro, &certificado)) << erro.toStdString();
    EXPECT_EQ(certificado, m_cliente.certificadoPem);

    // A new object reads the signed bytes from the start, so the schema check does not lean on
    // anything the signing left in memory.
    TArquivoXml validacao;
    validacao.CarregarXml(QString::fromUtf8(xml));
    validacao.SetPastaSchemas(kPastaSchemas);
    EXPECT_TRUE(validacao.Validar(erro)) << erro.toStdString();
    // The form without an error text must reach the same verdict, here as a second run on the same
    // object.
    EXPECT_TRUE(validacao.Validar());
}

// The signature is computed without xmlsec's walk over the tree, but must be xmlsec's own
// to the byte: each document signed both ways gives the same text, and it verifies. The
// documents put in scope what canonical XML treats with care: namespaces declared above
// the element (used or not, prefixed or default, undeclared again), xml:* attributes of
// ancestors, attributes out of order, escaped and non-ASCII text, CR and tabs, comments
// and instructions, an element that is not the first one, an empty one, CDATA; and a DTD,
// which goes through xmlsec itself.
TEST_F(ArquivoXmlTest, MesmosBytesQueOAssinadorDoXmlSec)
{
    struct Caso { const char* nome; const char* elemento; QString xml; };
    // Some cases hide their point. In "texto escapado" the parser turns the literal CR LF into a
    // single line feed, while &#13; stays a carriage return and is written as &#xD; in canonical
    // form. In "CDATA dentro" the section ends at the first "]]>", so its content is "<&> ]",
    // which canonical XML writes as "&lt;&amp;&gt; ]". In "com DTD" the attribute tipo="padrao"
    // comes from the DTD alone, yet belongs to the canonical form of infEvento.
    const Caso casos[] = {
        {"NFC-e", "infNFe", NFCe()},
        {"prefixos em escopo", "infNFe",
         QStringLiteral("<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\" xmlns:x=\"urn:outro\" "
                        "xmlns:y=\"urn:nao-usado\"><nfe:infNFe Id=\"NFe1\" versao=\"4.00\"><nfe:a x:b=\"1\">t</nfe:a>"
                        "<z:c xmlns:z=\"urn:z\" xmlns:x=\"urn:outro\">u</z:c></nfe:infNFe></nfe:NFe>")},
        {"xml:lang e xml:space herdados", "infEvento",
         QStringLiteral("<raiz xml:lang=\"pt-BR\" xmlns=\"urn:a\"><meio xml:space=\"preserve\" xml:lang=\"en\">"
                        "<infEvento Id=\"ID1\"><x xml:space=\"default\"> a </x></infEvento></meio></raiz>")},
        {"xml:lang próprio", "infEvento",
         QStringLiteral("<raiz xml:lang=\"pt-BR\"><infEvento xml:lang=\"es\" Id=\"ID1\">b</infEvento></raiz>")},
        {"atributos fora de ordem", "infNFe",
         QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" xmlns:z=\"urn:z\"><infNFe versao=\"4.00\" "
                        "z:c=\"3\" Id=\"NFe2\" b='2' a=\"1\" xmlns:w=\"urn:w\" w:a=\"0\"><e b=\"1\" a=\"2\"/></infNFe></NFe>")},
        {"texto escapado", "infNFe",
         QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe3\" obs=\"a&amp;b &lt; &quot;c&quot;&#9;d&#10;e&#13;\">"
                        "<xNome>Açúcar &amp; Café &lt;1&gt; &#x3E; 'aspas' \"duplas\"</xNome><t>\tcom\ttab\r\ne CR&#13;fim</t>"
                        "<u>€ 日本 😀</u></infNFe></NFe>")},
        {"comentários e instruções", "infNFe",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- antes --><?antes x?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                        "<!-- irmão --><infNFe Id=\"NFe4\"><!-- dentro --><a>1<!-- c -->2</a><?pi dado?></infNFe>"
                        "</NFe><!-- depois -->")},
        {"não é o primeiro", "infEvento",
         QStringLiteral("<lote xmlns=\"urn:lote\"><outro Id=\"X0\">z</outro>\n  <evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                        "versao=\"1.00\">\n    <infEvento Id=\"ID9\"><a>1</a></infEvento>\n  </evento>\n</lote>")},
        {"sem namespace padrão", "infInut",
         QStringLiteral("<a xmlns=\"urn:a\"><b xmlns=\"\"><infInut Id=\"ID5\"><c>1</c></infInut></b></a>")},
        {"vazio e CDATA", "infInut",
         QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut Id=\"ID6\"/><x><![CDATA[<&>]]></x></inutNFe>")},
        {"CDATA dentro", "infInut",
         QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut Id=\"ID7\"><x><![CDATA[<&> ]]]></x><y/></infInut></inutNFe>")},
        {"com DTD", "infEvento",
         QStringLiteral("<!DOCTYPE evento [<!ATTLIST infEvento tipo CDATA \"padrao\">]>"
                        "<evento><infEvento Id=\"ID8\">d</infEvento></evento>")},
    };
    // Both signers get the same key. RSA with SHA-1, as the layout uses it, adds nothing random,
    // so equal canonical bytes give equal signatures and the texts can be compared whole.
    const TCertificadoA1 certificado = LerCertificadoA1(m_pasta.filePath(QStringLiteral("loja.pfx")));
    for (const auto& c : casos) {
        // Signing changes the object's text, so each way of signing needs its own copy of the
        // document.
        TArquivoXml rapido;
        rapido.CarregarXml(c.xml);
        TArquivoXml xmlsec;
        xmlsec.CarregarXml(c.xml);
        try {
            rapido.Assinar(QString::fromLatin1(c.elemento), certificado);
            xmlsec.AssinarComXmlSec(QString::fromLatin1(c.elemento), certificado);
        } catch (const EBibliotecaNFe& e) {
            // A refused document is reported by name and the loop goes on, so one failure does not
            // hide the remaining cases.
            ADD_FAILURE() << c.nome << ": " << e.message().toStdString();
            continue;
        }
        EXPECT_EQ(rapido.Xml(), xmlsec.Xml()) << c.nome;
        QString erro;
        // Equal texts alone could both be wrong; this ties the shared result to a signature that
        // verifies.
        EXPECT_TRUE(VerificarAssinaturaXml(rapido.Xml(), &erro)) << c.nome << ": " << erro.toStdString();
        // Measured in UTF-8 bytes on both sides: a QString counts UTF-16 units, where "ç" is one
        // unit but two bytes.
        EXPECT_GT(rapido.Xml().size(), c.xml.toUtf8().size()) << c.nome;
    }
}

// Unsigned, the same NFC-e is not valid: the schema wants the Signature.
TEST_F(ArquivoXmlTest, ValidacaoSemAssinaturaESemPasta)
{
    TArquivoXml arquivo;
    arquivo.CarregarXml(NFCe());
    arquivo.SetPastaSchemas(kPastaSchemas);
    QString erro;
    EXPECT_FALSE(arquivo.Validar(erro));
    // The error has to name the element the schema misses, so a failure for some other reason,
    // such as schemas that were not found, does not pass for this one.
    EXPECT_TRUE(erro.contains(QStringLiteral("Signature"))) << erro.toStdString();
    // With the folder cleared, validation must fail with its own message and not count the
    // document as valid for lack of schemas.
    arquivo.SetPastaSchemas(QString());
    EXPECT_FALSE(arquivo.Validar(erro));
    EXPECT_EQ(erro, QStringLiteral("Pasta de schemas não definida"));
}

TEST_F(ArquivoXmlTest, UmByteAlteradoNaoConfere)
{
    const QByteArray xml = Assinado(NFCe(), QStringLiteral("infNFe"));
    // The untouched document must verify first; otherwise the failures below would prove nothing.
    ASSERT_TRUE(VerificarAssinaturaXml(xml));
    struct Caso { const char* onde; QByteArray de; QByteArray para; };
    // Each piece is replaced where it first occurs, so the vProd changed is the item's and not the
    // total's. The first two cases alter the signed content, leaving the digest wrong. The third
    // makes the reference name an Id that no element carries, the fourth puts an extra letter
    // before the digest, and the last names an algorithm that XML signatures do not define.
    const Caso casos[] = {
        {"valor de um item", "<vProd>10.00</vProd>", "<vProd>10.01</vProd>"},
        {"um espaço no texto", "<xProd>ARROZ TIPO 1", "<xProd>ARROZ TIPO  1"},
        {"o Id referenciado", "URI=\"#NFe352405", "URI=\"#NFe352406"},
        {"o resumo", "<DigestValue>", "<DigestValue>A"},
        {"o algoritmo", "xmldsig#rsa-sha1", "xmldsig#rsa-sha2"},
    };
    for (const auto& c : casos) {
        // Every case starts again from the intact document, so the changes never add up.
        QByteArray alterado = xml;
        const qsizetype i = alterado.indexOf(c.de);
        // A piece that is no longer in the document would leave nothing to alter, so the test
        // stops here.
        ASSERT_GE(i, 0) << c.onde;
        alterado.replace(i, c.de.size(), c.para);
        QString erro;
        EXPECT_FALSE(VerificarAssinaturaXml(alterado, &erro)) << c.onde;
        // A refusal must also say why, whichever part was altered.
        EXPECT_FALSE(erro.isEmpty()) << c.onde;
    }
    // One bit of the signature value itself.
    QByteArray alterado = xml;
    // "<SignatureValue>" has 16 characters, so 20 past its start is the fifth base64 character of
    // the value. The first four encode three bytes, so this one changes the fourth byte of the
    // signature.
    const qsizetype valor = alterado.indexOf("<SignatureValue>") + 20;
    // Picking between two letters makes sure the character really changes, whatever it was.
    alterado[valor] = alterado[valor] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(VerificarAssinaturaXml(alterado));
    // A document with no signature gives false, not an exception.
    EXPECT_FALSE(VerificarAssinaturaXml(NFCe().toUtf8()));
}

// Events and number voiding: the Signature follows the signed element inside its parent.
TEST_F(ArquivoXmlTest, EventoEInutilizacao)
{
    struct Caso { const char* elemento; QString xml; QByteArray fechamento; };
    // The voiding request has line breaks and indentation around its element, which must survive
    // signing: nothing may be added between "</infInut>" and the Signature, nor the break after it
    // lost.
    const Caso casos[] = {
        {"infEvento",
         QStringLiteral("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                        "<infEvento Id=\"ID1101113524051122233300018165001000000123140404040201\">"
                        "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><xJust>Cancelamento por erro de digitação</xJust>"
                        "</infEvento></evento>"),
         "</infEvento>"},
        {"infInut",
         QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\n"
                        "  <infInut Id=\"ID35241122233300018165001000000010000000020\"><tpAmb>2</tpAmb></infInut>\n"
                        "</inutNFe>"),
         "</infInut>"},
    };
    for (const auto& c : casos) {
        const QByteArray xml = Assinado(c.xml, QString::fromLatin1(c.elemento));
        const QByteArray original = c.xml.toUtf8();
        // The position just past the closing tag of the signed element, where the Signature has to
        // begin.
        const qsizetype fim = original.indexOf(c.fechamento) + c.fechamento.size();
        EXPECT_EQ(xml.left(fim), original.left(fim)) << c.elemento;
        EXPECT_EQ(xml.indexOf("<Signature "), fim) << c.elemento;
        // What followed the element must follow the Signature unchanged: "</evento>" in the first
        // case, a line break and "</inutNFe>" in the second.
        EXPECT_TRUE(xml.endsWith(original.mid(fim))) << c.elemento;
        QString erro;
        EXPECT_TRUE(VerificarAssinaturaXml(xml, &erro)) << c.elemento << erro.toStdString();
    }
}

TEST_F(ArquivoXmlTest, RecusasDaAssinatura)
{
    struct Caso { const char* elemento; QString xml; QString serial; const char* esperado; };
    // Each row has one thing wrong and the rest in order, so its message can only come from that:
    // NFe exists in the document but is not an element that may be signed, while infEvento may be
    // signed but is not in an NFC-e. The serial is the one in the store, except in the row that
    // tests its absence.
    const Caso casos[] = {
        {"NFe", NFCe(), QStringLiteral("C0FFEE"), "Elemento a assinar inválido: NFe"},
        {"infNFe", QStringLiteral("<NFe><infNFe"), QStringLiteral("C0FFEE"), "XML inválido"},
        {"infNFe", QStringLiteral("<NFe><infNFe versao=\"4.00\"/></NFe>"), QStringLiteral("C0FFEE"),
         "Elemento infNFe sem o atributo Id"},
        {"infEvento", NFCe(), QStringLiteral("C0FFEE"), "Elemento infEvento não encontrado"},
        {"infNFe", NFCe(), QString(), "Número de série do certificado não informado"},
    };
    for (const auto& c : casos) {
        TArquivoXml arquivo;
        // Stands outside the try because loading accepts even the cut-off text; the refusal is
        // expected from Assinar.
        arquivo.CarregarXml(c.xml);
        try {
            arquivo.Assinar(QString::fromLatin1(c.elemento), c.serial, kRepositorioMaquina);
            ADD_FAILURE() << c.esperado;
        } catch (const EBibliotecaNFe& e) {
            // Only a part is compared, as a message may carry further detail.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.esperado))) << e.message().toStdString();
        }
        // A refused signing must leave the text as it was loaded, the malformed one included, with
        // no half-built Signature in it.
        EXPECT_EQ(arquivo.GetXml(), c.xml) << c.esperado;
    }
    // A serial that is not in the machine's store passes through as its own class.
    TArquivoXml arquivo;
    arquivo.CarregarXml(NFCe());
    EXPECT_THROW(arquivo.Assinar(QStringLiteral("infNFe"), QStringLiteral("BADC0DE"), kRepositorioMaquina),
                 ECertificadoNaoEncontrado);
    // The same holds when the refusal comes from the certificate lookup.
    EXPECT_EQ(arquivo.GetXml(), NFCe());
}

// Several threads signing at once with one certificate (run alone, the first signature of
// the process is among them).
TEST(ArquivoXmlThreadsTest, AssinaturasSimultaneas)
{
    // Uses a folder and an authority of its own in place of the fixture, and reads the certificate
    // from the file, so neither the machine's store nor its environment variable takes part.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    testutil::PkiTeste pki;
    const TCertificadoA1 certificado = LerCertificadoA1(testutil::GravarCertificadoTeste(
        QDir(pasta.path()), QStringLiteral("loja.pfx"),
        pki.Pkcs12(pki.Cliente(QStringLiteral("LOJA"), QStringLiteral("11222333000181"), 0x99), kSenha), kSenha.toUtf8()));

    // Sized before any thread starts: each thread writes only its own element and the vector never
    // grows, so no lock is needed.
    std::vector<QByteArray> assinados(4);
    std::vector<std::thread> threads;
    // The index is captured by value; by reference, a thread could read it after the loop had
    // moved on.
    for (size_t i = 0; i < assinados.size(); ++i)
        threads.emplace_back([&, i] {
            // An exception leaving a thread's function would end the whole process. Caught here,
            // it leaves that thread's slot empty, and the empty text fails the verification below.
            try {
                TArquivoXml documento;
                documento.CarregarXml(NFCe());
                documento.Assinar(QStringLiteral("infNFe"), certificado);
                assinados[i] = documento.Xml();
            } catch (const EBibliotecaNFe&) {
            }
        });
    // All threads must have finished before their results are read.
    for (auto& t : threads)
        t.join();
    for (const QByteArray& xml : assinados) {
        QString erro;
        EXPECT_TRUE(VerificarAssinaturaXml(xml, &erro)) << erro.toStdString();
    }
}

} // namespace
