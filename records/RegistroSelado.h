#pragma once
// Base of the table modules whose rows carry a seal (column MD5): the fiscal records, their
// lines and payments, the orders and theirs. Offers the typed column access of the
// modules' accessors and the write handler that seals each row before the generic writer
// writes it.
//
// The seal is the MD5 (core::TCryptService::RowSeal) of the seal texts of a fixed list of
// the row's columns (commerce::TUtilidades::FormatarCampoMD5). A row changed by this
// station may have been changed meanwhile by another one in columns this station did not
// touch (the writer compares only the changed columns): so a modification re-reads the
// sealed columns of the stored row under a row lock, takes this station's value only for
// the columns it changed, and seals what the row will hold once written.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TRegistroSelado : public data::TDataSetBizObj
{
public:
    // The seal of the current row as it stands in this module.
    QString CalcularMD5();

    // The seal text and the seal of the current row of any dataset, over the columns
    // given, in their order (a column the dataset lacks raises the field-not-found error).
    static QString MontarTextoMD5(const platform::TDataSet& dataSet, const QStringList& colunas);
    static QString CalcularMD5Registro(const platform::TDataSet& dataSet, const QStringList& colunas);

protected:
    // `tabela` is the table rows are written to; `chave` its key column (several: comma-
    // separated, as "PEDIDO_ID,ITEM_ID"); `colunasSelo` the
    // sealed columns of the table, in seal order. On the global connection's database and
    // default transaction, or on the ones given.
    TRegistroSelado(data::TTableDef definicao, QString tabela, QString chave, QStringList colunasSelo);
    TRegistroSelado(data::TTableDef definicao, QString tabela, QString chave, QStringList colunasSelo,
                    platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // The columns the seal of a row of this dataset is made of. By default the table's; a
    // module whose datasets may carry replacement columns maps them here.
    virtual QStringList ColunasSelo(const platform::TDataSet& dataSet) const;

    // Typed access to the current row. Text reads "" for null, numbers 0, flags ("T"/"F")
    // false; LerValor passes Null through.
    QString LerTexto(const QString& coluna) const;
    double LerFloat(const QString& coluna) const;
    int LerInteiro(const QString& coluna) const;
    bool LerFlag(const QString& coluna) const;
    core::Variant LerValor(const QString& coluna) const;
    core::DateTime LerDataHora(const QString& coluna) const;

    // Writes into the current row, which must be in insert or edit state.
    void Gravar(const QString& coluna, const core::Variant& valor);
    void GravarFlag(const QString& coluna, bool valor);
    // Amounts cut to 2 and quantities to 3 decimals first: the header's rule adding 0.05
    // of the last kept unit (core::TruncTo) or the lines' rule adding 0.0001
    // (core::TruncateDigits).
    // An amount of money brought to the cent (core::RoundCents) as it is bound: the column
    // holds whole cents, never the binary remainder of the sums before it.
    void GravarCentavos(const QString& coluna, double valor);
    void GravarT2(const QString& coluna, double valor);
    void GravarT3(const QString& coluna, double valor);
    void GravarTrunc2(const QString& coluna, double valor);
    void GravarTrunc3(const QString& coluna, double valor);

    // The write handler of the main query: seals the row being applied (an insertion, or a
    // modification of a sealed column: one of other columns leaves the stored seal as it is;
    // MD5 is written, never compared with its old value), then writes it with the generic writer on the table, the key column and the columns
    // left out of updates. `retorno`, when given, is a column the database fills on insert
    // (an identity): it is read back into the row.
    void GravarLinha(platform::TUpdateKind kind, platform::TUpdateAction& action, const QString& excluidas,
                     const QString& retorno = QString());

    // Header modules whose detail modules follow the current row: `abrir(id)` positions
    // them on the row's ID (-1 when no stored row is current: an empty set, a row being
    // inserted), `fechar()` closes them with the rows. Installs the scroll and close
    // handlers; the destructor of the module calls PararDetalhes before its details go.
    void SeguirDetalhes(std::function<void(int)> abrir, std::function<void()> fechar);
    void PararDetalhes();
    // Opens the rows without the details following each step; then they follow a found
    // row, and are emptied when nothing was found and `esvaziar`, else stay as they were.
    bool AbrirComDetalhes(const QString& condicao, const data::TParamValues& valores, bool esvaziar = true,
                          const QString& ordem = QString());
    // The columns of `condicao`'s rows with none read (a condition no row meets): nothing runs
    // on the database; the details are emptied.
    bool AbrirSemLinhas(const QString& condicao, const data::TParamValues& valores = {});
    // The details on the current row (closed with the rows).
    void AcompanharDetalhes();

    const QString& NomeTabela() const { return m_tabela; }
    const QString& NomeChave() const { return m_chave; }

private:
    // Runs `abrir` with the details left where they are until it ends (m_abrindo).
    void SemSeguirDetalhes(const std::function<void()>& abrir);
    // Whether the row being applied changes a sealed column.
    bool SeloAlterado() const;
    // The seal the row being applied will carry once written (see the header comment).
    QString SeloParaGravar(platform::TUpdateKind kind);

    QString m_tabela;
    QString m_chave;
    QStringList m_colunasChave;
    QStringList m_colunasSelo;

    std::function<void(int)> m_abrirDetalhes;
    std::function<void()> m_fecharDetalhes;
    bool m_abrindo = false;        // AbrirComDetalhes at work: the details wait for its end
    int m_observadorDetalhes = -1; // closes the details when the rows close
};

} // namespace records
