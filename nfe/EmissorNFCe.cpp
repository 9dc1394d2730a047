/*
 * Issues an NFC-e from a NOTAS row: it fills the XML model, signs it, checks it against the
 * schemas, sends it to SEFAZ and stores the answer. Enviar first settles what earlier sends of the
 * document left at SEFAZ, then either keeps the note as an off-line one or goes on to the second
 * Enviar, which EnviarContingencia also uses. The shared state is the table notas_envios: a row is
 * committed as "A" before the note leaves, then updated or deleted by the answer. NOTAS itself
 * changes in the caller's transaction, so a rollback there still leaves the record of the send.
 */
#include "nfe/EmissorNFCe.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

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
#include "data/Sequencias.h"
#include "nfe/AcertoEnvios.h"
#include "nfe/FuncoesNFe.h"
#include "nfe/ItensNotaNFe.h"
#include "nfe/NfeErros.h"
#include "nfe/NfeProxy.h"
#include "nfe/Notas.h"
#include "nfe/PagamentosNotaNFe.h"
#include "nfe/QRCodeNFCe.h"
#include "nfe_xml/ChaveAcesso.h"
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

// Drops whatever is not a digit, so "12.345-678" gives "12345678" and a text without digits gives
// an empty string. Callers rely on that to accept documents, phones and keys in any punctuation.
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

// The message comes from the caller so that a bad value names the field or register to correct;
// the text is trimmed first, because padded columns would otherwise count as invalid.
int Inteiro(const QString& texto, const QString& mensagem)
{
    return core::TString::StrToIntMsg(texto.trimmed(), mensagem);
}

// A CEP typed with its hyphen is still the number it names.
int Cep(const QString& cep)
{
    // "01001-000" becomes the integer 1001000, its leading zero gone. A text without a single
    // digit gives 0 instead of an error, and callers test for a blank CEP beforehand to leave the
    // field untouched.
    const QString digitos = SoDigitos(cep);
    return digitos.isEmpty() ? 0 : Inteiro(digitos, core::Format(QStringLiteral("CEP inválido: '%s'"), cep));
}

// ---- header and parties ------------------------------------------------------------------------

// Plain ASCII: SEFAZ reads it as it is written, in every code page.
const QString kJustificativaContingencia =
    QStringLiteral("SEFAZ SEM COMUNICACAO: NFC-E EMITIDA EM CONTINGENCIA OFF-LINE");

// Fills the identification group from the note, the company and the parameters. It runs first in
// PreencherModelo because the issuer's address takes its municipality from here. Numeric fields go
// through Inteiro, so a bad registration stops the issue before anything is signed or sent.
void PreencherIde(TNotas& nota, TNFe& nfe)
{
    data::TEmpresas& empresa = data::Empresas();
    data::TConfig& config = data::Config();
    nfe_xml::TIde& ide = nfe.ide;

    const QString uf = empresa.GetAUF();
    QString codigoUF;
    commerce::TRegioes::ObterCodigoUF(uf, codigoUF);
    // The code arrives as text from the regions register; when the state has none there, the
    // message shows both the state and the text found.
    ide.cUF = Inteiro(codigoUF, core::Format(QStringLiteral("Codigo da UF %s não é válido: '%s'. Corrija o código no "
                                                            "cadastro de regiões."),
                                             uf, codigoUF));
    ide.mod = Inteiro(nota.GetModelo(), QStringLiteral("Modelo da NFe/NFCe inválido"));
    ide.serie = Inteiro(nota.GetSerie(), QStringLiteral("Série da NFe/NFCe inválido"));
    ide.nNF = Inteiro(nota.GetDocumento(), QStringLiteral("Número da NFe/NFCe inválido"));
    ide.dhEmi = nota.GetDVendaAsDateTime();
    // The exit date is optional. When present it is split into the date and the time, which the
    // model keeps in two separate fields.
    const Variant saida = nota.GetDEntSaid();
    if (!core::VarIsNullOrEmpty(saida)) {
        const core::DateTime dataHora = saida.toDateTime();
        ide.dhSaiEnt = dataHora.datePart();
        ide.hSaiEnt = dataHora.timePart();
    }
    ide.tpImp = nfe_xml::TDfeTipoImpressao::tiNFCe;
    // The mode is checked before the cast because the enumeration is indexed straight by the
    // stored number, with teOffLine as its last value: a number outside 0 to teOffLine would give
    // an emission type that does not exist.
    const int modo = config.GetModoEmissaoNFe();
    if (modo < 0 || modo > static_cast<int>(nfe_xml::TDfeTipoEmissao::teOffLine))
        throw core::EValidationError(
            core::Format(QStringLiteral("Modo de emissão da NFC-e inválido nos parâmetros da empresa: %d"), modo));
    ide.tpEmis = static_cast<nfe_xml::TDfeTipoEmissao>(modo);
    // This choice decides the road of the whole issue: Enviar looks at tpEmis again after signing
    // and stores an off-line note instead of sending it.
    if (ide.tpEmis == nfe_xml::TDfeTipoEmissao::teOffLine) {
        // The moment this note entered contingency: it is issued without SEFAZ now.
        ide.dhCont = core::DateTime::now();
        ide.xJust = kJustificativaContingencia;
    }
    // Worked out from the CNPJ digits, the number and the series, the same three inputs
    // GuardarNumeroParaAcerto passes when it builds a key for a number that was not sent.
    ide.cNF = CalcularCodigoNumerico(SoDigitos(empresa.GetACGC()), ide.nNF, ide.serie);
    QString natOp;
    records::TCFOPs::DescricaoCFOP(nota.GetCFOP().trimmed(), false, natOp);
    // The layout takes at most 60 characters here, so a longer CFOP description is cut instead of
    // failing the schema check.
    ide.natOp = natOp.left(60);
    ide.tpNF = nfe_xml::TTipoNF::tnSaida;
    ide.idDest = nfe_xml::TDestinoOperacao::doInterna;
    const QString municipio = empresa.GetCodMunicipio();
    ide.cMunFG = Inteiro(municipio, core::Format(QStringLiteral("Código do município da Empresa inválido: '%s'"),
                                                 municipio));
    // Only 1 means production; any other setting counts as homologation. AmbienteAtual and
    // ComQRCode follow the same rule, so the note, its row in notas_envios and its QR code agree
    // on the environment.
    ide.tpAmb = config.GetNFCeConfig().GetAmbiente() == 1 ? nfe_xml::TDfeTipoAmbiente::taProducao
                                                          : nfe_xml::TDfeTipoAmbiente::taHomologacao;
    // The note stores the purpose from 1 to 4 while the enumeration starts at zero: "1" becomes
    // value 0 and "4" becomes value 3. Blank or non-numeric text fails toInt and is refused
    // together with numbers out of range.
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
    // The intermediary indicator is filled just for presence codes other than "0", "1" and "5";
    // for those three the field keeps the model's initial value.
    const QString presenca = nota.GetIndPres().trimmed();
    ide.indPres = nfe_xml::IndPresDeTexto(presenca);
    if (presenca != QLatin1String("0") && presenca != QLatin1String("1") && presenca != QLatin1String("5"))
        ide.indIntermed = nfe_xml::IndIntermedDeTexto(nota.GetIndIntermed().toString().trimmed());

    if (ide.indIntermed != nfe_xml::TIndicadorIntermediador::iiOperacaoComIntermediador)
        return;
    // Reached only when the sale went through an intermediary. The query prefers the CPF and falls
    // back to the CNPJ when the CPF is null or empty; with no supplier of that code the group
    // stays empty. It uses the note's own transaction, so it sees what the caller has not
    // committed yet.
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

// The issuer comes wholly from the company register, except for the municipality code, which
// PreencherIde has already checked and converted. It must therefore run after PreencherIde, or
// cMun would go out unset.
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
    // The length is measured on the digits alone, so punctuation does not count. A company phone
    // above 14 digits is refused for the register to be corrected, whereas the customer's phone is
    // cut to 14.
    const QString fone = SoDigitos(empresa.GetAFone());
    if (fone.size() > 14)
        throw core::EValidationError(
            QStringLiteral("Erro: O número do telefone no cadastro da empresa ultrapassa 14 digitos."));
    ender.fone = fone;
    ender.cPais = 1058;
    ender.xPais = QStringLiteral("BRASIL");
    if (!empresa.GetACGF().trimmed().isEmpty())
        emitente.IE = empresa.GetACGF();
    // The tax regime is stored as text and translated by the XML tables; it is trimmed because
    // they are given the bare code.
    emitente.CRT = nfe_xml::CRTDeTexto(empresa.GetCRT().trimmed());
}

const QString kOperacaoExterior = QStringLiteral("Não é possível emitir NFCe p/ operação interestadual ou com o exterior");

// A blank country is a customer registered without one, not one abroad.
bool PaisEstrangeiro(const QString& pais)
{
    // "1058" is Brazil's code, the same one written as cPais in the addresses. Any other filled
    // code counts as abroad and stops the issue.
    const QString codigo = pais.trimmed();
    return !codigo.isEmpty() && codigo != QLatin1String("1058");
}

// The recipient; returns the customer's flag against product references on the document.
bool PreencherDestinatario(TNotas& nota, TNFe& nfe, bool incluirDocumento)
{
    nfe_xml::TDest& dest = nfe.dest;
    // Set whatever the customer's register says: the recipient of this document is treated as a
    // non-contributor.
    dest.indIEDest = nfe_xml::TIndicadorIEDestinatario::inNaoContribuinte;
    dest.xNome = nota.GetANomeCliente();
    // The name always goes in, but the CPF or CNPJ goes only when the consumer asked for it.
    // PreencherEntrega depends on this, since it writes no delivery group for a recipient without
    // a document.
    if (incluirDocumento)
        dest.CNPJCPF = nota.GetACGC().toString().trimmed();

    // The street decides whether there is an address at all. Without it the whole group stays
    // empty and nothing is demanded; with it the district, municipality code, city and state
    // become mandatory, because the layout does not take a partial address.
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
        // CEP and phone stay optional even when the address is written, so they are copied if
        // filled and skipped without an error if not.
        if (!Vazio(nota.GetACEP()))
            ender.CEP = Cep(nota.GetACEP().toString());
        if (!Vazio(nota.GetAFone()))
            ender.fone = SoDigitos(nota.GetAFone().toString()).left(14);
        ender.cPais = 1058;
    }

    // A sale without a registered customer, or with a code that is no longer found, is still
    // valid: the note goes without e-mail and the false returned leaves the product references on
    // the document.
    const Variant cliente = nota.GetACodCliente();
    if (core::VarIsNullOrEmpty(cliente))
        return false;
    commerce::TClientes clientes(nota.GetDatabase(), nota.GetTransaction());
    if (!clientes.Localizar(cliente))
        return false;
    // Checked here and not with the address, because the country is kept in the customer register
    // and the note carries only the address itself.
    if (PaisEstrangeiro(clientes.GetCodPais()))
        throw core::EOperacaoInvalida(kOperacaoExterior);
    dest.email = clientes.GetEmailNFe();
    return clientes.GetNaoDestacRefProdNFe();
}

void PreencherEntrega(TNotas& nota, TNFe& nfe)
{
    // The delivery group needs both a delivery address on the note and the company parameter that
    // turns it on; otherwise the model is left without one.
    const Variant enderecoId = nota.GetEndEntregaId();
    if (core::VarIsNullOrEmpty(enderecoId) || !data::Config().GetInfEndEntgCupom())
        return;
    platform::TIBSQL sql(nota.GetDatabase(), nota.GetTransaction());
    sql.SetSQL(QStringLiteral("select aendereco, nnumero, aponto_referencia, abairro, cod_pais, cod_municipio, "
                              "acidade, auf, acep from clientes_enderecos where id = :id"));
    sql.ParamByName(QStringLiteral("id")).SetValue(enderecoId);
    sql.ExecQuery();
    // The delivery group is identified by the recipient's document, so an address without a CPF or
    // CNPJ beside it is dropped in silence, as is an address id that no longer exists.
    if (sql.Eof() || nfe.dest.CNPJCPF.isEmpty()) {
        sql.Close();
        return;
    }
    // Reads a column of the current row by name as text. It holds a reference to the query, so it
    // may be used only until sql is closed.
    const auto campo = [&sql](const char* nome) { return core::VarToText(sql.FieldByName(QString::fromLatin1(nome))); };
    nfe_xml::TEntrega& entrega = nfe.entrega;
    entrega.CNPJCPF = nfe.dest.CNPJCPF;
    if (!nfe.dest.xNome.trimmed().isEmpty())
        entrega.xNome = nfe.dest.xNome;
    entrega.xLgr = campo("AENDERECO");
    entrega.nro = campo("NNUMERO");
    entrega.xCpl = campo("APONTO_REFERENCIA");
    entrega.xBairro = campo("ABAIRRO");
    // Country, municipality and CEP are copied into locals first, because their checks may raise
    // and the query is closed before that happens.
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
    // The address table read above gives no phone, e-mail or state registration, so these come
    // from the recipient already in the model. PreencherDestinatario must have run before.
    const nfe_xml::TDest& dest = nfe.dest;
    if (!dest.enderDest.fone.trimmed().isEmpty())
        entrega.fone = dest.enderDest.fone;
    if (!dest.email.trimmed().isEmpty())
        entrega.email = dest.email;
    if (!dest.IE.trimmed().isEmpty())
        entrega.IE = dest.IE;
}

// The group of the software's technical contact is written whole or not at all: if one of the four
// values is blank, the model gets none of them, since a partial group would break the layout.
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
    // The CSRT identifier and its hash go together. Without the identifier the hash is left out
    // even if one is configured.
    const QString idCsrt = config.GetIdCsrtSoftwareHouse().trimmed();
    if (!idCsrt.isEmpty()) {
        resp.idCSRT = Inteiro(idCsrt, core::Format(QStringLiteral("Identificador do CSRT inválido: '%s'"), idCsrt));
        resp.hashCSRT = config.GetHashCsrtSoftwareHouse();
    }
}

// ---- SEFAZ's answer kept apart -----------------------------------------------------------------

const QString kSqlTransacaoPropria = QStringLiteral("read_committed,rec_version,nowait");

// The note's number as the operator reads it: no leading zeros.
QString NumeroDaChave(const QString& chave)
{
    // In the 44-digit key the number takes nine positions from index 25. "000000123" there is read
    // as 123 and returned as "123".
    return QString::number(chave.mid(25, 9).toInt());
}

// A document stored with the key of an earlier send carries that send's number.
void AjustarNumero(TNotas& nota, const QString& chave)
{
    // The numbers are compared as integers, so "123" and "000000123" count as equal and nothing is
    // written. When they differ, the document takes the key's number padded to nine digits, since
    // that is the one SEFAZ authorised.
    const int numero = chave.mid(25, 9).toInt();
    if (nota.GetDocumento().trimmed().toInt() == numero)
        return;
    nota.Edit();
    nota.SetDocumento(core::Format(QStringLiteral("%.9d"), numero));
    nota.Save();
}

// A code as NOTAS_ENVIOS holds it: three digits (the protocol number: ProtocoloValido).
// SEFAZ's values that do not fit are no answer the program can keep.
bool CStatValido(const QString& cStat)
{
    static const QRegularExpression tres(QStringLiteral("^[0-9]{3}$"));
    return tres.match(cStat.trimmed()).hasMatch();
}

int AmbienteAtual()
{
    // Reads the configuration at each call and yields 1 for production or 2 for anything else, the
    // two values the column ambiente holds. Earlier sends are filtered by it, so a test send does
    // not count as a production one.
    return data::Config().GetNFCeConfig().GetAmbiente() == 1 ? 1 : 2;
}

// Before a note leaves, the number it carries is written down as "A" (SEFAZ may hold it) and
// committed on a transaction of its own: a stop or a lost answer from here on leaves a row
// that tells the number is to be settled. No row, no send.
int ReservarEnvio(platform::TIBDatabase* banco, int notaId, const QString& chave, const QString& xml)
{
    // Assigned inside the transaction but returned only after it has committed: an id coming out
    // of this function means the row is on the database. The xml may be empty, as when a number is
    // put aside without a note.
    int id = 0;
    try {
        data::ExecutarEmTransacaoPropria(banco, kSqlTransacaoPropria, [&](platform::TIBTransaction& t) {
            id = data::ProximoValorGerador(banco, &t, QStringLiteral("notas_envios_idgen")).toInt();
            data::ExecutarComando(
                banco, &t,
                QStringLiteral("insert into notas_envios (id, nota_id, chave_acesso, astatus, ambiente, nfe_xml) "
                               "values (:id, :nota_id, :chave_acesso, 'A', :ambiente, :nfe_xml)"),
                {{QStringLiteral("id"), Variant(id)},
                 {QStringLiteral("nota_id"), Variant(notaId)},
                 {QStringLiteral("chave_acesso"), Variant(chave)},
                 {QStringLiteral("ambiente"), Variant(AmbienteAtual())},
                 {QStringLiteral("nfe_xml"), Variant(xml)}});
        });
    } catch (const std::exception& e) {
        // The full key goes to the log, while the operator's message carries only the short
        // number. The error is raised so that the caller cannot reach the send without a row.
        Log().ErrorFmt(QStringLiteral("Envio da NFC-e %s não registrado: %s"), {chave, core::ExceptionMessage(e)});
        throw core::Exception(core::Format(kMsgEnvioNaoRegistrado, NumeroDaChave(chave), core::ExceptionMessage(e)));
    }
    return id;
}

// SEFAZ's answer written over the reserved row. A failure here leaves the row "A", which the
// next issue of the document settles by the note's situation: it is logged, never raised.
void RegistrarRespostaEnvio(platform::TIBDatabase* banco, int envioId, const QString& status, int lote,
                            const TnfeRetornoEnvio& r, const QString& xml)
{
    try {
        // Values that do not fit are written as null instead of failing the update: a batch of 0,
        // a cStat that is not three digits, an invalid protocol, an empty authorisation XML. An
        // answer whose environment is neither 1 nor 2 takes the configured one, so the row stays
        // visible to LerEnviosAnteriores.
        data::ExecutarEmTransacaoPropria(banco, kSqlTransacaoPropria, [&](platform::TIBTransaction& t) {
            data::ExecutarComando(
                banco, &t,
                QStringLiteral("update notas_envios set astatus = :astatus, num_lote = :num_lote, cstat = :cstat, "
                               "num_protocolo = :num_protocolo, ambiente = :ambiente, nfe_xml = :nfe_xml, "
                               "aut_xml = :aut_xml where id = :id"),
                {{QStringLiteral("astatus"), Variant(status)},
                 {QStringLiteral("num_lote"), lote > 0 ? Variant(lote) : Variant::null()},
                 {QStringLiteral("cstat"), CStatValido(r.cStat) ? Variant(r.cStat.trimmed()) : Variant::null()},
                 {QStringLiteral("num_protocolo"),
                  ProtocoloValido(r.nProt) ? Variant(r.nProt.trimmed()) : Variant::null()},
                 {QStringLiteral("ambiente"), Variant(r.tpAmb == 1 || r.tpAmb == 2 ? r.tpAmb : AmbienteAtual())},
                 {QStringLiteral("nfe_xml"), Variant(xml)},
                 {QStringLiteral("aut_xml"), r.xmlProt.isEmpty() ? Variant::null() : Variant(r.xmlProt)},
                 {QStringLiteral("id"), Variant(envioId)}});
        });
    } catch (const std::exception& e) {
        // The status and protocol go into the log because, with the update lost, this may be the
        // only local trace of what SEFAZ answered.
        Log().ErrorFmt(QStringLiteral("A resposta da SEFAZ à NFC-e do envio %d (status %s, protocolo %s) não foi "
                                      "gravada; o número fica para acerto: %s"),
                       {envioId, status, r.nProt, core::ExceptionMessage(e)});
    }
}

// A note SEFAZ refused, or that never left: its number is not at SEFAZ and the row goes.
void DescartarEnvio(platform::TIBDatabase* banco, int envioId)
{
    // Deleting the row has a second effect: AcertarEnviosAnteriores no longer finds the number
    // among the sends, so a refused note can be corrected and sent again under the same number.
    try {
        data::ExecutarEmTransacaoPropria(banco, kSqlTransacaoPropria, [&](platform::TIBTransaction& t) {
            data::ExecutarComando(banco, &t, QStringLiteral("delete from notas_envios where id = :id"),
                                  {{QStringLiteral("id"), Variant(envioId)}});
        });
    } catch (const std::exception& e) {
        // Left "A": the situation query finds the number unknown and voids it.
        Log().LogException(e);
    }
}

// What RegistrarResultado needs to know about one send. Enviar initialises it by position, so the
// order of the fields matters.
struct TEnvioSefaz
{
    int notaId = 0;
    // The row ReservarEnvio committed in notas_envios; the answer is written over it or the row is
    // deleted.
    int envioId = 0;
    QString chave;
    // Zero until the proxy draws a batch, and stored as null in that case.
    int lote = 0;
    // Points to a local of Enviar and owns nothing. It is null until the send has returned and
    // must be set before RegistrarResultado dereferences it.
    const TnfeRetornoEnvio* retorno = nullptr;
    // The text as it stands after the send, which is the one to store with the answer.
    QString nfeXml;
};

// The layout alerts of the writer, one per line, as the operator reads them.
QString TextoAlertas(const QString& alertas)
{
    // The pattern's level mark has no value on this road: it would only puzzle the operator.
    QString texto = alertas.trimmed();
    // For example, "TAG:%TAGNIVEL% xNome" is shown as "xNome".
    texto.replace(QStringLiteral("TAG:%TAGNIVEL% "), QString());
    return core::Format(QStringLiteral("O XML da NFC-e não atende ao leiaute da SEFAZ:\r\n%s"), texto);
}

void ValidarNoSchema(const QString& xml)
{
    // The check runs on the UTF-8 bytes with the schemas from the station's configured folder. All
    // the errors found are joined into one message, and the exception carries the XML so that the
    // refused text can be examined.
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
    // Signing comes before the check because the schema demands the signature element: the
    // unsigned text would fail even when its data are right.
    controlador.AssinarNFe(xml, assinado);
    ValidarNoSchema(assinado);
    return assinado;
}

// The signed note with the QR code group of the company's CSC, online or in its contingency form.
QString ComQRCode(const QString& assinado, bool online)
{
    // The consultation address follows the environment. A production note pointing at the
    // homologation page, or the reverse, could not be consulted by the consumer.
    const data::TNFCeConfig& nfce = data::Config().GetNFCeConfig();
    const QString urlConsulta = nfce.GetAmbiente() == 1 ? nfce.GetWsConsProd() : nfce.GetWsConsHom();
    QString resultado;
    AdicionarQRCodeV2(assinado, nfce.GetIdToken(), urlConsulta, nfce.GetWsConsQrcodeChave(), nfce.GetCsc(), online,
                      resultado);
    return resultado;
}

// The contingency form of the QR code (date, total and digest value in it): the consumer's
// check must work before SEFAZ holds the note.
QString ComQRCodeContingencia(const QString& assinado)
{
    // Checked against the schemas a second time, since the QR code group was added after
    // AssinarEValidar. Nothing else examines this text before the consumer receives the note.
    const QString resultado = ComQRCode(assinado, false);
    ValidarNoSchema(resultado);
    return resultado;
}

// A note sent before with no answer, as SEFAZ holds it: the online QR code the controller
// adds as it sends (the same group, should the row keep it already).
QString ComQRCodeOnline(const QString& xml)
{
    return ComQRCode(xml, true);
}

// Issued off-line: signed with its QR code and stored, no batch drawn and nothing sent.
void GuardarContingencia(TNotas& nota, int notaId, const QString& chave, const QString& xml)
{
    // Runs in the caller's transaction and clears the batch and receipt of any earlier attempt. No
    // row goes into notas_envios here; that happens when EnviarContingencia sends the note, which
    // it recognises by the key and the missing protocol.
    const int alteradas = data::ExecutarComando(
        nota.GetDatabase(), nota.GetTransaction(),
        QStringLiteral("update notas set chave_acesso = :chave_acesso, num_lote = null, num_recibo = null, "
                       "nfe_xml = :nfe_xml, xml_aux = '', astatus = :astatus where id = :id"),
        {{QStringLiteral("chave_acesso"), Variant(chave)},
         {QStringLiteral("nfe_xml"), Variant(xml)},
         {QStringLiteral("astatus"), Variant(core::TStatusDocFiscal::AguardandoAutorizacao())},
         {QStringLiteral("id"), Variant(notaId)}});
    // Exactly one row must change. Zero means the note is gone, and the off-line document would
    // then exist on paper without being stored.
    if (alteradas != 1)
        throw core::Exception(QStringLiteral("Nota não encontrada"));
    Log().InfoFmt(QStringLiteral("NFC-e %s emitida em contingência off-line: aguarda o envio à SEFAZ"), {chave});
}

// The authorisation stored on the document, in the caller's transaction.
void GuardarAutorizacao(TNotas& nota, int notaId, int lote, const QString& nRec, const QString& chave,
                        const QString& xml, const QString& status, const QString& nProt, const QString& xmlProt,
                        int tpAmb)
{
    // SEFAZ has already authorised the note at this point, so a failure is not an ordinary error:
    // it is rethrown with the protocol and its XML, which the caller would otherwise lose with the
    // rollback.
    try {
        nota.AtualizarDadosEnvio(QStringLiteral("notas"), notaId, lote, nRec, chave, xml, status, QString());
    } catch (const std::exception& e) {
        throw TNotas::ErroPosAutorizacao(notaId, nProt, xmlProt, status, tpAmb, e);
    }
    nota.RegistrarAutorizacao(notaId, nProt, xmlProt, status);
}

// SEFAZ's answer to a sent note: written over its reserved row first, then stored on the row
// or raised.
void RegistrarResultado(TNotas& notas, TNotas& nota, const TEnvioSefaz& envio, int resultado)
{
    // Normal returns are limited to an authorised note, in time or late; the other outcomes leave
    // by an exception whose type tells the caller what happened. In each branch notas_envios is
    // dealt with before the throw, as the caller will probably roll its own transaction back.
    const TnfeRetornoEnvio& retorno = *envio.retorno;
    platform::TIBDatabase* banco = notas.GetDatabase();
    // The three outcomes that bring a protocol number. Rejections and unanswered sends have none,
    // so their values are not checked here.
    const bool protocolada = resultado == TNfeProxy::kAutorizada || resultado == TNfeProxy::kAutorizadaForaPrazo ||
                             resultado == TNfeProxy::kDenegada;
    // A protocol the program cannot keep is no answer it can act on: the number stays to be
    // settled by the note's situation.
    if (protocolada && (!CStatValido(retorno.cStat) || !ProtocoloValido(retorno.nProt))) {
        Log().ErrorFmt(QStringLiteral("A SEFAZ respondeu à NFC-e %s com valores que não cabem no registro (cStat "
                                      "'%s', protocolo '%s'): a nota fica para acerto pela sua situação"),
                       {envio.chave, retorno.cStat.left(40), retorno.nProt.left(40)});
        // From here the answer is handled as if it had not come: the row stays "A" and the
        // situation query, made on the next issue, decides.
        resultado = TNfeProxy::kSemResposta;
    }
    switch (resultado) {
    case TNfeProxy::kAutorizada:
    case TNfeProxy::kAutorizadaForaPrazo:
        break;
    case TNfeProxy::kDenegada: {
        // The denial is committed first, because the exception below makes the caller abandon the
        // sale while the number stays used at SEFAZ.
        RegistrarRespostaEnvio(banco, envio.envioId, core::TStatusDocFiscal::Denegado(), envio.lote, retorno,
                               envio.nfeXml);
        throw EnfeDenegadaException(retorno.cStat.trimmed().toInt(), data::Config().GetNFCeConfig().GetAmbiente(),
                                    envio.notaId, envio.lote, envio.nfeXml, retorno.xmlProt, retorno.nProt,
                                    retorno.nRec, envio.chave);
    }
    case TNfeProxy::kSemResposta: {
        // Only cStat is carried over. An unusable protocol or its XML must not reach the row,
        // which would then look answered while its status is still waiting.
        TnfeRetornoEnvio semProtocolo;
        semProtocolo.cStat = retorno.cStat;
        RegistrarRespostaEnvio(banco, envio.envioId, core::TStatusDocFiscal::AguardandoAutorizacao(), envio.lote,
                               semProtocolo, envio.nfeXml);
        // Raised after the row is written, so whoever reacts to the mark finds the send waiting to
        // be settled.
        MarcarAcertoEnviosPendente();
        // If SEFAZ gave some code, its own words are used; with no code above zero the message is
        // built from the note's number and the proxy's reason.
        const ENfeException daSefaz = ENfeException::CreateRetorno(retorno, envio.nfeXml);
        if (daSefaz.CStat() > 0)
            throw ENfeSemRespostaException(daSefaz);
        // The proxy's words say how long SEFAZ was waited for and how often it was asked.
        const QString motivo = retorno.xMotivo.trimmed();
        throw ENfeSemRespostaException(ENfeException(
            core::Format(kMsgSemResposta, NumeroDaChave(envio.chave)) + (motivo.isEmpty() ? QString() : u' ' + motivo),
            envio.nfeXml, -1, 0));
    }
    case TNfeProxy::kNaoEnviada:
        // The note did not reach SEFAZ, so the reservation is removed and the same number remains
        // free for the next attempt.
        DescartarEnvio(banco, envio.envioId);
        throw core::Exception(core::Format(kMsgNaoEnviada, NumeroDaChave(envio.chave),
                                           retorno.xMotivo.trimmed().isEmpty() ? QStringLiteral("sem conexão")
                                                                               : retorno.xMotivo.trimmed()));
    default:
        // Whatever is not listed above counts as a rejection: SEFAZ does not keep the number, the
        // row goes, and its reason is raised with the XML.
        DescartarEnvio(banco, envio.envioId);
        throw ENfeRejeitadaException::CreateRetorno(retorno, envio.nfeXml);
    }

    const QString status = resultado == TNfeProxy::kAutorizadaForaPrazo ? core::TStatusDocFiscal::RegularExtemporaneo()
                                                                        : core::TStatusDocFiscal::Regular();
    // The order is essential. This row is committed on its own, so if storing on NOTAS fails or
    // the caller rolls back, the next issue finds the authorisation here and stores it without
    // sending again.
    RegistrarRespostaEnvio(banco, envio.envioId, status, envio.lote, retorno, envio.nfeXml);
    GuardarAutorizacao(nota, envio.notaId, envio.lote, retorno.nRec, envio.chave, envio.nfeXml, status, retorno.nProt,
                       retorno.xmlProt, retorno.tpAmb);
}

// ---- the earlier sends of a document -----------------------------------------------------------

struct TEnvioAnterior
{
    // The fields follow the column order of the select in LerEnviosAnteriores, which fills them by
    // position: a change in one needs the same change in the other.
    int id = 0;
    QString chave;
    QString status;
    // True when the column acerto holds something, meaning the number has already been settled
    // with SEFAZ and needs no further question.
    bool acertado = false;
    int lote = 0;
    QString nProt;
    QString nfeXml;
    QString autXml;
};

std::vector<TEnvioAnterior> LerEnviosAnteriores(platform::TIBDatabase* banco, int notaId)
{
    std::vector<TEnvioAnterior> envios;
    // A read-only transaction of its own sees the rows committed so far by ReservarEnvio, whatever
    // isolation the caller's transaction has. Only the current environment is read, oldest send
    // first.
    data::ExecutarEmTransacaoPropria(banco, QStringLiteral("read,read_committed,rec_version,nowait"),
                                     [&](platform::TIBTransaction& t) {
        platform::TIBSQL sql(banco, &t);
        sql.SetSQL(QStringLiteral("select id, chave_acesso, astatus, acerto, num_lote, num_protocolo, nfe_xml, aut_xml "
                                  "from notas_envios where nota_id = :nota_id and ambiente = :ambiente order by id"));
        sql.ParamByName(QStringLiteral("nota_id")).SetValue(Variant(notaId));
        sql.ParamByName(QStringLiteral("ambiente")).SetValue(Variant(AmbienteAtual()));
        sql.ExecQuery();
        for (; !sql.Eof(); sql.Next())
            envios.push_back({sql.Field(0).toInt(), sql.Field(1).toString().trimmed(), sql.Field(2).toString().trimmed(),
                              !core::VarIsNullOrEmpty(sql.Field(3)),
                              core::VarIsNullOrEmpty(sql.Field(4)) ? 0 : sql.Field(4).toInt(),
                              sql.Field(5).toString().trimmed(), sql.Field(6).toString(), sql.Field(7).toString()});
    });
    return envios;
}

// Whether a key names the document's own series and number.
bool MesmoNumero(const QString& chave, int serie, int numero)
{
    // With series 1 and number 123 the key must hold "001" at index 22 and "000000123" at index
    // 25. A key of another length does not match.
    return chave.size() == 44 && chave.mid(22, 3).toInt() == serie && NumeroDaChave(chave).toInt() == numero;
}

// What SEFAZ holds of every earlier send of the document, settled before anything else leaves:
// one sale, one note. Returns true when one of them is authorised and now stored on the
// document (nothing more to send). SEFAZ silent about one of them raises the no-answer error:
// no other number leaves while that one may be authorised. A number SEFAZ does not know is
// voided, and a document whose number is spent draws a new one in the caller's transaction.
bool AcertarEnviosAnteriores(TNotas& nota, int notaId)
{
    // Works in two passes. The first looks for an authorisation already on record and needs no
    // contact with SEFAZ; only if there is none does the second ask about each send still waiting.
    platform::TIBDatabase* banco = nota.GetDatabase();
    const std::vector<TEnvioAnterior> envios = LerEnviosAnteriores(banco, notaId);
    if (envios.empty())
        return false;
    for (const TEnvioAnterior& envio : envios) {
        if ((envio.status == core::TStatusDocFiscal::Regular() ||
             envio.status == core::TStatusDocFiscal::RegularExtemporaneo()) && !envio.acertado) {
            Log().InfoFmt(QStringLiteral("NFC-e %s já autorizada pela SEFAZ: guardada sem novo envio"), {envio.chave});
            // The number is corrected before the authorisation is stored, so that the document and
            // its key name the same note.
            AjustarNumero(nota, envio.chave);
            GuardarAutorizacao(nota, notaId, envio.lote, QString(), envio.chave, ComQRCodeOnline(envio.nfeXml),
                               envio.status, envio.nProt, envio.autXml, AmbienteAtual());
            return true;
        }
    }
    for (const TEnvioAnterior& envio : envios) {
        // Sends that were answered or already settled are passed over; asking again would cost a
        // call to SEFAZ and change nothing.
        if (envio.status != core::TStatusDocFiscal::AguardandoAutorizacao() || envio.acertado)
            continue;
        Log().InfoFmt(QStringLiteral("Consultando na SEFAZ a NFC-e %s, enviada antes sem resposta"), {envio.chave});
        const TConsultaChave consulta = ConsultarChave(envio.chave);
        switch (consulta.situacao) {
        case TSituacaoChave::Autorizada: {
            // SEFAZ's code 150 is an authorisation given after the deadline and takes its own
            // status; the other authorised codes are regular.
            const QString status = consulta.cStat == 150 ? core::TStatusDocFiscal::RegularExtemporaneo()
                                                         : core::TStatusDocFiscal::Regular();
            // The query's result is put in the form of a send's answer, so that the same routine
            // records both and the row ends up as if the lost answer had arrived.
            TnfeRetornoEnvio retorno;
            retorno.cStat = QString::number(consulta.cStat);
            retorno.xMotivo = consulta.xMotivo;
            retorno.nProt = consulta.nProt;
            retorno.xmlProt = consulta.protNFe;
            retorno.tpAmb = AmbienteAtual();
            const QString xml = ComQRCodeOnline(envio.nfeXml);
            // Recorded before the document is touched, as in RegistrarResultado: if the caller
            // rolls back, the first pass finds the authorisation next time.
            RegistrarRespostaEnvio(banco, envio.id, status, envio.lote, retorno, xml);
            Log().InfoFmt(QStringLiteral("NFC-e %s autorizada pela SEFAZ sem que a resposta chegasse: a venda fecha "
                                         "com ela, sem novo número"),
                          {envio.chave});
            AjustarNumero(nota, envio.chave);
            GuardarAutorizacao(nota, notaId, envio.lote, QString(), envio.chave, xml, status, consulta.nProt,
                               consulta.protNFe, AmbienteAtual());
            return true;
        }
        case TSituacaoChave::Denegada:
            // The settlement is recorded before the exception, which ends this attempt and tells
            // the caller of the denial.
            RegistrarAcertoEnvio(banco, envio.id, {QStringLiteral("D"), consulta.nProt, consulta.xMotivo, consulta.protNFe});
            throw EnfeDenegadaException(consulta.cStat, AmbienteAtual(), notaId, envio.lote, envio.nfeXml,
                                        consulta.protNFe, consulta.nProt, QString(), envio.chave);
        case TSituacaoChave::Cancelada:
            // A cancelled note does not serve this sale, so the loop goes on to the next send; its
            // number still counts as spent in the check after the loop.
            RegistrarAcertoEnvio(banco, envio.id, {QStringLiteral("C"), consulta.protocoloCancelamento, consulta.xMotivo});
            break;
        case TSituacaoChave::Desconhecida: {
            // SEFAZ has no note under this key, so the number is voided to keep a late copy from
            // being authorised beside the new one. Silence here raises, leaving the row unsettled
            // for another try.
            const TInutilizacaoChave inutilizacao = InutilizarChave(envio.chave);
            if (inutilizacao.resultado == TResultadoInutilizacao::SemResposta)
                throw ENfeSemRespostaException(ENfeException(
                    core::Format(kMsgAcertoSemResposta, NumeroDaChave(envio.chave), inutilizacao.mensagem), {}, -1, 0));
            // Refused, the number is still not at SEFAZ: the IT person settles it, and the sale
            // is free to leave under another.
            const bool recusada = inutilizacao.resultado == TResultadoInutilizacao::Recusada;
            RegistrarAcertoEnvio(banco, envio.id,
                                 {recusada ? QStringLiteral("F") : QStringLiteral("I"), inutilizacao.protocolo,
                                  inutilizacao.mensagem, inutilizacao.xml, recusada ? 1 : 0,
                                  recusada ? inutilizacao.cStat : 0});
            break;
        }
        case TSituacaoChave::SemResposta:
            throw ENfeSemRespostaException(ENfeException(
                core::Format(kMsgAcertoSemResposta, NumeroDaChave(envio.chave), consulta.falha), {}, -1, 0));
        }
    }
    // The document's number went to SEFAZ before and is spent there: it leaves under a new one.
    const int serie = Inteiro(nota.GetSerie(), QStringLiteral("Série da NFe/NFCe inválido"));
    // All the earlier sends are compared, settled or not. If the document has number 120 in series
    // 1 and a send holds 120 in that series, it is renumbered; if it was renumbered before and now
    // has 121 with no send of its own, it keeps 121.
    const int numero = Inteiro(nota.GetDocumento(), QStringLiteral("Número da NFe/NFCe inválido"));
    const bool gasto = std::any_of(envios.begin(), envios.end(),
                                   [&](const TEnvioAnterior& e) { return MesmoNumero(e.chave, serie, numero); });
    if (gasto) {
        const int novo = data::TSequencias::CreateWith(banco, nota.GetTransaction())->ProximoNumeroNFCe(serie, 1);
        Log().InfoFmt(QStringLiteral("NFC-e do documento %d renumerada de %d para %d: o número anterior já foi à "
                                     "SEFAZ"),
                      {notaId, numero, novo});
        // Saved before the return, because Enviar fills the model from this same object and the
        // key must be built with the new number.
        nota.Edit();
        nota.SetDocumento(core::Format(QStringLiteral("%.9d"), novo));
        nota.Save();
    }
    return false;
}

void SelecionarCertificadoSeFaltar()
{
    // Asks only when the station has no certificate serial. If the operator chooses none, the
    // setting stays blank and the issue goes on to the signing step.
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
    // The order matters: the issuer uses the municipality set by PreencherIde, the delivery uses
    // the recipient's data, and the items need the reference flag returned with the recipient.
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
    // The rest of this road is written for layout 5 alone, so any other setting is refused before
    // the note is read or a certificate asked for.
    const int layout = config.GetLayoutNFe();
    if (layout != 5)
        throw core::EValidationError(QStringLiteral("Versao de Layout da NF-e não suportada."));
    Log().DebugFmt(QStringLiteral("Iniciando o envio do XML p/ SEFAZ. VersaoLayOut = %s"),
                   {VersaoLayoutParaTexto(layout)});
    SelecionarCertificadoSeFaltar();

    // A note object of its own, on the caller's connection and transaction: the caller's cursor
    // stays where it is while the changes still belong to its commit or rollback.
    TNotas nota(notas.GetDatabase(), notas.GetTransaction());
    if (!nota.Localizar(Variant(notaId)))
        throw core::Exception(QStringLiteral("Nota não encontrada"));
    // What an earlier send of this document left with SEFAZ comes first.
    if (nfe::AcertarEnviosAnteriores(nota, notaId))
        return;
    // Lines and payments are loaded after the earlier sends are settled, since a sale already
    // authorised needs neither, and before the validation and the model that work on them.
    nota.Items().LocalizarTodosPorNota(Variant(notaId));
    nota.Pgtos().LocalizarTodosPorNota(Variant(notaId), true);
    TNotas::ValidarNota(nota);

    nfe_xml::TNFeComponente componente;
    // The reference points into componente, which must live until the last use of notaFiscal
    // below.
    nfe_xml::NotaFiscal& notaFiscal = componente.NotasFiscais().NovaNota();
    PreencherModelo(nota, notaFiscal.NFe(), incluirDocumentoConsumidor);
    // The XML comes from the model, so it can be built only once PreencherModelo has finished; the
    // alerts examined below are those of this step.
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
    // The infNFe identifier is "NFe" followed by the 44 digits, so keeping the digits gives the
    // key.
    const QString chave = SoDigitos(notaFiscal.NFe().infNFe.ID);
    // An off-line note ends here: it is stored with its contingency QR code, and
    // EnviarContingencia sends it later.
    if (notaFiscal.NFe().ide.tpEmis == nfe_xml::TDfeTipoEmissao::teOffLine) {
        GuardarContingencia(nota, notaId, chave, ComQRCodeContingencia(xml));
        return;
    }
    Enviar(notas, nota, notaId, chave, xml, *controlador);
}

// Sends a note that was issued off-line earlier. Nothing is rebuilt, renumbered or signed again;
// only the key, the protocol and the stored XML decide whether it may go.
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
    Enviar(notas, nota, notaId, chave, xml, *controlador);
}

void TEmissorNFCe::Enviar(TNotas& notas, TNotas& nota, int notaId, const QString& chave, QString xml,
                          INFeControlador& controlador)
{
    // The reservation is made while this structure is initialised, before the proxy is called. If
    // it fails, its exception leaves here and nothing is sent; if the program stops during the
    // send, the row remains as "A".
    TEnvioSefaz envio{notaId, ReservarEnvio(notas.GetDatabase(), notaId, chave, xml), chave, 0, nullptr, {}};
    TnfeRetornoEnvio retorno;
    const int resultado = TNfeProxy::EnviarNFe(controlador, chave, xml, envio.lote, retorno);
    Log().DebugFmt(QStringLiteral("XML enviado. Resposta da SEFAZ = %d"), {resultado});
    // The answer and the text are attached only now, after the send has filled the first and may
    // have added the QR code to the second.
    envio.retorno = &retorno;
    envio.nfeXml = xml;
    RegistrarResultado(notas, nota, envio, resultado);
}

bool TEmissorNFCe::AcertarEnviosAnteriores(TNotas& notas, int notaId)
{
    TNotas nota(notas.GetDatabase(), notas.GetTransaction());
    if (!nota.Localizar(Variant(notaId)))
        throw core::Exception(QStringLiteral("Nota não encontrada"));
    // The namespace is needed: the plain name would find this same method, with the same parameter
    // types, and call itself without end.
    return nfe::AcertarEnviosAnteriores(nota, notaId);
}

bool AguardaEnvioContingencia(const QString& chave, const QString& protocolo)
{
    const QString digitos = chave.trimmed();
    // Index 34 of the key is the emission type, where 9 is the off-line contingency. The length is
    // tested first because at(34) needs a text that long, and a note with a protocol has already
    // been answered.
    return digitos.size() == 44 && digitos.at(34) == u'9' && protocolo.trimmed().isEmpty();
}

int NumeroEnvioPendente(platform::TIBDatabase* banco, int notaId)
{
    int numero = 0;
    // The sends come in order of id and each match replaces the previous one, so the result is the
    // number of the latest send still waiting, or 0 when there is none.
    for (const TEnvioAnterior& envio : LerEnviosAnteriores(banco, notaId))
        if (envio.status == core::TStatusDocFiscal::AguardandoAutorizacao() && !envio.acertado && envio.chave.size() == 44)
            numero = envio.chave.mid(25, 9).toInt();
    return numero;
}

// Puts aside the number of an NFC-e that leaves the program without being sent. A key is built for
// it and a waiting row is reserved, so that the later settlement can void the number instead of
// leaving a gap in the series.
void GuardarNumeroParaAcerto(platform::TIBDatabase* banco, platform::TIBTransaction* transacao, int notaId)
{
    TNotas nota(banco, transacao);
    if (!nota.Localizar(Variant(notaId)) || nota.GetModelo().trimmed() != core::TModelosDocFiscal::NFCe())
        return;
    // One flag covers both conversions: an invalid series makes the number 0 and leaves ok false.
    // Without a usable series and number there is nothing to settle, so the routine returns
    // quietly.
    bool ok = false;
    const int serie = nota.GetSerie().trimmed().toInt(&ok);
    const int numero = ok ? nota.GetDocumento().trimmed().toInt(&ok) : 0;
    if (!ok || numero <= 0)
        return;
    const std::vector<TEnvioAnterior> envios = LerEnviosAnteriores(banco, notaId);
    // A number that already has a row will be settled through it; a second row would ask SEFAZ
    // about the same number twice.
    if (std::any_of(envios.begin(), envios.end(),
                    [&](const TEnvioAnterior& e) { return MesmoNumero(e.chave, serie, numero); }))
        return;
    data::TEmpresas& empresa = data::Empresas();
    QString codigoUF;
    commerce::TRegioes::ObterCodigoUF(empresa.GetAUF(), codigoUF);
    const QString cnpj = SoDigitos(empresa.GetACGC());
    // The key is built with today's date and model 65, from the same company data as a real note.
    // No XML exists behind it.
    const QString chave = nfe_xml::GerarChaveAcesso(codigoUF.toInt(), cnpj, serie, QDate::currentDate(), numero, 1,
                                                    CalcularCodigoNumerico(cnpj, numero, serie), 65);
    // Incomplete company data can give a key of another length, which could not be settled; this
    // is logged and the document is allowed to go.
    if (chave.size() != 44) {
        Log().WarnFmt(QStringLiteral("NFC-e nº %d do documento %d sai sem envio e sem chave para o acerto"),
                      {numero, notaId});
        return;
    }
    // Committed on its own transaction, so the number stays on record even if the caller rolls
    // back the change that put the document aside. The mark follows once the row exists.
    ReservarEnvio(banco, notaId, chave, QString());
    MarcarAcertoEnviosPendente();
    Log().InfoFmt(QStringLiteral("NFC-e nº %d do documento %d sai sem envio: o número fica para inutilizar (%s)"),
                  {numero, notaId, chave});
}

void RegistrarEmissorNFCe()
{
    // Must run at start-up, before the issuer is looked up under kEmissorNFCe; those who look it
    // up share this one instance.
    core::RegistrarServico<IEmissorNFCe>(kEmissorNFCe, std::make_shared<TEmissorNFCe>());
}

} // namespace nfe
