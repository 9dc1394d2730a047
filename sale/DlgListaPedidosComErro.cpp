/*
 * Lists the orders in status 'X' and returns the id of the one the operator picks. Execute sets
 * the type flags, runs Pesquisar once for every number and then shows the dialog; the search
 * button and Enter in the number box run Pesquisar again with the typed number. The open query is
 * the shared state: the grid displays it, TemLinhas decides from it whether OK may close, and
 * Execute reads the chosen id from its current row after the dialog ends.
 */
#include "sale/DlgListaPedidosComErro.h"

#include <QLabel>
#include <QShowEvent>

#include "core/Logger.h"
#include "data/Connection.h"
#include "platform/IBQuery.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"
#include "ui/zvLabel.h"

namespace sale {

TfrmDlgListaPedidosComErro::TfrmDlgListaPedidosComErro(QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent)
{
    setObjectName(QStringLiteral("frmDlgListaPedidosComErro"));
    setWindowTitle(kTitulo);
    setFixedSize(760, 460);

    lblNumero = new QLabel(QStringLiteral("Localizar Ped &Nº:"), this);
    lblNumero->setObjectName(QStringLiteral("lblNumero"));
    lblNumero->setGeometry(16, 68, 110, 22);
    edtCodigo = new ui::TzvEdit(this);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->SetOptions(ui::foNumeric);
    edtCodigo->setMaxLength(9);
    edtCodigo->setGeometry(128, 68, 100, 22);
    lblNumero->setBuddy(edtCodigo);
    btnPesquisar = new ui::TzvButton(this);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnPesquisar->SetCaption(QStringLiteral("Pesquisar"));
    btnPesquisar->setGeometry(236, 66, 90, 26);

    dbgPedidos = new ui::TzvDBGrid(this);
    dbgPedidos->setObjectName(QStringLiteral("dbgPedidos"));
    dbgPedidos->SetReadOnly(true);
    dbgPedidos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPedidos->setGeometry(16, 100, 728, 300);
    dbgPedidos->SetColumns({{QStringLiteral("DESC_TIPO"), QStringLiteral("Tipo"), 60},
                            {QStringLiteral("NUMERO"), QStringLiteral("No. Ped./OS"), 80},
                            {QStringLiteral("CLIENTE_ID"), QStringLiteral("Cód."), 60},
                            {QStringLiteral("NOMECLIENTE"), QStringLiteral("Nome"), 200},
                            {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), 120},
                            {QStringLiteral("DATAEMISSAO"), QStringLiteral("Emissao"), 80},
                            {QStringLiteral("VALORPEDIDO"), QStringLiteral("Valor Pedido"), 90},
                            {QStringLiteral("AAPELIDO"), QStringLiteral("Vendedor"), 90},
                            {QStringLiteral("DESCRICAO"), QStringLiteral("Forma Pgto"), 100}});

    setTabOrder(edtCodigo, btnPesquisar);
    setTabOrder(btnPesquisar, dbgPedidos);

    // The query needs its database and transaction before Pesquisar first opens it, and the grid
    // is bound once here: later searches close and reopen this same query object.
    qryPedidos.SetDatabase(data::Connection().GetDatabase());
    qryPedidos.SetTransaction(data::Connection().GetLookupTransaction());
    dbgPedidos->SetDataSource(&qryPedidos);

    // OK closes only with a row to return.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnOkClick(); });
    connect(btnPesquisar, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnPesquisarClick(); });
    dbgPedidos->OnDblClick = [this](ui::TzvDBGrid*) { btnOkClick(); };
}

// The grid is a child widget and is deleted by the QWidget destructor, which runs after the member
// qryPedidos is already gone. Detaching it first keeps it from holding a pointer to a destroyed
// query. An exception must not leave a destructor, hence the catch around Close.
TfrmDlgListaPedidosComErro::~TfrmDlgListaPedidosComErro()
{
    dbgPedidos->SetDataSource(nullptr);
    try {
        qryPedidos.Close();
    } catch (const std::exception&) {
        // Nothing was written.
    }
}

// An empty or non-numeric text makes toInt fail and gives 0, which Pesquisar takes as no number
// filter. The box accepts at most 9 characters, so the largest number, 999999999, still fits an
// int.
int TfrmDlgListaPedidosComErro::NumeroDigitado() const
{
    bool ok = false;
    const int numero = edtCodigo->text().trimmed().toInt(&ok);
    return ok ? numero : 0;
}

// Builds the whole statement anew on each call, so nothing of the former search remains. What
// fails is raised again to the caller: btnPesquisarClick shows it, while Execute lets it pass to
// its own caller before the dialog is shown.
void TfrmDlgListaPedidosComErro::Pesquisar(int numero, const QString& ordem)
{
    // The grid is held still while the query is closed and rebuilt. Each way out must reach one
    // EnableControls, which is why the catch below calls it before raising again.
    qryPedidos.DisableControls();
    try {
        qryPedidos.Close();
        qryPedidos.Conditions.clear();
        qryPedidos.SelectList = QStringLiteral(
            "case p.tipo when 'P' then 'PV' when 'V' then 'DAV' when 'S' then 'OS Ped.' when 'R' then 'OS Serv.' "
            "end desc_tipo, "
            "p.id, p.cliente_id, p.nomecliente, p.dataemissao, p.dataconclusao, p.valorpedido, p.status, p.tiponota, "
            "p.percentualdesconto, p.observacao, p.acodempresa, p.acodnatope, p.especie_nota, p.peso_liq, "
            "p.peso_bruto, p.transp_id, p.volume, p.tipo_frete, p.vr_frete, p.faturado, p.domicilio, p.nvalor_ent, "
            "p.formapgto, p.percentualacrescimo, p.numero, p.nvalorbruto, p.nvalordesc, p.nvaloracres, "
            "p.nvalordescit, p.corretor_id, p.nvalorcredito, p.tipo, p.acodfornecedor, p.status_atend, "
            "p.vendedor_id, p.acondicao_pgto, v.aapelido, f.descricao, pu2.pedido_id, p.lfaturado, c.acgf");
        qryPedidos.FromClause = QStringLiteral(
            "pedidos p\n"
            "left join vendedores v on (p.vendedor_id = v.acodvendedor)\n"
            "left join cliente c on (p.cliente_id = c.acodcliente)\n"
            "left join formas_pgto f on (f.codigo = p.formapgto)\n"
            "left join pedidos_unificados pu2 on (p.id = pu2.pedido_id)");

        // Turns the flag bits into a quoted list. For example, 0x4B has the bits 0x01, 0x02, 0x08
        // and 0x40 and gives 'V','P','S','R', while 0x09 gives 'V','S'.
        QStringList tipos;
        for (const auto& [flag, tipo] : {std::pair{kTipoV, 'V'}, {kTipoP, 'P'}, {kTipoS, 'S'}, {kTipoR, 'R'}}) {
            if (Flags & flag)
                tipos << QStringLiteral("'%1'").arg(QChar::fromLatin1(tipo));
        }
        // With no known flag set the condition is left out, since "in ()" is not valid SQL; the
        // list then holds orders of every type.
        if (!tipos.isEmpty())
            qryPedidos.Conditions << QStringLiteral("tipo in (") + tipos.join(u',') + u')';
        qryPedidos.Conditions << QStringLiteral("status in ('X') ");
        if (numero > 0)
            qryPedidos.Conditions << QStringLiteral("p.numero = :NUMERO");

        // The join with pedidos_unificados can match an order more than once. Only pedido_id is
        // selected from that table, so the repeated rows are equal and collapse into one.
        qryPedidos.Distinct = true;
        qryPedidos.OrderByClause = ordem;
        qryPedidos.BuildSQL();
        // The parameter exists only when the condition above was added, so both tests on numero
        // must stay the same. The value can be set only after BuildSQL has put :NUMERO in the
        // statement, and before Open.
        if (numero > 0)
            qryPedidos.Params().ParamByName(QStringLiteral("NUMERO")).SetValue(core::Variant(numero));
        qryPedidos.Open();
    } catch (...) {
        qryPedidos.EnableControls();
        throw;
    }
    qryPedidos.EnableControls();
    // Reached only when the query opened; after a failure the button keeps the state it had.
    btnOk->setEnabled(TemLinhas());
}

bool TfrmDlgListaPedidosComErro::TemLinhas() const
{
    return qryPedidos.Active() && !qryPedidos.IsEmpty();
}

void TfrmDlgListaPedidosComErro::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    // A spontaneous show event comes from the window system, such as a restore after minimising.
    // Focus goes to the grid only when the program shows the dialog, so the operator's place is
    // kept otherwise.
    if (!event->spontaneous())
        dbgPedidos->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgListaPedidosComErro::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Alt+N: the number box.
    if (key == Qt::Key_N && (shift & Qt::AltModifier)) {
        // A zeroed key and an early return keep the base handler from acting on the same
        // keystroke. Ctrl+Enter does not match the Enter test below and goes on to the base.
        key = 0;
        edtCodigo->setFocus(Qt::ShortcutFocusReason);
        edtCodigo->selectAll();
        return;
    }
    // Enter in the number box searches.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(shift & Qt::ControlModifier) &&
        focusWidget() == edtCodigo) {
        key = 0;
        btnPesquisarClick();
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

void TfrmDlgListaPedidosComErro::btnPesquisarClick()
{
    try {
        Pesquisar(NumeroDigitado(), kOrdemPadrao);
    } catch (const std::exception& e) {
        // A failed search is logged and shown here, and the return leaves the focus where it was
        // instead of moving it to the grid.
        const QString mensagem = core::ExceptionMessage(e);
        core::Logger()->Error(mensagem);
        ui::TfrmDlgMsgOperador::Execute(mensagem, QStringLiteral("Erro"), ui::mtError, ui::mbOK);
        return;
    }
    dbgPedidos->setFocus(Qt::OtherFocusReason);
}

// Also runs on a double click in the grid, which does not pass through the button's enabled state,
// so the rows are tested again here.
void TfrmDlgListaPedidosComErro::btnOkClick()
{
    if (TemLinhas())
        done(ui::mrOk);
}

bool TfrmDlgListaPedidosComErro::Execute(int& pedidoId, quint8 flags)
{
    TfrmDlgListaPedidosComErro form;
    form.Flags = flags;
    form.Pesquisar(0, kOrdemPadrao);
    form.setWindowModality(Qt::ApplicationModal);
    // The row test is repeated because the id is read from the current row next. Any other result
    // than OK returns before pedidoId is written.
    if (form.exec() != ui::mrOk || !form.TemLinhas())
        return false;
    // This is p.id, the order's key, and not the NUMERO shown in the grid and typed in the search
    // box. The query is still open on the selected row, because form lives until the return.
    pedidoId = form.qryPedidos.FieldByName(QStringLiteral("ID")).AsInteger();
    return true;
}

} // namespace sale
