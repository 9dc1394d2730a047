#pragma once
// Sellers' commission invoices: one open invoice per seller, company and period collects
// the postings the sale screen computes; a posting is never edited nor deleted, a reversal
// posting of the opposite amount undoes it. Closing sums the postings.
//
// Every statement runs in the session's transaction; nothing is committed here.
// Money is fixed point: int64 counts of ten-thousandths (12,3456 is 123456).
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/DateTime.h"
#include "core/Servicos.h"
#include "data/Connection.h"

namespace commerce {

// Ten-thousandths of the currency.
using TValor4 = int64_t;

// 5 (loose posting) and 7 (return) have no stored code: converting them raises.
enum class TOrigemComissao { Venda = 0, Corretor = 1, Grupo = 2, Faixa = 3, Produto = 4, Avulsa = 5, Global = 6, Devolucao = 7 };
enum class TTipoOpComissao { Comissao = 0, Estorno = 1, Avulso = 2 };
enum class TStatusFatura { Aberta = 0, Fechada = 1 };

// The stored codes; core::EValidationError with the operator's message when there is none.
QString OrigemParaCodigo(TOrigemComissao origem);
TOrigemComissao CodigoParaOrigem(const QString& codigo);
QString TipoOpParaCodigo(TTipoOpComissao tipo);
TTipoOpComissao CodigoParaTipoOp(const QString& codigo);
QString StatusParaCodigo(TStatusFatura status);
TStatusFatura CodigoParaStatus(const QString& codigo);

// "Now" for the invoices (period choice, reversal stamps, closing stamp): the system clock
// unless a clock is registered (tests).
using TRelogioComissoes = std::function<core::DateTime()>;
inline constexpr core::TChaveServico<TRelogioComissoes> kRelogioComissoes{"relógio das comissões"};
core::DateTime AgoraComissoes();

struct TLancamentoComissao
{
    int Id = 0;
    core::DateTime DhLanc;
    TTipoOpComissao TipoOp = TTipoOpComissao::Comissao;
    TOrigemComissao Origem = TOrigemComissao::Venda;
    std::optional<int> NotaId;
    std::optional<int> PedidoId;
    std::optional<int> IdRef;
    std::optional<int> ContasReceberId;
    TValor4 BaseCalculo = 0;
    double Percentual = 0;
    TValor4 Valor = 0;
    QString InfoAd;
    QString Observacao;
    int AcodUsuario = 0;
};
using TLancamentoComissaoPtr = std::shared_ptr<TLancamentoComissao>;
using TLancamentosComissao = std::vector<TLancamentoComissaoPtr>;

class TFaturaComissoes;
using TFaturaComissoesPtr = std::shared_ptr<TFaturaComissoes>;

class TFaturaComissoes
{
public:
    // An existing invoice by number, looked up in the session's own transaction (so an
    // invoice it made and has not committed is found). A number failing the invoice-number
    // rule, or none found, raises core::Exception "Número da fatura inválido: %s".
    static TFaturaComissoesPtr CreatePorNumero(data::IConnectionSessionPtr sessao, const QString& numero);
    // The seller's current open invoice of the company, made when there is none. Two
    // stations asking at once get the same invoice: the database keeps one open invoice per
    // seller, company and number, and the one whose insert loses reads the other's back
    // once it is committed.
    static TFaturaComissoesPtr CreateAtual(data::IConnectionSessionPtr sessao, const QString& empresa, int vendedorId);

    int GetId() const { return m_id; }
    const QString& GetNumero() const { return m_numero; }
    int GetVendedorId() const { return m_vendedorId; }
    TStatusFatura GetStatus() const { return m_status; }
    const std::optional<core::DateTime>& GetDtFin() const { return m_dtFin; }
    core::DateTime GetDtIni() const { return m_dtIni; }
    const QString& GetEmpresa() const { return m_empresa; }
    TValor4 GetValor() const { return m_valor; }
    int GetContasPagarId() const { return m_contasPagarId; }
    // In memory only.
    void SetVendedorId(int v) { m_vendedorId = v; }
    void SetNumero(const QString& v) { m_numero = v; }
    void SetStatus(TStatusFatura v) { m_status = v; }
    void SetDtFin(std::optional<core::DateTime> v) { m_dtFin = v; }
    void SetDtIni(core::DateTime v) { m_dtIni = v; }
    void SetEmpresa(const QString& v) { m_empresa = v; }
    void SetContasPagarId(int v) { m_contasPagarId = v; }

    // A commission posting (type "01") on this invoice.
    void AdicionarLancamento(const QString& observacao, TOrigemComissao origem, core::DateTime dhLanc,
                             std::optional<int> notaId, std::optional<int> pedidoId, TValor4 baseCalculo,
                             double percentual, TValor4 valor, int acodUsuario, const QString& infoAd,
                             std::optional<int> contasReceberId);
    // Reverses one posting (core::EOperacaoInvalida when not found, itself a reversal, or
    // already reversed); the reversal goes on this invoice.
    void EstornarLancamento(int lancamentoId, int acodUsuario);
    // Every unreversed commission of the note on this invoice / of the order on any invoice.
    void EstornarPorNota(int notaId, int acodUsuario);
    void EstornarPorPedido(int pedidoId, int acodUsuario);

    // Status "F", the sum of the postings (0 without any) and the end stamp when there was
    // none.
    void Fechar();
    void VincularContaPagar(int contasPagarId);
    // Moves the postings of the receivable to the seller's current invoice.
    void TransferirLancamentosDoTitulo(int contasReceberId);

    TLancamentosComissao GetLancamentos() const;
    TLancamentosComissao GetLancamentosPorContaReceber(int contasReceberId) const;
    // The invoice and its postings; "dh_lanc" in UTC with "Z".
    QJsonObject ParaJSON() const;

private:
    explicit TFaturaComissoes(data::IConnectionSessionPtr sessao) : m_sessao(std::move(sessao)) {}
    void CarregarPorId(int id);
    void Inserir(const TLancamentoComissao& lancamento);
    TLancamentosComissao Ler(const QString& sql, const QString& parametro, int valor) const;
    void EstornarLinhas(const QString& sql, const QString& parametro, int valor, int acodUsuario);

    data::IConnectionSessionPtr m_sessao;
    int m_id = 0;
    QString m_numero;
    int m_vendedorId = 0;
    TStatusFatura m_status = TStatusFatura::Aberta;
    QString m_empresa;
    core::DateTime m_dtIni;
    std::optional<core::DateTime> m_dtFin;
    TValor4 m_valor = 0;
    int m_contasPagarId = 0;
};

} // namespace commerce
