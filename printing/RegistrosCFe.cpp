// The makers that later parts of the printing subsystem register: the CF-e sale extract and
// the pair that turns captured printer bytes into a PDF file.
#include <QMutex>

#include "core/Exceptions.h"
#include "printing/EscPosPdf.h"
#include "printing/ExtratoCFe.h"

namespace printing {

namespace {

QMutex g_lock;
TCriadorExtratoCFeVenda g_extratoVenda;
TCriadorEscPosPdfDevice g_pdfDevice;
TCriadorEscPosParser g_parser;

[[noreturn]] void Indisponivel(const QString& oque)
{
    throw core::EOperacaoInvalida(QStringLiteral("%1 não está disponível nesta versão.").arg(oque));
}

} // namespace

void RegistrarCriadorExtratoCFeVenda(TCriadorExtratoCFeVenda criador)
{
    QMutexLocker lock(&g_lock);
    g_extratoVenda = std::move(criador);
}

bool ExtratoCFeVendaDisponivel()
{
    QMutexLocker lock(&g_lock);
    return static_cast<bool>(g_extratoVenda);
}

IExtratoPtr CriarExtratoCFeVenda(const sat::TCFe& cfe, const core::IConfigurationPtr& configuracao)
{
    TCriadorExtratoCFeVenda criador;
    {
        QMutexLocker lock(&g_lock);
        criador = g_extratoVenda;
    }
    IExtratoPtr extrato = criador ? criador(cfe, configuracao) : nullptr;
    if (!extrato)
        Indisponivel(QStringLiteral("O extrato do CF-e"));
    return extrato;
}

void RegistrarEscPosPdf(TCriadorEscPosPdfDevice criadorDevice, TCriadorEscPosParser criadorParser)
{
    QMutexLocker lock(&g_lock);
    g_pdfDevice = std::move(criadorDevice);
    g_parser = std::move(criadorParser);
}

bool EscPosPdfDisponivel()
{
    QMutexLocker lock(&g_lock);
    return g_pdfDevice && g_parser;
}

TEscPosVirtualDevicePtr CriarEscPosPdfDevice(const QString& arquivo, int larguraPagina, int alturaPagina,
                                             int alturaLinha)
{
    TCriadorEscPosPdfDevice criador;
    {
        QMutexLocker lock(&g_lock);
        criador = g_pdfDevice;
    }
    TEscPosVirtualDevicePtr device = criador ? criador(arquivo, larguraPagina, alturaPagina, alturaLinha) : nullptr;
    if (!device)
        Indisponivel(QStringLiteral("A impressão em PDF"));
    return device;
}

IEscPosParserPtr CriarEscPosParser(QBuffer& stream, TCustomEscPosVirtualDevice& device)
{
    TCriadorEscPosParser criador;
    {
        QMutexLocker lock(&g_lock);
        criador = g_parser;
    }
    IEscPosParserPtr parser = criador ? criador(stream, device) : nullptr;
    if (!parser)
        Indisponivel(QStringLiteral("A leitura de ESC/POS"));
    return parser;
}

} // namespace printing
