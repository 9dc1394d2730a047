/*
 * Copies the movements of a till session from the database result into a client data set that the
 * main grid shows, so a title click can reorder them without a new query. Carregar reads the
 * session into m_lidos and reopens cdsMovimentos; that load calls CarregarLinhas, which copies the
 * rows and applies the sort named by m_indice. OrdenarPorColuna changes m_indice and refreshes,
 * while Carregar clears it. The two lower grids show data sets filled directly by the till object.
 * The ascending or descending choice is read from the user settings at construction and written
 * back at destruction.
 */
#include "shell/DlgListaMovimCx.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaDados.h"
#include "shell/DlgParamTipoRelMovCaixa.h"
#include "ui/FormPosSaver.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace shell {

using core::Variant;
using platform::FieldType;

namespace {

// The cells of the movement list as the till shows its fields.
class TDelegateMovimentos : public QStyledItemDelegate
{
public:
    TDelegateMovimentos(ui::TzvDBGrid* grade, platform::TDataSet* dados)
        : QStyledItemDelegate(grade), m_grade(grade), m_dados(dados)
    {
    }

protected:
    // Replaces just the displayed text, after the base has filled the option with the usual style.
    // Grid rows count from 0 and records from 1, so row 0 shows record 1. A column whose field the
    // data set lacks keeps the base text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString campo = m_grade->ColumnFieldName(index.column());
        if (const platform::TField* f = m_dados->FindField(campo))
            option->text = salecore::TextoMovimento(campo, m_dados->RecordValue(index.row() + 1, f->Index()));
    }

private:
    ui::TzvDBGrid* m_grade;
    // Not owned. It has to be the data set the grid shows, since the row number on screen is used
    // directly as the record position.
    platform::TDataSet* m_dados;
};

ui::TzvDBGrid* Grade(QWidget* parent, const char* nome, const QList<ui::TDBGridColumn>& colunas)
{
    auto* grade = new ui::TzvDBGrid(parent);
    grade->setObjectName(QString::fromLatin1(nome));
    grade->SetReadOnly(true);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->SetColumns(colunas);
    return grade;
}

QLabel* Rotulo(QWidget* parent, const char* nome, const QString& texto)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QString::fromLatin1(nome));
    return rotulo;
}

} // namespace

// A missing or non-numeric value makes toInt clear ok, and a number other than 0 or 1 is refused
// too: a stored "1" gives 1, while "7" or "abc" gives 0.
int LerOrdemListaMovimCx()
{
    bool ok = false;
    const int ordem = ui::UserSettings().value(TfrmDlgListaMovimCx::kChaveOrdem).toInt(&ok);
    return ok && (ordem == 0 || ordem == 1) ? ordem : 0;
}

// setValue alone may leave the change in memory, so sync comes before the status check for a write
// failure to show up there. Such a failure is logged and the caller goes on. The value is stored
// as given; the range is checked on reading.
void GravarOrdemListaMovimCx(int ordem)
{
    QSettings configuracoes = ui::UserSettings();
    configuracoes.setValue(TfrmDlgListaMovimCx::kChaveOrdem, ordem);
    configuracoes.sync();
    if (configuracoes.status() != QSettings::NoError)
        core::Logger()->Error(QStringLiteral("A ordem da lista de movimentos não foi gravada em ") + configuracoes.fileName());
}

// ---- TfrmDlgListaMovimCx --------------------------------------------------------------------------

TfrmDlgListaMovimCx::TfrmDlgListaMovimCx(QWidget* parent)
    : ui::TfrmDlgOkCancelHelpCaixa(parent), m_caixa(std::make_unique<salecore::TCaixa>())
{
    setObjectName(QStringLiteral("frmDlgListaMovimCx"));
    setWindowTitle(kTituloMovimentoCaixa);

    lblMovimentacoes = Rotulo(this, "lblMovimentacoes", QStringLiteral("Movimentações do caixa"));
    // Created without columns because the widths below are measured with the grid's own font,
    // which needs the grid to exist.
    dbgMovCaixa = Grade(this, "dbgMovCaixa", {});
    // Wide enough for their values in the screen's font; the amounts beside the description,
    // the linked documents after them.
    const auto largura = [this](const char* amostra) {
        return dbgMovCaixa->fontMetrics().horizontalAdvance(QLatin1String(amostra)) + 14;
    };
    const int numero = largura("000000");
    // Each first text is a field name. The delegate, the title sort and the grid find the value by
    // it, so it must match a field of the movements read into m_lidos.
    dbgMovCaixa->SetColumns({{QStringLiteral("datacaixa"), QStringLiteral("Data"), largura("00/00/0000")},
                             {QStringLiteral("hora"), QStringLiteral("Hora"), largura("00:00:00")},
                             {QStringLiteral("descricao"), QStringLiteral("Descrição"), largura("ABERTURA DO CAIXA 000")},
                             {QStringLiteral("vr_ent"), QStringLiteral("Entradas"), largura("00.000,00")},
                             {QStringLiteral("vr_sai"), QStringLiteral("Saídas"), largura("00.000,00")},
                             {QStringLiteral("num_cupom"), QStringLiteral("Cupom"), largura("000000")},
                             {QStringLiteral("num_pedido"), QStringLiteral("Pedido"), largura("OSP00000000000")},
                             {QStringLiteral("num_recbto"), QStringLiteral("REC"), numero},
                             {QStringLiteral("num_pgto"), QStringLiteral("PGT"), numero},
                             {QStringLiteral("num_despesa"), QStringLiteral("DSP"), numero},
                             {QStringLiteral("num_adiantamento"), QStringLiteral("ADI"), numero},
                             {QStringLiteral("num_ressarcimento"), QStringLiteral("RES"), numero},
                             {QStringLiteral("num_entrega"), QStringLiteral("ENT"), numero}});
    // The delegate reads cdsMovimentos, not m_lidos: after a title sort only the former has its
    // records in the order of the grid rows.
    dbgMovCaixa->setItemDelegate(new TDelegateMovimentos(dbgMovCaixa, &cdsMovimentos));
    dbgMovCaixa->horizontalHeader()->setSortIndicatorShown(false);
    // Tab walks the cells; Ctrl+Tab leaves the grid.
    dbgMovCaixa->setTabKeyNavigation(true);

    rgOrdem = new QGroupBox(QStringLiteral("Ordem padrão..."), this);
    rgOrdem->setObjectName(QStringLiteral("rgOrdem"));
    auto* colunas = new QHBoxLayout(rgOrdem);
    colunas->setContentsMargins(8, 2, 8, 2);
    grpOrdem = new QButtonGroup(this);
    rbCrescente = new QRadioButton(QStringLiteral("&Crescente"), rgOrdem);
    rbCrescente->setObjectName(QStringLiteral("rbCrescente"));
    rbDecrescente = new QRadioButton(QStringLiteral("&Decrescente"), rgOrdem);
    rbDecrescente->setObjectName(QStringLiteral("rbDecrescente"));
    colunas->addWidget(rbCrescente);
    colunas->addWidget(rbDecrescente);
    // The button ids are the values Ordem returns and the settings keep, so changing them would
    // change the meaning of orders already saved.
    grpOrdem->addButton(rbCrescente, 0);
    grpOrdem->addButton(rbDecrescente, 1);

    const QList<ui::TDBGridColumn> colunasValores{{QStringLiteral("descricao"), QStringLiteral("Descrição"), 220},
                                                  {QStringLiteral("valor_em_cx"), QStringLiteral("Valor"), 110}};
    lblTotalizadores = Rotulo(this, "lblTotalizadores", QStringLiteral("Totalizadores não fiscais"));
    dbgSangriaReforco = Grade(this, "dbgSangriaReforco", colunasValores);
    lblFormasPgto = Rotulo(this, "lblFormasPgto", QStringLiteral("Formas de pagamento"));
    dbgStatusCaixa = Grade(this, "dbgStatusCaixa", colunasValores);
    for (ui::TzvDBGrid* grade : {dbgSangriaReforco, dbgStatusCaixa})
        grade->Model()->SetDisplayFormat(QStringLiteral("valor_em_cx"), QStringLiteral("###,###,##0.00"));

    lblSaldo = Rotulo(this, "lblSaldo", QStringLiteral("Saldo:"));
    edtSaldo = new ui::TzvEdit(this);
    edtSaldo->setObjectName(QStringLiteral("edtSaldo"));
    edtSaldo->SetEditStyle(ui::esCurrency);
    edtSaldo->SetDecimalPlaces(2);
    edtSaldo->setReadOnly(true);
    edtSaldo->setFocusPolicy(Qt::NoFocus);
    edtSaldo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont negrito = edtSaldo->font();
    negrito.setBold(true);
    edtSaldo->setFont(negrito);
    lblSaldo->setBuddy(edtSaldo);

    // The dialog's help button serves as the print button here.
    btnAjuda->SetCaption(QStringLiteral("Im&primir"));
    connect(btnAjuda, &ui::TzvButton::OnClick, this,
            [this] { AcaoRelatorioCaixa([this] { TfrmDlgParamTipoRelMovCaixa::Executar(this); }); });

    // A borderless window is resized by its corner.
    auto* canto = new QSizeGrip(this);
    // Dispor finds the grip by this name, as no field holds it.
    canto->setObjectName(QStringLiteral("grpRedimensionar"));
    canto->resize(canto->sizeHint());

    setTabOrder(dbgMovCaixa, rbCrescente);
    setTabOrder(rbCrescente, rbDecrescente);
    setTabOrder(rbDecrescente, dbgSangriaReforco);
    setTabOrder(dbgSangriaReforco, dbgStatusCaixa);

    // Must be set before the first Carregar, whose Open depends on this handler for both the
    // columns and the rows.
    cdsMovimentos.OnLoad = [this](data::TClientDataSet& cds, bool refresh) { CarregarLinhas(cds, refresh); };
    dbgMovCaixa->SetDataSource(&cdsMovimentos);
    dbgSangriaReforco->SetDataSource(&qrySangriaReforco);
    dbgStatusCaixa->SetDataSource(&qryStatusCaixa);
    dbgMovCaixa->OnTitleClick = [this](ui::TzvDBGrid*, int coluna) { OrdenarPorColuna(coluna); };

    setMinimumSize(800, 500);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(900, 560);
    // Qt holds back the resize event of a hidden window until it is shown, so the controls get
    // their first places from this call.
    Dispor();

    // The till of this station, its open session loaded; the order the user kept.
    m_caixa->SetNumeroCaixa(salecore::Caixa().GetNumeroCaixa());
    (LerOrdemListaMovimCx() == 1 ? rbDecrescente : rbCrescente)->setChecked(true);
    // The radio button is checked before this call because the query order comes from it, and the
    // toggle signal is connected after it, so construction loads the lists once.
    Carregar();
    // A change of order toggles two buttons, one off and one on. Reacting just to the one turned
    // on gives a single reload per change.
    connect(grpOrdem, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            AcaoRelatorioCaixa([this] { Carregar(); });
    });
    dbgMovCaixa->setFocus();
}

// An exception leaving a destructor would end the program, so errors from saving the order are
// caught and logged here.
TfrmDlgListaMovimCx::~TfrmDlgListaMovimCx()
{
    try {
        GravarOrdemListaMovimCx(Ordem());
    } catch (const std::exception& e) {
        // A settings file that cannot be written must not take the dialog down with it.
        core::Logger()->Error(QString::fromUtf8(e.what()));
    }
    // The data sets are members and are destroyed before the base class deletes the child grids.
    // Detaching them first keeps the grids from holding pointers to destroyed data sets.
    for (ui::TzvDBGrid* grade : {dbgMovCaixa, dbgSangriaReforco, dbgStatusCaixa})
        grade->SetDataSource(nullptr);
}

// The session is checked on the shared till object, while the list works with its own. The dialog
// lives on the stack, so the order is saved when exec returns and the object goes out of scope,
// whether it was closed by OK or by Cancel.
void TfrmDlgListaMovimCx::Executar(QWidget* parent)
{
    // Said before the list reads anything.
    if (salecore::Caixa().GetSessaoId().isNull()) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kMsgSemSessaoAberta, kTituloMovimentoCaixa);
        return;
    }
    TfrmDlgListaMovimCx lista(parent);
    lista.exec();
}

// With no button checked checkedId is -1, which counts as ascending.
int TfrmDlgListaMovimCx::Ordem() const
{
    return grpOrdem->checkedId() == 1 ? 1 : 0;
}

void TfrmDlgListaMovimCx::Carregar()
{
    // Setting the same number again is what makes the till object reload its open session; the
    // session id and the balance used below depend on it.
    m_caixa->SetNumeroCaixa(m_caixa->GetNumeroCaixa());
    const int numero = m_caixa->GetNumeroCaixa();
    const Variant sessao = m_caixa->GetSessaoId();
    // m_lidos has to be filled before cdsMovimentos is opened, because the load handler copies
    // from it. m_indice is likewise cleared before the opening, or the old title sort would be
    // applied to the new rows.
    salecore::TCaixa::ObterMovimentos(numero, sessao, m_lidos, Ordem() == 1);
    // The default order shows again: a title sort does not outlive the rows it sorted.
    m_indice.clear();
    dbgMovCaixa->horizontalHeader()->setSortIndicatorShown(false);
    cdsMovimentos.Close();
    cdsMovimentos.Open();
    cdsMovimentos.First();
    salecore::TCaixa::ObterTotalizadoresNaoFiscais(numero, sessao, qrySangriaReforco);
    salecore::TCaixa::ObterValoresFormasPgto(numero, sessao, qryStatusCaixa);
    // The balance comes from the till object, not from adding up the rows shown.
    edtSaldo->SetAsFloat(m_caixa->GetSaldoEmCaixa());
}

void TfrmDlgListaMovimCx::CarregarLinhas(data::TClientDataSet& cds, bool refresh)
{
    const platform::TFields& campos = m_lidos.Fields();
    // On a refresh the columns are already there, so they are declared on a first load only. They
    // come before the check for an inactive source, which therefore yields a list with columns and
    // no rows.
    if (!refresh)
        for (int i = 0; i < campos.Count(); ++i)
            cds.AddColumn(campos[i].FieldName(), campos[i].DataType(), campos[i].Size(), campos[i].Scale());
    if (!m_lidos.Active())
        return;

    std::vector<std::vector<Variant>> linhas;
    const int quantidade = m_lidos.RecordCount();
    linhas.reserve(static_cast<size_t>(quantidade));
    for (int n = 1; n <= quantidade; ++n) {
        std::vector<Variant> valores;
        for (int i = 0; i < campos.Count(); ++i)
            valores.push_back(m_lidos.RecordValue(n, i));
        linhas.push_back(std::move(valores));
    }

    // Each sort starts from the rows as read, not from the previous sort. The index name is cut
    // back to its field: "idx_vr_ent$Desc" loses 4 characters in front and 5 at the end, leaving
    // "vr_ent". A name not found among the fields leaves the order as read.
    if (!m_indice.isEmpty()) {
        const bool desc = m_indice.endsWith(QLatin1String("$Desc"));
        QString nome = m_indice.mid(4);
        if (desc)
            nome.chop(5);
        const int i = campos.IndexOf(nome);
        if (i >= 0) {
            const FieldType tipo = campos[i].DataType();
            const auto coluna = static_cast<size_t>(i);
            // Descending swaps the comparison instead of reversing the result, so equal values
            // keep the order they were read in both ways. Both tests are strict, as
            // std::stable_sort requires.
            std::stable_sort(linhas.begin(), linhas.end(), [&](const auto& a, const auto& b) {
                const int c = platform::CompararValores(a[coluna], b[coluna], tipo);
                return desc ? c > 0 : c < 0;
            });
        }
    }
    for (auto& linha : linhas)
        cds.AddRow(std::move(linha));
}

// Clicks on "hora" give "idx_hora", then "idx_hora$Desc", then "idx_hora" again, since the
// descending name no longer equals the plain one. Another column starts ascending. A column
// without a field is ignored.
void TfrmDlgListaMovimCx::OrdenarPorColuna(int coluna)
{
    const QString campo = dbgMovCaixa->ColumnFieldName(coluna);
    if (campo.isEmpty())
        return;
    dbgMovCaixa->horizontalHeader()->setSortIndicatorShown(false);
    QString nome = QStringLiteral("idx_") + campo;
    if (m_indice == nome)
        nome += QStringLiteral("$Desc");
    // Stored before the refresh, because CarregarLinhas reads the sort from it.
    m_indice = nome;
    cdsMovimentos.DisableControls();
    if (cdsMovimentos.Active())
        cdsMovimentos.Refresh();
    cdsMovimentos.EnableControls();
    dbgMovCaixa->horizontalHeader()->setSortIndicatorShown(true);
    dbgMovCaixa->horizontalHeader()->setSortIndicator(
        coluna, m_indice.endsWith(QLatin1String("$Desc")) ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Plain Tab moves between cells in the movement grid, so Ctrl+Tab is the keyboard way out. The
// base class sees the key first, and setting it to 0 marks it as used.
void TfrmDlgListaMovimCx::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
    if (key == Qt::Key_Tab && (shift & Qt::ControlModifier)) {
        ui::FocusNextControl(this);
        key = 0;
    }
}

void TfrmDlgListaMovimCx::resizeEvent(QResizeEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::resizeEvent(event);
    Dispor();
}

void TfrmDlgListaMovimCx::Dispor()
{
    // The movement grid takes what the lower grids and the balance leave.
    const int w = width();
    const int h = height();
    const int margem = 12;
    const int alturaGradesBaixo = 118;
    // Worked upwards from the bottom edge: 40 for the balance line, 118 for the lower grids and 18
    // for their titles. At 900 x 560 this gives 384, so the movement grid runs from 100 to 378. At
    // the minimum height of 500 it is 324, which still leaves that grid 218 high.
    const int yBaixo = h - 40 - alturaGradesBaixo - 18;
    lblMovimentacoes->setGeometry(margem, 72, 300, 18);
    rgOrdem->setGeometry(w - margem - 250, 56, 250, 40);
    dbgMovCaixa->setGeometry(margem, 100, w - 2 * margem, yBaixo - 100 - 6);
    // Three margins are taken off: left, middle and right. At a width of 900 each lower grid is
    // 432 wide, the second one starting at 456 and ending at 888, one margin from the edge.
    const int largura = (w - 3 * margem) / 2;
    lblTotalizadores->setGeometry(margem, yBaixo, largura, 18);
    dbgSangriaReforco->setGeometry(margem, yBaixo + 18, largura, alturaGradesBaixo);
    lblFormasPgto->setGeometry(2 * margem + largura, yBaixo, largura, 18);
    dbgStatusCaixa->setGeometry(2 * margem + largura, yBaixo + 18, largura, alturaGradesBaixo);
    lblSaldo->setGeometry(margem, h - 32, 44, 24);
    edtSaldo->setGeometry(margem + 46, h - 32, 150, 24);
    if (auto* canto = findChild<QSizeGrip*>(QStringLiteral("grpRedimensionar")))
        canto->move(w - canto->width(), h - canto->height());
}

} // namespace shell
