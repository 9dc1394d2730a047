// The sale screen's other NFC-e roads by real keys on a real database (embedded and through
// the server), issued by the real issuer and controller against the loopback SEFAZ playing
// SEFAZ: the closing of the alternate emission mode and the receipt of the last picking list.
// Each ends with one note at the peer and the row regular with its key and protocol; a
// refusal by SEFAZ undoes what the road wrote, shows SEFAZ's words and lets the operator try
// again; an alternate closing that fails after the authorisation cancels the note at SEFAZ;
// a number whose request SEFAZ may hold is never handed out again.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "nfe/NfeProxy.h"
#include "salecore/CupomUltimoDocumento.h"
#include "salecore/DocumentoVenda.h"
#include "tests/nfe/ControladorFixture.h"
#include "tests/nfe/EmpresaNFCe.h"
#include "tests/sale/FechamentoFixture.h"

inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

// The till's queue of picking lists awaiting their coupon, both ways.
class CaixaFila : public CaixaFechamento
{
public:
    void RemoverRomaneioPendente(int notaId) override { romaneios.removeAll(notaId); }
};

// How SEFAZ refuses: the note itself, or the whole batch.
struct Recusa
{
    const char* nome;
    bool lote;
    const char* cStat;
    const char* xMotivo;
};
const Recusa kRecusas[] = {
    {"nota", false, "539", "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso"},
    {"lote", true, "225", "Rejeição: Falha no Schema XML do lote de NFe"},
};

class EmissaoTelaNFCeTest : public FechamentoFixture, public controlador_teste::AmbienteSefazTeste
{
protected:
    void SetUp() override
    {
        Preparar();
        SetUpFechamento();
        ExecCommittedAll(empresa_nfce::LinhasEmpresaNFCe());
        ExecCommittedAll({
            "update FORMAS_PGTO set ACODNFCE = '01', A_VISTA = 'T' where CODIGO in ('00', '80')",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, NESTOQINICIAL, "
            "DENCERRAMENTO) values ('12', '01', 1, 10, 10, '2024-03-01')",
        });
        empresa_nfce::PrepararEmissao(sefaz, servicos.path(), opcoes.arquivoCa);
        auto caixa = std::make_shared<CaixaFila>();
        caixa->situacao = m_caixa->situacao;
        caixa->config = m_caixa->config;
        caixa->situacao.modoOperacao = 3;
        // Where the switch and the picking lists exist, the sale's own close is Ctrl+F9.
        caixa->situacao.permiteEmissaoRomaneio = true;
        caixa->config.permiteRomaneio = true;
        caixa->autorizador.permissoes = {QStringLiteral("CANCELARCUPOM")};
        m_caixa = caixa;
        salecore::TDocumentoVenda::EsquecerTipoNotaVendaPadrao();
    }
    void TearDown() override
    {
        salecore::TDocumentoVenda::EsquecerTipoNotaVendaPadrao();
        core::RemoverServico(salecore::kAposCommitCancelamento);
        empresa_nfce::EncerrarEmissao();
        FechamentoFixture::TearDown();
        Encerrar();
    }

    void Recusar(const Recusa& r)
    {
        if (r.lote)
            sefaz.RecusarLote(QString::fromUtf8(r.cStat), QString::fromUtf8(r.xMotivo));
        else
            sefaz.DecidirAutorizacao(QString::fromUtf8(r.cStat), QString::fromUtf8(r.xMotivo));
    }
    void Aceitar()
    {
        sefaz.RecusarLote({}, {});
        sefaz.DecidirAutorizacao({}, {});
    }

    void FecharComTecla() { Tecla(Qt::Key_F9, Qt::ControlModifier); }
    // What the timer after a closing or an issue does before the screen takes the next key.
    void ProximaVenda()
    {
        m_form->Timer2Timer();
        m_form->Controlador().Timer2Tick();
    }
    // The note's number in its access key, after the state, month, CNPJ, model and series.
    static QString NumeroDaChave(const QString& chave) { return chave.mid(25, 9); }
    QString Avisos() const { return (m_erros + m_mensagens).join(u'\n'); }
    void LimparAvisos()
    {
        m_erros.clear();
        m_mensagens.clear();
        m_perguntas.clear();
    }

    // One "12" paid with 50,00 and the emission mode off: the alternate closing's sale.
    sale::TfrmVenda& VendaAlternativa()
    {
        sale::TfrmVenda& form = Criar();
        VendaPaga();
        EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado) << Avisos().toStdString();
        form.Controlador().SetModoEmissao(false);
        return form;
    }

    // The same sale closed as a picking list in emulator mode; the screen then waits for the
    // next sale in NFC-e mode. The picking list's id.
    int RomaneioFechado()
    {
        m_caixa->situacao.modoOperacao = 0;
        Criar();
        VendaPaga();
        FecharComTecla();
        EXPECT_TRUE(Avisos().isEmpty()) << Avisos().toStdString();
        const QStringList ids = CommittedRows(QStringLiteral("select ID from NOTAS where MODELO = '00'"));
        EXPECT_EQ(ids.size(), 1);
        ProximaVenda();
        m_caixa->situacao.modoOperacao = 3;
        LimparAvisos();
        // Yes to the issue, no to the print.
        testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador& m) {
            m_perguntas << m.texto;
            return m.texto == salecore::kPerguntaEmitirCupomUltimo;
        };
        return ids.value(0).toInt();
    }

    // "MODELO|ASTATUS|DOCUMENTO|CHAVE_ACESSO|NUM_PROTOCOLO" of the document.
    QString Documento(int64_t id) const
    {
        return Gravado(QStringLiteral("select MODELO || '|' || ASTATUS || '|' || DOCUMENTO || '|' || "
                                      "coalesce(CHAVE_ACESSO, '-') || '|' || coalesce(NUM_PROTOCOLO, '-') "
                                      "from NOTAS where ID = %1")
                           .arg(id));
    }
    // What the peer authorised, as the row should hold it.
    QString Autorizada(const QString& documento) const
    {
        const auto notas = sefaz.Notas();
        if (notas.size() != 1)
            return QStringLiteral("notas na SEFAZ: %1").arg(notas.size());
        return QStringLiteral("65|E|%1|%2|%3").arg(documento, notas[0].chave, notas[0].nProt);
    }
    QStringList Estoque() const
    {
        return CommittedRows(QStringLiteral("select trim(ACODPRODUTO) || '|' || cast(NQTDEMOV as integer) || '|' || "
                                            "trim(AOBSERVACAO) from MOVESTOQ where ATIPOMOV <> 'I' "
                                            "order by ICONTADOR"));
    }

    // The waits between SEFAZ's tries are not slept.
    nfe::TPausaNfeTemporaria m_pausa{[](int) {}};
};

PDV_DB_BACKENDS(EmissaoTelaNFCeTest);

TEST_P(EmissaoTelaNFCeTest, TheAlternateClosingIssuesAtSefaz)
{
    sale::TfrmVenda& form = VendaAlternativa();
    FecharComTecla();

    ASSERT_TRUE(Avisos().isEmpty()) << Avisos().toStdString();
    EXPECT_EQ(form.Dados().estagio, 8);
    const int64_t id = form.Dados().notaId;
    EXPECT_EQ(Documento(id), Autorizada(QStringLiteral("000000001")));
    EXPECT_EQ(form.Dados().chaveAcesso, sefaz.Notas().at(0).chave);
    EXPECT_EQ(Estoque(), QStringList{"12|-1|VDA 000000001"});
    EXPECT_EQ(Texto("lblMainPanel"), "Obrigado. Volte Sempre");
}

// SEFAZ's refusal at stage 2: its words after the closing's own, the document gone, the paid
// sale still on the screen; accepted afterwards, the same sale closes once under the next
// number (the refused one was spent at stage 1). Each kind of refusal on its own sale.
TEST_P(EmissaoTelaNFCeTest, ARefusalOfTheAlternateClosingKeepsTheSaleForAnotherTry)
{
    int numero = 0;
    for (const Recusa& r : kRecusas) {
        SCOPED_TRACE(r.nome);
        LimparAvisos();
        const auto fechadas = CommittedRows(QStringLiteral("select count(*) from NOTAS"));
        const QStringList estoque = Estoque();
        const size_t antes = sefaz.Notas().size();
        Recusar(r);
        sale::TfrmVenda& form = VendaAlternativa();
        FecharComTecla();
        ++numero;

        EXPECT_TRUE(Avisos().contains(QStringLiteral("Ocorreu um erro tentando fechar a venda:\r\nErro: %1-%2")
                                          .arg(QString::fromUtf8(r.cStat), QString::fromUtf8(r.xMotivo))))
            << Avisos().toStdString();
        EXPECT_EQ(sefaz.Notas().size(), antes);
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), fechadas);
        EXPECT_EQ(Gravado(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), "<null>");
        EXPECT_EQ(form.Dados().estagio, 0);
        EXPECT_EQ(form.Venda().Itens().Count(), 1);
        EXPECT_EQ(Estoque(), estoque);

        Aceitar();
        LimparAvisos();
        FecharComTecla();
        ++numero;
        ASSERT_TRUE(Avisos().isEmpty()) << Avisos().toStdString();
        EXPECT_EQ(form.Dados().estagio, 8);
        ASSERT_EQ(sefaz.Notas().size(), antes + 1);
        const auto nota = sefaz.Notas().back();
        const QString documento = QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0'));
        EXPECT_EQ(Documento(form.Dados().notaId), QStringLiteral("65|E|%1|%2|%3").arg(documento, nota.chave, nota.nProt));
        EXPECT_EQ(Estoque(), estoque + QStringList{"12|-1|VDA " + documento});
    }
}

// A failure after SEFAZ authorised (stage 4's commit): the cancellation event reaches SEFAZ,
// the row is cancelled with its protocol and no stock leaves.
TEST_P(EmissaoTelaNFCeTest, AFailureAfterTheAuthorisationCancelsTheNoteAtSefaz)
{
    m_servicos->semCancelamento = true; // the screen's own cancellation runs
    sale::TfrmVenda& form = VendaAlternativa();
    core::RegistrarServico(salecore::kAposCommitFechamento, [](int estagio, bool depois) {
        if (estagio == 4 && !depois)
            throw core::EValidationError(QStringLiteral("Falha simulada"));
    });
    FecharComTecla();

    EXPECT_TRUE(Avisos().contains(QStringLiteral("Falha simulada"))) << Avisos().toStdString();
    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_TRUE(notas[0].cancelada);
    EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS || '|' || CHAVE_ACESSO || '|' || "
                                           "iif(coalesce(NUM_PROTOCOLO_CANC, '') = '', '-', 'protocolo') from NOTAS")),
              QStringList{"C|" + notas[0].chave + "|protocolo"});
    EXPECT_TRUE(Estoque().isEmpty());
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
}

// Ctrl+F9 with no sale open: the last picking list itself becomes the authorised NFC-e, its
// stock leaves under the new number and it leaves the till's queue.
TEST_P(EmissaoTelaNFCeTest, TheLastPickingListBecomesAnNfceAuthorisedBySefaz)
{
    const int id = RomaneioFechado();
    const QString romaneio = Documento(id);
    ASSERT_EQ(m_caixa->romaneios, QList<int>{id});
    FecharComTecla();

    EXPECT_TRUE(m_erros.isEmpty()) << Avisos().toStdString();
    EXPECT_EQ(m_perguntas, (QStringList{salecore::kPerguntaEmitirCupomUltimo, salecore::kPerguntaImprimirCupomUltimo}));
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    const QString numero = NumeroDaChave(sefaz.Notas()[0].chave);
    EXPECT_NE(numero, romaneio.section(u'|', 2, 2)); // the picking list's own number is not the note's
    EXPECT_EQ(Documento(id), Autorizada(numero));
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"1"});
    EXPECT_EQ(Estoque(), QStringList{"12|-1|VDA " + numero});
    EXPECT_TRUE(m_caixa->romaneios.isEmpty());
}

// SEFAZ's refusal: its words reach the operator, the picking list is back as it was (model,
// number, no key, no stock out) and stays queued; accepted afterwards, it is issued once.
TEST_P(EmissaoTelaNFCeTest, ARefusalOfTheLastPickingListLeavesItAsItWas)
{
    const int id = RomaneioFechado();
    const QString romaneio = Documento(id);
    for (const Recusa& r : kRecusas) {
        SCOPED_TRACE(r.nome);
        LimparAvisos();
        Recusar(r);
        ProximaVenda();
        FecharComTecla();

        ASSERT_EQ(m_erros.size(), 1) << Avisos().toStdString();
        EXPECT_TRUE(m_erros[0].startsWith(
            QStringLiteral("Erro: %1-%2\r\n").arg(QString::fromUtf8(r.cStat), QString::fromUtf8(r.xMotivo))))
            << m_erros[0].toStdString();
        EXPECT_TRUE(sefaz.Notas().empty());
        EXPECT_EQ(Documento(id), romaneio);
        EXPECT_TRUE(Estoque().isEmpty());
        EXPECT_EQ(m_caixa->romaneios, QList<int>{id});
    }

    Aceitar();
    LimparAvisos();
    ProximaVenda();
    FecharComTecla();
    EXPECT_TRUE(m_erros.isEmpty()) << Avisos().toStdString();
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    const QString numero = NumeroDaChave(sefaz.Notas()[0].chave);
    EXPECT_EQ(Documento(id), Autorizada(numero));
    EXPECT_EQ(Estoque(), QStringList{"12|-1|VDA " + numero});
    EXPECT_TRUE(m_caixa->romaneios.isEmpty());
}

// SEFAZ away after it may have received the note (it kept it and its answer was lost, and the
// situation query finds nothing either): the picking list is back as it was. The next try
// takes that same number, asks SEFAZ its situation and keeps the note SEFAZ holds: one note
// for the picking list, never sent twice, and no number drawn in vain.
TEST_P(EmissaoTelaNFCeTest, TheLastPickingListNeverReusesANumberSefazMayHold)
{
    const int id = RomaneioFechado();
    const QString romaneio = Documento(id);
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {.modo = testutil::SefazPeer::Modo::SefazQueda});
    sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {.modo = testutil::SefazPeer::Modo::Queda});
    FecharComTecla();

    EXPECT_EQ(m_erros.size(), 1) << Avisos().toStdString();
    EXPECT_EQ(Documento(id), romaneio);
    EXPECT_TRUE(Estoque().isEmpty());
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    const QString primeira = sefaz.Notas()[0].chave;

    sefaz.SimularSefaz();
    LimparAvisos();
    ProximaVenda();
    FecharComTecla();
    EXPECT_TRUE(m_erros.isEmpty()) << Avisos().toStdString();
    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(Documento(id), QStringLiteral("65|E|%1|%2|%3")
                                 .arg(NumeroDaChave(primeira), primeira, notas[0].nProt));
    int envios = 0;
    for (const auto& p : sefaz.Pedidos())
        envios += p.caminho.endsWith(QStringLiteral("/NFeAutorizacao4"));
    EXPECT_EQ(envios, 1);
    EXPECT_EQ(CommittedRows(QStringLiteral("select max(NUM_NOTA) from ULTIMOS_NUMEROS_NFCE")),
              QStringList{QString::number(NumeroDaChave(primeira).toInt())});
}

} // namespace
