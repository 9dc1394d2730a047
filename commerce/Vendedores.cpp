/*
 * Maintains the sellers of the current company through the inherited dataset qryDados and the
 * three handlers that Init attaches to it. A new record gets its defaults when it is begun, its
 * code just before it is posted, and its row and money account when the change is applied. That
 * order matters: the account is made from the seller's name and code, and its id is then written
 * to a row that must already exist. The generator, the savepoint and the account share
 * GetTransaction(), while ObterNome reads apart from it, on the global connection.
 */
#include "commerce/Vendedores.h"

#include <QRegularExpression>

#include "commerce/Financeiro.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/TableDataUpdater.h"
#include "data/Usuarios.h"
#include "data/ValidadorCampos.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;

namespace {

// Also used as a parameter name, so it must match the ":ACODVENDEDOR" written out in the SQL
// texts.
const QString kChave = QStringLiteral("ACODVENDEDOR");

} // namespace

TVendedores::TVendedores() : TPessoas(Tabela())
{
    Init();
}

TVendedores::TVendedores(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TPessoas(Tabela(), database, transaction)
{
    Init();
}

TVendedores::~TVendedores()
{
    // The handlers capture this, and qryDados belongs to the base class, which is destroyed later.
    // Clearing them keeps the dataset from calling into a part of the object that is gone.
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
    qryDados.OnUpdateRecord = nullptr;
}

data::TTableDef TVendedores::Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = QStringLiteral("VENDEDORES"), .keyFields = {kChave}};
}

void TVendedores::Init()
{
    qryDados.OnNewRecord = [this] { NovoRegistro(); };
    qryDados.BeforePost = [this] { AntesDeGravar(); };
    qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        GravarRegistro(kind, action);
    };
}

void TVendedores::IniciarTransacao()
{
    // A transaction already running is joined, so the caller's pending work stays in the same
    // unit.
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
}

bool TVendedores::Localizar(const Variant& key)
{
    // Not a whole number of the key's range (a code of 400 digits included): no seller has it.
    int codigo = 0;
    // Opens with a condition that finds nobody instead of just returning false, so the dataset
    // does not keep the row of an earlier search.
    if (!data::ChaveInteira(key, codigo))
        return OpenWhere(QStringLiteral("ACODEMPRESA = :ACODEMPRESA AND ACODVENDEDOR is null"),
                         {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}});
    return OpenWhere(QStringLiteral("ACODEMPRESA = :ACODEMPRESA AND ACODVENDEDOR = :ACODVENDEDOR"),
                     {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}, {kChave, Variant(codigo)}});
}

QString TVendedores::FiltroAbrirTodos(int flags)
{
    // Must come before the bit tests: -1 has all its bits set and would otherwise select "V", "C"
    // and active only. Flags 0 also end in an empty filter.
    if (flags == -1)
        return QString();
    QStringList tipos;
    if (flags & 1)
        tipos << QStringLiteral("'V'");
    if (flags & 2)
        tipos << QStringLiteral("'C'");
    QString filtro;
    if (!tipos.isEmpty())
        filtro = QStringLiteral("ATIPO_VENDEDOR IN (") + tipos.join(QStringLiteral(", ")) + u')';
    // With flags 5 the text becomes "ATIPO_VENDEDOR IN ('V')AND INATIVO = 'F'"; the parenthesis
    // ends the token, so SQL needs no blank there.
    if (flags & 4)
        filtro += filtro.isEmpty() ? QStringLiteral("INATIVO = 'F'") : QStringLiteral("AND INATIVO = 'F'");
    return filtro;
}

bool TVendedores::AbrirTodos(const QString& orderBy, int flags)
{
    // An order clause cannot be bound like the values below, so it is checked before it becomes
    // part of the statement.
    data::VerificarOrdem(orderBy);
    QString condicao = QStringLiteral("ACODEMPRESA = :ACODEMPRESA");
    const QString filtro = FiltroAbrirTodos(flags);
    if (!filtro.isEmpty())
        condicao += QStringLiteral(" AND (") + filtro + u')';
    return OpenList(condicao, {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}}, orderBy.trimmed());
}

bool TVendedores::Existe(const Variant& key)
{
    int codigo = 0;
    if (!data::ChaveInteira(key, codigo))
        return false;
    return ExistsWhere(QStringLiteral("ACODVENDEDOR = :ACODVENDEDOR AND ACODEMPRESA = :ACODEMPRESA"),
                       {{kChave, Variant(codigo)}, {QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}});
}

Variant TVendedores::GetCodigo()
{
    return FieldByName(kChave).Value();
}

QString TVendedores::GetNome()
{
    return FieldByName(QStringLiteral("ANOME")).AsString();
}

void TVendedores::SetCodigo(const Variant& value)
{
    FieldByName(kChave).SetValue(value);
}

void TVendedores::SetNome(const QString& value)
{
    FieldByName(QStringLiteral("ANOME")).SetAsString(value);
}

double TVendedores::GetPercComissao()
{
    return FieldByName(QStringLiteral("NCOMISSAO")).AsFloat();
}

double TVendedores::GetPercComissaoPrazo()
{
    return FieldByName(QStringLiteral("NCOMISSAO_PRAZO")).AsFloat();
}

void TVendedores::GetContaId(Variant& contaId)
{
    contaId = FieldByName(QStringLiteral("CONTA_ID")).Value();
}

void TVendedores::SetContaId(const Variant& contaId)
{
    FieldByName(QStringLiteral("CONTA_ID")).SetValue(contaId);
}

QString TVendedores::GetSenha()
{
    return data::SenhaDoArmazenado(FieldByName(QStringLiteral("ASENHA")).AsString());
}

void TVendedores::SetSenha(const QString& senha)
{
    // Must remain the counterpart of the conversion in GetSenha, which reads back the rows already
    // stored.
    FieldByName(QStringLiteral("ASENHA")).SetAsString(data::SenhaParaArmazenar(senha));
}

bool TVendedores::ObterNome(const QString& codigo, QString& nome)
{
    // Cleared first, so that each false return leaves an empty name and not the caller's previous
    // one.
    nome.clear();
    bool ok = false;
    // " 12 " and "012" both read as 12; empty text, letters and numbers beyond int clear ok and
    // end the search before the database is used.
    const int numero = codigo.trimmed().toInt(&ok);
    if (!ok)
        return false;
    data::TConnection& conexao = data::Connection();
    platform::TIBTransaction* tr = conexao.GetLookupTransaction();
    data::TConsulta consulta(conexao.GetDatabase(), tr);
    consulta.GetSQL().SetText(
        QStringLiteral("select anome from vendedores where acodvendedor = :codigo and acodempresa = :empresa"));
    consulta.ParamByName(QStringLiteral("codigo")).SetValue(Variant(numero));
    consulta.ParamByName(QStringLiteral("empresa")).SetValue(Variant(data::EmpresaAtual()));
    consulta.Open();
    if (consulta.IsEmpty())
        return false;
    nome = consulta.GetFields()[0].AsString();
    return true;
}

void TVendedores::qryDadosAfterOpen()
{
    TPessoas::qryDadosAfterOpen();
    // The rule is captured by value because the handler outlives this call. A column missing from
    // the opened dataset is passed over, since FindField then gives null.
    auto definir = [this](const QString& nome, void (*regra)(const platform::TField&)) {
        if (platform::TField* campo = qryDados.FindField(nome))
            campo->OnValidate = [regra](platform::TField& f) { regra(f); };
    };
    definir(QStringLiteral("aemail"), &data::TValidadorCampos::ValidarEmail);
    definir(QStringLiteral("asite"), &data::TValidadorCampos::ValidarURL);
    definir(QStringLiteral("data_nasc"), &data::TValidadorCampos::ValidarData);
    definir(QStringLiteral("acgf"), &data::TValidadorCampos::ValidarNumerico);
    definir(QStringLiteral("acep"), &data::TValidadorCampos::ValidarCEP);
    definir(QStringLiteral("whatsapp"), &data::TValidadorCampos::ValidarTelefone);
    m_fieldDisplay.Edit(qryDados, kChave).editMask = QStringLiteral("000");
    data::TFieldDisplay& cadastro = m_fieldDisplay.Edit(qryDados, QStringLiteral("DCADASTRO"));
    cadastro.editMask = QStringLiteral("dd/mm/yyyy");
    cadastro.displayLabel = QStringLiteral("Data Cadastro");
    // Each label in upper case is also its column name, "Whatsapp" for WHATSAPP, so rewording a
    // label here would point it at another column.
    for (const char* rotulo : {"Whatsapp", "Instagram", "Facebook", "Twitter", "Sexo"})
        m_fieldDisplay.Edit(qryDados, QString::fromLatin1(rotulo).toUpper()).displayLabel = QString::fromLatin1(rotulo);
}

void TVendedores::NovoRegistro()
{
    // The code is left blank here and drawn by AntesDeGravar, so a record begun and then abandoned
    // uses up no number.
    FieldByName(QStringLiteral("DCADASTRO")).SetValue(Variant(core::DateTime::today()));
    // The lookups of this class filter on the company, so a row saved without it would not be
    // found again.
    FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(data::EmpresaAtual());
    FieldByName(QStringLiteral("INATIVO")).SetAsString(QStringLiteral("F"));
    FieldByName(QStringLiteral("ATIPO")).SetAsString(QStringLiteral("F"));
    FieldByName(QStringLiteral("NCOMISSAO")).SetValue(Variant(0.0));
    FieldByName(QStringLiteral("NCOMISSAO_PRAZO")).SetValue(Variant(0.0));
    // Together with INATIVO "F" this makes a new seller match flags 1 and 4 of FiltroAbrirTodos.
    FieldByName(QStringLiteral("ATIPO_VENDEDOR")).SetAsString(QStringLiteral("V"));
    FieldByName(QStringLiteral("FREQ_PGTO_FATURA")).SetAsString(QStringLiteral("I"));
}

void TVendedores::AntesDeGravar()
{
    // The code is drawn once, in the write transaction: a retried save keeps it.
    if (qryDados.State() == core::DataSetState::Insert && core::VarIsBlank(GetCodigo())) {
        IniciarTransacao();
        platform::TIBSQL gerador(GetDatabase(), GetTransaction());
        // Generators stand outside transaction control in Firebird: a rollback does not give the
        // number back, so a failed save may leave a gap but not a repeated code.
        gerador.SetSQL(QStringLiteral("select gen_id(VENDEDORES_IDGEN, 1) from rdb$database"));
        gerador.ExecQuery();
        SetCodigo(gerador.Field(0));
        gerador.Close();
    }
}

void TVendedores::GravarRegistro(platform::TUpdateKind kind, platform::TUpdateAction& action)
{
    // Changes and deletions need no account work; changing a seller that has no account does not
    // create one.
    if (kind != platform::TUpdateKind::Insert) {
        data::TTableDataUpdater::UpdateRecord(QStringLiteral("VENDEDORES"), qryDados, kind, action, Variant(kChave),
                                              QString());
        return;
    }
    // The row and its account stand or fall together: a refused account undoes the row,
    // so the retry inserts both once.
    data::TSavepoint savepoint(GetDatabase(), GetTransaction(), QStringLiteral("NOVO_VENDEDOR"),
                               QStringLiteral("a gravação do vendedor"));
    try {
        data::TTableDataUpdater::UpdateRecord(QStringLiteral("VENDEDORES"), qryDados, kind, action, Variant(kChave),
                                              QString());
        // An account assigned before the save is kept, and no second one is made.
        if (FieldByName(QStringLiteral("CONTA_ID")).IsNull())
            CriarContaDoVendedor();
    } catch (...) {
        action = platform::TUpdateAction::Fail;
        throw;
    }
    // Reached only when both writes succeeded. After an exception the savepoint goes out of scope
    // unreleased, which is what undoes the row.
    savepoint.Liberar();
}

void TVendedores::CriarContaDoVendedor()
{
    // Built on the module's own transaction, so the savepoint in GravarRegistro covers the account
    // too.
    IContasPtr contas = NovasContas(GetDatabase(), GetTransaction());
    Variant grupo = Variant::null();
    // When the group is not found, grupo stays Null and the account is created without one.
    if (contas->LocalizarGrupo(kGrupoContas))
        grupo = Variant(contas->GetID());
    contas->CriarConta(GetNome(), GetCodigo().toString(), core::DateTime::today(), 0, false, false, 0, false, grupo);
    // GetID now gives the new account; before CriarConta the same call gave the group, which is
    // why grupo was copied out first.
    const Variant contaId(contas->GetID());

    platform::TIBSQL comando(GetDatabase(), GetTransaction());
    comando.SetSQL(QStringLiteral("update VENDEDORES set CONTA_ID = :CONTA_ID where ACODVENDEDOR = :ACODVENDEDOR"));
    comando.ParamByName(QStringLiteral("CONTA_ID")).SetValue(contaId);
    comando.ParamByName(kChave).SetValue(GetCodigo());
    comando.ExecQuery();
    comando.Close();
    // Comes last on purpose: if the update above is refused, the field is still Null and a retry
    // creates the account again.
    FieldByName(QStringLiteral("CONTA_ID")).SetNewValue(contaId);
}

} // namespace commerce
