#pragma once
// The coupons of picking lists issued later by the till facade (TSistemaPDV members defined
// in CuponsRomaneio.cpp): the texts, the setting of the waiting time and the coupon store's
// routine that copies a picking list into a new coupon, which the NF-e subsystem registers.
// Until it does, every attempt fails with kMsgCupomRomaneioIndisponivel and nothing is written.
#include <QString>
#include <functional>
#include <memory>

#include "core/DateTime.h"
#include "core/Servicos.h"

namespace nfe {
class TCuponsFiscaisEletronicos;
}

namespace shell {

inline const QString kMsgAguardeOperacaoInterna = QStringLiteral("Aguarde. Há uma operação interna em andamento...");
inline const QString kNotificacaoErroCupomRomaneio = QStringLiteral("NTF_PDV_001");
inline const QString kAssuntoErroCupomRomaneio =
    QStringLiteral("Erro ao tentar emitir CF-e do romaneio: Id: %d, Nº: %s, CX: %.3d, Data: %s");
inline const QString kMsgCupomRomaneioIndisponivel =
    QStringLiteral("A emissão do cupom fiscal de romaneios ainda não está disponível nesta versão.");
inline const QString kObservacaoMovEstoqueCupom = QStringLiteral("VDA %s");

// The copy of the picking list `romaneioId` as a new coupon with its payments, taxes and
// stock, positioned on the new row, nothing committed. `tabelaPrecos` < 0: the picking list's
// prices; otherwise re-priced by that (0-based) price table.
using TGeradorCupomRomaneio = std::function<std::unique_ptr<nfe::TCuponsFiscaisEletronicos>(
    int modoOperacao, int romaneioId, int tabelaPrecos, bool vinculacaoCompleta)>;
inline constexpr core::TChaveServico<TGeradorCupomRomaneio> kGeradorCupomRomaneio{"cupom fiscal de romaneios"};
// Registers the coupon store's copy under kGeradorCupomRomaneio: the picking list's prices
// when tabelaPrecos < 0, else re-priced by that table.
void RegistrarGeradorCupomRomaneio();

// Called after SEFAZ answered a coupon's send and before its commit (tests stop the process
// there); none registered: nothing.
using TAposEnvioCupomRomaneio = std::function<void(int cupomId)>;
inline constexpr core::TChaveServico<TAposEnvioCupomRomaneio> kAposEnvioCupomRomaneio{
    "após o envio do cupom de romaneio"};

// The price-table index a coupon is re-priced with for the company parameter
// tabela_preco_cupom; -1: no re-pricing (below 1).
int TabelaPrecosCupomRomaneio(int tabelaPrecoCupom);

// Whole minutes from `emissao` to `agora`, either way.
int MinutosDesdeEmissao(const core::DateTime& emissao, const core::DateTime& agora);

} // namespace shell
