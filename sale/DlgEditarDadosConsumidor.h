#pragma once
// The consumer data of a sale: CPF/CNPJ, name and address, with the registered customer
// recognised by the number (or chosen in the customer search) and its available credit.
#include <QString>
#include <functional>

#include "core/Bundle.h"
#include "core/Variant.h"
#include "data/Consulta.h"
#include "ui/DlgGeneric.h"

class QCheckBox;
class QLabel;
class QToolButton;

namespace ui {
class TzvEdit;
}

namespace sale {

class TfmeEndereco;

// The consumer fields of the sale screen, as the dialog takes and gives them.
struct TDadosConsumidor
{
    int ClienteId = 0; // 0: no registered customer
    QString Nome;
    QString CpfCnpj;
    QString Cep;
    QString UF;
    QString Cidade;
    QString CodMunicipio;
    QString Bairro;
    QString Logradouro;
    int Numero = 0; // 0: none
    QString PontoReferencia;
    bool InformarCpfNoCupom = true;
    double CreditoDisponivel = 0; // read only: the customer's credit balance
};

class TfrmDlgEditarDadosConsumidor : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    TfrmDlgEditarDadosConsumidor(QWidget* parent, bool obrigatorio);
    ~TfrmDlgEditarDadosConsumidor() override;

    ui::TzvEdit* edtCNPJ;
    QToolButton* spdFindCliente;
    ui::TzvEdit* edtCodigo;
    ui::TzvEdit* edtNomeCliente;
    QLabel* lblCreditoDisponivel;
    ui::TzvEdit* edtVrCredito;
    QCheckBox* chkInformarCPFCupom;
    TfmeEndereco* fmeEndereco1;

    void Preencher(const TDadosConsumidor& dados);
    TDadosConsumidor Dados() const;

    QString Nome() const;
    void SetNome(const QString& value);
    QString CpfCnpj() const;
    void SetCpfCnpj(const QString& value);
    int ClienteId() const;
    void SetClienteId(int value);
    bool InformarCpfNoCupom() const;
    double CreditoDisponivel() const { return m_credito; }
    QString EnderecoCompleto() const;

    void reject() override;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtCNPJExit(bool forcar);
    void PesquisarCliente();
    void PreencherDoCliente(const data::IConsultaPtr& cliente);
    void PesquisarCEP();
    void CepAlterado();
    void CepSelecionado(const core::IBundlePtr& resultado);
    void btnOkClick();
    void Bloquear(bool value);
    void MostrarCredito(double valor);
    double LimiteMinimo() const;
    void Protegido(const std::function<void()>& handler);

    bool m_obrigatorio;
    bool m_mostrado = false;
    bool m_ocupado = false;
    double m_credito = 0;
    QString m_numeroConferido; // the last number looked up
};

} // namespace sale
