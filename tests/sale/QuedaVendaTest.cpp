// A sale screen killed (SIGKILL) in a process of its own, after each entry and at arbitrary
// moments, over a real database (embedded and through the server): the next screen rebuilds the
// sale exactly as the last recovery-file write left it, and the rest of the entries finish it as
// an uninterrupted run does, nothing doubled.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <thread>

#include "../commerce/CommerceFixture.h"

namespace {

// One entry of the script and whether it is a point at which the recovery file is rewritten
// (items, discounts and payment actions are; the discount prompt is not).
struct Entrada
{
    const char* texto;
    bool gravaArquivo;
};

const Entrada kRoteiro[] = {
    {"3*12", true},   {"16", true}, {"Ctrl+V", false},
    {"0,50", true},  {"2,5*13", true}, {"F5", true},
    {"20", true},     {"F5", true}, {"", true},
};
constexpr int kPassos = static_cast<int>(std::size(kRoteiro));

std::string Junto(const QStringList& linhas)
{
    return linhas.join(u'\n').toStdString();
}

// What a child printed: the dumps of the sale ("retrato" ... "fim"), the steps done and the
// messages the screen showed.
struct Saida
{
    std::vector<QStringList> retratos;
    int ultimoPasso = 0;
    QStringList mensagens;
};

class QuedaVendaTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        CreateStation();
        ExecCommittedAll({
            QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'LOJA')"),
            QStringLiteral("insert into TABPARAM (ACODEMPRESA, LVENDERSEMESTOQUE) values ('01', 'T')"),
            QStringLiteral("insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS) values "
                           "('22030000', '01', '01')"),
            QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)"),
        });
        Produto(1, "12", "CERVEJA LATA", "10", "F");
        Produto(2, "13", "CHOPP LITRO", "10", "T");
        Produto(8, "16", "PRODUTO 9", "9", "F");
    }

    void Produto(int id, const char* codigo, const char* descricao, const char* preco, const char* fracionado)
    {
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, "
                                     "VENDA_FRAC, CLASS_FISCAL, ASITUACAOTRIB) values (%1, '%2', '01', '%3', %4, "
                                     "'%5', '22030000', '000')")
                          .arg(id)
                          .arg(QLatin1String(codigo), QLatin1String(descricao), QLatin1String(preco),
                               QLatin1String(fracionado)));
    }

    static QStringList Entradas(int de = 0, int ate = kPassos)
    {
        QStringList lista;
        for (int i = de; i < ate; ++i)
            lista << QString::fromUtf8(kRoteiro[i].texto);
        return lista;
    }

    // The last step at or before n that rewrote the recovery file (0: none, a fresh screen).
    static int UltimaGravacao(int n)
    {
        while (n > 0 && !kRoteiro[n - 1].gravaArquivo)
            --n;
        return n;
    }

    void Iniciar(QProcess& filho, const QString& pasta, const QStringList& opcoes)
    {
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QStringLiteral(PDV_TEST_VENDA_FILHO), QStringList{IniPath(), Location(), pasta} + opcoes);
        ASSERT_TRUE(filho.waitForStarted());
    }

    static void Ler(QProcess& filho, Saida& saida, QStringList& corrente, bool& dentro)
    {
        while (filho.canReadLine()) {
            const QString linha = QString::fromUtf8(filho.readLine()).chopped(1);
            if (linha == QLatin1String("retrato")) {
                dentro = true;
                corrente.clear();
            } else if (linha == QLatin1String("fim")) {
                dentro = false;
                saida.retratos.push_back(corrente);
            } else if (dentro) {
                corrente << linha;
            } else if (linha.startsWith(QLatin1String("passo "))) {
                saida.ultimoPasso = linha.mid(6).toInt();
            } else if (linha.startsWith(QLatin1String("mensagem "))) {
                saida.mensagens << linha.mid(9);
            }
        }
    }

    // Runs a child to its end.
    Saida Rodar(const QString& pasta, const QStringList& opcoes)
    {
        QProcess filho;
        Saida saida;
        Iniciar(filho, pasta, opcoes);
        EXPECT_TRUE(filho.waitForFinished(180000));
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(filho.exitCode(), 0);
        QStringList corrente;
        bool dentro = false;
        Ler(filho, saida, corrente, dentro);
        return saida;
    }

    // Starts a child on the script and kills it once it has printed "passo <passo>", at
    // once when it waits there (pausa), else after `atraso` microseconds. Returns the last
    // step the child printed.
    int MatarApos(const QString& pasta, int passo, bool pausa, int atraso = 0)
    {
        QProcess filho;
        Iniciar(filho, pasta, (pausa ? QStringList{QStringLiteral("--pausa")} : QStringList()) + Entradas());
        Saida saida;
        QStringList corrente;
        bool dentro = false;
        while (saida.ultimoPasso < passo && filho.state() == QProcess::Running) {
            const int antes = saida.ultimoPasso;
            filho.waitForReadyRead(1000);
            Ler(filho, saida, corrente, dentro);
            // A waiting child goes on to the next entry.
            if (pausa && saida.ultimoPasso > antes && saida.ultimoPasso < passo)
                filho.write("\n");
        }
        EXPECT_GE(saida.ultimoPasso, passo) << "the child ended before step " << passo;
        if (atraso > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(atraso));
        filho.kill();
        EXPECT_TRUE(filho.waitForFinished(60000));
        Ler(filho, saida, corrente, dentro);
        EXPECT_TRUE(saida.mensagens.isEmpty()) << saida.mensagens.join(u'\n').toStdString();
        return saida.ultimoPasso;
    }

    // Kills a child after step n, checks what the next screen rebuilds and that the rest of
    // the script (from the last write on) finishes the sale as the uninterrupted run did.
    void MatarERetomar(const std::vector<QStringList>& ref, int n)
    {
        SCOPED_TRACE(QStringLiteral("morto apos o passo %1 (%2)").arg(n).arg(QString::fromUtf8(kRoteiro[n - 1].texto)).toStdString());
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        EXPECT_EQ(MatarApos(pasta.path(), n, true), n);
        const int gravado = UltimaGravacao(n);
        EXPECT_EQ(Junto(Retrato(pasta.path())), Junto(ref[gravado]));
        // Rebuilding twice changes nothing.
        EXPECT_EQ(Junto(Retrato(pasta.path())), Junto(ref[gravado]));
        // The operator keys again what the file did not keep, and the rest.
        const Saida resto = Rodar(pasta.path(), QStringList{QStringLiteral("--retratos")} + Entradas(gravado));
        EXPECT_TRUE(resto.mensagens.isEmpty()) << resto.mensagens.join(u'\n').toStdString();
        ASSERT_EQ(resto.retratos.size(), static_cast<size_t>(kPassos - gravado + 1));
        for (size_t k = 0; k < resto.retratos.size(); ++k)
            EXPECT_EQ(Junto(resto.retratos[k]), Junto(ref[gravado + k])) << "passo " << gravado + k;
    }

    // What a new screen rebuilds from the folder's recovery file.
    QStringList Retrato(const QString& pasta)
    {
        const Saida saida = Rodar(pasta, {QStringLiteral("--retrato")});
        EXPECT_TRUE(saida.mensagens.isEmpty()) << saida.mensagens.join(u'\n').toStdString();
        EXPECT_EQ(saida.retratos.size(), 1u);
        return saida.retratos.empty() ? QStringList() : saida.retratos.front();
    }

    // The uninterrupted run's dumps: after creation (index 0) and after each step.
    std::vector<QStringList> Referencia()
    {
        QTemporaryDir pasta;
        EXPECT_TRUE(pasta.isValid());
        const Saida saida = Rodar(pasta.path(), QStringList{QStringLiteral("--retratos")} + Entradas());
        EXPECT_TRUE(saida.mensagens.isEmpty()) << saida.mensagens.join(u'\n').toStdString();
        EXPECT_EQ(saida.retratos.size(), static_cast<size_t>(kPassos + 1));
        return saida.retratos;
    }
};

PDV_DB_BACKENDS(QuedaVendaTest);

TEST_P(QuedaVendaTest, ReferenceRunSellsPaysAndEndsPaid)
{
    const std::vector<QStringList> ref = Referencia();
    ASSERT_EQ(ref.size(), static_cast<size_t>(kPassos + 1));
    const QStringList& fim = ref.back();
    EXPECT_TRUE(fim.contains(QStringLiteral("item 16 1.0000 x 9.0000 desconto 0.5000"))) << Junto(fim);
    EXPECT_TRUE(fim.contains(QStringLiteral("state vsPagamentoRealizado"))) << Junto(fim);
    EXPECT_EQ(fim.filter(QStringLiteral("pgto ")).size(), 2) << Junto(fim);
}

TEST_P(QuedaVendaTest, KilledAfterEachEntryComesBackAsTheLastWriteLeftItAndFinishesTheSame)
{
    const std::vector<QStringList> ref = Referencia();
    ASSERT_EQ(ref.size(), static_cast<size_t>(kPassos + 1));
    for (int n = 1; n <= kPassos; ++n)
        MatarERetomar(ref, n);
}

TEST_P(QuedaVendaTest, KilledAtArbitraryMomentsComesBackAsOneOfTheSteps)
{
    const std::vector<QStringList> ref = Referencia();
    ASSERT_EQ(ref.size(), static_cast<size_t>(kPassos + 1));
    for (const unsigned semente : {7u, 1234u, 98765u, 31337u, 4242u, 271828u}) {
        std::mt19937 gerador(semente);
        const int passo = std::uniform_int_distribution<int>(0, kPassos - 1)(gerador);
        const int atraso = std::uniform_int_distribution<int>(0, 30000)(gerador);
        SCOPED_TRACE(QStringLiteral("semente %1: passo %2 + %3 us").arg(semente).arg(passo).arg(atraso).toStdString());
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const int ultimo = MatarApos(pasta.path(), passo, false, atraso);
        // The kill fell after the last step printed, maybe inside the next one.
        const QStringList lido = Retrato(pasta.path());
        std::vector<std::string> aceitos;
        for (const int candidato : {ultimo, std::min(ultimo + 1, kPassos)})
            aceitos.push_back(Junto(ref[UltimaGravacao(candidato)]));
        const bool bate = aceitos[0] == Junto(lido) || aceitos[1] == Junto(lido);
        const std::string retrato = Junto(lido);
        EXPECT_TRUE(bate) << "passo " << ultimo << ":\n" << retrato << "\n-- esperado um de --\n" << aceitos.front() << "\n--\n"
            << aceitos.back();
    }
}

} // namespace
