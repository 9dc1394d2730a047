#pragma once
// "Relatório de Fechamento do Caixa": any session of the station's till, chosen by its id or
// among the sessions of a day, and one of the till reports for it. OK runs the report and
// leaves the dialog open for another; a session of another till, or none, is refused.
#include <QDate>
#include <QString>
#include <optional>

#include "platform/DataSet.h"
#include "shell/DlgParamTipoRelMovCaixa.h"
#include "ui/DlgGeneric.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace ui {
class TzvButton;
class TzvDBGrid;
class TzvEdit;
} // namespace ui

namespace shell {

class TfrmDlgParamRelFechamentoCaixa : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // Proposes the open session of the station's till (0 when none) and today's sessions.
    explicit TfrmDlgParamRelFechamentoCaixa(QWidget* parent = nullptr);
    ~TfrmDlgParamRelFechamentoCaixa() override;

    // Creates the dialog, shows it modally and frees it.
    static void Executar(QWidget* parent = nullptr);

    // The sessions of the station's till on the date of edtData (raises core::EConvertError for
    // a text that is no date).
    void CarregarSessoes();
    // "&Pesquisar": the sessions of the date, the first one current; none raises
    // core::EValidationError kMsgNenhumRegistro.
    void Pesquisar();
    // OK: the session checked, then its report.
    void Confirmar();

    bool PorData() const;
    // The day the session list was read for; null before the first read.
    QDate DataCarregada() const { return m_dataCarregada; }
    // The report OK ran last; none before the first.
    const std::optional<TPedidoRelCaixa>& UltimoPedido() const { return m_ultimo; }

    QCheckBox* chkPorSessao;
    QLabel* lblSessaoId;
    ui::TzvEdit* edtSessaoId;
    QCheckBox* chkPorData;
    QLabel* lblData;
    ui::TzvEdit* edtData;
    ui::TzvButton* btnPesquisarPorData;
    QLabel* lblSessoes;
    ui::TzvDBGrid* dbgSessoes;
    QLabel* lblTipoRel;
    QComboBox* cboTipoRel;
    QCheckBox* chkExibirDetalhes;

    platform::TDataSet cdsSessoes;

    static inline const QString kTitulo = QStringLiteral("Relatório de Fechamento do Caixa");
    static inline const QString kTituloMensagens = QStringLiteral("Relatório de fechamento do caixa");
    static inline const QString kMsgSessaoInvalida = QStringLiteral("A sessão informada não existe ou é inválida");
    static inline const QString kMsgNenhumRegistro =
        QStringLiteral("Não foi localizado nenhum registro para a data informada");
    static inline const QString kMsgSelecioneSessao =
        QStringLiteral("Selecione uma das sessões disponíveis e tente novamente");
    static inline const QString kDicaData = QStringLiteral(
        "Use as setas(Up / Down) ou (Page Up / Page Down) do teclado para modificar a data. ");

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AtualizarHabilitados();
    void FocoMudou(QWidget* novo);
    QDate DataInformada() const;
    void MostrarData(const QDate& data);

    QDate m_dataCarregada;
    std::optional<TPedidoRelCaixa> m_ultimo;
};

} // namespace shell
