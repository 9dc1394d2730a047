// The registered makers of a sale document's extracts and vouchers and the till printer.
#include "core/Exceptions.h"
#include "printing/ExtratosVenda.h"
#include "printing/PosPrinter.h"

namespace printing {

namespace {

// Ends a request whose maker is unregistered or returned nothing. The caller passes the subject of
// the sentence with its article: "O extrato da NFC-e" gives "O extrato da NFC-e ainda não está
// disponível nesta versão." As it never returns, the line after the callers' null test always has
// a usable pointer.
[[noreturn]] void Indisponivel(const QString& oque)
{
    throw core::EOperacaoInvalida(QStringLiteral("%1 ainda não está disponível nesta versão.").arg(oque));
}

// The maker under the key, or an empty one.
template <typename F>
F Criador(core::TChaveServico<F> chave)
{
    const auto criador = core::ServicoOpcional(chave);
    // An unregistered key becomes a default-made F, which the callers must test before calling.
    return criador ? *criador : F();
}

// Shared path of three of the voucher makers below. A missing maker and a maker that returns null
// end alike in Indisponivel, so the result is never null. dados is moved into the maker and is
// gone for the caller afterwards.
IComprovantePtr Criar(core::TChaveServico<TCriadorComprovante> chave, TDadosComprovantePtr dados, const QString& oque)
{
    const TCriadorComprovante criador = Criador(chave);
    IComprovantePtr comprovante = criador ? criador(std::move(dados)) : nullptr;
    if (!comprovante)
        Indisponivel(oque);
    return comprovante;
}

} // namespace

IExtratoPtr CriarExtratoNFCeVenda(const QString& xmlNFCe, const core::IConfigurationPtr& configuracao)
{
    const TCriadorExtratoNFCeVenda criador = Criador(kCriadorExtratoNFCeVenda);
    IExtratoPtr extrato = criador ? criador(xmlNFCe, configuracao) : nullptr;
    if (!extrato)
        Indisponivel(QStringLiteral("O extrato da NFC-e"));
    return extrato;
}

IExtratoPtr CriarExtratoCFeCancelamento(const sat::TCFeCanc& cancelamento, const core::IConfigurationPtr& configuracao)
{
    const TCriadorExtratoCFeCancelamento criador = Criador(kCriadorExtratoCFeCancelamento);
    IExtratoPtr extrato = criador ? criador(cancelamento, configuracao) : nullptr;
    if (!extrato)
        Indisponivel(QStringLiteral("O extrato de cancelamento do CF-e"));
    return extrato;
}

IComprovantePtr CriarComprovanteCancelamentoCupom(TDadosComprovantePtr dados)
{
    return Criar(kCriadorComprovanteCancelamentoCupom, std::move(dados),
                 QStringLiteral("O comprovante de cancelamento da NFC-e"));
}

IComprovantePtr CriarComprovanteCancelamentoRomaneio(TDadosComprovantePtr dados)
{
    // Fetched through core::Servico instead of Criar, so the case of an unregistered key is left
    // to Servico; only a null result is reported here.
    IComprovantePtr comprovante = (*core::Servico(kCriadorComprovanteCancelamentoRomaneio))(std::move(dados));
    if (!comprovante)
        Indisponivel(QStringLiteral("O comprovante de cancelamento do romaneio"));
    return comprovante;
}

IComprovantePtr CriarComprovanteFiado(TDadosComprovantePtr dados)
{
    return Criar(kCriadorComprovanteFiado, std::move(dados), QStringLiteral("O comprovante de venda a prazo"));
}

IComprovantePtr CriarExtratoRomaneioVenda(TDadosComprovantePtr dados)
{
    return Criar(kCriadorExtratoRomaneioVenda, std::move(dados), QStringLiteral("O extrato do romaneio"));
}

IImpressorExtratoRomaneioPtr CriarImpressorExtratoRomaneio()
{
    const TCriadorImpressorExtratoRomaneio criador = Criador(kCriadorImpressorExtratoRomaneio);
    IImpressorExtratoRomaneioPtr impressor = criador ? criador() : nullptr;
    if (!impressor)
        Indisponivel(QStringLiteral("A impressão do extrato do romaneio"));
    return impressor;
}

void ImprimirNaImpressoraCaixa(const core::IBundlePtr& dispositivo, const QString& texto)
{
    // A registered till printer takes precedence over PrintTextOnPosPrinter. The choice rests on
    // registration alone: an error raised by the registered one goes to the caller, and the text
    // is not printed a second time by the other route.
    if (const TImpressoraCaixa impressora = Criador(kImpressoraCaixa))
        impressora(dispositivo, texto);
    else
        PrintTextOnPosPrinter(dispositivo, texto);
}

} // namespace printing
