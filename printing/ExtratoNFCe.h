#pragma once
// The NFC-e receipt extract ("Documento Auxiliar da Nota Fiscal de Consumidor Eletronica"):
// the issued note's nfeProc laid out as receipt tag text for 56 columns of the condensed
// font B. The extract never prints; it returns text.
#include <QString>
#include <memory>

#include "core/Bundle.h"
#include "printing/ExtratoCFe.h"

namespace printing {

// The extract settings it reads besides the ones of printing/ExtratoCFe.h.
inline const QString kExtratoResumido = QStringLiteral("extrato.impressao.resumido");
inline const QString kExtratoModoHomologacao = QStringLiteral("extrato.impressao.modo_homologacao");
inline const QString kExtratoIndiceBmp = QStringLiteral("extrato.impressao.indice_bmp");

class IExtratoNFCe : public IExtrato
{
public:
    // The whole extract. With `contingencia` (or a document not issued normally) the
    // contingency banner prints; `segunda` has no effect. Each call builds the text anew.
    virtual void GerarTexto(bool contingencia, bool segunda, QString& texto) = 0;
    // The sale core's call: contingency as the document says.
    using IExtrato::GerarTexto;
};
using IExtratoNFCePtr = std::shared_ptr<IExtratoNFCe>;

class TCustomExtratoNFCe : public IExtratoNFCe
{
public:
    // The defaults (no cut, 5 feed lines, line spacing 18, header on), then every entry of
    // the given bundle over them.
    explicit TCustomExtratoNFCe(const core::IBundlePtr& configuracao = nullptr);

    core::IConfigurationPtr GetConfiguracao() override { return m_configuracao; }
    void SetConfiguracao(const core::IConfigurationPtr& configuracao) override;
    void GerarTexto(QString& texto) override { GerarTexto(false, false, texto); }
    using IExtratoNFCe::GerarTexto;

protected:
    core::IConfigurationPtr m_configuracao;
};

// The payment name of an NFC-e payment code (tPag), "Forma de Pagamento Desconhecida" for
// any other.
QString NomeFormaPagamento(const QString& tPag);

class TExtratoNFCeVenda : public TCustomExtratoNFCe
{
public:
    // Parses the document once; core::EXmlDocumentError "O XML da NFC-e é inválido: ..."
    // when it is not well formed.
    explicit TExtratoNFCeVenda(const QString& xml, const core::IBundlePtr& configuracao = nullptr);
    ~TExtratoNFCeVenda() override;

    // core::EXmlDocumentError naming a required element the document lacks, or a number or
    // date element that does not read.
    void GerarTexto(bool contingencia, bool segunda, QString& texto) override;
    using TCustomExtratoNFCe::GerarTexto;

private:
    struct TDocumento;
    std::unique_ptr<TDocumento> m_documento;
};

} // namespace printing
