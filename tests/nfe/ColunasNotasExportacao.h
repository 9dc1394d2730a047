#pragma once
// Columns of the documents and their lines that the receipt data JSON reads and the
// program's schema does not carry yet: statements that add each one where it is missing,
// for the test and benchmark databases.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace testutil {

inline QStringList ColunasNotasExportacao()
{
    const std::vector<std::pair<QString, QString>> colunas{
        {"NOTAS", "DATA_ATUAL TIMESTAMP"},
        {"NOTAS", "ANO_VENDA INTEGER"},
        {"NOTAS", "MES_VENDA INTEGER"},
        {"NOTAS", "CHAVE_ACESSO_NFEREF VARCHAR(44)"},
        {"NOTAS", "GUID VARCHAR(38)"},
        {"NOTAS", "CF_TOTALIZADO CHAR(1)"},
        {"NOTAS", "VR_PIS DOUBLE PRECISION"},
        {"NOTAS", "VR_COFINS DOUBLE PRECISION"},
        {"NOTAS", "UF_EMBARQUE CHAR(2)"},
        {"NOTAS", "LOCAL_EMBARQUE VARCHAR(60)"},
        {"NOTAS", "VR_CUSTO_ADIC DOUBLE PRECISION"},
        {"NOTAS", "VR_CUSTO_ADIC_FRETE DOUBLE PRECISION"},
        {"NOTAS", "LOCAL_DESPACHO VARCHAR(60)"},
        {"NOTAS", "VR_ICMS_UF_ORIG DOUBLE PRECISION"},
        {"NOTAS", "VR_ICMS_UF_DEST DOUBLE PRECISION"},
        {"NOTAS", "PERC_ICMS_ORIG DOUBLE PRECISION"},
        {"NOTAS", "PERC_ICMS_DEST DOUBLE PRECISION"},
        {"NOTAS", "PERC_FCP DOUBLE PRECISION"},
        {"NOTAS", "PLACA VARCHAR(8)"},
        {"NOTAS", "UF_PLACA CHAR(2)"},
        {"NOTAS_ITEMS", "ACODPRODUTO_ANTERIOR VARCHAR(14)"},
        {"NOTAS_ITEMS", "LOTE VARCHAR(20)"}};
    QStringList sqls;
    for (const auto& [tabela, coluna] : colunas)
        sqls << QStringLiteral("execute block as begin if (not exists (select 1 from rdb$relation_fields "
                               "where rdb$relation_name = '%1' and rdb$field_name = '%2')) then execute "
                               "statement 'alter table %1 add %3'; end")
                    .arg(tabela, coluna.section(u' ', 0, 0), coluna);
    return sqls;
}

} // namespace testutil
