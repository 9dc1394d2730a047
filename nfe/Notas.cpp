/*
 * Checks a fiscal note before issue, hands it to the NFC-e issuer, stores what SEFAZ answers,
 * rebuilds the processed XML from the stored parts and computes the taxes of the lines. Writes run
 * on the record's own transaction and are not committed here, while the lookups by id or key read
 * through the global connection. Once SEFAZ has authorised a note, a failure to store that is
 * logged in full and raised under its own type. Tax rates are remembered per product and per NCM
 * code for one FCP column at a time, and one routine applies them whether a single line or the
 * whole note is computed.
 */
#include "nfe/Notas.h"

#include <QDateTime>
#include <QRegularExpression>

#include "commerce/Cidades.h"
#include "commerce/NCM.h"
#include "commerce/Regioes.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/StringUtils.h"
#include "core/Validadores.h"
#include "core/XMLUtils.h"
#include "core/ZvFunc.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NfeDocumento.h"
#include "nfe/TipoEventoNFe.h"
#include "nfe/NfeErros.h"
#include "platform/IBSQL.h"
#include "records/Notas_Items.h"

namespace nfe {

using core::Extended;
using core::Variant;

namespace {

// ---- helpers ---------------------------------------------------------------------------------

const QString kNamespaceNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kStatusRegular = core::TStatusDocFiscal::Regular();


// Digits past the second decimal are dropped, not rounded: 17.9982 becomes 17.99.
Extended Truncar2(Extended valor)
{
    return core::zvfunc::TruncateDigits(valor, -2);
}

// A null counts as zero, so a rate left blank in the tables taxes nothing instead of failing the
// line.
Extended Numero(const Variant& valor)
{
    return valor.isNull() ? 0 : valor.toFloat();
}

// A non-empty code found inside the list text, as the lists of codes are written ("07,08,09").
bool ContidoEm(const QString& codigo, const QString& lista)
{
    // This is a plain substring search, so the code must be as wide as the list's entries: "07" is
    // meant to match "07,08,09", but a lone "7" would be found in it too.
    return !codigo.isEmpty() && lista.contains(codigo);
}

// Reads on the default transaction of the global connection, not on the record's. What
// AtualizarDadosEnvio or RegistrarAutorizacao wrote on a separate transaction may not be visible
// here until that one commits.
Variant LerGlobal(const QString& sql, const data::TParamValues& valores)
{
    data::TConnection& conexao = data::Connection();
    return data::ValorEscalar(conexao.GetDatabase(), conexao.GetDefaultTransaction(), sql, valores);
}

// The element is left open: whoever uses this must append the closing "</nfeProc>" after the
// document and its protocol.
QString InicioNfeProc()
{
    return QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"") + kNamespaceNfe + QStringLiteral("\">");
}

// The document text from its first "<NFe" on (all of it when there is none).
QString DesdeNFe(const QString& nfe)
{
    // Cutting here drops an XML declaration stored before the document, which would make the text
    // malformed once it sits inside nfeProc.
    const qsizetype inicio = nfe.indexOf(QLatin1String("<NFe"));
    return inicio < 0 ? nfe : nfe.mid(inicio);
}

// The model digits of an access key (characters 21 and 22).
QString ModeloDaChave(const QString& chave)
{
    // Position 20 counts from zero. A key of 20 characters or fewer gives an empty model, which
    // matches no branch of MontarXmlProc.
    return chave.mid(20, 2);
}

// Pairs each Enter with one Leave even when the traced method exits by an exception. Copying is
// barred because a second destructor would log an extra Leave.
struct TRastro
{
    explicit TRastro(const QString& nome) { core::Logger()->Enter(nome); }
    ~TRastro() { core::Logger()->Leave(); }
    TRastro(const TRastro&) = delete;
    TRastro& operator=(const TRastro&) = delete;
};

} // namespace

// ---- issuing ---------------------------------------------------------------------------------

void TNotas::EnviarNFe(int notaId, bool incluirDocumentoConsumidor)
{
    // The service is looked up before the note, so a build without an issuer refuses the operation
    // without moving the record.
    const std::shared_ptr<IEmissorNFCe> emissor = core::ServicoOpcional(kEmissorNFCe);
    if (!emissor)
        throw core::EOperacaoInvalida(QStringLiteral("O envio da NFC-e à SEFAZ não está disponível nesta versão."));
    // Positions this object on the note; the issuer receives the object itself, so it must already
    // stand on the right record.
    if (!Localizar(Variant(notaId)))
        throw core::EOperacaoInvalida(core::Format(QStringLiteral("Documento não localizado: Nota Id: %d"), notaId));
    emissor->Enviar(*this, notaId, incluirDocumentoConsumidor);
}

bool TNotas::AcertarEnviosNFe(int notaId)
{
    // A missing issuer means false here, not an exception as in EnviarNFe. The note is not located
    // first either: the issuer gets the id and this object as it stands.
    const std::shared_ptr<IEmissorNFCe> emissor = core::ServicoOpcional(kEmissorNFCe);
    return emissor && emissor->AcertarEnviosAnteriores(*this, notaId);
}

// ---- checks before an issue ------------------------------------------------------------------

void TNotas::ValidarNota(const TNotas& nota)
{
    // The first failed check raises and ends the validation, so the operator sees one problem at a
    // time. Company data come first, then the parties, the place, the tax number and the CFOP;
    // nothing is written.
    data::TEmpresas& empresa = data::Empresas();
    // Text made only of blanks counts as missing.
    const auto falta = [](const QString& texto) { return texto.trimmed().isEmpty(); };
    if (!TValidador::ValidarCNPJ(empresa.GetACGC()))
        throw core::Exception(QStringLiteral("Erro: O CNPJ da empresa não foi informado ou é inválido."));
    if (falta(empresa.GetARazaoSocial()))
        throw core::Exception(QStringLiteral("Erro: A razão social da empresa não foi informado ou é inválida."));
    if (falta(empresa.GetAEndereco()))
        throw core::Exception(QStringLiteral("Erro: O endereço da empresa não foi informado ou é inválido."));
    if (falta(empresa.GetABairro()))
        throw core::Exception(
            QStringLiteral("Erro: O bairro do endereço da empresa não foi informado ou é inválido."));
    if (falta(empresa.GetACidade()))
        throw core::Exception(
            QStringLiteral("Erro: O nome da cidade do endereço da empresa não foi informado ou é inválido."));
    if (falta(empresa.GetAUF()))
        throw core::Exception(QStringLiteral("Erro: A UF do endereço da empresa não foi informado ou é inválida."));

    // Only species "N" must name its client or supplier, have a state with a registered code and,
    // outside "EX", carry a tax number. The checks on the tax number's digits and on the CFOP
    // direction apply to the other species as well.
    const bool notaCompleta = nota.GetEspecie() == QLatin1String("N");
    const QString tipo = nota.GetTipo();
    if (notaCompleta && nota.GetACodCliente().isNull() && tipo == QLatin1String("S"))
        throw core::Exception(QStringLiteral("Erro: O cliente não foi informado."));
    if (notaCompleta && nota.GetACodFornecedor().isNull() && tipo == QLatin1String("E"))
        throw core::Exception(QStringLiteral("Erro: O Fornecedor não foi informado."));
    const QString uf = nota.GetAUF().toString().trimmed();
    if (notaCompleta) {
        QString codigoUF;
        commerce::TRegioes::ObterCodigoUF(uf, codigoUF);
        // Tested before the conversion below, so that a state without a code gets this clear
        // message instead of a failed number conversion.
        if (codigoUF.trimmed().isEmpty())
            throw core::EValidationError(QStringLiteral("O código da UF no cadastro de regiões não foi informado"));
        // The municipality is checked against the numeric code of the note's state, which is why
        // that code had to be found first.
        commerce::TCidades::ValidarMunicipio(nota.GetCodMunicipio().toString().trimmed(),
                                             core::TString::StrToIntMsg(codigoUF.trimmed(), QString()));
    }
    const QString documento = nota.GetACGC().toString().trimmed();
    if (documento.isEmpty() && notaCompleta && uf != QLatin1String("EX"))
        throw core::Exception(QStringLiteral("Erro: CPF/CNPJ é requerido para operações de venda"));
    // The length of the trimmed text picks the check: 14 characters for a CNPJ, 11 for a CPF. An
    // empty number, accepted above for other species or for "EX", meets neither condition.
    if ((documento.size() == 14 && !core::TCNPJ::IsValid(documento, true)) ||
        (documento.size() == 11 && !core::TCPF::IsValid(documento, true)))
        throw core::EValidationError(QStringLiteral("Erro: CPF/CNPJ inválido"));
    const QString cfop = nota.GetCFOP().trimmed();
    // An empty CFOP yields a null character, which equals none of the digits below, so both
    // direction checks let it through.
    const QChar inicio = cfop.isEmpty() ? QChar() : cfop.front();
    // The first digit tells the direction: 1 to 3 enter, 5 to 7 leave. "5102" on a note of type
    // "E" is refused by the second test, and "1102" on type "S" by this one.
    if ((inicio == u'1' || inicio == u'2' || inicio == u'3') && tipo == QLatin1String("S"))
        throw core::Exception(QStringLiteral("Erro: CFOP de entrada para nota de saída não é permitido"));
    if ((inicio == u'5' || inicio == u'6' || inicio == u'7') && tipo == QLatin1String("E"))
        throw core::Exception(QStringLiteral("Erro: CFOP de saida para nota de entrada não é permitido"));
}

// ---- defaults and period ---------------------------------------------------------------------

void TNotas::PreencherPadroes()
{
    // The base defaults run first; called afterwards, they could overwrite the zeros set here.
    records::TDocumentosFiscais::PreencherPadroes();
    SetFormIni(Variant(0));
    SetFormFin(Variant(0));
    SetSeloFin(0);
}

bool TNotas::AbrirEmitidosNoPeriodo(const core::IPeriodo& periodo, int& quantidade, const QString& cfop)
{
    // Regular and cancelled notes are both listed, each with its late variant, and only for the
    // NF-e model. Notes still awaiting authorisation are left out.
    return AbrirEmitidos(periodo, quantidade, cfop, core::TModelosDocFiscal::NFe(),
                         {kStatusRegular, core::TStatusDocFiscal::RegularExtemporaneo(),
                          core::TStatusDocFiscal::Cancelado(), core::TStatusDocFiscal::CanceladoExtemporaneo()});
}

// ---- what SEFAZ sends back -------------------------------------------------------------------

void TNotas::AtualizarDadosEnvio(const QString& tabela, int id, int lote, const QString& nRec, const QString& chave,
                                 const QString& nfeXml, const QString& status, const QString& xmlAux)
{
    // The table name goes into the text: only a plain identifier is taken.
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    // Values travel as parameters, but a table name cannot, hence this test: "notas" passes, while
    // "notas n" is refused because of the blank.
    if (!identificador.match(tabela).hasMatch())
        throw core::EArgumentoInvalido(core::Format(QStringLiteral("Nome de tabela inválido: \"%s\""), tabela));

    // All the send's fields go in one statement, so the key, batch, receipt, XML and status of a
    // row change together. The count tells whether the id exists in that table.
    const int alteradas = data::ExecutarComando(GetDatabase(), GetTransaction(),
                          QStringLiteral("update %1 set chave_acesso = :chave_acesso, num_lote = :num_lote, "
                                         "num_recibo = :num_recibo, nfe_xml = :nfe_xml, astatus = :astatus "
                                         "where id = :id")
                              .arg(tabela),
                          {{QStringLiteral("chave_acesso"), Variant(chave)},
                           {QStringLiteral("num_lote"), Variant(lote)},
                           {QStringLiteral("num_recibo"), Variant(nRec)},
                           {QStringLiteral("nfe_xml"), Variant(nfeXml)},
                           {QStringLiteral("astatus"), Variant(status)},
                           {QStringLiteral("id"), Variant(id)}});
    // Sent data written nowhere would leave the document looking unsent.
    if (alteradas != 1)
        throw core::Exception(QStringLiteral("Atualizar dados do envio: Nota não encontrada."));
    // Runs only after the first update has proved that the row exists, and on the same
    // transaction, so the caller commits or rolls back both together.
    data::ExecutarComando(GetDatabase(), GetTransaction(),
                          QStringLiteral("update %1 set xml_aux = :xml_aux where id = :id").arg(tabela),
                          {{QStringLiteral("xml_aux"), Variant(xmlAux)}, {QStringLiteral("id"), Variant(id)}});
}

// Returns the environment from the authorisation XML. The three ways it can fail, malformed text,
// a missing element and a value that is not a number, all leave as EXmlDocumentError.
int TNotas::LerTpAmb(const QString& autXml)
{
    // The whole document is read: a text the reader refuses anywhere is never stored.
    TnfeDocumentoPtr documento;
    try {
        documento = CriarDocumentoXml(autXml);
    } catch (const EnfeXmlError& e) {
        throw core::EXmlDocumentError(QStringLiteral("O XML da autorização é inválido: %s"), e.message());
    }
    // Filho looks only at direct children, so infProt must sit right under the document element,
    // as it does in a protNFe. A missing infProt yields an empty element whose own child is
    // missing too, so one test covers both levels.
    const TnfeElemento tpAmb = documento->Filho(QStringLiteral("infProt")).Filho(QStringLiteral("tpAmb"));
    if (!tpAmb.Existe())
        throw core::EXmlDocumentError(QStringLiteral("Elemento infProt/tpAmb não encontrado no XML da autorização."));
    const QString texto = tpAmb.Texto().trimmed();
    bool ok = false;
    // Empty text fails the conversion as well, so a blank tpAmb is refused instead of being stored
    // as 0.
    const int valor = texto.toInt(&ok);
    if (!ok)
        throw core::EXmlDocumentError(
            QStringLiteral("O ambiente (infProt/tpAmb) do XML da autorização não é um número: \"%s\"."), texto);
    return valor;
}

// By the time this runs SEFAZ has already accepted the note, so a failure here must not look like
// a refusal. Standard exceptions raised inside are turned into EPosAutorizacaoNfeError, which
// callers can tell from a rejection.
void TNotas::RegistrarAutorizacao(int id, const QString& nProt, const QString& autXml, const QString& status)
{
    // Declared outside the try so that the handler can report it. It stays 0 when the XML could
    // not be read.
    int tpAmb = 0;
    try {
        // Read before the update, so an XML that fails the reading leaves the row untouched.
        tpAmb = LerTpAmb(autXml);
        const int alteradas = data::ExecutarComando(
            GetDatabase(), GetTransaction(),
            QStringLiteral("update notas set astatus = :astatus, aut_xml = :aut_xml, ambiente = :ambiente, num_protocolo = :num_protocolo ") +
                QStringLiteral("where id = :id"),
            {{QStringLiteral("astatus"), Variant(status)},
             {QStringLiteral("aut_xml"), Variant(autXml)},
             {QStringLiteral("ambiente"), Variant(tpAmb)},
             {QStringLiteral("num_protocolo"), Variant(nProt)},
             {QStringLiteral("id"), Variant(id)}});
        // Raised inside the try on purpose: an authorised note without a row needs the same logged
        // backup as a database error.
        if (alteradas == 0)
            throw core::Exception(QStringLiteral("Autorizar: Nota não encontrada."));
    } catch (const std::exception& e) {
        // ErroPosAutorizacao only logs and builds the exception; the throw has to stay here.
        throw ErroPosAutorizacao(id, nProt, autXml, status, tpAmb, e);
    }
}

// Writes to the log what is needed to store the authorisation by hand, then returns the error for
// the caller to throw. The original exception goes no further than its class name and message in
// the log and its message in the operator's text.
EPosAutorizacaoNfeError TNotas::ErroPosAutorizacao(int id, const QString& nProt, const QString& autXml,
                                                   const QString& status, int tpAmb, const std::exception& e)
{
    const QString tracejado(56, u'-');
    // The block repeats each value that RegistrarAutorizacao writes: id, status, environment,
    // protocol and the whole XML. A column added to that update must be added here too, or a
    // manual repair would miss it. An environment of 0 means that the XML gave none.
    const QStringList linhas{
        QStringLiteral("=== BACKUP AUTORIZAÇÃO NF-e - CORREÇÃO MANUAL ==="),
        core::Format(QStringLiteral("Data/Hora: %s"),
                     QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
        QString(),
        QStringLiteral("DADOS DA AUTORIZAÇÃO:"),
        tracejado,
        core::Format(QStringLiteral("Nota ID: %s"), QString::number(id)),
        core::Format(QStringLiteral("Número Protocolo: %s"), nProt),
        core::Format(QStringLiteral("Ambiente: %s (1=Produção, 2=Homologação)"), QString::number(tpAmb)),
        core::Format(QStringLiteral("Status Devido: %s"), status),
        core::Format(QStringLiteral("Tamanho XML: %s bytes"), QString::number(autXml.size())),
        QString(),
        // What SEFAZ sent goes out as values, never inside a statement someone would run.
        QStringLiteral("CORREÇÃO MANUAL:"),
        tracejado,
        core::Format(QStringLiteral("Gravar na nota de ID %d (tabela NOTAS): status \"%s\", ambiente %d, número de "
                                    "protocolo \"%s\" e, como XML da autorização, o XML completo abaixo."),
                     id, status, tpAmb, nProt),
        QString(),
        QStringLiteral("XML COMPLETO DA AUTORIZAÇÃO:"),
        tracejado,
        autXml,
        QString(),
        QStringLiteral("ERRO ORIGINAL:"),
        tracejado,
        core::Format(QStringLiteral("%s: %s"), core::ExceptionClassName(e), core::ExceptionMessage(e))};
    // At ERROR: the block must reach the log whatever level the station keeps.
    for (const QString& linha : linhas)
        core::Logger()->Error(linha);
    // The operator is told that SEFAZ did authorise the note, since issuing it again would be the
    // wrong reaction; only the technical cause is filled in.
    return EPosAutorizacaoNfeError(
        QStringLiteral("A NF-e foi autorizada na SEFAZ, mas ocorreu um erro técnico ao tentar gravar os dados da "
                       "autorização localmente.\r\n\r\nO que aconteceu:\r\n? NF-e autorizada com sucesso na "
                       "SEFAZ\r\n? Erro ao salvar dados no banco local\r\n\r\nPróximos passos:\r\n• Os dados foram "
                       "salvos no log do sistema\r\n• Entre em contato com a Brivantec e envie este "
                       "arquivo\r\n\r\nErro técnico: %s"),
        core::ExceptionMessage(e));
}

// ---- stored texts ----------------------------------------------------------------------------

QString TNotas::ObterChaveAcessoPorId(int id)
{
    return LerGlobal(QStringLiteral("select chave_acesso from notas where id = :id"),
                     {{QStringLiteral("id"), Variant(id)}})
        .toString();
}

QByteArray TNotas::ObterNfeXmlPorId(int id)
{
    // The column is read as text and encoded here, so callers get UTF-8 bytes whatever the
    // database's character set; Utf8ParaTexto turns them back.
    return LerGlobal(QStringLiteral("select nfe_xml from notas where id = :id"), {{QStringLiteral("id"), Variant(id)}})
        .toString()
        .toUtf8();
}

QByteArray TNotas::ObterNfeXmlPorChave(const QString& chave)
{
    return LerGlobal(QStringLiteral("select nfe_xml from notas where chave_acesso = :chave_acesso"),
                     {{QStringLiteral("chave_acesso"), Variant(chave)}})
        .toString()
        .toUtf8();
}

// Unlike the document's XML, the protocol is returned as text, ready to be joined to other text
// without decoding.
QString TNotas::ObterAutXmlPorId(int id)
{
    return LerGlobal(QStringLiteral("select aut_xml from notas where id = :id"), {{QStringLiteral("id"), Variant(id)}})
        .toString();
}

QString TNotas::ObterAutXmlPorChave(const QString& chave)
{
    return LerGlobal(QStringLiteral("select aut_xml from notas where chave_acesso = :chave_acesso"),
                     {{QStringLiteral("chave_acesso"), Variant(chave)}})
        .toString();
}

QString TNotas::ObterXmlAuxPorChave(const QString& chave)
{
    return LerGlobal(QStringLiteral("select xml_aux from notas where chave_acesso = :chave_acesso"),
                     {{QStringLiteral("chave_acesso"), Variant(chave)}})
        .toString();
}

Variant TNotas::ObterIdPorChave(const QString& chave)
{
    // The Variant is returned as read instead of being forced to an integer, so a caller can test
    // for a missing id before using it.
    return LerGlobal(QStringLiteral("select id from notas where chave_acesso = :chave_acesso"),
                     {{QStringLiteral("chave_acesso"), Variant(chave)}});
}

QString TNotas::ObterXmlEpec(int notaId)
{
    // A note may have several events, so the type filter is what picks the EPEC's authorisation
    // and not, for instance, a cancellation's.
    return LerGlobal(QStringLiteral("select aut_xml from notas_eventos where nota_id = :nota_id and "
                                    "tipo_evento = :tipo_evento"),
                     {{QStringLiteral("nota_id"), Variant(notaId)},
                      {QStringLiteral("tipo_evento"), Variant(TTipoEventoNFe::kEpec)}})
        .toString();
}

QString TNotas::Utf8ParaTexto(const QByteArray& texto)
{
    // Bytes that are not valid UTF-8 become replacement characters instead of raising an error.
    return QString::fromUtf8(texto);
}

// ---- processed-document texts ----------------------------------------------------------------

QString TNotas::MontarNfeProc(int notaId)
{
    // Wraps the note in nfeProc whatever model its key states, and adds the XML declaration;
    // MontarXmlProc decides by model and adds none.
    const QString nfe = Utf8ParaTexto(ObterNfeXmlPorId(notaId));
    const QString aut = ObterAutXmlPorId(notaId);
    // The protocol goes in exactly as stored, right after the document. A note without one still
    // gives a wrapper, holding the document alone.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") + InicioNfeProc() + DesdeNFe(nfe) + aut +
           QStringLiteral("</nfeProc>");
}

namespace {

// NF-e and NFC-e are wrapped in nfeProc, while a CF-e is just its two texts joined. For any other
// model `texto` is not touched, so the caller keeps whatever it passed in and should pass an empty
// text to recognise that case.
void MontarXmlProc(const QString& chave, const QString& nfe, const QString& aut, QString& texto)
{
    const QString modelo = ModeloDaChave(chave);
    if (modelo == core::TModelosDocFiscal::NFe() || modelo == core::TModelosDocFiscal::NFCe())
        texto = InicioNfeProc() + DesdeNFe(nfe) + aut + QStringLiteral("</nfeProc>");
    else if (modelo == core::TModelosDocFiscal::CFe())
        texto = nfe + aut;
}

} // namespace

void TNotas::MontarXmlProcPorId(int id, QString& texto)
{
    // Three separate reads by id: the key is fetched only to learn the model, the other two supply
    // the text.
    MontarXmlProc(ObterChaveAcessoPorId(id), QString::fromUtf8(ObterNfeXmlPorId(id)), ObterAutXmlPorId(id), texto);
}

void TNotas::MontarXmlProcPorChave(const QString& chave, QString& texto)
{
    MontarXmlProc(chave, QString::fromUtf8(ObterNfeXmlPorChave(chave)), ObterAutXmlPorChave(chave), texto);
}

// ---- checks before printing ------------------------------------------------------------------

void TNotas::ValidarNotaAutorizada(const QString& chave)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBTransaction* transacao = conexao.GetDefaultTransaction();
    // The query object is used directly here, so the transaction must be active before it
    // executes.
    data::IniciarSeInativa(transacao);
    platform::TIBSQL sql(conexao.GetDatabase(), transacao);
    sql.SetSQL(QStringLiteral("select astatus, num_lote from notas where chave_acesso = :chave_acesso"));
    sql.ParamByName(QStringLiteral("chave_acesso")).SetValue(Variant(chave));
    sql.ExecQuery();
    // An unknown key, or a note whose batch number is still null, passes without complaint. The
    // batch is stored by AtualizarDadosEnvio, so the status is judged only once sent data have
    // been recorded.
    if (sql.Eof() || sql.Field(1).isNull()) {
        sql.Close();
        return;
    }
    // Copied before the query closes, since the field belongs to the open result; trimmed because
    // padding would defeat the comparisons below.
    const QString status = sql.Field(0).toString().trimmed();
    sql.Close();
    // A note awaiting authorisation is accepted beside the two authorised states, so printing is
    // not blocked while SEFAZ's answer is pending.
    if (status != kStatusRegular && status != core::TStatusDocFiscal::RegularExtemporaneo() &&
        status != core::TStatusDocFiscal::AguardandoAutorizacao())
        throw core::Exception(QStringLiteral("Operação inválida: Nota Fiscal não autorizada."));
}

void TNotas::ValidarNotaAutorizadaPorId(int id)
{
    ValidarNotaAutorizada(ObterChaveAcessoPorId(id));
}

// ---- taxes of the lines ----------------------------------------------------------------------

QString TNotas::ColunaFcpDocumento() const
{
    // The state's letters name a column: only a known state is put into the text.
    const QString uf = GetAUF().toString().trimmed().toLower();
    // An empty result means that no tax can be computed. CalcularImpostosLinha then leaves the
    // line as it is, while CalcularImpostos raises.
    if (!commerce::TNCM::UFs().contains(uf.toUpper()))
        return {};
    // A state of " SP " ends as "n.perc_fcp_sp", where n is the alias of tabela_ncm in both
    // lookups.
    return QStringLiteral("n.perc_fcp_") + uf;
}

// Runs one of the two rate lookups, whose text must have a :chave parameter. Without a row the
// result keeps its defaults and temLinha is false, which AplicarImpostosLinha takes into account.
TNotas::TTributosProduto TNotas::LerTributos(const QString& texto, const QString& chave)
{
    data::IniciarSeInativa(GetTransaction());
    platform::TIBSQL qry(GetDatabase(), GetTransaction());
    qry.SetSQL(texto);
    qry.ParamByName(QStringLiteral("chave")).SetValue(Variant(chave));
    qry.ExecQuery();
    TTributosProduto t;
    t.temLinha = !qry.Eof();
    if (t.temLinha) {
        const auto campo = [&qry](const char* nome) { return Numero(qry.FieldByName(QString::fromLatin1(nome))); };
        // Only the product lookup selects CST. For the NCM lookup the origin stays unset here, and
        // CalcularImpostosLinha fills it from the situation it is given.
        if (qry.FieldIndex(QStringLiteral("CST")) >= 0)
            t.origem = qry.FieldByName(QStringLiteral("CST")).toString().left(1);
        t.percPis = campo("PERC_PIS");
        t.percCofins = campo("PERC_COFINS");
        t.percFcp = campo("PERC_FCP");
        t.aliqNacFed = campo("ALIQ_NAC_FED");
        t.aliqImpFed = campo("ALIQ_IMP_FED");
        t.aliqEst = campo("ALIQ_EST");
        t.aliqMun = campo("ALIQ_MUN");
    }
    qry.Close();
    return t;
}

// The remembered rows are keyed by product or NCM alone, yet their FCP rate comes from one state's
// column. When the state changes they must be dropped, or a document for RJ would be taxed with
// the rate read for SP.
void TNotas::UsarColunaTributos(const QString& colunaFcp)
{
    if (colunaFcp != m_colunaTributos) {
        EsquecerTributos();
        m_colunaTributos = colunaFcp;
    }
}

// The reference points into the hash, so it holds only until the next insertion or clearing; a
// caller that needs it longer must copy it.
const TNotas::TTributosProduto& TNotas::TributosLembrados(QHash<QString, TTributosProduto>& lembrados,
                                                         const QString& colunaFcp, const QString& chave,
                                                         const QString& texto)
{
    // Must come before the search, so that a row read for another state's column cannot be found.
    UsarColunaTributos(colunaFcp);
    if (const auto it = lembrados.constFind(chave); it != lembrados.cend())
        return it.value();
    // A lookup without a row is remembered too, so an unknown code is queried once. If the query
    // raises, nothing is inserted and the next call tries again.
    const TTributosProduto t = LerTributos(core::Format(texto, colunaFcp), chave);
    return lembrados.insert(chave, t).value();
}

// The IBPT rates are matched on the first eight characters of the code, so "1234567801" uses the
// entry "12345678". That join is optional: without an entry those rates are 0, but the NCM row
// still counts as found.
const TNotas::TTributosProduto& TNotas::TributosNcm(const QString& colunaFcp, const QString& ncm)
{
    // The product lookup's columns but the product's own, joined the same way.
    return TributosLembrados(
        m_tributosNcm, colunaFcp, ncm,
        QStringLiteral("select n.perc_pis, n.perc_cofins, coalesce(%s, 0) perc_fcp,  "
                       "coalesce(i.aliq_nac_fed, 0) aliq_nac_fed, coalesce(i.aliq_imp_fed, 0) aliq_imp_fed,  "
                       "coalesce(i.aliq_est, 0) aliq_est, coalesce(i.aliq_mun, 0) aliq_mun from tabela_ncm n"
                       "  left join tabparam tp on (1 = 1)  "
                       "left join tabela_ibptax_items i on (substring(n.codigo from 1 for 8) = i.codigo and "
                       "i.tabela_id = tp.tabela_ibpt_id) where n.codigo = :chave"));
}

// Here the join with the product is required: a product whose class_fiscal matches no NCM code
// gives no row at all, not a row of zeros.
const TNotas::TTributosProduto& TNotas::TributosProduto(const QString& colunaFcp, const QString& produto)
{
    return TributosLembrados(
        m_tributos, colunaFcp, produto,
        QStringLiteral("select n.perc_pis, n.perc_cofins, p.asituacaotrib cst, coalesce(%s, 0) perc_fcp,  "
                       "coalesce(i.aliq_nac_fed, 0) aliq_nac_fed, coalesce(i.aliq_imp_fed, 0) aliq_imp_fed,  "
                       "coalesce(i.aliq_est, 0) aliq_est, coalesce(i.aliq_mun, 0) aliq_mun from tabela_ncm n"
                       "  inner join produtos p on (p.class_fiscal = n.codigo)  left join tabparam tp on (1 = 1)  "
                       "left join tabela_ibptax_items i on (substring(p.class_fiscal from 1 for 8) = i.codigo and "
                       "i.tabela_id = tp.tabela_ibpt_id) where p.acodproduto = :chave"));
}

// Fills the tax columns of the current line from its net value. It neither opens nor saves the
// line: CalcularImpostos does both around the call, and the single-line versions leave them to
// their caller.
void TNotas::AplicarImpostosLinha(const TTributosProduto& t)
{
    records::TNotas_Items& items = Items();
    const Extended liquido = items.GetVrLiq();
    const QString tributacao = items.GetTributacao();
    // Each ICMS base belongs to one taxation, the ICMS and the FCP to a taxed line (the FCP
    // only where the state has a rate): what another taxation or an old rate left in a column
    // would reach the header and the issued document's totals, which must be the lines' sums.
    const auto baseDa = [&](QLatin1String letra) { return tributacao == letra ? static_cast<double>(liquido) : 0.0; };
    const bool tributado = tributacao == QLatin1String("T");
    items.SetVrBaseIcms(baseDa(QLatin1String("T")));
    // Read back from the line so that the taxes are computed on the base exactly as the line holds
    // it.
    const Extended base = items.GetVrBaseIcms();
    // With a net value of 99.99 and ICMS at 18%, 17.9982 is cut to 17.99. Outside "T" the value is
    // 0 whatever rate the line still shows.
    items.SetVrIcms(tributado ? static_cast<double>(Truncar2(base * items.GetNPercICMS() / 100)) : 0.0);
    // With base 99.99 and an FCP rate of 2%, 1.9998 is stored as 1.99. A rate of 0 clears both the
    // percentage and the value.
    const bool comFcp = tributado && t.percFcp > 0;
    items.SetPercFcp(comFcp ? static_cast<double>(t.percFcp) : 0.0);
    items.SetVrFcp(comFcp ? static_cast<double>(Truncar2(base * items.GetPercFcp() / 100)) : 0.0);
    items.SetVrBaseOutrasIcms(baseDa(QLatin1String("F")));
    items.SetVrBaseIsentasIcms(baseDa(QLatin1String("I")));
    items.SetVrBaseNaoTribIcms(baseDa(QLatin1String("N")));

    Extended aliqFederal = 0;
    // Origins 0, 3, 4 and 5 take the national federal rate; the rest, an empty origin included,
    // take the one for imports. Without a row the federal rate stays 0.
    if (t.temLinha)
        aliqFederal = ContidoEm(t.origem, QStringLiteral("0,3,4,5")) ? t.aliqNacFed : t.aliqImpFed;

    // Without an NCM row the PIS and COFINS rates are unknown and read as 0 (as `t` holds
    // them): the values go to 0 instead of keeping an earlier reading's; the bases follow the
    // line's situations as for any line.
    items.SetVrBasePis(ContidoEm(items.GetCstPis(), QStringLiteral("07,08,09")) ? 0.0 : static_cast<double>(liquido));
    items.SetPercPis(static_cast<double>(t.percPis));
    // The exemption acts through the base: a line with CST "07" keeps its rate but gets 0.
    // Otherwise 99.99 at 1.65% gives 1.649835, stored as 1.64.
    items.SetVrPis(static_cast<double>(Truncar2(Extended(items.GetVrBasePis()) * items.GetPercPis() / 100)));

    items.SetVrBaseCofins(
        ContidoEm(items.GetCstCofins(), QStringLiteral("07,08,09")) ? 0.0 : static_cast<double>(liquido));
    items.SetPercCofins(static_cast<double>(t.percCofins));
    // Same rule as for PIS: 99.99 at 7.6% gives 7.59924, stored as 7.59.
    items.SetVrCofins(static_cast<double>(Truncar2(Extended(items.GetVrBaseCofins()) * items.GetPercCofins() / 100)));

    // These three are approximate tax burdens and are not cut to two decimals here, unlike the
    // taxes above: 99.99 at 13.45% is passed on as 13.448655.
    items.SetVrImpFed(static_cast<double>(liquido * aliqFederal / 100));
    items.SetVrImpEst(static_cast<double>(liquido * t.aliqEst / 100));
    items.SetVrImpMun(static_cast<double>(liquido * t.aliqMun / 100));
    // Summed from the stored parts, so the total agrees with what the line shows for each level.
    items.SetVrTotImp(static_cast<double>(Extended(items.GetVrImpFed()) + items.GetVrImpEst() + items.GetVrImpMun()));
}

// For a line whose NCM and tax situation the caller already has, which saves the product lookup.
// Lines that are not regular, and documents without a known state, are left unchanged.
void TNotas::CalcularImpostosLinha(const Variant& ncm, const QString& situacaoTributaria)
{
    const QString colunaFcp = ColunaFcpDocumento();
    if (colunaFcp.isEmpty() || Items().GetAStatus() != kStatusRegular)
        return;
    // A product without an NCM code joins no NCM row.
    TTributosProduto t = ncm.isNull() ? TTributosProduto() : TributosNcm(colunaFcp, ncm.toString());
    // The origin is the first character of the situation: "060" gives "0". It is set on a copy,
    // because the remembered NCM row is shared by products of different origins.
    if (t.temLinha)
        t.origem = situacaoTributaria.left(1);
    // Stored under the product's code, so a later computation for the same product finds these
    // rates instead of querying, until the remembered rows are dropped.
    AplicarImpostosLinha(m_tributos.insert(Items().GetACodProduto(), t).value());
}

void TNotas::CalcularImpostosLinha()
{
    const QString colunaFcp = ColunaFcpDocumento();
    if (colunaFcp.isEmpty() || Items().GetAStatus() != kStatusRegular)
        return;
    // Uses the rates already remembered for the product, including those the other version stored,
    // and queries only when there are none.
    AplicarImpostosLinha(TributosProduto(colunaFcp, Items().GetACodProduto()));
}

void TNotas::CalcularImpostos()
{
    // Declared first so that the trace is also closed when the state check below raises.
    TRastro rastro(QStringLiteral("TNotas.CalcularImpostos"));

    const QString colunaFcp = ColunaFcpDocumento();
    if (colunaFcp.isEmpty())
        throw core::EOperacaoInvalida(
            core::Format(QStringLiteral("Não é possível calcular os impostos: UF do documento inválida (\"%s\")."),
                         GetAUF().toString().trimmed().toUpper()));

    records::TNotas_Items& items = Items();
    // The loop moves the items' own cursor and leaves it at the end, so a caller that needs its
    // former line must go back to it.
    items.First();
    while (!items.GetEof()) {
        // Read for every line, as the lookup always was; a line its lookup fails on fails here.
        const TTributosProduto& tributos = TributosProduto(colunaFcp, items.GetACodProduto());
        const int itemId = items.GetItemID();
        // Items that are not regular keep their stored taxes. Next has to be called before the
        // continue, or the loop would stay on the same item for good.
        if (items.GetAStatus() != kStatusRegular) {
            core::Logger()->DebugFmt(QStringLiteral("Pulando cálculo de impostos do item %.3d: Item cancelado"),
                                     {itemId});
            items.Next();
            continue;
        }
        core::Logger()->DebugFmt(QStringLiteral("Calculando impostos do item %.3d"), {itemId});
        // The line must be in edit mode before its columns are set, and saved before Next moves
        // away from it. The rates' reference stays valid meanwhile, as no other lookup runs until
        // the next turn.
        items.Edit();
        AplicarImpostosLinha(tributos);
        core::Logger()->DebugFmt(QStringLiteral("Impostos do item %.3d calculados com sucesso"), {itemId});
        items.Save();
        items.Next();
    }
    // The next recomputation reads the products again.
    EsquecerTributos();

    // Comes last because the header's totals are the sums of the lines, which must all be
    // recomputed by then.
    Sumarizar();
}

} // namespace nfe
