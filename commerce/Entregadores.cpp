/*
 * Keeps the delivery-people table as an editable data set whose rules hang on the data set's
 * events. Both constructors call Init, which ties a new record to its key and defaults, a record
 * about to be posted to the check of its mandatory texts, and each opening to the validators and
 * edit masks of the fields. Localizar, AbrirTodos and Existe work through the base class's helpers
 * and the object's own connection, while ObterNome is static and runs its own query on the global
 * connection.
 */
#include "commerce/Entregadores.h"

#include <QRegularExpression>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/ValidadorCampos.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;

namespace {

const QString kChave = QStringLiteral("ACODENTREGADOR");


} // namespace

TEntregadores::TEntregadores() : TDataSetBizObj(Tabela())
{
    Init();
}

TEntregadores::TEntregadores(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TEntregadores::~TEntregadores()
{
    // The hooks capture this and touch m_fieldDisplay, which is destroyed before the base class.
    // Detaching them first keeps an event raised during the base class's teardown from reaching a
    // half-destroyed object.
    qryDados.RemoveObserver(m_openObserver);
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

data::TTableDef TEntregadores::Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = QStringLiteral("ENTREGADORES"), .keyFields = {kChave}};
}

void TEntregadores::Init()
{
    qryDados.OnNewRecord = [this] { NovoRegistro(); };
    qryDados.BeforePost = [this] { AntesDeGravar(); };
    // ActiveChanged is raised for closing as well as opening, so Active() is tested to run
    // AposAbrir on opening alone.
    m_openObserver = qryDados.AddObserver([this](platform::TDataEvent event, platform::TField*) {
        if (event == platform::TDataEvent::ActiveChanged && qryDados.Active())
            AposAbrir();
    });
}

void TEntregadores::AposAbrir()
{
    // Display settings of an earlier opening are dropped first, since the columns may differ this
    // time.
    m_fieldDisplay.Clear(qryDados);
    // A column missing from the data set is skipped without an error. The stored lambda copies
    // only the function pointer, so it stays valid after this method and its locals are gone.
    auto definir = [this](const QString& nome, void (*regra)(const platform::TField&)) {
        if (platform::TField* campo = qryDados.FindField(nome))
            campo->OnValidate = [regra](platform::TField& f) { regra(f); };
    };
    definir(QStringLiteral("aemail"), &data::TValidadorCampos::ValidarEmail);
    definir(QStringLiteral("acod_municipio"), &data::TValidadorCampos::ValidarCodMunicipio);
    definir(QStringLiteral("acep"), &data::TValidadorCampos::ValidarCEP);
    definir(QStringLiteral("afone"), &data::TValidadorCampos::ValidarTelefone);
    definir(QStringLiteral("data_nasc"), &data::TValidadorCampos::ValidarData);
    definir(QStringLiteral("dcadastro"), &data::TValidadorCampos::ValidarData);
    if (qryDados.FindField(QStringLiteral("ACGC")))
        m_fieldDisplay.Edit(qryDados, QStringLiteral("ACGC")).editMask = data::TPessoas::kMascaraCNPJ;
    if (qryDados.FindField(QStringLiteral("ACPF")))
        m_fieldDisplay.Edit(qryDados, QStringLiteral("ACPF")).editMask = data::TPessoas::kMascaraCPF;
}

data::TFieldDisplay TEntregadores::FieldDisplay(const QString& fieldName) const
{
    return m_fieldDisplay.Get(qryDados, fieldName);
}

void TEntregadores::NovoRegistro()
{
    // Drawing the code needs an active transaction, and a new record may be the first thing done
    // in this one.
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    platform::TIBSQL gerador(GetDatabase(), GetTransaction());
    // rdb$database holds exactly one row, so the generator advances once. Generators stand outside
    // transaction control: a code drawn for a record that is then cancelled or rolled back is not
    // given out again, and gaps in the codes are normal.
    gerador.SetSQL(QStringLiteral("select gen_id(ENTREGADORES_IDGEN, 1) from rdb$database"));
    gerador.ExecQuery();
    FieldByName(kChave).SetValue(gerador.Field(0));
    gerador.Close();

    // ANOME, AAPELIDO and AFONE get no default here, so a new record posted with nothing typed in
    // is stopped by AntesDeGravar.
    FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(data::EmpresaAtual());
    FieldByName(QStringLiteral("INATIVO")).SetAsString(QStringLiteral("F"));
    FieldByName(QStringLiteral("NNUMERO")).SetAsInteger(0);
    FieldByName(QStringLiteral("DCADASTRO")).SetValue(Variant(core::DateTime::today()));
    FieldByName(QStringLiteral("SEXO")).SetAsString(QStringLiteral("M"));
    FieldByName(QStringLiteral("AUF")).SetAsString(data::Empresas().GetAUF());
    FieldByName(QStringLiteral("ATIPO")).SetAsString(QStringLiteral("F"));
}

void TEntregadores::AntesDeGravar()
{
    // An exception thrown from this hook stops the post. The first failing field ends the check:
    // with a name of blanks and no telephone, only the name is reported. Trimming serves the test
    // alone, and the stored text keeps its outer blanks.
    if (FieldByName(QStringLiteral("ANOME")).AsString().trimmed().isEmpty())
        throw core::EValidationError(kMsgNomeInvalido);
    if (FieldByName(QStringLiteral("AAPELIDO")).AsString().trimmed().isEmpty())
        throw core::EValidationError(kMsgApelidoInvalido);
    if (FieldByName(QStringLiteral("AFONE")).AsString().trimmed().isEmpty())
        throw core::EValidationError(kMsgTelefoneInvalido);
}

bool TEntregadores::Localizar(const Variant& key)
{
    int codigo = 0;
    // A key that gives no integer still opens the data set, on a condition the key column does not
    // meet, so no previously located record stays current.
    if (!data::ChaveInteira(key, codigo))
        return OpenWhere(QStringLiteral("acodentregador is null"));
    return OpenWhere(QStringLiteral("acodentregador = :acodentregador AND acodempresa = :acodempresa"),
                     {{QStringLiteral("acodentregador"), Variant(codigo)},
                      {QStringLiteral("acodempresa"), data::EmpresaAtual()}});
}

bool TEntregadores::AbrirTodos(const QString& orderBy, int)
{
    // An order clause cannot be a bound parameter, so VerificarOrdem gets the text before OpenList
    // does. The company is bound as usual.
    data::VerificarOrdem(orderBy);
    return OpenList(QStringLiteral("ACODEMPRESA = :ACODEMPRESA"), {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}},
                    orderBy.trimmed());
}

bool TEntregadores::Existe(const Variant& key)
{
    int codigo = 0;
    if (!data::ChaveInteira(key, codigo))
        return false;
    return ExistsWhere(QStringLiteral("acodentregador = :acodentregador AND acodempresa = :acodempresa"),
                       {{QStringLiteral("acodentregador"), Variant(codigo)},
                        {QStringLiteral("acodempresa"), data::EmpresaAtual()}});
}

QString TEntregadores::GetNome()
{
    return FieldByName(QStringLiteral("anome")).AsString();
}

bool TEntregadores::ObterNome(int codigo, QString& nome, QString& apelido)
{
    // Cleared before the query, so the caller's old texts do not survive a missing row or an
    // exception.
    nome.clear();
    apelido.clear();
    data::TConnection& conexao = data::Connection();
    // Being another transaction than the one a record is edited in, it does not see a delivery
    // person whose insert or change is still uncommitted there.
    data::TConsulta consulta(conexao.GetDatabase(), conexao.GetLookupTransaction());
    consulta.GetSQL().SetText(QStringLiteral(
        "select anome, aapelido from entregadores where acodentregador = :codigo and acodempresa = :empresa"));
    consulta.ParamByName(QStringLiteral("codigo")).SetValue(Variant(codigo));
    consulta.ParamByName(QStringLiteral("empresa")).SetValue(Variant(data::EmpresaAtual()));
    consulta.Open();
    if (consulta.IsEmpty())
        return false;
    // Fields are read by position, so these indexes must follow the order of the select list.
    nome = consulta.GetFields()[0].AsString();
    apelido = consulta.GetFields()[1].AsString();
    return true;
}

} // namespace commerce
