#pragma once
// A database test of the till session module: the records fixture (company "01", global
// connection) plus station 3 in the settings and in ESTACOES, the payment forms the running
// amounts need, the cash account 1 with a balance of 1000,00 and operator 5 logged in.
#include <QDir>
#include <QString>
#include <QStringList>
#include <string>

#include "../records/RecordsFixture.h"
#include "core/Logger.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "salecore/Caixa.h"
#include "tests/CapturaLog.h"

// Rows read back, compared as one text so a failure shows them whole.
[[maybe_unused]] static std::string J(const QStringList& linhas)
{
    return linhas.join(QStringLiteral(" / ")).toStdString();
}

class CaixaSessaoFixture : public RecordsFixture
{
protected:
    static constexpr int kEstacao = 3;
    static constexpr int kConta = 1;

    void SetUp() override
    {
        AddSettings("[Estacao]\r\nID=3\r\n");
        RecordsFixture::SetUp();
        m_log = InstalarCapturaLog();
        // FLAGS bit 2 hides a form; "81" and "97" count in the till all the same.
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('02', 'CARTAO DE CREDITO', 21)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('80', 'TROCO', 7)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('81', 'TROCO ENTREGA', 7)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('97', 'CREDITO DO CLIENTE', 1)",
            "insert into ESTACOES (ID, ACODEMPRESA, NOME_DESC) values (3, '01', 'CAIXA 3')",
            "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (5, 'OPERADOR', '01', 'U')",
        });
        Conta(kConta, "CAIXA GERAL", "D", {{"SALDO", "1000"}});
        Login();
    }

    void TearDown() override
    {
        core::RemoverServico(salecore::kAposEstagioCaixa);
        salecore::FreeCaixa();
        data::FreeUsuarios();
        core::ShutdownLogger();
        RecordsFixture::TearDown();
    }

    // A child process is about to use the database: this process lets it go (the embedded
    // engine keeps a file to one process), then takes it again as start-up does.
    void Desligar()
    {
        salecore::FreeCaixa();
        data::FreeUsuarios();
        data::FreeConfig();
        data::FreeEmpresas();
        data::FreeConsultaFactory();
        data::FreeConnection();
    }
    void Religar()
    {
        data::CreateConnection();
        ASSERT_TRUE(data::OpenConnection());
        data::CreateConsultaFactory();
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        Login();
        salecore::CreateCaixa();
    }

    static void Login()
    {
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(usuarios->Localizar(core::Variant(5)));
    }

    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // A value read in the default transaction (this station's uncommitted work included),
    // as text: "<null>" for Null, "<sem registro>" for no row.
    static QString Ler(const QString& select)
    {
        const core::Variant v = data::ValorEscalar(data::Connection().GetDatabase(),
                                                   data::Connection().GetDefaultTransaction(), select);
        if (v.isNull())
            return QStringLiteral("<null>");
        return v.toString();
    }

    // The running amount of the form in the loaded session, in the default transaction.
    static double ValorEmCaixa(const QString& forma)
    {
        const core::Variant sessao = salecore::Caixa().GetSessaoId();
        return data::ValorEscalar(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(),
                                  QStringLiteral("select valor_em_cx from caixa_fp where sessao_id = :s and "
                                                 "pagamento = :p"),
                                  {{QStringLiteral("s"), sessao}, {QStringLiteral("p"), core::Variant(forma)}})
            .toDouble();
    }

    // Before SetUp: the till's report printer writes into the folder m_saida.
    void ImpressoraCaixaEmPasta()
    {
        m_saida = m_dir.filePath(QStringLiteral("saida"));
        ASSERT_TRUE(QDir().mkpath(m_saida));
        AddSettings("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nDiretorioImpressaoArquivo=" + m_saida.toUtf8()
                    + "/\r\n");
    }

    std::shared_ptr<CapturaLog> m_log;
    QString m_saida;
};
