// The sending proxy: the batch drawn on the caller's transaction, the send's answer reduced to
// one result, the situation queries after a failed exchange, the duplicate taken as ours by
// its digest, the errors that pass through, and the waiting window with the work on a
// worker thread.
#include "nfe/NfeProxy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/nfe/NfeProxyFixture.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "platform/NfeCoreErro.h"
#include "tests/CapturaLog.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/nfe/ControladorNFeNaoUsado.h"
#include "tests/ui/RenderToPng.h"
#include "ui/MensagensOperadorTela.h"
#include "ui/StatusDialog.h"

namespace {

using nfe::TNfeProxy;
using nfe::TnfeRetornoEnvio;

// The same 44 digits are written out again in kSemProtocolo, so a change here must be repeated
// there.
const QString kChave = QStringLiteral("35240511222333000181650010000001231165589395");
const QString kEspera = QStringLiteral("Aguarde... Contatando WebService da SEFAZ");
// The digest that counts as ours: the scripted sends sign with it and Situacao returns it by
// default, so a protocol matches the sent document unless a case passes another value.
const QString kNosso = QStringLiteral("hXb9q0nUzq3eVv0mQm1x6S0Lb2Y=");

// Returns its argument unchanged, so comparisons wrapped in it are between two QStrings.
QString S(const QString& s) { return s; }

// What the controller leaves in xml: our signed document.
QString Assinado(const QString& digest)
{
    // The two-argument arg() replaces all markers in one pass, putting the key in both the Id and
    // the Reference. The digest here is what the proxy must match against the protocol's digVal
    // when SEFAZ reports a duplicate.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\"/>"
                          "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe%1\">"
                          "<DigestValue>%2</DigestValue></Reference></SignedInfo></Signature></NFe>")
        .arg(kChave, digest);
}

// A situation answer carrying the protocol with that status and digest.
QString Situacao(const QString& cStat, const QString& digVal = kNosso)
{
    // The status fills four places: Situacao("150") yields protocol number 135240000000150 and the
    // reason "Motivo 150". The outer reason and application version differ on purpose from those
    // inside protNFe, so a test can tell which level the proxy copied.
    return QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_NFCE</verAplic><cStat>%1</cStat><xMotivo>Situacao</xMotivo><cUF>35</cUF>"
                          "<chNFe>%2</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL</verAplic>"
                          "<chNFe>%2</chNFe><dhRecbto>2024-05-07T10:50:00-03:00</dhRecbto><nProt>135240000000%1</nProt>"
                          "<digVal>%3</digVal><cStat>%1</cStat><xMotivo>Motivo %1</xMotivo></infProt></protNFe>"
                          "</retConsSitNFe>")
        .arg(cStat, kChave, digVal);
}

// With no protNFe this answer tells no fate, so the proxy goes on to its next query. Its own
// status, 217, does not end up in the caller's record.
const QString kSemProtocolo = QStringLiteral(
    "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<verAplic>SP_NFCE</verAplic><cStat>217</cStat><xMotivo>NF-e nao consta na base</xMotivo><cUF>35</cUF>"
    "<chNFe>35240511222333000181650010000001231165589395</chNFe></retConsSitNFe>");

// One scripted answer: a text parsed as the controller parses it, or an error.
using Roteiro = std::function<QString()>;
// The text is captured by value because the script runs long after the argument is gone.
Roteiro Texto(const QString& texto) { return [texto] { return texto; }; }
// The explicit return type is required: a lambda that only throws would deduce void and could not
// become a Roteiro.
Roteiro FalhaRede() { return [] () -> QString { throw platform::EBibliotecaNFe(QStringLiteral("curl: Timeout was reached")); }; }

// A controller whose authorisation and situation queries follow a script.
class ControladorDuplo final : public ControladorNFeNaoUsado
{
public:
    // The send: fills the answer and returns the authorisation flag, or raises.
    std::function<bool(QString& xml, TnfeRetornoEnvio& retorno)> autorizar;
    // Consumed from the front, one entry per query. An entry may throw instead of returning a
    // text.
    std::deque<Roteiro> consultas;

    std::vector<int> lotes;
    int numConsultas = 0;
    std::thread::id threadEnvio;

    // The batch and thread are recorded before the script runs, so they are kept even when the
    // script throws. The test must set autorizar first, since calling an empty std::function
    // throws std::bad_function_call.
    bool AutorizarNFe(const QString& chave, int lote, QString& xml, TnfeRetornoEnvio& retorno) override
    {
        EXPECT_EQ(chave, kChave);
        lotes.push_back(lote);
        threadEnvio = std::this_thread::get_id();
        return autorizar(xml, retorno);
    }
    void ConsultarSituacaoNFe(const QString& chave, nfe::TnfeDocumentoPtr& resposta) override
    {
        EXPECT_EQ(chave, kChave);
        // Counted before the script is checked, so a query beyond the script shows in the count
        // even if the proxy handles the exception as one more failed query.
        ++numConsultas;
        if (consultas.empty())
            throw std::logic_error("consulta fora do roteiro");
        // The entry is taken off the queue before it runs. If it were removed afterwards, an entry
        // that throws would stay in front and answer the next query too.
        const Roteiro proxima = consultas.front();
        consultas.pop_front();
        resposta = nfe::CriarDocumentoXml(proxima());
    }
};

// A send that signs (our digest) and answers with that status.
std::function<bool(QString&, TnfeRetornoEnvio&)> Responde(bool autorizada, const QString& cStat)
{
    // The flag and the status are independent inputs, so the caller must pair them sensibly, as
    // true with "100" or false with "225". Both are captured by value because the function
    // outlives this call.
    return [autorizada, cStat](QString& xml, TnfeRetornoEnvio& retorno) {
        xml = Assinado(kNosso);
        retorno.cStat = cStat;
        retorno.xMotivo = QStringLiteral("Resposta do envio ") + cStat;
        retorno.tpAmb = 2;
        return autorizada;
    };
}

// A send whose exchange fails with that error, after the document was signed.
template <class Erro>
std::function<bool(QString&, TnfeRetornoEnvio&)> Falha(const QString& texto)
{
    return [texto](QString& xml, TnfeRetornoEnvio&) -> bool {
        // The signed text is stored before the throw, as the proxy must hand it back even when the
        // exchange fails. Enviar checks exactly that.
        xml = Assinado(kNosso);
        throw Erro(texto);
    };
}

// Each test scripts a ControladorDuplo, sends through the proxy and then compares the result, the
// record, the queries, the pauses and the captured log.
class NfeProxyTest : public NfeProxyFixture
{
protected:
    void SetUp() override
    {
        NfeProxyFixture::SetUp();
        log = InstalarCapturaLog();
    }
    void TearDown() override
    {
        RemoverCapturaLog(log);
        NfeProxyFixture::TearDown();
    }

    // Needs a fresh controller on each call, because exactly one batch is expected in it, and a
    // script that leaves Assinado(kNosso) in xml. When the proxy throws, none of these checks run,
    // so tests of errors that pass through call EnviarNFe themselves.
    int Enviar(ControladorDuplo& controlador, TnfeRetornoEnvio& retorno)
    {
        QString xml = QStringLiteral("<NFe/>");
        int lote = -1;
        const int resultado = TNfeProxy::EnviarNFe(controlador, kChave, xml, lote, retorno);
        EXPECT_EQ(controlador.lotes.size(), 1u);
        // The expectation above does not stop the test, and back() on an empty vector is
        // undefined.
        if (!controlador.lotes.empty()) {
            EXPECT_EQ(lote, controlador.lotes.back()) << "the batch sent is the one drawn";
        }
        EXPECT_EQ(xml, Assinado(kNosso)) << "xml comes back as the controller left it";
        return resultado;
    }

    // An ERROR line of the exception entry ("class: message") with that message.
    bool ErroRegistrado(const QString& mensagem) const
    {
        // Matching the end of the line leaves the class name open: for "curl: reset" the entry
        // must end in ": curl: reset", whatever comes before it.
        for (const auto& [nivel, texto] : log->Linhas())
            if (nivel == core::LogLevel::Error && texto.endsWith(QStringLiteral(": ") + mensagem))
                return true;
        return false;
    }

    // The batch test relies on this seeing committed values alone: numbers drawn on the still open
    // transaction must not show. A missing row reads as "<sem registro>".
    QString LoteGravado() const
    {
        return ValorGravado(QStringLiteral(
            "select valor from tbl_sequencias where nome = 'ult_num_lote_nfe' and acodempresa = '01'"));
    }

    std::shared_ptr<CapturaLog> log;
};

PDV_DB_BACKENDS(NfeProxyTest);

// The send's own answer: authorised, late, denied or refused; no query either way.
TEST_P(NfeProxyTest, TheSendsAnswerGivesTheResult)
{
    // Three queries are allowed, so a count of zero below proves that the send's answer settled
    // the matter, not that the limit forbade asking.
    Parametros(3, 100);
    // An authorised answer is split by status into 100 and 150. Without the flag, 110 and 301 to
    // 303 are denials and the rest are rejections, including an empty status: an answer did
    // arrive, so the fate is not unknown.
    const struct
    {
        bool autorizada;
        const char* cStat;
        int resultado;
    } casos[] = {
        {true, "100", TNfeProxy::kAutorizada},   {true, "150", TNfeProxy::kAutorizadaForaPrazo},
        {false, "110", TNfeProxy::kDenegada},    {false, "301", TNfeProxy::kDenegada},
        {false, "302", TNfeProxy::kDenegada},    {false, "303", TNfeProxy::kDenegada},
        {false, "225", TNfeProxy::kRejeitada},   {false, "539", TNfeProxy::kRejeitada},
        {false, "", TNfeProxy::kRejeitada},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cStat);
        // The log and the recorded messages are shared by all cases, and the comparison of waiting
        // texts below is exact, so leftovers from the previous case would break it.
        log->Limpar();
        testutil::MensagensTeste().Limpar();
        ControladorDuplo controlador;
        controlador.autorizar = Responde(caso.autorizada, QString::fromLatin1(caso.cStat));
        TnfeRetornoEnvio retorno;
        EXPECT_EQ(Enviar(controlador, retorno), caso.resultado);
        EXPECT_EQ(retorno.cStat, QString::fromLatin1(caso.cStat));
        EXPECT_EQ(controlador.numConsultas, 0);
        EXPECT_TRUE(log->Contem(core::LogLevel::Debug, QStringLiteral("Enviando NFe ") + kChave + QStringLiteral("...")));
        // This line is expected for refused and denied notes too: it reports that the exchange
        // completed, not that the note was accepted.
        EXPECT_TRUE(log->Contem(core::LogLevel::Debug, QStringLiteral("NFe enviada com sucesso")));
        EXPECT_EQ(testutil::MensagensTeste().Esperas(), QStringList{kEspera});
    }
}

// A failed exchange: the situation is asked NumMaxTentativasWS times, IntervaloEntreConsultasWS
// apart, until a protocol tells the fate; none told is not a rejection.
TEST_P(NfeProxyTest, AFailedExchangeAsksTheSituation)
{
    const Roteiro erroConsulta = [] () -> QString { throw std::runtime_error("conexão recusada"); };
    // The script's length is also the expected number of queries, and pauses fall only between
    // queries: three queries give {250, 250}, one gives none. A protocol ends the asking at once,
    // so status 206 uses one of its two attempts.
    const struct
    {
        const char* nome;
        int tentativas;
        std::vector<Roteiro> consultas;
        int resultado;
        std::vector<int> pausas;
        const char* cStat; // what retorno holds after
    } casos[] = {
        {"nenhuma tentativa: nada é perguntado", 0, {}, TNfeProxy::kSemResposta, {}, ""},
        {"tentativas negativas", -1, {}, TNfeProxy::kSemResposta, {}, ""},
        {"a primeira consulta traz a autorização", 3, {Texto(Situacao("100"))}, TNfeProxy::kAutorizada, {}, "100"},
        {"sem protocolo em todas: nenhuma pausa depois da última", 3,
         {Texto(kSemProtocolo), Texto(kSemProtocolo), Texto(kSemProtocolo)}, TNfeProxy::kSemResposta, {250, 250}, ""},
        {"consultas que falham seguem até o protocolo", 3, {FalhaRede(), erroConsulta, Texto(Situacao("150"))},
         TNfeProxy::kAutorizadaForaPrazo, {250, 250}, "150"},
        {"denegada na consulta", 2, {Texto(kSemProtocolo), Texto(Situacao("302"))}, TNfeProxy::kDenegada, {250}, "302"},
        {"outro código na consulta", 2, {Texto(Situacao("206"))}, TNfeProxy::kRejeitada, {}, "206"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Set inside the loop because the number of attempts changes with each case; the interval
        // stays 250, the value expected in the recorded pauses.
        Parametros(caso.tentativas, 250);
        log->Limpar();
        testutil::MensagensTeste().Limpar();
        pausas.clear();
        ControladorDuplo controlador;
        // The type decides, not the text: despite its wording this is a general library failure,
        // so the note may have left and the situation is asked. ESefazNaoAlcancada is what marks a
        // send that never left.
        controlador.autorizar = Falha<platform::EBibliotecaNFe>(QStringLiteral("curl: Couldn't connect to server"));
        controlador.consultas.assign(caso.consultas.begin(), caso.consultas.end());
        TnfeRetornoEnvio retorno;
        EXPECT_EQ(Enviar(controlador, retorno), caso.resultado);
        EXPECT_EQ(controlador.numConsultas, static_cast<int>(caso.consultas.size()));
        EXPECT_EQ(pausas, caso.pausas);
        EXPECT_EQ(retorno.cStat, QString::fromLatin1(caso.cStat));
        EXPECT_TRUE(ErroRegistrado(QStringLiteral("curl: Couldn't connect to server"))) << "the send's failure is logged";
        EXPECT_FALSE(log->Contem(core::LogLevel::Debug, QStringLiteral("NFe enviada com sucesso")));
        // Each query is named in the log and on the waiting window.
        QStringList esperas{kEspera};
        // The second number is the limit in force, not the queries made: when the first of three
        // settles the note, the single text shown ends in (1/3).
        for (int i = 1; i <= static_cast<int>(caso.consultas.size()); ++i) {
            EXPECT_TRUE(log->Contem(core::LogLevel::Debug,
                                    QStringLiteral("Tentando consultar NFe %1/%2...").arg(i).arg(caso.tentativas)));
            esperas << QStringLiteral("Aguarde... Consultando a situação da NFC-e na SEFAZ (%1/%2)").arg(i).arg(caso.tentativas);
        }
        EXPECT_EQ(testutil::MensagensTeste().Esperas(), esperas);
        // The elapsed time in the middle of the sentence varies from run to run, so just its two
        // ends are compared. The count is of queries really made, which is 0 when none are
        // allowed.
        if (caso.resultado == TNfeProxy::kSemResposta) {
            EXPECT_TRUE(retorno.xMotivo.startsWith(QStringLiteral("A SEFAZ não respondeu em ")));
            EXPECT_TRUE(retorno.xMotivo.endsWith(
                QStringLiteral("(o envio e %1 consulta(s) da situação).").arg(caso.consultas.size())))
                << S(retorno.xMotivo).toStdString();
        }
        // For these results the record must be filled from the protocol and not from the answer
        // around it: "SP_NFCE_PL" instead of "SP_NFCE", "Motivo 150" instead of "Situacao".
        if (caso.resultado >= 0) {
            EXPECT_EQ(retorno.tpAmb, 2);
            EXPECT_EQ(retorno.nProt, QStringLiteral("135240000000") + QString::fromLatin1(caso.cStat));
            EXPECT_EQ(retorno.xMotivo, QStringLiteral("Motivo ") + QString::fromLatin1(caso.cStat));
            EXPECT_EQ(retorno.verAplic, QStringLiteral("SP_NFCE_PL"));
            EXPECT_TRUE(retorno.xmlProt.startsWith(QStringLiteral("<protNFe"))) << S(retorno.xmlProt).toStdString();
            EXPECT_TRUE(retorno.xmlProt.contains(QStringLiteral("<nProt>135240000000"))) << S(retorno.xmlProt).toStdString();
        }
    }
}

// Every failure that is not the library's own goes to the queries; the controller's NF-e
// errors reach the caller unchanged, from the send (no query) and from a query (no more).
TEST_P(NfeProxyTest, TheControllersOwnErrorsPassThrough)
{
    Parametros(3, 250);
    {
        SCOPED_TRACE("o que não é do controlador vai às consultas");
        // Three unrelated types on purpose: a library failure, an invalid answer, and a plain
        // standard exception. None derives from the controller's core family, so each leads to a
        // query.
        const std::vector<std::function<bool(QString&, TnfeRetornoEnvio&)>> falhas{
            Falha<platform::EBibliotecaNFe>(QStringLiteral("HTTP 500")),
            Falha<nfe::ENfeRespostaInvalida>(QStringLiteral("<html>")),
            [](QString& xml, TnfeRetornoEnvio&) -> bool {
                xml = Assinado(kNosso);
                throw std::runtime_error("falha qualquer");
            },
        };
        for (const auto& falha : falhas) {
            ControladorDuplo controlador;
            controlador.autorizar = falha;
            controlador.consultas = {Texto(Situacao("100"))};
            TnfeRetornoEnvio retorno;
            EXPECT_EQ(Enviar(controlador, retorno), TNfeProxy::kAutorizada);
            EXPECT_EQ(controlador.numConsultas, 1);
        }
    }
    {
        SCOPED_TRACE("validação do esquema no envio");
        ControladorDuplo controlador;
        controlador.autorizar = Falha<nfe::EnfeValidationError>(QStringLiteral("Elemento 'vProd': valor inválido"));
        TnfeRetornoEnvio retorno;
        QString xml;
        int lote = 0;
        // Enviar is not used because the message must be inspected too. Reaching ADD_FAILURE means
        // the proxy swallowed the validation error.
        try {
            TNfeProxy::EnviarNFe(controlador, kChave, xml, lote, retorno);
            ADD_FAILURE() << "nothing raised";
        } catch (const nfe::EnfeValidationError& e) {
            EXPECT_EQ(S(e.message()), QStringLiteral("Elemento 'vProd': valor inválido"));
        }
        EXPECT_EQ(controlador.numConsultas, 0);
        // The batch number was already in the caller's variable when the exception left, so it is
        // known even for a send that failed validation.
        EXPECT_EQ(controlador.lotes, std::vector<int>{lote});
        EXPECT_TRUE(pausas.empty());
    }
    {
        SCOPED_TRACE("erro do controlador numa consulta");
        ControladorDuplo controlador;
        controlador.autorizar = Falha<platform::EBibliotecaNFe>(QStringLiteral("curl: reset"));
        // The first answer has no protocol, so one pause follows; the second query raises an error
        // of the core family and ends everything, although a third attempt was still allowed.
        controlador.consultas = {Texto(kSemProtocolo), [] () -> QString {
                                     throw nfe::ENfeTimeOutException(QStringLiteral("Tempo esgotado"));
                                 }};
        TnfeRetornoEnvio retorno;
        QString xml;
        int lote = 0;
        EXPECT_THROW(TNfeProxy::EnviarNFe(controlador, kChave, xml, lote, retorno), nfe::ENfeTimeOutException);
        EXPECT_EQ(controlador.numConsultas, 2) << "no query after the controller's error";
        EXPECT_EQ(pausas, std::vector<int>{250});
    }
}

// A send that never left (refused before any byte reached SEFAZ): no query, no pause, its
// own result and the reason in the record; a failure after the request was written is not it.
TEST_P(NfeProxyTest, ASendThatNeverLeftIsNotQueried)
{
    Parametros(3, 250);
    ControladorDuplo controlador;
    controlador.autorizar = [](QString& xml, TnfeRetornoEnvio&) -> bool {
        xml = Assinado(kNosso);
        // The exception carries two texts: the long one, with address and service, must reach the
        // log, and the short one must become the record's xMotivo.
        throw platform::ESefazNaoAlcancada(QStringLiteral("SEFAZ https://x (NFeAutorizacao4): não foi possível conectar "
                                                          "ao servidor (Connection refused)"),
                                           QStringLiteral("não foi possível conectar ao servidor"));
    };
    TnfeRetornoEnvio retorno;
    EXPECT_EQ(Enviar(controlador, retorno), TNfeProxy::kNaoEnviada);
    EXPECT_EQ(controlador.numConsultas, 0);
    EXPECT_TRUE(pausas.empty());
    // SEFAZ gave no answer, so there is no status to report; the reason alone explains the result.
    EXPECT_EQ(retorno.cStat, QString());
    EXPECT_EQ(S(retorno.xMotivo), QStringLiteral("não foi possível conectar ao servidor")) << "the short cause";
    EXPECT_TRUE(ErroRegistrado(QStringLiteral("SEFAZ https://x (NFeAutorizacao4): não foi possível conectar ao servidor "
                                              "(Connection refused)")));
    EXPECT_EQ(testutil::MensagensTeste().Esperas(), QStringList{kEspera});

    // A failed query of a send that did leave goes on to the next.
    ControladorDuplo saiu;
    saiu.autorizar = Falha<platform::EComunicacaoSefaz>(QStringLiteral("tempo limite"));
    saiu.consultas = {[]() -> QString {
                          // The same type that means "not sent" when the send raises it is, during
                          // a query, just one failed attempt. The note had already left, so the
                          // next query still runs and finds the authorisation.
                          throw platform::ESefazNaoAlcancada(QStringLiteral("recusada"), QStringLiteral("recusada"));
                      },
                      Texto(Situacao("100"))};
    EXPECT_EQ(Enviar(saiu, retorno), TNfeProxy::kAutorizada);
    EXPECT_EQ(saiu.numConsultas, 2);
}

// 204: SEFAZ holds a document under this key. It is ours only when the situation's
// authorisation carries our signed digest; otherwise the duplicate stands as a rejection.
TEST_P(NfeProxyTest, ADuplicateIsOursOnlyWithOurDigest)
{
    Parametros(3, 250);
    // Two conditions must hold together: the digest matches and the protocol is an authorisation.
    // Our digest on a denial (302) is not enough, nor is status 100 with another digest, and a
    // query that fails or brings no protocol proves nothing.
    const struct
    {
        const char* nome;
        Roteiro consulta;
        int resultado;
        const char* cStat;
    } casos[] = {
        {"autorizada com o nosso digest", Texto(Situacao("100")), TNfeProxy::kAutorizada, "100"},
        {"fora do prazo com o nosso digest", Texto(Situacao("150")), TNfeProxy::kAutorizadaForaPrazo, "150"},
        {"outro digest: outro documento", Texto(Situacao("100", QStringLiteral("outroDigest0000000000000000="))),
         TNfeProxy::kRejeitada, "204"},
        {"o nosso digest numa denegação", Texto(Situacao("302")), TNfeProxy::kRejeitada, "204"},
        {"sem protocolo", Texto(kSemProtocolo), TNfeProxy::kRejeitada, "204"},
        {"a consulta falha", FalhaRede(), TNfeProxy::kRejeitada, "204"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ControladorDuplo controlador;
        controlador.autorizar = Responde(false, QStringLiteral("204"));
        controlador.consultas = {caso.consulta};
        TnfeRetornoEnvio retorno;
        EXPECT_EQ(Enviar(controlador, retorno), caso.resultado);
        // A duplicate gets a single query, with no retry and no pause, even when that query fails
        // and three attempts are configured.
        EXPECT_EQ(controlador.numConsultas, 1);
        EXPECT_TRUE(pausas.empty());
        EXPECT_EQ(retorno.cStat, QString::fromLatin1(caso.cStat));
        // The situation's data replaces the record only when the document proves to be ours.
        // Otherwise the send's 204 and its reason must survive the query.
        if (caso.resultado >= 0)
            EXPECT_EQ(retorno.nProt, QStringLiteral("135240000000") + QString::fromLatin1(caso.cStat));
        else
            EXPECT_EQ(retorno.xMotivo, QStringLiteral("Resposta do envio 204")) << "the duplicate's answer stays";
    }
}

// One batch per call, drawn on the caller's transaction: its rollback gives the numbers
// back. The batch of a transaction of its own is spent at once.
TEST_P(NfeProxyTest, TheBatchIsDrawnOncePerCallOnTheCallersTransaction)
{
    Parametros(0, 0);
    EXPECT_EQ(LoteGravado(), QStringLiteral("<sem registro>"));
    // With true the number is drawn and committed in a transaction of its own; with false, as at
    // the end of this test, it is drawn on the current one.
    const int proprio = TNfeProxy::ProximoNumeroLote(1, true);
    EXPECT_EQ(LoteGravado(), QString::number(proprio)) << "its own transaction commits";

    std::vector<int> lotes;
    // Both sends draw on the same open transaction. If proprio is 1, they take 2 and 3 while the
    // stored value stays 1; after the rollback the next draw gives 2 again.
    for (int i = 0; i < 2; ++i) {
        ControladorDuplo controlador;
        controlador.autorizar = Responde(true, QStringLiteral("100"));
        TnfeRetornoEnvio retorno;
        Enviar(controlador, retorno);
        lotes.insert(lotes.end(), controlador.lotes.begin(), controlador.lotes.end());
    }
    EXPECT_EQ(lotes, (std::vector<int>{proprio + 1, proprio + 2}));
    EXPECT_EQ(LoteGravado(), QString::number(proprio)) << "nothing committed by the send";
    data::Connection().GetDefaultTransaction()->RollbackRetaining();
    EXPECT_EQ(TNfeProxy::ProximoNumeroLote(1, false), proprio + 1);
}

// The real status window: it shows the text while the exchange and the pauses run on a
// worker thread, so the screen repaints meanwhile. Its picture goes to the renders.
TEST_P(NfeProxyTest, TheStatusWindowShowsWhileTheExchangeRuns)
{
    // Two queries without a protocol leave exactly one pause between them, which is why a single
    // thread id is expected at the end.
    Parametros(2, 40);
    core::TServicoTemporario<core::IMensagensOperador> tela(core::kMensagensOperador,
                                                          std::make_shared<ui::TMensagensOperadorTela>());
    // The pause callback runs on the worker thread but fills a vector owned by the test's thread.
    std::mutex trava;
    std::vector<std::thread::id> threadsPausa;
    // Takes the place of the fixture's recorder and really sleeps, so the pause would block the
    // screen if it ran on the wrong thread.
    nfe::TPausaNfeTemporaria pausaNaThread([&](int ms) {
        std::lock_guard t(trava);
        threadsPausa.push_back(std::this_thread::get_id());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });

    // Written by the timer on the test's thread and read by the scripted send on the worker, hence
    // atomic.
    std::atomic<bool> vista{false};
    QString textoVisto, png;
    QTimer observador;
    observador.setInterval(5);
    // The timer can fire only while this thread processes events, so catching the window here also
    // shows that the screen stays alive during the exchange.
    QObject::connect(&observador, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* janela = qobject_cast<ui::TfrmDlgStatus*>(w); janela && janela->isVisible()) {
                // Stopped at the first sighting, so a later query's text cannot overwrite the one
                // captured during the send.
                observador.stop();
                textoVisto = janela->Label1->text();
                png = RenderWidgetToPng(janela, QStringLiteral("nfe_proxy_status"));
                vista = true;
            }
    });
    observador.start();

    ControladorDuplo controlador;
    // The exchange lasts until the window was seen (or a generous bound).
    controlador.autorizar = [&](QString& xml, TnfeRetornoEnvio&) -> bool {
        xml = Assinado(kNosso);
        // Waits up to 1000 times 10 ms, about 10 s. Holding the send open keeps its text on the
        // window until it is seen; if the send ran on the test's thread, these sleeps would block
        // the timer and vista would stay false.
        for (int i = 0; i < 1000 && !vista.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        throw platform::EBibliotecaNFe(QStringLiteral("curl: Timeout was reached"));
    };
    controlador.consultas = {Texto(kSemProtocolo), Texto(kSemProtocolo)};
    TnfeRetornoEnvio retorno;
    EXPECT_EQ(Enviar(controlador, retorno), TNfeProxy::kSemResposta);
    observador.stop();

    EXPECT_TRUE(vista.load());
    EXPECT_EQ(S(textoVisto), kEspera);
    EXPECT_FALSE(png.isEmpty()) << "the picture was written";
    EXPECT_NE(controlador.threadEnvio, std::this_thread::get_id()) << "the exchange runs off the screen's thread";
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(threadsPausa.size(), 1u);
    EXPECT_NE(threadsPausa.front(), std::this_thread::get_id()) << "the pause does not freeze the screen";
}

} // namespace
