// The document cancellation on a real database (embedded and through the server), driven by
// the sale screen's keys where the operator would: an issued NFC-e cancelled with 0x2D37 in
// the order of its effects, SEFAZ refusing or missing, a picking list in emulator mode, the
// closing's failure sets, a negative payment row, the order returned to "P", and the restart
// of a cancellation from the station's row and from the file's recorded intent.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/Format.h"
#include "data/Consulta.h"
#include "data/ServiceFactories.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFeControlador.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "nfe/Notas.h"
#include "payments/ServicosPagamento.h"
#include "salecore/CancelamentoDocumento.h"
#include "sale/CupomFiscal.h"
#include "salecore/RecuperacaoCancelamento.h"
#include "tests/sale/FechamentoFixture.h"
#include "tests/sale/SefazDuplas.h"

// Readable failures.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

using core::Variant;

const QString kChave = kChaveNFCeTeste;

// SEFAZ's cancellation: records the call and what the database held at that moment (in the
// cancellation's own transaction); answers with a protocol, or raises the error given.
class SefazDupla : public SefazSoCancelamento
{
public:
    struct Chamada
    {
        QString chave, cnpj, justificativa, protocolo;
        QString status;  // the row's status when SEFAZ was called
        QString estorno; // the till's counter-movements then
        QString estoque; // the stock returned then
    };
    QList<Chamada> chamadas;
    std::function<void()> erro;

    static QString Ler(const QString& sql)
    {
        QStringList linhas;
        data::TConsulta q;
        q.SetSQL({sql});
        q.Open();
        while (!q.GetEof()) {
            linhas << q.GetFields()[0].AsString();
            q.Next();
        }
        return linhas.join(u';');
    }

    void CancelarNFe(const QString& chave, const QString& cnpjCpf, const QString& xJust, const QString& nProt, int,
                     QString& nProtCanc, QString& xmlPedido, QString& xmlRetorno, bool, nfe::TnfeDocumentoPtr&) override
    {
        chamadas << Chamada{chave,
                            cnpjCpf,
                            xJust,
                            nProt,
                            Ler(QStringLiteral("select ASTATUS from NOTAS")),
                            Ler(QStringLiteral("select OPERACAO || '|' || COD_OP || '|' || PAGAMENTO || '|' || "
                                               "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO from MOVCAIXA "
                                               "where COD_OP = '60'")),
                            Ler(QStringLiteral("select cast(NQTDEMOV as integer) || '|' || trim(AOBSERVACAO) from "
                                               "MOVESTOQ where AOBSERVACAO starting 'CAN'"))};
        if (erro)
            erro();
        nProtCanc = QStringLiteral("135260000000999");
        xmlPedido = QStringLiteral("<evento/>");
        xmlRetorno = QStringLiteral("<retEnvEvento><cStat>128</cStat></retEnvEvento>");
    }

    // The note's situation: cancelled by the event of protocol protocoloNaSituacao, or no
    // cancellation event when it is empty.
    QString protocoloNaSituacao = QStringLiteral("135260000000777");
    int consultas = 0;
    void ConsultarSituacaoNFe(const QString& chave, nfe::TnfeDocumentoPtr& resposta) override
    {
        ++consultas;
        QString eventos = QStringLiteral("<procEventoNFe versao=\"1.00\"><retEvento><infEvento><cStat>135</cStat>"
                                         "<tpEvento>110110</tpEvento><nProt>135260000000001</nProt></infEvento>"
                                         "</retEvento></procEventoNFe>");
        if (!protocoloNaSituacao.isEmpty())
            eventos += QStringLiteral("<procEventoNFe versao=\"1.00\"><retEvento><infEvento><cStat>135</cStat>"
                                      "<tpEvento>110111</tpEvento><chNFe>%1</chNFe><nProt>%2</nProt></infEvento>"
                                      "</retEvento></procEventoNFe>")
                           .arg(chave, protocoloNaSituacao);
        resposta = nfe::CriarDocumentoXml(QStringLiteral("<retConsSitNFe><cStat>101</cStat>") + eventos +
                                          QStringLiteral("</retConsSitNFe>"));
    }
};

class CancelamentoDocumentoTest : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        SetUpFechamento();
        // The stock the sales take from, in the till's sector.
        ExecCommittedAll({"insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                          "NESTOQINICIAL, DENCERRAMENTO) values ('12', '01', 1, 10, 10, '2024-03-01')",
                          "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                          "NESTOQINICIAL, DENCERRAMENTO) values ('13', '01', 1, 10, 10, '2024-03-01')"});
        m_caixa->autorizador.permissoes = {QStringLiteral("CANCELARCUPOM"), QStringLiteral("CANCELARVENDA"),
                                           QStringLiteral("CANCELARITEM"), QStringLiteral("CANCELARPGTO")};
        m_servicos->lancamentosReais = true;
        m_sefaz = std::make_shared<SefazDupla>();
    }
    void TearDown() override
    {
        core::RemoverServico(nfe::kEmissorNFCe);
        core::RemoverServico(data::kCriadorControladorNFCe);
        core::RemoverServico(salecore::kAposCommitCancelamento);
        core::RemoverServico(payments::kCriadorCreditos);
        core::RemoverServico(payments::kFeriados);
        FechamentoFixture::TearDown();
    }
    void ComSefaz()
    {
        core::RegistrarServico(data::kCriadorControladorNFCe, [this](const data::TNFCeControladorArgs&) -> nfe::INFeControladorPtr { return m_sefaz; });
    }
    // A sale of one "12" (42,30) paid with 50,00 and closed; in mode 3 an authorised NFC-e.
    QString VendaFechada(int modo)
    {
        m_caixa->situacao.modoOperacao = modo;
        if (modo == 3)
            core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutoriza>(kChave));
        Criar();
        VendaPaga();
        Tecla(Qt::Key_F9);
        EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        const QStringList ids = CommittedRows(QStringLiteral("select ID from NOTAS"));
        EXPECT_EQ(ids.size(), 1);
        m_form->Timer2Timer();
        m_form->Controlador().Timer2Tick();
        m_mensagens.clear();
        m_erros.clear();
        return ids.value(0);
    }
    void AltF2Confirmado()
    {
        Tecla(Qt::Key_F2, Qt::AltModifier);
        Digitar(QStringLiteral("S"));
    }
    QStringList Contra(const QString& id) const
    {
        return CommittedRows(QStringLiteral("select OPERACAO || '|' || COD_OP || '|' || PAGAMENTO || '|' || "
                                            "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO from MOVCAIXA "
                                            "where NOTA_ID = %1 order by ID")
                                 .arg(id));
    }
    QStringList EstoqueDevolvido() const
    {
        return CommittedRows(QStringLiteral("select ACODPRODUTO || '|' || cast(NQTDEMOV as integer) || '|' || "
                                            "trim(AOBSERVACAO) from MOVESTOQ where AOBSERVACAO starting 'CAN'"));
    }
    QString CaixaDinheiro() const
    {
        return Gravado(QStringLiteral("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from CAIXA_FP "
                                      "where CAIXA_ID = 1 and PAGAMENTO = '00'"));
    }
    // The on-screen receipt list.
    QString LinhasCupom() const
    {
        QStringList linhas;
        if (auto* cupom = m_form->findChild<sale::TCupomFiscal*>())
            for (int i = 0; i < cupom->count(); ++i)
                linhas << cupom->item(i)->text();
        return linhas.join(u'\n');
    }
    QString ArquivoCancelamento() const { return m_pasta.filePath(QStringLiteral("cancelamento_bck.dat")); }

    std::shared_ptr<SefazDupla> m_sefaz;
};

PDV_DB_BACKENDS(CancelamentoDocumentoTest);

// Alt+F2 on an issued NFC-e, authorised by a supervisor's code: every reversal runs before
// SEFAZ is asked, SEFAZ's answer is stored, the station is released and the screen shows the
// cancelled coupon until the next sale's timer.
TEST_P(CancelamentoDocumentoTest, AnIssuedNfceIsCancelledWithAllItsReversalsBeforeSefaz)
{
    ComSefaz();
    const QString id = VendaFechada(3);
    ASSERT_EQ(Gravado(QStringLiteral("select ASTATUS from NOTAS")), "E");
    m_caixa->autorizador.permissoes.remove(QStringLiteral("CANCELARCUPOM"));
    Tecla(Qt::Key_F2, Qt::AltModifier);
    ASSERT_EQ(m_form->Controlador().WaitState(), salecore::TWaitState::wsSenha);
    Digitar(m_caixa->autorizador.codigoSupervisor);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();

    ASSERT_EQ(m_sefaz->chamadas.size(), 1);
    const SefazDupla::Chamada& c = m_sefaz->chamadas[0];
    EXPECT_EQ(c.chave, kChave);
    EXPECT_EQ(c.justificativa, "CANCELAMENTO POR ERRO NA EMISSAO");
    EXPECT_EQ(c.protocolo, "135260000000001");
    // Already done, uncommitted, when SEFAZ was asked.
    EXPECT_EQ(c.status, "C");
    EXPECT_EQ(c.estorno, "S|60|00|42.30|CAN CF 000000001");
    EXPECT_EQ(c.estoque, "1|CAN 000000001");

    EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS || '|' || CAN_CANCEL || '|' || NUM_PROTOCOLO_CANC || '|' || "
                                           "JUSTIFICATIVA_CANC || '|' || CANC_XML from NOTAS")),
              QStringList{"C|F|135260000000999|CANC. POR ERRO NA EMISSAO|<retEnvEvento><cStat>128</cStat></retEnvEvento>"});
    EXPECT_EQ(Contra(id), (QStringList{"E|10|00|42.30|CF 000000001", "S|60|00|42.30|CAN CF 000000001"}));
    EXPECT_EQ(CaixaDinheiro(), "0.00");
    EXPECT_EQ(EstoqueDevolvido(), QStringList{"12|1|CAN 000000001"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select coalesce(NOTA_ID, 0) || '|' || coalesce(NOTA_ID_CANC, 0) || '|' || "
                                           "coalesce(ESTAGIO_CANC, 0) from ESTACOES where ID = 1")),
              QStringList{"0|0|0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select OBSERVACOES from LOG_SYS where TIPO = '08'")),
              QStringList{"Cupom cancelado. COO = 000000001"});
    EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_TRUE(LinhasCupom().contains("CUPOM CANCELADO")) << LinhasCupom().toStdString();
    EXPECT_TRUE(m_form->Timer2Ativo());
    EXPECT_EQ(m_form->Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(m_form->grab().save(QStringLiteral(PDV_RENDER_DIR "/cupom_cancelado.png")));

    // The station's last document is cancelled already.
    m_mensagens.clear();
    m_erros.clear();
    m_form->Timer2Timer();
    m_form->Controlador().Timer2Tick();
    m_caixa->autorizador.permissoes << QStringLiteral("CANCELARCUPOM");
    AltF2Confirmado();
    EXPECT_EQ(m_erros, QStringList{"Erro: O documento já foi cancelado. Id: " + id});
    EXPECT_EQ(m_sefaz->chamadas.size(), 1);
}

// SEFAZ refusing, no SEFAZ layer in this build, or a controller that does not carry out the
// cancellation yet: everything done before is rolled back, the document stays as it was and
// nothing is kept for the next start.
TEST_P(CancelamentoDocumentoTest, WhenSefazRefusesOrIsMissingNothingChanges)
{
    enum Caso { Recusa, SemCamada, OperacaoIndisponivel };
    for (const Caso caso : {Recusa, SemCamada, OperacaoIndisponivel}) {
        SCOPED_TRACE(caso);
        const bool semCamada = caso == SemCamada;
        m_sefaz->chamadas.clear();
        if (semCamada)
            core::RemoverServico(data::kCriadorControladorNFCe);
        else {
            ComSefaz();
            m_sefaz->erro = [caso] {
                if (caso == OperacaoIndisponivel)
                    throw nfe::EOperacaoNFeIndisponivel(QStringLiteral("NFC-e: a operação \"CancelarNFe\" não está "
                                                                       "disponível nesta versão do programa"));
                // The refusing level's code decides: a "cancelled" code elsewhere in the answer
                // does not make the document cancelled.
                throw nfe::ENfeException(QStringLiteral("Rejeição: Prazo de cancelamento superior ao previsto"),
                                         QStringLiteral("<retEnvEvento><cStat>128</cStat><retEvento><infEvento>"
                                                        "<cStat>501</cStat></infEvento></retEvento><retEvento>"
                                                        "<infEvento><cStat>101</cStat></infEvento></retEvento>"
                                                        "</retEnvEvento>"),
                                         501);
            };
        }
        if (!m_form)
            VendaFechada(3);
        const QString id = Gravado(QStringLiteral("select ID from NOTAS"));
        AltF2Confirmado();
        ASSERT_EQ(m_mensagens.size(), 1);
        EXPECT_TRUE(m_mensagens[0].startsWith("Vendalux - Caixa|Ocorreu um erro tentanto efetuar o cancelamento:\r\n"))
            << m_mensagens[0].toStdString();
        EXPECT_EQ(m_sefaz->chamadas.size(), semCamada ? 0 : 1);
        EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS from NOTAS")), "E");
        EXPECT_EQ(Contra(id), QStringList{"E|10|00|42.30|CF 000000001"});
        EXPECT_EQ(CaixaDinheiro(), "42.30");
        EXPECT_TRUE(EstoqueDevolvido().isEmpty());
        EXPECT_EQ(Gravado(QStringLiteral("select coalesce(ESTAGIO_CANC, 0) from ESTACOES where ID = 1")), "0");
        EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
        m_mensagens.clear();
        // The second after the cancellation passes: the screen's own timer ends it.
        m_form->Timer2Timer();
    }
}

// SEFAZ says the document is cancelled already but its situation shows no cancellation event:
// nothing is recorded without the protocol, and the operator can try again.
TEST_P(CancelamentoDocumentoTest, AnAlreadyCancelledDocumentWithoutItsProtocolIsNotRecorded)
{
    ComSefaz();
    VendaFechada(3);
    m_sefaz->erro = [] {
        throw nfe::ENfeException(QStringLiteral("Rejeição: Duplicidade de evento"),
                                 QStringLiteral("<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>573"
                                                "</cStat></infEvento></retEvento></retEnvEvento>"),
                                 573);
    };
    m_sefaz->protocoloNaSituacao.clear();
    AltF2Confirmado();
    ASSERT_EQ(m_mensagens.size(), 1);
    EXPECT_TRUE(m_mensagens[0].contains(salecore::kMsgProtocoloCancelamentoNaoLocalizado)) << m_mensagens[0].toStdString();
    EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS || '|' || coalesce(NUM_PROTOCOLO_CANC, '') from NOTAS")), "E|");
    EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
}

// Emulator mode: the picking list needs no authority; its reversals run and the row is "C".
TEST_P(CancelamentoDocumentoTest, APickingListIsCancelledWithoutAnyAuthority)
{
    const QString id = VendaFechada(0);
    AltF2Confirmado();
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_sefaz->chamadas.isEmpty());
    EXPECT_EQ(Gravado(QStringLiteral("select MODELO || '|' || ASTATUS from NOTAS")), "00|C");
    EXPECT_EQ(Contra(id), (QStringList{"E|10|00|42.30|CF 000000001", "S|60|00|42.30|CAN CF 000000001"}));
    EXPECT_EQ(CaixaDinheiro(), "0.00");
    EXPECT_EQ(EstoqueDevolvido(), QStringList{"12|1|CAN 000000001"});
    // The seller's commission of the sale stays in the account mode (only invoices reverse).
    EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
}

// The closing's failure on a denial: the temporary document, its payments and the till
// movements of stage 1 go, and the till total is as before.
TEST_P(CancelamentoDocumentoTest, AClosingDeniedBySefazUndoesWhatStageOneWrote)
{
    class EmissorRecusa : public nfe::IEmissorNFCe
    {
    public:
        void Enviar(nfe::TNotas&, int notaId, bool) override
        {
            throw nfe::EnfeDenegadaException(302, 2, notaId, 1, QString(), QString(), QString(), QString(), QString());
        }
    };
    m_caixa->situacao.modoOperacao = 3;
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorRecusa>());
    std::optional<int> flagsDados;
    m_servicos->semCancelamento = true;
    m_servicos->aoCancelar = [&](int, int flags) { flagsDados = flags; };
    Criar();
    VendaPaga();
    Tecla(Qt::Key_F9);
    ASSERT_EQ(m_servicos->cancelamentos, QList<int>{0xC8});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS_PGTOS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"0"});
    EXPECT_EQ(CaixaDinheiro(), "0.00");
    EXPECT_EQ(Gravado(QStringLiteral("select coalesce(NOTA_ID, 0) from ESTACOES where ID = 1")), "0");
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(m_form->Venda().Itens().Count(), 0);
}

// A payment row below zero is counter-booked as an incoming movement of its absolute value;
// the change row is no payment.
TEST_P(CancelamentoDocumentoTest, ANegativePaymentRowIsCounterBookedAsIncoming)
{
    Criar();
    ExecCommittedAll({
        "insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, ACODEMPRESA, DVENDA) "
        "values (900, '00', 'R', 'E', '000000077', 1, '01', current_timestamp)",
        "insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) values (900, '00', 50)",
        "insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) values (900, '00', -7.7)",
        "insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) values (900, '80', 7.7)",
    });
    m_form->Cancelamento().EfetuarCancelamento(900, salecore::fc::EstornoCaixa);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Contra(QStringLiteral("900")),
              (QStringList{"S|60|00|50.00|CAN CF 000000077", "E|60|00|7.70|CAN CF 000000077"}));
    EXPECT_EQ(CaixaDinheiro(), "-42.30");
}

// The order of a failed closing goes back to "P" with its payments removed and the document
// unlinked from it.
TEST_P(CancelamentoDocumentoTest, TheOrderGoesBackToPending)
{
    Criar();
    ExecCommittedAll({
        "insert into PEDIDOS (ID, NUMERO, TIPO, STATUS, ACODEMPRESA, MODIFY) values (70, 123, 'V', 'X', '01', 0)",
        "insert into PEDIDOS_PGTOS (PEDIDO_ID, PGTO_ID, VALOR) values (70, '00', 42.3)",
        "insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, ACODEMPRESA, PEDIDO_ID) "
        "values (901, '65', 'C', 'V', '000000078', 1, '01', 70)",
    });
    m_form->Cancelamento().EfetuarCancelamento(901, salecore::fc::Pedido);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Gravado(QStringLiteral("select STATUS from PEDIDOS where ID = 70")), "P");
    EXPECT_EQ(Gravado(QStringLiteral("select count(*) from PEDIDOS_PGTOS where PEDIDO_ID = 70")), "0");
    EXPECT_EQ(Gravado(QStringLiteral("select coalesce(PEDIDO_ID, 0) from NOTAS where ID = 901")), "0");
}

// The closing's failure sets before authorisation: the till's movements and totals, the
// temporary document with its payments and, with an order, the order's status go back to
// what they were before stage 1 (0x88: stage 1 never committed, nothing to undo).
TEST_P(CancelamentoDocumentoTest, TheClosingFailureSetsUndoWhatStageOneWrote)
{
    struct Caso
    {
        int flags;
        bool documento, pedido;
    };
    Criar();
    int id = 920;
    for (const Caso c : {Caso{0x88, false, false}, Caso{0xC8, true, false}, Caso{0x2C8, true, true}}) {
        SCOPED_TRACE(c.flags);
        ++id;
        const QString antes = CaixaDinheiro();
        if (c.documento) {
            if (c.pedido)
                ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, NUMERO, TIPO, STATUS, ACODEMPRESA, MODIFY) "
                                             "values (%1, %1, 'V', 'X', '01', 0)")
                                  .arg(id));
            ExecCommittedAll({QStringLiteral("insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, "
                                             "ACODEMPRESA, PEDIDO_ID) values (%1, '65', 'C', 'V', '0000000%1', 1, '01', %2)")
                                  .arg(id)
                                  .arg(c.pedido ? QString::number(id) : QStringLiteral("null")),
                              QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) values (%1, '00', 42.3)")
                                  .arg(id)});
            salecore::TVinculosMovimento v;
            v.notaId = Variant(id);
            m_caixa->movimentos.LancarEntrada(QStringLiteral("10"), records::TCodigoPagamento::kDinheiro, v, 5, core::DateTime::now(),
                                              42.3, QStringLiteral("CF 0000000%1").arg(id));
            data::Connection().GetDefaultTransaction()->CommitRetaining();
            ASSERT_NE(CaixaDinheiro(), antes);
        }
        m_form->Cancelamento().EfetuarCancelamento(c.documento ? id : -1, c.flags);
        ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(CaixaDinheiro(), antes);
        EXPECT_EQ(Gravado(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID = %1").arg(id)), "0");
        EXPECT_EQ(Gravado(QStringLiteral("select count(*) from NOTAS where ID = %1").arg(id)), "0");
        EXPECT_EQ(Gravado(QStringLiteral("select count(*) from NOTAS_PGTOS where NOTA_ID = %1").arg(id)), "0");
        if (c.pedido)
            EXPECT_EQ(Gravado(QStringLiteral("select STATUS from PEDIDOS where ID = %1").arg(id)), "P");
        EXPECT_EQ(Gravado(QStringLiteral("select coalesce(ESTAGIO_CANC, 0) from ESTACOES where ID = 1")), "0");
    }
}

// The customer credit a temporary document used comes back when the document is deleted,
// whether the cash movements reversed its entry already (0xC8) or not (0x48, the closing
// without movements): the ledger deletes only reversed entries.
TEST_P(CancelamentoDocumentoTest, TheCreditATemporaryDocumentUsedComesBack)
{
    payments::RegistrarServicosPagamento();
    Criar();
    ExecCommittedAll({"insert into CLIENTE (ACODCLIENTE, ACPF) values (70, '52998224725')",
                      "insert into CAIXA_FP (ACODEMPRESA, CAIXA_ID, SESSAO_ID, PAGAMENTO, VALOR_EM_CX) "
                      "values ('01', 1, 1, '97', 0)"});
    const QString cpf = QStringLiteral("52998224725");
    payments::NovosCreditos()->LancarCredito(cpf, QStringLiteral("00"), 100, 0, core::DateTime::now(), 5,
                                             Variant::null(), Variant::null(), Variant::null());
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    int id = 940;
    for (const int flags : {0x48, 0xC8}) {
        SCOPED_TRACE(flags);
        ++id;
        const int lancamento = payments::NovosCreditos()->BaixarCredito(
            cpf, QStringLiteral("00"), 30, core::DateTime::now(), 5, Variant(id), Variant::null(), Variant::null(),
            Variant::null());
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        ExecCommittedAll({QStringLiteral("insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, "
                                         "ACODEMPRESA) values (%1, '65', 'C', 'V', '0000000%1', 1, '01')")
                              .arg(id),
                          QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR, CREDITO_LANC_ID) "
                                         "values (%1, '97', 30, %2)")
                              .arg(id)
                              .arg(lancamento)});
        if (flags & 0x80) {
            salecore::TVinculosMovimento v;
            v.notaId = Variant(id);
            v.creditoLancId = Variant(lancamento);
            m_caixa->movimentos.LancarEntrada(QStringLiteral("10"), records::TCodigoPagamento::kCreditoCliente, v, 5, core::DateTime::now(),
                                              30, QStringLiteral("CF 0000000%1").arg(id));
            data::Connection().GetDefaultTransaction()->CommitRetaining();
        }
        EXPECT_EQ(Gravado(QStringLiteral("select cast(VR_SALDO as integer) from CREDITOS")), "70");
        m_form->Cancelamento().EfetuarCancelamento(id, flags);
        ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(Gravado(QStringLiteral("select cast(VR_SALDO as integer) from CREDITOS")), "100");
        EXPECT_EQ(Gravado(QStringLiteral("select count(*) from CREDITOS_LANC where ID = %1 or LANC_ESTORNADO_ID = %1")
                              .arg(lancamento)),
                  "0");
        EXPECT_EQ(Gravado(QStringLiteral("select count(*) from NOTAS where ID = %1").arg(id)), "0");
    }
}

// A document SEFAZ already shows as cancelled ("X") is only marked here: SEFAZ is not asked again.
TEST_P(CancelamentoDocumentoTest, ADocumentCancelledAtSefazOnlyIsMarkedWithoutAskingAgain)
{
    ComSefaz();
    Criar();
    ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, ACODEMPRESA, "
                                 "CHAVE_ACESSO, DVENDA) values (930, '65', 'C', 'X', '000000930', 1, '01', '%1', "
                                 "current_timestamp)")
                      .arg(kChave));
    m_form->Cancelamento().EfetuarCancelamento(930, salecore::fc::DocumentoEmitido | salecore::fc::DocumentoCancelado);
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_sefaz->chamadas.isEmpty());
    EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS from NOTAS where ID = 930")), "C");
}

// A step that fails after the point of no return (the card client, not set up here) stays
// pending in the station's row and the file, and the next start finishes it.
TEST_P(CancelamentoDocumentoTest, AStepFailingAfterThePointOfNoReturnStaysForTheNextStart)
{
    const QString id = VendaFechada(0);
    ExecCommitted(QStringLiteral("update TABPARAM set TEF_HABILITADO = 'T'"));
    data::Config().Recarregar();
    ASSERT_TRUE(data::Config().GetTefHabilitado());
    // A closing that failed after its document existed: the card transactions too.
    m_form->Cancelamento().EfetuarCancelamento(id.toInt(), salecore::fc::CancelamentoCupom | salecore::fc::TransacoesTef);
    ASSERT_EQ(m_mensagens.size(), 1);
    EXPECT_EQ(m_mensagens[0], "Vendalux - Caixa|Ocorreu um erro tentanto efetuar o cancelamento:\r\nTEF não inicializado");
    // The reversals and the row are committed; what is left is recorded.
    EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS from NOTAS")), "C");
    EXPECT_EQ(EstoqueDevolvido(), QStringList{"12|1|CAN 000000001"});
    EXPECT_EQ(Gravado(QStringLiteral("select NOTA_ID_CANC || '|' || ESTAGIO_CANC from ESTACOES where ID = 1")),
              id + "|" + QString::number(0x1000F));
    ASSERT_TRUE(QFile::exists(ArquivoCancelamento()));
    EXPECT_EQ(salecore::LerCancelamento(ArquivoCancelamento()).flags, 0x1000F);

    // The card client is sorted out; the next start finishes without repeating a reversal.
    ExecCommitted(QStringLiteral("update TABPARAM set TEF_HABILITADO = 'F'"));
    data::Config().Recarregar();
    m_form.reset();
    m_mensagens.clear();
    Criar();
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Gravado(QStringLiteral("select coalesce(ESTAGIO_CANC, 0) from ESTACOES where ID = 1")), "0");
    EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
    EXPECT_EQ(EstoqueDevolvido(), QStringList{"12|1|CAN 000000001"});
    EXPECT_EQ(Contra(id), (QStringList{"E|10|00|42.30|CF 000000001", "S|60|00|42.30|CAN CF 000000001"}));
}

// The cancel-receipt command's flags: without the till counter-booking when the delivery is
// open or delivered (its own cancellation settles the money).
TEST_P(CancelamentoDocumentoTest, DeliveryStatusChoosesTheCancelReceiptFlags)
{
    Criar();
    ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, ACODEMPRESA) "
                                 "values (902, '65', 'C', 'E', '000000079', 1, '01')"));
    EXPECT_EQ(salecore::FlagsCancelamentoCupom(902), 0x2D37);
    for (const char* status : {"A", "E", "D", "F", "C"}) {
        SCOPED_TRACE(status);
        ExecCommitted(QStringLiteral("delete from ENTREGAS"));
        ExecCommitted(QStringLiteral("insert into ENTREGAS (ID, NUMERO, NOTA_ID, STATUS, ACODEMPRESA) values (1, 1, 902, "
                                     "'%1', '01')")
                          .arg(QLatin1String(status)));
        const bool semEstorno = QByteArray("AED").contains(status);
        EXPECT_EQ(salecore::FlagsCancelamentoCupom(902), semEstorno ? 0x2937 : 0x2D37);
    }
}

// A restart after SEFAZ cancelled and the reversals were committed: the station's row holds
// what is left (the voucher), and the first showing of the screen finishes it.
TEST_P(CancelamentoDocumentoTest, ARestartFinishesTheStepsTheStationRowStillHolds)
{
    ExecCommittedAll({
        "insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, ACODEMPRESA) "
        "values (903, '00', 'R', 'C', '000000080', 1, '01')",
        "update ESTACOES set NOTA_ID_CANC = 903, ESTAGIO_CANC = 65537 where ID = 1",
    });
    sale::TfrmVenda& form = Criar();
    // The voucher's printer is not in this build: told in the log, the cancellation ends.
    EXPECT_EQ(form.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    EXPECT_EQ(CommittedRows(QStringLiteral("select coalesce(NOTA_ID_CANC, 0) || '|' || coalesce(ESTAGIO_CANC, 0) from "
                                           "ESTACOES where ID = 1")),
              QStringList{"0|0"});
    EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
}

// The same with the cancellation file unreadable (garbage, empty, cut short): it is set aside
// with a message, never deleted, and the station's row still finishes the cancellation. With
// nothing pending in the row, the operator is told to check the last cancelled coupon.
TEST_P(CancelamentoDocumentoTest, AnUnreadableCancellationFileIsSetAsideAndTheStationRowFinishes)
{
    salecore::TDadosCancelamento d;
    d.operacao = salecore::TOperacao::opCancelandoCupom;
    d.notaId = 903;
    d.flags = 65537;
    salecore::SalvarCancelamento(ArquivoCancelamento(), d);
    QFile inteiro(ArquivoCancelamento());
    ASSERT_TRUE(inteiro.open(QIODevice::ReadOnly));
    const QByteArray gravado = inteiro.readAll();
    inteiro.close();
    ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, ACODEMPRESA) "
                                 "values (903, '00', 'R', 'C', '000000080', 1, '01')"));
    struct Caso
    {
        const char* nome;
        QByteArray conteudo;
        bool pendenteNoBanco;
        bool caixaAberto;
        const char* fim; // how the message ends
    };
    const char* concluido = "concluído com os dados gravados no banco.";
    const char* verifique = "Verifique o último cupom cancelado.";
    const Caso casos[] = {
        {"lixo", QByteArray("\xff\xfe{\"Operacao\":opCancel\x01"), true, true, concluido},
        {"vazio", QByteArray(), true, true, concluido},
        {"truncado", gravado.left(gravado.size() / 2), true, true, concluido},
        {"truncado sem nada no banco", gravado.left(gravado.size() / 2), false, true, verifique},
        // The closed till drops the pending steps and says so; nothing promises to finish them.
        {"truncado com o caixa fechado", gravado.left(gravado.size() / 2), true, false,
         "fechado ou com fechamento pendente.\r\nVerifique o último cupom cancelado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_form.reset();
        m_erros.clear();
        const QDir pasta(m_pasta.path());
        for (const QString& velho : pasta.entryList({QStringLiteral("cancelamento_bck.dat*")}, QDir::Files))
            QFile::remove(m_pasta.filePath(velho));
        QFile f(ArquivoCancelamento());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
        f.close();
        ExecCommitted(c.pendenteNoBanco
                          ? QStringLiteral("update ESTACOES set NOTA_ID_CANC = 903, ESTAGIO_CANC = 65537 where ID = 1")
                          : QStringLiteral("update ESTACOES set NOTA_ID_CANC = null, ESTAGIO_CANC = null where ID = 1"));
        m_caixa->situacao.caixaAberto = c.caixaAberto;
        sale::TfrmVenda& form = Criar();
        ASSERT_EQ(m_erros.size(), 1) << m_erros.join(u'\n').toStdString();
        EXPECT_TRUE(m_erros[0].contains(
            QStringLiteral("O arquivo de recuperação do cancelamento não pôde ser lido: ")))
            << m_erros[0].toStdString();
        EXPECT_TRUE(m_erros[0].endsWith(QString::fromUtf8(c.fim))) << m_erros[0].toStdString();
        EXPECT_EQ(m_erros[0].count(QStringLiteral("concluído com os dados gravados")),
                  c.caixaAberto && c.pendenteNoBanco ? 1 : 0);
        const QStringList separados = pasta.entryList({QStringLiteral("cancelamento_bck.dat.invalido-*")}, QDir::Files);
        ASSERT_EQ(separados.size(), 1);
        QFile separado(m_pasta.filePath(separados[0]));
        ASSERT_TRUE(separado.open(QIODevice::ReadOnly));
        EXPECT_EQ(separado.readAll(), c.conteudo); // whole, for IT
        EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
        EXPECT_EQ(form.Controlador().Operacao(), salecore::TOperacao::opNenhuma);
        EXPECT_EQ(CommittedRows(QStringLiteral("select coalesce(NOTA_ID_CANC, 0) || '|' || coalesce(ESTAGIO_CANC, 0) "
                                               "from ESTACOES where ID = 1")),
                  QStringList{"0|0"});
    }
    m_caixa->situacao.caixaAberto = true;
}

// The same with the till closed meanwhile: nothing can be finished; the operator is told and
// the pending steps are dropped.
TEST_P(CancelamentoDocumentoTest, APendingCancellationFoundWithTheTillClosedIsToldAndDropped)
{
    ExecCommitted(QStringLiteral("update ESTACOES set NOTA_ID_CANC = 903, ESTAGIO_CANC = 65537 where ID = 1"));
    m_caixa->situacao.caixaAberto = false;
    Criar();
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_TRUE(m_erros[0].contains("não pôde ser retomado")) << m_erros[0].toStdString();
    EXPECT_EQ(Gravado(QStringLiteral("select coalesce(ESTAGIO_CANC, 0) from ESTACOES where ID = 1")), "0");
}

// A crash between SEFAZ's answer and the commit: the file says SEFAZ was being asked; the
// restart (not before the till is open, and whatever session the sale's money is in) runs the
// whole cancellation again and SEFAZ's "duplicate event" counts as done.
TEST_P(CancelamentoDocumentoTest, AnIntentLeftOnDiskIsRunAgainAndAnAlreadyCancelledAnswerCountsAsDone)
{
    ComSefaz();
    const QString id = VendaFechada(3);
    salecore::TDadosCancelamento d;
    d.operacao = salecore::TOperacao::opCancelandoCupom;
    d.notaId = id.toInt();
    d.chaveAcesso = kChave;
    d.prevState = salecore::TfrmVendaState::vsAdicionandoItem;
    d.state = salecore::TfrmVendaState::vsCancelandoCupom;
    d.waitState = salecore::TWaitState::wsNone;
    d.flags = salecore::fc::CancelamentoCupom | salecore::fc::AutoridadeSolicitada;
    salecore::SalvarCancelamento(ArquivoCancelamento(), d);
    m_form.reset();
    // With the till closed the request waits, told to the operator.
    m_caixa->situacao.caixaAberto = false;
    Criar();
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_TRUE(m_erros[0].contains("será retomado quando o caixa for aberto")) << m_erros[0].toStdString();
    EXPECT_TRUE(QFile::exists(ArquivoCancelamento()));
    EXPECT_TRUE(m_sefaz->chamadas.isEmpty());
    m_form.reset();
    m_erros.clear();
    m_caixa->situacao.caixaAberto = true;
    // The sale's movements belong to an earlier session now: the request is finished all the same.
    ExecCommitted(QStringLiteral("update MOVCAIXA set SESSAO_ID = SESSAO_ID + 1000 where NOTA_ID = %1").arg(id));
    m_sefaz->erro = [] {
        throw nfe::ENfeException(QStringLiteral("Rejeição: Duplicidade de evento"),
                                 QStringLiteral("<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>573</cStat>"
                                                "</infEvento></retEvento></retEnvEvento>"),
                                 573);
    };
    Criar();
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(m_sefaz->chamadas.size(), 1);
    // The protocol is the one of the cancellation SEFAZ holds, read from the note's situation.
    EXPECT_EQ(m_sefaz->consultas, 1);
    EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS || '|' || NUM_PROTOCOLO_CANC from NOTAS")), "C|135260000000777");
    EXPECT_EQ(Contra(id), (QStringList{"E|10|00|42.30|CF 000000001", "S|60|00|42.30|CAN CF 000000001"}));
    EXPECT_EQ(EstoqueDevolvido(), QStringList{"12|1|CAN 000000001"});
    EXPECT_FALSE(QFile::exists(ArquivoCancelamento()));
}

// ---- the keys of the sale in progress ----------------------------------------------------------

// F2 with "S": the sale and its station binding go; a failure after the savepoint gives back
// everything, the order's status too.
TEST_P(CancelamentoDocumentoTest, F2CancelsTheSaleAndAFailureRollsBackToTheSavepoint)
{
    sale::TfrmVenda& form = Criar();
    Digitar(QStringLiteral("12"));
    ASSERT_EQ(form.Venda().Itens().Count(), 1);
    ExecCommittedAll({
        "insert into PEDIDOS (ID, NUMERO, TIPO, STATUS, ACODEMPRESA, MODIFY) values (71, 124, 'V', 'X', '01', 0)",
        "create exception E_TESTE 'falha simulada'",
        "create table F2_FALHA (ATIVA integer)",
    });
    ExecCommitted(QStringLiteral("insert into F2_FALHA values (1)"));
    ExecCommitted(QStringLiteral("create trigger T_ESTACOES_FALHA for ESTACOES before update as begin if (exists("
                                 "select 1 from F2_FALHA)) then exception E_TESTE; end"));
    form.Dados().pedidoId = Variant(71);
    Tecla(Qt::Key_F2);
    Digitar(QStringLiteral("S"));
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_TRUE(m_erros[0].contains("falha simulada")) << m_erros[0].toStdString();
    EXPECT_EQ(Gravado(QStringLiteral("select STATUS from PEDIDOS where ID = 71")), "X");
    EXPECT_EQ(form.Venda().Itens().Count(), 1);

    ExecCommitted(QStringLiteral("delete from F2_FALHA"));
    m_erros.clear();
    Tecla(Qt::Key_F2);
    Digitar(QStringLiteral("S"));
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravado(QStringLiteral("select STATUS from PEDIDOS where ID = 71")), "P");
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
    EXPECT_EQ(Gravado(QStringLiteral("select OBSERVACOES from LOG_SYS where TIPO = '08'")),
              "Cupom cancelado. Chave de acesso = ");
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
}

// F4: an item number that does not exist is asked again; the right one cancels the item.
// A user without the permission cancels the sale with a supervisor's code and no question.
TEST_P(CancelamentoDocumentoTest, F4AsksUntilAnItemMatchesAndASupervisorCodeSkipsTheQuestion)
{
    sale::TfrmVenda& form = Criar();
    Digitar(QStringLiteral("12"));
    Digitar(QStringLiteral("13"));
    Tecla(Qt::Key_F4);
    EXPECT_EQ(form.Controlador().WaitState(), salecore::TWaitState::wsNumero);
    Digitar(QStringLiteral("7"));
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsCancelandoItem);
    EXPECT_EQ(form.Controlador().WaitState(), salecore::TWaitState::wsNumero);
    Digitar(QStringLiteral("2"));
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem);
    EXPECT_TRUE(form.Venda().Itens().GetItem(1)->GetCancelado());
    EXPECT_FALSE(form.Venda().Itens().GetItem(0)->GetCancelado());

    m_caixa->autorizador.permissoes.clear();
    Tecla(Qt::Key_F2);
    EXPECT_EQ(form.Controlador().WaitState(), salecore::TWaitState::wsSenha);
    Digitar(QStringLiteral("000000"));
    EXPECT_EQ(form.Controlador().WaitState(), salecore::TWaitState::wsSenha);
    // A refused code is told, and asked again.
    EXPECT_EQ(m_erros, QStringList{data::kMsgSenhaInvalidaCapsLock});
    m_erros.clear();
    Digitar(m_caixa->autorizador.codigoSupervisor);
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(form.Venda().Itens().Count(), 0);
    EXPECT_EQ(form.Controlador().UsuarioResponsavel(), m_caixa->autorizador.supervisor);
    EXPECT_TRUE(LinhasCupom().contains("VENDA CANCELADA")) << LinhasCupom().toStdString();
}

// Ctrl+F4 is refused until the payment is complete; then it removes the payments.
TEST_P(CancelamentoDocumentoTest, CtrlF4NeedsACompletePayment)
{
    sale::TfrmVenda& form = Criar();
    Digitar(QStringLiteral("12"));
    Tecla(Qt::Key_F5);
    Digitar(QStringLiteral("10"));
    Tecla(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(m_erros.contains(QStringLiteral("Conclua o pagamento e tente novamente"))) << m_erros.join(u'\n').toStdString();
    m_erros.clear();
    Tecla(Qt::Key_F5);
    Digitar(QStringLiteral("40"));
    ASSERT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado);
    Tecla(Qt::Key_F4, Qt::ControlModifier);
    Digitar(QStringLiteral("S"));
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_EQ(form.Venda().Pagamentos().Count(), 0);
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem);
    EXPECT_EQ(Gravado(QStringLiteral("select OBSERVACOES from LOG_SYS where TIPO = '08'")), "Pagamento cancelado");
}

} // namespace
