// A sale rung through the session with no screen and its process killed (SIGKILL): once with
// its items and part of its payment, once in the middle of its closing, right after the commit
// of each stage in turn. A new session in a new process resumes it by Retomar alone and
// finishes it: exactly one stored sale, its payments, till movements and stock rows each once,
// worked out by hand; the next customer's sale is a sale of its own; resuming again adds
// nothing.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "../FilhoSemTela.h"
#include "DemoSemTelaFixture.h"

namespace {

using Saida = FilhoSemTela;

class QuedaSemTelaTest : public DemoSemTelaFixture
{
protected:
    void SetUp() override
    {
        DemoSemTelaFixture::SetUp();
        AbrirCaixa();
    }

    // The till opened with 100,00 from the cash account, then everything let go: the
    // embedded engine keeps the file to one process at a time.
    static void AbrirCaixa()
    {
        semtela::Estacao estacao;
        salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 100);
        ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
    }

    static Saida Filho(const QStringList& argumentos) { return FilhoSemTela::Rodar(argumentos); }

    // The value of the child's line "<nome> <value>".
    static QString Campo(const Saida& s, const char* nome)
    {
        const QStringList achadas = s.linhas.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(nome))));
        return achadas.isEmpty() ? QStringLiteral("<sem %1>").arg(QLatin1String(nome)) : achadas.last().section(u' ', 1);
    }

    // The child killed itself where it was told to.
    static void Morto(const Saida& s)
    {
        EXPECT_EQ(s.fim, QProcess::CrashExit) << J(s.linhas);
    }

    QString Notas() const
    {
        return QString::fromStdString(J(NotasComTotal([this](const QString& s) { return CommittedRows(s); })));
    }

    QStringList Rastro(const QString& nota) const
    {
        return RastroDaVenda(nota, [this](const QString& s) { return CommittedRows(s); });
    }
};

PDV_DB_BACKENDS(QuedaSemTelaTest);

// Killed with the rice and the beans (58,29) and 30,00 in cash: the resumed session holds the
// two items and the 30,00, pays the 28,29 left and closes; the stored sale keeps one row per
// form, 30,00 + 28,29 = 58,29 in cash.
TEST_P(QuedaSemTelaTest, ASaleKilledWithItemsAndPartOfItsPaymentIsResumedHeadlessIntoOneStoredSale)
{
    Morto(Filho({QStringLiteral("vender-parcial")}));
    ASSERT_EQ(CommittedCount(QStringLiteral("NOTAS")), 0);

    const Saida retomada = Filho({QStringLiteral("retomar-e-vender")});
    ASSERT_EQ(retomada.codigo, 0) << J(retomada.linhas);
    ASSERT_EQ(J(retomada.linhas.filter(QStringLiteral("retomada "))), J({QStringLiteral("retomada 2 30.00")}));
    const QString nota = Campo(retomada, "nota");
    const QString proxima = Campo(retomada, "proxima");
    EXPECT_EQ(J(retomada.linhas.filter(QStringLiteral("mensagem "))), J({}));
    EXPECT_EQ(Notas().toStdString(), J({nota + QStringLiteral("|58.29"), proxima + QStringLiteral("|9.99")}));
    EXPECT_EQ(J(Rastro(nota)), J({QStringLiteral("pgto|00|58.29"), QStringLiteral("caixa|10|00|E|58.29"),
                                  QStringLiteral("caixa|10|00|E|9.99"), QStringLiteral("estoque|000001|-2.000|") + nota,
                                  QStringLiteral("estoque|000002|-1.000|") + nota,
                                  QStringLiteral("estoque|000004|-1.000|") + proxima}));
    EXPECT_EQ(J({Estoque(semtela::kArroz), Estoque(semtela::kFeijao), Estoque(semtela::kRefri)}),
              J({"38.000", "59.000", "47.000"}));

    // Nothing is left to resume.
    const Saida outra = Filho({QStringLiteral("retomar")});
    EXPECT_EQ(outra.codigo, 0) << J(outra.linhas);
    EXPECT_EQ(J(outra.linhas.filter(QStringLiteral("retomada "))), J({}));
    EXPECT_EQ(Notas().toStdString(), J({nota + QStringLiteral("|58.29"), proxima + QStringLiteral("|9.99")}));
    EXPECT_EQ(CommittedCount(QStringLiteral("MOVCAIXA where NOTA_ID is not null")), 2);
}

// Killed right after each stage of the closing commits, 100,00 handed for the 58,29: the
// resumed session ends the closing it finds under way, one sale with 41,71 of change.
TEST_P(QuedaSemTelaTest, ASaleKilledInTheMiddleOfItsClosingIsResumedHeadlessIntoOneStoredSale)
{
    for (int estagio = 1; estagio <= 9; ++estagio) {
        SCOPED_TRACE("depois do commit do estágio " + std::to_string(estagio));
        if (estagio > 1) {
            // A fresh database for each point, its till opened.
            NovoBanco(QStringLiteral("pdv%1").arg(estagio));
            AbrirCaixa();
        }
        Morto(Filho({QStringLiteral("vender-fechar"), QString::number(estagio)}));
        const Saida retomada = Filho({QStringLiteral("retomar-e-vender")});
        ASSERT_EQ(retomada.codigo, 0) << J(retomada.linhas);
        EXPECT_EQ(J(retomada.linhas.filter(QStringLiteral("retomada "))), J({})) << "the closing resumes, no new payment";
        const QString nota = Campo(retomada, "nota");
        const QString proxima = Campo(retomada, "proxima");
        EXPECT_EQ(J(retomada.linhas.filter(QStringLiteral("mensagem "))), J({}));
        EXPECT_EQ(Notas().toStdString(), J({nota + QStringLiteral("|58.29"), proxima + QStringLiteral("|9.99")}));
        EXPECT_EQ(J(Rastro(nota)), J({QStringLiteral("pgto|80|41.71"), QStringLiteral("pgto|00|58.29"),
                                      QStringLiteral("caixa|10|00|E|58.29"), QStringLiteral("caixa|10|00|E|9.99"),
                                      QStringLiteral("estoque|000001|-2.000|") + nota,
                                      QStringLiteral("estoque|000002|-1.000|") + nota,
                                      QStringLiteral("estoque|000004|-1.000|") + proxima}));

        const Saida outra = Filho({QStringLiteral("retomar")});
        EXPECT_EQ(outra.codigo, 0) << J(outra.linhas);
        EXPECT_EQ(Notas().toStdString(), J({nota + QStringLiteral("|58.29"), proxima + QStringLiteral("|9.99")}));
    }
}

} // namespace
