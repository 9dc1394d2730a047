#pragma once
// The sale screen's remaining keys: product search (F3), consumer data (F10), calculator
// (Shift+F10), cheque editing (F12) with the field rules of the cheque and voucher lists,
// price table (Ctrl+T), manual note number (Ctrl+N) and the keys that only log (Ctrl+G,
// Ctrl+F). The controller logs each key, marks the screen busy and checks the action's
// enabled condition; the routines here check the rest. Dialogs and what belongs to the
// form or to the till shell come in as services; members left empty fall back to the
// defaults named.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "core/Variant.h"
#include "sale/AcoesVenda.h"
#include "sale/AutorizacaoVenda.h" // TSolicitarSenhaSupervisor
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/PagamentosVenda.h" // kMsgVendaNaoAberta

namespace data {
class IConsulta;
}

namespace platform {
class TDataSet;
class TField;
} // namespace platform

namespace sale {

class TfrmDlgEditarDadosConsumidor;

inline const QString kMsgCaixaBloqueadoTabelaPrecos =
    QStringLiteral("O Caixa está bloqueado. Não é possível alterar a tabela de preços.");
inline const QString kMsgCaixaBloqueadoUsuarioTabelaPrecos =
    QStringLiteral("O Caixa está bloqueado pelo usuário (%s). Não é possível alterar a tabela de preços.");
inline const QString kMsgTabelaPrecosVendaEmAndamento =
    QStringLiteral("Não é possível selecionar uma tabela de preços se a venda estiver em andamento.");
inline const QString kMsgTabelaPrecosNaoImplementada = QStringLiteral("Tabela de preços não implementada.");
inline const QString kTituloNotaManual = QStringLiteral("Lançamento de Nota Manual");
inline const QString kPromptNotaManual = QStringLiteral("Indique o Numero da NF");
inline const QString kMsgCpfInvalido = QStringLiteral("CPF inválido");
inline const QString kMsgCnpjInvalido = QStringLiteral("CNPJ inválido");
// The station setting with the calculator's command line, and its default.
inline const QString kChaveCalculadora = QStringLiteral("Miscelaneas.Calculadora");
inline const QString kCalculadoraPadrao = QStringLiteral("CALC.EXE");
inline const QString kMsgCalculadoraNaoConfigurada =
    QStringLiteral("A calculadora não está configurada nesta estação (%s).");
inline const QString kMsgCalculadoraNaoIniciada =
    QStringLiteral("Não foi possível iniciar a calculadora: \"%s\". Verifique a configuração da estação (%s).");
inline const QString kMsgSupervisorIndisponivel =
    QStringLiteral("A autorização do supervisor não está disponível neste programa");

// The till facts the actions read, asked for at each action.
using TSituacaoOutrasAcoes = TSituacaoAcoesVenda;

struct TServicosOutrasAcoes
{
    std::function<TSituacaoOutrasAcoes()> situacao; // empty: a closed till
    // F3: the till's product search (empty: TfrmDlgPesquisaProdutoCaixa::Execute).
    std::function<bool(core::IBundlePtr& resultado)> pesquisarProduto;
    // F10: shows the filled dialog modally, true on OK (empty: exec).
    std::function<bool(TfrmDlgEditarDadosConsumidor& dialogo)> executarDadosConsumidor;
    // After F10's OK: the sale's customer changed (the credit labels follow it).
    std::function<void()> clienteAlterado;
    // Shift+F10: starts a program detached, true when it started (empty: QProcess).
    std::function<bool(const QString& programa, const QStringList& argumentos)> iniciarPrograma;
    // F12: the cheque editor, true on OK (empty: TfrmDlgAbreCheques::Executar).
    std::function<bool(platform::TDataSet& cheques)> editarCheques;
    // Ctrl+T: the supervisor (empty: the one under kSenhaSupervisorVenda) and the table
    // dialog (empty: TfrmDlgSelecionaTabelaPrecos::Execute).
    TSolicitarSenhaSupervisor solicitarSenhaSupervisor;
    std::function<bool(quint8& tabela)> selecionarTabela;
    // Ctrl+N: the standard input box, true on OK (empty: QInputDialog).
    std::function<bool(const QString& titulo, const QString& prompt, QString& valor)> inputBox;
    // Cheque rules: the cheque customer dialog (empty: TfrmDlgCadCliCheque::Executar).
    std::function<bool(QString& nome, QString& fone)> cadastroClienteCheque;
    // The sale's cheque list (F12 edits it).
    platform::TDataSet* cheques = nullptr;
};

class TOutrasAcoesVenda
{
public:
    TOutrasAcoesVenda(salecore::TContextoVenda& contexto, TServicosOutrasAcoes servicos);
    ~TOutrasAcoesVenda();
    TOutrasAcoesVenda(const TOutrasAcoesVenda&) = delete;
    TOutrasAcoesVenda& operator=(const TOutrasAcoesVenda&) = delete;

    // actProcuraProduto, actEditarDadosCliente, actCalculadora, actAbreCheques,
    // actTabelaPrecos, actLancarNotaManual, actAbrirGaveta and actMenuMFe; false otherwise.
    bool ExecutarAcao(salecore::TAcaoVenda acao);

    void ProcurarProduto();
    // The consumer dialog over the sale's consumer data; true on OK (the data copied back).
    // A non-zero mode makes the dialog insist on CPF/CNPJ and name.
    bool EditarDadosConsumidor(int modo);
    void Calculadora();
    void AbrirCheques();
    void TabelaPrecos();
    void LancarNotaManual();

    // Attaches the field rules to a list (the sale's cheques and vouchers); a list without
    // the rule's fields is left alone. Rules are skipped while the sale is being rebuilt.
    void LigarRegrasCheques(platform::TDataSet& lista);
    void DSChequesDataChange(platform::TDataSet& lista, platform::TField& campo);

    TServicosOutrasAcoes& Servicos() { return m_servicos; }

private:
    TSituacaoOutrasAcoes Situacao() const;
    void Avisar(const QString& texto);
    void CpfCnpjAlterado(platform::TDataSet& lista);
    void BancoAlterado(platform::TDataSet& lista);
    // The registered customer with the number (CPF in acpf, CNPJ in acgc) of the current
    // company: false when none.
    bool LocalizarCliente(const QString& digitos, int& codigo, QString& nome);
    int CadastrarClienteCheque(const QString& nome, const QString& fone, const QString& digitos);

    salecore::TContextoVenda& m_ctx;
    TServicosOutrasAcoes m_servicos;
    bool m_regrasEmCurso = false;
    // Prepared once per screen, on first use, on the lookup session.
    std::shared_ptr<data::IConsulta> m_qryClienteCpf;
    std::shared_ptr<data::IConsulta> m_qryClienteCnpj;
    std::shared_ptr<data::IConsulta> m_qryBanco;
    std::shared_ptr<data::IConsulta> m_qryClientePedido;
};

} // namespace sale
