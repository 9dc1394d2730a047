// The registered makers of a sale document's extracts and vouchers and the till printer hook.
#include <QMutex>

#include "core/Exceptions.h"
#include "core/Gancho.h"
#include "printing/ExtratosVenda.h"
#include "printing/PosPrinter.h"

namespace printing {

namespace {

[[noreturn]] void Indisponivel(const QString& oque)
{
    throw core::EOperacaoInvalida(QStringLiteral("%1 ainda não está disponível nesta versão.").arg(oque));
}

// One maker slot: set and read under a lock, called outside it.
template <typename F>
class TRegistro
{
public:
    void Registrar(F criador)
    {
        QMutexLocker lock(&m_lock);
        m_criador = std::move(criador);
    }
    F Atual()
    {
        QMutexLocker lock(&m_lock);
        return m_criador;
    }

private:
    QMutex m_lock;
    F m_criador;
};

TRegistro<TCriadorExtratoNFCeVenda> g_extratoNFCe;
TRegistro<TCriadorExtratoCFeCancelamento> g_extratoCFeCanc;
TRegistro<TCriadorComprovante> g_cancelamentoCupom;
TRegistro<TCriadorComprovante> g_cancelamentoRomaneio;
TRegistro<TCriadorComprovante> g_fiado;
TRegistro<TCriadorComprovante> g_extratoRomaneio;
TRegistro<TCriadorImpressorExtratoRomaneio> g_impressorRomaneio;
core::TGancho<TImpressoraCaixa> g_impressora;

IComprovantePtr Criar(TRegistro<TCriadorComprovante>& registro, TDadosComprovantePtr dados, const QString& oque)
{
    const TCriadorComprovante criador = registro.Atual();
    IComprovantePtr comprovante = criador ? criador(std::move(dados)) : nullptr;
    if (!comprovante)
        Indisponivel(oque);
    return comprovante;
}

} // namespace

void RegistrarCriadorExtratoNFCeVenda(TCriadorExtratoNFCeVenda criador)
{
    g_extratoNFCe.Registrar(std::move(criador));
}

IExtratoPtr CriarExtratoNFCeVenda(const QString& xmlNFCe, const core::IConfigurationPtr& configuracao)
{
    const TCriadorExtratoNFCeVenda criador = g_extratoNFCe.Atual();
    IExtratoPtr extrato = criador ? criador(xmlNFCe, configuracao) : nullptr;
    if (!extrato)
        Indisponivel(QStringLiteral("O extrato da NFC-e"));
    return extrato;
}

void RegistrarCriadorExtratoCFeCancelamento(TCriadorExtratoCFeCancelamento criador)
{
    g_extratoCFeCanc.Registrar(std::move(criador));
}

IExtratoPtr CriarExtratoCFeCancelamento(const sat::TCFeCanc& cancelamento, const core::IConfigurationPtr& configuracao)
{
    const TCriadorExtratoCFeCancelamento criador = g_extratoCFeCanc.Atual();
    IExtratoPtr extrato = criador ? criador(cancelamento, configuracao) : nullptr;
    if (!extrato)
        Indisponivel(QStringLiteral("O extrato de cancelamento do CF-e"));
    return extrato;
}

void RegistrarCriadorComprovanteCancelamentoCupom(TCriadorComprovante criador)
{
    g_cancelamentoCupom.Registrar(std::move(criador));
}

IComprovantePtr CriarComprovanteCancelamentoCupom(TDadosComprovantePtr dados)
{
    return Criar(g_cancelamentoCupom, std::move(dados), QStringLiteral("O comprovante de cancelamento da NFC-e"));
}

void RegistrarCriadorComprovanteCancelamentoRomaneio(TCriadorComprovante criador)
{
    g_cancelamentoRomaneio.Registrar(std::move(criador));
}

IComprovantePtr CriarComprovanteCancelamentoRomaneio(TDadosComprovantePtr dados)
{
    return Criar(g_cancelamentoRomaneio, std::move(dados), QStringLiteral("O comprovante de cancelamento do romaneio"));
}

void RegistrarCriadorComprovanteFiado(TCriadorComprovante criador)
{
    g_fiado.Registrar(std::move(criador));
}

IComprovantePtr CriarComprovanteFiado(TDadosComprovantePtr dados)
{
    return Criar(g_fiado, std::move(dados), QStringLiteral("O comprovante de venda a prazo"));
}

void RegistrarCriadorExtratoRomaneioVenda(TCriadorComprovante criador)
{
    g_extratoRomaneio.Registrar(std::move(criador));
}

IComprovantePtr CriarExtratoRomaneioVenda(TDadosComprovantePtr dados)
{
    return Criar(g_extratoRomaneio, std::move(dados), QStringLiteral("O extrato do romaneio"));
}

void RegistrarCriadorImpressorExtratoRomaneio(TCriadorImpressorExtratoRomaneio criador)
{
    g_impressorRomaneio.Registrar(std::move(criador));
}

IImpressorExtratoRomaneioPtr CriarImpressorExtratoRomaneio()
{
    const TCriadorImpressorExtratoRomaneio criador = g_impressorRomaneio.Atual();
    IImpressorExtratoRomaneioPtr impressor = criador ? criador() : nullptr;
    if (!impressor)
        Indisponivel(QStringLiteral("A impressão do extrato do romaneio"));
    return impressor;
}

TImpressoraCaixa DefinirImpressoraCaixa(TImpressoraCaixa impressora)
{
    return g_impressora.Definir(std::move(impressora));
}

void ImprimirNaImpressoraCaixa(const core::IBundlePtr& dispositivo, const QString& texto)
{
    if (const TImpressoraCaixa impressora = g_impressora.Atual())
        impressora(dispositivo, texto);
    else
        PrintTextOnPosPrinter(dispositivo, texto);
}

} // namespace printing
