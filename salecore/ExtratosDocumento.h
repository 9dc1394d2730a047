#pragma once
// Printing a stored document of the till: the NFC-e and CF-e extracts (the closing's print,
// the reprint of the options menu), the picking-list extract, the on-account voucher and the
// cancellation voucher. The texts come from the printing subsystem's builders
// (printing/ExtratosVenda.h); this unit gives them their settings and data and prints the
// result on the till receipt printer as many times as the copies say, or writes a CF-e
// extract to a text file when the station asks for that. Printing errors reach the caller,
// except in the cancellation voucher, which asks whether to try again.
#include <QString>
#include <functional>

#include "core/Bundle.h"
#include "core/MensagensOperador.h"
#include "core/Servicos.h"

namespace salecore {

class ICaixaMovimentosVenda;

inline const QString kMsgCupomNaoLocalizadoReimpressao = QStringLiteral("Erro: O cupom fiscal não foi localizado");
inline const QString kMsgComprovanteCancelamentoSemCupom = QStringLiteral(
    "Erro: Não foi possível imprimir o comprovante de cancelamento. Cupom não encontrado.");
inline const QString kMsgNFCeEmPdfIndisponivel = QStringLiteral(
    "Impressão de NFC-e diretamente em PDF indisponível.\r\n"
    "Entre nas configurações do sistema (Ctrl+F12/Impressão de cupons) pra imprimir com o Unidanfe");
inline const QString kTituloComprovanteCancelamento = QStringLiteral("Vendalux - Caixa");

// The settings bundle of an extract, from the station's till printer and extract settings.
enum class TTipoExtrato { NFCeVenda, CFeVenda, CFeCancelamento };
core::IConfigurationPtr ConfiguracaoExtrato(TTipoExtrato tipo, const QString& codigoPedido);

// The NFC-e extract of document notaId; a document without its NFC-e XML prints nothing.
void ImprimirExtratoNFCe(int notaId);
// The CF-e sale extract of xmlCFe, then the cancellation extract of xmlCancelamento; an
// empty text skips its extract. With "CFe.impressao_txt" on each extract goes to a file
// "CFe_" / "CFeCanc_" + date and time to the millisecond + ".txt" in the program folder
// (never overwriting another) and nothing is printed.
void ImprimirExtratoCFe(const QString& xmlCFe, const QString& xmlCancelamento, const QString& codigoPedido);
// The stored CF-e document again (sale and, when cancelled, cancellation).
void ReimprimirCupom(int notaId);
// "PV", "DAV", "DAVOS" or "OS" and the order number in ten digits; empty without an order.
QString DescricaoPedidoDoCupom(int notaId);

// The closing's print of a document (stage 7) and of the coupon made from a picking list:
// mode 0 the picking-list extract; otherwise by ImpressoraCupomCaixa.Tipo_Comunicacao:
// 3 the DANFE, 4 the CF-e as PDF (mode 1) or the refusal kMsgNFCeEmPdfIndisponivel (mode 3),
// 0 to 2 the NFC-e extract (mode 3). `estagio` only goes to the log.
void ImprimirCupom(int notaId, int modoOperacao, int estagio);
// The CF-e of an access key printed to PDF: the till facade's, registered at start-up.
using TImpressaoCFePdf = std::function<void(const QString& chaveAcesso)>;
inline constexpr core::TChaveServico<TImpressaoCFePdf> kImpressaoCFePdf{"impressão do CF-e em PDF"};

// The picking-list extract of the document (its receipt data exported by the fiscal store).
void ImprimirExtratoRomaneio(int notaId);

// The on-account voucher of the receivables of a document (porPedido false) or of an order;
// none: nothing is printed. `caixa` gives the till number and session (null: the station's
// number, no session).
void ImprimirComprovanteFiado(int id, bool porPedido, ICaixaMovimentosVenda* caixa = nullptr);

// The instalment split of document notaId on the till receipt printer: its titles are read
// when the text is built, so a failure there asks kMsgDesdobramentoNaoGerado's question
// like a printer failure; Não raises the failure. No titles: nothing is printed.
void ImprimirComprovanteDesdobramento(int notaId, int numeroCaixa);
inline const QString kMsgDesdobramentoNaoGerado =
    QStringLiteral("O comprovante do desdobramento das parcelas não pôde ser gerado: ");

// The cancellation voucher of document notaId by its model: CFe the CF-e cancellation
// extract, NFCe the NFC-e cancellation voucher, Romaneio the picking-list cancellation voucher,
// any other nothing. A missing row raises kMsgComprovanteCancelamentoSemCupom; a printing
// error asks the operator (Sim prints again, Não gives up) in the operator box with the error
// icon, or, with `forma` Caixa (the sale screen's cancellation), in the standard question box.
// `flags` only goes to the log.
void ImprimirComprovanteCancelamento(int notaId, int flags, ICaixaMovimentosVenda* caixa = nullptr,
                                     core::TFormaMensagem forma = core::TFormaMensagem::Operador);

} // namespace salecore
