#pragma once
// The station set-up dialog: the till's operation mode, the default card terminal, the
// scale and the two receipt printers (the coupon printer and the till's report printer),
// with a test page for each printer. Runs on first use (the start-up, through the facade)
// and from the options menu. Everything typed is checked before anything is written, and
// the settings are then written to the station file in one replacement of the file, so a
// refused or failed save leaves the file as it was.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/Servicos.h"
#include "ui/DlgGeneric.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace shell {

// ---- what the dialog asks of the desktop (replaceable by tests) ----

// The folder chooser: the folder chosen, empty when the operator gave up.
using TEscolhaPasta = std::function<QString(const QString& titulo, const QString& inicio)>;
// The printers the system knows (the spooler's queues).
using TListaImpressoras = std::function<QStringList()>;
// Without one registered, the desktop's folder dialog and the spooler's queues.
inline constexpr core::TChaveServico<TEscolhaPasta> kEscolhaPasta{"escolha de pasta da configuração"};
inline constexpr core::TChaveServico<TListaImpressoras> kListaImpressoras{"lista de impressoras da configuração"};

// ---- the settings file, written whole ----

// One setting by its dotted path ("Balanca.Porta": key Porta of [Balanca]) and its text.
using TAjustesEstacao = QList<QPair<QString, QString>>;
// Writes the settings into a copy of the station file and puts the copy in the file's place
// in one step. Raises core::EFileError (the file untouched) when that cannot be done.
void GravarAjustesEstacao(const TAjustesEstacao& ajustes);

// ---- the dialog ----

class TfrmDlgConfigInicialCaixa : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // Reads the station settings into the controls.
    explicit TfrmDlgConfigInicialCaixa(bool primeiroUso, QWidget* parent = nullptr);
    ~TfrmDlgConfigInicialCaixa() override;

    // Shows the dialog modally; true when the operator confirmed and the settings were saved.
    static bool Executar(bool primeiroUso, QWidget* parent = nullptr);

    // The station's operation mode that a selected item stands for; -1 when none is selected.
    int ModoSelecionado() const;
    // Every check of the dialog, in order; raises core::EValidationError on the first
    // refusal and writes nothing.
    void Validar() const;
    // The printer settings as the controls hold them (no checks).
    TAjustesEstacao AjustesImpressoras() const;
    // Every setting the dialog writes, the confirmation flag included (no checks).
    TAjustesEstacao AjustesCompletos() const;

    // The maker's line and address printed on the test page.
    static inline const QString kFabricante = QStringLiteral("Brivantec Serviços LTDA.");
    static inline const QString kSiteFabricante = QStringLiteral("https://www.brivantec.com.br");

    // The test page's text (receipt tags), with the current company's data.
    static QString TextoPaginaTeste();

    static inline const QString kCaption = QStringLiteral("Configurações");
    static inline const QString kTitulo = QStringLiteral("Configurações de dispositivos");
    static inline const QString kTituloMensagem = QStringLiteral("Configuração");
    static inline const QString kMsgSucesso = QStringLiteral("Configuração realizada com sucesso");
    static inline const QString kMsgSucessoReiniciar = QStringLiteral(
        "Configuração realizada com sucesso, saia e entre novamente no sistema para que as configuraçoes entrem em "
        "vigor");
    static inline const QString kMsgModoInvalido =
        QStringLiteral("O modo de operação não foi configurado corretamente");
    static inline const QString kMsgCopiasDanfe =
        QStringLiteral("Erro: O número de cópias deve ser no mínimo 1(um). Verifique e tente novamente");
    static inline const QString kMsgPastaUniDanfe =
        QStringLiteral("Erro: O diretório UniDANFE informado é inválido. Verifique e tente novamente");
    static inline const QString kMsgPastaArquivo = QStringLiteral(
        "Erro: O diretório para salvar o arquivo de impressão é inválido. Verifique e tente novamente");
    static inline const QString kTituloPasta = QStringLiteral("Selecione a pasta");

    // Scale models, in the order of the combo, as stored.
    static const QStringList& ModelosBalanca();

    QTabWidget* pgcConfig;
    // "Modo de operação"
    QGroupBox* rgModoOperacao;
    QRadioButton* rbModoCFe;
    QRadioButton* rbModoNFCe;
    QRadioButton* rbModoRomaneio; // null unless cod_cliente is 1
    QButtonGroup* grpModo;
    // "Outras"
    QLabel* lblPosPadrao;
    QComboBox* dlcbPosPadrao;
    // "Balança"
    QCheckBox* chkUsarBalanca;
    QComboBox* cbModeloBalanca;
    QComboBox* cbPortaBalanca;
    QComboBox* cbBaudRateBalanca;
    // "Impressão de cupons"
    QComboBox* cbModeloCupom;
    QRadioButton* rbSerialCupom;
    QRadioButton* rbSpoolerCupom;
    QRadioButton* rbArquivoCupom;
    QRadioButton* rbUniDanfeCupom;
    QRadioButton* rbPdfCupom;
    QComboBox* cbPortaCupom;
    QComboBox* cbVelocidadeCupom;
    QLabel* lblImpressoraCupom;
    QComboBox* cbImpressoraCupom;
    QLabel* lblPastaArquivoCupom;
    QLineEdit* edtPastaArquivoCupom;
    QToolButton* btnPastaArquivoCupom;
    QLineEdit* edtPastaUniDanfe;
    QToolButton* btnPastaUniDanfe;
    QSpinBox* edtCopiasDanfe;
    QCheckBox* chkPreVisualizarDanfe;
    QCheckBox* chkEnviarEmailDanfe;
    QSpinBox* edtLinhasCupom;
    QCheckBox* chkGuilhotinaCupom;
    QCheckBox* chkCabecalhoCupom;
    QSpinBox* edtViasCupom;
    QPushButton* btnTesteCupom;
    // "Impressão de relatórios"
    QComboBox* cbModeloRelatorio;
    QRadioButton* rbSerialRelatorio;
    QRadioButton* rbSpoolerRelatorio;
    QRadioButton* rbArquivoRelatorio;
    QComboBox* cbPortaRelatorio;
    QComboBox* cbVelocidadeRelatorio;
    QLabel* lblImpressoraRelatorio;
    QComboBox* cbImpressoraRelatorio;
    QLabel* lblPastaArquivoRelatorio;
    QLineEdit* edtPastaArquivoRelatorio;
    QToolButton* btnPastaArquivoRelatorio;
    QSpinBox* edtLinhasRelatorio;
    QCheckBox* chkGuilhotinaRelatorio;
    QCheckBox* chkCabecalhoRelatorio;
    QSpinBox* edtViasRelatorio;
    QPushButton* btnTesteRelatorio;

    // Validates and writes the printer settings, then prints the page on that printer as
    // many times as its copies.
    void ImprimirPaginaTeste(bool cupom);

protected:
    // Validates, writes everything, sets the run-time mode on first use, tells the operator.
    virtual void btnOkClick();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CriarPaginas();
    void Carregar();
    void AtualizarCupom();
    void AtualizarRelatorio();
    void EscolherPasta(QLineEdit* edit);
    void ValidarImpressoras() const;
    // What a handler raises ends here: logged and shown; the dialog stays open.
    void Tratar(const std::function<void()>& acao);

    bool m_primeiroUso;
    int m_modoAnterior = 0;
};

// The set-up from the options menu (false) or on first use (true); true when confirmed.
bool ExecutarConfiguracaoEstacao(bool primeiroUso, QWidget* parent = nullptr);

// The program's start-up registers the dialog (ExecutarConfiguracaoEstacao) as the facade's
// first-use set-up; until then the facade tells the operator it is not available. False when
// the operator cancelled.
using TConfiguracaoEstacao = std::function<bool(bool primeiroUso)>;
inline constexpr core::TChaveServico<TConfiguracaoEstacao> kConfiguracaoEstacao{"configuração da estação"};

} // namespace shell
