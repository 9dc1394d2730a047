#pragma once
// The list of the electronic documents this station issued in a period (NFC-e, CF-e and
// picking lists), newest first, in which the operator picks one for the reprint. The loaded
// rows are filtered in memory by document number, customer name, CPF/CNPJ or access key; the
// typed text is matched literally, whatever characters it holds.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Variant.h"
#include "data/Empresas.h"
#include "ui/DlgGeneric.h"

class QComboBox;
class QLabel;

namespace data {
class TConsulta;
}
namespace ui {
class TzvButton;
class TzvDBGrid;
class TzvEdit;
} // namespace ui

namespace shell {

class TfmePeriodo;

enum TCampoFiltroCFe : int { cfcDocumento = 0, cfcNomeCliente = 1, cfcCpfCnpj = 2, cfcChaveAcesso = 3 };

// The longest text the filter kind takes; another kind raises core::EValidationError
// "Campo de pesquisa inválido".
int TamanhoMaximoFiltroCFe(int campo);
// The stored filter kind as the dialog opens with it: 0 when outside the list.
int CampoFiltroCFeValido(int campo);
// Whether a row passes the filter: the text, upper-cased, is contained in the kind's column
// (for the access key, in the key or in the cancellation's key), upper-cased. `valor` gives a
// column's text by name. A blank text lets every row pass.
bool PassaFiltroCFe(int campo, const QString& texto, const std::function<QString(const QString& coluna)>& valor);

// The chosen document.
struct TCFeEscolhido
{
    QString chaveAcesso;
    QString modelo;
    QString status;
    QString finCupom;
    QString email;
    int id = 0;
};

class TfrmDlgSelecionarCFe : public ui::TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    // `estacao` is the till number whose documents are listed.
    explicit TfrmDlgSelecionarCFe(int estacao, QWidget* parent = nullptr);
    ~TfrmDlgSelecionarCFe() override;

    // Shows the list of this till's documents; true on OK with the chosen row's access key,
    // model, status, fin_cupom, e-mail address and id (the outputs are left alone otherwise).
    static bool Executar(QString& chaveAcesso, QString& modelo, QString& status, QString& finCupom, QString& email,
                         int& id, QWidget* parent = nullptr);

    // Reloads the documents of the period (btnAtualizar); the period must have both dates.
    void Atualizar();
    // The filter kind (F4..F7): the text is cleared and the field takes the kind's length.
    void SetCampoFiltro(int campo);
    int CampoFiltro() const;
    // The filter is applied to the loaded rows only.
    bool FiltroAtivo() const;
    // The current row as the outputs; false when the list is empty.
    bool LinhaAtual(TCFeEscolhido& escolhido) const;
    // Sorts by the grid column (a click on its title): ascending first, then toggling.
    void OrdenarPorColuna(int coluna);
    // "idx_<campo>" or "idx_<campo>$Desc"; empty for the query's own order.
    QString IndiceAtual() const { return m_indice; }

    QLabel* lblFiltroItens;
    QComboBox* cboFiltro;
    ui::TzvEdit* edtFiltro;
    ui::TzvButton* btnLimparFiltroItens;
    TfmePeriodo* fmePeriodo1;
    ui::TzvButton* btnAtualizar;
    ui::TzvDBGrid* dbgCuponsFiscais;
    data::TClientDataSet cdsCFe;

    static inline const QString kCaption = QStringLiteral("Listagem de Cupons Fiscais ");
    static inline const QString kTitulo = QStringLiteral("Listagem de Cupons Fiscais");
    static inline const QString kConfigCampoFiltro = QStringLiteral("balcao_nfce.campo_filtro");
    static inline const QString kMsgCampoInvalido = QStringLiteral("Campo de pesquisa inválido");
    static inline const QString kMsgPeriodoIncompleto =
        QStringLiteral("Informe as datas inicial e final do período.");
    static inline const QString kMsgNenhumDocumento = QStringLiteral("Nenhum documento selecionado.");

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;

private:
    void CarregarCds(data::TClientDataSet& cds, bool refresh);
    void FiltroMudou();
    void LimparFiltro();
    void Confirmar();
    void FocoMudou(QWidget* novo);
    bool FocoNoFiltro() const;
    void MostrarErro(const QString& texto);

    int m_estacao;
    // The rows of the last query, in its order, and its columns.
    struct TColuna
    {
        QString nome;
        platform::FieldType tipo;
        int tamanho;
        int escala;
    };
    std::vector<TColuna> m_colunas;
    std::vector<std::vector<core::Variant>> m_linhas;
    QString m_indice;
    bool m_mostrado = false;
};

} // namespace shell
