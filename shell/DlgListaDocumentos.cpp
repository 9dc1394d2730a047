/*
 * Shows documents of a period in a grid that can be filtered and sorted without going back to the
 * database. Atualizar runs the query prepared by PrepararConsulta, copies its columns and rows
 * into m_colunas and m_linhas, and reopens m_cds, whose OnLoad calls CarregarCds to pass on the
 * rows that match the filter, in the chosen order. Typing a filter or clicking a column title only
 * refreshes m_cds from that copy. The filter kind is the index in cboFiltro, and it is kept in the
 * local configuration between uses.
 */
#include "shell/DlgListaDocumentos.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "shell/FmePeriodo.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace shell {

using core::Variant;
using platform::FieldType;

namespace {

const QString kCancelado = QStringLiteral("C");

// The display formats of the columns and the red of cancelled documents.
class TDelegateDocumentos : public QStyledItemDelegate
{
public:
    // The grid owns the delegate as its Qt parent. The dataset is only borrowed and has to stay
    // alive for as long as the grid can paint.
    TDelegateDocumentos(ui::TzvDBGrid* grade, platform::TDataSet* cds) : QStyledItemDelegate(grade), m_grade(grade), m_cds(cds)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Model rows count from 0 and dataset records from 1, so grid row 0 reads record 1.
        const int linha = index.row() + 1;
        // Upper case makes the comparisons below independent of how the query spells its column
        // names. Code 123 is shown as 000123, and null or empty values as blank cells rather than
        // as a zero or a date.
        const QString campo = m_grade->ColumnFieldName(index.column()).toUpper();
        if (const platform::TField* f = m_cds->FindField(campo)) {
            const Variant v = m_cds->RecordValue(linha, f->Index());
            if (v.isNull() || v.isEmpty())
                option->text.clear();
            else if (campo == QLatin1String("ACODCLIENTE"))
                option->text = core::Format(QStringLiteral("%.6d"), v.toInt());
            else if (campo == QLatin1String("VALOR_CONTABIL"))
                option->text = core::Format(QStringLiteral("%.2n"), core::RoundCents(v.toDouble()));
            else if (campo == QLatin1String("DVENDA"))
                option->text = core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), v.toDateTime());
        }
        if (const platform::TField* status = m_cds->FindField(QStringLiteral("ASTATUS"))) {
            if (m_cds->RecordValue(linha, status->Index()).toString().trimmed() == kCancelado) {
                // Both roles are set because a selected row is drawn with HighlightedText; with
                // Text alone a cancelled document would lose its red when selected.
                option->palette.setColor(QPalette::Text, Qt::red);
                option->palette.setColor(QPalette::HighlightedText, Qt::red);
            }
        }
    }

private:
    ui::TzvDBGrid* m_grade;
    platform::TDataSet* m_cds;
};

ui::TzvButton* Botao(QWidget* parent, const char* nome, const QString& texto, const QRect& area)
{
    auto* botao = new ui::TzvButton(parent);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->SetCaption(texto);
    botao->setGeometry(area);
    return botao;
}

} // namespace

// The typing limit for each filter kind, in characters. The 18 for cfcCpfCnpj leave room for a
// CNPJ with its punctuation: 14 digits and 4 marks.
int TamanhoMaximoFiltroCFe(int campo)
{
    switch (campo) {
    case cfcDocumento: return 9;
    case cfcNomeCliente: return 45;
    case cfcCpfCnpj: return 18;
    case cfcChaveAcesso: return 44;
    default: throw core::EValidationError(TfrmDlgListaDocumentos::kMsgCampoInvalido);
    }
}

// `quantidade` is the number of kinds this list offers, which may differ between lists sharing the
// stored setting: with three kinds, 0 to 2 are valid and a stored 3 falls back to cfcDocumento.
int CampoFiltroValido(int campo, int quantidade)
{
    return campo >= cfcDocumento && campo < quantidade ? campo : cfcDocumento;
}

// Column values come through `valor`, so the test does not depend on where the row is kept. Blank
// text lets every row pass, before `campo` is even looked at; otherwise both sides are upper-cased
// and the case typed does not matter.
bool PassaFiltroCFe(int campo, const QString& texto, const std::function<QString(const QString& coluna)>& valor)
{
    const QString procurado = texto.trimmed().toUpper();
    if (procurado.isEmpty())
        return true;
    // A plain substring test: quotes, "%" and "_" in the text are characters like any other.
    const auto contem = [&](const char* coluna) {
        return valor(QString::fromLatin1(coluna)).toUpper().contains(procurado);
    };
    // The access key is searched in the document's own key and in that of its cancellation, so
    // either one finds the row.
    switch (campo) {
    case cfcDocumento: return contem("documento");
    case cfcNomeCliente: return contem("anomecliente");
    case cfcCpfCnpj: return contem("acgc");
    case cfcChaveAcesso: return contem("chave_acesso") || contem("chave_acesso_canc");
    default: throw core::EValidationError(TfrmDlgListaDocumentos::kMsgCampoInvalido);
    }
}

// ---- TfrmDlgListaDocumentos -----------------------------------------------------------------

TfrmDlgListaDocumentos::TfrmDlgListaDocumentos(const QString& nome, const QString& titulo, const QStringList& filtros,
                                               const QString& nomeGrade, const QList<ui::TDBGridColumn>& colunas,
                                               QWidget* parent)
    : ui::TfrmDlgOkCancelHelp(parent)
{
    setObjectName(nome);
    setFixedSize(780, 470);

    lblTitulo = new QLabel(titulo, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont fonte = lblTitulo->font();
    fonte.setPointSize(12);
    fonte.setBold(true);
    lblTitulo->setFont(fonte);
    lblTitulo->setGeometry(10, 6, 500, 24);

    lblFiltroItens = new QLabel(QStringLiteral("Filtrar por (Ctrl+F)"), this);
    lblFiltroItens->setObjectName(QStringLiteral("lblFiltroItens"));
    lblFiltroItens->setGeometry(10, 38, 120, 23);
    cboFiltro = new QComboBox(this);
    cboFiltro->setObjectName(QStringLiteral("cboFiltro"));
    cboFiltro->addItems(filtros);
    cboFiltro->setGeometry(132, 38, 150, 23);
    edtFiltro = new ui::TzvEdit(this);
    edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
    edtFiltro->setGeometry(288, 38, 330, 23);
    btnLimparFiltroItens = Botao(this, "btnLimparFiltroItens", QStringLiteral("<-- Limpar (ESC)"),
                                 QRect(624, 38, 110, 23));

    fmePeriodo1 = new TfmePeriodo(this);
    fmePeriodo1->setObjectName(QStringLiteral("fmePeriodo1"));
    fmePeriodo1->Label21->setText(QStringLiteral("&Período (Ctrl+P):"));
    fmePeriodo1->move(10, 68);
    btnAtualizar = Botao(this, "btnAtualizar", QStringLiteral("&Atualizar"), QRect(556, 68, 90, 23));

    m_grade = new ui::TzvDBGrid(this);
    m_grade->setObjectName(nomeGrade);
    m_grade->setGeometry(10, 98, 760, 330);
    m_grade->SetReadOnly(true);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->SetColumns(colunas);
    // The delegate and the grid receive the address of m_cds while it is still closed; it gets its
    // columns and rows at the first Atualizar.
    m_grade->setItemDelegate(new TDelegateDocumentos(m_grade, &m_cds));
    m_grade->horizontalHeader()->setSortIndicatorShown(false);

    m_cds.OnLoad = [this](data::TClientDataSet& cds, bool refresh) { CarregarCds(cds, refresh); };
    m_grade->SetDataSource(&m_cds);
    m_grade->OnTitleClick = [this](ui::TzvDBGrid*, int coluna) { OrdenarPorColuna(coluna); };
    m_grade->OnDblClick = [this](ui::TzvDBGrid*) { Confirmar(); };

    btnOk->SetModalResult(ui::mrNone); // each list decides what OK does
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { Confirmar(); });
    connect(btnAtualizar, &ui::TzvButton::OnClick, this, [this] {
        try {
            Atualizar();
        } catch (const core::Exception& e) {
            MostrarErro(e.message());
        }
    });
    connect(btnLimparFiltroItens, &ui::TzvButton::OnClick, this, [this] { LimparFiltro(); });
    connect(edtFiltro, &QLineEdit::textChanged, this, [this] { FiltroMudou(); });
    connect(cboFiltro, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice >= 0)
            SetCampoFiltro(indice);
    });
    // Listens to focus changes of the whole application, so FocoMudou has to sort out those of
    // other windows, and the destructor has to end the connection itself.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* novo) { FocoMudou(novo); });

    // Creation: the stored filter kind (the first one when outside this list), the period of today.
    int campo = cfcNomeCliente;
    if (auto config = data::LocalConfig())
        campo = config->ReadInteger(kConfigCampoFiltro, cfcNomeCliente);
    campo = CampoFiltroValido(campo, cboFiltro->count());
    {
        // The signal is blocked so that SetCampoFiltro runs once, through the call below. That
        // call cannot be left to the signal: when the stored kind is the one already selected, the
        // index does not change and nothing would be emitted.
        const QSignalBlocker bloqueio(cboFiltro);
        cboFiltro->setCurrentIndex(campo);
    }
    SetCampoFiltro(campo);
    fmePeriodo1->SelecionarPeriodo(0);

    setTabOrder(edtFiltro, fmePeriodo1->edtDataIni);
    setTabOrder(fmePeriodo1->edtDataIni, fmePeriodo1->edtDataFin);
    setTabOrder(fmePeriodo1->edtDataFin, btnAtualizar);
    setTabOrder(btnAtualizar, m_grade);
}

TfrmDlgListaDocumentos::~TfrmDlgListaDocumentos()
{
    // Must come first: the child widgets are deleted later, in the base destructor, and a focus
    // change at that point would call FocoMudou on a dialog already partly destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    try {
        if (auto config = data::LocalConfig())
            config->WriteInteger(kConfigCampoFiltro, CampoFiltro());
    } catch (const std::exception& e) {
        // A settings file that cannot be written must not take the dialog's answer with it.
        core::Logger()->Error(QString::fromUtf8(e.what()));
    }
    // m_cds is a member and is destroyed before the base class deletes the grid, so the grid has
    // to let go of it here.
    m_grade->SetDataSource(nullptr);
}

void TfrmDlgListaDocumentos::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelp::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is restored.
    // Neither they nor a second show repeat the query.
    if (m_mostrado || event->spontaneous())
        return;
    // Set before the query runs, so a failure is reported once and not tried again at the next
    // show; the operator can repeat it with the update button.
    m_mostrado = true;
    m_grade->setFocus();
    try {
        Atualizar();
    } catch (const core::Exception& e) {
        MostrarErro(e.message());
    }
}

// Raises when the period is incomplete. The query set up by PrepararConsulta must have the
// parameters dt_ini and dt_fin.
void TfrmDlgListaDocumentos::Atualizar()
{
    const Variant inicio = fmePeriodo1->GetInicio();
    const Variant fim = fmePeriodo1->GetFim();
    if (inicio.isNull() || fim.isNull())
        throw core::EValidationError(kMsgPeriodoIncompleto);
    const QDate primeiro = inicio.toDateTime().date();
    const QDate ultimo = fim.toDateTime().date();

    data::TConnection& conexao = data::Connection();
    data::TConsulta consulta(conexao.GetDatabase(), conexao.GetLookupTransaction());
    PrepararConsulta(consulta);
    consulta.ParamByName(QStringLiteral("dt_ini")).SetAsDateTime(core::DateTime::fromQDate(primeiro));
    // The end is the last millisecond of the final day, so that day counts in full: a period from
    // the 10th to the 10th runs from 00:00:00.000 to 23:59:59.999.
    consulta.ParamByName(QStringLiteral("dt_fin"))
        .SetAsDateTime(core::DateTime::encodeDateTime(ultimo.year(), ultimo.month(), ultimo.day(), 23, 59, 59, 999));
    consulta.Open();

    // Everything is read into local vectors first. If the query fails halfway, the exception
    // leaves m_colunas, m_linhas and the list on screen as they were.
    std::vector<TColuna> colunas;
    for (platform::TField* f : consulta.GetFields())
        colunas.push_back({f->FieldName(), f->DataType(), f->Size(), f->Scale()});
    std::vector<std::vector<Variant>> linhas;
    for (consulta.First(); !consulta.GetEof(); consulta.Next()) {
        std::vector<Variant> valores;
        valores.reserve(colunas.size());
        for (platform::TField* f : consulta.GetFields())
            valores.push_back(f->Value());
        linhas.push_back(std::move(valores));
    }
    consulta.Close();

    m_colunas = std::move(colunas);
    m_linhas = std::move(linhas);
    // Closing and opening, rather than refreshing, makes CarregarCds run with refresh false and
    // declare the columns again from the new m_colunas.
    m_cds.Close();
    m_cds.Open();
    m_cds.First();
}

// Builds the content of the dataset from the copy in memory. Columns are declared only on opening;
// a refresh keeps them and supplies rows alone.
void TfrmDlgListaDocumentos::CarregarCds(data::TClientDataSet& cds, bool refresh)
{
    if (!refresh) {
        for (const TColuna& c : m_colunas) {
            platform::TField& f = cds.AddColumn(c.nome, c.tipo, c.tamanho, c.escala);
            // The cursor stays on the same document when the rows are filtered or sorted again.
            if (c.nome.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                f.SetProviderFlags(platform::pfInKey);
        }
    }
    // Gives -1 for a column the query does not return. The filter then sees empty text, which
    // matches nothing, and the sort is skipped.
    const auto indiceDe = [this](const QString& nome) {
        for (size_t i = 0; i < m_colunas.size(); ++i)
            if (m_colunas[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    };

    // Pointers avoid copying rows while filtering and sorting. They stay valid because m_linhas is
    // not changed in this method.
    std::vector<const std::vector<Variant>*> visiveis;
    const int campo = CampoFiltro();
    const QString texto = edtFiltro->text();
    for (const auto& linha : m_linhas) {
        const bool passa = PassaFiltroCFe(campo, texto, [&](const QString& coluna) {
            const int i = indiceDe(coluna);
            return i < 0 ? QString() : linha[static_cast<size_t>(i)].toString();
        });
        if (passa)
            visiveis.push_back(&linha);
    }

    // m_indice is written by OrdenarPorColuna as "idx_" plus the field, with "$Desc" at the end
    // for descending order: "idx_DVENDA$Desc" loses 4 characters in front and 5 at the end and
    // leaves "DVENDA". Change the two methods together.
    if (!m_indice.isEmpty()) {
        const bool desc = m_indice.endsWith(QLatin1String("$Desc"), Qt::CaseInsensitive);
        QString nome = m_indice.mid(4);
        if (desc)
            nome.chop(5);
        const int i = indiceDe(nome);
        if (i >= 0) {
            const FieldType tipo = m_colunas[static_cast<size_t>(i)].tipo;
            // Rows with equal values keep the order of the query. Descending order flips the
            // comparison instead of reversing the result, so this holds in both directions.
            std::stable_sort(visiveis.begin(), visiveis.end(), [&](const auto* a, const auto* b) {
                const int c = platform::CompararValores((*a)[static_cast<size_t>(i)], (*b)[static_cast<size_t>(i)], tipo);
                return desc ? c > 0 : c < 0;
            });
        }
    }
    for (const auto* linha : visiveis)
        cds.AddRow(*linha);
}

void TfrmDlgListaDocumentos::OrdenarPorColuna(int coluna)
{
    const QString campo = m_grade->ColumnFieldName(coluna);
    if (campo.isEmpty())
        return;
    const QString asc = QStringLiteral("idx_") + campo;
    // A repeated click on a column alternates: ascending, descending, ascending again. Any other
    // column starts ascending.
    m_indice = m_indice.compare(asc, Qt::CaseInsensitive) == 0 ? asc + QStringLiteral("$Desc") : asc;
    m_grade->horizontalHeader()->setSortIndicatorShown(true);
    m_grade->horizontalHeader()->setSortIndicator(
        coluna, m_indice.endsWith(QLatin1String("$Desc")) ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (m_cds.Active())
        m_cds.Refresh();
}

int TfrmDlgListaDocumentos::CampoFiltro() const
{
    return cboFiltro->currentIndex();
}

// Changes the filter kind and always drops the typed text. It serves the constructor, the combo
// and the function keys, and raises on an index outside the combo.
void TfrmDlgListaDocumentos::SetCampoFiltro(int campo)
{
    if (campo < 0 || campo >= cboFiltro->count())
        throw core::EValidationError(kMsgCampoInvalido);
    const int tamanho = TamanhoMaximoFiltroCFe(campo);
    if (cboFiltro->currentIndex() != campo) {
        // Without the blocker, the index change would call this method again through
        // currentIndexChanged.
        const QSignalBlocker bloqueio(cboFiltro);
        cboFiltro->setCurrentIndex(campo);
    }
    // The new index is already in place, because clearing the text reloads the rows and
    // CarregarCds reads the kind from the combo. Clearing before the new limit also avoids
    // filtering once by a truncated text.
    edtFiltro->clear();
    edtFiltro->setMaxLength(tamanho);
    switch (campo) {
    case cfcNomeCliente:
        edtFiltro->SetOptions(ui::foAlpha | ui::foNumeric | ui::foChar);
        edtFiltro->SetAcceptChars(QString());
        break;
    case cfcCpfCnpj:
        edtFiltro->SetOptions(ui::foNumeric);
        edtFiltro->SetAcceptChars(QStringLiteral("/.-"));
        break;
    default:
        edtFiltro->SetOptions(ui::foNumeric);
        edtFiltro->SetAcceptChars(QString());
        break;
    }
}

bool TfrmDlgListaDocumentos::FiltroAtivo() const
{
    return !edtFiltro->text().trimmed().isEmpty();
}

void TfrmDlgListaDocumentos::FiltroMudou()
{
    // While a filter is on, Cancel neither closes nor answers Esc: Esc clears the filter.
    const bool ativo = FiltroAtivo();
    btnCancela->SetCancel(!ativo);
    btnCancela->SetModalResult(ativo ? ui::mrNone : ui::mrCancel);
    // The dataset is still closed while the constructor runs; after the first Atualizar, each
    // change of text filters the rows in memory.
    if (m_cds.Active())
        m_cds.Refresh();
}

// The textChanged signal does the rest: FiltroMudou gives Cancel its role back and reloads the
// rows.
void TfrmDlgListaDocumentos::LimparFiltro()
{
    edtFiltro->clear();
}

bool TfrmDlgListaDocumentos::TemLinha() const
{
    return m_cds.Active() && !m_cds.IsEmpty();
}

void TfrmDlgListaDocumentos::MostrarErro(const QString& texto)
{
    ui::ShowError(texto);
}

bool TfrmDlgListaDocumentos::FocoNoFiltro() const
{
    QWidget* foco = focusWidget();
    return foco == cboFiltro || foco == edtFiltro || (foco && cboFiltro->isAncestorOf(foco));
}

void TfrmDlgListaDocumentos::FocoMudou(QWidget* novo)
{
    // With no new widget, or one in another window, the default buttons stay as they are, so they
    // are still right when the focus returns.
    if (!novo || novo->window() != this)
        return;
    // Enter confirms from the grid and updates the list from the final date. With the focus
    // anywhere else in the dialog, neither button is the default.
    btnOk->SetDefault(novo == m_grade);
    btnAtualizar->SetDefault(novo == fmePeriodo1->edtDataFin);
}

void TfrmDlgListaDocumentos::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = (shift & Qt::ControlModifier) != 0;
    const bool semModificador = (shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == 0;
    if (key == Qt::Key_Escape && semModificador) {
        // Clearing takes both the focus in the filter fields and some text there; from the grid,
        // for instance, Esc cancels the dialog even with a filter on.
        if (FocoNoFiltro() && FiltroAtivo())
            LimparFiltro();
        else
            done(ui::mrCancel);
        key = 0;
        return;
    }
    // F4 selects the first filter kind, F5 the second and so on, up to the number of kinds in the
    // combo: with three, F4 to F6 give 0 to 2 and F7 passes on to the base class.
    if (semModificador && key >= Qt::Key_F4 && key < Qt::Key_F4 + cboFiltro->count() && FocoNoFiltro()) {
        SetCampoFiltro(key - Qt::Key_F4);
        key = 0;
        return;
    }
    if (ctrl && key == Qt::Key_F) {
        edtFiltro->setFocus();
        // Selecting the old text lets the next key typed replace it.
        edtFiltro->selectAll();
        key = 0;
        return;
    }
    if (ctrl && key == Qt::Key_P) {
        fmePeriodo1->edtDataIni->setFocus();
        key = 0;
        return;
    }
    ui::TfrmDlgOkCancelHelp::FormKeyDown(key, shift);
}

} // namespace shell
