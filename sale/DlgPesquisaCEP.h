#pragma once
// The postal-code search: by CEP or by street, within a state and a city, over the
// register of postal codes.
#include "core/Bundle.h"
#include "ui/DlgPesquisa.h"

class QComboBox;
class QLabel;

namespace sale {

class TfrmDlgPesquisaCEP : public ui::TfrmDlgPesquisa
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaCEP(QWidget* parent = nullptr);
    ~TfrmDlgPesquisaCEP() override;

    QComboBox* lkEditUF;
    QComboBox* dlcbCidade;
    QLabel* lblTipo;
    QLabel* lblLogradouro;
    QLabel* lblComplemento;
    QLabel* lblBairro;
    QLabel* lblCidade;
    QLabel* lblUF;

    static inline const QString kCampoCEP = QStringLiteral("CEP");
    static inline const QString kCampoLogradouro = QStringLiteral("Logradouro");

    // On OK a new bag with "cep", "endereco" (type, a blank and the street), "complemento",
    // "nome_bairro", "nome_cidade", "cod_ibge" and "uf" of the chosen row.
    static bool Selecionar(core::IBundlePtr& resultado, QWidget* parent = nullptr);
    // The chosen row of the open result as that bag.
    core::IBundlePtr Resultado();

protected:
    void BuildSearchSQL() override;
    void SearchFieldChanged() override;
    void showEvent(QShowEvent* event) override;

private:
    void AbrirCidades();
    void MostrarLinha();
    bool m_mostrado = false;
};

} // namespace sale
