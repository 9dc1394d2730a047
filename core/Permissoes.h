#pragma once
// Permissions: a code naming a protected action, its description and six rights flags.
// The catalogue names every code the product family knows; a user's granted list holds
// copies of catalogue entries with the user's rights set.
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>

namespace core {

class IPermissao;
using IPermissaoPtr = std::shared_ptr<IPermissao>;

class IPermissao
{
public:
    virtual ~IPermissao() = default;

    virtual QString GetCodigo() const = 0;
    virtual QString GetDescricao() const = 0;
    virtual int GetFlags() const = 0;
    virtual void SetFlags(int flags) = 0;
    virtual IPermissaoPtr Clone() const = 0;
    virtual bool PodeAcessar() const = 0;
    virtual bool PodeGravar() const = 0;
    virtual bool PodeConsultar() const = 0;
    virtual bool PodeExcluir() const = 0;
    virtual bool PodeIncluir() const = 0;
    virtual bool PodeImprimir() const = 0;
};

class TPermissao : public IPermissao
{
public:
    TPermissao(const QString& codigo, const QString& descricao, int flags);
    static IPermissaoPtr Create(const QString& codigo, const QString& descricao, int flags);

    // Rights bits; the TABPERM column of each is named alongside.
    static constexpr int FlagIncluir() { return 1; }    // lincluir
    static constexpr int FlagGravar() { return 2; }     // lgravar
    static constexpr int FlagExcluir() { return 4; }    // lexcluir
    static constexpr int FlagConsultar() { return 8; }  // lconsultar
    static constexpr int FlagImprimir() { return 16; }  // limprimir
    static constexpr int FlagAcessar() { return 32; }   // lacessar
    // All 31 low bits: every right.
    static constexpr int FlagsTodosDireitos() { return 2147483647; }

    QString GetCodigo() const override;
    QString GetDescricao() const override;
    int GetFlags() const override;
    void SetFlags(int flags) override;
    IPermissaoPtr Clone() const override;
    bool PodeAcessar() const override;
    bool PodeGravar() const override;
    bool PodeConsultar() const override;
    bool PodeExcluir() const override;
    bool PodeIncluir() const override;
    bool PodeImprimir() const override;

private:
    QString m_codigo;
    QString m_descricao;
    int m_flags;
};

// Ordered list of permissions, duplicates allowed; the item list is guarded by its own lock.
class TPermissoes
{
public:
    TPermissoes() = default;
    TPermissoes(const TPermissoes&) = delete;
    TPermissoes& operator=(const TPermissoes&) = delete;

    void Adicionar(const IPermissaoPtr& permissao);
    // First item whose code equals the given one (exact, case-sensitive); null when none.
    IPermissaoPtr Localizar(const QString& codigo) const;
    // Raises EListError "List index out of bounds (%d)" outside 0..Count()-1.
    IPermissaoPtr GetItem(int indice) const;
    int Count() const;
    void Clear();

    // The has-permission test: false unless this list holds the code and that item has
    // the access (query) right. Reads this list only; never raises.
    bool PodeAcessar(const QString& codigo) const;
    bool PodeConsultar(const QString& codigo) const;

private:
    mutable QMutex m_lock;
    QList<IPermissaoPtr> m_itens;
};

// Builds the catalogue: 640 entries in a fixed order, every one with flags 0. An entry
// the catalogue gives no text for is described "Permissão <n>", n its 1-based position.
std::shared_ptr<TPermissoes> CriarCatalogoPermissoes();

// The back office's built-in administrator: receives every catalogue entry with every
// right, whatever TABPERM holds for it.
constexpr int CodigoUsuarioAdministrador = 0;

// One row of the users module's TABPERM query: kind "U" (the user's own row, rights 0 or
// 1) or "G" (the user's groups, each right summed over the groups); a right counts when
// above 0.
struct TLinhaPermissao
{
    QString tipo;
    QString codigo;
    int acessar = 0;
    int incluir = 0;
    int alterar = 0;
    int excluir = 0;
    int consultar = 0;
    int imprimir = 0;

    int Flags() const;
};

// Rebuilds a user's granted list (cleared, then filled) from the catalogue and the rows of
// the TABPERM query, in the order the query returns them ("U" rows before "G" rows).
// The administrator gets a copy of every catalogue entry, duplicates included, with
// every right; any other user gets copies of the catalogue entries their rows name, the
// group rights OR-ed into the own ones; codes missing from the catalogue are ignored.
void PreencherPermissoesConcedidas(TPermissoes& concedidas, const TPermissoes& catalogo, int codUsuario,
                                   const QList<TLinhaPermissao>& linhas);

} // namespace core
