#pragma once
// The suppliers register (table FORNECEDOR): suppliers, representatives, carriers and the
// other business partners of the company, each with its contacts (FORNECEDORES_CONTATOS)
// and the product classes it supplies (FORNECEDORES_CLASSES).
//
// A supplier is edited with its details through client datasets: the details' changes are
// kept in memory and put the supplier in edit state; posting the supplier writes the row,
// its details, its money account (and, for installation 4, its ledger account), the copy
// of its identity to the customer of the same partner, or the deletion event, all in the
// module's (write) transaction inside one savepoint: either everything is written or
// nothing is. A failure is shown in an error box "Erro aplicando alterações" and ends in
// the silent platform::EAbort, the edit left as it was. Nothing is committed here.
//
// Every lookup is within the current company and binds its values. The quotation
// password (SENHA_COTACAO) is stored as the quotation peer reads it and never goes to a
// log, an event or an error text.
#include <QString>
#include <QStringList>
#include <memory>

#include "core/Variant.h"
#include "data/AddrBizObj.h"
#include "data/Empresas.h"

namespace commerce {

class TFornecedores : public data::TPessoas
{
public:
    TFornecedores();
    TFornecedores(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TFornecedores() override;

    platform::TDataSet& GetDataSet() override; // the suppliers' client dataset

    // The supplier with the code, of the kinds of the kind filter; a Null code gives an
    // empty result.
    bool Localizar(const core::Variant& codigo) override;
    // Flags (unless -1 or 63): registration kinds 32 "F", 4 "R", 16 "B", 8 "T"; person
    // kinds 1 "F", 2 "J".
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // Whether the company has a supplier with the code.
    bool Existe(const core::Variant& codigo) override;

    // The kind filter of Localizar: bits 1 "F", 4 "B", 2 "R", 8 "T"; -1 or 15 all kinds.
    int GetFiltroTipos() const { return m_filtroTipos; }
    void SetFiltroTipos(int filtro) { m_filtroTipos = filtro; }

    // The conditions Localizar and AbrirTodos add to the company's, joined by " and ".
    static QString CondicaoFiltroTipos(int filtro);
    static QString CondicaoAbrirTodos(int flags);
    // The statement that copies the changed identity columns (supplier's names, in the
    // copy's order) to the customer row: one line per part. Empty for no column.
    static QStringList LinhasCopiaCliente(const QStringList& colunasAlteradas);
    // The deletion event's text, from the supplier's values as read.
    static QString TextoExclusao(int codigo, const QString& razaoSocial, const QString& tipoPessoa,
                                 const QString& cpf, const QString& rg, const QString& cnpj, const QString& ie,
                                 const QString& fone, const QString& celular, const QString& whatsapp);

    core::Variant GetCodigo() override;
    void SetCodigo(const core::Variant& value) override;
    QString GetNome() override;
    void SetNome(const QString& value) override;
    core::Variant GetRepresentanteId();
    void SetRepresentanteId(const core::Variant& value);
    QString GetTipoCadastro();
    void SetTipoCadastro(const QString& value);

    // The id of the supplier's money account, Null when it has none.
    core::Variant GetContaId();

    // Field handler of "representante_id": a code that is no representative of this table
    // raises core::EValidationError.
    void ValidarRepresentante(platform::TField& campo);

    // The details of the current supplier.
    platform::TDataSet& GetContatos();
    platform::TDataSet& GetFornecimentos();

    void Insert() override;
    void Delete() override;
    void Cancel() override;
    void Save() override;

    static inline const QString kTituloErroAplicacao = QStringLiteral("Erro aplicando alterações");
    static inline const QString kMsgRepresentante =
        QStringLiteral("Representante não cadastrado, verifique e tente novamente.");
    static inline const QString kMsgCodPais = QStringLiteral("O Código do País é requerido");
    static inline const QString kMsgCPFDuplicado = QStringLiteral("Já existe um registro cadastrado com o mesmo CPF");
    static inline const QString kMsgCNPJDuplicado =
        QStringLiteral("Já existe um registro com o mesmo CNPJ e IE. Verifique e tente novamente");

protected:
    void qryDadosAfterOpen() override;

private:
    struct TDetalhe;

    void Init();
    void CarregarFornecedores(bool refresh);
    void InstalarValidacoes();
    void NovoFornecedor();
    void AntesDeGravar();
    void Aplicar(platform::TUpdateKind kind);
    void VerificarDuplicados(platform::TUpdateKind kind);
    void CopiarParaCliente();
    void RegistrarExclusao();
    void CriarConta(int codigo);
    void RecarregarDetalhes();
    void VerificarClasse(platform::TField& campo, bool subclasse);
    void Erro(const QString& mensagem);

    data::TClientDataSet cdsDados;
    int m_filtroTipos = 15;
    std::unique_ptr<TDetalhe> m_contatos;
    std::unique_ptr<TDetalhe> m_fornecimentos;
};

} // namespace commerce
