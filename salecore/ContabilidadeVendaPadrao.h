#pragma once
// The ledger of installation code 4 for the sale screen: the document's transaction written
// at stage 1 with its service and goods revenue (debit "1.1.01.01" cash, credit "4.1.03"
// services or "4.1.02" goods), to which the payments add their postings; the reversal of a
// cancelled document; and the cancellation of the sale's receivables. Everything runs on the
// global connection's default transaction and never commits.
#include <QString>
#include <memory>
#include <tuple>
#include <vector>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "salecore/ContabilidadeVenda.h"

namespace commerce {
class TzvVenda;
}

namespace salecore {

inline const QString kCICCCaixa = QStringLiteral("1.1.01.01");
inline const QString kCICCReceitaMercadorias = QStringLiteral("4.1.02");
inline const QString kCICCReceitaServicos = QStringLiteral("4.1.03");

// The sale's revenue split: items in force taxed by ISS (legend "S") are services, the others
// goods; each item's total plus its surcharge minus its discounts, at four decimals.
struct TReceitasVenda
{
    double servicos = 0;
    double mercadorias = 0;
};
TReceitasVenda ReceitasVenda(const commerce::TzvVenda& venda);

// One ledger transaction of a document. The first posting with a value writes the
// transaction; later ones are added to it.
class TTransacaoContabilVendaPadrao : public ITransacaoContabilVenda
{
public:
    TTransacaoContabilVendaPadrao(const QString& descricao, const core::Variant& notaId, const core::Variant& pedidoId,
                                  const core::DateTime& data, int rowId = 0);
    void Lancar(const QString& contaDebito, const QString& contaCredito, double valor) override;
    void LancarDaConta(int contaDebitoId, const QString& contaCredito, double valor) override;
    // Postings given together: written as one transaction when none is stored yet.
    void LancarVarios(const std::vector<std::tuple<int, int, double>>& lancamentos);

    int GetRowId() const { return m_rowId; }

private:
    QString m_descricao;
    core::Variant m_notaId;
    core::Variant m_pedidoId;
    core::DateTime m_data;
    int m_rowId = 0;
};

// The transaction of a sale with its revenue postings written (nothing when both are zero).
std::shared_ptr<TTransacaoContabilVendaPadrao> GerarTransacaoContabilVenda(const commerce::TzvVenda& venda,
                                                                           const core::Variant& notaId,
                                                                           const core::Variant& pedidoId,
                                                                           const core::DateTime& data,
                                                                           const QString& descricao);

class TContabilidadeVendaPadrao : public IContabilidadeVenda
{
public:
    // Installation code 4 only; otherwise null (no transaction).
    ITransacaoContabilVendaPtr GerarTransacaoContabil(TContextoVenda& contexto, nfe::TNotas& documentos,
                                                      const QString& descricao) override;
    // The document's first stored transaction; without one (a sale whose revenue was zero), a
    // transaction made from the document's order, date and text that writes on its first posting.
    // Null when the document does not exist.
    ITransacaoContabilVendaPtr LocalizarTransacaoContabil(int notaId) override;
};

// Registers TContabilidadeVendaPadrao (the shell's start-up).
void RegistrarContabilidadeVendaPadrao();

// The cancellation (installation code 4 only, else nothing): one "C" transaction
// "CAN CF <number> " on the document's order (or on the document without one) that debits the
// revenue account ("4.1.03" for an order of type "S", "4.1.02" otherwise and without order)
// and credits cash by each cash payment (TCodigoPagamento::kDinheiro) of the document; the earlier postings of the
// order (or of the document) are marked cancelled.
void EstornarTransacaoContabil(int notaId, const core::DateTime& dataHora, int codigoInstalacao);

// The cancellation: the sale's receivables cancelled (records::TContasReceber).
void CancelarTitulos(int notaId);

} // namespace salecore
