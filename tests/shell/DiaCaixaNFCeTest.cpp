// A day at the demo station selling with NFC-e for real, driven only by keys through the
// program (no "-emulador"), against the loopback SEFAZ playing SEFAZ: the demo company
// completed as an installation completes it (the machine's certificate, the endpoint file in
// the program folder, the CSC), a sale issued, printed and then cancelled at SEFAZ from the
// options menu; and a day whose sales SEFAZ denies and rejects before one is authorised.
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"
#include "core/SystemUtils.h"
#include "core/VersaoPrograma.h"
#include "data/Config.h"
#include "nfe/Notas.h"
#include "platform/ArquivoXml.h"
#include "platform/ValidadorXsd.h"
#include "nfe/AcertoEnvios.h"
#include "salecore/RecuperacaoVenda.h"
#include "shell/PendenciasNFCe.h"
#include "tests/LoopbackHttp.h"
#include "tests/nfe/ControladorFixture.h"

// The test program carries the program's version, so the demo database is its own.
PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

namespace {

using namespace dia_caixa;
using controlador_teste::kCsc;
using controlador_teste::kSerial;

class DiaCaixaNFCeTest : public DiaCaixaFixture, public controlador_teste::AmbienteSefazTeste
{
protected:
    void SetUp() override
    {
        DiaCaixaFixture::SetUp();
        PrepararSefaz();
        m_emulador = false;
    }

    void TearDown() override
    {
        AmbienteSefazTeste::Encerrar();
        DiaCaixaFixture::TearDown();
    }

    // The demo station with what an installation fills to sell with NFC-e: the certificate's
    // serial, the schema package, the CA that signs SEFAZ's certificate, the endpoint file in
    // the program folder, and the company's CSC.
    void EstacaoNFCe()
    {
        Estacao(AjustesEstacaoNFe());
        sefaz.EscreverServicos(m_dir.path());
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        ExecCommitted(QStringLiteral("update TABPARAM set NFCE_CSC = '%1' where ACODEMPRESA = '01'").arg(kCsc));
    }

    // The requests of one SEFAZ service, in order.
    std::vector<testutil::SefazPeer::Pedido> Pedidos(const QString& servico) const
    {
        std::vector<testutil::SefazPeer::Pedido> pedidos;
        for (const auto& p : sefaz.Pedidos())
            if (p.caminho.endsWith(QStringLiteral("/") + servico))
                pedidos.push_back(p);
        return pedidos;
    }

    // The first element of that name in the text, whole.
    static QByteArray Elemento(const QByteArray& xml, const QByteArray& nome)
    {
        const QRegularExpression re(QStringLiteral("<%1[ >].*?</%1>").arg(QString::fromLatin1(nome)),
                                    QRegularExpression::DotMatchesEverythingOption);
        return re.match(QString::fromUtf8(xml)).captured(0).toUtf8();
    }

    static QString Campo(const QByteArray& xml, const char* nome)
    {
        return QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)))
            .match(QString::fromUtf8(xml))
            .captured(1);
    }

    static QString Valido(const QByteArray& xml)
    {
        QList<platform::TErroSchema> erros;
        const QString schema = platform::ArquivoSchemaDfe(QStringLiteral(PDV_SCHEMAS_NFE_FONTE), xml);
        if (!platform::ValidarXmlDfe(QStringLiteral(PDV_SCHEMAS_NFE_FONTE), xml, &erros))
            return schema + QStringLiteral(": ") + platform::TextoErrosSchema(erros);
        return QFileInfo(schema).fileName();
    }
};

// The rice sold and paid in cash, F9: the closing issues the NFC-e at SEFAZ, stores the
// authorisation and prints the extract; then "/98" in the options menu cancels it at SEFAZ.
TEST_P(DiaCaixaNFCeTest, ASaleIssuedPrintedAndCancelledAtSefazByKeys)
{
    EstacaoNFCe();
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("arroz pago em dinheiro"), QStringLiteral("24,90"), true, QStringLiteral("30"));
    FecharVendaComF9();
    // What the list of this till's documents shows before the cancellation.
    QString naLista;
    CancelarUltimoDocumentoPeloMenu([&naLista](shell::TfrmDlgSelecionarCFe& lista) {
        naLista = QString::number(lista.cdsCFe.RecordCount()) + u'|' +
                  lista.cdsCFe.FieldByName(QStringLiteral("astatus")).AsString() + u'|' +
                  lista.cdsCFe.FieldByName(QStringLiteral("chave_acesso")).AsString();
    });
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;

    // SEFAZ received one batch with one note, authorised it and later cancelled it.
    const auto autorizacoes = Pedidos(QStringLiteral("NFeAutorizacao4"));
    ASSERT_EQ(autorizacoes.size(), 1u) << relato;
    const QByteArray envio = autorizacoes[0].corpo;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(Campo(envio, "idLote")).hasMatch())
        << Campo(envio, "idLote").toStdString();
    const QByteArray nfeEnviada = Elemento(envio, "NFe");
    QString erroAssinatura;
    EXPECT_TRUE(platform::VerificarAssinaturaXml(nfeEnviada, &erroAssinatura)) << erroAssinatura.toStdString();
    const auto notasSefaz = sefaz.Notas();
    ASSERT_EQ(notasSefaz.size(), 1u);
    // The peer recomputed the QR code's hash with the CSC before it authorised.
    EXPECT_EQ(notasSefaz[0].cStat, QStringLiteral("100"));
    EXPECT_TRUE(notasSefaz[0].cancelada);
    const QString chave = notasSefaz[0].chave;
    const QString nProt = notasSefaz[0].nProt;
    EXPECT_EQ(naLista, QStringLiteral("1|E|") + chave) << "issued and regular before the cancellation";

    // The cancellation event: 110111 for that note and its protocol, signed, accepted.
    const auto eventos = Pedidos(QStringLiteral("NFeRecepcaoEvento4"));
    ASSERT_EQ(eventos.size(), 1u) << relato;
    const QByteArray evento = Elemento(eventos[0].corpo, "evento");
    EXPECT_EQ(Campo(evento, "tpEvento"), QStringLiteral("110111"));
    EXPECT_EQ(Campo(evento, "chNFe"), chave);
    EXPECT_EQ(Campo(evento, "nProt"), nProt);
    EXPECT_TRUE(platform::VerificarAssinaturaXml(evento, &erroAssinatura)) << erroAssinatura.toStdString();

    // The row: cancelled, with the authorisation and the cancellation's protocol.
    const QStringList notas = CommittedRows(QStringLiteral(
        "select ID, ASTATUS, MODELO, CHAVE_ACESSO, NUM_PROTOCOLO, NUM_PROTOCOLO_CANC, CAN_CANCEL from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    const int id = notas[0].section(u'|', 0, 0).toInt();
    const QString protocoloCancelamento = notas[0].section(u'|', 5, 5);
    EXPECT_EQ(notas[0].section(u'|', 1), QStringLiteral("C|65|") + chave + u'|' + nProt + u'|' +
                                             protocoloCancelamento + QStringLiteral("|F"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{15}$")).match(protocoloCancelamento).hasMatch())
        << protocoloCancelamento.toStdString();
    EXPECT_TRUE(CommittedRows(QStringLiteral("select CANC_XML from NOTAS")).value(0).contains(protocoloCancelamento));
    EXPECT_TRUE(CommittedRows(QStringLiteral("select AUT_XML from NOTAS")).value(0).contains(nProt));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ASTATUS, CSTAT, NUM_PROTOCOLO, CHAVE_ACESSO from NOTAS_ENVIOS"))),
              J({QStringLiteral("E|100|") + nProt + u'|' + chave}))
        << "SEFAZ's answer kept apart";

    // The stored document and the authorised one pass their schemas.
    core::SetPrefixoServidor(ServerPrefix());
    core::SetCaminhoBanco(m_path);
    OpenGlobal();
    const QByteArray nfeXml = nfe::TNotas::ObterNfeXmlPorId(id);
    EXPECT_EQ(Valido(nfeXml), QStringLiteral("nfe_v4.00.xsd"));
    EXPECT_EQ(Valido(nfe::TNotas::MontarNfeProc(id).toUtf8()), QStringLiteral("procNFe_v4.00.xsd"));

    // The extract in the till printer's file: the key, the protocol and the QR code.
    const QString impresso = QString::fromLatin1(Impresso());
    EXPECT_TRUE(impresso.contains(QStringLiteral("Protocolo de Autorizacao: ") + nProt)) << impresso.toStdString();
    const QString qrCode = Campo(nfeXml, "qrCode").remove(QStringLiteral("<![CDATA[")).remove(QStringLiteral("]]>"));
    ASSERT_FALSE(qrCode.isEmpty()) << nfeXml.toStdString();
    EXPECT_TRUE(impresso.contains(QString(qrCode).replace(QStringLiteral("&amp;"), QStringLiteral("&"))))
        << impresso.toStdString();
}

// SEFAZ denies the first sale and rejects the second as a number it holds under another key
// (its decision scripted, every check of the note still made). Each refusal reaches the
// operator with its code and reason. The denial spent its number: the failure path takes the
// sale back (no document row, no till movement), the denial kept with its protocol. The
// rejection spent none: the sale stays with its stored document, and F9 issues it under that
// number once SEFAZ accepts it.
TEST_P(DiaCaixaNFCeTest, ADeniedSaleIsUndoneAndARejectedOneStaysForF9UnderItsOwnNumber)
{
    const struct
    {
        QString cStat, xMotivo, mensagem;
    } recusas[] = {
        {QStringLiteral("302"), QStringLiteral("Uso Denegado : Irregularidade fiscal do destinatario"),
         QStringLiteral("Erro: 302-Uso Denegado : Irregularidade fiscal do destinatário\r\nAmbiente: 2")},
        {QStringLiteral("539"), QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"),
         QStringLiteral("Erro: 539-Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso\r\nAmbiente: "
                        "2\r\nVersão Aplicativo: PEER-1.0\r\n\r\nA venda continua na tela com os seus pagamentos: "
                        "corrija o problema e pressione F9 para fechá-la, ou cancele a venda.")},
    };
    EstacaoNFCe();
    Entrar();
    AbrirCaixa();
    sefaz.DecidirAutorizacao(recusas[0].cStat, recusas[0].xMotivo);
    QStringList esperadas;
    // The denied sale: told, undone, the screen free once its second of silence is over.
    RegistrarCodigo(QStringLiteral("venda 302: arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("venda 302: pago"), QStringLiteral("24,90"), true, QStringLiteral("25"));
    PressionarF9(QStringLiteral("venda 302: "));
    esperadas << QStringLiteral("mensagem: Ocorreu um erro tentando fechar a venda:\r\n") + recusas[0].mensagem;
    m_etapas.push_back({QStringLiteral("venda 302: recusada e a tela livre"),
                        [this] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && !t->DocumentoAberto() && !t->Timer2Ativo() && m_mensagens.size() >= 1;
                        },
                        [this, &recusas] { sefaz.DecidirAutorizacao(recusas[1].cStat, recusas[1].xMotivo); }});
    // The rejected sale: told, and kept on the screen with its stored document; SEFAZ accepts
    // it at the next F9.
    RegistrarCodigo(QStringLiteral("venda 539: arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("venda 539: pago"), QStringLiteral("24,90"), true, QStringLiteral("25"));
    PressionarF9(QStringLiteral("venda 539: "));
    esperadas << QStringLiteral("mensagem: Ocorreu um erro tentando fechar a venda:\r\n") + recusas[1].mensagem;
    int estagioMantido = -1;
    m_etapas.push_back({QStringLiteral("venda 539: recusada e mantida"),
                        [this] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->DocumentoAberto() && m_mensagens.size() >= 2;
                        },
                        [this, &estagioMantido] {
                            sale::TfrmVenda* t = TelaLivre();
                            estagioMantido = t->Dados().estagio;
                            sefaz.DecidirAutorizacao({}, {});
                            Depois([t] { QTest::keyClick(t, Qt::Key_F9); });
                        }});
    m_etapas.push_back({QStringLiteral("venda 539: fechada com F9"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && !t->DocumentoAberto() &&
                                   t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text() ==
                                       QStringLiteral("Caixa Livre");
                        },
                        [] {}});
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J(esperadas)) << relato;
    EXPECT_EQ(estagioMantido, 1);

    // Three sends reached SEFAZ: the denial is kept there, the rejection is not.
    EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")).size(), 3u) << relato;
    const auto notasSefaz = sefaz.Notas();
    ASSERT_EQ(notasSefaz.size(), 2u) << relato;
    EXPECT_EQ(notasSefaz[0].cStat, QStringLiteral("302"));
    EXPECT_EQ(notasSefaz[1].cStat, QStringLiteral("100"));
    // A denied number is spent; the rejected sale keeps its own, the next one: no gap.
    EXPECT_EQ(notasSefaz[1].chave.mid(25, 9).toInt(), notasSefaz[0].chave.mid(25, 9).toInt() + 1);
    EXPECT_TRUE(Pedidos(QStringLiteral("NFeInutilizacao4")).empty());

    // Only the authorised sale is left, with its cash once; the drawer holds the opening's
    // 100,00 and that sale.
    const QStringList notas = CommittedRows(QStringLiteral("select ID, ASTATUS, CHAVE_ACESSO, NUM_PROTOCOLO from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    const QString notaId = notas[0].section(u'|', 0, 0);
    EXPECT_EQ(notas[0].section(u'|', 1), QStringLiteral("E|") + notasSefaz[1].chave + u'|' + notasSefaz[1].nProt);
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select NOTA_ID, OPERACAO, PAGAMENTO, "
                                             "cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) "
                                             "from MOVCAIXA where NOTA_ID is not null order by ID"))),
              J({notaId + QStringLiteral("|E|00|24.90")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PAGAMENTO, cast(cast(VALOR_EM_CX as numeric(15,2)) as "
                                             "varchar(20)) from CAIXA_FP where PAGAMENTO = '00'"))),
              J({QStringLiteral("00|124.90")}));
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS_PGTOS where NOTA_ID <> ") + notaId), 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS_ITEMS where NOTA_ID <> ") + notaId), 0);

    // SEFAZ's answers that spent a number: the denial with its protocol, then the
    // authorisation; the rejected send left no row.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ASTATUS, CSTAT, NUM_PROTOCOLO, CHAVE_ACESSO from NOTAS_ENVIOS "
                                             "order by ID"))),
              J({QStringLiteral("D|302|") + notasSefaz[0].nProt + u'|' + notasSefaz[0].chave,
                 QStringLiteral("E|100|") + notasSefaz[1].nProt + u'|' + notasSefaz[1].chave}));
}

// SEFAZ away, the program's wait window running its work on a worker thread as the screens
// do. The first sale's note reaches SEFAZ and is authorised but the answer is lost; F9 again
// while SEFAZ is still silent keeps it (no second number leaves); SEFAZ back, F9 asks the
// note's situation and closes the sale with that very note. The second sale's note never
// arrives; SEFAZ back, F9 finds the number unknown, voids it and issues the sale under a new
// one. Each failure tells the operator the sale stays, and the sale keeps its stored document
// at stage 1 and its recovery file meanwhile.
TEST_P(DiaCaixaNFCeTest, WithSefazAwayTheSaleStaysAndF9SettlesItsNumberBeforeAnyOther)
{
    using Modo = testutil::SefazPeer::Modo;
    testutil::MensagensTeste().trabalhoEmOutraThread = true;
    EstacaoNFCe();
    ExecCommitted(QStringLiteral("update TABPARAM set NUMMAXTENTATIVASWS = 1, INTERVALOENTRECONSULTASWS = 10 "
                                 "where ACODEMPRESA = '01'"));
    Entrar();
    AbrirCaixa();
    QStringList mantidas;
    // F9 on the sale kept on the screen, SEFAZ answering as `autorizacao` and `consulta` say.
    const auto f9DeNovo = [this, &mantidas](const QString& etapa, Modo autorizacao, Modo consulta, qsizetype dita) {
        m_etapas.push_back({etapa,
                            [this, dita] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && t->DocumentoAberto() && m_mensagens.size() >= dita;
                            },
                            [this, &mantidas, autorizacao, consulta] {
                                sale::TfrmVenda* t = TelaLivre();
                                mantidas << QStringLiteral("%1|%2|%3|%4")
                                                .arg(t->Venda().Itens().Count())
                                                .arg(t->Dados().estagio)
                                                .arg(t->Dados().notaId > 0)
                                                .arg(QFile::exists(salecore::CaminhoArquivoRecuperacao()));
                                sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {autorizacao});
                                sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {consulta});
                                Depois([t] { QTest::keyClick(t, Qt::Key_F9); });
                            }});
    };
    const auto fechada = [this](const QString& etapa) {
        m_etapas.push_back({etapa,
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && !t->DocumentoAberto() &&
                                       t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text() ==
                                           QStringLiteral("Caixa Livre");
                            },
                            [] {}});
    };
    for (const Modo modo : {Modo::SefazQueda, Modo::Queda}) {
        const QString venda = modo == Modo::Queda ? QStringLiteral("nunca chegou: ") : QStringLiteral("resposta perdida: ");
        RegistrarCodigo(venda + QStringLiteral("arroz"), kCodigoArroz);
        PagarEmDinheiro(venda + QStringLiteral("pago"), QStringLiteral("24,90"), true, QStringLiteral("30"));
        m_etapas.push_back({venda + QStringLiteral("SEFAZ fora do ar"), [] { return true; }, [this, modo] {
                                sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {modo});
                                sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {Modo::Queda});
                            }});
        PressionarF9(venda);
        if (modo == Modo::SefazQueda)
            f9DeNovo(venda + QStringLiteral("F9 com a SEFAZ ainda calada"), Modo::Queda, Modo::Queda, 1);
        f9DeNovo(venda + QStringLiteral("F9 com a SEFAZ de volta"), Modo::Sefaz, Modo::Sefaz,
                 modo == Modo::SefazQueda ? 2 : 3);
        fechada(venda + QStringLiteral("fechada com a SEFAZ de volta"));
    }
    Sair();

    const std::string relato = Rodar();
    ASSERT_EQ(m_mensagens.size(), 3) << J(m_mensagens) << relato;
    for (const QString& m : m_mensagens) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("mensagem: Ocorreu um erro tentando fechar a venda:\r\n"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("A SEFAZ não respondeu. A venda continua na tela com a NFC-e nº ")))
            << m.toStdString();
    }
    // The second failure of the first sale is the situation query SEFAZ did not answer.
    EXPECT_TRUE(m_mensagens[1].contains(QStringLiteral("A SEFAZ não respondeu à consulta da NFC-e nº ")))
        << m_mensagens[1].toStdString();
    EXPECT_EQ(J(mantidas), J({QStringLiteral("1|1|1|1"), QStringLiteral("1|1|1|1"), QStringLiteral("1|1|1|1")}));

    // SEFAZ holds one note per sale: the lost answer's note is the first sale's, the second
    // sale's under the number that followed the voided one.
    const auto notasSefaz = sefaz.Notas();
    ASSERT_EQ(notasSefaz.size(), 2u) << relato;
    EXPECT_FALSE(notasSefaz[0].cancelada);
    EXPECT_FALSE(notasSefaz[1].cancelada);
    const QStringList notas = CommittedRows(QStringLiteral("select ASTATUS, CHAVE_ACESSO, NUM_PROTOCOLO from NOTAS "
                                                           "order by ID"));
    EXPECT_EQ(J(notas), J({QStringLiteral("E|") + notasSefaz[0].chave + u'|' + notasSefaz[0].nProt,
                           QStringLiteral("E|") + notasSefaz[1].chave + u'|' + notasSefaz[1].nProt}))
        << relato;
    EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA where NOTA_ID is not null")), 2);
    // Each send written down before it left: the lost answer's row holds the authorisation
    // found later, the number SEFAZ never saw is voided, the new one authorised.
    const QStringList envios = CommittedRows(
        QStringLiteral("select ASTATUS, CHAVE_ACESSO, coalesce(ACERTO, '-') from NOTAS_ENVIOS order by ID"));
    ASSERT_EQ(envios.size(), 3) << J(envios) << relato;
    EXPECT_EQ(envios[0], QStringLiteral("E|") + notasSefaz[0].chave + QStringLiteral("|-"));
    EXPECT_EQ(envios[1].section(u'|', 0, 0) + envios[1].section(u'|', 2), QStringLiteral("AI"));
    EXPECT_EQ(envios[2], QStringLiteral("E|") + notasSefaz[1].chave + QStringLiteral("|-"));
    const QString nuncaVista = envios[1].section(u'|', 1, 1);
    const auto inutilizacoes = Pedidos(QStringLiteral("NFeInutilizacao4"));
    ASSERT_EQ(inutilizacoes.size(), 1u) << relato;
    const int numero = nuncaVista.mid(25, 9).toInt();
    EXPECT_EQ(Campo(inutilizacoes[0].corpo, "nNFIni"), QString::number(numero));
    EXPECT_EQ(notasSefaz[1].chave.mid(25, 9).toInt(), numero + 1) << "the sale took the next number";
    EXPECT_TRUE(Pedidos(QStringLiteral("NFeRecepcaoEvento4")).empty()) << "nothing to cancel";
}

// Two sales whose closing fails before anything reaches SEFAZ: the first's send is refused at
// the connection (SEFAZ's port closed), the second meets an emission mode the parameters do
// not have. Each time the operator is told and the paid sale stays with its stored document
// and number; once the cause is gone, F9 issues it under that very number: no gap, no number
// queried or voided.
TEST_P(DiaCaixaNFCeTest, ASaleNotSentKeepsItsNumberForTheNextF9)
{
    EstacaoNFCe();
    Entrar();
    AbrirCaixa();
    QStringList mantidas;
    const auto f9 = [this, &mantidas](const QString& etapa, qsizetype dita, std::function<void()> corrigir) {
        m_etapas.push_back({etapa,
                            [this, dita] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && t->DocumentoAberto() && m_mensagens.size() >= dita;
                            },
                            [this, &mantidas, corrigir] {
                                sale::TfrmVenda* t = TelaLivre();
                                mantidas << QStringLiteral("%1|%2").arg(t->Dados().estagio).arg(
                                    CommittedRows(QStringLiteral("select DOCUMENTO from NOTAS where ID = %1")
                                                      .arg(t->Dados().notaId))
                                        .value(0));
                                corrigir();
                                Depois([t] { QTest::keyClick(t, Qt::Key_F9); });
                            }});
        m_etapas.push_back({etapa + QStringLiteral(": fechada"),
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && !t->DocumentoAberto() &&
                                       t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text() ==
                                           QStringLiteral("Caixa Livre");
                            },
                            [] {}});
    };
    RegistrarCodigo(QStringLiteral("porta fechada: arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("porta fechada: pago"), QStringLiteral("24,90"), true, QStringLiteral("30"));
    m_etapas.push_back({QStringLiteral("porta fechada"), [] { return true; }, [this] {
                            sefaz.EscreverServicos(m_dir.path(),
                                                   {{QStringLiteral("NFeAutorizacao4"), testutil::ClosedLoopbackPort()}});
                        }});
    PressionarF9(QStringLiteral("porta fechada: "));
    f9(QStringLiteral("porta fechada: F9 com a SEFAZ de volta"), 1, [this] { sefaz.EscreverServicos(m_dir.path()); });

    RegistrarCodigo(QStringLiteral("modo inválido: arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("modo inválido: pago"), QStringLiteral("24,90"), true, QStringLiteral("30"));
    m_etapas.push_back({QStringLiteral("modo inválido"), [] { return true; }, [this] {
                            ExecCommitted(QStringLiteral("update TABPARAM set MODO_EMISSAO_NFE = 9"));
                            data::Config().Recarregar();
                        }});
    PressionarF9(QStringLiteral("modo inválido: "));
    f9(QStringLiteral("modo inválido: F9 com o modo corrigido"), 2, [this] {
        ExecCommitted(QStringLiteral("update TABPARAM set MODO_EMISSAO_NFE = 0"));
        data::Config().Recarregar();
    });
    Sair();

    const std::string relato = Rodar();
    ASSERT_EQ(m_mensagens.size(), 2) << J(m_mensagens) << relato;
    EXPECT_TRUE(m_mensagens[0].contains(QStringLiteral("A NFC-e nº 1 não foi enviada: a SEFAZ não pôde ser contatada")))
        << m_mensagens[0].toStdString();
    EXPECT_TRUE(m_mensagens[1].contains(QStringLiteral("Modo de emissão da NFC-e inválido nos parâmetros da empresa: 9")))
        << m_mensagens[1].toStdString();
    for (const QString& m : m_mensagens)
        EXPECT_TRUE(m.contains(QStringLiteral("A venda continua na tela com os seus pagamentos"))) << m.toStdString();
    EXPECT_EQ(J(mantidas), J({QStringLiteral("1|000000001"), QStringLiteral("1|000000002")}));

    const auto notasSefaz = sefaz.Notas();
    ASSERT_EQ(notasSefaz.size(), 2u) << relato;
    EXPECT_EQ(notasSefaz[0].chave.mid(25, 9), QStringLiteral("000000001"));
    EXPECT_EQ(notasSefaz[1].chave.mid(25, 9), QStringLiteral("000000002"));
    EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")).size(), 2u) << "the refused send never reached SEFAZ";
    EXPECT_TRUE(Pedidos(QStringLiteral("NFeConsultaProtocolo4")).empty());
    EXPECT_TRUE(Pedidos(QStringLiteral("NFeInutilizacao4")).empty());
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ASTATUS || '|' || DOCUMENTO from NOTAS order by ID"))),
              J({QStringLiteral("E|000000001"), QStringLiteral("E|000000002")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ASTATUS from NOTAS_ENVIOS order by ID"))),
              J({QStringLiteral("E"), QStringLiteral("E")}));
}

// Numbers earlier runs left with an unanswered SEFAZ (their sales undone since) are settled
// when the station starts, the waiting window's work on a worker thread as the program runs
// it: SEFAZ never saw one, so it is voided; it holds another authorised, so it is cancelled;
// a third it refused to cancel before (999) is asked again and cancelled; a fourth's
// cancellation is out of its time (501), so it is only looked up and told to the supervisor
// with its number and key. Two notes issued off-line wait for their transmission: the start
// and the till's closing tell how many and since when, and the till closes.
TEST_P(DiaCaixaNFCeTest, KeptNumbersAreSettledAtTheStartAndWhatIsLeftIsToldAgainAtTheClosing)
{
    EstacaoNFCe();
    m_operador->trabalhoEmOutraThread = true;
    const QString cnpj = CommittedRows(QStringLiteral("select ACGC from CADEMP where ACODEMP = '01'")).value(0);
    ASSERT_EQ(cnpj.size(), 14);
    const QString ano = QDate::currentDate().toString(QStringLiteral("yyMM"));
    const QString nuncaVista = QStringLiteral("35") + ano + cnpj + QStringLiteral("65001000000987112345678") + u'0';
    ASSERT_EQ(nuncaVista.size(), 44);
    // Notes SEFAZ authorised for this company, whose answers the till never got.
    QStringList autorizadas;
    for (int numero : {123, 124, 125}) {
        QString chave;
        QString xml = controlador_teste::NFCeDoEscritor(numero, &chave);
        nfe::TnfeRetornoEnvio retorno;
        ASSERT_TRUE(Controlador()->AutorizarNFe(chave, numero, xml, retorno)) << retorno.xMotivo.toStdString();
        ASSERT_EQ(chave.mid(6, 14), cnpj);
        autorizadas << chave;
    }
    const auto manter = [this](const QString& chave, const QString& acerto) {
        ExecCommitted(QStringLiteral("insert into NOTAS_ENVIOS (ID, NOTA_ID, CHAVE_ACESSO, NUM_LOTE, ASTATUS, AMBIENTE, "
                                     "ACERTO, ACERTO_TENTATIVAS, ACERTO_CSTAT, ACERTO_DATAHORA, ACERTO_MENSAGEM) values "
                                     "(next value for NOTAS_ENVIOS_IDGEN, 999999, '%1', 1, 'A', 2, %2)")
                          .arg(chave, acerto));
    };
    manter(nuncaVista, QStringLiteral("null, null, null, null, null"));
    manter(autorizadas[0], QStringLiteral("null, null, null, null, null"));
    manter(autorizadas[1], QStringLiteral("'F', 1, 999, current_timestamp, '999-Rejeicao: Erro nao catalogado'"));
    const QString foraDoPrazo =
        QStringLiteral("501-Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao");
    manter(autorizadas[2], QStringLiteral("'F', 1, 501, current_timestamp, '%1'").arg(foraDoPrazo));
    // Issued off-line at this station and not sent; one of another station's.
    for (const auto& [id, estacao, dvenda] : {std::tuple{801, 1, "2026-03-10 09:15:00"},
                                              std::tuple{802, 1, "2026-03-11 18:40:00"},
                                              std::tuple{803, 2, "2026-03-01 08:00:00"}}) {
        const QString chave = QStringLiteral("35") + ano + cnpj + QStringLiteral("65001") +
                              QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0')) + QStringLiteral("9123456780");
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, SESTACAO, TIPO, ESPECIE, MODELO, SERIE, ASTATUS, "
                                     "ACODEMPRESA, DVENDA, CHAVE_ACESSO) values (%1, %2, 'S', 'C', '65', '001', 'A', "
                                     "'01', '%3', '%4')")
                          .arg(id)
                          .arg(estacao)
                          .arg(QLatin1String(dvenda), chave));
    }
    Entrar();
    AbrirCaixa();
    FecharCaixa(QStringLiteral("100"));
    Sair();

    const std::string relato = Rodar();
    const QString recusa = nfe::TextoAcertosRecusados({{autorizadas[2], 125, autorizadas[2].mid(22, 3).toInt(), foraDoPrazo}});
    ASSERT_TRUE(recusa.contains(QStringLiteral("NFC-e nº 125, série %1, chave %2: %3")
                                    .arg(autorizadas[2].mid(22, 3).toInt())
                                    .arg(autorizadas[2], foraDoPrazo)));
    const QString contingencia = QStringLiteral(
        "Há 2 NFC-e emitida(s) em contingência off-line aguardando a transmissão à SEFAZ, a mais antiga emitida em "
        "10/03/2026 09:15. O caixa não as transmite sozinho: avise o responsável fiscal da loja para transmiti-las "
        "dentro do prazo da SEFAZ.");
    const QStringList avisos{QStringLiteral("mensagem: ") + recusa, QStringLiteral("mensagem: ") + contingencia};
    EXPECT_EQ(J(m_mensagens), J(avisos + avisos)) << relato;
    EXPECT_EQ(J(m_painel), J({QStringLiteral("Caixa Fechado"), QStringLiteral("Caixa Fechado")})) << relato;

    // Voided, cancelled, cancelled on its second try, and left as SEFAZ refused it.
    const auto inutilizacoes = Pedidos(QStringLiteral("NFeInutilizacao4"));
    ASSERT_EQ(inutilizacoes.size(), 1u) << relato;
    EXPECT_EQ(Campo(inutilizacoes[0].corpo, "nNFIni"), QStringLiteral("987"));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ACERTO, coalesce(ACERTO_TENTATIVAS, 0), coalesce(ACERTO_CSTAT, "
                                             "0) from NOTAS_ENVIOS order by ID"))),
              J({QStringLiteral("I|0|0"), QStringLiteral("C|0|0"), QStringLiteral("C|1|999"),
                 QStringLiteral("F|1|501")}));
    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 3u);
    EXPECT_TRUE(notas[0].cancelada);
    EXPECT_TRUE(notas[1].cancelada);
    EXPECT_FALSE(notas[2].cancelada) << "a cancellation out of its time is not asked again";
    EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4")).size(), 2u);
    EXPECT_TRUE(Pedidos(QStringLiteral("NFeAutorizacao4")).size() == 3u) << "nothing sent by the program";
}

INSTANTIATE_TEST_SUITE_P(Db, DiaCaixaNFCeTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
