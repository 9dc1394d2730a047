#pragma once
// The common base of the small code-and-description registers: the name of the module's key
// column and the description read and written through two virtual operations. Also the
// builder of a register's write statements from its column list.
#include <QString>
#include <QStringList>

#include "data/DataSetBizObj.h"

namespace commerce {

// Insert, modify (keyed on the key's value as read, so the key may change), delete and
// refresh statements of a table over the columns given (the key among them).
data::TUpdateStatements InstrucoesDeGravacao(const QString& tabela, const QString& chave, const QStringList& colunas,
                                             const QString& selecaoRefresh = QString());

class TCodDescBizObj : public data::TDataSetBizObj
{
public:
    const QString& GetCampoChave() const { return m_campoChave; }

    virtual void SetDescricao(const QString& descricao);
    virtual QString GetDescricao();

protected:
    // The description column is ADESCRICAO unless the register names another.
    TCodDescBizObj(data::TTableDef tabela, QString campoChave, QString campoDescricao = QStringLiteral("ADESCRICAO"));
    TCodDescBizObj(data::TTableDef tabela, QString campoChave, QString campoDescricao,
                   platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    QString m_campoChave;
    QString m_campoDescricao;
};

} // namespace commerce
