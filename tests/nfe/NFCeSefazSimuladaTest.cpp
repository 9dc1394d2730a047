// The NFC-e controller against the loopback SEFAZ playing SEFAZ: every request it sends is
// checked there as SEFAZ checks it (schemas, signature, key, the QR code with the CSC), and
// the answers follow what SEFAZ holds (authorised, duplicate, cancelled, voided).
#include <gtest/gtest.h>

#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/nfe/ControladorFixture.h"

namespace {

using namespace controlador_teste;

// The DigestValue of a signed note.
QString DigestValue(const QString& xml)
{
    // Moves past the 13 characters of "<DigestValue>". Only the first digest is read, so the note
    // is expected to hold one signature.
    const qsizetype inicio = xml.indexOf(QStringLiteral("<DigestValue>")) + 13;
    return xml.mid(inicio, xml.indexOf(QStringLiteral("</DigestValue>")) - inicio);
}

class NFCeSefazSimuladaTest : public NFCeControladorTest
{
protected:
    void SetUp() override
    {
        // The base set-up must come first, as it prepares the peer that the next two lines switch
        // to simulation and give its CSC.
        NFCeControladorTest::SetUp();
        sefaz.SimularSefaz();
        // The peer gets the same CSC the controllers use; with another one, the QR code check
        // refuses the note with 464.
        sefaz.DefinirCsc(1, kCsc);
    }

    // Authorises note nNF; its key and signed XML come back.
    bool Autorizar(int nNF, QString& chave, QString& xml, nfe::TnfeRetornoEnvio& retorno, int lote = 1)
    {
        // The writer gives the unsigned note and its key. The call below then replaces xml with
        // the signed text, so callers can compare its digest with the one SEFAZ holds.
        xml = NFCeDoEscritor(nNF, &chave);
        // False means SEFAZ answered and did not authorise the note, with the reason in retorno. A
        // batch refused as a whole raises an exception instead.
        return Controlador()->AutorizarNFe(chave, lote, xml, retorno);
    }
};

TEST_F(NFCeSefazSimuladaTest, ANoteIsAuthorisedOnceAndItsSituationGivesTheProtocol)
{
    QString chave, xml;
    nfe::TnfeRetornoEnvio retorno;
    ASSERT_TRUE(Autorizar(123, chave, xml, retorno)) << retorno.cStat.toStdString() << " " << retorno.xMotivo.toStdString();
    EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
    EXPECT_EQ(retorno.nProt.size(), 15);
    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0].chave, chave);
    // The digest ties the authorisation to this exact content, which the key alone does not do.
    EXPECT_EQ(notas[0].digVal, DigestValue(xml));

    // The same key again: a duplicate.
    QString deNovo = NFCeDoEscritor(123);
    nfe::TnfeRetornoEnvio duplicada;
    // A duplicate is an ordinary refusal: the call returns false with 204 and raises nothing.
    EXPECT_FALSE(Controlador()->AutorizarNFe(chave, 2, deNovo, duplicada));
    EXPECT_EQ(duplicada.cStat, QStringLiteral("204"));

    // The situation holds the first authorisation, with our digest.
    nfe::TnfeDocumentoPtr situacao;
    Controlador()->ConsultarSituacaoNFe(chave, situacao);
    const nfe::TnfeElemento infProt = situacao->Filho(QStringLiteral("protNFe")).Filho(QStringLiteral("infProt"));
    EXPECT_EQ(infProt.TextoFilho(QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(infProt.TextoFilho(QStringLiteral("nProt")), retorno.nProt);
    EXPECT_EQ(infProt.TextoFilho(QStringLiteral("digVal")), DigestValue(xml));

    // An unknown key.
    Controlador()->ConsultarSituacaoNFe(QString(chave).replace(25, 9, QStringLiteral("000000999")), situacao);
    // The key asked for had its 9 digits from position 25, the note number, changed to 999, which
    // was never sent.
    EXPECT_EQ(situacao->Raiz().TextoFilho(QStringLiteral("cStat")), QStringLiteral("217"));
}

TEST_F(NFCeSefazSimuladaTest, ANoteSignedBeforeIsSentWithItsOneSignature)
{
    QString chave;
    const QString original = NFCeDoEscritor(130, &chave);
    QString assinado;
    auto controlador = Controlador();
    // The note is signed on its own first, and the signed text is then sent as if it had been
    // stored between the two steps.
    controlador->AssinarNFe(original, assinado);
    QString xml = assinado;
    nfe::TnfeRetornoEnvio retorno;
    ASSERT_TRUE(controlador->AutorizarNFe(chave, 1, xml, retorno)) << retorno.xMotivo.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("</Signature>")), 1);
    // An equal digest shows that the signed content was left alone; the peer's copy is checked as
    // well, since that is what was really sent.
    EXPECT_EQ(DigestValue(xml), DigestValue(assinado));
    EXPECT_EQ(sefaz.Notas().at(0).digVal, DigestValue(assinado));
}

TEST_F(NFCeSefazSimuladaTest, SefazsDecisionsReachTheAnswerRecord)
{
    const struct
    {
        const char* nome;
        QString cStat, xMotivo;
        bool autorizada;
    } casos[] = {
        {"fora de prazo", "150", "Autorizado o uso da NF-e, autorizacao fora de prazo", true},
        {"denegada", "302", "Uso Denegado : Irregularidade fiscal do destinatario", false},
    };
    // Raised before each use, giving notes 201 and 202. A repeated number would give a repeated
    // key and bring in the duplicate rule.
    int nNF = 200;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The decision stays in force until it is replaced or cleared, so the loop is followed by
        // a call with empty values before the ordinary rules are tested.
        sefaz.DecidirAutorizacao(caso.cStat, caso.xMotivo);
        QString chave, xml;
        nfe::TnfeRetornoEnvio retorno;
        EXPECT_EQ(Autorizar(++nNF, chave, xml, retorno), caso.autorizada);
        EXPECT_EQ(retorno.cStat, caso.cStat);
        EXPECT_EQ(retorno.xMotivo, caso.xMotivo);
        // Also holds for the denied note: a false result may still come with a protocol number
        // that has to be kept.
        EXPECT_FALSE(retorno.nProt.isEmpty());
        EXPECT_TRUE(retorno.xmlProt.contains(chave));
    }
    sefaz.DecidirAutorizacao({}, {});

    // Another key for a number already used.
    QString chave, xml;
    nfe::TnfeRetornoEnvio retorno;
    ASSERT_TRUE(Autorizar(300, chave, xml, retorno));
    xml = NFCeDoEscritor(300);
    xml.replace(QStringLiteral("<cNF>40404040</cNF>"), QStringLiteral("<cNF>40404041</cNF>"));
    // The first 35 digits run from the UF to the emission type and stay the same; the next 8 are
    // the new cNF. That makes 43 digits, still without the check digit.
    const QString outraChave = chave.left(35) + QStringLiteral("40404041");
    // Replaces the 43 digits wherever the key appears. The old check digit still follows them and
    // is exchanged below, once the new one is known.
    xml.replace(chave.left(43), outraChave);
    // The check digit of the new key.
    int soma = 0, peso = 2;
    // Modulo 11 from the right: the weights run from 2 to 9 and start again, so position 42 weighs
    // 2, position 35 weighs 9 and position 34 weighs 2 again.
    for (int i = 42; i >= 0; --i) {
        soma += outraChave.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // A remainder of 0 or 1 gives 0, as 11 less it would not fit one digit; a remainder of 4 gives
    // 7.
    const QString dv = QString::number(resto < 2 ? 0 : 11 - resto);
    xml.replace(outraChave + chave.right(1), outraChave + dv);
    xml.replace(QStringLiteral("<cDV>") + chave.right(1) + QStringLiteral("</cDV>"), QStringLiteral("<cDV>") + dv + QStringLiteral("</cDV>"));
    // Issuer, series and number match note 300 but the key differs, so the answer is 539 and not
    // the 204 of a repeated key.
    EXPECT_FALSE(Controlador()->AutorizarNFe(outraChave + dv, 2, xml, retorno));
    EXPECT_EQ(retorno.cStat, QStringLiteral("539"));

    // The batch refused at its root.
    sefaz.RecusarLote(QStringLiteral("225"), QStringLiteral("X"));
    try {
        Autorizar(301, chave, xml, retorno);
        ADD_FAILURE() << "no error";
    } catch (const nfe::ENfeException& e) {
        // The whole message is fixed, with its CR LF and the environment on the second line.
        EXPECT_EQ(e.message(), QStringLiteral("Erro: 225-X\r\nAmbiente: 2"));
    }
}

TEST_F(NFCeSefazSimuladaTest, AWrongCscIsCaughtBySefaz)
{
    // Replaces the CSC registered under the same number, so the controller goes on computing its
    // digest with a secret the peer no longer holds.
    sefaz.DefinirCsc(1, QStringLiteral("OUTRO-CSC"));
    QString chave, xml;
    nfe::TnfeRetornoEnvio retorno;
    EXPECT_FALSE(Autorizar(124, chave, xml, retorno));
    EXPECT_EQ(retorno.cStat, QStringLiteral("464"));
}

// The receipt road carries the first QR code form, which SEFAZ no longer takes: the poll
// ends in that refusal, read like any processed batch.
TEST_F(NFCeSefazSimuladaTest, TheReceiptRoadEndsInSefazsDecision)
{
    QString chave;
    QString xml = NFCeDoEscritor(125, &chave);
    QString nRec;
    auto c = Controlador();
    c->EnviarNFeAssincrono(chave, 5, xml, nRec);
    // The receipt only says that the batch was taken in; the decision on the note comes from the
    // poll below.
    EXPECT_FALSE(nRec.isEmpty());
    nfe::TnfeRetornoEnvio retorno;
    EXPECT_FALSE(c->AguardarProcessamentoRetorno(nRec, 100, 3, retorno));
    EXPECT_EQ(retorno.cStat, QStringLiteral("464"));
    EXPECT_TRUE(retorno.xmlProt.contains(chave));
    // The whole list is compared, so a second pause or one of another length would fail. The
    // expected entry is 500 although the call passes 100.
    EXPECT_EQ(c->pausas, std::vector<int>{500});
}

TEST_F(NFCeSefazSimuladaTest, CancellationIsRegisteredOnceAndTheSituationFollows)
{
    QString chave, xml;
    nfe::TnfeRetornoEnvio retorno;
    ASSERT_TRUE(Autorizar(126, chave, xml, retorno));

    // Catches the operator's messages while it is in scope. The first cancellation passes true and
    // must leave exactly one text.
    testutil::TMensagensTemporarias mensagens;
    QString nProtCanc, xmlPedido, xmlRetorno;
    nfe::TnfeDocumentoPtr resposta;
    Controlador()->CancelarNFe(chave, QStringLiteral("11222333000181"), QStringLiteral("CANCELAMENTO POR ERRO NA EMISSAO"),
                               retorno.nProt, 7, nProtCanc, xmlPedido, xmlRetorno, true, resposta);
    EXPECT_FALSE(nProtCanc.isEmpty());
    EXPECT_EQ(mensagens->Textos().size(), 1);
    nfe::TnfeDocumentoPtr situacao;
    Controlador()->ConsultarSituacaoNFe(chave, situacao);
    EXPECT_EQ(situacao->Raiz().TextoFilho(QStringLiteral("cStat")), QStringLiteral("101"));

    try {
        // The same key and protocol under another batch number: what counts as the duplicate is
        // the event, not the batch.
        Controlador()->CancelarNFe(chave, QStringLiteral("11222333000181"),
                                   QStringLiteral("CANCELAMENTO POR ERRO NA EMISSAO"), retorno.nProt, 8, nProtCanc,
                                   xmlPedido, xmlRetorno, false, resposta);
        ADD_FAILURE() << "no error";
    } catch (const nfe::ENfeException& e) {
        EXPECT_EQ(e.CStat(), 573);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Duplicidade")));
        // The answer is reachable from the exception and from the output parameter, and both must
        // hold the same text.
        EXPECT_EQ(e.XmlRetorno(), xmlRetorno);
    }

    // A correction letter of the cancelled note is SEFAZ's to refuse; of an authorised one, registered.
    QString outra, xmlOutra;
    ASSERT_TRUE(Autorizar(127, outra, xmlOutra, retorno));
    nfe::TnfeRetornoEvento evento;
    QString envio;
    Controlador()->EnviarCartaCorrecao(outra, QStringLiteral("11222333000181"), QStringLiteral("1"),
                                       QStringLiteral("Correcao do endereco de entrega"), 9, evento, envio, resposta);
    EXPECT_EQ(evento.cStat, QStringLiteral("135"));
}

TEST_F(NFCeSefazSimuladaTest, ARangeIsVoidedOnce)
{
    QString xmlPedido, xmlRetorno;
    // Voids numbers 10 to 20; the last argument, 65, is the NFC-e model.
    Controlador()->InutilizarNumeracao(35, QStringLiteral("11222333000181"), 2026, 1, 10, 20,
                                       QStringLiteral("Falha na numeracao do sistema"), xmlPedido, xmlRetorno,
                                       QStringLiteral("65"));
    EXPECT_TRUE(xmlRetorno.contains(QStringLiteral("<cStat>102</cStat>"))) << xmlRetorno.toStdString();
    try {
        // The range 15 to 16 lies inside 10 to 20, so overlapping is enough for the refusal; the
        // limits need not be the same.
        Controlador()->InutilizarNumeracao(35, QStringLiteral("11222333000181"), 2026, 1, 15, 16,
                                           QStringLiteral("Falha na numeracao do sistema"), xmlPedido, xmlRetorno,
                                           QStringLiteral("65"));
        ADD_FAILURE() << "no error";
    } catch (const nfe::ENfeException& e) {
        EXPECT_EQ(e.CStat(), 241);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro: 241-"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\nAmbiente: 2")));
    }
}

} // namespace
