/*
 * Picks a till session, checks that it exists and requests a report on it. The constructor
 * proposes a session id and loads the day's list; the two checkboxes then decide whether the id
 * field or the list supplies the session. CarregarSessoes records the date it read, and Confirmar
 * compares that with the date on screen so that a stale list is not used. Both ways meet in one
 * existence check, after which the choices go into a TPedidoRelCaixa for ExecutarRelatorioCaixa.
 */
#include "shell/DlgParamRelFechamentoCaixa.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <limits>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/MensagensOperador.h"
#include "salecore/Caixa.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace shell {

namespace {

// Creates a label at a fixed place; the parent owns and deletes it.
QLabel* Rotulo(QWidget* parent, const char* nome, const QString& texto, const QRect& area)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setGeometry(area);
    return rotulo;
}

QCheckBox* Marcador(QWidget* parent, const char* nome, const QString& texto, const QRect& area)
{
    auto* marcador = new QCheckBox(texto, parent);
    marcador->setObjectName(QString::fromLatin1(nome));
    marcador->setGeometry(area);
    return marcador;
}

bool TeclaEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TfrmDlgParamRelFechamentoCaixa::TfrmDlgParamRelFechamentoCaixa(QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent)
{
    setObjectName(QStringLiteral("frmDlgParamRelFechamentoCaixa"));
    setWindowTitle(kTitulo);
    setFixedSize(460, 392);

    chkPorSessao = Marcador(this, "chkPorSessao", QStringLiteral("Por &Sessão"), QRect(12, 66, 110, 22));
    chkPorSessao->setChecked(true);
    lblSessaoId = Rotulo(this, "lblSessaoId", QStringLiteral("Código da sessão"), QRect(130, 68, 110, 18));
    edtSessaoId = new ui::TzvEdit(this);
    edtSessaoId->setObjectName(QStringLiteral("edtSessaoId"));
    edtSessaoId->SetEditStyle(ui::esInteger);
    edtSessaoId->setGeometry(246, 65, 100, 24);
    lblSessaoId->setBuddy(edtSessaoId);

    chkPorData = Marcador(this, "chkPorData", QStringLiteral("Por &Data"), QRect(12, 98, 110, 22));
    lblData = Rotulo(this, "lblData", QStringLiteral("Data do caixa"), QRect(130, 100, 110, 18));
    edtData = new ui::TzvEdit(this);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->SetEditStyle(ui::esDateTime);
    edtData->SetDateFormat(QStringLiteral("dd/mm/yyyy"));
    edtData->setToolTip(kDicaData);
    edtData->setGeometry(246, 97, 100, 24);
    // Lets eventFilter take the arrow and page keys before the field handles them.
    edtData->installEventFilter(this);
    lblData->setBuddy(edtData);
    btnPesquisarPorData = new ui::TzvButton(this);
    btnPesquisarPorData->setObjectName(QStringLiteral("btnPesquisarPorData"));
    btnPesquisarPorData->SetCaption(QStringLiteral("&Pesquisar"));
    btnPesquisarPorData->setGeometry(354, 96, 94, 26);
    // Enter in the date searches (the default button there) and the search moves on to the grid.
    btnPesquisarPorData->setFocusPolicy(Qt::NoFocus);

    lblSessoes = Rotulo(this, "lblSessoes", QStringLiteral("Sessões disponíveis"), QRect(12, 130, 300, 18));
    dbgSessoes = new ui::TzvDBGrid(this);
    dbgSessoes->setObjectName(QStringLiteral("dbgSessoes"));
    dbgSessoes->SetReadOnly(true);
    dbgSessoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgSessoes->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the report type instead of walking through its cells.
    dbgSessoes->setTabKeyNavigation(false);
    dbgSessoes->SetColumns({{QStringLiteral("sessao_id"), QStringLiteral("Sessão Id"), 80},
                            {QStringLiteral("dh_abertura"), QStringLiteral("Data/Hora Abertura"), 160},
                            {QStringLiteral("datahora_fechamento"), QStringLiteral("Data/Hora Fechamento"), 160}});
    for (const char* campo : {"dh_abertura", "datahora_fechamento"})
        dbgSessoes->Model()->SetDisplayFormat(QLatin1String(campo), QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    dbgSessoes->setGeometry(12, 148, 436, 150);
    // The grid only points at the dataset, which is a member of the dialog; the destructor has to
    // undo this link.
    dbgSessoes->SetDataSource(&cdsSessoes);

    lblTipoRel = Rotulo(this, "lblTipoRel", QStringLiteral("Tipo de Relatório"), QRect(12, 306, 200, 18));
    cboTipoRel = new QComboBox(this);
    cboTipoRel->setObjectName(QStringLiteral("cboTipoRel"));
    // The order matters: the index is compared with the trc constants and sent as the report type,
    // so a new entry must keep both in step.
    cboTipoRel->addItems({QStringLiteral("Sintético"), QStringLiteral("Analítico"), QStringLiteral("P/ Conferência")});
    cboTipoRel->setCurrentIndex(trcSintetico);
    cboTipoRel->setGeometry(12, 324, 200, 24);
    lblTipoRel->setBuddy(cboTipoRel);
    chkExibirDetalhes =
        Marcador(this, "chkExibirDetalhes", QStringLiteral("&Exibir Detalhes"), QRect(226, 325, 200, 22));
    chkExibirDetalhes->setVisible(false);

    setTabOrder(chkPorSessao, edtSessaoId);
    setTabOrder(edtSessaoId, chkPorData);
    setTabOrder(chkPorData, edtData);
    setTabOrder(edtData, dbgSessoes);
    setTabOrder(dbgSessoes, cboTipoRel);
    setTabOrder(cboTipoRel, chkExibirDetalhes);

    btnOk->SetModalResult(ui::mrNone); // the dialog stays open for another report
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { AcaoRelatorioCaixa([this] { Confirmar(); }); });
    connect(btnPesquisarPorData, &ui::TzvButton::OnClick, this,
            [this] { AcaoRelatorioCaixa([this] { Pesquisar(); }); });
    // A click on one way of choosing sets the other to the opposite.
    connect(chkPorSessao, &QCheckBox::clicked, this, [this](bool marcado) {
        // The signal is clicked, not toggled, so this setChecked does not set off the other
        // handler. Clicking the box that is already ticked unticks it and ticks the other, which
        // keeps exactly one way chosen.
        chkPorData->setChecked(!marcado);
        AtualizarHabilitados();
    });
    connect(chkPorData, &QCheckBox::clicked, this, [this](bool marcado) {
        chkPorSessao->setChecked(!marcado);
        AtualizarHabilitados();
    });
    connect(cboTipoRel, &QComboBox::currentIndexChanged, this,
            [this](int indice) { chkExibirDetalhes->setVisible(indice == trcConferencia); });
    // The signal covers the whole application, so FocoMudou has to sort out the changes that
    // concern this window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* novo) { FocoMudou(novo); });

    // The open session of the station's till, and the sessions of today.
    const core::Variant aberta = salecore::Caixa().GetSessaoId();
    edtSessaoId->SetAsInteger(aberta.isNull() ? 0 : aberta.toInt());
    // The date goes in first because CarregarSessoes reads it back from the field.
    MostrarData(QDate::currentDate());
    CarregarSessoes();
    AtualizarHabilitados();
    edtSessaoId->setFocus();
}

TfrmDlgParamRelFechamentoCaixa::~TfrmDlgParamRelFechamentoCaixa()
{
    // Child widgets are deleted later, in the base destructors, and may move the focus. Without
    // this the handler could run on a dialog already partly destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    // The dataset member is destroyed before the base class deletes the grid, so the grid must let
    // go of it here.
    dbgSessoes->SetDataSource(nullptr);
}

void TfrmDlgParamRelFechamentoCaixa::Executar(QWidget* parent)
{
    TfrmDlgParamRelFechamentoCaixa dialogo(parent);
    dialogo.exec();
}

bool TfrmDlgParamRelFechamentoCaixa::PorData() const
{
    return chkPorData->isChecked();
}

// Enables just the inputs of the chosen way. It must follow any change of the checkboxes made in
// code, since setChecked does not emit clicked.
void TfrmDlgParamRelFechamentoCaixa::AtualizarHabilitados()
{
    const bool porData = PorData();
    edtData->setEnabled(porData);
    btnPesquisarPorData->setEnabled(porData);
    dbgSessoes->setEnabled(porData);
    edtSessaoId->setEnabled(chkPorSessao->isChecked());
}

QDate TfrmDlgParamRelFechamentoCaixa::DataInformada() const
{
    return edtData->GetAsDateTime().date();
}

void TfrmDlgParamRelFechamentoCaixa::MostrarData(const QDate& data)
{
    edtData->SetAsDateTime(core::DateTime::fromQDate(data));
}

void TfrmDlgParamRelFechamentoCaixa::CarregarSessoes()
{
    const QDate dia = DataInformada();
    salecore::TCaixa::ObterSessoesDoDia(salecore::Caixa().GetNumeroCaixa(), dia, cdsSessoes);
    // Stored after the read, so if the date or the query raises, the earlier day stays and
    // Confirmar still sees the difference.
    m_dataCarregada = dia;
}

void TfrmDlgParamRelFechamentoCaixa::Pesquisar()
{
    CarregarSessoes();
    if (dbgSessoes->isEnabled())
        dbgSessoes->setFocus();
    // The list and its date are already updated when this is thrown, so the grid shows the empty
    // day.
    if (cdsSessoes.IsEmpty())
        throw core::EValidationError(kMsgNenhumRegistro);
    // Moves the dataset to the first record as well as highlighting the row, because Confirmar
    // takes the id from the dataset's current record.
    cdsSessoes.First();
    dbgSessoes->selectRow(0);
}

void TfrmDlgParamRelFechamentoCaixa::Confirmar()
{
    const auto avisar = [](const QString& texto) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, kTituloMensagens);
    };
    int sessao = 0;
    if (PorData()) {
        // The list must be the one of the date shown: a date changed without "&Pesquisar" lists
        // its own sessions first, and the operator chooses among them.
        if (DataInformada() != m_dataCarregada) {
            // If the new date has no sessions, Pesquisar throws and the request to select one is
            // not reached.
            Pesquisar();
            avisar(kMsgSelecioneSessao);
            return;
        }
        // With an empty list the id stays 0 and is left to the existence check below.
        if (!cdsSessoes.IsEmpty())
            sessao = cdsSessoes.FieldByName(QStringLiteral("sessao_id")).AsInteger();
    } else {
        const int64_t digitado = edtSessaoId->GetAsInteger();
        // Tested at 64 bits before narrowing: 4294967297 would otherwise turn into 1 and could
        // name a real session.
        if (digitado < std::numeric_limits<int>::min() || digitado > std::numeric_limits<int>::max()) {
            avisar(kMsgSessaoInvalida);
            return;
        }
        sessao = static_cast<int>(digitado);
    }
    const int numeroCaixa = salecore::Caixa().GetNumeroCaixa();
    // Applies to both ways of choosing, and looks only within this station's till.
    if (!salecore::TCaixa::ExisteSessao(numeroCaixa, sessao)) {
        avisar(kMsgSessaoInvalida);
        return;
    }
    TPedidoRelCaixa pedido;
    pedido.tipo = cboTipoRel->currentIndex();
    pedido.numeroCaixa = numeroCaixa;
    pedido.sessaoId = sessao;
    // The checkbox keeps its tick while hidden, so the report type has to be tested too.
    pedido.exibirDetalhes = pedido.tipo == trcConferencia && chkExibirDetalhes->isChecked();
    // Recorded before the report starts, so it holds this request even if running it raises.
    m_ultimo = pedido;
    ExecutarRelatorioCaixa(pedido);
}

void TfrmDlgParamRelFechamentoCaixa::FocoMudou(QWidget* novo)
{
    // The new widget is null when the application loses focus. In that case, and for other
    // windows, the default buttons stay as they were.
    if (!novo || novo->window() != this)
        return;
    // Moves the Enter default with the focus: search in the date field, OK on the details
    // checkbox, and neither of them elsewhere.
    btnPesquisarPorData->SetDefault(novo == edtData);
    btnOk->SetDefault(novo == chkExibirDetalhes);
}

void TfrmDlgParamRelFechamentoCaixa::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The grid: Enter moves on, Ctrl+Enter confirms; nothing else of the base's Enter.
    if (focusWidget() == dbgSessoes && TeclaEnter(key)) {
        // Handled here so the grid does not depend on which button is the default, as OK is not
        // while the grid has the focus.
        if (shift & Qt::ControlModifier)
            btnOk->Click();
        else
            ui::FocusNextControl(this);
        key = 0;
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

bool TfrmDlgParamRelFechamentoCaixa::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtData && event->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(event);
        int dias = 0;
        // Arrow keys can arrive with the keypad flag, so it is accepted; combinations with Ctrl,
        // Shift or Alt are left to the field.
        if (tecla->modifiers() == Qt::NoModifier || tecla->modifiers() == Qt::KeypadModifier) {
            switch (tecla->key()) {
            case Qt::Key_Up: dias = 1; break;
            case Qt::Key_Down: dias = -1; break;
            case Qt::Key_PageUp: dias = 10; break;
            case Qt::Key_PageDown: dias = -10; break;
            default: break;
            }
        }
        if (dias != 0) {
            // An empty or mistyped date steps from today.
            const QDate atual = edtData->IsValid() && !edtData->IsEmpty() ? DataInformada() : QDate::currentDate();
            // addDays carries over month ends: Page Up on 25/01 gives 04/02. The list is not
            // reloaded, so Confirmar finds the dates different until a search is made.
            MostrarData(atual.addDays(dias));
            // Stops the key here, so the field does not act on it as well.
            return true;
        }
    }
    return ui::TfrmDlgOkCancelHelpCaixa::eventFilter(watched, event);
}

} // namespace shell
