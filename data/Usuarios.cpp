/*
 * Keeps the users table: opens and edits user rows with their group memberships, loads the rights
 * of the current user, and authorises operations from a typed access code. Positioning the user
 * dataset drives the rest: each scroll reopens the groups and, when enabled, reloads the rights. A
 * post validates the fields and draws the key; applying the update then writes the user row, the
 * pending memberships and the password event, in that order. One shared module, guarded by a
 * mutex, stands for the logged-in user and names the author of password changes.
 */
#include "data/Usuarios.h"

#include <QRegularExpression>
#include <map>
#include <mutex>

#include "core/Cp1252.h"
#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "data/TableDataUpdater.h"
#include "data/ValidadorCampos.h"
#include "core/VarConst.h"
#include "core/ZvFunc.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/SysEventLog.h"
#include "platform/Database.h"

namespace data {

using core::Variant;
using platform::TDataEvent;
using platform::TDataSet;
using platform::TField;
using platform::TUpdateAction;
using platform::TUpdateKind;

namespace {

const QString kTabela = QStringLiteral("USUARIOS");
const QString kChave = QStringLiteral("ACODUSUARIO");
// Left out of the UPDATE's SET list: the key does not change once the row exists, and UPDATED is
// written only when the row is inserted.
const QString kNaoGravados = QStringLiteral("ACODUSUARIO,UPDATED");
const QString kColunas = QStringLiteral(
    "ACODUSUARIO, ANOMEUSUARIO, AENDERECO, ACIDADE, ABAIRRO, AUF, ACEP, AFONE, AEMAIL, ASENHA, GFOTO, "
    "LSUPERVISOR, LSUPERVISORDECX, ACODEMPRESA, OBSERVACOES, INATIVO, PROTEGIDO, UPDATED, LVENDEDOR, "
    "COD_MUNICIPIO, TIPO, COD_VENDEDOR");

// The group is itself a row of USUARIOS, so the join brings its name and type. The refresh
// statement in Init selects the same columns and must stay in step with this one.
const QString kSqlGrupos = QStringLiteral(
    "select g.usuario_id, g.grupo_id, u.anomeusuario, u.protegido, u.tipo\n"
    "from usuarios_grupos g inner join usuarios u on (g.grupo_id = u.acodusuario)\n"
    "where g.usuario_id = :acodusuario");

// CarregarPermissoes reads these columns by position, so their order is fixed. The user's own rows
// ('U') carry 0 or 1 and come first through the descending order; the group rows ('G') carry sums.
// A user in three groups, two of which grant access to a program, gets 1 or 0 in the 'U' row if
// there is one and 2 in the 'G' row.
const QString kSqlPermissoes = QStringList{
    QStringLiteral("select 'U' tipo, p.acodprograma cod_permissao,"),
    QStringLiteral("  case when p.lacessar = 'T' then 1 else 0 end f_ace,"),
    QStringLiteral("  case when p.lincluir = 'T' then 1 else 0 end f_inc,"),
    QStringLiteral("  case when p.lgravar = 'T' then 1 else 0 end f_alt,"),
    QStringLiteral("  case when p.lexcluir = 'T' then 1 else 0 end f_exc,"),
    QStringLiteral("  case when p.lconsultar = 'T' then 1 else 0 end f_con,"),
    QStringLiteral("  case when p.limprimir = 'T' then 1 else 0 end f_imp"),
    QStringLiteral("from tabperm p"),
    QStringLiteral("where p.acodusuario = :acodusuario"),
    QStringLiteral("union"),
    QStringLiteral("select 'G' tipo, p.acodprograma,"),
    QStringLiteral("  sum(case when p.lacessar = 'T' then 1 else 0 end),"),
    QStringLiteral("  sum(case when p.lincluir = 'T' then 1 else 0 end),"),
    QStringLiteral("  sum(case when p.lgravar = 'T' then 1 else 0 end),"),
    QStringLiteral("  sum(case when p.lexcluir = 'T' then 1 else 0 end),"),
    QStringLiteral("  sum(case when p.lconsultar = 'T' then 1 else 0 end),"),
    QStringLiteral("  sum(case when p.limprimir = 'T' then 1 else 0 end)"),
    QStringLiteral("from usuarios_grupos g inner join tabperm p on (g.grupo_id = p.acodusuario)"),
    QStringLiteral("where g.usuario_id = :acodusuario"),
    QStringLiteral("group by 1, 2"),
    QStringLiteral("order by 1 desc, 2"),
}.join(u'\n');

QString Flag(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}


// Whether a row of USUARIOS meets the condition, on the global connection.
bool ExisteUsuario(const QString& condicao, const QString& parametro, const Variant& valor)
{
    // The condition becomes part of the SQL text, so it must be fixed text such as the callers'
    // literals, with the value bound as a parameter. The outer select is on a one-row table: one
    // row comes back when a user matches, none otherwise.
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral("select 1 from rdb$database where exists (select 1 from usuarios where ") +
                               condicao + QStringLiteral(")"));
    consulta->ParamByName(parametro).SetValue(valor);
    consulta->Open();
    return !consulta->IsEmpty();
}

struct GlobalUsuarios
{
    // Guards the pointer below, not the module it points to; work on the module itself takes no
    // lock here.
    std::mutex lock;
    std::shared_ptr<TUsuarios> modulo;
};

GlobalUsuarios& Global()
{
    static GlobalUsuarios global;
    return global;
}

// The code of the user the module is positioned on; none for no module, a closed or empty
// one, or a new row without its code yet.
std::optional<int> CodigoPosicionado(TUsuarios* usuarios)
{
    if (!usuarios)
        return std::nullopt;
    TDataSet& dados = usuarios->GetDataSet();
    if (!dados.Active() || dados.IsEmpty())
        return std::nullopt;
    const Variant codigo = dados.FieldByName(kChave).Value();
    if (core::VarIsNullOrEmpty(codigo))
        return std::nullopt;
    return codigo.toInt();
}

} // namespace

// ---- field validation ----------------------------------------------------------------------------

// CEP and e-mail are checked each time they change; a rejected value is put back to the
// last accepted one, and the changed ones are checked again before a post (changes made
// while notifications were held by DisableControls).
struct TCustomUsuarios::TValidacaoCampos
{
    using TRegra = void (*)(const TField&);

    // Names are stored in upper case because Evento looks them up that way. The observer captures
    // this object, so the destructor has to remove it, and the dataset must outlive the object.
    explicit TValidacaoCampos(TDataSet& dataSet) : m_dataSet(dataSet)
    {
        m_regras[QStringLiteral("ACEP")] = &data::TValidadorCampos::ValidarCEP;
        m_regras[QStringLiteral("AEMAIL")] = &data::TValidadorCampos::ValidarEmail;
        m_observer = m_dataSet.AddObserver([this](TDataEvent event, TField* field) { Evento(event, field); });
    }
    ~TValidacaoCampos() { m_dataSet.RemoveObserver(m_observer); }

    // A new row has both fields checked even if untouched; an edited row only those whose value
    // differs from the one read. The rule's exception leaves through BeforePost, before a key is
    // drawn.
    void ValidarAlterados()
    {
        for (const auto& [nome, regra] : m_regras) {
            const TField* field = m_dataSet.FindField(nome);
            if (field && (m_dataSet.State() == core::DataSetState::Insert || field->NewValue() != field->OldValue()))
                regra(*field);
        }
    }

private:
    // Takes the current values as the accepted ones, the fallback for a later rejected change.
    // Clearing first keeps values of the previous row from being restored into this one.
    void Guardar()
    {
        m_aceitos.clear();
        for (const auto& [nome, regra] : m_regras)
            if (const TField* field = m_dataSet.FindField(nome))
                m_aceitos[nome] = field->Value();
    }

    void Evento(TDataEvent event, TField* field)
    {
        // Putting a value back can itself raise a change event; the flag stops that event from
        // being validated again.
        if (m_restaurando || !core::DataSetIsEditing(m_dataSet))
            return;
        // Entering edit state or a change of the whole dataset starts a new baseline instead of
        // checking one field.
        if (event == TDataEvent::StateChanged || event == TDataEvent::DataSetChanged) {
            Guardar();
            return;
        }
        if (event != TDataEvent::RecordChanged || !field)
            return;
        const QString nome = field->FieldName().toUpper();
        const auto regra = m_regras.find(nome);
        if (regra == m_regras.end())
            return;
        // If A was accepted and B is then rejected, the field returns to A and the rule's
        // exception continues to the caller. With no accepted value recorded, the field becomes
        // null.
        try {
            regra->second(*field);
        } catch (...) {
            m_restaurando = true;
            try {
                // An error while restoring is swallowed so that the caller still gets the rule's
                // own exception, and the flag below is still reset.
                field->SetValue(m_aceitos.contains(nome) ? m_aceitos[nome] : Variant::null());
            } catch (...) {
            }
            m_restaurando = false;
            throw;
        }
        m_aceitos[nome] = field->Value();
    }

    TDataSet& m_dataSet;
    std::map<QString, TRegra> m_regras;
    std::map<QString, Variant> m_aceitos;
    bool m_restaurando = false;
    int m_observer = 0;
};

// ---- TCustomUsuarios ------------------------------------------------------------------------------

TTableDef TCustomUsuarios::TabelaUsuarios()
{
    return {.selectList = kColunas, .fromClause = kTabela, .keyFields = {kChave}, .excludedFields = kNaoGravados};
}

TCustomUsuarios::TCustomUsuarios(TTableDef table) : TPessoas(std::move(table))
{
    Init();
}

TCustomUsuarios::TCustomUsuarios(TTableDef table, platform::TIBDatabase* database,
                                 platform::TIBTransaction* transaction)
    : TPessoas(std::move(table), database, transaction)
{
    Init();
}

// These handlers and the observer capture this object, so they are detached before its members are
// destroyed; an event raised later would otherwise run in a half-destroyed object.
TCustomUsuarios::~TCustomUsuarios()
{
    qryDados.RemoveObserver(m_closeObserver);
    qryDados.AfterScroll = nullptr;
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
    qryGrupos.AfterPost = nullptr;
    qryGrupos.OnNewRecord = nullptr;
}

// Runs once from either constructor. The groups dataset is bound and given its statements here but
// opened only when a user row is available.
void TCustomUsuarios::Init()
{
    m_permissoes = std::make_unique<core::TPermissoes>();
    m_validacao = std::make_unique<TValidacaoCampos>(qryDados);

    Bind(qryGrupos);
    qryGrupos.SQL().SetText(kSqlGrupos);
    // Membership changes stay in memory until qryDadosUpdateRecord applies them along with the
    // user row.
    qryGrupos.SetCachedUpdates(true);
    updGrupos.SetInsertSQL(QStringLiteral("insert into usuarios_grupos (usuario_id, grupo_id)\n"
                                          "values (:usuario_id, :grupo_id)"));
    // Both columns identify the row and both may change, so the old values find it: moving a user
    // from group 5 to 7 sets grupo_id to 7 where grupo_id is 5.
    updGrupos.SetModifySQL(QStringLiteral("update usuarios_grupos set usuario_id = :usuario_id, grupo_id = :grupo_id\n"
                                          "where grupo_id = :old_grupo_id and usuario_id = :old_usuario_id"));
    updGrupos.SetDeleteSQL(QStringLiteral("delete from usuarios_grupos\n"
                                          "where grupo_id = :old_grupo_id and usuario_id = :old_usuario_id"));
    updGrupos.SetRefreshSQL(QStringLiteral(
        "select g.usuario_id, g.grupo_id, u.anomeusuario, u.protegido, u.tipo\n"
        "from usuarios_grupos g inner join usuarios u on (g.grupo_id = u.acodusuario)\n"
        "where g.grupo_id = :grupo_id and g.usuario_id = :usuario_id"));
    qryGrupos.SetUpdateObject(&updGrupos);
    // A changed membership is written with the user row: the user goes into edit state.
    qryGrupos.AfterPost = [this] {
        if (qryDados.Active() && !core::DataSetIsEditing(qryDados))
            qryDados.Edit();
    };
    qryGrupos.OnNewRecord = [this] { qryGrupos.FieldByName(QStringLiteral("USUARIO_ID")).SetValue(GetCodigo()); };

    qryDados.AfterScroll = [this] { qryDadosAfterScroll(); };
    qryDados.OnNewRecord = [this] { qryDadosNewRecord(); };
    qryDados.BeforePost = [this] { qryDadosBeforePost(); };
    qryDados.OnUpdateRecord = [this](TUpdateKind kind, TUpdateAction& action) { qryDadosUpdateRecord(kind, action); };
    // The same event announces opening and closing; the check on Active picks the closing, and the
    // groups close with their user.
    m_closeObserver = qryDados.AddObserver([this](TDataEvent event, TField*) {
        if (event == TDataEvent::ActiveChanged && !qryDados.Active())
            qryGrupos.Close();
    });
}

core::Variant TCustomUsuarios::GetCodigo()
{
    return FieldByName(kChave).Value();
}

void TCustomUsuarios::SetCodigo(const core::Variant& value)
{
    FieldByName(kChave).SetValue(value);
}

QString TCustomUsuarios::GetNome()
{
    return FieldByName(QStringLiteral("ANOMEUSUARIO")).AsString();
}

void TCustomUsuarios::SetNome(const QString& value)
{
    FieldByName(QStringLiteral("ANOMEUSUARIO")).SetAsString(value);
}

// The name is put in upper case before the comparison, so it meets names stored in upper case.
// Unlike Localizar, it does not restrict the company or TIPO.
bool TCustomUsuarios::LocalizarPorNome(const QString& nome)
{
    return OpenWhere(QStringLiteral("ANOMEUSUARIO = :ANOMEUSUARIO"), {{QStringLiteral("ANOMEUSUARIO"), nome.toUpper()}});
}

QString TCustomUsuarios::GetSenha()
{
    return SenhaDoArmazenado(FieldByName(QStringLiteral("ASENHA")).AsString());
}

void TCustomUsuarios::SetSenha(const QString& senha)
{
    FieldByName(QStringLiteral("ASENHA")).SetAsString(SenhaParaArmazenar(senha));
}

bool TCustomUsuarios::IsSupervisor()
{
    return FieldByName(QStringLiteral("LSUPERVISOR")).AsString() == u"T";
}

bool TCustomUsuarios::IsInativo()
{
    return FieldByName(QStringLiteral("INATIVO")).AsString() == u"T";
}

void TCustomUsuarios::CarregarPermissoes()
{
    // Cleared first: a failed load must not leave the previous user's rights in place.
    m_permissoes->Clear();
    const Variant codigo = GetCodigo();
    if (core::VarIsNullOrEmpty(codigo))
        return;
    const int codUsuario = codigo.toInt();

    QList<core::TLinhaPermissao> linhas;
    // No rows are read for the administrator's code; the filling step below receives the code with
    // an empty list.
    if (codUsuario != core::CodigoUsuarioAdministrador) {
        // A session of its own keeps this short read out of the transaction the user dataset works
        // in.
        IConnectionSessionPtr sessao = Connection().NewSession();
        sessao->StartTransaction();
        try {
            IConsultaPtr consulta = sessao->NewConsulta();
            consulta->GetSQL().SetText(kSqlPermissoes);
            consulta->ParamByName(QStringLiteral("acodusuario")).SetAsInteger(codUsuario);
            consulta->Open();
            const platform::TFields& f = consulta->GetFields();
            for (consulta->First(); !consulta->GetEof(); consulta->Next()) {
                core::TLinhaPermissao linha;
                linha.tipo = f[0].AsString().trimmed();
                linha.codigo = f[1].AsString().trimmed();
                linha.acessar = f[2].AsInteger();
                linha.incluir = f[3].AsInteger();
                linha.alterar = f[4].AsInteger();
                linha.excluir = f[5].AsInteger();
                linha.consultar = f[6].AsInteger();
                linha.imprimir = f[7].AsInteger();
                linhas << linha;
            }
        } catch (...) {
            // The transaction only read, so committing just ends it; an error here is swallowed to
            // let the original one through.
            try {
                sessao->Commit();
            } catch (...) {
            }
            throw;
        }
        sessao->Commit();
    }

    // The local pointer keeps the catalogue alive while it is used; without a catalogue an empty
    // one takes its place.
    const std::shared_ptr<const core::TPermissoes> catalogo = core::CatalogoPermissoes();
    const core::TPermissoes nenhum;
    core::PreencherPermissoesConcedidas(*m_permissoes, catalogo ? *catalogo : nenhum, codUsuario, linhas);
    // Called last, so the listener sees the rights already filled. It is not called when the row
    // has no code or the load fails.
    if (OnPermissoesCarregadas)
        OnPermissoesCarregadas();
}

void TCustomUsuarios::qryDadosAfterOpen()
{
    TPessoas::qryDadosAfterOpen();
    AbrirGrupos();
}

// Groups come first, then the rights. A row without a code, such as a new one, loads no rights;
// callers that need only the data switch the loading off to spare the queries.
void TCustomUsuarios::qryDadosAfterScroll()
{
    AbrirGrupos();
    if (m_carregarPermissoes && !core::VarIsNullOrEmpty(GetCodigo()))
        CarregarPermissoes();
}

// The groups follow the current user (a master link on ACODUSUARIO).
void TCustomUsuarios::AbrirGrupos()
{
    if (!qryDados.Active())
        return;
    const Variant codigo = qryDados.FieldByName(kChave).Value();
    // Opening and scrolling both lead here; when the groups already belong to this code, the query
    // is not run again.
    if (qryGrupos.Active() && qryGrupos.ParamByName(QStringLiteral("acodusuario")).Value() == codigo)
        return;
    qryGrupos.Close();
    qryGrupos.ParamByName(QStringLiteral("acodusuario")).SetValue(codigo);
    qryGrupos.Open();
}

// Sets the values common to every kind of user row, then lets PreencherPadroes add those of the
// concrete class, such as TIPO. UPDATED has to be set here because later updates leave it out.
void TCustomUsuarios::qryDadosNewRecord()
{
    FieldByName(QStringLiteral("LSUPERVISOR")).SetAsString(Flag(false));
    FieldByName(QStringLiteral("LSUPERVISORDECX")).SetAsString(Flag(false));
    FieldByName(QStringLiteral("LVENDEDOR")).SetAsString(Flag(false));
    FieldByName(QStringLiteral("INATIVO")).SetAsString(Flag(false));
    FieldByName(QStringLiteral("UPDATED")).SetAsString(Flag(true));
    FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(EmpresaAtual());
    PreencherPadroes();
}

void TCustomUsuarios::qryDadosBeforePost()
{
    // Validated before the key is drawn, so that a refused row uses up no generator number.
    m_validacao->ValidarAlterados();
    // The key comes from the generator when the new row is posted.
    if (qryDados.State() == core::DataSetState::Insert && core::VarIsNullOrEmpty(GetCodigo())) {
        // Runs on the dataset's own database and transaction. Generator values are not returned by
        // a rollback, so codes may have gaps but do not repeat.
        TConsulta gerador(GetDatabase(), GetTransaction());
        gerador.GetSQL().SetText(QStringLiteral("select gen_id(USUARIOS_IDGEN, 1) from rdb$database"));
        gerador.Open();
        SetCodigo(Variant(gerador.GetFields()[0].AsInteger()));
    }
}

// Writes one changed user and what hangs on it. An exception at any step leaves the remaining
// steps undone and passes to the caller.
void TCustomUsuarios::qryDadosUpdateRecord(TUpdateKind kind, TUpdateAction& action)
{
    // Tested before the insert so that the operator gets the duplicate-name message.
    if (kind == TUpdateKind::Insert && TUsuarios::ExisteNome(GetNome()))
        throw core::EValidationError(kMsgNomeDuplicado);
    data::TTableDataUpdater::UpdateRecord(kTabela, qryDados, kind, action, Variant(kChave), kNaoGravados);
    if (kind == TUpdateKind::Delete)
        return;
    // Applied after the user row, so a new user's memberships refer to a row that already exists.
    if (qryGrupos.Active() && qryGrupos.UpdatesPending())
        qryGrupos.ApplyUpdates();
    // Written after the row itself, so that a refused row leaves no event behind.
    const TField& senha = qryDados.FieldByName(QStringLiteral("ASENHA"));
    if (senha.NewValue().toString() != senha.OldValue().toString())
        RegistrarSenhaAlterada();
}

// The changer is the logged-in user when there is one, otherwise the changed user itself.
void TCustomUsuarios::RegistrarSenhaAlterada()
{
    // The author starts as the changed user and is replaced when the global module is positioned
    // on one. If user 3 changes the password of user 7, the text names 7 and then 3 and the event
    // is filed under 3; with nobody logged in, 7 takes both places.
    const QString codigo = FieldByName(kChave).AsString();
    const QString nome = GetNome();
    QString codigoAutor = codigo;
    QString nomeAutor = nome;
    int usuario = FieldByName(kChave).AsInteger();

    const std::shared_ptr<TUsuarios> global = Usuarios();
    if (const std::optional<int> atual = CodigoPosicionado(global.get())) {
        codigoAutor = global->FieldByName(kChave).AsString();
        nomeAutor = global->GetNome();
        usuario = *atual;
    }

    const QString texto = core::Format(kTextoSenhaAlterada, codigo, nome, codigoAutor, nomeAutor);
    // Written in the same transaction as the row, so the event is committed or rolled back with
    // it.
    TSysEventLogger(GetDatabase(), GetTransaction()).RegistrarEventoEstacao(TipoEvento::SenhaAlterada, texto, usuario);
    core::Logger()->Debug(QStringLiteral("Senha do usuário %1 alterada pelo usuário %2").arg(codigo, codigoAutor));
}

// ---- TUsuarios ---------------------------------------------------------------------------------------

TUsuarios::TUsuarios() : TCustomUsuarios(TabelaUsuarios()) {}

TUsuarios::TUsuarios(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TCustomUsuarios(TabelaUsuarios(), database, transaction)
{
}

// Finds only rows of TIPO 'U' in the current company; a group's code or a user of another company
// gives false.
bool TUsuarios::Localizar(const core::Variant& key)
{
    // One text for every key: a Null key is bound too, and meets no row.
    return OpenWhere(QStringLiteral("ACODEMPRESA = :ACODEMPRESA AND TIPO = 'U' AND ACODUSUARIO = :ACODUSUARIO"),
                     {{QStringLiteral("ACODEMPRESA"), Variant(EmpresaAtual())},
                      {QStringLiteral("ACODUSUARIO"), core::VarIsNullOrEmpty(key) ? Variant::null() : key}});
}

bool TUsuarios::AbrirTodos(const QString& orderBy, int)
{
    // The order is checked before it is passed on, because it arrives as text and cannot be bound
    // like the company code.
    VerificarOrdem(orderBy);
    return OpenList(QStringLiteral("ACODEMPRESA = :ACODEMPRESA AND TIPO = 'U'"),
                    {{QStringLiteral("ACODEMPRESA"), Variant(EmpresaAtual())}}, orderBy.trimmed());
}

// Looks in every company, unlike Localizar: a code from another company exists here although
// Localizar does not find it.
bool TUsuarios::Existe(const core::Variant& key)
{
    if (core::VarIsNullOrEmpty(key))
        return false;
    return ExisteUsuario(QStringLiteral("acodusuario = :acodusuario and tipo = 'U'"), QStringLiteral("acodusuario"), key);
}

// Called from qryDadosNewRecord. TIPO 'U' is what makes the new row visible to Localizar,
// AbrirTodos, Existe and ExisteNome.
void TUsuarios::PreencherPadroes()
{
    FieldByName(QStringLiteral("PROTEGIDO")).SetAsString(Flag(false));
    FieldByName(QStringLiteral("TIPO")).SetAsString(QStringLiteral("U"));
}

// Compares the name as given, without changing its case, across the users of every company.
bool TUsuarios::ExisteNome(const QString& nome)
{
    return ExisteUsuario(QStringLiteral("anomeusuario = :anomeusuario and tipo = 'U'"), QStringLiteral("anomeusuario"),
                         Variant(nome));
}

bool TUsuarios::ObterNomeUsuario(int codigo, QString& nome)
{
    TUsuarios usuarios;
    // Must come before Localizar, since positioning on the row is what loads the rights, and only
    // the name is wanted.
    usuarios.SetCarregarPermissoesAoPosicionar(false);
    if (usuarios.Localizar(Variant(codigo))) {
        nome = usuarios.GetNome();
        return true;
    }
    nome.clear();
    return false;
}

// The flags add up: with both set, the list holds users who have either mark, each once. The list
// is emptied first, so without a flag it comes back empty.
void TUsuarios::ListarSupervisores(QStringList& lista, int flags)
{
    lista.clear();
    QStringList condicoes;
    if (flags & kFlagSupervisor)
        condicoes << QStringLiteral("(LSUPERVISOR = 'T')");
    if (flags & kFlagSupervisorDeCaixa)
        condicoes << QStringLiteral("(LSUPERVISORDECX = 'T')");
    // Without a flag the condition would select everybody.
    if (condicoes.isEmpty())
        return;
    TUsuarios usuarios;
    usuarios.SetCarregarPermissoesAoPosicionar(false);
    usuarios.OpenWhere(condicoes.join(QStringLiteral(" OR ")));
    for (usuarios.First(); !usuarios.GetEof(); usuarios.Next())
        lista << usuarios.GetNome();
}

// ---- access codes ---------------------------------------------------------------------------------

bool SepararCodigoAcesso(const QString& codigoAcesso, int& codUsuario, QString& senha)
{
    // Two digits of code and at least one character of password: "07abc" gives user 7 and "abc",
    // and "123" gives user 12 and "3". Codes therefore range from 0 to 99. When the result is
    // false, both outputs keep their previous values.
    if (codigoAcesso.size() < 3)
        return false;
    const QChar a = codigoAcesso.at(0);
    const QChar b = codigoAcesso.at(1);
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return false;
    codUsuario = (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
    senha = codigoAcesso.mid(2);
    return true;
}

// Checks run in a fixed order, and the first that fails decides the reason: code format, user
// found, active, password, right to the program. codUsuario is set as soon as the user is found,
// so it is also filled on the later refusals; recusa is written only on a refusal.
bool AutorizarUsuario(const QString& codPrograma, const QString& codigoAcesso, int& codUsuario,
                      TRecusaAcesso* recusa)
{
    TRecusaAcesso motivo;
    // Captures motivo by reference, so each refusal carries the user code known at that moment. It
    // returns false so that the caller can refuse in one statement.
    auto recusar = [&](TMotivoRecusaAcesso m, const QString& texto) {
        motivo.motivo = m;
        core::Logger()->Debug(QStringLiteral("Autorização de %1 negada%2").arg(codPrograma, texto));
        if (recusa)
            *recusa = motivo;
        return false;
    };
    int codigo = 0;
    QString senha;
    if (!SepararCodigoAcesso(codigoAcesso, codigo, senha))
        return recusar(TMotivoRecusaAcesso::CodigoInvalido, QStringLiteral(": código de acesso inválido"));
    // Recorded before the search, so that a refusal for an unknown user still tells which code was
    // typed.
    motivo.codUsuario = codigo;
    // The loading of rights is not switched off here, unlike in ObterNomeUsuario: PodeAcessar
    // below needs the rights that positioning brings.
    TUsuarios usuarios;
    if (!usuarios.Localizar(Variant(codigo)))
        return recusar(TMotivoRecusaAcesso::UsuarioNaoCadastrado,
                       QStringLiteral(": usuário %1 não encontrado").arg(codigo));
    codUsuario = usuarios.GetCodigo().toInt();
    motivo.codUsuario = codUsuario;
    const QString ao = QStringLiteral(" ao usuário %1: ").arg(codUsuario);
    if (usuarios.IsInativo())
        return recusar(TMotivoRecusaAcesso::UsuarioInativo, ao + QStringLiteral("usuário inativo"));
    if (senha != usuarios.GetSenha())
        return recusar(TMotivoRecusaAcesso::SenhaInvalida, ao + QStringLiteral("senha incorreta"));
    if (!usuarios.GetPermissoes().PodeAcessar(codPrograma))
        return recusar(TMotivoRecusaAcesso::SemPermissao, ao + QStringLiteral("sem permissão"));
    core::Logger()->Debug(QStringLiteral("Autorização de %1 concedida ao usuário %2").arg(codPrograma).arg(codUsuario));
    return true;
}

// ---- stored passwords ------------------------------------------------------------------------------

// The scramble works on Windows-1252 text; the column's ISO 8859-1 text is its bytes.
QString SenhaDoArmazenado(const QString& armazenado)
{
    // Each character of the column becomes one byte again, and the bytes are then read as
    // Windows-1252: a stored U+0080 is byte 80 and reaches the routine as the euro sign.
    return core::zvfunc::ScramblePassword(core::FromCp1252(armazenado.toLatin1()));
}

QString SenhaParaArmazenar(const QString& senha)
{
    // The exact reverse path of SenhaDoArmazenado: the routine first, then Windows-1252 bytes,
    // each kept as one ISO 8859-1 character. The two functions must change together, or stored
    // passwords no longer read back.
    return QString::fromLatin1(core::ToCp1252(core::zvfunc::UnscramblePassword(senha)));
}

// ---- the global users module ---------------------------------------------------------------------

std::shared_ptr<TUsuarios> CreateUsuarios()
{
    GlobalUsuarios& global = Global();
    // Held while the module is built, so two threads cannot both create one. The mutex is not
    // recursive: the constructor must not call Usuarios().
    std::lock_guard locker(global.lock);
    if (global.modulo)
        throw core::EOperacaoInvalida(QStringLiteral("O cadastro de usuários global já foi criado"));
    global.modulo = std::make_shared<TUsuarios>();
    return global.modulo;
}

void FreeUsuarios()
{
    // Declared outside the locked block, so the module is destroyed after the lock is released and
    // its destructor may take the lock again. Holders of a copy keep the module alive until they
    // drop it; with no module nothing happens.
    std::shared_ptr<TUsuarios> liberado;
    {
        GlobalUsuarios& global = Global();
        std::lock_guard locker(global.lock);
        liberado.swap(global.modulo);
    }
}

// Returns a copy of the pointer, which keeps the module alive for the caller even if FreeUsuarios
// runs meanwhile. It is null before creation and after release, so callers must test it.
std::shared_ptr<TUsuarios> Usuarios()
{
    GlobalUsuarios& global = Global();
    std::lock_guard locker(global.lock);
    return global.modulo;
}

std::optional<int> CodigoUsuarioAtual()
{
    // The temporary pointer lives until the call returns, so the module cannot disappear while its
    // code is read.
    return CodigoPosicionado(Usuarios().get());
}

} // namespace data
