#pragma once
// Writes sent to the server together. Through a server every statement is a round trip,
// and a closing writes a row per item in several tables. While a TLoteEscrita is open on a
// transaction, the runs ExecutarEscrita is given (an INSERT, UPDATE or DELETE returning
// nothing) wait on the transaction and go as EXECUTE BLOCKs of up to 32 runs; a block's
// text depends only on the runs' statements, so each is prepared once per attachment.
// What waits goes before any other statement runs on the transaction, before it commits
// and when the batch is sent; a rollback drops it. The runs keep their order. When a
// block fails, its runs go again one by one (the failed block left nothing behind): those
// before the failing one are written and that one raises its own error, as unbatched.
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/IBSQL.h"

namespace platform {

class TIBTransaction;

// How a run or a block goes to the server: the caller's rule for rows other stations
// hold (run it again after an update conflict). Empty: sent as it is.
using TExecutorEscrita = std::function<void(const std::function<void()>& enviar)>;

// Told that a run changed no row; it raises the run's own error. A run queued in a batch
// is told when its block is sent, and the runs after it in the queue are not sent.
using TSemLinhas = std::function<void()>;

// The writes waiting on one transaction (TIBTransaction::EscritasAdiadas).
class TEscritasAdiadas
{
public:
    explicit TEscritasAdiadas(TIBTransaction& transaction);
    ~TEscritasAdiadas();

    // Whether a batch is open: only then are runs queued.
    bool Aberta() const { return m_lotes > 0; }
    bool Pendentes() const { return !m_fila.empty(); }
    // Queues the run with its current values; false when a block cannot take it (the
    // caller runs it).
    bool Adiar(TIBSQL& sql, const TSemLinhas& semLinhas, const TExecutorEscrita& executor);
    // Sends what waits, in order. A failure leaves nothing waiting and is raised.
    void Enviar();
    void Descartar() { m_fila.clear(); }

private:
    friend class TLoteEscrita;
    // What a block needs of a statement's text, worked out once per text.
    struct TDeclaracoes
    {
        QStringList tipos; // each marker's declaration; empty when a block cannot take it
        int bytes = 0;     // what its values take in the block's message, at most
        bool aceita = false;
    };
    struct TItem
    {
        TExecucaoEscrita execucao;
        std::shared_ptr<const TDeclaracoes> declaracoes;
        TSemLinhas semLinhas;
        TExecutorEscrita executor;
    };
    // A block's statement, made once per sequence of texts: its own text as sent, its
    // parameters' names and the statement object that runs it.
    struct TBloco
    {
        QStringList textos;
        std::vector<bool> checagens;
        std::unique_ptr<TIBSQL> sql;
    };
    std::shared_ptr<const TDeclaracoes> Declaracoes(const TExecucaoEscrita& execucao);
    static size_t Chave(const std::vector<TItem>& itens, size_t inicio, size_t quantos);
    // The block made before for these runs' texts, or null.
    TBloco* Procurar(const std::vector<TItem>& itens, size_t inicio, size_t quantos) const;
    // That block, made now when there is none.
    TBloco& Bloco(const std::vector<TItem>& itens, size_t inicio, size_t quantos);
    // Whether the runs' texts repeat, twice over at least, with a period of a few runs.
    static bool Periodico(const std::vector<TItem>& itens, size_t inicio, size_t quantos);
    // How many of the runs from `inicio` the next block takes (1: the run goes alone).
    size_t TamanhoBloco(const std::vector<TItem>& itens, size_t inicio) const;
    // Sends the runs; the place of the first that changed no row and has a check, or -1.
    int EnviarBloco(const std::vector<TItem>& itens, size_t inicio, size_t quantos);
    // Runs one as its own statement; false when it changed no row and has a check.
    bool EnviarUm(const TItem& item);

    TIBTransaction& m_transaction;
    std::vector<TItem> m_fila;
    int m_lotes = 0;
    QHash<QString, std::shared_ptr<const TDeclaracoes>> m_declaracoes;
    QMultiHash<size_t, std::shared_ptr<TBloco>> m_blocos;
    std::unique_ptr<TIBSQL> m_um;
};

// A batch open on a transaction for the life of the object; on an embedded attachment, where
// a statement costs no round trip, it queues nothing.
class TLoteEscrita
{
public:
    explicit TLoteEscrita(TIBTransaction* transaction);
    // Closes the batch. What still waits (an error ended the batch's work early) goes
    // before the transaction's next statement or commit, or with its rollback.
    ~TLoteEscrita();
    TLoteEscrita(const TLoteEscrita&) = delete;
    TLoteEscrita& operator=(const TLoteEscrita&) = delete;

    // Sends what waits now, raising what a run raises.
    void Enviar();

private:
    TIBTransaction* m_transaction;
};

// Runs the statement's write now, or queues it when a batch is open on its transaction.
// `semLinhas`, when given, is told when the run changed no row; `executor` runs the send.
void ExecutarEscrita(TIBSQL& sql, const TSemLinhas& semLinhas = {}, const TExecutorEscrita& executor = {});

} // namespace platform
