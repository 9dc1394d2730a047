#pragma once
// The picking-list extract: the proof of a sale recorded without a fiscal document, 56
// columns in font B, built from the stored document as the fiscal store exports it (JSON)
// and printed on the till printer once per configured copy.
#include <QString>
#include <memory>

#include "core/Bundle.h"
#include "printing/Comprovante.h"

namespace printing {

// The extract's settings keys.
inline const QString kRomaneioAtivarGuilhotina = QStringLiteral("impressao_romaneio.ativar_guilhotina");
inline const QString kRomaneioQtdeLinhasAvancar = QStringLiteral("impressao_romaneio.qtde_linhas_avancar");
inline const QString kRomaneioEspacamentoEntreLinhas = QStringLiteral("impressao_romaneio.espacamento_entre_linhas");
inline const QString kRomaneioImprimirCabecalho = QStringLiteral("impressao_romaneio.imprimir_cabecalho");
inline const QString kRomaneioIndiceBmp = QStringLiteral("impressao_romaneio.indice_bmp");

class IExtratoRomaneio
{
public:
    virtual ~IExtratoRomaneio() = default;
    virtual core::IConfigurationPtr GetConfiguracao() = 0;
    virtual void SetConfiguracao(const core::IConfigurationPtr& configuracao) = 0;
    // The whole extract: lines ended by CR LF, tags inline.
    virtual void GerarTexto(QString& texto) = 0;
};
using IExtratoRomaneioPtr = std::shared_ptr<IExtratoRomaneio>;

class TCustomExtratoRomaneio : public IExtratoRomaneio
{
public:
    // The defaults (cut on, 5 feed lines, line spacing 18), then every entry of the given
    // bundle over them.
    explicit TCustomExtratoRomaneio(const core::IBundlePtr& configuracao = nullptr);

    core::IConfigurationPtr GetConfiguracao() override { return m_configuracao; }
    void SetConfiguracao(const core::IConfigurationPtr& configuracao) override { m_configuracao = configuracao; }

private:
    core::IConfigurationPtr m_configuracao;
};

class TExtratoRomaneioVenda : public TCustomExtratoRomaneio
{
public:
    // core::ERecNotFoundError "Erro: Não foi informado nenhum dado para imprimir" without a
    // document.
    explicit TExtratoRomaneioVenda(TDadosComprovantePtr dados, const core::IBundlePtr& configuracao = nullptr);

    void GerarTexto(QString& texto) override;

protected:
    // The company's installation code (cod_cliente): 6 shows barcodes instead of codes.
    virtual int CodigoInstalacao() const;

private:
    TDadosComprovantePtr m_dados;
};

class TImpressorExtratoRomaneio
{
public:
    TImpressorExtratoRomaneio() = delete;
    // Blank text: nothing. Otherwise each copy of "ImpressoraCaixa.QtdeVias" on a freshly
    // opened device of the station's till printer; a failed copy asks whether to try again
    // and, answered Sim, resumes at that copy; answered Não, the remaining copies are not
    // printed and nothing is raised (the operator has seen the error).
    static void Imprimir(const QString& texto);
};

} // namespace printing
