#pragma once
// A database test of the finance subsystem: the global connection over a new database
// with company "01" and its parameters (the commerce fixture), and the chart-of-accounts
// cache emptied before and after, since every test has a database of its own.
#include <QString>

#include "../commerce/CommerceFixture.h"
#include "records/ContasContabeis.h"

class RecordsFixture : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        records::TContasContabeis::LimparCache();
        StartGlobal();
        AbrirEmpresa();
    }

    void TearDown() override
    {
        records::TContasContabeis::LimparCache();
        CommerceFixture::TearDown();
    }

    // A committed CONTAS row: id, name, type, then further "COLUMN" = SQL literal pairs.
    void Conta(int id, const QString& nome, const QString& tipo,
               const std::vector<std::pair<QString, QString>>& colunas = {})
    {
        QString nomes = QStringLiteral("ID, NOME, TIPO, ACODEMPRESA");
        QString literal = nome;
        literal.replace(u'\'', QStringLiteral("''"));
        QString valores = QStringLiteral("%1, '%2', '%3', '01'").arg(id).arg(literal, tipo);
        for (const auto& [coluna, valor] : colunas) {
            nomes += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + valor;
        }
        ExecCommitted(QStringLiteral("insert into CONTAS (%1) values (%2)").arg(nomes, valores));
    }
};
