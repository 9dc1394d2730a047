// The makers that later parts of the printing subsystem register: the CF-e sale extract and
// the pair that turns captured printer bytes into a PDF file.
#include "core/Exceptions.h"
#include "printing/EscPosPdf.h"
#include "printing/ExtratoCFe.h"

namespace printing {

namespace {

[[noreturn]] void Indisponivel(const QString& oque)
{
    throw core::EOperacaoInvalida(QStringLiteral("%1 não está disponível nesta versão.").arg(oque));
}

// The maker under the key, or an empty one.
template <typename F>
F Criador(core::TChaveServico<F> chave)
{
    const auto criador = core::ServicoOpcional(chave);
    return criador ? *criador : F();
}

} // namespace

bool ExtratoCFeVendaDisponivel()
{
    return static_cast<bool>(Criador(kCriadorExtratoCFeVenda));
}

IExtratoPtr CriarExtratoCFeVenda(const sat::TCFe& cfe, const core::IConfigurationPtr& configuracao)
{
    IExtratoPtr extrato = (*core::Servico(kCriadorExtratoCFeVenda))(cfe, configuracao);
    if (!extrato)
        Indisponivel(QStringLiteral("O extrato do CF-e"));
    return extrato;
}

bool EscPosPdfDisponivel()
{
    return Criador(kCriadorEscPosPdfDevice) && Criador(kCriadorEscPosParser);
}

TEscPosVirtualDevicePtr CriarEscPosPdfDevice(const QString& arquivo, int larguraPagina, int alturaPagina,
                                             int alturaLinha)
{
    TEscPosVirtualDevicePtr device =
        (*core::Servico(kCriadorEscPosPdfDevice))(arquivo, larguraPagina, alturaPagina, alturaLinha);
    if (!device)
        Indisponivel(QStringLiteral("A impressão em PDF"));
    return device;
}

IEscPosParserPtr CriarEscPosParser(QBuffer& stream, TCustomEscPosVirtualDevice& device)
{
    IEscPosParserPtr parser = (*core::Servico(kCriadorEscPosParser))(stream, device);
    if (!parser)
        Indisponivel(QStringLiteral("A leitura de ESC/POS"));
    return parser;
}

} // namespace printing
