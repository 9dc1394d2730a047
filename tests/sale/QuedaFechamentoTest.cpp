// A sale's closing killed (SIGKILL) in a process of its own right before and right after each
// stage's commit, and in the middle of stage 1, over a real database (embedded and through the
// server): a new screen resumes the closing from the recovery file when first shown and ends
// with one of everything — one document, one NFC-e number, its payment rows, one till entry,
// each later stage's call once — the document regular at stage 9, the station unbound and the
// recovery file retired. A sale on term (customer 7, three cheque-list instalments) killed at
// the same points ends with its three receivable titles, the customer account's credits, the
// stock movement and the seller's commission, each once; a sale paid from the customer's
// credit, with the credit used once.
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "tests/salecore/LojaFechamento.h"
#include "tests/sale/RodarFilho.h"
#include "data/Usuarios.h"
#include "salecore/Caixa.h"

namespace {

std::string Junto(const QStringList& linhas)
{
    return linhas.join(u'\n').toStdString();
}

// What a child printed and how it ended.
// Where the child dies: right before or right after stage N commits, or (estagio 0) in the
// middle of stage 1, once its till entry is written.
struct Queda
{
    int estagio;
    bool depois;
};

// Every place a closing is killed at.
std::vector<Queda> PontosDeQueda()
{
    std::vector<Queda> pontos{{0, false}};
    for (int estagio = 1; estagio <= 9; ++estagio)
        for (bool depois : {false, true})
            pontos.push_back({estagio, depois});
    return pontos;
}

std::string Nome(const Queda& q)
{
    if (q.estagio == 0)
        return "no meio do estagio 1";
    return (q.depois ? "depois do commit do estagio " : "antes do commit do estagio ") + std::to_string(q.estagio);
}

// How the child pays the sale: 50,00 cash, the whole on term by cheque, or the whole from
// the customer's credit.
enum class Pagamento { Dinheiro, Prazo, Credito };

class QuedaFechamentoTest : public CommerceFixture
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

    // A database of its own for each case: company "01" (NFC-e series 1, homologation, TEF on),
    // station 1, operator 5, the cash and change forms, the "12" product at 42,30, and till 1's
    // session opened by the till module. Every connection is closed again, so the children
    // reach the file on the embedded engine too.
    //
    // On term also: the cheque form "08", customer 7 with its credit account 70 (the company
    // controls credit, so each title credits it) and a holiday on 05/02/2027.
    void NovoBanco(const QString& nome, Pagamento pagamento)
    {
        m_path = m_dir.filePath(nome + QStringLiteral(".fdb"));
        CreateDatabaseFile(m_path);
        core::SetCaminhoBanco(m_path);
        OpenGlobal();
        AbrirEmpresa(QStringLiteral("LVENDERSEMESTOQUE, NFCE_SERIE, NFCE_AMBIENTE, TEF_HABILITADO, REGISTRAR_COMISSOES"),
                     QStringLiteral("'T', 1, 2, 'T', 'T'"));
        ExecCommittedAll(LinhasLojaFechamento());
        ExecCommittedAll(LinhasProdutoDoFilho());
        ExecCommittedAll({
            // The seller whose 2 % the child's sale credits on his account.
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, SALDO) values (80, 'JOAO', 'C', '01', 0)",
            "insert into VENDEDORES (ACODVENDEDOR, ANOME, ATIPO_VENDEDOR, ACODEMPRESA, NCOMISSAO, NCOMISSAO_PRAZO, "
            "CONTA_ID) values (8, 'JOAO', 'V', '01', 2, 0, 80)",
        });
        if (pagamento == Pagamento::Prazo)
            ExecCommittedAll({
                "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, TIPO_DOC) values ('08', 'CHEQUE', 9, 'C')",
                // The instalments' bank must be registered.
                "insert into BANCOS (ACODBANCO, ADESCRICAO) values ('001', 'BANCO DO BRASIL')",
                "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (7, '01', 'MARIA')",
                "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, SALDO, CLIENTE_ID) values (70, 'MARIA', 'C', '01', "
                "0, 7)",
                "insert into FERIADOS (ID, ACODEMPRESA, ADESCRICAO, DATA) values (1, '01', 'FERIADO', '2027-02-05')",
                "update TABPARAM set CONTROLAR_CREDITO = 'T' where ACODEMPRESA = '01'",
            });
        if (pagamento == Pagamento::Credito)
            ExecCommittedAll({
                "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, ACODNFCE) values ('97', 'CREDITO DO CLIENTE', 1, '05')",
                "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ACPF) values (7, '01', 'MARIA', '52998224725')",
                // 100,00 of credit, 60,00 of it refundable.
                "insert into CREDITOS (ID, CPF_CNPJ, VR_SALDO, VR_RESSARCIVEL) "
                "values (next value for GEN_CREDITOS_ID, '52998224725', 100, 60)",
                "insert into CREDITOS_LANC (ID, CREDITO_ID, COD_OP, ACODEMPRESA, DH_LANC, VALOR, VR_RESSARCIVEL) "
                "select next value for GEN_CREDITOS_LANC_ID, ID, '03', '01', current_timestamp, 100, 60 from CREDITOS",
            });
        AbrirCaixaEFecharBanco();
    }

    Filho Rodar(const QString& pasta, const QStringList& opcoes)
    {
        return RodarFilho(QStringLiteral(PDV_TEST_FECHAMENTO_FILHO), QStringList{IniPath(), Location(), pasta} + opcoes,
                          false);
    }

    // Kills the closing where `q` says, resumes it in a new process and checks that the sale
    // was stored, issued and posted exactly once.
    void MatarERetomar(const Queda& q, Pagamento pagamento = Pagamento::Dinheiro)
    {
        SCOPED_TRACE(Nome(q));
        const bool prazo = pagamento == Pagamento::Prazo;
        const bool credito = pagamento == Pagamento::Credito;
        SCOPED_TRACE(prazo ? "a prazo" : credito ? "credito" : "a vista");
        NovoBanco(QStringLiteral("queda_%1_%2_%3").arg(q.estagio).arg(q.depois ? 1 : 0).arg(static_cast<int>(pagamento)),
                  pagamento);
        if (HasFatalFailure())
            return;
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));

        QStringList opcoes = q.estagio == 0 ? QStringList{QStringLiteral("--morrer-no-caixa")}
                                            : QStringList{QStringLiteral("--morrer"), QString::number(q.estagio),
                                                          q.depois ? QStringLiteral("depois") : QStringLiteral("antes")};
        if (prazo)
            opcoes << QStringLiteral("--a-prazo");
        if (credito)
            opcoes << QStringLiteral("--credito");
        const Filho morto = Rodar(pasta.path(), opcoes);
        EXPECT_EQ(morto.fim, QProcess::CrashExit) << Junto(morto.linhas);
        EXPECT_TRUE(morto.mensagens.isEmpty()) << Junto(morto.mensagens);
        ASSERT_TRUE(QFile::exists(arquivo));
        // What the kill left committed: the stage itself when it fell after the commit.
        const int committed = q.estagio == 0 ? 0 : q.depois ? q.estagio : q.estagio - 1;
        EXPECT_EQ(CommittedRows(QStringLiteral("select ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                  committed == 0 ? QStringList() : QStringList{QString::number(committed)});

        const Filho retomado = Rodar(pasta.path(), {});
        EXPECT_EQ(retomado.fim, QProcess::NormalExit);
        EXPECT_EQ(retomado.codigo, 0);
        EXPECT_TRUE(retomado.mensagens.isEmpty()) << Junto(retomado.mensagens);

        const QString id = UmDocumento(
            QStringLiteral("MODELO || '|' || ASTATUS || '|' || DOCUMENTO || '|' || ESTAGIO_OPERACAO_VDA_CX"),
            QStringLiteral("00|E|000000001|9"));
        if (id.isEmpty())
            return;
        const QString forma = prazo ? QStringLiteral("08") : credito ? QStringLiteral("97") : QStringLiteral("00");
        EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID || '|' || PGTO_ID || '|' || "
                                               "cast(VALOR as numeric(15,2)) from NOTAS_PGTOS order by ID")),
                  (prazo || credito ? QStringList{id + "|" + forma + "|42.30"}
                                    : QStringList{id + "|80|7.70", id + "|00|42.30"}));
        const QString lancamento = credito ? CreditoUmaVez(id) : QString();
        EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID || '|' || OPERACAO || '|' || PAGAMENTO || '|' || "
                                               "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO || '|' || "
                                               "coalesce(CREDITO_LANC_ID, '') from MOVCAIXA where NOTA_ID is not null")),
                  QStringList{id + "|E|" + forma + "|42.30|CF 000000001|" + lancamento});
        // The till's running amount of the form took the sale once.
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VALOR_EM_CX as numeric(15,2)) as varchar(20)) from CAIXA_FP "
                                               "where CAIXA_ID = 1 and PAGAMENTO = '%1'").arg(forma)),
                  QStringList{"42.30"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select CHAMADA || '|' || NOTA_ID from FECHAMENTO_CHAMADAS "
                                               "order by CHAMADA")),
                  (QStringList{"BaixarEstoque|" + id, "ComissaoCorretor|" + id, "ComissaoVendedor|" + id, "ComissoesPorClasse|" + id,
                               "ConcluirTef|" + id, "ContasReceber|" + id}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), QStringList{"<null>"});
        // The stock went down once, by the sale's item.
        EXPECT_EQ(CommittedRows(QStringLiteral("select ACODPRODUTO || '|' || cast(NQTDEMOV as integer) || '|' || "
                                               "trim(AOBSERVACAO) from MOVESTOQ where AOBSERVACAO starting 'VDA'")),
                  QStringList{"12|-1|VDA 000000001"});
        // The seller's commission credited once: 2 % of 42,30.
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VALOR as numeric(15,2)) as varchar(20)) from HISTORICOCONTAS "
                                               "where CONTA_ID = 80")),
                  QStringList{"0.85"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(SALDO as numeric(15,2)) as varchar(20)) from CONTAS where ID = 80")),
                  QStringList{"0.85"});
        if (prazo)
            TitulosUmaVez(id);
        else
            EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from CONTASRECEBER")), QStringList{"0"});
        EXPECT_FALSE(QFile::exists(arquivo));
        EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("venda_bck_temp.dat"))));

        // A third screen finds nothing under way and changes nothing.
        const Filho depois = Rodar(pasta.path(), {});
        EXPECT_EQ(depois.codigo, 0);
        EXPECT_TRUE(depois.mensagens.isEmpty()) << Junto(depois.mensagens);
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"1"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
                  QStringList{"1"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from CONTASRECEBER")),
                  QStringList{QString::fromLatin1(prazo ? "3" : "0")});
    }

    // The credit sale took its 42,30 from the customer's credit once, the refundable part
    // first: one use entry for document `id`, named on the payment row, and the balance
    // 57,70 of which 17,70 refundable. The entry's id.
    QString CreditoUmaVez(const QString& id)
    {
        const QStringList usos = CommittedRows(QStringLiteral(
            "select ID || '|' || COD_OP || '|' || NOTA_ID || '|' || cast(cast(VALOR as numeric(15,2)) as varchar(20)) || "
            "'|' || cast(cast(VR_RESSARCIVEL as numeric(15,2)) as varchar(20)) from CREDITOS_LANC where VALOR < 0"));
        EXPECT_EQ(usos.size(), 1) << Junto(usos);
        if (usos.size() != 1)
            return {};
        const QString lancamento = usos[0].section(u'|', 0, 0);
        EXPECT_EQ(usos[0].section(u'|', 1), QStringLiteral("00|") + id + QStringLiteral("|-42.30|-42.30"));
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(VR_SALDO as numeric(15,2)) as varchar(20)) || '|' || "
                                               "cast(cast(VR_RESSARCIVEL as numeric(15,2)) as varchar(20)) from CREDITOS")),
                  QStringList{"57.70|17.70"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select CREDITO_LANC_ID from NOTAS_PGTOS")), QStringList{lancamento});
        return lancamento;
    }

    // The case's one document with `colunas` after its id as `esperado`, under the one number
    // drawn; its id, or empty when there is not exactly one.
    QString UmDocumento(const QString& colunas, const QString& esperado)
    {
        const QStringList notas = CommittedRows(QStringLiteral("select ID || '|' || ") + colunas +
                                                QStringLiteral(" from NOTAS"));
        EXPECT_EQ(notas.size(), 1) << Junto(notas);
        if (notas.size() != 1)
            return {};
        EXPECT_EQ(notas[0].section(u'|', 1), esperado);
        EXPECT_EQ(CommittedRows(QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE")), QStringList{"1"});
        return notas[0].section(u'|', 0, 0);
    }

    // The alternate emission mode's closing (NFC-e, eight stages) killed where `q` says and
    // resumed by a new screen, whose recovery file turns the mode off again: one document, one
    // number, its payment rows, the stock once, no till entry, the TEF conclusion once.
    void MatarERetomarAlternativo(const Queda& q)
    {
        SCOPED_TRACE(Nome(q));
        NovoBanco(QStringLiteral("queda_alt_%1_%2").arg(q.estagio).arg(q.depois ? 1 : 0), Pagamento::Dinheiro);
        if (HasFatalFailure())
            return;
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));
        const QString alternativo = QStringLiteral("--alternativo");
        const Filho morto = Rodar(pasta.path(), {QStringLiteral("--morrer"), QString::number(q.estagio),
                                                 q.depois ? QStringLiteral("depois") : QStringLiteral("antes"),
                                                 alternativo});
        EXPECT_EQ(morto.fim, QProcess::CrashExit) << Junto(morto.linhas);
        EXPECT_TRUE(morto.mensagens.isEmpty()) << Junto(morto.mensagens);
        ASSERT_TRUE(QFile::exists(arquivo));
        const int committed = q.depois ? q.estagio : q.estagio - 1;
        EXPECT_EQ(CommittedRows(QStringLiteral("select ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                  committed == 0 ? QStringList() : QStringList{QString::number(committed)});

        const Filho retomado = Rodar(pasta.path(), {alternativo});
        EXPECT_EQ(retomado.fim, QProcess::NormalExit);
        EXPECT_EQ(retomado.codigo, 0);
        EXPECT_TRUE(retomado.mensagens.isEmpty()) << Junto(retomado.mensagens);
        EXPECT_TRUE(retomado.linhas.contains(QStringLiteral("estagio 8"))) << Junto(retomado.linhas);

        const QString id = UmDocumento(QStringLiteral("MODELO || '|' || ASTATUS || '|' || DOCUMENTO || '|' || "
                                                      "FIN_CUPOM || '|' || ESTAGIO_OPERACAO_VDA_CX"),
                                       QStringLiteral("65|E|000000001|3|8"));
        if (id.isEmpty())
            return;
        EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID || '|' || PGTO_ID || '|' || "
                                               "cast(VALOR as numeric(15,2)) from NOTAS_PGTOS order by ID")),
                  (QStringList{id + "|80|7.70", id + "|00|42.30"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID is not null")),
                  QStringList{"0"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select CHAMADA || '|' || NOTA_ID from FECHAMENTO_CHAMADAS")),
                  QStringList{"ConcluirTef|" + id});
        EXPECT_EQ(CommittedRows(QStringLiteral("select ACODPRODUTO || '|' || cast(NQTDEMOV as integer) || '|' || "
                                               "trim(AOBSERVACAO) from MOVESTOQ where AOBSERVACAO starting 'VDA'")),
                  QStringList{"12|-1|VDA 000000001"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), QStringList{"<null>"});
        EXPECT_FALSE(QFile::exists(arquivo));
    }

    // The term sale's three instalments became three titles of customer 7 for document `id`,
    // adding to the sale's 42,30, split A, B, C, the real due dates moved off the Sunday and
    // the holiday; the numberless one numbered from the year's first sequence value; the
    // customer's account credited once per title; the customer's last purchase is the sale.
    void TitulosUmaVez(const QString& id)
    {
        const QString numerado = QStringLiteral("01001") + QString::number(QDate::currentDate().year()) +
                                 QStringLiteral("000001");
        EXPECT_EQ(Junto(CommittedRows(QStringLiteral(
                      "select DOCUMENTO, TIPO_DOC, DESDOBRAMENTO, CLIENTE_ID, VENDA_ID, coalesce(EMIT_CHQ_ID, 0), "
                      "cast(DATA_VENCTO as date), cast(DATA_VENCTO_REAL as date), "
                      "cast(cast(VALOR_NOMINAL as numeric(15,2)) as varchar(20)), "
                      "cast(cast(VALOR_ORIGINAL as numeric(15,2)) as varchar(20)), OBSERVACAO, STATUS "
                      "from CONTASRECEBER order by DESDOBRAMENTO"))),
                  Junto({"CH1|C|A|7|" + id + "|7|05/01/2027|05/01/2027|20.00|20.00|REF ROM 000000001 A COMPLEMENTAR|A",
                         numerado + "|D|B|7|" + id +
                             "|0|10/01/2027|11/01/2027|12.30|12.30|REF ROM 000000001 CX No.: 001 A COMPLEMENTAR: |A",
                         "DP3|D|C|7|" + id + "|0|05/02/2027|08/02/2027|10.00|10.00|REF ROM 000000001 A COMPLEMENTAR|A"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(sum(VALOR_NOMINAL) as numeric(15,2)) as varchar(20)) "
                                               "from CONTASRECEBER where VENDA_ID = %1").arg(id)),
                  QStringList{"42.30"});
        EXPECT_EQ(Junto(CommittedRows(QStringLiteral("select DESCRICAO, OPERACAO, cast(VALOR as varchar(20)) from "
                                                     "HISTORICOCONTAS where CONTA_ID = 70 order by ID"))),
                  Junto({"CR Nº CH1 ROM 000000001|R|20.00", "CR Nº " + numerado + " ROM 000000001|R|12.30",
                         "CR Nº DP3 ROM 000000001|R|10.00"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(SALDO as numeric(15,2)) as varchar(20)) from CONTAS "
                                               "where ID = 70")),
                  QStringList{"42.30"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select ACODCLIENTE from NOTAS")), QStringList{"7"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select cast(cast(NVALORULTCOMPRA as numeric(15,2)) as varchar(20)) || "
                                               "'|' || iif(DDATAULTIMACOMPRA is null, 'sem data', 'com data') "
                                               "from CLIENTE where ACODCLIENTE = 7")),
                  QStringList{"42.30|com data"});
    }
};

PDV_DB_BACKENDS(QuedaFechamentoTest);

// A sale on term killed at every point: its titles, the customer's credits, the stock and the
// commission come out once.
TEST_P(QuedaFechamentoTest, TermSaleKilledAnywhereMakesItsTitlesOnce)
{
    for (const Queda& q : PontosDeQueda())
        MatarERetomar(q, Pagamento::Prazo);
}

// A sale paid from the customer's credit killed at every point: the credit is used once.
TEST_P(QuedaFechamentoTest, CreditSaleKilledAnywhereUsesTheCreditOnce)
{
    for (const Queda& q : PontosDeQueda())
        MatarERetomar(q, Pagamento::Credito);
}

TEST_P(QuedaFechamentoTest, KilledRightBeforeEachStageCommitsResumesOnce)
{
    for (int estagio = 1; estagio <= 9; ++estagio)
        MatarERetomar(Queda{estagio, false});
}

TEST_P(QuedaFechamentoTest, KilledRightAfterEachStageCommitsResumesOnce)
{
    for (int estagio = 1; estagio <= 9; ++estagio)
        MatarERetomar(Queda{estagio, true});
}

TEST_P(QuedaFechamentoTest, AlternateClosingKilledBeforeOrAfterEachStageCommitsResumesOnce)
{
    for (int estagio = 1; estagio <= 8; ++estagio)
        for (bool depois : {false, true})
            MatarERetomarAlternativo(Queda{estagio, depois});
}

// Nothing of stage 1 was committed: the restart does it again with a new document id.
TEST_P(QuedaFechamentoTest, KilledInTheMiddleOfStageOneRedoesIt)
{
    MatarERetomar(Queda{0, false});
}

} // namespace
