#pragma once
// The base of the lists of fiscal documents of a period (the issued documents of a till, the
// pending picking lists): the period frame, the filter kinds F4.. with their field, the grid
// over the loaded rows, sorted by a column title. The rows are filtered in memory by document
// number, customer name, CPF/CNPJ or access key; the typed text is matched literally, whatever
// characters it holds. Each list gives its statement and what OK does.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Variant.h"
#include "data/Empresas.h"
#include "ui/DlgGeneric.h"
#include "ui/zvDBCtrls.h"

class QComboBox;
class QLabel;

namespace data {
class TConsulta;
}
namespace ui {
class TzvButton;
class TzvEdit;
} // namespace ui

namespace shell {

class TfmePeriodo;

enum TCampoFiltroCFe : int { cfcDocumento = 0, cfcNomeCliente = 1, cfcCpfCnpj = 2, cfcChaveAcesso = 3 };

// The longest text the filter kind takes; another kind raises core::EValidationError
// "Campo de pesquisa inválido".
int TamanhoMaximoFiltroCFe(int campo);
// The stored filter kind as a list of `quantidade` kinds opens with it: 0 when outside.
int CampoFiltroValido(int campo, int quantidade);
// Whether a row passes the filter: the text, upper-cased, is contained in the kind's column
// (for the access key, in the key or in the cancellation's key), upper-cased. `valor` gives a
// column's text by name. A blank text lets every row pass.
bool PassaFiltroCFe(int campo, const QString& texto, const std::function<QString(const QString& coluna)>& valor);

class TfrmDlgListaDocumentos : public ui::TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    ~TfrmDlgListaDocumentos() override;

    // Reloads the documents of the period (btnAtualizar); the period must have both dates.
    void Atualizar();
    // The filter kind (F4..): the text is cleared and the field takes the kind's length; a kind
    // outside the combo raises core::EValidationError kMsgCampoInvalido.
    void SetCampoFiltro(int campo);
    int CampoFiltro() const;
    // The filter is applied to the loaded rows only.
    bool FiltroAtivo() const;
    // Sorts by the grid column (a click on its title): ascending first, then toggling.
    void OrdenarPorColuna(int coluna);
    // "idx_<campo>" or "idx_<campo>$Desc"; empty for the query's own order.
    QString IndiceAtual() const { return m_indice; }

    QLabel* lblTitulo;
    QLabel* lblFiltroItens;
    QComboBox* cboFiltro;
    ui::TzvEdit* edtFiltro;
    ui::TzvButton* btnLimparFiltroItens;
    TfmePeriodo* fmePeriodo1;
    ui::TzvButton* btnAtualizar;

    // Shared by every list: the kind chosen last in any of them.
    static inline const QString kConfigCampoFiltro = QStringLiteral("balcao_nfce.campo_filtro");
    static inline const QString kMsgCampoInvalido = QStringLiteral("Campo de pesquisa inválido");
    static inline const QString kMsgPeriodoIncompleto =
        QStringLiteral("Informe as datas inicial e final do período.");
    static inline const QString kMsgNenhumDocumento = QStringLiteral("Nenhum documento selecionado.");

protected:
    // `filtros` are the combo's texts, the kinds from 0; `colunas` the grid's.
    TfrmDlgListaDocumentos(const QString& nome, const QString& titulo, const QStringList& filtros,
                           const QString& nomeGrade, const QList<ui::TDBGridColumn>& colunas, QWidget* parent);

    // The statement and its own parameters; the base binds "dt_ini" and "dt_fin".
    virtual void PrepararConsulta(data::TConsulta& consulta) = 0;
    // OK, Ctrl+Enter or a double click on the grid.
    virtual void Confirmar() = 0;

    ui::TzvDBGrid* Grade() const { return m_grade; }
    data::TClientDataSet& Linhas() { return m_cds; }
    const data::TClientDataSet& Linhas() const { return m_cds; }
    bool TemLinha() const;
    void MostrarErro(const QString& texto);

    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;

private:
    void CarregarCds(data::TClientDataSet& cds, bool refresh);
    void FiltroMudou();
    void LimparFiltro();
    void FocoMudou(QWidget* novo);
    bool FocoNoFiltro() const;

    ui::TzvDBGrid* m_grade;
    data::TClientDataSet m_cds;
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
