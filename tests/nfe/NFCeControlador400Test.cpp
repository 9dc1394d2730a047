// The NFC-e controller: its construction checks, the saved files, the status query against
// a loopback SEFAZ, signing and validation of a writer's NFC-e, and the secrets kept out of
// logs and messages.
#include "tests/nfe/ControladorFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "nfe_xml/NFeXmlWriter.h"
#include "platform/ArquivoXml.h"
#include "platform/CertificadosDigitais.h"
#include "platform/ValidadorXsd.h"
#include "tests/CapturaLog.h"
#include "tests/nfe_xml/NotaValidaExemplo.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"
#include "tests/platform/SefazPeer.h"

namespace {

using namespace controlador_teste;

// Each row that expects a message also leaves later arguments blank where it can, so the message
// shows which check ran first. The order held here is schema folder, certificate serial, issuer
// UF, SEFAZ UF. The row of blanks, for example, has an empty serial and both UFs empty, yet must
// complain of the serial.
TEST(NFCeControladorConstrucaoTest, ChecksComeInOrder)
{
    QTemporaryDir schemas;
    const QString arquivo = schemas.filePath(QStringLiteral("nao-e-pasta.xsd"));
    // Opening for writing creates the empty file, and the temporary closes it at once. The path
    // then exists without being a folder, so a check of mere existence would let that row through.
    QFile(arquivo).open(QIODevice::WriteOnly);
    const QString pasta = schemas.path();
    const struct
    {
        const char* nome;
        QString pastaSchemas, serial, ufEmitente, ufSefaz, mensagem;
    } casos[] = {
        {"tudo em branco: a pasta primeiro", "", " ", "", "", "Pasta de Schemas inválida"},
        {"pasta que não existe", pasta + "/faltando", "C0FFEE", "SP", "SP", "Pasta de Schemas inválida"},
        {"um arquivo no lugar da pasta", arquivo, "C0FFEE", "SP", "SP", "Pasta de Schemas inválida"},
        {"série de brancos", pasta, "   ", "", "", "Número de Série do certificado não definido"},
        {"UF do emitente em branco", pasta, "C0FFEE", "", "", "UF do Emitente inválida"},
        {"UF da SEFAZ em branco", pasta, "C0FFEE", "SP", "", "UF da SEFAZ inválida"},
        {"tudo certo", pasta, "C0FFEE", "SP", "SP", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The last row expects an empty text, which stands for a construction that raised nothing.
        EXPECT_EQ(ErroDe<nfe::EnfeCoreError>([&] {
                      // The table lists the serial before the two UFs, but the constructor takes
                      // it after them. All are strings, so a swap would compile and only show up
                      // as a wrong message.
                      TNFCe_Controlador400(2, caso.pastaSchemas, caso.ufEmitente, caso.ufSefaz, caso.serial, 2, 1,
                                           kCsc, {}, {});
                  }),
                  caso.mensagem);
    }
}

TEST_F(NFCeControladorTest, SettersAreReadBackAndSavingStartsOff)
{
    TNFCe_Controlador400 c(2, QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE), "SP", "SP", kSerial, 2, 1, kCsc, {}, {});
    EXPECT_FALSE(c.GetGravarXml());
    EXPECT_EQ(c.GetPastaXml(), QString());
    c.SetGravarXml(true);
    c.SetPastaXml(QStringLiteral("/tmp/xmls"));
    EXPECT_TRUE(c.GetGravarXml());
    EXPECT_EQ(c.GetPastaXml(), QStringLiteral("/tmp/xmls"));
}

TEST_F(NFCeControladorTest, StatusQuerySavesRequestAndAnswerAsUtf8WithBom)
{
    nfe::TnfeDocumentoPtr resposta;
    // The answer comes back through the reference parameter. The test then follows the same
    // exchange in three places: the parsed document, the request the peer received and the two
    // files on disk.
    Controlador()->ConsultarStatusServico(resposta);

    ASSERT_TRUE(resposta);
    EXPECT_TRUE(resposta->Xml().startsWith(QStringLiteral("<retConsStatServ")));
    EXPECT_EQ(resposta->Raiz().TextoFilho(QStringLiteral("cStat")), QStringLiteral("107"));

    const auto pedidos = sefaz.Pedidos();
    // Fatal, because the lines below index the first request.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caminho, QStringLiteral("/ws/NFeStatusServico4"));
    EXPECT_TRUE(pedidos[0].corpo.contains(
        "<consStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cUF>35</cUF>"
        "<xServ>STATUS</xServ></consStatServ>"))
        << pedidos[0].corpo.toStdString();

    const QStringList arquivos = Arquivos();
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(' ').toStdString();
    // Eight digits, a T and nine digits, then "-sta.xml" for the answer or "-ped-sta.xml" for the
    // request. The anchors reject any extra counter, which the first two names of a query must not
    // need.
    const QRegularExpression carimbo(QStringLiteral("^\\d{8}T\\d{9}-(ped-)?sta\\.xml$"));
    QByteArray pedido, retorno;
    // The listing order is not relied on: the longer suffix picks the request and the other file
    // is taken as the answer. If both files had the same suffix, one array would stay empty and
    // its BOM assertion would fail.
    for (const QString& nome : arquivos) {
        EXPECT_TRUE(carimbo.match(nome).hasMatch()) << nome.toStdString();
        (nome.endsWith(QStringLiteral("-ped-sta.xml")) ? pedido : retorno) = Ler(xmls.filePath(nome));
    }
    ASSERT_TRUE(pedido.startsWith(kBom));
    // The first 3 bytes skipped are the BOM. The expected text is the XML declaration plus the
    // element cut out of the body that was sent, without what surrounds it there. The 15 is the
    // length of "</consStatServ>", so that the cut includes the closing tag.
    EXPECT_EQ(pedido.mid(3), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
                                 pedidos[0].corpo.mid(pedidos[0].corpo.indexOf("<consStatServ"),
                                                      pedidos[0].corpo.indexOf("</consStatServ>") + 15 -
                                                          pedidos[0].corpo.indexOf("<consStatServ")));
    ASSERT_TRUE(retorno.startsWith(kBom));
    // Compared byte for byte with what the peer served, so re-serialising or re-encoding the
    // answer before saving it would fail here.
    EXPECT_EQ(retorno.mid(3), SefazPeer::kStatusPadrao);
    EXPECT_TRUE(retorno.contains("Servi\xC3\xA7o")); // "ç" as C3 A7
}

TEST_F(NFCeControladorTest, NothingIsWrittenWhenSavingIsOff)
{
    nfe::TnfeDocumentoPtr resposta;
    // The status query and the signing save their files on separate paths, so both are run with
    // saving off.
    Controlador(kSerial, false)->ConsultarStatusServico(resposta);
    QString assinado;
    Controlador(kSerial, false)->AssinarNFe(NFCeDoEscritor(), assinado);
    EXPECT_TRUE(resposta);
    EXPECT_TRUE(Arquivos().isEmpty()) << Arquivos().join(' ').toStdString();
}

TEST_F(NFCeControladorTest, FilesOfTheSameMillisecondAreAllKept)
{
    auto c = Controlador();
    // A name taken before the stamp's millisecond: whatever the clock, the next one differs.
    QStringList escritos;
    // Thirty quick saves are likely to share milliseconds, and each has its own content, so an
    // overwritten file would show both in the count and in the text read back.
    for (int i = 0; i < 30; ++i)
        escritos << c->SalvarArquivoXml(QStringLiteral("-sta.xml"), QStringLiteral("<r n=\"%1\"/>").arg(i));
    EXPECT_EQ(Arquivos().size(), 30);
    for (int i = 0; i < 30; ++i) {
        // The method returns the path it wrote, which ties save number i to its content even when
        // a counter was put into the name.
        EXPECT_EQ(Ler(escritos[i]), kBom + QStringLiteral("<r n=\"%1\"/>").arg(i).toUtf8()) << i;
        // The documents carry the consumer's data: their owner's only.
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(escritos[i]).constData(), &st), 0);
        // The mask drops the file type bits and keeps the permissions; 0600 is read and write for
        // the owner and nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << i;
    }
    // The unique form keeps the stamp and the operation's suffix: <stamp>-<n>-sta.xml.
    const QRegularExpression forma(QStringLiteral("/\\d{8}T\\d{9}(-\\d+)?-sta\\.xml$"));
    for (const QString& e : escritos)
        EXPECT_TRUE(forma.match(e).hasMatch()) << e.toStdString();

    // Forced: every name of this millisecond already taken once.
    QDir(xmls.path()).removeRecursively();
    // The folder was removed with its files, so the next save finds no name taken and gets the
    // plain stamp.
    QDir().mkpath(xmls.path());
    const QString primeiro = c->SalvarArquivoXml(QStringLiteral("-x.xml"), QStringLiteral("1"));
    // Cuts the 6 characters of "-x.xml", leaving folder and stamp: "/d/20260131T101530123-x.xml"
    // gives "/d/20260131T101530123".
    const QString base = primeiro.left(primeiro.size() - 6);
    // With the plain name and "-2" both taken, a save under the same stamp has to go on to "-3".
    QFile(base + QStringLiteral("-2-x.xml")).open(QIODevice::WriteOnly);
    const QString outro = c->SalvarArquivoXml(QStringLiteral("-x.xml"), QStringLiteral("2"));
    // If the clock has moved to another millisecond, the second save has a new stamp and no clash
    // to solve, so there is nothing to compare.
    if (outro.startsWith(base)) {
        EXPECT_EQ(outro, base + QStringLiteral("-3-x.xml"));
    }
}

TEST_F(NFCeControladorTest, CertificateFaultsAreTheLibrarysAndNamed)
{
    nfe::TnfeDocumentoPtr resposta;
    // Not in store 2: its own class, passing through, naming the serial.
    const QString faltando = ErroDe<platform::ECertificadoNaoEncontrado>(
        [&] { Controlador(QStringLiteral("ABCDEF"))->ConsultarStatusServico(resposta); });
    EXPECT_TRUE(faltando.contains(QStringLiteral("ABCDEF"))) << faltando.toStdString();
    QString assinado;
    // Signing needs the certificate too and must raise the same class as the query, not wrap it in
    // one of its own.
    EXPECT_FALSE(ErroDe<platform::ECertificadoNaoEncontrado>([&] {
                     Controlador(QStringLiteral("ABCDEF"))->AssinarNFe(NFCeDoEscritor(), assinado);
                 }).isEmpty());

    // A password file others may read is refused, and the password is not told.
    QFile::setPermissions(loja.filePath(QStringLiteral("loja.pfx.senha")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const QString recusa = ErroDe<platform::EBibliotecaNFe>([&] { Controlador()->ConsultarStatusServico(resposta); });
    EXPECT_FALSE(recusa.isEmpty());
    EXPECT_FALSE(recusa.contains(QString::fromUtf8(kSenha)));
    // Covers the whole test: neither the missing certificate nor the refused password file let a
    // request go out.
    EXPECT_TRUE(sefaz.Pedidos().empty());
}

TEST_F(NFCeControladorTest, SefazFailureIsTheLibrarysErrorNotTheFamilys)
{
    // The scripted answer is an HTTP-level fault with its own text, so the error can be checked
    // for carrying the server's words.
    sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Fault500, "Servidor em manutencao"});
    nfe::TnfeDocumentoPtr resposta;
    try {
        Controlador()->ConsultarStatusServico(resposta);
        FAIL() << "no error";
    } catch (const nfe::EnfeCoreError&) {
        FAIL() << "a failed exchange is not a SEFAZ refusal";
    } catch (const platform::EBibliotecaNFe& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("manutencao"))) << e.message().toStdString();
    }
    // The request was saved before the exchange; no answer file.
    ASSERT_EQ(Arquivos().size(), 1);
    EXPECT_TRUE(Arquivos()[0].endsWith(QStringLiteral("-ped-sta.xml")));
}

TEST_F(NFCeControladorTest, SignedNFCeVerifiesIsSchemaValidAndBothEntriesAgree)
{
    const QString xml = NFCeDoEscritor();
    auto c = Controlador();
    QString porNFe, porXml;
    c->AssinarNFe(xml, porNFe);
    c->AssinarXml(xml, porXml);
    // Plain equality works because signing the same text with the same key must give the same
    // bytes; an entry point that treated the text differently would break it.
    EXPECT_EQ(porNFe, porXml);

    const QStringList arquivos = Arquivos();
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(' ').toStdString();
    // Each of the two signings saved its own file, and both must hold exactly the text handed back
    // to the caller.
    for (const QString& nome : arquivos) {
        EXPECT_TRUE(nome.endsWith(QStringLiteral("-pre-nfe.xml"))) << nome.toStdString();
        EXPECT_EQ(Ler(xmls.filePath(nome)), kBom + porNFe.toUtf8());
    }

    // The space or ">" after the name keeps SignatureValue and SignatureMethod from being counted
    // as signatures.
    EXPECT_EQ(porNFe.count(QRegularExpression(QStringLiteral("<Signature[ >]"))), 1);
    // The signature must follow infNFe directly as its sibling, and its reference must point to
    // the Id made of "NFe" and the 44-digit key.
    EXPECT_TRUE(porNFe.contains(QRegularExpression(QStringLiteral("</infNFe><Signature[^>]*>"))));
    EXPECT_TRUE(porNFe.contains(QRegularExpression(QStringLiteral("URI=\"#NFe\\d{44}\""))));
    QString erro;
    // The signature and the schema are first checked with the platform functions, apart from the
    // controller, so that its own ValidarXml is not the only witness.
    EXPECT_TRUE(platform::VerificarAssinaturaXml(porNFe.toUtf8(), &erro)) << erro.toStdString();
    QList<platform::TErroSchema> erros;
    EXPECT_TRUE(platform::ValidarXmlDfe(QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE), porNFe.toUtf8(), &erros))
        << platform::TextoErrosSchema(erros).toStdString();
    EXPECT_TRUE(c->ValidarXml(porNFe));
    EXPECT_EQ(Arquivos().size(), 2) << "validating saves nothing";
}

TEST_F(NFCeControladorTest, InvalidDocumentsValidateFalseWithoutException)
{
    QString xml = NFCeDoEscritor();
    // The rows fail at different depths: a well-formed note lacking one element, a root the
    // schemas do not know, a text cut in half, and no text at all.
    const struct
    {
        const char* nome;
        QString texto;
    } casos[] = {
        {"sem natOp", QString(xml).remove(QRegularExpression(QStringLiteral("<natOp>[^<]*</natOp>")))},
        {"raiz desconhecida", QStringLiteral("<?xml version=\"1.0\"?><nada/>")},
        {"mal formado", xml.left(xml.size() / 2)},
        {"vazio", QString()},
    };
    auto c = Controlador();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Starts as true so that a call that throws, and therefore assigns nothing, also fails the
        // check below.
        bool valido = true;
        EXPECT_NO_THROW(valido = c->ValidarXml(caso.texto));
        EXPECT_FALSE(valido);
    }
}

TEST_F(NFCeControladorTest, TheCscAndPasswordsNeverReachALogLineOrMessage)
{
    // Installed before the first controller is built, so that lines written during construction
    // are captured as well.
    auto log = InstalarCapturaLog();
    QStringList mensagens;
    nfe::TnfeDocumentoPtr resposta;
    Controlador()->ConsultarStatusServico(resposta);
    sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Fault500, "Falha"});
    mensagens << ErroDe<platform::EBibliotecaNFe>([&] { Controlador()->ConsultarStatusServico(resposta); });
    // A note authorised and one refused: the CSC takes part in the QR code's digest only.
    QString chave;
    QString xml = NFCeDoEscritor(123, &chave);
    nfe::TnfeRetornoEnvio retorno;
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"),
                     {SefazPeer::Modo::Corpo, "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                              "<tpAmb>2</tpAmb><cStat>225</cStat><xMotivo>Falha no Schema</xMotivo>"
                                              "</retEnviNFe>"});
    // The refusal stands at the root of the answer, so it arrives as an exception whose message
    // can be collected. The call also rewrites xml in place, which is why the QR code is looked
    // for in it afterwards.
    mensagens << ErroDe<nfe::ENfeException>([&] { Controlador()->AutorizarNFe(chave, 1, xml, retorno); });
    EXPECT_FALSE(xml.contains(kCsc));
    EXPECT_TRUE(xml.contains(QStringLiteral("<qrCode>")));
    QFile::setPermissions(loja.filePath(QStringLiteral("loja.pfx.senha")),
                          QFileDevice::ReadOwner | QFileDevice::ReadOther);
    mensagens << ErroDe<platform::EBibliotecaNFe>([&] { Controlador()->ConsultarStatusServico(resposta); });
    // The lines are copied out before the capture is removed, and removal comes before the checks
    // so that they run without it.
    const auto linhas = log->Linhas();
    RemoverCapturaLog(log);

    // Without a line captured, the loop below would pass while proving nothing; the check for
    // empty messages does the same for the errors.
    EXPECT_FALSE(linhas.isEmpty());
    for (const auto& [nivel, linha] : linhas) {
        EXPECT_FALSE(linha.contains(kCsc)) << linha.toStdString();
        EXPECT_FALSE(linha.contains(QString::fromUtf8(kSenha))) << linha.toStdString();
    }
    for (const QString& m : mensagens) {
        EXPECT_FALSE(m.isEmpty());
        EXPECT_FALSE(m.contains(kCsc) || m.contains(QString::fromUtf8(kSenha))) << m.toStdString();
    }
    // Saved files must not hold the CSC either, including the request and the signed note of the
    // refused sending.
    for (const QString& nome : Arquivos())
        EXPECT_FALSE(Ler(xmls.filePath(nome)).contains(kCsc.toUtf8()));
}

} // namespace
