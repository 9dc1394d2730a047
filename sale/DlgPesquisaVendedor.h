#pragma once
// The search of sellers and brokers (VENDEDORES) by code, name, nickname or broker code,
// with the current row's fields shown under the grid. The typed text is always bound.
#include "core/Bundle.h"
#include "ui/DlgPesquisa.h"

class QLabel;

namespace sale {

class TfrmDlgPesquisaVendedor : public ui::TfrmDlgPesquisa
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaVendedor(QWidget* parent = nullptr);

    // Search options.
    static constexpr quint8 kSomenteVendedores = 1; // type "V"
    static constexpr quint8 kSomenteCorretores = 2; // type "C" (without bit 1)
    static constexpr quint8 kIncluirInativos = 4;
    static constexpr quint8 kTodos = 7;             // every type, inactive ones too

    quint8 Opcoes = kSomenteVendedores;

    QLabel* lblCodigo;
    ui::TzvEdit* edtCodigo;
    QLabel* lblNome;
    ui::TzvEdit* edtNome;
    QLabel* lblApelido;
    ui::TzvEdit* edtApelido;
    QLabel* lblCodCorretor;
    ui::TzvEdit* edtCodCorretor;

    // A new bundle always; on OK it holds "codigo" (integer), "codigo_corretor" and "nome"
    // of the chosen row.
    static bool Execute(core::IBundlePtr& resultado, quint8 opcoes);

    static inline const QString kMsgCampoNaoImplementado = QStringLiteral("Campo de Pesquisa não implementado");

    // Exposed for the tests: the search of the chosen field and text into Query1's parts.
    void MontarPesquisa() { BuildSearchSQL(); }

protected:
    void BuildSearchSQL() override;
    QString GetOrderFieldName(int column) override;
    void SearchFieldChanged() override;

private:
    void MostrarRegistro();
};

} // namespace sale
