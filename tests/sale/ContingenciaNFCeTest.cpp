// The off-line emission type at the sale screen, on both databases, with the real issuer,
// controller and proxy against the loopback SEFAZ: F9 closes the sale without calling SEFAZ and
// prints the extract with its contingency lines; Alt+F2 sends such a note before cancelling it;
// with SEFAZ away the cancellation waits on disk, told to the operator, and a restart finishes it.
#include <QFile>
#include <gtest/gtest.h>

#include "nfe/NfeErros.h"
#include "nfe/Notas.h"
#include "nfe_xml/TabelasNFe.h"
#include "printing/ExtratosVenda.h"
#include "salecore/CancelamentoDocumento.h"
#include "tests/TestUtil.h"
#include "nfe_xml/TabelasDfe.h"
#include "tests/nfe/ControladorFixture.h"
#include "tests/nfe/EmpresaNFCe.h"
#include "tests/sale/FechamentoFixture.h"

namespace {

using testutil::S;
using testutil::SefazPeer;

// The recorded stage services, but the document printed for real at stage 7.
class ServicosImprimindo : public ServicosGravados
{
public:
    void ImprimirDocumento(salecore::TFechamentoEmCurso& f) override
    {
        salecore::TServicosFechamentoVendaPadrao::ImprimirDocumento(f);
    }
};

class ContingenciaNFCeTest : public FechamentoFixture, public controlador_teste::AmbienteSefazTeste
{
protected:
    void SetUp() override
    {
        SetUpFechamento();
        Preparar();
        QStringList linhas = empresa_nfce::LinhasEmpresaNFCe(static_cast<int>(nfe_xml::TDfeTipoEmissao::teOffLine));
        linhas << QStringLiteral("update FORMAS_PGTO set ACODNFCE = '01' where CODIGO in ('00', '80')")
               << QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                                 "NESTOQINICIAL, DENCERRAMENTO) values ('12', '01', 1, 10, 10, '2024-03-01')");
        ExecCommittedAll(linhas);
        empresa_nfce::PrepararEmissao(sefaz, servicos.path(), opcoes.arquivoCa);

        m_servicos = std::make_shared<ServicosImprimindo>();
        m_servicos->lancamentosReais = true;
        core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, m_servicos);
        m_caixa->autorizador.permissoes = {QStringLiteral("CANCELARCUPOM")};
        m_caixa->situacao.modoOperacao = 3;
        // The till printer writes to a file: the recorded printer stands in for it.
        data::LocalConfig()->WriteInteger(QStringLiteral("ImpressoraCaixa.Tipo_Comunicacao"), 2);
        data::LocalConfig()->WriteInteger(QStringLiteral("Miscelaneas.ImprimirCupomCaixa"), 1);
        printing::RegistrarCriadorExtratoNFCeVenda();
        core::RegistrarServico(printing::kImpressoraCaixa,
                               [this](const core::IBundlePtr&, const QString& texto) { m_impressos << texto; });
    }

    void TearDown() override
    {
        m_form.reset();
        core::RemoverServico(printing::kImpressoraCaixa);
        core::RemoverServico(printing::kCriadorExtratoNFCeVenda);
        empresa_nfce::EncerrarEmissao();
        Encerrar();
        FechamentoFixture::TearDown();
    }

    // One "12" (42,30) paid with 50,00 and closed by F9; its id, the screen ready for the next sale.
    QString VendaFechada()
    {
        Criar();
        VendaPaga();
        Tecla(Qt::Key_F9);
        EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        const QString id = Gravado(QStringLiteral("select max(ID) from NOTAS"));
        m_form->Timer2Timer();
        m_form->Controlador().Timer2Tick();
        m_mensagens.clear();
        m_impressos.clear();
        return id;
    }

    void AltF2Confirmado()
    {
        Tecla(Qt::Key_F2, Qt::AltModifier);
        Digitar(QStringLiteral("S"));
    }

    // "ASTATUS|NUM_PROTOCOLO|NUM_PROTOCOLO_CANC" as committed.
    QString Situacao(const QString& id) const
    {
        return Gravado(QStringLiteral("select ASTATUS || '|' || coalesce(NUM_PROTOCOLO, '-') || '|' || "
                                      "coalesce(NUM_PROTOCOLO_CANC, '-') from NOTAS where ID = %1")
                           .arg(id));
    }
    // The till's counter-movements of the document, and the one its cancellation writes.
    QStringList Estornos(const QString& id) const
    {
        return CommittedRows(
            QStringLiteral("select DESCRICAO from MOVCAIXA where NOTA_ID = %1 and COD_OP = '60'").arg(id));
    }
    QStringList EstornoEsperado(const QString& id) const
    {
        return {QStringLiteral("CAN CF ") + Gravado(QStringLiteral("select DOCUMENTO from NOTAS where ID = %1").arg(id))};
    }
    QString ArquivoCancelamento() const { return m_pasta.filePath(QStringLiteral("cancelamento_bck.dat")); }

    QStringList m_impressos;
};

PDV_DB_BACKENDS(ContingenciaNFCeTest);

TEST_P(ContingenciaNFCeTest, F9IssuesOffLineAndPrintsTheContingencyLines)
{
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    QString statusNoEstagio2;
    int flagsNoEstagio2 = -1;
    core::RegistrarServico(salecore::kAposCommitFechamento, [&](int estagio, bool depois) {
        if (estagio == 2 && depois) {
            statusNoEstagio2 = Gravado(QStringLiteral("select ASTATUS from NOTAS"));
            flagsNoEstagio2 = form.Dados().flagsCancelamento;
        }
    });
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();

    EXPECT_TRUE(sefaz.Pedidos().empty()) << "an off-line closing calls no SEFAZ service";
    EXPECT_EQ(S(statusNoEstagio2), "A");
    // Number and key are spent in a signed note SEFAZ will receive: a failure from here on
    // cancels it at SEFAZ (sent first) as it would an authorised one.
    EXPECT_EQ(flagsNoEstagio2, 0x2439);
    const QString id = Gravado(QStringLiteral("select ID from NOTAS"));
    // The closing ends with the note still awaiting its authorisation.
    EXPECT_EQ(S(Gravado(QStringLiteral("select ASTATUS || '|' || ESTAGIO_OPERACAO_VDA_CX || '|' || "
                                       "coalesce(NUM_PROTOCOLO, '-') || '|' || coalesce(NUM_LOTE, '-') from NOTAS"))),
              "A|9|-|-");
    const QString chave = nfe::TNotas::ObterChaveAcessoPorId(id.toInt());
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.at(34), u'9');

    ASSERT_EQ(m_impressos.size(), 1);
    const QString texto = m_impressos[0];
    for (const char* linha : {"<fb><c><ac>---------------<fb><n>  EMITIDA EM CONTINGENCIA</n><fb>   ----------------",
                              "<fb><c><ac>-------------      Pendente de autorizacao     ---------------",
                              "<ac><c><fb><n>EMITIDA EM CONTINGENCIA</n><fb>", "<ac><c>Pendente de autorizacao"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(linha) + QStringLiteral("\r\n"))) << linha << "\n" << S(texto);
    EXPECT_FALSE(texto.contains(QStringLiteral("Protocolo de Autorizacao"))) << S(texto);
    const QString xml = QString::fromUtf8(nfe::TNotas::ObterNfeXmlPorId(id.toInt()));
    const qsizetype inicio = xml.indexOf(QStringLiteral("<qrCode>")) + 8;
    const QString qrCode = xml.mid(inicio, xml.indexOf(QStringLiteral("</qrCode>")) - inicio);
    EXPECT_EQ(qrCode.count(u'|'), 7) << S(qrCode);
    EXPECT_TRUE(texto.contains(QStringLiteral("<ac><qrcode>") + qrCode + QStringLiteral("</qrcode>\r\n"))) << S(texto);
}

// Alt+F2: the note goes to SEFAZ as it was issued, is authorised, and is cancelled by the event
// with that new protocol.
TEST_P(ContingenciaNFCeTest, CancellingSendsTheNoteFirstThenCancelsItWithItsNewProtocol)
{
    const QString id = VendaFechada();
    AltF2Confirmado();
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();

    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0].chave, nfe::TNotas::ObterChaveAcessoPorId(id.toInt()));
    EXPECT_TRUE(notas[0].cancelada);
    const QString situacao = Situacao(id);
    EXPECT_TRUE(situacao.startsWith(QStringLiteral("C|") + notas[0].nProt + u'|')) << S(situacao);
    EXPECT_FALSE(situacao.endsWith(QStringLiteral("|-"))) << S(situacao);
    // The event carried the protocol of the authorisation just given.
    int eventos = 0;
    for (const SefazPeer::Pedido& p : sefaz.Pedidos())
        if (p.caminho == QStringLiteral("/ws/NFeRecepcaoEvento4")) {
            ++eventos;
            EXPECT_TRUE(p.corpo.contains("<tpEvento>110111</tpEvento>"));
            EXPECT_TRUE(p.corpo.contains("<nProt>" + notas[0].nProt.toUtf8() + "</nProt>"));
        }
    EXPECT_EQ(eventos, 1);
    EXPECT_EQ(Estornos(id), EstornoEsperado(id));
    EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
}

// SEFAZ away while the note is sent: nothing changes here but the request kept on disk, the
// operator is told, and the next start finishes the cancellation with one authorisation only,
// whether the lost send had reached SEFAZ or not.
TEST_P(ContingenciaNFCeTest, WithSefazAwayTheCancellationWaitsAndARestartFinishesIt)
{
    struct Caso
    {
        const char* nome;
        SefazPeer::Modo envio;
        size_t notasNaSefaz; // what SEFAZ holds after the lost send
    };
    const Caso casos[] = {
        {"envio perdido", SefazPeer::Modo::Queda, 0},
        {"resposta perdida", SefazPeer::Modo::SefazQueda, 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_form.reset();
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {caso.envio});
        sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Queda});
        const size_t antes = sefaz.Notas().size();
        const QString id = VendaFechada();
        const QString estoque = Gravado(QStringLiteral("select NESTOQATUAL from PRODUTOS_ESTOQUE where ACODPRODUTO = '12'"));
        const QString situacao = Situacao(id);
        EXPECT_TRUE(situacao.endsWith(QStringLiteral("|-|-"))) << S(situacao);
        AltF2Confirmado();

        ASSERT_EQ(m_mensagens.size(), 1);
        EXPECT_EQ(S(m_mensagens[0]), S(QStringLiteral("Vendalux - Caixa|Ocorreu um erro tentanto efetuar o cancelamento:"
                                                      "\r\n") +
                                       salecore::kMsgContingenciaSemResposta));
        EXPECT_EQ(sefaz.Notas().size(), antes + caso.notasNaSefaz);
        EXPECT_EQ(Situacao(id), situacao);
        EXPECT_TRUE(Estornos(id).isEmpty());
        EXPECT_EQ(Gravado(QStringLiteral("select NESTOQATUAL from PRODUTOS_ESTOQUE where ACODPRODUTO = '12'")), estoque);
        EXPECT_TRUE(QFile::exists(ArquivoCancelamento())) << "the request waits for the next start";

        // SEFAZ back; the next start finishes what was asked.
        m_mensagens.clear();
        sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::Sefaz});
        sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {SefazPeer::Modo::Sefaz});
        m_form.reset();
        Criar();
        EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        const auto notas = sefaz.Notas();
        ASSERT_EQ(notas.size(), antes + 1) << "one authorisation of the note";
        EXPECT_TRUE(notas.back().cancelada);
        EXPECT_TRUE(Situacao(id).startsWith(QStringLiteral("C|") + notas.back().nProt + u'|')) << S(Situacao(id));
        EXPECT_EQ(Estornos(id), EstornoEsperado(id));
        EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
    }
}

} // namespace
