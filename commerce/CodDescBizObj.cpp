/*
 * Builds a register's four write statements from its table, key and column list, and gives
 * code-and-description registers shared access to their description. The constructors fix the
 * column names, and the description calls then reach the dataset's field by that name.
 */
#include "commerce/CodDescBizObj.h"

#include "platform/DataSet.h"

namespace commerce {

// For table T with key ID and columns ID and NOME, modify becomes "update T set ID = :ID, NOME =
// :NOME where ID = :OLD_ID". Both lists follow the order of colunas, so each insert marker lines
// up with its column.
data::TUpdateStatements InstrucoesDeGravacao(const QString& tabela, const QString& chave, const QStringList& colunas,
                                             const QString& selecaoRefresh)
{
    QStringList atribuicoes;
    QStringList marcadores;
    for (const QString& coluna : colunas) {
        atribuicoes << coluna + QStringLiteral(" = :") + coluna;
        marcadores << u':' + coluna;
    }
    const QString lista = colunas.join(QStringLiteral(", "));
    // The default selection searches by the plain key marker, not the OLD_ one, so it follows a
    // changed key.
    const QString refresh = selecaoRefresh.isEmpty()
                                ? QStringLiteral("select * from %1 where %2 = :%2").arg(tabela, chave)
                                : selecaoRefresh;
    return {.refresh = refresh,
            .modify = QStringLiteral("update %1 set %2 where %3 = :OLD_%3")
                          .arg(tabela, atribuicoes.join(QStringLiteral(", ")), chave),
            .insert = QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(tabela, lista, marcadores.join(QStringLiteral(", "))),
            .remove = QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(tabela, chave)};
}

TCodDescBizObj::TCodDescBizObj(data::TTableDef tabela, QString campoChave, QString campoDescricao)
    : TDataSetBizObj(std::move(tabela)), m_campoChave(std::move(campoChave)), m_campoDescricao(std::move(campoDescricao))
{
}

TCodDescBizObj::TCodDescBizObj(data::TTableDef tabela, QString campoChave, QString campoDescricao,
                               platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(std::move(tabela), database, transaction), m_campoChave(std::move(campoChave)),
      m_campoDescricao(std::move(campoDescricao))
{
}

void TCodDescBizObj::SetDescricao(const QString& descricao)
{
    FieldByName(m_campoDescricao).SetAsString(descricao);
}

QString TCodDescBizObj::GetDescricao()
{
    return FieldByName(m_campoDescricao).AsString();
}

} // namespace commerce
