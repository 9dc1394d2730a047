// Permissions, the permission catalogue, the granted list and the has-permission test.
#include <gtest/gtest.h>

#include <QSet>
#include <string>

#include "core/Exceptions.h"
#include "core/Permissoes.h"

using namespace core;

namespace {

// Runs f and reduces its outcome to one string, so a test can check the exception's type and its
// text with a single EXPECT_EQ. E is named by the caller and needs a message() whose result has
// toStdString(); F is deduced from the argument.
template <typename E, typename F>
std::string MessageOf(F&& f)
{
    try {
        // Any result of f is dropped; only whether it throws, and what, matters here.
        f();
    } catch (const E& e) {
        // This handler stands before the std::exception one because handlers are tried in order.
        // If E itself derives from std::exception, the general handler placed first would take it
        // and the plain message would be lost.
        return e.message().toStdString();
    } catch (const std::exception& e) {
        // A wrong exception type becomes a marked string instead of escaping, so the failed
        // comparison shows what was thrown. Something that is not a std::exception still passes
        // through to the test framework.
        return std::string("<other exception: ") + e.what() + ">";
    }
    // The angle brackets keep this apart from a real message, so a call that fails to throw cannot
    // match the expected text.
    return "<no exception>";
}

// The catalogue's codes in catalogue order; the database's TABPERM rows are keyed by them.
const char16_t* const kCodigos[] = {
    u"ABRIRCAIXA", u"ALT_AMB_NFE", u"ALT_AMB_MDFE", u"ALT_CLASSE_CLI", u"ALTERAR_CP",
    u"ALTERAR_CR", u"ALT_EST_INI_PRD", u"INI_EST_PRD_SET", u"ALTER_IDENT_PRD", u"ALT_IT_OS",
    u"ALT_NUM_NF1", u"ALT_NUM_NFE", u"ALT_NUM_ROM", u"PRC_PRA_MENOS", u"ALT_TP_PROD",
    u"ALT_VEND_PEDIDO", u"APLACRESUBTOTAL", u"APROVARCRED", u"ARQ_TRF_ALT_INC", u"ARQ_TRF_TODOS",
    u"AUT_DESC_EXTRA", u"ALT_CLI_PED_CSM", u"AUT_VD_CL_S_IRR", u"AUT_VD_PZ_MD_MX", u"AVISOPRECODESAT",
    u"BAIRROS", u"BAIXAPAGAMENTOS", u"BAIXARECEBIMENT", u"EXPORT_BALANCO", u"IMPORT_BALANCO",
    u"BANCOS", u"ADM_CARTOES", u"CAD_CLI_S_CNPJ", u"CAD_CLI_S_CPF", u"CLIENTES",
    u"CAD_FOR_S_CPF", u"CAD_GRUPOS_CLI", u"CAD_GRUPOS_USU", u"CAD_METAS_VENDA", u"CAD_METAS_CUSTO",
    u"CAD_METAS_CATEG", u"CAD_METAS_MECAN", u"CADPAGAMENTOS", u"CADRECEBIMENTOS", u"REGIOES",
    u"UNIDADES_MEDIDA", u"USUARIOS", u"CALC_PRECOS", u"CANCBALAN", u"CANCELARCUPOM",
    u"CANCELARITEM", u"CANC_NF", u"CANCELARPGTO", u"CANCELARVENDA", u"CARR_DAV_F_VAL",
    u"APRV_ORC_F_VAL", u"APRV_ORC_PR_DES", u"CARR_IT_ORC_DAV", u"CARR_IT_ORC_QC", u"CARTA_CORRECAO",
    u"CATEGORIAS", u"CEPS", u"CFOS", u"CONT_CONTABEIS", u"CIDADES",
    u"CLASSES", u"CNF_TODOS_CLI", u"CNF_TODOS_FORN", u"CNF_UM_CLIENTE", u"CNSRECEB",
    u"CON_CAD_CONTRIB", u"CON_CT", u"CON_NF_SERV_PRE", u"CON_NF_SERV_TOM", u"CON_NFE",
    u"CON_RESERV_PED", u"CON_STAT_NFE", u"CONCLIENTES", u"EXPCLIENTES", u"OPCOES",
    u"CONFORN", u"EXPFORN", u"CONNOTAS", u"EXPNOTAS", u"CONVOLVENDAMEC",
    u"CONVOLVENDAVEND", u"CONPAGAMENTOS", u"EXPPAGAMENTOS", u"CONPRODUTOS", u"EXPPRODUTOS",
    u"CONPRODUTOSBYSE", u"CONRECEBIMENTOS", u"EXPRECEBIMENTOS", u"CONREFERENCIA", u"CONREQUISICOES",
    u"CONTABILISTA", u"CONTAS", u"CONVENDEDORES", u"COPIA", u"CP_TODOS_FORN",
    u"CP_UM_CLIENTE", u"CR_TODOS_CLI", u"CR_UM_CLIENTE", u"CUPOM", u"CUPONS",
    u"CUPONSDESCONTO", u"DARDESCSUBTOTAL", u"DARDESCUNIT", u"DARDESCRECTIT", u"DEMONESTOQ",
    u"DEMONESTOQSAIDA", u"DESC_PADRAO", u"EMI_CUPOM_SAI", u"EMI_NF_DEV_ENT", u"EMI_NF_DEV_VEND",
    u"EMI_NF_ENT", u"EMI_NF_ENT_IMP", u"EMI_NF_ENTRGFUT", u"EMI_NF_LICIT", u"EMI_NF_OUTR_ENT",
    u"EMI_NF_OUTR_SAI", u"E_NF_OU_SAI_ESP", u"EMI_NF_SAI", u"EMI_NF_SAI_PED", u"EMI_NF_SMPL_EMI",
    u"EMI_NF_TRSF_ENT", u"EMI_NF_TRSF_SAI", u"EMI_NF_VENDA", u"EM_NF_VEN_S_PED", u"EMI_NF_VINC_CF",
    u"EMI_ROM_SAI", u"EMI_ROM_SAI_SRV", u"EMI_NF_REM_CONS", u"EMI_NF_ENTR_CLI", u"EMI_ROM_TRS_SAI",
    u"EMISSAOBLOQUETO", u"EMPRESAS", u"ENCERRARBAL", u"ENV_EMAIL_NFE", u"ESTACOES",
    u"ESTOQAGRUP", u"ESTOQUE", u"ESTORN_PGTO_PED", u"EXPORT_BALANCO", u"EXPORT_FORTES",
    u"EXP_INVENTARIO", u"EXPORT_MGV", u"EXP_TAB_SYSPDV", u"EXP_XML_NFE", u"FECHARCAIXA",
    u"FERIADOS", u"REL_LST_FERIADO", u"FINAL_REQUISI", u"FINANCEIRO", u"FLUXOCAIXA",
    u"FORNECEDORES", u"FZ_SANGRIA", u"FZ_SUPRIMENTO", u"FZ_ENT_OPERADOR", u"CON_CRD_CLI_CX",
    u"GER_INV_SINTEG", u"GER_SINTEGRA", u"GERARPGTOSFIXOS", u"GERARRECBFIXOS", u"GRAFICOS",
    u"GRAF_RECTA_DESP", u"GF_PONT_EQB_FIN", u"GRAF_ANUAL_VDA", u"IMPORT_BALANCO", u"IMP_DADOS",
    u"IMP_IBPTAX", u"IMP_INVENTARIO", u"INUTILIZAR_NFE", u"JANELAINICIAL", u"LANBALANCO",
    u"LAN_CONHE_TRANS", u"CON_ORD_PRO_AVA", u"CON_REQUIS_PROD", u"CON_NES_COMP_PR", u"CON_CUSTO_PROD",
    u"CON_CAPAC_PROD", u"CON_TEMPOS_PROD", u"CON_CONTAS_CTB", u"LAN_DESPESAS", u"LANFATURASPAGA",
    u"LAN_FATURASRECE", u"LAN_HIST_NOTA", u"LAN_HIST_PED", u"LAN_HIST_REQ", u"NOTASCOMPRA",
    u"LAN_NF_CONSUM", u"LAN_NF_DEV_VDA", u"LAN_NF_DEV_CPA", u"LAN_NF_OUTRAS", u"LAN_NF_SMPL_LAN",
    u"LAN_NFS_PREST", u"LAN_NFS_TOMADO", u"LAN_NF_TRANSF", u"LANPEDCOMPRA", u"LAN_RECEITAS",
    u"LANREQUISICAO", u"LAN_SOLIC_TROCA", u"LAN_TRANSF_FIN", u"LANREQ_QTDE_ATD", u"LEITURAX",
    u"MANCONTAS", u"MANINVENTARIOS", u"GERARSPEDSINTE", u"MAN_TAB_PRECOS", u"CAD_INSTR_COB",
    u"MAN_NCM", u"MARCAR_PRECO_NF", u"MENU_PRODUCAO", u"MOVESTOQUE", u"TRANSFESTOQUE",
    u"MOVPDVS", u"NF_SERVICOS", u"NFDEVCOMPRA", u"NFDEVVENDA", u"NFE_CON_STAT_WS",
    u"NFE_ENT_CONTING", u"NFE_SAI_CONTING", u"REL_TRO_EFE_PER", u"NOTASCOMPRA", u"LAN_RET_GAR_RMA",
    u"NOTASSAIDA", u"NRELCOMPRA", u"NRELSAIDA", u"OCORRENCIAS_BXR", u"OCORRENCIAS_LAN",
    u"OCORRENCIAS_LST", u"ONDEESTADIN", u"P_ABRIR_DAV", u"P_ABRIR_ORC", u"P_ABRIR_OS",
    u"P_ABRIR_PV", u"P_VISUAL_DAV", u"P_VISUAL_DAT", u"P_VISUAL_ORC", u"P_VISUAL_OS",
    u"P_VISUAL_PV", u"P_CANC_PEDI", u"P_CANC_IT_PEDI", u"P_CAN_IT_PED_SC", u"P_ESTO_PEDI",
    u"P_APROV_ORCA", u"P_COMI_P_CR", u"P_CONS_CLIE", u"P_CONS_PROD", u"P_ELIM_PEND",
    u"P_EMIS_NOTA", u"P_FAZER_DAV", u"P_FAZER_ORC", u"P_FAZER_OS", u"P_FAZER_PV",
    u"P_LAN_GARANTIA", u"P_PEDIDO_STATUS", u"REL_LUCRA_PED", u"REL_RES_PED_STA", u"REL_RES_PED_VEN",
    u"REL_RES_PED_CRT", u"REL_RES_P_CRT_A", u"P_REIM_NOTA", u"P_RESU_PED1", u"P_RESU_PED2",
    u"P_RESU_PED3", u"P_TROCAS", u"P_VARE_ATAC", u"P_VEND_SEMSALDO", u"P_VER_TODOS_F11",
    u"PAGAMENTOSFIXOS", u"PED_OUTROS_VEND", u"PERMISSOES", u"PESQ_PROD_REF", u"PRAZOS",
    u"PRC_PRA_MENOS", u"PRODUTOS", u"PROPR_CONTA_CLI", u"QUEMDEVENDO", u"QUEMESTACDIN",
    u"RAPAGAR", u"RARECEBER", u"RCODBAR", u"RCOMISVEN", u"RCOMISVENFP",
    u"RCRCONV", u"RCURVAABC", u"RCURVAABC_CLS", u"REAJUSTEPRECOS", u"RECBTOSFIXOS",
    u"RECEBIMENTOS", u"REDUCAOZ", u"REGIOES", u"REIMP_NF1", u"RAUDITORIA",
    u"AUDITORIA_MOVIM", u"RL_PRODUCAO_PRO", u"RL_ORD_PRODUCAO", u"HIST_ORD_PRODUC", u"PER_MAT_PR_PROD",
    u"AUXBALANCO", u"REL_CF_EMI_PERI", u"REL_CL_N_CP_NDI", u"REL_COMP_X_VEND", u"REL_CPR_FORN",
    u"REL_CTAS_SALDO", u"REL_DAV_EMIT", u"REL_DAV_FAT", u"REL_DEM_CST", u"REL_DEM_CST_EXP",
    u"REL_DEM_VDA", u"REL_DEM_VDA_SIM", u"REL_DEM_SET", u"REL_DF_CFOP", u"REL_DF_CFOP_UF",
    u"REL_DF_CST", u"REL_DF_EMI_PERI", u"REL_DF_UF", u"REL_DRE", u"REL_FAT_ANALITI",
    u"REL_HIST_PED", u"REL_HIST_REQ", u"REL_IMP_RECIBO", u"REL_INV_EST", u"REL_INV_QT_EST",
    u"REL_INADIMPLEC", u"REL_INADI_ANUAL", u"REL_LST_BANCOS", u"REL_LST_CATEG", u"REL_LST_CFOPS",
    u"REL_LST_CLASSE", u"REL_LST_ESTAC", u"REL_LST_IT_NFE", u"REL_LST_IT_NFS", u"REL_LST_PRD_TRB",
    u"REL_LST_SLC_TRC", u"REL_LST_SUBCLS", u"REL_LST_UFS", u"REL_LST_USUARIO", u"LIST_PERM_USUAR",
    u"REL_MOV_ECF", u"REL_NF_ENT_PER", u"REL_NF_SAI_PER", u"REL_PAG_ANALIT", u"REL_PAG_LAN_EFE",
    u"REL_PAG_POR_CAT", u"REL_PIS_COF_CST", u"REL_PIS_COF_NCM", u"REL_PIS_COFINS", u"REL_POS_ATU_EST",
    u"REL_PRO_SEM_SAI", u"REL_PROD_SEMEL", u"REL_QUEBRA_SEQ", u"REL_REC_ANA", u"REL_REC_LAN_EFE",
    u"REL_REC_POR_CAT", u"REL_REC_POR_VDR", u"REL_REC_COBRANC", u"REL_RES_CP", u"REL_RES_CR",
    u"REL_REC_LOCAL", u"REL_RESERV_PED", u"REL_SUGES_CPR", u"REL_VD_PER_EST", u"REL_VENDA_FORN",
    u"RELQUANTPROD", u"RELS_RESUMO_VEN", u"REL_RES_VEND_UF", u"RES_VEN_MOD_DOC", u"RES_VEN_FORPGTO",
    u"REL_AP_RES_VEND", u"RES_ANALI_VENDA", u"LIST_VENDA_CANC", u"REL_EVO_REC_LIQ", u"RINVENTARIOEST",
    u"RLISTPRE", u"RLUCRAT", u"RNOTASSAIDA", u"RPAGAS", u"RPRODPORCLASSE",
    u"RSUGCOMPRA", u"RTRANSESTOQ", u"RTROCAS", u"RVENDAS_CLI", u"RVENDASFF",
    u"RVENDFP", u"RVENDPC", u"RVENDPER", u"RVENDPP", u"RVENDPVEND",
    u"SETORES", u"SINC_PROD", u"STATUSCAIXA", u"STATUSPDVS", u"SUBCLASSES",
    u"TABELA_NCM", u"CLA_TRI_IBS_CBS", u"CST_IBS_CBS", u"TIPOS_NOTA", u"TROCAR_ITEM_NF",
    u"TROCARCAIXA", u"UNIFICAR_PED", u"USUARIO_REMOTO", u"VALIDA_AUTEN", u"VENDADIRETA",
    u"VENDAS", u"VENDASPCLASSE", u"VENDEDORES", u"VER_FONECEL_CLI", u"VER_HIST_CP_PRD",
    u"VER_HIST_VD_PRD", u"VER_HIST_PR_PRD", u"VER_CONSUMO_PRD", u"VER_CV_PRD", u"VERCUSTOPSQPROD",
    u"WEB_BAIX_ARQ", u"WEB_CON_EST_LOJ", u"WEB_ENVI_ARQ", u"WEB_PREP_ARQ", u"WEB_VIS_REL_REC",
    u"ZERARESTOQUE", u"REL_COMIS_VCG", u"CAD_AGENTES_COB", u"CAD_INSTR_COB", u"CON_CR_BAIXADOS",
    u"GRUPO_USUARIOS", u"CONCIL_BANCARIA", u"FORMAS_PGTO", u"REC_PRODUCAO", u"ENG_PROCESSOS",
    u"COMPOS_PRODUTOS", u"SIT_ORD_PRODUC", u"MAPA_PRODUCAO", u"DIAS_UTEIS", u"CTRL_LOT_SRL",
    u"ATEND_REQUIS_OP", u"LANC_OP", u"INICIAR_OP", u"PAUSAR_OP ", u"APONTAR_OP",
    u"FINALIZAR_OP", u"CANCELAR_OP", u"LANC_HIST_OP", u"RES_COMP_P_FORN", u"RES_COMP_P_CLAS",
    u"RES_COMP_P_SUBC", u"RES_COMP_P_UF", u"RES_COMP_P_REGI", u"RES_COMP_P_FABR", u"REL_LIS_CONS_ES",
    u"MOV_RECURSOS", u"CONFIG_CENT_RES", u"DEMO_FISC_ESTOQ", u"REL_APUR_IPI", u"REL_APUR_ICMS",
    u"CON_AVAN_CHEQUE", u"REL_VDA_PRD_CLI", u"POS", u"ANP", u"CADROTAS",
    u"REL_CNF_LNC_FIN", u"REL_DIARIO", u"REL_RES_FIN_DIA", u"REL_RAZAO", u"REL_LIVRO_CAIXA",
    u"REL_RES_DESPESA", u"REL_RES_RECEITA", u"REL_BALANCETE", u"REL_PLANO_CONTA", u"REL_CONSC_BANCA",
    u"REL_FLUXO_CAIXA", u"SOLICIT_COMPRAS", u"CON_SOLIC_COMP", u"COTACAO", u"LAN_FINANCEIROS",
    u"CON_LAN_FINAN", u"EXC_LAN_FINAN", u"S_ORCAMENTO", u"S_ORDEM_SERV", u"S_LAN_INCID",
    u"S_APROV_ORCA", u"S_CONCLUIR_OS", u"S_RESU_OS_CLI", u"S_RESU_OS_VEND", u"S_OS_ITEM",
    u"S_INCID_PADRAO", u"S_SERVICO_EXEC", u"S_COMIS_TECNI", u"S_TAB_PRECOS", u"S_CAD_CLIENTE",
    u"S_CAD_MECANI", u"S_CAD_TIPO_VEIC", u"S_CANC_OS", u"S_ESTO_OS", u"S_CONFIG_IMPRES",
    u"S_CAD_SITUACAO", u"S_CAD_VEICULO", u"S_COMISSAO_OS", u"S_CHECK_LIST", u"S_SERV_EXEC_2",
    u"S_CON_VEICULO", u"S_CON_PRODUTOS", u"S_CON_CLIENTE", u"S_GARANTIA", u"S_RESUMO_DIARIO",
    u"S_SERV_EXEC_FP", u"S_ABRIR_OS", u"S_ABRIR_ORCA", u"S_SERV_EXEC_SMP", u"PERM_OS_SEM_ODO",
    u"NRELPEDCOMPRA", u"S_PESQ_NOME_CLI", u"S_PESQ_DATA", u"S_PESQ_STATUS", u"S_PESQ_DESC_VEI",
    u"S_PESQ_CHAS_VEI", u"S_PESQ_MOD_VEI", u"S_PESQ_TIPO_VEI", u"S_PESQ_SITU_OS", u"S_EXCLUIR_IT_OS",
    u"MDFE", u"VEICULO_PROP", u"VEICULOS", u"CONDUTOR_VEIC", u"ENVIAR_MDFE",
    u"INC_CONDUT_MDFE", u"ENCERRAR_MDFE", u"CANCELAR_MDFE", u"ALT_NUM_MDFE", u"ADM_CARTOES",
    u"ABA_FINAC_STCLI", u"ABA_CP_FP_STCLI", u"EMI_NF1S_S_PED", u"ALT_NUM_NFCE", u"ALT_NUM_LOTE",
    u"EMI_NF1S_S_ESP", u"REL_VENDIDO_DIA", u"REL_HT_RQ_PROD", u"SEGURADORA", u"NRELPEDCOMPRA",
    u"P_COMSERVPRDSEP", u"S_COMSERVPRDSEP", u"MOTORISTAS", u"VEIC_TIPOS", u"LAN_ORD_ENT_ROT",
    u"LAN_ORD_ENT", u"CON_ORD_ENT", u"LEITURA_ARQ_RET", u"REL_FAT_COMISS", u"FECH_FAT_COMISS",
    u"ENTREGADORES", u"REL_ENTREGAS", u"REL_FECHA_CX", u"FIN_ENTREGAS", u"PAG_CONTAS_CX",
    u"REC_CONTAS_CX", u"CONFIG_CAIXA", u"REIMP_CUPOM_CX", u"LAN_ADIANT_CX", u"LAN_RESSAR_CX",
    u"CAD_MOTIVO_DEV", u"LAN_DEV_VENDA", u"CENTRO_CUSTOS", u"DASHBOARD_FINC", u"REL_DSP_RES_CC",
    u"REL_DSP_RES_CAT", u"REL_DSP_CC", u"REL_DSP_CAT", u"REL_DSP_FORN", u"REL_DSP_MT_CC",
    u"REL_DSP_MT_CAT", u"REL_DSP_DEM_CC", u"RMA", u"RMA_MOTIVOS", u"REL_CREDITOS",
    u"REL_DEV_PERIODO", u"REL_DEV_PER_PRD", u"REL_DEV_MOT", u"VER_PRC_AB_PSQ", u"VER_PRC_ATC_PSQ",
    u"MARCAS", u"REL_MOV_CX_PDVS", u"CMP_CRD_CFG_IMP", u"REIMP_COMP_CRED", u"REL_LIST_RESSAR",
    u"MAN_CREDITOS", u"REL_RISCO_CRED", u"REL_LST_DEVEDRS", u"REL_LST_CREDITO", u"MAN_ITENS_INV",
    u"REL_DEVOL_VEND", u"REL_GIRO_COBERT", u"REL_DIF_ESTOQUE", u"REL_EST_PAR_RES", u"REL_AJS_ESTOQUE",
    u"EXCL_ITEM_PED", u"MFE", u"LAN_CFE", u"REL_ACMP_PD_RMA", u"TAB_PRECO",
    u"CAD_REPL_FILIAL", u"ALIQ_ICMS", u"MAN_PRODUTOS", u"MOVPDVSPERIO", u"REL_COMIS_PED_A",
    u"REL_ENTREG_PED", u"SOLIC_CPR_APROV", u"SOLIC_CPR_RECUS", u"SOLIC_CPR_CANCE", u"SOLIC_CPR_FINAL",
    u"SOLIC_CPR_ESTOR", u"CARTOES_BAND", u"CARTOES_ANTECIP", u"CARTOES_PARC", u"CON_RECBT_ELETR",
    u"CON_FICHA_KARDX", u"VER_VR_LST_OS", u"VER_VEND_LST_OS", u"CON_NOTAS_ITEMS", u"ATLZ_TABELA_NCM",
    u"PROD_IMG_EDIT", u"CON_PEDIDOS_CPR", u"CON_PEDIDOS_VDA", u"CON_SERVICOS", u"APROV_PED_COMP",
    u"RECUS_PED_COMP", u"ESTORN_PED_COMP", u"SUGEST_COMPRA", u"BX_PED_COMP_INC", u"ATLZ_CUSTO_MED",
    u"CALC_PRECO_PROD", u"CON_DOC_SAI_PRD", u"CON_DOC_ENT_PRD", u"CON_PROD_S_SAID", u"CON_VDAS_P_HORA",
    u"CANC_SC_PED_CPA", u"DESV_SC_PED_CPA", u"CON_AVAN_VENDAS", u"CALC_ESTOQ_MIN", u"BX_CFE_SEM_CONF",
};

// Ties a catalogue position to the description expected there. The code is repeated beside the
// index as a cross-check: if an entry is inserted or moved in the catalogue, the code comparison
// fails and points at the shifted row.
struct DescricaoRow
{
    // Zero-based position in kCodigos and in the catalogue. The fallback description counts from
    // one instead, so the two differ by one.
    int index;
    // Must equal kCodigos[index]; for a code that occurs twice, the index is that of its first
    // occurrence.
    const char16_t* codigo;
    // Kept as UTF-16 because the texts contain accented letters; Q() turns it into a QString for
    // comparison.
    const char16_t* descricao;
};

// Rows whose description the catalogue carries (first occurrence of each code).
const DescricaoRow kDescricoes[] = {
    {0, u"ABRIRCAIXA", u"Abrir Caixa"},
    {8, u"ALTER_IDENT_PRD", u"Alterar a identidade do produto"},
    {14, u"ALT_TP_PROD", u"Alterar Tipo de Produto"},
    {30, u"BANCOS", u"Tabela de Bancos"},
    {44, u"REGIOES", u"Cadastro de UFs"},
    {49, u"CANCELARCUPOM", u"Cancelar Cupom"},
    {50, u"CANCELARITEM", u"Cancelar Item"},
    {52, u"CANCELARPGTO", u"Cancelar Pagamento"},
    {53, u"CANCELARVENDA", u"Cancelar Venda"},
    {61, u"CEPS", u"Cadastro de CEPs"},
    {106, u"DARDESCSUBTOTAL", u"Dar desconto no subtotal"},
    {107, u"DARDESCUNIT", u"Dar desconto unitário"},
    {108, u"DARDESCRECTIT", u"Dar desconto no recebimento de títulos"},
    {149, u"FECHARCAIXA", u"Fechar Caixa"},
    {156, u"FZ_SANGRIA", u"Fazer Sangria"},
    {157, u"FZ_SUPRIMENTO", u"Fazer Suprimento"},
    {158, u"FZ_ENT_OPERADOR", u"Entrada de Operador"},
    {159, u"CON_CRD_CLI_CX", u"Consultar crédito disponível do cliente no caixa"},
    {183, u"LAN_DESPESAS", u"Lançamento de Despesas"},
    {276, u"PRODUTOS", u"Cadastro de Produtos & Serviços"},
    {392, u"STATUSCAIXA", u"Status do Caixa"},
    {408, u"VER_FONECEL_CLI", u"Permitir visualizar telefone e celular na pesquisa do cliente"},
    {409, u"VER_HIST_CP_PRD", u"Estatísticas: Ver Histórico de Compras do Produto"},
    {410, u"VER_HIST_VD_PRD", u"Estatísticas: Ver Histórico de Vendas do Produto"},
    {411, u"VER_HIST_PR_PRD", u"Estatísticas: Ver Histórico de Preços do Produto"},
    {412, u"VER_CONSUMO_PRD", u"Estatísticas: Ver Compras X Vendas do Produto"},
    {413, u"VER_CV_PRD", u"Estatísticas: Ver Compras/Vendas do Produto"},
    {530, u"ABA_FINAC_STCLI", u"Permite exibir ABA financeiro na tela de situação do cliente"},
    {531, u"ABA_CP_FP_STCLI", u"Permite exibir ABA compras por formas de pgto na tela de situação do cliente"},
    {552, u"REL_FECHA_CX", u"Relatório de fechamento de caixa"},
    {553, u"FIN_ENTREGAS", u"Finalizar Entregas"},
    {554, u"PAG_CONTAS_CX", u"Realizar o pagamento de contas no caixa"},
    {555, u"REC_CONTAS_CX", u"Realizar o recebimento de contas no caixa"},
    {556, u"CONFIG_CAIXA", u"Alterar configurações do caixa"},
    {558, u"LAN_ADIANT_CX", u"Lançar adiantamento de clientes no caixa"},
    {559, u"LAN_RESSAR_CX", u"Lançar ressarimento a clientes no caixa"},
    {578, u"VER_PRC_AB_PSQ", u"Visualizar os preços A e B na pesquisa de produtos"},
    {579, u"VER_PRC_ATC_PSQ", u"Visualizar os preço de atacado na pesquisa de produtos"},
    {639, u"BX_CFE_SEM_CONF", u"Permite baixar cupom sem conferência de entrada"},
};

// No length is passed, so fromUtf16 reads up to the terminating zero. The argument must therefore
// be a zero-terminated string, as the u"" literals in the tables are.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// Builds the catalogue once per test suite and shares it among the tests through a static pointer.
// Since the tests see the same objects, a test must not change a catalogue item: a SetFlags on one
// would leak into later tests, several of which expect flags 0.
class PermissoesCatalogo : public ::testing::Test
{
protected:
    // GoogleTest calls this before the first test of the suite, so the test bodies can dereference
    // s_catalogo without checking it.
    static void SetUpTestSuite() { s_catalogo = CriarCatalogoPermissoes(); }
    // Drops the fixture's reference after the last test of the suite. A derived fixture's suite
    // builds a new catalogue through the inherited SetUpTestSuite.
    static void TearDownTestSuite() { s_catalogo.reset(); }
    static std::shared_ptr<TPermissoes> s_catalogo;
};
// The out-of-class definition that the static member needs. It starts out null and holds a
// catalogue only between SetUpTestSuite and TearDownTestSuite.
std::shared_ptr<TPermissoes> PermissoesCatalogo::s_catalogo;

// Pins the catalogue to the table position by position, so an insertion, removal or swap shows up
// at the first index that moved. When a permission is added, the table, the number 640 and the
// loops that use it have to change together.
TEST_F(PermissoesCatalogo, EveryCodeInOrderWithFlagsZero)
{
    // Both sizes are asserted, not just expected, because the loop below indexes the table and the
    // catalogue up to 639. With a shorter table it would read past the end of the array.
    ASSERT_EQ(std::size(kCodigos), 640u);
    ASSERT_EQ(s_catalogo->Count(), 640);
    for (int i = 0; i < 640; ++i) {
        const IPermissaoPtr item = s_catalogo->GetItem(i);
        // Stops the test on a null item before the next lines dereference it.
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->GetCodigo(), Q(kCodigos[i])) << i;
        // A catalogue entry describes a right but grants none. Rights appear only on the copies
        // placed in a user's granted list.
        EXPECT_EQ(item->GetFlags(), 0) << i;
    }
}

// Checks the description of each of the 640 positions against one of two sources: the text in
// kDescricoes, or a generated text that holds the one-based position. Position 0 gives "Abrir
// Caixa", while position 1 has no row and must give "Permissão 2".
TEST_F(PermissoesCatalogo, DescriptionsOrThePositionFallback)
{
    // Keyed by position and not by code, because the second occurrence of a duplicated code has a
    // description of its own.
    QHash<int, QString> described;
    for (const DescricaoRow& row : kDescricoes) {
        described.insert(row.index, Q(row.descricao));
        EXPECT_EQ(s_catalogo->GetItem(row.index)->GetCodigo(), Q(row.codigo)) << row.index;
    }
    // insert replaces the value of an existing key, so a position listed twice in kDescricoes
    // would leave fewer than 39 entries and be caught here.
    ASSERT_EQ(described.size(), 39);
    for (int i = 0; i < 640; ++i) {
        // The second argument of value() is returned when the position has no row. The i + 1 makes
        // the fallback count from one.
        const QString expected = described.value(i, QStringLiteral("Permissão %1").arg(i + 1));
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(s_catalogo->GetItem(i)->GetDescricao().toStdString(), expected.toStdString()) << i;
    }
}

// Eight codes occur twice in the catalogue, so its 640 rows hold 640 - 8 = 632 distinct codes. The
// test fixes which of the two rows a lookup by code returns, and that the second row still exists
// as an entry of its own.
TEST_F(PermissoesCatalogo, DuplicatedCodesResolveToTheirFirstRow)
{
    // A set keeps one copy of each code, so its size is the number of distinct codes.
    QSet<QString> distintos;
    for (const char16_t* c : kCodigos)
        distintos.insert(Q(c));
    EXPECT_EQ(distintos.size(), 632);

    for (const char16_t* c : {u"ADM_CARTOES", u"CAD_INSTR_COB", u"EXPORT_BALANCO", u"IMPORT_BALANCO",
                              u"NOTASCOMPRA", u"NRELPEDCOMPRA", u"PRC_PRA_MENOS", u"REGIOES"}) {
        const QString codigo = Q(c);
        // Filled by an ascending scan, so posicoes[0] is the first occurrence and posicoes[1] the
        // later one.
        QList<int> posicoes;
        for (int i = 0; i < 640; ++i)
            if (Q(kCodigos[i]) == codigo)
                posicoes.append(i);
        // Asserted because the following lines read elements 0 and 1 of the list.
        ASSERT_EQ(posicoes.size(), 2) << codigo.toStdString();
        // Compares the pointers, not the contents: the lookup has to hand back the very object
        // stored at the first position.
        EXPECT_EQ(s_catalogo->Localizar(codigo), s_catalogo->GetItem(posicoes[0]));
        // Shows that the two rows are not the same entry repeated. REGIOES stands at positions 44
        // and 292, where the descriptions are "Cadastro de UFs" and the fallback "Permissão 293".
        EXPECT_NE(s_catalogo->GetItem(posicoes[0])->GetDescricao(), s_catalogo->GetItem(posicoes[1])->GetDescricao());
    }
    EXPECT_EQ(s_catalogo->Localizar(QStringLiteral("REGIOES"))->GetDescricao().toStdString(), "Cadastro de UFs");
}

// A lookup must match the whole code, with no trimming, case folding or prefix search. An unknown
// code gives a null result and no exception, so callers have to test the pointer before using it.
TEST_F(PermissoesCatalogo, LocalizarIsExactAndCaseSensitive)
{
    EXPECT_TRUE(s_catalogo->Localizar(QStringLiteral("ABRIRCAIXA")));
    // The trailing space belongs to this code in the catalogue. Trimming it in the table or in the
    // lookup would break the match with the stored key.
    EXPECT_TRUE(s_catalogo->Localizar(QStringLiteral("PAUSAR_OP ")));
    // The near misses cover another letter case, an added trailing space, the code above without
    // its space, a mere prefix, and a description used in place of a code.
    for (const char* codigo : {"abrircaixa", "ABRIRCAIXA ", "PAUSAR_OP", "ABRIR", "", "Permissão 2"})
        EXPECT_FALSE(s_catalogo->Localizar(QString::fromUtf8(codigo))) << codigo;
}

// Access by position is strict where lookup by code is lenient: a bad index throws EListError and
// its message names the index. Valid positions run from 0 to 639.
TEST_F(PermissoesCatalogo, GetItemOutsideTheListIsAListError)
{
    // 640 equals Count(), the first position past the end, so this catches a bounds check that is
    // off by one. The lambda needs no capture because s_catalogo is static.
    EXPECT_EQ(MessageOf<EListError>([] { s_catalogo->GetItem(640); }), "List index out of bounds (640)");
    // A negative index must be refused as well and be reported with its sign.
    EXPECT_EQ(MessageOf<EListError>([] { s_catalogo->GetItem(-1); }), "List index out of bounds (-1)");
}

// ---- TPermissao ----

TEST(PermissoesPermissao, EachFlagGrantsItsOwnRightOnly)
{
    using Pred = bool (IPermissao::*)() const;
    // Each row joins a flag, its expected number and the predicate that must answer to it. The
    // numbers are written out as powers of two, so a renumbered flag fails here even if flags and
    // predicates still agree with each other.
    const std::tuple<int, int, Pred> rows[] = {
        {TPermissao::FlagIncluir(), 1, &IPermissao::PodeIncluir},
        {TPermissao::FlagGravar(), 2, &IPermissao::PodeGravar},
        {TPermissao::FlagExcluir(), 4, &IPermissao::PodeExcluir},
        {TPermissao::FlagConsultar(), 8, &IPermissao::PodeConsultar},
        {TPermissao::FlagImprimir(), 16, &IPermissao::PodeImprimir},
        {TPermissao::FlagAcessar(), 32, &IPermissao::PodeAcessar},
    };
    for (const auto& [flag, value, own] : rows) {
        SCOPED_TRACE(value);
        EXPECT_EQ(flag, value);
        // The permission carries just this one flag; the code and description are fillers that
        // play no part in the check.
        const IPermissaoPtr p = TPermissao::Create(QStringLiteral("X"), QStringLiteral("Y"), flag);
        // Asks all six predicates about the single flag, 36 checks over both loops. The expected
        // answer is true only where the predicate is the row's own: a permission with flag 8 can
        // consult, but cannot include, save, delete, print or access.
        for (const auto& [otherFlag, otherValue, pred] : rows)
            EXPECT_EQ(((*p).*pred)(), pred == own) << "right " << otherValue;
    }

    // 2147483647 has the lower 31 bits set, so it contains all six flags. It is also the value
    // that the administrator's entries carry.
    const IPermissaoPtr todos = TPermissao::Create(QStringLiteral("X"), QStringLiteral("Y"), 2147483647);
    // 64 is the first bit above the six rights. The predicates must test their own bit and not
    // merely whether the flags are nonzero.
    const IPermissaoPtr nenhum = TPermissao::Create(QStringLiteral("X"), QStringLiteral("Y"), 64);
    for (const auto& [flag, value, pred] : rows) {
        EXPECT_TRUE(((*todos).*pred)()) << value;
        EXPECT_FALSE(((*nenhum).*pred)()) << value;
    }
}

// A clone carries the same code, description and flags but is a separate object. This is what
// allows a granted list to hold entries with rights while the catalogue entries they come from
// stay at 0.
TEST(PermissoesPermissao, CloneIsIndependent)
{
    const IPermissaoPtr original = TPermissao::Create(QStringLiteral("ABRIRCAIXA"), QStringLiteral("Abrir Caixa"), 8);
    const IPermissaoPtr copia = original->Clone();
    // Compares the pointers; returning the original itself would pass the content checks below.
    EXPECT_NE(copia, original);
    EXPECT_EQ(copia->GetCodigo(), original->GetCodigo());
    EXPECT_EQ(copia->GetDescricao(), original->GetDescricao());
    EXPECT_EQ(copia->GetFlags(), 8);
    // Changes the copy from 8 to 32 and then reads the original, which must still hold 8. Shared
    // state between the two would show up here.
    copia->SetFlags(32);
    EXPECT_EQ(original->GetFlags(), 8);
}

// ---- Has-permission test ----

TEST(PermissoesTeste, RefusesWhatTheListDoesNotGrant)
{
    // With no entries at all the answer is a plain refusal, not an exception or a null
    // dereference.
    TPermissoes vazia;
    EXPECT_FALSE(vazia.PodeAcessar(QStringLiteral("ABRIRCAIXA")));
    EXPECT_FALSE(vazia.PodeConsultar(QStringLiteral("ABRIRCAIXA")));

    TPermissoes lista;
    // Present in the list but with no rights: being listed is not enough to be granted anything.
    lista.Adicionar(TPermissao::Create(QStringLiteral("ABRIRCAIXA"), QStringLiteral("Abrir Caixa"), 0));
    lista.Adicionar(TPermissao::Create(QStringLiteral("BANCOS"), QStringLiteral("Tabela de Bancos"),
                                       TPermissao::FlagConsultar()));
    lista.Adicionar(TPermissao::Create(QStringLiteral("CANCELARITEM"), QStringLiteral("Cancelar Item"),
                                       TPermissao::FlagAcessar()));
    // A later duplicate does not override the first entry.
    lista.Adicionar(TPermissao::Create(QStringLiteral("ABRIRCAIXA"), QStringLiteral("Abrir Caixa"), 2147483647));

    // The first ABRIRCAIXA entry has flags 0 and decides. Had the rights of both entries been
    // joined, or the last one used, this would be true.
    EXPECT_FALSE(lista.PodeAcessar(QStringLiteral("ABRIRCAIXA")));
    // The rights do not imply each other: BANCOS may be consulted but not accessed, and
    // CANCELARITEM below is the reverse case.
    EXPECT_FALSE(lista.PodeAcessar(QStringLiteral("BANCOS")));
    EXPECT_TRUE(lista.PodeConsultar(QStringLiteral("BANCOS")));
    EXPECT_TRUE(lista.PodeAcessar(QStringLiteral("CANCELARITEM")));
    EXPECT_FALSE(lista.PodeConsultar(QStringLiteral("CANCELARITEM")));
    // The has-permission test follows the same case-sensitive matching as Localizar.
    EXPECT_FALSE(lista.PodeAcessar(QStringLiteral("cancelaritem")));
    EXPECT_FALSE(lista.PodeAcessar(QStringLiteral("FECHARCAIXA")));
}

// ---- Granted list ----

TLinhaPermissao Linha(const char* tipo, const char* codigo, int ace, int inc, int alt, int exc, int con, int imp)
{
    // The six numbers follow the order access, include, alter, delete, consult, print. This is not
    // the order of the flag bits: the first one gives 32 and the second gives 1, so take care when
    // writing new rows.
    return TLinhaPermissao{QString::fromUtf8(tipo), QString::fromUtf8(codigo), ace, inc, alt, exc, con, imp};
}

// Adds nothing to the base fixture but gives the granted-list tests a suite of their own.
// GoogleTest runs the inherited suite set-up and tear-down for it, so it works on a freshly built
// catalogue.
class PermissoesConcedidas : public PermissoesCatalogo
{
};

// Checks the translation of one database row into a flag value, with each column set alone and
// then in combination. The code "X" need not exist in the catalogue, since Flags() is asked of the
// row itself.
TEST_F(PermissoesConcedidas, RowRightsMapToFlags)
{
    struct Caso
    {
        TLinhaPermissao linha;
        int flags;
    };
    // The two "G" rows show that a column counts as granted when it is nonzero and that its size
    // does not matter: access 3 and alter 2 give 32 + 2 = 34. With all columns zero the result is
    // 0.
    const Caso casos[] = {
        {Linha("U", "X", 1, 0, 0, 0, 0, 0), 32},
        {Linha("U", "X", 0, 1, 0, 0, 0, 0), 1},
        {Linha("U", "X", 0, 0, 1, 0, 0, 0), 2},
        {Linha("U", "X", 0, 0, 0, 1, 0, 0), 4},
        {Linha("U", "X", 0, 0, 0, 0, 1, 0), 8},
        {Linha("U", "X", 0, 0, 0, 0, 0, 1), 16},
        {Linha("G", "X", 3, 0, 2, 0, 0, 0), 34},
        {Linha("G", "X", 0, 0, 0, 0, 0, 0), 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.linha.Flags(), c.flags);
}

// Rows for the same code are joined bit by bit. ABRIRCAIXA has consult in the user's row (8) and
// access in the group's row (32), which together make 40, so both rights hold. Rows whose code the
// catalogue lacks are dropped, whatever rights they carry.
TEST_F(PermissoesConcedidas, UserRightsAreTheUnionOfOwnAndGroupRows)
{
    TPermissoes concedidas;
    // Rows as the query returns them: "U" first, then "G", each ordered by code.
    PreencherPermissoesConcedidas(concedidas, *s_catalogo, 7,
                                  {
                                      Linha("U", "ABRIRCAIXA", 0, 0, 0, 0, 1, 0),
                                      Linha("U", "NAO_EXISTE", 1, 1, 1, 1, 1, 1),
                                      Linha("G", "ABRIRCAIXA", 2, 0, 0, 0, 0, 0),
                                      Linha("G", "BANCOS", 1, 0, 0, 0, 0, 0),
                                      Linha("G", "CANCELARITEM", 0, 0, 0, 0, 0, 0),
                                      Linha("G", "GRUPO_SO", 1, 0, 0, 0, 1, 0),
                                  });

    // The three entries are ABRIRCAIXA, BANCOS and CANCELARITEM. The two ABRIRCAIXA rows share one
    // entry, and CANCELARITEM keeps its entry although its row grants nothing.
    EXPECT_EQ(concedidas.Count(), 3);
    EXPECT_TRUE(concedidas.PodeAcessar(QStringLiteral("ABRIRCAIXA")));
    EXPECT_TRUE(concedidas.PodeConsultar(QStringLiteral("ABRIRCAIXA")));
    // The rows carry no description, so this text can only come from the catalogue entry.
    EXPECT_EQ(concedidas.Localizar(QStringLiteral("ABRIRCAIXA"))->GetDescricao().toStdString(), "Abrir Caixa");
    EXPECT_TRUE(concedidas.PodeAcessar(QStringLiteral("BANCOS")));
    EXPECT_FALSE(concedidas.PodeConsultar(QStringLiteral("BANCOS")));
    EXPECT_FALSE(concedidas.PodeAcessar(QStringLiteral("CANCELARITEM")));
    // This row had all six rights set, yet the code is not in the catalogue and so nothing is
    // granted. GRUPO_SO repeats the check for a group row.
    EXPECT_FALSE(concedidas.PodeAcessar(QStringLiteral("NAO_EXISTE")));
    EXPECT_FALSE(concedidas.PodeAcessar(QStringLiteral("GRUPO_SO")));
    EXPECT_FALSE(concedidas.PodeAcessar(QStringLiteral("abrircaixa")));

    // Copies: the catalogue keeps flags 0.
    EXPECT_EQ(s_catalogo->Localizar(QStringLiteral("ABRIRCAIXA"))->GetFlags(), 0);
    // Writing the joined rights into the catalogue's own items would give them to the next user
    // whose list is built from the same catalogue.
    EXPECT_EQ(s_catalogo->Localizar(QStringLiteral("BANCOS"))->GetFlags(), 0);
}

// Fills the same list object twice, for users 7 and 8. The second call must discard the first
// user's entries, or rights would carry over when a list is reused for another user.
TEST_F(PermissoesConcedidas, RebuildingClearsTheEarlierList)
{
    TPermissoes concedidas;
    PreencherPermissoesConcedidas(concedidas, *s_catalogo, 7, {Linha("U", "ABRIRCAIXA", 1, 0, 0, 0, 0, 0)});
    // Asserted first, so that the refusal after the second call proves a removal and not a right
    // that was never there.
    ASSERT_TRUE(concedidas.PodeAcessar(QStringLiteral("ABRIRCAIXA")));
    PreencherPermissoesConcedidas(concedidas, *s_catalogo, 8, {Linha("U", "FECHARCAIXA", 1, 0, 0, 0, 0, 0)});
    EXPECT_FALSE(concedidas.PodeAcessar(QStringLiteral("ABRIRCAIXA")));
    EXPECT_TRUE(concedidas.PodeAcessar(QStringLiteral("FECHARCAIXA")));
    // One entry, not two: the old one is gone and has not merely lost its flags.
    EXPECT_EQ(concedidas.Count(), 1);
}

// For the administrator's user code the rows are ignored and the list is filled from the
// catalogue. The two rows passed here grant nothing, so honouring them would show up as missing
// rights on ABRIRCAIXA and BANCOS.
TEST_F(PermissoesConcedidas, AdministratorGetsEveryCatalogueEntryWhateverTheRowsSay)
{
    // Pins the constant to 0, because the user code alone selects the administrator branch and a
    // different number would move full rights to another user.
    ASSERT_EQ(CodigoUsuarioAdministrador, 0);
    TPermissoes concedidas;
    PreencherPermissoesConcedidas(concedidas, *s_catalogo, CodigoUsuarioAdministrador,
                                  {Linha("U", "ABRIRCAIXA", 0, 0, 0, 0, 0, 0), Linha("G", "BANCOS", 0, 0, 0, 0, 0, 0)});

    // The administrator's list mirrors the catalogue row by row, so its 8 repeated codes stay in
    // it. The assertion also protects the GetItem calls of the loop.
    ASSERT_EQ(concedidas.Count(), 640); // duplicates included
    for (int i = 0; i < 640; ++i) {
        const IPermissaoPtr item = concedidas.GetItem(i);
        EXPECT_EQ(item->GetCodigo(), s_catalogo->GetItem(i)->GetCodigo()) << i;
        // All 31 lower bits are set, so the six rights are covered.
        EXPECT_EQ(item->GetFlags(), 2147483647) << i;
        // The entries must be copies; putting the catalogue's own items in the list would raise
        // the flags of the shared catalogue.
        EXPECT_NE(item, s_catalogo->GetItem(i)) << i;
        // Lookup goes by code, so for a repeated code this asks the first copy. It holds at both
        // positions because each copy has full flags.
        EXPECT_TRUE(concedidas.PodeAcessar(item->GetCodigo())) << i;
        EXPECT_TRUE(concedidas.PodeConsultar(item->GetCodigo())) << i;
        EXPECT_EQ(s_catalogo->GetItem(i)->GetFlags(), 0) << i;
    }
    // Still bounded by the catalogue.
    EXPECT_FALSE(concedidas.PodeAcessar(QStringLiteral("NAO_EXISTE")));
}

} // namespace
