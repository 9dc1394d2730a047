// The suppliers register: lookups within the company, the supplier edited with its
// contacts and supplied classes, and the save of all of it as one unit of work.
#include "commerce/Fornecedores.h"

#include <algorithm>

#include "commerce/Financeiro.h"
#include "core/DateTime.h"
#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Criteria.h"
#include "data/Instalacao.h"
#include "data/SysEventLog.h"
#include "data/TableDataUpdater.h"
#include "data/ValidadorCampos.h"
#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;
using platform::TDataEvent;
using platform::TField;
using platform::TUpdateKind;

namespace {

const QString kTabela = QStringLiteral("FORNECEDOR");
// Kept in upper case because CarregarFornecedores compares it with a field name already passed
// through toUpper(), and that comparison is case-sensitive.
const QString kChave = QStringLiteral("ACODFORNECEDOR");
const QString kSavepoint = QStringLiteral("SP_FORNECEDOR");

// The customer columns that follow the supplier's, in the copy's order: supplier column,
// customer column.
const std::pair<const char*, const char*> kCopiaCliente[] = {
    {"arazaosocial", "anome"}, {"afantasia", "aapelido"}, {"aendereco", "aendereco"}, {"nnumero", "nnumero"},
    {"abairro", "abairro"},    {"acidade", "acidade"},    {"auf", "auf"},             {"acep", "acep"},
    {"afone", "afone"},        {"aemail", "aemail"},      {"arg", "arg"},             {"acgf", "acgf"},
    {"ind_ie", "ind_ie"}};

QString MensagemDe(const std::exception& e)
{
    // A core::Exception carries its text as a QString, so it is taken as it is; for other
    // exceptions the bytes of what() are read as UTF-8.
    if (const auto* ce = dynamic_cast<const core::Exception*>(&e))
        return ce->message();
    return QString::fromUtf8(e.what());
}

// A supplier code as bound: an integer, Null for none or for a text no code can be.
Variant CodigoLigado(const Variant& codigo)
{
    // Null is a useful answer here: bound into "column = :param" it matches no row, so a missing
    // or malformed code finds nothing instead of raising a conversion error.
    if (codigo.isNull() || codigo.isEmpty())
        return Variant::null();
    bool ok = false;
    // Going through text accepts a code held as a number or as a string. " 42 " gives 42, while
    // "12a" fails the conversion and gives Null.
    const qlonglong numero = codigo.toString().trimmed().toLongLong(&ok);
    // The range is tested on the 64-bit number before the cast: 3000000000 converts well to
    // qlonglong but does not fit the int that is bound.
    if (!ok || numero < INT32_MIN || numero > INT32_MAX)
        return Variant::null();
    return Variant(static_cast<int>(numero));
}

// The count of a criteria list's rows of FORNECEDOR (alias c), its values bound.
int Contar(platform::TIBDatabase* database, platform::TIBTransaction* transacao, const data::ICriteriaPtr& criteria)
{
    // The criteria yield both the condition text, with named parameters, and the values for those
    // names, so the two must come from the same GetBoundWhere result.
    const data::TBoundSQL where = criteria->GetBoundWhere();
    platform::TIBSQL comando(database, transacao);
    comando.SetSQL(QStringLiteral("select count(*) from fornecedor c where ") + where.text);
    for (const data::TBoundValue& v : where.values)
        comando.ParamByName(v.name).SetValue(v.value);
    // The transaction has to be running before the statement executes; one that the caller already
    // started is kept, so the count sees the changes made so far in it.
    data::IniciarSeInativa(transacao);
    comando.ExecQuery();
    const int n = comando.Eof() ? 0 : comando.Field(0).toInt();
    comando.Close();
    return n;
}

data::TTableDef Tabela()
{
    // The table is joined to itself to show the representative's name, since a representative is
    // also a row of FORNECEDOR. The left join keeps suppliers without one. The joined name and the
    // fornecedor_id alias are for reading; CarregarFornecedores marks both as not written.
    return {.selectList = QStringLiteral("f.*, f.acodfornecedor fornecedor_id, rep.arazaosocial nome_representante"),
            .fromClause =
                QStringLiteral("fornecedor f left join fornecedor rep on (f.representante_id = rep.acodfornecedor)"),
            .keyFields = {kChave},
            .updateTable = kTabela};
}

} // namespace

// ---- the details ------------------------------------------------------------------------------

// A detail of the current supplier: its client dataset over its query, and the changes
// made in it since it was read, written when the supplier is saved.
struct TFornecedores::TDetalhe
{
    // One row of a detail as held in memory. Both value lists follow the order of layout, position
    // by position. An added row has an empty antigos and incluida set; incluida and alterada are
    // not set together, so a row is written once, either as an insertion or as a modification.
    struct TLinha
    {
        std::vector<Variant> valores;
        std::vector<Variant> antigos;
        bool incluida = false;
        bool alterada = false;
    };
    // A column as the query described it, kept so that the client dataset can be given the same
    // columns after the query is closed.
    struct TColuna
    {
        QString nome;
        platform::FieldType tipo;
        int tamanho;
        int escala;
    };

    QString tabela;
    QString gerador;
    // Names here must be in lower case: Carregar looks up n.toLower() in this list with a
    // case-sensitive search.
    QStringList ordem;       // the field order shown; the others follow
    // Names here must be in upper case: the OnLoad handler in Init searches the list
    // case-sensitively with an upper-cased name, although Colunas ignores case.
    QStringList naoGravadas; // joined descriptions
    platform::TIBQuery qry;
    data::TClientDataSet cds;
    // Filled by the first Carregar and kept from then on. The positions in TLinha, the columns of
    // cds and the result of Indice all depend on this order.
    std::vector<TColuna> layout;
    std::vector<TLinha> linhas;
    // Rows that exist in the database and were deleted on screen. Added rows that are deleted
    // before a save do not come here.
    std::vector<TLinha> excluidas;

    // Tells whether Gravar would have something to write. A row still being edited in cds has not
    // reached linhas yet, which is why Save tests the editing state as well.
    bool Pendente() const
    {
        return !excluidas.empty() ||
               std::any_of(linhas.begin(), linhas.end(), [](const TLinha& l) { return l.incluida || l.alterada; });
    }

    // Gives the column's position in layout, or -1 when the query has no such column. Achar and
    // Gravar index with the result directly, so a detail query must select ID and FORNECEDOR_ID,
    // and layout must have been filled by Carregar first.
    int Indice(const QString& nome) const
    {
        for (size_t i = 0; i < layout.size(); ++i)
            if (layout[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }

    // The ids are compared as text, so the same id matches whether its Variant holds a number or a
    // string. Added rows are found through their provisional id, which therefore has to be unique
    // among the loaded rows.
    std::vector<TLinha>::iterator Achar(const Variant& id)
    {
        const int indice = Indice(QStringLiteral("ID"));
        return std::find_if(linhas.begin(), linhas.end(), [&](const TLinha& l) {
            return core::VarToText(l.valores[static_cast<size_t>(indice)]) == core::VarToText(id);
        });
    }

    // Reads the supplier's rows (none for a Null code).
    void Carregar(const Variant& codigo)
    {
        // Loading drops whatever was pending: unsaved insertions, changes and deletions of this
        // detail are forgotten here. This is also how the marks are cleared after a successful
        // save.
        linhas.clear();
        excluidas.clear();
        qry.Close();
        qry.ParamByName(QStringLiteral("fornecedor_id")).SetValue(codigo);
        qry.Open();
        // An open query has its fields even when it returns no row, so the layout can be built on
        // a load with a Null code.
        if (layout.empty()) {
            for (const TField* f : qry.Fields())
                layout.push_back({f->FieldName(), f->DataType(), f->Size(), f->Scale()});
            // Listed columns come first, in the order of the list; the others all get ordem.size()
            // and tie, and the stable sort keeps them in query order. For the classes, desc_classe
            // gets 3 and an unlisted column gets 6. The contacts have an empty list, so all their
            // columns tie at 0 and nothing moves.
            std::stable_sort(layout.begin(), layout.end(), [this](const TColuna& a, const TColuna& b) {
                auto pos = [this](const QString& n) {
                    const qsizetype i = ordem.indexOf(n.toLower());
                    return i < 0 ? ordem.size() : i;
                };
                return pos(a.nome) < pos(b.nome);
            });
        }
        for (qry.First(); !qry.Eof(); qry.Next()) {
            TLinha linha;
            for (const TColuna& c : layout)
                linha.valores.push_back(qry.FieldByName(c.nome).Value());
            // The values as read are kept apart from the ones edited later, so that the writer
            // gets both the old and the new value of each column.
            linha.antigos = linha.valores;
            linhas.push_back(std::move(linha));
        }
        qry.Close();
    }

    // The row's columns for the generic writer.
    data::TRowColumns Colunas(const TLinha& linha) const
    {
        data::TRowColumns colunas;
        for (size_t i = 0; i < layout.size(); ++i) {
            const QString nome = layout[i].nome.toUpper();
            data::TRowColumn c{nome, linha.valores[i], linha.antigos.empty() ? Variant::null() : linha.antigos[i],
                               platform::pfInUpdate | platform::pfInWhere, layout[i].tipo};
            // The ID is the one column marked as key, in addition to being written and compared.
            // Joined descriptions lose all flags, because they do not belong to the detail's own
            // table.
            if (nome == QStringLiteral("ID"))
                c.flags |= platform::pfInKey;
            else if (naoGravadas.contains(nome, Qt::CaseInsensitive))
                c.flags = platform::pfNone;
            colunas.push_back(std::move(c));
        }
        return colunas;
    }

    // Writes the changes for the supplier's code: deletions, then insertions (ids from the
    // generator), then modifications. The rows in memory stay as they are: a failure later
    // in the unit of work leaves them to be written again.
    bool Gravar(platform::TIBDatabase* database, platform::TIBTransaction* transacao, const Variant& codigo)
    {
        const int indiceId = Indice(QStringLiteral("ID"));
        const int indiceFornecedor = Indice(QStringLiteral("FORNECEDOR_ID"));
        bool incluiu = false;
        for (const TLinha& linha : excluidas)
            data::TTableDataUpdater::WriteRow(database, transacao, tabela, Colunas(linha), TUpdateKind::Delete,
                                              Variant(QStringLiteral("ID")));
        for (const TLinha& original : linhas) {
            if (!original.incluida && !original.alterada)
                continue;
            TLinha linha = original;
            // The code is set on modified rows too, not just on added ones. For a new supplier it
            // is known only now, since Aplicar takes it from the generator during the save.
            linha.valores[static_cast<size_t>(indiceFornecedor)] = codigo;
            if (linha.incluida) {
                // The provisional id given on screen is replaced in the copy only. The real one
                // shows up when the details are read again after the save.
                linha.valores[static_cast<size_t>(indiceId)] =
                    data::ValorEscalar(database, transacao, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(gerador));
                linha.antigos.assign(linha.valores.size(), Variant::null());
                incluiu = true;
            }
            data::TTableDataUpdater::WriteRow(database, transacao, tabela, Colunas(linha),
                                              linha.incluida ? TUpdateKind::Insert : TUpdateKind::Modify,
                                              Variant(QStringLiteral("ID")));
        }
        // Reports insertions alone, not changes or deletions: Aplicar uses it to decide whether
        // the supplier needs an account in the chart of accounts.
        return incluiu;
    }
};

// ---- creation ----------------------------------------------------------------------------------

TFornecedores::TFornecedores() : TPessoas(Tabela())
{
    Init();
}

TFornecedores::TFornecedores(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TPessoas(Tabela(), database, transaction)
{
    Init();
}

TFornecedores::~TFornecedores()
{
    // An exception leaving a destructor ends the program, so a failure while closing is logged and
    // goes no further.
    try {
        // The handlers are removed before anything is closed. They capture this and would
        // otherwise reload the details or query the database in the middle of the destruction.
        cdsDados.AfterScroll = nullptr;
        cdsDados.AfterPost = nullptr;
        cdsDados.AfterDelete = nullptr;
        cdsDados.AfterCancel = nullptr;
        cdsDados.OnUnload = nullptr;
        for (TDetalhe* d : {m_contatos.get(), m_fornecimentos.get()}) {
            d->cds.OnNewRecord = nullptr;
            d->cds.BeforeEdit = nullptr;
            d->cds.OnApply = nullptr;
            d->cds.Close();
            d->qry.Close();
        }
        cdsDados.Close();
    } catch (const std::exception& e) {
        core::Logger()->Error(QStringLiteral("Falha ao fechar o cadastro de fornecedores: ") + MensagemDe(e));
    }
}

// Wires the datasets for both constructors. A supplier posted or deleted in cdsDados goes to
// Aplicar, which writes at once; a detail row posted or deleted only goes to the detail's lists
// and waits there for the supplier's save.
void TFornecedores::Init()
{
    qryDados.SelectList = Table().selectList;
    qryDados.FromClause = Table().fromClause;
    qryDados.OrderByClause = QStringLiteral("f.acodfornecedor");
    qryDados.BuildSQL();

    cdsDados.OnLoad = [this](data::TClientDataSet&, bool refresh) { CarregarFornecedores(refresh); };
    cdsDados.OnUnload = [this] { qryDados.Close(); };
    cdsDados.OnApply = [this](TUpdateKind kind) { Aplicar(kind); };
    cdsDados.OnNewRecord = [this] { NovoFornecedor(); };
    cdsDados.BeforePost = [this] { AntesDeGravar(); };
    // A failure in Aplicar ends here: the operator sees its message and the update is aborted. The
    // pending detail rows are left in memory, so the save can be tried again.
    cdsDados.OnUpdateError = [this](const std::exception& erro, TUpdateKind, platform::TUpdateAction& action) {
        Erro(MensagemDe(erro));
        action = platform::TUpdateAction::Abort;
    };
    // Outside Browse the reload is skipped, because it would throw away the detail changes that
    // belong to the supplier being edited.
    cdsDados.AfterScroll = [this] {
        if (cdsDados.State() == core::DataSetState::Browse)
            RecarregarDetalhes();
    };
    // Reading the details again after a save replaces provisional ids with the generated ones and
    // empties the lists of pending changes. Without it the next save would write the same rows a
    // second time.
    cdsDados.AfterPost = [this] { RecarregarDetalhes(); };
    cdsDados.AfterDelete = [this] { RecarregarDetalhes(); };
    cdsDados.AfterCancel = [this] { RecarregarDetalhes(); };

    m_contatos = std::make_unique<TDetalhe>();
    m_contatos->tabela = QStringLiteral("FORNECEDORES_CONTATOS");
    m_contatos->gerador = QStringLiteral("gen_fornecedores_contatos_id");
    m_contatos->qry.SQL().SetLines(
        {QStringLiteral("select fc.* from fornecedores_contatos fc"), QStringLiteral("where fc.fornecedor_id = :fornecedor_id"),
         QStringLiteral("order by fc.id")});

    m_fornecimentos = std::make_unique<TDetalhe>();
    m_fornecimentos->tabela = QStringLiteral("FORNECEDORES_CLASSES");
    m_fornecimentos->gerador = QStringLiteral("gen_fornecedores_classes_id");
    // Places each description right after its code; the plain select would put the joined columns
    // at the end.
    m_fornecimentos->ordem = {QStringLiteral("id"),           QStringLiteral("fornecedor_id"),
                              QStringLiteral("classe_id"),    QStringLiteral("desc_classe"),
                              QStringLiteral("subclasse_id"), QStringLiteral("desc_subclasse")};
    m_fornecimentos->naoGravadas = {QStringLiteral("DESC_CLASSE"), QStringLiteral("DESC_SUBCLASSE")};
    // Left joins keep a row visible when it has no subclass, or when its class or subclass code
    // has no match; the description is then Null.
    m_fornecimentos->qry.SQL().SetLines(
        {QStringLiteral("select fc.*, c.adescricao desc_classe, s.adescricao desc_subclasse from fornecedores_classes fc "
                        "left join classes c on(fc.classe_id = c.acodclasse) left join subclasses s on(fc.subclasse_id "
                        "= s.acodsubclasse)"),
         QStringLiteral("where fc.fornecedor_id = :fornecedor_id"), QStringLiteral("order by fc.id")});

    // Both details get the same handlers. Each lambda captures the raw pointer d, which stays
    // valid because m_contatos and m_fornecimentos own the objects and Init sets them once.
    for (TDetalhe* d : {m_contatos.get(), m_fornecimentos.get()}) {
        Bind(d->qry);
        d->cds.OnLoad = [this, d](data::TClientDataSet& cds, bool refresh) {
            // With no current supplier, or a new one still without a code, the query runs with
            // Null: the dataset opens with its columns and no rows, ready for additions.
            d->Carregar(cdsDados.Active() && !cdsDados.IsEmpty() ? CodigoLigado(GetCodigo()) : Variant::null());
            // A refresh keeps the columns that exist and brings in just the rows. Otherwise the
            // columns and their display settings are built again from layout.
            if (!refresh) {
                m_fieldDisplay.Clear(cds);
                for (const TDetalhe::TColuna& c : d->layout) {
                    TField& campo = cds.AddColumn(c.nome, c.tipo, c.tamanho, c.escala);
                    const QString nome = c.nome.toUpper();
                    if (nome == QStringLiteral("ID"))
                        campo.SetProviderFlags(platform::pfInUpdate | platform::pfInWhere | platform::pfInKey);
                    else if (d->naoGravadas.contains(nome))
                        campo.SetProviderFlags(platform::pfNone);
                    if (nome == QStringLiteral("ID") || nome == QStringLiteral("FORNECEDOR_ID"))
                        m_fieldDisplay.Edit(cds, nome).visible = false;
                }
                if (d == m_fornecimentos.get()) {
                    m_fieldDisplay.Edit(cds, QStringLiteral("CLASSE_ID")).displayLabel = QStringLiteral("Cod. Classe");
                    m_fieldDisplay.Edit(cds, QStringLiteral("SUBCLASSE_ID")).displayLabel =
                        QStringLiteral("Cod. Sub-Classe");
                    m_fieldDisplay.Edit(cds, QStringLiteral("DESC_CLASSE")).displayLabel =
                        QStringLiteral("Descrição Classe");
                    m_fieldDisplay.Edit(cds, QStringLiteral("DESC_SUBCLASSE")).displayLabel =
                        QStringLiteral("Descrição Sub-Classe");
                }
            }
            // AddRow takes values by position, which works because the columns were added in the
            // order of layout and the rows were read in that same order.
            for (const TDetalhe::TLinha& linha : d->linhas)
                cds.AddRow(linha.valores);
        };
        // A new row takes a provisional id above those shown; the generator's replaces it.
        d->cds.OnNewRecord = [this, d] {
            const int indice = d->cds.Fields().IndexOf(QStringLiteral("ID"));
            // Records are numbered from 1. With ids 7 and 12 on screen the new row gets 13; in an
            // empty detail it gets 1. A row without an id is skipped in the search.
            int maior = 0;
            for (int r = 1; r <= d->cds.RecordCount(); ++r) {
                const Variant id = d->cds.RecordValue(r, indice);
                if (!id.isNull() && !id.isEmpty())
                    maior = std::max(maior, id.toInt());
            }
            d->cds.FieldByName(QStringLiteral("ID")).SetValue(Variant(maior + 1));
        };
        // Starting to edit a detail row puts the supplier in edit as well, so the screen shows it
        // as changed. A supplier already being edited or inserted is left alone.
        d->cds.BeforeEdit = [this] {
            if (cdsDados.Active() && cdsDados.State() == core::DataSetState::Browse && !cdsDados.IsEmpty())
                cdsDados.Edit();
        };
        // Posting or deleting a row keeps the change for the supplier's save.
        d->cds.OnApply = [this, d](TUpdateKind kind) {
            // The values are gathered in the order of layout, the order TLinha requires, and not
            // in the order of the dataset's own fields.
            std::vector<Variant> valores;
            for (const TDetalhe::TColuna& c : d->layout)
                valores.push_back(d->cds.FieldByName(c.nome).NewValue());
            // The row is searched by the id it had before this change, since that is the one
            // recorded in linhas.
            const Variant idAntigo = d->cds.FieldByName(QStringLiteral("ID")).OldValue();
            if (kind == TUpdateKind::Insert) {
                d->linhas.push_back({std::move(valores), {}, true, false});
            } else {
                const auto it = d->Achar(idAntigo);
                if (it == d->linhas.end())
                    throw core::EOperacaoInvalida(QStringLiteral("Registro do detalhe não encontrado"));
                if (kind == TUpdateKind::Modify) {
                    it->valores = std::move(valores);
                    // A row added and then changed before the save is still an insertion; marking
                    // it as altered would describe a row the database does not have.
                    it->alterada = !it->incluida;
                } else {
                    // Only rows read from the database need a delete statement. A row added,
                    // changed and removed before the save thus leaves nothing pending.
                    if (!it->incluida)
                        d->excluidas.push_back(*it);
                    d->linhas.erase(it);
                }
            }
            // The supplier counts as changed: saving it carries the details.
            if (cdsDados.Active() && cdsDados.State() == core::DataSetState::Browse && !cdsDados.IsEmpty())
                cdsDados.Edit();
        };
    }
    // Checks a class or subclass as soon as its code changes. Changes made by VerificarClasse
    // itself do not start the check again: a code it clears is Null and is skipped, and the
    // descriptions it fills match neither name.
    m_fornecimentos->cds.AddObserver([this](TDataEvent event, TField* campo) {
        if (event != TDataEvent::RecordChanged || !campo || campo->IsNull())
            return;
        const QString nome = campo->FieldName().toLower();
        if (nome == QStringLiteral("classe_id"))
            VerificarClasse(*campo, false);
        else if (nome == QStringLiteral("subclasse_id"))
            VerificarClasse(*campo, true);
    });
}

platform::TDataSet& TFornecedores::GetDataSet()
{
    return cdsDados;
}

platform::TDataSet& TFornecedores::GetContatos()
{
    return m_contatos->cds;
}

platform::TDataSet& TFornecedores::GetFornecimentos()
{
    return m_fornecimentos->cds;
}

void TFornecedores::qryDadosAfterOpen()
{
    // The base class sets its display options first, so the labels below prevail. What is set here
    // on qryDados reaches cdsDados through CopyTo in CarregarFornecedores.
    TPessoas::qryDadosAfterOpen();
    // No field is demanded at this level. The supplier's code, for one, is still empty when a new
    // record is posted and is assigned only in Aplicar.
    for (const TField* f : qryDados.Fields())
        m_fieldDisplay.Edit(qryDados, f->FieldName()).required = false;
    m_fieldDisplay.Edit(qryDados, QStringLiteral("DCADASTRO")).displayLabel = QStringLiteral("Data Cadastro");
    m_fieldDisplay.Edit(qryDados, QStringLiteral("WHATSAPP")).displayLabel = QStringLiteral("Whatsapp");
    m_fieldDisplay.Edit(qryDados, QStringLiteral("INSTAGRAM")).displayLabel = QStringLiteral("Instagram");
    m_fieldDisplay.Edit(qryDados, QStringLiteral("FACEBOOK")).displayLabel = QStringLiteral("Facebook");
    m_fieldDisplay.Edit(qryDados, QStringLiteral("TWITTER")).displayLabel = QStringLiteral("Twitter");
    m_fieldDisplay.Edit(qryDados, QStringLiteral("DIAS_ATUALIZACAO_PRECOS")).displayLabel =
        QStringLiteral("Dias atlz. preços");
}

void TFornecedores::CarregarFornecedores(bool refresh)
{
    // Closing first makes the query run again, so a refresh brings the current rows and not the
    // ones already fetched.
    qryDados.Close();
    qryDados.Open();
    if (!refresh) {
        for (const TField* f : qryDados.Fields()) {
            // Calculated and similar fields have no column in the result, so they are not turned
            // into columns of the client dataset.
            if (f->FieldKind() != platform::TFieldKind::Data)
                continue;
            TField& campo = cdsDados.AddColumn(f->FieldName(), f->DataType(), f->Size(), f->Scale());
            const QString nome = f->FieldName().toUpper();
            if (nome == kChave)
                campo.SetProviderFlags(platform::pfInUpdate | platform::pfInWhere | platform::pfInKey);
            else if (nome == QStringLiteral("FORNECEDOR_ID") || nome == QStringLiteral("NOME_REPRESENTANTE"))
                campo.SetProviderFlags(platform::pfNone); // from the query, never written
        }
        // The rules are attached to the field objects, so they are installed right after the
        // columns are added; a refresh keeps both.
        InstalarValidacoes();
    }
    m_fieldDisplay.CopyTo(qryDados, cdsDados);
    for (qryDados.First(); !qryDados.Eof(); qryDados.Next()) {
        std::vector<Variant> valores;
        valores.reserve(static_cast<size_t>(cdsDados.FieldCount()));
        for (int i = 0; i < cdsDados.FieldCount(); ++i) {
            // Values are matched by name because the skipped fields can make the positions of the
            // two datasets differ. A column without a source field is filled with Null.
            const TField* origem = qryDados.FindField(cdsDados.Fields()[i].FieldName());
            valores.push_back(origem ? origem->Value() : Variant::null());
        }
        cdsDados.AddRow(std::move(valores));
    }
}

void TFornecedores::InstalarValidacoes()
{
    auto instalar = [this](const char* nome, std::function<void(TField&)> regra) {
        // A rule for a column the query does not return is simply dropped, so the names below may
        // go beyond the fields present.
        if (TField* campo = cdsDados.FindField(QLatin1String(nome)))
            campo->OnValidate = std::move(regra);
    };
    for (const char* nome : {"aemail", "email_nfe"})
        instalar(nome, [](TField& f) { data::TValidadorCampos::ValidarEmail(f); });
    instalar("asite", [](TField& f) { data::TValidadorCampos::ValidarURL(f); });
    instalar("representante_id", [this](TField& f) { ValidarRepresentante(f); });
    instalar("cod_municipio", [](TField& f) { data::TValidadorCampos::ValidarCodMunicipio(f); });
    for (const char* nome : {"afone", "acelular", "whatsapp", "afax"})
        instalar(nome, [](TField& f) { data::TValidadorCampos::ValidarTelefone(f); });
    for (const char* nome : {"nnumero", "acgf"})
        instalar(nome, [](TField& f) { data::TValidadorCampos::ValidarNumerico(f); });
    instalar("acep", [](TField& f) { data::TValidadorCampos::ValidarCEP(f); });
    instalar("dultcontato", [](TField& f) { data::TValidadorCampos::ValidarData(f); });
    for (const char* nome : {"ncomissao_atacado", "ncomissao_varejo"})
        instalar(nome, [](TField& f) { data::TValidadorCampos::ValidarPercentual(f); });
}

// Closes both details and opens them for the current supplier. The load behind Open discards
// unsaved detail changes, so this must not be called between a detail edit and the save. With
// cdsDados closed the details stay closed too.
void TFornecedores::RecarregarDetalhes()
{
    for (TDetalhe* d : {m_contatos.get(), m_fornecimentos.get()}) {
        d->cds.Close();
        if (cdsDados.Active())
            d->cds.Open();
    }
}

// ---- lookups -----------------------------------------------------------------------------------

QString TFornecedores::CondicaoFiltroTipos(int filtro)
{
    // The filter is a sum of bits: 1 for 'F', 2 for 'R', 4 for 'B' and 8 for 'T'. So 5 gives
    // "f.atipocadastro in ('F','B')". With -1 or all four bits there is no condition at all, which
    // also lets through suppliers whose kind is Null or some other letter.
    if (filtro == -1 || filtro == 15)
        return QString();
    QStringList tipos;
    if (filtro & 1)
        tipos << QStringLiteral("'F'");
    if (filtro & 4)
        tipos << QStringLiteral("'B'");
    if (filtro & 2)
        tipos << QStringLiteral("'R'");
    if (filtro & 8)
        tipos << QStringLiteral("'T'");
    // No kind selected: no supplier qualifies.
    return tipos.isEmpty() ? QStringLiteral("1 = 0")
                           : QStringLiteral("f.atipocadastro in (%1)").arg(tipos.join(u','));
}

QString TFornecedores::CondicaoAbrirTodos(int flags)
{
    // These bits differ from those of CondicaoFiltroTipos and cannot be exchanged with them: 4
    // means 'R' here and 'B' there. 32, 4, 16 and 8 choose the kind, 1 and 2 the type of person.
    // For example, 37 (32 + 4 + 1) gives "f.atipocadastro in ('F','R') and f.atipo in ('F')".
    if (flags == -1 || flags == 63)
        return QString();
    QStringList condicoes;
    QStringList tipos;
    if (flags & 32)
        tipos << QStringLiteral("'F'");
    if (flags & 4)
        tipos << QStringLiteral("'R'");
    if (flags & 16)
        tipos << QStringLiteral("'B'");
    if (flags & 8)
        tipos << QStringLiteral("'T'");
    // A group with no bit set adds no restriction, so flags 0 opens all suppliers of the company.
    // In CondicaoFiltroTipos an empty choice finds none.
    if (!tipos.isEmpty())
        condicoes << QStringLiteral("f.atipocadastro in (%1)").arg(tipos.join(u','));
    QStringList pessoas;
    if (flags & 1)
        pessoas << QStringLiteral("'F'");
    if (flags & 2)
        pessoas << QStringLiteral("'J'");
    if (!pessoas.isEmpty())
        condicoes << QStringLiteral("f.atipo in (%1)").arg(pessoas.join(u','));
    return condicoes.join(QStringLiteral(" and "));
}

// The supplier must belong to the current company and also pass the kind filter in m_filtroTipos,
// so an existing code can still give false. A Null code opens the dataset empty, which Insert
// relies on.
bool TFornecedores::Localizar(const Variant& codigo)
{
    QStringList condicoes = {QStringLiteral("f.acodempresa = :acodempresa")};
    const QString tipos = CondicaoFiltroTipos(m_filtroTipos);
    if (!tipos.isEmpty())
        condicoes << tipos;
    condicoes << QStringLiteral("f.acodfornecedor = :fornecedor_id");
    const bool achou = OpenWhere(condicoes.join(QStringLiteral(" and ")),
                                 {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                                  {QStringLiteral("fornecedor_id"), CodigoLigado(codigo)}},
                                 QStringLiteral("f.acodfornecedor"));
    // Done even when nothing was found, so that the details of the previous supplier do not stay
    // on screen.
    RecarregarDetalhes();
    return achou;
}

bool TFornecedores::AbrirTodos(const QString& orderBy, int flags)
{
    // The order comes from the caller as text for the statement, so it is checked before the list
    // is opened.
    data::VerificarOrdem(orderBy, true);
    QString condicao = QStringLiteral("f.acodempresa = :acodempresa");
    const QString filtro = CondicaoAbrirTodos(flags);
    if (!filtro.isEmpty())
        condicao += QStringLiteral(" and ") + filtro;
    const bool achou = OpenList(condicao, {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}}, orderBy);
    RecarregarDetalhes();
    return achou;
}

// Looks at the whole table, without the company and kind conditions of Localizar, so a code can
// exist here and still not be found there. A code that is no integer gives false without a query.
bool TFornecedores::Existe(const Variant& codigo)
{
    const Variant valor = CodigoLigado(codigo);
    if (valor.isNull())
        return false;
    return data::ValorEscalar(GetDatabase(), GetTransaction(),
                   QStringLiteral("select count(*) from fornecedor where acodfornecedor = :acodfornecedor"),
                   {{QStringLiteral("acodfornecedor"), valor}})
               .toInt() > 0;
}

// ---- accessors ---------------------------------------------------------------------------------

Variant TFornecedores::GetCodigo() { return cdsDados.FieldByName(kChave).Value(); }
void TFornecedores::SetCodigo(const Variant& value) { cdsDados.FieldByName(kChave).SetValue(value); }
QString TFornecedores::GetNome() { return GetText(QStringLiteral("arazaosocial")); }
void TFornecedores::SetNome(const QString& value) { SetText(QStringLiteral("arazaosocial"), value); }
Variant TFornecedores::GetRepresentanteId() { return cdsDados.FieldByName(QStringLiteral("Representante_ID")).Value(); }
void TFornecedores::SetRepresentanteId(const Variant& value)
{
    cdsDados.FieldByName(QStringLiteral("Representante_ID")).SetValue(value);
}
QString TFornecedores::GetTipoCadastro() { return GetText(QStringLiteral("ATipoCadastro")); }
void TFornecedores::SetTipoCadastro(const QString& value) { SetText(QStringLiteral("ATipoCadastro"), value); }

// Null means either that the supplier has no code yet or that no account is linked to it. The code
// is tested first because LocalizarPorFornecedor raises on Null. The accounts object lives for
// this call alone.
Variant TFornecedores::GetContaId()
{
    const Variant codigo = CodigoLigado(GetCodigo());
    if (codigo.isNull())
        return Variant::null();
    IContasPtr contas = NovasContas(GetDatabase(), GetTransaction());
    if (contas->LocalizarPorFornecedor(codigo))
        return Variant(contas->GetID());
    return Variant::null();
}

// ---- editing -----------------------------------------------------------------------------------

void TFornecedores::NovoFornecedor()
{
    // Runs when a record is appended and fills in its starting values. The code is left empty on
    // purpose: Aplicar takes it from the generator at the save.
    auto valor = [this](const char* nome, const Variant& v) { cdsDados.FieldByName(QLatin1String(nome)).SetValue(v); };
    valor("atipo", Variant(QStringLiteral("J")));
    valor("dcadastro", Variant(core::DateTime::today()));
    valor("atipocadastro", Variant(QStringLiteral("F")));
    valor("prz_entrg", Variant(1));
    // Localizar and AbrirTodos filter by company, so a supplier saved without this value would not
    // be found by either.
    valor("acodempresa", Variant(data::EmpresaAtual()));
    valor("ncomissao_atacado", Variant(0));
    valor("ncomissao_varejo", Variant(0));
    valor("nnumero", Variant(0));
    // AntesDeGravar refuses a blank country code, so the new record starts with one.
    valor("cod_pais", Variant(QStringLiteral("1058")));
    valor("ind_ie", Variant(QStringLiteral("9")));
    valor("nao_destac_ref_prod_nfe", Variant(QStringLiteral("T")));
}

void TFornecedores::ValidarRepresentante(TField& campo)
{
    // A supplier may have no representative. When one is given it must be a supplier of kind 'R';
    // a text that is no integer is bound as Null, counts 0 and is refused as well.
    if (campo.IsNull())
        return;
    const Variant n = data::ValorEscalar(GetDatabase(), GetTransaction(),
                              QStringLiteral("select count(*) from fornecedor where acodfornecedor = :acodfornecedor  "
                                             "and atipocadastro = 'R' "),
                              {{QStringLiteral("acodfornecedor"), CodigoLigado(campo.Value())}});
    if (n.toInt() == 0)
        throw core::EValidationError(kMsgRepresentante);
}

void TFornecedores::AntesDeGravar()
{
    // A detail row still being edited belongs to this save.
    for (TDetalhe* d : {m_contatos.get(), m_fornecimentos.get()})
        if (d->cds.Active() && core::DataSetIsEditing(d->cds))
            d->cds.Post();
    // These checks also run when the fields change. Here they are applied to the record as it
    // stands at the moment of posting.
    data::TValidadorCampos::ValidarEmail(cdsDados.FieldByName(QStringLiteral("aemail")));
    data::TValidadorCampos::ValidarEmail(cdsDados.FieldByName(QStringLiteral("email_nfe")));
    data::TValidadorCampos::ValidarURL(cdsDados.FieldByName(QStringLiteral("asite")));
    if (GetText(QStringLiteral("cod_pais")).trimmed().isEmpty())
        throw core::EValidationError(kMsgCodPais);
    // An empty text is stored as Null because VerificarDuplicados searches for missing documents
    // with a Null condition, which a row holding an empty string would not meet.
    for (const char* nome : {"acgc", "acgf"}) {
        TField& campo = cdsDados.FieldByName(QLatin1String(nome));
        if (!campo.IsNull() && campo.AsString().isEmpty())
            campo.Clear();
    }
}

// Refuses a class or subclass the supplier already has, then fills in its description. A duplicate
// raises an exception, while an unknown code only shows a warning; in both cases the code and its
// description are cleared first or on the way out.
void TFornecedores::VerificarClasse(TField& campo, bool subclasse)
{
    platform::TDataSet& cds = m_fornecimentos->cds;
    const QString campoDescricao = subclasse ? QStringLiteral("desc_subclasse") : QStringLiteral("desc_classe");
    auto limpar = [&] {
        campo.Clear();
        cds.FieldByName(campoDescricao).Clear();
    };
    // The other rows of the supplier (posted ones: the one being edited is left out).
    const int indice = campo.Index();
    const QString valor = campo.AsString();
    for (int r = 1; r <= cds.RecordCount(); ++r) {
        if (r == cds.RecNo())
            continue;
        // Compared as text, so the stored type does not matter. This looks at the rows on screen,
        // which include added ones that are not in the database yet.
        if (core::VarToText(cds.RecordValue(r, indice)) == valor) {
            // Clearing comes before the exception, otherwise the repeated code would stay in the
            // row being edited.
            limpar();
            throw core::Exception(subclasse ? QStringLiteral("Sub Classe já cadastrada!")
                                            : QStringLiteral("Classe já cadastrada!"));
        }
    }
    const Variant descricao =
        data::ValorEscalar(GetDatabase(), GetTransaction(),
                subclasse ? QStringLiteral("select adescricao from subclasses where acodsubclasse = :codigo")
                          : QStringLiteral("select adescricao from classes where acodclasse = :codigo"),
                {{QStringLiteral("codigo"), Variant(campo.AsInteger())}});
    // A Null answer covers both a code that does not exist and a class whose description is Null;
    // both count as not registered.
    const bool achou = !descricao.isNull();
    if (!achou) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso,
                                          subclasse ? QStringLiteral("Sub-Classe não cadastrada!")
                                                    : QStringLiteral("Classe não cadastrada!"),
                                          QStringLiteral("Aviso"));
        limpar();
        return;
    }
    // Shows at once what the join would bring after a reload. The column is in naoGravadas, so the
    // text is not written with the row.
    cds.FieldByName(campoDescricao).SetValue(descricao);
}

void TFornecedores::Insert()
{
    // Appending needs an open dataset with its columns; searching for Null opens one without rows.
    if (!cdsDados.Active())
        Localizar(Variant::null());
    cdsDados.Append();
    // The AfterScroll handler ignores a dataset that is being inserted into, so the details are
    // emptied here: the new record has no code, and the load for Null brings no rows.
    RecarregarDetalhes();
}

void TFornecedores::Delete()
{
    // The details go with the supplier (deleted in the same unit of work).
    for (TDetalhe* d : {m_contatos.get(), m_fornecimentos.get()})
        if (d->cds.Active() && core::DataSetIsEditing(d->cds))
            d->cds.Cancel();
    // This leads to Aplicar, which deletes the details by supplier code. Changes pending in the
    // details are not written before that.
    cdsDados.Delete();
}

void TFornecedores::Cancel()
{
    for (TDetalhe* d : {m_contatos.get(), m_fornecimentos.get()})
        if (d->cds.Active() && core::DataSetIsEditing(d->cds))
            d->cds.Cancel();
    if (cdsDados.Active())
        cdsDados.Cancel();
    // Detail rows already posted are held in linhas and excluidas, where cancelling a dataset does
    // not reach them; reading the details again discards them.
    RecarregarDetalhes();
}

void TFornecedores::Save()
{
    if (!cdsDados.Active())
        return;
    // Pendente covers rows already posted to a detail, and the two editing tests cover a row still
    // open on screen.
    const bool detalhesPendentes = m_contatos->Pendente() || m_fornecimentos->Pendente() ||
                                   core::DataSetIsEditing(m_contatos->cds) ||
                                   core::DataSetIsEditing(m_fornecimentos->cds);
    // Details are written only as part of the supplier's post. A supplier in Browse is therefore
    // put in edit, or the pending rows would stay unsaved.
    if (detalhesPendentes && cdsDados.State() == core::DataSetState::Browse && !cdsDados.IsEmpty())
        cdsDados.Edit();
    // Post runs AntesDeGravar, which posts any open detail row, and then Aplicar. With nothing
    // being edited the call does nothing.
    if (core::DataSetIsEditing(cdsDados))
        cdsDados.Post();
}

void TFornecedores::Erro(const QString& mensagem)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloErroAplicacao);
}

// ---- saving ------------------------------------------------------------------------------------

void TFornecedores::VerificarDuplicados(TUpdateKind kind)
{
    // Raises when another supplier of the company has the same CPF, or the same combination of
    // kind, CNPJ and IE. The new values are read, since the row has not been written yet.
    const auto& r = data::Restricoes();
    const bool inclusao = kind == TUpdateKind::Insert;
    const QString empresa = data::EmpresaAtual();
    TField& codigo = cdsDados.FieldByName(kChave);
    const QString cpf = core::VarToText(cdsDados.FieldByName(QStringLiteral("acpf")).NewValue()).trimmed();
    const QString cnpj = core::VarToText(cdsDados.FieldByName(QStringLiteral("acgc")).NewValue()).trimmed();
    const QString ie = core::VarToText(cdsDados.FieldByName(QStringLiteral("acgf")).NewValue()).trimmed();
    const QString tipo = core::VarToText(cdsDados.FieldByName(QStringLiteral("atipocadastro")).NewValue());

    // Both searches start from the company. On a change the supplier itself is left out by its old
    // code, or it would count as its own duplicate; on an insertion there is no row to leave out.
    auto nova = [&] {
        data::ICriteriaPtr criteria = data::CriteriaFactory()->NovaCriteria();
        criteria->Add(r->Igual(QStringLiteral("acodempresa"), Variant(empresa), data::ft::String));
        if (!inclusao)
            criteria->Add(r->Diferente(QStringLiteral("acodfornecedor"), codigo.OldValue(), data::ft::Integer));
        return criteria;
    };

    // A filled CPF is searched on each insertion and change, whether or not it was the field
    // altered, and regardless of the supplier's kind.
    if (!cpf.isEmpty()) {
        data::ICriteriaPtr criteria = nova();
        criteria->Add(r->Igual(QStringLiteral("acpf"), Variant(cpf), data::ft::String));
        if (Contar(GetDatabase(), GetTransaction(), criteria) > 0)
            throw core::EValidationError(kMsgCPFDuplicado);
    }

    // On an insertion a filled CNPJ is what calls for the search. On a change, altering any of the
    // three fields does, even with the CNPJ empty, because each of them can make the combination
    // equal to another supplier's.
    const bool verificarCnpj =
        inclusao ? !cnpj.isEmpty()
                 : (data::CampoAlterado(cdsDados.FieldByName(QStringLiteral("acgc"))) ||
                    data::CampoAlterado(cdsDados.FieldByName(QStringLiteral("acgf"))) ||
                    data::CampoAlterado(cdsDados.FieldByName(QStringLiteral("atipocadastro"))));
    if (!verificarCnpj)
        return;
    data::ICriteriaPtr criteria = nova();
    // In SQL "column = NULL" is never true, so an empty value needs its own Null condition. All
    // three must agree: suppliers of kinds 'F' and 'R' may share a CNPJ, but two of kind 'F' with
    // the same CNPJ and IE may not.
    criteria->Add(tipo.isEmpty() ? r->Nulo(QStringLiteral("atipocadastro"))
                                 : r->Igual(QStringLiteral("atipocadastro"), Variant(tipo), data::ft::String));
    criteria->Add(cnpj.isEmpty() ? r->Nulo(QStringLiteral("acgc"))
                                 : r->Igual(QStringLiteral("acgc"), Variant(cnpj), data::ft::String));
    criteria->Add(ie.isEmpty() ? r->Nulo(QStringLiteral("acgf"))
                               : r->Igual(QStringLiteral("acgf"), Variant(ie), data::ft::String));
    if (Contar(GetDatabase(), GetTransaction(), criteria) > 0)
        throw core::EValidationError(kMsgCNPJDuplicado);
}

QStringList TFornecedores::LinhasCopiaCliente(const QStringList& colunasAlteradas)
{
    QStringList atribuicoes;
    // The assignments follow the order of kCopiaCliente, whatever the order of the argument. Each
    // parameter is named after the customer's column, and CopiarParaCliente must bind by that
    // name.
    for (const auto& [doFornecedor, doCliente] : kCopiaCliente)
        if (colunasAlteradas.contains(QLatin1String(doFornecedor), Qt::CaseInsensitive))
            atribuicoes << QStringLiteral("%1 = :%1").arg(QLatin1String(doCliente));
    if (atribuicoes.isEmpty())
        return {};
    QStringList linhas = {QStringLiteral("update cliente set ")};
    // For afantasia and acep the lines between the first and the last are "aapelido = :aapelido"
    // and "  ,acep = :acep".
    for (qsizetype i = 0; i < atribuicoes.size(); ++i)
        linhas << (i == 0 ? atribuicoes[i] : QStringLiteral("  ,") + atribuicoes[i]);
    linhas << QStringLiteral("where acodcliente = :acodcliente");
    return linhas;
}

void TFornecedores::CopiarParaCliente()
{
    QStringList alteradas;
    data::TParamValues valores;
    // Only the columns changed in this edit are copied, so whatever differs between customer and
    // supplier in the other columns is kept.
    for (const auto& [doFornecedor, doCliente] : kCopiaCliente) {
        TField& campo = cdsDados.FieldByName(QLatin1String(doFornecedor));
        if (!data::CampoAlterado(campo))
            continue;
        alteradas << QLatin1String(doFornecedor);
        valores.emplace_back(QLatin1String(doCliente), campo.NewValue());
    }
    const QStringList linhas = LinhasCopiaCliente(alteradas);
    if (linhas.isEmpty())
        return;
    // The customer is the one linked before this edit. When the supplier had none the value is
    // Null, and the update matches no row.
    valores.emplace_back(QStringLiteral("acodcliente"), cdsDados.FieldByName(QStringLiteral("cliente_id")).OldValue());
    data::ExecutarComando(GetDatabase(), GetTransaction(), linhas.join(u'\n'), valores);
}

QString TFornecedores::TextoExclusao(int codigo, const QString& razaoSocial, const QString& tipoPessoa,
                                     const QString& cpf, const QString& rg, const QString& cnpj, const QString& ie,
                                     const QString& fone, const QString& celular, const QString& whatsapp)
{
    // 'J' selects CNPJ and IE; any other value, an empty one included, selects CPF and RG.
    const bool empresa = tipoPessoa == u"J";
    // The code is padded to five digits, so 42 appears as 00042. The three phones are joined with
    // " / " even when some are empty.
    return core::Format(QStringLiteral("Fornecedor Excluído: %.5d-%s %s: %s %s: %s Fone: %s"), codigo, razaoSocial,
                        empresa ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), empresa ? cnpj : cpf,
                        empresa ? QStringLiteral("IE") : QStringLiteral("RG"), empresa ? ie : rg,
                        fone + QStringLiteral(" / ") + celular + QStringLiteral(" / ") + whatsapp);
}

void TFornecedores::RegistrarExclusao()
{
    // The record is being deleted, so the log takes the values as they were stored, not what may
    // have been typed since.
    auto antigo = [this](const char* nome) {
        return core::VarToText(cdsDados.FieldByName(QLatin1String(nome)).OldValue());
    };
    const QString texto = TextoExclusao(cdsDados.FieldByName(kChave).OldValue().toInt(), antigo("arazaosocial"),
                                        antigo("atipo"), antigo("acpf"), antigo("arg"), antigo("acgc"), antigo("acgf"),
                                        antigo("afone"), antigo("acelular"), antigo("whatsapp"));
    data::TSysEventLogger(GetDatabase(), GetTransaction())
        .RegistrarEventoUsuarioAtual(data::TipoEvento::RegistroExcluido, texto);
}

void TFornecedores::CriarConta(int codigo)
{
    IContasPtr contas = NovasContas(GetDatabase(), GetTransaction());
    // Code 42 gives an account named "F/0042" with number "42", opened today with a zero balance.
    contas->CriarConta(core::Format(QStringLiteral("F/%.4d"), codigo), QString::number(codigo),
                       core::DateTime::today(), 0, false, false, 0, false, Variant::null());
    // VincularFornecedor acts on the current account, and CriarConta has just made the new one
    // current, so the two calls must stay in this order.
    contas->VincularFornecedor(codigo);
}

void TFornecedores::Aplicar(TUpdateKind kind)
{
    // The change being applied is cdsDados's current record while this runs; every
    // statement runs in the module's (write) transaction.
    platform::TIBDatabase* db = GetDatabase();
    platform::TIBTransaction* tr = GetTransaction();
    TField& codigo = cdsDados.FieldByName(kChave);
    // Opened before the first statement, so that the generated code, the supplier, its details and
    // the follow-up records are handled as one step.
    data::TSavepoint savepoint(db, tr, kSavepoint, QStringLiteral("a gravação do fornecedor"));

    if (kind == TUpdateKind::Insert) {
        const Variant novo = data::ValorEscalar(db, tr, QStringLiteral("select gen_id(fornecedores_idgen, 1) from rdb$database"));
        // The code is set as the new value of the record being applied, so the statements below
        // and the dataset agree on it. The fornecedor_id column is a copy of the code and must be
        // kept equal.
        codigo.SetNewValue(Variant(novo.toInt()));
        cdsDados.FieldByName(QStringLiteral("fornecedor_id")).SetNewValue(Variant(novo.toInt()));
    }
    // Checked before any row is written. A deletion cannot create a duplicate, so it skips the
    // check.
    if (kind != TUpdateKind::Delete)
        VerificarDuplicados(kind);

    // On a deletion the stored code is the one that counts; on an insertion it is the code just
    // generated.
    const Variant chave = kind == TUpdateKind::Delete ? codigo.OldValue() : codigo.NewValue();
    if (kind == TUpdateKind::Delete) {
        // The detail rows go before the supplier they point to, and straight from the tables, so
        // rows not loaded on screen go as well.
        for (const char* tabela : {"fornecedores_contatos", "fornecedores_classes"})
            data::ExecutarComando(db, tr, QStringLiteral("delete from %1 where fornecedor_id = :fornecedor_id").arg(QLatin1String(tabela)),
                     {{QStringLiteral("fornecedor_id"), chave}});
    }
    // On an insertion the supplier's row is written ahead of the contacts and classes, which carry
    // its code.
    data::TTableDataUpdater::WriteRow(db, tr, kTabela, data::TTableDataUpdater::Columns(cdsDados), kind,
                                      Variant(kChave));

    if (kind != TUpdateKind::Delete) {
        bool incluiu = kind == TUpdateKind::Insert;
        // Gravar stands on the left of || on purpose. With incluiu first, a new supplier would
        // already make the expression true and its contacts and classes would not be written.
        incluiu = m_contatos->Gravar(db, tr, chave) || incluiu;
        incluiu = m_fornecimentos->Gravar(db, tr, chave) || incluiu;
        // Applies when the supplier or one of its details was inserted. ObterContaFornecedor
        // creates the account if it is missing, so calling it for an existing supplier just finds
        // the one there.
        if (incluiu && data::ConfigCreated() && data::Config().GetCodCliente() == data::ciContabil)
            PlanoContas()->ObterContaFornecedor(db, tr, chave.toInt());
    }

    // Each kind has one follow-up, run after the rows are written. An exception in it, such as the
    // accounts service being unavailable, fails the whole save.
    switch (kind) {
    case TUpdateKind::Insert: CriarConta(chave.toInt()); break;
    case TUpdateKind::Modify: CopiarParaCliente(); break;
    case TUpdateKind::Delete: RegistrarExclusao(); break;
    }
    // Reached only when all the steps above succeeded; an exception leaves the function before
    // this line.
    savepoint.Liberar();
}

} // namespace commerce
