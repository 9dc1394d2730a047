// Numbers left with SEFAZ by issues whose answer never came, settled against the loopback
// SEFAZ once it answers again: cancelled when it had authorised the note, voided when it had
// never seen it, left as spent when it had denied it; a refusal asked again up to its bound,
// or final at once, and then told to the supervisor; nothing asked while SEFAZ stays away or
// the document still exists.
// The waiting window runs its work on a worker thread, as in the program. One key asked or
// voided on demand, for the closing.
#include <QDateTime>
#include <gtest/gtest.h>

#include "EmissorNFCeFixture.h"
#include "core/Exceptions.h"
#include "tests/CapturaLog.h"
#include "tests/MensagensOperadorTeste.h"
#include "nfe/AcertoEnvios.h"
#include "nfe/NfeErros.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;
using testutil::SefazPeer;

class AcertoEnviosTest : public EmissorNFCeFixture
{
protected:
    void SetUp() override
    {
        EmissorNFCeFixture::SetUp();
        // The send's failure decides alone: no situation query finds the note meanwhile.
        ExecCommitted(QStringLiteral("update TABPARAM set NUMMAXTENTATIVASWS = 0 where ACODEMPRESA = '01'"));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
        // The waiting window's work on a worker thread, as the program runs it.
        testutil::MensagensTeste().trabalhoEmOutraThread = true;
        log = InstalarCapturaLog();
    }

    void TearDown() override
    {
        RemoverCapturaLog(log);
        EmissorNFCeFixture::TearDown();
    }

    // The log lines that mention the text.
    QStringList Linhas(const QString& texto) const
    {
        QStringList linhas;
        for (const auto& [nivel, linha] : log->Linhas())
            if (linha.contains(texto))
                linhas << linha;
        return linhas;
    }

    // A sale whose send got no answer (`modo`: what the peer did with it), then removed as the
    // closing's failure path removes it; its key.
    QString Perdida(int numero, SefazPeer::Modo modo)
    {
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {modo});
        // Sold now: its cancellation follows at once, as a settling does.
        const int id = Gravar({.numero = numero,
                               .data = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
        EXPECT_THROW(Emitir(id), nfe::ENfeSemRespostaException);
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Sefaz});
        ExecCommittedAll({QStringLiteral("delete from NOTAS_PGTOS where NOTA_ID = %1").arg(id),
                          QStringLiteral("delete from NOTAS_ITEMS where NOTA_ID = %1").arg(id),
                          QStringLiteral("delete from NOTAS where ID = %1").arg(id)});
        return ValorGravado(QStringLiteral("select CHAVE_ACESSO from NOTAS_ENVIOS where NOTA_ID = %1").arg(id));
    }

    // "ACERTO|PROTOCOLO" of the kept row of the key; "-" for Null.
    QString Acerto(const QString& chave) const
    {
        return ValorGravado(QStringLiteral("select coalesce(ACERTO, '-') || '|' || coalesce(ACERTO_PROTOCOLO, '-') "
                                           "from NOTAS_ENVIOS where CHAVE_ACESSO = '%1'")
                                .arg(chave));
    }

    nfe::TResultadoAcerto Acertar() { return nfe::TAcertoEnvios(data::Connection().GetDatabase()).Acertar(); }

    // A scripted answer of the peer to a service: `raiz` with its cStat and xMotivo.
    static SefazPeer::Resposta Recusa(const char* raiz, const char* filho, int cStat, const char* xMotivo)
    {
        QByteArray corpo = QByteArray("<") + raiz + " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">";
        if (filho)
            corpo += QByteArray("<") + filho + ">";
        corpo += "<tpAmb>2</tpAmb><verAplic>PEER</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" +
                 xMotivo + "</xMotivo><cUF>35</cUF>";
        if (filho)
            corpo += QByteArray("</") + filho + ">";
        return {SefazPeer::Modo::Corpo, corpo + "</" + raiz + ">"};
    }

    // The event service's refusal of a cancellation of the key.
    static SefazPeer::Resposta RecusaEvento(const QString& chave, int cStat, const char* xMotivo)
    {
        return {SefazPeer::Modo::Corpo,
                "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
                "<tpAmb>2</tpAmb><verAplic>PEER</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                "<xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"
                "<verAplic>PEER</verAplic><cOrgao>35</cOrgao><cStat>" +
                    QByteArray::number(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" + chave.toUtf8() +
                    "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento></infEvento></retEvento>"
                    "</retEnvEvento>"};
    }

    // "ACERTO|ACERTO_TENTATIVAS|ACERTO_CSTAT" of the kept row of the key; "-" for Null.
    QString Estado(const QString& chave) const
    {
        return ValorGravado(QStringLiteral("select coalesce(ACERTO, '-') || '|' || coalesce(ACERTO_TENTATIVAS, '-') || "
                                           "'|' || coalesce(ACERTO_CSTAT, '-') from NOTAS_ENVIOS where CHAVE_ACESSO = "
                                           "'%1'")
                                .arg(chave));
    }

    // The last tries as if made an hour ago.
    void Envelhecer()
    {
        ExecCommitted(QStringLiteral("update NOTAS_ENVIOS set ACERTO_DATAHORA = dateadd(-1 hour to ACERTO_DATAHORA) "
                                     "where ACERTO_DATAHORA is not null"));
    }

    std::shared_ptr<CapturaLog> log;

    // The body of the last request to the service.
    QByteArray UltimoPedido(const QString& servico) const
    {
        QByteArray corpo;
        for (const auto& p : sefaz.Pedidos())
            if (p.caminho == QStringLiteral("/ws/") + servico)
                corpo = p.corpo;
        return corpo;
    }
};

PDV_DB_BACKENDS(AcertoEnviosTest);

TEST_P(AcertoEnviosTest, EachNumberIsSettledByWhatSefazHolds)
{
    struct Caso
    {
        const char* nome;
        SefazPeer::Modo modo;
        const char* decisao; // the peer's answer to a good note
        const char* acerto;
    };
    const Caso casos[] = {
        {"authorised, the answer lost: cancelled", SefazPeer::Modo::SefazQueda, "", "C"},
        {"never reached SEFAZ: voided", SefazPeer::Modo::Queda, "", "I"},
        {"denied, the answer lost: spent", SefazPeer::Modo::SefazQueda, "302", "D"},
    };
    int numero = 310;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.DecidirAutorizacao(QString::fromUtf8(caso.decisao), QStringLiteral("Uso Denegado : Irregularidade"));
        const QString chave = Perdida(++numero, caso.modo);
        ASSERT_EQ(chave.size(), 44);
        sefaz.DecidirAutorizacao({}, {});
        EXPECT_EQ(S(Acerto(chave)), "-|-");

        const nfe::TResultadoAcerto r = Acertar();
        EXPECT_FALSE(r.interrompido);
        const QString acerto = Acerto(chave);
        EXPECT_EQ(S(acerto.section(u'|', 0, 0)), caso.acerto);
        const QString protocolo = acerto.section(u'|', 1);
        EXPECT_NE(protocolo, QStringLiteral("-"));
        const auto notas = sefaz.Notas();
        const auto nota = std::find_if(notas.begin(), notas.end(), [&](const auto& n) { return n.chave == chave; });
        if (QByteArray(caso.acerto) == "I") {
            EXPECT_EQ(nota, notas.end());
            const QByteArray pedido = UltimoPedido(QStringLiteral("NFeInutilizacao4"));
            EXPECT_TRUE(pedido.contains("<nNFIni>" + QByteArray::number(numero) + "</nNFIni><nNFFin>" +
                                        QByteArray::number(numero) + "</nNFFin>"))
                << pedido.toStdString();
            EXPECT_TRUE(pedido.contains("<mod>65</mod><serie>1</serie>")) << pedido.toStdString();
        } else {
            ASSERT_NE(nota, notas.end());
            EXPECT_EQ(nota->cancelada, QByteArray(caso.acerto) == "C");
            if (QByteArray(caso.acerto) == "D") {
                EXPECT_EQ(protocolo, nota->nProt);
            }
        }
    }
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), 1);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeInutilizacao4")), 1);

    // Settled rows are not asked again.
    const int consultas = Pedidos(QStringLiteral("NFeConsultaProtocolo4"));
    Acertar();
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), consultas);
}

TEST_P(AcertoEnviosTest, WhileSefazIsAwayNothingIsSettledAndTheNextPassFinishes)
{
    const QString chave = Perdida(320, SefazPeer::Modo::SefazQueda);
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Queda});
    nfe::MarcarAcertoEnviosPendente();
    nfe::AcertarEnviosPendentes();
    EXPECT_TRUE(nfe::AcertoEnviosPendente());
    EXPECT_TRUE(Acertar().interrompido);
    EXPECT_EQ(S(Acerto(chave)), "-|-");
    EXPECT_EQ(Linhas(QStringLiteral("Acerto da NFC-e ") + chave + QStringLiteral(" adiado: a SEFAZ não respondeu"))
                  .size(),
              2);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), 0);
    EXPECT_FALSE(sefaz.Notas().front().cancelada);

    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Sefaz});
    nfe::AcertarEnviosPendentes();
    EXPECT_FALSE(nfe::AcertoEnviosPendente());
    EXPECT_EQ(S(Acerto(chave).section(u'|', 0, 0)), "C");
    EXPECT_TRUE(sefaz.Notas().front().cancelada);
}

// 501: the cancellation's time is over, which never changes. The row is final at once: later
// passes leave it, a start only looks it up again, and the supervisor is told its number and
// key; once the shop's IT person cancelled it at the portal, the next start records that.
TEST_P(AcertoEnviosTest, ACancellationOutOfItsTimeIsFinalAndShownToTheSupervisor)
{
    const QString chave = Perdida(330, SefazPeer::Modo::SefazQueda);
    sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"),
                     RecusaEvento(chave, 501, "Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao"));
    const nfe::TResultadoAcerto r = Acertar();
    EXPECT_EQ(r.recusados, 1);
    EXPECT_FALSE(r.interrompido);
    EXPECT_FALSE(r.haRecusasATentar);
    EXPECT_EQ(S(Estado(chave)), "F|1|501");
    const QString mensagem =
        ValorGravado(QStringLiteral("select ACERTO_MENSAGEM from NOTAS_ENVIOS where CHAVE_ACESSO = '%1'").arg(chave));
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("501"))) << S(mensagem);

    // Later passes, however old the refusal: nothing asked.
    Envelhecer();
    nfe::MarcarAcertoEnviosPendente();
    nfe::AcertarEnviosPendentes();
    EXPECT_FALSE(nfe::AcertoEnviosPendente());
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), 1);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 1);

    // A start looks it up, sends no cancellation, and tells the supervisor.
    auto& operador = testutil::MensagensTeste();
    operador.Limpar();
    nfe::AcertarEnviosNaPartida();
    nfe::AvisarAcertosRecusados();
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 2);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), 1);
    EXPECT_EQ(S(Estado(chave)), "F|1|501");
    const auto mensagens = operador.Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].tipo, core::TTipoMensagem::Aviso);
    EXPECT_EQ(mensagens[0].titulo, nfe::kTituloAcertosRecusados);
    EXPECT_TRUE(mensagens[0].texto.contains(QStringLiteral("NFC-e nº 330, série 1, chave ") + chave + u':'))
        << S(mensagens[0].texto);
    EXPECT_TRUE(mensagens[0].texto.contains(mensagem)) << S(mensagens[0].texto);
    EXPECT_FALSE(Linhas(QStringLiteral("NFC-e nº 330, série 1, chave ") + chave).isEmpty());

    // Cancelled at the portal by hand (here, straight through a controller): the next start
    // records it and has nothing more to tell.
    const auto portal = Controlador();
    QString protocolo, pedido, retorno;
    nfe::TnfeDocumentoPtr resposta;
    sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"), {SefazPeer::Modo::Sefaz});
    portal->CancelarNFe(chave, chave.mid(6, 14), QStringLiteral("CANCELADA NO PORTAL PELO RESPONSAVEL"),
                        sefaz.Notas().front().nProt, 1, protocolo, pedido, retorno, false, resposta);
    operador.Limpar();
    nfe::AcertarEnviosNaPartida();
    nfe::AvisarAcertosRecusados();
    EXPECT_EQ(S(Acerto(chave)), "C|" + S(protocolo));
    EXPECT_TRUE(operador.Mensagens().empty());
    EXPECT_TRUE(nfe::AcertosRecusados(data::Connection().GetDatabase()).empty());
}

// A refusal that may change (999) is asked again by a later pass once a few minutes went by,
// up to five refusals; a row an older version left "F" without a count is read as one try.
// The fifth makes it final and shown; a start still asks, and settles it once SEFAZ agrees.
TEST_P(AcertoEnviosTest, ARefusalThatMayChangeIsAskedAgainUpToItsBound)
{
    const QString chave = Perdida(380, SefazPeer::Modo::SefazQueda);
    sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"), RecusaEvento(chave, 999, "Rejeicao: Erro nao catalogado"));
    nfe::MarcarAcertoEnviosPendente();
    nfe::AcertarEnviosPendentes();
    EXPECT_EQ(S(Estado(chave)), "F|1|999");
    EXPECT_TRUE(nfe::AcertoEnviosPendente()) << "a later pass asks again";

    // Too soon: not asked.
    nfe::AcertarEnviosPendentes();
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), 1);
    EXPECT_TRUE(nfe::AcertoEnviosPendente());

    // As an older version left it: "F" with no count nor code.
    ExecCommitted(QStringLiteral("update NOTAS_ENVIOS set ACERTO_TENTATIVAS = null, ACERTO_CSTAT = null"));
    for (int tentativa = 2; tentativa <= 5; ++tentativa) {
        SCOPED_TRACE(tentativa);
        EXPECT_TRUE(nfe::AcertosRecusados(data::Connection().GetDatabase()).empty());
        Envelhecer();
        nfe::AcertarEnviosPendentes();
        EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), tentativa);
        EXPECT_EQ(S(Estado(chave)), "F|" + std::to_string(tentativa) + "|999");
    }
    EXPECT_FALSE(nfe::AcertoEnviosPendente());
    const auto recusados = nfe::AcertosRecusados(data::Connection().GetDatabase());
    ASSERT_EQ(recusados.size(), 1u);
    EXPECT_EQ(recusados[0].chave, chave);
    EXPECT_EQ(recusados[0].numero, 380);
    EXPECT_EQ(recusados[0].serie, 1);
    EXPECT_TRUE(recusados[0].mensagem.startsWith(QStringLiteral("999"))) << S(recusados[0].mensagem);

    // Final: later passes leave it; a start asks once more.
    Envelhecer();
    nfe::MarcarAcertoEnviosPendente();
    nfe::AcertarEnviosPendentes();
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), 5);
    nfe::AcertarEnviosNaPartida();
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")), 6);
    EXPECT_EQ(S(Estado(chave)), "F|6|999");
    EXPECT_EQ(nfe::AcertosRecusados(data::Connection().GetDatabase()).size(), 1u);

    // SEFAZ takes the cancellation at the next start.
    sefaz.Roteirizar(QStringLiteral("NFeRecepcaoEvento4"), {SefazPeer::Modo::Sefaz});
    nfe::AcertarEnviosNaPartida();
    EXPECT_EQ(S(Estado(chave)), "C|6|999");
    EXPECT_TRUE(sefaz.Notas().front().cancelada);
    EXPECT_TRUE(nfe::AcertosRecusados(data::Connection().GetDatabase()).empty()) << "nothing more to tell";
}

TEST_P(AcertoEnviosTest, RowsOfALiveDocumentOrOfAnotherCompanyAreLeftAlone)
{
    // A document still stored: its own closing or cancellation decides.
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::SefazQueda});
    const int viva = Gravar({.numero = 340});
    EXPECT_THROW(Emitir(viva), nfe::ENfeSemRespostaException);
    // Another company's number.
    ExecCommitted(QStringLiteral("insert into NOTAS_ENVIOS (ID, NOTA_ID, CHAVE_ACESSO, ASTATUS, AMBIENTE) values "
                                 "(next value for NOTAS_ENVIOS_IDGEN, 999999, "
                                 "'35261299888777000166650010000003411000003410', 'A', 2)"));
    const nfe::TResultadoAcerto r = Acertar();
    EXPECT_FALSE(r.interrompido);
    EXPECT_EQ(r.cancelados + r.inutilizados + r.denegados + r.recusados, 0);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 0);
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from NOTAS_ENVIOS where ACERTO is not null")),
              QStringLiteral("0"));
}

// What is not SEFAZ's silence is said as what it is: the endpoint file gone, the rows wait
// and the log names the file, not SEFAZ.
TEST_P(AcertoEnviosTest, AFailureOtherThanSefazIsLoggedAsWhatItIs)
{
    const QString chave = Perdida(360, SefazPeer::Modo::Queda);
    const QString ini = QDir(servicos.path()).filePath(QStringLiteral("DfeNFeServicos.ini"));
    ASSERT_TRUE(QFile::rename(ini, ini + QStringLiteral(".fora")));
    const nfe::TResultadoAcerto r = Acertar();
    EXPECT_TRUE(r.interrompido);
    EXPECT_EQ(S(Acerto(chave)), "-|-");
    const QStringList linhas = Linhas(QStringLiteral("Acerto da NFC-e ") + chave);
    ASSERT_EQ(linhas.size(), 1) << S(linhas.join(u'\n'));
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Acerto da NFC-e ") + chave +
                                     QStringLiteral(" adiado: Arquivo de serviços da SEFAZ não encontrado")))
        << S(linhas[0]);
    EXPECT_TRUE(Linhas(QStringLiteral("a SEFAZ não respondeu")).isEmpty());

    ASSERT_TRUE(QFile::rename(ini + QStringLiteral(".fora"), ini));
    EXPECT_FALSE(Acertar().interrompido);
    EXPECT_EQ(S(Acerto(chave).section(u'|', 0, 0)), "I");
}

// One key asked and one number voided on demand, on this thread's settings, the exchange
// behind the waiting window on its worker thread.
TEST_P(AcertoEnviosTest, OneKeyIsAskedAndOneNumberVoidedOnDemand)
{
    using nfe::TResultadoInutilizacao;
    using nfe::TSituacaoChave;
    const QString autorizada = Perdida(370, SefazPeer::Modo::SefazQueda);
    sefaz.DecidirAutorizacao(QStringLiteral("302"), QStringLiteral("Uso Denegado : Irregularidade fiscal"));
    const QString denegada = Perdida(371, SefazPeer::Modo::SefazQueda);
    sefaz.DecidirAutorizacao({}, {});
    const QString nuncaVista = Perdida(372, SefazPeer::Modo::Queda);
    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 2u);

    nfe::TConsultaChave c = nfe::ConsultarChave(autorizada);
    EXPECT_EQ(c.situacao, TSituacaoChave::Autorizada);
    EXPECT_EQ(c.cStat, 100);
    EXPECT_EQ(c.nProt, notas[0].nProt);
    EXPECT_TRUE(c.protNFe.startsWith(QStringLiteral("<protNFe")) && c.protNFe.contains(notas[0].nProt))
        << S(c.protNFe);
    EXPECT_FALSE(c.xMotivo.isEmpty());

    c = nfe::ConsultarChave(denegada);
    EXPECT_EQ(c.situacao, TSituacaoChave::Denegada);
    EXPECT_EQ(c.cStat, 302);
    EXPECT_EQ(c.nProt, notas[1].nProt);
    EXPECT_TRUE(c.protNFe.contains(notas[1].nProt));

    EXPECT_EQ(nfe::ConsultarChave(nuncaVista).situacao, TSituacaoChave::Desconhecida);

    // Voiding: the unknown number voided with its protocol; an issued one refused (241).
    nfe::TInutilizacaoChave i = nfe::InutilizarChave(nuncaVista);
    EXPECT_EQ(i.resultado, TResultadoInutilizacao::Inutilizada);
    EXPECT_EQ(i.cStat, 102);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(i.protocolo).hasMatch()) << S(i.protocolo);
    EXPECT_TRUE(i.xml.contains(i.protocolo));
    i = nfe::InutilizarChave(denegada);
    EXPECT_EQ(i.resultado, TResultadoInutilizacao::Recusada);
    EXPECT_EQ(i.cStat, 241);
    EXPECT_TRUE(i.mensagem.contains(QStringLiteral("241"))) << S(i.mensagem);

    // The settling cancels the authorised one; the query then says so, with the event's protocol.
    Acertar();
    c = nfe::ConsultarChave(autorizada);
    EXPECT_EQ(c.situacao, TSituacaoChave::Cancelada);
    EXPECT_EQ(c.protocoloCancelamento, Acerto(autorizada).section(u'|', 1));

    // SEFAZ away, or its service stopped: no answer, and why.
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Queda});
    c = nfe::ConsultarChave(denegada);
    EXPECT_EQ(c.situacao, TSituacaoChave::SemResposta);
    EXPECT_FALSE(c.falha.isEmpty());
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"),
                     Recusa("retConsSitNFe", nullptr, 108, "Servico Paralisado Momentaneamente"));
    c = nfe::ConsultarChave(denegada);
    EXPECT_EQ(c.situacao, TSituacaoChave::SemResposta);
    EXPECT_EQ(S(c.falha), "108-Servico Paralisado Momentaneamente");
    // Any other code is SEFAZ's refusal of the query, raised with it.
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"),
                     Recusa("retConsSitNFe", nullptr, 226, "Rejeicao: Codigo da UF do Emitente diverge"));
    try {
        nfe::ConsultarChave(denegada);
        ADD_FAILURE() << "the refusal was not raised";
    } catch (const nfe::ENfeException& e) {
        EXPECT_EQ(e.CStat(), 226);
    }
    EXPECT_THROW(nfe::ConsultarChave(QStringLiteral("3526")), core::EArgumentoInvalido);

    // Voided before (256), or SEFAZ away.
    sefaz.Roteirizar(QStringLiteral("NFeInutilizacao4"),
                     Recusa("retInutNFe", "infInut", 256, "Rejeicao: Faixa ja inutilizada"));
    i = nfe::InutilizarChave(nuncaVista);
    EXPECT_EQ(i.resultado, TResultadoInutilizacao::JaInutilizada);
    EXPECT_EQ(i.cStat, 256);
    sefaz.Roteirizar(QStringLiteral("NFeInutilizacao4"), {SefazPeer::Modo::Queda});
    i = nfe::InutilizarChave(nuncaVista);
    EXPECT_EQ(i.resultado, TResultadoInutilizacao::SemResposta);
    EXPECT_FALSE(i.mensagem.isEmpty());

    // Every exchange showed the waiting window.
    EXPECT_TRUE(testutil::MensagensTeste().Esperas().contains(
        QStringLiteral("Aguarde... Acertando a numeração da NFC-e com a SEFAZ")));
}

} // namespace
