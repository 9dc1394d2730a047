/*
 * Adds guards, field checks and an audit trail to the product register. Init wraps the base's
 * query events: starting an edit copies all field values, and that copy serves the permission
 * guards while the user types and the audit when ApplyChanges runs. The audit writes readable
 * events and, if configured, rows in produtos_historico, all in the module's transaction and
 * before the base applies the change. The copy is matched to fields by position and counts only
 * while m_editando is set. At the end, the sale screen's class passes its calls on to
 * TProdutosExP.
 */
#include "commerce/Produtos.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <optional>

#include "commerce/EstoqueFactory.h"
#include "core/CodeTables.h"
#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "data/ValidadorCampos.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;

namespace {

// The audit's field lists: exact names (lower case).
const QSet<QString> kPrecos = {
    QStringLiteral("base_calculo_preco"), QStringLiteral("nprecocompra_nf_ipi"), QStringLiteral("nprecosugerido"),
    QStringLiteral("nprecocusto"),        QStringLiteral("nprecocompra"),        QStringLiteral("nprecovendaliq"),
    QStringLiteral("nprecovenda"),        QStringLiteral("nprecocompra_nf"),     QStringLiteral("nprecocontabil"),
    QStringLiteral("npreco_a"),           QStringLiteral("npreco_b"),            QStringLiteral("nprecoatacado_ap"),
    QStringLiteral("nprecoatacado_av"),   QStringLiteral("nprecoatacado")};
// Besides rates this set holds the two weights. Its members are compared as numbers like the
// prices, but their history rows also carry a text with the old and new value.
const QSet<QString> kTaxas = {
    QStringLiteral("nlucro"),         QStringLiteral("nlucro_vv"),      QStringLiteral("nlucro_a"),
    QStringLiteral("nlucro_b"),       QStringLiteral("nipi_venda"),     QStringLiteral("npercicmsfrete"),
    QStringLiteral("noutros"),        QStringLiteral("ncomisvend"),     QStringLiteral("nseguro"),
    QStringLiteral("niss"),           QStringLiteral("ndespesasacessorias"), QStringLiteral("nfrete"),
    QStringLiteral("nipi"),           QStringLiteral("nicmsvenda"),     QStringLiteral("nicmscompra"),
    QStringLiteral("nfatorreducao"),  QStringLiteral("nfatorreducao_compra"), QStringLiteral("npeso_bruto"),
    QStringLiteral("npeso_liq")};
// Fields holding "T" or something else; the audit treats whatever is not "T" as unset.
const QSet<QString> kFlags = {QStringLiteral("linativo"), QStringLiteral("lsainalistadeprecos"),
                              QStringLiteral("lbalanco"), QStringLiteral("lpesavel")};
// The stock limits are listed here too, so they are audited as text, without the numeric tolerance
// used for prices and rates.
const QSet<QString> kTextos = {
    QStringLiteral("aobservacao"),  QStringLiteral("aobs_complementar"), QStringLiteral("aobs_trib"),
    QStringLiteral("adescricao"),   QStringLiteral("areferencia"),       QStringLiteral("adescricao_fiscal"),
    QStringLiteral("gfotoproduto"), QStringLiteral("referencias_adicionais"), QStringLiteral("cod_fortes"),
    QStringLiteral("acodbarras"),   QStringLiteral("alocalizacao"),      QStringLiteral("aembalagem"),
    QStringLiteral("genero"),       QStringLiteral("num_fci"),           QStringLiteral("nestoquemin"),
    QStringLiteral("nestoquemax"),  QStringLiteral("npontoressup")};

// The field validators given to the main query's fields when it opens.
const QStringList kPercentuais = {QStringLiteral("nicmscompra"), QStringLiteral("nicmsvenda"),
                                  QStringLiteral("nipi"),        QStringLiteral("niss"),
                                  QStringLiteral("nseguro"),     QStringLiteral("ncomisvend"),
                                  QStringLiteral("noutros"),     QStringLiteral("npercicmsfrete")};
// This list governs what may be entered, while kPrecos governs what is audited. A new price column
// needs an entry in both to get both.
const QStringList kValores = {QStringLiteral("nprecocompra"),     QStringLiteral("nprecocompra_nf"),
                              QStringLiteral("nprecocontabil"),   QStringLiteral("base_calculo_preco"),
                              QStringLiteral("nprecocusto"),      QStringLiteral("nprecosugerido"),
                              QStringLiteral("nprecovenda"),      QStringLiteral("nprecovendaliq"),
                              QStringLiteral("npreco_a"),         QStringLiteral("npreco_b"),
                              QStringLiteral("nprecoatacado_ap"), QStringLiteral("nprecoatacado_av"),
                              QStringLiteral("nprecoatacado")};
const QStringList kQuantidades = {QStringLiteral("nqtdeatacado"), QStringLiteral("nestoquemin"),
                                  QStringLiteral("nestoquemax"), QStringLiteral("npontoressup")};
// Changing one of these on an existing product needs kPermissaoIdentidade; see
// ValidarCampoIdentidade.
const QStringList kIdentidade = {QStringLiteral("adescricao"), QStringLiteral("aunidade"),
                                 QStringLiteral("acodbarras"), QStringLiteral("adescricao_fiscal")};

// The row's id is drawn from the generator inside the statement, so the caller binds all the other
// columns and no id.
const QString kInsertHistorico = QStringLiteral(
    "insert into produtos_historico \n"
    "(id, produto_id, dmodificacao, vr_anterior, campo, hora, aobservacao, acodusuario, sestacao, tipo)\n"
    "values\n"
    "(gen_id(gen_produtos_historico_id, 1), :produto_id, :dmodificacao, :vr_anterior, :campo, :hora, :aobservacao, "
    ":acodusuario, :sestacao, :tipo)");
const QString kSelectRMA = QStringLiteral("select nestoq_rma from produtos\n"
                                          "where (acodempresa = :acodempresa) and\n"
                                          "\t(acodproduto = :acodproduto)");

// Longest observation text stored in the history; GravarHistorico cuts the rest.
constexpr int kMaxObservacao = 200;
// A price change must exceed this to produce an event. The history has its own threshold,
// kToleranciaAlteracao.
constexpr double kToleranciaEvento = 0.0001;
// RMA stock smaller than this, in either direction, counts as none.
constexpr double kToleranciaRMA = 0.00001;

// Stands for a missing value in history texts; generic event lines show an empty text instead.
const QString kVazio = QStringLiteral("Vazio");

// Null, empty and zero-length text count as missing. The number 0 and a text of spaces do not.
bool Vazio(const Variant& valor)
{
    return valor.isNull() || valor.isEmpty() || (valor.isString() && valor.toString().isEmpty());
}

// A value as the audit texts show it; a picture is not shown as its bytes.
QString Texto(const Variant& valor)
{
    if (valor.type() == core::VarType::Bytes)
        return valor.isNull() ? QString() : QStringLiteral("(BLOB)");
    return valor.toString();
}

// The test comes first because Texto turns a missing value into an empty text, which would leave a
// hole in the history sentence.
QString TextoOuVazio(const Variant& valor)
{
    return Vazio(valor) ? kVazio : Texto(valor);
}

// Prices and rates: nothing counts as 0.
double Numero(const Variant& valor)
{
    if (Vazio(valor))
        return 0.0;
    // Text that does not parse as a number counts as 0, so an odd value cannot interrupt the
    // audit.
    if (valor.isString()) {
        long double numero = 0;
        return core::TryStrToFloat(valor.toString(), numero) ? static_cast<double>(numero) : 0.0;
    }
    return valor.toDouble();
}

// The comparison is exact: null, an empty text, "F" and a lower-case "t" all read as "Não".
QString SimNao(const Variant& valor)
{
    return valor.toString() == QLatin1String("T") ? QStringLiteral("Sim") : QStringLiteral("Não");
}

bool Identificador(const QString& nome)
{
    // Accepts a letter or underscore followed by letters, digits, underscores or dollar signs.
    // "acodclasse" passes; "1a", "a.b" and an empty name do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(nome).hasMatch();
}

// The type description of the event line; a code the table does not know is shown as the
// history shows it, so that a strange old value never stops the save.
QString DescricaoTipoEvento(const QString& codigo)
{
    // Only the validation error is caught; any other exception still reaches the caller.
    try {
        return core::TTiposProduto::GetDescricao(codigo);
    } catch (const core::EValidationError&) {
        return TProdutos::DescricaoTipoProduto(codigo);
    }
}

bool TemPermissao(const QString& codigo)
{
    // Nobody logged in holds no permission.
    const auto usuarios = data::Usuarios();
    if (!usuarios || !data::CodigoUsuarioAtual())
        return false;
    return usuarios->GetPermissoes().PodeAcessar(codigo);
}

} // namespace

TProdutos::TProdutos() : TBaseProdutos()
{
    Init();
}

TProdutos::TProdutos(platform::TIBDatabase* database, platform::TIBTransaction* transaction, bool verificarReservas,
                     short tipoHistorico)
    : TBaseProdutos(database, transaction, verificarReservas, tipoHistorico)
{
    Init();
}

// Puts back the handlers saved in Init instead of clearing them, so that the base still gets its
// own events while it closes. An event newly wrapped in Init must be restored here too.
TProdutos::~TProdutos()
{
    // The register closes the query after this part is gone: nothing of it may run then.
    qryDados.BeforeEdit = m_antesEditarBase;
    qryDados.AfterOpen = m_aposAbrirBase;
    qryDados.AfterCancel = m_aposCancelarBase;
    qryDados.AfterDelete = m_aposExcluirBase;
    qryDados.OnNewRecord = m_novoRegistroBase;
}

// Runs after the base constructor, so the handlers saved here are the ones the base has installed.
// Each wrapper calls the saved handler, if there is one; replacing it without that call would
// silently drop the base's behaviour.
void TProdutos::Init()
{
    // The logger shares this object's database and transaction, so an event is committed or rolled
    // back together with the product change it describes.
    m_eventos = std::make_shared<data::TSysEventLogger>(GetDatabase(), GetTransaction());
    m_antesEditarBase = qryDados.BeforeEdit;
    // The base goes first: if it refuses the edit by raising an error, no copy of the values is
    // taken. The checks are in place before the user can change a field.
    qryDados.BeforeEdit = [this] {
        if (m_antesEditarBase)
            m_antesEditarBase();
        DefinirValidacoes();
        AntesDeEditar();
    };
    m_novoRegistroBase = qryDados.OnNewRecord;
    // Here the checks are installed before the base's handler runs, so they are already in place
    // when the base fills in the new row. The permission guards let this through, since they act
    // in the Edit state only.
    qryDados.OnNewRecord = [this] {
        DefinirValidacoes();
        if (m_novoRegistroBase)
            m_novoRegistroBase();
    };
    // The fields of the query are new at every open.
    m_aposAbrirBase = qryDados.AfterOpen;
    qryDados.AfterOpen = [this] {
        // Clearing the flag makes the next edit or insert install the checks on the new field
        // objects. Without it they would stay on fields that no longer exist.
        m_validacoesDefinidas = false;
        if (m_aposAbrirBase)
            m_aposAbrirBase();
    };
    // An edit that was dropped, or a deletion, has nothing to audit: without this a later
    // insert or delete would be compared with the dropped edit's values.
    m_aposCancelarBase = qryDados.AfterCancel;
    qryDados.AfterCancel = [this] {
        m_editando = false;
        if (m_aposCancelarBase)
            m_aposCancelarBase();
    };
    m_aposExcluirBase = qryDados.AfterDelete;
    qryDados.AfterDelete = [this] {
        m_editando = false;
        if (m_aposExcluirBase)
            m_aposExcluirBase();
    };
}

// Copies all values in the order of Fields(), before the edit can alter them. AlteradoNaEdicao and
// AuditarAlteracoes later look them up by the field's Index(), so that number must match the
// position in this list.
void TProdutos::AntesDeEditar()
{
    m_editando = true;
    // Drops the copy of an earlier edit; otherwise the new values would be appended and every
    // position would point to the old record.
    m_valoresAntigos.clear();
    m_valoresAntigos.reserve(static_cast<size_t>(qryDados.FieldCount()));
    for (const platform::TField* campo : qryDados.Fields())
        m_valoresAntigos.push_back(campo->Value());
}

// Gives each listed field its check, once per opening of the query. Edits and inserts both call
// it, and the flag turns the repeated calls into nothing.
void TProdutos::DefinirValidacoes()
{
    if (m_validacoesDefinidas)
        return;
    m_validacoesDefinidas = true;
    auto definir = [this](const QStringList& nomes, const std::function<void(platform::TField&)>& handler) {
        // A name the query does not select is skipped, so a narrower select simply has fewer
        // checks.
        for (const QString& nome : nomes)
            if (platform::TField* campo = qryDados.FindField(nome))
                campo->OnValidate = handler;
    };
    definir(kPercentuais, [](platform::TField& f) { data::TValidadorCampos::ValidarPercentual(f); });
    definir(kValores, [](platform::TField& f) { data::TValidadorCampos::ValidarValor(f); });
    definir(kQuantidades, [](platform::TField& f) { data::TValidadorCampos::ValidarQuantidade(f); });
    definir({QStringLiteral("alocalizacao")},
            [](platform::TField& f) { data::TValidadorCampos::ValidarLocalizacao(f); });
    definir({QStringLiteral("areferencia")}, [](platform::TField& f) { data::TValidadorCampos::ValidarReferencia(f); });
    // These two checks use this object, for the query's state and the copied values; the others
    // depend on the field alone.
    definir(kIdentidade, [this](platform::TField& f) { ValidarCampoIdentidade(f); });
    definir({QStringLiteral("tipoproduto")}, [this](platform::TField& f) { ValidarAlteracaoTipoProduto(f); });
    definir({QStringLiteral("class_fiscal")}, [](platform::TField& f) { ValidarClassFiscal(f); });
}

// ---- guards ------------------------------------------------------------------------------

bool TProdutos::AlteradoNaEdicao(const platform::TField& campo) const
{
    const auto indice = static_cast<size_t>(campo.Index());
    // Without an edit in progress, or for a field beyond the copy, the answer is "changed". The
    // guards then ask for the permission instead of letting the value through.
    return !m_editando || indice >= m_valoresAntigos.size() || campo.Value() != m_valoresAntigos[indice];
}

void TProdutos::ValidarCampoIdentidade(platform::TField& campo)
{
    // Typing the value it had back is no change of identity.
    if (qryDados.State() == core::DataSetState::Edit && AlteradoNaEdicao(campo) && !TemPermissao(kPermissaoIdentidade))
        throw core::ESecurityError(kMsgSemPermissaoIdentidade);
}

// Works like ValidarCampoIdentidade with a permission of its own. The type of a product being
// inserted is free, because the guard acts in the Edit state only.
void TProdutos::ValidarAlteracaoTipoProduto(platform::TField& campo)
{
    // Every user: the administrator holds every permission anyway.
    if (qryDados.State() == core::DataSetState::Edit && AlteradoNaEdicao(campo) && !TemPermissao(kPermissaoTipo))
        throw core::ESecurityError(kMsgSemPermissaoTipo);
}

void TProdutos::ValidarClassFiscal(platform::TField& campo)
{
    // Only the length is tested. 2 fits "99", 8 fits "99999999", 10 fits "99999999-9" with its
    // dash, and 0 lets the field be emptied.
    const auto tamanho = campo.AsString().size();
    if (tamanho != 0 && tamanho != 2 && tamanho != 8 && tamanho != 10)
        throw core::EValidationError(kMsgNCMInvalido);
}

// ---- stock -------------------------------------------------------------------------------

void TProdutos::ValidarInicializacaoEstoque()
{
    // The base's own conditions are checked first, then the RMA stock. The absolute value makes a
    // negative balance such as -0.5 block the initialisation just as 0.5 does.
    TBaseProdutos::ValidarInicializacaoEstoque();
    if (std::fabs(GetEstoqueRMA()) >= kToleranciaRMA)
        throw core::EOperacaoInvalida(kMsgEstoqueRMA);
}

// Reads the RMA quantity from the database rather than from the open query, for the current
// company and the loaded product. It needs a product loaded and raises an error otherwise; a
// product without stock control gives 0 with no query at all.
double TProdutos::GetEstoqueRMA()
{
    if (!qryDados.Active() || qryDados.IsEmpty())
        throw core::EOperacaoInvalida(kMsgProdutoNaoEncontrado);
    if (!ControlaEstoque())
        return 0.0;
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    sql.SetSQL(kSelectRMA);
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    sql.ParamByName(QStringLiteral("acodproduto")).SetValue(Variant(GetCodProduto()));
    // The query needs a running transaction. One started here is left open, for the module's owner
    // to end.
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    sql.ExecQuery();
    // A row not found and a null quantity both give 0.
    const double rma = sql.Eof() ? 0.0 : Numero(sql.Field(0));
    sql.Close();
    return rma;
}

// The strategy gets this object's own database and transaction, so its work belongs to the same
// transaction as the product's.
IEstoquePtr TProdutosExP::CriarEstrategiaEstoque()
{
    return TEstoqueFactory::CriarEstrategia(GetDatabase(), GetTransaction(), true, false, false);
}

// ---- texts -------------------------------------------------------------------------------

QString TProdutos::GetCodigoDescricao()
{
    // Code "12" with description "PARAFUSO" gives "12-PARAFUSO". The audit uses this as the
    // product's label in its event lines.
    return GetCodProduto() + QLatin1Char('-') + GetDescricao();
}

// Fetches one text from another table by its key. A missing key, an unknown key and a null text
// all give an empty result, so the caller cannot tell them apart.
QString TProdutos::BuscarDescricao(const QString& coluna, const QString& tabela, const QString& colunaChave,
                                   const core::Variant& valorChave)
{
    // SQL takes no parameters for table and column names, so they are put into the statement as
    // text and must first pass as plain identifiers.
    for (const QString& nome : {coluna, tabela, colunaChave})
        if (!Identificador(nome))
            throw core::EArgumentoInvalido(QStringLiteral("BuscarDescricao: nome inválido: %s"), nome);
    // No key, no row (a blank text would not even convert to a numeric key).
    if (Vazio(valorChave))
        return QString();
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    // For the product class this becomes "select adescricao from classes where acodclasse =
    // :acodclasse": the third name serves as both column and parameter.
    sql.SetSQL(QStringLiteral("select %1 from %2 where %3 = :%3").arg(coluna, tabela, colunaChave));
    sql.ParamByName(colunaChave).SetAsString(valorChave.toString());
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    sql.ExecQuery();
    const QString descricao = sql.Eof() ? QString() : sql.Field(0).toString();
    sql.Close();
    return descricao;
}

// The wording used in the history. Keys match exactly, so "1" gives "1 - Mercadoria" while "01",
// "9" and an empty code give "Não informado". It raises no error for an unknown code, which is why
// DescricaoTipoEvento can fall back on it.
QString TProdutos::DescricaoTipoProduto(const QString& codigo)
{
    static const QHash<QString, QString> descricoes = {
        {QStringLiteral("1"), QStringLiteral("1 - Mercadoria")},
        {QStringLiteral("2"), QStringLiteral("2 - Serviço c/ incidência de ICMS")},
        {QStringLiteral("3"), QStringLiteral("3 - Serviço s/ incidência de ICMS")},
        {QStringLiteral("4"), QStringLiteral("4 - Consumo")},
        {QStringLiteral("5"), QStringLiteral("5 - Imobilizado")},
        {QStringLiteral("6"), QStringLiteral("6 - Outros")},
        {QStringLiteral("7"), QStringLiteral("7 - Mercadoria c/ incidência de IPI")},
        {QStringLiteral("8"), QStringLiteral("8 - Mercadoria de Informática")}};
    return descricoes.value(codigo, QStringLiteral("Não informado"));
}

// Accepts any letter case. "niss" gives "Perc. ISS"; a field without a label comes back as its
// upper-case name, so "npeso_bruto" appears as "NPESO_BRUTO".
QString TProdutos::RotuloCampo(const QString& campo)
{
    static const QHash<QString, QString> rotulos = {
        {QStringLiteral("ACODPRODUTO"), QStringLiteral("Código")},
        {QStringLiteral("ADESCRICAO"), QStringLiteral("Descrição")},
        {QStringLiteral("ALOCALIZACAO"), QStringLiteral("Localização")},
        {QStringLiteral("ACLASSE"), QStringLiteral("Cód Grupo")},
        {QStringLiteral("ASUBCLASSE"), QStringLiteral("Cód. Subgrupo")},
        {QStringLiteral("ICODFORN"), QStringLiteral("Fornecedor")},
        {QStringLiteral("AUNIDADE"), QStringLiteral("Unidade")},
        {QStringLiteral("AOBSERVACAO"), QStringLiteral("Observação")},
        {QStringLiteral("NPRECOCUSTO"), QStringLiteral("Preço Custo")},
        {QStringLiteral("NPRECOCOMPRA"), QStringLiteral("Preço Compra")},
        {QStringLiteral("NPRECOVENDALIQ"), QStringLiteral("Preço Venda Líq.")},
        {QStringLiteral("NPRECOVENDA"), QStringLiteral("Preço Venda")},
        {QStringLiteral("NPRECOSUGERIDO"), QStringLiteral("Preço Sugerido")},
        {QStringLiteral("NPRECOCONTABIL"), QStringLiteral("Preço Contábil")},
        {QStringLiteral("NICMSCOMPRA"), QStringLiteral("ICMS Compra")},
        {QStringLiteral("NICMSVENDA"), QStringLiteral("ICMS Venda")},
        {QStringLiteral("NIPI"), QStringLiteral("IPI")},
        {QStringLiteral("NFRETE"), QStringLiteral("Frete")},
        {QStringLiteral("NDESPESASACESSORIAS"), QStringLiteral("Desp. Acessórias")},
        {QStringLiteral("NLUCRO"), QStringLiteral("Perc. Lucro")},
        {QStringLiteral("NISS"), QStringLiteral("Perc. ISS")},
        {QStringLiteral("NSEGURO"), QStringLiteral("Perc. Seguro")},
        {QStringLiteral("ASITUACAOTRIB"), QStringLiteral("Sit. Tributária")},
        {QStringLiteral("NCOMISVEND"), QStringLiteral("Comiss. Vendedor")},
        {QStringLiteral("NOUTROS"), QStringLiteral("Desconto")},
        {QStringLiteral("LSAINALISTADEPRECOS"), QStringLiteral("Sai na Lista de Preço")},
        {QStringLiteral("GFOTOPRODUTO"), QStringLiteral("Foto Produto")},
        {QStringLiteral("ACODBARRAS"), QStringLiteral("Cod. Barras")},
        {QStringLiteral("APOSICAOALIQUOTA"), QStringLiteral("Posição Aliq.")},
        {QStringLiteral("APOSICAOALIQUOTAISS"), QStringLiteral("Posição Aliq. ISS")},
        {QStringLiteral("ALEGENDAALIQUOTA"), QStringLiteral("Legenda Aliquota")},
        {QStringLiteral("LPESAVEL"), QStringLiteral("Pesável")},
        {QStringLiteral("LINATIVO"), QStringLiteral("Inativo")},
        {QStringLiteral("NESTOQINICIAL"), QStringLiteral("Estoque Inicial")},
        {QStringLiteral("NESTOQUEMIN"), QStringLiteral("Estoque Minimo")},
        {QStringLiteral("NESTOQUEMAX"), QStringLiteral("Estoque  Máximo")},
        {QStringLiteral("NPONTORESSUP"), QStringLiteral("Ponto Ressup.")},
        {QStringLiteral("DULTIMACOMPRA"), QStringLiteral("Data Ultima Compra")},
        {QStringLiteral("DULTIMAVENDA"), QStringLiteral("Data Ultima Venda")},
        {QStringLiteral("NQTDEPEND"), QStringLiteral("Qtde Pendente")},
        {QStringLiteral("NQTDEULTCOMPRA"), QStringLiteral("Qtde Ultima Compra")},
        {QStringLiteral("DENCERRAMENTO"), QStringLiteral("Data Encerramento")},
        {QStringLiteral("NFATORREDUCAO"), QStringLiteral("Fator de Redução")},
        {QStringLiteral("TIPOPRODUTO"), QStringLiteral("Tipo Produto")},
        {QStringLiteral("ACODEMPRESA"), QStringLiteral("Codigo da Empresa")},
        {QStringLiteral("NPRECOATACADO"), QStringLiteral("Preco Atacado")},
        {QStringLiteral("NQTDEATACADO"), QStringLiteral("Qtde Atacado")},
        {QStringLiteral("FABRICANTE_ID"), QStringLiteral("Fabricante")},
        {QStringLiteral("UPDATED"), QStringLiteral("Modificado(Updated)")},
        {QStringLiteral("CLASS_ABC"), QStringLiteral("Classe ABC")},
        {QStringLiteral("LCONSIMPFED"), QStringLiteral("Considerar Imp. Federal")},
        {QStringLiteral("NPRECO_A"), QStringLiteral("Preco de Venda A")},
        {QStringLiteral("NPRECO_B"), QStringLiteral("Preco de Venda B")},
        {QStringLiteral("DULT_ATLZ"), QStringLiteral("Data Atualização")},
        {QStringLiteral("GARANTIA"), QStringLiteral("Garantia")},
        {QStringLiteral("NOBS_NOTA"), QStringLiteral("Observ. NF")},
        {QStringLiteral("NPRECOCOMPRA_NF"), QStringLiteral("Preco de Compra NF")},
        {QStringLiteral("AEMBALAGEM"), QStringLiteral("Embalagem")},
        {QStringLiteral("NFATORREDUCAO_COMPRA"), QStringLiteral("Fator Redução Compra")},
        {QStringLiteral("LBALANCO"), QStringLiteral("Em Balanço")},
        {QStringLiteral("NPRECOVENDAUND2"), QStringLiteral("Preco de Venda Und2")},
        {QStringLiteral("NESTOQATUAL"), QStringLiteral("Estoque Atual")},
        {QStringLiteral("NESTOQRESERV"), QStringLiteral("Estoque Reservado")},
        {QStringLiteral("NAGREGADO"), QStringLiteral("Agregado")},
        {QStringLiteral("CLASS_FISCAL"), QStringLiteral("Classificação Fiscal")},
        {QStringLiteral("AOBS_COMPLEMENTAR"), QStringLiteral("Observ. Comple.")},
        {QStringLiteral("ADESCRICAO_FISCAL"), QStringLiteral("Descrição Fiscal")},
        {QStringLiteral("AREFERENCIA"), QStringLiteral("Referência")},
        {QStringLiteral("DCADASTRO"), QStringLiteral("Data Cadastro")},
        {QStringLiteral("NPRECOATACADO_AV"), QStringLiteral("Pr. Atacado AV")},
        {QStringLiteral("NPRECOATACADO_AP"), QStringLiteral("Pr. Atacado AP")},
        {QStringLiteral("NLUCRO2"), QStringLiteral("Lucro 2")},
        {QStringLiteral("NPRECOCOMPRA_NF_IPI"), QStringLiteral("Pr. Compra NF IPI")},
        {QStringLiteral("NPRECOTRANSF"), QStringLiteral("Pr. Transferência")}};
    const QString nome = campo.toUpper();
    return rotulos.value(nome, nome);
}

// ---- audit -------------------------------------------------------------------------------

void TProdutos::ApplyChanges()
{
    // An insert does not set the flag, so a new product is not audited. The audit comes before the
    // base call, while the copied values still describe this edit.
    if (m_editando)
        AuditarAlteracoes(qryDados);
    TBaseProdutos::ApplyChanges();
    // Reached only when the base raised no error. After a failure the flag stays set, so a second
    // attempt audits again; rolling back the transaction removes the rows of the first.
    m_editando = false;
}

void TProdutos::RegistrarEvento(const QString& texto)
{
    // Makes sure the logger, which uses the same transaction, finds it running. Nothing is
    // committed here.
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    m_eventos->RegistrarEventoUsuarioAtual(kTipoEventoAuditoria, texto);
}

// Writes one history row for a changed field. vr_anterior holds the old number for prices and
// rates; the other kinds pass 0 and put both values in the observation text.
void TProdutos::GravarHistorico(const QString& campo, double valorAnterior, const core::Variant& observacao)
{
    // One reading of the clock serves the date and the hour, so the two cannot fall on different
    // sides of midnight.
    const core::DateTime agora = core::DateTime::now();
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    sql.SetSQL(kInsertHistorico);
    sql.ParamByName(QStringLiteral("produto_id")).SetAsInteger(GetID());
    sql.ParamByName(QStringLiteral("dmodificacao")).SetAsDateTime(agora);
    sql.ParamByName(QStringLiteral("vr_anterior")).SetAsFloat(valorAnterior);
    sql.ParamByName(QStringLiteral("campo")).SetAsString(campo.toUpper());
    sql.ParamByName(QStringLiteral("hora")).SetAsDateTime(agora.timePart());
    // A missing text is stored as null, and a longer one keeps its first 200 characters. With long
    // descriptions the new value, which comes last, is the part that gets cut.
    sql.ParamByName(QStringLiteral("aobservacao"))
        .SetValue(Vazio(observacao) ? Variant::null() : Variant(observacao.toString().left(kMaxObservacao)));
    const std::optional<int> usuario = data::CodigoUsuarioAtual();
    // With nobody logged in the row is still written, with a null user.
    sql.ParamByName(QStringLiteral("acodusuario")).SetValue(usuario ? Variant(*usuario) : Variant::null());
    sql.ParamByName(QStringLiteral("sestacao")).SetAsInteger(data::EstacaoAtual());
    sql.ParamByName(QStringLiteral("tipo")).SetAsInteger(GetTipoHistorico());
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    sql.ExecQuery();
}

// Compares each stored field with its copy and sends differences two ways: an event for the user
// log, and a history row if the configuration asks for it. A field takes the first branch that
// fits its name; one that fits none, such as aunidade, leaves no trace. Nothing is changed in the
// product itself.
void TProdutos::AuditarAlteracoes(platform::TDataSet& dataSet)
{
    // The first test avoids asking for a configuration that was not created. In that case the
    // history is off, while events are still written.
    const bool historico = data::ConfigCreated() && data::Config().GetAuditarAltPrecosProduto();
    const QString produto = GetCodigoDescricao();
    const QString alteracao = QStringLiteral("Valor anterior: %s, atual: %s");

    // The single gate for the history setting: the branches below call it without testing the
    // setting themselves.
    auto historicoDe = [&](const QString& campo, double anterior, const Variant& observacao) {
        if (historico)
            GravarHistorico(campo, anterior, observacao);
    };
    // The generic line: "<label> alterado: Produto: <product> de (<old>) para (<new>)".
    auto eventoGenerico = [&](const QString& rotulo, const QString& antigo, const QString& novo) {
        // Compares the displayed texts, not the values: a change from null to an empty text looks
        // the same on both sides and gives no event.
        if (antigo != novo)
            RegistrarEvento(rotulo + QStringLiteral(" alterado: Produto: ") + produto + QStringLiteral(" de (") +
                            antigo + QStringLiteral(") para (") + novo + QLatin1Char(')'));
    };
    // A code with its description from another table: the event shows "<code>-<description>",
    // the history the old code in five digits and the new in `digitosNovo`.
    auto codigoDescrito = [&](const platform::TField& campo, const Variant& antigo, const Variant& novo,
                              const QString& coluna, const QString& tabela, const QString& chave, int digitosAntigo,
                              int digitosNovo) {
        // Two lookups, run just for a code that changed; a missing code costs no query.
        const QString descAntiga = BuscarDescricao(coluna, tabela, chave, antigo);
        const QString descNova = BuscarDescricao(coluna, tabela, chave, novo);
        eventoGenerico(RotuloCampo(campo.FieldName()), Texto(antigo) + QLatin1Char('-') + descAntiga,
                       Texto(novo) + QLatin1Char('-') + descNova);
        // The precision pads the code with zeros: 12 with five digits and "TINTAS" gives
        // "00012-TINTAS", and with six digits "000012-TINTAS". The event line above shows the code
        // without padding.
        const QString textoAntigo =
            Vazio(antigo) ? kVazio : core::Format(QStringLiteral("%.*d-%s"), digitosAntigo, antigo.toInt(), descAntiga);
        const QString textoNovo =
            Vazio(novo) ? kVazio : core::Format(QStringLiteral("%.*d-%s"), digitosNovo, novo.toInt(), descNova);
        historicoDe(campo.FieldName(), 0.0, Variant(core::Format(alteracao, textoAntigo, textoNovo)));
    };

    for (const platform::TField* campo : dataSet.Fields()) {
        const auto indice = static_cast<size_t>(campo->Index());
        // Calculated and lookup fields are not stored, so they are left out. The size test guards
        // the access to the copy below.
        if (campo->FieldKind() != platform::TFieldKind::Data || indice >= m_valoresAntigos.size())
            continue;
        const QString nome = campo->FieldName().toLower();
        const QString rotulo = RotuloCampo(campo->FieldName());
        const Variant& antigo = m_valoresAntigos[indice];
        const Variant novo = campo->Value();

        // Handled before the general equality test, because two values can differ and still be the
        // same amount: null and 0 both count as 0 here and leave no trace.
        if (kPrecos.contains(nome) || kTaxas.contains(nome)) {
            // Any change beyond the tolerance, to zero included.
            const double anterior = Numero(antigo);
            const double atual = Numero(novo);
            if (std::fabs(atual - anterior) <= kToleranciaAlteracao)
                continue;
            if (kPrecos.contains(nome)) {
                // A price's history row carries just the old number, without a text.
                historicoDe(nome, anterior, Variant::null());
                // A sale price going from 10 to 12.5 is logged as "Preço Venda alterado p/ mais",
                // and from 12.5 to 10 as "menos". A change between the two tolerances reaches the
                // history alone.
                if (std::fabs(atual - anterior) > kToleranciaEvento)
                    RegistrarEvento(core::Format(
                        QStringLiteral("%s alterado p/ %s: Produto: %s    De: %.2m -  Para: %.2m"), rotulo,
                        atual - anterior > kToleranciaAlteracao ? QStringLiteral("mais") : QStringLiteral("menos"),
                        produto, anterior, atual));
            } else {
                // A missing rate appears as "Vazio" in this text, while the event line shows it as
                // the number 0.
                historicoDe(nome, anterior,
                            Variant(core::Format(alteracao, TextoOuVazio(antigo), TextoOuVazio(novo))));
                eventoGenerico(rotulo, Variant(anterior).toString(), Variant(atual).toString());
            }
            continue;
        }
        // From here on any difference between the two values counts; branches that display them
        // more coarsely test again.
        if (antigo == novo)
            continue;
        if (nome == QLatin1String("aclasse")) {
            // The old class code is padded to five digits and the new one to six.
            codigoDescrito(*campo, antigo, novo, QStringLiteral("adescricao"), QStringLiteral("classes"),
                           QStringLiteral("acodclasse"), 5, 6);
        } else if (nome == QLatin1String("asubclasse")) {
            codigoDescrito(*campo, antigo, novo, QStringLiteral("adescricao"), QStringLiteral("subclasses"),
                           QStringLiteral("acodsubclasse"), 5, 6);
        } else if (nome == QLatin1String("fabricante_id") || nome == QLatin1String("icodforn")) {
            // Manufacturer and supplier codes both point to the table fornecedor, so one lookup
            // serves them.
            codigoDescrito(*campo, antigo, novo, QStringLiteral("arazaosocial"), QStringLiteral("fornecedor"),
                           QStringLiteral("acodfornecedor"), 6, 6);
        } else if (nome == QLatin1String("tipoproduto")) {
            const QString tipoAntigo = antigo.toString();
            const QString tipoNovo = novo.toString();
            // Null and an empty text differ as values but are the same type code, so they end
            // here.
            if (tipoAntigo == tipoNovo)
                continue;
            // The event takes its wording from the shared type table, the history from
            // DescricaoTipoProduto, so the two may word the same code differently.
            RegistrarEvento(rotulo + QStringLiteral(" alterado: Produto: ") + produto + QStringLiteral("    De (") +
                            DescricaoTipoEvento(tipoAntigo) + QStringLiteral(") Para (") +
                            DescricaoTipoEvento(tipoNovo) + QLatin1Char(')'));
            historicoDe(
                nome, 0.0,
                Variant(core::Format(alteracao, DescricaoTipoProduto(tipoAntigo), DescricaoTipoProduto(tipoNovo))));
        } else if (kFlags.contains(nome)) {
            // Going from null to "F" reads "Não" on both sides and is not reported.
            if (SimNao(antigo) == SimNao(novo))
                continue;
            // The event names just the new state, since a flag's old state follows from it; the
            // history text gives both.
            RegistrarEvento(rotulo + QStringLiteral(" alterado: Produto: ") + produto + QStringLiteral(" (Foi ") +
                            (novo.toString() == QLatin1String("T") ? QStringLiteral("Marcado")
                                                                   : QStringLiteral("Desmarcado")) +
                            QLatin1Char(')'));
            historicoDe(nome, 0.0, Variant(core::Format(alteracao, SimNao(antigo), SimNao(novo))));
        } else if (kTextos.contains(nome)) {
            // One picture replaced by another shows as "(BLOB)" on both sides: no event is
            // written, but the history row still records that it changed.
            eventoGenerico(rotulo, Texto(antigo), Texto(novo));
            historicoDe(nome, 0.0, Variant(core::Format(alteracao, TextoOuVazio(antigo), TextoOuVazio(novo))));
        }
    }
}

// ---- the sale screen's module ------------------------------------------------------------

bool TProdutosHack::Localizar(const core::Variant& key) { return TProdutosExP::Localizar(key); }
// The forwarding methods name TProdutosExP explicitly. Without that prefix each call would come
// back to this class and recurse without end.
bool TProdutosHack::LocalizarPorCodBarras(const QString& codBarras)
{
    return TProdutosExP::LocalizarPorCodBarras(codBarras);
}
bool TProdutosHack::LocalizarPorCodigo(const QString& codigo) { return TProdutosExP::LocalizarPorCodigo(codigo); }
void TProdutosHack::PrepararCodigos(const QStringList& codigos) { TProdutosExP::PrepararCodigos(codigos); }
void TProdutosHack::DescartarCodigos() { TProdutosExP::DescartarCodigos(); }
bool TProdutosHack::LocalizarPorReferencia(const QString& referencia)
{
    return TProdutosExP::LocalizarPorReferencia(referencia);
}
QString TProdutosHack::GetClassFiscal() { return TProdutosExP::GetClassFiscal(); }
QString TProdutosHack::GetCodProduto() { return TProdutosExP::GetCodProduto(); }
QString TProdutosHack::GetCodBarras() { return TProdutosExP::GetCodBarras(); }
QString TProdutosHack::GetSituacaoTributaria() { return TProdutosExP::GetSituacaoTributaria(); }
QString TProdutosHack::GetDescricao() { return TProdutosExP::GetDescricao(); }
double TProdutosHack::GetEstoqueSetor(const core::Variant& setores, int tipo)
{
    return TProdutosExP::GetEstoqueSetor(setores, tipo);
}
// Takes the product by its code, unlike GetEstoqueSetor above, whose arguments name no product.
double TProdutosHack::GetEstoqueSetorDoCodigo(const QString& codigo, const core::Variant& setores, int tipo)
{
    return TProdutosExP::GetEstoqueSetorDoCodigo(codigo, setores, tipo);
}
bool TProdutosHack::ControlaEstoque() { return TProdutosExP::ControlaEstoque(); }
QByteArray TProdutosHack::CarregarFoto() { return TProdutosExP::CarregarFoto(); }
int TProdutosHack::GetID() { return TProdutosExP::GetID(); }
bool TProdutosHack::GetInativo() { return TProdutosExP::GetInativo(); }
QString TProdutosHack::GetLegendaAliquota() { return TProdutosExP::GetLegendaAliquota(); }
bool TProdutosHack::GetPesavel() { return TProdutosExP::GetPesavel(); }
int TProdutosHack::GetPosicaoAliquota() { return TProdutosExP::GetPosicaoAliquota(); }
QString TProdutosHack::GetReferencia() { return TProdutosExP::GetReferencia(); }
QString TProdutosHack::GetUnidade() { return TProdutosExP::GetUnidade(); }
bool TProdutosHack::GetVendaFracionada() { return TProdutosExP::GetVendaFracionada(); }
QString TProdutosHack::GetTipoProduto() { return TProdutosExP::GetTipoProduto(); }

// Keep the order of the last two arguments: a number and a bool convert into each other silently,
// so swapping them would still compile.
void TProdutosHack::MovimentarEstoqueDocumento(const QString& observacao, const core::Variant& numNota,
                                               const core::DateTime& data, double quantidade, bool reservado)
{
    TProdutosExP::MovimentarEstoqueDocumento(observacao, numNota, data, quantidade, reservado);
}

void TProdutosHack::SetPedidoId(int pedidoId) { TProdutosExP::SetPedidoId(pedidoId); }
void TProdutosHack::SetSetorEstoque(const core::Variant& setor) { TProdutosExP::SetSetorEstoque(setor); }
// The price is forwarded for reading by kind; no price setter is among these methods.
double TProdutosHack::GetPreco(int tipo) { return TProdutosExP::GetPreco(tipo); }
void TProdutosHack::SetClassFiscal(const QString& value) { TProdutosExP::SetClassFiscal(value); }
void TProdutosHack::SetCodProduto(const QString& value) { TProdutosExP::SetCodProduto(value); }
void TProdutosHack::SetCodBarras(const QString& value) { TProdutosExP::SetCodBarras(value); }
void TProdutosHack::SetSituacaoTributaria(const QString& value) { TProdutosExP::SetSituacaoTributaria(value); }

// Both forms, for one code and for a list, are defined in this class, because declaring one of
// them alone would hide the base's other form from callers.
void TProdutosHack::AtualizarDataUltimaVenda(const QString& codProduto, const core::DateTime& data)
{
    TProdutosExP::AtualizarDataUltimaVenda(codProduto, data);
}

void TProdutosHack::AtualizarDataUltimaVenda(const QStringList& codigos, const core::DateTime& data)
{
    TProdutosExP::AtualizarDataUltimaVenda(codigos, data);
}

void TProdutosHack::SetDescricao(const QString& value) { TProdutosExP::SetDescricao(value); }
void TProdutosHack::SetID(int value) { TProdutosExP::SetID(value); }
void TProdutosHack::SetInativo(bool value) { TProdutosExP::SetInativo(value); }
void TProdutosHack::SetLegendaAliquota(const QString& value) { TProdutosExP::SetLegendaAliquota(value); }
void TProdutosHack::SetPesavel(bool value) { TProdutosExP::SetPesavel(value); }
void TProdutosHack::SetPosicaoAliquota(int value) { TProdutosExP::SetPosicaoAliquota(value); }
void TProdutosHack::SetReferencia(const QString& value) { TProdutosExP::SetReferencia(value); }
void TProdutosHack::SetUnidade(const QString& value) { TProdutosExP::SetUnidade(value); }
void TProdutosHack::SetVendaFracionada(bool value) { TProdutosExP::SetVendaFracionada(value); }
void TProdutosHack::SetTipoProduto(const QString& value) { TProdutosExP::SetTipoProduto(value); }
double TProdutosHack::GetEstoqueDisponivel() { return TProdutosExP::GetEstoqueDisponivel(); }
double TProdutosHack::GetEstoqueReservado() { return TProdutosExP::GetEstoqueReservado(); }

// The two bools have the same type, so nothing but their position tells verificar from
// limitarAoDisponivel.
void TProdutosHack::ReservarPedido(int pedidoId, bool verificar, bool limitarAoDisponivel)
{
    TProdutosExP::ReservarPedido(pedidoId, verificar, limitarAoDisponivel);
}

void TProdutosHack::CancelarReservasDoPedido(int pedidoId) { TProdutosExP::CancelarReservasDoPedido(pedidoId); }
// The class travels as a Variant in both directions, so a null can pass through unchanged instead
// of turning into an empty text.
core::Variant TProdutosHack::GetClasse() { return TProdutosExP::GetClasse(); }
void TProdutosHack::SetClasse(const core::Variant& value) { TProdutosExP::SetClasse(value); }

} // namespace commerce
