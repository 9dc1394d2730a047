#pragma once
// The ledger: one business event (a sale, its cancellation, the card payments of a sale, a
// cash movement at the till) written as one contas_contabeis_trans row and its
// double-entry postings in contas_contabeis_lanc, each moving an amount from a credit
// account to a debit account of the chart of accounts (their ROW_IDs).
//
// The caller builds the event in memory, adds its postings and stores it once, inside its
// own database transaction: the object never commits, and a failure leaves the rollback to
// the caller. A cancelling event (status "C") also marks cancelled every posting of the
// events of the same order or, without order, of the same fiscal note.
//
// Threads: used by the thread that owns the caller's connection.
#include <QString>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace commerce {

class ILancamentoContabil
{
public:
    virtual ~ILancamentoContabil() = default;

    virtual int GetContaCredito() const = 0;
    virtual int GetContaDebito() const = 0;
    virtual double GetValor() const = 0;
    // "C" credit card, "D" debit card; blank for postings that are not card payments.
    virtual QString GetTipoOperacaoCartao() const = 0;
    // The posting comes from the settlement of a receivable.
    virtual bool GetLancadoPorBaixaTitulo() const = 0;
    virtual void SetContaCredito(int valor) = 0;
    virtual void SetContaDebito(int valor) = 0;
    virtual void SetValor(double valor) = 0;
    virtual void SetTipoOperacaoCartao(const QString& valor) = 0;
    virtual void SetLancadoPorBaixaTitulo(bool valor) = 0;
};
using ILancamentoContabilPtr = std::shared_ptr<ILancamentoContabil>;

class TLancamentoContabil : public ILancamentoContabil
{
public:
    TLancamentoContabil(int contaDebito, int contaCredito, double valor, const QString& tipoOperacaoCartao,
                        bool lancadoPorBaixaTitulo);

    int GetContaCredito() const override { return m_contaCredito; }
    int GetContaDebito() const override { return m_contaDebito; }
    double GetValor() const override { return m_valor; }
    QString GetTipoOperacaoCartao() const override { return m_tipoOperacaoCartao; }
    bool GetLancadoPorBaixaTitulo() const override { return m_lancadoPorBaixaTitulo; }
    void SetContaCredito(int valor) override { m_contaCredito = valor; }
    void SetContaDebito(int valor) override { m_contaDebito = valor; }
    void SetValor(double valor) override { m_valor = valor; }
    void SetTipoOperacaoCartao(const QString& valor) override { m_tipoOperacaoCartao = valor; }
    void SetLancadoPorBaixaTitulo(bool valor) override { m_lancadoPorBaixaTitulo = valor; }

private:
    int m_contaDebito;
    int m_contaCredito;
    double m_valor;
    QString m_tipoOperacaoCartao;
    bool m_lancadoPorBaixaTitulo;
};

class ITransacaoContabil
{
public:
    virtual ~ITransacaoContabil() = default;

    virtual void AdicionarLancamento(int contaDebito, int contaCredito, double valor,
                                     const QString& tipoOperacaoCartao, bool lancadoPorBaixaTitulo) = 0;
    virtual void Gravar() = 0;
    virtual void Excluir() = 0;
};
using ITransacaoContabilPtr = std::shared_ptr<ITransacaoContabil>;

class TTransacaoContabil : public ITransacaoContabil
{
public:
    // "Uma transação contábil de cancelamento precisa do pedido ou da nota fiscal a
    // cancelar".
    static const QString kMsgCancelamentoSemPedidoNemNota;
    // "Esta transação contábil já foi gravada".
    static const QString kMsgJaGravada;

    // Status: "N" normal, "C" cancelling, "M" cash movement at the till, blank for none.
    // notaId and pedidoId: integers, or Null (Unassigned) for none.
    TTransacaoContabil(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                       const QString& descricao, const core::Variant& notaId, const core::Variant& pedidoId,
                       const core::DateTime& dtOcorrencia, const QString& status);

    // Appends a posting; nothing is checked here.
    void AdicionarLancamento(int contaDebito, int contaCredito, double valor, const QString& tipoOperacaoCartao,
                             bool lancadoPorBaixaTitulo) override;

    // Writes the event and its postings in the caller's transaction (started when idle),
    // for the current company and the logged-in user (null when none). Postings whose
    // amount is zero at four decimals are left out; with none left nothing is written.
    // Postings crediting the account of CICC "1.1.01.07" in an "N" event get a null status
    // (the chart's core::ERecNotFoundError, before anything is written, when the chart
    // lacks it). A "C" event then marks "C" every posting of the order's events (of the
    // note's, without order), its own included.
    // Refused with core::EValidationError kMsgCancelamentoSemPedidoNemNota for a "C" event
    // with neither order nor note, and with core::EOperacaoInvalida kMsgJaGravada once
    // stored; nothing is written then. RowId is set only when everything was written.
    void Gravar() override;
    // Deletes the stored event and its postings (in the same transaction) and sets RowId
    // back to 0; does nothing before Gravar.
    void Excluir() override;

    int GetRowId() const { return m_rowId; }
    const std::vector<ILancamentoContabilPtr>& GetLancamentos() const { return m_lancamentos; }

private:
    platform::TIBDatabase* m_database;
    platform::TIBTransaction* m_transaction;
    QString m_descricao;
    core::Variant m_notaId;
    core::Variant m_pedidoId;
    core::DateTime m_dtOcorrencia;
    QString m_status;
    std::vector<ILancamentoContabilPtr> m_lancamentos;
    int m_rowId = 0;
};

} // namespace commerce
