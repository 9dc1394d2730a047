/*
 * Lets the operator enter a period as two dates, by typing, stepping with keys, moving by month,
 * taking a preset or picking in a calendar dialog. The date arithmetic sits in free functions that
 * take today as an argument, and the widgets only feed them and show the result. The two edits
 * hold the period itself: readers convert their text on demand, and changes to that text pass
 * through one handler that blanks the preset box and calls OnChange. A flag marks the dates
 * written by a preset, so that the box keeps its choice. The calendar dialog returns a first and a
 * last day, which are equal for a single pick.
 */
#include "shell/FmePeriodo.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextCharFormat>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "ui/DlgGeneric.h"
#include "ui/zvEdit.h"

namespace shell {

using core::Variant;

namespace {

QDate PrimeiroDoMes(const QDate& d) { return QDate(d.year(), d.month(), 1); }
QDate UltimoDoMes(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

} // namespace

QStringList TextosPeriodosPredefinidos()
{
    return {
        QStringLiteral("Hoje"),
        QStringLiteral("Este Mês"),
        QStringLiteral("Próximo Mês"),
        QStringLiteral("Próximos 15 dias"),
        QStringLiteral("Desde o início do mês até agora"),
        QStringLiteral("Mês Anterior"),
        QStringLiteral("De agora até o final do mês"),
        QStringLiteral("Ultimos 15 dias"),
        QStringLiteral("Desde o início do ano até agora"),
        QStringLiteral("De agora até o final do ano"),
    };
}

// The index is the position in TextosPeriodosPredefinidos, so both lists must change together.
// Both ends belong to the period: with today at 10 March, index 3 gives 10 to 25 March and index 7
// gives 24 February (25 in a leap year) to 10 March.
TIntervaloDatas PeriodoPredefinido(int indice, const QDate& hoje)
{
    // addMonths shortens the day when the target month lacks it, so 31 January leads to the last
    // day of February and the month taken from it is the right one.
    const QDate proximo = hoje.addMonths(1);
    const QDate anterior = hoje.addMonths(-1);
    switch (indice) {
    case 0: return {hoje, hoje};
    case 1: return {PrimeiroDoMes(hoje), UltimoDoMes(hoje)};
    case 2: return {PrimeiroDoMes(proximo), UltimoDoMes(proximo)};
    case 3: return {hoje, hoje.addDays(15)};
    case 4: return {PrimeiroDoMes(hoje), hoje};
    case 5: return {PrimeiroDoMes(anterior), UltimoDoMes(anterior)};
    case 6: return {hoje, UltimoDoMes(hoje)};
    case 7: return {hoje.addDays(-15), hoje};
    case 8: return {QDate(hoje.year(), 1, 1), hoje};
    case 9: return {hoje, QDate(hoje.year(), 12, 31)};
    default:
        throw core::EArgumentoInvalido(core::Format(QStringLiteral("Período pré-definido inválido: %d"), indice));
    }
}

// The result is a whole calendar month whatever the day of the start: 15 March 2024 with -1 gives
// 1 to 29 February 2024.
TIntervaloDatas MesVizinho(const QDate& inicio, int deslocamento)
{
    // From the first of the month, so 31 January + 1 month is February, not 2 March.
    const QDate mes = PrimeiroDoMes(inicio).addMonths(deslocamento);
    return {mes, UltimoDoMes(mes)};
}

// A single day replaces only the end whose button was pressed, while a range replaces both. With 1
// to 31 May shown, button 2 and a pick of 20 May give 1 to 20 May; a pick of 5 to 9 May gives 5 to
// 9 May from either button.
void AplicarDataEscolhida(int botao, const QDate& primeiro, const QDate& ultimo, QDate& inicio, QDate& fim)
{
    const bool intervalo = primeiro != ultimo;
    if (botao == 1) {
        inicio = primeiro;
        if (intervalo)
            fim = ultimo;
    } else {
        fim = ultimo;
        if (intervalo)
            inicio = primeiro;
    }
}

// ---- TfrmEscolhaData ------------------------------------------------------------------------

TfrmEscolhaData::TfrmEscolhaData(const QDate& hoje, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEscolhaData"));
    setWindowTitle(QStringLiteral("Escolha a data"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(300, 250);

    calendario = new QCalendarWidget(this);
    calendario->setObjectName(QStringLiteral("calendario"));
    calendario->setGeometry(8, 8, 284, 198);
    calendario->setSelectedDate(hoje);
    calendario->setGridVisible(true);
    // The signal is connected further down, so the initial selection does not reach SelecaoMudou
    // and both ends must be set here.
    m_ancora = m_selecionada = hoje;

    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(136, 216, 75, 25);
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Ca&ncelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setGeometry(217, 216, 75, 25);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Whether Shift is down is seen where the calendar's keys and clicks arrive.
    if (auto* vista = calendario->findChild<QAbstractItemView*>()) {
        vista->installEventFilter(this);
        vista->viewport()->installEventFilter(this);
    }
    calendario->installEventFilter(this);
    connect(calendario, &QCalendarWidget::selectionChanged, this, &TfrmEscolhaData::SelecaoMudou);
}

// The anchor may lie after the selected day when the range was extended backwards, hence the
// ordering here.
QDate TfrmEscolhaData::Primeiro() const { return std::min(m_ancora, m_selecionada); }
QDate TfrmEscolhaData::Ultimo() const { return std::max(m_ancora, m_selecionada); }

// A filter runs before the watched object handles the event, so the Shift state is already stored
// when the resulting selection change arrives. That signal carries no modifiers, which is why the
// state is kept in a field. The events are passed on, not consumed.
bool TfrmEscolhaData::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        m_estender = (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier) != 0;
    else if (event->type() == QEvent::MouseButtonPress)
        m_estender = (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier) != 0;
    return QDialog::eventFilter(watched, event);
}

void TfrmEscolhaData::SelecaoMudou()
{
    QDate data = calendario->selectedDate();
    if (!m_estender) {
        // A pick without Shift starts afresh and becomes the anchor; later Shift picks move only
        // the other end, so the range can grow, shrink or change sides around the same day.
        m_ancora = m_selecionada = data;
        Destacar();
        return;
    }
    const qint64 dias = m_ancora.daysTo(data);
    // Both ends count as days of the range, so a limit of N days puts the far end at most N - 1
    // days from the anchor, in either direction.
    if (dias >= kMaxDiasIntervalo || dias <= -kMaxDiasIntervalo) {
        data = m_ancora.addDays(dias > 0 ? kMaxDiasIntervalo - 1 : -(kMaxDiasIntervalo - 1));
        // Moving the calendar back to the limit would otherwise emit selectionChanged and run this
        // method again from inside itself.
        const QSignalBlocker bloqueio(calendario);
        calendario->setSelectedDate(data);
    }
    m_selecionada = data;
    Destacar();
}

void TfrmEscolhaData::Destacar()
{
    calendario->setDateTextFormat(QDate(), QTextCharFormat()); // clears every day
    // One day needs no extra colouring, as the calendar already marks its selected date.
    if (Primeiro() == Ultimo())
        return;
    QTextCharFormat destaque;
    destaque.setBackground(palette().highlight());
    destaque.setForeground(palette().highlightedText());
    for (QDate d = Primeiro(); d <= Ultimo(); d = d.addDays(1))
        calendario->setDateTextFormat(d, destaque);
}

bool TfrmEscolhaData::Escolher(const QDate& hoje, QDate& primeiro, QDate& ultimo, QWidget* parent)
{
    TfrmEscolhaData form(hoje, parent);
    ui::CenterOnScreen(&form);
    // On cancel the caller's two dates stay untouched.
    if (form.exec() != QDialog::Accepted)
        return false;
    primeiro = form.Primeiro();
    ultimo = form.Ultimo();
    return true;
}

// ---- TfmePeriodo ----------------------------------------------------------------------------

namespace {

QPushButton* Botao(QWidget* parent, const char* nome, const QString& texto, int x, int largura)
{
    auto* botao = new QPushButton(texto, parent);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setGeometry(x, 0, largura, 23);
    // A click leaves the keyboard focus where it was, for example in a date edit, and the Tab key
    // skips these buttons.
    botao->setFocusPolicy(Qt::NoFocus);
    return botao;
}

ui::TzvEdit* EditData(QWidget* parent, const char* nome, int x)
{
    auto* edit = new ui::TzvEdit(parent);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->SetEditStyle(ui::esDateTime);
    edit->SetDateFormat(QStringLiteral("dd/mm/yyyy"));
    edit->setToolTip(TfmePeriodo::kDicaData);
    edit->setGeometry(x, 0, 82, 23);
    return edit;
}

} // namespace

TfmePeriodo::TfmePeriodo(QWidget* parent, std::function<QDate()> hoje) : QFrame(parent), m_hoje(std::move(hoje))
{
    setObjectName(QStringLiteral("fmePeriodo"));
    setFixedSize(540, 23);

    Label21 = new QLabel(QStringLiteral("&Período:"), this);
    Label21->setObjectName(QStringLiteral("Label21"));
    Label21->setGeometry(0, 0, 110, 23);
    edtDataIni = EditData(this, "edtDataIni", 112);
    btnDlgGetData1 = Botao(this, "btnDlgGetData1", QStringLiteral("..."), 195, 22);
    edtDataFin = EditData(this, "edtDataFin", 222);
    btnDlgGetData2 = Botao(this, "btnDlgGetData2", QStringLiteral("..."), 305, 22);
    btnMesAnterior = Botao(this, "btnMesAnterior", QStringLiteral("<"), 332, 22);
    btnProxMes = Botao(this, "btnProxMes", QStringLiteral(">"), 355, 22);
    cboPeriodo = new QComboBox(this);
    cboPeriodo->setObjectName(QStringLiteral("cboPeriodo"));
    cboPeriodo->addItems(TextosPeriodosPredefinidos());
    // Adding items to an empty box selects the first one, which would show a preset nobody chose.
    cboPeriodo->setCurrentIndex(-1);
    cboPeriodo->setGeometry(382, 0, 158, 23);
    Label21->setBuddy(edtDataIni);
    setTabOrder(edtDataIni, edtDataFin);
    setTabOrder(edtDataFin, cboPeriodo);

    // Filled before the signals are connected, so building the frame neither calls DataEditada nor
    // OnChange.
    const QDate dia = Hoje();
    MostrarData(edtDataIni, dia);
    MostrarData(edtDataFin, dia);

    for (ui::TzvEdit* edit : {edtDataIni, edtDataFin}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { DataEditada(); });
    }
    connect(btnMesAnterior, &QPushButton::clicked, this, [this] { MesAnterior(); });
    connect(btnProxMes, &QPushButton::clicked, this, [this] { ProximoMes(); });
    connect(btnDlgGetData1, &QPushButton::clicked, this, [this] { EscolherData(1); });
    connect(btnDlgGetData2, &QPushButton::clicked, this, [this] { EscolherData(2); });
    connect(cboPeriodo, &QComboBox::currentIndexChanged, this, [this](int indice) {
        // Index -1 means that no preset is chosen. The flag stops a second run when
        // SelecionarPeriodo itself sets the index.
        if (indice >= 0 && !m_aplicandoPredefinido)
            SelecionarPeriodo(indice);
    });
}

void TfmePeriodo::SetHoje(std::function<QDate()> hoje) { m_hoje = std::move(hoje); }

// The source of today can be replaced through SetHoje; with an empty function the system date
// serves.
QDate TfmePeriodo::Hoje() const { return m_hoje ? m_hoje() : QDate::currentDate(); }

QDate TfmePeriodo::DataDe(const ui::TzvEdit* edit)
{
    // An invalid QDate stands for "no date" throughout this class: the getters turn it into Null
    // and MostrarData into an empty edit.
    if (edit->IsEmpty())
        return {};
    return edit->GetAsDateTime().date();
}

void TfmePeriodo::MostrarData(ui::TzvEdit* edit, const QDate& data)
{
    if (data.isValid())
        edit->SetAsDateTime(core::DateTime::fromQDate(data));
    else
        edit->clear();
}

Variant TfmePeriodo::GetInicio() const
{
    const QDate d = DataDe(edtDataIni);
    return d.isValid() ? Variant(core::DateTime::fromQDate(d)) : Variant::null();
}

Variant TfmePeriodo::GetFim() const
{
    const QDate d = DataDe(edtDataFin);
    return d.isValid() ? Variant(core::DateTime::fromQDate(d)) : Variant::null();
}

void TfmePeriodo::SetInicio(const Variant& value)
{
    // Null and empty values are sorted out before the conversion to a date and clear the edit.
    MostrarData(edtDataIni, value.isNull() || value.isEmpty() ? QDate() : value.toDateTime().date());
}

void TfmePeriodo::SetFim(const Variant& value)
{
    MostrarData(edtDataFin, value.isNull() || value.isEmpty() ? QDate() : value.toDateTime().date());
}

// A missing end becomes an empty text, so with both edits empty the result is "Período de  a ".
QString TfmePeriodo::ToString() const
{
    const auto texto = [](const Variant& v) {
        return v.isNull() ? QString() : core::DateToStr(v.toDateTime());
    };
    return core::Format(QStringLiteral("Período de %s a %s"), texto(GetInicio()), texto(GetFim()));
}

std::shared_ptr<core::IPeriodo> TfmePeriodo::GetPeriodo() const
{
    return core::TPeriodo::Create(GetInicio(), GetFim());
}

void TfmePeriodo::DataEditada()
{
    // A date changed by hand, by key or by a month button no longer matches the preset, so the box
    // goes blank. Its signals are blocked meanwhile, so nobody listening to the box takes this for
    // a choice by the operator.
    if (!m_aplicandoPredefinido) {
        const QSignalBlocker bloqueio(cboPeriodo);
        cboPeriodo->setCurrentIndex(-1);
    }
    if (OnChange)
        OnChange();
}

// The edits are written one after the other and each text change reports on its own, so OnChange
// can run while the start is new and the end still old.
void TfmePeriodo::DefinirDatas(const QDate& inicio, const QDate& fim)
{
    MostrarData(edtDataIni, inicio);
    MostrarData(edtDataFin, fim);
}

void TfmePeriodo::SelecionarPeriodo(int indice)
{
    // Worked out before anything is touched: an index outside the list throws here and leaves the
    // box, the dates and the flag as they were.
    const TIntervaloDatas periodo = PeriodoPredefinido(indice, Hoje());
    m_aplicandoPredefinido = true;
    try {
        cboPeriodo->setCurrentIndex(indice);
        DefinirDatas(periodo.inicio, periodo.fim);
    } catch (...) {
        // The flag must fall on failure too, for instance when OnChange throws; left set, the box
        // would ignore later choices and edits would no longer blank it.
        m_aplicandoPredefinido = false;
        throw;
    }
    m_aplicandoPredefinido = false;
}

void TfmePeriodo::MesAnterior()
{
    const QDate inicio = DataDe(edtDataIni);
    // Only the start decides which month is shown, and the end is ignored. Without a start the
    // step counts from today's month.
    const TIntervaloDatas mes = MesVizinho(inicio.isValid() ? inicio : Hoje(), -1);
    DefinirDatas(mes.inicio, mes.fim);
}

void TfmePeriodo::ProximoMes()
{
    const QDate inicio = DataDe(edtDataIni);
    const TIntervaloDatas mes = MesVizinho(inicio.isValid() ? inicio : Hoje(), 1);
    DefinirDatas(mes.inicio, mes.fim);
}

void TfmePeriodo::EscolherData(int botao)
{
    QDate primeiro;
    QDate ultimo;
    // The calendar opens on today, not on the date in the edit.
    if (!TfrmEscolhaData::Escolher(Hoje(), primeiro, ultimo, window()))
        return;
    // An edit holding no valid date takes the pick as if it were empty.
    QDate inicio = edtDataIni->IsValid() ? DataDe(edtDataIni) : QDate();
    QDate fim = edtDataFin->IsValid() ? DataDe(edtDataFin) : QDate();
    AplicarDataEscolhida(botao, primeiro, ultimo, inicio, fim);
    // Only an end that the pick changed is written back. Rewriting the other one would wipe a
    // mistyped text the operator may still want to correct.
    if (botao == 1 || primeiro != ultimo)
        MostrarData(edtDataIni, inicio);
    if (botao == 2 || primeiro != ultimo)
        MostrarData(edtDataFin, fim);
}

bool TfmePeriodo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtDataIni || watched == edtDataFin)) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        int dias = 0;
        // Arrow and page keys of the numeric keypad carry KeypadModifier, so it is accepted like
        // no modifier. Combinations with Shift, Ctrl or Alt fall through to the edit.
        if (tecla->modifiers() == Qt::NoModifier || tecla->modifiers() == Qt::KeypadModifier) {
            switch (tecla->key()) {
            // Up keys move forward in time and down keys back: Page Up on 25 December gives 4
            // January of the next year.
            case Qt::Key_PageUp: dias = 10; break;
            case Qt::Key_PageDown: dias = -10; break;
            case Qt::Key_Up: dias = 1; break;
            case Qt::Key_Down: dias = -1; break;
            default: break;
            }
        }
        if (dias != 0) {
            auto* edit = static_cast<ui::TzvEdit*>(watched);
            // An empty or mistyped date steps from today.
            const QDate atual = edit->IsValid() && !edit->IsEmpty() ? DataDe(edit) : Hoje();
            MostrarData(edit, atual.addDays(dias));
            // The key is consumed, so the edit does not act on it as well.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace shell
