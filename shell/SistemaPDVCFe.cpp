// The till facade's stored CF-e: the reprint of a coupon's sale extract to a PDF file and the
// names of the coupon's saved XML files.
#include <QBuffer>

#include "core/AppPaths.h"
#include "core/Bundle.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "printing/EscPosPdf.h"
#include "printing/ExtratoCFe.h"
#include "printing/PosPrinter.h"
#include "sat/CFe.h"
#include "shell/SistemaPDV.h"

namespace shell {

namespace {

// NOTAS.modelo of an NFC-e: its XML is not a CF-e, and its extract is printed elsewhere.
const QString kModeloNFCe = core::TModelosDocFiscal::NFCe();

// The station's folder of saved CF-e XML joined with the file name ("/" on this platform).
QString ArquivoNaPastaXml(const QString& nome)
{
    return data::LocalConfig()->GetCFePastaXmlWs() + u'/' + nome;
}

} // namespace

QString TSistemaPDV::NomeArquivoCFeEmit(const QString& chaveAcesso)
{
    return ArquivoNaPastaXml(core::Format(QStringLiteral("CFe%s-emit.xml"), chaveAcesso));
}

QString TSistemaPDV::NomeArquivoCFeCanc(const QString& chaveAcesso)
{
    return ArquivoNaPastaXml(core::Format(QStringLiteral("CFe%s-canc.xml"), chaveAcesso));
}

void TSistemaPDV::ReimprimirCupomPdf(const QString& chaveAcesso)
{
    QString xml;
    QString modelo;
    {
        // An issued coupon is committed work: the lookup session reads it without waiting.
        data::TConnection& conexao = data::Connection();
        data::TConsulta qry(conexao.GetDatabase(), conexao.GetLookupTransaction());
        qry.SetSQL({QStringLiteral("select nfe_xml, canc_xml, modelo from notas where chave_acesso = :chave_acesso")});
        qry.ParamByName(QStringLiteral("chave_acesso")).SetValue(core::Variant(chaveAcesso));
        qry.Open();
        if (qry.IsEmpty())
            throw core::EValidationError(kMsgCupomNaoLocalizado);
        xml = qry.GetFieldValue(QStringLiteral("nfe_xml")).toString();
        modelo = qry.GetFieldValue(QStringLiteral("modelo")).toString().trimmed();
    }
    // The CF-e reader would refuse an NFC-e's XML with a message about signatures.
    if (modelo == kModeloNFCe)
        throw core::EValidationError(kMsgReimpressaoPdfNFCe, chaveAcesso);

    data::TLocalConfig& estacao = *data::LocalConfig();
    const data::TImpressoraCaixaConfig& impressora = estacao.ImpressoraCaixa();
    const core::IConfigurationPtr dispositivo = impressora.GetConfiguracaoDispositivo();

    if (xml.trimmed().isEmpty()) {
        core::Logger()->Warn(core::Format(
            QStringLiteral("Reimpressão em PDF do cupom %s: o documento não tem o XML do CF-e; nenhum arquivo foi gerado"),
            chaveAcesso));
        return;
    }

    if (!sat::FabricaCFeDisponivel() || !printing::ExtratoCFeVendaDisponivel() || !printing::EscPosPdfDisponivel())
        throw core::EOperacaoInvalida(kMsgReimpressaoPdfIndisponivel);

    sat::TCFePtr cfe = sat::CriarCFe(data::Config().GetVersaoLayoutMfeCfe());
    {
        QByteArray bytes = xml.toUtf8();
        QBuffer entrada(&bytes);
        entrada.open(QIODevice::ReadOnly);
        cfe->CarregarXml(entrada);
    }

    const int vias = impressora.GetQtdeVias();
    auto configuracao = core::TConfiguration::Create();
    configuracao->SetBoolean(printing::kExtratoAtivarGuilhotina, impressora.GetAtivarGuilhotina());
    configuracao->SetInteger(printing::kExtratoQtdeLinhasAvancar, impressora.GetQtdeLinhasAvancar());
    configuracao->SetInteger(printing::kExtratoEspacamentoEntreLinhas,
                             estacao.ReadInteger(QStringLiteral("Extrato.Espacamento_Entre_Linhas"), 18));
    configuracao->SetInteger(printing::kExtratoQtdeVias, vias);
    configuracao->SetBoolean(printing::kExtratoImprimirCabecalho,
                             estacao.ReadBool(QStringLiteral("Extrato.Imprimir_Cabecalho"), true));
    QString texto;
    {
        const printing::IExtratoPtr extrato = printing::CriarExtratoCFeVenda(*cfe, configuracao);
        extrato->GerarTexto(texto);
    }

    const QString arquivo = core::ProgramFolder() + core::Format(QStringLiteral("CFe_%s.pdf"), chaveAcesso);
    QBuffer bytesImpressora;
    bytesImpressora.open(QIODevice::ReadWrite);
    const printing::TEscPosVirtualDevicePtr pdf = printing::CriarEscPosPdfDevice(
        arquivo, printing::kPdfLarguraPagina, printing::kPdfAlturaPagina, printing::kPdfAlturaLinha);
    const printing::IEscPosParserPtr parser = printing::CriarEscPosParser(bytesImpressora, *pdf);
    // The bytes of the station's printer model, so the PDF shows what the printer would.
    for (int i = 0; i < vias; ++i)
        printing::PrintTextToStream(dispositivo, texto, bytesImpressora);
    bytesImpressora.seek(0);
    parser->Execute();
}

} // namespace shell
