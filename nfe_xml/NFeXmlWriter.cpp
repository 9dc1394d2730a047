/*
 * Turns an in-memory note into the NF-e/NFC-e XML tree and gathers alerts on the way. EscreverNFe
 * drives the work: it stores the options, clears the last run, builds the access key and puts it
 * back into the note, then assembles infNFe, the QR code supplement, the signature and the
 * protocol wrapper. Group methods return nodes that the caller moves into the parent, so the order
 * of calls is the order of elements. The key must exist before they run, since Id, cNF and cDV
 * come from it. Versao() picks between layouts, and a failed validation adds an alert while the
 * value is still written.
 */
#include "nfe_xml/NFeXmlWriter.h"

#include <cmath>

#include "nfe_xml/ChaveAcesso.h"
#include "nfe_xml/TimeZoneConf.h"
#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

using T = TTipoCampoXml;

// Shared start of the occurrence alerts; each caller appends its own limit, for instance "999" for
// NFref or "10" for autXML.
const QString kMaximo = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");
constexpr int kBrasil = 1058;

// Where an address is: a country code of 0 is an address nobody filled abroad, so Brazil.
bool Estrangeiro(int cPais)
{
    return cPais != 0 && cPais != kBrasil;
}

// Municipality code, municipality name and state travel together, so an address cannot mix the
// "exterior" code with a Brazilian state.
struct LugarEscrito
{
    int cMun;
    QString xMun;
    QString UF;
};

// Abroad, the place is written as the layout's "exterior".
LugarEscrito Lugar(int cPais, int cMun, const QString& xMun, const QString& uf)
{
    // All three values of the caller are dropped for a place abroad. With cPais 249 the result is
    // 9999999, EXTERIOR and EX whatever the note holds; with 0 or 1058 the given values pass
    // through unchanged.
    if (Estrangeiro(cPais))
        return {9999999, QStringLiteral("EXTERIOR"), QStringLiteral("EX")};
    return {cMun, xMun, uf};
}

QString SemEspacos(const QString& s)
{
    // Trims the ends only and leaves inner spaces: " 12 A " becomes "12 A". A number made only of
    // spaces becomes empty, so it reaches AddNode as a missing value and not as blank text.
    return s.trimmed();
}

} // namespace

// The note is taken as non-const because EscreverNFe changes it: it sets the ID, cDV, cNF and, for
// a signed note, the signature's URI.
TNFeXmlWriter::TNFeXmlWriter(TNFe& nfe) : m_nfe(nfe) {}

int TNFeXmlWriter::Versao() const
{
    // Rounds instead of truncating because a double such as 3.10 has no exact binary form, and a
    // product just under 310 would fall to 309 and select the older layout. An unset version, 0.0,
    // gives 0 and so takes the oldest branch everywhere.
    return static_cast<int>(std::lround(m_nfe.infNFe.versao * 100));
}

QString TNFeXmlWriter::VersaoTexto() const
{
    // Two fixed decimals keep the trailing zeros that the versao attribute shows: 4.0 gives "4.00"
    // and 3.1 gives "3.10". QString::number ignores the user's locale, so the separator is a
    // point.
    return QString::number(m_nfe.infNFe.versao, 'f', 2);
}

QDateTime TNFeXmlWriter::HoraDaNota(const std::optional<core::DateTime>& data) const
{
    // A missing date yields a null QDateTime, whose date() is null and whose toString() is empty;
    // callers get no exception and no made-up date.
    if (!data)
        return {};
    // The namespace prefix is needed: inside the class the plain name finds this member first and
    // hides the free function. The zone follows the state in ide.cUF and the TimeZoneConf option,
    // so both must be set before any date is converted.
    return nfe_xml::HoraDaNota(InstanteDoRelogio(*data), SiglaUFDeCodigo(m_nfe.ide.cUF), Opcoes().TimeZoneConf);
}

QString TNFeXmlWriter::DataHoraComFusoDaNota(const std::optional<core::DateTime>& data) const
{
    // No date gives an empty string, which AddNode then receives as the value of the element.
    if (!data)
        return {};
    return DataHoraComFuso(*data, SiglaUFDeCodigo(m_nfe.ide.cUF), Opcoes().TimeZoneConf);
}

// Records an alert when a check has failed and does nothing else. Callers append the node before
// calling it, so the invalid value stays in the XML and the caller of the writer learns of it
// through the alerts.
void TNFeXmlWriter::AlertarSeInvalido(bool valido, const QString& id, const QString& tag, const QString& descricao,
                                      const QString& mensagem)
{
    if (!valido)
        AddAlert(id, tag, descricao, mensagem);
}

// Entry point of a write. It can run again on the same note: results of the last run are cleared,
// and the key, ID and tree are built anew from the current fields.
void TNFeXmlWriter::EscreverNFe(const TNFeXmlWriterOptions& opcoes)
{
    // The options go in before the key is built, because the key's year and month come from
    // HoraDaNota, which reads the time-zone setting through Opcoes().
    m_opcoesNFe = opcoes;
    DefinirOpcoes(opcoes);
    // The flag and the alerts belong to a single write; left alone, those of an earlier note would
    // show up in this one.
    m_gerouIBSCBS = false;
    LimparAlertas();

    const int versao = Versao();
    // Percentages have four decimals and size 7 from layout 3.10 on, two decimals and size 5
    // before it. The limit is 310 and not 300, so version 3.00 still gets two decimals.
    m_formatoPercentual = versao >= 310 ? TFormatoPercentual{T::ctDecimal4, 7} : TFormatoPercentual{T::ctDecimal2, 5};
    // Unit values gain ten decimals from layout 2.00 on; older notes keep four. Like the
    // percentage format, this is fixed once per write, before the groups are built.
    m_formatoValorUnitario = versao >= 200 ? T::ctDecimal10 : T::ctDecimal4;

    // The key: a note issued by the tax office takes the office's CNPJ.
    TIde& ide = m_nfe.ide;
    // A CNPJ of spaces counts as none. EscreverAvulsa applies the same test, so the avulsa group
    // is written in just those notes whose key carries the office's CNPJ; change both tests
    // together.
    const QString emitente = m_nfe.avulsa.CNPJ.trimmed().isEmpty() ? m_nfe.Emit.CNPJCPF : m_nfe.avulsa.CNPJ;
    // The key's year and month are those of the dhEmi written, the state's.
    m_chaveAcesso = GerarChaveAcesso(ide.cUF, emitente, ide.serie, HoraDaNota(ide.dhEmi).date(), ide.nNF,
                                     TipoEmissaoParaTexto(ide.tpEmis).toInt(), ide.cNF, ide.mod);
    // The "NFe" prefix makes the key usable as an XML Id, which may not begin with a digit.
    m_nfe.infNFe.ID = QStringLiteral("NFe") + m_chaveAcesso;
    // cDV and cNF are read back from the finished key before EscreverIde writes them, so these
    // elements agree with the Id. Values the caller had put in the two fields are lost here.
    ide.cDV = ExtrairDigitoChave(m_chaveAcesso);
    ide.cNF = ExtrairCodigoNumericoChave(m_chaveAcesso);

    // The old root goes before any node of the new document is created; the new one is set only at
    // the end, once the tree is complete.
    Documento().ClearRoot();
    const QString ns = QString::fromLatin1(kNamespaceNFe);
    TDfeXmlNode nfe = CreateElement(QStringLiteral("NFe"), ns);
    nfe.AppendChild(EscreverInfNFe());

    // The supplement is a sibling of infNFe, placed after it and before the signature. As the
    // signature refers to the Id of infNFe, the QR code lies outside the signed content.
    if (!m_nfe.infNFeSupl.qrCode.isEmpty()) {
        const QString& qr = m_nfe.infNFeSupl.qrCode;
        TDfeXmlNode supl = CreateElement(QStringLiteral("infNFeSupl"));
        // AddNode runs for both forms of the code, so any alert it raises about the 60 to 1000
        // characters stays recorded even if its node is replaced below.
        TDfeXmlNode qrCode = AddNode(T::ctTexto, "ZX02", "qrCode", 60, 1000, 1, qr,
                                     "Texto com o QR-Code impresso no DANFE NFC-e.", false);
        // A code with its parameters as a query ("?p=") is plain text; any other is kept
        // whole in a CDATA section.
        if (!qr.contains(u"?p=")) {
            // The new node replaces the one AddNode made, so qrCode appears once. A query such as
            // "?chNFe=1&tpAmb=2" has no "?p=" and lands here; inside CDATA its "&" stands as it is
            // and needs no escaping.
            qrCode = CreateElement(QStringLiteral("qrCode"));
            qrCode.SetCData(qr.trimmed());
        }
        supl.AppendChild(std::move(qrCode));
        // The consultation address joined the supplement with layout 4.00; for an older note
        // urlChave is ignored even when filled.
        if (Versao() >= 400) {
            supl.AppendChild(AddNode(T::ctTexto, "ZX03", "urlChave", 21, 85, 1, m_nfe.infNFeSupl.urlChave,
                                     "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false));
        }
        nfe.AppendChild(std::move(supl));
    }

    const TSignature& assinatura = m_nfe.Signature;
    // All three parts must be there. A note that is unsigned, or has only some of them, goes out
    // without a Signature element instead of with a half-filled one.
    if (!assinatura.DigestValue.isEmpty() && !assinatura.SignatureValue.isEmpty() &&
        !assinatura.X509Certificate.isEmpty()) {
        // The reference is rebuilt from the ID set above, since the key may differ from the one of
        // the last write. SoDigitos strips the "NFe" prefix, so "NFe35..." becomes "#NFe35...",
        // which is "#" plus the Id of infNFe.
        m_nfe.Signature.URI = QStringLiteral("#NFe") + SoDigitos(m_nfe.infNFe.ID);
        nfe.AppendChild(CreateSignatureNode(m_nfe.Signature));
    }

    // Without a protocol number the note is not yet authorised, so NFe itself is the root and the
    // work ends here.
    if (m_nfe.procNFe.nProt.isEmpty()) {
        Documento().SetRoot(std::move(nfe));
        return;
    }
    // An authorised note is wrapped together with its protocol. The namespace is given here as
    // well as on NFe, so the inner element reads the same with or without the wrapper.
    TDfeXmlNode proc = CreateElement(QStringLiteral("nfeProc"), ns);
    proc.SetAttribute(QStringLiteral("versao"), VersaoTexto());
    // The order is fixed: the note first, then its protocol. After the move nfe must not be used
    // again.
    proc.AppendChild(std::move(nfe));
    proc.AppendChild(EscreverProtNFe());
    Documento().SetRoot(std::move(proc));
}

// Builds infNFe by calling one method per group in the sequence the layout demands; moving a line
// moves the element and breaks the schema. Groups that do not apply come back as an empty node, so
// the test for absence stays in the group's own method.
TDfeXmlNode TNFeXmlWriter::EscreverInfNFe()
{
    const int versao = Versao();
    TDfeXmlNode inf = CreateElement(QStringLiteral("infNFe"));
    // Holds the ID that EscreverNFe has just set, so this method must not run before the key is
    // built.
    inf.SetAttribute(QStringLiteral("Id"), m_nfe.infNFe.ID);
    inf.SetAttribute(QStringLiteral("versao"), VersaoTexto());
    inf.AppendChild(EscreverIde());
    inf.AppendChild(EscreverEmit());
    inf.AppendChild(EscreverAvulsa());
    const TDest& dest = m_nfe.dest;
    // Only model 65, the consumer note, may lack a recipient. There a CNPJ/CPF, a foreign document
    // or the state "EX" brings the group in, while a name alone does not; for model 55 the last
    // test is true and the group is always written.
    if (!dest.CNPJCPF.isEmpty() || !dest.idEstrangeiro.isEmpty() || dest.enderDest.UF == u"EX" || m_nfe.ide.mod != 65)
        inf.AppendChild(EscreverDest());
    inf.AppendChild(EscreverRetirada());
    inf.AppendChild(EscreverEntrega());
    // The repeated groups come as a vector, and each node is moved out of it into infNFe, so the
    // subtrees are not copied.
    for (TDfeXmlNode& no : EscreverAutXML())
        inf.AppendChild(std::move(no));
    for (TDfeXmlNode& no : EscreverDet())
        inf.AppendChild(std::move(no));
    inf.AppendChild(EscreverTotal());
    inf.AppendChild(EscreverTransp());
    inf.AppendChild(EscreverCobr());
    // Layout 4.00 has payments in both models; from 3.00 up to it only notes other than model 55
    // have them. So 310 with model 65 writes them and 310 with model 55 does not.
    if (versao >= 400 || (versao >= 300 && m_nfe.ide.mod != 55)) {
        for (TDfeXmlNode& no : EscreverPag())
            inf.AppendChild(std::move(no));
    }
    inf.AppendChild(EscreverInfIntermed());
    inf.AppendChild(EscreverInfAdic());
    inf.AppendChild(EscreverExporta());
    inf.AppendChild(EscreverCompra());
    inf.AppendChild(EscreverCana());
    // The group of the technical contact exists only from 4.00 on and must come before
    // agropecuario.
    if (versao >= 400)
        inf.AppendChild(EscreverInfRespTec());
    inf.AppendChild(EscreverAgropecuario());
    return inf;
}

// Writes the identification group. The order and names of the elements change with the layout,
// chiefly at 3.00 and 4.00, so several elements have a version test and NFref has two possible
// places.
TDfeXmlNode TNFeXmlWriter::EscreverIde()
{
    const int versao = Versao();
    const TIde& ide = m_nfe.ide;
    TDfeXmlNode no = CreateElement(QStringLiteral("ide"));
    no.AppendChild(AddNode(T::ctInteiro, "B02", "cUF", 2, 2, 1, ide.cUF, "Código IBGE da UF"));
    AlertarSeInvalido(ValidarCodigoUF(ide.cUF), "B02", "cUF", "Código IBGE da UF");
    no.AppendChild(AddNode(T::ctInteiro, "B03", "cNF", 8, 8, 1, ide.cNF, "Código do Documento Fiscal"));
    no.AppendChild(AddNode(T::ctTexto, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação"));
    // Before 4.00 the payment indicator belongs to the whole note. From 4.00 on it is absent here,
    // and each payment item has an indPag of its own.
    if (versao < 400) {
        no.AppendChild(AddNode(T::ctTexto, "B05", "indPag", 1, 1, 1, IndicadorPagamentoParaTexto(ide.indPag),
                               "Indicador da forma de pagamento"));
    }
    no.AppendChild(AddNode(T::ctInteiro, "B06", "mod", 2, 2, 1, ide.mod, "Modelo do Documento Fiscal"));
    no.AppendChild(AddNode(T::ctInteiro, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal"));
    no.AppendChild(AddNode(T::ctInteiro, "B08", "nNF", 1, 9, 1, ide.nNF, "Numero do Documento Fiscal"));
    // A date whose numeric value is 0 or less counts as not filled, just like an empty optional.
    const bool saida = ide.dhSaiEnt && ide.dhSaiEnt->value() > 0;
    if (versao >= 300) {
        // Date, time and offset share one element from 3.00 on. The 25 characters are 10 for the
        // date, 1 for the "T", 8 for the time and 6 for the offset, as in
        // 2025-01-31T10:20:30-03:00.
        no.AppendChild(AddNode(T::ctTexto, "B09", "dhEmi", 25, 25, 1, DataHoraComFusoDaNota(ide.dhEmi), "Data de emissão"));
        // The date of exit or entry is for model 55 only; a consumer note leaves it out even when
        // the field is filled.
        if (ide.mod == 55 && saida) {
            no.AppendChild(AddNode(T::ctTexto, "B10", "dhSaiEnt", 25, 25, 0, DataHoraComFusoDaNota(ide.dhSaiEnt),
                                   "Data de saída ou entrada da mercadoria/produto"));
        }
    } else {
        // Older layouts split date and time and carry no offset. The time of exit comes from its
        // own field, hSaiEnt, but is written only when dhSaiEnt holds a date.
        no.AppendChild(AddNode(T::ctData, "B09", "dEmi", 10, 10, 1, ide.dhEmi, "Data de emissão"));
        no.AppendChild(AddNode(T::ctData, "B10", "dSaiEnt", 10, 10, 0, ide.dhSaiEnt,
                               "Data de saída ou entrada da mercadoria/produto"));
        if (saida) {
            no.AppendChild(AddNode(T::ctHora, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                                   "Hora de saída ou entrada da mercadoria/produto"));
        }
    }
    no.AppendChild(AddNode(T::ctData, "B09", "dPrevEntrega", 10, 10, 0, ide.dPrevEntrega, "Data de previsão de entrega"));
    no.AppendChild(AddNode(T::ctTexto, "B11", "tpNF", 1, 1, 1, TipoNFParaTexto(ide.tpNF), "Tipo do Documento Fiscal"));
    if (versao >= 300)
        no.AppendChild(AddNode(T::ctTexto, "B11a", "idDest", 1, 1, 1, IdDestParaTexto(ide.idDest), "Destino da Operação"));
    no.AppendChild(AddNode(T::ctInteiro, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG"));
    AlertarSeInvalido(ValidarMunicipio(ide.cMunFG), "B12", "cMunFG", "Código do Município FG");
    // Zero means the field was not filled. The test leaves the element out and also spares the
    // note a false alert from ValidarMunicipio.
    if (ide.cMunFGIBS > 0) {
        const QString desc = QStringLiteral("Código do Município de consumo, fato gerador do IBS / CBS");
        no.AppendChild(AddNode(T::ctInteiro, "B12a", "cMunFGIBS", 7, 7, 0, ide.cMunFGIBS, desc));
        AlertarSeInvalido(ValidarMunicipio(ide.cMunFGIBS), "B12a", "cMunFGIBS", desc);
    }
    // Before 3.00 the references stand right after cMunFG; later layouts have them after the
    // contingency data. The two version tests exclude each other, so the list is written once.
    if (versao < 300) {
        for (TDfeXmlNode& ref : EscreverNFref())
            no.AppendChild(std::move(ref));
    }
    no.AppendChild(AddNode(T::ctTexto, "B21", "tpImp", 1, 1, 1, TipoImpressaoParaTexto(ide.tpImp),
                           "Formato de Impressão do Documento Auxiliar"));
    no.AppendChild(AddNode(T::ctTexto, "B22", "tpEmis", 1, 1, 1, TipoEmissaoParaTexto(ide.tpEmis), "Tipo de Emissão"));
    no.AppendChild(AddNode(T::ctInteiro, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador"));
    no.AppendChild(AddNode(T::ctTexto, "B24", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(ide.tpAmb),
                           "Identificação do Ambiente"));
    no.AppendChild(AddNode(T::ctTexto, "B25", "finNFe", 1, 1, 1, FinNFeParaTexto(ide.finNFe),
                           "Finalidade de emissão da NFe"));
    // The debit type goes out only when the purpose of the note is debit, and the credit type
    // below only when it is credit. A value left in either field of a normal note is ignored.
    if (versao >= 400 && ide.finNFe == TFinalidadeNFe::fnDebito) {
        no.AppendChild(AddNode(T::ctTexto, "B25a", "tpNFDebito", 2, 2, 0, TipoNFDebitoParaTexto(ide.tpNFDebito),
                               "Tipo de Nota de Débito"));
    }
    if (versao >= 400 && ide.finNFe == TFinalidadeNFe::fnCredito) {
        no.AppendChild(AddNode(T::ctTexto, "B25b", "tpNFCredito", 2, 2, 0, TipoNFCreditoParaTexto(ide.tpNFCredito),
                               "Tipo de Nota de Crédito"));
    }
    if (versao >= 300) {
        no.AppendChild(AddNode(T::ctTexto, "B25a", "indFinal", 1, 1, 1, IndFinalParaTexto(ide.indFinal),
                               "Indicador de Operação com Consumidor Final"));
        no.AppendChild(AddNode(T::ctTexto, "B25b", "indPres", 1, 1, 1, IndPresParaTexto(ide.indPres),
                               "Indicador de Presença do Consumidor Final"));
    }
    if (versao >= 400) {
        no.AppendChild(AddNode(T::ctTexto, "B25b", "indIntermed", 1, 1, 0, IndIntermedParaTexto(ide.indIntermed),
                               "Indicador de Intermediador/marketplace"));
    }
    no.AppendChild(AddNode(T::ctTexto, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoParaTexto(ide.procEmi),
                           "Processo de emissão do DF-e"));
    no.AppendChild(AddNode(T::ctTexto, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão"));
    // Either field marks the note as issued in contingency, and then both elements are handed to
    // AddNode as required. A date without a reason therefore still asks for xJust, and a reason
    // without a date for dhCont.
    if ((ide.dhCont && ide.dhCont->value() > 0) || !ide.xJust.isEmpty()) {
        const QString desc = QStringLiteral("Data e Hora da entrada em contingência");
        if (versao >= 300) {
            no.AppendChild(AddNode(T::ctTexto, "B28", "dhCont", 25, 25, 1, DataHoraComFusoDaNota(ide.dhCont), desc));
        } else {
            // Before 3.00 the element has no offset: the state's local time is cut to 19
            // characters, as in 2013-05-01T10:20:30. The quotes in the pattern keep the "T"
            // literal.
            const QString semFuso = HoraDaNota(ide.dhCont).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
            no.AppendChild(AddNode(T::ctTexto, "B28", "dhCont", 19, 19, 1, semFuso, desc));
        }
        no.AppendChild(AddNode(T::ctTexto, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa da entrada em contingência"));
    }
    // Second place of the references, for 3.00 and later.
    if (versao >= 300) {
        for (TDfeXmlNode& ref : EscreverNFref())
            no.AppendChild(std::move(ref));
    }
    no.AppendChild(EscreverGCompraGov());
    for (TDfeXmlNode& antecipado : EscreverGPagAntecipado())
        no.AppendChild(std::move(antecipado));
    return no;
}

// Builds one NFref per item of the list, in list order.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverNFref()
{
    std::vector<TDfeXmlNode> refs;
    const TNFrefCollection& lista = m_nfe.ide.NFref;
    // Going over the limit is only reported; the loop below still writes every item.
    if (lista.Count() > 999)
        AddAlert("B12a", "NFref", "Quantidade de Documento Fiscal", kMaximo + QStringLiteral("999"));
    for (int i = 0; i < lista.Count(); ++i) {
        const TNFrefCollectionItem& item = lista.Items(i);
        TDfeXmlNode ref = CreateElement(QStringLiteral("NFref"));
        // The layout takes one kind per reference; each filled one is still written.
        const int tipos = (item.refNFe.isEmpty() && item.refNFeSig.isEmpty() ? 0 : 1) + (item.refNF.nNF > 0 ? 1 : 0)
                          + (item.refNFP.nNF > 0 ? 1 : 0) + (item.refCTe.isEmpty() ? 0 : 1)
                          + (item.refECF.nCOO.isEmpty() ? 0 : 1);
        // refNFe and refNFeSig count as one kind because only one of them is ever written. An item
        // with refNFe filled and refNF.nNF at 5 gives 2, so the alert is raised and both groups go
        // out.
        if (tipos > 1) {
            AddAlert("B12a", "NFref", QStringLiteral("Documento Fiscal referenciado"),
                     QStringLiteral("Informe apenas um entre refNFe, refNF, refNFP, refCTe e refECF"));
        }
        if (!item.refNFe.isEmpty() || !item.refNFeSig.isEmpty())
            ref.AppendChild(EscreverRefNFe(item));
        if (item.refNF.nNF > 0)
            ref.AppendChild(EscreverRefNF(item.refNF));
        if (item.refNFP.nNF > 0)
            ref.AppendChild(EscreverRefNFP(item.refNFP));
        if (!item.refCTe.isEmpty())
            ref.AppendChild(EscreverRefCTe(item));
        if (!item.refECF.nCOO.isEmpty())
            ref.AppendChild(EscreverRefECF(item.refECF));
        refs.push_back(std::move(ref));
    }
    return refs;
}

TDfeXmlNode TNFeXmlWriter::EscreverRefNFe(const TNFrefCollectionItem& item)
{
    const QString desc = QStringLiteral("Chave de acesso das NF-e referenciadas");
    // The full key wins: when both fields are filled, refNFeSig is not written. The element keeps
    // digits only, so a key typed with spaces between its blocks still fits the 44 positions.
    if (!item.refNFe.isEmpty()) {
        TDfeXmlNode no = AddNode(T::ctDigitos, "B13", "refNFe", 44, 44, 1, SoDigitos(item.refNFe), desc);
        AlertarSeInvalido(ValidarChaveAcesso(item.refNFe), "B13", "refNFe", desc);
        return no;
    }
    return AddNode(T::ctDigitos, "B13", "refNFeSig", 44, 44, 1, SoDigitos(item.refNFeSig), desc);
}

TDfeXmlNode TNFeXmlWriter::EscreverRefNF(const TRefNF& ref)
{
    TDfeXmlNode no = CreateElement(QStringLiteral("refNF"));
    no.AppendChild(AddNode(T::ctInteiro, "B15", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF"));
    AlertarSeInvalido(ValidarCodigoUF(ref.cUF), "B15", "cUF", "Código IBGE da UF");
    // Year and month as four digits: 2503 stands for March 2025.
    no.AppendChild(AddNode(T::ctDigitos, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês"));
    AlertarSeInvalido(ValidarAAMM(ref.AAMM), "B16", "AAMM", "Ano e Mês", QStringLiteral("Periodo inválido"));
    no.AppendChild(AddNodeCNPJ("B17", ref.CNPJ, true));
    no.AppendChild(AddNode(T::ctInteiro, "B18", "mod", 2, 2, 1, ref.mod, "Modelo do Documento Fiscal"));
    // The accepted models depend on the layout, hence the note's own version goes to the check
    // along with the model.
    AlertarSeInvalido(ValidarModeloReferenciado(ref.mod, m_nfe.infNFe.versao), "B18", "mod", "Modelo do Documento Fiscal",
                      QStringLiteral("Modelo de documento inválido"));
    no.AppendChild(AddNode(T::ctInteiro, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal"));
    no.AppendChild(AddNode(T::ctInteiro, "B20", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal"));
    return no;
}

// Unlike refNF, the producer may be a person, so the document can be a CPF and the state
// registration is written too. Here mod is text in the model, yet it goes out as a two-character
// integer as in refNF.
TDfeXmlNode TNFeXmlWriter::EscreverRefNFP(const TRefNFP& ref)
{
    TDfeXmlNode no = CreateElement(QStringLiteral("refNFP"));
    no.AppendChild(AddNode(T::ctInteiro, "B20b", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF"));
    AlertarSeInvalido(ValidarCodigoUF(ref.cUF), "B20b", "cUF", "Código IBGE da UF");
    no.AppendChild(AddNode(T::ctDigitos, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês"));
    AlertarSeInvalido(ValidarAAMM(ref.AAMM), "B20c", "AAMM", "Ano e Mês", QStringLiteral("Periodo inválido"));
    no.AppendChild(AddNodeCNPJCPF("B20d", "B20e", ref.CNPJCPF, 1, true));
    no.AppendChild(AddNode(T::ctTexto, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual"));
    no.AppendChild(AddNode(T::ctInteiro, "B20f", "mod", 2, 2, 1, ref.mod, "Modelo do Documento Fiscal"));
    no.AppendChild(AddNode(T::ctInteiro, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal"));
    no.AppendChild(AddNode(T::ctInteiro, "B20h", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverRefCTe(const TNFrefCollectionItem& item)
{
    const QString desc = QStringLiteral("Chave de acesso do CT-e referenciado");
    // The key of a CT-e has the same 44 digits as that of an NF-e, so it passes through the same
    // clean-up and the same check.
    TDfeXmlNode no = AddNode(T::ctDigitos, "B20i", "refCTe", 44, 44, 1, SoDigitos(item.refCTe), desc);
    AlertarSeInvalido(ValidarChaveAcesso(item.refCTe), "B20i", "refCTe", desc);
    return no;
}

// Called only when nCOO is filled; a coupon with nothing but its nECF is not written. Both numbers
// are text in the model and are passed as integers of 3 and 6 positions.
TDfeXmlNode TNFeXmlWriter::EscreverRefECF(const TRefECF& ref)
{
    TDfeXmlNode no = CreateElement(QStringLiteral("refECF"));
    no.AppendChild(AddNode(T::ctTexto, "B20k", "mod", 2, 2, 1, ModeloECFParaTexto(ref.mod), "Modelo do Documento Fiscal"));
    no.AppendChild(AddNode(T::ctInteiro, "B20l", "nECF", 3, 3, 1, ref.nECF, "Número de ordem seqüencial do ECF"));
    no.AppendChild(AddNode(T::ctInteiro, "B20m", "nCOO", 6, 6, 1, ref.nCOO,
                           "Número do Contador de Ordem de Operação - COO"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverEmit()
{
    // The underscore is needed because Qt defines emit as a macro, which would erase the name.
    const TEmit& emit_ = m_nfe.Emit;
    TDfeXmlNode no = CreateElement(QStringLiteral("emit"));
    no.AppendChild(AddNodeCNPJCPF("C02", "C02a", emit_.CNPJCPF, 1, true));
    no.AppendChild(AddNode(T::ctTexto, "C03", "xNome", 2, 60, 1, emit_.xNome, "Razão social ou Nome"));
    no.AppendChild(AddNode(T::ctTexto, "C04", "xFant", 1, 60, 0, emit_.xFant, "Nome fantasia"));
    no.AppendChild(EscreverEnderEmit());
    const QString ie = emit_.IE.trimmed() == u"ISENTO" ? QStringLiteral("ISENTO") : SoDigitos(emit_.IE);
    no.AppendChild(AddNode(T::ctTexto, "C17", "IE", 0, 14, 1, ie, "Inscrição Estadual"));
    // The issuer always has a registration (or "ISENTO"): an empty one is reported.
    if (ie.isEmpty())
        AddAlert("C17", "IE", "Inscrição Estadual", QStringLiteral("Nenhum valor informado"));
    no.AppendChild(AddNode(T::ctTexto, "C18", "IEST", 2, 14, 0, emit_.IEST, "Inscrição Estadual do Substituto tributário"));
    no.AppendChild(AddNode(T::ctTexto, "C19", "IM", 1, 15, 0, emit_.IM, "Inscrição Municipal"));
    // The activity code depends on the municipal registration: with IM blank, CNAE is left out
    // even when filled.
    if (!emit_.IM.trimmed().isEmpty()) {
        no.AppendChild(AddNode(T::ctTexto, "C20", "CNAE", 7, 7, 0, emit_.CNAE,
                               "Classificação Nacional de Atividades Econômicas"));
    }
    if (Versao() >= 200)
        no.AppendChild(AddNode(T::ctTexto, "C21", "CRT", 1, 1, 1, CRTParaTexto(emit_.CRT), "Código de Regime Tributário"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverEnderEmit()
{
    const TenderEmit& e = m_nfe.Emit.enderEmit;
    // The issuer is placed in Brazil whatever enderEmit.cPais says, so the note's own municipality
    // and state are always used here. The cPais element below is written from the same constant to
    // match.
    const LugarEscrito lugar = Lugar(kBrasil, e.cMun, e.xMun, e.UF);
    TDfeXmlNode no = CreateElement(QStringLiteral("enderEmit"));
    no.AppendChild(AddNode(T::ctTexto, "C06", "xLgr", 2, 60, 1, e.xLgr, "Logradouro"));
    no.AppendChild(AddNode(T::ctTexto, "C07", "nro", 1, 60, 1, SemEspacos(e.nro), "Número do Logradouro"));
    no.AppendChild(AddNode(T::ctTexto, "C08", "xCpl", 1, 60, 0, e.xCpl, "Complemento"));
    no.AppendChild(AddNode(T::ctTexto, "C09", "xBairro", 2, 60, 1, e.xBairro, "Bairro"));
    no.AppendChild(AddNode(T::ctInteiro, "C10", "cMun", 1, 7, 1, lugar.cMun, "Código IBGE do município"));
    AlertarSeInvalido(ValidarMunicipio(lugar.cMun), "C10", "cMun", "Código IBGE do município");
    no.AppendChild(AddNode(T::ctTexto, "C11", "xMun", 2, 60, 1, lugar.xMun, "Nome do município"));
    no.AppendChild(AddNode(T::ctTexto, "C12", "UF", 2, 2, 1, lugar.UF, "Sigla da UF"));
    AlertarSeInvalido(ValidarUF(lugar.UF), "C12", "UF", "Sigla da UF");
    // The postal code is required for the issuer, while the recipient and the pick-up and delivery
    // places may go without it.
    no.AppendChild(AddNode(T::ctInteiro, "C13", "CEP", 8, 8, 1, e.CEP, "CEP"));
    no.AppendChild(AddNode(T::ctInteiro, "C14", "cPais", 4, 4, 0, kBrasil, "Código do País"));
    no.AppendChild(AddNode(T::ctTexto, "C15", "xPais", 1, 60, 0, e.xPais, "Nome do País"));
    no.AppendChild(AddNode(T::ctTexto, "C16", "fone", 6, 14, 0, SoDigitos(e.fone), "Telefone"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverAvulsa()
{
    const TAvulsa& a = m_nfe.avulsa;
    // An ordinary note has no tax office, so an empty node comes back. The CNPJ alone decides;
    // other avulsa fields filled without it are not written.
    if (a.CNPJ.trimmed().isEmpty())
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("avulsa"));
    no.AppendChild(AddNode(T::ctTexto, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)"));
    no.AppendChild(AddNode(T::ctTexto, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente"));
    no.AppendChild(AddNode(T::ctTexto, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente"));
    no.AppendChild(AddNode(T::ctTexto, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente"));
    no.AppendChild(AddNode(T::ctTexto, "D06", "fone", 6, 14, 0, SoDigitos(a.fone), "Telefone"));
    no.AppendChild(AddNode(T::ctTexto, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF"));
    AlertarSeInvalido(ValidarUF(a.UF), "D07", "UF", "Sigla da UF");
    no.AppendChild(AddNode(T::ctTexto, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita"));
    no.AppendChild(AddNode(T::ctData, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão"));
    no.AppendChild(AddNode(T::ctDecimal2, "D10", "vDAR", 1, 15, 0, a.vDAR,
                           "Valor total constante no Documento de arrecadação de Receita"));
    no.AppendChild(AddNode(T::ctTexto, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente"));
    no.AppendChild(AddNode(T::ctData, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação"));
    return no;
}

// Writes the recipient. Model 55 demands the document, name and address, while the consumer note
// makes them optional, which is what nfe55 selects below.
TDfeXmlNode TNFeXmlWriter::EscreverDest()
{
    const int versao = Versao();
    const TDest& d = m_nfe.dest;
    const bool nfe55 = m_nfe.ide.mod == 55;
    TDfeXmlNode no = CreateElement(QStringLiteral("dest"));
    // A foreign document or an address abroad selects idEstrangeiro, and the element is then
    // required but may be empty: a buyer abroad without a document still gets it instead of a
    // CNPJ/CPF. Layouts before 3.00 take the other branch for every recipient.
    if (versao >= 300 && (!d.idEstrangeiro.isEmpty() || Estrangeiro(d.enderDest.cPais))) {
        no.AppendChild(AddNode(T::ctTexto, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro,
                               "Documento de Identificação do Estrangeiro"));
    } else {
        no.AppendChild(AddNodeCNPJCPF("E02", "E03", d.CNPJCPF, nfe55 ? 1 : 0, true));
    }
    // The homologation name goes to the output only; the note keeps its recipient.
    const QString xNome = m_nfe.ide.tpAmb == TDfeTipoAmbiente::taHomologacao ? kNomeHomologacao : d.xNome;
    no.AppendChild(AddNode(T::ctTexto, "E04", "xNome", 2, 60, nfe55 ? 1 : 0, xNome, "Razão social ou Nome"));
    // Outside model 55 the street decides: without xLgr the whole address is left out, even if the
    // city or postal code is filled.
    if (nfe55 || !d.enderDest.xLgr.isEmpty())
        no.AppendChild(EscreverEnderDest());
    // Before 3.10 the layout has no indicator and reads every recipient as a contributor.
    const TIndicadorIEDestinatario indIEDest = versao >= 310 ? d.indIEDest : TIndicadorIEDestinatario::inContribuinte;
    if (versao >= 310) {
        no.AppendChild(AddNode(T::ctTexto, "E16a", "indIEDest", 1, 1, 1, IndicadorIEDestinatarioParaTexto(indIEDest),
                               "Indicador da IE do Destinatário"));
    }
    // An exempt recipient never gets the element, even with IE filled. For the others an empty IE
    // is skipped from 3.00 on but still written before it, where indIEDest was set to contributor
    // above.
    if (indIEDest != TIndicadorIEDestinatario::inIsento && (!d.IE.isEmpty() || versao < 300)) {
        const QString desc = QStringLiteral("Inscrição Estadual");
        if (d.IE.isEmpty()) {
            // Reached only before 3.00, as the outer test lets an empty IE through in no other
            // case.
            no.AppendChild(AddNode(T::ctTexto, "E17", "IE", 0, 14, 1, QString(), desc));
        } else if (d.IE.trimmed() == u"ISENTO") {
            no.AppendChild(AddNode(T::ctTexto, "E17", "IE", 0, 14, 1, QStringLiteral("ISENTO"), desc));
        } else if (!(m_nfe.ide.mod == 65 && d.IE.trimmed().isEmpty())) {
            // IE is not empty here but may be all spaces, and then a model 65 note writes no
            // element. Otherwise the punctuation is removed and only the digits go out.
            no.AppendChild(AddNode(T::ctTexto, "E17", "IE", 0, 14, 1, SoDigitos(d.IE), desc));
        }
    }
    no.AppendChild(AddNode(T::ctTexto, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA"));
    no.AppendChild(AddNode(T::ctTexto, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal"));
    no.AppendChild(AddNode(T::ctTexto, "E19", "email", 1, 60, 0, d.email, "Endereço de E-mail"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverEnderDest()
{
    const TEnderDest& e = m_nfe.dest.enderDest;
    // Here the address's own country decides. For a recipient abroad the element cMun becomes
    // 9999999 and UF becomes EX, and the checks below see these written values, not those of the
    // note.
    const LugarEscrito lugar = Lugar(e.cPais, e.cMun, e.xMun, e.UF);
    TDfeXmlNode no = CreateElement(QStringLiteral("enderDest"));
    no.AppendChild(AddNode(T::ctTexto, "E06", "xLgr", 2, 60, 1, e.xLgr, "Logradouro"));
    no.AppendChild(AddNode(T::ctTexto, "E07", "nro", 1, 60, 1, SemEspacos(e.nro), "Número do Logradouro"));
    no.AppendChild(AddNode(T::ctTexto, "E08", "xCpl", 1, 60, 0, e.xCpl, "Complemento"));
    no.AppendChild(AddNode(T::ctTexto, "E09", "xBairro", 1, 60, 1, e.xBairro, "Bairro"));
    no.AppendChild(AddNode(T::ctInteiro, "E10", "cMun", 1, 7, 1, lugar.cMun, "Código IBGE do município"));
    AlertarSeInvalido(ValidarMunicipio(lugar.cMun), "E10", "cMun", "Código IBGE do município");
    no.AppendChild(AddNode(T::ctTexto, "E11", "xMun", 2, 60, 1, lugar.xMun, "Nome do município"));
    no.AppendChild(AddNode(T::ctTexto, "E12", "UF", 2, 2, 1, lugar.UF, "Sigla da UF"));
    AlertarSeInvalido(ValidarUF(lugar.UF), "E12", "UF", "Sigla da UF");
    no.AppendChild(AddNode(T::ctInteiro, "E13", "CEP", 8, 8, 0, e.CEP, "CEP"));
    no.AppendChild(AddNode(T::ctInteiro, "E14", "cPais", 2, 4, 0, e.cPais, "Código do País"));
    // A code of 0 means no country was given, so there is nothing to check and no alert.
    if (e.cPais != 0)
        AlertarSeInvalido(ValidarCodigoPais(e.cPais), "E14", "cPais", "Código do País");
    no.AppendChild(AddNode(T::ctTexto, "E15", "xPais", 2, 60, 0, e.xPais, "Nome do País"));
    no.AppendChild(AddNode(T::ctTexto, "E16", "fone", 6, 14, 0, SoDigitos(e.fone), "Telefone"));
    return no;
}

// Shared by the pick-up and delivery places, which have the same elements and differ only in the
// tag and in the letter that begins the field ids.
TDfeXmlNode TNFeXmlWriter::EscreverLocal(const TLocalParte& l, QChar letra, const QString& tag)
{
    // The street tells whether the place was filled. Without it an empty node comes back and the
    // remaining fields are ignored.
    if (l.xLgr.trimmed().isEmpty())
        return {};
    // Joins the group's letter to the field number, so the alerts name the right group: 'F' with
    // "02a" gives F02a for the pick-up place, and 'G' gives G02a for the delivery.
    auto id = [letra](const char* resto) { return letra + QString::fromLatin1(resto); };
    // A place abroad is known by its own country, not by the issuer's.
    const LugarEscrito lugar = Lugar(l.cPais, l.cMun, l.xMun, l.UF);
    TDfeXmlNode no = CreateElement(tag);
    no.AppendChild(AddNodeCNPJCPF(id("02"), id("02a"), l.CNPJCPF, 1, false));
    no.AppendChild(AddNode(T::ctTexto, id("02b"), "xNome", 2, 60, 0, l.xNome, "Razão social ou Nome"));
    no.AppendChild(AddNode(T::ctTexto, id("03"), "xLgr", 2, 60, 1, l.xLgr, "Logradouro"));
    no.AppendChild(AddNode(T::ctTexto, id("04"), "nro", 1, 60, 1, SemEspacos(l.nro), "Número do Logradouro"));
    no.AppendChild(AddNode(T::ctTexto, id("05"), "xCpl", 1, 60, 0, l.xCpl, "Complemento"));
    no.AppendChild(AddNode(T::ctTexto, id("06"), "xBairro", 1, 60, 1, l.xBairro, "Bairro"));
    no.AppendChild(AddNode(T::ctInteiro, id("07"), "cMun", 1, 7, 1, lugar.cMun, "Código IBGE do município"));
    AlertarSeInvalido(ValidarMunicipio(lugar.cMun), id("07"), "cMun", "Código IBGE do município");
    no.AppendChild(AddNode(T::ctTexto, id("08"), "xMun", 2, 60, 1, lugar.xMun, "Nome do município"));
    no.AppendChild(AddNode(T::ctTexto, id("09"), "UF", 2, 2, 1, lugar.UF, "Sigla da UF"));
    AlertarSeInvalido(ValidarUF(lugar.UF), id("09"), "UF", "Sigla da UF");
    no.AppendChild(AddNode(T::ctInteiro, id("10"), "CEP", 8, 8, 0, l.CEP, "CEP"));
    no.AppendChild(AddNode(T::ctInteiro, id("11"), "cPais", 2, 4, 0, l.cPais, "Código do País"));
    // Zero is the default country of these places, so an untouched field raises no alert, and
    // Lugar treats it as Brazil.
    if (l.cPais != 0)
        AlertarSeInvalido(ValidarCodigoPais(l.cPais), id("11"), "cPais", "Código do País");
    no.AppendChild(AddNode(T::ctTexto, id("12"), "xPais", 2, 60, 0, l.xPais, "Nome do País"));
    no.AppendChild(AddNode(T::ctTexto, id("13"), "fone", 6, 14, 0, SoDigitos(l.fone), "Telefone"));
    no.AppendChild(AddNode(T::ctTexto, id("14"), "email", 1, 60, 0, l.email, "Endereço de E-mail"));
    no.AppendChild(AddNode(T::ctTexto, id("15"), "IE", 2, 14, 0, SoDigitos(l.IE), "Inscrição Estadual"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverRetirada()
{
    return EscreverLocal(m_nfe.retirada, u'F', QStringLiteral("retirada"));
}

TDfeXmlNode TNFeXmlWriter::EscreverEntrega()
{
    return EscreverLocal(m_nfe.entrega, u'G', QStringLiteral("entrega"));
}

// Builds one autXML per authorised party; the order of the list is kept.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverAutXML()
{
    std::vector<TDfeXmlNode> lista;
    const TautXMLCollection& aut = m_nfe.autXML;
    for (int i = 0; i < aut.Count(); ++i) {
        TDfeXmlNode no = CreateElement(QStringLiteral("autXML"));
        no.AppendChild(AddNodeCNPJCPF("G51", "G52", aut.Items(i).CNPJCPF, 1, true));
        lista.push_back(std::move(no));
    }
    // Checked after the loop, once for the whole list: with 11 parties a single alert is added and
    // all 11 nodes are returned.
    if (aut.Count() > 10)
        AddAlert("G50", "autXML", {}, kMaximo + QStringLiteral("10"));
    return lista;
}

// Writes one of two contents, never both: the prescriptions when there are some, otherwise the
// transit guide. A guide filled next to a prescription is therefore left out.
TDfeXmlNode TNFeXmlWriter::EscreverAgropecuario()
{
    const Tagropecuario& agro = m_nfe.agropecuario;
    if (agro.defensivo.Count() > 0) {
        TDfeXmlNode no = CreateElement(QStringLiteral("agropecuario"));
        for (TDfeXmlNode& d : EscreverDefensivos())
            no.AppendChild(std::move(d));
        return no;
    }
    const TguiaTransito& guia = agro.guiaTransito;
    // The type decides whether there is a guide; with none chosen the other guide fields are
    // ignored and no agropecuario element is made.
    if (guia.tpGuia == TtpGuia::tgNenhum)
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("agropecuario"));
    TDfeXmlNode g = CreateElement(QStringLiteral("guiaTransito"));
    // tpGuia goes out before UFGuia although its id is the higher one; these calls set the order
    // of the elements, and the ids only label them.
    g.AppendChild(AddNode(T::ctTexto, "ZF06", "tpGuia", 0, 1, 1, TipoGuiaParaTexto(guia.tpGuia)));
    g.AppendChild(AddNode(T::ctTexto, "ZF05", "UFGuia", 0, 2, 1, guia.UFGuia));
    g.AppendChild(AddNode(T::ctTexto, "ZF07", "serieGuia", 1, 9, 0, guia.serieGuia));
    g.AppendChild(AddNode(T::ctInteiro, "ZF08", "nGuia", 1, 9, 1, guia.nGuia));
    no.AppendChild(std::move(g));
    return no;
}

// Called only when the list has items, so the agropecuario element around these nodes is never
// empty.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverDefensivos()
{
    std::vector<TDfeXmlNode> lista;
    const TdefensivoCollection& defensivos = m_nfe.agropecuario.defensivo;
    for (int i = 0; i < defensivos.Count(); ++i) {
        const TdefensivoCollectionItem& d = defensivos.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("defensivo"));
        no.AppendChild(AddNode(T::ctTexto, "ZF03", "nReceituario", 1, 30, 1, d.nReceituario));
        no.AppendChild(AddNode(T::ctTexto, "ZF03a", "CPFRespTec", 1, 11, 1, d.CPFRespTec));
        lista.push_back(std::move(no));
    }
    // As with the other lists, the 21st prescription causes an alert and is still written.
    if (defensivos.Count() > 20)
        AddAlert("ZF02", "defensivo", {}, kMaximo + QStringLiteral("20"));
    return lista;
}

} // namespace nfe_xml
