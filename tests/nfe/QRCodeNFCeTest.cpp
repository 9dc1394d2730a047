// The NFC-e QR code: the digests of both versions against values computed apart, where the
// group lands, what is refused and before what, numbers under a comma locale, the CSC kept
// out of the URL and the log, and a really signed note that still verifies and validates.
#include "nfe/QRCodeNFCe.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "core/Exceptions.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "nfe_xml/NFeXmlWriter.h"
#include "platform/ArquivoXml.h"
#include "platform/ValidadorXsd.h"
#include "tests/CapturaLog.h"
#include "tests/nfe_xml/LocalePtBR.h"
#include "tests/nfe_xml/NotaValidaExemplo.h"
#include "tests/platform/CertificadoLojaTeste.h"

namespace {

const QString kChave = QStringLiteral("35240511222333000181650010000001231165589395");
// Enters the digests but must not appear in any address or log line, which one test below checks
// by searching for this text.
const QString kCsc = QStringLiteral("CSCTESTE123");
// The two addresses differ so that swapping them shows in the result. Version 1 takes just this
// one and writes it in urlChave too.
const QString kUrl = QStringLiteral("https://hom.nfce.fazenda.sp.gov.br/qrcode");
const QString kUrlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
// "2024-05-07T10:00:00-03:00" byte by byte in hexadecimal.
const QString kDhEmiHexa = QStringLiteral("323032342d30352d30375431303a30303a30302d30333a3030");

// The values are pasted into the XML as they are, so a case can give "dez" or "1,8" to provoke a
// conversion error. The cases use designated initialisers, which C++ requires in declaration
// order; moving a field here breaks their compilation.
struct Nota
{
    QString dest = {};     // the dest group's children, "" for no dest
    // One decimal on purpose, to show that the QR code formats the number: 10.5 has to come out as
    // 10.50.
    QString vNF = QStringLiteral("10.5");
    QString vICMS = QStringLiteral("1.8");
    bool assinada = true;
    bool emLote = false;   // inside enviNFe
    QString itens = {};    // the det elements before total
};

// A minimal signed NFC-e with the values the QR code reads.
QString Xml(const Nota& n)
{
    const QString dest = n.dest.isEmpty() ? QString() : QStringLiteral("<dest>") + n.dest + QStringLiteral("</dest>");
    // It has the shape of a signature but no real one: the code under test needs the DigestValue,
    // and "abc=" makes its hexadecimal easy to check by hand. A really signed note has its own
    // test at the end.
    const QString assinatura =
        n.assinada ? QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference "
                                    "URI=\"#NFe%1\"><DigestValue>abc=</DigestValue></Reference></SignedInfo>"
                                    "</Signature>")
                         .arg(kChave)
                   : QString();
    // The items use marker %6 but stand between dest and total, where the schema puts them. A
    // single arg call with all the texts replaces the markers in one pass, so a percent sign
    // inside a value is not taken for a marker.
    const QString nfe = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
                                       "Id=\"NFe%1\"><ide><tpAmb>2</tpAmb><dhEmi>2024-05-07T10:00:00-03:00</dhEmi>"
                                       "</ide>%2%6<total><ICMSTot><vICMS>%3</vICMS><vNF>%4</vNF></ICMSTot></total>"
                                       "</infNFe>%5</NFe>")
                            .arg(kChave, dest, n.vICMS, n.vNF, assinatura, n.itens);
    // Inside the batch the note is no longer the root element, so its position has to be found
    // rather than assumed.
    return n.emLote ? QStringLiteral("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1"
                                     "</idLote><indSinc>1</indSinc>") +
                          nfe + QStringLiteral("</enviNFe>")
                    : nfe;
}

// The text with the group right after "</infNFe>".
QString ComGrupo(const QString& xml, const QString& grupo)
{
    // Works on a copy because replace changes the string in place. It inserts at every
    // "</infNFe>", so it suits texts that hold a single note.
    QString r = xml;
    return r.replace(QStringLiteral("</infNFe>"), QStringLiteral("</infNFe>") + grupo);
}

// The token number 1 is fixed here; version 1 writes it with six digits, cIdToken=000001.
QString V1(const QString& xml, const QString& url = kUrl)
{
    QString r;
    nfe::AdicionarQRCodeV1(xml, 1, url, kCsc, r);
    return r;
}

// The same token number goes out without padding in version 2, as the "1" just before the digest.
QString V2(const QString& xml, bool online, const QString& url = kUrl)
{
    QString r;
    nfe::AdicionarQRCodeV2(xml, 1, url, kUrlChave, kCsc, online, r);
    return r;
}

TEST(QRCodeNFCeTest, Version2OnlineAndOfflineGiveTheKnownDigests)
{
    // Online, the parameters are the key, version, environment, token and digest. In contingency
    // the day, the total and the signature digest come between the environment and the token, so
    // the two forms give different digests for the same note.
    const struct
    {
        const char* nome;
        bool online;
        QString p;
    } casos[] = {
        {"online", true, kChave + "|2|2|1|ce7b55cabaf30fa1ae41bfde846c636a27b3a1c4"},
        // day 07, 10.5 written 10.50, digVal of "abc="
        {"contingência", false, kChave + "|2|2|07|10.50|6162633d|1|6cf5a5e37d5eb3a93795f29991a2ee8b61fab204"},
    };
    const QString xml = Xml({});
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Comparing the whole text also proves that nothing outside the inserted group changed.
        EXPECT_EQ(V2(xml, caso.online),
                  ComGrupo(xml, "<infNFeSupl><qrCode>" + kUrl + "?p=" + caso.p + "</qrCode><urlChave>" + kUrlChave +
                                    "</urlChave></infNFeSupl>"));
    }
}

TEST(QRCodeNFCeTest, Version1WithAndWithoutRecipient)
{
    // The part shared by the cases. The date goes as the hexadecimal of its text, the amounts with
    // two decimals, and the digest as the bytes of "abc=", which are 61 62 63 3d.
    const QString comum = "dhEmi=" + kDhEmiHexa + "&vNF=10.50&vICMS=1.80&digVal=6162633d&cIdToken=000001";
    // cDest enters between tpAmb and dhEmi only when the recipient has a document, and it changes
    // the digest. A dest with just a name therefore shares its digest with a note that has no
    // dest. The batch wrapper and the items change nothing either, since the parameters stay the
    // same.
    const struct
    {
        const char* nome;
        Nota nota;
        QString parametros;
    } casos[] = {
        {"sem dest: nenhum cDest", {}, "chNFe=" + kChave + "&nVersao=100&tpAmb=2&" + comum +
                                           "&cHashQRCode=873ef6bd66584503b518f9fb15e3d223917986b6"},
        {"dest com CPF", {.dest = "<CPF>12345678909</CPF><xNome>A</xNome>"},
         "chNFe=" + kChave + "&nVersao=100&tpAmb=2&cDest=12345678909&" + comum +
             "&cHashQRCode=8e7d8cfb5a7d49a8a0fbe5ab06ceda74c0c4e9d3"},
        {"dest sem documento: nenhum cDest", {.dest = "<xNome>A</xNome>"},
         "chNFe=" + kChave + "&nVersao=100&tpAmb=2&" + comum + "&cHashQRCode=873ef6bd66584503b518f9fb15e3d223917986b6"},
        {"dentro de enviNFe", {.emLote = true}, "chNFe=" + kChave + "&nVersao=100&tpAmb=2&" + comum +
                                                    "&cHashQRCode=873ef6bd66584503b518f9fb15e3d223917986b6"},
        {"dentro de enviNFe, com itens e dest",
         {.dest = "<CPF>12345678909</CPF>", .emLote = true, .itens = "<det nItem=\"1\"><prod/></det>"},
         "chNFe=" + kChave + "&nVersao=100&tpAmb=2&cDest=12345678909&" + comum +
             "&cHashQRCode=8e7d8cfb5a7d49a8a0fbe5ab06ceda74c0c4e9d3"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString xml = Xml(caso.nota);
        // The version 1 address joins its parameters with "&", which is not allowed bare in XML
        // text, hence the CDATA. Version 2 separates them with "|" and needs none.
        EXPECT_EQ(V1(xml), ComGrupo(xml, "<infNFeSupl><qrCode><![CDATA[" + kUrl + "?" + caso.parametros +
                                             "]]></qrCode><urlChave>" + kUrl + "</urlChave></infNFeSupl>"));
    }
}

TEST(QRCodeNFCeTest, Version2ReplacesItsGroupVersion1AddsAnother)
{
    const QString xml = Xml({});
    const QString uma = V2(xml, true);
    // Applying version 2 again to its own result must give the identical text, and a contingency
    // group must be fully replaced by the online one.
    EXPECT_EQ(V2(uma, true), uma);
    EXPECT_EQ(V2(V2(xml, false), true), uma);
    EXPECT_EQ(V2(uma, true).count(QStringLiteral("<infNFeSupl>")), 1);
    // Version 1 does not look for an existing group, so a second call on its result leaves two.
    EXPECT_EQ(V1(V1(xml)).count(QStringLiteral("<infNFeSupl>")), 2);
}

// The values are found by a scan of the text that skips the items; whatever shape it does
// not take goes to the parser. Either way a note of the same values gets the same group.
TEST(QRCodeNFCeTest, EveryShapeOfTheSameNoteGivesTheSameGroup)
{
    // Has a recipient so that version 1 reads every value it can use, cDest included.
    const QString simples = Xml({.dest = "<CPF>12345678909</CPF>"});
    // The item carries an amount of its own, which must not be taken for the note's total.
    const QString kItem = QStringLiteral("<det nItem=\"1\"><prod><xProd>A</xProd><vProd>10.50</vProd></prod></det>");
    // Returns a changed copy, so each case starts again from the same simple note.
    const auto troca = [&](const QString& de, const QString& para) { return QString(simples).replace(de, para); };
    const auto comItens = [&] { return troca("<total>", kItem + kItem + "<total>"); };
    // Each reference takes 76 characters, so 500 of them put some 38,000 characters between the
    // start of ide and dest.
    const QString referencias = QStringLiteral("<NFref><refNFe>%1</refNFe></NFref>").arg(kChave).repeated(500);
    // The shapes hide or split the values without changing them: "10.<!-- x -->5" is still 10.5
    // and "&#50;" is still 2. Where ide, dest, Signature or total is repeated, the first one
    // counts. The empty CPF is followed by a CNPJ with the same digits, so cDest has to come out
    // the same. The 99 amounts are decoys inside comments, CDATA, escaped text or later groups;
    // reading one would change the total and the digest.
    const struct
    {
        const char* nome;
        QString xml;
    } casos[] = {
        {"declaração, comentário e quebras", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- nota -->\n" +
                                                 troca("<ide>", "\n  <ide>\n    ")},
        {"comentário dentro do valor", troca("<vNF>10.5", "<vNF>10.<!-- x -->5")},
        {"referência no valor", troca("<tpAmb>2", "<tpAmb>&#50;")},
        {"CDATA no valor", troca("<vNF>10.5", "<vNF><![CDATA[10.5]]>")},
        {"Id entre apóstrofos", troca("Id=\"NFe" + kChave + "\"", "Id='NFe" + kChave + "'")},
        {"'>' num atributo", troca("versao=\"4.00\"", "versao=\"4>00\"")},
        {"segundo ide: vale o primeiro", troca("</ide>", "</ide><ide><tpAmb>1</tpAmb></ide>")},
        {"segunda assinatura: vale a primeira", troca("</Signature>", "</Signature><Signature/>")},
        {"segundo dest: vale o primeiro", troca("</dest>", "</dest><dest><CPF>99999999999</CPF></dest>")},
        {"valor vazio fechado em si", troca("<CPF>12345678909</CPF>", "<CPF/><CNPJ>12345678909</CNPJ>")},
        {"itens", comItens()},
        {"<vNF> num comentário de item",
         troca("<total>", kItem + "<det><!-- <total><ICMSTot><vNF>99</vNF></ICMSTot></total> --></det><total>")},
        {"<vNF> num CDATA de item", troca("<total>", kItem + "<det><prod><xProd><![CDATA[<vNF>99</vNF>]]></xProd>"
                                                             "</prod></det><total>")},
        {"&lt;vNF&gt; no xProd",
         troca("<total>", kItem + "<det><prod><xProd>&lt;vNF&gt;99&lt;/vNF&gt;</xProd></prod></det><total>")},
        {"dest depois de um ide longo", comItens().replace("</ide>", referencias + "</ide>")},
        {"IBSCBSTot e vNFTot depois de ICMSTot",
         comItens().replace("</ICMSTot>", "</ICMSTot><IBSCBSTot><gIBS><vIBS>9.00</vIBS></gIBS></IBSCBSTot>"
                                          "<vNFTot>99.00</vNFTot>")},
        // After the items, markup that hides text could fake their end: the parser reads.
        {"comentário com um fim de item depois do total",
         comItens().replace("</total>", "</total><!-- </det><total><ICMSTot><vICMS>1.8</vICMS><vNF>99</vNF>"
                                        "</ICMSTot></total> -->")},
        {"CDATA com um fim de item nas informações",
         comItens().replace("</total>", "</total><infAdic><infCpl><![CDATA[</det>]]></infCpl></infAdic>")},
        {"segundo total depois dos itens",
         comItens().replace("</total>", "</total><total><ICMSTot><vNF>99</vNF></ICMSTot></total>")},
        {"total entre os itens", troca("<total>", kItem + "<total>").replace("</total>", "</total>" + kItem)},
    };
    for (const bool online : {true, false}) {
        const QString base2 = V2(simples, online);
        const QString base1 = V1(simples);
        // The 9 is the length of "</infNFe>", so pos is where the group was inserted.
        const qsizetype pos = simples.indexOf(QStringLiteral("</infNFe>")) + 9;
        for (const auto& caso : casos) {
            SCOPED_TRACE(caso.nome);
            // The result is longer than the simple note by exactly the group, so the difference in
            // size is the length to cut.
            const QString grupo2 = base2.mid(pos, base2.size() - simples.size());
            const QString grupo1 = base1.mid(pos, base1.size() - simples.size());
            // The group taken from the simple note must appear unchanged in the other shape, right
            // after its own "</infNFe>".
            EXPECT_EQ(V2(caso.xml, online), ComGrupo(caso.xml, grupo2));
            EXPECT_EQ(V1(caso.xml), ComGrupo(caso.xml, grupo1));
        }
    }
}

// The error class and text a call raises; the result must stay as it was.
template <class Erro>
QString ErroDe(const std::function<void(QString&)>& acao)
{
    // A recognisable starting value: the catch block checks that it is still there, so a refusal
    // that had already written part of its result would fail.
    QString resultado = QStringLiteral("intocado");
    try {
        acao(resultado);
    } catch (const Erro& e) {
        EXPECT_EQ(resultado, QStringLiteral("intocado"));
        return e.message();
    }
    // Returned when nothing is thrown. It matches none of the expected messages, so the comparison
    // fails and shows what was produced. Exceptions of another class are not caught and fail the
    // test by themselves.
    return QStringLiteral("nada levantado; resultado: ") + resultado;
}

TEST(QRCodeNFCeTest, RefusalsLeaveTheResultAsItWas)
{
    // The two versions word the refusal differently: version 1 starts with "Erro: " and version 2
    // does not.
    const QString semUrl1 = QStringLiteral("Erro: Não foi possivel gerar o QR Code. A URL de consulta publica da NFCe "
                                           "não foi informada corretamente");
    const QString semUrl2 = QStringLiteral("Não foi possivel gerar o QR Code. A URL de consulta publica da NFCe não "
                                           "foi informada corretamente");
    const QString naoAssinado =
        QStringLiteral("Não é possível gerar a URL do QR-Code. Xml não assinado digitalmente");
    // A text that is neither XML nor signed: the address is checked before anything is read.
    const QString lixo = QStringLiteral("<NFe");
    const QString semAssinatura = Xml({.assinada = false});
    // Spaces and a tab count as a blank address. The missing signature is refused in both
    // versions, and also online, where the digest is not among the parameters.
    const struct
    {
        const char* nome;
        std::function<void(QString&)> acao;
        QString mensagem;
    } casos[] = {
        {"v1 url em branco", [&](QString& r) { nfe::AdicionarQRCodeV1(lixo, 1, " \t", kCsc, r); }, semUrl1},
        {"v2 url em branco", [&](QString& r) { nfe::AdicionarQRCodeV2(lixo, 1, "  ", kUrlChave, kCsc, true, r); },
         semUrl2},
        {"v1 sem assinatura", [&](QString& r) { nfe::AdicionarQRCodeV1(semAssinatura, 1, kUrl, kCsc, r); },
         naoAssinado},
        {"v2 online sem assinatura",
         [&](QString& r) { nfe::AdicionarQRCodeV2(semAssinatura, 1, kUrl, kUrlChave, kCsc, true, r); }, naoAssinado},
        {"v2 contingência sem assinatura",
         [&](QString& r) { nfe::AdicionarQRCodeV2(semAssinatura, 1, kUrl, kUrlChave, kCsc, false, r); },
         naoAssinado},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(ErroDe<core::EValidationError>(caso.acao), caso.mensagem);
    }
    // Not well-formed, however far it looks like a note: the parser's own error.
    for (const QString& malFormado : {lixo, QString(semAssinatura).replace("</ide>", "</idx>"),
                                      semAssinatura + "<NFe/>", QString(semAssinatura).remove("</NFe>")}) {
        SCOPED_TRACE(malFormado.toStdString());
        // Four ways to be malformed: cut short, a mismatched closing tag, a second root and a
        // missing closing tag. None of these texts is signed either, so the parser's error must
        // come before the signature check.
        EXPECT_TRUE(ErroDe<nfe::EnfeXmlError>([&](QString& r) { nfe::AdicionarQRCodeV1(malFormado, 1, kUrl, kCsc, r); })
                        .startsWith(QStringLiteral("XML mal formado")));
    }
    // A total that is not a number fails in its conversion, naming the text.
    EXPECT_TRUE(ErroDe<core::EConvertError>([&](QString& r) {
                    // Contingency is needed here, because the online parameters of version 2 do
                    // not include the total.
                    nfe::AdicionarQRCodeV2(Xml({.vNF = "dez"}), 1, kUrl, kUrlChave, kCsc, false, r);
                }).contains(QStringLiteral("'dez'")));
    // Version 1 is the one that writes vICMS. The comma is refused rather than read as a decimal
    // mark. V1 fills its own string, so r is assigned only if nothing is thrown.
    EXPECT_TRUE(ErroDe<core::EConvertError>([&](QString& r) { r = V1(Xml({.vICMS = "1,8"})); })
                    .contains(QStringLiteral("'1,8'")));
}

TEST(QRCodeNFCeTest, NumbersUseAPointUnderABrazilianLocale)
{
    // Locals are destroyed in reverse order, so restaura goes before the temporary directory is
    // removed.
    QTemporaryDir pasta;
    locale_teste::TRestauraLocale restaura;
    // Skips instead of failing, since the locale depends on the machine.
    if (!locale_teste::UsarLocalePtBR(pasta))
        GTEST_SKIP() << "pt_BR.UTF-8 indisponível";
    // The amount above a thousand would show a grouping mark as well as a comma: 1234.5 has to
    // stay 1234.50, and 7 becomes 7.00.
    const QString xml = Xml({.vNF = "1234.5", .vICMS = "7"});
    EXPECT_TRUE(V2(xml, false).contains(QStringLiteral("|07|1234.50|6162633d|1|")));
    EXPECT_TRUE(V1(xml).contains(QStringLiteral("&vNF=1234.50&vICMS=7.00&")));
}

TEST(QRCodeNFCeTest, TheCscNeverReachesTheUrlNorTheLog)
{
    // Installed before the calls so that their lines are caught. The lines are copied and the
    // capture removed before the checks; log keeps the captured object alive for the two searches
    // at the end.
    const auto log = InstalarCapturaLog();
    const QString xml = Xml({});
    const QString r2 = V2(xml, true);
    const QString r1 = V1(xml);
    const auto linhas = log->Linhas();
    RemoverCapturaLog(log);
    EXPECT_FALSE(r1.contains(kCsc));
    EXPECT_FALSE(r2.contains(kCsc));
    for (const auto& [nivel, linha] : linhas)
        EXPECT_FALSE(linha.contains(kCsc)) << linha.toStdString();
    // The parameters are still logged, at DEBUG, without the secret.
    EXPECT_TRUE(log->Contem(core::LogLevel::Debug, "Lista de parametros QR-Code: " + kChave + "|2|2|1"));
    // The full address may be logged because it holds the digest computed with the secret, not the
    // secret itself.
    EXPECT_TRUE(log->Contem(core::LogLevel::Debug, "URL QR-Code: " + kUrl + "?p=" + kChave +
                                                       "|2|2|1|ce7b55cabaf30fa1ae41bfde846c636a27b3a1c4"));
}

// The writer's NFC-e signed with a certificate of the tests' CA, then given its QR code: the
// signed bytes are kept, the note validates, and digVal is the signature's own digest.
TEST(QRCodeNFCeTest, ReallySignedNoteKeepsItsSignatureAndValidates)
{
    nfe_xml::TNFe n;
    nfe_exemplo::PreencherNotaValida(n);
    // The example's own signature and QR code group are cleared, as this test adds both: the
    // signature first, the group after it.
    n.Signature = {};
    n.infNFeSupl = {};
    nfe_xml::TNFeXmlWriter w(n);
    w.EscreverNFe({});
    platform::TArquivoXml documento;
    documento.CarregarXml(w.Documento().Xml());
    // The signature covers infNFe. The QR code group is placed outside that element, so it can be
    // added afterwards without changing what was signed.
    documento.Assinar(QStringLiteral("infNFe"), testutil::CertificadoLojaTeste());
    const QString assinado = documento.GetXml();

    // The digest is read back from the signed text, since it depends on the note's content and
    // cannot be written here as a constant.
    const nfe::TnfeDocumentoPtr lido = nfe::CriarDocumentoXml(assinado);
    const QString digest = lido->Filho(QStringLiteral("Signature"))
                               .Filho(QStringLiteral("SignedInfo"))
                               .Filho(QStringLiteral("Reference"))
                               .TextoFilho(QStringLiteral("DigestValue"));
    // An empty digest would reduce the last check to looking for "||1|", so the test stops here.
    ASSERT_FALSE(digest.isEmpty());
    const QString online = V2(assinado, true);
    // The signed bytes are all kept: taking the group out gives the signed text back.
    EXPECT_EQ(QString(online).remove(QRegularExpression(QStringLiteral("<infNFeSupl>.*</infNFeSupl>"))), assinado);
    // The schema errors are collected so that a failed validation prints them.
    QList<platform::TErroSchema> erros;
    EXPECT_TRUE(platform::ValidarXmlDfe(nfe_exemplo::PastaSchemas(), online.toUtf8(), &erros))
        << platform::TextoErrosSchema(erros).toStdString();
    EXPECT_TRUE(online.contains("?p=" + w.ChaveAcesso() + "|2|1|1|")); // the example is tpAmb 1
    // The hexadecimal is made from the characters of the base64 text, not from the decoded bytes,
    // the same rule that turns "abc=" into 6162633d.
    EXPECT_TRUE(V2(assinado, false).contains("|" + nfe::TextoParaHexa(digest.toUtf8()) + "|1|"));
}

} // namespace
