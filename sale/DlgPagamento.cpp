/*
 * Runs a paged payment dialog and copies what the operator picked into a TEscolhaPagamento. The
 * static entry points build the form, call Preparar to open the queries, run exec and, after OK,
 * call Resultado while the form still exists. The grids sit directly on the query datasets, so the
 * current row of a query is the selection, and moving that cursor changes it. The next page, the
 * button caption and the moment to confirm are asked of m_fluxo, which is told of the form and the
 * financing by the dialog.
 */
#include "sale/DlgPagamento.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/Config.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "platform/IBQuery.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace sale {

using payments::TPaginaPagamento;

namespace {

// A page with its title panel.
QWidget* Pagina(QStackedWidget* pai, const QString& nome, const QString& titulo, QVBoxLayout*& corpo)
{
    // Hands the page's layout back through corpo, so the caller appends its controls below the
    // title. The Qt parents own the widgets created here, so nothing is deleted by hand.
    auto* pagina = new QWidget(pai);
    pagina->setObjectName(nome);
    corpo = new QVBoxLayout(pagina);
    corpo->setContentsMargins(0, 0, 0, 0);
    auto* painel = new QLabel(titulo, pagina);
    painel->setStyleSheet(QStringLiteral("background: #dfe8f4; font-weight: bold; padding: 4px"));
    corpo->addWidget(painel);
    pai->addWidget(pagina);
    return pagina;
}

// Reads the row on which the query stands, so the caller must have placed the cursor first.
QString Texto(data::IConsulta& c, const char* campo)
{
    return c.FieldByName(QString::fromLatin1(campo)).AsString();
}

// Enabled brands in code order, used to fill the combo box and again in Resultado to find the
// chosen one by id.
const QStringList kSqlBandeiras{QStringLiteral("select "), QStringLiteral(" b.id, b.codigo, b.descricao, b.codigo_bandeira "),
                                QStringLiteral("from "), QStringLiteral(" cartoes_bandeiras b "), QStringLiteral("where "),
                                QStringLiteral(" b.habilitado = 'T' "), QStringLiteral("order by b.codigo ")};

// As far as flags go, a form is listed when bits 16 and 4 are set and bit 2 is clear: 20 (16 + 4)
// passes, 22 (16 + 4 + 2) does not. Bit 16 is the one AtualizarForma reads as a card. The left
// join keeps forms without a brand; their null BANDEIRA_ID is refused later by BandeiraEscolhida.
const QStringList kSqlCartoesAdm{QStringLiteral("select f.*, b.codigo cod_bandeira, "),
                                 QStringLiteral(" b.descricao descr_bandeira from formas_pgto f "),
                                 QStringLiteral(" left join cartoes_bandeiras b on (f.bandeira_id = b.id)"),
                                 QStringLiteral("where acodcfe is null"),
                                 QStringLiteral(" and adm_cartao_id is not null"),
                                 QStringLiteral(" and (bin_and(flags, 16) <> 0)"),
                                 QStringLiteral(" and ((bin_and(flags, 4) = 4) and (is_cash = 'F')) "),
                                 QStringLiteral(" and (bin_and(flags, 2) = 0) "),
                                 QStringLiteral("order by codigo")};

} // namespace

// Creates the queries before the widgets, because the grids are bound to their datasets while the
// pages are built. No SQL runs here: the lists wait for Preparar to set the texts and open them.
TfrmDlgPagamento::TfrmDlgPagamento(QWidget* parent)
    : ui::TfrmDlgOkCancelHelpCaixa(parent),
      m_formas(data::ConsultaFactory()->NewConsulta()),
      m_bandeiras(data::ConsultaFactory()->NewConsulta()),
      m_cartoesAdm(data::ConsultaFactory()->NewConsulta()),
      m_pos(data::ConsultaFactory()->NewConsulta()),
      m_fluxo(data::Config().GetTefHabilitado())
{
    setObjectName(QStringLiteral("frmDlgPagamento"));
    setWindowTitle(kTitulo);
    setFixedSize(520, 360);
    SetKeyPreview(true);

    lblFormaPgtoPedido = new QLabel(QStringLiteral("Formas de Pgto do Pedido:"), this);
    lblFormaPgtoPedido->setGeometry(12, 48, 160, 20);
    edtFormaPgtoPedido = new ui::TzvEdit(this);
    edtFormaPgtoPedido->setObjectName(QStringLiteral("edtFormaPgtoPedido"));
    edtFormaPgtoPedido->setReadOnly(true);
    edtFormaPgtoPedido->setFocusPolicy(Qt::NoFocus);
    edtFormaPgtoPedido->setGeometry(176, 48, 332, 22);

    pgcPagamento = new QStackedWidget(this);
    pgcPagamento->setObjectName(QStringLiteral("pgcPagamento"));
    pgcPagamento->setGeometry(12, 78, 496, 232);

    QVBoxLayout* corpo = nullptr;
    tbsFormaPgto = Pagina(pgcPagamento, QStringLiteral("tbsFormaPgto"), QStringLiteral("Seleciona a Forma de Pagamento"), corpo);
    dbgFormasPgto = new ui::TzvDBGrid(tbsFormaPgto);
    dbgFormasPgto->setObjectName(QStringLiteral("dbgFormasPgto"));
    dbgFormasPgto->SetReadOnly(true);
    dbgFormasPgto->SetColumns({{QStringLiteral("CODIGO"), QStringLiteral("Código"), 60},
                               {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 380}});
    // No separate variable holds the chosen form: the row current in this dataset is what
    // AtualizarForma and Resultado read.
    dbgFormasPgto->SetDataSource(&m_formas->GetDataSet());
    corpo->addWidget(dbgFormasPgto);

    tbsTipoFinanciamento = Pagina(pgcPagamento, QStringLiteral("tbsTipoFinanciamento"),
                                  QStringLiteral("Seleciona o Tipo de Financiamento"), corpo);
    radAVista = new QRadioButton(QStringLiteral("&1. A Vista"), tbsTipoFinanciamento);
    radAVista->setObjectName(QStringLiteral("radAVista"));
    radAVista->setChecked(true);
    radParceladoPelaAdm = new QRadioButton(QStringLiteral("&2. Parcelado pela Administradora"), tbsTipoFinanciamento);
    radParceladoPelaAdm->setObjectName(QStringLiteral("radParceladoPelaAdm"));
    radParceladoPeloEstab = new QRadioButton(QStringLiteral("&3. Parcelado pelo Estabelecimento"), tbsTipoFinanciamento);
    radParceladoPeloEstab->setObjectName(QStringLiteral("radParceladoPeloEstab"));
    for (QRadioButton* r : {radAVista, radParceladoPelaAdm, radParceladoPeloEstab}) {
        corpo->addWidget(r);
        // A switch emits toggled twice, for the button going off and for the one going on, so the
        // handler reads the buttons' state and ignores the argument. The last branch stands for
        // the third button.
        connect(r, &QRadioButton::toggled, this, [this](bool) {
            m_fluxo.SetFinanciamento(radAVista->isChecked()             ? payments::tfAVista
                                     : radParceladoPelaAdm->isChecked() ? payments::tfParceladoPelaAdm
                                                                        : payments::tfParceladoPeloEstab);
            AtualizarBotao();
        });
    }
    corpo->addStretch();

    tbsBandeiras = Pagina(pgcPagamento, QStringLiteral("tbsBandeiras"), QStringLiteral("Seleciona a Bandeira do Cartão"), corpo);
    dbgBandeirasCartao = new ui::TzvDBGrid(tbsBandeiras);
    dbgBandeirasCartao->setObjectName(QStringLiteral("dbgBandeirasCartao"));
    dbgBandeirasCartao->SetReadOnly(true);
    dbgBandeirasCartao->SetColumns({{QStringLiteral("COD_BANDEIRA"), QStringLiteral("Código"), 60},
                                    {QStringLiteral("DESCR_BANDEIRA"), QStringLiteral("Descrição"), 380}});
    // The brand page carries both this grid and the combo box below. Preparar leaves just one of
    // them visible, as GradeAdm decides.
    dbgBandeirasCartao->SetDataSource(&m_cartoesAdm->GetDataSet());
    corpo->addWidget(dbgBandeirasCartao);
    cboBandeiras = new QComboBox(tbsBandeiras);
    cboBandeiras->setObjectName(QStringLiteral("cboBandeiras"));
    corpo->addWidget(cboBandeiras);
    corpo->addStretch();

    tbsParcelamento = Pagina(pgcPagamento, QStringLiteral("tbsParcelamento"), QStringLiteral("Seleciona o Número de Parcelas"), corpo);
    edtQtdeParcelas = new QSpinBox(tbsParcelamento);
    edtQtdeParcelas->setObjectName(QStringLiteral("edtQtdeParcelas"));
    // The lower bound of 1 means that neither the validation nor the result can receive zero
    // instalments from this control.
    edtQtdeParcelas->setRange(1, 99);
    edtQtdeParcelas->setValue(1);
    edtQtdeParcelas->setMaximumWidth(120);
    corpo->addWidget(edtQtdeParcelas);
    corpo->addStretch();

    tbsPOS = Pagina(pgcPagamento, QStringLiteral("tbsPOS"), QStringLiteral("Selecione o POS"), corpo);
    dbgPOS = new ui::TzvDBGrid(tbsPOS);
    dbgPOS->setObjectName(QStringLiteral("dbgPOS"));
    dbgPOS->SetReadOnly(true);
    dbgPOS->SetColumns({{QStringLiteral("NOME"), QStringLiteral("Nome"), 260},
                        {QStringLiteral("SERIAL"), QStringLiteral("Serial"), 180}});
    dbgPOS->SetDataSource(&m_pos->GetDataSet());
    corpo->addWidget(dbgPOS);

    btnOk->SetCaption(payments::kCaptionAvancar);
    btnOk->SetDefault(true);
    // With mrNone a click does not close the dialog by itself. btnOkClick calls done(mrOk) once
    // the data have passed validation; until then the same button walks through the pages.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnOkClick(); });
}

TfrmDlgPagamento::~TfrmDlgPagamento()
{
    // The query members are released before the base class destructor deletes the child widgets.
    // Detaching the grids first keeps them from holding a dataset that is already gone.
    for (ui::TzvDBGrid* g : {dbgFormasPgto, dbgBandeirasCartao, dbgPOS})
        g->SetDataSource(nullptr);
}

// Must run before the dialog is shown, since showEvent looks for a form in the list opened here.
// The mode and the installation code are stored first because GradeAdm, used further down, is
// computed from both.
void TfrmDlgPagamento::Preparar(payments::TModoOfertaFormas modo, const QString& formaProposta,
                                const QString& formaPgtoPedido)
{
    m_modo = modo;
    m_formaProposta = formaProposta;
    m_formaPgtoPedido = formaPgtoPedido;
    const bool tef = data::Config().GetTefHabilitado();
    m_codigoCliente4 = data::Config().GetCodCliente() == data::ciContabil;

    m_formas->Close();
    // The flow returns the statement as one text with line breaks, while SetSQL takes a list of
    // lines.
    m_formas->SetSQL(payments::TFluxoPagamento::SqlFormasPgto(modo, tef).split(u'\n'));
    m_formas->Open();
    if (!formaPgtoPedido.isEmpty()) {
        // The description has its own query because the order's form need not be among those
        // offered in this mode. With an unknown code the field is left as it was. The two-argument
        // arg fills both places in one pass, so a percent sign in the description is not taken for
        // a placeholder.
        auto descricao = data::ConsultaFactory()->NewConsulta();
        descricao->SetSQL({QStringLiteral("select descricao from formas_pgto where codigo = :codigo")});
        descricao->ParamByName(QStringLiteral("codigo")).SetAsString(formaPgtoPedido);
        descricao->Open();
        if (!descricao->IsEmpty())
            edtFormaPgtoPedido->setText(
                QStringLiteral("%1 - %2").arg(formaPgtoPedido, descricao->FieldByName(QStringLiteral("DESCRICAO")).AsString()));
    }
    const bool gradeAdm = GradeAdm();
    // The query stays closed when the grid is not in use, so code that reads m_cartoesAdm has to
    // test GradeAdm first.
    if (gradeAdm) {
        m_cartoesAdm->Close();
        m_cartoesAdm->SetSQL(kSqlCartoesAdm);
        m_cartoesAdm->Open();
    }
    dbgBandeirasCartao->setVisible(gradeAdm);
    cboBandeiras->setVisible(!gradeAdm);

    m_bandeiras->Close();
    m_bandeiras->SetSQL(kSqlBandeiras);
    m_bandeiras->Open();
    cboBandeiras->clear();
    // The item shows the description and carries the brand's ID as its data, from which Resultado
    // finds the row again.
    for (m_bandeiras->First(); !m_bandeiras->GetEof(); m_bandeiras->Next())
        cboBandeiras->addItem(Texto(*m_bandeiras, "DESCRICAO"), m_bandeiras->FieldByName(QStringLiteral("ID")).AsInteger());
    // A combo box selects its first item as soon as one is added. Clearing the index forces a
    // deliberate choice and lets BandeiraEscolhida tell that none was made.
    cboBandeiras->setCurrentIndex(-1);

    if (modo == payments::mofCartoes) {
        // The station's own terminal first, when it is active.
        const int padrao = data::LocalConfig() ? data::LocalConfig()->GetPosPadrao() : -1;
        // A negative padrao means that the station has no terminal of its own. The count looks
        // just at the id; whether the terminal is active is left to the list query below.
        bool existePadrao = false;
        if (padrao >= 0) {
            auto existe = data::ConsultaFactory()->NewConsulta();
            existe->SetSQL({QStringLiteral("select count(*) from pos where id = :id")});
            existe->ParamByName(QStringLiteral("id")).SetAsInteger(padrao);
            existe->Open();
            existePadrao = existe->GetFields().Field(0).AsInteger() > 0;
        }
        // With a station terminal the list is a union sorted on ordem: its row gets 0 and the
        // others get 1. If the station has 7 and terminals 3, 7 and 9 are active, 7 comes first
        // and 3 and 9 follow. If 7 is inactive, the first half yields nothing and the others are
        // still listed.
        QStringList sql{QStringLiteral("select 0 ordem, p.* from pos p where p.inativo = 'F' ")};
        if (existePadrao)
            sql << QStringLiteral(" and p.id = :id_padrao") << QStringLiteral("union")
                << QStringLiteral("select 1 ordem, p.* from pos p where p.inativo = 'F' and p.id <> :id_padrao")
                << QStringLiteral("order by 1");
        m_pos->Close();
        m_pos->SetSQL(sql);
        // The parameter exists just in the union text, so it is set under the same condition that
        // added it. One assignment serves both places where the name occurs.
        if (existePadrao)
            m_pos->ParamByName(QStringLiteral("id_padrao")).SetAsInteger(padrao);
        m_pos->Open();
    }
}

// Leaves the cursor on the row found, which makes that form the selected one. Without a match the
// cursor goes back to the first row, so the failed search does not leave the list at its end. The
// comparison is exact, hence the trimming in showEvent.
bool TfrmDlgPagamento::PosicionarForma(const QString& codigo)
{
    for (m_formas->First(); !m_formas->GetEof(); m_formas->Next())
        if (Texto(*m_formas, "CODIGO") == codigo)
            return true;
    m_formas->First();
    return false;
}

void TfrmDlgPagamento::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    // A spontaneous event comes from the window system, for example when the window is restored.
    // Going on would throw the operator back to the initial page in the middle of the walk.
    if (event->spontaneous())
        return;
    TPaginaPagamento inicial = TPaginaPagamento::FormaPgto;
    // A missing local configuration counts as a prohibition; the test order also keeps the null
    // pointer from being used.
    const bool proibirMudanca = !data::LocalConfig() || data::LocalConfig()->GetProibirMudancaDeFPNoCaixa();
    if (proibirMudanca) {
        // The order's form wins, and the proposed one is used when the order has none: an order
        // with \"05\" ignores a proposal of \"02\". If the code is in the list, the form page is
        // skipped. If it is not, the dialog opens on the form page, so the operator can still
        // choose.
        const QString codigo = !m_formaPgtoPedido.trimmed().isEmpty() ? m_formaPgtoPedido.trimmed()
                                                                        : m_formaProposta.trimmed();
        if (!codigo.isEmpty() && PosicionarForma(codigo))
            inicial = TPaginaPagamento::TipoFinanciamento;
    }
    // Needed before the next test, which reads from m_fluxo the flags of the row just positioned.
    AtualizarForma();
    // A debit card has no financing: its walk goes on from the brand.
    if (inicial == TPaginaPagamento::TipoFinanciamento && m_fluxo.Forma().cartao && m_fluxo.Forma().debito)
        inicial = TPaginaPagamento::Bandeiras;
    MostrarPagina(inicial);
}

void TfrmDlgPagamento::AtualizarForma()
{
    payments::TFormaOferecida forma;
    if (!m_formas->IsEmpty()) {
        // The flags are independent bits: 48 (32 + 16) gives a debit card, 16 a card that is not
        // debit, and 4 neither. An empty list skips the block and passes a TFormaOferecida with
        // its default values.
        const int flags = m_formas->FieldByName(QStringLiteral("FLAGS")).AsInteger();
        forma.cartao = (flags & 16) != 0;
        forma.debito = (flags & 32) != 0;
        forma.permiteTef = Texto(*m_formas, "PERMITE_TEF") == QLatin1String("T");
    }
    m_fluxo.SetForma(forma);
}

void TfrmDlgPagamento::MostrarPagina(TPaginaPagamento pagina)
{
    // The array is indexed by the numeric value of TPaginaPagamento, so its order must match the
    // enumeration. A page added or moved there has to be added or moved here too.
    QWidget* paginas[] = {tbsFormaPgto, tbsTipoFinanciamento, tbsBandeiras, tbsParcelamento, tbsPOS};
    pgcPagamento->setCurrentWidget(paginas[static_cast<int>(pagina)]);
    // The flow has to know the page and the form before AtualizarBotao asks it for the caption.
    // The form is read again because the operator may have moved to another row since the last
    // reading.
    m_fluxo.IrPara(pagina);
    AtualizarForma();
    AtualizarBotao();
    QWidget* foco = nullptr;
    switch (pagina) {
    case TPaginaPagamento::FormaPgto: foco = dbgFormasPgto; break;
    case TPaginaPagamento::TipoFinanciamento:
        foco = radAVista->isChecked() ? radAVista : radParceladoPelaAdm->isChecked() ? radParceladoPelaAdm : radParceladoPeloEstab;
        break;
    // isVisible is true once the page itself is on screen, so this test depends on
    // setCurrentWidget having run above. The cast gives both branches of the conditional a common
    // type.
    case TPaginaPagamento::Bandeiras: foco = dbgBandeirasCartao->isVisible() ? static_cast<QWidget*>(dbgBandeirasCartao) : cboBandeiras; break;
    case TPaginaPagamento::Parcelamento: foco = edtQtdeParcelas; break;
    case TPaginaPagamento::POS: foco = dbgPOS; break;
    }
    if (foco && foco->isVisible())
        foco->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgPagamento::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The forward button is the default one: Enter on any page moves on or confirms.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(shift & Qt::ControlModifier) &&
        !(cboBandeiras->hasFocus() && cboBandeiras->view()->isVisible())) {
        // The early return keeps the base handler from acting on the same Enter, and the zeroed
        // key tells the caller that it was used. While the brand list is dropped down, Enter is
        // left to pick the item.
        btnOk->Click();
        key = 0;
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

// Has to follow a change of page, form or financing, since the caption is computed by the flow
// from its present state and is not refreshed by itself.
void TfrmDlgPagamento::AtualizarBotao()
{
    btnOk->SetCaption(m_fluxo.Caption());
}

// In the grid some row is current whenever the list is not empty, so the test is whether that row
// has a brand at all. In the combo box an index of -1 means nothing was picked.
bool TfrmDlgPagamento::BandeiraEscolhida() const
{
    if (GradeAdm())
        return !m_cartoesAdm->IsEmpty() && !m_cartoesAdm->FieldByName(QStringLiteral("BANDEIRA_ID")).IsNull();
    return cboBandeiras->currentIndex() >= 0;
}

void TfrmDlgPagamento::ValidarDados()
{
    try {
        // m_pos is opened in card mode alone. The mode is tested first, so IsEmpty is not asked of
        // a query that was not opened.
        m_fluxo.Validar(BandeiraEscolhida(), GradeAdm(), m_modo == payments::mofCartoes && !m_pos->IsEmpty(),
                        edtQtdeParcelas->value());
    } catch (const core::EValidationError&) {
        // For a card without a brand, the brand page is brought up before the error goes on, so
        // the message appears over the page to correct. The rethrow keeps the exception, and
        // btnOkClick shows it and skips done.
        if (m_fluxo.Forma().cartao && !BandeiraEscolhida())
            MostrarPagina(TPaginaPagamento::Bandeiras);
        throw;
    }
}

void TfrmDlgPagamento::btnOkClick()
{
    try {
        const payments::TAcaoPagamento acao = m_fluxo.Acao();
        if (acao == payments::TAcaoPagamento::Confirmar) {
            ValidarDados();
            done(ui::mrOk);
            return;
        }
        // Tests the brand on leaving its page, so the operator is not stopped for it just at the
        // final confirmation. The text differs because the choice is made in a grid or in a combo
        // box.
        if (acao == payments::TAcaoPagamento::Avancar && m_fluxo.Pagina() == TPaginaPagamento::Bandeiras &&
            m_fluxo.Forma().cartao && !BandeiraEscolhida())
            throw core::EValidationError(GradeAdm() ? payments::kMsgBandeiraNaoDefinida : payments::kMsgInformeBandeira);
        MostrarPagina(m_fluxo.ProximaPagina());
    } catch (const std::exception& erro) {
        // The dialog stays open on the page to correct.
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, core::ExceptionMessage(erro), kTitulo);
    }
}

// Reads the selection from the current rows, so it must run after OK and before the form is
// destroyed. The instalments pass through the flow, because the spin box holds a number even if
// its page was not visited.
void TfrmDlgPagamento::Resultado(payments::TEscolhaPagamento& escolha, bool comCartao) const
{
    escolha.formaPgto = m_formas->IsEmpty() ? QString() : m_formas->FieldByName(QStringLiteral("CODIGO")).AsString();
    escolha.tipoFinanciamento = m_fluxo.Financiamento();
    escolha.parcelas = m_fluxo.QtdeParcelas(edtQtdeParcelas->value());
    // For a choice of form alone, the POS, brand and acquirer values of escolha stay as the caller
    // gave them.
    if (!comCartao)
        return;
    // An empty list is passed on as -1, the same value with which Selecionar starts posId.
    escolha.posId = m_fluxo.PosId(m_pos->IsEmpty() ? -1 : m_pos->FieldByName(QStringLiteral("ID")).AsInteger());
    if (GradeAdm()) {
        if (!m_cartoesAdm->IsEmpty()) {
            escolha.codigoBandeira = m_cartoesAdm->FieldByName(QStringLiteral("COD_BANDEIRA")).AsString();
            escolha.bandeiraId = m_cartoesAdm->FieldByName(QStringLiteral("BANDEIRA_ID")).AsInteger();
            escolha.nomeBandeira = m_cartoesAdm->FieldByName(QStringLiteral("DESCR_BANDEIRA")).AsString();
            // A bundle brought by the caller is kept, and this key is added to it. The code stored
            // is that of the card form in the acquirer grid, while formaPgto above keeps the code
            // of the row in m_formas.
            if (!escolha.dados)
                escolha.dados = core::TBundle::Create();
            escolha.dados->SetString(QStringLiteral("FormaPgto.Cartao"),
                                     m_cartoesAdm->FieldByName(QStringLiteral("CODIGO")).AsString());
            escolha.admCodigo = escolha.dados->GetString(QStringLiteral("FormaPgto.Cartao"));
        }
        return;
    }
    // The combo box knows the id and the description; the brand's code is found by walking the
    // query again. With nothing picked the search runs with -1 and the brand values are not
    // written unless a row has that id.
    const int id = cboBandeiras->currentIndex() >= 0 ? cboBandeiras->currentData().toInt() : -1;
    for (m_bandeiras->First(); !m_bandeiras->GetEof(); m_bandeiras->Next())
        if (m_bandeiras->FieldByName(QStringLiteral("ID")).AsInteger() == id) {
            escolha.bandeiraId = id;
            escolha.codigoBandeira = Texto(*m_bandeiras, "CODIGO");
            escolha.nomeBandeira = Texto(*m_bandeiras, "DESCRICAO");
            break;
        }
}

bool TfrmDlgPagamento::Selecionar(payments::TEscolhaPagamento& escolha, const QString& formaPgtoPedido)
{
    TfrmDlgPagamento form;
    form.setWindowModality(Qt::ApplicationModal);
    // Old results are cleared before the dialog opens, so they are gone even when the operator
    // cancels. formaPgto is kept because it is the proposal handed to Preparar.
    escolha.posId = -1;
    escolha.codigoBandeira.clear();
    escolha.nomeBandeira.clear();
    escolha.admCodigo.clear();
    form.Preparar(payments::mofCartoes, escolha.formaPgto, formaPgtoPedido);
    // Installation code 30 starts on financing by the store. The toggled handler is already
    // connected, so this call also updates m_fluxo; the operator can still change it.
    if (data::Config().GetCodCliente() == 30)
        form.radParceladoPeloEstab->setChecked(true);
    core::Logger()->Debug(QStringLiteral("Escolha da forma de pagamento (cartão): abrindo..."));
    if (form.exec() != ui::mrOk)
        return false;
    form.Resultado(escolha, true);
    return true;
}

bool TfrmDlgPagamento::SelecionarFormaPgto(payments::TEscolhaPagamento& escolha, payments::TModoOfertaFormas modo,
                                           const QString& formaPgtoPedido)
{
    // Unlike Selecionar, nothing in escolha is touched before OK, so a cancelled dialog leaves the
    // caller's choice as it was.
    TfrmDlgPagamento form;
    form.setWindowModality(Qt::ApplicationModal);
    form.Preparar(modo, escolha.formaPgto, formaPgtoPedido);
    if (form.exec() != ui::mrOk)
        return false;
    form.Resultado(escolha, false);
    return true;
}

} // namespace sale
