#pragma once
// A report saved as PDF and read back as its text, laid out as printed (pdftotext -layout),
// and one of its pages as a picture for a look (pdftoppm) in the build's "renders" folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#include "ui/ReportPages.h"

namespace testutil {

// The text of every page, pages separated by form feeds; empty when it could not be read.
inline QString TextoDoPdf(const QString& caminhoPdf)
{
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                 QStringLiteral("UTF-8"), caminhoPdf, QStringLiteral("-")});
    if (!processo.waitForFinished(30000) || processo.exitCode() != 0)
        return {};
    return QString::fromUtf8(processo.readAllStandardOutput());
}

inline QString TextoDoRelatorio(const ui::TReportPages& paginas)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("relatorio.pdf"));
    paginas.SaveToPdf(caminho);
    return TextoDoPdf(caminho);
}

// The page (from 1) as "<pasta>/<nome>.png", at 100 dots per inch.
inline void RetratarPagina(const ui::TReportPages& paginas, int pagina, const QString& pasta, const QString& nome)
{
    QTemporaryDir temporaria;
    const QString pdf = temporaria.filePath(QStringLiteral("relatorio.pdf"));
    paginas.SaveToPdf(pdf);
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString base = temporaria.filePath(nome);
    QProcess processo;
    processo.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                    QString::number(pagina), QStringLiteral("-l"), QString::number(pagina),
                    QStringLiteral("-singlefile"), pdf, base});
    ASSERT_TRUE(processo.waitForFinished(30000));
    ASSERT_EQ(processo.exitCode(), 0) << processo.readAllStandardError().toStdString();
    // Copied beside its place and moved in in one step: a run on the other database writing
    // the same picture at the same time never leaves half a file.
    const QString destino = QDir(pasta).filePath(nome + QStringLiteral(".png"));
    const QString aparte = destino + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QFile::remove(aparte);
    ASSERT_TRUE(QFile::copy(base + QStringLiteral(".png"), aparte)) << aparte.toStdString();
    ASSERT_EQ(std::rename(QFile::encodeName(aparte).constData(), QFile::encodeName(destino).constData()), 0)
        << destino.toStdString();
}

} // namespace testutil
