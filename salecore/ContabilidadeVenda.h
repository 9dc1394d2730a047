#pragma once
// The ledger postings of a sale's closing (installation code 4): the document's transaction,
// written with the service and goods totals of the sale, to which the payments add their
// postings. The ledger side registers its implementation; while none is registered a sale of
// installation code 4 is refused before its closing writes anything.
#include <QString>
#include <memory>
#include "core/Servicos.h"

namespace nfe {
class TNotas;
}

namespace salecore {

struct TContextoVenda;

class ITransacaoContabilVenda
{
public:
    virtual ~ITransacaoContabilVenda() = default;
    // A posting that debits the first account and credits the second (chart-of-accounts codes).
    virtual void Lancar(const QString& contaDebito, const QString& contaCredito, double valor) = 0;
    // The same with a money account (CONTAS id, a bank's account) on the debit side.
    virtual void LancarDaConta(int contaDebitoId, const QString& contaCredito, double valor) = 0;
};
using ITransacaoContabilVendaPtr = std::shared_ptr<ITransacaoContabilVenda>;

class IContabilidadeVenda
{
public:
    virtual ~IContabilidadeVenda() = default;
    // The transaction of the document the closing writes (date, order, document id and items
    // come from the sale), written with the totals; the caller adds the payments' postings.
    virtual ITransacaoContabilVendaPtr GerarTransacaoContabil(TContextoVenda& contexto, nfe::TNotas& documentos,
                                                              const QString& descricao) = 0;
    // The transaction stage 1 wrote for the document, for a closing resumed after it.
    virtual ITransacaoContabilVendaPtr LocalizarTransacaoContabil(int notaId) = 0;
};

inline const QString kMsgContabilidadeIndisponivel =
    QStringLiteral("A contabilização das vendas não está disponível nesta versão do programa");

// Null removes the registration.
inline constexpr core::TChaveServico<IContabilidadeVenda> kContabilidadeVenda{"contabilidade da venda"};
bool ExisteContabilidadeVenda();
// Raises data::EServicoIndisponivel kMsgContabilidadeIndisponivel when none is registered.
IContabilidadeVenda& ContabilidadeVenda();

} // namespace salecore
