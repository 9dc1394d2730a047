#pragma once
// A station folder of its own for each test: PDV_HOME points at a temporary folder and
// the shared location variables are put back afterwards.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/AppPaths.h"
#include "core/VarConst.h"
#include "data/LocalConfig.h"

class StationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_hadHome = qEnvironmentVariableIsSet("PDV_HOME");
        m_oldHome = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", m_dir.path().toUtf8());
        m_oldArquivo = core::ArquivoConfigLocal();
        m_oldCaminho = core::CaminhoBanco();
        m_oldPrefixo = core::PrefixoServidor();
    }

    void TearDown() override
    {
        data::FreeLocalConfig();
        if (m_hadHome)
            qputenv("PDV_HOME", m_oldHome);
        else
            qunsetenv("PDV_HOME");
        core::SetArquivoConfigLocal(m_oldArquivo);
        core::SetCaminhoBanco(m_oldCaminho);
        core::SetPrefixoServidor(m_oldPrefixo);
    }

    QString IniPath() const { return m_dir.filePath(QStringLiteral("vx_config.ini")); }

    void WriteIni(const QByteArray& bytes)
    {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray ReadIni() const
    {
        QFile f(IniPath());
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

    // Settings over the given file content (no file at all for a null array), without the
    // start-up loader, so the file holds exactly what the test wrote.
    std::unique_ptr<data::TLocalConfig> Open(const QByteArray& content = QByteArray())
    {
        if (!content.isNull())
            WriteIni(content);
        core::SetArquivoConfigLocal(IniPath());
        return std::make_unique<data::TLocalConfig>();
    }

    QTemporaryDir m_dir;

private:
    bool m_hadHome = false;
    QByteArray m_oldHome;
    QString m_oldArquivo;
    QString m_oldCaminho;
    QString m_oldPrefixo;
};
