// The NFC-e controller's authorisation, receipt road, events, number voiding and queries
// against the loopback SEFAZ: the requests as SEFAZ receives them (checked against the
// schema package), the saved files, and how each answer is read.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/Bundle.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "nfe/TabelaMensRetorno.h"
#include "platform/ArquivoXml.h"
#include "platform/ValidadorXsd.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/nfe/ControladorFixture.h"
#include "tests/nfe_xml/LocalePtBR.h"

namespace {

using namespace controlador_teste;

// Shared by the scripted answers and the expected requests, so both sides use one namespace. It is
// a QByteArray and also joins QString expressions, which Qt converts from UTF-8.
const QByteArray kNs = QByteArrayLiteral("http://www.portalfiscal.inf.br/nfe");

// The request inside nfeDadosMsg, as sent.
QByteArray Requisicao(const SefazPeer::Pedido& pedido)
{
    // The tag is looked up without its closing bracket because it may carry attributes such as a
    // namespace. The content starts just after the next '>'. The envelope has to be in the body:
    // nothing here checks for its absence.
    const qsizetype abre = pedido.corpo.indexOf("<nfeDadosMsg");
    const qsizetype inicio = pedido.corpo.indexOf('>', abre) + 1;
    return pedido.corpo.mid(inicio, pedido.corpo.indexOf("</nfeDadosMsg>") - inicio);
}

// Builds the batch-level answer. The protocol goes in verbatim as the last child, so leaving it
// empty gives an answer that speaks of the batch alone, as when the batch itself is refused.
QByteArray RetEnviNFe(const QByteArray& cStat, const QByteArray& xMotivo, const QByteArray& protocolo = {})
{
    return "<retEnviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>PEER-1.0</verAplic><cStat>"
        + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF><dhRecbto>2026-12-16T10:00:00-03:00"
        "</dhRecbto>" + protocolo + "</retEnviNFe>";
}

// Builds the note-level protocol that goes inside RetEnviNFe or a receipt answer. With an empty
// nProt the whole element is left out instead of being sent empty, which is how the rejected cases
// are told from the denied one.
QByteArray ProtNFe(const QByteArray& cStat, const QByteArray& xMotivo, const QByteArray& nProt = {})
{
    // The key is the same literal whichever note was sent, so the tests compare code, number and
    // text from the protocol, not its key.
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>PEER-1.0</verAplic><chNFe>"
           "35240511222333000181650010000001231404040400</chNFe><dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto>"
        + (nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt + "</nProt>") + "<digVal>AAAA</digVal><cStat>" + cStat
        + "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

// An event answer has two levels, each with its own cStat: the batch and, inside it, the event.
// Without cStatEvento there is no retEvento at all, which stands for a batch refused before any
// event was looked at.
QByteArray RetEnvEvento(const QByteArray& cStat, const QByteArray& xMotivo, const QByteArray& cStatEvento = {},
                        const QByteArray& xMotivoEvento = {})
{
    QByteArray evento;
    // The event carries the same nProt even when its code is a refusal. The tests rely on this:
    // cancellation must then leave its protocol output empty, while the correction letter still
    // reports 135260000000077.
    if (!cStatEvento.isEmpty())
        evento = "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>PEER-1.0</verAplic><cOrgao>35"
                 "</cOrgao><cStat>" + cStatEvento + "</cStat><xMotivo>" + xMotivoEvento + "</xMotivo><nProt>"
                 "135260000000077</nProt></infEvento></retEvento>";
    return "<retEnvEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>7</idLote><tpAmb>2</tpAmb><verAplic>PEER-1.0"
           "</verAplic><cOrgao>35</cOrgao><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo + "</xMotivo>" + evento
        + "</retEnvEvento>";
}

// An authoriser whose every answer is one text.
class WebServiceFixo : public platform::INfeWebService
{
public:
    explicit WebServiceFixo(QString resposta) : m_resposta(std::move(resposta)) {}
    // The arguments are ignored and nothing passes through the loopback peer, so the text reaches
    // the controller exactly as given, leading blanks and malformed markup included.
    QString StatusServico(const QString&, const QString&) override { return m_resposta; }
    QString Autorizacao(const QString&, const QString&) override { return m_resposta; }
    QString RetAutorizacao(const QString&, const QString&) override { return m_resposta; }
    QString ConsultaProtocolo(const QString&, const QString&) override { return m_resposta; }
    QString Inutilizacao(const QString&, const QString&) override { return m_resposta; }
    QString ConsultaCadastro(const QString&, const QString&) override { return m_resposta; }
    QString RecepcaoEvento(const QString&, const QString&) override { return m_resposta; }

private:
    QString m_resposta;
};

// Adds to the controller fixture the two checks these tests repeat: finding a saved file by the
// end of its name, and validating XML against the schema package.
class NFCeAutorizacaoTest : public NFCeControladorTest
{
protected:
    // Returns the first match in the order of Arquivos(), or an empty string when there is none.
    // The suffix must be long enough to tell neighbours apart: "-000000000000042-lot.xml" does not
    // match the "-000000000000042-env-lot.xml" file, while "-lot.xml" alone would match both.
    QString ArquivoTerminadoEm(const QString& fim) const
    {
        for (const QString& nome : Arquivos())
            if (nome.endsWith(fim))
                return nome;
        return {};
    }
    bool ValidoNoSchema(const QByteArray& xml) const
    {
        QList<platform::TErroSchema> erros;
        const bool valido = platform::ValidarXmlDfe(QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE), xml, &erros);
        // The failure is recorded here, where the schema errors and the XML are at hand. The
        // result is still returned, so the caller's EXPECT_TRUE adds a second failure that points
        // at its own line.
        if (!valido)
            ADD_FAILURE() << platform::TextoErrosSchema(erros).toStdString() << "\n" << xml.toStdString();
        return valido;
    }
};

TEST_F(NFCeAutorizacaoTest, TheBatchHoldsTheNoteWithFifteenDigitsAndSynchronousProcessing)
{
    QString assinado;
    // The note is signed before the batch is built, because the batch must wrap a finished note:
    // the signature is made over the note, not over the enviNFe around it.
    Controlador()->AssinarNFe(NFCeDoEscritor(), assinado);
    platform::TArquivoXml documento;
    documento.CarregarXml(assinado);
    const QString lote = TNFCe_Controlador400::MontarEnviNFe(documento, 42);
    // The batch number is padded with zeros to fifteen digits, 42 becoming 000000000000042. The
    // call leaves out the third argument, so this also fixes the default of synchronous
    // processing.
    EXPECT_TRUE(lote.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><enviNFe xmlns=\"") + kNs
                                + QStringLiteral("\" versao=\"4.00\"><idLote>000000000000042</idLote><indSinc>1"
                                                 "</indSinc><NFe xmlns=\"")))
        << lote.toStdString();
    EXPECT_TRUE(lote.endsWith(QStringLiteral("</NFe></enviNFe>")));
    // Blanks between tags would mean that the document was re-indented on its way into the batch.
    EXPECT_FALSE(lote.contains(QRegularExpression(QStringLiteral(">\\s+<"))));
    // Taking the text from "<NFe" on drops the note's own XML declaration, which may not appear
    // inside another document. The rest must be there unchanged, since an altered signed part no
    // longer matches its digest.
    EXPECT_TRUE(lote.contains(assinado.mid(assinado.indexOf(QStringLiteral("<NFe")))));
    EXPECT_TRUE(TNFCe_Controlador400::MontarEnviNFe(documento, 7, 0).contains(QStringLiteral("<indSinc>0</indSinc>")));
}

TEST_F(NFCeAutorizacaoTest, EachAnswerOfTheAuthoriserIsReadAsSefazMeantIt)
{
    // A batch code of 104 only says that the batch was processed, and the protocol's code then
    // decides. 100 and 150 authorise. 302 does not, although it brings a protocol number, and 110
    // comes without one. 225 is a refusal of the batch itself: it raises an exception, and the
    // return record stays empty.
    const struct
    {
        const char* nome;
        QByteArray resposta;
        bool autorizada;
        QString cStat, nProt, erro;
    } casos[] = {
        {"autorizada", RetEnviNFe("104", "Lote processado", ProtNFe("100", "Autorizado o uso da NF-e", "135260000000001")),
         true, "100", "135260000000001", {}},
        {"fora de prazo", RetEnviNFe("104", "Lote processado", ProtNFe("150", "Autorizado fora de prazo", "135260000000002")),
         true, "150", "135260000000002", {}},
        {"denegada", RetEnviNFe("104", "Lote processado", ProtNFe("302", "Uso Denegado", "135260000000003")), false,
         "302", "135260000000003", {}},
        {"rejeitada", RetEnviNFe("104", "Lote processado", ProtNFe("110", "Uso Denegado")), false, "110", {}, {}},
        {"lote recusado", RetEnviNFe("225", "X"), false, {}, {}, "Erro: 225-X\r\nAmbiente: 2"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Every round uses the same batch number, so a file left by the previous round could
        // satisfy this round's search by suffix. The removal takes the folder itself away too,
        // hence the mkpath.
        QDir(xmls.path()).removeRecursively();
        QDir().mkpath(xmls.path());
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Corpo, caso.resposta});
        // The peer's list of requests grows over the rounds, so each round counts from here.
        const size_t antes = sefaz.Pedidos().size();
        QString chave;
        QString xml = NFCeDoEscritor(123, &chave);
        // AutorizarNFe rewrites xml in place, so the text before the call is kept to prove that it
        // changed.
        const QString original = xml;
        nfe::TnfeRetornoEnvio retorno;
        bool autorizada = false;
        QString erro;
        try {
            autorizada = Controlador()->AutorizarNFe(chave, 42, xml, retorno);
        } catch (const nfe::ENfeException& e) {
            erro = e.message();
            // Only the refused batch gets here: the denied and rejected notes come back as false
            // with their codes filled in, not as an exception.
            EXPECT_EQ(e.CStat(), 225);
            EXPECT_EQ(e.Xml(), xml) << "the exception carries the note as sent";
        }
        EXPECT_EQ(erro, caso.erro);
        EXPECT_EQ(autorizada, caso.autorizada);
        EXPECT_EQ(retorno.cStat, caso.cStat);
        EXPECT_EQ(retorno.nProt, caso.nProt);
        // A refused batch has no protocol, so there is nothing to compare for the case with an
        // empty cStat.
        if (!caso.cStat.isEmpty()) {
            EXPECT_EQ(retorno.tpAmb, 2);
            EXPECT_EQ(retorno.verAplic, QStringLiteral("PEER-1.0"));
            EXPECT_TRUE(retorno.xmlProt.startsWith(QStringLiteral("<protNFe"))) << retorno.xmlProt.toStdString();
            EXPECT_TRUE(retorno.xmlProt.contains(QStringLiteral("<cStat>") + caso.cStat));
        }

        // The note comes back signed, with its QR code, exactly as it went and as saved.
        EXPECT_NE(xml, original);
        // Exactly one supplement: a second one would show that the QR code had been added twice to
        // the same note.
        EXPECT_EQ(xml.count(QStringLiteral("<infNFeSupl>")), 1);
        EXPECT_TRUE(xml.contains(QStringLiteral("</infNFe><infNFeSupl><qrCode>") + kUrlConsulta + QStringLiteral("?p=") + chave
                                 + QStringLiteral("|2|2|1|")));
        // With the check above this places the supplement between infNFe and Signature, the order
        // the schema demands. The signature is verified below on the note that already holds it.
        EXPECT_TRUE(xml.contains(QStringLiteral("</infNFeSupl><Signature")));
        QString erroAssinatura;
        EXPECT_TRUE(platform::VerificarAssinaturaXml(xml.toUtf8(), &erroAssinatura)) << erroAssinatura.toStdString();
        EXPECT_TRUE(ValidoNoSchema(xml.toUtf8()));
        const QString arquivoNota = ArquivoTerminadoEm(QStringLiteral("-") + chave + QStringLiteral("-nfe.xml"));
        // Fatal, because the next line would otherwise read from an empty name. The files present
        // are listed to show what was saved instead.
        ASSERT_FALSE(arquivoNota.isEmpty()) << Arquivos().join(' ').toStdString();
        // The saved file is the returned text in UTF-8 behind a byte order mark, so even a refused
        // note can be recovered from disk as it was sent.
        EXPECT_EQ(Ler(xmls.filePath(arquivoNota)), kBom + xml.toUtf8());

        // One batch of that number, synchronous, valid, holding that very note.
        const auto pedidos = sefaz.Pedidos();
        // Exactly one more request means that no answer in the table, refusals included, makes the
        // controller send the batch again. It is fatal because the lines below read the last
        // element.
        ASSERT_EQ(pedidos.size(), antes + 1);
        EXPECT_EQ(pedidos.back().caminho, QStringLiteral("/ws/NFeAutorizacao4"));
        const QByteArray lote = Requisicao(pedidos.back());
        EXPECT_TRUE(lote.contains("<idLote>000000000000042</idLote><indSinc>1</indSinc>"));
        EXPECT_TRUE(lote.contains(xml.mid(xml.indexOf(QStringLiteral("<NFe"))).toUtf8()));
        EXPECT_TRUE(ValidoNoSchema(lote));
        // These files are expected in every round, so they must be saved whether the note is
        // authorised, denied or refused with an exception.
        for (const char* fim : {"-pre-nfe.xml", "-000000000000042-env-lot.xml", "-000000000000042-lot.xml"})
            EXPECT_FALSE(ArquivoTerminadoEm(QString::fromLatin1(fim)).isEmpty()) << fim;
        EXPECT_EQ(Ler(xmls.filePath(ArquivoTerminadoEm(QStringLiteral("-000000000000042-lot.xml")))),
                  kBom + caso.resposta);
    }
}

TEST_F(NFCeAutorizacaoTest, AnAnswerThatIsNoXmlIsInvalidAndNotSefazsRefusal)
{
    // The table fixes how coarse this first check is: the very first character must be '<'. One
    // leading blank already makes the answer invalid, while "<x/>" passes although it is no
    // authorisation answer. Judging the content is left to the reader that comes later.
    const struct
    {
        const char* nome;
        QString resposta;
        bool invalida;
    } casos[] = {
        {"vazia", "", true},
        {"brancos", "  \r\n ", true},
        {"branco antes do <", " <retEnviNFe/>", true},
        {"texto", "Service Unavailable", true},
        {"qualquer coisa que comece com <", "<x/>", false},
    };
    auto c = Controlador();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The factory is replaced in each round and refers to that round's case, so it may only be
        // used before the round ends.
        c->webService = [&caso] { return std::make_unique<WebServiceFixo>(caso.resposta); };
        QString resposta;
        QString erro;
        try {
            c->EnviarLote(1, QStringLiteral("<enviNFe/>"), resposta);
        } catch (const nfe::EnfeCoreError&) {
            // The type matters to the caller: a refusal by SEFAZ is a definite outcome, whereas
            // after an unreadable answer it is not known what happened to the batch.
            ADD_FAILURE() << "an unreadable answer is not one of SEFAZ's refusals";
        } catch (const nfe::ENfeRespostaInvalida& e) {
            erro = e.message();
        }
        // The raw answer is put at the end of the message as it came. For an empty answer the
        // message therefore ends right after the colon and its blank.
        EXPECT_EQ(erro, caso.invalida ? QStringLiteral("NF-E: O servidor retornou uma resposta inválida: ") + caso.resposta
                                      : QString());
        // The output is filled before the exception is raised, so the caller has the answer in
        // both outcomes.
        EXPECT_EQ(resposta, caso.resposta);
    }
}

// An authorisation answer that reaches the controller and that the answer reader refuses is
// unreadable too, not one of SEFAZ's refusals: the proxy settles it by the situation.
TEST_F(NFCeAutorizacaoTest, AnAnswerTheReaderRefusesIsInvalidNotSefazsRefusal)
{
    // This starts with '<' and so passes the first-character check, but '@' cannot begin an
    // attribute name, so the XML reader fails on it later. Both stages must end in the same
    // exception and the same message.
    const QString resposta = QStringLiteral("<retEnviNFe @=\"\"><cStat>104</cStat></retEnviNFe>");
    auto c = Controlador();
    c->webService = [&resposta] { return std::make_unique<WebServiceFixo>(resposta); };
    QString chave;
    QString xml = NFCeDoEscritor(124, &chave);
    nfe::TnfeRetornoEnvio retorno;
    QString erro;
    try {
        c->AutorizarNFe(chave, 1, xml, retorno);
    } catch (const nfe::EnfeCoreError& e) {
        ADD_FAILURE() << "an unreadable answer is not one of SEFAZ's refusals: " << e.message().toStdString();
    } catch (const nfe::ENfeRespostaInvalida& e) {
        erro = e.message();
    }
    EXPECT_EQ(erro, QStringLiteral("NF-E: O servidor retornou uma resposta inválida: ") + resposta);
}

TEST_F(NFCeAutorizacaoTest, TheReceiptRoadSendsAsynchronouslyWithTheFirstQrCodeAndPolls)
{
    // Code 103 with infRec means that the batch was only received: no protocol yet, just the
    // receipt number to ask with later.
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"),
                     {SefazPeer::Modo::Corpo, "<retEnviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                                              "<verAplic>P</verAplic><cStat>103</cStat><xMotivo>Lote recebido com "
                                              "sucesso</xMotivo><cUF>35</cUF><dhRecbto>2026-12-16T10:00:00-03:00"
                                              "</dhRecbto><infRec><nRec>351000000000123</nRec><tMed>1</tMed></infRec>"
                                              "</retEnviNFe>"});
    auto c = Controlador();
    QString chave;
    QString xml = NFCeDoEscritor(123, &chave);
    QString nRec;
    c->EnviarNFeAssincrono(chave, 9, xml, nRec);
    EXPECT_EQ(nRec, QStringLiteral("351000000000123"));
    const QByteArray lote = Requisicao(sefaz.Pedidos().back());
    EXPECT_TRUE(lote.contains("<idLote>000000000000009</idLote><indSinc>0</indSinc>"));
    // This road writes the older form of the QR address, with named parameters joined by '&'. The
    // CDATA section lets those characters stand unescaped, where the synchronous road writes its
    // "?p=" form as plain text.
    EXPECT_TRUE(xml.contains(QStringLiteral("<infNFeSupl><qrCode><![CDATA[") + kUrlConsulta + QStringLiteral("?chNFe=") + chave
                             + QStringLiteral("&nVersao=100&tpAmb=2&")));
    EXPECT_TRUE(ValidoNoSchema(lote));

    // Processed at once although asked for a receipt: the table's text for the code.
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Corpo, RetEnviNFe("104", "Lote processado")});
    QString texto;
    // The expected message is built from the table, not from the answer's xMotivo, so the test
    // follows the table if its wording changes.
    nfe::BuscarMensRetorno(104, texto);
    try {
        // A fresh note, because the first call already signed the previous one and added its QR
        // code in place.
        xml = NFCeDoEscritor();
        c->EnviarNFeAssincrono(chave, 10, xml, nRec);
        // Reached only if the call returns normally. Without it the test would pass when no
        // exception is raised, since the checks sit in the catch.
        ADD_FAILURE() << "no error";
    } catch (const nfe::ENfeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro: 104-%1\r\nAmbiente: 2").arg(texto));
    }
}

TEST_F(NFCeAutorizacaoTest, ReceiptQueriesPadTheNumberAndWaitAsTold)
{
    const auto retorno = [](const QByteArray& cStat, const QByteArray& protocolo = {}) {
        return SefazPeer::Resposta{SefazPeer::Modo::Corpo,
                                   "<retConsReciNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>P"
                                   "</verAplic><nRec>000000000000123</nRec><cStat>" + cStat + "</cStat><xMotivo>M"
                                   + cStat + "</xMotivo><cUF>35</cUF>" + protocolo + "</retConsReciNFe>"};
    };
    // There is a first wait of 500, then one of the given 250 after each query that brings no
    // final answer. With 105 and three attempts that gives 500, 250, 250, 250 and a time-out. 400
    // counts as still waiting, while 106, 215 and 656 end the loop at once. After 104 the
    // protocol's code replaces the batch's, so 539 gives false. Zero attempts still make one
    // query, but end in false with no time-out.
    const struct
    {
        const char* nome;
        QByteArray cStat;
        QByteArray protocolo;
        int tentativas;
        size_t consultas;
        std::vector<int> pausas;
        int resultado; // 1 true, 0 false, -1 time-out
        QString cStatRetorno;
    } casos[] = {
        {"em processamento até o fim", "105", {}, 3, 3, {500, 250, 250, 250}, -1, {}},
        {"lote não localizado", "106", {}, 3, 1, {500}, 0, "106"},
        {"rejeição do lote", "215", {}, 3, 1, {500}, 0, "215"},
        {"acima de 400", "656", {}, 3, 1, {500}, 0, "656"},
        {"exatamente 400 espera", "400", {}, 2, 2, {500, 250, 250}, -1, {}},
        {"processado e autorizado", "104", ProtNFe("100", "Autorizado", "1"), 3, 1, {500}, 1, "100"},
        {"processado e rejeitado", "104", ProtNFe("539", "Duplicidade"), 3, 1, {500}, 0, "539"},
        {"sem tentativas: uma consulta", "105", {}, 0, 1, {500, 250}, 0, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.Roteirizar(QStringLiteral("NFeRetAutorizacao4"), retorno(caso.cStat, caso.protocolo));
        const size_t antes = sefaz.Pedidos().size();
        // A controller for each round, because the list of waits is compared whole and must start
        // empty.
        auto c = Controlador();
        nfe::TnfeRetornoEnvio r;
        int resultado = -2;
        try {
            resultado = c->AguardarProcessamentoRetorno(QStringLiteral("123"), 250, caso.tentativas, r) ? 1 : 0;
        } catch (const nfe::ENfeTimeOutException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Estouro do limite de tempo aguardando o resultado do processamento"));
            resultado = -1;
        }
        EXPECT_EQ(resultado, caso.resultado);
        EXPECT_EQ(sefaz.Pedidos().size() - antes, caso.consultas);
        EXPECT_EQ(c->pausas, caso.pausas);
        // When the waiting ends without a final answer the code stays empty, so 105 or 400 is
        // never handed out as a result.
        EXPECT_EQ(r.cStat, caso.cStatRetorno);
    }
    const QByteArray pedido = Requisicao(sefaz.Pedidos().back());
    // The receipt "123" is padded to fifteen digits in the request, as the schema wants.
    EXPECT_TRUE(pedido.contains("<consReciNFe versao=\"4.00\" xmlns=\"" + kNs
                                + "\"><tpAmb>2</tpAmb><nRec>000000000000123</nRec></consReciNFe>"));
    EXPECT_TRUE(ValidoNoSchema(pedido));
    // The file names keep the number as the caller gave it, "123", not the padded form that was
    // sent.
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-123-ped-rec.xml")).isEmpty());
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-123-rec.xml")).isEmpty());

    // A longer receipt keeps its last fifteen digits.
    nfe::TnfeDocumentoPtr resposta;
    // Seventeen digits go in and the leading 99 is cut: 99351000000000123 becomes 351000000000123.
    Controlador()->ConsultarRecibo(QStringLiteral("99351000000000123"), resposta);
    EXPECT_TRUE(Requisicao(sefaz.Pedidos().back()).contains("<nRec>351000000000123</nRec>"));

    // The short form hands the same out.
    sefaz.Roteirizar(QStringLiteral("NFeRetAutorizacao4"), retorno("104", ProtNFe("100", "Autorizado", "77")));
    QString cStat, nProt, xmlProt;
    // The code and the number come from the protocol inside the answer: 100, not the batch's 104,
    // and 77, not the receipt.
    EXPECT_TRUE(Controlador()->AguardarProcessamento(QStringLiteral("123"), 1, 1, cStat, nProt, xmlProt));
    EXPECT_EQ(cStat, QStringLiteral("100"));
    EXPECT_EQ(nProt, QStringLiteral("77"));
    EXPECT_TRUE(xmlProt.startsWith(QStringLiteral("<protNFe")));
}

TEST_F(NFCeAutorizacaoTest, CancellationSendsTheSignedEventAndReadsBothLevels)
{
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040400");
    // Both levels must agree before a protocol number is given. 135 and 155 in the event count as
    // cancelled. 573 comes in a batch that was itself accepted with 128, yet raises an exception,
    // and 999 refuses the batch. The message is the bare xMotivo of the level that refused,
    // without the "Erro: n-" prefix of the authorisation errors.
    const struct
    {
        const char* nome;
        QByteArray resposta;
        QString nProtCanc, erro;
        int cStatErro;
    } casos[] = {
        {"homologado fora de prazo", RetEnvEvento("128", "Lote de Evento Processado", "155", "Cancelamento fora de prazo"),
         "135260000000077", {}, 0},
        {"registrado", RetEnvEvento("128", "Lote de Evento Processado", "135", "Evento registrado"), "135260000000077",
         {}, 0},
        {"duplicidade", RetEnvEvento("128", "Lote de Evento Processado", "573", "Rejeicao: Duplicidade de Evento"), {},
         "Rejeicao: Duplicidade de Evento", 573},
        {"lote recusado", RetEnvEvento("999", "Rejeicao: Erro nao catalogado"), {}, "Rejeicao: Erro nao catalogado", 999},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"), {SefazPeer::Modo::Corpo, caso.resposta});
        QString nProtCanc, xmlPedido, xmlRetorno, erro;
        nfe::TnfeDocumentoPtr resposta;
        int cStat = 0;
        try {
            Controlador()->CancelarNFe(chave, QStringLiteral("11222333000181"), QStringLiteral("Erro A & B na emissao"),
                                       QStringLiteral("135240000000001"), 7, nProtCanc, xmlPedido, xmlRetorno, false,
                                       resposta);
        } catch (const nfe::ENfeException& e) {
            erro = e.message();
            cStat = e.CStat();
            EXPECT_EQ(e.XmlRetorno(), QString::fromUtf8(caso.resposta));
        }
        EXPECT_EQ(erro, caso.erro);
        EXPECT_EQ(cStat, caso.cStatErro);
        EXPECT_EQ(nProtCanc, caso.nProtCanc);
        // Request and answer are handed out on every path, so the caller can keep both even when
        // the cancellation raises an exception.
        EXPECT_EQ(xmlRetorno, QString::fromUtf8(caso.resposta));
        EXPECT_TRUE(xmlPedido.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><evento xmlns=\"")));
        // xmlPedido is the evento alone, with its own XML declaration, and its signature must
        // verify without the envEvento that wraps it when sent.
        EXPECT_TRUE(platform::VerificarAssinaturaXml(xmlPedido.toUtf8()));
    }
    const QByteArray envio = Requisicao(sefaz.Pedidos().back());
    // The Id is "ID", the event type 110111, the 44 digits of the key and the sequence in two
    // digits, 01. The batch number goes unpadded here, as 7, unlike the fifteen digits of the
    // correction letter.
    EXPECT_TRUE(envio.startsWith("<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>7</idLote><evento xmlns=\""
                                 + kNs + "\" versao=\"1.00\"><infEvento Id=\"ID110111" + chave.toUtf8()
                                 + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>"
                                 + chave.toUtf8() + "</chNFe><dhEvento>"))
        << envio.toStdString();
    // The justification was given with a plain '&' and must be escaped exactly once on the wire.
    EXPECT_TRUE(envio.contains("<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                               "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001"
                               "</nProt><xJust>Erro A &amp; B na emissao</xJust></detEvento></infEvento><Signature"));
    EXPECT_TRUE(ValidoNoSchema(envio));
    // The file name joins the key and the batch number padded to five digits, 7 becoming 00007.
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-") + chave + QStringLiteral("00007-env-evt-canc.xml")).isEmpty());
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-") + chave + QStringLiteral("00007-ret-evt-canc.xml")).isEmpty());
}

TEST_F(NFCeAutorizacaoTest, CancellationTellsTheOperatorOnlyWhenAsked)
{
    // The two levels carry different texts, so the check below shows that the operator reads the
    // event's reason and not the batch's "Lote".
    sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"),
                     {SefazPeer::Modo::Corpo, RetEnvEvento("128", "Lote", "135", "Evento registrado e vinculado a NF-e")});
    testutil::TMensagensTemporarias mensagens;
    QString a, b, d;
    nfe::TnfeDocumentoPtr resposta;
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040400");
    Controlador()->CancelarNFe(chave, "11222333000181", "x", "1", 1, a, b, d, false, resposta);
    // The two calls differ only in the flag, so the single message found at the end can only come
    // from the second one.
    EXPECT_TRUE(mensagens->Textos().isEmpty());
    Controlador()->CancelarNFe(chave, "11222333000181", "x", "1", 1, a, b, d, true, resposta);
    EXPECT_EQ(mensagens->Textos(), QStringList{QStringLiteral("Evento registrado e vinculado a NF-e")});
}

TEST_F(NFCeAutorizacaoTest, CorrectionLetterNumbersItsIdAndRefusesEveryUnprocessedBatch)
{
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040400");
    testutil::TMensagensTemporarias mensagens;
    // The return record is filled differently by each refusal. A refused event leaves its code and
    // protocol number there, and 490 at batch level leaves its code. 656 leaves the record empty,
    // and only the exception tells of it. The operator sees a message for the registered letter
    // alone.
    const struct
    {
        const char* nome;
        QByteArray resposta;
        QString erro, cStat, nProt;
        bool mostra;
    } casos[] = {
        {"registrada", RetEnvEvento("128", "Lote", "135", "Evento registrado"), {}, "135", "135260000000077", true},
        {"evento recusado", RetEnvEvento("128", "Lote", "594", "Rejeicao: sequencia"), "Rejeicao: sequencia", "594",
         "135260000000077", false},
        {"lote na lista de recusas", RetEnvEvento("490", "Rejeicao: 490"), "Rejeicao: 490", "490", {}, false},
        {"outro código da raiz", RetEnvEvento("656", "Rejeicao: Consumo Indevido"), "Rejeicao: Consumo Indevido", {}, {},
         false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The messages outlive the round, so they are cleared for the count to belong to this
        // case.
        mensagens->Limpar();
        sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"), {SefazPeer::Modo::Corpo, caso.resposta});
        nfe::TnfeRetornoEvento retorno;
        QString xmlEnvio, erro;
        nfe::TnfeDocumentoPtr resposta;
        try {
            Controlador()->EnviarCartaCorrecao(chave, QStringLiteral("11222333000181"), QStringLiteral("3"),
                                               QStringLiteral("Endereço  do   destinatário & cia"), 12, retorno,
                                               xmlEnvio, resposta);
        } catch (const nfe::ENfeException& e) {
            erro = e.message();
        }
        EXPECT_EQ(erro, caso.erro);
        EXPECT_EQ(retorno.cStat, caso.cStat);
        EXPECT_EQ(retorno.nProt, caso.nProt);
        EXPECT_EQ(mensagens->Textos().size(), caso.mostra ? 1 : 0);
        // Here the request handed out is the whole envEvento, not the single event that
        // cancellation returns, and it is filled on the refusals too. The batch number 12 is
        // padded to fifteen digits.
        EXPECT_TRUE(xmlEnvio.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><envEvento versao=\"1.00\" "
                                                       "xmlns=\"") + kNs + QStringLiteral("\"><idLote>000000000000012</idLote>")))
            << xmlEnvio.toStdString();
        // The sequence "3" takes two digits in the Id, 03, but stays as 3 in nSeqEvento.
        EXPECT_TRUE(xmlEnvio.contains(QStringLiteral("Id=\"ID110110") + chave + QStringLiteral("03\"")));
        EXPECT_TRUE(xmlEnvio.contains(QStringLiteral("<nSeqEvento>3</nSeqEvento>")));
        // The text loses its accents and its repeated blanks before it is escaped: "Endereço  do
        // destinatário & cia" goes out as "Endereco do destinatario &amp; cia".
        EXPECT_TRUE(xmlEnvio.contains(QStringLiteral("<xCorrecao>Endereco do destinatario &amp; cia</xCorrecao>")));
        EXPECT_TRUE(ValidoNoSchema(xmlEnvio.toUtf8()));
    }
}

TEST_F(NFCeAutorizacaoTest, EpecWritesWhatTheDataHoldsWithPointDecimals)
{
    QTemporaryDir pastaLocale;
    // Declared after the folder and before the switch: it is destroyed first, so the earlier
    // locale is back before the temporary folder is deleted.
    locale_teste::TRestauraLocale restaura;
    // Fatal, because without the comma-decimal locale the check on 12.50 would pass for the wrong
    // reason.
    ASSERT_TRUE(locale_teste::UsarLocalePtBR(pastaLocale));
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040400");
    sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"), {SefazPeer::Modo::Corpo, RetEnvEvento("128", "Lote", "136", "Registrado")});
    testutil::TMensagensTemporarias mensagens;
    auto dados = core::TBundle::Create();
    dados->SetString(QStringLiteral("chave_acesso"), chave);
    dados->SetString(QStringLiteral("cpf_cnpj_emitente"), QStringLiteral("11222333000181"));
    dados->SetString(QStringLiteral("tp_nf"), QStringLiteral("1"));
    dados->SetString(QStringLiteral("ie"), QStringLiteral("111222333444"));
    dados->SetString(QStringLiteral("dest_ie"), QStringLiteral("ISENTO"));
    // The amounts must come out with two decimals and a point whatever the locale: 12.5 as 12.50,
    // and zero as 0.00 instead of being left out.
    dados->SetFloat(QStringLiteral("vr_nf"), 12.5);
    dados->SetFloat(QStringLiteral("vr_icms"), 0);
    nfe::TnfeRetornoEnvio retorno;
    nfe::TnfeDocumentoPtr resposta;
    Controlador()->EnviarEPEC(3, dados, retorno, resposta);
    EXPECT_EQ(retorno.cStat, QStringLiteral("136"));
    // The two texts are different cuts of one answer: xmlProt holds only the inner retEvento,
    // xmlRetorno the whole retEnvEvento.
    EXPECT_TRUE(retorno.xmlProt.startsWith(QStringLiteral("<retEvento")));
    EXPECT_TRUE(retorno.xmlRetorno.startsWith(QStringLiteral("<retEnvEvento")));
    const QByteArray envio = Requisicao(sefaz.Pedidos().back());
    // This event names 91 as cOrgao, where the cancellation of the same key names 35.
    EXPECT_TRUE(envio.contains("Id=\"ID110140" + chave.toUtf8() + "01\"><cOrgao>91</cOrgao>"));
    // Under dest only the IE was supplied, and only the IE is written: a field missing from the
    // data leaves no empty element behind.
    EXPECT_TRUE(envio.contains("<tpNF>1</tpNF><IE>111222333444</IE><dest><IE>ISENTO</IE></dest><vNF>12.50</vNF>"
                               "<vICMS>0.00</vICMS></detEvento>"))
        << envio.toStdString();
    EXPECT_EQ(mensagens->Textos(), QStringList{QStringLiteral("Registrado")});
}

TEST_F(NFCeAutorizacaoTest, VoidingNamesTheRangeAndReadsTheGrant)
{
    // Made of "ID", state 35, year 24, the CNPJ, model 65, series 001, then the first and last
    // numbers in nine digits each, 000000010 and 000000020.
    const QString idEsperado = QStringLiteral("ID35241122233300018165001000000010000000020");
    const auto retorno = [](const QByteArray& cStat) {
        return SefazPeer::Resposta{SefazPeer::Modo::Corpo,
                                   "<retInutNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
                                   "<verAplic>P</verAplic><cStat>" + cStat + "</cStat><xMotivo>M</xMotivo><cUF>35"
                                   "</cUF></infInut></retInutNFe>"};
    };
    sefaz.Roteirizar(QStringLiteral("NFeInutilizacao4"), retorno("102"));
    QString xmlPedido, xmlRetorno;
    Controlador()->InutilizarNumeracao(35, QStringLiteral("11222333000181"), 2024, 1, 10, 20,
                                       QStringLiteral("Falha & queda de energia"), xmlPedido, xmlRetorno, QStringLiteral("65"));
    // The year 2024 is cut to 24, while series and numbers go unpadded in their own elements: only
    // the Id uses the fixed widths.
    EXPECT_TRUE(xmlPedido.contains(QStringLiteral("<infInut Id=\"") + idEsperado
                                   + QStringLiteral("\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24"
                                                    "</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                                                    "<nNFIni>10</nNFIni><nNFFin>20</nNFFin><xJust>Falha &amp; queda de energia"
                                                    "</xJust></infInut><Signature")))
        << xmlPedido.toStdString();
    EXPECT_TRUE(platform::VerificarAssinaturaXml(xmlPedido.toUtf8()));
    EXPECT_TRUE(ValidoNoSchema(Requisicao(sefaz.Pedidos().back())));
    EXPECT_TRUE(xmlRetorno.contains(QStringLiteral("<cStat>102</cStat>")));
    // The file name follows the same pattern as the Id, but with the state's letters in place of
    // 35 and the year in four digits.
    const QString faixa = QStringLiteral("SP20241122233300018165001000000010000000020");
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-") + faixa + QStringLiteral("-ped-inu.xml")).isEmpty())
        << Arquivos().join(' ').toStdString();
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-") + faixa + QStringLiteral("-inu.xml")).isEmpty());

    // Any code other than the grant must raise an exception; 241 is the one tried here. Its
    // message takes the table's text for the code, not the "M" of the answer.
    sefaz.Roteirizar(QStringLiteral("NFeInutilizacao4"), retorno("241"));
    QString texto;
    nfe::BuscarMensRetorno(241, texto);
    try {
        Controlador()->InutilizarNumeracao(35, QStringLiteral("11222333000181"), 2024, 1, 10, 20, QStringLiteral("Falha"),
                                           xmlPedido, xmlRetorno, QStringLiteral("65"));
        ADD_FAILURE() << "no error";
    } catch (const nfe::ENfeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro: 241-%1\r\nAmbiente: 2").arg(texto));
        // xmlPedido is already filled when the exception leaves, and both hold the same signed
        // request.
        EXPECT_EQ(e.Xml(), xmlPedido);
    }
}

TEST_F(NFCeAutorizacaoTest, QueriesAskWhatTheyShouldAndSaveUnderTheirNames)
{
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"),
                     {SefazPeer::Modo::Corpo, "<retConsSitNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                                              "<cStat>217</cStat></retConsSitNFe>"});
    sefaz.Roteirizar(QStringLiteral("CadConsultaCadastro4"),
                     {SefazPeer::Modo::Corpo, "<retConsCad xmlns=\"" + kNs + "\" versao=\"2.00\"/>"});
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040400");
    auto c = Controlador();
    nfe::TnfeDocumentoPtr resposta;
    c->ConsultarSituacaoNFe(chave, resposta);
    // 217 is handed back as data: the query returns the parsed answer without an exception and
    // leaves the caller to judge the code.
    EXPECT_EQ(resposta->Raiz().TextoFilho(QStringLiteral("cStat")), QStringLiteral("217"));
    QByteArray pedido = Requisicao(sefaz.Pedidos().back());
    // Compared whole, so an extra element, a blank or another attribute order fails the test.
    EXPECT_EQ(pedido, "<consSitNFe versao=\"4.00\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>"
                          + chave.toUtf8() + "</chNFe></consSitNFe>");
    EXPECT_TRUE(ValidoNoSchema(pedido));
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-") + chave + QStringLiteral("-ped-sit.xml")).isEmpty());
    EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-") + chave + QStringLiteral("-sit.xml")).isEmpty());

    // The length alone chooses the tag: fourteen digits go out as CNPJ and the eleven-digit number
    // as CPF. The number also names the saved request.
    for (const QString& numero : {QStringLiteral("12345678909"), QStringLiteral("11222333000181")}) {
        c->ConsultarCadastro(numero, resposta);
        const QString tag = numero.size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
        EXPECT_TRUE(QString::fromUtf8(Requisicao(sefaz.Pedidos().back()))
                        .contains(QStringLiteral("<infCons><xServ>CONS-CAD</xServ><UF>SP</UF><%1>%2</%1></infCons>")
                                      .arg(tag, numero)));
        EXPECT_FALSE(ArquivoTerminadoEm(QStringLiteral("-") + numero + QStringLiteral("-ped-cad.xml")).isEmpty());
    }
}

} // namespace
