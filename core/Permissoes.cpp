/*
 * Keeps lists of permissions, each a code, a description and a bit mask of rights, and works out
 * which of them a user holds. CriarCatalogoPermissoes builds the catalogue of known codes with no
 * rights set. PreencherPermissoesConcedidas then fills a second list with clones of catalogue
 * items, whose masks come from the user's rows. Questions by code go to that second list, where a
 * missing code means no. The catalogue has to be built first, since a row whose code it lacks
 * grants nothing. Each list has its own lock, taken anew in each call.
 */
#include "core/Permissoes.h"

#include <QMutexLocker>

#include "core/Exceptions.h"
#include "core/Format.h"

namespace core {

// ---- TPermissao ----

TPermissao::TPermissao(const QString& codigo, const QString& descricao, int flags)
    : m_codigo(codigo), m_descricao(descricao), m_flags(flags)
{
}

// The returned shared pointer owns the object, so a list and its callers can hold the same
// permission and the last holder frees it. The values are stored as given: an empty or repeated
// code is not refused here.
IPermissaoPtr TPermissao::Create(const QString& codigo, const QString& descricao, int flags)
{
    return std::make_shared<TPermissao>(codigo, descricao, flags);
}

QString TPermissao::GetCodigo() const { return m_codigo; }
QString TPermissao::GetDescricao() const { return m_descricao; }
int TPermissao::GetFlags() const { return m_flags; }
// Replaces the whole mask. To add a right and keep the others, the caller has to OR the new bits
// with GetFlags(), as PreencherPermissoesConcedidas does when a "G" row meets a code already
// granted.
void TPermissao::SetFlags(int flags) { m_flags = flags; }

// Gives an independent object with the same code, description and current mask. The granted list
// depends on this: it sets flags on the clone, and the catalogue item it came from keeps its own.
IPermissaoPtr TPermissao::Clone() const
{
    return Create(m_codigo, m_descricao, m_flags);
}

// Each of these tests looks at its own flag alone, so one right does not imply another: a mask
// with only FlagGravar answers false to PodeAcessar. A mask of 0, which every catalogue item
// starts with, answers false to all six.
bool TPermissao::PodeAcessar() const { return (m_flags & FlagAcessar()) != 0; }
// This is the flag that TLinhaPermissao::Flags sets from the column `alterar`; adding new records
// is a separate right, tested by PodeIncluir.
bool TPermissao::PodeGravar() const { return (m_flags & FlagGravar()) != 0; }
bool TPermissao::PodeConsultar() const { return (m_flags & FlagConsultar()) != 0; }
bool TPermissao::PodeExcluir() const { return (m_flags & FlagExcluir()) != 0; }
bool TPermissao::PodeIncluir() const { return (m_flags & FlagIncluir()) != 0; }
bool TPermissao::PodeImprimir() const { return (m_flags & FlagImprimir()) != 0; }

// ---- TPermissoes ----

void TPermissoes::Adicionar(const IPermissaoPtr& permissao)
{
    QMutexLocker guard(&m_lock);
    // Appends without looking for an entry with the same code, and takes a null pointer too.
    // Duplicates can therefore stand in one list; they all count in Count and GetItem, while a
    // search by code reaches only the first.
    m_itens.append(permissao);
}

// Walks the list from the start and returns the first item whose code matches exactly, upper and
// lower case included, or null when there is none. The result is the very object the list holds,
// not a copy, so SetFlags on it changes what the list answers from then on. The lock covers the
// search only; afterwards the shared pointer keeps the item alive even if the list is cleared.
IPermissaoPtr TPermissoes::Localizar(const QString& codigo) const
{
    QMutexLocker guard(&m_lock);
    for (const IPermissaoPtr& item : m_itens) {
        // Adicionar lets null entries in, so they are skipped here before the code is read.
        if (item && item->GetCodigo() == codigo)
            return item;
    }
    return nullptr;
}

// Access by position, from 0 to Count() - 1, for callers that go through the whole list,
// duplicates included. As with Localizar, the item returned is shared with the list, so a caller
// that wants to change its flags for another purpose has to clone it first.
IPermissaoPtr TPermissoes::GetItem(int indice) const
{
    QMutexLocker guard(&m_lock);
    // A negative index, or one equal to the size, goes to ListIndexError, so at() is meant for
    // valid positions only; on an empty list that is the case for every index.
    if (indice < 0 || indice >= m_itens.size())
        ListIndexError(indice);
    return m_itens.at(indice);
}

int TPermissoes::Count() const
{
    QMutexLocker guard(&m_lock);
    // The number holds for the moment of the call, as the lock is released on return. A loop that
    // reads it once and then calls GetItem needs a list that nobody shortens meanwhile.
    return static_cast<int>(m_itens.size());
}

void TPermissoes::Clear()
{
    QMutexLocker guard(&m_lock);
    // Drops the list's own references. Items that a caller got earlier from Localizar or GetItem
    // stay valid until the caller lets go of them.
    m_itens.clear();
}

// Answers for the first entry with this code. The lock is taken inside Localizar and is already
// free when the flag is read, so this method must not be given a lock of its own without checking
// that m_lock may be taken twice by one thread.
bool TPermissoes::PodeAcessar(const QString& codigo) const
{
    const IPermissaoPtr item = Localizar(codigo);
    // A code that is not in the list is a refusal, not an error. A mistyped code in a caller
    // therefore shows up as a denied right.
    return item && item->PodeAcessar();
}

bool TPermissoes::PodeConsultar(const QString& codigo) const
{
    const IPermissaoPtr item = Localizar(codigo);
    // Same rule as PodeAcessar: an absent code means no. The two rights are independent, so an
    // entry may allow consulting and still refuse access.
    return item && item->PodeConsultar();
}

// ---- Granted list ----

int TLinhaPermissao::Flags() const
{
    // Builds the mask from nothing, one column at a time. A column grants its right only when
    // greater than zero; zero and negative values leave the bit out. A row with acessar = 1,
    // consultar = 1 and the rest 0 gives FlagAcessar | FlagConsultar, and a row of zeros gives 0,
    // an entry without rights.
    int flags = 0;
    if (acessar > 0)
        flags |= TPermissao::FlagAcessar();
    if (incluir > 0)
        flags |= TPermissao::FlagIncluir();
    // The column and the flag have different names: `alterar` feeds the bit that PodeGravar reads.
    // A change to this pairing has to be made on both sides.
    if (alterar > 0)
        flags |= TPermissao::FlagGravar();
    if (excluir > 0)
        flags |= TPermissao::FlagExcluir();
    if (consultar > 0)
        flags |= TPermissao::FlagConsultar();
    if (imprimir > 0)
        flags |= TPermissao::FlagImprimir();
    return flags;
}

// Rebuilds `concedidas` from the catalogue and the user's rows. The two lists must be different
// objects: the first step empties `concedidas`, and a shared list would leave no models to clone.
// Rows are handled in the order given, and that order matters. A "U" row appends its entry without
// looking for an earlier one, whereas a "G" row first looks in what has been granted so far. For
// the rights of both to add up under one code, the "U" row has to come before the "G" rows.
void PreencherPermissoesConcedidas(TPermissoes& concedidas, const TPermissoes& catalogo, int codUsuario,
                                   const QList<TLinhaPermissao>& linhas)
{
    // Without this, a second fill would append behind the old entries, and Localizar would go on
    // finding the old ones first.
    concedidas.Clear();

    // Kept on purpose: the back office's built-in administrator has no TABPERM rows to
    // rely on, so it must never be locked out by them.
    if (codUsuario == CodigoUsuarioAdministrador) {
        // Read once, before the loop. The catalogue is only read here and the copies go to the
        // other list, so this function does not change the total itself.
        const int total = catalogo.Count();
        for (int i = 0; i < total; ++i) {
            // The clone is needed because the next line sets every right: on the catalogue's own
            // item it would mark the code as granted for whoever used the catalogue next.
            // GetItem's result is used without a null test, so the catalogue must hold no null
            // items; CriarCatalogoPermissoes adds none.
            IPermissaoPtr copia = catalogo.GetItem(i)->Clone();
            copia->SetFlags(TPermissao::FlagsTodosDireitos());
            concedidas.Adicionar(copia);
        }
        // The administrator's rows are not looked at, even when some are passed in: they can
        // neither add to nor take from the full set.
        return;
    }

    for (const TLinhaPermissao& linha : linhas) {
        // Worked out before the kind of row is known, as both kinds use the same columns. A row
        // whose `tipo` is neither "U" nor "G", compared exactly, has no effect.
        const int flags = linha.Flags();
        if (linha.tipo == QLatin1String("U")) {
            // The catalogue decides which codes exist. A row with a code it does not know is
            // passed over in silence, so a new permission has to be added to kCatalogo before any
            // row can grant it.
            if (const IPermissaoPtr modelo = catalogo.Localizar(linha.codigo)) {
                IPermissaoPtr copia = modelo->Clone();
                // The mask is replaced, not merged, so the result is what the row says. An
                // all-zero row still adds an entry: it refuses everything, but a later "G" row
                // with the same code finds it and can add rights.
                copia->SetFlags(flags);
                concedidas.Adicionar(copia);
            }
        } else if (linha.tipo == QLatin1String("G")) {
            // Searches the granted list first, since an entry already there has to be widened
            // instead of repeated. A second entry would sit behind the first, where Localizar does
            // not reach it.
            if (const IPermissaoPtr existente = concedidas.Localizar(linha.codigo)) {
                // Rights only accumulate here; a "G" row cannot take one away. If the entry has
                // FlagAcessar and this row brings FlagConsultar, it ends with both, and a row of
                // zeros leaves it as it was. The change reaches the list because Localizar
                // returned the list's own object, which is a clone, so the catalogue is not
                // touched.
                existente->SetFlags(existente->GetFlags() | flags);
            } else if (const IPermissaoPtr modelo = catalogo.Localizar(linha.codigo)) {
                // First row to name this code: it starts an entry with the row's own mask, and
                // later "G" rows for the code will take the branch above and add to it.
                IPermissaoPtr copia = modelo->Clone();
                copia->SetFlags(flags);
                concedidas.Adicionar(copia);
            }
        }
    }
}

// ---- Catalogue ----

namespace {

// One row of the fixed table below. Both pointers refer to string literals, which last for the
// whole run, so the table owns nothing and needs no clean-up.
struct LinhaCatalogo
{
    // The key that rows and callers are matched against, character by character. Changing it here
    // cuts off each stored row and each caller that still uses the old spelling: the row is
    // ignored and the question is answered with no.
    const char16_t* codigo;
    const char16_t* descricao; // null: shown as "Permissão <position>"
};

// Order matters: duplicated codes resolve to their first row.
const LinhaCatalogo kCatalogo[] = {
    {u"ABRIRCAIXA", u"Abrir Caixa"},
    {u"ALT_AMB_NFE", nullptr},
    {u"ALT_AMB_MDFE", nullptr},
    {u"ALT_CLASSE_CLI", nullptr},
    {u"ALTERAR_CP", nullptr},
    {u"ALTERAR_CR", nullptr},
    {u"ALT_EST_INI_PRD", nullptr},
    {u"INI_EST_PRD_SET", nullptr},
    {u"ALTER_IDENT_PRD", u"Alterar a identidade do produto"},
    {u"ALT_IT_OS", nullptr},
    {u"ALT_NUM_NF1", nullptr},
    {u"ALT_NUM_NFE", nullptr},
    {u"ALT_NUM_ROM", nullptr},
    {u"PRC_PRA_MENOS", nullptr},
    {u"ALT_TP_PROD", u"Alterar Tipo de Produto"},
    {u"ALT_VEND_PEDIDO", nullptr},
    {u"APLACRESUBTOTAL", nullptr},
    {u"APROVARCRED", nullptr},
    {u"ARQ_TRF_ALT_INC", nullptr},
    {u"ARQ_TRF_TODOS", nullptr},
    {u"AUT_DESC_EXTRA", nullptr},
    {u"ALT_CLI_PED_CSM", nullptr},
    {u"AUT_VD_CL_S_IRR", nullptr},
    {u"AUT_VD_PZ_MD_MX", nullptr},
    {u"AVISOPRECODESAT", nullptr},
    {u"BAIRROS", nullptr},
    {u"BAIXAPAGAMENTOS", nullptr},
    {u"BAIXARECEBIMENT", nullptr},
    {u"EXPORT_BALANCO", nullptr},
    {u"IMPORT_BALANCO", nullptr},
    {u"BANCOS", u"Tabela de Bancos"},
    {u"ADM_CARTOES", nullptr},
    {u"CAD_CLI_S_CNPJ", nullptr},
    {u"CAD_CLI_S_CPF", nullptr},
    {u"CLIENTES", nullptr},
    {u"CAD_FOR_S_CPF", nullptr},
    {u"CAD_GRUPOS_CLI", nullptr},
    {u"CAD_GRUPOS_USU", nullptr},
    {u"CAD_METAS_VENDA", nullptr},
    {u"CAD_METAS_CUSTO", nullptr},
    {u"CAD_METAS_CATEG", nullptr},
    {u"CAD_METAS_MECAN", nullptr},
    {u"CADPAGAMENTOS", nullptr},
    {u"CADRECEBIMENTOS", nullptr},
    {u"REGIOES", u"Cadastro de UFs"},
    {u"UNIDADES_MEDIDA", nullptr},
    {u"USUARIOS", nullptr},
    {u"CALC_PRECOS", nullptr},
    {u"CANCBALAN", nullptr},
    {u"CANCELARCUPOM", u"Cancelar Cupom"},
    {u"CANCELARITEM", u"Cancelar Item"},
    {u"CANC_NF", nullptr},
    {u"CANCELARPGTO", u"Cancelar Pagamento"},
    {u"CANCELARVENDA", u"Cancelar Venda"},
    {u"CARR_DAV_F_VAL", nullptr},
    {u"APRV_ORC_F_VAL", nullptr},
    {u"APRV_ORC_PR_DES", nullptr},
    {u"CARR_IT_ORC_DAV", nullptr},
    {u"CARR_IT_ORC_QC", nullptr},
    {u"CARTA_CORRECAO", nullptr},
    {u"CATEGORIAS", nullptr},
    {u"CEPS", u"Cadastro de CEPs"},
    {u"CFOS", nullptr},
    {u"CONT_CONTABEIS", nullptr},
    {u"CIDADES", nullptr},
    {u"CLASSES", nullptr},
    {u"CNF_TODOS_CLI", nullptr},
    {u"CNF_TODOS_FORN", nullptr},
    {u"CNF_UM_CLIENTE", nullptr},
    {u"CNSRECEB", nullptr},
    {u"CON_CAD_CONTRIB", nullptr},
    {u"CON_CT", nullptr},
    {u"CON_NF_SERV_PRE", nullptr},
    {u"CON_NF_SERV_TOM", nullptr},
    {u"CON_NFE", nullptr},
    {u"CON_RESERV_PED", nullptr},
    {u"CON_STAT_NFE", nullptr},
    {u"CONCLIENTES", nullptr},
    {u"EXPCLIENTES", nullptr},
    {u"OPCOES", nullptr},
    {u"CONFORN", nullptr},
    {u"EXPFORN", nullptr},
    {u"CONNOTAS", nullptr},
    {u"EXPNOTAS", nullptr},
    {u"CONVOLVENDAMEC", nullptr},
    {u"CONVOLVENDAVEND", nullptr},
    {u"CONPAGAMENTOS", nullptr},
    {u"EXPPAGAMENTOS", nullptr},
    {u"CONPRODUTOS", nullptr},
    {u"EXPPRODUTOS", nullptr},
    {u"CONPRODUTOSBYSE", nullptr},
    {u"CONRECEBIMENTOS", nullptr},
    {u"EXPRECEBIMENTOS", nullptr},
    {u"CONREFERENCIA", nullptr},
    {u"CONREQUISICOES", nullptr},
    {u"CONTABILISTA", nullptr},
    {u"CONTAS", nullptr},
    {u"CONVENDEDORES", nullptr},
    {u"COPIA", nullptr},
    {u"CP_TODOS_FORN", nullptr},
    {u"CP_UM_CLIENTE", nullptr},
    {u"CR_TODOS_CLI", nullptr},
    {u"CR_UM_CLIENTE", nullptr},
    {u"CUPOM", nullptr},
    {u"CUPONS", nullptr},
    {u"CUPONSDESCONTO", nullptr},
    {u"DARDESCSUBTOTAL", u"Dar desconto no subtotal"},
    {u"DARDESCUNIT", u"Dar desconto unitário"},
    {u"DARDESCRECTIT", u"Dar desconto no recebimento de títulos"},
    {u"DEMONESTOQ", nullptr},
    {u"DEMONESTOQSAIDA", nullptr},
    {u"DESC_PADRAO", nullptr},
    {u"EMI_CUPOM_SAI", nullptr},
    {u"EMI_NF_DEV_ENT", nullptr},
    {u"EMI_NF_DEV_VEND", nullptr},
    {u"EMI_NF_ENT", nullptr},
    {u"EMI_NF_ENT_IMP", nullptr},
    {u"EMI_NF_ENTRGFUT", nullptr},
    {u"EMI_NF_LICIT", nullptr},
    {u"EMI_NF_OUTR_ENT", nullptr},
    {u"EMI_NF_OUTR_SAI", nullptr},
    {u"E_NF_OU_SAI_ESP", nullptr},
    {u"EMI_NF_SAI", nullptr},
    {u"EMI_NF_SAI_PED", nullptr},
    {u"EMI_NF_SMPL_EMI", nullptr},
    {u"EMI_NF_TRSF_ENT", nullptr},
    {u"EMI_NF_TRSF_SAI", nullptr},
    {u"EMI_NF_VENDA", nullptr},
    {u"EM_NF_VEN_S_PED", nullptr},
    {u"EMI_NF_VINC_CF", nullptr},
    {u"EMI_ROM_SAI", nullptr},
    {u"EMI_ROM_SAI_SRV", nullptr},
    {u"EMI_NF_REM_CONS", nullptr},
    {u"EMI_NF_ENTR_CLI", nullptr},
    {u"EMI_ROM_TRS_SAI", nullptr},
    {u"EMISSAOBLOQUETO", nullptr},
    {u"EMPRESAS", nullptr},
    {u"ENCERRARBAL", nullptr},
    {u"ENV_EMAIL_NFE", nullptr},
    {u"ESTACOES", nullptr},
    {u"ESTOQAGRUP", nullptr},
    {u"ESTOQUE", nullptr},
    {u"ESTORN_PGTO_PED", nullptr},
    {u"EXPORT_BALANCO", nullptr},
    {u"EXPORT_FORTES", nullptr},
    {u"EXP_INVENTARIO", nullptr},
    {u"EXPORT_MGV", nullptr},
    {u"EXP_TAB_SYSPDV", nullptr},
    {u"EXP_XML_NFE", nullptr},
    {u"FECHARCAIXA", u"Fechar Caixa"},
    {u"FERIADOS", nullptr},
    {u"REL_LST_FERIADO", nullptr},
    {u"FINAL_REQUISI", nullptr},
    {u"FINANCEIRO", nullptr},
    {u"FLUXOCAIXA", nullptr},
    {u"FORNECEDORES", nullptr},
    {u"FZ_SANGRIA", u"Fazer Sangria"},
    {u"FZ_SUPRIMENTO", u"Fazer Suprimento"},
    {u"FZ_ENT_OPERADOR", u"Entrada de Operador"},
    {u"CON_CRD_CLI_CX", u"Consultar crédito disponível do cliente no caixa"},
    {u"GER_INV_SINTEG", nullptr},
    {u"GER_SINTEGRA", nullptr},
    {u"GERARPGTOSFIXOS", nullptr},
    {u"GERARRECBFIXOS", nullptr},
    {u"GRAFICOS", nullptr},
    {u"GRAF_RECTA_DESP", nullptr},
    {u"GF_PONT_EQB_FIN", nullptr},
    {u"GRAF_ANUAL_VDA", nullptr},
    {u"IMPORT_BALANCO", nullptr},
    {u"IMP_DADOS", nullptr},
    {u"IMP_IBPTAX", nullptr},
    {u"IMP_INVENTARIO", nullptr},
    {u"INUTILIZAR_NFE", nullptr},
    {u"JANELAINICIAL", nullptr},
    {u"LANBALANCO", nullptr},
    {u"LAN_CONHE_TRANS", nullptr},
    {u"CON_ORD_PRO_AVA", nullptr},
    {u"CON_REQUIS_PROD", nullptr},
    {u"CON_NES_COMP_PR", nullptr},
    {u"CON_CUSTO_PROD", nullptr},
    {u"CON_CAPAC_PROD", nullptr},
    {u"CON_TEMPOS_PROD", nullptr},
    {u"CON_CONTAS_CTB", nullptr},
    {u"LAN_DESPESAS", u"Lançamento de Despesas"},
    {u"LANFATURASPAGA", nullptr},
    {u"LAN_FATURASRECE", nullptr},
    {u"LAN_HIST_NOTA", nullptr},
    {u"LAN_HIST_PED", nullptr},
    {u"LAN_HIST_REQ", nullptr},
    {u"NOTASCOMPRA", nullptr},
    {u"LAN_NF_CONSUM", nullptr},
    {u"LAN_NF_DEV_VDA", nullptr},
    {u"LAN_NF_DEV_CPA", nullptr},
    {u"LAN_NF_OUTRAS", nullptr},
    {u"LAN_NF_SMPL_LAN", nullptr},
    {u"LAN_NFS_PREST", nullptr},
    {u"LAN_NFS_TOMADO", nullptr},
    {u"LAN_NF_TRANSF", nullptr},
    {u"LANPEDCOMPRA", nullptr},
    {u"LAN_RECEITAS", nullptr},
    {u"LANREQUISICAO", nullptr},
    {u"LAN_SOLIC_TROCA", nullptr},
    {u"LAN_TRANSF_FIN", nullptr},
    {u"LANREQ_QTDE_ATD", nullptr},
    {u"LEITURAX", nullptr},
    {u"MANCONTAS", nullptr},
    {u"MANINVENTARIOS", nullptr},
    {u"GERARSPEDSINTE", nullptr},
    {u"MAN_TAB_PRECOS", nullptr},
    {u"CAD_INSTR_COB", nullptr},
    {u"MAN_NCM", nullptr},
    {u"MARCAR_PRECO_NF", nullptr},
    {u"MENU_PRODUCAO", nullptr},
    {u"MOVESTOQUE", nullptr},
    {u"TRANSFESTOQUE", nullptr},
    {u"MOVPDVS", nullptr},
    {u"NF_SERVICOS", nullptr},
    {u"NFDEVCOMPRA", nullptr},
    {u"NFDEVVENDA", nullptr},
    {u"NFE_CON_STAT_WS", nullptr},
    {u"NFE_ENT_CONTING", nullptr},
    {u"NFE_SAI_CONTING", nullptr},
    {u"REL_TRO_EFE_PER", nullptr},
    {u"NOTASCOMPRA", nullptr},
    {u"LAN_RET_GAR_RMA", nullptr},
    {u"NOTASSAIDA", nullptr},
    {u"NRELCOMPRA", nullptr},
    {u"NRELSAIDA", nullptr},
    {u"OCORRENCIAS_BXR", nullptr},
    {u"OCORRENCIAS_LAN", nullptr},
    {u"OCORRENCIAS_LST", nullptr},
    {u"ONDEESTADIN", nullptr},
    {u"P_ABRIR_DAV", nullptr},
    {u"P_ABRIR_ORC", nullptr},
    {u"P_ABRIR_OS", nullptr},
    {u"P_ABRIR_PV", nullptr},
    {u"P_VISUAL_DAV", nullptr},
    {u"P_VISUAL_DAT", nullptr},
    {u"P_VISUAL_ORC", nullptr},
    {u"P_VISUAL_OS", nullptr},
    {u"P_VISUAL_PV", nullptr},
    {u"P_CANC_PEDI", nullptr},
    {u"P_CANC_IT_PEDI", nullptr},
    {u"P_CAN_IT_PED_SC", nullptr},
    {u"P_ESTO_PEDI", nullptr},
    {u"P_APROV_ORCA", nullptr},
    {u"P_COMI_P_CR", nullptr},
    {u"P_CONS_CLIE", nullptr},
    {u"P_CONS_PROD", nullptr},
    {u"P_ELIM_PEND", nullptr},
    {u"P_EMIS_NOTA", nullptr},
    {u"P_FAZER_DAV", nullptr},
    {u"P_FAZER_ORC", nullptr},
    {u"P_FAZER_OS", nullptr},
    {u"P_FAZER_PV", nullptr},
    {u"P_LAN_GARANTIA", nullptr},
    {u"P_PEDIDO_STATUS", nullptr},
    {u"REL_LUCRA_PED", nullptr},
    {u"REL_RES_PED_STA", nullptr},
    {u"REL_RES_PED_VEN", nullptr},
    {u"REL_RES_PED_CRT", nullptr},
    {u"REL_RES_P_CRT_A", nullptr},
    {u"P_REIM_NOTA", nullptr},
    {u"P_RESU_PED1", nullptr},
    {u"P_RESU_PED2", nullptr},
    {u"P_RESU_PED3", nullptr},
    {u"P_TROCAS", nullptr},
    {u"P_VARE_ATAC", nullptr},
    {u"P_VEND_SEMSALDO", nullptr},
    {u"P_VER_TODOS_F11", nullptr},
    {u"PAGAMENTOSFIXOS", nullptr},
    {u"PED_OUTROS_VEND", nullptr},
    {u"PERMISSOES", nullptr},
    {u"PESQ_PROD_REF", nullptr},
    {u"PRAZOS", nullptr},
    {u"PRC_PRA_MENOS", nullptr},
    {u"PRODUTOS", u"Cadastro de Produtos & Serviços"},
    {u"PROPR_CONTA_CLI", nullptr},
    {u"QUEMDEVENDO", nullptr},
    {u"QUEMESTACDIN", nullptr},
    {u"RAPAGAR", nullptr},
    {u"RARECEBER", nullptr},
    {u"RCODBAR", nullptr},
    {u"RCOMISVEN", nullptr},
    {u"RCOMISVENFP", nullptr},
    {u"RCRCONV", nullptr},
    {u"RCURVAABC", nullptr},
    {u"RCURVAABC_CLS", nullptr},
    {u"REAJUSTEPRECOS", nullptr},
    {u"RECBTOSFIXOS", nullptr},
    {u"RECEBIMENTOS", nullptr},
    {u"REDUCAOZ", nullptr},
    {u"REGIOES", nullptr},
    {u"REIMP_NF1", nullptr},
    {u"RAUDITORIA", nullptr},
    {u"AUDITORIA_MOVIM", nullptr},
    {u"RL_PRODUCAO_PRO", nullptr},
    {u"RL_ORD_PRODUCAO", nullptr},
    {u"HIST_ORD_PRODUC", nullptr},
    {u"PER_MAT_PR_PROD", nullptr},
    {u"AUXBALANCO", nullptr},
    {u"REL_CF_EMI_PERI", nullptr},
    {u"REL_CL_N_CP_NDI", nullptr},
    {u"REL_COMP_X_VEND", nullptr},
    {u"REL_CPR_FORN", nullptr},
    {u"REL_CTAS_SALDO", nullptr},
    {u"REL_DAV_EMIT", nullptr},
    {u"REL_DAV_FAT", nullptr},
    {u"REL_DEM_CST", nullptr},
    {u"REL_DEM_CST_EXP", nullptr},
    {u"REL_DEM_VDA", nullptr},
    {u"REL_DEM_VDA_SIM", nullptr},
    {u"REL_DEM_SET", nullptr},
    {u"REL_DF_CFOP", nullptr},
    {u"REL_DF_CFOP_UF", nullptr},
    {u"REL_DF_CST", nullptr},
    {u"REL_DF_EMI_PERI", nullptr},
    {u"REL_DF_UF", nullptr},
    {u"REL_DRE", nullptr},
    {u"REL_FAT_ANALITI", nullptr},
    {u"REL_HIST_PED", nullptr},
    {u"REL_HIST_REQ", nullptr},
    {u"REL_IMP_RECIBO", nullptr},
    {u"REL_INV_EST", nullptr},
    {u"REL_INV_QT_EST", nullptr},
    {u"REL_INADIMPLEC", nullptr},
    {u"REL_INADI_ANUAL", nullptr},
    {u"REL_LST_BANCOS", nullptr},
    {u"REL_LST_CATEG", nullptr},
    {u"REL_LST_CFOPS", nullptr},
    {u"REL_LST_CLASSE", nullptr},
    {u"REL_LST_ESTAC", nullptr},
    {u"REL_LST_IT_NFE", nullptr},
    {u"REL_LST_IT_NFS", nullptr},
    {u"REL_LST_PRD_TRB", nullptr},
    {u"REL_LST_SLC_TRC", nullptr},
    {u"REL_LST_SUBCLS", nullptr},
    {u"REL_LST_UFS", nullptr},
    {u"REL_LST_USUARIO", nullptr},
    {u"LIST_PERM_USUAR", nullptr},
    {u"REL_MOV_ECF", nullptr},
    {u"REL_NF_ENT_PER", nullptr},
    {u"REL_NF_SAI_PER", nullptr},
    {u"REL_PAG_ANALIT", nullptr},
    {u"REL_PAG_LAN_EFE", nullptr},
    {u"REL_PAG_POR_CAT", nullptr},
    {u"REL_PIS_COF_CST", nullptr},
    {u"REL_PIS_COF_NCM", nullptr},
    {u"REL_PIS_COFINS", nullptr},
    {u"REL_POS_ATU_EST", nullptr},
    {u"REL_PRO_SEM_SAI", nullptr},
    {u"REL_PROD_SEMEL", nullptr},
    {u"REL_QUEBRA_SEQ", nullptr},
    {u"REL_REC_ANA", nullptr},
    {u"REL_REC_LAN_EFE", nullptr},
    {u"REL_REC_POR_CAT", nullptr},
    {u"REL_REC_POR_VDR", nullptr},
    {u"REL_REC_COBRANC", nullptr},
    {u"REL_RES_CP", nullptr},
    {u"REL_RES_CR", nullptr},
    {u"REL_REC_LOCAL", nullptr},
    {u"REL_RESERV_PED", nullptr},
    {u"REL_SUGES_CPR", nullptr},
    {u"REL_VD_PER_EST", nullptr},
    {u"REL_VENDA_FORN", nullptr},
    {u"RELQUANTPROD", nullptr},
    {u"RELS_RESUMO_VEN", nullptr},
    {u"REL_RES_VEND_UF", nullptr},
    {u"RES_VEN_MOD_DOC", nullptr},
    {u"RES_VEN_FORPGTO", nullptr},
    {u"REL_AP_RES_VEND", nullptr},
    {u"RES_ANALI_VENDA", nullptr},
    {u"LIST_VENDA_CANC", nullptr},
    {u"REL_EVO_REC_LIQ", nullptr},
    {u"RINVENTARIOEST", nullptr},
    {u"RLISTPRE", nullptr},
    {u"RLUCRAT", nullptr},
    {u"RNOTASSAIDA", nullptr},
    {u"RPAGAS", nullptr},
    {u"RPRODPORCLASSE", nullptr},
    {u"RSUGCOMPRA", nullptr},
    {u"RTRANSESTOQ", nullptr},
    {u"RTROCAS", nullptr},
    {u"RVENDAS_CLI", nullptr},
    {u"RVENDASFF", nullptr},
    {u"RVENDFP", nullptr},
    {u"RVENDPC", nullptr},
    {u"RVENDPER", nullptr},
    {u"RVENDPP", nullptr},
    {u"RVENDPVEND", nullptr},
    {u"SETORES", nullptr},
    {u"SINC_PROD", nullptr},
    {u"STATUSCAIXA", u"Status do Caixa"},
    {u"STATUSPDVS", nullptr},
    {u"SUBCLASSES", nullptr},
    {u"TABELA_NCM", nullptr},
    {u"CLA_TRI_IBS_CBS", nullptr},
    {u"CST_IBS_CBS", nullptr},
    {u"TIPOS_NOTA", nullptr},
    {u"TROCAR_ITEM_NF", nullptr},
    {u"TROCARCAIXA", nullptr},
    {u"UNIFICAR_PED", nullptr},
    {u"USUARIO_REMOTO", nullptr},
    {u"VALIDA_AUTEN", nullptr},
    {u"VENDADIRETA", nullptr},
    {u"VENDAS", nullptr},
    {u"VENDASPCLASSE", nullptr},
    {u"VENDEDORES", nullptr},
    {u"VER_FONECEL_CLI", u"Permitir visualizar telefone e celular na pesquisa do cliente"},
    {u"VER_HIST_CP_PRD", u"Estatísticas: Ver Histórico de Compras do Produto"},
    {u"VER_HIST_VD_PRD", u"Estatísticas: Ver Histórico de Vendas do Produto"},
    {u"VER_HIST_PR_PRD", u"Estatísticas: Ver Histórico de Preços do Produto"},
    {u"VER_CONSUMO_PRD", u"Estatísticas: Ver Compras X Vendas do Produto"},
    {u"VER_CV_PRD", u"Estatísticas: Ver Compras/Vendas do Produto"},
    {u"VERCUSTOPSQPROD", nullptr},
    {u"WEB_BAIX_ARQ", nullptr},
    {u"WEB_CON_EST_LOJ", nullptr},
    {u"WEB_ENVI_ARQ", nullptr},
    {u"WEB_PREP_ARQ", nullptr},
    {u"WEB_VIS_REL_REC", nullptr},
    {u"ZERARESTOQUE", nullptr},
    {u"REL_COMIS_VCG", nullptr},
    {u"CAD_AGENTES_COB", nullptr},
    {u"CAD_INSTR_COB", nullptr},
    {u"CON_CR_BAIXADOS", nullptr},
    {u"GRUPO_USUARIOS", nullptr},
    {u"CONCIL_BANCARIA", nullptr},
    {u"FORMAS_PGTO", nullptr},
    {u"REC_PRODUCAO", nullptr},
    {u"ENG_PROCESSOS", nullptr},
    {u"COMPOS_PRODUTOS", nullptr},
    {u"SIT_ORD_PRODUC", nullptr},
    {u"MAPA_PRODUCAO", nullptr},
    {u"DIAS_UTEIS", nullptr},
    {u"CTRL_LOT_SRL", nullptr},
    {u"ATEND_REQUIS_OP", nullptr},
    {u"LANC_OP", nullptr},
    {u"INICIAR_OP", nullptr},
    {u"PAUSAR_OP ", nullptr},
    {u"APONTAR_OP", nullptr},
    {u"FINALIZAR_OP", nullptr},
    {u"CANCELAR_OP", nullptr},
    {u"LANC_HIST_OP", nullptr},
    {u"RES_COMP_P_FORN", nullptr},
    {u"RES_COMP_P_CLAS", nullptr},
    {u"RES_COMP_P_SUBC", nullptr},
    {u"RES_COMP_P_UF", nullptr},
    {u"RES_COMP_P_REGI", nullptr},
    {u"RES_COMP_P_FABR", nullptr},
    {u"REL_LIS_CONS_ES", nullptr},
    {u"MOV_RECURSOS", nullptr},
    {u"CONFIG_CENT_RES", nullptr},
    {u"DEMO_FISC_ESTOQ", nullptr},
    {u"REL_APUR_IPI", nullptr},
    {u"REL_APUR_ICMS", nullptr},
    {u"CON_AVAN_CHEQUE", nullptr},
    {u"REL_VDA_PRD_CLI", nullptr},
    {u"POS", nullptr},
    {u"ANP", nullptr},
    {u"CADROTAS", nullptr},
    {u"REL_CNF_LNC_FIN", nullptr},
    {u"REL_DIARIO", nullptr},
    {u"REL_RES_FIN_DIA", nullptr},
    {u"REL_RAZAO", nullptr},
    {u"REL_LIVRO_CAIXA", nullptr},
    {u"REL_RES_DESPESA", nullptr},
    {u"REL_RES_RECEITA", nullptr},
    {u"REL_BALANCETE", nullptr},
    {u"REL_PLANO_CONTA", nullptr},
    {u"REL_CONSC_BANCA", nullptr},
    {u"REL_FLUXO_CAIXA", nullptr},
    {u"SOLICIT_COMPRAS", nullptr},
    {u"CON_SOLIC_COMP", nullptr},
    {u"COTACAO", nullptr},
    {u"LAN_FINANCEIROS", nullptr},
    {u"CON_LAN_FINAN", nullptr},
    {u"EXC_LAN_FINAN", nullptr},
    {u"S_ORCAMENTO", nullptr},
    {u"S_ORDEM_SERV", nullptr},
    {u"S_LAN_INCID", nullptr},
    {u"S_APROV_ORCA", nullptr},
    {u"S_CONCLUIR_OS", nullptr},
    {u"S_RESU_OS_CLI", nullptr},
    {u"S_RESU_OS_VEND", nullptr},
    {u"S_OS_ITEM", nullptr},
    {u"S_INCID_PADRAO", nullptr},
    {u"S_SERVICO_EXEC", nullptr},
    {u"S_COMIS_TECNI", nullptr},
    {u"S_TAB_PRECOS", nullptr},
    {u"S_CAD_CLIENTE", nullptr},
    {u"S_CAD_MECANI", nullptr},
    {u"S_CAD_TIPO_VEIC", nullptr},
    {u"S_CANC_OS", nullptr},
    {u"S_ESTO_OS", nullptr},
    {u"S_CONFIG_IMPRES", nullptr},
    {u"S_CAD_SITUACAO", nullptr},
    {u"S_CAD_VEICULO", nullptr},
    {u"S_COMISSAO_OS", nullptr},
    {u"S_CHECK_LIST", nullptr},
    {u"S_SERV_EXEC_2", nullptr},
    {u"S_CON_VEICULO", nullptr},
    {u"S_CON_PRODUTOS", nullptr},
    {u"S_CON_CLIENTE", nullptr},
    {u"S_GARANTIA", nullptr},
    {u"S_RESUMO_DIARIO", nullptr},
    {u"S_SERV_EXEC_FP", nullptr},
    {u"S_ABRIR_OS", nullptr},
    {u"S_ABRIR_ORCA", nullptr},
    {u"S_SERV_EXEC_SMP", nullptr},
    {u"PERM_OS_SEM_ODO", nullptr},
    {u"NRELPEDCOMPRA", nullptr},
    {u"S_PESQ_NOME_CLI", nullptr},
    {u"S_PESQ_DATA", nullptr},
    {u"S_PESQ_STATUS", nullptr},
    {u"S_PESQ_DESC_VEI", nullptr},
    {u"S_PESQ_CHAS_VEI", nullptr},
    {u"S_PESQ_MOD_VEI", nullptr},
    {u"S_PESQ_TIPO_VEI", nullptr},
    {u"S_PESQ_SITU_OS", nullptr},
    {u"S_EXCLUIR_IT_OS", nullptr},
    {u"MDFE", nullptr},
    {u"VEICULO_PROP", nullptr},
    {u"VEICULOS", nullptr},
    {u"CONDUTOR_VEIC", nullptr},
    {u"ENVIAR_MDFE", nullptr},
    {u"INC_CONDUT_MDFE", nullptr},
    {u"ENCERRAR_MDFE", nullptr},
    {u"CANCELAR_MDFE", nullptr},
    {u"ALT_NUM_MDFE", nullptr},
    {u"ADM_CARTOES", nullptr},
    {u"ABA_FINAC_STCLI", u"Permite exibir ABA financeiro na tela de situação do cliente"},
    {u"ABA_CP_FP_STCLI", u"Permite exibir ABA compras por formas de pgto na tela de situação do cliente"},
    {u"EMI_NF1S_S_PED", nullptr},
    {u"ALT_NUM_NFCE", nullptr},
    {u"ALT_NUM_LOTE", nullptr},
    {u"EMI_NF1S_S_ESP", nullptr},
    {u"REL_VENDIDO_DIA", nullptr},
    {u"REL_HT_RQ_PROD", nullptr},
    {u"SEGURADORA", nullptr},
    {u"NRELPEDCOMPRA", nullptr},
    {u"P_COMSERVPRDSEP", nullptr},
    {u"S_COMSERVPRDSEP", nullptr},
    {u"MOTORISTAS", nullptr},
    {u"VEIC_TIPOS", nullptr},
    {u"LAN_ORD_ENT_ROT", nullptr},
    {u"LAN_ORD_ENT", nullptr},
    {u"CON_ORD_ENT", nullptr},
    {u"LEITURA_ARQ_RET", nullptr},
    {u"REL_FAT_COMISS", nullptr},
    {u"FECH_FAT_COMISS", nullptr},
    {u"ENTREGADORES", nullptr},
    {u"REL_ENTREGAS", nullptr},
    {u"REL_FECHA_CX", u"Relatório de fechamento de caixa"},
    {u"FIN_ENTREGAS", u"Finalizar Entregas"},
    {u"PAG_CONTAS_CX", u"Realizar o pagamento de contas no caixa"},
    {u"REC_CONTAS_CX", u"Realizar o recebimento de contas no caixa"},
    {u"CONFIG_CAIXA", u"Alterar configurações do caixa"},
    {u"REIMP_CUPOM_CX", nullptr},
    {u"LAN_ADIANT_CX", u"Lançar adiantamento de clientes no caixa"},
    {u"LAN_RESSAR_CX", u"Lançar ressarimento a clientes no caixa"},
    {u"CAD_MOTIVO_DEV", nullptr},
    {u"LAN_DEV_VENDA", nullptr},
    {u"CENTRO_CUSTOS", nullptr},
    {u"DASHBOARD_FINC", nullptr},
    {u"REL_DSP_RES_CC", nullptr},
    {u"REL_DSP_RES_CAT", nullptr},
    {u"REL_DSP_CC", nullptr},
    {u"REL_DSP_CAT", nullptr},
    {u"REL_DSP_FORN", nullptr},
    {u"REL_DSP_MT_CC", nullptr},
    {u"REL_DSP_MT_CAT", nullptr},
    {u"REL_DSP_DEM_CC", nullptr},
    {u"RMA", nullptr},
    {u"RMA_MOTIVOS", nullptr},
    {u"REL_CREDITOS", nullptr},
    {u"REL_DEV_PERIODO", nullptr},
    {u"REL_DEV_PER_PRD", nullptr},
    {u"REL_DEV_MOT", nullptr},
    {u"VER_PRC_AB_PSQ", u"Visualizar os preços A e B na pesquisa de produtos"},
    {u"VER_PRC_ATC_PSQ", u"Visualizar os preço de atacado na pesquisa de produtos"},
    {u"MARCAS", nullptr},
    {u"REL_MOV_CX_PDVS", nullptr},
    {u"CMP_CRD_CFG_IMP", nullptr},
    {u"REIMP_COMP_CRED", nullptr},
    {u"REL_LIST_RESSAR", nullptr},
    {u"MAN_CREDITOS", nullptr},
    {u"REL_RISCO_CRED", nullptr},
    {u"REL_LST_DEVEDRS", nullptr},
    {u"REL_LST_CREDITO", nullptr},
    {u"MAN_ITENS_INV", nullptr},
    {u"REL_DEVOL_VEND", nullptr},
    {u"REL_GIRO_COBERT", nullptr},
    {u"REL_DIF_ESTOQUE", nullptr},
    {u"REL_EST_PAR_RES", nullptr},
    {u"REL_AJS_ESTOQUE", nullptr},
    {u"EXCL_ITEM_PED", nullptr},
    {u"MFE", nullptr},
    {u"LAN_CFE", nullptr},
    {u"REL_ACMP_PD_RMA", nullptr},
    {u"TAB_PRECO", nullptr},
    {u"CAD_REPL_FILIAL", nullptr},
    {u"ALIQ_ICMS", nullptr},
    {u"MAN_PRODUTOS", nullptr},
    {u"MOVPDVSPERIO", nullptr},
    {u"REL_COMIS_PED_A", nullptr},
    {u"REL_ENTREG_PED", nullptr},
    {u"SOLIC_CPR_APROV", nullptr},
    {u"SOLIC_CPR_RECUS", nullptr},
    {u"SOLIC_CPR_CANCE", nullptr},
    {u"SOLIC_CPR_FINAL", nullptr},
    {u"SOLIC_CPR_ESTOR", nullptr},
    {u"CARTOES_BAND", nullptr},
    {u"CARTOES_ANTECIP", nullptr},
    {u"CARTOES_PARC", nullptr},
    {u"CON_RECBT_ELETR", nullptr},
    {u"CON_FICHA_KARDX", nullptr},
    {u"VER_VR_LST_OS", nullptr},
    {u"VER_VEND_LST_OS", nullptr},
    {u"CON_NOTAS_ITEMS", nullptr},
    {u"ATLZ_TABELA_NCM", nullptr},
    {u"PROD_IMG_EDIT", nullptr},
    {u"CON_PEDIDOS_CPR", nullptr},
    {u"CON_PEDIDOS_VDA", nullptr},
    {u"CON_SERVICOS", nullptr},
    {u"APROV_PED_COMP", nullptr},
    {u"RECUS_PED_COMP", nullptr},
    {u"ESTORN_PED_COMP", nullptr},
    {u"SUGEST_COMPRA", nullptr},
    {u"BX_PED_COMP_INC", nullptr},
    {u"ATLZ_CUSTO_MED", nullptr},
    {u"CALC_PRECO_PROD", nullptr},
    {u"CON_DOC_SAI_PRD", nullptr},
    {u"CON_DOC_ENT_PRD", nullptr},
    {u"CON_PROD_S_SAID", nullptr},
    {u"CON_VDAS_P_HORA", nullptr},
    {u"CANC_SC_PED_CPA", nullptr},
    {u"DESV_SC_PED_CPA", nullptr},
    {u"CON_AVAN_VENDAS", nullptr},
    {u"CALC_ESTOQ_MIN", nullptr},
    {u"BX_CFE_SEM_CONF", u"Permite baixar cupom sem conferência de entrada"},
};

} // namespace

// Builds a new list with new items on each call, in table order, so two catalogues share no state
// and changing one leaves the other alone. Repeated codes are kept as separate items. REGIOES, for
// example, appears first as "Cadastro de UFs" and later without a description: Localizar gives the
// first, while a walk with GetItem shows both, and the administrator's list gets both as well.
std::shared_ptr<TPermissoes> CriarCatalogoPermissoes()
{
    auto catalogo = std::make_shared<TPermissoes>();
    // Becomes 1 for the first row, because it is raised before use. It counts the rows that have a
    // description too, so the number in a generated name is the row's place in the table.
    int posicao = 0;
    for (const LinhaCatalogo& linha : kCatalogo) {
        ++posicao;
        // ALT_IT_OS is the tenth row and has no description, so it reads "Permissão 10", although
        // some rows above it have names of their own. A row inserted higher up moves the generated
        // numbers of all rows below it; one added at the end leaves the existing names as they
        // are.
        const QString descricao = linha.descricao ? QString::fromUtf16(linha.descricao)
                                                  : Format(QStringLiteral("Permissão %d"), posicao);
        // The mask starts at 0 because the catalogue says which permissions exist, not who holds
        // them. Asking the catalogue itself with PodeAcessar would answer false for each code;
        // real masks are set only on the clones in a granted list.
        catalogo->Adicionar(TPermissao::Create(QString::fromUtf16(linha.codigo), descricao, 0));
    }
    return catalogo;
}

} // namespace core
