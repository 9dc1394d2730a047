#pragma once
// The order module (table PEDIDOS): DAV and DAT documents, pre-sales, service orders, quotes
// and purchase orders entered in the back office and brought to the till. The till reads
// an order into a sale, checks that it can become a consumer fiscal document, settles it
// when the sale closes (status "B", billed flag, fiscal document, payment text in the
// history) and cancels it when its fiscal document is cancelled.
//
// The module owns four detail modules kept on the current order (items, item history,
// cheques, payments) and, on demand, a customers module. Every row it writes is sealed
// (NUMERO, NOMECLIENTE, DATAEMISSAO, TIPO, STATUS, LFATURADO, LIMPRESSO, VALORPEDIDO) and
// carries the old values of its changed columns in its condition, so a row another
// station changed meanwhile is never overwritten.
//
// The class-level operations work on an order id in the transaction given (the global
// connection's default one when none) and never commit: the caller ends the unit of work.
// TPedidos is the class the rest of the program instantiates.
#include <QString>
#include <QStringList>
#include <memory>

#include "core/Bundle.h"
#include "core/DateTime.h"
#include "core/Variant.h"
#include "records/RegistroSelado.h"

namespace commerce {
class TClientes;
}

namespace records {

class TPedidos_Items;
class TPedidos_Cheques;
class TPedidos_Pgtos;
class TItemsPedidoHist;

class TBasePedidos : public TRegistroSelado
{
public:
    // On the global connection's database and default transaction, or on the ones given.
    TBasePedidos();
    TBasePedidos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TBasePedidos() override;

    // The order with the id (Null: none), its detail modules opened for it.
    bool Localizar(const core::Variant& key) override;
    // Every order of the current company; both arguments are ignored.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    // ---- instance operations --------------------------------------------------------------

    // Changes the current order's status and adds 1 to MODIFY. Refused with
    // core::EOperacaoInvalida kMsgStatusNaoAtualizado when the stored row no longer is the
    // one this module holds (another station changed it since) or when the write meets
    // another station's change; the row is then left as stored.
    void AlterarStatus(const QString& status);
    // Status "B" and the history row "<TYPE> BAIXADO(A)", in the module's transaction.
    void Baixar();
    // LFATURADO true and NOTA_ID, saved.
    void MarcarFaturado(int notaId);
    // The payment text of the order into its history: "PAGTO: %s-%s" (form code and
    // description), with " NSU: %s, AUT: %s" from the card answer ("Resposta.CodigoPagamento",
    // "Resposta.CodigoAutorizacao") for a card or debit-card form when `dados` is given;
    // the form is read and the history row written in the module's transaction.
    // An unknown form: core::ERecNotFoundError "Forma de pagamento (%s) não encontrada.".
    void ObterTextoPagamento(const QString& formaPgto, const core::IBundlePtr& dados);
    // The type texts of the current row; a type without one leaves the output as it is.
    void GetDescricaoTipo(QString& descricao) const;
    void GetSiglaTipo(QString& sigla) const;
    // The customers module on the current CLIENTE_ID, made on the first call.
    commerce::TClientes& GetCliente();
    using TRegistroSelado::CalcularMD5;

    TPedidos_Items& Items() const { return *m_items; }
    TItemsPedidoHist& ItemsHist() const { return *m_itemsHist; }
    TPedidos_Cheques& Cheques() const { return *m_cheques; }
    TPedidos_Pgtos& Pgtos() const { return *m_pgtos; }

    // ---- class-level operations -----------------------------------------------------------

    static const QStringList& ColunasSeloPedidos();
    static QString CalcularMD5Registro(const platform::TDataSet& dataSet);

    // Type texts of an order type letter; an unknown letter leaves the output as it is.
    static void DescricaoTipo(const QString& tipo, QString& descricao);
    static void SiglaTipo(const QString& tipo, QString& sigla);
    // Status texts; "P" reads "Aguardando aprovação" with `flag`, else "Aguardando
    // pagamento". An unknown letter leaves the output as it is.
    static void DescricaoStatus(const QString& status, bool flag, QString& descricao);
    static void DescricaoStatusAbreviada(const QString& status, QString& descricao);

    // One PEDIDOS_HIST row, the order given by id (porId) or by type and number. A text
    // ending in CR LF loses them; an empty status keeps the order's current one; usuarioId
    // -1 is the logged-in user. No order: core::ERecNotFoundError "Pedido/OS não encontrado".
    static void InserirHistorico(bool porId, const QString& tipo, int idOuNumero, const QString& observacoes,
                                 const QString& status, int usuarioId, platform::TIBTransaction* transaction);
    // Cancels the order with its receivable titles, its stock (returned when billed,
    // reservations released when not), its payments, a history row and a system-log row.
    // Refused, in this order: no order (core::ERecNotFoundError "Pedido/OS (Id: %d) não
    // cadastrado(a)!"), settled and not allowed, a purchase order, already cancelled
    // (core::EValidationError).
    static void CancelarPedido(int pedidoId, bool permitirBaixado, platform::TIBTransaction* transaction);
    // A cancelled billed order in status "U": the goods that left (items in force) back
    // into stock, as "CANC. OF. PED. Nº " and the number in ten digits.
    static void RetornarEstoquePedido(int pedidoId, platform::TIBTransaction* transaction);
    // Appends one message element when the order cannot become a consumer fiscal document:
    // its lines separated by CR LF, a block per invalid item in force.
    static void ValidarPedidoParaCupom(int pedidoId, QStringList& mensagens);
    // Asks the WMS about the order's items waiting for a goods entry check (status "F");
    // true when there were any.
    static bool ProcessarConferenciasEntradaWms(int pedidoId, int& concluidas, int& pendentes);

    static inline const QString kMsgStatusNaoAtualizado =
        QStringLiteral("Erro: Não foi possível atualizar o status do Pedido/OS.");
    static inline const QString kMsgPedidoNaoEncontrado = QStringLiteral("Pedido/OS não encontrado");
    static inline const QString kMsgFormaNaoEncontrada = QStringLiteral("Forma de pagamento (%s) não encontrada.");

    // ---- column accessors of the current row ----------------------------------------------
    int GetID() const { return LerInteiro(QStringLiteral("ID")); }
    int GetNumero() const { return LerInteiro(QStringLiteral("NUMERO")); }
    QString GetTipo() const { return LerTexto(QStringLiteral("TIPO")); }
    QString GetStatus() const { return LerTexto(QStringLiteral("STATUS")); }
    void SetStatus(const QString& v) { Gravar(QStringLiteral("STATUS"), core::Variant(v)); }
    core::DateTime GetDataEmissao() const { return LerDataHora(QStringLiteral("DATAEMISSAO")); }
    core::Variant GetClienteID() const { return LerValor(QStringLiteral("CLIENTE_ID")); }
    QString GetNomeCliente() const { return LerTexto(QStringLiteral("NOMECLIENTE")); }
    core::Variant GetVendedorID() const { return LerValor(QStringLiteral("VENDEDOR_ID")); }
    core::Variant GetCorretorID() const { return LerValor(QStringLiteral("CORRETOR_ID")); }
    core::Variant GetTranspID() const { return LerValor(QStringLiteral("TRANSP_ID")); }
    core::Variant GetMecanicoID() const { return LerValor(QStringLiteral("MECANICO_ID")); }
    core::Variant GetSituacao() const { return LerValor(QStringLiteral("SITUACAO")); }
    QString GetFormaPgto() const { return LerTexto(QStringLiteral("FORMAPGTO")); }
    QString GetTipoFrete() const { return LerTexto(QStringLiteral("TIPO_FRETE")); }
    double GetVrFrete() const { return LerFloat(QStringLiteral("VR_FRETE")); }
    double GetNValorEnt() const { return LerFloat(QStringLiteral("NVALOR_ENT")); }
    double GetPercentualAcrescimo() const { return LerFloat(QStringLiteral("PERCENTUALACRESCIMO")); }
    double GetNValorAcres() const { return LerFloat(QStringLiteral("NVALORACRES")); }
    double GetNValorDesc() const { return LerFloat(QStringLiteral("NVALORDESC")); }
    double GetNValorIPI() const { return LerFloat(QStringLiteral("NVALORIPI")); }
    double GetValorPedido() const { return LerFloat(QStringLiteral("VALORPEDIDO")); }
    double GetVrTrocoPara() const { return LerFloat(QStringLiteral("VR_TROCO_PARA")); }
    core::Variant GetObservacao() const { return LerValor(QStringLiteral("OBSERVACAO")); }
    core::Variant GetEndEntregaID() const { return LerValor(QStringLiteral("END_ENTREGA_ID")); }
    QString GetCodTabelaPreco() const { return LerTexto(QStringLiteral("COD_TABELA_PRECO")); }
    QString GetIndPres() const { return LerTexto(QStringLiteral("IND_PRES")); }
    QString GetACodBanco() const { return LerTexto(QStringLiteral("ACODBANCO")); }
    core::Variant GetIndIntermed() const { return LerValor(QStringLiteral("IND_INTERMED")); }
    core::Variant GetACodIntermed() const { return LerValor(QStringLiteral("ACODINTERMED")); }
    QString GetTipoEntrega() const { return LerTexto(QStringLiteral("TIPO_ENTREGA")); }
    bool GetLFaturado() const { return LerFlag(QStringLiteral("LFATURADO")); }
    void SetLFaturado(bool v) { GravarFlag(QStringLiteral("LFATURADO"), v); }
    core::Variant GetNotaID() const { return LerValor(QStringLiteral("NOTA_ID")); }
    void SetNotaID(const core::Variant& v) { Gravar(QStringLiteral("NOTA_ID"), v); }

private:
    void Init();
    // The detail modules follow the current row (closed, empty or for its id); so does the
    // customer module once made.
    void AbrirDetalhes(int pedidoId);
    void FecharDetalhes();
    void AcompanharCliente();
    // Replaces the current row by the stored one, read by its id in the module's
    // transaction; false when it is no longer stored.
    bool RelerLinha();
    // Drops an edit and the change not written, so the row reads as stored again.
    void DesfazerEdicao();

    int m_observador = -1; // follows the customer

    std::unique_ptr<TPedidos_Items> m_items;
    std::unique_ptr<TItemsPedidoHist> m_itemsHist;
    std::unique_ptr<TPedidos_Cheques> m_cheques;
    std::unique_ptr<TPedidos_Pgtos> m_pgtos;
    std::unique_ptr<commerce::TClientes> m_cliente;
};

// The order module the rest of the program instantiates.
class TPedidos : public TBasePedidos
{
public:
    using TBasePedidos::TBasePedidos;
};

} // namespace records
