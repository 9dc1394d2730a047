#pragma once
// Company "01" on a new database with the global connection, for the stock, order and ledger
// helpers of the closing: fiscal documents, their items and payments, orders and the chart of
// accounts written as rows, the helpers run on the default transaction as the closing runs
// them.
#include <QString>

#include "../commerce/MovimentosEstoqueFixture.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "records/ContasContabeis.h"
#include "records/Servicos.h"

class ServicosEstoqueFixture : public MovimentosEstoqueFixture
{
protected:
    void SetUp() override
    {
        MovimentosEstoqueFixture::SetUp();
        // The chart of accounts the ledger reaches through commerce.
        records::RegistrarServicos();
    }

    void TearDown() override
    {
        records::RemoverServicos();
        records::TContasContabeis::LimparCache();
        data::FreeConfig();
        data::FreeEmpresas();
        MovimentosEstoqueFixture::TearDown();
    }

    // The company with its TABPARAM columns ("COL, ..." and SQL literals).
    void Empresa(const QString& colunas = QString(), const QString& valores = QString())
    {
        Exec(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, AUF) values ('01', 'LOJA', 'CE')"));
        Exec(QStringLiteral("insert into TABPARAM (ACODEMPRESA, LVENDERSEMESTOQUE%1) values ('01', 'T'%2)")
                 .arg(colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas,
                      valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
        Confirmar();
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
    }

    // A fiscal document "000000123"-like number, of the sector, customer and order given.
    static void Nota(int id, const QString& documento, int setor = 1, const QString& cliente = QStringLiteral("null"),
                     const QString& pedido = QStringLiteral("null"))
    {
        Exec(QStringLiteral("insert into notas (id, documento, setor_id, acodcliente, pedido_id, acodempresa, modelo, "
                            "dvenda) values (%1, '%2', %3, %4, %5, '01', '65', '2025-03-20 10:00:00')")
                 .arg(id)
                 .arg(documento)
                 .arg(setor)
                 .arg(cliente, pedido));
    }

    static void ItemNota(int nota, int item, const QString& produto, double qtde, const char* unidade = "UN",
                         const char* status = "E")
    {
        Exec(QStringLiteral("insert into notas_items (id, nota_id, item_id, acodempresa, acodproduto, aunidade, nqtde, "
                            "astatus) values (%1, %2, %3, '01', '%4', '%5', %6, '%7')")
                 .arg(nota * 100 + item)
                 .arg(nota)
                 .arg(item)
                 .arg(produto, QLatin1String(unidade))
                 .arg(qtde)
                 .arg(QLatin1String(status)));
    }

    static void PagamentoNota(int nota, const char* forma, double valor)
    {
        Exec(QStringLiteral("insert into notas_pgtos (nota_id, pgto_id, valor) values (%1, '%2', %3)")
                 .arg(nota)
                 .arg(QLatin1String(forma))
                 .arg(valor));
    }

    // The accounts the sale posts to, by CICC (the code is the CICC).
    static void PlanoDeContas()
    {
        int id = 1;
        for (const char* cicc : {"1.1.01.01", "1.1.01.07", "4.1.02", "4.1.03"})
            Exec(QStringLiteral("insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, TIPO, CODIGO_CICC) values "
                                "(%1, '%2', 'CONTA %2', 'D', '%2')")
                     .arg(id++)
                     .arg(QLatin1String(cicc)));
        Confirmar();
    }

    // The postings as "debit CICC>credit CICC=value|status", in their order.
    static QStringList Lancamentos(const QString& condicaoTransacao = QStringLiteral("1 = 1"))
    {
        Iniciar();
        platform::TIBSQL q(Db(), Tr());
        q.SetSQL(QStringLiteral("select d.codigo_cicc, c.codigo_cicc, l.valor, coalesce(l.status, '-') "
                                "from contas_contabeis_lanc l join contas_contabeis_trans t on t.row_id = l.transacao_id "
                                "join contas_contabeis d on d.row_id = l.conta_deb_id "
                                "join contas_contabeis c on c.row_id = l.conta_cred_id where ") +
                 condicaoTransacao + QStringLiteral(" order by l.row_id"));
        q.ExecQuery();
        QStringList linhas;
        for (; !q.Eof(); q.Next())
            linhas << QStringLiteral("%1>%2=%3|%4")
                          .arg(q.Field(0).toString().trimmed(), q.Field(1).toString().trimmed())
                          .arg(q.Field(2).toDouble(), 0, 'f', 2)
                          .arg(q.Field(3).toString().trimmed());
        return linhas;
    }
};
