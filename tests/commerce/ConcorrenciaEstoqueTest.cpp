// Stations selling the last units of one product at once, each on its own connection and
// transaction with the program's default transaction lines (read-committed, waiting, with
// the lock time-out): the guard inside the update lets as many succeed as the stock
// allows, and a station that waited for another's row gets the stock text, never the
// engine's update conflict.
#include <QMutex>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "MovimentosEstoqueFixture.h"
#include "core/Exceptions.h"
#include "platform/DbTypes.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

const QString kP1 = QStringLiteral("P1");
const core::Variant kNulo = core::Variant::null();

QString SemEstoqueNoSetor1()
{
    return QStringLiteral("Não foi possível atualizar o estoque do produto P1. Produto não encontrado no setor 1 ou "
                          "quantidade insuficiente");
}

class ConcorrenciaEstoqueTest : public MovimentosEstoqueFixture
{
protected:
    // A station: its connection, a session with the program's default transaction lines,
    // and the standard strategy on them (released first: it holds the session's pointers).
    struct Estacao
    {
        std::unique_ptr<data::TConnection> conexao;
        data::IConnectionSessionPtr sessao;
        commerce::IEstoquePtr estoque;
    };

    // The program's default lines; with "rec_version" a station reads the committed row
    // without waiting and meets the other's lock only when it updates.
    Estacao NovaEstacao(const QString& linhas = QStringLiteral("read_committed,no_rec_version,wait")) const
    {
        Estacao e;
        e.conexao = OpenOther();
        e.sessao = e.conexao->NewSession(data::DefaultTransactionLines(linhas, 10).join(u'\n'));
        e.sessao->StartTransaction();
        e.estoque = Criar(TEstrategia::Padrao, e.sessao->GetDatabase(), e.sessao->GetTransaction());
        return e;
    }

    static void Vender(Estacao& e, bool verificar)
    {
        e.estoque->Movimentar(kP1, QStringLiteral("01"), core::DateTime::now(), -1, 1, verificar, kNulo,
                              QStringLiteral("CF"), kNulo, kNulo, QStringLiteral("VENDA"), 1, false, 0);
    }

    // True once another attachment runs a statement that is not one of these checks: a sale
    // waiting for the stock row's lock. Bounded.
    bool OutraEstacaoEsperando() const
    {
        for (int i = 0; i < 500; ++i) {
            if (CommittedCount(QStringLiteral("mon$statements s where s.mon$state = 1 and "
                                              "s.mon$attachment_id <> current_connection and "
                                              "s.mon$sql_text containing 'produtos_estoque'")) > 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // The committed stock of P1 back to `quantidade`, its movements gone.
    void Repor(double quantidade) const
    {
        ExecCommitted(QStringLiteral("update produtos_estoque set nestoqatual = %1").arg(quantidade));
        ExecCommitted(QStringLiteral("update produtos set nestoqatual = %1").arg(quantidade));
        ExecCommitted(QStringLiteral("delete from movestoq where atipomov <> 'I'"));
        ExecCommitted(QStringLiteral("update movestoq set nqtdemov = %1").arg(quantidade));
    }
};

PDV_DB_BACKENDS(ConcorrenciaEstoqueTest);

// Station A takes the last unit and holds it; station B (a thread) asks for it too and
// waits. A commits: B finds no stock and gets the stock text (with "rec_version" B's update
// ends its wait with the engine's update conflict and runs again). A rolls back: B takes
// the unit.
TEST_P(ConcorrenciaEstoqueTest, AStationWaitingForTheLastUnitSeesTheOthersCommit)
{
    Produto(kP1, {{1, 1}});
    for (const QString& linhas : {QStringLiteral("read_committed,no_rec_version,wait"),
                                  QStringLiteral("read_committed,rec_version,wait")}) {
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(S(linhas) + (commit ? " commit" : " rollback"));
            Repor(1);
            Estacao a = NovaEstacao(linhas);
            Vender(a, true);

            QString erroB;
            bool vendeuB = false;
            std::thread b([&] {
                try {
                    Estacao e = NovaEstacao(linhas);
                    try {
                        Vender(e, true);
                        e.sessao->Commit();
                        vendeuB = true;
                    } catch (...) {
                        e.sessao->Rollback();
                        throw;
                    }
                } catch (const platform::EDatabaseError& ex) {
                    erroB = QStringLiteral("<database error> ") + ex.message();
                } catch (const std::exception& ex) {
                    erroB = QString::fromUtf8(ex.what());
                }
            });
            const bool esperou = OutraEstacaoEsperando();
            if (commit)
                a.sessao->Commit();
            else
                a.sessao->Rollback();
            b.join();

            EXPECT_TRUE(esperou);
            EXPECT_EQ(vendeuB, !commit);
            EXPECT_EQ(S(erroB), commit ? S(SemEstoqueNoSetor1()) : "");
            EXPECT_EQ(CommittedCount(QStringLiteral("produtos_estoque where nestoqatual = 0")), 1);
            EXPECT_EQ(CommittedCount(QStringLiteral("produtos where nestoqatual = 0")), 1);
            EXPECT_EQ(CommittedCount(QStringLiteral("movestoq where atipomov = 'S'")), 1);
        }
    }
}

// Five stations sell one unit each of the three left, at once. Checked: three sell, two
// get the stock text; unchecked: all five sell and the sector goes to -2. Sector, totals
// and journal agree.
TEST_P(ConcorrenciaEstoqueTest, StationsSellingTheLastUnitsAtOnce)
{
    constexpr int kEstacoes = 5;
    constexpr double kEstoque = 3;
    Produto(kP1, {{1, kEstoque}});
    struct Caso
    {
        bool verificar;
        int vendas;
        double depois;
    };
    for (const Caso& c : {Caso{true, 3, 0}, Caso{false, 5, -2}}) {
        SCOPED_TRACE(c.verificar);
        Repor(kEstoque);
        std::atomic<int> prontas{0};
        std::atomic<int> vendas{0};
        std::vector<QString> erros;
        QMutex lock;
        std::vector<std::thread> estacoes;
        for (int n = 0; n < kEstacoes; ++n) {
            estacoes.emplace_back([&] {
                try {
                    Estacao e = NovaEstacao();
                    ++prontas;
                    while (prontas < kEstacoes)
                        std::this_thread::yield();
                    try {
                        Vender(e, c.verificar);
                        // Held a moment, so that the others wait for this station's row.
                        QThread::msleep(50);
                        e.sessao->Commit();
                        ++vendas;
                    } catch (...) {
                        e.sessao->Rollback();
                        throw;
                    }
                } catch (const platform::EDatabaseError& ex) {
                    QMutexLocker locker(&lock);
                    erros.push_back(QStringLiteral("<database error> ") + ex.message());
                } catch (const std::exception& ex) {
                    QMutexLocker locker(&lock);
                    erros.push_back(QString::fromUtf8(ex.what()));
                }
            });
        }
        for (std::thread& t : estacoes)
            t.join();

        EXPECT_EQ(vendas.load(), c.vendas);
        ASSERT_EQ(static_cast<int>(erros.size()), kEstacoes - c.vendas);
        for (const QString& erro : erros)
            EXPECT_EQ(S(erro), S(SemEstoqueNoSetor1()));
        EXPECT_QTD(Setor(kP1, 1), c.depois);
        EXPECT_QTD(Total(kP1), c.depois);
        EXPECT_QTD(SaldoDoDiario(kP1, 1), c.depois);
        EXPECT_EQ(Contar(QStringLiteral("movestoq where atipomov = 'S' and nqtdemov = -1")), c.vendas);
    }
}

} // namespace
