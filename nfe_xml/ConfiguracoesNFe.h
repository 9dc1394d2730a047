#pragma once
// The settings the NF-e component holds for its notes. The note list copies them into each new
// model (model, version, emission type, environment) and into the writer's options before
// every writing; nothing in the program changes them, so every note starts from the defaults
// below and the note store sets model, emission type and environment itself.
//
// Only the settings the issue reads are kept: signing, schema validation, certificates and the
// web services belong to the closed library, so their settings would do nothing here.
#include <QString>
#include <cstdint>

#include "nfe_xml/TabelasDfe.h"
#include "nfe_xml/TabelasNFe.h"
#include "nfe_xml/TimeZoneConf.h"

namespace nfe_xml {

// The general group: the document and the writer's text rules.
class TGeralConfNFe
{
public:
    static const QString& FormatoAlertaPadrao();

    TpcnModeloDF ModeloDF() const { return m_modeloDF; }
    void SetModeloDF(TpcnModeloDF valor) { m_modeloDF = valor; }
    // 55 or 65, following `ModeloDF`.
    int ModeloDFCodigo() const;

    TpcnVersaoDF VersaoDF = TpcnVersaoDF::ve400;
    TDfeTipoEmissao FormaEmissao = TDfeTipoEmissao::teNormal;

    // The stored pattern when it names at least one placeholder; otherwise the default, so an
    // alert never loses what it is about.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString& valor) { m_formatoAlerta = valor; }

    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

private:
    TpcnModeloDF m_modeloDF = TpcnModeloDF::moNFe;
    QString m_formatoAlerta = FormatoAlertaPadrao();
};

struct TWebServicesConf
{
    TDfeTipoAmbiente Ambiente = TDfeTipoAmbiente::taHomologacao;
    // What replaces a line break inside a text value.
    QString QuebradeLinha = QStringLiteral("|");
    // How the date-times' offset is found: the computer's zone unless set otherwise.
    TTimeZoneConf TimeZoneConf;
};

struct TArquivosConfNFe
{
    bool NormatizarMunicipios = false;
    QString PathArquivoMunicipios;
};

// The software house's technical contact: the writer derives `hashCSRT` from the CSRT.
struct TRespTecConf
{
    int IdCSRT = 0;
    QString CSRT; // secret: never logged, shown nor written out, only hashed
};

class TConfiguracoesNFe
{
public:
    TGeralConfNFe& Geral() { return m_geral; }
    const TGeralConfNFe& Geral() const { return m_geral; }
    TWebServicesConf& WebServices() { return m_webServices; }
    const TWebServicesConf& WebServices() const { return m_webServices; }
    TArquivosConfNFe& Arquivos() { return m_arquivos; }
    const TArquivosConfNFe& Arquivos() const { return m_arquivos; }
    TRespTecConf& RespTec() { return m_respTec; }
    const TRespTecConf& RespTec() const { return m_respTec; }

private:
    TGeralConfNFe m_geral;
    TWebServicesConf m_webServices;
    TArquivosConfNFe m_arquivos;
    TRespTecConf m_respTec;
};

} // namespace nfe_xml
