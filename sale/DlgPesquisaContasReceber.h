#pragma once
// The search of customer titles (CONTASRECEBER) by document, customer code, customer name or
// CPF/CNPJ, with the current title's fields under the grid; the receipt of a title opens it
// to fill its document and split. What is listed and how comes from the titles' search
// (payments/PesquisaTitulos.h); the options say which statuses are listed.
#include "core/Bundle.h"
#include "payments/PesquisaTitulos.h"
#include "ui/DlgPesquisa.h"

class QLabel;

namespace sale {

class TfrmDlgPesquisaContasReceber : public ui::TfrmDlgPesquisa
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaContasReceber(QWidget* parent = nullptr);

    // "ExibirAbertos" (true), "ExibirBaixados" and "ExibirCancelados" (false).
    core::IConfigurationPtr Opcoes;

    QLabel* lblDocumento;
    ui::TzvEdit* edtDocumento;
    QLabel* lblParticipante;
    ui::TzvEdit* edtCodParticipante;
    ui::TzvEdit* edtNomeParticipante;
    QLabel* lblTipo;
    ui::TzvEdit* edtTipo;
    QLabel* lblDataEmissao;
    ui::TzvEdit* edtDataEmissao;
    QLabel* lblDataVencimento;
    ui::TzvEdit* edtDataVencimento;
    QLabel* lblValorNominal;
    ui::TzvEdit* edtValorNominal;
    QLabel* lblStatus;
    ui::TzvEdit* edtStatus;

    // The options: a copy of the program's default options of the title searches when
    // `usarOpcoesGlobais`, else none, with the items of `opcoes` ("ExibirAbertos=True")
    // set on them; then SelecionarComOpcoes.
    static bool Selecionar(core::IBundlePtr& resultado, const QString& opcoes, bool usarOpcoesGlobais);
    // `resultado` is a new bundle at once; the given options (none when null) are merged into
    // the dialog's own. On OK it holds "documento" and "desdobramento" of the chosen title
    // and the answer is true; otherwise it stays empty.
    static bool SelecionarComOpcoes(core::IBundlePtr& resultado, const core::IBundlePtr& opcoes);

    const payments::TPesquisaTitulos& Pesquisa() const { return m_pesquisa; }
    // Exposed for the tests: the search of the chosen field and text into Query1's parts.
    void MontarPesquisa() { BuildSearchSQL(); }

protected:
    // A text the search refuses (no digit of a CPF/CNPJ, a code out of range, no status
    // asked for) is told to the operator, and nothing is searched.
    void ValidateSearch() override;
    void BuildSearchSQL() override;
    void SearchFieldChanged() override;

private:
    void MostrarTitulo();

    payments::TPesquisaTitulos m_pesquisa;
};

} // namespace sale
