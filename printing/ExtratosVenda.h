#pragma once
// The extracts and vouchers of a sale's document that the sale screen prints: the NFC-e and
// CF-e extracts, the cancellation vouchers, the picking-list extract and the on-account
// voucher. Their layouts come with later parts of the printing subsystem, which register
// the makers under the keys below at start-up; with no maker registered the call raises
// core::EOperacaoInvalida "... ainda não está disponível nesta versão." and prints nothing.
// The till receipt printer they print on is a service too, so tests record the texts.
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "core/Servicos.h"
#include "printing/Comprovante.h"
#include "printing/ExtratoCFe.h"
#include "sat/CFeCanc.h"

namespace printing {

// The keys of the extract settings set only by some callers.
inline const QString kExtratoImprimirCode128Venda = QStringLiteral("extrato.impressao.imprimir_code128_venda");
inline const QString kExtratoImprimirCode128Canc = QStringLiteral("extrato.impressao.imprimir_code128_canc");
inline const QString kExtratoNumPedidoWms = QStringLiteral("num_pedido_wms");

// The NFC-e sale extract from the authorised NFC-e document text (nfeProc).
using TCriadorExtratoNFCeVenda =
    std::function<IExtratoPtr(const QString& xmlNFCe, const core::IConfigurationPtr& configuracao)>;
inline constexpr core::TChaveServico<TCriadorExtratoNFCeVenda> kCriadorExtratoNFCeVenda{"extrato da NFC-e"};
IExtratoPtr CriarExtratoNFCeVenda(const QString& xmlNFCe, const core::IConfigurationPtr& configuracao);

// The CF-e cancellation extract of a loaded cancellation (not owned).
using TCriadorExtratoCFeCancelamento =
    std::function<IExtratoPtr(const sat::TCFeCanc& cancelamento, const core::IConfigurationPtr& configuracao)>;
inline constexpr core::TChaveServico<TCriadorExtratoCFeCancelamento> kCriadorExtratoCFeCancelamento{
    "extrato de cancelamento do CF-e"};
IExtratoPtr CriarExtratoCFeCancelamento(const sat::TCFeCanc& cancelamento,
                                        const core::IConfigurationPtr& configuracao);

// The receipts built from a receipt data document.
using TCriadorComprovante = std::function<IComprovantePtr(TDadosComprovantePtr dados)>;
// The NFC-e cancellation voucher.
inline constexpr core::TChaveServico<TCriadorComprovante> kCriadorComprovanteCancelamentoCupom{
    "comprovante de cancelamento da NFC-e"};
IComprovantePtr CriarComprovanteCancelamentoCupom(TDadosComprovantePtr dados);
// The picking-list cancellation voucher.
inline constexpr core::TChaveServico<TCriadorComprovante> kCriadorComprovanteCancelamentoRomaneio{
    "comprovante de cancelamento do romaneio"};
IComprovantePtr CriarComprovanteCancelamentoRomaneio(TDadosComprovantePtr dados);
// The on-account voucher.
inline constexpr core::TChaveServico<TCriadorComprovante> kCriadorComprovanteFiado{"comprovante de venda a prazo"};
IComprovantePtr CriarComprovanteFiado(TDadosComprovantePtr dados);
// The picking-list extract (the document's receipt data exported by the fiscal store).
inline constexpr core::TChaveServico<TCriadorComprovante> kCriadorExtratoRomaneioVenda{"extrato do romaneio"};
IComprovantePtr CriarExtratoRomaneioVenda(TDadosComprovantePtr dados);

// The printer of the picking-list extract.
class IImpressorExtratoRomaneio
{
public:
    virtual ~IImpressorExtratoRomaneio() = default;
    // Errors raise.
    virtual void Imprimir(const QString& texto) = 0;
};
using IImpressorExtratoRomaneioPtr = std::shared_ptr<IImpressorExtratoRomaneio>;
using TCriadorImpressorExtratoRomaneio = std::function<IImpressorExtratoRomaneioPtr()>;
inline constexpr core::TChaveServico<TCriadorImpressorExtratoRomaneio> kCriadorImpressorExtratoRomaneio{
    "impressão do extrato do romaneio"};
IImpressorExtratoRomaneioPtr CriarImpressorExtratoRomaneio();

// Each registers its maker under the key above; the program calls them at start-up.
void RegistrarCriadorExtratoNFCeVenda();
void RegistrarCriadorComprovanteCancelamentoCupom();
void RegistrarCriadorComprovanteCancelamentoRomaneio();
void RegistrarCriadorComprovanteFiado();
void RegistrarCriadorExtratoRomaneioVenda();
void RegistrarCriadorImpressorExtratoRomaneio();

// One copy of a text on the till receipt printer described by the device bundle; errors
// raise. Without a registered printer it prints through the bundle's device and model
// (PrintTextOnPosPrinter).
using TImpressoraCaixa = std::function<void(const core::IBundlePtr& dispositivo, const QString& texto)>;
inline constexpr core::TChaveServico<TImpressoraCaixa> kImpressoraCaixa{"impressora do caixa"};
void ImprimirNaImpressoraCaixa(const core::IBundlePtr& dispositivo, const QString& texto);

} // namespace printing
