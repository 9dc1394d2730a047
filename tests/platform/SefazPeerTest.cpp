// The loopback peer playing SEFAZ: each check of the authorisation with its code, duplicates,
// denials, the receipt road, the situation before and after a cancellation, the events' and
// the voiding's checks, an answer lost after processing and a late one.
#include "tests/platform/SefazPeer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/ArquivoXml.h"
#include "platform/CertificadosDigitais.h"
#include "platform/NfeCoreErro.h"
#include "platform/NfeWebService.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"

// GoogleTest finds this by argument-dependent lookup, so it has to sit in QString's own namespace,
// the global one, and not in the unnamed one below. With it a failed comparison prints the text
// itself.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using platform::EBibliotecaNFe;
using testutil::SefazPeer;

// Goes into the key, the issuer's data, the events and the client certificate alike; the tests for
// another author depend on these agreeing.
const QString kCnpj = QStringLiteral("11222333000181");
// SetUp registers it for idToken 1, the pair that Nota uses by default, so an untouched Nota gets
// a QR code hash the peer accepts.
const QString kCsc = QStringLiteral("CSC-DO-PAR-0001");
const QString kSenha = QStringLiteral("senha-da-loja");
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kUrlQr = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=");

// Every value of that element in a return document, in order.
QStringList Valores(const QString& xml, const QString& elemento)
{
    QStringList valores;
    // Matches just elements without attributes or children. In the returns the answer's own cStat
    // comes before that of the note or event, so value(0) is the outer verdict and value(1) the
    // inner one.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(elemento));
    for (auto it = re.globalMatch(xml); it.hasNext();)
        valores << it.next().captured(1);
    return valores;
}

// The defaults describe a note that is authorised. A test names the number and the one thing it
// wants wrong, as in {.nNF = 108, .dvErrado = true}, so the code it gets back has a single cause.
struct Nota
{
    int nNF = 1;
    QString cNF = QStringLiteral("40404040");
    int tpEmis = 1;           // 9: off-line, with the off-line QR code
    bool dvErrado = false;    // the key's check digit off by one
    // Zero keeps the number of the key.
    int nNFNaIde = 0;         // another number in ide than in the key
    bool qr = true;
    int idToken = 1;
    QString csc = kCsc;
    bool alterarDepois = false; // a byte of infNFe changed after signing
};

// Builds the 44-digit access key: 6 digits for state, year and month, 14 of CNPJ, 5 for model and
// series, 9 of number, 1 of tpEmis and 8 of cNF make 43, and the check digit completes it. The
// fixed parts have to agree with the ide group written by NFe(), and cNF must keep its eight
// digits.
QString Chave(const Nota& n)
{
    const QString base = QStringLiteral("352405") + kCnpj + QStringLiteral("65001")
                         + QString::number(n.nNF).rightJustified(9, u'0') + QString::number(n.tpEmis) + n.cNF;
    // Modulo 11 with weights 2 to 9, repeating from the right. For note 101 with the other
    // defaults the sum is 424, the remainder 6 and the digit 11 - 6 = 5.
    int soma = 0, peso = 2;
    for (qsizetype i = base.size() - 1; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1)
        soma += base.at(i).digitValue() * peso;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    const int dv = 11 - soma % 11 >= 10 ? 0 : 11 - soma % 11;
    // The wrong digit wraps from 9 to 0, so the key keeps its length and differs from the right
    // one in every case.
    return base + QString::number(n.dvErrado ? (dv + 1) % 10 : dv);
}

// GoogleTest builds a new fixture for each test, so every test starts with a peer of its own that
// has no notes, and counts such as Notas().size() are exact.
class SefazPeerTest : public ::testing::Test
{
protected:
    SefazPeerTest() : sefaz(pki) {}

    void SetUp() override
    {
        ASSERT_TRUE(loja.isValid() && servicos.isValid());
        // The variable belongs to the whole process, so TearDown removes it before the temporary
        // folder goes away with the fixture.
        qputenv("PDV_CERTIFICADOS_MAQUINA", loja.path().toUtf8());
        // The same hexadecimal number comes back as the text "C0FFEE" in Servico and "c0ffee" in
        // Assinado; the three have to be changed together.
        cliente = pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), kCnpj, 0x0C0FFEE);
        ASSERT_FALSE(testutil::GravarCertificadoTeste(QDir(loja.path()), QStringLiteral("loja.pfx"),
                                                     pki.Pkcs12(cliente, kSenha), kSenha.toUtf8())
                         .isEmpty());
        sefaz.EscreverServicos(servicos.path());
        opcoes.arquivoCa = sefaz.EscreverCa(servicos.path());
        // Servico reads these options each time it is called, so a test can tighten them before
        // its next call.
        opcoes.segundosConexao = 5;
        opcoes.segundosTotal = 20;
        sefaz.SimularSefaz();
        // No other idToken gets a CSC, which is what the case with idToken 7 relies on.
        sefaz.DefinirCsc(1, kCsc);
    }
    void TearDown() override { qunsetenv("PDV_CERTIFICADOS_MAQUINA"); }

    std::unique_ptr<platform::INfeWebService> Servico()
    {
        platform::TNfeWebServiceFactory fabrica(servicos.path());
        fabrica.SetOpcoesTransporte(opcoes);
        // Copied into the lambda, so the credential does not depend on the fixture. The provider
        // hands out this one certificate whatever it is asked for.
        const auto c = cliente;
        fabrica.SetProvedorCredencial(
            [c](const QString&, int) { return platform::TCredencialTls{c.certificadoPem, c.chavePem}; });
        return fabrica.CriarWebService(5, 2, QStringLiteral("SP"), 35, QStringLiteral("C0FFEE"), 2);
    }

    // Signs the named element and gives back the document as text. Callers that want a broken
    // signature edit that text afterwards, because signing again would make it valid.
    static QString Assinado(const QString& xml, const QString& elemento)
    {
        platform::TArquivoXml arquivo;
        arquivo.CarregarXml(xml);
        arquivo.Assinar(elemento, QStringLiteral("c0ffee"), platform::kRepositorioMaquina);
        return arquivo.GetXml();
    }

    // The note signed, with its QR code of version 2 computed here.
    static QString NFe(const Nota& n)
    {
        const QString chave = Chave(n);
        QString xml = Assinado(
            QStringLiteral(
                "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
                "<ide><cUF>35</cUF><cNF>%2</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>%3</nNF>"
                "<dhEmi>2024-05-10T14:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
                "<tpImp>4</tpImp><tpEmis>%4</tpEmis><cDV>%5</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
                "<indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>PDV</verProc>%6</ide>"
                "<emit><CNPJ>%7</CNPJ><xNome>Loja Exemplo</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr>"
                "<nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
                "<CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>123456789110</IE>"
                "<CRT>1</CRT></emit>"
                "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>ARROZ TIPO 1</xProd>"
                "<NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom>"
                "<vProd>10.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib>"
                "<vUnTrib>10.00</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig>"
                "<CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>"
                "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
                "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet>"
                "<vProd>10.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
                "<vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
                "<vOutro>0.00</vOutro><vNF>10.00</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
                "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag></infNFe></NFe>")
                .arg(chave, n.cNF)
                .arg(n.nNFNaIde ? n.nNFNaIde : n.nNF)
                .arg(n.tpEmis)
                .arg(chave.right(1))
                .arg(n.tpEmis == 9 ? QStringLiteral("<dhCont>2024-05-10T14:00:00-03:00</dhCont>"
                                                    "<xJust>Sem comunicacao com a SEFAZ</xJust>")
                                   : QString())
                .arg(kCnpj),
            QStringLiteral("infNFe"));
        // Comes after the signing because the off-line form needs the DigestValue. The group is
        // inserted behind the closing tag of infNFe, outside the signed element, so the signature
        // still holds.
        if (n.qr) {
            const QString digest = Valores(xml, QStringLiteral("DigestValue")).value(0);
            QString p = chave + QStringLiteral("|2|2|");
            // On-line the parameters are key|2|2|1; off-line they are key|2|2|10|10.00|digest|1.
            // The 10 and the 10.00 repeat the day of dhEmi and the vNF of the XML above and must
            // follow them if those change. The digest is the hex of its base64 text, not of the
            // decoded bytes.
            if (n.tpEmis == 9)
                p += QStringLiteral("10|10.00|%1|").arg(QString::fromLatin1(digest.toLatin1().toHex()));
            p += QString::number(n.idToken);
            // The CSC is joined straight onto the parameters for the hash and is not itself
            // written into the QR code.
            const QByteArray hash =
                QCryptographicHash::hash((p + n.csc).toUtf8(), QCryptographicHash::Sha1).toHex();
            xml.replace(QStringLiteral("</infNFe>"),
                        QStringLiteral("</infNFe><infNFeSupl><qrCode><![CDATA[%1%2|%3]]></qrCode>"
                                       "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"
                                       "</infNFeSupl>")
                            .arg(kUrlQr, p, QString::fromLatin1(hash)));
        }
        // Changes the product name within infNFe and leaves DigestValue as it was, so the content
        // no longer matches its signature while the QR code stays right.
        if (n.alterarDepois)
            xml.replace(QStringLiteral("ARROZ TIPO 1"), QStringLiteral("ARROZ TIPO 2"));
        return xml;
    }

    // With indSinc 1 the answer carries the note's result at once; with 0 it carries a receipt to
    // be queried later.
    static QString EnviNFe(const QString& nfe, const QString& indSinc = QStringLiteral("1"))
    {
        return QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>000000000000042</idLote>"
                              "<indSinc>%2</indSinc>%3</enviNFe>")
            .arg(kNs, indSinc, nfe);
    }

    // Signs and sends one note through a new service. Equal Nota values give the same key, so
    // calling it twice is how a test sends a duplicate.
    QString Autorizar(const Nota& n) { return Servico()->Autorizacao(QStringLiteral("4.00"), EnviNFe(NFe(n))); }

    QString Situacao(const QString& chave)
    {
        return Servico()->ConsultaProtocolo(
            QStringLiteral("4.00"),
            QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
                           "<chNFe>%2</chNFe></consSitNFe>")
                .arg(kNs, chave));
    }

    // Members are built in the order of declaration, and sefaz takes its certificates from pki in
    // its constructor, so pki has to stay ahead of it.
    testutil::PkiTeste pki;
    SefazPeer sefaz;
    QTemporaryDir loja, servicos;
    testutil::TCertificadoTeste cliente;
    platform::TOpcoesTransporte opcoes;
};

// Each check in its order, with the code SEFAZ gives for it; a root-level refusal has no
// protNFe.
TEST_F(SefazPeerTest, AutorizacaoDaCadaFalhaSeuCodigo)
{
    // Puts off building and signing to the loop, so a failure there is reported under the name of
    // its case. The note is copied because the lambda outlives the argument.
    const auto comNota = [](const Nota& n) { return [n] { return EnviNFe(NFe(n)); }; };
    const struct
    {
        const char* nome;
        std::function<QString()> envio;
        // An empty cStatNota stands for a batch refused as a whole. Every case has a note number
        // of its own, so that no duplicate code hides the one expected.
        QString cStatLote, cStatNota;
    } casos[] = {
        {"on-line válida", comNota({.nNF = 101}), "104", "100"},
        {"off-line válida", comNota({.nNF = 102, .tpEmis = 9}), "104", "100"},
        {"quebra de linha no fim", [] { return EnviNFe(NFe({.nNF = 103})) + u'\n'; }, "588", ""},
        {"espaço entre tags",
         [] { return EnviNFe(NFe({.nNF = 104})).replace(QStringLiteral("</idLote>"), QStringLiteral("</idLote> ")); },
         "588", ""},
        {"prefixo de namespace",
         [] {
             // The prefix is declared and not used by any element; the declaration is enough for
             // the 587.
             return EnviNFe(NFe({.nNF = 105}))
                 .replace(QStringLiteral("versao=\"4.00\"><idLote>"),
                          QStringLiteral("xmlns:nfe=\"urn:outro\" versao=\"4.00\"><idLote>"));
         },
         "587", ""},
        {"lote sem idLote",
         [] { return EnviNFe(NFe({.nNF = 106})).remove(QStringLiteral("<idLote>000000000000042</idLote>")); },
         "225", ""},
        {"infNFe alterado depois de assinado", comNota({.nNF = 107, .alterarDepois = true}), "104", "297"},
        {"dígito da chave", comNota({.nNF = 108, .dvErrado = true}), "104", "236"},
        {"chave que não é a da ide", comNota({.nNF = 109, .nNFNaIde = 9}), "104", "502"},
        {"sem QR code", comNota({.nNF = 110, .qr = false}), "104", "394"},
        {"hash com outro CSC", comNota({.nNF = 111, .csc = QStringLiteral("OUTRO")}), "104", "464"},
        {"hash off-line com outro CSC", comNota({.nNF = 112, .tpEmis = 9, .csc = QStringLiteral("OUTRO")}), "104",
         "464"},
        {"idToken sem CSC", comNota({.nNF = 113, .idToken = 7}), "104", "796"},
    };
    // One service object goes through all the cases, so it also has to keep working after each
    // refusal.
    auto servico = Servico();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString envio = caso.envio();
        const QString retorno = servico->Autorizacao(QStringLiteral("4.00"), envio);
        ASSERT_TRUE(retorno.startsWith(QStringLiteral("<retEnviNFe xmlns=\"%1\" versao=\"4.00\">").arg(kNs)))
            << retorno.toStdString();
        const QStringList cStat = Valores(retorno, QStringLiteral("cStat"));
        EXPECT_EQ(cStat.value(0), caso.cStatLote);
        // With no second cStat, value(1) is a null QString, which compares equal to the empty text
        // of the table.
        EXPECT_EQ(cStat.value(1), caso.cStatNota);
        EXPECT_EQ(retorno.contains(QStringLiteral("<protNFe")), !caso.cStatNota.isEmpty());
        EXPECT_EQ(Valores(retorno, QStringLiteral("tpAmb")).value(0), QStringLiteral("2"));
        const bool autorizada = caso.cStatNota == u"100";
        EXPECT_EQ(Valores(retorno, QStringLiteral("nProt")).size(), autorizada ? 1 : 0);
        if (autorizada) {
            // The protocol has to repeat the digest of the note that was sent, which ties the
            // answer to that very document.
            EXPECT_EQ(Valores(retorno, QStringLiteral("digVal")).value(0),
                      Valores(envio, QStringLiteral("DigestValue")).value(0));
        }
    }
    const auto notas = sefaz.Notas();
    // Of the thirteen cases just the two valid ones are kept, in the order they were sent.
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(notas[0].chave, Chave({.nNF = 101}));
    EXPECT_EQ(notas[0].nProt.size(), 15);
    // Compared as numbers: protocols must grow from one note to the next.
    EXPECT_LT(notas[0].nProt.toLongLong(), notas[1].nProt.toLongLong());
    EXPECT_TRUE(notas[0].protNFe.contains("<cStat>100</cStat>"));
}

// A duplicate is judged in two ways: the same key again gives 204, while another key for a number
// already used gives 539 and names the key that holds it. Neither adds a note.
TEST_F(SefazPeerTest, MesmaChaveDaDuplicidadeEOutraChaveDoMesmoNumero539)
{
    const QString primeira = Autorizar({.nNF = 500});
    ASSERT_EQ(Valores(primeira, QStringLiteral("cStat")).value(1), QStringLiteral("100"));

    const QString mesma = Autorizar({.nNF = 500});
    EXPECT_EQ(Valores(mesma, QStringLiteral("cStat")).value(1), QStringLiteral("204"));
    EXPECT_TRUE(Valores(mesma, QStringLiteral("xMotivo")).value(1).startsWith(
        QStringLiteral("Rejeição: Duplicidade de NF-e [nRec:")));

    // Just cNF differs, which also changes the check digit, so the number is the same and the key
    // is not.
    const QString outra = Autorizar({.nNF = 500, .cNF = QStringLiteral("12345678")});
    EXPECT_EQ(Valores(outra, QStringLiteral("cStat")).value(1), QStringLiteral("539"));
    EXPECT_TRUE(Valores(outra, QStringLiteral("xMotivo")).value(1).contains(QStringLiteral("[chNFe:") + Chave({.nNF = 500})));
    EXPECT_EQ(sefaz.Notas().size(), 1u);
}

// A decision or a batch refusal stays in force for the following sends until it is replaced or
// cleared, so the order of the steps matters here.
TEST_F(SefazPeerTest, DecisoesDoTesteERecusaDoLote)
{
    sefaz.DecidirAutorizacao(QStringLiteral("302"), QStringLiteral("Uso Denegado : Irregularidade fiscal do destinatário"));
    const QString denegada = Autorizar({.nNF = 600});
    EXPECT_EQ(Valores(denegada, QStringLiteral("cStat")), QStringList({"104", "302"}));
    EXPECT_EQ(Valores(denegada, QStringLiteral("nProt")).size(), 1); // a denial keeps its protocol
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    EXPECT_EQ(sefaz.Notas()[0].cStat, QStringLiteral("302"));
    // The denial is what the situation query reports for the key from then on, even after the
    // decision changes for later notes.
    EXPECT_EQ(Valores(Situacao(Chave({.nNF = 600})), QStringLiteral("cStat")).value(0), QStringLiteral("302"));

    // Replaces the 302 without clearing it first.
    sefaz.DecidirAutorizacao(QStringLiteral("150"), QStringLiteral("Autorizado o uso da NF-e, autorização concedida fora de prazo"));
    EXPECT_EQ(Valores(Autorizar({.nNF = 601}), QStringLiteral("cStat")).value(1), QStringLiteral("150"));

    sefaz.RecusarLote(QStringLiteral("225"), QStringLiteral("X"));
    const QString recusado = Autorizar({.nNF = 602});
    // A single cStat shows that the batch refusal answers in place of the decision still set, with
    // no result for the note.
    EXPECT_EQ(Valores(recusado, QStringLiteral("cStat")), QStringList({"225"}));
    EXPECT_EQ(Valores(recusado, QStringLiteral("xMotivo")), QStringList({"X"}));
    sefaz.RecusarLote({}, {});
    sefaz.DecidirAutorizacao({}, {});
    // The same note 602 now gets 100 and not 204, which proves that the refused batch stored
    // nothing.
    EXPECT_EQ(Valores(Autorizar({.nNF = 602}), QStringLiteral("cStat")), QStringList({"104", "100"}));
}

// Follows the asynchronous road: the batch gets a receipt and no result, and the result is fetched
// with the receipt's number.
TEST_F(SefazPeerTest, LoteAssincronoPeloRecibo)
{
    auto servico = Servico();
    const QString recebido = servico->Autorizacao(QStringLiteral("4.00"), EnviNFe(NFe({.nNF = 700}), QStringLiteral("0")));
    EXPECT_EQ(Valores(recebido, QStringLiteral("cStat")), QStringList({"103"}));
    EXPECT_FALSE(recebido.contains(QStringLiteral("<protNFe")));
    const QString nRec = Valores(recebido, QStringLiteral("nRec")).value(0);
    // Stops the test here if no receipt came, since the queries below would mean nothing without
    // one.
    ASSERT_EQ(nRec.size(), 15);

    const auto recibo = [&](const QString& numero) {
        return servico->RetAutorizacao(
            QStringLiteral("4.00"), QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                                                   "<nRec>%2</nRec></consReciNFe>")
                                        .arg(kNs, numero));
    };
    const QString processado = recibo(nRec);
    EXPECT_EQ(Valores(processado, QStringLiteral("cStat")), QStringList({"104", "100"}));
    EXPECT_EQ(Valores(processado, QStringLiteral("chNFe")), QStringList({Chave({.nNF = 700})}));
    // A receipt that was not issued gets 106 and no note.
    EXPECT_EQ(Valores(recibo(QStringLiteral("999999999999999")), QStringLiteral("cStat")), QStringList({"106"}));
}

class SefazPeerEventoTest : public SefazPeerTest
{
protected:
    // The defaults cancel a note properly once chave and nProt are given; a case then spoils one
    // field. The default dhEvento is half an hour after the dhEmi written by NFe().
    struct Evento
    {
        QString chave = {};
        QString nProt = {};
        QString id = {}; // empty: the right one
        QString cOrgao = QStringLiteral("35");
        QString autor = kCnpj;
        QString dhEvento = QStringLiteral("2024-05-10T15:00:00-03:00");
        bool semJustificativa = false;
        bool alterarDepois = false;
    };

    // Signs and sends a cancellation. The right Id joins "ID", the event type 110111, the 44
    // digits of the key and the sequence on two digits, 54 characters in all, and has to agree
    // with tpEvento, chNFe and nSeqEvento in the body.
    QString Cancelar(const Evento& e)
    {
        QString xml = Assinado(
            QStringLiteral(
                "<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote><evento xmlns=\"%1\" versao=\"1.00\">"
                "<infEvento Id=\"%2\"><cOrgao>%3</cOrgao><tpAmb>2</tpAmb><CNPJ>%4</CNPJ><chNFe>%5</chNFe>"
                "<dhEvento>%6</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                "<nProt>%7</nProt>%8</detEvento></infEvento></evento></envEvento>")
                .arg(kNs, e.id.isEmpty() ? QStringLiteral("ID110111") + e.chave + QStringLiteral("01") : e.id,
                     e.cOrgao, e.autor, e.chave, e.dhEvento, e.nProt,
                     e.semJustificativa ? QString() : QStringLiteral("<xJust>Venda desfeita pelo cliente</xJust>")),
            QStringLiteral("infEvento"));
        // The edit falls in xJust, inside the signed element, so it has no effect together with
        // semJustificativa.
        if (e.alterarDepois)
            xml.replace(QStringLiteral("Venda desfeita"), QStringLiteral("Venda refeita"));
        return Servico()->RecepcaoEvento(QStringLiteral("1.00"), xml);
    }
};

// Takes one key through its life: unknown (217), authorised (100), cancelled (101), and then a
// second cancellation refused.
TEST_F(SefazPeerEventoTest, SituacaoAntesEDepoisDoCancelamento)
{
    const QString chave = Chave({.nNF = 800});
    const QString antes = Situacao(chave);
    EXPECT_EQ(Valores(antes, QStringLiteral("cStat")), QStringList({"217"}));
    EXPECT_FALSE(antes.contains(QStringLiteral("<protNFe")));

    const QString autorizacao = Autorizar({.nNF = 800});
    const QString nProt = Valores(autorizacao, QStringLiteral("nProt")).value(0);
    const QString autorizada = Situacao(chave);
    EXPECT_EQ(Valores(autorizada, QStringLiteral("cStat")), QStringList({"100", "100"}));
    // The query must give back the protocol stored at authorisation exactly, not one built anew.
    EXPECT_TRUE(autorizada.contains(QString::fromUtf8(sefaz.Notas()[0].protNFe)));

    const QString cancelamento = Cancelar({.chave = chave, .nProt = nProt});
    ASSERT_TRUE(cancelamento.startsWith(QStringLiteral("<retEnvEvento xmlns=\"%1\" versao=\"1.00\">").arg(kNs)));
    // 128 speaks for the batch of events and 135 for the event itself.
    EXPECT_EQ(Valores(cancelamento, QStringLiteral("cStat")), QStringList({"128", "135"}));
    EXPECT_TRUE(cancelamento.contains(QStringLiteral("<retEvento versao=\"1.00\"><infEvento>")));
    EXPECT_EQ(Valores(cancelamento, QStringLiteral("xEvento")), QStringList({"Cancelamento"}));
    EXPECT_EQ(Valores(cancelamento, QStringLiteral("nProt")).value(0).size(), 15);
    EXPECT_TRUE(sefaz.Notas()[0].cancelada);

    const QString cancelada = Situacao(chave);
    // Just the first cStat is compared, because this answer also carries the event, which may
    // bring codes of its own.
    EXPECT_EQ(Valores(cancelada, QStringLiteral("cStat")).value(0), QStringLiteral("101"));
    EXPECT_TRUE(cancelada.contains(QStringLiteral("<procEventoNFe versao=\"1.00\"><evento")));

    // Sent with the same sequence number, so it counts as the same event: 573, where the first
    // attempt had 135.
    const QString repetido = Cancelar({.chave = chave, .nProt = nProt});
    EXPECT_EQ(Valores(repetido, QStringLiteral("cStat")), QStringList({"128", "573"}));
    EXPECT_EQ(Valores(repetido, QStringLiteral("xMotivo")).value(1), QStringLiteral("Rejeição: Duplicidade de Evento"));
}

// All the cases work on one authorised note. As each of them is refused, the note stays as it was
// and the cases do not depend on their order.
TEST_F(SefazPeerEventoTest, CadaFalhaDoEventoComSeuCodigo)
{
    const QString chave = Chave({.nNF = 900});
    const QString nProt = Valores(Autorizar({.nNF = 900}), QStringLiteral("nProt")).value(0);
    // A lone 215 means the whole batch was refused before any event was looked at; the others pass
    // the batch with 128 and fail on the event. The date case lies one second before the note's
    // dhEmi of 14:30:00, and the unknown note has a well-formed key that was not sent.
    const struct
    {
        const char* nome;
        Evento evento;
        QStringList cStat;
    } casos[] = {
        {"sem xJust", {.chave = chave, .nProt = nProt, .semJustificativa = true}, {"215"}},
        {"alterado depois de assinado", {.chave = chave, .nProt = nProt, .alterarDepois = true}, {"128", "297"}},
        {"Id com outra sequência", {.chave = chave, .nProt = nProt, .id = "ID110111" + chave + "02"}, {"128", "572"}},
        {"outro órgão", {.chave = chave, .nProt = nProt, .cOrgao = "41"}, {"128", "455"}},
        {"outro autor", {.chave = chave, .nProt = nProt, .autor = "99888777000100"}, {"128", "574"}},
        {"antes da emissão", {.chave = chave, .nProt = nProt, .dhEvento = "2024-05-10T14:29:59-03:00"}, {"128", "577"}},
        {"nota desconhecida", {.chave = Chave({.nNF = 901}), .nProt = nProt}, {"128", "580"}},
        {"outro protocolo", {.chave = chave, .nProt = "135999999999999"}, {"128", "222"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(Valores(Cancelar(caso.evento), QStringLiteral("cStat")), caso.cStat);
    }
    // No refused event may have left a mark on the note.
    EXPECT_FALSE(sefaz.Notas()[0].cancelada);
}

TEST_F(SefazPeerTest, InutilizacaoDaFaixa)
{
    // Uses up number 30, so that the range 25 to 35 below contains an authorised note.
    Autorizar({.nNF = 30});
    // Without an id the right one is built: "ID", state and year, CNPJ, model and series, then
    // both ends of the range on nine digits each. The other two arguments spoil the Id or the
    // signed text.
    const auto inutilizar = [&](int inicio, int fim, const QString& id = {}, bool alterar = false) {
        QString xml = Assinado(
            QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"4.00\"><infInut Id=\"%2\"><tpAmb>2</tpAmb>"
                           "<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano><CNPJ>%3</CNPJ><mod>65</mod>"
                           "<serie>1</serie><nNFIni>%4</nNFIni><nNFFin>%5</nNFFin>"
                           "<xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>")
                .arg(kNs,
                     id.isEmpty() ? QStringLiteral("ID3524") + kCnpj + QStringLiteral("65001")
                                        + QString::number(inicio).rightJustified(9, u'0')
                                        + QString::number(fim).rightJustified(9, u'0')
                                  : id,
                     kCnpj)
                .arg(inicio)
                .arg(fim),
            QStringLiteral("infInut"));
        // The change is inside infInut, after the signature was made.
        if (alterar)
            xml.replace(QStringLiteral("pulada"), QStringLiteral("saltada"));
        return Servico()->Inutilizacao(QStringLiteral("4.00"), xml);
    };
    const QString homologada = inutilizar(10, 20);
    ASSERT_TRUE(homologada.startsWith(QStringLiteral("<retInutNFe xmlns=\"%1\" versao=\"4.00\"><infInut>").arg(kNs)));
    EXPECT_EQ(Valores(homologada, QStringLiteral("cStat")), QStringList({"102"}));
    EXPECT_EQ(Valores(homologada, QStringLiteral("xMotivo")), QStringList({"Inutilização de número homologado"}));
    EXPECT_EQ(Valores(homologada, QStringLiteral("nNFIni")), QStringList({"10"}));
    EXPECT_EQ(Valores(homologada, QStringLiteral("nProt")).value(0).size(), 15);

    // These run in order and depend on it. The first two collide with the range 10 to 20 voided
    // above, the second by number 20 alone. Both bad requests for 40 to 45 must leave that range
    // free, or the last case would get 241 instead of 102.
    const struct
    {
        const char* nome;
        int inicio, fim;
        QString id;
        bool alterar;
        QString cStat;
    } casos[] = {
        {"a mesma faixa", 10, 20, {}, false, "241"},
        {"sobrepõe a inutilizada", 20, 25, {}, false, "241"},
        {"contém uma nota autorizada", 25, 35, {}, false, "241"},
        {"Id de outra faixa", 40, 45, "ID35241122233300018165001000000040000000046", false, "502"},
        {"alterada depois de assinada", 40, 45, {}, true, "297"},
        {"faixa livre", 40, 45, {}, false, "102"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(Valores(inutilizar(caso.inicio, caso.fim, caso.id, caso.alterar), QStringLiteral("cStat")),
                  QStringList({caso.cStat}));
    }
}

// The answer lost after SEFAZ acted: the note is authorised all the same.
TEST_F(SefazPeerTest, QuedaDepoisDeProcessarGuardaANota)
{
    // Rescripts the authorisation service alone; the situation query stays simulated, so it can
    // tell afterwards what became of the note.
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {.modo = SefazPeer::Modo::SefazQueda});
    // The client sees just a broken connection and has to report it as an error, not as a refusal.
    EXPECT_THROW(Autorizar({.nNF = 1000}), EBibliotecaNFe);
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    EXPECT_EQ(Valores(Situacao(Chave({.nNF = 1000})), QStringLiteral("cStat")), QStringList({"100", "100"}));
}

TEST_F(SefazPeerTest, AtrasoPassaDoLimiteDoCliente)
{
    // Set before Situacao creates its service, which takes the options as they are then.
    opcoes.segundosTotal = 1;
    // Without a delay the answer fits in the one second, so the failure below comes from the delay
    // alone.
    EXPECT_EQ(Valores(Situacao(Chave({.nNF = 1})), QStringLiteral("cStat")), QStringList({"217"}));
    // Four seconds against a limit of one leave a wide margin on a slow machine. The peer gives up
    // the rest of the wait when the fixture is destroyed.
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {.modo = SefazPeer::Modo::Sefaz, .atrasoMs = 4000});
    // Caught by hand rather than with EXPECT_THROW, because the message must also name the limit
    // that was set.
    try {
        Situacao(Chave({.nNF = 1}));
        ADD_FAILURE() << "the late answer arrived";
    } catch (const EBibliotecaNFe& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("a SEFAZ não respondeu em 1 s (tempo limite da chamada)"))) << e.message().toStdString();
    }
}

} // namespace
