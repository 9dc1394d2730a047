// A sale's closing and its cancellation in NFC-e mode killed (SIGKILL, or an abrupt exit) in a
// process of its own, with the real issuer and controller talking to the loopback SEFAZ of the
// test, which lives for the whole test: what SEFAZ authorised or cancelled outlives the child.
// Each case has a database of its own (embedded and through the server) and an NFC-e series of
// its own, so its key is new to SEFAZ. After a new screen resumed what was under way:
//  - closing: one row "E" with SEFAZ's protocol, one authorisation at SEFAZ, one number, the
//    till entry and the stock once;
//  - cancellation: the row "C" with SEFAZ's cancellation protocol, SEFAZ holding the note
//    cancelled, the till and the stock reversed once; a note SEFAZ cancelled is never left
//    regular here (the recovery file holds the intent that runs it again).
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "data/Usuarios.h"
#include "nfe/NfeDocumento.h"
#include "salecore/Caixa.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/RecuperacaoCancelamento.h"
#include "tests/nfe/ControladorFixture.h"
#include "tests/salecore/LojaFechamento.h"
#include "tests/sale/RodarFilho.h"

inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

using controlador_teste::kCsc;
using testutil::SefazPeer;

std::string Junto(const QStringList& linhas)
{
    return linhas.join(u'\n').toStdString();
}

// Where a closing's child dies: right before or after stage N's commit, or (estagio 0) right
// after SEFAZ answered the authorisation, before anything of it is committed.
struct QuedaFechamento
{
    int estagio;
    bool depois;
};

std::string Nome(const QuedaFechamento& q)
{
    if (q.estagio == 0)
        return "depois da resposta da SEFAZ";
    return (q.depois ? "depois do commit do estagio " : "antes do commit do estagio ") + std::to_string(q.estagio);
}

// Where a cancellation's child ends, and what that leaves.
struct QuedaCancelamento
{
    const char* morrer;  // the child's --morrer
    bool cancela;        // the cancellation goes through in the end
    bool commitado;      // the killed child committed the cancelled row
    int eventos;         // cancellation events SEFAZ received in the end
};

class QuedaSefazTest : public CommerceFixture, public controlador_teste::AmbienteSefazTeste
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        PrepararSefaz();
        AddSettings("[Miscelaneas]\r\nImprimirCupomCaixa=2\r\n" + AjustesEstacaoNFe());
        CreateStation(false);
    }

    void TearDown() override
    {
        salecore::FreeCaixa();
        data::FreeUsuarios();
        Encerrar();
        CommerceFixture::TearDown();
    }

    // A database of its own: company "01" complete for an NFC-e of São Paulo in homologation on
    // series `serie`, station 1, operator 5, the cash and change forms with their NFC-e codes,
    // the "12" product at 42,30 with 10 in stock, and till 1's session opened. Every
    // connection is closed again, so the children reach the file on the embedded engine too.
    void NovoBanco(const QString& nome, int serie)
    {
        m_serie = serie;
        m_path = m_dir.filePath(nome + QStringLiteral(".fdb"));
        CreateDatabaseFile(m_path);
        core::SetCaminhoBanco(m_path);
        OpenGlobal();
        AbrirEmpresa(QStringLiteral("LVENDERSEMESTOQUE, NFCE_AMBIENTE, NFCE_UF_SEFAZ, NFCE_ID_TOKEN, NFCE_CSC, "
                                    "NFCE_SERIE, NFCE_WS_CONS_HOM, NFCE_WS_CONS_QRCODE_CHAVE, MODO_EMISSAO_NFE, "
                                    "LAYOUT_NFE, NUMMAXTENTATIVASWS, INTERVALOENTRECONSULTASWS"),
                     QStringLiteral("'T', 2, 'SP', 1, '%1', %2, '%3', '%4', 0, 5, 1, 0")
                         .arg(kCsc)
                         .arg(serie)
                         .arg(controlador_teste::kUrlConsulta, controlador_teste::kUrlChave));
        ExecCommittedAll(LinhasLojaFechamento());
        ExecCommittedAll(LinhasEmpresaNFCe());
        ExecCommittedAll(LinhasProdutoDoFilho());
        AbrirCaixaEFecharBanco();
    }

    Filho Fechar(const QString& pasta, const QStringList& opcoes)
    {
        return RodarFilho(QStringLiteral(PDV_TEST_FECHAMENTO_FILHO),
                          QStringList{IniPath(), Location(), pasta, QStringLiteral("--sefaz"), servicos.path()} + opcoes,
                          false);
    }

    Filho Cancelar(const QString& pasta, const QStringList& opcoes)
    {
        return RodarFilho(QStringLiteral(PDV_TEST_CANCELAMENTO_FILHO),
                          QStringList{IniPath(), Location(), pasta, QStringLiteral("--sefaz"), servicos.path()} + opcoes,
                          true);
    }

    // The notes SEFAZ holds under this case's series.
    std::vector<SefazPeer::NotaAutorizada> NotasDaSerie() const
    {
        std::vector<SefazPeer::NotaAutorizada> notas;
        for (const auto& n : sefaz.Notas())
            if (n.chave.mid(22, 3).toInt() == m_serie)
                notas.push_back(n);
        return notas;
    }

    // The requests to SEFAZ's `servico` that carry `chave` (and `marca`, when given).
    int Pedidos(const QString& servico, const QString& chave, const QByteArray& marca = {}) const
    {
        int n = 0;
        for (const SefazPeer::Pedido& p : sefaz.Pedidos())
            if (p.caminho.endsWith(u'/' + servico) && p.corpo.contains(chave.toUtf8()) && p.corpo.contains(marca))
                ++n;
        return n;
    }

    // The protocol of the cancellation event SEFAZ shows in the note's situation; empty when it
    // shows none.
    QString ProtocoloCancelamentoNaSefaz(const QString& chave)
    {
        nfe::TnfeDocumentoPtr resposta;
        Controlador()->ConsultarSituacaoNFe(chave, resposta);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<procEventoNFe.*<retEvento.*<nProt>(\\d+)</nProt>"),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(resposta ? resposta->Xml() : QString());
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // The one document of the case as "ASTATUS|DOCUMENTO|NUM_PROTOCOLO|CHAVE"; empty unless
    // there is exactly one.
    QStringList UmaNota()
    {
        const QStringList notas = CommittedRows(QStringLiteral(
            "select ID, ASTATUS, DOCUMENTO, coalesce(NUM_PROTOCOLO, '-'), coalesce(CHAVE_ACESSO, '-') from NOTAS"));
        EXPECT_EQ(notas.size(), 1) << Junto(notas);
        return notas.size() == 1 ? notas[0].split(u'|') : QStringList();
    }

    // The closing killed where `q` says and resumed by a new screen: the sale issued, stored
    // and posted once.
    void FecharMatandoERetomando(const QuedaFechamento& q)
    {
        SCOPED_TRACE(Nome(q));
        NovoBanco(QStringLiteral("sefaz_fech_%1_%2").arg(q.estagio).arg(q.depois ? 1 : 0), ++m_proximaSerie);
        if (HasFatalFailure())
            return;
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));

        const QStringList opcoes = q.estagio == 0 ? QStringList{QStringLiteral("--morrer-na-resposta")}
                                                  : QStringList{QStringLiteral("--morrer"), QString::number(q.estagio),
                                                                q.depois ? QStringLiteral("depois")
                                                                         : QStringLiteral("antes")};
        const Filho morto = Fechar(pasta.path(), opcoes);
        EXPECT_EQ(morto.fim, QProcess::CrashExit) << Junto(morto.linhas);
        EXPECT_TRUE(morto.mensagens.isEmpty()) << Junto(morto.mensagens);
        ASSERT_TRUE(QFile::exists(arquivo));
        // Stage 2 asks SEFAZ: from its answer on, SEFAZ holds the note.
        EXPECT_EQ(NotasDaSerie().size(), q.estagio == 0 || q.estagio >= 2 ? 1u : 0u);
        const int committed = q.estagio == 0 ? 1 : q.depois ? q.estagio : q.estagio - 1;
        EXPECT_EQ(CommittedRows(QStringLiteral("select ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                  committed == 0 ? QStringList() : QStringList{QString::number(committed)});

        const Filho retomado = Fechar(pasta.path(), {});
        EXPECT_EQ(retomado.fim, QProcess::NormalExit);
        EXPECT_EQ(retomado.codigo, 0);
        EXPECT_TRUE(retomado.mensagens.isEmpty()) << Junto(retomado.mensagens);
        EXPECT_TRUE(retomado.linhas.contains(QStringLiteral("estagio 9"))) << Junto(retomado.linhas);

        const auto notas = NotasDaSerie();
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_EQ(notas[0].cStat, QStringLiteral("100"));
        // The note goes to SEFAZ once: an answer lost with the stage is found again in the row
        // written before the send, by the note's situation or by the answer kept on it.
        EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4"), notas[0].chave), 1);
        const QStringList nota = UmaNota();
        ASSERT_EQ(nota.size(), 5);
        const QString id = nota[0];
        EXPECT_EQ(nota.mid(1), (QStringList{"E", "000000001", notas[0].nProt, notas[0].chave}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE")), QStringList{"1"});
        // The till took the sale once.
        EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID || '|' || OPERACAO || '|' || PAGAMENTO || '|' || "
                                               "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO "
                                               "from MOVCAIXA where NOTA_ID is not null")),
                  QStringList{id + "|E|00|42.30|CF 000000001"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from "
                                               "CAIXA_FP where CAIXA_ID = 1 and PAGAMENTO = '00'")),
                  QStringList{"42.30"});
        // The stock went down once.
        EXPECT_EQ(CommittedRows(QStringLiteral("select ACODPRODUTO || '|' || cast(NQTDEMOV as integer) || '|' || "
                                               "trim(AOBSERVACAO) from MOVESTOQ where AOBSERVACAO starting 'VDA'")),
                  QStringList{"12|-1|VDA 000000001"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), QStringList{"<null>"});
        EXPECT_FALSE(QFile::exists(arquivo));
    }

    // The sale kept after its closing failed (SEFAZ silent, or its send's row refused) is
    // closed again by a child killed where `morte` says, and a third run finishes it: one
    // stored sale, one authorised note under the first number, sent once.
    struct Retomada
    {
        QString nome;
        QStringList morte;
        std::function<void()> preparar;   // before the first closing
        std::function<void()> restaurar;  // before the killed one
        QString falha;                    // the first closing's message says so
    };
    void RetomarMatando(const Retomada& r)
    {
        const QString& nome = r.nome;
        SCOPED_TRACE(nome.toStdString());
        const QString chaveCaso = QStringLiteral("retomada_%1").arg(++m_proximaSerie);
        NovoBanco(chaveCaso, m_proximaSerie);
        if (HasFatalFailure())
            return;
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));

        r.preparar();
        const Filho mantido = Fechar(pasta.path(), {QStringLiteral("--vender")});
        EXPECT_EQ(mantido.codigo, 0) << Junto(mantido.linhas);
        ASSERT_EQ(mantido.mensagens.size(), 1) << Junto(mantido.mensagens);
        EXPECT_TRUE(mantido.mensagens[0].contains(r.falha)) << Junto(mantido.mensagens);
        EXPECT_TRUE(mantido.linhas.contains(QStringLiteral("estagio 1"))) << Junto(mantido.linhas);
        ASSERT_TRUE(QFile::exists(arquivo));
        EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                  QStringList{"000000001|1"});
        r.restaurar();

        const Filho morto = Fechar(pasta.path(), QStringList{QStringLiteral("--na-retomada")} + r.morte);
        EXPECT_EQ(morto.fim, QProcess::CrashExit) << Junto(morto.linhas) << Junto(morto.mensagens);

        const Filho retomado = Fechar(pasta.path(), {});
        EXPECT_EQ(retomado.codigo, 0);
        EXPECT_TRUE(retomado.mensagens.isEmpty()) << Junto(retomado.mensagens);
        EXPECT_TRUE(retomado.linhas.contains(QStringLiteral("estagio 9"))) << Junto(retomado.linhas);

        const auto notas = NotasDaSerie();
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_FALSE(notas[0].cancelada);
        // The note left once: its answer lost, it was found by its situation.
        EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4"), notas[0].chave), 1);
        EXPECT_EQ(Pedidos(QStringLiteral("NFeInutilizacao4"), QString()), 0);
        EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4"), QString()), 0);
        const QStringList nota = UmaNota();
        ASSERT_EQ(nota.size(), 5);
        EXPECT_EQ(nota.mid(1), (QStringList{"E", "000000001", notas[0].nProt, notas[0].chave}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
                  QStringList{"1"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(NQTDEMOV as integer) from MOVESTOQ where AOBSERVACAO "
                                               "starting 'VDA'")),
                  QStringList{"-1"});
        EXPECT_FALSE(QFile::exists(arquivo));
    }

    // A sale closed and then cancelled by a child that ends where `p` says; a new screen
    // resumes the cancellation.
    void CancelarMatandoERetomando(const QuedaCancelamento& p)
    {
        SCOPED_TRACE(p.morrer);
        NovoBanco(QStringLiteral("sefaz_canc_%1").arg(QLatin1String(p.morrer)), ++m_proximaSerie);
        if (HasFatalFailure())
            return;
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString arquivo = pasta.filePath(QStringLiteral("cancelamento_bck.dat"));

        const Filho primeiro =
            Cancelar(pasta.path(), {QStringLiteral("--vender"), QStringLiteral("--morrer"), QLatin1String(p.morrer)});
        EXPECT_EQ(primeiro.codigo, 77) << Junto(primeiro.linhas);
        EXPECT_TRUE(primeiro.mensagens.isEmpty()) << Junto(primeiro.mensagens);
        ASSERT_TRUE(primeiro.linhas.contains(QStringLiteral("fechada"))) << Junto(primeiro.linhas);
        auto notas = NotasDaSerie();
        ASSERT_EQ(notas.size(), 1u);
        const QString chave = notas[0].chave;
        EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS from NOTAS")),
                  QStringList{QString::fromLatin1(p.commitado ? "C" : "E")});
        NuncaSoNaSefaz(pasta.path(), notas[0].cancelada);

        const Filho retomado = Cancelar(pasta.path(), {});
        EXPECT_EQ(retomado.codigo, 0) << Junto(retomado.linhas);
        EXPECT_TRUE(retomado.mensagens.isEmpty()) << Junto(retomado.mensagens);

        notas = NotasDaSerie();
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_EQ(notas[0].cancelada, p.cancela);
        EXPECT_EQ(Pedidos(QStringLiteral("NFeRecepcaoEvento4"), chave, "<tpEvento>110111</tpEvento>"), p.eventos);
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from ESTACOES where ID = 1 and (NOTA_ID_CANC is not null "
                                               "or ESTAGIO_CANC is not null or NOTA_ID is not null)")),
                  QStringList{"0"});
        EXPECT_FALSE(QFile::exists(arquivo));
        if (!p.cancela) {
            EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS || '|' || coalesce(DATAHORA_CANC, 'sem') from NOTAS")),
                      QStringList{"E|sem"});
            EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where COD_OP = '60'")),
                      QStringList{"0"});
            EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVESTOQ where AOBSERVACAO starting 'CAN'")),
                      QStringList{"0"});
            return;
        }
        const QString protocolo = ProtocoloCancelamentoNaSefaz(chave);
        EXPECT_FALSE(protocolo.isEmpty());
        EXPECT_NE(protocolo, notas[0].nProt);
        EXPECT_EQ(CommittedRows(QStringLiteral(
                      "select ASTATUS || '|' || coalesce(NUM_PROTOCOLO_CANC, '') || '|' || "
                      "iif(DATAHORA_CANC is null, 'sem data', 'com data') || '|' || "
                      "iif(coalesce(CANC_XML, '') = '', 'sem xml', 'com xml') from NOTAS")),
                  QStringList{QStringLiteral("C|%1|com data|com xml").arg(protocolo)});
        EXPECT_EQ(CommittedRows(QStringLiteral("select ACODPRODUTO || '|' || cast(NQTDEMOV as integer) || '|' || "
                                               "trim(AOBSERVACAO) from MOVESTOQ where AOBSERVACAO starting 'VDA' or "
                                               "AOBSERVACAO starting 'CAN' order by NQTDEMOV")),
                  (QStringList{"12|-1|VDA 000000001", "12|1|CAN 000000001"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select OPERACAO || '|' || COD_OP || '|' || "
                                               "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO from MOVCAIXA "
                                               "where NOTA_ID is not null order by ID")),
                  (QStringList{"E|10|42.30|CF 000000001", "S|60|42.30|CAN CF 000000001"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from "
                                               "CAIXA_FP where CAIXA_ID = 1 and PAGAMENTO = '00'")),
                  QStringList{"0.00"});
    }

    // SEFAZ cancelled the note: the row says so, or the recovery file holds the intent that
    // runs the cancellation again.
    void NuncaSoNaSefaz(const QString& pasta, bool canceladaNaSefaz)
    {
        if (!canceladaNaSefaz || CommittedRows(QStringLiteral("select ASTATUS from NOTAS")) == QStringList{"C"})
            return;
        const QString arquivo = pasta + QStringLiteral("/cancelamento_bck.dat");
        ASSERT_TRUE(QFile::exists(arquivo));
        EXPECT_TRUE(salecore::LerCancelamento(arquivo).flags & salecore::fc::AutoridadeSolicitada);
    }

    int m_serie = 0;
    int m_proximaSerie = 0;
};

PDV_DB_BACKENDS(QuedaSefazTest);

// Around the one call to SEFAZ: the stage before it, right after its answer, and around the
// commit that keeps it. The same note is never sent as a second one, and no number is lost.
TEST_P(QuedaSefazTest, AClosingKilledAroundTheIssueEndsWithOneAuthorisedNote)
{
    for (const QuedaFechamento& q : std::vector<QuedaFechamento>{{1, false}, {1, true}, {0, false}, {2, false}, {2, true}})
        FecharMatandoERetomando(q);
}

// After the note is authorised: the first restart that finds it committed, around the
// postings and the status, and the end. Every other stage's commit is killed with the
// issuer's double in the emulator-mode crash tests; here SEFAZ must not be asked again.
TEST_P(QuedaSefazTest, AClosingKilledAroundTheLaterStagesCommitsEndsWithOneAuthorisedNote)
{
    for (const QuedaFechamento& q :
         std::vector<QuedaFechamento>{{3, false}, {4, false}, {4, true}, {6, false}, {9, false}, {9, true}})
        FecharMatandoERetomando(q);
}

// SEFAZ authorised the note but its answer was lost and the situation query went unanswered:
// the sale stays at stage 1. Its next closing, killed after SEFAZ told the note's situation,
// or around the commit of the authorisation found that way, ends with that very note: never
// sent again, no other number.
TEST_P(QuedaSefazTest, AKeptSaleWhoseNoteSefazHoldsClosesWithItWhereverItsRetryIsKilled)
{
    const auto modos = [this](SefazPeer::Modo autorizacao, SefazPeer::Modo consulta) {
        return [this, autorizacao, consulta] {
            sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {autorizacao});
            sefaz.Roteirizar(QStringLiteral("NFeConsultaProtocolo4"), {consulta});
        };
    };
    for (const QStringList& morte : {QStringList{QStringLiteral("--morrer-na-situacao")},
                                     QStringList{QStringLiteral("--morrer"), QStringLiteral("2"), QStringLiteral("antes")},
                                     QStringList{QStringLiteral("--morrer"), QStringLiteral("2"), QStringLiteral("depois")}})
        RetomarMatando({morte.join(u' '), morte, modos(SefazPeer::Modo::SefazQueda, SefazPeer::Modo::Queda),
                        modos(SefazPeer::Modo::Sefaz, SefazPeer::Modo::Sefaz), QStringLiteral("A SEFAZ não respondeu")});
}

// The send's row cannot be written (the database refuses it): nothing leaves, the operator is
// told, and the sale stays with its number. Its next closing, killed right after SEFAZ's
// answer, and the one after it, end with one note under that number.
TEST_P(QuedaSefazTest, ASendWhoseRowIsRefusedLeavesNothingAndTheRetryKilledAfterSefazEndsWithOneNote)
{
    RetomarMatando({QStringLiteral("linha recusada"),
                    {QStringLiteral("--morrer-na-resposta")},
                    [this] {
                        ExecCommittedAll({"create exception E_ENVIO_RECUSADO 'envio recusado'",
                                          "create trigger T_ENVIOS_RECUSA for NOTAS_ENVIOS before insert as begin "
                                          "exception E_ENVIO_RECUSADO; end"});
                    },
                    [this] {
                        // Nothing left for SEFAZ.
                        EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4"), QString()), 0);
                        ExecCommitted(QStringLiteral("drop trigger T_ENVIOS_RECUSA"));
                    },
                    QStringLiteral("Não foi possível registrar o envio da NFC-e nº 1 antes de enviá-la")});
}

// SEFAZ denies the note and the failure path cannot tell the card client (TEF on, its service
// missing): the cancellation rolls back whole and the sale stays at stage 1 with its file.
// Killed there, the station restarts with TEF sorted out; the resumed closing issues the sale
// under a new number (the denied one is spent), meets the denial again and this time undoes
// the sale: nothing stored, no till entry, no file.
TEST_P(QuedaSefazTest, AFailedClosingWhoseCancellationCannotReachTefIsKilledAndUndoneAtTheRestart)
{
    NovoBanco(QStringLiteral("tef_ausente"), ++m_proximaSerie);
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));
    ExecCommitted(QStringLiteral("update TABPARAM set TEF_HABILITADO = 'T'"));
    sefaz.DecidirAutorizacao(QStringLiteral("302"), QStringLiteral("Uso Denegado : Irregularidade fiscal do destinatario"));

    const QStringList real{QStringLiteral("--cancelamento-real")};
    const Filho morto = Fechar(pasta.path(), real + QStringList{QStringLiteral("--vender"),
                                                                QStringLiteral("--morrer-depois-do-f9")});
    EXPECT_EQ(morto.fim, QProcess::CrashExit) << Junto(morto.linhas);
    const QString ditas = morto.mensagens.join(u'\n');
    EXPECT_TRUE(ditas.contains(QStringLiteral("302"))) << Junto(morto.mensagens);
    EXPECT_TRUE(ditas.contains(QStringLiteral("TEF não inicializado"))) << Junto(morto.mensagens);
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(CommittedRows(QStringLiteral("select ESTAGIO_OPERACAO_VDA_CX from NOTAS")), QStringList{"1"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"1"});

    ExecCommitted(QStringLiteral("update TABPARAM set TEF_HABILITADO = 'F'"));
    const Filho retomado = Fechar(pasta.path(), real);
    EXPECT_EQ(retomado.codigo, 0) << Junto(retomado.linhas);
    EXPECT_TRUE(retomado.mensagens.join(u'\n').contains(QStringLiteral("302"))) << Junto(retomado.mensagens);
    EXPECT_FALSE(retomado.mensagens.join(u'\n').contains(QStringLiteral("TEF"))) << Junto(retomado.mensagens);
    const auto negadas = NotasDaSerie();
    ASSERT_EQ(negadas.size(), 2u);
    EXPECT_EQ(negadas[0].cStat + negadas[1].cStat, QStringLiteral("302302"));
    EXPECT_NE(negadas[0].chave.mid(25, 9), negadas[1].chave.mid(25, 9));
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
              QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from "
                                           "CAIXA_FP where CAIXA_ID = 1 and PAGAMENTO = '00'")),
              QStringList{"0.00"});
    EXPECT_FALSE(QFile::exists(arquivo));
    sefaz.DecidirAutorizacao({}, {});
}

TEST_P(QuedaSefazTest, ACancellationKilledAroundSefazAndItsCommitsEndsCancelledOnceOnBothSides)
{
    const std::vector<QuedaCancelamento> pontos{
        // Nothing committed and SEFAZ not asked yet: the cancellation is dropped.
        {"meio", false, false, 0},
        {"antes-sefaz", true, false, 1},
        // SEFAZ cancelled, nothing committed: the resumed event is a duplicate, whose
        // protocol is read from the note's situation.
        {"depois-sefaz", true, false, 2},
        {"commit-1-antes", true, false, 2},
        {"commit-1-depois", true, true, 1},
        {"commit-2-depois", true, true, 1},
    };
    for (const QuedaCancelamento& p : pontos)
        CancelarMatandoERetomando(p);
}

} // namespace
