#pragma once
// The rows of the till session's page reports (the analytic movement report and the
// detailed closing report) and the lines of the synthetic closing report, read without
// widgets. Every reader runs on the session the caller gives, so one report reads all its
// sections on one read-only transaction; nothing here writes or commits.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/DateTime.h"
#include "core/JsonValue.h"

namespace data {
class IConnectionSession;
}

namespace salecore {

// ---- analytic movement report ---------------------------------------------------------------

// One movement group of the session, in time order (then by movement id).
struct TLinhaMovimentoAnalitico
{
    core::DateTime hora;
    QString descricao;
    QString nomeUsuario;
    QString numCupom;  // the note's number; empty without one
    QString numPedido; // "PV00000000123"; empty without an order of a known type
    // The linked records' numbers: receipt, payment, expense, advance, refund, delivery
    // (the report's column order "REC", "PGT", "DSP", "ADI", "RES", "ENT").
    std::optional<qint64> numRecebimento;
    std::optional<qint64> numPagamento;
    std::optional<qint64> numDespesa;
    std::optional<qint64> numAdiantamento;
    std::optional<qint64> numRessarcimento;
    std::optional<qint64> numEntrega;
    double vrEntrada = 0; // 0 when there is none
    double vrSaida = 0;
};

std::vector<TLinhaMovimentoAnalitico> LerMovimentoAnalitico(data::IConnectionSession& sessao, int numeroCaixa,
                                                            int sessaoId);

// A linked number as the analytic report prints it: at least six digits, "-" when empty.
QString TextoNumeroVinculo(const std::optional<qint64>& numero);

// ---- detailed closing report -------------------------------------------------------------------

// The per-form amounts of a sales, orders, receipts or payments row. Each movement counts in
// exactly one of the form columns; "Outros" takes what no other column takes.
struct TValoresPorForma
{
    double dinheiro = 0;
    double pix = 0;
    double cheque = 0;
    double boleto = 0;
    double duplicata = 0;
    double cartao = 0;
    double valeCredito = 0;
    double outros = 0;
    double total = 0;
    double cancelado = 0; // sales and orders only

    TValoresPorForma& operator+=(const TValoresPorForma& outro);
};

// The detail line under a sales or orders row. Empty texts and absent numbers are not printed.
struct TDetalheDocumento
{
    std::optional<core::DateTime> dhEmissao;
    std::optional<qint64> numEntrega;
    QString statusEntrega; // "Em andam. ", "Finalizada", "Cancelada ", "Devolvida " or empty
    QString nomeVendedor;
    std::optional<qint64> codCliente;
    QString nomeCliente;
};

struct TLinhaVendaFechamento
{
    QString documento;
    QString pedido; // tipo and the ten-digit number ("PV0000000123"; ten zeros without an order)
    double valorContabil = 0;
    bool cancelada = false; // printed in red
    TValoresPorForma formas;
    TDetalheDocumento detalhe;
};

struct TLinhaPedidoFechamento
{
    QString documento;
    double valorPedido = 0;
    bool cancelado = false; // printed in red
    TValoresPorForma formas;
    TDetalheDocumento detalhe;
};

struct TLinhaRecebimentoFechamento
{
    std::optional<qint64> numRecebimento;
    double valor = 0;
    TValoresPorForma formas;
    std::optional<core::DateTime> dhPgto;
    std::optional<qint64> codCliente;
    QString nomeCliente;
};

struct TLinhaPagamentoFechamento
{
    std::optional<qint64> numPagamento;
    QString documento;
    double valor = 0;
    TValoresPorForma formas; // a payable paid in cash is positive
    std::optional<core::DateTime> dhPgto;
    std::optional<qint64> codFornecedor;
    QString nomeFornecedor;
};

// Supplies, withdrawals, expenses, advances and refunds.
struct TLinhaMovimentoFechamento
{
    core::DateTime dataHora;
    QString descricao;
    QString descFormaPgto; // not in supplies
    double valor = 0;
    // Advances and refunds.
    std::optional<qint64> codCliente;
    QString nomeCliente;
    // Refunds.
    std::optional<qint64> numero;
    QString observacoes;
};

struct TLinhaOperacaoCartaoPos
{
    QString serial;
    QString op; // "V" sale, "R" receipt, "A" advance
    QString documento;
    QString tipo; // "Déb" or "Créd"
    QString nsu;
    QString numAut;
    double valor = 0;
    int qtdParcelas = 0;
};

struct TLinhaResumoForma
{
    QString codigo;
    QString descricao;
    double valor = 0;
};

struct TRelatorioFechamentoCaixa
{
    // False when the session does not exist (the report then prints its headers only).
    bool sessaoEncontrada = false;
    int numeroCaixa = 0;
    int sessaoId = 0;
    core::DateTime dataMovimento;
    int codOperador = 0;
    QString nomeOperador;

    std::vector<TLinhaVendaFechamento> vendas;
    std::vector<TLinhaPedidoFechamento> pedidos;
    std::vector<TLinhaRecebimentoFechamento> recebimentos;
    std::vector<TLinhaPagamentoFechamento> pagamentos;
    std::vector<TLinhaMovimentoFechamento> suprimentos;
    std::vector<TLinhaMovimentoFechamento> sangrias;
    std::vector<TLinhaMovimentoFechamento> despesas;
    std::vector<TLinhaMovimentoFechamento> adiantamentos;
    std::vector<TLinhaMovimentoFechamento> ressarcimentos;
    std::vector<TLinhaOperacaoCartaoPos> operacoesPos;
    std::vector<TLinhaResumoForma> resumoFormas;
};

TRelatorioFechamentoCaixa LerFechamentoCaixa(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId);
// The session's amounts per payment form the closing counts (visible forms and 81, 82, 97),
// by code, those above zero only: the closing report's summary and the closing document's.
std::vector<TLinhaResumoForma> LerResumoFormas(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId);

// ---- synthetic closing report ------------------------------------------------------------------

// The synthetic report's lines (with their "<h>" tags) from a session's closing data document
// (TCaixa::ObterDadosFechamento).
QStringList LinhasFechamentoSintetico(const core::JsonValue& dadosFechamento);

// The closing data document of the session for the synthetic report: the closing document
// with the session's own operator in place of the one logged in now. Raises
// core::EValidationError "Sessão não encontrada" for an unknown session.
core::JsonValue DadosFechamentoSintetico(int numeroCaixa, int sessaoId);

} // namespace salecore
