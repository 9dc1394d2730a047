#pragma once
// The product module the program creates (over the register of BaseProdutos.h): it audits
// the changes of an edited product (one PRODUTOS_HISTORICO row per changed field, while the
// company audits price changes, and one line in the system event log), guards the fields
// that identify a product and its type with the user's permissions, checks prices, rates,
// quantities, location and reference as they are typed, keeps the NCM to its lengths and
// refuses to initialise the stock of a product with goods in RMA.
//
// TProdutosExP moves the per-sector stock only, never the product totals. TProdutosHack is
// the sale screen's module: the same as TProdutosExP, used through IProdutos.
//
// Threads: as the register, a module is used by the thread that owns its connection.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "commerce/BaseProdutos.h"
#include "core/Variant.h"
#include "data/SysEventLog.h"

namespace commerce {

class TProdutos : public TBaseProdutos
{
public:
    // As the register's constructors.
    TProdutos();
    TProdutos(platform::TIBDatabase* database, platform::TIBTransaction* transaction, bool verificarReservas,
              short tipoHistorico);
    ~TProdutos() override;

    // The register's check, then none with goods in RMA.
    void ValidarInicializacaoEstoque() override;
    // Audits an edited row that was posted, then writes it (the register's step).
    void ApplyChanges() override;

    // NESTOQ_RMA of the current product (0 for a service); a current product is required.
    double GetEstoqueRMA();
    // "<code>-<description>".
    QString GetCodigoDescricao();
    // The column of the table's row whose key column holds the value (bound as text);
    // empty when there is no row or no value. The three names are formatted into the
    // statement: anything but a plain identifier raises core::EArgumentoInvalido.
    QString BuscarDescricao(const QString& coluna, const QString& tabela, const QString& colunaChave,
                            const core::Variant& valorChave);

    // The audit's name of a product type code; "Não informado" for any other value.
    static QString DescricaoTipoProduto(const QString& codigo);
    // The field's display label, or its column name when it has none.
    static QString RotuloCampo(const QString& campo);

    // Event type of the audit lines in the system event log.
    static constexpr uint8_t kTipoEventoAuditoria = 4;
    // Tolerance of a price or rate change.
    static constexpr double kToleranciaAlteracao = 0.001;

    static inline const QString kPermissaoIdentidade = QStringLiteral("ALTER_IDENT_PRD");
    static inline const QString kPermissaoTipo = QStringLiteral("ALT_TP_PROD");
    static inline const QString kMsgSemPermissaoIdentidade =
        QStringLiteral("Acesso negado.\r\nPara alterar esse campo você precisa da permissão de alteração da "
                       "identidade do produto.\r\nAo fechar esta janela, pressione <ESC> para continuar");
    static inline const QString kMsgSemPermissaoTipo =
        QStringLiteral("Acesso negado.\r\nA alteração deste campo poderia trazer problemas ao estoque.\r\nAo "
                       "fechar esta janela, pressione <ESC> para continuar");
    static inline const QString kMsgNCMInvalido = QStringLiteral("Código NCM inválido");
    static inline const QString kMsgEstoqueRMA =
        QStringLiteral("Não é possível inicializar o estoque de um produto que tenha produtos no RMA.\rReveja a "
                       "situacao do RMA e tente novamente");

protected:
    // The audit of the posted row against the values it had when the edit started.
    void AuditarAlteracoes(platform::TDataSet& dataSet);

private:
    void Init();
    void AntesDeEditar();
    // Sets the field checks on the fields of the rows now open, once per open.
    void DefinirValidacoes();
    // The guards: a change while an existing row is edited needs the permission.
    void ValidarCampoIdentidade(platform::TField& campo);
    void ValidarAlteracaoTipoProduto(platform::TField& campo);
    static void ValidarClassFiscal(platform::TField& campo);
    // Whether the field, in edit, now holds something else than when the edit started.
    bool AlteradoNaEdicao(const platform::TField& campo) const;

    void RegistrarEvento(const QString& texto);
    void GravarHistorico(const QString& campo, double valorAnterior, const core::Variant& observacao);

    std::vector<core::Variant> m_valoresAntigos;
    bool m_editando = false;
    // The field checks of the rows now open are in place. They are set when a row is first
    // edited or inserted, not at every open: a lookup on the sale path only reads.
    bool m_validacoesDefinidas = false;
    data::ISysEventLoggerPtr m_eventos;
    // The register's own handlers of the main query, run by this module's.
    std::function<void()> m_antesEditarBase;
    std::function<void()> m_aposAbrirBase;
    std::function<void()> m_aposCancelarBase;
    std::function<void()> m_aposExcluirBase;
    std::function<void()> m_novoRegistroBase;
};
using TProdutosPtr = std::shared_ptr<TProdutos>;

// Per-sector stock only: the product totals stay as they are.
class TProdutosExP : public TProdutos
{
public:
    using TProdutos::TProdutos;
    IEstoquePtr CriarEstrategiaEstoque() override;
};

// The products as the sale screen uses them: each operation is the register's of the same
// name.
class IProdutos
{
public:
    virtual ~IProdutos() = default;

    virtual bool Localizar(const core::Variant& key) = 0;
    virtual bool LocalizarPorCodBarras(const QString& codBarras) = 0;
    virtual bool LocalizarPorCodigo(const QString& codigo) = 0;
    virtual bool LocalizarPorReferencia(const QString& referencia) = 0;
    virtual QString GetClassFiscal() = 0;
    virtual QString GetCodProduto() = 0;
    virtual QString GetCodBarras() = 0;
    virtual QString GetSituacaoTributaria() = 0;
    virtual QString GetDescricao() = 0;
    virtual double GetEstoqueSetor(const core::Variant& setores, int tipo) = 0;
    virtual double GetEstoqueSetorDoCodigo(const QString& codigo, const core::Variant& setores, int tipo) = 0;
    virtual bool ControlaEstoque() = 0;
    virtual QByteArray CarregarFoto() = 0;
    virtual int GetID() = 0;
    virtual bool GetInativo() = 0;
    virtual QString GetLegendaAliquota() = 0;
    virtual bool GetPesavel() = 0;
    virtual int GetPosicaoAliquota() = 0;
    virtual QString GetReferencia() = 0;
    virtual QString GetUnidade() = 0;
    virtual bool GetVendaFracionada() = 0;
    virtual QString GetTipoProduto() = 0;
    virtual void MovimentarEstoqueDocumento(const QString& observacao, const core::Variant& numNota,
                                            const core::DateTime& data, double quantidade, bool reservado) = 0;
    virtual void SetPedidoId(int pedidoId) = 0;
    virtual void SetSetorEstoque(const core::Variant& setor) = 0;
    virtual double GetPreco(int tipo) = 0;
    virtual void SetClassFiscal(const QString& value) = 0;
    virtual void SetCodProduto(const QString& value) = 0;
    virtual void SetCodBarras(const QString& value) = 0;
    virtual void SetSituacaoTributaria(const QString& value) = 0;
    virtual void AtualizarDataUltimaVenda(const QString& codProduto, const core::DateTime& data) = 0;
    virtual void AtualizarDataUltimaVenda(const QStringList& codigos, const core::DateTime& data) = 0;
    virtual void SetDescricao(const QString& value) = 0;
    virtual void SetID(int value) = 0;
    virtual void SetInativo(bool value) = 0;
    virtual void SetLegendaAliquota(const QString& value) = 0;
    virtual void SetPesavel(bool value) = 0;
    virtual void SetPosicaoAliquota(int value) = 0;
    virtual void SetReferencia(const QString& value) = 0;
    virtual void SetUnidade(const QString& value) = 0;
    virtual void SetVendaFracionada(bool value) = 0;
    virtual void SetTipoProduto(const QString& value) = 0;
    virtual double GetEstoqueDisponivel() = 0;
    virtual double GetEstoqueReservado() = 0;
    virtual void ReservarPedido(int pedidoId, bool verificar, bool limitarAoDisponivel) = 0;
    virtual void CancelarReservasDoPedido(int pedidoId) = 0;
    virtual core::Variant GetClasse() = 0;
    virtual void SetClasse(const core::Variant& value) = 0;
    // The lookups by code of these codes read their rows a block at a time until
    // DescartarCodigos (TBaseProdutos::PrepararCodigos); by default each is looked up alone.
    virtual void PrepararCodigos(const QStringList&) {}
    virtual void DescartarCodigos() {}
};
using IProdutosPtr = std::shared_ptr<IProdutos>;

// The sale screen's products: TProdutosExP as it is, reached through IProdutos. The
// register's virtual operations in the interface (Localizar, MovimentarEstoqueDocumento,
// ReservarPedido) keep their behaviour: they forward to TProdutosExP's.
class TProdutosHack : public TProdutosExP, public IProdutos
{
public:
    using TProdutosExP::TProdutosExP;

    bool Localizar(const core::Variant& key) override;
    bool LocalizarPorCodBarras(const QString& codBarras) override;
    bool LocalizarPorCodigo(const QString& codigo) override;
    bool LocalizarPorReferencia(const QString& referencia) override;
    QString GetClassFiscal() override;
    QString GetCodProduto() override;
    QString GetCodBarras() override;
    QString GetSituacaoTributaria() override;
    QString GetDescricao() override;
    double GetEstoqueSetor(const core::Variant& setores, int tipo) override;
    double GetEstoqueSetorDoCodigo(const QString& codigo, const core::Variant& setores, int tipo) override;
    bool ControlaEstoque() override;
    QByteArray CarregarFoto() override;
    int GetID() override;
    bool GetInativo() override;
    QString GetLegendaAliquota() override;
    bool GetPesavel() override;
    int GetPosicaoAliquota() override;
    QString GetReferencia() override;
    QString GetUnidade() override;
    bool GetVendaFracionada() override;
    QString GetTipoProduto() override;
    void MovimentarEstoqueDocumento(const QString& observacao, const core::Variant& numNota,
                                    const core::DateTime& data, double quantidade, bool reservado) override;
    void SetPedidoId(int pedidoId) override;
    void SetSetorEstoque(const core::Variant& setor) override;
    double GetPreco(int tipo) override;
    void SetClassFiscal(const QString& value) override;
    void SetCodProduto(const QString& value) override;
    void SetCodBarras(const QString& value) override;
    void SetSituacaoTributaria(const QString& value) override;
    void AtualizarDataUltimaVenda(const QString& codProduto, const core::DateTime& data) override;
    void AtualizarDataUltimaVenda(const QStringList& codigos, const core::DateTime& data) override;
    void SetDescricao(const QString& value) override;
    void SetID(int value) override;
    void SetInativo(bool value) override;
    void SetLegendaAliquota(const QString& value) override;
    void SetPesavel(bool value) override;
    void SetPosicaoAliquota(int value) override;
    void SetReferencia(const QString& value) override;
    void SetUnidade(const QString& value) override;
    void SetVendaFracionada(bool value) override;
    void SetTipoProduto(const QString& value) override;
    double GetEstoqueDisponivel() override;
    double GetEstoqueReservado() override;
    void ReservarPedido(int pedidoId, bool verificar, bool limitarAoDisponivel) override;
    void CancelarReservasDoPedido(int pedidoId) override;
    core::Variant GetClasse() override;
    void SetClasse(const core::Variant& value) override;
    void PrepararCodigos(const QStringList& codigos) override;
    void DescartarCodigos() override;
};
using TProdutosHackPtr = std::shared_ptr<TProdutosHack>;

} // namespace commerce
