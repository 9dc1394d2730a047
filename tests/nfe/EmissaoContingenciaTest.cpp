// The off-line emission type through the real issuer, controller and proxy against the
// loopback SEFAZ, on both databases: the note issued with no call to SEFAZ (tpEmis 9, dhCont,
// xJust, signed, schema-valid, the QR code's contingency form, the row "A"), and the later
// send of that stored note, answered as any issue is answered.
#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "EmissorNFCeFixture.h"
#include "core/Exceptions.h"
#include "nfe/NfeErros.h"
#include "nfe_xml/TabelasNFe.h"
#include "platform/ArquivoXml.h"
#include "platform/ValidadorXsd.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using controlador_teste::ErroDe;
using testutil::S;
using testutil::SefazPeer;

class EmissaoContingenciaTest : public EmissorNFCeFixture
{
protected:
    void SetUp() override
    {
        EmissorNFCeFixture::SetUp();
        ModoEmissao(static_cast<int>(nfe_xml::TDfeTipoEmissao::teOffLine));
    }

    void ModoEmissao(int modo)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set MODO_EMISSAO_NFE = %1 where ACODEMPRESA = '01'").arg(modo));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // Issued off-line and committed; its stored note.
    QString EmitirOffLine(int id)
    {
        Emitir(id);
        return QString::fromUtf8(nfe::TNotas::ObterNfeXmlPorId(id));
    }

    // Sends the stored note the way a caller does: on the default transaction, committed
    // after a normal return and rolled back on an exception, which is raised again.
    void EnviarPendente(int id)
    {
        nfe::TNotas notas;
        try {
            nfe::TEmissorNFCe::EnviarContingencia(notas, id);
            Confirmar();
        } catch (...) {
            data::Connection().GetDefaultTransaction()->RollbackRetaining();
            throw;
        }
    }

    static QString Campo(const QString& xml, const QString& elemento)
    {
        const QRegularExpression re(QStringLiteral("<%1>(.*?)</%1>").arg(elemento));
        return re.match(xml).captured(1);
    }
};

PDV_DB_BACKENDS(EmissaoContingenciaTest);

TEST_P(EmissaoContingenciaTest, TheNoteIsIssuedWithoutSefazSignedValidAndAwaitingAuthorisation)
{
    const int id = Gravar({.itens = {{}, {.produto = QStringLiteral("P2"), .quantidade = 1, .preco = 3.5,
                                          .cst = QStringLiteral("060")}},
                           .data = QStringLiteral("2026-12-07 09:15:00")});
    const QString xml = EmitirOffLine(id);

    EXPECT_TRUE(sefaz.Pedidos().empty()) << "no request may reach SEFAZ during an off-line issue";
    EXPECT_EQ(S(Situacao(id)), "A|-|-|-");
    const QString chave = nfe::TNotas::ObterChaveAcessoPorId(id);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.at(34), u'9') << S(chave);
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"NFe") + chave + u'"'));
    EXPECT_EQ(Campo(xml, QStringLiteral("tpEmis")), QStringLiteral("9"));
    // dhCont: the moment of the issue, with the UTC offset; xJust: ASCII, 15 to 256 characters.
    const QString dhCont = Campo(xml, QStringLiteral("dhCont"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                    .match(dhCont)
                    .hasMatch())
        << S(dhCont);
    // São Paulo's time, which a computer kept on UTC dates a day later for three hours a day.
    EXPECT_TRUE(dhCont.endsWith(u"-03:00")) << S(dhCont);
    EXPECT_LE(qAbs(QDateTime::fromString(dhCont, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())), 60) << S(dhCont);
    const QString xJust = Campo(xml, QStringLiteral("xJust"));
    EXPECT_GE(xJust.size(), 15);
    EXPECT_LE(xJust.size(), 256);
    for (const QChar c : xJust)
        EXPECT_LT(c.unicode(), 128) << S(xJust);
    EXPECT_TRUE(xml.indexOf(QStringLiteral("<dhCont>")) > xml.indexOf(QStringLiteral("<verProc>")));

    QString erroAssinatura;
    EXPECT_TRUE(platform::VerificarAssinaturaXml(xml.toUtf8(), &erroAssinatura)) << S(erroAssinatura);
    QList<platform::TErroSchema> erros;
    EXPECT_TRUE(platform::ValidarXmlDfe(QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE), xml.toUtf8(), &erros))
        << (erros.isEmpty() ? std::string() : S(erros.front().mensagem));

    // The contingency form: key|2|tpAmb|day of dhEmi|vNF|digVal in hexadecimal|idToken|hash.
    const QString qr = Campo(xml, QStringLiteral("qrCode"));
    ASSERT_TRUE(qr.startsWith(controlador_teste::kUrlConsulta + QStringLiteral("?p="))) << S(qr);
    const QStringList p = qr.mid(qr.indexOf(QStringLiteral("?p=")) + 3).split(u'|');
    ASSERT_EQ(p.size(), 8) << S(qr);
    EXPECT_EQ(p[0], chave);
    EXPECT_EQ(p.mid(1, 2), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
    EXPECT_EQ(p[3], QStringLiteral("07"));
    EXPECT_EQ(p[4], QStringLiteral("13.50"));
    EXPECT_EQ(p[5], QString::fromLatin1(Campo(xml, QStringLiteral("DigestValue")).toLatin1().toHex()));
    EXPECT_EQ(p[6], QStringLiteral("1"));
    const QByteArray hash =
        QCryptographicHash::hash((p.mid(0, 7).join(u'|') + controlador_teste::kCsc).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    EXPECT_EQ(p[7].toLatin1(), hash);
    EXPECT_EQ(Campo(xml, QStringLiteral("urlChave")), controlador_teste::kUrlChave);
    EXPECT_TRUE(Envios(id).isEmpty());
}

// A São Paulo till whose computer is kept on UTC, in Brasília or in Manaus issues the same sale
// instant alike: dhEmi in São Paulo's time (summer time of 2018 here), the key's month and the QR
// code's day from that date, and dhCont now in São Paulo's time.
TEST_P(EmissaoContingenciaTest, TheSameInstantIsIssuedAlikeWhateverZoneTheComputerIsKeptIn)
{
    // 01/12/2018 01:30:15 UTC is still 30/11 in São Paulo.
    const QDateTime venda(QDate(2018, 12, 1), QTime(1, 30, 15), QTimeZone::utc());
    int numero = 300;
    for (const char* zona : testutil::kFusosDoComputador) {
        SCOPED_TRACE(zona);
        const testutil::TFusoDoProcesso fuso(zona);
        const QString relogio = venda.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const int id = Gravar({.numero = ++numero, .data = relogio});
        const QString xml = EmitirOffLine(id);

        EXPECT_EQ(S(Campo(xml, QStringLiteral("dhEmi"))), "2018-11-30T23:30:15-02:00");
        EXPECT_EQ(S(nfe::TNotas::ObterChaveAcessoPorId(id).mid(2, 4)), "1811");
        const QString qr = Campo(xml, QStringLiteral("qrCode"));
        EXPECT_EQ(S(qr.mid(qr.indexOf(QStringLiteral("?p=")) + 3).split(u'|').value(3)), "30") << S(qr);
        const QString dhCont = Campo(xml, QStringLiteral("dhCont"));
        EXPECT_TRUE(dhCont.endsWith(u"-03:00")) << S(dhCont);
        EXPECT_LE(qAbs(QDateTime::fromString(dhCont, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())), 60)
            << S(dhCont);
        QList<platform::TErroSchema> erros;
        EXPECT_TRUE(platform::ValidarXmlDfe(QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE), xml.toUtf8(), &erros))
            << (erros.isEmpty() ? std::string() : S(erros.front().mensagem));
    }
}

TEST_P(EmissaoContingenciaTest, TheStoredNoteIsSentUnchangedAndItsAuthorisationStored)
{
    const int id = Gravar({.numero = 130});
    const QString xml = EmitirOffLine(id);
    const QString chave = nfe::TNotas::ObterChaveAcessoPorId(id);
    // Normal emission again: the pending note still goes as it was issued.
    ModoEmissao(0);

    EnviarPendente(id);

    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u) << "the peer checked signature, key and QR hash and authorised it";
    EXPECT_EQ(notas[0].chave, chave);
    const QString recebida = QString::fromUtf8(notas[0].nfe);
    for (const char* elemento : {"dhEmi", "dhCont", "xJust", "tpEmis", "DigestValue", "SignatureValue", "qrCode"})
        EXPECT_EQ(S(Campo(recebida, QString::fromLatin1(elemento))), S(Campo(xml, QString::fromLatin1(elemento))))
            << elemento;
    const QString lote = ValorGravado(QStringLiteral("select NUM_LOTE from NOTAS where ID = %1").arg(id));
    EXPECT_EQ(S(Situacao(id)), "E|" + S(lote) + "|2|" + S(notas[0].nProt));
    EXPECT_EQ(Envios(id), QStringList{QStringLiteral("E|100|") + notas[0].nProt});
    EXPECT_EQ(nfe::TNotas::ObterChaveAcessoPorId(id), chave);
    const QString aut = nfe::TNotas::ObterAutXmlPorId(id);
    EXPECT_TRUE(aut.contains(notas[0].nProt)) << S(aut);
}

TEST_P(EmissaoContingenciaTest, TheSendIsAnsweredAsAnIssueIs)
{
    struct Caso
    {
        const char* nome;
        std::function<void(SefazPeer&)> roteiro;
        const char* erro;     // the class raised
        const char* situacao; // the row as committed afterwards
        const char* envio;    // the answer kept apart ("" none)
    };
    const Caso casos[] = {
        {"denegada", [](SefazPeer& s) { s.DecidirAutorizacao(QStringLiteral("302"), QStringLiteral("Uso Denegado")); },
         "denegada", "A|-|-|-", "D|302|P"},
        {"rejeitada",
         [](SefazPeer& s) {
             s.DecidirAutorizacao(QStringLiteral("539"), QStringLiteral("Rejeição: Duplicidade de NF-e com diferença "
                                                                        "na Chave de Acesso"));
         },
         "rejeitada", "A|-|-|-", ""},
        // The refusal reaches the issuer as the controller's error, which a refused situation
        // query would raise too: the row written before the send stays for the settling.
        {"lote_recusado", [](SefazPeer& s) { s.RecusarLote(QStringLiteral("656"), QStringLiteral("Consumo Indevido")); },
         "recusada", "A|-|-|-", "A|-|-"},
        {"sem_resposta",
         [](SefazPeer& s) {
             s.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Queda});
             s.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Queda});
         },
         "sem_resposta", "A|-|-|-", "A|-|-"},
    };
    int numero = 140;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = Gravar({.numero = ++numero});
        EmitirOffLine(id);
        caso.roteiro(sefaz);
        QString erro = QStringLiteral("nenhum");
        try {
            EnviarPendente(id);
        } catch (const nfe::EnfeDenegadaException&) {
            erro = QStringLiteral("denegada");
        } catch (const nfe::ENfeSemRespostaException&) {
            erro = QStringLiteral("sem_resposta");
        } catch (const nfe::ENfeRejeitadaException&) {
            erro = QStringLiteral("rejeitada");
        } catch (const nfe::ENfeException&) {
            erro = QStringLiteral("recusada");
        }
        EXPECT_EQ(S(erro), caso.erro);
        EXPECT_EQ(S(Situacao(id)), caso.situacao);
        QString envio = QString::fromUtf8(caso.envio);
        if (!sefaz.Notas().empty())
            envio.replace(QStringLiteral("|P"), u'|' + sefaz.Notas().back().nProt);
        EXPECT_EQ(Envios(id), envio.isEmpty() ? QStringList{} : QStringList{envio});
        EXPECT_EQ(nfe::TNotas::ObterChaveAcessoPorId(id).at(34), u'9');
        // Back to a SEFAZ that authorises.
        sefaz.DecidirAutorizacao({}, {});
        sefaz.RecusarLote({}, {});
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Sefaz});
        sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Sefaz});
    }
}

TEST_P(EmissaoContingenciaTest, OnlyANoteIssuedOffLineAndAwaitingIsSent)
{
    ModoEmissao(0);
    const int autorizada = Gravar({.numero = 150});
    Emitir(autorizada);
    const int naoEmitida = Gravar({.numero = 151});
    for (int id : {autorizada, naoEmitida}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(S(ErroDe<core::EOperacaoInvalida>([&] { EnviarPendente(id); })),
                  S(QStringLiteral("A NFC-e (Id: %1) não é uma nota emitida em contingência aguardando o envio à "
                                   "SEFAZ.")
                        .arg(id)));
    }
    EXPECT_EQ(sefaz.Notas().size(), 1u);
}

} // namespace
