// The customer register: lookups within the company, the row checks and the guarded write.
#include "commerce/Clientes.h"

#include <QImage>

#include "commerce/Financeiro.h"
#include "commerce/Utilidades.h"
#include "core/CryptService.h"
#include "core/Exceptions.h"
#include "core/Validadores.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/TableDataUpdater.h"
#include "data/ValidadorCampos.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;
using platform::TField;
using platform::TUpdateKind;

namespace {

// Never written by this program: the card number and its expiry (kept for the back
// office's old rows only).
const QStringList kNuncaGravadas = {QStringLiteral("ACARTAO"), QStringLiteral("DDATAVENCIMENTO")};

// The supplier columns that follow the customer's, in order: customer column, supplier's.
const std::pair<const char*, const char*> kIdentidadeFornecedor[] = {
    {"anome", "arazaosocial"}, {"aapelido", "afantasia"}, {"aendereco", "aendereco"}, {"nnumero", "nnumero"},
    {"abairro", "abairro"},    {"acidade", "acidade"},    {"auf", "auf"},             {"acep", "acep"},
    {"afone", "afone"},        {"aemail", "aemail"},      {"arg", "arg"},             {"acgf", "acgf"},
    {"ind_ie", "ind_ie"}};

const QString kMsgCPFDuplicado = QStringLiteral("Já existe um registro cadastrado com o mesmo CPF");
const QString kMsgCNPJDuplicado =
    QStringLiteral("Já existe um registro com o mesmo CNPJ e IE. Verifique e tente novamente");

// Names the table and key but gives no write statements: the rows are written by GravarAlteracao,
// through the OnUpdateRecord hook set in Init.
data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("c.*"),
            .fromClause = QStringLiteral("cliente c"),
            .keyFields = {QStringLiteral("ACODCLIENTE")},
            .updateTable = QStringLiteral("CLIENTE")};
}

// Uses the alias c of the from clause in Tabela, as do the conditions passed to Abrir.
const QString kCondicaoEmpresa = QStringLiteral("c.acodempresa = :acodempresa");

} // namespace

TClientes::TClientes() : TPessoas(Tabela())
{
    Init();
}

TClientes::TClientes(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TPessoas(Tabela(), database, transaction)
{
    Init();
}

TClientes::~TClientes()
{
    // The three handlers capture this object, so they are detached before it is torn down.
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
    qryDados.OnUpdateRecord = nullptr;
}

// Ties the row's life to three steps: NovoRegistro fills the defaults when a row is started,
// ValidarRegistro checks it when it is posted, and GravarAlteracao writes it when the updates are
// applied. A posted row has therefore not reached the database yet.
void TClientes::Init()
{
    qryDados.OnNewRecord = [this] { NovoRegistro(); };
    qryDados.BeforePost = [this] {
        // Switching the checks off skips ValidarRegistro and the check of the seller and broker
        // fields. The duplicate check in GravarAlteracao does not look at this flag and still
        // runs.
        if (m_validacoes)
            ValidarRegistro();
    };
    qryDados.OnUpdateRecord = [this](TUpdateKind kind, platform::TUpdateAction& action) {
        GravarAlteracao(kind);
        // Tells the dataset that the row has been dealt with, so it does not try to write it
        // again.
        action = platform::TUpdateAction::Applied;
    };
}

// ---- lookups -------------------------------------------------------------------------------

bool TClientes::Abrir(const QString& condicao, data::TParamValues parametros, const QString& orderBy, bool lista)
{
    // The company condition comes first and the caller's is joined with "and", so a condition
    // containing "or" must bring its own parentheses, as in LocalizarPorCNPJouCPF. Without them
    // the second half would reach into other companies.
    QString texto = kCondicaoEmpresa;
    if (!condicao.isEmpty())
        texto += QStringLiteral(" and ") + condicao;
    // The list was received by value, so adding the company here does not alter the caller's.
    parametros.emplace_back(QStringLiteral("acodempresa"), Variant(data::EmpresaAtual()));
    return lista ? OpenList(texto, parametros, orderBy) : OpenWhere(texto, parametros, orderBy);
}

bool TClientes::Localizar(const Variant& codigo)
{
    // The code is the key and is not null in stored rows, so a blank code opens the module without
    // a row.
    if (codigo.isNull() || codigo.isEmpty())
        return Abrir(QStringLiteral("c.acodcliente is null"), {});
    return Abrir(QStringLiteral("c.acodcliente = :acodcliente"), {{QStringLiteral("acodcliente"), codigo}});
}

// Reads the filter as bits: 1 for atipo 'F', 2 for atipo 'J' and 4 for tipo_cadastro 'C'. A filter
// of 5 gives "c.tipo_cadastro = 'C' and c.atipo in ('F')", and 3 gives "c.atipo in ('F','J')".
// With 0 no bit is set and the text is empty, which Abrir takes as the whole company.
QString TClientes::CondicaoFiltro(int filtro)
{
    // These two values mean no restriction and must leave early: both have bit 4 set, so further
    // down they would limit the list to tipo_cadastro 'C'.
    if (filtro == -1 || filtro == 7)
        return QString();
    QStringList condicoes;
    if (filtro & 4)
        condicoes << QStringLiteral("c.tipo_cadastro = 'C'");
    QStringList tipos;
    if (filtro & 1)
        tipos << QStringLiteral("'F'");
    if (filtro & 2)
        tipos << QStringLiteral("'J'");
    if (!tipos.isEmpty())
        condicoes << QStringLiteral("c.atipo in (%1)").arg(tipos.join(u','));
    return condicoes.join(QStringLiteral(" and "));
}

bool TClientes::AbrirTodos(const QString& orderBy, int filtro)
{
    return Abrir(CondicaoFiltro(filtro), {}, orderBy, true);
}

bool TClientes::Existe(const Variant& codigo)
{
    if (codigo.isNull() || codigo.isEmpty())
        return false;
    // Does not pass through Abrir, so the company has to be named here as well; a code that
    // belongs to another company counts as missing.
    return ExistsWhere(QStringLiteral("c.acodempresa = :acodempresa and c.acodcliente = :acodcliente"),
                       {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                        {QStringLiteral("acodcliente"), codigo}});
}

bool TClientes::LocalizarPorCPF(const QString& cpf)
{
    return Abrir(QStringLiteral("c.acpf = :acpf"), {{QStringLiteral("acpf"), Variant(cpf)}});
}

bool TClientes::LocalizarPorCNPJ(const QString& cnpj)
{
    return Abrir(QStringLiteral("c.acgc = :acgc"), {{QStringLiteral("acgc"), Variant(cnpj)}});
}

bool TClientes::LocalizarPorCNPJouCPF(const Variant& valor)
{
    // One value against two columns of different lengths: typed as the longer, so a CNPJ
    // too long for the CPF column still finds its customer by CNPJ.
    return Abrir(QStringLiteral("(c.acgc = cast(:cnpj_cpf as varchar(14)) or c.acpf = cast(:cnpj_cpf as varchar(14)))"),
                 {{QStringLiteral("cnpj_cpf"), Variant(core::VarToText(valor))}});
}

// Turns a set of letters into a condition on tipo_cadastro. The loop goes over the four known
// letters and not over the caller's text, so unknown or repeated letters have no effect and no
// caller text enters the statement: "QXC" gives "c.tipo_cadastro in ('C', 'Q')".
QString TClientes::CondicaoTipos(const QString& tiposCadastro)
{
    QStringList tipos;
    for (const QChar letra : {u'N', u'C', u'Q', u'A'})
        if (tiposCadastro.contains(letra))
            tipos << QStringLiteral("'%1'").arg(letra);
    return tipos.isEmpty() ? QString() : QStringLiteral("c.tipo_cadastro in (%1)").arg(tipos.join(QStringLiteral(", ")));
}

bool TClientes::LocalizarPorApelido(const QString& apelido, const QString& tiposCadastro)
{
    QString condicao = QStringLiteral("c.aapelido = :aapelido");
    const QString tipos = CondicaoTipos(tiposCadastro);
    // Without a known letter the search takes in customers of any tipo_cadastro.
    if (!tipos.isEmpty())
        condicao += QStringLiteral(" and ") + tipos;
    return Abrir(condicao, {{QStringLiteral("aapelido"), Variant(apelido)}});
}

// ---- accessors -----------------------------------------------------------------------------

Variant TClientes::GetCodigo() { return FieldByName(QStringLiteral("acodcliente")).Value(); }
QString TClientes::GetNome() { return GetText(QStringLiteral("anome")); }
void TClientes::SetCodigo(const Variant& value) { FieldByName(QStringLiteral("acodcliente")).SetValue(value); }
void TClientes::SetNome(const QString& value) { SetText(QStringLiteral("anome"), value); }
QString TClientes::GetObservacoes() { return GetText(QStringLiteral("observacoes")); }
void TClientes::SetObservacoes(const QString& value) { SetText(QStringLiteral("observacoes"), value); }
void TClientes::CarregarFoto(QImage&) {}

void TClientes::SetValorUltimaCompra(double valor)
{
    FieldByName(QStringLiteral("nvalorultcompra")).SetValue(Variant(valor));
}

void TClientes::SetDataUltimaCompra(const core::DateTime& data)
{
    FieldByName(QStringLiteral("ddataultimacompra")).SetValue(Variant(data));
}

// Exactly "T" means inactive; any other content leaves the customer active.
bool TClientes::GetInativo() { return GetText(QStringLiteral("linativo")) == u"T"; }
QString TClientes::GetEmailNFe() { return GetText(QStringLiteral("email_nfe")); }
int TClientes::GetAgenteCobrancaId() { return FieldByName(QStringLiteral("agente_cobranca_id")).AsInteger(); }
int TClientes::GetContaAdmCartaoId() { return FieldByName(QStringLiteral("conta_adm_cartao_id")).AsInteger(); }
int TClientes::GetDiaPgto() { return FieldByName(QStringLiteral("dia_pgto")).AsInteger(); }
int TClientes::GetQtdeDiasGerCRAdm() { return FieldByName(QStringLiteral("qtde_dias_ger_cr_adm")).AsInteger(); }
bool TClientes::GetAntecipCRAutoAdm() { return GetText(QStringLiteral("antecip_cr_auto_adm")) == u"T"; }
QString TClientes::GetTipoParcelamento() { return GetText(QStringLiteral("tipo_parcelamento")); }
bool TClientes::GetNaoDestacRefProdNFe() { return GetText(QStringLiteral("nao_destac_ref_prod_nfe")) == u"T"; }

QString TClientes::GetEnderecoCobranca()
{
    const QString numero = FieldByName(QStringLiteral("nnumero2")).AsString().trimmed();
    QString endereco = GetText(QStringLiteral("aendereco2"));
    // The comma goes in together with the number, so an address without one does not end in ", ".
    if (!numero.isEmpty())
        endereco += QStringLiteral(", ") + numero;
    return endereco;
}

// Looks up the account that belongs to this customer, in the module's own transaction; Null when
// there is none.
Variant TClientes::GetContaId()
{
    IContasPtr contas = NovasContas(GetDatabase(), GetTransaction());
    if (contas->LocalizarPorCliente(GetCodigo()))
        return Variant(contas->GetID());
    return Variant::null();
}

// ---- credit situation ----------------------------------------------------------------------

bool TClientes::EmDia(const TSituacaoCliente& s, int diasAtrasoContas)
{
    // Delay is tolerated up to and including the limit: with a limit of 5, a customer 5 days late
    // passes and one 6 days late does not.
    if (s.emAtraso != 0 && diasAtrasoContas < s.diasAtraso)
        return false;
    // No tolerance applies here: a single protested, legal or returned item is enough, however
    // short the delay.
    if (s.emProtesto != 0 || s.emAdvogado != 0 || s.devolvidos != 0)
        return false;
    // The five slots work the same way: one that is not zero means the customer is not up to date.
    for (int slot : s.slot)
        if (slot != 0)
            return false;
    return true;
}

// Reads the counts from a stored procedure chosen by tipo, 0 for the customer and 1 for the
// issuer, copies them to situacao and returns the verdict of EmDia. Any other tipo raises an error
// before the database is touched. The counts are filled in whatever the verdict, so a caller can
// show the reason for a refusal.
bool TClientes::SituacaoCliente(int tipo, TSituacaoCliente& situacao)
{
    QString sql;
    if (tipo == 0)
        sql = QStringLiteral("select * from situacao_cliente_cr (:cliente_id)");
    else if (tipo == 1)
        sql = QStringLiteral("select * from situacao_emitente_cr (:cliente_id)");
    else
        throw core::EArgumentoInvalido(QStringLiteral("Tipo de situação de cliente inválido: %1").arg(tipo));
    platform::TIBSQL consulta(GetDatabase(), GetTransaction());
    consulta.SetSQL(sql);
    consulta.ParamByName(QStringLiteral("cliente_id")).SetValue(Variant(GetCodigo().toInt()));
    // Starts a transaction only when none is running, so work already under way in the module goes
    // on in the same one.
    data::IniciarSeInativa(GetTransaction());
    consulta.ExecQuery();
    auto inteiro = [&consulta](const char* nome) {
        // A missing row and a Null both count as 0, so a customer for whom the procedure returns
        // nothing is taken as up to date.
        const Variant v = consulta.Eof() ? Variant::null() : consulta.FieldByName(QLatin1String(nome));
        return v.isNull() ? 0 : v.toInt();
    };
    situacao.diasAtraso = inteiro("DIAS_ATRASO");
    situacao.emAtraso = inteiro("EM_ATRASO");
    situacao.emProtesto = inteiro("EM_PROTESTO");
    situacao.emAdvogado = inteiro("EM_ADVOGADO");
    situacao.devolvidos = inteiro("DEVOLVIDOS");
    const char* const colunasSlot[] = {"SLOT1", "SLOT2", "SLOT3", "SLOT4", "SLOT5"};
    for (int i = 0; i < 5; ++i)
        situacao.slot[i] = inteiro(colunasSlot[i]);
    consulta.Close();
    // The number of days tolerated comes from the configuration and not from the customer.
    return EmDia(situacao, data::Config().GetDiasAtrasoContas());
}

// ---- new record, checks and seal -----------------------------------------------------------

void TClientes::NovoRegistro()
{
    auto valor = [this](const char* campo, const Variant& v) { FieldByName(QLatin1String(campo)).SetValue(v); };
    valor("atipo", Variant(QStringLiteral("F")));
    valor("dcadastro", Variant(core::DateTime::today()));
    // The lookups are restricted to the company, so a row without this value would not be found
    // again.
    valor("acodempresa", Variant(data::EmpresaAtual()));
    for (const char* campo : {"nlimitecredito", "nvalorultcompra", "nsaldo", "perc_acrescimo"})
        valor(campo, Variant(0.0));
    valor("tipo_cadastro", Variant(QStringLiteral("N")));
    valor("lorgao_pub", Variant(QStringLiteral("F")));
    valor("classe_abc", Variant(QStringLiteral("C")));
    valor("lcliente_matriz", Variant(QStringLiteral("T")));
    valor("linativo", Variant(QStringLiteral("F")));
    valor("dia_pgto", Variant(10));
    valor("sempre_destaca_imposto", Variant(QStringLiteral("F")));
    valor("cod_pais", Variant(QStringLiteral("1058")));
    valor("cod_pais2", Variant(QStringLiteral("1058")));
    // ValidarRegistro refuses a Null address number, so both start at 0, which is also what its
    // message asks for when there is no number.
    valor("nnumero", Variant(0));
    valor("nnumero2", Variant(0));
    valor("bloqueado", Variant(QStringLiteral("F")));
    valor("crt", Variant(QStringLiteral("3")));
    valor("ind_ie", Variant(QStringLiteral("9")));
    valor("qtde_dias_ger_cr_adm", Variant(0));
    valor("antecip_cr_auto_adm", Variant(QStringLiteral("F")));
    valor("nao_destac_ref_prod_nfe", Variant(QStringLiteral("F")));
    valor("tipo_parcelamento", Variant(QStringLiteral("S")));
}

// Hooks the checks onto the fields once the dataset is open and they exist. They act when a value
// is assigned, so an error shows at the field concerned; ValidarRegistro later checks the row as a
// whole.
void TClientes::qryDadosAfterOpen()
{
    TPessoas::qryDadosAfterOpen();
    auto handler = [this](const char* campo, void (*validar)(const TField&)) {
        // A column missing from the dataset is passed over.
        if (TField* f = FindField(QLatin1String(campo)))
            f->OnValidate = [validar](TField& field) { validar(field); };
    };
    handler("ndescconv", &data::TValidadorCampos::ValidarPercentual);
    handler("perc_acrescimo", &data::TValidadorCampos::ValidarPercentual);
    handler("cod_municipio", &data::TValidadorCampos::ValidarCodMunicipio);
    handler("cod_municipio2", &data::TValidadorCampos::ValidarCodMunicipio);
    // The address numbers are integer columns: a negative one gets the posting's own
    // message, which says what to type instead.
    handler("acgf", &data::TValidadorCampos::ValidarNumerico);
    handler("aemail", &data::TValidadorCampos::ValidarEmail);
    handler("email_nfe", &data::TValidadorCampos::ValidarEmail);
    handler("asite", &data::TValidadorCampos::ValidarURL);
    for (const char* fone : {"afone", "afax", "acelular", "whatsapp"})
        handler(fone, &data::TValidadorCampos::ValidarTelefone);
    handler("acep", &data::TValidadorCampos::ValidarCEP);
    // These two checks query the database and depend on m_validacoes, so they need this object and
    // cannot go through the helper above, which takes plain functions.
    if (TField* f = FindField(QStringLiteral("vendedor_id")))
        f->OnValidate = [this](TField& field) { ValidarVendedor(field); };
    if (TField* f = FindField(QStringLiteral("corretor_id")))
        f->OnValidate = [this](TField& field) { ValidarCorretor(field); };
}

void TClientes::ValidarVendedor(TField& campo)
{
    ValidarVendedorOuCorretor(campo, true);
}

void TClientes::ValidarCorretor(TField& campo)
{
    ValidarVendedorOuCorretor(campo, false);
}

// Sellers and brokers share the table vendedores and differ by atipo_vendedor, so one check serves
// both and the flag picks the expected letter and the messages. The order decides what the user
// reads: not registered, then inactive, then of the wrong kind.
void TClientes::ValidarVendedorOuCorretor(TField& campo, bool vendedor)
{
    // Both fields are optional, so clearing one is accepted.
    if (!m_validacoes || campo.IsNull())
        return;
    platform::TIBSQL consulta(GetDatabase(), GetTransaction());
    consulta.SetSQL(QStringLiteral("select atipo_vendedor, inativo from vendedores where acodvendedor = :acodvendedor"));
    consulta.ParamByName(QStringLiteral("acodvendedor")).SetValue(campo.Value());
    data::IniciarSeInativa(GetTransaction());
    consulta.ExecQuery();
    if (consulta.Eof())
        throw core::EValidationError(vendedor ? QStringLiteral("Vendedor não cadastrado e/ou inválido.")
                                              : QStringLiteral("Corretor não cadastrado e/ou inválido."));
    // Both values are copied out before Close, because the row belongs to the open query.
    const QString tipo = core::VarToText(consulta.FieldByName(QStringLiteral("ATIPO_VENDEDOR")));
    const QString inativo = core::VarToText(consulta.FieldByName(QStringLiteral("INATIVO")));
    consulta.Close();
    if (inativo == u"T")
        throw core::EValidationError(vendedor ? QStringLiteral("Vendedor inativo. Escolha outro e tente novamente.")
                                              : QStringLiteral("Corretor inativo, escolha outro e tente novamente."));
    // 'V' is required for a seller and 'C' for a broker, so a broker's code typed in the seller
    // field is refused even though it is registered.
    if (tipo != (vendedor ? u"V" : u"C"))
        throw core::EValidationError(
            vendedor ? QStringLiteral("O código informado não corresponde a um vendedor. Verifique e tente novamente.")
                     : QStringLiteral("O código informado não corresponde a um corretor, verifique e tente novamente."));
}

// Runs from BeforePost, and an exception here keeps the row from being posted. It stops at the
// first problem, so the user sees one message at a time. Besides checking, it changes one value:
// acgf is reduced to its digits.
void TClientes::ValidarRegistro()
{
    TField& numero = FieldByName(QStringLiteral("nnumero"));
    TField& numero2 = FieldByName(QStringLiteral("nnumero2"));
    // Tested before the sign, so that an unfilled number gets the message asking for a 0.
    if (numero.IsNull() || numero2.IsNull())
        throw core::EValidationError(QStringLiteral("O campo número é requerido. Coloque pelo menos um 0(zero)"));
    if (numero.AsInteger() < 0)
        throw core::EValidationError(QStringLiteral(
            "Número do endereço de faturamento inválido. Caso não tenha número informe 0(zero). Corrija e tente novamente."));
    if (numero2.AsInteger() < 0)
        throw core::EValidationError(QStringLiteral(
            "Número do endereço de cobrança inválido. Caso não tenha número informe 0(zero). Corrija e tente novamente."));
    const QString cnpj = GetText(QStringLiteral("acgc")).trimmed();
    // An empty CNPJ is accepted, and so is an empty CPF below: neither document is required here.
    if (!cnpj.isEmpty() && !core::TCNPJ::IsValid(cnpj, false))
        throw core::EValidationError(QStringLiteral("CNPJ inválido. Corrija e tente novamente."));
    const QString cpf = GetText(QStringLiteral("acpf")).trimmed();
    if (!cpf.isEmpty() && !core::TCPF::IsValid(cpf, false))
        throw core::EValidationError(QStringLiteral("CPF inválido. Corrija e tente novamente."));

    // Repeats the check of existence and kind for values that were not assigned in this edit and
    // so did not fire the field check. The inactive state is not tested: a customer whose seller
    // has since become inactive can still be saved, while choosing an inactive seller is refused
    // at the field.
    for (bool vendedor : {true, false}) {
        TField& campo = FieldByName(vendedor ? QStringLiteral("vendedor_id") : QStringLiteral("corretor_id"));
        if (campo.IsNull())
            continue;
        platform::TIBSQL consulta(GetDatabase(), GetTransaction());
        consulta.SetSQL(QStringLiteral("select atipo_vendedor from vendedores where acodvendedor = :acodvendedor"));
        consulta.ParamByName(QStringLiteral("acodvendedor")).SetValue(campo.Value());
        data::IniciarSeInativa(GetTransaction());
        consulta.ExecQuery();
        const bool achou = !consulta.Eof();
        // Read before Close, since the value comes from the query's current row.
        const Variant tipo = achou ? consulta.Field(0) : Variant::null();
        consulta.Close();
        if (!achou)
            throw core::EValidationError(vendedor ? QStringLiteral("Vendedor não cadastrado. Verifique e tente novamente")
                                                  : QStringLiteral("Corretor não cadastrado. Verifique e tente novamente"));
        if (core::VarToText(tipo) != (vendedor ? u"V" : u"C"))
            throw core::EValidationError(
                vendedor ? QStringLiteral("O código informado no campo VENDEDOR corresponde a um corretor. Verifique e tente novamente")
                         : QStringLiteral("O código informado no campo CORRETOR corresponde a um vendedor. Verifique e tente novamente"));
    }

    TField& ie = FieldByName(QStringLiteral("acgf"));
    const QString textoIe = ie.AsString();
    // Strips the punctuation, so "06.123.456-7" becomes "061234567". Being done at the post, it
    // comes before the duplicate check and the seal, which both use this column and so see the
    // digits.
    if (!textoIe.trimmed().isEmpty()) {
        QString digitos;
        for (const QChar c : textoIe)
            if (c.isDigit())
                digitos += c;
        if (digitos != textoIe)
            ie.SetValue(Variant(digitos));
    }
    // The fields have these checks too, but those react to an assignment; here a value loaded from
    // the database and left as it was is checked as well.
    data::TValidadorCampos::ValidarEmail(FieldByName(QStringLiteral("aemail")));
    data::TValidadorCampos::ValidarEmail(FieldByName(QStringLiteral("email_nfe")));
    data::TValidadorCampos::ValidarURL(FieldByName(QStringLiteral("asite")));
}

// Joins anome, acgc and acgf, each formatted by FormatarCampoMD5, and seals the text. The columns
// and their order are part of the result: changing either would give a different seal for the same
// customer, and stored ones would no longer match.
QString TClientes::CalcularMD5()
{
    QString texto;
    for (const char* campo : {"anome", "acgc", "acgf"})
        texto += TUtilidades::FormatarCampoMD5(FieldByName(QLatin1String(campo)));
    return core::TCryptService::RowSeal(texto);
}

// ---- writing -------------------------------------------------------------------------------

void TClientes::VerificarDuplicados(TUpdateKind kind)
{
    TField& cpf = FieldByName(QStringLiteral("acpf"));
    TField& cnpj = FieldByName(QStringLiteral("acgc"));
    TField& ie = FieldByName(QStringLiteral("acgf"));
    // The stored code, not the one being written, is what identifies this row in the table, so the
    // searches below can leave it out.
    const Variant codigoAntigo = FieldByName(QStringLiteral("acodcliente")).OldValue();
    const bool inclusao = kind == TUpdateKind::Insert;

    // Committed rows and this unit of work's own: the write transaction reads both.
    if (!core::VarIsBlank(cpf.NewValue()) && (inclusao || data::CampoAlterado(cpf))) {
        // A new row has no stored code to exclude, hence two statements. Neither names the
        // company: unlike the lookups, the search covers the whole table.
        const Variant n =
            inclusao ? data::ValorEscalar(GetDatabase(), GetTransaction(),
                               QStringLiteral("select count(*) from cliente where acpf = :acpf"),
                               {{QStringLiteral("acpf"), cpf.NewValue()}})
                     : data::ValorEscalar(GetDatabase(), GetTransaction(),
                               QStringLiteral("select count(*) from cliente where acpf = :acpf and acodcliente <> :acodcliente"),
                               {{QStringLiteral("acpf"), cpf.NewValue()}, {QStringLiteral("acodcliente"), codigoAntigo}});
        if (n.toInt() > 0)
            throw core::EValidationError(kMsgCPFDuplicado);
    }

    // The CNPJ and acgf are judged as a pair. A new row needs a CNPJ to be checked, while on a
    // change either half is enough, because altering just acgf can also produce an existing pair.
    const bool verificarCnpj =
        inclusao ? !core::VarIsBlank(cnpj.NewValue()) : (data::CampoAlterado(cnpj) || data::CampoAlterado(ie));
    if (!verificarCnpj)
        return;
    const QString valorCnpj = core::VarToText(cnpj.NewValue()).trimmed();
    const QString valorIe = core::VarToText(ie.NewValue()).trimmed();
    QStringList condicoes;
    data::TParamValues valores;
    // Without this condition a changed row could find itself and be reported as its own duplicate.
    if (!inclusao) {
        condicoes << QStringLiteral("acodcliente <> :acodcliente");
        valores.emplace_back(QStringLiteral("acodcliente"), codigoAntigo);
    }
    if (valorCnpj.isEmpty()) {
        condicoes << QStringLiteral("acgc is null");
    } else {
        condicoes << QStringLiteral("acgc = :acgc");
        valores.emplace_back(QStringLiteral("acgc"), Variant(valorCnpj));
    }
    if (valorIe.isEmpty()) {
        // Comparing with "=" finds no Null, so an empty acgf needs its own form. Two rows with the
        // same CNPJ clash when both lack acgf, while the same CNPJ with two different values is
        // accepted.
        condicoes << QStringLiteral("acgf is null");
    } else {
        condicoes << QStringLiteral("acgf = :acgf");
        valores.emplace_back(QStringLiteral("acgf"), Variant(valorIe));
    }
    const Variant n = data::ValorEscalar(GetDatabase(), GetTransaction(),
                              QStringLiteral("select count(*) from cliente where ") + condicoes.join(QStringLiteral(" and ")),
                              valores);
    if (n.toInt() > 0)
        throw core::EValidationError(kMsgCNPJDuplicado);
}

// Writes one changed row, in an order that matters: duplicates are refused before a code is drawn,
// the code exists before the account is asked for, and the seal is set before the columns are
// collected. An exception at any step leaves the handler before it can report the row as applied.
void TClientes::GravarAlteracao(TUpdateKind kind)
{
    TField& codigo = FieldByName(QStringLiteral("acodcliente"));
    if (kind != TUpdateKind::Delete)
        VerificarDuplicados(kind);
    if (kind == TUpdateKind::Insert) {
        // A code supplied with the new row is kept; the generator is used only for a blank one.
        if (codigo.NewValue().isNull() || codigo.NewValue().isEmpty())
            codigo.SetNewValue(data::ValorEscalar(GetDatabase(), GetTransaction(),
                                       QStringLiteral("select gen_id(clientes_idgen, 1) from rdb$database")));
        // Comes after the code is settled, because the account is obtained for that code, and in
        // the same transaction as the customer.
        if (data::ConfigCreated() && data::Config().GetCodCliente() == data::ciContabil)
            PlanoContas()->ObterContaCliente(GetDatabase(), GetTransaction(), codigo.NewValue().toInt());
    }
    if (kind != TUpdateKind::Delete)
        if (TField* md5 = FindField(QStringLiteral("md5")))
            md5->SetNewValue(Variant(CalcularMD5()));

    // Collected after the code and the seal were set; a value assigned later would not be in the
    // row that is written.
    data::TRowColumns linha = data::TTableDataUpdater::Columns(qryDados);
    // The names are compared without regard to case, as the list is in capitals and the dataset's
    // names may not be.
    std::erase_if(linha, [](const data::TRowColumn& coluna) {
        return kNuncaGravadas.contains(coluna.name, Qt::CaseInsensitive);
    });
    data::IniciarSeInativa(GetTransaction());
    data::TTableDataUpdater::WriteRow(GetDatabase(), GetTransaction(), QStringLiteral("CLIENTE"), linha, kind,
                                      Variant(QStringLiteral("ACODCLIENTE")));
    // Carried over on a change only: inserting or deleting a customer does not touch the supplier
    // table.
    if (kind == TUpdateKind::Modify)
        AtualizarFornecedor();
}

// Copies the changed identity columns to the supplier linked by cliente_id, in the customer's
// transaction, so both changes are committed or undone together. If the name and acep changed, the
// statement is "update fornecedor set arazaosocial = :arazaosocial, acep = :acep where cliente_id
// = :cliente_id". With no supplier linked it updates no row.
void TClientes::AtualizarFornecedor()
{
    QStringList linhas;
    data::TParamValues valores;
    for (const auto& [doCliente, doFornecedor] : kIdentidadeFornecedor) {
        TField& campo = FieldByName(QLatin1String(doCliente));
        // Columns that did not change are left out, so a supplier's differing value survives until
        // the customer's own is edited.
        if (!data::CampoAlterado(campo))
            continue;
        const QString coluna = QLatin1String(doFornecedor);
        // The supplier's column name doubles as the parameter name. This works because the names
        // in the table are distinct and none of them is cliente_id, which is added below for the
        // where clause.
        linhas << QStringLiteral("%1 = :%1").arg(coluna);
        valores.emplace_back(coluna, campo.NewValue());
    }
    // An empty set clause would not be valid SQL, so a change to other columns ends here.
    if (linhas.isEmpty())
        return;
    // The link is searched by the code the customer had before the change.
    valores.emplace_back(QStringLiteral("cliente_id"), FieldByName(QStringLiteral("acodcliente")).OldValue());
    platform::TIBSQL comando(GetDatabase(), GetTransaction());
    comando.SetSQL(QStringLiteral("update fornecedor set ") + linhas.join(QStringLiteral(", ")) +
                   QStringLiteral(" where cliente_id = :cliente_id"));
    for (const auto& [nome, valor] : valores)
        comando.ParamByName(nome).SetValue(valor);
    comando.ExecQuery();
}

} // namespace commerce
