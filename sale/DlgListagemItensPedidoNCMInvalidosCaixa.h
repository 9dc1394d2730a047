#pragma once
// The products of an order whose NCM code is invalid: the operator must tick that the
// warning was read before OK can be pressed. The caller creates the dialog, gives it the
// rows (SetDSItems) and shows it modally. "Exportar" writes the list to a file.
#include <QString>

#include "ui/DlgGeneric.h"

class QCheckBox;
class QLabel;

namespace platform {
class TDataSet;
}

namespace ui {
class TzvDBGrid;
}

namespace sale {

enum class TTipoExportacaoGrade { CSV, Tabulado, Texto, HTML };

// The grid's columns and every row of its dataset as the kind of file; raises
// core::EOperacaoInvalida with the file's name when it cannot be written.
void ExportarGrade(ui::TzvDBGrid* grade, const QString& arquivo, TTipoExportacaoGrade tipo);

class TfrmDlgListagemItensPedidoNCMInvalidosCaixa : public ui::TfrmDlgOkCancelHelpApp
{
    Q_OBJECT
public:
    explicit TfrmDlgListagemItensPedidoNCMInvalidosCaixa(QWidget* parent = nullptr);
    ~TfrmDlgListagemItensPedidoNCMInvalidosCaixa() override;

    QLabel* lblAviso;
    ui::TzvDBGrid* dbgItems;
    QCheckBox* chkConfirmaLeitura;

    // The rows; the dataset must outlive the dialog or be taken away (nullptr) first.
    void SetDSItems(platform::TDataSet* itens);
    platform::TDataSet* DSItems() const;

    static inline const QString kTitulo = QStringLiteral("Produtos com classificação fiscal inválida");
    static inline const QString kProgressoExportacao = QStringLiteral("Exportando DBGrid");

protected:
    // The product name and version are not put in the header: it keeps the title.
    void SetupAppHeader() override {}
    // Ctrl+Enter presses OK only while OK is enabled.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void chkConfirmaLeituraClick();
    void btnExportarClick();
};

// The rows shown modally; true when the operator read them and pressed OK.
bool MostrarItensNcmInvalidos(platform::TDataSet& linhas);

} // namespace sale
