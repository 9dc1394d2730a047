#include "nfe/NFCeControlador400.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Logger.h"
#include "core/Servicos.h"
#include "core/XmlBuilder.h"
#include "data/LocalConfig.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "platform/ArquivoXml.h"

namespace nfe {

namespace {

const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
constexpr int kCodigoSchema = 5;

// The operations that belong to the next version of the controller.
[[noreturn]] void NaoDisponivel(const QString& operacao)
{
    throw EOperacaoNFeIndisponivel(
        QStringLiteral("NFC-e: a operação \"%1\" não está disponível nesta versão do programa").arg(operacao));
}

QString Carimbo()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd'T'hhmmsszzz"));
}

} // namespace

TNFCe_Controlador400::TNFCe_Controlador400(uint8_t ambiente, const QString& pastaSchemas, const QString& ufEmitente,
                                           const QString& ufSefaz, const QString& numeroSerie, int lojaCertificado,
                                           int idToken, const QString& csc, const QString& urlConsulta,
                                           const QString& urlChave)
    : m_ambiente(ambiente),
      m_numeroSerie(numeroSerie),
      m_pastaSchemas(pastaSchemas),
      m_ufEmitente(ufEmitente),
      m_ufSefaz(ufSefaz),
      m_lojaCertificado(lojaCertificado),
      m_csc(csc),
      m_idToken(idToken),
      m_urlConsulta(urlConsulta),
      m_urlChave(urlChave)
{
    if (pastaSchemas.trimmed().isEmpty() || !QFileInfo(pastaSchemas).isDir())
        throw EnfeCoreError(QStringLiteral("Pasta de Schemas inválida"));
    if (numeroSerie.trimmed().isEmpty())
        throw EnfeCoreError(QStringLiteral("Número de Série do certificado não definido"));
    if (ufEmitente.trimmed().isEmpty())
        throw EnfeCoreError(QStringLiteral("UF do Emitente inválida"));
    if (ufSefaz.trimmed().isEmpty())
        throw EnfeCoreError(QStringLiteral("UF da SEFAZ inválida"));
}

// ---- shared machinery --------------------------------------------------------------------

std::unique_ptr<platform::TArquivoXml> TNFCe_Controlador400::PrepararDocumento(const QString& xml) const
{
    auto documento = std::make_unique<platform::TArquivoXml>();
    documento->CarregarXml(xml);
    documento->SetCodigoSchema(kCodigoSchema);
    documento->SetPastaSchemas(m_pastaSchemas);
    return documento;
}

QString TNFCe_Controlador400::SalvarArquivoXml(const QString& sufixo, const QString& texto) const
{
    if (!m_gravarXml)
        return {};
    QString pasta = m_pastaXml;
    if (!pasta.endsWith(u'/') && !pasta.endsWith(QDir::separator()))
        pasta += u'/';
    const QString carimbo = Carimbo();
    QByteArray conteudo = QByteArrayLiteral("\xEF\xBB\xBF");
    conteudo += texto.toUtf8();
    // NewOnly: taking the name and creating the file are one step, so two writers of the
    // same millisecond never share a file.
    for (int n = 1;; ++n) {
        const QString nome = pasta + carimbo + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + sufixo;
        QFile arquivo(nome);
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (arquivo.write(conteudo) != conteudo.size() || !arquivo.flush())
                throw core::EFileError(
                    QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(nome, arquivo.errorString()));
            return nome;
        }
        if (!QFileInfo::exists(nome))
            throw core::EFileError(
                QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(nome, arquivo.errorString()));
    }
}

std::unique_ptr<platform::INfeWebService> TNFCe_Controlador400::CriarWebService() const
{
    platform::TNfeWebServiceFactory fabrica(m_pastaServicos);
    fabrica.SetOpcoesTransporte(m_opcoes);
    return fabrica.CriarWebService(kCodigoSchema, m_ambiente, m_ufSefaz, UFParaCodigoIBGE(m_ufEmitente).toInt(),
                                   m_numeroSerie, m_lojaCertificado);
}

std::unique_ptr<platform::INfeWebServiceNacional> TNFCe_Controlador400::CriarWebServiceNacional(int codigo) const
{
    platform::TNfeWebServiceFactory fabrica(m_pastaServicos);
    fabrica.SetOpcoesTransporte(m_opcoes);
    return fabrica.CriarWebServiceNacional(codigo, m_ambiente, UFParaCodigoIBGE(m_ufEmitente).toInt(), m_numeroSerie,
                                           m_lojaCertificado);
}

// ---- signing and validation --------------------------------------------------------------

void TNFCe_Controlador400::AssinarXml(const QString& xml, QString& xmlAssinado)
{
    AssinarNFe(xml, xmlAssinado);
}

void TNFCe_Controlador400::AssinarNFe(const QString& xml, QString& xmlAssinado)
{
    auto documento = PrepararDocumento(xml);
    documento->Assinar(QStringLiteral("infNFe"), m_numeroSerie, m_lojaCertificado);
    xmlAssinado = documento->GetXml();
    SalvarArquivoXml(QStringLiteral("-pre-nfe.xml"), xmlAssinado);
}

bool TNFCe_Controlador400::ValidarXml(const QString& xml)
{
    return PrepararDocumento(xml)->Validar();
}

// ---- queries ------------------------------------------------------------------------------

void TNFCe_Controlador400::ConsultarStatusServico(TnfeDocumentoPtr& resposta)
{
    core::TXmlBuilder pedido(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("consStatServ"));
    core::TTagNode* raiz = pedido.Root();
    raiz->AddAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    raiz->AddAttribute(QStringLiteral("xmlns"), kNamespaceNFe);
    raiz->AddChild(QStringLiteral("tpAmb"))->SetText(QString::number(m_ambiente), true);
    raiz->AddChild(QStringLiteral("cUF"))->SetText(UFParaCodigoIBGE(m_ufEmitente), true);
    raiz->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("STATUS"), true);

    const QString texto = PrepararDocumento(pedido.GetXml(true))->GetXml();
    SalvarArquivoXml(QStringLiteral("-ped-sta.xml"), texto);
    core::Logger()->Debug(
        QStringLiteral("NFC-e: consultando o status do serviço (UF da SEFAZ %1, ambiente %2)").arg(m_ufSefaz).arg(m_ambiente));
    const QString retorno = CriarWebService()->StatusServico(QStringLiteral("4.00"), texto);
    SalvarArquivoXml(QStringLiteral("-sta.xml"), retorno);
    resposta = CriarDocumentoXml(retorno);
}

void TNFCe_Controlador400::ConsultarSituacaoNFe(const QString&, TnfeDocumentoPtr&)
{
    NaoDisponivel(QStringLiteral("consulta da situação da NFC-e"));
}

void TNFCe_Controlador400::ConsultarRecibo(const QString&, TnfeDocumentoPtr&)
{
    NaoDisponivel(QStringLiteral("consulta do recibo"));
}

void TNFCe_Controlador400::ConsultarCadastro(const QString&, TnfeDocumentoPtr&)
{
    NaoDisponivel(QStringLiteral("consulta do cadastro do contribuinte"));
}

void TNFCe_Controlador400::DownloadNFe(const QString&, const QString&, TnfeRetornoDownload&, TnfeDocumentoPtr&)
{
    NaoDisponivel(QStringLiteral("download da NF-e"));
}

// ---- authorisation, events and voiding ------------------------------------------------------

bool TNFCe_Controlador400::AguardarProcessamento(const QString&, int, int, QString&, QString&, QString&)
{
    NaoDisponivel(QStringLiteral("aguardar o processamento do lote"));
}

bool TNFCe_Controlador400::AguardarProcessamentoRetorno(const QString&, int, int, TnfeRetornoEnvio&)
{
    NaoDisponivel(QStringLiteral("aguardar o processamento do lote"));
}

void TNFCe_Controlador400::EnviarLote(int, const QString&, QString&)
{
    NaoDisponivel(QStringLiteral("envio do lote"));
}

void TNFCe_Controlador400::EnviarNFeAssincrono(const QString&, int, QString&, QString&)
{
    NaoDisponivel(QStringLiteral("envio assíncrono da NFC-e"));
}

bool TNFCe_Controlador400::AutorizarNFe(const QString&, int, QString&, TnfeRetornoEnvio&)
{
    NaoDisponivel(QStringLiteral("autorização da NFC-e"));
}

void TNFCe_Controlador400::EnviarCartaCorrecao(const QString&, const QString&, const QString&, const QString&, int,
                                               TnfeRetornoEvento&, QString&, TnfeDocumentoPtr&)
{
    NaoDisponivel(QStringLiteral("carta de correção"));
}

void TNFCe_Controlador400::EnviarEPEC(int, const core::IBundlePtr&, TnfeRetornoEnvio&, TnfeDocumentoPtr&)
{
    NaoDisponivel(QStringLiteral("EPEC"));
}

void TNFCe_Controlador400::CancelarNFe(const QString&, const QString&, const QString&, const QString&, int, QString&,
                                       QString&, QString&, bool, TnfeDocumentoPtr&)
{
    NaoDisponivel(QStringLiteral("cancelamento da NFC-e"));
}

void TNFCe_Controlador400::InutilizarNumeracao(uint8_t, const QString&, uint16_t, int, int, int, const QString&,
                                               QString&, QString&, const QString&)
{
    NaoDisponivel(QStringLiteral("inutilização de numeração"));
}

// ---- creation ---------------------------------------------------------------------------------

INFeControladorPtr CriarControladorNFCe(const data::TNFCeControladorArgs& args,
                                        const platform::TOpcoesTransporte& opcoes, const QString& pastaServicos)
{
    auto controlador = std::make_shared<TNFCe_Controlador400>(
        static_cast<uint8_t>(args.ambiente), args.pastaSchemas, args.ufEmitente, args.ufSefaz, args.numeroSerie,
        args.lojaCertificado, args.idToken, args.csc, args.urlConsulta, args.urlChave);
    controlador->SetOpcoesTransporte(opcoes);
    controlador->SetPastaServicos(pastaServicos);
    controlador->SetGravarXml(args.gravarXml);
    controlador->SetPastaXml(args.pastaXml);
    return controlador;
}

void RegistrarControladorNFCe(const QString& pastaServicos)
{
    core::RegistrarServico(data::kCriadorControladorNFCe,
                           data::TNFCeControladorCreator([pastaServicos](const data::TNFCeControladorArgs& args) {
                               platform::TOpcoesTransporte opcoes;
                               opcoes.arquivoCa = data::LocalConfig()->GetArquivoCaSefaz().trimmed();
                               return CriarControladorNFCe(args, opcoes, pastaServicos);
                           }));
}

} // namespace nfe
