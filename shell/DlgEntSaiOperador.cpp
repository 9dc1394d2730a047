/*
 * Lets an operator declare amounts by payment form, in an entry or an exit mode, and signs the
 * declaration with that operator's password. Lines gather in m_lancamentos, which the grid, the
 * total and the log row are all derived from. LocalizarOperador turns the typed code into
 * m_codOperador and m_nomeOperador, and Confirmar relies on both for the password prompt and the
 * log. On acceptance the declaration is written to the system log, the lines are cleared and the
 * dialog closes with mrOk. Refusals while adding a line are exceptions, which Protegido turns into
 * a message with the dialog still open.
 */
#include "shell/DlgEntSaiOperador.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/Connection.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "shell/Dm1.h"
#include "shell/Login.h"
#include "ui/DlgMsgOperador.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"
#include "ui/zvLabel.h"

namespace shell {

namespace {


QLabel* NovoRotulo(QWidget* parent, const char* nome, const QString& texto, int x, int y, int largura = 150)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setGeometry(x, y, largura, 16);
    return rotulo;
}

QString Moeda(double valor)
{
    return core::FloatToStrFixed(core::RoundCents(valor), 2, true);
}

// The lines as the XML of the system log row; texts escaped.
QString XmlLancamentos(const std::vector<TLancamentoOperador>& linhas)
{
    QString xml = QStringLiteral("<lancamentos>");
    // QString::number ignores the locale, so 12.5 is stored as "12.50" with a point, whatever
    // format Moeda uses on the screen. Passing the three texts to one arg call replaces the
    // markers in a single pass, so a "%3" inside a description stays literal text.
    for (const TLancamentoOperador& l : linhas)
        xml += QStringLiteral("<lancamento codigo=\"%1\" descricao=\"%2\" valor=\"%3\"/>")
                   .arg(l.codigo.toHtmlEscaped(), l.descricao.toHtmlEscaped(),
                        QString::number(core::RoundCents(l.valor), 'f', 2));
    return xml + QStringLiteral("</lancamentos>");
}

} // namespace

// ---- TfrmDlgEntSaiOperador ----------------------------------------------------------------------

TfrmDlgEntSaiOperador::TfrmDlgEntSaiOperador(int modo, std::optional<QStringList> formasEcf, QWidget* parent)
    : ui::TfrmDlgOkCancelHelpCaixa(parent), m_modo(modo), m_formasEcf(std::move(formasEcf))
{
    setObjectName(QStringLiteral("frmDlgEntSaiOperador"));
    setWindowTitle(kCaption);
    setFixedSize(480, 420);

    lblCodOperador = NovoRotulo(this, "lblCodOperador", QStringLiteral("Operador:"), 16, 62);
    edtCodOperador = new ui::TzvEdit(this);
    edtCodOperador->setObjectName(QStringLiteral("edtCodOperador"));
    // Digits only; the text keeps its leading zeros ("000").
    edtCodOperador->SetOptions(ui::foNumeric);
    edtCodOperador->setGeometry(16, 80, 60, 24);
    edtCodOperador->setText(QStringLiteral("000"));
    // Leaving the field resolves the code at once, so the name beside it shows whose declaration
    // this will be.
    edtCodOperador->OnExit = [this](ui::TzvCustomEdit*) { LocalizarOperador(); };

    edtNomeOperador = new ui::TzvEdit(this);
    edtNomeOperador->setObjectName(QStringLiteral("edtNomeOperador"));
    edtNomeOperador->setGeometry(82, 80, 382, 24);
    edtNomeOperador->setReadOnly(true);
    // The name only reflects the outcome of the lookup, so it takes neither typing nor focus.
    edtNomeOperador->setFocusPolicy(Qt::NoFocus);

    lblFormaPgto = NovoRotulo(this, "lblFormaPgto", QStringLiteral("Forma de pagamento:"), 16, 112);
    dlcbFormaPgto = new QComboBox(this);
    dlcbFormaPgto->setObjectName(QStringLiteral("dlcbFormaPgto"));
    dlcbFormaPgto->setGeometry(16, 130, 250, 24);

    lblValor = NovoRotulo(this, "lblValor", QStringLiteral("Valor:"), 272, 112);
    edtValor = new ui::TzvEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->SetEditStyle(ui::esCurrency);
    edtValor->SetDecimalPlaces(2);
    edtValor->setGeometry(272, 130, 110, 24);
    edtValor->SetAsFloat(0);

    btnLancar = new ui::TzvButton(this);
    btnLancar->setObjectName(QStringLiteral("btnLancar"));
    btnLancar->SetCaption(QStringLiteral("Lançar"));
    btnLancar->setGeometry(388, 128, 76, 28);
    // Lancar refuses input by throwing, so the click has to go through Protegido.
    connect(btnLancar, &ui::TzvButton::OnClick, this, [this] { Protegido([this] { Lancar(); }); });

    dbgLancamentos = new QTableWidget(0, 3, this);
    dbgLancamentos->setObjectName(QStringLiteral("dbgLancamentos"));
    dbgLancamentos->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Valor")});
    dbgLancamentos->setGeometry(16, 164, 448, 130);
    // The grid is a view of m_lancamentos; text edited in a cell would not reach the total or the
    // log.
    dbgLancamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgLancamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgLancamentos->verticalHeader()->hide();
    dbgLancamentos->setColumnWidth(0, 60);
    dbgLancamentos->setColumnWidth(1, 250);
    dbgLancamentos->horizontalHeader()->setStretchLastSection(true);
    // With this policy the table builds its context menu from its own actions, so adding the
    // action below is all the menu needs.
    dbgLancamentos->setContextMenuPolicy(Qt::ActionsContextMenu);

    actDeletarPgtos = new QAction(QStringLiteral("Apagar todos os lançamentos"), this);
    actDeletarPgtos->setObjectName(QStringLiteral("actDeletarPgtos"));
    dbgLancamentos->addAction(actDeletarPgtos);
    connect(actDeletarPgtos, &QAction::triggered, this, [this] { DeletarPgtos(); });

    lblTotal = NovoRotulo(this, "lblTotal", QStringLiteral("0,00"), 330, 296, 134);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The choice depends on whether a list was given, not on what it holds: an empty list still
    // selects the kInfoEcf text.
    lblInfo = new QLabel(m_formasEcf ? kInfoEcf : kInfo, this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setGeometry(16, 316, 448, 62);

    // OK asks the password first; the dialog closes only when it is accepted.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { Protegido([this] { Confirmar(); }); });

    setTabOrder(edtCodOperador, dlcbFormaPgto);
    setTabOrder(dlcbFormaPgto, edtValor);
    setTabOrder(edtValor, btnLancar);
    SetKeyPreview(true);
    // These two need the controls created above. The grid refresh also puts the total at zero and
    // disables the delete action while there are no lines.
    CarregarFormas();
    AtualizarGrade();
}

TfrmDlgEntSaiOperador::~TfrmDlgEntSaiOperador() = default;

void TfrmDlgEntSaiOperador::AfterConstruction()
{
    ui::TfrmDlgOkCancelHelpCaixa::AfterConstruction();
    // A mode other than kModoEntradaOperador is treated as an exit, here and in the prompts and
    // log texts further down.
    lblTitulo->SetCaption(m_modo == kModoEntradaOperador ? kTituloEntrada : kTituloSaida);
}

void TfrmDlgEntSaiOperador::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    edtCodOperador->setFocus();
    // Selecting the text lets the first digit typed replace the initial "000".
    edtCodOperador->selectAll();
}

// Fills the combo with descriptions as the visible text and codes as the item data, which Lancar
// copies into each line. The cash form is then preselected; if its code is not in the list,
// findData gives -1, nothing is selected and Lancar refuses until a form is chosen.
void TfrmDlgEntSaiOperador::CarregarFormas()
{
    data::TConnection& conexao = data::Connection();
    records::TFormasPgto formas(conexao.GetDatabase(), conexao.GetLookupTransaction());
    dlcbFormaPgto->clear();
    if (formas.AbrirTodos(QStringLiteral("codigo"), -1)) {
        for (formas.First(); !formas.GetEof(); formas.Next())
            dlcbFormaPgto->addItem(formas.GetDescricao(), formas.GetCodigo());
    }
    dlcbFormaPgto->setCurrentIndex(dlcbFormaPgto->findData(records::TCodigoPagamento::kDinheiro.Texto()));
}

// Looks up the typed code and stores the operator, returning false when the text is empty, not a
// number or unknown. A code found is rewritten with at least three digits: "7" becomes "007",
// while "1234" stays as it is.
bool TfrmDlgEntSaiOperador::LocalizarOperador()
{
    bool ok = false;
    const int codigo = edtCodOperador->text().trimmed().toInt(&ok);
    QString nome;
    if (ok && codigo >= 0 && data::TUsuarios::ObterNomeUsuario(codigo, nome)) {
        m_codOperador = codigo;
        m_nomeOperador = nome;
        edtCodOperador->setText(QStringLiteral("%1").arg(codigo, 3, 10, QLatin1Char('0')));
        edtNomeOperador->setText(nome);
        return true;
    }
    // A failed lookup drops the operator found earlier, so the previous code and name cannot
    // linger behind a code that was refused.
    m_codOperador = -1;
    m_nomeOperador.clear();
    edtNomeOperador->setText(kOperadorNaoCadastrado);
    // Back to the code once the focus change that left it is over.
    QTimer::singleShot(0, edtCodOperador, [e = edtCodOperador] {
        // The edit is also the timer's context object, so if it is destroyed before the timer
        // fires, the call is dropped and e is not used.
        e->setFocus();
        e->selectAll();
    });
    return false;
}

double TfrmDlgEntSaiOperador::Total() const
{
    double total = 0;
    for (const TLancamentoOperador& l : m_lancamentos)
        total += l.valor;
    // Each line is already in whole cents, but binary sums drift: 0.1 + 0.2 gives
    // 0.30000000000000004, which rounding brings back to 0.30. With no lines the total is 0.
    return core::RoundCents(total);
}

// Adds one line after checking the form, then the optional list, then the value. Nothing is stored
// until all checks pass, and each refusal moves the focus to the control at fault before throwing,
// so the operator is already there when the message closes.
void TfrmDlgEntSaiOperador::Lancar()
{
    if (dlcbFormaPgto->currentIndex() < 0) {
        dlcbFormaPgto->setFocus();
        throw core::EValidationError(kMsgFormaInvalida);
    }
    const QString descricao = dlcbFormaPgto->currentText();
    // When a list was given, the description must equal one of its names, case included; only the
    // list's names are trimmed. An empty list therefore refuses every form, whereas no list at all
    // skips the check.
    if (m_formasEcf) {
        bool existe = false;
        for (const QString& nome : *m_formasEcf)
            existe = existe || nome.trimmed() == descricao;
        if (!existe) {
            dlcbFormaPgto->setFocus();
            throw core::ERecNotFoundError(kMsgFormaNaoEcf);
        }
    }
    // Rounding comes before the test, so 0.004 becomes 0 and is refused instead of being added as
    // a zero line. Invalid text counts as 0, and the negated comparison below also refuses a NaN.
    const double valor = edtValor->IsValid() ? core::RoundCents(static_cast<double>(edtValor->GetAsFloat())) : 0;
    if (!(valor > 0)) {
        edtValor->setFocus();
        edtValor->selectAll();
        throw core::EValidationError(kMsgValorInvalido);
    }
    // The same form may be added more than once; each entry stays a separate line and is not
    // merged.
    m_lancamentos.push_back({dlcbFormaPgto->currentData().toString(), descricao, valor});
    AtualizarGrade();
    edtValor->SetAsFloat(0);
    dlcbFormaPgto->setFocus();
}

// Serves both the context menu, where it acts without asking, and Confirmar once the declaration
// is recorded.
void TfrmDlgEntSaiOperador::DeletarPgtos()
{
    m_lancamentos.clear();
    AtualizarGrade();
}

// Rebuilds the grid, the total and the state of the delete action from m_lancamentos, so it must
// be called after every change to that list. The table owns its items: setItem deletes the one it
// replaces, and setRowCount deletes those in the rows it removes.
void TfrmDlgEntSaiOperador::AtualizarGrade()
{
    dbgLancamentos->setRowCount(static_cast<int>(m_lancamentos.size()));
    for (int i = 0; i < static_cast<int>(m_lancamentos.size()); ++i) {
        const TLancamentoOperador& l = m_lancamentos[static_cast<size_t>(i)];
        dbgLancamentos->setItem(i, 0, new QTableWidgetItem(l.codigo));
        dbgLancamentos->setItem(i, 1, new QTableWidgetItem(l.descricao));
        auto* valor = new QTableWidgetItem(Moeda(l.valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dbgLancamentos->setItem(i, 2, valor);
    }
    lblTotal->setText(Moeda(Total()));
    actDeletarPgtos->setEnabled(!m_lancamentos.empty());
}

// Runs the sign-off in order: operator, password, log, close. An unknown operator or a refused
// password is logged and reported as access denied, and the return leaves the dialog open with its
// lines intact.
void TfrmDlgEntSaiOperador::Confirmar()
{
    // The code as it stands now: it may have been changed without leaving its field.
    if (!LocalizarOperador()) {
        core::Logger()->Info(kLogTentativa);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kAcessoNegado, kTituloAcessoNegado);
        return;
    }
    const QString info = core::Format(
        m_formasEcf ? kInfoSenhaEcf : (m_modo == kModoEntradaOperador ? kInfoSenhaEntrada : kInfoSenhaSaida),
        m_nomeOperador);
    QString senha;
    if (!TfrmPedeSenhaOperador::Executar(senha, m_codOperador, kTituloSenha, info)) {
        core::Logger()->Info(kLogTentativa);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kAcessoNegado, kTituloAcessoNegado);
        return;
    }
    core::Logger()->Info(core::Format(m_modo == kModoEntradaOperador ? kLogEntradaAutorizada : kLogSaidaAutorizada,
                                      m_codOperador, m_nomeOperador));
    // Must come before DeletarPgtos, because the record is built from m_lancamentos and Total();
    // after clearing, it would hold no lines and a zero total. If recording throws, the lines are
    // kept and the dialog stays open.
    RegistrarDeclaracao();
    DeletarPgtos();
    done(ui::mrOk);
}

void TfrmDlgEntSaiOperador::RegistrarDeclaracao()
{
    const QString texto = core::Format(m_modo == kModoEntradaOperador ? kEventoEntrada : kEventoSaida,
                                       data::EstacaoAtual(), m_codOperador, m_nomeOperador, Moeda(Total()));
    // The text carries the station, the operator and the total, while the XML carries the
    // individual lines behind that total.
    data::RegistrarLogSistemaXml(texto, data::TipoEvento::AutorizacaoCaixa, true, XmlLancamentos(m_lancamentos));
}

void TfrmDlgEntSaiOperador::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Lançar is the default button while the value has the focus.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() == edtValor &&
        !(shift & Qt::ControlModifier)) {
        // Zeroing the key marks it as handled, and the return keeps the base dialog from acting on
        // the same Enter. Ctrl+Enter is excluded above and goes on to the base class.
        key = 0;
        Protegido([this] { Lancar(); });
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() == edtCodOperador &&
        !(shift & Qt::ControlModifier)) {
        key = 0;
        // The focus advances only for a known operator; otherwise LocalizarOperador has already
        // scheduled the return to the code.
        if (LocalizarOperador())
            dlcbFormaPgto->setFocus();
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

void TfrmDlgEntSaiOperador::Protegido(const std::function<void()>& acao)
{
    // No exception may cross the event loop: it is logged and shown, the dialog stays.
    try {
        acao();
    } catch (const std::exception& e) {
        // Refused input and unexpected failures such as a database error both end here, so each is
        // logged as an error as well as shown.
        const QString mensagem = core::ExceptionMessage(e);
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
    }
}

bool TfrmDlgEntSaiOperador::Executar(int modo, std::optional<QStringList> formasEcf)
{
    TfrmDlgEntSaiOperador dialogo(modo, std::move(formasEcf));
    dialogo.setWindowModality(Qt::ApplicationModal);
    // True only when Confirmar reached its end, since OK does not close the dialog by itself.
    // Lines added before a cancel are discarded with the local dialog and leave no declaration in
    // the system log.
    return dialogo.exec() == ui::mrOk;
}

} // namespace shell
