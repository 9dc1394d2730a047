#pragma once
// The customer register (table CLIENTE) and the card administrators, who are customers
// too. Every lookup is within the current company and binds its values; saving checks the
// row, draws its code, makes the accounting sub-account where the installation keeps one,
// writes the row with its seal and carries a changed identity to the supplier that stands
// for the same person, all in the module's (write) transaction, which the caller commits.
// The card number and its expiry are never written by this program.
#include <QString>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "data/AddrBizObj.h"

namespace commerce {

// What the credit-situation procedures return.
struct TSituacaoCliente
{
    int diasAtraso = 0;
    int emAtraso = 0;
    int emProtesto = 0;
    int emAdvogado = 0;
    int devolvidos = 0;
    int slot[5] = {0, 0, 0, 0, 0}; // SLOT1 to SLOT5
};

class TClientes : public data::TPessoas
{
public:
    TClientes();
    TClientes(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TClientes() override;

    bool Localizar(const core::Variant& codigo) override;
    // Filter bits (unless -1 or 7): 4 registration type "C", 1 persons, 2 companies.
    bool AbrirTodos(const QString& orderBy, int filtro) override;
    bool Existe(const core::Variant& codigo) override;
    bool LocalizarPorCPF(const QString& cpf);
    bool LocalizarPorCNPJ(const QString& cnpj);
    bool LocalizarPorCNPJouCPF(const core::Variant& valor);
    // Types: any of the letters N, C, Q, A (blank: any type).
    bool LocalizarPorApelido(const QString& apelido, const QString& tiposCadastro = QString());

    // The conditions AbrirTodos adds to the company's, joined by " and ".
    static QString CondicaoFiltro(int filtro);
    // The registration-type condition of LocalizarPorApelido (empty for no type).
    static QString CondicaoTipos(const QString& tiposCadastro);

    core::Variant GetCodigo() override;
    QString GetNome() override;
    void SetCodigo(const core::Variant& value) override;
    void SetNome(const QString& value) override;
    QString GetObservacoes() override;
    void SetObservacoes(const QString& value) override;
    void CarregarFoto(QImage& picture) override; // customers have no photo

    void SetValorUltimaCompra(double valor);
    void SetDataUltimaCompra(const core::DateTime& data);
    bool GetInativo();
    QString GetEmailNFe();
    int GetAgenteCobrancaId();
    int GetContaAdmCartaoId();
    int GetDiaPgto();
    int GetQtdeDiasGerCRAdm();
    bool GetAntecipCRAutoAdm();
    QString GetTipoParcelamento();
    bool GetNaoDestacRefProdNFe();
    QString GetEnderecoCobranca();

    // The customer's money account id, Null when it has none.
    core::Variant GetContaId();

    // Kind 0 the customer's receivables, 1 those of the cheques it issued. True when in good
    // standing. Any other kind raises core::EArgumentoInvalido.
    bool SituacaoCliente(int tipo, TSituacaoCliente& situacao);
    // The rule: overdue beyond the company's tolerated days, or anything protested, with a
    // lawyer, returned or in a slot, is not in good standing.
    static bool EmDia(const TSituacaoCliente& situacao, int diasAtrasoContas);

    void DesativarValidacoes() { m_validacoes = false; }
    void AtivarValidacoes() { m_validacoes = true; }
    bool ValidacoesAtivas() const { return m_validacoes; }

    // Field handlers for a seller or broker code.
    virtual void ValidarVendedor(platform::TField& campo);
    virtual void ValidarCorretor(platform::TField& campo);

    QString CalcularMD5();

protected:
    void qryDadosAfterOpen() override;

private:
    void Init();
    bool Abrir(const QString& condicao, data::TParamValues parametros, const QString& orderBy = QString(),
               bool lista = false);
    void NovoRegistro();
    void ValidarRegistro();
    void GravarAlteracao(platform::TUpdateKind kind);
    void VerificarDuplicados(platform::TUpdateKind kind);
    void AtualizarFornecedor();
    void ValidarVendedorOuCorretor(platform::TField& campo, bool vendedor);

    bool m_validacoes = true;
};

// The card administrators, found by their short name; nothing of their own.
class TAdmCartoes : public TClientes
{
public:
    using TClientes::TClientes;
};

} // namespace commerce
