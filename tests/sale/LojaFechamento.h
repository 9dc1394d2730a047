#pragma once
// The rows a store needs to close sales, after company "01" exists: station 1, operator 5,
// the cash and change forms, the 18 % tax-rate position "01", the sale document type and the
// NCM "22030000" with its PIS/COFINS. Shared by the closing's tests, its crash tests and its
// benchmark.
#include <QStringList>

inline QStringList LinhasLojaFechamento()
{
    return {
        QStringLiteral("update CADEMP set AUF = 'CE' where ACODEMP = '01'"),
        QStringLiteral("insert into ESTACOES (ID, ACODEMPRESA, NOME_DESC) values (1, '01', 'CAIXA 1')"),
        QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (5, 'OPERADOR', "
                       "'01', 'U')"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('80', 'TROCO', 7)"),
        QStringLiteral("insert into ALIQUOTAS (ALIQUOTA, PERCENTUAL) values ('01', 18)"),
        QStringLiteral("insert into TIPOS_NOTA (ID, ATIPO) values (1, '01')"),
        QStringLiteral("insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS, PERC_PIS, PERC_COFINS) "
                       "values ('22030000', '01', '01', 1.65, 7.6)"),
    };
}
