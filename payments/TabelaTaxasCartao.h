#pragma once
// The common base of the two card rate modules (instalment and anticipation rates): one
// rate table (master row: acquirer, brand, start date) with its rate rows held in memory,
// edited under the tables' rules and written with bound statements in the module's
// transaction, which it never commits; and the lookup of the rate in force.
//
// The table in force for an acquirer and a brand is the one with the latest DT_INI not
// after now; of two with the same DT_INI, the higher id.
#include <QDate>
#include <QString>
#include <vector>

#include "core/Variant.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace payments {

struct TItemTaxaCartao
{
    core::Variant id; // Null for a row not yet written
    int numParcelas = 0;
    double taxa = 0.0;
};

class TTabelaTaxasCartao
{
public:
    // What differs between the instalment and the anticipation tables.
    struct TDefinicao
    {
        QString tabela;       // master, e.g. "cartoes_parcelas"
        QString tabelaItens;  // detail
        QString colunaMestre; // the detail's master id column
        QString geradorMestre;
        QString geradorItens;
        QString sequencia; // company sequence of codigo
        int primeiraParcela;
        QString textoExclusao;     // log text of a deleted table (codigo, descricao)
        QString textoExclusaoItem; // log text of a deleted rate row (codigo, parcelas, taxa)
    };

    virtual ~TTabelaTaxasCartao();
    TTabelaTaxasCartao(const TTabelaTaxasCartao&) = delete;
    TTabelaTaxasCartao& operator=(const TTabelaTaxasCartao&) = delete;

    // Loads the table numbered `codigo` with its rows (ordered by instalments); a Null or
    // non-numeric code finds none. True when found; otherwise the module is empty.
    bool Localizar(const core::Variant& codigo);
    // A new table starting today, without rows.
    void Novo();
    bool Ativa() const { return m_ativa; }

    core::Variant GetId() const { return m_id; }
    core::Variant GetCodigo() const { return m_codigo; }
    void SetCodigo(const core::Variant& codigo) { m_codigo = codigo; }
    QString GetDescricao() const { return m_descricao; }
    void SetDescricao(const QString& descricao) { m_descricao = descricao; }
    QDate GetDtIni() const { return m_dtIni; }
    void SetDtIni(const QDate& dtIni) { m_dtIni = dtIni; }

    core::Variant GetAdmId() const { return m_admId; }
    QString GetDescrAdm() const { return m_descrAdm; }
    // Null clears the acquirer's name; a customer whose tipo_cadastro is not "A" raises
    // core::EValidationError kMsgNaoEAdministradora and changes nothing; an unknown
    // customer keeps the name shown.
    void SetAdmId(const core::Variant& admId);

    core::Variant GetBandeiraId() const { return m_bandeiraId; }
    core::Variant GetCodigoBandeira() const { return m_codigoBandeira; }
    QString GetDescrBandeira() const { return m_descrBandeira; }
    // The brand by its number: Null clears the brand id and its name; an unknown number
    // changes nothing.
    void SetCodigoBandeira(const core::Variant& codigo);
    // The brand by its id: Null clears its number and name; an unknown id keeps them.
    void SetBandeiraId(const core::Variant& id);

    const std::vector<TItemTaxaCartao>& Itens() const { return m_itens; }
    // A new rate row: the next instalment count (the first of the table when empty), rate 0.
    // Returns its index; the row stays new until its first AlterarItem.
    int NovoItem();
    // Sets a row and returns the index of the row now current. A rate below 0 raises
    // kMsgTaxaInvalida with the instalments; the row is unchanged on a refusal. Instalments
    // another row has: for the new row the operator is asked kPerguntaLocalizarParcela; Sim
    // drops the new row and returns the other's index, Não drops it and raises
    // kMsgParcelaInvalida; for a row already posted kMsgParcelaInvalida is raised.
    int AlterarItem(int indice, int numParcelas, double taxa);
    // Drops a row; a written one is deleted (and logged) when the table is saved.
    void ExcluirItem(int indice);

    // Checks the numbering (no gap from the table's first instalment count) and writes the
    // table and its rows. A new table takes its id from the generator and, when it has no
    // number, the company sequence's next. A database error whose text names one of the
    // master's constraints raises core::EValidationError with that constraint's message;
    // the text is kept in UltimoErro. Nothing is written on a failure.
    void Gravar();
    // Deletes the table with its rows, logging each deletion (type 3).
    void Excluir();
    QString UltimoErro() const { return m_ultimoErro; }

    // The rate in force for the acquirer, instalment count and brand, read on the global
    // connection; false when no table in force has that instalment count.
    static bool TaxaVigente(const TDefinicao& definicao, int admId, int parcelas, int bandeiraId, double& taxa);

    static inline const QString kMsgNaoEAdministradora = QStringLiteral(
        "O registro informado não correponde a uma administradora de cartão. Verifique e tente novamente");
    static inline const QString kMsgTaxaInvalida =
        QStringLiteral("Erro: Parcela No.: %.3d. Informe uma taxa válida e tente novamente");
    static inline const QString kPerguntaLocalizarParcela =
        QStringLiteral("Já existe um registro com o mesmo número de parcela. Deseja localizá-lo?");
    static inline const QString kMsgParcelaInvalida =
        QStringLiteral("Informe um número de parcela válido e tente novamente");
    static inline const QString kMsgSequencia = QStringLiteral(
        "O número de parcelas devem serem sequenciais, não podendo haver quebra de sequencia.");

protected:
    // On the given pair (Null: the global connection's database and default transaction).
    TTabelaTaxasCartao(TDefinicao definicao, platform::TIBDatabase* database, platform::TIBTransaction* transaction);

private:
    void Limpar();
    void VerificarSequencia() const;
    void Escrever();
    QString MensagemDeRestricao(const QString& erro) const;
    // Deletes a written rate row and logs it.
    void ExcluirItemEscrito(const TItemTaxaCartao& item);

    TDefinicao m_def;
    platform::TIBDatabase* m_database;
    platform::TIBTransaction* m_transaction;

    bool m_ativa = false;
    core::Variant m_id;
    core::Variant m_codigo;
    QString m_descricao;
    QDate m_dtIni;
    core::Variant m_admId;
    QString m_descrAdm;
    core::Variant m_bandeiraId;
    core::Variant m_codigoBandeira;
    QString m_descrBandeira;
    std::vector<TItemTaxaCartao> m_itens;
    std::vector<TItemTaxaCartao> m_excluidos; // written rows dropped since loading
    int m_itemNovo = -1;                      // the row made by NovoItem and not yet posted
    QString m_ultimoErro;
};

} // namespace payments
