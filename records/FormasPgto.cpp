/*
 * Runs the FORMAS_PGTO record on the inherited dataset qryDados: reads it with its joins, keeps
 * linked fields in step while a row is edited, and checks the row before it is posted. The
 * constructors hook three dataset events; opening then attaches validators to the fields, so an
 * assignment to a flag column or to either brand field passes through a handler that updates its
 * counterparts. Both the flag columns and the FLAGS bits are consulted at save time, which is why
 * edits must go through the fields. Searches build their conditions on the alias f from the shared
 * FROM clause. The static lookups work on the global connection, either with a direct query or
 * through a temporary object.
 */
#include "records/FormasPgto.h"

#include <QScopedValueRollback>
#include <QStringList>

#include "commerce/CodDescBizObj.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Instalacao.h"
#include "data/ValidadorCampos.h"
#include "platform/DataSet.h"
#include "platform/IBSQL.h"

namespace records {

using core::Variant;
using platform::TField;

namespace {

// The aliases cod_bandeira and descr_bandeira become the fields that the brand handlers look up by
// name, so renaming one here means renaming it there.
const QString kSelecao =
    QStringLiteral("f.*, c.anome nome_adm, b.codigo cod_bandeira, b.descricao descr_bandeira ");
// Left joins keep a form that has no administrator or brand; its joined columns simply read null.
// The conditions further down depend on the alias f.
const QString kOrigem = QStringLiteral("formas_pgto f left join cliente c on (f.adm_cartao_id = c.acodcliente) "
                                       "left join cartoes_bandeiras b on (f.bandeira_id = b.id)");

// The table's own columns; the joined ones are never written.
const QStringList& Colunas()
{
    // A new table column arrives through f.* by itself, but it must also be added here to be
    // written. COD_BANDEIRA is absent because the choice of brand is stored through BANDEIRA_ID.
    static const QStringList colunas = {
        "CODIGO",   "ID",          "DESCRICAO",     "SISTEMA",     "LINATIVO",
        "FLAGS",    "A_VISTA",     "PGT_FUT",       "CARTAO",      "DEBITO",
        "PIX",      "IS_CASH",     "PERMITE_TROCO", "PERMITE_TEF", "PODE_EMITIR_ROMANEIO",
        "E_DEPOSITO_EM_CONTA",     "E_RESSARCIVEL", "TIPO_DOC",    "NDESCONTO_MAX",
        "NIOF",     "NPRZMEDMIN",  "NPRZMEDMAX",    "ADM_CARTAO_ID", "BANDEIRA_ID",
        "ACODCFE",  "ACODNFCE"};
    return colunas;
}

data::TUpdateStatements Instrucoes()
{
    return commerce::InstrucoesDeGravacao(QStringLiteral("FORMAS_PGTO"), QStringLiteral("CODIGO"), Colunas());
}

// The flag column whose change sets or clears each FLAGS bit.
struct TColunaBit
{
    const char* coluna;
    int bit;
};
// SISTEMA and IS_CASH have no entry, so setting them leaves FLAGS alone. Bits 2 and 128 therefore
// keep the value the row was read with.
constexpr TColunaBit kColunasBits[] = {
    {"A_VISTA", TFormasPgto::kFlagEquivDinheiro}, {"PGT_FUT", TFormasPgto::kFlagPgtoFuturo},
    {"CARTAO", TFormasPgto::kFlagCartao},         {"DEBITO", TFormasPgto::kFlagDebito},
    {"PIX", TFormasPgto::kFlagPix},
};

// Whole elements only: "0", "," or "" are not codes.
bool Membro(const QString& valor, const QStringList& lista)
{
    return !valor.isEmpty() && lista.contains(valor);
}

// The key as bound: wider than the column, so a longer code finds nothing instead of
// failing on the parameter's size.
const QString kCondicaoCodigo = QStringLiteral("f.codigo = cast(:codigo as varchar(40))");

} // namespace

// The match is exact and untrimmed: "01" passes, while "1" and "06" do not. The list is split
// once, on the first call.
bool TFormasPgto::CodigoMeioPagamentoValido(const QString& codigo)
{
    static const QStringList codigos = QStringLiteral("01,02,03,04,05,10,11,12,13,14,15,16,17,18,19,20,21,22,90,99")
                                           .split(u',');
    return Membro(codigo, codigos);
}

TFormasPgto::TFormasPgto() : TDataSetBizObj(Tabela())
{
    Init();
}

TFormasPgto::TFormasPgto(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

// The handlers capture this, and qryDados belongs to the base class, so it outlives this part of
// the object. Unhooking them keeps an event raised during base destruction from calling into
// members that are already gone.
TFormasPgto::~TFormasPgto()
{
    qryDados.AfterOpen = nullptr;
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

data::TTableDef TFormasPgto::Tabela()
{
    return {.selectList = kSelecao,
            .fromClause = kOrigem,
            .keyFields = {QStringLiteral("f.codigo")},
            .statements = Instrucoes()};
}

// Must run before the first open, because the field validators are attached from AfterOpen. Both
// constructors call it for that reason.
void TFormasPgto::Init()
{
    qryDados.AfterOpen = [this] { AposAbrir(); };
    qryDados.OnNewRecord = [this] { NovoRegistro(); };
    qryDados.BeforePost = [this] { AntesDeGravar(); };
}

// Runs after each open, since the validators live on field objects that are created anew. The
// names looked up here must all come from kSelecao.
void TFormasPgto::AposAbrir()
{
    // Handlers of the fields made on open; they go when the query closes.
    for (const char* nome : {"NPRZMEDMIN", "NPRZMEDMAX"})
        FieldByName(QLatin1String(nome)).OnValidate = [](TField& f) { data::TValidadorCampos::ValidarValor(f); };
    for (const char* nome : {"NIOF", "NDESCONTO_MAX"})
        FieldByName(QLatin1String(nome)).OnValidate = [](TField& f) {
            data::TValidadorCampos::ValidarPercentual(f);
        };
    for (const char* nome : {"ACODCFE", "ACODNFCE"})
        FieldByName(QLatin1String(nome)).OnValidate = [](TField& f) {
            // An empty string is refused too, since Membro rejects it.
            if (!CodigoMeioPagamentoValido(f.AsString()))
                throw core::EValidationError(kMsgCodigoInvalido);
        };
    for (const TColunaBit& c : kColunasBits) {
        // Copied to a local so that each lambda holds its own bit value.
        const int bit = c.bit;
        FieldByName(QLatin1String(c.coluna)).OnValidate = [this, bit](TField& f) { AplicarBit(f, bit); };
    }
    FieldByName(QStringLiteral("BANDEIRA_ID")).OnValidate = [this](TField& f) { BandeiraAlterada(f); };
    FieldByName(QStringLiteral("COD_BANDEIRA")).OnValidate = [this](TField& f) { CodBandeiraAlterado(f); };
}

// Fills a new row with defaults through the same fields the user edits, so the validators see
// these values as well. Writing "F" to the five columns of kColunasBits clears bits that are not
// set, and FLAGS stays 1.
void TFormasPgto::NovoRegistro()
{
    FieldByName(QStringLiteral("FLAGS")).SetAsInteger(kFlagForma);
    for (const char* nome : {"SISTEMA", "A_VISTA", "PGT_FUT", "CARTAO", "DEBITO", "PIX", "PODE_EMITIR_ROMANEIO",
                             "LINATIVO", "IS_CASH", "PERMITE_TROCO", "PERMITE_TEF", "E_DEPOSITO_EM_CONTA",
                             "E_RESSARCIVEL"})
        FieldByName(QLatin1String(nome)).SetAsString(QStringLiteral("F"));
    FieldByName(QStringLiteral("NDESCONTO_MAX")).SetAsFloat(0);
    FieldByName(QStringLiteral("NPRZMEDMIN")).SetAsInteger(0);
    FieldByName(QStringLiteral("NPRZMEDMAX")).SetAsInteger(30);
    FieldByName(QStringLiteral("NIOF")).SetAsFloat(0);
    FieldByName(QStringLiteral("TIPO_DOC")).SetAsString(QStringLiteral("O"));
}

// Changes one bit and preserves the others. From FLAGS 1, A_VISTA "T" gives 5, then CARTAO "T"
// gives 21, then A_VISTA "F" gives 17. Any value other than "T", null included, clears the bit.
void TFormasPgto::AplicarBit(TField& campo, int bit)
{
    // A form read with a null FLAGS starts from no bit at all.
    TField& flags = FieldByName(QStringLiteral("FLAGS"));
    const int atual = flags.AsInteger();
    flags.SetAsInteger(campo.AsString() == QLatin1String("T") ? (atual | bit) : (atual & ~bit));
}

// Brings the joined code and description into line with a new BANDEIRA_ID. It also runs when
// CodBandeiraAlterado writes the id; m_gravandoBandeiraId is then set and the code field is left
// alone, because that is the field being validated.
void TFormasPgto::BandeiraAlterada(TField& campo)
{
    TField& descricao = FieldByName(QStringLiteral("DESCR_BANDEIRA"));
    TField& codigo = FieldByName(QStringLiteral("COD_BANDEIRA"));
    if (campo.IsNull()) {
        if (!m_gravandoBandeiraId) {
            // Clearing the code fires CodBandeiraAlterado, which returns at once while this guard
            // is set. The guard restores the old value on leaving the block, even by an exception.
            const QScopedValueRollback<bool> guarda(m_gravandoCodBandeira, true);
            codigo.Clear();
        }
        descricao.Clear();
        return;
    }
    platform::TIBSQL consulta(GetDatabase(), GetTransaction());
    consulta.SetSQL(QStringLiteral("select codigo, descricao from cartoes_bandeiras where id = :id"));
    consulta.ParamByName(QStringLiteral("id")).SetValue(campo.Value());
    // The query needs an active transaction; one that the caller already started is used as it is.
    data::IniciarSeInativa(GetTransaction());
    consulta.ExecQuery();
    if (consulta.Eof()) {
        consulta.Close();
        return;
    }
    // Both values are taken out before the query closes, and the fields are written afterwards, as
    // those writes can fire further handlers.
    const Variant codigoBandeira = consulta.Field(0);
    const Variant descricaoBandeira = consulta.Field(1);
    consulta.Close();
    if (!m_gravandoBandeiraId) {
        const QScopedValueRollback<bool> guarda(m_gravandoCodBandeira, true);
        codigo.SetValue(codigoBandeira);
    }
    descricao.SetValue(descricaoBandeira);
}

// Turns a typed brand code into BANDEIRA_ID. If code 3 belongs to id 7, the id field receives 7,
// and that write fires BandeiraAlterada, which fetches the description but does not write the code
// back.
void TFormasPgto::CodBandeiraAlterado(TField& campo)
{
    if (m_gravandoCodBandeira)
        return;
    TField& bandeira = FieldByName(QStringLiteral("BANDEIRA_ID"));
    if (campo.IsNull()) {
        const QScopedValueRollback<bool> guarda(m_gravandoBandeiraId, true);
        // This write also reaches BandeiraAlterada, whose null branch clears the description.
        bandeira.Clear();
        return;
    }
    const Variant id = data::ValorEscalar(GetDatabase(), GetTransaction(),
                                          QStringLiteral("select id from cartoes_bandeiras where codigo = :codigo"),
                                          {{QStringLiteral("codigo"), Variant(campo.AsInteger())}});
    if (id.isNull())
        return;
    const QScopedValueRollback<bool> guarda(m_gravandoBandeiraId, true);
    bandeira.SetValue(id);
}

bool TFormasPgto::Flag(const char* coluna)
{
    return FieldByName(QLatin1String(coluna)).AsString() == QLatin1String("T");
}

// Reduces the masked value to 0 or 1: with FLAGS 21, bit 16 yields 16 and so returns 1, while bit
// 32 returns 0. Callers such as EquivDinheiroPorCodigo compare the result with 1.
int TFormasPgto::Bit(int bit)
{
    return (GetFlags() & bit) != 0 ? 1 : 0;
}

// Runs from BeforePost, where an exception stops the post. The first rule broken decides the
// message, so reordering the checks changes what the operator sees. The SQL count for the deposit
// form comes last and runs only once the row has passed its other rules.
void TFormasPgto::AntesDeGravar()
{
    const QString codigo = GetCodigo();
    const QString tipoDoc = FieldByName(QStringLiteral("TIPO_DOC")).AsString();
    const int flags = GetFlags();
    const bool semAdministradora = FieldByName(QStringLiteral("ADM_CARTAO_ID")).IsNull();

    // Tests the SISTEMA column, whereas GetDoSistema and the hiding of system forms use FLAGS bit
    // 2.
    if (Flag("SISTEMA"))
        throw core::EValidationError(kMsgSistema);
    if (GetDescricao().length() < 3)
        throw core::EValidationError(kMsgDescricao);
    if (codigo == QLatin1String("00") && !Flag("E_RESSARCIVEL"))
        throw core::EValidationError(kMsgDinheiroRessarcivel);
    // Equal limits are accepted: 30 and 30 pass, 31 and 30 do not.
    if (GetNPrzMedMax() < GetNPrzMedMin())
        throw core::EValidationError(kMsgPrazoMedio);
    // Uses the raw column, not GetTipoDoc, so an empty type is not turned into "O" before it is
    // checked.
    if (data::DescricaoTipoTitulo(tipoDoc) == QLatin1String("*ERRO*"))
        throw core::EValidationError(kMsgTipoDocInvalido, tipoDoc);
    // An exact comparison with 1 + 4 + 16 = 21. A form that also has the debit bit gives 53 and
    // does not enter this block.
    if (flags == (kFlagForma | kFlagEquivDinheiro | kFlagCartao)) {
        if (tipoDoc != QLatin1String("T"))
            throw core::EValidationError(kMsgTipoDocCartao);
        if (data::Config().GetCodCliente() == data::ciContabil && semAdministradora)
            throw core::EValidationError(kMsgAdministradora);
    }
    // The reverse of the rule above, and it applies whatever FLAGS holds: an administrator may be
    // given only with document type "T".
    if (tipoDoc != QLatin1String("T") && !semAdministradora)
        throw core::EValidationError(kMsgAdministradoraTipoDoc);
    if (!Flag("A_VISTA")) {
        if (codigo == QLatin1String("00"))
            throw core::EValidationError(kMsgDinheiroPrazo);
        // Bit 128 is the exception that lets a form without A_VISTA be marked IS_CASH.
        if (Flag("IS_CASH") && (flags & kFlagPrazoComoDinheiro) == 0)
            throw core::EValidationError(kMsgPrazoComoDinheiro);
        if (tipoDoc == QLatin1String("F"))
            throw core::EValidationError(kMsgFaturarPrazo);
    }
    // Exactly 5, so any further bit, such as PIX (69), takes the form out of this rule.
    if (flags == (kFlagForma | kFlagEquivDinheiro) && (tipoDoc == QLatin1String("B") || tipoDoc == QLatin1String("D")))
        throw core::EValidationError(kMsgAVistaTipoDoc);
    // Here the card bit is masked, so the rule covers every card form, with or without the debit
    // or cash bits.
    if (data::Config().GetCodCliente() == data::ciContabil && (flags & kFlagCartao) != 0 &&
        FieldByName(QStringLiteral("BANDEIRA_ID")).IsNull())
        throw core::EValidationError(kMsgBandeira);
    if (Flag("E_DEPOSITO_EM_CONTA")) {
        // Any other form with the flag, whatever order the rows come in; a form whose code
        // is being changed is not "another" one.
        const Variant antigo = FieldByName(QStringLiteral("CODIGO")).OldValue();
        // A new row has no old code, so the current one is bound twice. Comparing with a null
        // would make the condition unknown for every row, the count would be 0 and a second
        // deposit form would pass.
        const Variant outras = data::ValorEscalar(
            GetDatabase(), GetTransaction(),
            QStringLiteral("select count(*) from formas_pgto where e_deposito_em_conta = 'T' "
                           "and codigo <> cast(:codigo as varchar(40)) and codigo <> cast(:antigo as varchar(40))"),
            {{QStringLiteral("codigo"), Variant(codigo)},
             {QStringLiteral("antigo"), antigo.isNull() ? Variant(codigo) : Variant(antigo.toString())}});
        if (outras.toInt() > 0)
            throw core::EValidationError(kMsgDepositoEmConta);
    }
}

// The list is taken by value, so the caller's copy is not changed. With no conditions at all the
// result is an empty string. The literal 2 must stay equal to kFlagSistema.
QString TFormasPgto::Condicao(QStringList condicoes) const
{
    if (OcultarFormasDoSistema)
        condicoes << QStringLiteral("bin_and(f.flags, 2) = 0");
    return condicoes.join(QStringLiteral(" and "));
}

// An empty code is bound as null, and an SQL equality with null matches no row, so the dataset
// opens empty but with its fields in place.
bool TFormasPgto::Localizar(const Variant& codigo)
{
    return OpenWhere(Condicao({kCondicaoCodigo}),
                     {{QStringLiteral("codigo"), codigo.isNull() || codigo.isEmpty() ? Variant::null()
                                                                                      : Variant(codigo.toString())}});
}

// A row matches when it shares at least one bit with flags: 48 lists forms with the card bit, the
// debit bit or both. Passing 0 matches nothing, which is why -1 stands for no filter.
bool TFormasPgto::AbrirTodos(const QString& orderBy, int flags)
{
    // Column names in an ORDER BY cannot be bound as parameters, so the text is checked before
    // anything is opened.
    data::VerificarOrdem(orderBy, true);
    QStringList condicoes;
    data::TParamValues valores;
    if (flags != -1) {
        condicoes << QStringLiteral("bin_and(f.flags, :flags) <> 0");
        valores.push_back({QStringLiteral("flags"), Variant(flags)});
    }
    if (SomenteAtivas)
        condicoes << QStringLiteral("f.linativo = 'F'");
    return OpenList(Condicao(condicoes), valores, orderBy.trimmed());
}

// Does not go through Condicao, so a system form is reported as existing even when
// OcultarFormasDoSistema hides it from Localizar.
bool TFormasPgto::Existe(const Variant& codigo)
{
    if (codigo.isNull() || codigo.isEmpty())
        return false;
    return ExistsWhere(kCondicaoCodigo, {{QStringLiteral("codigo"), Variant(codigo.toString())}});
}

QString TFormasPgto::GetCodigo()
{
    return FieldByName(QStringLiteral("CODIGO")).AsString();
}

QString TFormasPgto::GetDescricao()
{
    return FieldByName(QStringLiteral("DESCRICAO")).AsString();
}

bool TFormasPgto::GetLInativo()
{
    return Flag("LINATIVO");
}

int TFormasPgto::GetFlags()
{
    return FieldByName(QStringLiteral("FLAGS")).AsInteger();
}

int TFormasPgto::GetDoSistema()
{
    return Bit(kFlagSistema);
}

int TFormasPgto::GetEquivDinheiro()
{
    return Bit(kFlagEquivDinheiro);
}

int TFormasPgto::GetECartao()
{
    return Bit(kFlagCartao);
}

int TFormasPgto::GetECartaoDebito()
{
    return Bit(kFlagDebito);
}

bool TFormasPgto::GetPermiteTroco()
{
    return GetCodigo() == QLatin1String("00") || Flag("PERMITE_TROCO");
}

bool TFormasPgto::GetPermiteTef()
{
    return Flag("PERMITE_TEF");
}

bool TFormasPgto::GetPodeEmitirRomaneio()
{
    return Flag("PODE_EMITIR_ROMANEIO");
}

bool TFormasPgto::GetEDepositoEmConta()
{
    return Flag("E_DEPOSITO_EM_CONTA");
}

bool TFormasPgto::GetERessarcivel()
{
    return Flag("E_RESSARCIVEL");
}

// The default applies to reading only; the field itself is not changed.
QString TFormasPgto::GetTipoDoc()
{
    const QString tipo = FieldByName(QStringLiteral("TIPO_DOC")).AsString();
    return tipo.isEmpty() ? QStringLiteral("O") : tipo;
}

double TFormasPgto::GetNdescontoMax()
{
    return FieldByName(QStringLiteral("NDESCONTO_MAX")).AsFloat();
}

double TFormasPgto::GetNIOF()
{
    return FieldByName(QStringLiteral("NIOF")).AsFloat();
}

int TFormasPgto::GetNPrzMedMin()
{
    return FieldByName(QStringLiteral("NPRZMEDMIN")).AsInteger();
}

int TFormasPgto::GetNPrzMedMax()
{
    return FieldByName(QStringLiteral("NPRZMEDMAX")).AsInteger();
}

Variant TFormasPgto::GetAdmCartaoID()
{
    return FieldByName(QStringLiteral("ADM_CARTAO_ID")).Value();
}

QString TFormasPgto::GetACodCFE()
{
    return FieldByName(QStringLiteral("ACODCFE")).AsString();
}

QString TFormasPgto::GetACodNFCE()
{
    return FieldByName(QStringLiteral("ACODNFCE")).AsString();
}

// Queries directly instead of building a whole record object. The transaction may be started here
// and is not ended here.
bool TFormasPgto::ObterDescricaoPorCodigo(const QString& codigo, QString& descricao)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBSQL consulta(conexao.GetDatabase(), conexao.GetDefaultTransaction());
    consulta.SetSQL(QStringLiteral("select descricao from formas_pgto f where codigo = cast(:codigo as varchar(40))"));
    consulta.ParamByName(QStringLiteral("codigo")).SetValue(Variant(codigo));
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    consulta.ExecQuery();
    const bool achou = !consulta.Eof();
    if (achou)
        descricao = consulta.Field(0).toString();
    consulta.Close();
    return achou;
}

// The temporary object keeps OcultarFormasDoSistema at false, so system forms are found too. An
// empty code finds nothing and ends in the exception.
bool TFormasPgto::EquivDinheiroPorCodigo(const QString& codigo)
{
    TFormasPgto formas;
    if (!formas.Localizar(codigo))
        throw core::ERecNotFoundError(QStringLiteral("Forma de Pagamento"), codigo);
    return formas.GetEquivDinheiro() == 1;
}

// Reads the E_RESSARCIVEL column, as this property has no FLAGS bit; the lookup and the failure
// work as in EquivDinheiroPorCodigo.
bool TFormasPgto::ERessarcivelPorCodigo(const QString& codigo)
{
    TFormasPgto formas;
    if (!formas.Localizar(codigo))
        throw core::ERecNotFoundError(QStringLiteral("Forma de Pagamento"), codigo);
    return formas.GetERessarcivel();
}

} // namespace records
