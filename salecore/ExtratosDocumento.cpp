/*
 * Turns a stored sale document into text and sends it to the till printer, a text file or another
 * output: NFC-e and CF-e extracts, picking-list extracts, credit vouchers, instalment vouchers and
 * cancellation vouchers. Most paths share one shape: read the document from the database, fill a
 * configuration or a JSON object, have a printing class generate the text, then print it once per
 * configured copy. Queries run on the global connection's default session and nothing here
 * commits. The two voucher functions that can ask the operator to retry end differently on
 * refusal: the instalment one rethrows, the cancellation one returns normally.
 */
#include "salecore/ExtratosDocumento.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QMutex>

#include "core/AppPaths.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/JsonValue.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/ModoOperacao.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/DeviceConfig.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "printing/Comprovante.h"
#include "printing/ComprovantesVenda.h"
#include "printing/ExtratosVenda.h"
#include "printing/ImpressorComprovante.h"
#include "records/ContasReceber.h"
#include "salecore/PagamentosDocumento.h"
#include "sat/CFe.h"
#include "sat/CFeCanc.h"

namespace salecore {

using core::JsonValue;
using core::Variant;

namespace {

// Compared with GetModelo() after trimming, so padding in the stored model does not matter.
const QString kModeloCFe = core::TModelosDocFiscal::CFe();
const QString kModeloNFCe = core::TModelosDocFiscal::NFCe();
const QString kModeloRomaneio = core::TModelosDocFiscal::Romaneio();

// The inner join gives no row for a document without an order, which the reader turns into an
// empty description. The case has no else, so a type outside the four yields a NULL label.
// RotuloTipoPedido holds the same mapping in C++; change both together.
const QStringList kSqlPedidoDoCupom = {
    QStringLiteral("select"),
    QStringLiteral(" case p.tipo"),
    QStringLiteral("  when 'P' then 'PV'"),
    QStringLiteral("  when 'V' then 'DAV'"),
    QStringLiteral("  when 'S' then 'DAVOS'"),
    QStringLiteral("  when 'R' then 'OS'"),
    QStringLiteral(" end descr_tipo_ped, p.numero num_ped"),
    QStringLiteral("from"),
    QStringLiteral(" pedidos p"),
    QStringLiteral(" inner join notas n on (p.id = n.pedido_id)"),
    QStringLiteral("where"),
    QStringLiteral(" n.id = :nota_id"),
};

// A document with no matching customer returns no row here, and the e-mail then stays empty.
const QStringList kSqlEmailCliente = {
    QStringLiteral("select c.email_nfe, c.aemail "),
    QStringLiteral("from notas n inner join cliente c on (n.acodcliente = c.acodcliente) "),
    QStringLiteral("where n.id = :nota_id"),
};

// A query on the global connection's default session, started when idle.
data::IConsultaPtr Consulta(const QStringList& linhas)
{
    // Starting the transaction only when idle lets these reads join a unit of work the caller
    // already has open. They then see its uncommitted changes, and ending it stays with the
    // caller.
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    data::IConsultaPtr q = conexao.GetDefaultSession()->NewConsulta();
    q->SetSQL(linhas);
    return q;
}

// Joins the label and the number padded with zeros to ten digits: "DAV" and 45 give
// "DAV0000000045".
QString OrdemDoPedido(const QString& tipo, int numero)
{
    return core::Format(QStringLiteral("%s%.10d"), tipo.trimmed(), numero);
}

// The label of an order's type, as the document's order code writes it.
QString RotuloTipoPedido(const QString& tipo)
{
    // Same four pairs as the case in kSqlPedidoDoCupom, for callers that read the raw type from
    // the orders table. The trim lets a blank-padded column value match.
    const QString t = tipo.trimmed();
    if (t == QLatin1String("P"))
        return QStringLiteral("PV");
    if (t == QLatin1String("V"))
        return QStringLiteral("DAV");
    if (t == QLatin1String("S"))
        return QStringLiteral("DAVOS");
    if (t == QLatin1String("R"))
        return QStringLiteral("OS");
    // An unknown type has no label, so the order code is then just the ten digits.
    return QString();
}

core::IConfigurationPtr DispositivoCaixa()
{
    return data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo();
}

int ViasCaixa()
{
    return data::LocalConfig()->ImpressoraCaixa().GetQtdeVias();
}

// Sends the whole text once per copy. A count of zero or less prints nothing, and an exception on
// one copy leaves the earlier ones already sent.
void ImprimirVias(const core::IBundlePtr& dispositivo, const QString& texto, int vias)
{
    for (int i = 0; i < vias; ++i)
        printing::ImprimirNaImpressoraCaixa(dispositivo, texto);
}

QString GerarTexto(const printing::IExtratoPtr& extrato)
{
    QString texto;
    extrato->GerarTexto(texto);
    return texto;
}

// A file of the program folder that does not exist yet: the stamp goes to the millisecond,
// and two extracts in the same millisecond get a counter.
QString ArquivoExtrato(const QString& prefixo)
{
    // The first name has no counter and the next ones start at 2: "CFe_<stamp>.txt", then
    // "CFe_<stamp>_2.txt", "CFe_<stamp>_3.txt".
    const QString base = core::ProgramFolder() + prefixo +
                         QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmsszzz"));
    QString nome = base + QStringLiteral(".txt");
    for (int n = 2; QFile::exists(nome); ++n)
        nome = base + QStringLiteral("_%1.txt").arg(n);
    return nome;
}

void GravarExtrato(const QString& prefixo, const QString& texto)
{
    // NewOnly makes the open fail if another process created the same name after ArquivoExtrato
    // looked, so an existing extract is not overwritten. The flush is part of the test because
    // write() may only fill the buffer, and a full disk would show up later. Any of the three
    // failing raises EOperationError with the file name and the system's reason.
    const QString nome = ArquivoExtrato(prefixo);
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly) || arquivo.write(texto.toUtf8()) < 0 ||
        !arquivo.flush())
        throw core::EOperationError(
            core::Format(QStringLiteral("Não foi possível gravar o extrato em %s: %s"), nome, arquivo.errorString()));
}

template <typename T>
void Carregar(T& documento, const QString& xml)
{
    // QBuffer works on the array it is given and does not copy it, so bytes must be declared first
    // and outlive the buffer. The text is handed over as UTF-8.
    QByteArray bytes = xml.toUtf8();
    QBuffer entrada(&bytes);
    entrada.open(QIODevice::ReadOnly);
    documento.CarregarXml(entrada);
}

// Without a till movement object the workstation's own number stands in, so vouchers can be
// printed outside an open till.
int NumeroCaixa(ICaixaMovimentosVenda* caixa)
{
    return caixa ? caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID();
}

int NumeroSessao(ICaixaMovimentosVenda* caixa)
{
    // A missing till, a null session and an empty one all become 0, which keeps toInt() away from
    // a value that holds nothing.
    const Variant sessao = caixa ? caixa->SessaoId() : Variant::null();
    return sessao.isNull() || sessao.isEmpty() ? 0 : sessao.toInt();
}

void PutUsuario(JsonValue& doc)
{
    // With no current user the code is 0 and the name empty. The users record is read only when
    // there is a code.
    const std::optional<int> codigo = data::CodigoUsuarioAtual();
    doc.Put(QStringLiteral("CodUsuario"), codigo ? *codigo : 0);
    doc.Put(QStringLiteral("NomeUsuario"), codigo ? data::Usuarios()->GetNome() : QString());
}

JsonValue Texto(const platform::TField& f)
{
    // Keeps a NULL column apart from an empty string: the first becomes a default JsonValue, the
    // second a text value.
    return f.IsNull() ? JsonValue() : JsonValue(f.AsString());
}

QString IsoLocal(const core::DateTime& dataHora)
{
    // Qt writes no offset for a plain local time, so the value is first converted to a fixed
    // offset equal to the local one at that moment. The clock reading stays the same and the text
    // gains its zone, as in "T14:30:15.123-03:00".
    const QDateTime local = dataHora.toQDateTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

core::IConfigurationPtr ConfiguracaoExtrato(TTipoExtrato tipo, const QString& codigoPedido)
{
    // Printer settings come from the till printer's configuration and layout settings from the
    // workstation's "Extrato." keys, with the defaults given here when a key is absent. Every call
    // reads them again, so a changed setting applies to the next extract.
    data::TLocalConfig& estacao = *data::LocalConfig();
    const data::TImpressoraCaixaConfig& impressora = estacao.ImpressoraCaixa();
    auto configuracao = core::TConfiguration::Create();
    configuracao->SetBoolean(printing::kExtratoAtivarGuilhotina, impressora.GetAtivarGuilhotina());
    configuracao->SetInteger(printing::kExtratoQtdeLinhasAvancar, impressora.GetQtdeLinhasAvancar());
    configuracao->SetInteger(printing::kExtratoQtdeVias, impressora.GetQtdeVias());
    configuracao->SetInteger(printing::kExtratoEspacamentoEntreLinhas,
                             estacao.ReadInteger(QStringLiteral("Extrato.Espacamento_Entre_Linhas"), 18));
    configuracao->SetBoolean(printing::kExtratoImprimirCabecalho,
                             estacao.ReadBool(QStringLiteral("Extrato.Imprimir_Cabecalho"), true));
    // Each barcode option is written only for its own kind of CF-e extract; an NFC-e configuration
    // carries neither key.
    if (tipo == TTipoExtrato::CFeVenda)
        configuracao->SetBoolean(printing::kExtratoImprimirCode128Venda,
                                 estacao.ReadBool(QStringLiteral("Extrato.Imprimir_Code128_Venda"), true));
    if (tipo == TTipoExtrato::CFeCancelamento)
        configuracao->SetBoolean(printing::kExtratoImprimirCode128Canc,
                                 estacao.ReadBool(QStringLiteral("Extrato.Imprimir_Code128_Canc"), true));
    // The order code goes in only when the warehouse check is on, and never on a cancellation.
    // Callers may therefore pass it without testing the setting themselves.
    if (tipo != TTipoExtrato::CFeCancelamento && data::Config().GetUsaConferenciaMercadoriasWms())
        configuracao->SetString(printing::kExtratoNumPedidoWms, codigoPedido);
    return configuracao;
}

void ImprimirExtratoNFCe(int notaId)
{
    const core::IConfigurationPtr dispositivo = DispositivoCaixa();
    // Without the document's own XML there is nothing authorised to show.
    if (nfe::TNotas::ObterNfeXmlPorId(notaId).trimmed().isEmpty())
        return;
    // The order query is skipped when the warehouse check is off, because ConfiguracaoExtrato
    // would drop its result anyway.
    const QString xml = nfe::TNotas::MontarNfeProc(notaId);
    const core::IConfigurationPtr configuracao =
        ConfiguracaoExtrato(TTipoExtrato::NFCeVenda,
                            data::Config().GetUsaConferenciaMercadoriasWms() ? DescricaoPedidoDoCupom(notaId) : QString());
    const QString texto = GerarTexto(printing::CriarExtratoNFCeVenda(xml, configuracao));
    ImprimirVias(dispositivo, texto, configuracao->GetIntegerDef(printing::kExtratoQtdeVias, 1));
}

void ImprimirExtratoCFe(const QString& xmlCFe, const QString& xmlCancelamento, const QString& codigoPedido)
{
    // The layout version comes from the configuration, not from the XML being loaded, and serves
    // both the sale and the cancellation.
    const QString versao = data::Config().GetVersaoLayoutMfeCfe();
    QString textoVenda;
    QString textoCancelamento;
    if (!xmlCFe.isEmpty()) {
        sat::TCFePtr cfe = sat::CriarCFe(versao);
        Carregar(*cfe, xmlCFe);
        textoVenda = GerarTexto(
            printing::CriarExtratoCFeVenda(*cfe, ConfiguracaoExtrato(TTipoExtrato::CFeVenda, codigoPedido)));
    }
    // Both texts are generated before anything is printed or written. If the cancellation XML
    // fails to load, the exception leaves before the sale extract has gone out alone.
    if (!xmlCancelamento.isEmpty()) {
        sat::TCFeCancPtr canc = sat::CriarCFeCanc(versao);
        Carregar(*canc, xmlCancelamento);
        textoCancelamento = GerarTexto(
            printing::CriarExtratoCFeCancelamento(*canc, ConfiguracaoExtrato(TTipoExtrato::CFeCancelamento, QString())));
    }

    // In text mode each extract is written once, whatever the number of copies, and the function
    // returns without touching the printer.
    data::TLocalConfig& estacao = *data::LocalConfig();
    if (estacao.ReadBool(QStringLiteral("CFe.impressao_txt"), false)) {
        if (!xmlCFe.isEmpty())
            GravarExtrato(QStringLiteral("CFe_"), textoVenda);
        if (!xmlCancelamento.isEmpty())
            GravarExtrato(QStringLiteral("CFeCanc_"), textoCancelamento);
        return;
    }
    // With neither XML there is nothing to print, so the device configuration is not even
    // requested.
    if (xmlCFe.isEmpty() && xmlCancelamento.isEmpty())
        return;
    const core::IConfigurationPtr dispositivo = DispositivoCaixa();
    const int vias = ViasCaixa();
    if (!xmlCFe.isEmpty())
        ImprimirVias(dispositivo, textoVenda, vias);
    if (!xmlCancelamento.isEmpty())
        ImprimirVias(dispositivo, textoCancelamento, vias);
}

void ReimprimirCupom(int notaId)
{
    // Reads both XMLs so that a cancelled document reprints its sale extract followed by its
    // cancellation. An empty one is skipped by ImprimirExtratoCFe.
    data::IConsultaPtr q = Consulta({QStringLiteral("select nfe_xml, canc_xml from notas where id = :id")});
    q->ParamByName(QStringLiteral("id")).SetValue(Variant(notaId));
    q->Open();
    if (q->IsEmpty())
        throw core::EValidationError(kMsgCupomNaoLocalizadoReimpressao);
    const QString xml = q->FieldByName(QStringLiteral("NFE_XML")).AsString();
    const QString canc = q->FieldByName(QStringLiteral("CANC_XML")).AsString();
    // The fields are already copied into strings, so the query can be released before the next one
    // runs and before the slow printing starts.
    q.reset();
    ImprimirExtratoCFe(xml, canc, DescricaoPedidoDoCupom(notaId));
}

QString DescricaoPedidoDoCupom(int notaId)
{
    // Gives for example "PV0000000123" for order 123 of type P, or an empty string when the
    // document has no order.
    data::IConsultaPtr q = Consulta(kSqlPedidoDoCupom);
    q->ParamByName(QStringLiteral("nota_id")).SetValue(Variant(notaId));
    q->Open();
    if (q->IsEmpty())
        return QString();
    return OrdemDoPedido(q->FieldByName(QStringLiteral("DESCR_TIPO_PED")).AsString(),
                         q->FieldByName(QStringLiteral("NUM_PED")).AsInteger());
}

void ImprimirCupom(int notaId, int modoOperacao, int estagio)
{
    // The NF-e address wins over the general one, and blanks count as missing. The inner block
    // closes the query before printing starts. The address is used only by the DANFE branch below.
    QString email;
    {
        data::IConsultaPtr q = Consulta(kSqlEmailCliente);
        q->ParamByName(QStringLiteral("nota_id")).SetValue(Variant(notaId));
        q->Open();
        if (!q->IsEmpty()) {
            const QString nfe = q->FieldByName(QStringLiteral("EMAIL_NFE")).AsString();
            const QString geral = q->FieldByName(QStringLiteral("AEMAIL")).AsString();
            email = !nfe.trimmed().isEmpty() ? nfe : !geral.trimmed().isEmpty() ? geral : QString();
        }
    }
    auto log = core::Logger();
    log->Debug(core::Format(QStringLiteral("[E=%d] Imprimindo o cupom..."), estagio));

    // A document of the mode without transmission goes to the picking-list extract whatever the
    // coupon printer's communication type. For the other modes that type picks the output: 3 the
    // DANFE, 4 a PDF, 0 to 2 the NFC-e extract on the till printer.
    data::TLocalConfig& estacao = *data::LocalConfig();
    if (modoOperacao == core::moSemTransmissao) {
        ImprimirExtratoRomaneio(notaId);
    } else {
        switch (estacao.ImpressoraCupomCaixa().GetTipoComunicacao()) {
        case 3:
            nfe::TNotas::ImprimirDANFEPorId(notaId, estacao.ReadBool(QStringLiteral("Miscelaneas.EnviarEmailDANFE"), true),
                                            estacao.ReadInteger(QStringLiteral("Miscelaneas.QtdeCopias_DANFE"), 1),
                                            estacao.ReadBool(QStringLiteral("Miscelaneas.PreVisualizarDANFE"), true),
                                            email, QStringLiteral("selecionar"));
            break;
        case 4:
            if (modoOperacao == core::moCFe) {
                // The PDF printer is an optional service, so two things are tested: that it is
                // registered and that it holds something callable. It receives the access key, not
                // the document's id.
                const auto impressao = core::ServicoOpcional(kImpressaoCFePdf);
                if (!impressao || !*impressao)
                    throw core::EOperacaoInvalida(
                        QStringLiteral("A impressão do CF-e em PDF ainda não está disponível nesta versão."));
                (*impressao)(nfe::TNotas::ObterChaveAcessoPorId(notaId));
            } else if (modoOperacao == core::moNFCe) {
                // There is no PDF output for an NFC-e, so the operator gets a message instead of a
                // silent return.
                throw core::EValidationError(kMsgNFCeEmPdfIndisponivel);
            }
            break;
        case 0:
        case 1:
        case 2:
            if (modoOperacao == core::moNFCe)
                ImprimirExtratoNFCe(notaId);
            break;
        default:
            break;
        }
    }
    log->Debug(core::Format(QStringLiteral("[E=%d] Cupom impresso com sucesso"), estagio));
}

void ImprimirExtratoRomaneio(int notaId)
{
    // The document travels as JSON text and is parsed into a shared read-only object for the
    // extract. This path uses its own printer object, not ImprimirVias, so the till's copy count
    // is not applied here.
    auto dados = std::make_shared<const JsonValue>(JsonValue::Parse(nfe::TNotas::ExportarJson(notaId)));
    const QString texto = printing::CriarExtratoRomaneioVenda(dados)->GerarTexto();
    printing::CriarImpressorExtratoRomaneio()->Imprimir(texto);
}

void ImprimirComprovanteFiado(int id, bool porPedido, ICaixaMovimentosVenda* caixa)
{
    // The id is an order's or a sale's depending on porPedido, and the same flag later selects the
    // table for the heading. A document without receivables is no error: nothing is printed.
    records::TContasReceber titulos;
    const bool tem = porPedido ? titulos.LocalizarPorPedido(id) : titulos.LocalizarPorVenda(id, QStringLiteral("id"));
    if (!tem || titulos.IsEmpty())
        return;

    JsonValue doc = JsonValue::Object();
    data::TEmpresas& e = data::Empresas();
    doc.Put(QStringLiteral("empresa.nome"), e.GetNome());
    doc.Put(QStringLiteral("empresa.endereco"), e.GetAEndereco());
    doc.Put(QStringLiteral("empresa.bairro"), e.GetABairro());
    doc.Put(QStringLiteral("empresa.cidade"), e.GetACidade());
    doc.Put(QStringLiteral("empresa.uf"), e.GetAUF());
    doc.Put(QStringLiteral("empresa.cnpj"), e.GetACGC());
    doc.Put(QStringLiteral("empresa.ie"), e.GetACGF());
    if (porPedido) {
        data::IConsultaPtr q =
            Consulta({QStringLiteral("select tipo, numero, cliente_id, nomecliente from pedidos where id = :id")});
        q->ParamByName(QStringLiteral("id")).SetValue(Variant(id));
        q->Open();
        // If the order row is gone, the keys are still written with empty text or 0, so the
        // voucher finds the same structure. A found order of type V and number 45 gives
        // "DAV0000000045".
        const bool achou = !q->IsEmpty();
        doc.Put(QStringLiteral("Documento"),
                achou ? OrdemDoPedido(RotuloTipoPedido(q->FieldByName(QStringLiteral("TIPO")).AsString()),
                                      q->FieldByName(QStringLiteral("NUMERO")).AsInteger())
                      : QString());
        doc.Put(QStringLiteral("NumSerieMfe"), QString());
        doc.Put(QStringLiteral("CodCliente"), achou ? q->FieldByName(QStringLiteral("CLIENTE_ID")).AsInteger() : 0);
        doc.Put(QStringLiteral("NomeCliente"), achou ? q->FieldByName(QStringLiteral("NOMECLIENTE")).AsString() : QString());
    } else {
        data::IConsultaPtr q = Consulta({QStringLiteral(
            "select documento, numero_serie_ecf, acodcliente, anomecliente from notas where id = :id")});
        q->ParamByName(QStringLiteral("id")).SetValue(Variant(id));
        q->Open();
        const bool achou = !q->IsEmpty();
        // Reads a column as text, or gives an empty string when the document row was not found, so
        // the query is never read without a row.
        const auto texto = [&](const char* coluna) {
            return achou ? q->FieldByName(QString::fromLatin1(coluna)).AsString() : QString();
        };
        doc.Put(QStringLiteral("Documento"), texto("DOCUMENTO"));
        doc.Put(QStringLiteral("NumSerieMfe"), texto("NUMERO_SERIE_ECF"));
        doc.Put(QStringLiteral("CodCliente"), achou ? q->FieldByName(QStringLiteral("ACODCLIENTE")).AsInteger() : 0);
        doc.Put(QStringLiteral("NomeCliente"), texto("ANOMECLIENTE"));
    }
    doc.Put(QStringLiteral("NumCaixa"), NumeroCaixa(caixa));
    doc.Put(QStringLiteral("NumSessao"), NumeroSessao(caixa));
    PutUsuario(doc);
    JsonValue parcelas = JsonValue::Array();
    // One entry per receivable, in the order the record set returns them. The due date loses its
    // time of day and is written as yyyy-MM-dd, and the amount is rounded to cents.
    for (titulos.First(); !titulos.GetEof(); titulos.Next()) {
        JsonValue parcela = JsonValue::Object();
        parcela.Set(QStringLiteral("Documento"), titulos.GetDocumento());
        parcela.Set(QStringLiteral("DataVencto"), titulos.GetDataVencto().toQDateTime().date().toString(Qt::ISODate));
        parcela.Set(QStringLiteral("Valor"), core::RoundCents(titulos.GetValorNominal()));
        parcelas.Append(std::move(parcela));
    }
    doc.Put(QStringLiteral("parcelas"), std::move(parcelas));

    const QString texto = printing::CriarComprovanteFiado(std::make_shared<const JsonValue>(std::move(doc)))->GerarTexto();
    ImprimirVias(DispositivoCaixa(), texto, ViasCaixa());
}

void ImprimirComprovanteDesdobramento(int notaId, int numeroCaixa)
{
    JsonValue doc = JsonValue::Object();
    printing::EscreverEmpresaComprovante(doc, false);
    doc.Put(QStringLiteral("caixa.numero"), numeroCaixa);
    doc.Put(QStringLiteral("nota_id"), notaId);
    // The voucher object is built once and reused by each attempt; a retry only calls GerarTexto
    // again.
    printing::TComprovanteDesdobramentoFatura comprovante(std::make_shared<const JsonValue>(std::move(doc)));
    for (;;) {
        QString texto;
        // Only the generation is inside the try. A printer failure further down goes straight to
        // the caller without the retry question, so a partly printed voucher is not repeated from
        // here.
        try {
            texto = comprovante.GerarTexto();
        } catch (const std::exception& e) {
            const QString mensagem = core::ExceptionMessage(e);
            core::Logger()->Error(mensagem);
            // Refusing the retry rethrows the original exception, so the caller learns that the
            // voucher was not produced.
            if (!core::MensagensOperador().Perguntar(
                    kMsgDesdobramentoNaoGerado + mensagem + QStringLiteral("\r\nDeseja tentar novamente?"),
                    kTituloComprovanteCancelamento, core::TTipoMensagem::Erro))
                throw;
            continue;
        }
        printing::TImpressorComprovante::Imprimir(texto);
        return;
    }
}

namespace {

// The voucher's data document of the row the store is on; Null for the models that print
// the CF-e extract or nothing.
JsonValue DadosCancelamento(nfe::TNotas& n, ICaixaMovimentosVenda* caixa)
{
    // The company block is written for every model. A CF-e therefore gets a document with that
    // block alone, which the caller does not use because it prints the cancellation extract
    // instead.
    JsonValue doc = JsonValue::Object();
    printing::EscreverEmpresaComprovante(doc, true);

    // Returns a reference into the record set, so n must stay open on the same row while the
    // fields are being read.
    const auto campo = [&](const char* nome) -> platform::TField& { return n.FieldByName(QString::fromLatin1(nome)); };
    const QString modelo = n.GetModelo().trimmed();
    if (modelo == kModeloNFCe) {
        doc.Put(QStringLiteral("ChaveAcesso"), Texto(campo("CHAVE_ACESSO")));
        doc.Put(QStringLiteral("NumProtocoloCanc"), Texto(campo("NUM_PROTOCOLO_CANC")));
        // Without a cancellation time the value stays null; otherwise it carries the local offset,
        // unlike the sale time further down.
        const platform::TField& canc = campo("DATAHORA_CANC");
        doc.Put(QStringLiteral("DataHoraCanc"), canc.IsNull() ? JsonValue() : JsonValue(IsoLocal(canc.AsDateTime())));
        doc.Put(QStringLiteral("cliente.identificado"), !campo("ACODCLIENTE").IsNull());
        doc.Put(QStringLiteral("cliente.cpf_cnpj"), Texto(campo("ACGC")));
        doc.Put(QStringLiteral("cliente.nome"), campo("ANOMECLIENTE").AsString().trimmed());
        doc.Put(QStringLiteral("cliente.endereco"), Texto(campo("AENDERECO")));
        doc.Put(QStringLiteral("cliente.numero"),
                campo("NNUMERO").IsNull() ? JsonValue() : JsonValue(campo("NNUMERO").AsInteger()));
        doc.Put(QStringLiteral("cliente.bairro"), Texto(campo("ABAIRRO")));
        doc.Put(QStringLiteral("cliente.cidade"), Texto(campo("ACIDADE")));
        // A consumer without a state is taken as one of the company's own state.
        const QString uf = campo("AUF").AsString().trimmed();
        doc.Put(QStringLiteral("cliente.uf"), uf.isEmpty() ? data::Empresas().GetAUF() : uf);
        doc.Put(QStringLiteral("documento"), Texto(campo("DOCUMENTO")));
        doc.Put(QStringLiteral("serie"), Texto(campo("SERIE")));
        // Written ready for display, with the day first and no zone. A missing sale date becomes
        // an empty string, not null as for the cancellation time.
        const platform::TField& venda = campo("DVENDA");
        doc.Put(QStringLiteral("data_hora"),
                venda.IsNull() ? QString()
                               : venda.AsDateTime().toQDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        doc.Put(QStringLiteral("vr_total"), core::RoundCents(n.GetValorContabil()));
    } else if (modelo == kModeloRomaneio) {
        // The till, session and user are those of the moment of printing, taken from the current
        // till and user and not from the stored document.
        doc.Put(QStringLiteral("Documento"), Texto(campo("DOCUMENTO")));
        doc.Put(QStringLiteral("NumCaixa"), NumeroCaixa(caixa));
        doc.Put(QStringLiteral("NumSessao"), NumeroSessao(caixa));
        PutUsuario(doc);
        doc.Put(QStringLiteral("CodCliente"), campo("ACODCLIENTE").IsNull() ? 0 : campo("ACODCLIENTE").AsInteger());
        doc.Put(QStringLiteral("NomeCliente"), Texto(campo("ANOMECLIENTE")));
        doc.Put(QStringLiteral("Valor"), core::RoundCents(n.GetValorContabil()));
    }
    return doc;
}

} // namespace

void ImprimirComprovanteCancelamento(int notaId, int flags, ICaixaMovimentosVenda* caixa, core::TFormaMensagem forma)
{
    auto log = core::Logger();
    // Located once, outside the retry loop: a missing document raises EValidationError at once,
    // since asking to try again would not bring it back.
    nfe::TNotas n;
    if (!n.Localizar(Variant(notaId)) || n.IsEmpty())
        throw core::EValidationError(kMsgComprovanteCancelamentoSemCupom);

    for (;;) {
        try {
            log->Debug(core::Format(QStringLiteral("[E=%d] Imprimindo o comprovante de cancelamento..."), flags));
            // Rebuilt on every attempt because the branch below moves it into the shared document.
            // Building it inside the try also puts a failure to read the fields under the retry
            // question.
            JsonValue dados = DadosCancelamento(n, caixa);
            const QString modelo = n.GetModelo().trimmed();
            if (modelo == kModeloCFe) {
                // The voucher of a CF-e is the cancellation extract alone.
                ImprimirExtratoCFe(QString(), n.GetCancXml(), QString());
            } else if (modelo == kModeloNFCe || modelo == kModeloRomaneio) {
                auto doc = std::make_shared<const JsonValue>(std::move(dados));
                const QString texto = modelo == kModeloNFCe ? printing::CriarComprovanteCancelamentoCupom(doc)->GerarTexto()
                                                            : printing::CriarComprovanteCancelamentoRomaneio(doc)->GerarTexto();
                // A failure on a later copy also leads to the question, and accepting it prints
                // all the copies again from the first.
                ImprimirVias(DispositivoCaixa(), texto, ViasCaixa());
            }
            log->Debug(core::Format(QStringLiteral("[E=%d] Comprovante impresso com sucesso..."), flags));
            return;
        } catch (const std::exception& e) {
            const QString mensagem = core::ExceptionMessage(e);
            log->Error(mensagem);
            const QString pergunta = QStringLiteral("O comprovante de cancelamento não pôde ser impresso: ") + mensagem +
                                     QStringLiteral("\r\nDeseja tentar novamente?");
            // At the till the question is shown as an ordinary one; in the other forms it appears
            // as an error.
            const core::TTipoMensagem tipo =
                forma == core::TFormaMensagem::Caixa ? core::TTipoMensagem::Pergunta : core::TTipoMensagem::Erro;
            // Refusing ends the function normally: the failure stays in the log and no exception
            // reaches the caller, so a voucher that could not be printed does not interrupt the
            // step that asked for it.
            if (!core::MensagensOperador().Perguntar(pergunta, kTituloComprovanteCancelamento, tipo, false, forma))
                return;
        }
    }
}

} // namespace salecore
