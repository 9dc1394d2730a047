// The closing groups about how the goods travel and what free text goes with them: transport
// (carrier, withheld ICMS, vehicle, trailers, wagon, ferry, volumes and seals), additional
// information, export, public purchase and sugar-cane supply.
#include "nfe_xml/NFeXmlWriter.h"
#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

using T = TTipoCampoXml;

// The unnamed namespace gives this constant internal linkage, so another source file can define
// the same name without a clash when linking.
const QString kMaximo = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");

bool Vazio(const QString& s)
{
    // Text made only of spaces counts as empty, just like a null string, so blank model fields do
    // not open an optional group.
    return s.trimmed().isEmpty();
}

bool Positivo(Currency v)
{
    // Strictly above zero: zero and negative values both answer false, so neither can open a
    // group.
    return v.DecimosMilesimos() > 0;
}

// The layout's field-observation groups differ only in names and identifiers.
struct Observacao
{
    // The pointers are borrowed, not owned, and here they refer to string literals, which live as
    // long as the program. The tag is later read as Latin-1. idGrupo goes with the alert on the
    // number of items, idCampo with alerts on the xCampo attribute and idTexto with the xTexto
    // element.
    const char* tag;
    const char* idGrupo;
    const char* idCampo;
    const char* idTexto;
    const char* descricao;
};

// The values are matched to the fields by position. All five have the same type, so two swapped
// entries would still compile and would only show up as wrong identifiers in the output.
const Observacao kObsCont{"obsCont", "Z04", "Z05", "Z06", "Observações de interesse do Contribuinte"};
const Observacao kObsFisco{"obsFisco", "Z07", "Z08", "Z09", "Observações de interesse do Fisco"};

} // namespace

// Always returns a node, because the freight mode is required for every note. The carrier,
// withheld ICMS and vehicle groups appear only when one of their tested fields is filled, and
// trailers and volumes follow their lists. The order of the blocks is the order of the elements.
TDfeXmlNode TNFeXmlWriter::EscreverTransp()
{
    const TTransp& t = m_nfe.transp;
    TDfeXmlNode no = CreateElement(QStringLiteral("transp"));
    no.AppendChild(AddNode(T::ctTexto, "X02", "modFrete", 1, 1, 1, ModFreteParaTexto(t.modFrete), "Modalidade do Frete"));

    const TTransporta& c = t.transporta;
    if (!Vazio(c.CNPJCPF) || !Vazio(c.xNome) || !Vazio(c.IE) || !Vazio(c.xEnder) || !Vazio(c.xMun) || !Vazio(c.UF)) {
        TDfeXmlNode transporta = CreateElement(QStringLiteral("transporta"));
        // A carrier may be known only by name or address, so the document is requested only when
        // there is one.
        if (!Vazio(c.CNPJCPF))
            transporta.AppendChild(AddNodeCNPJCPF("X04", "X05", c.CNPJCPF, 1, true));
        transporta.AppendChild(AddNode(T::ctTexto, "X06", "xNome", 1, 60, 0, c.xNome, "Razão social ou Nome"));
        // "ISENTO" is a valid registration in letters and must be kept from SoDigitos, which is
        // meant to leave only digits. The match is exact apart from surrounding spaces; any other
        // content takes the digits-only path.
        const QString ie = c.IE.trimmed() == u"ISENTO" ? QStringLiteral("ISENTO") : SoDigitos(c.IE);
        transporta.AppendChild(AddNode(T::ctTexto, "X07", "IE", 2, 14, 0, ie, "Inscrição Estadual"));
        transporta.AppendChild(AddNode(T::ctTexto, "X08", "xEnder", 1, 60, 0, c.xEnder, "Endereço Completo"));
        transporta.AppendChild(AddNode(T::ctTexto, "X09", "xMun", 1, 60, 0, c.xMun, "Nome do município"));
        // The guard keeps an absent state from being checked as if it were a wrong one. The value
        // is checked trimmed, so surrounding spaces alone do not make it fail.
        if (!Vazio(c.UF)) {
            transporta.AppendChild(AddNode(T::ctTexto, "X10", "UF", 1, 2, 0, c.UF, "Sigla da UF"));
            AlertarSeInvalido(ValidarUF(c.UF.trimmed()), "X10", "UF", "Sigla da UF");
        }
        no.AppendChild(std::move(transporta));
    }

    const TretTransp& r = t.retTransp;
    // One filled field among the six is enough, and then all six are required: a note with only a
    // CFOP here is still asked for the amounts and the municipality.
    if (Positivo(r.vServ) || Positivo(r.vBCRet) || Positivo(r.pICMSRet) || Positivo(r.vICMSRet) || !Vazio(r.CFOP)
        || r.cMunFG > 0) {
        TDfeXmlNode ret = CreateElement(QStringLiteral("retTransp"));
        ret.AppendChild(AddNode(T::ctDecimal2, "X12", "vServ", 1, 15, 1, r.vServ,
                                "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"));
        ret.AppendChild(AddNode(T::ctDecimal2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS"));
        ret.AppendChild(AddNode(T::ctDecimal2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção"));
        ret.AppendChild(AddNode(T::ctDecimal2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido"));
        ret.AppendChild(AddNode(T::ctDigitos, "X16", "CFOP", 4, 4, 1, SoDigitos(r.CFOP), "CFOP"));
        ret.AppendChild(
            AddNode(T::ctTexto, "X17", "cMunFG", 7, 7, 1, QString::number(r.cMunFG), "Código do Município FG"));
        AlertarSeInvalido(ValidarMunicipio(r.cMunFG), "X17", "cMunFG", "Código do Município FG");
        no.AppendChild(std::move(ret));
    }

    const TveicTransp& v = t.veicTransp;
    // Kept in a variable because the result is needed twice: to write the group here and to count
    // the means of carriage further down.
    const bool temVeiculo = !Vazio(v.placa) || !Vazio(v.UF) || !Vazio(v.RNTC);
    if (temVeiculo) {
        TDfeXmlNode veic = CreateElement(QStringLiteral("veicTransp"));
        veic.AppendChild(AddNode(T::ctTexto, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo"));
        veic.AppendChild(AddNode(T::ctTexto, "X20", "UF", 2, 2, 0, v.UF, "Sigla da UF"));
        if (!v.UF.trimmed().isEmpty())
            AlertarSeInvalido(ValidarUF(v.UF.trimmed()), "X20", "UF", "Sigla da UF");
        veic.AppendChild(AddNode(T::ctTexto, "X21", "RNTC", 1, 20, 0, v.RNTC,
                                 "Registro Nacional de Transportador de Carga (ANTT)"));
        no.AppendChild(std::move(veic));
    }

    // Each item becomes an element, even when no towing vehicle was given. Unlike the vehicle
    // group there is no test for content, so a blank item still produces a reboque and is asked
    // for its plate.
    for (int i = 0; i < t.reboque.Count(); ++i) {
        const TReboqueCollectionItem& b = t.reboque.Items(i);
        TDfeXmlNode reboque = CreateElement(QStringLiteral("reboque"));
        reboque.AppendChild(AddNode(T::ctTexto, "X23", "placa", 6, 7, 1, b.placa, "Placa do Veículo"));
        reboque.AppendChild(AddNode(T::ctTexto, "X24", "UF", 2, 2, 0, b.UF, "Sigla da UF"));
        if (!b.UF.trimmed().isEmpty())
            AlertarSeInvalido(ValidarUF(b.UF.trimmed()), "X24", "UF", "Sigla da UF");
        reboque.AppendChild(AddNode(T::ctTexto, "X25", "RNTC", 1, 20, 0, b.RNTC,
                                    "Registro Nacional de Transportador de Carga (ANTT)"));
        no.AppendChild(std::move(reboque));
    }
    // Reports the excess without removing anything: six trailers are all written, with one alert
    // for the whole list.
    if (t.reboque.Count() > 5)
        AddAlert("X22", "reboque", "Reboque", kMaximo + QStringLiteral("5"));

    no.AppendChild(AddNode(T::ctTexto, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão"));
    no.AppendChild(AddNode(T::ctTexto, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa"));

    // The layout takes one means of carriage: the road vehicle (with its trailers), a wagon
    // or a ferry. Each filled one is still written, so the conflict must be reported.
    const int meios = ((temVeiculo || t.reboque.Count() > 0) ? 1 : 0) + (Vazio(t.vagao) ? 0 : 1)
                      + (Vazio(t.balsa) ? 0 : 1);
    // The vehicle and its trailers count as one means. A truck with two trailers gives 1 and
    // passes; the same truck with a ferry filled in gives 1 + 0 + 1 = 2 and raises the alert.
    if (meios > 1) {
        AddAlert("X18", "veicTransp", "Veículo, vagão ou balsa",
                 QStringLiteral("Informe apenas um entre veículo (com reboques), vagão e balsa"));
    }

    // One vol for each item, in which only the quantity is required. Descriptions and weights are
    // optional.
    for (int i = 0; i < t.vol.Count(); ++i) {
        const TVolCollectionItem& vol = t.vol.Items(i);
        TDfeXmlNode volume = CreateElement(QStringLiteral("vol"));
        volume.AppendChild(
            AddNode(T::ctInteiro, "X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados"));
        volume.AppendChild(AddNode(T::ctTexto, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados"));
        volume.AppendChild(AddNode(T::ctTexto, "X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados"));
        volume.AppendChild(
            AddNode(T::ctTexto, "X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados"));
        volume.AppendChild(AddNode(T::ctDecimal3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)"));
        volume.AppendChild(AddNode(T::ctDecimal3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)"));
        // Each seal gets its own lacres element with a single nLacre, so a volume with three seals
        // has three lacres, all after the weights.
        for (int j = 0; j < vol.lacres.Count(); ++j) {
            TDfeXmlNode lacre = CreateElement(QStringLiteral("lacres"));
            lacre.AppendChild(
                AddNode(T::ctTexto, "X34", "nLacre", 1, 60, 1, vol.lacres.Items(j).nLacre, "Número dos Lacres"));
            volume.AppendChild(std::move(lacre));
        }
        no.AppendChild(std::move(volume));
    }
    return no;
}

// Two free texts, two lists of observations and the referenced processes share this group, and it
// is left out only when all five are empty. The texts are optional inside it, so a note with just
// one observation is enough to write infAdic.
TDfeXmlNode TNFeXmlWriter::EscreverInfAdic()
{
    const TInfAdic& a = m_nfe.infAdic;
    if (Vazio(a.infAdFisco) && Vazio(a.infCpl) && a.obsCont.Count() == 0 && a.obsFisco.Count() == 0
        && a.procRef.Count() == 0)
        return {};

    TDfeXmlNode no = CreateElement(QStringLiteral("infAdic"));
    no.AppendChild(AddNode(T::ctTexto, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
                           "Informações adicionais de interesse do Fisco"));
    no.AppendChild(AddNode(T::ctTexto, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
                           "Informações complementares de interesse do Contribuinte"));

    // The list parameter is generic so that both observation collections can use the same code,
    // with the names coming from the Observacao passed in. It appends to no by reference, so the
    // order of the two calls below puts obsCont before obsFisco.
    const auto observacoes = [&](const auto& lista, const Observacao& o) {
        for (int i = 0; i < lista.Count(); ++i) {
            const auto& item = lista.Items(i);
            TDfeXmlNode obs = CreateElement(QString::fromLatin1(o.tag));
            // Normalised as every text, and measured as written.
            const QString xCampo =
                NormalizarTexto(item.xCampo, Opcoes().RetirarAcentos, Opcoes().RetirarEspacos, Opcoes().QuebradeLinha);
            obs.SetAttribute(QStringLiteral("xCampo"), xCampo);
            // xCampo is an attribute and does not pass through AddNode, so its size is checked by
            // hand here. Twenty characters pass and twenty-one raise the alert, but the text is
            // written whole. It is counted after normalising, so a text that shrinks to 20 is
            // accepted.
            const qsizetype tamanho = xCampo.size();
            if (tamanho > 20)
                AddAlert(o.idCampo, "xCampo", "Identificação do Campo",
                         QStringLiteral("Tamanho maior que o máximo permitido"));
            else if (tamanho == 0)
                AddAlert(o.idCampo, "xCampo", "Identificação do Campo", QStringLiteral("Nenhum valor informado"));
            obs.AppendChild(AddNode(T::ctTexto, o.idTexto, "xTexto", 1, 60, 1, item.xTexto, "Conteúdo do Campo"));
            no.AppendChild(std::move(obs));
        }
        // The limit applies to each list separately: ten observations of each kind raise nothing,
        // while eleven of one kind raise an alert under that group's identifier.
        if (lista.Count() > 10)
            AddAlert(o.idGrupo, o.tag, o.descricao, kMaximo + QStringLiteral("10"));
    };
    observacoes(a.obsCont, kObsCont);
    observacoes(a.obsFisco, kObsFisco);

    for (int i = 0; i < a.procRef.Count(); ++i) {
        const TprocRefCollectionItem& p = a.procRef.Items(i);
        TDfeXmlNode proc = CreateElement(QStringLiteral("procRef"));
        proc.AppendChild(AddNode(T::ctTexto, "Z11", "nProc", 1, 60, 1, p.nProc,
                                 "Identificador do processo ou ato concessório"));
        proc.AppendChild(AddNode(T::ctTexto, "Z12", "indProc", 1, 1, 1, IndProcParaTexto(p.indProc),
                                 "Indicador da origem do processo"));
        // Without a kind of act the element is left out, and the "none" value never reaches the
        // conversion to text.
        if (p.tpAto != TTipoAtoConcessorio::tacNenhum) {
            proc.AppendChild(
                AddNode(T::ctTexto, "Z13", "tpAto", 2, 2, 0, TipoAtoParaTexto(p.tpAto), "Tipo do Ato Concessório"));
        }
        no.AppendChild(std::move(proc));
    }
    if (a.procRef.Count() > 100)
        AddAlert("Z10", "procRef", "Processo referenciado", kMaximo + QStringLiteral("100"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverExporta()
{
    const TExporta& e = m_nfe.exporta;
    const QString descUF = QStringLiteral("Sigla da UF onde ocorrerá o embarque dos produtos");
    const QString descLocal = QStringLiteral("Local onde ocorrerá o embarque dos produtos");
    // The layout renamed the group's fields at 3.10 and added the dispatch place.
    const bool antigo = Versao() < 310;
    // These are references to the model's fields, not copies: both branches name existing strings.
    // Choosing the source once lets the emptiness test, the element and the check all look at the
    // same value.
    const QString& uf = antigo ? e.UFEmbarq : e.UFSaidaPais;
    const QString& local = antigo ? e.xLocEmbarq : e.xLocExporta;
    // Either field opens the group, and then both are required. Only the pair of the current
    // version is looked at, so from 3.10 on a filled UFEmbarq has no effect.
    if (Vazio(uf) && Vazio(local))
        return {};

    TDfeXmlNode no = CreateElement(QStringLiteral("exporta"));
    const QString tagUF = antigo ? QStringLiteral("UFEmbarq") : QStringLiteral("UFSaidaPais");
    no.AppendChild(AddNode(T::ctTexto, "ZA02", tagUF, 2, 2, 1, uf, descUF));
    AlertarSeInvalido(ValidarUF(uf.trimmed()), "ZA02", tagUF, descUF);
    no.AppendChild(AddNode(T::ctTexto, "ZA03", antigo ? QStringLiteral("xLocEmbarq") : QStringLiteral("xLocExporta"),
                           1, 60, 1, local, descLocal));
    if (!antigo)
        no.AppendChild(AddNode(T::ctTexto, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho"));
    return no;
}

// Any one of the three references opens the group and all are optional inside it, so a note with
// only an order number writes a compra with what it has.
TDfeXmlNode TNFeXmlWriter::EscreverCompra()
{
    const TCompra& c = m_nfe.compra;
    if (Vazio(c.xNEmp) && Vazio(c.xPed) && Vazio(c.xCont))
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("compra"));
    no.AppendChild(AddNode(T::ctTexto, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho"));
    no.AppendChild(AddNode(T::ctTexto, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido"));
    no.AppendChild(AddNode(T::ctTexto, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverCana()
{
    const Tcana& c = m_nfe.cana;
    // The season, the reference month, the daily deliveries or the deductions open the group. The
    // totals are not part of the test, so they are written only beside one of these.
    if (Vazio(c.safra) && Vazio(c.ref) && c.forDia.Count() == 0 && c.deduc.Count() == 0)
        return {};

    TDfeXmlNode no = CreateElement(QStringLiteral("cana"));
    // The layout requires both once the group is present, so a missing one is reported.
    no.AppendChild(AddNode(T::ctTexto, "ZC02", "safra", 4, 9, 1, c.safra, "Identificação da safra"));
    no.AppendChild(AddNode(T::ctTexto, "ZC03", "ref", 4, 9, 1, c.ref, "Mês e ano de referência"));
    // The day travels as an attribute and the quantity as a child element. Items are written in
    // the order of the list, without sorting or merging days.
    for (int i = 0; i < c.forDia.Count(); ++i) {
        const TForDiaCollectionItem& f = c.forDia.Items(i);
        TDfeXmlNode dia = CreateElement(QStringLiteral("forDia"));
        dia.SetAttribute(QStringLiteral("dia"), QString::number(f.dia));
        dia.AppendChild(AddNode(T::ctDecimal10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade"));
        no.AppendChild(std::move(dia));
    }
    if (c.forDia.Count() > 31)
        AddAlert("ZC04", "forDia", "Grupo de Fornecimento diário de cana", kMaximo + QStringLiteral("31"));
    // The monthly, earlier and overall quantities come from the model as given; the daily entries
    // above are not added up here. All three are required once the group exists.
    no.AppendChild(AddNode(T::ctDecimal10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês"));
    no.AppendChild(AddNode(T::ctDecimal10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior"));
    no.AppendChild(AddNode(T::ctDecimal10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral"));
    for (int i = 0; i < c.deduc.Count(); ++i) {
        const TDeducCollectionItem& d = c.deduc.Items(i);
        TDfeXmlNode deduc = CreateElement(QStringLiteral("deduc"));
        deduc.AppendChild(AddNode(T::ctTexto, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução"));
        deduc.AppendChild(AddNode(T::ctDecimal2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução"));
        no.AppendChild(std::move(deduc));
    }
    if (c.deduc.Count() > 10)
        AddAlert("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", kMaximo + QStringLiteral("10"));
    // The money totals close the group, after the deductions. They too are copied and not
    // calculated, so vLiqFor must already agree with vFor and vTotDed in the model.
    no.AppendChild(AddNode(T::ctDecimal2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos"));
    no.AppendChild(AddNode(T::ctDecimal2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução"));
    no.AppendChild(AddNode(T::ctDecimal2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos"));
    return no;
}

} // namespace nfe_xml
