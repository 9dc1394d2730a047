#pragma once
// The extracts and vouchers of a sale's document that the sale screen prints: the NFC-e and
// CF-e extracts, the cancellation vouchers, the picking-list extract and the on-account
// voucher. Their layouts come with later parts of the printing subsystem, which register
// the makers at start-up; with no maker registered the call raises
// core::EOperacaoInvalida "... ainda não está disponível nesta versão." and prints nothing.
// The till receipt printer they print on sits behind one hook, so tests record the texts.
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"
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
void RegistrarCriadorExtratoNFCeVenda(TCriadorExtratoNFCeVenda criador);
IExtratoPtr CriarExtratoNFCeVenda(const QString& xmlNFCe, const core::IConfigurationPtr& configuracao);

// The CF-e cancellation extract of a loaded cancellation (not owned).
using TCriadorExtratoCFeCancelamento =
    std::function<IExtratoPtr(const sat::TCFeCanc& cancelamento, const core::IConfigurationPtr& configuracao)>;
void RegistrarCriadorExtratoCFeCancelamento(TCriadorExtratoCFeCancelamento criador);
IExtratoPtr CriarExtratoCFeCancelamento(const sat::TCFeCanc& cancelamento,
                                        const core::IConfigurationPtr& configuracao);

// The receipts built from a receipt data document.
using TCriadorComprovante = std::function<IComprovantePtr(TDadosComprovantePtr dados)>;
// The NFC-e cancellation voucher.
void RegistrarCriadorComprovanteCancelamentoCupom(TCriadorComprovante criador);
IComprovantePtr CriarComprovanteCancelamentoCupom(TDadosComprovantePtr dados);
// The picking-list cancellation voucher.
void RegistrarCriadorComprovanteCancelamentoRomaneio(TCriadorComprovante criador);
IComprovantePtr CriarComprovanteCancelamentoRomaneio(TDadosComprovantePtr dados);
// The on-account voucher.
void RegistrarCriadorComprovanteFiado(TCriadorComprovante criador);
IComprovantePtr CriarComprovanteFiado(TDadosComprovantePtr dados);
// The picking-list extract (the document's receipt data exported by the fiscal store).
void RegistrarCriadorExtratoRomaneioVenda(TCriadorComprovante criador);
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
void RegistrarCriadorImpressorExtratoRomaneio(TCriadorImpressorExtratoRomaneio criador);
IImpressorExtratoRomaneioPtr CriarImpressorExtratoRomaneio();

// One copy of a text on the till receipt printer described by the device bundle; errors
// raise. The default prints through the bundle's device and model (PrintTextOnPosPrinter).
using TImpressoraCaixa = std::function<void(const core::IBundlePtr& dispositivo, const QString& texto)>;
// Sets the printer and returns the previous one; an empty one puts the default back.
TImpressoraCaixa DefinirImpressoraCaixa(TImpressoraCaixa impressora);
void ImprimirNaImpressoraCaixa(const core::IBundlePtr& dispositivo, const QString& texto);

} // namespace printing
