// An issued NFC-e cancelled with Alt+F2 in a process of its own that ends abruptly at each
// point of the cancellation (in the middle of the uncommitted reversals, before SEFAZ is asked,
// right after SEFAZ cancelled, right before and after each commit of the committed phase),
// over a real database (embedded and through the server). SEFAZ's double keeps the keys it
// cancelled in a file outside the process and answers a duplicate event for a key it has. A new
// screen resumes what was pending; then SEFAZ cancelled the document once, the row is "C" with
// its cancellation data, stock, till, titles and the system log were reversed once, and nothing
// stays pending. A document SEFAZ cancelled is never left regular here.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "data/Usuarios.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/RecuperacaoCancelamento.h"
#include "salecore/Caixa.h"
#include "tests/salecore/LojaFechamento.h"
#include "tests/sale/RodarFilho.h"

// Readable failures.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

const QString kChave = QStringLiteral("35261212345678000190650010000000011000000018");

std::string Junto(const QStringList& linhas)
{
    return linhas.join(u'\n').toStdString();
}

// Where the child ends, and what that leaves.
struct Ponto
{
    const char* morrer;   // the child's --morrer; empty: it finishes
    bool cancela;         // the cancellation goes through in the end
    bool commitado;       // the first process committed the cancelled row
    const char* protocolo; // the row's cancellation protocol in the end
};

const std::vector<Ponto>& Pontos()
{
    static const std::vector<Ponto> pontos{
        {"", true, true, "135260000000999"},
        {"meio", false, false, ""},
        {"antes-sefaz", true, false, "135260000000999"},
        // SEFAZ's second answer is the duplicate event, which carries no protocol: it is read
        // from the note's situation.
        {"depois-sefaz", true, false, "135260000000999"},
        {"commit-1-antes", true, false, "135260000000999"},
        {"commit-1-depois", true, true, "135260000000999"},
        {"commit-2-antes", true, true, "135260000000999"},
        {"commit-2-depois", true, true, "135260000000999"},
    };
    return pontos;
}

enum class Pagamento { Dinheiro, Prazo };

class QuedaCancelamentoTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        AddSettings("[Miscelaneas]\r\nImprimirCupomCaixa=2\r\n");
        CreateStation(false);
    }

    void TearDown() override
    {
        salecore::FreeCaixa();
        data::FreeUsuarios();
        CommerceFixture::TearDown();
    }

    // A database of its own for each case: company "01" (NFC-e series 1, homologation), station
    // 1, operator 5, the cash and change forms, the "12" product at 42,30 with 10 in stock, the
    // cheque form "08", customer 7 with its credit account 70 (the company controls credit), and
    // till 1's session opened by the till module. Every connection is closed again, so the
    // children reach the file on the embedded engine too.
    void NovoBanco(const QString& nome)
    {
        m_path = m_dir.filePath(nome + QStringLiteral(".fdb"));
        CreateDatabaseFile(m_path);
        core::SetCaminhoBanco(m_path);
        OpenGlobal();
        AbrirEmpresa(QStringLiteral("LVENDERSEMESTOQUE, NFCE_SERIE, NFCE_AMBIENTE, CONTROLAR_CREDITO"),
                     QStringLiteral("'T', 1, 2, 'T'"));
        ExecCommittedAll(LinhasLojaFechamento());
        ExecCommittedAll(LinhasProdutoDoFilho());
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, TIPO_DOC) values ('08', 'CHEQUE', 9, 'C')",
            "insert into BANCOS (ACODBANCO, ADESCRICAO) values ('001', 'BANCO DO BRASIL')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (7, '01', 'MARIA')",
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, SALDO, CLIENTE_ID) values (70, 'MARIA', 'C', '01', 0, 7)",
        });
        AbrirCaixaEFecharBanco();
    }

    Filho Rodar(const QString& pasta, const QStringList& opcoes)
    {
        return RodarFilho(QStringLiteral(PDV_TEST_CANCELAMENTO_FILHO), QStringList{IniPath(), Location(), pasta} + opcoes,
                          true);
    }

    // SEFAZ cancelled the document: the row says so, or the recovery file holds the intent
    // that runs the cancellation again.
    void NuncaSoNaSefaz(const QString& pasta)
    {
        if (Canceladas(pasta).isEmpty() || CommittedRows(QStringLiteral("select ASTATUS from NOTAS")) == QStringList{"C"})
            return;
        const QString arquivo = pasta + QStringLiteral("/cancelamento_bck.dat");
        ASSERT_TRUE(QFile::exists(arquivo));
        const salecore::TDadosCancelamento d = salecore::LerCancelamento(arquivo);
        EXPECT_TRUE(d.flags & salecore::fc::AutoridadeSolicitada) << d.flags;
    }

    static QStringList Canceladas(const QString& pasta)
    {
        QFile f(pasta + QStringLiteral("/sefaz_canceladas.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Closes and cancels a sale in a child that ends where `p` says, resumes in a new one and
    // checks everything was reversed exactly once (or, when nothing was committed before SEFAZ,
    // not at all).
    // Each of `quedasNaRetomada` ends one more screen in the middle of resuming it.
    // `estrago`, when given, spoils the recovery file before the resuming run ("corrompido",
    // "vazio" or "truncado"): that run sets it aside, says so once, and finishes from the
    // station's row.
    void MatarERetomar(const Ponto& p, Pagamento pagamento, const QStringList& quedasNaRetomada = {},
                       const char* estrago = nullptr)
    {
        const QString ponto = QString::fromLatin1(p.morrer);
        const bool prazo = pagamento == Pagamento::Prazo;
        SCOPED_TRACE(ponto.isEmpty() ? "sem queda" : p.morrer);
        SCOPED_TRACE(prazo ? "a prazo" : "a vista");
        NovoBanco(QStringLiteral("canc_%1_%2").arg(ponto.isEmpty() ? QStringLiteral("inteiro") : ponto).arg(prazo ? 1 : 0));
        if (HasFatalFailure())
            return;
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString arquivo = pasta.filePath(QStringLiteral("cancelamento_bck.dat"));

        QStringList opcoes{QStringLiteral("--vender")};
        if (prazo)
            opcoes << QStringLiteral("--a-prazo");
        if (!ponto.isEmpty())
            opcoes << QStringLiteral("--morrer") << ponto;
        const Filho primeiro = Rodar(pasta.path(), opcoes);
        EXPECT_EQ(primeiro.fim, QProcess::NormalExit);
        EXPECT_EQ(primeiro.codigo, ponto.isEmpty() ? 0 : 77) << Junto(primeiro.linhas);
        EXPECT_TRUE(primeiro.mensagens.isEmpty()) << Junto(primeiro.mensagens);
        ASSERT_TRUE(primeiro.linhas.contains(QStringLiteral("fechada"))) << Junto(primeiro.linhas);
        if (ponto.isEmpty()) {
            EXPECT_TRUE(primeiro.linhas.contains(QStringLiteral("commits 2"))) << Junto(primeiro.linhas);
        }
        EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS from NOTAS")),
                  QStringList{QString::fromLatin1(p.commitado ? "C" : "E")});
        NuncaSoNaSefaz(pasta.path());
        for (const QString& queda : quedasNaRetomada) {
            SCOPED_TRACE(queda.toStdString());
            const Filho morto = Rodar(pasta.path(), {QStringLiteral("--morrer"), queda});
            EXPECT_EQ(morto.codigo, 77) << Junto(morto.linhas);
            EXPECT_TRUE(morto.mensagens.isEmpty()) << Junto(morto.mensagens);
            NuncaSoNaSefaz(pasta.path());
        }

        if (estrago) {
            SCOPED_TRACE(estrago);
            ASSERT_TRUE(QFile::exists(arquivo));
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const QByteArray inteiro = f.readAll();
            f.resize(0);
            f.seek(0);
            if (qstrcmp(estrago, "corrompido") == 0)
                f.write("\xff\xfe{\"Operacao\":opCancel\x01");
            else if (qstrcmp(estrago, "truncado") == 0)
                f.write(inteiro.left(inteiro.size() / 2));
            f.close();
        }
        const Filho retomado = Rodar(pasta.path(), {});
        EXPECT_EQ(retomado.fim, QProcess::NormalExit);
        EXPECT_EQ(retomado.codigo, 0);
        if (estrago) {
            ASSERT_EQ(retomado.mensagens.size(), 1) << Junto(retomado.mensagens);
            EXPECT_TRUE(retomado.mensagens[0].startsWith(
                QStringLiteral("O arquivo de recuperação do cancelamento não pôde ser lido: ")))
                << Junto(retomado.mensagens);
            EXPECT_TRUE(retomado.mensagens[0].endsWith(
                QStringLiteral("O cancelamento pendente será concluído com os dados gravados no banco.")))
                << Junto(retomado.mensagens);
            // Set aside whole for IT, never deleted.
            const QStringList separados =
                QDir(pasta.path()).entryList({QStringLiteral("cancelamento_bck.dat.invalido-*")}, QDir::Files);
            EXPECT_EQ(separados.size(), 1);
        } else {
            EXPECT_TRUE(retomado.mensagens.isEmpty()) << Junto(retomado.mensagens);
        }

        const QStringList notas = CommittedRows(QStringLiteral("select ID from NOTAS"));
        ASSERT_EQ(notas.size(), 1);
        const QString id = notas[0];
        EXPECT_EQ(Canceladas(pasta.path()), p.cancela ? QStringList{kChave} : QStringList());
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from ESTACOES where ID = 1 and (NOTA_ID_CANC is not null "
                                               "or ESTAGIO_CANC is not null or NOTA_ID is not null)")),
                  QStringList{"0"});
        EXPECT_FALSE(QFile::exists(arquivo));
        EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("venda_bck.dat"))));
        const QString forma = prazo ? QStringLiteral("08") : QStringLiteral("00");
        if (!p.cancela) {
            EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS || '|' || coalesce(DATAHORA_CANC, 'sem') from NOTAS")),
                      QStringList{"E|sem"});
            EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVESTOQ where AOBSERVACAO starting 'CAN'")),
                      QStringList{"0"});
            EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where COD_OP = '60'")), QStringList{"0"});
            EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from "
                                                   "CAIXA_FP where CAIXA_ID = 1 and PAGAMENTO = '%1'").arg(forma)),
                      QStringList{"42.30"});
            EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from LOG_SYS where TIPO = '08'")), QStringList{"0"});
            if (prazo) {
                EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from CONTASRECEBER where STATUS = 'A'")),
                          QStringList{"3"});
            }
            return;
        }
        EXPECT_EQ(CommittedRows(QStringLiteral(
                      "select ASTATUS || '|' || CAN_CANCEL || '|' || coalesce(NUM_PROTOCOLO_CANC, '') || '|' || "
                      "JUSTIFICATIVA_CANC || '|' || iif(DATAHORA_CANC is null, 'sem data', 'com data') || '|' || "
                      "iif(coalesce(CANC_XML, '') = '', 'sem xml', 'com xml') from NOTAS")),
                  QStringList{QStringLiteral("C|F|%1|CANC. POR ERRO NA EMISSAO|com data|com xml")
                                  .arg(QLatin1String(p.protocolo))});
        // The stock came back once.
        EXPECT_EQ(CommittedRows(QStringLiteral("select ACODPRODUTO || '|' || cast(NQTDEMOV as integer) || '|' || "
                                               "trim(AOBSERVACAO) from MOVESTOQ where AOBSERVACAO starting 'VDA' or "
                                               "AOBSERVACAO starting 'CAN' order by NQTDEMOV")),
                  (QStringList{"12|-1|VDA 000000001", "12|1|CAN 000000001"}));
        // One counter-movement of the till, and the form's amount back to nothing.
        EXPECT_EQ(CommittedRows(QStringLiteral("select OPERACAO || '|' || COD_OP || '|' || PAGAMENTO || '|' || "
                                               "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO from MOVCAIXA "
                                               "where NOTA_ID = %1 order by ID").arg(id)),
                  (QStringList{"E|10|" + forma + "|42.30|CF 000000001", "S|60|" + forma + "|42.30|CAN CF 000000001"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from "
                                               "CAIXA_FP where CAIXA_ID = 1 and PAGAMENTO = '%1'").arg(forma)),
                  QStringList{"0.00"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select OBSERVACOES from LOG_SYS where TIPO = '08'")),
                  QStringList{"Cupom cancelado. COO = 000000001"});
        if (prazo) {
            // The three titles cancelled, the customer's account debited once for each.
            EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || STATUS from CONTASRECEBER order by "
                                                   "DESDOBRAMENTO")),
                      (QStringList{"CH1|C", "CH2|C", "CH3|C"}));
            EXPECT_EQ(CommittedRows(QStringLiteral("select DESCRICAO || '|' || OPERACAO || '|' || cast(VALOR as "
                                                   "varchar(20)) from HISTORICOCONTAS where CONTA_ID = 70 and DESCRICAO "
                                                   "starting 'CANC' order by ID")),
                      (QStringList{"CANC DOC CH1|D|-20.00", "CANC DOC CH2|D|-12.30", "CANC DOC CH3|D|-10.00"}));
            EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(SALDO as numeric(15,2)) as varchar(20)) from CONTAS "
                                                   "where ID = 70")),
                      QStringList{"0.00"});
        }

        // A third screen finds nothing under way and changes nothing.
        const Filho terceiro = Rodar(pasta.path(), {});
        EXPECT_EQ(terceiro.codigo, 0);
        EXPECT_TRUE(terceiro.mensagens.isEmpty()) << Junto(terceiro.mensagens);
        EXPECT_EQ(Canceladas(pasta.path()), QStringList{kChave});
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where COD_OP = '60'")), QStringList{"1"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVESTOQ where AOBSERVACAO starting 'CAN'")),
                  QStringList{"1"});
    }
};

PDV_DB_BACKENDS(QuedaCancelamentoTest);

TEST_P(QuedaCancelamentoTest, ACashSaleCancellationEndedAnywhereIsFinishedOnce)
{
    for (const Ponto& p : Pontos())
        MatarERetomar(p, Pagamento::Dinheiro);
}

TEST_P(QuedaCancelamentoTest, ATermSaleCancellationEndedAnywhereCancelsItsTitlesOnce)
{
    for (const Ponto& p : Pontos())
        MatarERetomar(p, Pagamento::Prazo);
}

// Every screen that resumes the cancellation ends abruptly too, at a later point each time (a
// resumed run counts its own commits: after the first commit only the voucher's is left); the
// last one finishes it, once.
TEST_P(QuedaCancelamentoTest, ResumingScreensEndedAgainAndAgainStillFinishOnce)
{
    MatarERetomar(Ponto{"depois-sefaz", true, false, "135260000000999"}, Pagamento::Prazo,
                  {QStringLiteral("antes-sefaz"), QStringLiteral("depois-sefaz"), QStringLiteral("commit-1-antes"),
                   QStringLiteral("commit-1-depois"), QStringLiteral("commit-1-antes"),
                   QStringLiteral("commit-1-depois")});
}

// A recovery file cut short after the first commit: the restart sets it aside with a message
// and finishes the cancellation from the station's row, reversing stock, receivables and till
// movements once.
TEST_P(QuedaCancelamentoTest, AnUnreadableRecoveryFileIsSetAsideAndTheStationsRowFinishesOnce)
{
    MatarERetomar(Ponto{"commit-1-depois", true, true, "135260000000999"}, Pagamento::Prazo, {}, "truncado");
}

} // namespace
