#pragma once
// The term-payment dialog of the on-account sale (Shift+F8): the customer, the due date
// from the customer's payment day, the state of the customer's credit account and overdue
// titles. The payment goes through when the account allows it. A customer not in good
// standing (titles overdue beyond what the company tolerates) can still be let through by a
// supervisor, so OK stays enabled there and asks for the supervisor. A customer that is
// unknown, inactive, without an account, with the account blocked or without the balance
// has nothing to authorise: OK stays disabled.
//
// The supervisor approval belongs to the till shell, which registers it under
// kSenhaSupervisorVenda at start-up; the dialog reads it when OK asks for it.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

#include "sale/AutorizacaoVenda.h"
#include "sale/DialogosAcoesVenda.h"
#include "ui/DlgGeneric.h"

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace commerce {
class TClientes;
}

namespace ui {
class TzvEdit;
}

namespace sale {

// The supervisor approval: true when a supervisor confirmed, with the name.
using TAprovacaoSupervisor = TSolicitarSenhaSupervisor;

class TfrmDlgPagamentoPrazo : public ui::TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    // An empty supervisor: the one registered under kSenhaSupervisorVenda when OK asks for it.
    TfrmDlgPagamentoPrazo(TAprovacaoSupervisor supervisor, QWidget* parent = nullptr);
    ~TfrmDlgPagamentoPrazo() override;

    QTabWidget* pgcPrazo;
    QWidget* tbsPagamento;
    QWidget* tbsSituacao;
    ui::TzvEdit* edtValorPGTO;
    ui::TzvEdit* edtCodCliente;
    QToolButton* spdFindCliente;
    ui::TzvEdit* edtNomeCliente;
    QDateEdit* edtDataVencto;
    ui::TzvEdit* edtObservacao;
    ui::TzvEdit* edtApelido;
    ui::TzvEdit* edtFone;
    ui::TzvEdit* edtEndereco;
    ui::TzvEdit* edtCidade;
    ui::TzvEdit* edtBairro;
    ui::TzvEdit* edtUF;
    QLabel* lblAviso;
    QTimer* Timer1;
    QLabel* lblContaBloqueada;
    ui::TzvEdit* edtLimite;
    ui::TzvEdit* edtDebito;
    ui::TzvEdit* edtDisponivel;
    QPlainTextEdit* MemSituacaoCliente;

    // The day the payment-day rule counts from (today unless set before the customer is taken).
    QDate hoje = QDate::currentDate();

    // The amount and the proposed due date in; on OK the customer, the due date and the remark.
    // The sale screen's term-payment dialog (kDlgPagamentoPrazo).
    static bool Execute(double valor, const QDate& vencimentoProposto, TPagamentoPrazo& resultado);

    void SetValor(double valor);
    // The account and situation check of the customer in the customers module.
    void VerificarSituacaoCliente(int clienteId);
    void MostrarAviso(const QString& texto, bool piscar, const QColor& cor);
    bool SituacaoAceita() const { return m_situacaoAceita; }
    // The customer the last check took (0 for none).
    int ClienteVerificado() const { return m_clienteVerificado; }

    static inline const QString kTitulo = QStringLiteral("Pagamento à Prazo");
    static inline const QString kTituloMensagens = QStringLiteral("Pagamento à prazo");
    static inline const QString kClienteNaoCadastrado = QStringLiteral("(CLIENTE NÃO CADASTRADO)");
    static inline const QString kClienteInativo = QStringLiteral("(CLIENTE INATIVO)");
    static inline const QString kMsgFaltaAprovarCredito = QStringLiteral("Falta aprovar o crédito do cliente");
    static inline const QString kAvisoFaltaAprovarCredito = QStringLiteral("Falta aprovar o crédito do cliente.");
    static inline const QString kAvisoContaBloqueada = QStringLiteral("Conta Bloqueada!!! Consulte a Gerência.");
    static inline const QString kAvisoSaldoInsuficiente = QStringLiteral("Saldo Insuficiente");
    static inline const QString kAvisoVerifiqueConta = QStringLiteral("Verifique a conta do cliente.");
    static inline const QString kContaOk = QStringLiteral("O conta deste cliente está OK.");
    static inline const QString kClienteEmAtraso = QStringLiteral("O cliente não está em boa situacao com a empresa.");
    static inline const QString kMsgDataAnterior =
        QStringLiteral("Atenção, a data do pagamento (%s) deve ser igual ou posterior a data atual!");
    static inline const QString kMsgConfirmaCancelamento =
        QStringLiteral("Atenção! ao cancelar a operação, o pagamento deverá ser refeito. Confirma?");
    static inline const QString kMsgSupervisorIndisponivel =
        QStringLiteral("A autorização do supervisor não está disponível neste programa");

    static inline const QColor kCorAviso{0xFF, 0x80, 0x80};
    static inline const QColor kCorAvisoApagado{0xEA, 0xEA, 0xEA};

    void reject() override;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;
    void edtCodClienteExit();
    void btnOkClick();
    // The customer search (F3 in the code, or the button): its code and name come back.
    void PesquisarCliente();

private:
    void Protegido(const std::function<void()>& handler);
    void LimparDetalhes();
    void RecusarCodigo(const QString& nome);
    void PintarCodigo(bool recusado);
    void SetDinheiro(ui::TzvEdit* campo, double valor);

    TAprovacaoSupervisor m_supervisor;
    std::unique_ptr<commerce::TClientes> m_clientes;
    double m_valor = 0;
    bool m_situacaoAceita = false;
    int m_clienteVerificado = 0;
    bool m_confirmandoSaida = false;
};

} // namespace sale
