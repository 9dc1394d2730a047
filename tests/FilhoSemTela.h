#pragma once
// The headless sale's child (PDV_TEST_SESSAO_FILHO): a process of its own that rings a sale up
// and kills itself where it is told to, or resumes one; and what the resumed sale leaves in the
// database. Qt Core only, so the headless suites and the program's may both use it.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The child's end and its output lines.
struct FilhoSemTela
{
    QProcess::ExitStatus fim = QProcess::NormalExit;
    int codigo = -1;
    QStringList linhas;

    // The child run with `argumentos` to its end (three minutes at most).
    static FilhoSemTela Rodar(const QStringList& argumentos)
    {
        QProcess processo;
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(QStringLiteral(PDV_TEST_SESSAO_FILHO), argumentos);
        FilhoSemTela s;
        EXPECT_TRUE(processo.waitForStarted());
        EXPECT_TRUE(processo.waitForFinished(180000));
        s.fim = processo.exitStatus();
        s.codigo = processo.exitCode();
        for (const QByteArray& linha : processo.readAllStandardOutput().split('\n'))
            if (!linha.isEmpty())
                s.linhas << QString::fromUtf8(linha);
        return s;
    }
};

// The stored sales, "ID|total" in their order; `linhas` reads a select's committed rows.
template <typename Linhas>
QStringList NotasComTotal(Linhas&& linhas)
{
    return linhas(QStringLiteral("select ID, cast(cast(NTOTAL as numeric(15,2)) as varchar(20)) from NOTAS order by ID"));
}

// What the day's sales left: the payments of the stored sale `nota`, then every till movement
// of a sale and every stock row.
template <typename Linhas>
QStringList RastroDaVenda(const QString& nota, Linhas&& linhas)
{
    QStringList r = linhas(QStringLiteral("select 'pgto', PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)) "
                                          "from NOTAS_PGTOS where NOTA_ID = %1 order by ID")
                               .arg(nota));
    r << linhas(QStringLiteral("select 'caixa', COD_OP, PAGAMENTO, OPERACAO, cast(cast(NVALORRECEBIDO as "
                               "numeric(15,2)) as varchar(20)) from MOVCAIXA where NOTA_ID is not null order by ID"));
    r << linhas(QStringLiteral("select 'estoque', ACODPRODUTO, cast(cast(NQTDEMOV as numeric(15,3)) as varchar(20)), "
                               "ANUMNOTA from MOVESTOQ where ATIPOMOV <> 'I' order by ICONTADOR"));
    return r;
}
