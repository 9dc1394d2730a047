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
#include "nfe/Notas.h"
#include "platform/ArquivoXml.h"
#include "platform/ValidadorXsd.h"
#include "salecore/RecuperacaoVenda.h"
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
// (its decision scripted, every check of the note still made);
// the third is authorised. Each refusal reaches the operator with its code and reason, the
// failure path takes the sale back (no document row, no till movement) and the screen is
// free for the next sale; the denial is kept with its protocol.
TEST_P(DiaCaixaNFCeTest, ADeniedAndARejectedSaleAreUndoneAndTheNextOneIsIssued)
{
    const struct
    {
        QString cStat, xMotivo, mensagem;
    } recusas[] = {
        {QStringLiteral("302"), QStringLiteral("Uso Denegado : Irregularidade fiscal do destinatario"),
         QStringLiteral("Erro: 302-Uso Denegado : Irregularidade fiscal do destinatário\r\nAmbiente: 2")},
        {QStringLiteral("539"), QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"),
         QStringLiteral("Erro: 539-Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso\r\nAmbiente: "
                        "2\r\nVersão Aplicativo: PEER-1.0")},
    };
    EstacaoNFCe();
    Entrar();
    AbrirCaixa();
    sefaz.DecidirAutorizacao(recusas[0].cStat, recusas[0].xMotivo);
    QStringList esperadas;
    for (int i = 0; i < 2; ++i) {
        const QString venda = QStringLiteral("venda %1: ").arg(recusas[i].cStat);
        RegistrarCodigo(venda + QStringLiteral("arroz"), kCodigoArroz);
        PagarEmDinheiro(venda + QStringLiteral("pago"), QStringLiteral("24,90"), true, QStringLiteral("25"));
        PressionarF9(venda);
        esperadas << QStringLiteral("mensagem: Ocorreu um erro tentando fechar a venda:\r\n") + recusas[i].mensagem;
        const qsizetype dita = esperadas.size();
        // The next decision once the refusal was told and the screen is free.
        const QString proximo = i == 0 ? recusas[1].cStat : QString();
        const QString motivo = i == 0 ? recusas[1].xMotivo : QString();
        m_etapas.push_back({venda + QStringLiteral("recusada e a tela livre"),
                            [this, dita] {
                                sale::TfrmVenda* t = TelaLivre();
                                // The second of silence after the undone sale is over.
                                return t && !t->DocumentoAberto() && !t->Timer2Ativo() &&
                                       m_mensagens.size() >= dita;
                            },
                            [this, proximo, motivo] { sefaz.DecidirAutorizacao(proximo, motivo); }});
    }
    RegistrarCodigo(QStringLiteral("venda autorizada: arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("venda autorizada: pago"), QStringLiteral("24,90"), true, QStringLiteral("25"));
    FecharVendaComF9(QStringLiteral("venda autorizada: "));
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J(esperadas)) << relato;

    // Three notes reached SEFAZ: the denial is kept there, the rejection is not.
    EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")).size(), 3u) << relato;
    const auto notasSefaz = sefaz.Notas();
    ASSERT_EQ(notasSefaz.size(), 2u) << relato;
    EXPECT_EQ(notasSefaz[0].cStat, QStringLiteral("302"));
    EXPECT_EQ(notasSefaz[1].cStat, QStringLiteral("100"));
    // A denied number is spent: the authorised note carries another.
    EXPECT_NE(notasSefaz[0].chave.mid(25, 9), notasSefaz[1].chave.mid(25, 9));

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

    // SEFAZ's answers that spent a number, kept apart from the undone sale: the denial with
    // its protocol, then the authorisation.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ASTATUS, CSTAT, NUM_PROTOCOLO, CHAVE_ACESSO from NOTAS_ENVIOS "
                                             "order by ID"))),
              J({QStringLiteral("D|302|") + notasSefaz[0].nProt + u'|' + notasSefaz[0].chave,
                 QStringLiteral("E|100|") + notasSefaz[1].nProt + u'|' + notasSefaz[1].chave}));
}

// SEFAZ away twice: the first sale's note reaches SEFAZ and is authorised but the answer is
// lost, the second's never arrives; no situation query gets through either. Each time the
// operator reads the failure, and the paid sale stays on the screen and in its recovery file;
// SEFAZ back, F9 closes it under a new number. The number SEFAZ held authorised is cancelled
// there and the one it never saw is voided, after the next authorised closing.
TEST_P(DiaCaixaNFCeTest, WithSefazAwayTheSaleStaysAndItsKeptNumberIsSettledWhenSefazAnswers)
{
    using Modo = testutil::SefazPeer::Modo;
    EstacaoNFCe();
    ExecCommitted(QStringLiteral("update TABPARAM set NUMMAXTENTATIVASWS = 1, INTERVALOENTRECONSULTASWS = 10 "
                                 "where ACODEMPRESA = '01'"));
    Entrar();
    AbrirCaixa();
    const QString semResposta =
        QStringLiteral("mensagem: Ocorreu um erro tentando fechar a venda:\r\nNão foi possível obter uma resposta "
                       "válida do servidor");
    QStringList esperadas, mantidas;
    for (const Modo modo : {Modo::SefazQueda, Modo::Queda}) {
        const QString venda = modo == Modo::Queda ? QStringLiteral("nunca chegou: ") : QStringLiteral("resposta perdida: ");
        RegistrarCodigo(venda + QStringLiteral("arroz"), kCodigoArroz);
        PagarEmDinheiro(venda + QStringLiteral("pago"), QStringLiteral("24,90"), true, QStringLiteral("30"));
        m_etapas.push_back({venda + QStringLiteral("SEFAZ fora do ar"), [] { return true; }, [this, modo] {
                                sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {modo});
                                sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {Modo::Queda});
                            }});
        PressionarF9(venda);
        esperadas << semResposta;
        const qsizetype dita = esperadas.size();
        // What the operator has after the failure: the sale and its file; then SEFAZ back and F9.
        m_etapas.push_back({venda + QStringLiteral("a venda continua na tela"),
                            [this, dita] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && t->DocumentoAberto() && m_mensagens.size() >= dita;
                            },
                            [this, &mantidas] {
                                sale::TfrmVenda* t = TelaLivre();
                                mantidas << QStringLiteral("%1|%2|%3|%4")
                                                .arg(t->Venda().Itens().Count())
                                                .arg(t->Dados().estagio)
                                                .arg(t->Dados().notaId)
                                                .arg(QFile::exists(salecore::CaminhoArquivoRecuperacao()));
                                sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {Modo::Sefaz});
                                sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {Modo::Sefaz});
                                Depois([t] { QTest::keyClick(t, Qt::Key_F9); });
                            }});
        m_etapas.push_back({venda + QStringLiteral("fechada com a SEFAZ de volta"),
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && !t->DocumentoAberto() &&
                                       t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text() ==
                                           QStringLiteral("Caixa Livre");
                            },
                            [] {}});
    }
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J(esperadas)) << relato;
    EXPECT_EQ(J(mantidas), J({QStringLiteral("1|0|-1|1"), QStringLiteral("1|0|-1|1")})) << relato;

    // SEFAZ holds three notes' worth of numbers: the lost answer's note (cancelled since), and
    // the two sales closed again.
    const auto notasSefaz = sefaz.Notas();
    ASSERT_EQ(notasSefaz.size(), 3u) << relato;
    EXPECT_TRUE(notasSefaz[0].cancelada);
    EXPECT_FALSE(notasSefaz[1].cancelada);
    EXPECT_FALSE(notasSefaz[2].cancelada);
    const QString perdida = notasSefaz[0].chave;
    // The two sales stored once each, authorised, under numbers other than the kept ones.
    const QStringList notas =
        CommittedRows(QStringLiteral("select ASTATUS, CHAVE_ACESSO from NOTAS order by ID"));
    EXPECT_EQ(J(notas), J({QStringLiteral("E|") + notasSefaz[1].chave, QStringLiteral("E|") + notasSefaz[2].chave}))
        << relato;
    EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA where NOTA_ID is not null")), 2);
    // The kept numbers and how each was settled: the authorised one cancelled, the other
    // voided at SEFAZ.
    const QStringList envios = CommittedRows(
        QStringLiteral("select ASTATUS, CHAVE_ACESSO, coalesce(ACERTO, '-') from NOTAS_ENVIOS where ASTATUS = 'A' "
                       "order by ID"));
    ASSERT_EQ(envios.size(), 2) << relato;
    EXPECT_EQ(envios[0], QStringLiteral("A|") + perdida + QStringLiteral("|C"));
    EXPECT_EQ(envios[1].section(u'|', 2), QStringLiteral("I"));
    const QString nuncaVista = envios[1].section(u'|', 1, 1);
    const auto inutilizacoes = Pedidos(QStringLiteral("NFeInutilizacao4"));
    ASSERT_EQ(inutilizacoes.size(), 1u) << relato;
    const int numero = nuncaVista.mid(25, 9).toInt();
    EXPECT_EQ(Campo(inutilizacoes[0].corpo, "nNFIni"), QString::number(numero));
    EXPECT_EQ(Campo(inutilizacoes[0].corpo, "nNFFin"), QString::number(numero));
    for (const auto& n : notasSefaz)
        EXPECT_NE(n.chave.mid(25, 9).toInt(), numero) << "a voided number was never issued";
}

// A number an earlier run left with an unanswered SEFAZ (its sale undone since) is settled
// when the station starts: SEFAZ never saw it, so it is voided before anyone sells.
TEST_P(DiaCaixaNFCeTest, AKeptNumberIsSettledAtTheStart)
{
    EstacaoNFCe();
    const QString cnpj = CommittedRows(QStringLiteral("select ACGC from CADEMP where ACODEMP = '01'")).value(0);
    ASSERT_EQ(cnpj.size(), 14);
    const QString ano = QDate::currentDate().toString(QStringLiteral("yyMM"));
    const QString chave = QStringLiteral("35") + ano + cnpj + QStringLiteral("65001000000987112345678") + u'0';
    ASSERT_EQ(chave.size(), 44);
    ExecCommitted(QStringLiteral("insert into NOTAS_ENVIOS (ID, NOTA_ID, CHAVE_ACESSO, NUM_LOTE, ASTATUS, AMBIENTE) "
                                 "values (next value for NOTAS_ENVIOS_IDGEN, 999999, '%1', 1, 'A', 2)")
                      .arg(chave));
    Entrar();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const auto inutilizacoes = Pedidos(QStringLiteral("NFeInutilizacao4"));
    ASSERT_EQ(inutilizacoes.size(), 1u) << relato;
    EXPECT_EQ(Campo(inutilizacoes[0].corpo, "nNFIni"), QStringLiteral("987"));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ACERTO from NOTAS_ENVIOS"))), J({QStringLiteral("I")}));
    EXPECT_TRUE(Pedidos(QStringLiteral("NFeAutorizacao4")).empty());
}

INSTANTIATE_TEST_SUITE_P(Db, DiaCaixaNFCeTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
