#include "nfe/EmissorNFCe.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>

#include "commerce/Clientes.h"
#include "commerce/Regioes.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/StringUtils.h"
#include "core/SystemUtils.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/NFCeConfig.h"
#include "nfe/AcertoEnvios.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/ItensNotaNFe.h"
#include "nfe/NfeErros.h"
#include "nfe/NfeProxy.h"
#include "nfe/Notas.h"
#include "nfe/PagamentosNotaNFe.h"
#include "nfe/QRCodeNFCe.h"
#include "nfe_xml/NFeComponente.h"
#include "nfe_xml/TabelasNFe.h"
#include "platform/CertificadosDigitais.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/ValidadorXsd.h"
#include "records/CFOPs.h"
#include "records/Notas_Items.h"
#include "records/Notas_Pgtos.h"

namespace nfe {

using core::Variant;
using nfe_xml::TNFe;

namespace {

core::ILogger& Log()
{
    return *core::Logger();
}

QString SoDigitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

bool Vazio(const Variant& v)
{
    return core::VarIsBlank(v);
}

int Inteiro(const QString& texto, const QString& mensagem)
{
    return core::TString::StrToIntMsg(texto.trimmed(), mensagem);
}

// A CEP typed with its hyphen is still the number it names.
int Cep(const QString& cep)
{
    const QString digitos = SoDigitos(cep);
    return digitos.isEmpty() ? 0 : Inteiro(digitos, core::Format(QStringLiteral("CEP inválido: '%s'"), cep));
}

// ---- header and parties ------------------------------------------------------------------------

// Plain ASCII: SEFAZ reads it as it is written, in every code page.
const QString kJustificativaContingencia =
    QStringLiteral("SEFAZ SEM COMUNICACAO: NFC-E EMITIDA EM CONTINGENCIA OFF-LINE");

void PreencherIde(TNotas& nota, TNFe& nfe)
{
    data::TEmpresas& empresa = data::Empresas();
    data::TConfig& config = data::Config();
    nfe_xml::TIde& ide = nfe.ide;

    const QString uf = empresa.GetAUF();
    QString codigoUF;
    commerce::TRegioes::ObterCodigoUF(uf, codigoUF);
    ide.cUF = Inteiro(codigoUF, core::Format(QStringLiteral("Codigo da UF %s não é válido: '%s'. Corrija o código no "
                                                            "cadastro de regiões."),
                                             uf, codigoUF));
    ide.mod = Inteiro(nota.GetModelo(), QStringLiteral("Modelo da NFe/NFCe inválido"));
    ide.serie = Inteiro(nota.GetSerie(), QStringLiteral("Série da NFe/NFCe inválido"));
    ide.nNF = Inteiro(nota.GetDocumento(), QStringLiteral("Número da NFe/NFCe inválido"));
    ide.dhEmi = nota.GetDVendaAsDateTime();
    const Variant saida = nota.GetDEntSaid();
    if (!core::VarIsNullOrEmpty(saida)) {
        const core::DateTime dataHora = saida.toDateTime();
        ide.dhSaiEnt = dataHora.datePart();
        ide.hSaiEnt = dataHora.timePart();
    }
    ide.tpImp = nfe_xml::TDfeTipoImpressao::tiNFCe;
    const int modo = config.GetModoEmissaoNFe();
    if (modo < 0 || modo > static_cast<int>(nfe_xml::TDfeTipoEmissao::teOffLine))
        throw core::EValidationError(
            core::Format(QStringLiteral("Modo de emissão da NFC-e inválido nos parâmetros da empresa: %d"), modo));
    ide.tpEmis = static_cast<nfe_xml::TDfeTipoEmissao>(modo);
    if (ide.tpEmis == nfe_xml::TDfeTipoEmissao::teOffLine) {
        // The moment this note entered contingency: it is issued without SEFAZ now.
        ide.dhCont = core::DateTime::now();
        ide.xJust = kJustificativaContingencia;
    }
    ide.cNF = CalcularCodigoNumerico(SoDigitos(empresa.GetACGC()), ide.nNF, ide.serie);
    QString natOp;
    records::TCFOPs::DescricaoCFOP(nota.GetCFOP().trimmed(), false, natOp);
    ide.natOp = natOp.left(60);
    ide.tpNF = nfe_xml::TTipoNF::tnSaida;
    ide.idDest = nfe_xml::TDestinoOperacao::doInterna;
    const QString municipio = empresa.GetCodMunicipio();
    ide.cMunFG = Inteiro(municipio, core::Format(QStringLiteral("Código do município da Empresa inválido: '%s'"),
                                                 municipio));
    ide.tpAmb = config.GetNFCeConfig().GetAmbiente() == 1 ? nfe_xml::TDfeTipoAmbiente::taProducao
                                                          : nfe_xml::TDfeTipoAmbiente::taHomologacao;
    const QString finalidade = nota.GetFinNfe().trimmed();
    bool ok = false;
    const int fin = finalidade.toInt(&ok);
    if (!ok || fin < 1 || fin > 4)
        throw core::EValidationError(
            core::Format(QStringLiteral("Finalidade da NF-e/NFC-e inválida no documento: '%s'"), finalidade));
    ide.finNFe = static_cast<nfe_xml::TFinalidadeNFe>(fin - 1);
    ide.procEmi = nfe_xml::TProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = core::GetFileVersionText(QCoreApplication::applicationFilePath());
    ide.indFinal = nfe_xml::TConsumidorFinal::cfConsumidorFinal;
    const QString presenca = nota.GetIndPres().trimmed();
    ide.indPres = nfe_xml::IndPresDeTexto(presenca);
    if (presenca != QLatin1String("0") && presenca != QLatin1String("1") && presenca != QLatin1String("5"))
        ide.indIntermed = nfe_xml::IndIntermedDeTexto(nota.GetIndIntermed().toString().trimmed());

    if (ide.indIntermed != nfe_xml::TIndicadorIntermediador::iiOperacaoComIntermediador)
        return;
    platform::TIBSQL sql(nota.GetDatabase(), nota.GetTransaction());
    sql.SetSQL(QStringLiteral("select coalesce(nullif(i.acpf, ''), i.acgc) as cpf_cnpj, i.arazaosocial from "
                              "fornecedor i where i.acodfornecedor = :codigo"));
    sql.ParamByName(QStringLiteral("codigo")).SetValue(nota.GetACodIntermed());
    sql.ExecQuery();
    if (!sql.Eof()) {
        nfe.infIntermed.CNPJ = SoDigitos(sql.Field(0).toString());
        nfe.infIntermed.idCadIntTran = sql.Field(1).toString().trimmed();
    }
    sql.Close();
}

void PreencherEmitente(TNFe& nfe)
{
    data::TEmpresas& empresa = data::Empresas();
    nfe_xml::TEmit& emitente = nfe.Emit;
    emitente.CNPJCPF = empresa.GetACGC();
    emitente.xNome = empresa.GetARazaoSocial();
    nfe_xml::TenderEmit& ender = emitente.enderEmit;
    ender.xLgr = empresa.GetAEndereco();
    ender.nro = QString::number(empresa.GetNumero());
    ender.xBairro = empresa.GetABairro();
    ender.cMun = nfe.ide.cMunFG;
    ender.xMun = empresa.GetACidade();
    ender.UF = empresa.GetAUF();
    if (!empresa.GetACep().trimmed().isEmpty())
        ender.CEP = Cep(empresa.GetACep());
    const QString fone = SoDigitos(empresa.GetAFone());
    if (fone.size() > 14)
        throw core::EValidationError(
            QStringLiteral("Erro: O número do telefone no cadastro da empresa ultrapassa 14 digitos."));
    ender.fone = fone;
    ender.cPais = 1058;
    ender.xPais = QStringLiteral("BRASIL");
    if (!empresa.GetACGF().trimmed().isEmpty())
        emitente.IE = empresa.GetACGF();
    emitente.CRT = nfe_xml::CRTDeTexto(empresa.GetCRT().trimmed());
}

const QString kOperacaoExterior = QStringLiteral("Não é possível emitir NFCe p/ operação interestadual ou com o exterior");

// A blank country is a customer registered without one, not one abroad.
bool PaisEstrangeiro(const QString& pais)
{
    const QString codigo = pais.trimmed();
    return !codigo.isEmpty() && codigo != QLatin1String("1058");
}

// The recipient; returns the customer's flag against product references on the document.
bool PreencherDestinatario(TNotas& nota, TNFe& nfe, bool incluirDocumento)
{
    nfe_xml::TDest& dest = nfe.dest;
    dest.indIEDest = nfe_xml::TIndicadorIEDestinatario::inNaoContribuinte;
    dest.xNome = nota.GetANomeCliente();
    if (incluirDocumento)
        dest.CNPJCPF = nota.GetACGC().toString().trimmed();

    if (!Vazio(nota.GetAEndereco())) {
        const auto exigir = [](const Variant& valor, const char* mensagem) {
            if (core::VarIsNullOrEmpty(valor))
                throw core::EOperacaoInvalida(QString::fromUtf8(mensagem));
        };
        exigir(nota.GetABairro(),
               "O bairro do endereço do cliente não foi informado. Verifique e tente novamente");
        exigir(nota.GetCodMunicipio(),
               "O código do municipio do endereço do cliente não foi informado. Verifique e tente novamente");
        exigir(nota.GetACidade(), "A cidade do endereço do cliente não foi informada. Verifique e tente novamente");
        exigir(nota.GetAUF(), "A UF do endereço do cliente não foi informada. Verifique e tente novamente");
        nfe_xml::TEnderDest& ender = dest.enderDest;
        ender.xLgr = nota.GetAEndereco().toString();
        ender.nro = QString::number(nota.GetNNumero());
        ender.xBairro = nota.GetABairro().toString();
        const QString municipio = nota.GetCodMunicipio().toString();
        ender.cMun = Inteiro(municipio,
                             core::Format(QStringLiteral("Código do município do cliente inválido '%s'"), municipio));
        ender.xMun = nota.GetACidade().toString();
        ender.UF = nota.GetAUF().toString();
        if (!Vazio(nota.GetACEP()))
            ender.CEP = Cep(nota.GetACEP().toString());
        if (!Vazio(nota.GetAFone()))
            ender.fone = SoDigitos(nota.GetAFone().toString()).left(14);
        ender.cPais = 1058;
    }

    const Variant cliente = nota.GetACodCliente();
    if (core::VarIsNullOrEmpty(cliente))
        return false;
    commerce::TClientes clientes(nota.GetDatabase(), nota.GetTransaction());
    if (!clientes.Localizar(cliente))
        return false;
    if (PaisEstrangeiro(clientes.GetCodPais()))
        throw core::EOperacaoInvalida(kOperacaoExterior);
    dest.email = clientes.GetEmailNFe();
    return clientes.GetNaoDestacRefProdNFe();
}

void PreencherEntrega(TNotas& nota, TNFe& nfe)
{
    const Variant enderecoId = nota.GetEndEntregaId();
    if (core::VarIsNullOrEmpty(enderecoId) || !data::Config().GetInfEndEntgCupom())
        return;
    platform::TIBSQL sql(nota.GetDatabase(), nota.GetTransaction());
    sql.SetSQL(QStringLiteral("select aendereco, nnumero, aponto_referencia, abairro, cod_pais, cod_municipio, "
                              "acidade, auf, acep from clientes_enderecos where id = :id"));
    sql.ParamByName(QStringLiteral("id")).SetValue(enderecoId);
    sql.ExecQuery();
    if (sql.Eof() || nfe.dest.CNPJCPF.isEmpty()) {
        sql.Close();
        return;
    }
    const auto campo = [&sql](const char* nome) { return core::VarToText(sql.FieldByName(QString::fromLatin1(nome))); };
    nfe_xml::TEntrega& entrega = nfe.entrega;
    entrega.CNPJCPF = nfe.dest.CNPJCPF;
    if (!nfe.dest.xNome.trimmed().isEmpty())
        entrega.xNome = nfe.dest.xNome;
    entrega.xLgr = campo("AENDERECO");
    entrega.nro = campo("NNUMERO");
    entrega.xCpl = campo("APONTO_REFERENCIA");
    entrega.xBairro = campo("ABAIRRO");
    const QString pais = campo("COD_PAIS");
    const QString municipio = campo("COD_MUNICIPIO");
    entrega.xMun = campo("ACIDADE");
    entrega.UF = campo("AUF");
    const QString cep = campo("ACEP");
    sql.Close();
    if (PaisEstrangeiro(pais))
        throw core::EOperacaoInvalida(kOperacaoExterior);
    entrega.cMun = Inteiro(municipio,
                           core::Format(QStringLiteral("Código do município do cliente inválido '%s'"), municipio));
    if (!cep.trimmed().isEmpty())
        entrega.CEP = Cep(cep);
    const nfe_xml::TDest& dest = nfe.dest;
    if (!dest.enderDest.fone.trimmed().isEmpty())
        entrega.fone = dest.enderDest.fone;
    if (!dest.email.trimmed().isEmpty())
        entrega.email = dest.email;
    if (!dest.IE.trimmed().isEmpty())
        entrega.IE = dest.IE;
}

void PreencherResponsavelTecnico(TNFe& nfe)
{
    data::TConfig& config = data::Config();
    const QString cnpj = config.GetCnpjSoftwareHouse();
    const QString contato = config.GetContatoSoftwareHouse();
    const QString email = config.GetEmailSoftwareHouse();
    const QString fone = config.GetFoneSoftwareHouse();
    if (cnpj.trimmed().isEmpty() || contato.trimmed().isEmpty() || email.trimmed().isEmpty() ||
        fone.trimmed().isEmpty())
        return;
    nfe_xml::TinfRespTec& resp = nfe.infRespTec;
    resp.CNPJ = cnpj;
    resp.xContato = contato;
    resp.email = email;
    resp.fone = fone;
    const QString idCsrt = config.GetIdCsrtSoftwareHouse().trimmed();
    if (!idCsrt.isEmpty()) {
        resp.idCSRT = Inteiro(idCsrt, core::Format(QStringLiteral("Identificador do CSRT inválido: '%s'"), idCsrt));
        resp.hashCSRT = config.GetHashCsrtSoftwareHouse();
    }
}

// ---- SEFAZ's answer kept apart -----------------------------------------------------------------

struct TEnvioSefaz
{
    int notaId = 0;
    QString chave;
    int lote = 0;
    QString status;
    const TnfeRetornoEnvio* retorno = nullptr;
    QString nfeXml;
};

// Committed at once on a transaction of its own: only an insert, so it waits on no one.
// A failure here is logged and does not stop the issue: the sale's own storing follows.
void GuardarEnvio(platform::TIBDatabase* banco, const TEnvioSefaz& envio)
{
    platform::TIBTransaction propria(banco);
    propria.SetParams(data::SplitTransactionParams(QStringLiteral("read_committed,rec_version,nowait")));
    try {
        propria.StartTransaction();
        const TnfeRetornoEnvio& r = *envio.retorno;
        bool ok = false;
        const int ambiente = r.tpAmb > 0 ? r.tpAmb : data::Config().GetNFCeConfig().GetAmbiente() == 1 ? 1 : 2;
        r.cStat.trimmed().toInt(&ok);
        data::ExecutarComando(
            banco, &propria,
            QStringLiteral("insert into notas_envios (id, nota_id, chave_acesso, num_lote, astatus, cstat, "
                           "num_protocolo, ambiente, nfe_xml, aut_xml) values (next value for notas_envios_idgen, "
                           ":nota_id, :chave_acesso, :num_lote, :astatus, :cstat, :num_protocolo, :ambiente, "
                           ":nfe_xml, :aut_xml)"),
            {{QStringLiteral("nota_id"), Variant(envio.notaId)},
             {QStringLiteral("chave_acesso"), Variant(envio.chave)},
             {QStringLiteral("num_lote"), Variant(envio.lote)},
             {QStringLiteral("astatus"), Variant(envio.status)},
             {QStringLiteral("cstat"), ok ? Variant(r.cStat.trimmed()) : Variant::null()},
             {QStringLiteral("num_protocolo"), r.nProt.isEmpty() ? Variant::null() : Variant(r.nProt)},
             {QStringLiteral("ambiente"), Variant(ambiente)},
             {QStringLiteral("nfe_xml"), Variant(envio.nfeXml)},
             {QStringLiteral("aut_xml"), r.xmlProt.isEmpty() ? Variant::null() : Variant(r.xmlProt)}});
        propria.Commit();
    } catch (const std::exception& e) {
        if (propria.InTransaction()) {
            try {
                propria.Rollback();
            } catch (...) {
            }
        }
        Log().ErrorFmt(QStringLiteral("Não foi possível guardar a resposta da SEFAZ da NFC-e %s (status %s, "
                                      "protocolo %s): %s"),
                       {envio.chave, envio.status, envio.retorno->nProt, core::ExceptionMessage(e)});
    }
}

// The layout alerts of the writer, one per line, as the operator reads them.
QString TextoAlertas(const QString& alertas)
{
    // The pattern's level mark has no value on this road: it would only puzzle the operator.
    QString texto = alertas.trimmed();
    texto.replace(QStringLiteral("TAG:%TAGNIVEL% "), QString());
    return core::Format(QStringLiteral("O XML da NFC-e não atende ao leiaute da SEFAZ:\r\n%s"), texto);
}

void ValidarNoSchema(const QString& xml)
{
    QList<platform::TErroSchema> erros;
    if (platform::ValidarXmlDfe(data::LocalConfig()->GetPastaSchemas(), xml.toUtf8(), &erros))
        return;
    QStringList linhas;
    for (const platform::TErroSchema& erro : erros)
        linhas << erro.mensagem;
    throw EnfeValidationError(
        core::Format(QStringLiteral("O XML da NFC-e não é válido no schema da SEFAZ:\r\n%s"),
                     linhas.join(QStringLiteral("\r\n"))),
        xml);
}

// The document signed, as it will be sent, once it passed the schemas.
QString AssinarEValidar(INFeControlador& controlador, const QString& xml)
{
    QString assinado;
    controlador.AssinarNFe(xml, assinado);
    ValidarNoSchema(assinado);
    return assinado;
}

// The contingency form of the QR code (date, total and digest value in it): the consumer's
// check must work before SEFAZ holds the note.
QString ComQRCodeContingencia(const QString& assinado)
{
    const data::TNFCeConfig& nfce = data::Config().GetNFCeConfig();
    const QString urlConsulta = nfce.GetAmbiente() == 1 ? nfce.GetWsConsProd() : nfce.GetWsConsHom();
    QString resultado;
    AdicionarQRCodeV2(assinado, nfce.GetIdToken(), urlConsulta, nfce.GetWsConsQrcodeChave(), nfce.GetCsc(), false,
                      resultado);
    ValidarNoSchema(resultado);
    return resultado;
}

// Issued off-line: signed with its QR code and stored, no batch drawn and nothing sent.
void GuardarContingencia(TNotas& nota, int notaId, const QString& chave, const QString& xml)
{
    const int alteradas = data::ExecutarComando(
        nota.GetDatabase(), nota.GetTransaction(),
        QStringLiteral("update notas set chave_acesso = :chave_acesso, num_lote = null, num_recibo = null, "
                       "nfe_xml = :nfe_xml, xml_aux = '', astatus = :astatus where id = :id"),
        {{QStringLiteral("chave_acesso"), Variant(chave)},
         {QStringLiteral("nfe_xml"), Variant(xml)},
         {QStringLiteral("astatus"), Variant(core::TStatusDocFiscal::AguardandoAutorizacao())},
         {QStringLiteral("id"), Variant(notaId)}});
    if (alteradas != 1)
        throw core::Exception(QStringLiteral("Nota não encontrada"));
    Log().InfoFmt(QStringLiteral("NFC-e %s emitida em contingência off-line: aguarda o envio à SEFAZ"), {chave});
}

// SEFAZ's answer to a sent note: kept apart first, then stored on the row or raised.
void RegistrarResultado(TNotas& notas, TNotas& nota, TEnvioSefaz envio, int resultado)
{
    const TnfeRetornoEnvio& retorno = *envio.retorno;
    switch (resultado) {
    case TNfeProxy::kAutorizada:
    case TNfeProxy::kAutorizadaForaPrazo:
        break;
    case TNfeProxy::kDenegada: {
        envio.status = core::TStatusDocFiscal::Denegado();
        GuardarEnvio(notas.GetDatabase(), envio);
        bool ok = false;
        const int cStat = retorno.cStat.trimmed().toInt(&ok);
        throw EnfeDenegadaException(ok ? cStat : 0, data::Config().GetNFCeConfig().GetAmbiente(), envio.notaId,
                                    envio.lote, envio.nfeXml, retorno.xmlProt, retorno.nProt, retorno.nRec,
                                    envio.chave);
    }
    case TNfeProxy::kSemResposta:
        envio.status = core::TStatusDocFiscal::AguardandoAutorizacao();
        GuardarEnvio(notas.GetDatabase(), envio);
        MarcarAcertoEnviosPendente();
        throw ENfeSemRespostaException(ENfeException::CreateRetorno(retorno, envio.nfeXml));
    default:
        throw ENfeRejeitadaException::CreateRetorno(retorno, envio.nfeXml);
    }

    const QString status = resultado == TNfeProxy::kAutorizadaForaPrazo ? core::TStatusDocFiscal::RegularExtemporaneo()
                                                                        : core::TStatusDocFiscal::Regular();
    envio.status = status;
    GuardarEnvio(notas.GetDatabase(), envio);
    try {
        nota.AtualizarDadosEnvio(QStringLiteral("notas"), envio.notaId, envio.lote, retorno.nRec, envio.chave,
                                 envio.nfeXml, status, QString());
    } catch (const std::exception& e) {
        throw TNotas::ErroPosAutorizacao(envio.notaId, retorno.nProt, retorno.xmlProt, status, retorno.tpAmb, e);
    }
    nota.RegistrarAutorizacao(envio.notaId, retorno.nProt, retorno.xmlProt, status);
}

void SelecionarCertificadoSeFaltar()
{
    const auto local = data::LocalConfig();
    if (!local->GetNumSerieCert().trimmed().isEmpty())
        return;
    QString serial;
    bool escolhido = false;
    platform::SelecionarCertificado(serial, local->GetOrigemCertificado(), escolhido);
    if (escolhido)
        local->SetNumSerieCert(serial);
    Log().DebugFmt(QStringLiteral("Certificado Selecionado: %s"), {local->GetNumSerieCert()});
}

} // namespace

// ---- the model ---------------------------------------------------------------------------------

void TEmissorNFCe::PreencherModelo(TNotas& nota, TNFe& nfe, bool incluirDocumentoConsumidor)
{
    PreencherIde(nota, nfe);
    PreencherEmitente(nfe);
    const bool naoDestacarReferencia = PreencherDestinatario(nota, nfe, incluirDocumentoConsumidor);
    PreencherEntrega(nota, nfe);
    PreencherItensETotais(nota, nfe, {.naoDestacarReferencia = naoDestacarReferencia, .hoje = QDate::currentDate()});
    nfe.transp.modFrete = nfe_xml::ModFreteDeTexto(nota.GetFrete().trimmed());
    PreencherResponsavelTecnico(nfe);
    PreencherCobrancaEPagamentos(nota, nfe);
    PreencherInformacoesAdicionais(nota, nfe);
}

// ---- the issue ---------------------------------------------------------------------------------

void TEmissorNFCe::Enviar(TNotas& notas, int notaId, bool incluirDocumentoConsumidor)
{
    data::TConfig& config = data::Config();
    const int layout = config.GetLayoutNFe();
    if (layout != 5)
        throw core::EValidationError(QStringLiteral("Versao de Layout da NF-e não suportada."));
    Log().DebugFmt(QStringLiteral("Iniciando o envio do XML p/ SEFAZ. VersaoLayOut = %s"),
                   {VersaoLayoutParaTexto(layout)});
    SelecionarCertificadoSeFaltar();

    TNotas nota(notas.GetDatabase(), notas.GetTransaction());
    if (!nota.Localizar(Variant(notaId)))
        throw core::Exception(QStringLiteral("Nota não encontrada"));
    nota.Items().LocalizarTodosPorNota(Variant(notaId));
    nota.Pgtos().LocalizarTodosPorNota(Variant(notaId), true);
    TNotas::ValidarNota(nota);

    nfe_xml::TNFeComponente componente;
    nfe_xml::NotaFiscal& notaFiscal = componente.NotasFiscais().NovaNota();
    PreencherModelo(nota, notaFiscal.NFe(), incluirDocumentoConsumidor);
    componente.NotasFiscais().MontarXmlDasNotas();
    if (componente.NotasFiscais().Count() == 0)
        throw core::Exception(QStringLiteral("Ocorreu um erro gerando o XML da nota fiscal"));
    // What breaks the layout is refused here, with the writer's own words, instead of by SEFAZ.
    if (!notaFiscal.Alertas().trimmed().isEmpty())
        throw EnfeValidationError(TextoAlertas(notaFiscal.Alertas()), notaFiscal.XMLOriginal());
    QString xml = notaFiscal.XMLOriginal();
    Log().Debug(QStringLiteral("XML gerado e pronto para enviar p/ SEFAZ"));

    const INFeControladorPtr controlador = config.GetControladorNFCe();
    xml = AssinarEValidar(*controlador, xml);
    const QString chave = SoDigitos(notaFiscal.NFe().infNFe.ID);
    if (notaFiscal.NFe().ide.tpEmis == nfe_xml::TDfeTipoEmissao::teOffLine) {
        GuardarContingencia(nota, notaId, chave, ComQRCodeContingencia(xml));
        return;
    }
    int lote = 0;
    TnfeRetornoEnvio retorno;
    const int resultado = TNfeProxy::EnviarNFe(*controlador, chave, xml, lote, retorno);
    Log().DebugFmt(QStringLiteral("XML enviado. Resposta da SEFAZ = %d"), {resultado});
    RegistrarResultado(notas, nota, TEnvioSefaz{notaId, chave, lote, {}, &retorno, xml}, resultado);
}

void TEmissorNFCe::EnviarContingencia(TNotas& notas, int notaId)
{
    TNotas nota(notas.GetDatabase(), notas.GetTransaction());
    if (!nota.Localizar(Variant(notaId)))
        throw core::Exception(QStringLiteral("Nota não encontrada"));
    const QString chave = nota.GetChaveAcesso().toString().trimmed();
    QString xml = nota.GetNfeXml();
    // The status letter is not asked: a cancellation marks the row before it sends the note.
    if (!AguardaEnvioContingencia(chave, nota.GetNumProtocolo()) || xml.trimmed().isEmpty())
        throw core::EOperacaoInvalida(
            core::Format(QStringLiteral("A NFC-e (Id: %d) não é uma nota emitida em contingência aguardando o envio "
                                        "à SEFAZ."),
                         notaId));
    Log().DebugFmt(QStringLiteral("Enviando à SEFAZ a NFC-e %s emitida em contingência"), {chave});
    // The stored text goes as it is: signed, with its contingency QR code, so the key, dhEmi
    // and dhCont SEFAZ receives are those the consumer holds on paper.
    const INFeControladorPtr controlador = data::Config().GetControladorNFCe();
    int lote = 0;
    TnfeRetornoEnvio retorno;
    const int resultado = TNfeProxy::EnviarNFe(*controlador, chave, xml, lote, retorno);
    Log().DebugFmt(QStringLiteral("XML enviado. Resposta da SEFAZ = %d"), {resultado});
    RegistrarResultado(notas, nota, TEnvioSefaz{notaId, chave, lote, {}, &retorno, xml}, resultado);
}

bool AguardaEnvioContingencia(const QString& chave, const QString& protocolo)
{
    const QString digitos = chave.trimmed();
    return digitos.size() == 44 && digitos.at(34) == u'9' && protocolo.trimmed().isEmpty();
}

void RegistrarEmissorNFCe()
{
    core::RegistrarServico<IEmissorNFCe>(kEmissorNFCe, std::make_shared<TEmissorNFCe>());
}

} // namespace nfe
