// The receipt data JSON of a stored fiscal document, for the picking-list extract.
#include "nfe/ExportacaoJsonNota.h"

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/JsonValue.h"
#include "core/Servicos.h"
#include "data/Consulta.h"
#include "nfe/ImpressaoNotas.h"
#include "platform/DataSet.h"
#include "platform/Params.h"

namespace nfe {

namespace {

using core::JsonValue;
using core::Variant;

// How a column becomes a JSON value.
enum class TTipo { Inteiro, Numero, Data, Texto, Flag, Ncm };
using T = TTipo;

// One field of the output. The key doubles as the column name once put in upper case, so
// "nvalordesc" reads NVALORDESC, and coluna is filled in only where the two differ:
// "ag_marc_preco" reads AG_MARC_PRECOS. The order of the entries in a table is the order in which
// the keys are set, and a renamed key also changes the column looked up unless coluna is given.
struct TColuna
{
    // Points at a literal, so the tables own nothing and build no QString until a document is
    // exported.
    const char16_t* chave;
    // Decides both the JSON kind and what a Null becomes, so a wrong kind here changes the output
    // without any error in most columns.
    TTipo tipo;
    const char16_t* coluna = nullptr; // when it is not the key in upper case
};

// The header: every column of the NOTAS row.
const TColuna kCabecalho[] = {
    {u"id", T::Inteiro}, {u"sestacao", T::Inteiro}, {u"tipo", T::Texto}, {u"especie", T::Texto},
    {u"documento", T::Texto}, {u"dvenda", T::Data}, {u"ntotal", T::Numero}, {u"nvalordesc", T::Numero},
    {u"ntotdescit", T::Numero}, {u"acodcliente", T::Inteiro}, {u"acodfornecedor", T::Inteiro},
    {u"anomecliente", T::Texto}, {u"acodvendedor", T::Inteiro}, {u"acodusuario", T::Inteiro}, {u"astatus", T::Texto},
    {u"nvalorcomissao", T::Numero}, {u"can_cancel", T::Flag}, {u"cfop", T::Texto}, {u"dentsaid", T::Data},
    {u"frete", T::Texto}, {u"tipofatura", T::Texto}, {u"aidf", T::Texto}, {u"modelo", T::Texto}, {u"serie", T::Texto},
    {u"sub_serie", T::Texto}, {u"valor_frete", T::Numero}, {u"outras_despesas", T::Numero},
    {u"valor_contabil", T::Numero}, {u"icms_retido", T::Numero}, {u"base_icms_normal", T::Numero},
    {u"vr_icms_normal", T::Numero}, {u"base_isentas", T::Numero}, {u"base_outras", T::Numero},
    {u"base_antecipado", T::Numero}, {u"icms_antecipado", T::Numero}, {u"base_calc_2", T::Numero},
    {u"base_calc_3", T::Numero}, {u"vr_icms_2", T::Numero}, {u"vr_icms_3", T::Numero}, {u"vr_icms_subst", T::Numero},
    {u"base_icms_subst", T::Numero}, {u"base_ipi", T::Numero}, {u"valor_ipi", T::Numero},
    {u"vr_isentas_ipi", T::Numero}, {u"vr_outras_ipi", T::Numero}, {u"valor_seguro", T::Numero},
    {u"acodempresa", T::Texto}, {u"is_venda", T::Flag}, {u"transportador_id", T::Inteiro},
    {u"base_reducao", T::Numero}, {u"base_iss", T::Numero}, {u"vr_iss", T::Numero}, {u"volumes", T::Inteiro},
    {u"volumes_esp", T::Texto}, {u"npeso_bruto", T::Numero}, {u"npeso_liq", T::Numero}, {u"pedido_id", T::Inteiro},
    {u"tipo_nota_id", T::Inteiro}, {u"setor_id", T::Inteiro}, {u"limpresso", T::Flag}, {u"acodcorretor", T::Inteiro},
    {u"nvrdescsuframa", T::Numero}, {u"aendereco", T::Texto}, {u"abairro", T::Texto}, {u"acidade", T::Texto},
    {u"auf", T::Texto}, {u"acep", T::Texto}, {u"afone", T::Texto}, {u"acgc", T::Texto}, {u"acgf", T::Texto},
    {u"data_atual", T::Data}, {u"valor_agregado", T::Numero}, {u"ano_venda", T::Inteiro}, {u"mes_venda", T::Inteiro},
    {u"aobs_adicional", T::Texto}, {u"numero_serie_ecf", T::Texto}, {u"is_nf_servico", T::Flag},
    {u"nnumero", T::Inteiro}, {u"chave_acesso", T::Texto}, {u"nfe_xml", T::Texto}, {u"datahora_canc", T::Data},
    {u"num_protocolo_canc", T::Texto}, {u"justificativa_canc", T::Texto}, {u"num_recibo", T::Texto},
    {u"num_lote", T::Inteiro}, {u"num_ecf", T::Texto}, {u"cupom_id", T::Inteiro}, {u"num_protocolo", T::Texto},
    {u"canc_xml", T::Texto}, {u"aut_xml", T::Texto}, {u"xml_aux", T::Texto}, {u"ped_canc_xml", T::Texto},
    {u"chave_acesso_nferef", T::Texto}, {u"guid", T::Texto}, {u"npercicmsfrete", T::Numero},
    {u"cod_municipio", T::Texto}, {u"tipopreconfentrada", T::Flag}, {u"fin_nfe", T::Texto}, {u"fin_cupom", T::Texto},
    {u"emitida", T::Flag}, {u"ambiente", T::Inteiro}, {u"nvalorcomissao_corretor", T::Numero},
    {u"vr_servicos", T::Numero}, {u"aobservacao", T::Texto}, {u"base_nao_trib_icms", T::Numero},
    {u"lromaneio_impresso", T::Flag}, {u"cf_totalizado", T::Flag}, {u"vr_base_pis", T::Numero},
    {u"vr_base_cofins", T::Numero}, {u"vr_pis", T::Numero}, {u"vr_cofins", T::Numero}, {u"totalizado", T::Flag},
    {u"obs_fisco", T::Texto}, {u"vr_tot_imp", T::Numero}, {u"uf_embarque", T::Texto}, {u"local_embarque", T::Texto},
    {u"ind_pres", T::Texto}, {u"end_entrega_id", T::Inteiro}, {u"vr_custo_adic", T::Numero},
    {u"vr_custo_adic_frete", T::Numero}, {u"vr_ii", T::Numero}, {u"vr_tot_imp_fed", T::Numero},
    {u"vr_tot_imp_est", T::Numero}, {u"vr_tot_imp_mun", T::Numero}, {u"destacar_trib_ibpt", T::Flag},
    {u"local_despacho", T::Texto}, {u"ag_marc_preco", T::Flag, u"AG_MARC_PRECOS"}, {u"vr_icms_uf_orig", T::Numero},
    {u"vr_icms_uf_dest", T::Numero}, {u"vr_fcp", T::Numero}, {u"perc_icms_orig", T::Numero},
    {u"perc_icms_dest", T::Numero}, {u"perc_fcp", T::Numero}, {u"num_nf_manual", T::Texto},
    {u"chave_acesso_canc", T::Texto}, {u"numero_sessao", T::Inteiro}, {u"placa", T::Texto}, {u"uf_placa", T::Texto},
    {u"estagio_operacao_vda_cx", T::Inteiro}, {u"vr_base_fcp", T::Numero}, {u"vr_base_fcp_st", T::Numero},
    {u"vr_base_fcp_st_ret", T::Numero}, {u"vr_fcp_st", T::Numero}, {u"vr_fcp_st_ret", T::Numero},
    {u"vr_ipi_devolucao", T::Numero}, {u"calcula_difal_retorno", T::Flag}, {u"ind_final", T::Flag},
    {u"crt", T::Texto},
};

// Each line, with its product's reference and barcode, its CFOP's description and its mechanic's name.
const TColuna kItens[] = {
    {u"nota_id", T::Inteiro}, {u"item_id", T::Inteiro}, {u"acodproduto", T::Texto}, {u"areferencia", T::Texto},
    {u"acodbarras", T::Texto}, {u"nqtde", T::Numero}, {u"npreco", T::Numero}, {u"npercdesc", T::Numero},
    {u"nvalordesc", T::Numero}, {u"nsubtotal", T::Numero}, {u"astatus", T::Texto}, {u"npercicms", T::Numero},
    {u"nvaloricms", T::Numero}, {u"npercipi", T::Numero}, {u"nfator_red", T::Numero}, {u"tributacao", T::Texto},
    {u"nvalorliquido", T::Numero}, {u"acodempresa", T::Texto}, {u"descr_servico", T::Texto},
    {u"nvr_comissao_vend", T::Numero}, {u"nprecocompra", T::Numero}, {u"nprecocusto", T::Numero},
    {u"qtde_dev", T::Numero}, {u"nvaloripi", T::Numero}, {u"cfop", T::Texto}, {u"descr_cfop", T::Texto},
    {u"cst", T::Texto}, {u"vr_base_icms", T::Numero}, {u"vr_icms", T::Numero}, {u"nperciss", T::Numero},
    {u"vr_frete", T::Numero}, {u"npercfrete", T::Numero}, {u"vr_seguro", T::Numero}, {u"npercseguro", T::Numero},
    {u"vr_despesas", T::Numero}, {u"npercdespesas", T::Numero}, {u"vr_base_icms_st", T::Numero}, {u"mva", T::Numero},
    {u"cst_ipi", T::Texto}, {u"vr_base_ipi", T::Numero}, {u"vr_ipi", T::Numero}, {u"aunidade", T::Texto},
    {u"cst_pis", T::Texto}, {u"cst_cofins", T::Texto}, {u"nat_receita_pis", T::Texto},
    {u"nat_receita_cofins", T::Texto}, {u"vr_base_outras_icms", T::Numero}, {u"vr_base_isentas_icms", T::Numero},
    {u"vr_base_nao_trib_icms", T::Numero}, {u"vr_base_pis", T::Numero}, {u"vr_base_cofins", T::Numero},
    {u"vr_base_iss", T::Numero}, {u"perc_pis", T::Numero}, {u"perc_cofins", T::Numero}, {u"vr_pis", T::Numero},
    {u"vr_cofins", T::Numero}, {u"vr_liq", T::Numero}, {u"acodproduto_anterior", T::Texto},
    {u"vr_frete_ct", T::Numero}, {u"vr_tot_imp", T::Numero}, {u"cod_ncm", T::Ncm}, {u"nunid_trans", T::Numero},
    {u"num_fci", T::Texto}, {u"nvr_comissao_corr", T::Numero}, {u"vr_icms_st_comp", T::Numero},
    {u"vr_iss", T::Numero}, {u"cst_a_nf", T::Texto}, {u"cst_b_nf", T::Texto}, {u"nprecocontabil", T::Numero},
    {u"vr_custo_adic", T::Numero}, {u"nperccustoadic", T::Numero}, {u"vr_custo_adic_frete", T::Numero},
    {u"nperccustoadicfrete", T::Numero}, {u"vr_base_ii", T::Numero}, {u"vr_desp_adu", T::Numero},
    {u"vr_ii", T::Numero}, {u"vr_iof", T::Numero}, {u"vr_imp_fed", T::Numero}, {u"vr_imp_est", T::Numero},
    {u"vr_imp_mun", T::Numero}, {u"cod_anp", T::Texto}, {u"uf_consumo", T::Texto}, {u"lote", T::Texto},
    {u"data_fabricacao", T::Data}, {u"data_vencimento", T::Data}, {u"vr_rateio_desc", T::Numero},
    {u"num_ped_cpr", T::Texto}, {u"num_it_ped_cpr", T::Inteiro}, {u"vr_base_fcp", T::Numero}, {u"vr_fcp", T::Numero},
    {u"perc_fcp", T::Numero}, {u"vr_base_fcp_st", T::Numero}, {u"vr_fcp_st", T::Numero}, {u"perc_st", T::Numero},
    {u"perc_fcp_st_ret", T::Numero}, {u"vr_base_fcp_st_ret", T::Numero}, {u"vr_fcp_st_ret", T::Numero},
    {u"perc_fcp_st", T::Numero}, {u"perc_icms_st", T::Numero}, {u"desc_anp", T::Texto},
    {u"perc_base_red_efet", T::Numero}, {u"vr_base_efet", T::Numero}, {u"perc_icms_efet", T::Numero},
    {u"vr_icms_efet", T::Numero}, {u"mecanico_id", T::Inteiro}, {u"nome_mecanico", T::Texto},
    {u"vr_ipi_devolucao", T::Numero}, {u"perc_ipi_devolucao", T::Numero}, {u"vr_icms_substituto", T::Numero},
    {u"vr_base_icms_st_ret", T::Numero}, {u"vr_icms_st_ret", T::Numero},
};

// Each payment, with its form's description and codes.
const TColuna kPgtos[] = {
    {u"id", T::Inteiro}, {u"nota_id", T::Inteiro}, {u"pgto_id", T::Inteiro}, {u"descricao", T::Texto},
    {u"valor", T::Numero}, {u"nsu", T::Texto}, {u"num_aut", T::Texto}, {u"rede_adq", T::Texto},
    {u"nome_cartao", T::Texto}, {u"id_vinculacao_vfpe", T::Inteiro}, {u"pos_id", T::Inteiro},
    {u"qtd_parc", T::Inteiro}, {u"num_aut_validador", T::Texto}, {u"dono_cartao", T::Texto},
    {u"dig_ini_cartao", T::Texto}, {u"data_expiracao", T::Texto}, {u"dig_fin_cartao", T::Texto},
    {u"nsu_vfpe", T::Texto}, {u"acodcfe", T::Texto}, {u"acodnfce", T::Texto}, {u"tipo_doc", T::Texto},
};

// Selects every column, since Campos picks the wanted ones by name; a column added to NOTAS
// neither disturbs the export nor appears in it until kCabecalho lists it.
const QString kSqlCabecalho = QStringLiteral("select n.* from notas n where n.id = :id");
// Left joins: a line whose product, or a payment whose form, was deleted since is listed all
// the same. The product is the one of the line's company, since a code repeats across companies.
const QString kSqlItens = QStringLiteral(
    "select ni.*, p.areferencia, p.acodbarras, o.adescnatope descr_cfop, m.anome nome_mecanico "
    "from notas_items ni "
    "left join produtos p on (p.acodproduto = ni.acodproduto and p.acodempresa = ni.acodempresa) "
    "left join operacoes o on (ni.cfop = o.acodnatope) "
    "left join mecanicos m on (ni.mecanico_id = m.acodmecanico) "
    "where ni.nota_id = :nota_id order by ni.item_id, ni.id");
// The last four columns come from the payment form. When the form is gone the join leaves them
// Null, and being of kind Texto they come out as "". Sorting by pgto_id and then id keeps the
// order the same from one export to the next.
const QString kSqlPgtos = QStringLiteral(
    "select np.*, fp.descricao, fp.acodcfe, fp.acodnfce, fp.tipo_doc "
    "from notas_pgtos np left join formas_pgto fp on (np.pgto_id = fp.codigo) "
    "where np.nota_id = :nota_id order by np.pgto_id, np.id");

// Opening words shared by the two refusals about the data itself, a column that is absent and a
// text that is no whole number. An unknown document has its own message.
const QString kNaoExportado = QStringLiteral("Os dados do documento não podem ser exportados: ");

// A statement's columns in the order of the keys, found once for all its rows.
template <size_t N>
std::vector<const platform::TField*> Campos(const data::IConsultaPtr& consulta, const TColuna (&colunas)[N])
{
    // Entry i of the result belongs to entry i of colunas, and Preencher relies on that pairing.
    // The pointers are not owned: they lead into the query's fields, so the query must stay alive
    // while they are used, and the same pointers give the new values after each Next.
    std::vector<const platform::TField*> campos;
    campos.reserve(N);
    for (const TColuna& c : colunas) {
        // An explicit coluna is taken as written; only a name derived from the key is put in upper
        // case.
        const QString nome = c.coluna ? QString::fromUtf16(c.coluna) : QString::fromUtf16(c.chave).toUpper();
        const platform::TField* campo = consulta->GetFields().FindField(nome);
        // An absent column stops the export instead of giving a default, which could not be told
        // from a stored zero or blank. The check needs no row, so a document without items still
        // fails when an item column is absent.
        if (!campo)
            throw core::EOperacaoInvalida(kNaoExportado +
                                          QStringLiteral("a coluna %1 não existe no banco de dados.").arg(nome));
        campos.push_back(campo);
    }
    return campos;
}

// A code kept as text ("00") is read as the whole number it holds.
int64_t Inteiro(const platform::TField& campo, const Variant& valor)
{
    // Only text needs parsing. Any other variant is converted directly and keeps its 64-bit range.
    if (!valor.isString())
        return valor.toInt64();
    // Blanks around the code are dropped, so "00 " is read as 0, and the trimmed text is also what
    // the error message quotes.
    const QString texto = valor.toString().trimmed();
    bool ok = false;
    // Base 10 is fixed so that a leading zero never means octal: "010" gives 10, not 8. The flag
    // is cleared for a blank text, for "1.5", for letters and for a number beyond 32 bits, and
    // each of these raises below rather than passing as 0.
    const int numero = texto.toInt(&ok, 10);
    if (!ok)
        throw core::EConvertError(
            kNaoExportado +
            QStringLiteral("a coluna %1 traz \"%2\", que não é um número inteiro.").arg(campo.FieldName(), texto));
    return numero;
}

JsonValue Valor(const platform::TField& campo, TTipo tipo)
{
    const Variant valor = campo.Value();
    // A Null and a variant with nothing assigned are treated alike. This is worked out before the
    // switch because the conversions below expect a value.
    const bool nulo = valor.isNull() || valor.isEmpty();
    // The switch has no default, so the compiler can warn when a kind is added to TTipo and not
    // handled here.
    switch (tipo) {
    case TTipo::Inteiro:
        // The zero is written as int64_t so that both branches have the same type and the value
        // stays a JSON integer, not a double.
        return JsonValue(nulo ? int64_t{0} : Inteiro(campo, valor));
    case TTipo::Numero:
        return JsonValue(nulo ? 0.0 : campo.AsFloat());
    case TTipo::Data:
        // The whole part counts days from 30/12/1899 and the fraction is the time of day: 2.5 is
        // 01/01/1900 at noon. A Null gives 0.0, the same number as 30/12/1899 at midnight, so a
        // reader has to take 0 as no date.
        return JsonValue(nulo ? 0.0 : campo.AsDateTime().value());
    case TTipo::Texto:
        return JsonValue(nulo ? QString() : valor.toString());
    case TTipo::Ncm:
        // Keeps the first eight characters at most: "12345678001" becomes "12345678", while a
        // shorter code is left as it is and not padded.
        return JsonValue(nulo ? QString() : valor.toString().left(8));
    case TTipo::Flag:
        // A Null flag is false whether the column is text or numeric, so it is settled before the
        // type is looked at.
        if (nulo)
            return JsonValue(false);
        // "T"/"F" columns; a numeric one (IND_FINAL) is true when not zero.
        if (valor.isString())
            return JsonValue(valor.toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0);
        // Reached for values that are not text: 0 gives false, and 1, 2 or -1 give true.
        return JsonValue(valor.toInt64() != 0);
    }
    // Reached only by a tipo outside the six kinds, as every case above returns.
    return JsonValue();
}

// Writes one row as one object, using the row the query stands on. The list campos must have been
// made by Campos from this same table: N comes from colunas alone and the size of campos is not
// compared with it, so a list made from a shorter table would be read past its end.
template <size_t N>
void Preencher(JsonValue& objeto, const std::vector<const platform::TField*>& campos, const TColuna (&colunas)[N])
{
    // Keys are set in table order, which is what keeps their order fixed in the text.
    for (size_t i = 0; i < N; ++i)
        objeto.Set(QString::fromUtf16(colunas[i].chave), Valor(*campos[i], colunas[i].tipo));
}

// Opens a query of its own for each statement, bound to one document and standing on its first
// row, if there is one. The parameter's name is passed in because the header statement calls it id
// and the two lists call it nota_id.
data::IConsultaPtr Abrir(const QString& sql, const QString& parametro, int notaId)
{
    data::IConsultaPtr consulta = data::ConsultaFactory()->NewConsulta();
    consulta->SetSQL({sql});
    // The id is bound as a parameter and must be set before Open, which runs the statement with
    // it.
    consulta->ParamByName(parametro).SetValue(Variant(notaId));
    consulta->Open();
    return consulta;
}

// Makes the array for one of the detail statements, one object per row in the statement's own
// order. Items and payments share it and differ only in the SQL and the column table.
template <size_t N>
JsonValue Lista(const QString& sql, int notaId, const TColuna (&colunas)[N])
{
    // Held until the function returns, because campos points at the fields of this query.
    const data::IConsultaPtr consulta = Abrir(sql, QStringLiteral("nota_id"), notaId);
    // Looked up once before the loop; only the values behind the pointers change from row to row.
    const auto campos = Campos(consulta, colunas);
    // Created as an array at the start, so a document without rows gives [] rather than an absent
    // key or a null.
    JsonValue lista = JsonValue::Array();
    // The end is tested before the first row is read, which covers an empty result. Append hands
    // back the element now inside the list and Preencher fills it there, before the next Append.
    for (; !consulta->GetEof(); consulta->Next())
        Preencher(lista.Append(JsonValue::Object()), campos, colunas);
    return lista;
}

} // namespace

// Builds the whole document in memory from three queries, header first, then items, then payments.
// The text is made only at the end, so an exception from any step leaves the caller with no
// partial JSON.
QString ExportarJsonNota(int notaId)
{
    JsonValue documento = JsonValue::Object();
    {
        // The inner block lets go of the header query before the detail queries are opened.
        const data::IConsultaPtr cabecalho = Abrir(kSqlCabecalho, QStringLiteral("id"), notaId);
        // Tested before any field is read, so an unknown id raises here instead of giving an
        // object full of zeros and blanks.
        if (cabecalho->IsEmpty())
            throw core::EOperacaoInvalida(
                core::Format(QStringLiteral("Documento não localizado: Nota Id: %d"), notaId));
        Preencher(documento, Campos(cabecalho, kCabecalho), kCabecalho);
    }
    // Set after the header columns so that the two arrays close the object. Neither "items" nor
    // "pgtos" is a key of kCabecalho, so no header value is overwritten; a new header column must
    // not take either name.
    documento.Set(QStringLiteral("items"), Lista(kSqlItens, notaId, kItens));
    documento.Set(QStringLiteral("pgtos"), Lista(kSqlPgtos, notaId, kPgtos));
    return documento.ToJson();
}

// Publishes the function itself as the service. It keeps no state between calls, since each export
// opens its own queries.
void RegistrarExportadorJsonNota()
{
    core::RegistrarServico(kExportadorJsonNota, TExportadorJsonNota(&ExportarJsonNota));
}

} // namespace nfe
