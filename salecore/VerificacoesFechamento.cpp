#include "salecore/VerificacoesFechamento.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "commerce/Vendedores.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/Config.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "printing/PosPrinter.h"
#include "salecore/ContextoVenda.h"

namespace salecore {

TImpressoraFechamento ImpressoraFechamentoDaEstacao()
{
    TImpressoraFechamento i;
    auto local = data::LocalConfig();
    i.tipoComunicacao = local->ImpressoraCupomCaixa().GetTipoComunicacao();
    i.pastaUniDanfe = local->GetPastaUNIDANFE();
    i.programaUniDanfe = local->ReadString(QStringLiteral("NFe.ProgramaUNIDANFE"), QStringLiteral("unidanfe.exe"));
    i.dispositivo = local->ImpressoraCupomCaixa().GetConfiguracaoDispositivo();
    return i;
}

void TVerificacaoImpressora::VerificarImpressora(const TImpressoraFechamento& impressora)
{
    if (impressora.tipoComunicacao == kComunicacaoUniDanfe) {
        const QString pasta = impressora.pastaUniDanfe.trimmed();
        if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
            throw core::EValidationError(kMsgPastaUniDanfe);
        if (!QFileInfo(QDir(pasta).filePath(impressora.programaUniDanfe)).isFile())
            throw core::EValidationError(kMsgProgramaUniDanfe);
        return;
    }
    if (m_testada)
        return;
    bool ok = false;
    try {
        ok = testarImpressora ? testarImpressora(impressora.dispositivo) : printing::CheckPosPrinter(impressora.dispositivo);
    } catch (const std::exception& e) {
        core::Logger()->Warn(QStringLiteral("Teste da impressora de cupom: ") + QString::fromUtf8(e.what()));
    }
    if (!ok)
        throw core::EValidationError(kMsgErroImpressora);
    m_testada = true;
}

bool ExigirVendedor(const TDadosVenda& dados, const std::function<void()>& escolherVendedor)
{
    if (dados.PedidoCarregado() || !data::Config().GetExigirVendedorCxStandAlone())
        return false;
    if (escolherVendedor)
        escolherVendedor();
    const core::Variant& vendedor = dados.vendedorId;
    commerce::TVendedores vendedores;
    if (vendedor.isNull() || vendedor.isEmpty() || !vendedores.Existe(vendedor))
        throw core::EOperacaoInvalida(kMsgVendedorNaoInformado);
    return true;
}

void SetVendedor(TDadosVenda& dados, const core::Variant& vendedor,
                 const std::function<void(const QString& nome)>& mostrarNome)
{
    if (vendedor.isNull() || vendedor.isEmpty()) {
        dados.vendedorId = core::Variant::null();
        return;
    }
    commerce::TVendedores vendedores;
    if (!vendedores.Existe(vendedor))
        throw core::EValidationError(kMsgVendedorNaoCadastrado);
    dados.vendedorId = vendedor;
    QString nome;
    commerce::TVendedores::ObterNome(vendedor.toString(), nome);
    if (mostrarNome)
        mostrarNome(nome);
}

void VerificarEnderecoConsumidor(const TDadosVenda& d)
{
    if (!data::Config().GetInfEndEntgCupom() || d.enderecoConsumidor.trimmed().isEmpty())
        return;
    if (d.bairroConsumidor.trimmed().isEmpty())
        throw core::EValidationError(kMsgBairroConsumidor);
    if (d.cidadeConsumidor.trimmed().isEmpty())
        throw core::EValidationError(kMsgMunicipioConsumidor);
    if (d.ufConsumidor.trimmed().isEmpty())
        throw core::EValidationError(kMsgUFConsumidor);
}

} // namespace salecore
