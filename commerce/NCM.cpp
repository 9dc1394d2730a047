/*
 * Reads and saves tax codes of TABELA_NCM together with the description of their IBS/CBS
 * classification. One column list feeds the write statements, and one select and join serve both
 * the opening and the single-row select. Opening the query puts percentage checks on the per-state
 * rates, a new row gets its defaults, and each post passes through one set of checks that can
 * refuse the row or clear revenue-nature codes. The lists of CSTs and states are shared by those
 * steps.
 */
#include "commerce/NCM.h"

#include <cmath>

#include "core/Exceptions.h"
#include "core/Validadores.h"
#include "data/ValidadorCampos.h"
#include "platform/DataSet.h"

namespace commerce {

using core::Variant;

namespace {

const QString kSelecao = QStringLiteral("n.*, c.descricao descr_class_trib_ibs_cbs");
// The left join keeps an NCM whose classification is empty or unknown; its description is then
// null.
const QString kOrigem =
    QStringLiteral("tabela_ncm n left join class_trib_ibs_cbs c on (n.class_trib_ibs_cbs = c.codigo)");

// The columns written to the table: 14 fixed ones, one rate for each of the 27 states, and two for
// IBS/CBS, 43 in all. The joined description stays out because it belongs to the other table.
QStringList Colunas()
{
    QStringList colunas = {QStringLiteral("CODIGO"),
                           QStringLiteral("DESCRICAO"),
                           QStringLiteral("CEST"),
                           QStringLiteral("CODIGO_CST_PIS"),
                           QStringLiteral("CODIGO_CST_COFINS"),
                           QStringLiteral("CODIGO_CST_PIS_ENTRADA"),
                           QStringLiteral("CODIGO_CST_COFINS_ENTRADA"),
                           QStringLiteral("PERC_PIS"),
                           QStringLiteral("PERC_COFINS"),
                           QStringLiteral("NAT_RECEITA_PIS"),
                           QStringLiteral("NAT_RECEITA_COFINS"),
                           QStringLiteral("PERC_IPI"),
                           QStringLiteral("PERC_MVA_ORIGINAL"),
                           QStringLiteral("PERC_FCP")};
    for (const QString& uf : TNCM::UFs())
        colunas << QStringLiteral("PERC_FCP_") + uf;
    colunas << QStringLiteral("CST_IBS_CBS") << QStringLiteral("CLASS_TRIB_IBS_CBS");
    return colunas;
}

// Compares the whole text after trimming: " 04 " equals "04", while "4" and "040" do not.
bool IgualAUm(const QString& cst, std::initializer_list<const char*> lista)
{
    const QString aparado = cst.trimmed();
    for (const char* item : lista)
        if (aparado == QLatin1String(item))
            return true;
    return false;
}

} // namespace

const QStringList& TNCM::UFs()
{
    static const QStringList ufs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                    "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return ufs;
}

bool TNCM::CstAliquotaZero(const QString& cst)
{
    return IgualAUm(cst, {"04", "06"});
}

bool TNCM::CstExigeNaturezaReceita(const QString& cst)
{
    return IgualAUm(cst, {"04", "05", "06", "07", "08", "09"});
}

QString TNCM::FormatoExibicao(const QString& campo)
{
    const QString nome = campo.toUpper();
    // The prefix has nine characters, so mid(9) leaves the state: "perc_fcp_sp" gives "SP". The
    // general rate PERC_FCP lacks the last underscore and gets no format.
    if (nome.startsWith(QStringLiteral("PERC_FCP_")) && UFs().contains(nome.mid(9)))
        return kFormatoPercentual;
    return {};
}

TNCM::TNCM() : TDataSetBizObj(Tabela())
{
    Init();
}

TNCM::TNCM(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TNCM::~TNCM()
{
    qryDados.RemoveObserver(m_openObserver);
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

data::TTableDef TNCM::Tabela()
{
    // Conditions carry the alias n. because both joined tables have a column codigo.
    return {.selectList = kSelecao,
            .fromClause = kOrigem,
            .keyFields = {QStringLiteral("n.codigo")},
            .statements = InstrucoesDeGravacao(QStringLiteral("TABELA_NCM"), QStringLiteral("CODIGO"), Colunas(),
                                               QStringLiteral("select ") + kSelecao + QStringLiteral(" from ") +
                                                   kOrigem + QStringLiteral(" where n.codigo = :CODIGO"))};
}

void TNCM::Init()
{
    qryDados.OnNewRecord = [this] { NovoRegistro(); };
    qryDados.BeforePost = [this] { AntesDeGravar(); };
    // The event also comes when the query closes, hence the test of Active. The observer's number
    // is kept so that the destructor can remove it; the handler uses this object.
    m_openObserver = qryDados.AddObserver([this](platform::TDataEvent event, platform::TField*) {
        if (event == platform::TDataEvent::ActiveChanged && qryDados.Active())
            AposAbrir();
    });
}

void TNCM::AposAbrir()
{
    // Fields are optional already; the per-state rates must hold a percentage.
    for (const QString& uf : UFs())
        if (platform::TField* campo = qryDados.FindField(QStringLiteral("PERC_FCP_") + uf))
            campo->OnValidate = [](platform::TField& f) { data::TValidadorCampos::ValidarPercentual(f); };
}

void TNCM::NovoRegistro()
{
    // The purchase CSTs get no default, so a new row cannot be posted until both are filled in.
    for (const char* nome : {"PERC_FCP", "PERC_PIS", "PERC_COFINS", "PERC_MVA_ORIGINAL", "PERC_IPI"})
        FieldByName(QLatin1String(nome)).SetAsFloat(0);
    for (const QString& uf : UFs())
        FieldByName(QStringLiteral("PERC_FCP_") + uf).SetAsFloat(0);
    // "01" is in neither CST list, so with these defaults any rate is accepted and no
    // revenue-nature code is asked for.
    FieldByName(QStringLiteral("CODIGO_CST_PIS")).SetAsString(QStringLiteral("01"));
    FieldByName(QStringLiteral("CODIGO_CST_COFINS")).SetAsString(QStringLiteral("01"));
}

void TNCM::AntesDeGravar()
{
    const QString codigo = FieldByName(QStringLiteral("CODIGO")).AsString();
    if (codigo.trimmed().isEmpty())
        throw core::EValidationError(kMsgCodigoVazio);
    if (!core::TValidador::ValidarNCM(codigo))
        throw core::EValidationError(kMsgCodigoInvalido);

    const QString cstPis = FieldByName(QStringLiteral("CODIGO_CST_PIS")).AsString().trimmed();
    const QString cstCofins = FieldByName(QStringLiteral("CODIGO_CST_COFINS")).AsString().trimmed();
    // With CST "04" a PIS rate of 1.65 is refused. The tiny margin stands in for an exact
    // comparison with zero on a floating-point field.
    if (CstAliquotaZero(cstPis) && std::fabs(FieldByName(QStringLiteral("PERC_PIS")).AsFloat()) > 1e-12)
        throw core::EValidationError(kMsgAliquotaPis);
    if (CstAliquotaZero(cstCofins) && std::fabs(FieldByName(QStringLiteral("PERC_COFINS")).AsFloat()) > 1e-12)
        throw core::EValidationError(kMsgAliquotaCofins);

    // An empty CST is in no list, so it passes the rate checks above and is stopped here.
    if (cstPis.isEmpty())
        throw core::EValidationError(kMsgCstPisSaida);
    if (FieldByName(QStringLiteral("CODIGO_CST_PIS_ENTRADA")).AsString().trimmed().isEmpty())
        throw core::EValidationError(kMsgCstPisEntrada);
    if (cstCofins.isEmpty())
        throw core::EValidationError(kMsgCstCofinsSaida);
    if (FieldByName(QStringLiteral("CODIGO_CST_COFINS_ENTRADA")).AsString().trimmed().isEmpty())
        throw core::EValidationError(kMsgCstCofinsEntrada);

    platform::TField& naturezaPis = FieldByName(QStringLiteral("NAT_RECEITA_PIS"));
    // This step changes the row: going from CST "04" to "01" drops the old nature code in the same
    // post. It must follow the check for an empty CST, or a row about to be refused would lose its
    // code first.
    if (!CstExigeNaturezaReceita(cstPis))
        naturezaPis.Clear();
    else if (naturezaPis.AsString().trimmed().isEmpty())
        throw core::EValidationError(kMsgNaturezaPis);

    platform::TField& naturezaCofins = FieldByName(QStringLiteral("NAT_RECEITA_COFINS"));
    if (!CstExigeNaturezaReceita(cstCofins))
        naturezaCofins.Clear();
    else if (naturezaCofins.AsString().trimmed().isEmpty())
        throw core::EValidationError(kMsgNaturezaCofins);
}

bool TNCM::Localizar(const Variant& key)
{
    // A null key is bound as null, and equality with null matches no row, so the query opens
    // empty.
    return OpenWhere(QStringLiteral("n.codigo = cast(:codigo as varchar(100))"),
                     {{QStringLiteral("codigo"), key.isNull() ? Variant::null() : Variant(key.toString())}});
}

bool TNCM::AbrirTodos(const QString& orderBy, int)
{
    data::VerificarOrdem(orderBy, true);
    return OpenAll(orderBy.trimmed());
}

bool TNCM::Existe(const Variant& key)
{
    if (key.isNull())
        return false;
    return ExistsWhere(QStringLiteral("n.codigo = cast(:codigo as varchar(100))"), {{QStringLiteral("codigo"), Variant(key.toString())}});
}

QString TNCM::GetCodigoCstPis()
{
    return FieldByName(QStringLiteral("CODIGO_CST_PIS")).AsString();
}

QString TNCM::GetCodigoCstCofins()
{
    return FieldByName(QStringLiteral("CODIGO_CST_COFINS")).AsString();
}

QString TNCM::GetCest()
{
    return FieldByName(QStringLiteral("CEST")).AsString();
}

} // namespace commerce
