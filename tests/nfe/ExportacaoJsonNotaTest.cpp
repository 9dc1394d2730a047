// The receipt data JSON of a stored document: every key in its place and of its kind, Null
// columns as 0, "" or false, the looked-up names of lines and payments (also when the
// product, form or mechanic is gone), and the refusals that hand out nothing.
#include <gtest/gtest.h>

#include <QStringList>

#include "../records/RecordsFixture.h"
#include "core/JsonValue.h"
#include "nfe/ExportacaoJsonNota.h"
#include "nfe/ImpressaoNotas.h"
#include "nfe/Notas.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::JsonValue;
using testutil::S;

// Every key in its order with its kind: i integer, n number, d date (a number), t text,
// b boolean.
const char* const kCabecalho =
    "id:i sestacao:i tipo:t especie:t documento:t dvenda:d ntotal:n nvalordesc:n ntotdescit:n "
    "acodcliente:i acodfornecedor:i anomecliente:t acodvendedor:i acodusuario:i astatus:t "
    "nvalorcomissao:n can_cancel:b cfop:t dentsaid:d frete:t tipofatura:t aidf:t modelo:t serie:t "
    "sub_serie:t valor_frete:n outras_despesas:n valor_contabil:n icms_retido:n base_icms_normal:n "
    "vr_icms_normal:n base_isentas:n base_outras:n base_antecipado:n icms_antecipado:n base_calc_2:n "
    "base_calc_3:n vr_icms_2:n vr_icms_3:n vr_icms_subst:n base_icms_subst:n base_ipi:n valor_ipi:n "
    "vr_isentas_ipi:n vr_outras_ipi:n valor_seguro:n acodempresa:t is_venda:b transportador_id:i "
    "base_reducao:n base_iss:n vr_iss:n volumes:i volumes_esp:t npeso_bruto:n npeso_liq:n pedido_id:i "
    "tipo_nota_id:i setor_id:i limpresso:b acodcorretor:i nvrdescsuframa:n aendereco:t abairro:t "
    "acidade:t auf:t acep:t afone:t acgc:t acgf:t data_atual:d valor_agregado:n ano_venda:i mes_venda:i "
    "aobs_adicional:t numero_serie_ecf:t is_nf_servico:b nnumero:i chave_acesso:t nfe_xml:t "
    "datahora_canc:d num_protocolo_canc:t justificativa_canc:t num_recibo:t num_lote:i num_ecf:t "
    "cupom_id:i num_protocolo:t canc_xml:t aut_xml:t xml_aux:t ped_canc_xml:t chave_acesso_nferef:t "
    "guid:t npercicmsfrete:n cod_municipio:t tipopreconfentrada:b fin_nfe:t fin_cupom:t emitida:b "
    "ambiente:i nvalorcomissao_corretor:n vr_servicos:n aobservacao:t base_nao_trib_icms:n "
    "lromaneio_impresso:b cf_totalizado:b vr_base_pis:n vr_base_cofins:n vr_pis:n vr_cofins:n "
    "totalizado:b obs_fisco:t vr_tot_imp:n uf_embarque:t local_embarque:t ind_pres:t end_entrega_id:i "
    "vr_custo_adic:n vr_custo_adic_frete:n vr_ii:n vr_tot_imp_fed:n vr_tot_imp_est:n vr_tot_imp_mun:n "
    "destacar_trib_ibpt:b local_despacho:t ag_marc_preco:b vr_icms_uf_orig:n vr_icms_uf_dest:n vr_fcp:n "
    "perc_icms_orig:n perc_icms_dest:n perc_fcp:n num_nf_manual:t chave_acesso_canc:t numero_sessao:i "
    "placa:t uf_placa:t estagio_operacao_vda_cx:i vr_base_fcp:n vr_base_fcp_st:n vr_base_fcp_st_ret:n "
    "vr_fcp_st:n vr_fcp_st_ret:n vr_ipi_devolucao:n calcula_difal_retorno:b ind_final:b crt:t";
// Adjacent literals join into one text, so each piece but the last must end in a space, or two
// keys would fuse into one. A line's own id is not among these keys; it is identified by nota_id
// and item_id.
const char* const kItem =
    "nota_id:i item_id:i acodproduto:t areferencia:t acodbarras:t nqtde:n npreco:n npercdesc:n "
    "nvalordesc:n nsubtotal:n astatus:t npercicms:n nvaloricms:n npercipi:n nfator_red:n tributacao:t "
    "nvalorliquido:n acodempresa:t descr_servico:t nvr_comissao_vend:n nprecocompra:n nprecocusto:n "
    "qtde_dev:n nvaloripi:n cfop:t descr_cfop:t cst:t vr_base_icms:n vr_icms:n nperciss:n vr_frete:n "
    "npercfrete:n vr_seguro:n npercseguro:n vr_despesas:n npercdespesas:n vr_base_icms_st:n mva:n "
    "cst_ipi:t vr_base_ipi:n vr_ipi:n aunidade:t cst_pis:t cst_cofins:t nat_receita_pis:t "
    "nat_receita_cofins:t vr_base_outras_icms:n vr_base_isentas_icms:n vr_base_nao_trib_icms:n "
    "vr_base_pis:n vr_base_cofins:n vr_base_iss:n perc_pis:n perc_cofins:n vr_pis:n vr_cofins:n vr_liq:n "
    "acodproduto_anterior:t vr_frete_ct:n vr_tot_imp:n cod_ncm:t nunid_trans:n num_fci:t "
    "nvr_comissao_corr:n vr_icms_st_comp:n vr_iss:n cst_a_nf:t cst_b_nf:t nprecocontabil:n "
    "vr_custo_adic:n nperccustoadic:n vr_custo_adic_frete:n nperccustoadicfrete:n vr_base_ii:n "
    "vr_desp_adu:n vr_ii:n vr_iof:n vr_imp_fed:n vr_imp_est:n vr_imp_mun:n cod_anp:t uf_consumo:t lote:t "
    "data_fabricacao:d data_vencimento:d vr_rateio_desc:n num_ped_cpr:t num_it_ped_cpr:i vr_base_fcp:n "
    "vr_fcp:n perc_fcp:n vr_base_fcp_st:n vr_fcp_st:n perc_st:n perc_fcp_st_ret:n vr_base_fcp_st_ret:n "
    "vr_fcp_st_ret:n perc_fcp_st:n perc_icms_st:n desc_anp:t perc_base_red_efet:n vr_base_efet:n "
    "perc_icms_efet:n vr_icms_efet:n mecanico_id:i nome_mecanico:t vr_ipi_devolucao:n "
    "perc_ipi_devolucao:n vr_icms_substituto:n vr_base_icms_st_ret:n vr_icms_st_ret:n";
// A payment does carry its own id. Note that pgto_id and id_vinculacao_vfpe are integers here
// although the tests insert them as text, so the export has to convert them.
const char* const kPgto =
    "id:i nota_id:i pgto_id:i descricao:t valor:n nsu:t num_aut:t rede_adq:t nome_cartao:t "
    "id_vinculacao_vfpe:i pos_id:i qtd_parc:i num_aut_validador:t dono_cartao:t dig_ini_cartao:t "
    "data_expiracao:t dig_fin_cartao:t nsu_vfpe:t acodcfe:t acodnfce:t tipo_doc:t";

QStringList Esperadas(const char* lista)
{
    // Empty parts are skipped so that a doubled space in a list would not count as a key.
    return QString::fromLatin1(lista).split(u' ', Qt::SkipEmptyParts);
}

// The object's keys with the kinds of their values, as in the lists above ("?" for any other
// kind, a JSON null among them), and the values of those kinds that are not what a Null
// column gives.
QStringList Lidas(const JsonValue& objeto, QStringList* naoNulos = nullptr)
{
    QStringList chaves;
    // Members are read by index, in the order they have in the document, so comparing the
    // resulting list checks the order of the keys as well as their names.
    for (int i = 0; i < objeto.MemberCount(); ++i) {
        const JsonValue& v = objeto.MemberValue(i);
        const QString& nome = objeto.MemberName(i);
        QString tipo = QStringLiteral("?");
        // Starts true so that a kind outside the switch is not reported as a value. Such a member
        // shows up through its "?" in the list of keys instead.
        bool nulo = true;
        // Integer and Number are separate kinds, so a key that should be a whole number but is
        // written with a fraction part gives "n" where "i" is expected.
        switch (v.kind()) {
        case JsonValue::Kind::Integer:
            tipo = QStringLiteral("i");
            nulo = v.AsInteiro() == 0;
            break;
        case JsonValue::Kind::Number:
            tipo = QStringLiteral("n");
            nulo = v.AsNumero() == 0;
            break;
        case JsonValue::Kind::Text:
            tipo = QStringLiteral("t");
            nulo = v.AsTexto().isEmpty();
            break;
        case JsonValue::Kind::Boolean:
            tipo = QStringLiteral("b");
            nulo = !v.AsBooleano();
            break;
        default:
            break;
        }
        chaves << nome + u':' + tipo;
        // The entry pairs the name with its JSON text, for example id=1. Callers that care just
        // about the keys leave the pointer out.
        if (!nulo && naoNulos)
            *naoNulos << nome + u'=' + v.ToJson();
    }
    return chaves;
}

// A date key is a number.
QStringList ComoLidas(QStringList chaves)
{
    // The list is taken by value, so the caller's copy keeps its ":d". Each entry has one colon,
    // right before the kind, so dvenda:d becomes dvenda:n and no key name is touched.
    return chaves.replaceInStrings(QStringLiteral(":d"), QStringLiteral(":n"));
}

class ExportacaoJsonNotaTest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // Each test starts without a registered exporter and registers it when it goes through
        // TNotas. Several tests never do, so the removal here and in TearDown also has to work
        // when there is none.
        core::RemoverServico(nfe::kExportadorJsonNota);
    }

    void TearDown() override
    {
        // The service goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        core::RemoverServico(nfe::kExportadorJsonNota);
        RecordsFixture::TearDown();
    }

    // Calls the export function directly, without the registered service. Parsing the text lets a
    // test look at kinds and values, and not at formatting.
    static JsonValue Exportar(int notaId) { return JsonValue::Parse(nfe::ExportarJsonNota(notaId)); }

    // A document whose every column is Null, flags and stage included.
    void NotaNula(int id)
    {
        // A column left out of an insert takes its default, so the flags and the stage are named
        // with an explicit null. Leaving one out could put a default value where the tests expect
        // the result of a Null.
        ExecCommitted(QStringLiteral(
                          "insert into NOTAS (ID, CAN_CANCEL, EMITIDA, LIMPRESSO, LROMANEIO_IMPRESSO, TOTALIZADO, "
                          "IS_VENDA, IS_NF_SERVICO, TIPOPRECONFENTRADA, CALCULA_DIFAL_RETORNO, DESTACAR_TRIB_IBPT, "
                          "AG_MARC_PRECOS, ESTAGIO_OPERACAO_VDA_CX) values (%1, null, null, null, null, null, null, "
                          "null, null, null, null, null, null)")
                          .arg(id));
    }
};

PDV_DB_BACKENDS(ExportacaoJsonNotaTest);

// A document without lines or payments: the header keys alone, then two empty arrays.
TEST_P(ExportacaoJsonNotaTest, DocumentoSemLinhasNemPagamentos)
{
    NotaNula(7);
    const QString texto = nfe::ExportarJsonNota(7);
    // The raw text is checked because the written form matters: an integer key gives 0 while a
    // date or amount gives 0.0. The header must also open with the id.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("{\"id\":7,\"sestacao\":0,\"tipo\":\"\",\"especie\":\"\","
                                                 "\"documento\":\"\",\"dvenda\":0.0,")))
        << S(texto.left(120));
    EXPECT_TRUE(texto.endsWith(QStringLiteral("\"crt\":\"\",\"items\":[],\"pgtos\":[]}"))) << S(texto.right(120));
    const JsonValue doc = JsonValue::Parse(texto);
    // 150 members are 148 header keys followed by the two arrays, which therefore sit at indexes
    // 148 and 149.
    EXPECT_EQ(doc.MemberCount(), 150);
    EXPECT_EQ(doc.MemberName(148), "items");
    EXPECT_EQ(doc.MemberName(149), "pgtos");
}

// Every key in its order and of its kind, on a document, a line and a payment whose columns
// are all Null: each value is 0, "" or false, never a JSON null.
TEST_P(ExportacaoJsonNotaTest, ChavesNaOrdemComColunasNulas)
{
    NotaNula(1);
    // As in the header, the two columns named with null are given explicitly so that no default
    // can fill them. The remaining columns are simply left out.
    ExecCommittedAll({QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, QTDE_DEV, NUNID_TRANS) "
                                     "values (10, 1, null, null)"),
                      QStringLiteral("insert into NOTAS_PGTOS (ID, NOTA_ID) values (20, 1)")});
    const JsonValue doc = Exportar(1);

    QStringList naoNulos;
    QStringList cabecalho = Lidas(doc, &naoNulos);
    // Fatal, because the two removals below need a list that is not empty, and a wrong count would
    // make the long comparison hard to read.
    ASSERT_EQ(cabecalho.size(), 150);
    // Taken from the end, so pgtos comes off before items. Both are arrays and thus of kind "?",
    // and what remains is the list of header keys.
    EXPECT_EQ(cabecalho.takeLast(), "pgtos:?");
    EXPECT_EQ(cabecalho.takeLast(), "items:?");
    EXPECT_EQ(cabecalho, ComoLidas(Esperadas(kCabecalho)));
    // The id is the one value that was inserted. Any other entry would be a Null column exported
    // as something other than 0, empty text or false.
    EXPECT_EQ(naoNulos, QStringList({QStringLiteral("id=1")}));

    struct Caso
    {
        const char* lista;
        const char* chave;
        const char* naoNulos;
    };
    // The line was inserted with id 10 and the payment with id 20. The line's id is not exported,
    // so it shows nota_id alone, while the payment shows both.
    for (const Caso& c : {Caso{kItem, "items", "nota_id=1"}, Caso{kPgto, "pgtos", "id=20 nota_id=1"}}) {
        SCOPED_TRACE(c.chave);
        const JsonValue& lista = doc.Lista(QString::fromLatin1(c.chave));
        ASSERT_EQ(lista.Size(), 1);
        // Lidas appends to the list it is given, so what the header or the previous case left
        // there has to be cleared first.
        naoNulos.clear();
        EXPECT_EQ(Lidas(lista.At(0), &naoNulos), ComoLidas(Esperadas(c.lista)));
        EXPECT_EQ(naoNulos.join(u' '), c.naoNulos);
    }
}

// The values of a sale with its lines and payments, each of the kind its key has.
TEST_P(ExportacaoJsonNotaTest, ValoresDoDocumento)
{
    ExecCommittedAll({
        QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')"),
        QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, AREFERENCIA, ACODBARRAS) "
                       "values (1, 'P1', '01', 'ARROZ', 'REF-1', '7896000000019')"),
        QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, AREFERENCIA, ACODBARRAS) "
                       "values (2, 'P1', '02', 'ARROZ', 'REF-OUTRA', '7896000000026')"),
        QStringLiteral("insert into OPERACOES (ACODNATOPE, ADESCNATOPE) values ('5102', 'VENDA DE MERCADORIA')"),
        QStringLiteral("insert into MECANICOS (ACODMECANICO, ANOME, AAPELIDO, ACODEMPRESA) "
                       "values (4, 'JOAO MECANICO', 'JOAO', '01')"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, ACODCFE, ACODNFCE, TIPO_DOC) "
                       "values ('00', 'DINHEIRO', '01', '01', 'O')"),
        QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, ACODCFE, ACODNFCE, TIPO_DOC) "
                       "values ('03', 'CARTAO', '03', '03', 'T')"),
        QStringLiteral("insert into NOTAS (ID, SESTACAO, DOCUMENTO, DVENDA, ACODCLIENTE, ANOMECLIENTE, VALOR_CONTABIL, "
                       "CAN_CANCEL, EMITIDA, AG_MARC_PRECOS, IND_FINAL, CRT, COD_MUNICIPIO, NUM_ECF, MODELO, "
                       "ESTAGIO_OPERACAO_VDA_CX, AOBSERVACAO) values (5, 2, 'R00042', '2024-05-07 12:00', 42, "
                       "'MARIA JOSÉ', 12.5, 'T', 'F', 'T', 1, 3, 3550308, 7, '00', 9, 'OBS \"1\"')"),
        QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, NQTDE, NPRECO, "
                       "VR_LIQ, CFOP, MECANICO_ID, COD_NCM, DATA_FABRICACAO, NUM_IT_PED_CPR) values "
                       "(51, 5, 2, '01', 'P1', 1.5, 4, 6, '5102', 4, '1006301099', '2024-05-07', 3)"),
        QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, COD_NCM) values "
                       "(50, 5, 1, '01', 'P1', '10063010')"),
        QStringLiteral("insert into NOTAS_PGTOS (ID, NOTA_ID, PGTO_ID, VALOR, ID_VINCULACAO_VFPE) "
                       "values (60, 5, '03', 2.5, '123')"),
        QStringLiteral("insert into NOTAS_PGTOS (ID, NOTA_ID, PGTO_ID, VALOR) values (61, 5, '00', 10)"),
    });
    // TNotas::ExportarJson goes through the registered service, so the exporter must be in place
    // first. Its text must equal that of the direct call.
    nfe::RegistrarExportadorJsonNota();
    const QString texto = nfe::TNotas::ExportarJson(5);
    EXPECT_EQ(texto, nfe::ExportarJsonNota(5));
    const JsonValue doc = JsonValue::Parse(texto);

    struct Caso
    {
        const char* caminho; // "items.N.key" for the line of index N
        const char* json;
    };
    // Dates are days counted from 30 December 1899, with the time as a fraction: 7 May 2024 is
    // 45419, so noon on that day gives 45419.5 and the date alone 45419.0. Stored kinds change on
    // the way too: 'T' and 1 become true, the number 3 in CRT becomes "3", and the ten-digit NCM
    // 1006301099 is cut to its first eight digits.
    const Caso casos[] = {
        {"sestacao", "2"},
        {"documento", "\"R00042\""},
        {"dvenda", "45419.5"},
        {"acodcliente", "42"},
        {"anomecliente", "\"MARIA JOSÉ\""},
        {"aobservacao", "\"OBS \\\"1\\\"\""},
        {"valor_contabil", "12.5"},
        {"can_cancel", "true"},
        {"emitida", "false"},
        {"ag_marc_preco", "true"},
        {"ind_final", "true"},
        {"crt", "\"3\""},
        {"cod_municipio", "\"3550308\""},
        {"num_ecf", "\"7\""},
        {"estagio_operacao_vda_cx", "9"},
        // Lines in their order, with the product of the line's company.
        {"items.0.item_id", "1"},
        {"items.0.cod_ncm", "\"10063010\""},
        {"items.0.mecanico_id", "0"},
        {"items.0.nome_mecanico", "\"\""},
        {"items.0.descr_cfop", "\"\""},
        {"items.1.item_id", "2"},
        {"items.1.areferencia", "\"REF-1\""},
        {"items.1.acodbarras", "\"7896000000019\""},
        {"items.1.nqtde", "1.5"},
        {"items.1.vr_liq", "6.0"},
        {"items.1.descr_cfop", "\"VENDA DE MERCADORIA\""},
        {"items.1.nome_mecanico", "\"JOAO MECANICO\""},
        {"items.1.cod_ncm", "\"10063010\""},
        {"items.1.data_fabricacao", "45419.0"},
        {"items.1.num_it_ped_cpr", "3"},
        // Payments by form code: cash "00" is 0.
        {"pgtos.0.pgto_id", "0"},
        {"pgtos.0.descricao", "\"DINHEIRO\""},
        {"pgtos.0.valor", "10.0"},
        {"pgtos.1.pgto_id", "3"},
        {"pgtos.1.descricao", "\"CARTAO\""},
        {"pgtos.1.tipo_doc", "\"T\""},
        {"pgtos.1.id_vinculacao_vfpe", "123"},
    };
    // Both sizes are checked ahead of the table, whose paths index into these arrays. They also
    // show that no lookup doubled or dropped a row.
    EXPECT_EQ(doc.Lista(QStringLiteral("items")).Size(), 2);
    EXPECT_EQ(doc.Lista(QStringLiteral("pgtos")).Size(), 2);
    for (const Caso& c : casos) {
        // A path of one part names a header key. One of three parts, such as items.1.nqtde, gives
        // the array, the index and the key.
        const QStringList partes = QString::fromUtf8(c.caminho).split(u'.');
        const JsonValue* valor = partes.size() == 1
                                     ? doc.Member(partes[0])
                                     : doc.Lista(partes[0]).At(partes[1].toInt()).Member(partes[2]);
        // Member gives a null pointer for a key that is not there, so this has to be fatal before
        // the value is read.
        ASSERT_NE(valor, nullptr) << c.caminho;
        // Comparing JSON text checks the kind along with the value: 6.0 is a Number and would not
        // equal the integer 6.
        EXPECT_EQ(S(valor->ToJson()), c.json) << c.caminho;
    }
}

// Lines whose product or mechanic and payments whose form were deleted since are still listed,
// with the looked-up names empty.
TEST_P(ExportacaoJsonNotaTest, LinhasEPagamentosSemCadastroContinuamListados)
{
    NotaNula(3);
    // None of the codes APAGADO, 5999, 77 and 42 was inserted into its register. The rows must
    // still come out, so a missing match may empty the looked-up names but must not filter the row
    // away.
    ExecCommittedAll({
        QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, CFOP, MECANICO_ID, "
                       "VR_LIQ) values (30, 3, 1, '01', 'APAGADO', '5999', 77, 8.25)"),
        QStringLiteral("insert into NOTAS_PGTOS (ID, NOTA_ID, PGTO_ID, VALOR) values (31, 3, '42', 8.25)"),
    });
    const JsonValue doc = Exportar(3);
    // Fatal, since the first element of each array is read below.
    ASSERT_EQ(doc.Lista(QStringLiteral("items")).Size(), 1);
    ASSERT_EQ(doc.Lista(QStringLiteral("pgtos")).Size(), 1);
    const JsonValue& item = doc.Lista(QStringLiteral("items")).At(0);
    // The text is cut in front of nqtde, leaving the first five keys. This shows that the line
    // keeps its own product code while the two values looked up from the product are empty.
    EXPECT_EQ(S(item.ToJson().section(QStringLiteral(",\"nqtde\""), 0, 0)),
              "{\"nota_id\":3,\"item_id\":1,\"acodproduto\":\"APAGADO\",\"areferencia\":\"\",\"acodbarras\":\"\"");
    // 8.25 has an exact binary form, so a plain equality between doubles is sound here.
    EXPECT_EQ(item.Member(QStringLiteral("vr_liq"))->AsNumero(), 8.25);
    EXPECT_EQ(S(item.Member(QStringLiteral("descr_cfop"))->ToJson()), "\"\"");
    // The mechanic's code comes from the line itself and is kept even though no name can be found
    // for it.
    EXPECT_EQ(item.Member(QStringLiteral("mecanico_id"))->AsInteiro(), 77);
    EXPECT_EQ(S(item.Member(QStringLiteral("nome_mecanico"))->ToJson()), "\"\"");
    const JsonValue& pgto = doc.Lista(QStringLiteral("pgtos")).At(0);
    // The form code is stored as the text '42' and exported as an integer, which works without a
    // matching form.
    EXPECT_EQ(pgto.Member(QStringLiteral("pgto_id"))->AsInteiro(), 42);
    EXPECT_EQ(S(pgto.Member(QStringLiteral("descricao"))->ToJson()), "\"\"");
    EXPECT_EQ(S(pgto.Member(QStringLiteral("acodnfce"))->ToJson()), "\"\"");
    EXPECT_EQ(pgto.Member(QStringLiteral("valor"))->AsNumero(), 8.25);
}

// What cannot be exported raises a message for the operator and hands out no text, through
// the registered exporter as well; the cases run in order on one database.
TEST_P(ExportacaoJsonNotaTest, RecusasSemResultadoParcial)
{
    nfe::RegistrarExportadorJsonNota();
    // The document with id 1 serves the second case, which adds a payment to it. The first case
    // asks for id 99, which does not exist.
    NotaNula(1);
    struct Caso
    {
        const char* nome;
        QStringList preparo;
        int notaId;
        const char* mensagem;
    };
    // A form code has to be a whole number to fill pgto_id, so 'CC' refuses the entire document,
    // and the message names both the column and the value.
    const Caso casos[] = {
        {"documento inexistente", {}, 99, "Documento não localizado: Nota Id: 99"},
        {"código de forma que não é número",
         {QStringLiteral("insert into NOTAS_PGTOS (ID, NOTA_ID, PGTO_ID) values (1, 1, 'CC')")}, 1,
         "Os dados do documento não podem ser exportados: a coluna PGTO_ID traz \"CC\", que não é um número "
         "inteiro."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (!c.preparo.isEmpty())
            ExecCommittedAll(c.preparo);
        // The marker is overwritten just when the call returns, so finding it unchanged proves
        // that the exception came before any text was handed out.
        QString resultado = QStringLiteral("<nada>");
        const QString mensagem = MensagemDe<core::Exception>([&] { resultado = nfe::TNotas::ExportarJson(c.notaId); });
        EXPECT_EQ(S(mensagem), c.mensagem);
        EXPECT_EQ(S(resultado), "<nada>");
    }
    // The unknown document is an invalid operation, with no box shown.
    EXPECT_THROW(nfe::ExportarJsonNota(99), core::EOperacaoInvalida);
    // The refusals travel as exceptions alone. Whether to show them is left to the caller, so the
    // test's message recorder must be empty.
    EXPECT_TRUE(testutil::MensagensTeste().Textos().isEmpty());
}

// A column the database lacks spoils every document; dropped before any statement on the
// lines is prepared, which would keep it.
TEST_P(ExportacaoJsonNotaTest, ColunaQueOBancoNaoTem)
{
    // This document has no lines, so the refusal comes from the missing column itself and not from
    // reading a row.
    NotaNula(2);
    ExecCommitted(QStringLiteral("alter table NOTAS_ITEMS drop LOTE"));
    QString resultado = QStringLiteral("<nada>");
    // The message must name the missing column in the words meant for the operator, and the type
    // must be the invalid operation, not a raw database error.
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { resultado = nfe::ExportarJsonNota(2); })),
              "Os dados do documento não podem ser exportados: a coluna LOTE não existe no banco de dados.");
    EXPECT_EQ(S(resultado), "<nada>");
}

} // namespace
