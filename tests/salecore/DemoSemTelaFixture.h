#pragma once
// A test of the demo station with no screen: a copy of the demo database and the station's
// settings in the test's program folder, the test's own connections reading them, the domain
// services registered as the program registers them. The station's globals are the test's to
// make (semtela::Estacao), in this process or in a child.
#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "../shell/DemoDatabase.h"
#include "EstacaoSemTela.h"

class DemoSemTelaFixture : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        NovoBanco(QStringLiteral("pdv"));
        salecore::RegistrarServicosDominio();
    }

    // The station on a fresh copy of the demo database named `nome` in the test's folder.
    void NovoBanco(const QString& nome)
    {
        m_path = m_dir.filePath(nome + QStringLiteral(".fdb"));
        const QString impressora = m_dir.filePath(QStringLiteral("impressora"));
        ASSERT_TRUE(QDir().mkpath(impressora));
        WriteIni(semtela::Ajustes(ServerPrefix().chopped(1), m_path, impressora));
        ASSERT_TRUE(shelltest::CopyDemo(m_path));
        // The test's own connections read the same settings.
        data::FreeLocalConfig();
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
    }

    static std::string J(const QStringList& linhas) { return linhas.join(QStringLiteral(" / ")).toStdString(); }

    // The product's stock in its sector, in the database now.
    QString Estoque(const QString& codigoBarras) const
    {
        return CommittedRows(QStringLiteral("select cast(cast(e.NESTOQATUAL as numeric(15,3)) as varchar(20)) from "
                                            "PRODUTOS_ESTOQUE e join PRODUTOS p on p.ACODPRODUTO = e.ACODPRODUTO and "
                                            "p.ACODEMPRESA = e.ACODEMPRESA where p.ACODBARRAS = '%1'")
                                 .arg(codigoBarras))
            .value(0);
    }
};
