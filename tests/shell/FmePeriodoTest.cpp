// The period frame with today fixed: the presets on awkward days (month ends, leap years, the
// turn of the year), the month buttons, the calendar pick, the arrow and page keys, typing a
// date by hand against choosing a preset, and the frame read as a period.
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "shell/FmePeriodo.h"
#include "ui/zvEdit.h"

// Checks date periods at two levels. The functions that compute an interval from a preset, a month
// shift or a calendar pick run over tables of dates, then the frame itself is driven with mouse
// and key events. D turns the tables' text into dates and the PrintTo overloads make failures
// readable. The window tests share a fixture whose frame asks a callback for today, so the results
// do not depend on the day of the run. Where a click opens the calendar, the code that operates it
// is armed before the click.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
// Stands outside the unnamed namespace because googletest finds PrintTo by argument-dependent
// lookup and QDate lives in the global namespace. An invalid date prints as empty text.
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(QStringLiteral("dd/MM/yyyy")).toStdString(); }

namespace {

using controls_test::WhenModal;
using shell::TfmePeriodo;
using shell::TIntervaloDatas;

// The text must be a real day in dd/MM/yyyy: anything else gives an invalid QDate without raising
// an error.
QDate D(const char* texto) { return QDate::fromString(QString::fromLatin1(texto), QStringLiteral("dd/MM/yyyy")); }

TEST(FmePeriodo, PresetsSeenFromAwkwardDays)
{
    // hoje is the day the preset is seen from; indice counts from 0 in the order of
    // TextosPeriodosPredefinidos.
    struct Caso
    {
        const char* hoje;
        int indice;
        const char* inicio;
        const char* fim;
    };
    // Both ends belong to the interval. Preset 7 from 10/01/2026 goes back 15 days to 26/12/2025
    // and ends today; preset 3 from 31/12/2026 runs 15 days ahead to 15/01/2027.
    const Caso casos[] = {
        {"31/01/2026", 0, "31/01/2026", "31/01/2026"},
        {"31/01/2026", 1, "01/01/2026", "31/01/2026"}, // "Este Mês" on 31 January
        {"31/01/2026", 2, "01/02/2026", "28/02/2026"}, // next month is short
        {"31/01/2024", 2, "01/02/2024", "29/02/2024"}, // ... and leap
        {"31/01/2026", 3, "31/01/2026", "15/02/2026"},
        {"31/01/2026", 4, "01/01/2026", "31/01/2026"},
        {"31/03/2026", 5, "01/02/2026", "28/02/2026"}, // last month from a 31st
        {"15/01/2026", 5, "01/12/2025", "31/12/2025"}, // across the year
        {"15/12/2026", 2, "01/01/2027", "31/01/2027"},
        {"29/02/2024", 6, "29/02/2024", "29/02/2024"},
        {"10/01/2026", 7, "26/12/2025", "10/01/2026"},
        {"10/05/2026", 8, "01/01/2026", "10/05/2026"},
        {"10/05/2026", 9, "10/05/2026", "31/12/2026"},
        {"31/12/2026", 3, "31/12/2026", "15/01/2027"},
    };
    const QStringList textos = shell::TextosPeriodosPredefinidos();
    // Asserted rather than expected, because the reads of first() and textos[7] below need the
    // elements to exist.
    ASSERT_EQ(textos.size(), 10);
    EXPECT_EQ(textos.first(), QStringLiteral("Hoje"));
    EXPECT_EQ(textos[7], QStringLiteral("Ultimos 15 dias"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.hoje) + " preset " + std::to_string(c.indice));
        const TIntervaloDatas r = shell::PeriodoPredefinido(c.indice, D(c.hoje));
        EXPECT_EQ(r.inicio, D(c.inicio));
        EXPECT_EQ(r.fim, D(c.fim));
    }
    // The valid indices are 0 to 9, so these are the nearest values beyond each end.
    for (int fora : {-1, 10})
        EXPECT_THROW(shell::PeriodoPredefinido(fora, D("01/01/2026")), core::EArgumentoInvalido);
}

// The result is a whole calendar month whatever day the start falls on: 31/03/2024 moved by -1
// gives 01/02/2024 to 29/02/2024.
TEST(FmePeriodo, MonthButtonsMoveWholeMonthsFromTheStart)
{
    struct Caso
    {
        const char* inicio;
        int deslocamento;
        const char* novoInicio;
        const char* novoFim;
    };
    const Caso casos[] = {
        {"01/01/2026", 1, "01/02/2026", "28/02/2026"},
        {"31/01/2026", 1, "01/02/2026", "28/02/2026"}, // not into March
        {"31/03/2024", -1, "01/02/2024", "29/02/2024"},
        {"15/01/2026", -1, "01/12/2025", "31/12/2025"},
        {"20/12/2026", 1, "01/01/2027", "31/01/2027"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.inicio);
        // Only the start goes in, so the end of the current period has no say in which month comes
        // out.
        const TIntervaloDatas r = shell::MesVizinho(D(c.inicio), c.deslocamento);
        EXPECT_EQ(r.inicio, D(c.novoInicio));
        EXPECT_EQ(r.fim, D(c.novoFim));
    }
}

// When primeiro and ultimo are the same day, the button decides which end moves and the other end
// is kept. When they differ, both ends are replaced whichever button was used.
TEST(FmePeriodo, ACalendarPickSetsItsEndAndARangeSetsBoth)
{
    struct Caso
    {
        int botao;
        const char* primeiro;
        const char* ultimo;
        const char* inicio;
        const char* fim;
    };
    // The frame held 10/05/2026 to 20/05/2026.
    const Caso casos[] = {
        {1, "03/05/2026", "03/05/2026", "03/05/2026", "20/05/2026"},
        {2, "25/05/2026", "25/05/2026", "10/05/2026", "25/05/2026"},
        {1, "01/04/2026", "30/04/2026", "01/04/2026", "30/04/2026"},
        {2, "01/04/2026", "30/04/2026", "01/04/2026", "30/04/2026"},
    };
    for (const Caso& c : casos) {
        // Set afresh for each case, because AplicarDataEscolhida changes both dates in place.
        QDate inicio = D("10/05/2026");
        QDate fim = D("20/05/2026");
        shell::AplicarDataEscolhida(c.botao, D(c.primeiro), D(c.ultimo), inicio, fim);
        EXPECT_EQ(inicio, D(c.inicio)) << c.botao << " " << c.primeiro;
        EXPECT_EQ(fim, D(c.fim)) << c.botao << " " << c.primeiro;
    }
}

class FmePeriodoTela : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback reads m_hoje when it is called, not when the frame is built. With no
        // parent, the frame is a window of its own, owned by the unique_ptr.
        m_frame = std::make_unique<TfmePeriodo>(nullptr, [this] { return m_hoje; });
        ASSERT_TRUE(controls_test::ShowActive(*m_frame));
    }

    // Meant for a filled edit: an empty one reads as null, and the tests check that on the frame
    // directly.
    QDate Inicio() const { return m_frame->GetInicio().toDateTime().date(); }
    QDate Fim() const { return m_frame->GetFim().toDateTime().date(); }

    // Declared before m_frame so that it outlives the frame, whose callback reads it.
    QDate m_hoje = D("31/01/2026");
    std::unique_ptr<TfmePeriodo> m_frame;
};

TEST_F(FmePeriodoTela, StartsOnTodayAndReadsAsAPeriod)
{
    EXPECT_EQ(Inicio(), m_hoje);
    EXPECT_EQ(Fim(), m_hoje);
    // No preset is shown although both dates equal what preset 0 would give: the frame does not
    // work a preset out from its dates.
    EXPECT_EQ(m_frame->cboPeriodo->currentIndex(), -1);
    EXPECT_EQ(m_frame->ToString(), QStringLiteral("Período de 31/01/2026 a 31/01/2026"));
    EXPECT_EQ(m_frame->edtDataIni->toolTip(), TfmePeriodo::kDicaData);

    m_frame->SetInicio(core::Variant::null());
    EXPECT_TRUE(m_frame->GetInicio().isNull());
    EXPECT_EQ(m_frame->edtDataIni->text(), QString());
    const auto periodo = m_frame->GetPeriodo();
    EXPECT_TRUE(periodo->GetInicio().isNull());
    EXPECT_EQ(periodo->GetFim().toDateTime().date(), m_hoje);
    // A copy: later changes of the frame leave it alone.
    m_frame->SetFim(core::Variant(core::DateTime::fromQDate(D("02/02/2026"))));
    EXPECT_EQ(periodo->GetFim().toDateTime().date(), m_hoje);
    EXPECT_EQ(Fim(), D("02/02/2026"));
}

TEST_F(FmePeriodoTela, ThisMonthOnTheLastOfJanuaryThenNextMonth)
{
    int mudancas = 0;
    m_frame->OnChange = [&] { ++mudancas; };
    m_frame->cboPeriodo->setFocus();
    m_frame->cboPeriodo->setCurrentIndex(1); // "Este Mês"
    EXPECT_EQ(Inicio(), D("01/01/2026"));
    EXPECT_EQ(Fim(), D("31/01/2026"));
    EXPECT_EQ(m_frame->cboPeriodo->currentIndex(), 1) << "a preset keeps its name shown";
    // Any number of notifications above zero will do, since one choice changes two dates.
    EXPECT_GT(mudancas, 0);

    // The step starts from 01/01/2026, the preset's first day, and the preset's name is dropped
    // because the dates no longer match it.
    QTest::mouseClick(m_frame->btnProxMes, Qt::LeftButton);
    EXPECT_EQ(Inicio(), D("01/02/2026"));
    EXPECT_EQ(Fim(), D("28/02/2026"));
    EXPECT_EQ(m_frame->cboPeriodo->currentIndex(), -1);
    // Two clicks go from February to January and on to December, so the second one crosses the
    // year.
    QTest::mouseClick(m_frame->btnMesAnterior, Qt::LeftButton);
    QTest::mouseClick(m_frame->btnMesAnterior, Qt::LeftButton);
    EXPECT_EQ(Inicio(), D("01/12/2025"));
    EXPECT_EQ(Fim(), D("31/12/2025"));
}

TEST_F(FmePeriodoTela, TypingADateClearsThePresetAndKeysStepTheDate)
{
    // Fifteen days back from the fixed 31/01/2026 gives 16/01/2026.
    m_frame->SelecionarPeriodo(7);
    ASSERT_EQ(m_frame->cboPeriodo->currentIndex(), 7);
    EXPECT_EQ(Inicio(), D("16/01/2026"));

    ui::TzvEdit* ini = m_frame->edtDataIni;
    ini->setFocus();
    // Selects the old date so that the typed one replaces it.
    ini->selectAll();
    QTest::keyClicks(ini, QStringLiteral("05/01/2026"));
    EXPECT_EQ(m_frame->cboPeriodo->currentIndex(), -1);
    EXPECT_EQ(Inicio(), D("05/01/2026"));

    struct Passo
    {
        Qt::Key tecla;
        const char* esperado;
    };
    // The steps add up, each starting from the date the last one left. Up and Down move one day,
    // the page keys ten: 05/01/2026 less ten days is 26/12/2025.
    const Passo passos[] = {
        {Qt::Key_Up, "06/01/2026"},   {Qt::Key_PageUp, "16/01/2026"}, {Qt::Key_Down, "15/01/2026"},
        {Qt::Key_PageDown, "05/01/2026"}, {Qt::Key_PageDown, "26/12/2025"},
    };
    for (const Passo& p : passos) {
        QTest::keyClick(ini, p.tecla);
        EXPECT_EQ(Inicio(), D(p.esperado)) << p.esperado;
    }
    // The end date answers the same keys; an empty one steps from today.
    m_frame->SelecionarPeriodo(0);
    ui::TzvEdit* fin = m_frame->edtDataFin;
    fin->setFocus();
    fin->clear();
    EXPECT_TRUE(m_frame->GetFim().isNull());
    EXPECT_EQ(m_frame->cboPeriodo->currentIndex(), -1);
    QTest::keyClick(fin, Qt::Key_Up);
    // Today is 31/01/2026, so one day up from the empty edit lands on 1 February.
    EXPECT_EQ(Fim(), D("01/02/2026"));
}

TEST_F(FmePeriodoTela, AMistypedDateIsAClearErrorNotAnotherDay)
{
    ui::TzvEdit* ini = m_frame->edtDataIni;
    ini->setFocus();
    ini->selectAll();
    QTest::keyClicks(ini, QStringLiteral("32/13/2026"));
    // Day 32 and month 13 are not carried over into a later date, and the error comes when the
    // value is read, not while typing.
    EXPECT_THROW(m_frame->GetInicio(), core::EConvertError);
}

TEST_F(FmePeriodoTela, TheCalendarPicksADayOrAShiftedRange)
{
    // One day for the start: only the start changes.
    {
        // Armed before the click because the dialog is modal: the click returns after it has
        // closed.
        WhenModal<shell::TfrmEscolhaData> escolha([](shell::TfrmEscolhaData* f) {
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Escolha a data"));
            EXPECT_EQ(f->calendario->selectedDate(), D("31/01/2026"));
            // The calendar handles its arrow keys in its inner item view, so the focus and the
            // keys must go there.
            auto* vista = f->calendario->findChild<QAbstractItemView*>();
            vista->setFocus();
            QTest::keyClick(vista, Qt::Key_Left);
            QTest::keyClick(f->btnOk, Qt::Key_Space);
        });
        QTest::mouseClick(m_frame->btnDlgGetData1, Qt::LeftButton);
    }
    EXPECT_EQ(Inicio(), D("30/01/2026"));
    EXPECT_EQ(Fim(), D("31/01/2026"));

    // A range stretched with Shift from the end's button sets both.
    {
        WhenModal<shell::TfrmEscolhaData> escolha([](shell::TfrmEscolhaData* f) {
            auto* vista = f->calendario->findChild<QAbstractItemView*>();
            vista->setFocus();
            QTest::keyClick(vista, Qt::Key_Up); // a week back: 24/01
            // Shift keeps 24/01 as the fixed end of the selection, so two steps right stretch it
            // to 26/01.
            QTest::keyClick(vista, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(vista, Qt::Key_Right, Qt::ShiftModifier);
            EXPECT_EQ(f->Primeiro(), D("24/01/2026"));
            EXPECT_EQ(f->Ultimo(), D("26/01/2026"));
            QTest::keyClick(f->btnOk, Qt::Key_Space);
        });
        QTest::mouseClick(m_frame->btnDlgGetData2, Qt::LeftButton);
    }
    EXPECT_EQ(Inicio(), D("24/01/2026"));
    EXPECT_EQ(Fim(), D("26/01/2026"));

    // Cancelled: nothing changes.
    {
        WhenModal<shell::TfrmEscolhaData> escolha([](shell::TfrmEscolhaData* f) {
            // The selection does change inside the dialog, so the unchanged frame afterwards shows
            // that cancelling discards it.
            f->calendario->setSelectedDate(D("01/01/2020"));
            QTest::keyClick(f->btnCancelar, Qt::Key_Space);
        });
        QTest::mouseClick(m_frame->btnDlgGetData1, Qt::LeftButton);
    }
    EXPECT_EQ(Inicio(), D("24/01/2026"));
}

TEST(FmePeriodo, ARangeNeverSpansMoreThanAYear)
{
    shell::TfrmEscolhaData f(D("10/06/2026"));
    ASSERT_TRUE(controls_test::ShowActive(f));
    auto* vista = f.calendario->findChild<QAbstractItemView*>();
    vista->setFocus();
    for (int i = 0; i < 60; ++i) // 60 weeks forward with Shift
        QTest::keyClick(vista, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.Primeiro(), D("10/06/2026"));
    // daysTo leaves out the first day, hence the + 1. Sixty weeks would be 420 days, so the last
    // presses run into the limit and the start must stay where it was.
    EXPECT_EQ(f.Primeiro().daysTo(f.Ultimo()) + 1, shell::TfrmEscolhaData::kMaxDiasIntervalo);
    f.hide();
}

} // namespace
