/*
 * Lets the user change a caller's dataset through a grid, borrowing the dataset and temporarily
 * replacing some of its event handlers, which the destructor puts back. The delegate asks the
 * dialog which cells are fixed, and a typed document number reaches ValidarDocumento through the
 * field's OnValidate, where a throw refuses it. When the model reports a failed edit, the row's
 * pending change is cancelled. Insert and delete keys are stopped in eventFilter, while F3 and
 * Enter are handled in FormKeyDown. OK posts the pending row and checks the categories before it
 * closes the dialog.
 */
#include "sale/DlgAbreCheques.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/Connection.h"
#include "data/Usuarios.h"
#include "platform/DataSet.h"
#include "platform/IBQuery.h"
#include "sale/DlgPesquisaBanco.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"

namespace sale {

using core::Variant;

namespace {

const QString kMsgDocumentoJaConsta = QStringLiteral("Número do documento já consta no banco de dados");
const QString kMsgDocumentoRepetido = QStringLiteral("Número de documento repetido");
const QString kMsgCategoria = QStringLiteral("É necessário antes preencher a Categoria");
const QString kMsgAcessoNegado = QStringLiteral("Acesso negado");
const QString kPermissaoBancos = QStringLiteral("BANCOS");
const QColor kCorSomenteLeitura(192, 192, 192); // silver

constexpr int kLargura = 640;
constexpr int kAltura = 360;

// Cells of a bank-slip row that keep their value: no editor, a silver background.
class TDelegateCheques : public QStyledItemDelegate
{
public:
    // The grid is also the delegate's QObject parent and deletes it; the dialog pointer is only
    // borrowed, to ask for the read-only rule.
    TDelegateCheques(TfrmDlgAbreCheques* dialogo, ui::TzvDBGrid* grid)
        : QStyledItemDelegate(grid), m_dialogo(dialogo), m_grid(grid)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A null editor tells the view that the cell cannot be edited.
        if (SomenteLeitura(index))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base goes first because it fills the option from the model, background included, and
        // would overwrite a brush set earlier.
        QStyledItemDelegate::initStyleOption(option, index);
        if (SomenteLeitura(index))
            option->backgroundBrush = kCorSomenteLeitura;
    }

private:
    bool SomenteLeitura(const QModelIndex& index) const
    {
        // Model rows count from 0 and dataset records from 1, so row 0 asks about record 1. The
        // column is turned into its field name, so the rule does not depend on column order.
        return m_dialogo->CelulaSomenteLeitura(index.row() + 1, m_grid->ColumnFieldName(index.column()));
    }

    TfrmDlgAbreCheques* m_dialogo;
    ui::TzvDBGrid* m_grid;
};

// Null is not a slip. Case and outer spaces are ignored, so " b " is one and "BO" is not.
bool EhBoleto(const Variant& tipo)
{
    return !tipo.isNull() && tipo.toString().trimmed().compare(QStringLiteral("B"), Qt::CaseInsensitive) == 0;
}

} // namespace

const QStringList& TfrmDlgAbreCheques::ColunasBoleto()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QStringList colunas = QStringLiteral("banco,agencia,conta_no,cheque_no,cpf_cnpj,nome_emit,data,valor")
                                           .split(u',');
    return colunas;
}

TfrmDlgAbreCheques::TfrmDlgAbreCheques(QWidget* owner, platform::TDataSet* dataSet)
    : ui::TfrmDlgOkCancelHelp(owner), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("frmDlgAbreCheques"));
    setWindowTitle(QStringLiteral("Edição de Cheques"));
    setFixedSize(kLargura, kAltura);
    btnOk->SetCaption(QStringLiteral("&Ok"));
    btnCancela->SetCaption(QStringLiteral("Ca&ncela"));
    btnAjuda->hide();
    // Ok closes only once every row has its category.
    btnOk->SetModalResult(ui::mrNone);
    // Running the click inside Executar turns a failed post or a missing category into a message
    // and leaves the dialog open.
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { Executar([this] { btnOkClick(); }); });

    lblListagem = new QLabel(QStringLiteral("Listagem de Cheques"), this);
    lblListagem->setObjectName(QStringLiteral("lblListagem"));
    lblListagem->setGeometry(8, 8, 300, 16);

    grdCheques = new ui::TzvDBGrid(this);
    grdCheques->setObjectName(QStringLiteral("grdCheques"));
    // With 640 by 360 the grid is 624 wide and 270 high, ending at y 296; the 64 pixels below it
    // hold the hint, at y 326.
    grdCheques->setGeometry(8, 26, kLargura - 16, kAltura - 26 - 64);
    grdCheques->setItemDelegate(new TDelegateCheques(this, grdCheques));
    grdCheques->installEventFilter(this);
    lblListagem->setBuddy(grdCheques);

    lblDica = new QLabel(QStringLiteral("* Pressione F3 para pesquisar."), this);
    lblDica->setObjectName(QStringLiteral("lblDica"));
    lblDica->setGeometry(8, kAltura - 34, 300, 16);

    // Rows may change, but none is added; a refused insert says nothing.
    m_onNewRecordAnterior = m_dataSet->OnNewRecord;
    // Relies on the old handler having been saved just before. EAbort is the exception that
    // Executar drops without a message.
    m_dataSet->OnNewRecord = [] { throw platform::EAbort(); };

    // The name only has to contain "documento", so several fields may be hooked. The old handler
    // is kept for the destructor and is not called while the dialog lives.
    for (platform::TField* field : m_dataSet->Fields()) {
        if (!field->FieldName().contains(QStringLiteral("documento"), Qt::CaseInsensitive))
            continue;
        m_validacoesAnteriores.push_back({field, field->OnValidate});
        field->OnValidate = [this](platform::TField& f) { ValidarDocumento(f); };
    }

    // The receivables are read on the lookup session: what is committed now.
    if (data::ConnectionCreated() && data::Connection().Connected()) {
        // Without a connection the query stays null, and ValidarDocumento then compares only with
        // the other rows.
        m_qryDocumento = std::make_unique<platform::TIBQuery>(data::Connection().GetDatabase(),
                                                              data::Connection().GetLookupTransaction());
        m_qryDocumento->SQL().SetLines({QStringLiteral("select documento"), QStringLiteral("from contasreceber"),
                                        QStringLiteral("where documento = :documento and cliente_id = :cliente_id")});
    }

    // The grid is attached after the handlers are in place, so every edit made through it meets
    // them.
    grdCheques->SetDataSource(m_dataSet);
    // A refused value leaves the row as it was before the edit.
    connect(grdCheques->Model(), &ui::TDataSetModel::EditFailed, this, [this](const QString&) { EdicaoRecusada(); },
            Qt::QueuedConnection);

    if (m_dataSet->Active() && !m_dataSet->IsEmpty())
        m_dataSet->Edit();
}

TfrmDlgAbreCheques::~TfrmDlgAbreCheques()
{
    // The dataset outlives the dialog, so the grid lets go of it before anything else is torn
    // down.
    grdCheques->SetDataSource(nullptr);
    m_dataSet->OnNewRecord = m_onNewRecordAnterior;
    // The replaced validators capture this dialog; left in place, the next change to a document
    // field would call into a destroyed object.
    for (const TValidacaoAnterior& anterior : m_validacoesAnteriores)
        anterior.field->OnValidate = anterior.handler;
}

bool TfrmDlgAbreCheques::Executar(platform::TDataSet* dataSet, QWidget* owner)
{
    // The dialog lives on the stack, so the dataset's handlers are already restored when the
    // caller gets the result.
    TfrmDlgAbreCheques form(owner, dataSet);
    form.setWindowModality(Qt::ApplicationModal);
    return form.exec() == ui::mrOk;
}

void TfrmDlgAbreCheques::Executar(const std::function<void()>& acao)
{
    // Nothing may cross the dialog's event loop.
    try {
        acao();
    } catch (const platform::EAbort&) {
    } catch (const std::exception& e) {
        ui::ShowError(core::ExceptionMessage(e));
    }
}

bool TfrmDlgAbreCheques::CelulaSomenteLeitura(int recNo, const QString& fieldName) const
{
    // Columns outside the list are editable on every row, without the record being read.
    if (!ColunasBoleto().contains(fieldName, Qt::CaseInsensitive))
        return false;
    // Without a "tipo" field no cell is locked. The type comes from the record asked about, not
    // the current one, because the grid paints rows of both kinds together.
    const platform::TField* tipo = m_dataSet->FindField(QStringLiteral("tipo"));
    return tipo && EhBoleto(m_dataSet->RecordValue(recNo, tipo->Index()));
}

void TfrmDlgAbreCheques::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelp::showEvent(event);
    // A window can be shown more than once; the flag keeps FormShow to the first time.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmDlgAbreCheques::FormShow()
{
    const platform::TField* tipo = m_dataSet->FindField(QStringLiteral("tipo"));
    const QString tipoDoc = tipo ? tipo->AsString() : QString();
    core::Logger()->DebugFmt(QStringLiteral("Editando cheques: FormShow: Tipo Doc: %s"), {tipoDoc});
    // This only logs, for the row current at opening. The lock itself is worked out cell by cell
    // in CelulaSomenteLeitura, so no state is set here.
    if (EhBoleto(Variant(tipoDoc))) {
        for (const ui::TDBGridColumn& coluna : grdCheques->Columns())
            if (ColunasBoleto().contains(coluna.FieldName, Qt::CaseInsensitive))
                core::Logger()->Debug(QStringLiteral("Editando cheques: FormShow: Coluna somente leitura"));
    }
    grdCheques->setFocus(Qt::OtherFocusReason);
}

// Runs as the field's OnValidate: returning accepts the value, throwing refuses it. The stored
// receivables are checked first, then the other rows of the list.
void TfrmDlgAbreCheques::ValidarDocumento(platform::TField& field)
{
    const QString documento = field.AsString();
    // A blank number skips both checks, so several rows may be without one.
    if (documento.isEmpty())
        return;
    if (m_qryDocumento) {
        const platform::TField* cliente = m_dataSet->FindField(QStringLiteral("cliente_id"));
        m_qryDocumento->Close();
        m_qryDocumento->ParamByName(QStringLiteral("documento")).SetValue(Variant(documento));
        // Without a customer the parameter is Null, and an SQL equality with Null is never true,
        // so the query finds nothing and only the row comparison below can refuse.
        m_qryDocumento->ParamByName(QStringLiteral("cliente_id")).SetValue(cliente ? cliente->Value() : Variant::null());
        m_qryDocumento->Open();
        const bool usado = !m_qryDocumento->IsEmpty();
        // Closed before the throw, so the reused query is not left open on either path.
        m_qryDocumento->Close();
        if (usado)
            throw core::EValidationError(kMsgDocumentoJaConsta);
    }
    // The row being edited is skipped, or it could match itself. With "10", "11", "12" and row 2
    // changed to "12", row 1 differs, row 2 is skipped and row 3 refuses the value.
    const int atual = m_dataSet->RecNo();
    const int total = m_dataSet->RecordCount();
    for (int recNo = 1; recNo <= total; ++recNo) {
        if (recNo == atual)
            continue;
        const Variant outro = m_dataSet->RecordValue(recNo, field.Index());
        // The comparison is between exact texts: "012" and "12" count as different numbers.
        if (!outro.isNull() && outro.toString() == documento)
            throw core::EValidationError(kMsgDocumentoRepetido);
    }
}

// Reached through a queued connection, so the cancel happens after the model has finished
// reporting the failure and not in the middle of the edit. It catches its own errors because the
// event loop is the caller.
void TfrmDlgAbreCheques::EdicaoRecusada()
{
    try {
        const core::DataSetState estado = m_dataSet->State();
        if (estado == core::DataSetState::Edit || estado == core::DataSetState::Insert)
            m_dataSet->Cancel();
    } catch (const std::exception& e) {
        ui::ShowError(core::ExceptionMessage(e));
    }
}

void TfrmDlgAbreCheques::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const bool noGrid = QApplication::focusWidget() == grdCheques;
    // The mask drops the keypad modifier, so Enter on the numeric pad counts as a plain key.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (noGrid && mods == Qt::NoModifier && key == Qt::Key_F3) {
        // Zeroing the key marks it as used. F3 is consumed on every grid column, though only the
        // bank column opens the search.
        key = 0;
        if (grdCheques->ColumnFieldName(grdCheques->currentIndex().column()).compare(QStringLiteral("banco"),
                                                                                       Qt::CaseInsensitive) == 0)
            Executar([this] { PesquisarBanco(); });
        return;
    }
    if (noGrid && mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        key = 0;
        ProximaColuna();
        return;
    }
    ui::TfrmDlgOkCancelHelp::FormKeyDown(key, shift);
}

// Returning true consumes the key before the grid sees it. Delete without Ctrl passes through.
bool TfrmDlgAbreCheques::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdCheques && event->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(event);
        // No row is inserted nor deleted from the grid, and nothing is said about it.
        if (tecla->key() == Qt::Key_Insert ||
            (tecla->key() == Qt::Key_Delete && (tecla->modifiers() & Qt::ControlModifier)))
            return true;
    }
    return ui::TfrmDlgOkCancelHelp::eventFilter(watched, event);
}

void TfrmDlgAbreCheques::ProximaColuna()
{
    const QAbstractItemModel* model = grdCheques->model();
    const QModelIndex atual = grdCheques->currentIndex();
    if (!atual.isValid() || model->columnCount() == 0)
        return;
    // An index past the last column is invalid, which sends the cursor to the next row. With 3
    // columns and 2 rows, (0,2) leads to (1,0), and (1,2) stays where it is.
    QModelIndex proximo = model->index(atual.row(), atual.column() + 1);
    if (!proximo.isValid() && atual.row() + 1 < model->rowCount())
        proximo = model->index(atual.row() + 1, 0);
    if (proximo.isValid())
        grdCheques->setCurrentIndex(proximo);
}

void TfrmDlgAbreCheques::PesquisarBanco()
{
    const std::shared_ptr<data::TUsuarios> usuarios = data::Usuarios();
    // Missing user data counts as no permission; the exception becomes a message in Executar.
    if (!usuarios || !usuarios->GetPermissoes().PodeConsultar(kPermissaoBancos))
        throw core::Exception(kMsgAcessoNegado);
    core::IBundlePtr banco;
    const bool escolhido = TfrmDlgPesquisaBanco::Pesquisar(banco);
    if (escolhido) {
        m_dataSet->Edit();
        m_dataSet->FieldByName(QStringLiteral("banco")).SetAsString(banco->GetString(QStringLiteral("codigo")));
    }
    // The state is read again whatever the search answered, so a row already in edit is posted
    // even when no bank was chosen.
    const core::DataSetState estado = m_dataSet->State();
    if (estado == core::DataSetState::Edit || estado == core::DataSetState::Insert)
        m_dataSet->Post();
}

void TfrmDlgAbreCheques::btnOkClick()
{
    // The pending row is posted first so that the check below reads what was just typed.
    const core::DataSetState estado = m_dataSet->State();
    if (estado == core::DataSetState::Edit || estado == core::DataSetState::Insert)
        m_dataSet->Post();
    if (const platform::TField* categoria = m_dataSet->FindField(QStringLiteral("categoria"))) {
        const int total = m_dataSet->RecordCount();
        for (int recNo = 1; recNo <= total; ++recNo) {
            const Variant valor = m_dataSet->RecordValue(recNo, categoria->Index());
            if (valor.isNull() || valor.toString().trimmed().isEmpty()) {
                // The cursor moves to the first row without a category before the throw, so the
                // user lands on it; done is not reached and the dialog stays open.
                m_dataSet->SetRecNo(recNo);
                throw core::Exception(kMsgCategoria);
            }
        }
    }
    done(ui::mrOk);
}

} // namespace sale
