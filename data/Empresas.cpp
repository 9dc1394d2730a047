/*
 * Holds the company register in memory and writes it back to CADEMP and EMPRESAS_CNAE. qryDados
 * and qryCnae read the database; their rows are copied into cdsDados, where the qryCnae field of a
 * record carries an integer id into m_cnae, the map of CNAE lists. cdsCnae shows the list of the
 * current company and files its changes in that list, putting the company in edit state.
 * ApplyUpdates posts open edits, writes the changed companies with their lists, then the lists
 * whose company had no change of its own. One process-wide instance also publishes its current
 * code, which EmpresaAtual reads under a mutex.
 */
#include "data/Empresas.h"

#include <mutex>

#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Validadores.h"
#include "data/Connection.h"
#include "data/ComandoSql.h"
#include "data/Consulta.h"
#include "data/TableDataUpdater.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace data {

using core::Variant;
using platform::FieldType;
using platform::TDataEvent;
using platform::TDataSet;
using platform::TField;
using platform::TFieldKind;
using platform::TUpdateKind;

namespace {

const QString kCampoCnae = QStringLiteral("qryCnae"); // the nested field of cdsDados
const QString kTabelaEmpresas = QStringLiteral("CADEMP");
const QString kTabelaCnae = QStringLiteral("EMPRESAS_CNAE");
const QString kSavepoint = QStringLiteral("SP_EMPRESAS");
// A key is compared as text of up to this length: longer texts are no company code (and
// would not fit the column's parameter).
constexpr int kTamanhoMaximoChave = 100;
// The parameter is cast so that the key is compared as text. The length in the cast has to agree
// with kTamanhoMaximoChave: raise one and the other must follow.
const QString kCondicaoChave = QStringLiteral("ACODEMP = CAST(:ACODEMP AS VARCHAR(100))");

// The key as the bound text, Null for none or for a text no code can be.
Variant ChaveEmpresa(const Variant& key)
{
    if (key.isNull() || key.isEmpty())
        return Variant::null();
    const QString texto = key.toString();
    // A text of 100 characters is still bound; one of 101 becomes Null. In SQL a comparison with
    // Null is not true, so such a key finds no company instead of raising an error.
    return texto.size() > kTamanhoMaximoChave ? Variant::null() : Variant(texto);
}

// core::Exception carries its message as a QString, which is taken as it is; for other exceptions
// the bytes of what() are read as UTF-8.
QString MensagemDe(const std::exception& e)
{
    if (const auto* ce = dynamic_cast<const core::Exception*>(&e))
        return ce->message();
    return QString::fromUtf8(e.what());
}

// ---- the statements of a changed row --------------------------------------------------------

// The key of a row to write: its columns flagged pfInKey (one name, or an array of names).
Variant CamposChave(const TRowColumns& colunas)
{
    QStringList nomes;
    for (const TRowColumn& c : colunas)
        if (c.flags & platform::pfInKey)
            nomes << c.name;
    // One key column is passed as a plain name, as for CADEMP when ACODEMP is its only key column;
    // the CNAE rows, with ACODEMP and CNAE_ID, take the array form below.
    if (nomes.size() == 1)
        return Variant(nomes.first());
    if (nomes.isEmpty())
        return Variant::null();
    // The last argument is the highest index, not the count: two names give the bounds 0 and 1.
    Variant chaves = Variant::array(core::VarType::Variant, 0, static_cast<int>(nomes.size()) - 1);
    for (int i = 0; i < nomes.size(); ++i)
        chaves.setElement(i, Variant(nomes[i]));
    return chaves;
}

// One changed row through the generic writer: inserts carry every written column that has
// a value; updates set the changed columns and find the row by its key and the old values
// of the changed columns; deletes by the key (and the old values of columns changed since
// read). False when there is nothing to write. An update or delete that meets no row
// raises platform::ERecordChangedError.
bool Escrever(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const QString& tabela,
              TUpdateKind kind, const TRowColumns& colunas)
{
    // The key is worked out from the same columns that are written, so the pfInKey flags set by
    // the caller decide which row an update or delete finds.
    return TTableDataUpdater::WriteRow(database, transaction, tabela, colunas, kind, CamposChave(colunas));
}

// ---- the process-wide state ------------------------------------------------------------------

std::unique_ptr<TEmpresas>& GlobalEmpresas()
{
    // Created empty on the first call. The mutex of TEmpresaAtual does not cover this pointer,
    // just the published code.
    static std::unique_ptr<TEmpresas> instance;
    return instance;
}

// A copy of the current company's code, kept apart from the data set so that it can be read
// without touching cdsDados. The two fields tell two cases apart: definida false means the
// register was not opened, while definida true with an empty codigo means it is open with no
// company selected. Both are read and written with lock held.
struct TEmpresaAtual
{
    std::mutex lock;
    bool definida = false;
    QString codigo;
};

TEmpresaAtual& Atual()
{
    static TEmpresaAtual atual;
    return atual;
}

} // namespace

// ---- TClientDataSet ---------------------------------------------------------------------------

platform::TField& TClientDataSet::AddColumn(const QString& name, FieldType type, int size, int scale)
{
    return CreateColumnField(name, type, size, scale);
}

void TClientDataSet::AddRow(std::vector<Variant> values)
{
    AddFetchedRow(std::move(values));
}

void TClientDataSet::InternalOpen()
{
    // False marks a first load: the handler has to create the columns before it adds rows.
    if (OnLoad)
        OnLoad(*this, false);
}

void TClientDataSet::InternalClose()
{
    if (OnUnload)
        OnUnload();
}

void TClientDataSet::InternalRefresh()
{
    // The rows go but the columns stay, which is why the handler gets true and must not add the
    // columns a second time.
    ClearRows();
    if (OnLoad)
        OnLoad(*this, true);
}

void TClientDataSet::InternalApply(TUpdateKind kind)
{
    // Without a handler the change would be dropped while looking applied, so this raises instead.
    if (!OnApply)
        throw core::Exception(QStringLiteral("O conjunto de dados não tem onde gravar as alterações"));
    OnApply(kind);
}

// ---- the event log of deletions ----------------------------------------------------------------

QString TextoEmpresaExcluida(const QString& codigo)
{
    bool numero = false;
    const int valor = codigo.trimmed().toInt(&numero);
    // A code that reads as a number of zero or more is padded to two digits: "7" and "007" both
    // give "07", and "123" stays "123". Other texts, such as "A1" or "-3", are logged exactly as
    // they came.
    const QString texto = numero && valor >= 0 ? QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0')) : codigo;
    return QStringLiteral("EMPRESA EXCLUÍDA. CÓDIGO = ") + texto;
}

// ---- field validation ------------------------------------------------------------------------

// The validation handlers of a data set's fields: each runs when its field is set and,
// raising, puts the field's former value back; before a post, the changed fields are
// checked again (setters whose notifications were held by DisableControls).
struct TEmpresas::TValidacao
{
    using TRegra = std::function<void(const Variant&)>;

    explicit TValidacao(TDataSet& dataSet) : m_dataSet(dataSet)
    {
        // The observer holds this object's address, so it has to be removed before the object
        // goes; the destructor does that and therefore needs the data set to be still alive.
        m_observer = m_dataSet.AddObserver([this](TDataEvent event, TField* field) { Evento(event, field); });
    }
    ~TValidacao() { m_dataSet.RemoveObserver(m_observer); }

    // Names are stored in upper case and looked up the same way, so the case used by the caller
    // does not matter. A second rule for the same field replaces the first.
    void Regra(const QString& campo, TRegra regra) { m_regras[campo.toUpper()] = std::move(regra); }

    void ValidarAlterados()
    {
        // In an insert each rule runs, even for fields left untouched; otherwise just those whose
        // new value differs from the old one. The first rule that raises ends the loop and, called
        // from BeforePost, lets the exception out before the post is done.
        for (const auto& [nome, regra] : m_regras) {
            TField* field = m_dataSet.FindField(nome);
            if (field && (m_dataSet.State() == core::DataSetState::Insert || field->NewValue() != field->OldValue()))
                regra(field->Value());
        }
    }

private:
    bool Editando() const { return core::DataSetIsEditing(m_dataSet); }

    // Takes a copy of every field of the current record, indexed like the fields, as the values to
    // return to when a rule refuses a change.
    void Guardar()
    {
        m_anteriores.assign(static_cast<size_t>(m_dataSet.FieldCount()), Variant::null());
        for (int i = 0; i < m_dataSet.FieldCount(); ++i)
            m_anteriores[static_cast<size_t>(i)] = m_dataSet.Fields()[i].Value();
    }

    void Evento(TDataEvent event, TField* field)
    {
        // Putting the former value back changes the field and can notify again. Without this check
        // the rule would run on the restored value and might raise a second time.
        if (m_restaurando)
            return;
        // Entering edit or insert state, or moving the data while editing, makes the earlier copy
        // worthless, so a new one is taken.
        if (event == TDataEvent::StateChanged || event == TDataEvent::DataSetChanged) {
            if (Editando())
                Guardar();
            return;
        }
        if (event != TDataEvent::RecordChanged || !field || !Editando())
            return;
        // The copy may not reach this field yet, for instance when no state change was seen.
        // Taking it here keeps the index used below within range.
        if (field->Index() >= static_cast<int>(m_anteriores.size()))
            Guardar();
        const auto regra = m_regras.find(field->FieldName().toUpper());
        if (regra != m_regras.end()) {
            try {
                regra->second(field->Value());
            } catch (...) {
                m_restaurando = true;
                // A failure while restoring is swallowed so that the caller receives the rule's
                // own message, which is rethrown after the flag is cleared.
                try {
                    field->SetValue(m_anteriores[static_cast<size_t>(field->Index())]);
                } catch (...) {
                }
                m_restaurando = false;
                throw;
            }
        }
        // An accepted value becomes the one to return to. If A is changed to B and accepted, and
        // then to C and refused, the field goes back to B, not to A.
        m_anteriores[static_cast<size_t>(field->Index())] = field->Value();
    }

    TDataSet& m_dataSet;
    std::map<QString, TRegra> m_regras;
    // One value per field, at the field's index.
    std::vector<Variant> m_anteriores;
    bool m_restaurando = false;
    int m_observer = 0;
};

// ---- the nested CNAE rows ------------------------------------------------------------------------

struct TEmpresas::TCnaeRow
{
    // Both vectors follow the order of m_cnaeLayout, so position i in them is column i of the
    // layout.
    std::vector<Variant> values;
    std::vector<Variant> oldValues;
    // Tells GravarCnae which statement the row needs. An Inserted row that is edited stays
    // Inserted, since the database does not have it yet, and Deleted is found just in the deleted
    // list.
    enum Status { Unmodified, Modified, Inserted, Deleted } status = Unmodified;
};

// The CNAE rows of one company, with what is needed to write or undo their changes. The live list
// must match cdsCnae row by row while it is shown, because AplicarCnae finds a row by its
// position. ReverterCnae rebuilds live from lidas, and AceitarCnae renews lidas after a write.
struct TEmpresas::TCnaeRows
{
    std::vector<TCnaeRow> live;                // in the order of cdsCnae
    std::vector<TCnaeRow> deleted;             // deleted rows that are in the database
    std::vector<std::vector<Variant>> lidas;   // the rows as read or last written

    bool Pendente() const
    {
        // Deleted rows have left the live list, so the loop below would not notice them.
        if (!deleted.empty())
            return true;
        for (const TCnaeRow& row : live)
            if (row.status != TCnaeRow::Unmodified)
                return true;
        return false;
    }
};

// ---- TEmpresas -----------------------------------------------------------------------------------

TEmpresas::TEmpresas() : TPessoas({.fromClause = kTabelaEmpresas, .keyFields = {QStringLiteral("ACODEMP")}})
{
    Init();
}

TEmpresas::TEmpresas(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TPessoas({.fromClause = kTabelaEmpresas, .keyFields = {QStringLiteral("ACODEMP")}}, database, transaction)
{
    Init();
}

TEmpresas::~TEmpresas()
{
    // Cleared first, so that nothing done while closing can publish or erase the process-wide
    // code.
    m_global = false;
    try {
        // Observers and handlers are detached before the data sets close: closing can notify, and
        // the handlers would then work on lists and validators that are being taken down.
        cdsDados.RemoveObserver(m_empresaObserver);
        cdsCnae.RemoveObserver(m_cnaeObserver);
        cdsDados.AfterScroll = nullptr;
        cdsDados.AfterCancel = nullptr;
        cdsDados.AfterPost = nullptr;
        cdsDados.BeforePost = nullptr;
        cdsDados.OnNewRecord = nullptr;
        cdsDados.OnUnload = nullptr;
        cdsCnae.OnUnload = nullptr;
        // The validators go while the data sets still exist, because their destructors remove an
        // observer from them.
        m_validacaoEmpresa.reset();
        m_validacaoCnae.reset();
        cdsCnae.Close();
        cdsDados.Close();
        qryCnae.Close();
    } catch (const std::exception& e) {
        // An exception must not leave a destructor, which would end the process, so the failure is
        // just logged.
        core::Logger()->Error(QStringLiteral("Falha ao fechar o cadastro de empresas: ") + MensagemDe(e));
    }
}

void TEmpresas::Init()
{
    qryDados.SelectList = QStringLiteral("*");
    qryDados.FromClause = kTabelaEmpresas;
    qryDados.BuildSQL();

    Bind(qryCnae);
    // The code and description come from the joined cnae table and are there to be shown; the
    // other three columns belong to empresas_cnae. Rows with the highest principal come first.
    qryCnae.SQL().SetLines({QStringLiteral("select ec.acodemp, ec.cnae_id, ec.principal, c.codigo, c.descricao"),
                            QStringLiteral("from empresas_cnae ec inner join cnae c on(ec.cnae_id = c.id)"),
                            QStringLiteral("where ec.acodemp = :acodemp"), QStringLiteral("order by principal desc")});

    // cdsDados: the companies with the nested field of their CNAE rows.
    cdsDados.AddField(kCampoCnae, FieldType::Integer, 0, 0, TFieldKind::Calculated);
    // Posted changes stay in cdsDados until ApplyUpdates, which hands them one by one to
    // AplicarEmpresa through OnApply.
    cdsDados.SetCachedUpdates(true);
    cdsDados.OnLoad = [this](TClientDataSet&, bool refresh) { CarregarEmpresas(refresh); };
    cdsDados.OnUnload = [this] { DescarregarEmpresas(); };
    cdsDados.OnApply = [this](TUpdateKind kind) { AplicarEmpresa(kind); };
    cdsDados.AfterScroll = [this] { cdsDadosAfterScroll(); };
    cdsDados.OnNewRecord = [this] { cdsDadosNewRecord(); };
    cdsDados.AfterCancel = [this] { cdsDadosAfterCancel(); };
    // Once posted, a new company is no longer the one being inserted, so a later cancel must not
    // drop its CNAE list. Its id is remembered as posted so that cancelling another edit, while
    // changes are still pending, leaves its list as posted.
    cdsDados.AfterPost = [this] {
        m_insertingId = 0;
        m_postedCnaeIds.insert(IdCnaeAtual());
        PublicarSeGlobal();
    };
    cdsDados.BeforePost = [this] { m_validacaoEmpresa->ValidarAlterados(); };
    // The reason is shown here, once, and Abort stops the remaining changes from being applied.
    cdsDados.OnUpdateError = [this](const std::exception& error, TUpdateKind, platform::TUpdateAction& action) {
        Erro(MensagemDe(error));
        action = platform::TUpdateAction::Abort;
    };
    // The current record can change without a scroll, for instance when the data is reloaded.
    // SincronizarCnae costs little here, as MostrarCnae returns at once when the right list is
    // already shown.
    m_empresaObserver = cdsDados.AddObserver([this](TDataEvent event, TField*) {
        if (event == TDataEvent::DataSetChanged && cdsDados.Active())
            SincronizarCnae();
    });

    // After cdsDados opens: the e-mail, the web address and the municipality code.
    m_validacaoEmpresa = std::make_unique<TValidacao>(cdsDados);
    m_validacaoEmpresa->Regra(QStringLiteral("AEMAIL"), [](const Variant& v) {
        core::TValidadorCampos::ValidarEmail(QStringLiteral("AEMAIL"), v);
    });
    m_validacaoEmpresa->Regra(QStringLiteral("AENDERECOWEB"), [](const Variant& v) {
        core::TValidadorCampos::ValidarURL(QStringLiteral("AENDERECOWEB"), v);
    });
    m_validacaoEmpresa->Regra(QStringLiteral("COD_MUNICIPIO"), [](const Variant& v) {
        const QString codigo = core::VarIsNullOrEmpty(v) ? QString() : v.toString();
        // Empty or blank passes. Otherwise the untrimmed text must have exactly seven characters:
        // "1234567" passes, while "123456" and " 1234567" are refused.
        if (!codigo.trimmed().isEmpty() && codigo.size() != 7)
            throw core::EValidationError(kMsgCodMunicipio);
    });

    // After qryCnae opens: a CNAE code set in it must exist.
    m_validacaoCnae = std::make_unique<TValidacao>(qryCnae);
    m_validacaoCnae->Regra(QStringLiteral("CODIGO"), [this](const Variant& v) {
        const QString codigo = core::VarIsNullOrEmpty(v) ? QString() : v.toString();
        if (codigo.trimmed().isEmpty())
            return;
        platform::TIBSQL existe(GetDatabase(), GetTransaction());
        // rdb$database is Firebird's one-row table, so the query gives one row when the code
        // exists and none when it does not; Eof right after execution is therefore the answer.
        existe.SetSQL(QStringLiteral(
            "select 1 from rdb$database where exists (select 1 from cnae where codigo = :codigo)"));
        existe.ParamByName(QStringLiteral("codigo")).SetAsString(codigo);
        // The query needs an active transaction. One that is already running is used as it is, and
        // it is not ended here.
        if (!GetTransaction()->InTransaction())
            GetTransaction()->StartTransaction();
        existe.ExecQuery();
        if (existe.Eof())
            throw core::EValidationError(kMsgCnaeInexistente);
    });

    // cdsCnae: the nested rows of the current company; its changes go to them at once.
    cdsCnae.OnLoad = [this](TClientDataSet&, bool refresh) {
        // The columns are built just on a real open; a refresh keeps them and reloads the rows
        // alone.
        if (!refresh) {
            m_fieldDisplay.Clear(cdsCnae);
            for (const TColumn& c : m_cnaeLayout) {
                TField& field = cdsCnae.AddColumn(c.name, c.type, c.size, c.scale);
                const QString nome = c.name.toUpper();
                if (nome == QStringLiteral("ACODEMP") || nome == QStringLiteral("CNAE_ID"))
                    field.SetProviderFlags(platform::pfInUpdate | platform::pfInWhere | platform::pfInKey);
                else if (nome == QStringLiteral("CODIGO") || nome == QStringLiteral("DESCRICAO"))
                    field.SetProviderFlags(platform::pfNone);
            }
            // After cdsCnae opens: the keys hidden, the labels of the code and description.
            m_fieldDisplay.Edit(cdsCnae, QStringLiteral("CNAE_ID")).visible = false;
            m_fieldDisplay.Edit(cdsCnae, QStringLiteral("ACODEMP")).visible = false;
            m_fieldDisplay.Edit(cdsCnae, QStringLiteral("CODIGO")).displayLabel = QStringLiteral("Código");
            m_fieldDisplay.Edit(cdsCnae, QStringLiteral("DESCRICAO")).displayLabel = QStringLiteral("Descrição");
        }
        CarregarCnae();
    };
    cdsCnae.OnApply = [this](TUpdateKind kind) { AplicarCnae(kind); };
    // Notifications without a field say nothing about which column changed, so the lookup is made
    // for a named field alone.
    m_cnaeObserver = cdsCnae.AddObserver([this](TDataEvent event, TField* field) {
        if (event == TDataEvent::RecordChanged && field)
            DSCnaeDataChange(field);
    });
}

// The accessors below work on cdsDados, the editable copy, and not on qryDados, which just feeds
// it.
platform::TDataSet& TEmpresas::GetDataSet()
{
    return cdsDados;
}

void TEmpresas::qryDadosAfterOpen()
{
    TPessoas::qryDadosAfterOpen();
    // These settings reach cdsDados through the CopyTo call in CarregarEmpresas, so they have to
    // be in place once qryDados is open.
    for (const TField* field : qryDados.Fields())
        m_fieldDisplay.Edit(qryDados, field->FieldName()).required = false;
}

// ---- opening ---------------------------------------------------------------------------------------

bool TEmpresas::Localizar(const core::Variant& key)
{
    // The key is bound, never pasted into the text.
    return OpenWhere(kCondicaoChave, {{QStringLiteral("ACODEMP"), ChaveEmpresa(key)}});
}

// Neither argument has an effect: the list is opened without a condition.
bool TEmpresas::AbrirTodos(const QString&, int)
{
    // The first row is the current company: ordered by the code, so the same company is
    // current at every start, whatever order the server keeps the rows in.
    return OpenList(QString(), {}, QStringLiteral("ACODEMP"));
}

// Uses the same condition and key conversion as Localizar, so both agree on which texts name a
// company; a Null or overlong key gives false.
bool TEmpresas::Existe(const core::Variant& key)
{
    return ExistsWhere(kCondicaoChave, {{QStringLiteral("ACODEMP"), ChaveEmpresa(key)}});
}

void TEmpresas::CarregarEmpresas(bool refresh)
{
    // Pending changes of the CNAE rows are lost here, which is why Refresh refuses to run while
    // there are some. m_nextCnaeId is not reset, so an id from an earlier load is not given to
    // another list.
    m_cnae.clear();
    m_postedCnaeIds.clear();
    m_viewCnaeId = 0;
    m_insertingId = 0;
    m_excluindo = false;

    qryDados.Close();
    qryDados.Open();
    if (!refresh) {
        for (const TField* f : qryDados.Fields()) {
            // Calculated fields have no column behind them. The nested field of cdsDados was
            // already added in Init and is filled by hand below.
            if (f->FieldKind() != TFieldKind::Data)
                continue;
            TField& field = cdsDados.AddColumn(f->FieldName(), f->DataType(), f->Size(), f->Scale());
            // ACODEMP is flagged as the key, which CamposChave needs to find the row of an update
            // or delete.
            if (f->FieldName().compare(QStringLiteral("ACODEMP"), Qt::CaseInsensitive) == 0)
                field.SetProviderFlags(platform::pfInUpdate | platform::pfInWhere | platform::pfInKey);
        }
    }
    // Field properties travel with the data: the masks of the tax numbers.
    m_fieldDisplay.CopyTo(qryDados, cdsDados);

    const int indiceCnae = cdsDados.Fields().IndexOf(kCampoCnae);
    for (qryDados.First(); !qryDados.Eof(); qryDados.Next()) {
        std::vector<Variant> values(static_cast<size_t>(cdsDados.FieldCount()), Variant::null());
        for (int i = 0; i < cdsDados.FieldCount(); ++i) {
            if (i == indiceCnae)
                continue;
            // Values are matched by field name, not by position, because the nested field shifts
            // the indexes of cdsDados. A field with no counterpart in qryDados stays Null.
            if (const TField* source = qryDados.FindField(cdsDados.Fields()[i].FieldName()))
                values[static_cast<size_t>(i)] = source->Value();
        }
        // The record stores this number and m_cnae maps it to the rows. With the counter at 5,
        // three companies get 5, 6 and 7 and keep them even if their code is edited.
        const int id = m_nextCnaeId++;
        values[static_cast<size_t>(indiceCnae)] = Variant(id);

        // The company's CNAE rows, nested in its record.
        auto rows = std::make_unique<TCnaeRows>();
        // The query is closed and opened again for each company with its own code, so loading
        // costs one extra read per company.
        qryCnae.Close();
        qryCnae.ParamByName(QStringLiteral("acodemp")).SetValue(qryDados.FieldByName(QStringLiteral("ACODEMP")).Value());
        qryCnae.Open();
        // Taken once, from the first read, and kept for later loads; the values of each row are
        // stored in this column order.
        if (m_cnaeLayout.empty())
            for (const TField* f : qryCnae.Fields())
                m_cnaeLayout.push_back({f->FieldName(), f->DataType(), f->Size(), f->Scale()});
        for (qryCnae.First(); !qryCnae.Eof(); qryCnae.Next()) {
            TCnaeRow row;
            for (const TColumn& c : m_cnaeLayout)
                row.values.push_back(qryCnae.FieldByName(c.name).Value());
            // A row starts with equal old and new values and a copy in lidas, the state
            // ReverterCnae goes back to.
            row.oldValues = row.values;
            rows->lidas.push_back(row.values);
            rows->live.push_back(std::move(row));
        }
        m_cnae[id] = std::move(rows);
        cdsDados.AddRow(std::move(values));
    }
    if (m_cnaeLayout.empty()) {
        // No company: the layout of the nested rows, from an empty read.
        qryCnae.Close();
        // Null matches no row but still describes the columns, so cdsCnae can open even for a
        // first company that is yet to be inserted.
        qryCnae.ParamByName(QStringLiteral("acodemp")).SetValue(Variant::null());
        qryCnae.Open();
        for (const TField* f : qryCnae.Fields())
            m_cnaeLayout.push_back({f->FieldName(), f->DataType(), f->Size(), f->Scale()});
    }
    qryCnae.Close();
}

void TEmpresas::DescarregarEmpresas()
{
    // Zero means that no list is shown; it is set before m_cnae is emptied so that no id of a
    // discarded list remains in use.
    m_viewCnaeId = 0;
    cdsCnae.Close();
    m_cnae.clear();
    m_postedCnaeIds.clear();
    m_insertingId = 0;
    qryDados.Close();
    // The code is emptied but definida stays true: with the data closed, EmpresaAtual returns an
    // empty text instead of raising.
    if (m_global) {
        TEmpresaAtual& atual = Atual();
        std::lock_guard guard(atual.lock);
        atual.codigo.clear();
    }
}

// ---- the current company --------------------------------------------------------------------------

int TEmpresas::IdCnaeAtual() const
{
    // Zero stands for no list: the data is closed, there is no record, or the field is Null.
    // Callers test for it before using the id.
    if (!cdsDados.Active())
        return 0;
    const TField* field = cdsDados.FindField(kCampoCnae);
    if (!field || field->IsNull())
        return 0;
    return field->AsInteger();
}

void TEmpresas::cdsDadosAfterScroll()
{
    // The CNAE rows are switched before the event is raised, so that a handler of
    // OnEmpresaSelecionada already finds those of the new company.
    SincronizarCnae();
    PublicarSeGlobal();
    if (!core::VarIsNullOrEmpty(GetCodigo()) && OnEmpresaSelecionada)
        OnEmpresaSelecionada();
}

void TEmpresas::cdsDadosNewRecord()
{
    m_excluindo = false;
    // A new company gets an empty list of its own at once, so CNAE rows can be entered before it
    // is posted. m_insertingId marks the list so that a cancel can throw it away.
    const int id = m_nextCnaeId++;
    m_cnae[id] = std::make_unique<TCnaeRows>();
    m_insertingId = id;
    cdsDados.FieldByName(kCampoCnae).SetValue(Variant(id));
}

void TEmpresas::cdsDadosAfterCancel()
{
    // The row being typed is dropped first; otherwise MostrarCnae below would post it into the
    // list that is being reverted.
    if (cdsCnae.Active() && core::DataSetIsEditing(cdsCnae))
        cdsCnae.Cancel();
    // Still set means the insertion was never posted, so no record refers to this list any more.
    if (m_insertingId != 0) {
        m_cnae.erase(m_insertingId);
        m_postedCnaeIds.remove(m_insertingId);
        m_insertingId = 0;
    }
    if (!cdsDados.UpdatesPending()) {
        // Nothing of the companies is pending: neither is anything of their CNAE rows.
        for (auto& [id, rows] : m_cnae)
            ReverterCnae(id);
        m_postedCnaeIds.clear();
    } else {
        // Other companies still have changes waiting, so just the current one is reverted, and not
        // if its rows were already posted with it.
        const int id = IdCnaeAtual();
        if (id != 0 && !m_postedCnaeIds.contains(id))
            ReverterCnae(id);
    }
    // The id is often the same as before while the rows behind it have changed, so the reload is
    // forced.
    MostrarCnae(IdCnaeAtual(), true);
}

void TEmpresas::PublicarSeGlobal()
{
    // During an edit or insert the code may be half typed or later cancelled, so it is published
    // in browse state alone.
    if (!m_global || cdsDados.State() != core::DataSetState::Browse)
        return;
    const TField* field = cdsDados.FindField(QStringLiteral("ACODEMP"));
    // The text is read before the lock is taken, which is then held for the assignment only. With
    // no company the published text is empty.
    const QString codigo = field && !cdsDados.IsEmpty() ? field->AsString() : QString();
    TEmpresaAtual& atual = Atual();
    std::lock_guard guard(atual.lock);
    atual.codigo = codigo;
}

// ---- the CNAE rows of the current company ------------------------------------------------------------

void TEmpresas::CarregarCnae()
{
    const auto it = m_cnae.find(m_viewCnaeId);
    if (it == m_cnae.end())
        return;
    // Rows are added in the order of live, so record n of cdsCnae is live[n - 1]; AplicarCnae
    // depends on it.
    for (const TCnaeRow& row : it->second->live)
        cdsCnae.AddRow(row.values);
}

void TEmpresas::MostrarCnae(int id, bool force)
{
    // Nothing to do when this list is already shown. Callers that changed the rows in memory pass
    // force, because cdsCnae holds copies.
    if (!force && id == m_viewCnaeId && cdsCnae.Active())
        return;
    // A CNAE row being edited belongs to the company shown so far.
    if (cdsCnae.Active() && core::DataSetIsEditing(cdsCnae))
        cdsCnae.Post();
    // Reset just after the post above: AplicarCnae files that row under m_viewCnaeId, which must
    // still name the former company at that moment.
    m_viewCnaeId = 0;
    cdsCnae.Close();
    // Without a layout cdsCnae would have no columns; that is the case until the first load has
    // read them.
    if (m_cnaeLayout.empty())
        return;
    // Set before Open, since the load handler reads it to find the rows.
    m_viewCnaeId = id;
    cdsCnae.Open();
}

void TEmpresas::SincronizarCnae()
{
    MostrarCnae(IdCnaeAtual());
}

void TEmpresas::AplicarCnae(TUpdateKind kind)
{
    const auto it = m_cnae.find(m_viewCnaeId);
    if (m_viewCnaeId == 0 || it == m_cnae.end())
        throw core::EOperacaoInvalida(QStringLiteral("Nenhuma empresa selecionada para as atividades (CNAE)"));
    TCnaeRows& rows = *it->second;
    // RecNo counts from 1, so record 3 is index 2. A RecNo of 0 wraps to a huge index, which an
    // insert clamps to the end of the list and the other two kinds refuse.
    const size_t pos = static_cast<size_t>(cdsCnae.RecNo() - 1);
    std::vector<Variant> values;
    for (const TColumn& c : m_cnaeLayout)
        values.push_back(cdsCnae.FieldByName(c.name).NewValue());

    switch (kind) {
    case TUpdateKind::Insert: {
        TCnaeRow row;
        row.values = std::move(values);
        // Null old values record that nothing of this row is in the database.
        row.oldValues.assign(row.values.size(), Variant::null());
        row.status = TCnaeRow::Inserted;
        // The row goes where it appears in cdsCnae; with two rows in the list, index 5 is cut to 2
        // and the row is appended.
        rows.live.insert(rows.live.begin() + static_cast<std::ptrdiff_t>(std::min(pos, rows.live.size())),
                         std::move(row));
        break;
    }
    case TUpdateKind::Modify: {
        if (pos >= rows.live.size())
            throw core::EOperacaoInvalida(QStringLiteral("Atividade (CNAE) fora da lista da empresa"));
        TCnaeRow& row = rows.live[pos];
        row.values = std::move(values);
        // Just an Unmodified row changes status. An Inserted one must remain so, or an update
        // would be sent for a row that does not exist.
        if (row.status == TCnaeRow::Unmodified)
            row.status = TCnaeRow::Modified;
        break;
    }
    case TUpdateKind::Delete: {
        if (pos >= rows.live.size())
            throw core::EOperacaoInvalida(QStringLiteral("Atividade (CNAE) fora da lista da empresa"));
        TCnaeRow row = rows.live[pos];
        rows.live.erase(rows.live.begin() + static_cast<std::ptrdiff_t>(pos));
        // A row that was inserted and deleted before any save simply disappears; one that came
        // from the database is kept aside, with its old values, so that GravarCnae can delete it.
        if (row.status != TCnaeRow::Inserted) {
            row.status = TCnaeRow::Deleted;
            rows.deleted.push_back(std::move(row));
        }
        break;
    }
    }
    // The company takes its CNAE rows' changes: it is put in edit state so that saving it
    // carries them (not while the company itself is being deleted).
    if (!m_excluindo && cdsDados.State() == core::DataSetState::Browse && !cdsDados.IsEmpty() &&
        IdCnaeAtual() == m_viewCnaeId)
        cdsDados.Edit();
}

void TEmpresas::DSCnaeDataChange(TField* field)
{
    // Changes to the other columns end here, among them the CNAE_ID and DESCRICAO set below. The
    // null test also stops a second lookup when CODIGO is cleared for an unknown code.
    if (field->FieldName().toLower() != QStringLiteral("codigo") || field->IsNull())
        return;
    TConsulta consulta(GetDatabase(), GetTransaction());
    consulta.GetSQL().SetText(QStringLiteral("select id, descricao from cnae where codigo = :codigo"));
    consulta.ParamByName(QStringLiteral("codigo")).SetAsString(field->AsString());
    consulta.Open();
    if (consulta.IsEmpty()) {
        // The three columns are emptied together, so no id or description of an earlier code stays
        // beside a missing one.
        cdsCnae.FieldByName(QStringLiteral("CNAE_ID")).Clear();
        cdsCnae.FieldByName(QStringLiteral("CODIGO")).Clear();
        cdsCnae.FieldByName(QStringLiteral("DESCRICAO")).Clear();
        Mensagem(kMsgCnaeNaoCadastrado);
        return;
    }
    // CNAE_ID is what is stored in EMPRESAS_CNAE; the description is filled in for display.
    cdsCnae.FieldByName(QStringLiteral("CNAE_ID")).SetValue(consulta.FieldByName(QStringLiteral("ID")).Value());
    cdsCnae.FieldByName(QStringLiteral("DESCRICAO")).SetValue(consulta.FieldByName(QStringLiteral("DESCRICAO")).Value());
}

bool TEmpresas::CnaePendente() const
{
    if (!cdsDados.Active())
        return false;
    const int indice = cdsDados.Fields().IndexOf(kCampoCnae);
    // Records count from 1. The search goes through the records of cdsDados, so a list that no
    // record refers to does not count as pending.
    for (int r = 1; r <= cdsDados.RecordCount(); ++r) {
        const Variant id = cdsDados.RecordValue(r, indice);
        if (core::VarIsNullOrEmpty(id))
            continue;
        const auto it = m_cnae.find(id.toInt());
        if (it != m_cnae.end() && it->second->Pendente())
            return true;
    }
    return false;
}

void TEmpresas::ReverterCnae(int id)
{
    const auto it = m_cnae.find(id);
    if (it == m_cnae.end())
        return;
    TCnaeRows& rows = *it->second;
    // Everything since the last read or write is undone: deleted rows return, inserted ones go,
    // and the rebuilt rows start as Unmodified. This works on the lists alone; callers use
    // MostrarCnae with force to bring cdsCnae in line.
    rows.deleted.clear();
    rows.live.clear();
    for (const auto& values : rows.lidas) {
        TCnaeRow row;
        row.values = values;
        row.oldValues = values;
        rows.live.push_back(std::move(row));
    }
}

// Makes the written state the new starting point. It must run after the database accepted the
// rows, since it discards the statuses and old values a repeated attempt would need.
void TEmpresas::AceitarCnae(TCnaeRows& rows, const Variant& codigo)
{
    int indiceEmpresa = -1;
    for (size_t i = 0; i < m_cnaeLayout.size(); ++i)
        if (m_cnaeLayout[i].name.compare(QStringLiteral("ACODEMP"), Qt::CaseInsensitive) == 0)
            indiceEmpresa = static_cast<int>(i);
    rows.deleted.clear();
    rows.lidas.clear();
    for (TCnaeRow& row : rows.live) {
        // Every row takes the company's code, as inserted rows may have none and the others may
        // still hold the code from before a change.
        if (indiceEmpresa >= 0)
            row.values[static_cast<size_t>(indiceEmpresa)] = codigo;
        row.oldValues = row.values;
        row.status = TCnaeRow::Unmodified;
        rows.lidas.push_back(row.values);
    }
}

void TEmpresas::GravarCnae(TCnaeRows& rows, const Variant& codigoNoBanco, const Variant& codigoNovo, bool excluirTodos)
{
    // Turns a stored row into the columns the writer expects, with flags saying which ones are
    // written and which ones find the row.
    const auto colunas = [&](const TCnaeRow& row, TUpdateKind kind) {
        TRowColumns result;
        for (size_t i = 0; i < m_cnaeLayout.size(); ++i) {
            const QString nome = m_cnaeLayout[i].name.toUpper();
            TRowColumn c{nome, row.values[i], row.oldValues[i], platform::pfInUpdate | platform::pfInWhere,
                         m_cnaeLayout[i].type};
            if (nome == QStringLiteral("ACODEMP")) {
                // An inserted row takes the company's code; the others are found under the
                // code the company has in the database.
                c.flags |= platform::pfInKey;
                c.newValue = kind == TUpdateKind::Insert ? codigoNovo : codigoNoBanco;
                c.oldValue = codigoNoBanco;
            } else if (nome == QStringLiteral("CNAE_ID")) {
                c.flags |= platform::pfInKey;
            } else if (nome == QStringLiteral("CODIGO") || nome == QStringLiteral("DESCRICAO")) {
                c.flags = platform::pfNone; // shown, not written
            }
            result.push_back(std::move(c));
        }
        return result;
    };

    // Deletions go first, so that an activity removed and entered again with the same CNAE_ID does
    // not meet its old row in the table.
    for (const TCnaeRow& row : rows.deleted)
        Escrever(GetDatabase(), GetTransaction(), kTabelaCnae, TUpdateKind::Delete, colunas(row, TUpdateKind::Delete));
    for (const TCnaeRow& row : rows.live) {
        // When the company itself is deleted, rows still in the list are deleted too, whatever
        // their changes; Inserted ones are skipped because the table does not have them.
        if (excluirTodos) {
            if (row.status != TCnaeRow::Inserted)
                Escrever(GetDatabase(), GetTransaction(), kTabelaCnae, TUpdateKind::Delete,
                         colunas(row, TUpdateKind::Delete));
        } else if (row.status == TCnaeRow::Inserted) {
            Escrever(GetDatabase(), GetTransaction(), kTabelaCnae, TUpdateKind::Insert,
                     colunas(row, TUpdateKind::Insert));
        } else if (row.status == TCnaeRow::Modified) {
            Escrever(GetDatabase(), GetTransaction(), kTabelaCnae, TUpdateKind::Modify,
                     colunas(row, TUpdateKind::Modify));
        }
    }
}

// ---- saving -----------------------------------------------------------------------------------------

void TEmpresas::AplicarEmpresa(TUpdateKind kind)
{
    // The change being applied is cdsDados's current record while this runs.
    const TField& campoCnae = cdsDados.FieldByName(kCampoCnae);
    const int id = campoCnae.IsNull() ? 0 : campoCnae.AsInteger();
    TCnaeRows vazias;
    const auto it = m_cnae.find(id);
    TCnaeRows& rows = it != m_cnae.end() ? *it->second : vazias;
    const TField& campoCodigo = cdsDados.FieldByName(QStringLiteral("ACODEMP"));
    const Variant codigoNovo = campoCodigo.NewValue();
    // A deletion has to use the old code, since that is the one in the database; the new one may
    // have been edited before.
    const Variant codigoAntigo = campoCodigo.OldValue();

    const TRowColumns colunas = TTableDataUpdater::Columns(cdsDados);

    // The company and its CNAE rows are one unit: Liberar is reached only when every statement
    // between here and there succeeded.
    TSavepoint savepoint(GetDatabase(), GetTransaction(), kSavepoint, QStringLiteral("as alterações das empresas"));
    if (kind == TUpdateKind::Delete) {
        // The CNAE rows refer to the company, so they are removed before it. On insert or update
        // the order is reversed, because a new row needs its company to exist.
        GravarCnae(rows, codigoAntigo, codigoAntigo, true);
        Escrever(GetDatabase(), GetTransaction(), kTabelaEmpresas, kind, colunas);
        // The deletion goes to the system event log, in the same transaction.
        const QString codigo = core::VarIsNullOrEmpty(codigoAntigo) ? QString() : codigoAntigo.toString();
        // A registered service writes the log entry through this database and transaction; without
        // one the text goes to the application log.
        if (const auto registro = core::ServicoOpcional(kRegistroExclusaoEmpresa); registro && *registro)
            (*registro)(GetDatabase(), GetTransaction(), codigo);
        else
            core::Logger()->Info(TextoEmpresaExcluida(codigo));
    } else {
        Escrever(GetDatabase(), GetTransaction(), kTabelaEmpresas, kind, colunas);
        // An update of the code reaches the CNAE rows through the foreign key.
        GravarCnae(rows, codigoNovo, codigoNovo, false);
    }
    savepoint.Liberar();

    // The lists in memory change after the savepoint is released. If a write raises, they keep
    // their statuses and the save can be tried again.
    if (kind == TUpdateKind::Delete)
        m_cnae.erase(id);
    else
        AceitarCnae(rows, codigoNovo);
    m_postedCnaeIds.remove(id);
}

void TEmpresas::AplicarSoCnae()
{
    // CNAE rows changed while their company was not in edit state (a row posted while the
    // companies moved on): written under the company's code.
    const int indiceCnae = cdsDados.Fields().IndexOf(kCampoCnae);
    const int indiceCodigo = cdsDados.Fields().IndexOf(QStringLiteral("ACODEMP"));
    for (int r = 1; r <= cdsDados.RecordCount(); ++r) {
        const Variant id = cdsDados.RecordValue(r, indiceCnae);
        if (core::VarIsNullOrEmpty(id))
            continue;
        const auto it = m_cnae.find(id.toInt());
        // Companies written by cdsDados.ApplyUpdates have had their lists accepted, so just the
        // ones it did not touch are left here.
        if (it == m_cnae.end() || !it->second->Pendente())
            continue;
        const Variant codigo = cdsDados.RecordValue(r, indiceCodigo);
        try {
            TSavepoint savepoint(GetDatabase(), GetTransaction(), kSavepoint, QStringLiteral("as alterações das empresas"));
            GravarCnae(*it->second, codigo, codigo, false);
            savepoint.Liberar();
        } catch (const platform::EAbort&) {
            throw;
        } catch (const std::exception& e) {
            Erro(MensagemDe(e));
            throw platform::EAbort();
        }
        AceitarCnae(*it->second, codigo);
    }
}

void TEmpresas::ApplyUpdates()
{
    if (!cdsDados.Active())
        return;
    // The CNAE row is posted first: that can put its company in edit state, and the next step then
    // posts the company as well. The other way round the company would be left in edit state.
    if (cdsCnae.Active() && core::DataSetIsEditing(cdsCnae))
        cdsCnae.Post();
    if (core::DataSetIsEditing(cdsDados))
        cdsDados.Post();
    cdsDados.ApplyUpdates(); // a failure is shown and ends in the silent abort
    AplicarSoCnae();
    // The rows shown carry what was written (an inserted row's company code).
    MostrarCnae(IdCnaeAtual(), true);
}

void TEmpresas::Save()
{
    if (!cdsDados.Active())
        return;
    ApplyUpdates();
}

void TEmpresas::Insert()
{
    // A Null key opens the register with no company, which still creates the columns and the CNAE
    // layout needed to append a record.
    if (!cdsDados.Active())
        Localizar(Variant::null());
    cdsDados.Append();
}

void TEmpresas::Delete()
{
    if (!cdsDados.Active() || (cdsDados.IsEmpty() && cdsDados.State() == core::DataSetState::Browse)) {
        cdsDados.Delete(); // the platform's error
        return;
    }
    // While set, the CNAE deletions do not put the company in edit state. Cleared at the
    // end, so that the CNAE changes of the companies edited next do.
    m_excluindo = true;
    // Clears the flag however the method ends, including when one of the deletions raises.
    struct TFimExclusao
    {
        bool& flag;
        ~TFimExclusao() { flag = false; }
    } fim{m_excluindo};
    if (cdsCnae.Active()) {
        if (core::DataSetIsEditing(cdsCnae))
            cdsCnae.Cancel();
        // The first row is deleted until none is left, each one passing through AplicarCnae into
        // the deleted list, from which GravarCnae takes it when the company's deletion is applied.
        while (!cdsCnae.IsEmpty()) {
            cdsCnae.First();
            cdsCnae.Delete();
        }
    }
    cdsDados.Delete();
}

void TEmpresas::Cancel()
{
    if (cdsCnae.Active() && core::DataSetIsEditing(cdsCnae))
        cdsCnae.Cancel();
    if (!cdsDados.Active())
        return;
    // Asked before the cancel, which would change the answer. When the company had changes,
    // cdsDadosAfterCancel deals with the lists; the branch below covers CNAE changes whose company
    // was neither in edit state nor pending.
    const bool empresaAlterada = core::DataSetIsEditing(cdsDados) || cdsDados.UpdatesPending();
    cdsDados.Cancel();
    if (!empresaAlterada && CnaePendente()) {
        for (auto& [id, rows] : m_cnae)
            ReverterCnae(id);
        MostrarCnae(IdCnaeAtual(), true);
    }
}

void TEmpresas::Refresh()
{
    // A refresh rebuilds all the lists from the database and would lose unsaved work, so changes
    // of either kind, posted or still being typed, make it raise.
    if (cdsDados.Active() && (core::DataSetIsEditing(cdsDados) || cdsDados.UpdatesPending() || CnaePendente() ||
                              (cdsCnae.Active() && core::DataSetIsEditing(cdsCnae))))
        throw core::EOperacaoInvalida(QStringLiteral("Grave ou cancele as alterações antes de atualizar os dados"));
    cdsDados.Refresh();
    // Each list got a new id in the reload, so the one shown has to be opened again.
    MostrarCnae(IdCnaeAtual(), true);
    PublicarSeGlobal();
}

void TEmpresas::Mensagem(const QString& mensagem)
{
    // With no handler attached the text goes to the log, so it is not lost when there is no user
    // interface; Erro follows the same rule.
    if (OnMensagem)
        OnMensagem(mensagem);
    else
        core::Logger()->Warn(mensagem);
}

void TEmpresas::Erro(const QString& mensagem)
{
    if (OnErro)
        OnErro(kTituloErroAplicacao, mensagem);
    else
        core::Logger()->Error(kTituloErroAplicacao + QStringLiteral(": ") + mensagem);
}

// ---- accessors ----------------------------------------------------------------------------------------

void TEmpresas::SetASite(const QString& value) { SetText(QStringLiteral("AEnderecoWeb"), value); }
QString TEmpresas::GetASite() { return GetText(QStringLiteral("AEnderecoWeb")); }

core::Variant TEmpresas::GetCodigo()
{
    return GetDataSet().FieldByName(QStringLiteral("ACodEmp")).Value();
}

void TEmpresas::SetCodigo(const core::Variant& value)
{
    GetDataSet().FieldByName(QStringLiteral("ACodEmp")).SetValue(value);
}

QString TEmpresas::GetNome() { return GetText(QStringLiteral("arazaosocial")); }
void TEmpresas::SetNome(const QString& value) { SetText(QStringLiteral("arazaosocial"), value); }
void TEmpresas::SetAFantasia(const QString& value) { SetText(QStringLiteral("ANomeFantasia"), value); }
QString TEmpresas::GetAFantasia() { return GetText(QStringLiteral("ANomeFantasia")); }
QString TEmpresas::GetIM() { return GetText(QStringLiteral("IM")); }
void TEmpresas::SetIM(const QString& value) { SetText(QStringLiteral("IM"), value); }
QString TEmpresas::GetCRT() { return GetText(QStringLiteral("CRT")); }

bool TEmpresas::GetEquiparadaIndustria()
{
    const TField& field = GetDataSet().FieldByName(QStringLiteral("equiparada_industria"));
    if (field.IsNull())
        return false;
    const Variant value = field.Value();
    if (value.isString()) {
        const QString text = value.toString();
        // A text counts as true when its first letter is T or Y in either case, so "true" and "Y"
        // give true, while an empty text or "N" gives false. Null was already answered with false
        // above.
        return !text.isEmpty() && QStringLiteral("TtYy").contains(text.at(0));
    }
    return value.toBool();
}

void TEmpresas::CarregarFoto(QImage& picture)
{
    CarregarImagem(GetDataSet().FieldByName(QStringLiteral("GLogoTipo")).Value(), picture);
}

// ---- the current company ------------------------------------------------------------------------------

TEmpresas& CreateEmpresas()
{
    auto& instance = GlobalEmpresas();
    if (instance)
        throw core::EOperacaoInvalida(QStringLiteral("O cadastro de empresas já foi criado"));
    // Held locally until everything has worked: if opening raises, the object is destroyed, the
    // global pointer stays empty and the call can be repeated.
    auto empresas = std::make_unique<TEmpresas>();
    empresas->m_global = true;
    empresas->AbrirTodos(QString(), -1);
    {
        TEmpresaAtual& atual = Atual();
        std::lock_guard guard(atual.lock);
        // Set after the register has opened, so until then EmpresaAtual raises instead of giving
        // an empty code.
        atual.definida = true;
    }
    empresas->PublicarSeGlobal();
    instance = std::move(empresas);
    return *instance;
}

void FreeEmpresas()
{
    {
        TEmpresaAtual& atual = Atual();
        std::lock_guard guard(atual.lock);
        // Withdrawn before the object is destroyed, so from here on EmpresaAtual raises. The lock
        // is released at the end of the block, as closing the data need not hold it.
        atual.definida = false;
        atual.codigo.clear();
    }
    auto& instance = GlobalEmpresas();
    // Keeps the dying instance from touching the published code. Calling this with no instance
    // just clears the state.
    if (instance)
        instance->m_global = false;
    instance.reset();
}

// The reference is valid until FreeEmpresas destroys the instance.
TEmpresas& Empresas()
{
    auto& instance = GlobalEmpresas();
    if (!instance)
        throw core::EOperacaoInvalida(QStringLiteral("O cadastro de empresas não foi criado"));
    return *instance;
}

bool EmpresasCreated()
{
    return GlobalEmpresas() != nullptr;
}

QString EmpresaAtual()
{
    TEmpresaAtual& atual = Atual();
    std::lock_guard guard(atual.lock);
    // Not opened is an error, while open without a company gives an empty text. The code is
    // returned as a copy, made while the lock is held.
    if (!atual.definida)
        throw core::EOperacaoInvalida(
            QStringLiteral("A empresa atual não foi definida: o cadastro de empresas não foi aberto"));
    return atual.codigo;
}

} // namespace data
