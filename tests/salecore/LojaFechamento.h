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

// What the crash children sell: the "12" product at 42,30 with 10 in stock in the till's
// sector, and the table their recording services write each later stage's call into.
inline QStringList LinhasProdutoDoFilho()
{
    return {
        QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, CLASS_FISCAL, "
                       "ASITUACAOTRIB, ALEGENDAALIQUOTA, APOSICAOALIQUOTA, AUNIDADE) values (1, '12', '01', "
                       "'CERVEJA LATA', 42.30, '22030000', '000', 'T', '01', 'UN')"),
        QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, NESTOQINICIAL, "
                       "DENCERRAMENTO) values ('12', '01', 1, 10, 10, '2024-03-01')"),
        QStringLiteral("create table FECHAMENTO_CHAMADAS (CHAMADA varchar(30), NOTA_ID integer)"),
    };
}

// The company of a São Paulo store that issues NFC-e, after the rows above: its legal data,
// the state's IBGE code, the sale's operation and the cash form's NFC-e code.
inline QStringList LinhasEmpresaNFCe()
{
    return {
        QStringLiteral("update CADEMP set ARAZAOSOCIAL = 'LOJA EXEMPLO LTDA', ACGC = '11222333000181', "
                       "ACGF = '110042490114', CRT = '3', AENDERECO = 'Rua das Flores', NNUMERO = 100, "
                       "ABAIRRO = 'Centro', ACIDADE = 'Sao Paulo', AUF = 'SP', ACEP = '01001000', "
                       "COD_MUNICIPIO = '3550308', AFONE = '1133334444' where ACODEMP = '01'"),
        QStringLiteral("update FORMAS_PGTO set ACODNFCE = '01', A_VISTA = 'T' where CODIGO = '00'"),
        QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('SP', '35', 'SAO PAULO')"),
        QStringLiteral("insert into OPERACOES (ACODNATOPE, ADESCNATOPE) values ('5102', 'Venda de mercadoria')"),
    };
}
