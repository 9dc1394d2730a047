#pragma once
// Numbering sequences: every document and register number comes from a counter row of the
// shared database, never from the station. A number is drawn by updating its counter row
// and reading it back in the transaction the sequences were made on; the updated row stays
// locked until that transaction ends, so the number is reserved for the caller, another
// station drawing the same counter waits for the lock, and a rollback gives the number
// back. Nothing is kept in memory.
//
// Counters: ultimos_numeros_nfce / _nfe / _mdfe (per environment and series),
// ultimos_numeros (one column per kind, per company), tbl_sequencias (named, per company,
// through the stored procedure obter_valor_sequencia) and estacoes.ult_cupom_nf (per
// station). A null counter counts as 0 and advances. A missing counter row is created;
// when another station creates it at the same moment, the key makes one insert fail and
// that station goes on with the other's row.
//
// Locks. In a read-committed transaction that waits ("wait"), a draw whose counter row is
// locked by another station's uncommitted draw waits until that transaction ends and then
// takes the next number (rolled back: the same number). The engine ends such a wait with an
// update conflict when the other station commits; the statement then runs again here and
// sees the committed counter. In a "nowait" transaction the draw fails at once with the
// database's lock-conflict error (platform::EDatabaseError::IsLockConflict), or, when the
// other station is creating the very row, with the unique-key violation of its insert; it
// draws nothing, the transaction stays usable, and trying again (in the same transaction or
// a new one) is the caller's business. Other database errors reach the caller unchanged.
//
// Threads: an instance is used by one thread. The operations that take no environment read
// it from the global company parameters (data::Config(), the user-interface thread's); the
// company's code comes from data::EmpresaAtual(). A worker thread uses an instance made
// with CreateWith on its own connection and the operations that take the environment.
#include <QString>
#include <memory>
#include <optional>

#include "core/Variant.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace data {

class IConsulta;

// Names of tbl_sequencias drawn by the program.
inline const QString kSeqLoteNFe = QStringLiteral("ult_num_lote_nfe");
inline const QString kSeqLoteNFCe = QStringLiteral("ult_num_lote_nfce");
inline const QString kSeqLoteMDFe = QStringLiteral("ult_num_lote_mdfe");
inline const QString kSeqDespesas = QStringLiteral("DESPESAS");
inline const QString kSeqRessarcimento = QStringLiteral("RESSARCIMENTO");
inline const QString kSeqEntrega = QStringLiteral("ENTREGA");
inline const QString kSeqCartoesAntecipacao = QStringLiteral("ult_cartoes_antecipacao");
inline const QString kSeqCartoesParcelas = QStringLiteral("ult_cartoes_parcelas");
inline const QString kSeqPedidosCompra = QStringLiteral("pedidos_compra");
// "caixa_%.2d" with the till number.
QString SequenciaCaixa(int caixa);
// "contas_receber" followed by the year in four digits.
QString SequenciaContasReceber(int ano);

// The ultimos_numeros column of the card brands, not among those a new company row sets.
inline const QString kUltCartoesBandeiras = QStringLiteral("ult_cartoes_bandeiras");

// Environments of the series counters.
constexpr int kAmbienteProducao = 1;
constexpr int kAmbienteHomologacao = 2;

// "Draw": with an increment above 0 the counter advances by it and the result is the new
// value (the number just reserved); with 0 or less it only reads the last number used.
// Column names of ultimos_numeros are written into the statements: a name that is not an
// identifier raises core::EArgumentoInvalido and touches nothing. Model codes are those of
// core::TModelosDocFiscal ("00", "01", "37", "55", "58", "65").
class ISequencias
{
public:
    virtual ~ISequencias() = default;

    // NF-e counter of the series, for the company parameters' environment ("ambiente").
    virtual int ProximoNumeroNFe(int serie, int incremento) = 0;
    virtual int ProximoNumeroNFeAmbiente(int serie, int ambiente, int incremento) = 0;
    // NFC-e counter of the series, for the NFC-e settings' environment (nfce_ambiente).
    virtual int ProximoNumeroNFCe(int serie, int incremento) = 0;
    virtual int ProximoNumeroNFCeAmbiente(int serie, int ambiente, int incremento) = 0;
    // The column of the current company's ultimos_numeros row (created with every counter 0
    // when missing).
    virtual int ProximoUltimoNumero(const QString& coluna, int incremento) = 0;
    // Sets the column of the current company's row only when it still holds the expected
    // value (null counts as 0); true when it did, false when the value had changed. The
    // row is created with every counter 0 when missing.
    [[nodiscard]] virtual bool AlterarUltimoNumeroSe(const QString& coluna, int valor, int valorEsperado) = 0;
    // Sets the column of the current company's row (created when missing).
    virtual void AlterarUltimoNumero(const QString& coluna, int valor) = 0;
    // The named sequence of the company through obter_valor_sequencia.
    virtual int ObterValorSequencia(const QString& nome, const QString& codEmpresa, int incremento) = 0;
    // The same as ProximoUltimoNumero; the middle argument has no effect.
    virtual int ProximoUltimoNumeroAlt(const QString& coluna, int naoUsado, int incremento) = 0;
    // By document model: "00" ult_romaneio, "01" ult_nota, "37" ult_cupom (of
    // ultimos_numeros), "55" NF-e, "65" NFC-e, "58" MDF-e (environments as above). Any
    // other model raises core::EOperacaoInvalida
    // "Sequencia p/ o Modelo de NF %.2d não implementado".
    virtual int ProximoNumeroModelo(const QString& modelo, int serie, int incremento) = 0;
    virtual int ProximoNumeroModeloAmbiente(const QString& modelo, int serie, int ambiente, int incremento) = 0;
    // Sets the model's counter: "00", "01", "37" the ultimos_numeros column; "55", "65",
    // "58" the series counter (created with the value when missing). Any other model
    // raises core::EOperacaoInvalida
    // "Sequencia p/ o Modelo de Documento %.2d não implementado".
    virtual void AlterarNumeroModelo(const QString& modelo, int serie, int valor) = 0;
    virtual void AlterarNumeroModeloAmbiente(const QString& modelo, int serie, int ambiente, int valor) = 0;
    // The station's coupon counter. With an increment above 0 a station without a row
    // raises core::Exception "Falha ao gerar número da nota"; reading one gives 0.
    virtual int ProximoCupomEstacao(int estacao, int incremento) = 0;
    // Batch numbers of the SEFAZ submissions (sequences "ult_num_lote_nfe", "_nfce",
    // "_mdfe"); a Null (or unassigned) company code counts as "1".
    virtual int ProximoLoteNFe(const core::Variant& codEmpresa, int incremento) = 0;
    virtual int ProximoLoteNFCe(const core::Variant& codEmpresa, int incremento) = 0;
    virtual int ProximoLoteMDFe(const core::Variant& codEmpresa, int incremento) = 0;
    // Sets the batch number when the value is above 0 (creating the sequence when
    // missing); the result is the sequence's value afterwards.
    virtual int AlterarLoteNFe(const core::Variant& codEmpresa, int valor) = 0;
    virtual int AlterarLoteNFCe(const core::Variant& codEmpresa, int valor) = 0;
    virtual int AlterarLoteMDFe(const core::Variant& codEmpresa, int valor) = 0;
};
using ISequenciasPtr = std::shared_ptr<ISequencias>;

class TSequencias : public ISequencias
{
public:
    // On the global connection's database and default transaction (kept alive while the
    // object lives).
    static ISequenciasPtr Create();
    // On the given pair, for example a session's, so that a number commits independently of
    // the default transaction; the caller keeps them alive.
    static ISequenciasPtr CreateWith(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    TSequencias();
    TSequencias(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TSequencias() override;
    TSequencias(const TSequencias&) = delete;
    TSequencias& operator=(const TSequencias&) = delete;

    int ProximoNumeroNFe(int serie, int incremento) override;
    int ProximoNumeroNFeAmbiente(int serie, int ambiente, int incremento) override;
    int ProximoNumeroNFCe(int serie, int incremento) override;
    int ProximoNumeroNFCeAmbiente(int serie, int ambiente, int incremento) override;
    int ProximoUltimoNumero(const QString& coluna, int incremento) override;
    [[nodiscard]] bool AlterarUltimoNumeroSe(const QString& coluna, int valor, int valorEsperado) override;
    void AlterarUltimoNumero(const QString& coluna, int valor) override;
    int ObterValorSequencia(const QString& nome, const QString& codEmpresa, int incremento) override;
    int ProximoUltimoNumeroAlt(const QString& coluna, int naoUsado, int incremento) override;
    int ProximoNumeroModelo(const QString& modelo, int serie, int incremento) override;
    int ProximoNumeroModeloAmbiente(const QString& modelo, int serie, int ambiente, int incremento) override;
    void AlterarNumeroModelo(const QString& modelo, int serie, int valor) override;
    void AlterarNumeroModeloAmbiente(const QString& modelo, int serie, int ambiente, int valor) override;
    int ProximoCupomEstacao(int estacao, int incremento) override;
    int ProximoLoteNFe(const core::Variant& codEmpresa, int incremento) override;
    int ProximoLoteNFCe(const core::Variant& codEmpresa, int incremento) override;
    int ProximoLoteMDFe(const core::Variant& codEmpresa, int incremento) override;
    int AlterarLoteNFe(const core::Variant& codEmpresa, int valor) override;
    int AlterarLoteNFCe(const core::Variant& codEmpresa, int valor) override;
    int AlterarLoteMDFe(const core::Variant& codEmpresa, int valor) override;

private:
    // No environment: the one the counter's kind reads from the company parameters.
    int SortearModelo(const QString& modelo, int serie, std::optional<int> ambiente, int incremento);
    void AlterarModelo(const QString& modelo, int serie, std::optional<int> ambiente, int valor);
    int ProximoLote(const QString& nome, const core::Variant& codEmpresa, int incremento);
    int AlterarLote(const QString& nome, const QString& mensagem, const core::Variant& codEmpresa, int valor);
    std::shared_ptr<IConsulta> NovaConsulta() const;

    std::shared_ptr<platform::TIBDatabase> m_databaseAnchor;
    std::shared_ptr<platform::TIBTransaction> m_transactionAnchor;
    platform::TIBDatabase* m_database = nullptr;
    platform::TIBTransaction* m_transaction = nullptr;
};

} // namespace data
