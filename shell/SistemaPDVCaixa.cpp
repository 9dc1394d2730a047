// The facade's opening and closing of the till and their receipts.
#include <memory>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "printing/ComprovantesCaixa.h"
#include "printing/ImpressorComprovante.h"
#include "sale/TelaVenda.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/DlgAbreFechaCx.h"
#include "shell/SistemaPDV.h"

namespace shell {

namespace {

using printing::TRelatorioSessaoCaixa;

// Wraps the session's data in a shared pointer to const, so the receipt code can hold it without
// being able to change it. Any relatorio other than Abertura takes the closing branch.
printing::TDadosComprovantePtr DadosSessao(TRelatorioSessaoCaixa relatorio, int numeroCaixa, int sessaoId)
{
    return std::make_shared<const core::JsonValue>(relatorio == TRelatorioSessaoCaixa::Abertura
                                                       ? salecore::TCaixa::ObterDadosAbertura(numeroCaixa, sessaoId)
                                                       : salecore::TCaixa::ObterDadosFechamento(numeroCaixa, sessaoId));
}

// The receipt comes after the work's commit: whatever goes wrong here is told to the operator
// as a receipt that did not print, and the opening or closing stands.
void ImprimirRelatorio(TRelatorioSessaoCaixa relatorio, int numeroCaixa, int sessaoId)
{
    // A message pattern, chosen before the try; the catch below fills it with the exception's
    // text.
    const QString falha = relatorio == TRelatorioSessaoCaixa::Abertura ? kMsgRelatorioAberturaFalhou
                                                                       : kMsgRelatorioFechamentoFalhou;
    try {
        // DadosSessao runs as an argument inside the try, so a failed read of the session's data
        // is reported the same way as a failed print.
        printing::ImprimirRelatorioSessaoCaixa(relatorio, numeroCaixa, sessaoId,
                                               DadosSessao(relatorio, numeroCaixa, sessaoId));
    } catch (const std::exception& e) {
        const QString mensagem = core::Format(falha, core::ExceptionMessage(e));
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
    }
}

// AbrirCaixa and FecharCaixa both ask this before they show their dialog.
bool VendaEmAndamento(const TSistemaPDV& sistema)
{
    // Without a sale screen no sale can be in progress.
    const sale::ITelaVenda* tela = sistema.TelaVenda();
    // The pointer is tested first, so a missing screen answers false instead of being
    // dereferenced.
    return tela && tela->DocumentoAberto();
}

// Unlike ImprimirRelatorio, this catches nothing: a failure to read the data or build the text
// reaches the caller as an exception, and the printer's own answer is the result.
bool Imprimir(TRelatorioSessaoCaixa relatorio, int numeroCaixa, int sessaoId)
{
    const printing::TDadosComprovantePtr dados = DadosSessao(relatorio, numeroCaixa, sessaoId);
    printing::IComprovantePtr comprovante;
    if (relatorio == TRelatorioSessaoCaixa::Abertura)
        comprovante = std::make_shared<printing::TComprovanteAberturaCaixa>(dados);
    else
        comprovante = std::make_shared<printing::TComprovanteFechamentoCaixa>(dados);
    return printing::TImpressorComprovante::Imprimir(comprovante->GerarTexto());
}

} // namespace

// A dialog that returns false ends the call with no receipt. A std::exception from the receipt
// does not reach the caller, because ImprimirRelatorio handles it.
void TSistemaPDV::AbrirCaixa()
{
    if (VendaEmAndamento(*this))
        throw core::EOperacaoInvalida(kMsgVendaEmAndamentoCaixa);
    if (!AbrirDialogoAberturaFechamento(mafAbertura))
        return;
    salecore::TCaixa& caixa = salecore::Caixa();
    // Read after the dialog, because the receipt is for the session that the opening leaves
    // loaded; FecharCaixa needs the opposite order.
    const core::Variant sessao = caixa.GetSessaoId();
    // No session loaded: there is nothing to print.
    if (sessao.isNull())
        return;
    ImprimirRelatorio(TRelatorioSessaoCaixa::Abertura, caixa.GetNumeroCaixa(), sessao.toInt());
}

void TSistemaPDV::FecharCaixa()
{
    if (VendaEmAndamento(*this))
        throw core::EValidationError(kMsgVendaEmAndamentoCaixa);
    salecore::TCaixa& caixa = salecore::Caixa();
    // Read before: the closing ends the session.
    const core::Variant sessao = caixa.GetSessaoId();
    if (!AbrirDialogoAberturaFechamento(mafFechamento))
        return;
    // With no session loaded before the dialog, the closing still stands and just has no receipt.
    if (sessao.isNull())
        return;
    ImprimirRelatorio(TRelatorioSessaoCaixa::Fechamento, caixa.GetNumeroCaixa(), sessao.toInt());
}

// Prints for the till and session the caller names, without the open-sale check or the dialog of
// AbrirCaixa.
bool TSistemaPDV::ImprimirComprovanteAbertura(int numeroCaixa, int sessaoId)
{
    return Imprimir(TRelatorioSessaoCaixa::Abertura, numeroCaixa, sessaoId);
}

// The session comes from the caller, so the one loaded in salecore::Caixa() is not consulted here.
bool TSistemaPDV::ImprimirComprovanteFechamento(int numeroCaixa, int sessaoId)
{
    return Imprimir(TRelatorioSessaoCaixa::Fechamento, numeroCaixa, sessaoId);
}

} // namespace shell
