#pragma once
// The date-period frame the till's list dialogs embed: a start and an end date typed, stepped
// with the arrow and page keys, picked in a calendar, moved a month back or forth, or set from
// a list of presets. The frame is itself the period (core::IPeriodo) the dialogs read.
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/Periodo.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;

namespace ui {
class TzvEdit;
}

namespace shell {

struct TIntervaloDatas
{
    QDate inicio;
    QDate fim;

    bool operator==(const TIntervaloDatas&) const = default;
};

// The texts of the presets, by index (0 "Hoje" .. 9 "De agora até o final do ano").
QStringList TextosPeriodosPredefinidos();
// The range of preset `indice` seen from `hoje`; another index raises core::EArgumentoInvalido.
TIntervaloDatas PeriodoPredefinido(int indice, const QDate& hoje);
// The whole month `deslocamento` months away from the month of `inicio` (-1 the previous one).
TIntervaloDatas MesVizinho(const QDate& inicio, int deslocamento);
// A calendar pick for the start (botao 1) or the end (botao 2): the chosen end of the range is
// always set, the other only when a range (first day different from last) was picked.
void AplicarDataEscolhida(int botao, const QDate& primeiro, const QDate& ultimo, QDate& inicio, QDate& fim);

// The small calendar form "Escolha a data": today preselected; Shift with a click or an arrow
// key stretches the choice into a range of at most 365 days.
class TfrmEscolhaData : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEscolhaData(const QDate& hoje, QWidget* parent = nullptr);

    static constexpr int kMaxDiasIntervalo = 365;

    QDate Primeiro() const;
    QDate Ultimo() const;
    // Shows the form; true on "&Ok" with the chosen range.
    static bool Escolher(const QDate& hoje, QDate& primeiro, QDate& ultimo, QWidget* parent = nullptr);

    QCalendarWidget* calendario;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelecaoMudou();
    void Destacar();

    QDate m_ancora;
    QDate m_selecionada;
    bool m_estender = false;
};

class TfmePeriodo : public QFrame, public core::IPeriodo
{
    Q_OBJECT
public:
    // `hoje` gives today's date (the system date when empty); the dates start there.
    explicit TfmePeriodo(QWidget* parent = nullptr, std::function<QDate()> hoje = {});

    // Null for an empty edit; a text that is no date raises core::EConvertError.
    core::Variant GetInicio() const override;
    void SetInicio(const core::Variant& value) override; // Null empties the edit
    core::Variant GetFim() const override;
    void SetFim(const core::Variant& value) override;
    // "Período de %s a %s" with both ends as short dates.
    QString ToString() const override;

    // A new period holding the frame's current start and end.
    std::shared_ptr<core::IPeriodo> GetPeriodo() const;

    void SetHoje(std::function<QDate()> hoje);
    QDate Hoje() const;
    // Applies preset `indice` as choosing it in cboPeriodo does.
    void SelecionarPeriodo(int indice);
    // The previous or the next month (btnMesAnterior, btnProxMes).
    void MesAnterior();
    void ProximoMes();
    // btnDlgGetData1 (botao 1) or btnDlgGetData2 (botao 2).
    void EscolherData(int botao);

    // Raised when a date changes.
    std::function<void()> OnChange;

    QLabel* Label21;
    ui::TzvEdit* edtDataIni;
    ui::TzvEdit* edtDataFin;
    QPushButton* btnDlgGetData1;
    QPushButton* btnDlgGetData2;
    QPushButton* btnMesAnterior;
    QPushButton* btnProxMes;
    QComboBox* cboPeriodo;

    static inline const QString kDicaData = QStringLiteral(
        "Use as setas(Up / Down) ou (Page Up / Page Down) do teclado para modificar a data. ");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DataEditada();
    void DefinirDatas(const QDate& inicio, const QDate& fim);
    static QDate DataDe(const ui::TzvEdit* edit);
    static void MostrarData(ui::TzvEdit* edit, const QDate& data);

    std::function<QDate()> m_hoje;
    bool m_aplicandoPredefinido = false;
};

} // namespace shell
