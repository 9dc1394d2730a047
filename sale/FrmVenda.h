#pragma once
// The sale screen: the cash desk's main window, a thin Qt view over ControladorVenda. Key
// presses go to the controller; what the controller shows comes back through IVisaoVenda.
// What the screen needs of the till shell (till flags, operator, numbers, a pending closing or
// cancellation) reaches it through the two interfaces below, which the shell registers.
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "commerce/DocFiscal.h"
#include "commerce/Produtos.h"
#include "core/Servicos.h"
#include "sale/AcoesVenda.h"
#include "sale/PaineisVenda.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/CancelamentosVenda.h"
#include "sale/ConexaoVenda.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/CupomUltimoDocumento.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/SessaoVenda.h"
#include "salecore/PagamentosVenda.h"
#include "sale/ExecutorTelaVenda.h"
#include "sale/RoboRomaneio.h"
#include "sale/SituacaoCaixaVenda.h"
#include "sale/TeclasRetidas.h"
#include "sale/TefVenda.h"
#include "salecore/VerificacoesFechamento.h"
#include "sale/TelaVenda.h"
#include "sale/TemaVenda.h"

class QLabel;
class QLineEdit;
class QTimer;
class QFrame;

namespace platform {
class IBalanca;
class TDataSet;
}

namespace salecore {
struct TVendaRecuperada;
class ICaixaMovimentosVenda;
class TItensVenda;
} // namespace salecore

namespace sale {

class TCupomFiscal;
class TfrmAjuda;
class TzvTecladoAutom;
class TEspelhoDisplay;
class TOutrasAcoesVenda;

class ICaixaTelaVenda : public IEventosTefCaixa
{
public:
    virtual TSituacaoCaixaVenda Situacao() = 0;
    virtual QString NomeOperador() = 0;
    virtual salecore::TConfiguracaoVenda Configuracao() = 0;
    // The station's colour theme number; read once, at creation.
    virtual int TemaCaixa() { return 0; }
    // The facade's queue of picking lists waiting for their coupon.
    virtual int QtdeRomaneiosPendentes() = 0;
    // Works off the first queued picking list (not forced); raises on a failure.
    virtual void EmitirCupomRomaneioPendente() = 0;
    // The same at once, whatever the item's age (Ctrl+E); raises where there is no queue.
    virtual void EmitirCupomRomaneioPendenteForcado();
    // Queues a stored picking list for its fiscal coupon.
    virtual void AdicionarRomaneioPendente(int notaId, const core::DateTime& dataVenda);
    // Takes a cancelled document out of that queue (nothing when it is not there).
    virtual void RemoverRomaneioPendente(int notaId) { (void)notaId; }
    // The products module of the sale; null where there is no database.
    virtual commerce::IProdutosPtr CriarProdutos() = 0;
    // The checks of the protected prompts; null: every protected prompt is refused.
    virtual salecore::IAutorizadorVenda* Autorizador() { return nullptr; }
    // The open session's movements the closing books on; null where there is no till.
    virtual salecore::ICaixaMovimentosVenda* MovimentosCaixa() { return nullptr; }
    // Ctrl+F12: the till's options menu over the screen; false when the till has none.
    virtual bool AbrirMenuCaixa(ITelaVenda& tela)
    {
        (void)tela;
        return false;
    }
};

// A cancellation the program was doing when it stopped, resumed when the screen is first
// shown (an interrupted closing the screen resumes itself from the rebuilt sale).
class IRetomadaVenda
{
public:
    virtual ~IRetomadaVenda() = default;
    virtual salecore::TOperacao OperacaoPendente() = 0;
    virtual void ContinuarCancelamento() = 0;
};

// What the till shell gives the screens made by the registered creator; without a till they
// see a closed till, and nothing pending without a resumer.
inline constexpr core::TChaveServico<ICaixaTelaVenda> kCaixaTelaVenda{"caixa da tela de venda"};
inline constexpr core::TChaveServico<IRetomadaVenda> kRetomadaVenda{"retomada da venda"};

inline const QString kMsgBalancaIndisponivel =
    QStringLiteral("Não foi possível ativar a balança; os produtos pesáveis não poderão ser vendidos. Erro: \r\n");

using salecore::kMsgRecuperacaoSeparada;

inline const QString kMsgTeclasFechamentoDescartadas =
    QStringLiteral("A venda não foi fechada; o que foi digitado durante o fechamento não foi registrado: %1");

// What the status bar calls the till's run-time operation mode (core::TModoOperacao).
QString TextoModoOperacao(int modo);

inline const QString kPerguntaSair = QStringLiteral("Tem certeza que quer sair?");
inline const QString kTituloSair = QStringLiteral("Sair do sistema");

class TfrmVenda : public QWidget,
                  public salecore::IVisaoVenda,
                  public ITelaVenda,
                  public salecore::ITelaOperacoesVenda,
                  public salecore::ITelaFechamentoVenda,
                  public salecore::ITelaCancelamento,
                  public salecore::ITelaCancelamentosVenda,
                  public salecore::ITelaCupomUltimoDocumento,
                  private TPaineisVenda
{
public:
    // Makes the scale device of the forms made afterwards. Empty: the serial scale.
    using TCriadorBalanca = std::function<std::unique_ptr<platform::IBalanca>()>;

    explicit TfrmVenda(std::shared_ptr<ICaixaTelaVenda> caixa = nullptr,
                       std::shared_ptr<IRetomadaVenda> retomada = nullptr, QWidget* parent = nullptr);
    ~TfrmVenda() override;

    salecore::ControladorVenda& Controlador() { return m_controlador; }
    // The routines of the sale operations; the screen keeps consultation mode itself.
    void SetExecutor(salecore::IExecutorVenda* executor);
    // The receipt list's font size for its width (the current size between 601 and 650).
    static int TamanhoFonteCupom(int largura, int atual) { return TPaineisVenda::TamanhoFonteCupom(largura, atual); }
    // The sale document, the sale's data and what the sale operations share.
    commerce::TzvVenda& Venda() { return m_venda; }
    // The sale's cheque and voucher lists.
    platform::TDataSet& Cheques() { return m_sessao->Cheques(); }
    salecore::TDadosVenda& Dados() { return m_dados; }
    salecore::TContextoVenda& Contexto() { return m_contexto; }
    // The sale session the form shows.
    salecore::TSessaoVenda& Sessao() { return *m_sessao; }
    // Item entry and discounts.
    salecore::TItensVenda& Itens() { return *m_itens; }
    // Payment entry (payment keys, amount prompt, F9).
    salecore::TPagamentosVenda& Pagamentos() { return *m_pagamentos; }

    void PrepararTela() override;
    void AjustarControlesResolucao();
    // F11 and Ctrl+F11: silent unless the till and the screen allow the change.
    void SetModoConsulta(bool on);
    void SetModoEmissao(bool on);
    void LimparPainel();
    // The theme applied at creation (after falling back from an unknown number).
    int Tema() const { return m_tema; }
    const ModosVenda& Modos() const { return *m_modos; }
    void SetRoboAtivo(bool on);
    // Runs the robot timer exactly when no sale is open, the form is visible, the till is not
    // blocked, the form is not busy and the robot is switched on.
    void AtualizarRobo(bool on) { m_robo->Atualizar(on); }
    bool RoboRodando() const { return m_robo->Rodando(); }
    // The robot's tick: works off the first queued picking list and starts counting again.
    void EmitirCupomRomaneio() { m_robo->Emitir(); }
    // Ctrl+E: the first queued picking list at once.
    void EmitirCupomRomaneioForcado() { m_robo->EmitirForcado(); }
    // Ctrl+F12: the till's options menu; false when the till has none.
    bool AbrirMenuCaixa() { return m_caixa && m_caixa->AbrirMenuCaixa(*this); }
    // F1: the window of the shortcut keys, made with the screen.
    void MostrarAjuda();
    // Alt+E: the courier, address and remark of a delivery sale.
    void DadosDaEntrega();
    // The sale's customer; the credit labels show only with one.
    void SetClienteId(std::optional<int> clienteId);
    // TEF was set up at creation and can be used.
    bool TefDisponivel() const { return m_tef.Disponivel(); }
    // The station's scale, active; null when the station has none or it could not be activated.
    platform::IBalanca* Balanca() const;
    void IniciarTimer2() override;
    bool Timer2Ativo() const;
    // The clock, the picking-list queue and the robot's countdown, every second.
    void Timer1Timer();
    // The one-shot second after a sale: a fresh screen, then the keys typed meanwhile.
    void Timer2Timer();
    // The typed line's keys (characters, Backspace, Enter) pressed while a closing runs and
    // until the next sale's screen is ready, held for it in their order; a closing that keeps
    // its sale sets them aside and says what they were.
    int TeclasRetidas() const { return m_teclasRetidas.Quantidade(); }
    // The watch over the database connection.
    TConexaoVenda& Conexao() { return *m_conexao; }

    // ---- IVisaoVenda ----
    void MostrarAvisos(const QString& texto) override;
    void MostrarWaitState(const QString& texto) override;
    void LimparDisplay() override;
    void EscreverDisplay(const QString& texto) override;
    void EscreverPromptDisplay(const QString& texto) override;
    void ApagarCaracterDisplay() override;
    void Bipar() override;
    void ZerarValoresPagamento() override;
    void MostrarValoresPagamento() override;
    void AtualizarStatus() override;
    void VendaStateChange() override;
    void MostrarRecusa(const QString& texto) override;

    // ---- ITelaOperacoesVenda ----
    void MostrarLinha(int linha, const QString& texto) override;
    void LimparLinhas() override;
    void MostrarFotoProduto(const QByteArray& foto) override;
    void MostrarUltimoItem(double quantidade, const QString& unidade, double valorUnitario, int volumes) override;
    void MostrarTotais(double subtotal, double total) override;
    void MostrarTabelaPrecos(salecore::TTipoTabelaPrecos tipo) override;
    void MostrarValoresPagamento(double recebido, double restante, bool troco, double trocoPara,
                                 double creditoDisponivel) override;
    void MostrarFormaPagamento(const QString& descricao) override;
    void SomAviso() override;
    void Bipes(int vezes) override;
    void IniciarNovaVenda() override;
    void MostrarItemRemovido(int volumes) override;
    bool SessaoVencida() override { return SituacaoCaixa().sessaoVencida; }
    int EscolherContaDeposito() override;

    // ---- ITelaVenda ----
    QWidget* Janela() override { return this; }
    void InicializarPdv() override;
    bool DocumentoAberto() const override { return m_venda.Estado() & commerce::TzvDocFiscal::EstadoAberto; }
    QString GetTextoAvisos() const override;
    void SetTextoAvisos(const QString& texto) override;
    void CancelarCupom() override;
    void Fechar() override { close(); }

    // The closing: F9's checks and the closing of the emission mode in use.
    void FecharVenda();
    // Runs or resumes the closing (the normal emission mode's; the other is refused until it exists).
    void FecharVendaModoEmissao();
    salecore::TFechamentoVenda& Fechamento() { return m_sessao->Fechamento(); }

    // ---- ITelaFechamentoVenda ----
    void MostrarAvisoFechamento(const QString& texto) override;
    void CursorOcupado(bool ocupado) override;
    void LimparEntrada() override;
    void AdicionarRomaneioPendente(int notaId, const core::DateTime& dataVenda) override;
    void RodapeCupom() override;
    void Pausa(int milissegundos) override;
    void VendaConcluida() override;
    void FechamentoFalhou(bool novaVenda) override;

    // ---- ITelaCancelamento ----
    void MostrarAvisoCancelamento(const QString& texto) override { MostrarAvisoFechamento(texto); }
    void RemoverRomaneioPendente(int notaId) override;
    // The document cancellation and the cancellation keys.
    salecore::TCancelamentoDocumento& Cancelamento() { return m_sessao->Cancelamento(); }
    salecore::TCancelamentosVenda& Cancelamentos() { return *m_cancelamentos; }
    // The order, seller, picking-list and on-account actions and the checks before closing.
    TAcoesVenda& Acoes() { return *m_acoes; }
    // F3, F10, Shift+F10, F12, Ctrl+T, Ctrl+N and the cheque list's field rules.
    TOutrasAcoesVenda& OutrasAcoes() { return *m_outrasAcoes; }

    // ---- salecore::ITelaCancelamentosVenda ----
    TSituacao SituacaoCancelamento() override;
    void ReinicializarVariaveis() override;
    void LimparFormaPgtoPedido() override;
    void EsvaziarCartoes() override;
    void PagamentosMudaram() override;

    // ---- salecore::ITelaCupomUltimoDocumento ----
    salecore::TSituacaoCupomUltimo SituacaoCupomUltimo() override;
    // The fiscal receipt of the last picking list (F9 with no sale open).
    salecore::TCupomUltimoDocumento& CupomUltimo() { return *m_cupomUltimo; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a key does on the screen: to the controller, a failure told.
    void ProcessarTecla(const TTecla& tecla);
    // Keys that reach the screen while it is between two sales (the closing under way, its
    // pause, the one-shot second and the replay itself) wait for the next one.
    bool RetendoTeclas() const;
    void ReproduzirTeclasRetidas();
    void CriarAcoes();
    // An interrupted document cancellation read back, right after the sale.
    void LigarRetomada();
    void RecuperarCancelamento();
    void CriarControles();
    void FormShow();
    // The coupon's copy on disk, when the station keeps one, as the list stands now.
    void GuardarSegundaVia();
    void ConfigurarTef();
    void ConfigurarBalanca();
    void MostrarAvisoCriacao(const QString& texto, const QString& titulo);
    salecore::TCondicoesVenda Condicoes() const;
    salecore::TSessaoVenda::TSituacaoTurno Turno() const;
    TSituacaoCaixaVenda SituacaoCaixa() const;
    TCondicoesModo CondicoesModo() const;
    TAcoesModo AcoesModo();
    void AplicarTemaCaixa();

    std::shared_ptr<ICaixaTelaVenda> m_caixa;
    std::shared_ptr<IRetomadaVenda> m_retomada;
    std::unique_ptr<TExecutorTelaVenda> m_executor;
    // Made before the session: the screen's context the session makes holds it.
    TCupomFiscal* lbxCupom;
    // The sale itself; the form shows it and feeds it keys. The references below are its parts.
    std::unique_ptr<salecore::TSessaoVenda> m_sessao;
    const salecore::TConfiguracaoVenda& m_config;
    salecore::ControladorVenda& m_controlador;
    commerce::TzvVenda& m_venda;
    salecore::TDadosVenda& m_dados;
    const commerce::IProdutosPtr& m_produtos;
    salecore::TContextoVenda& m_contexto;
    std::unique_ptr<ModosVenda> m_modos;
    int m_tema = 0;
    salecore::TItensVenda* m_itens = nullptr;
    salecore::TPagamentosVenda* m_pagamentos = nullptr;
    salecore::TCancelamentosVenda* m_cancelamentos = nullptr;
    std::unique_ptr<TAcoesVenda> m_acoes;
    std::unique_ptr<TOutrasAcoesVenda> m_outrasAcoes;
    salecore::TCupomUltimoDocumento* m_cupomUltimo = nullptr;
    salecore::TVerificacaoImpressora m_impressora;
    bool m_cursorOcupado = false;
    // Lines added as one block write the coupon's disk copy once, after the block.
    bool m_blocoCupom = false;
    bool m_segundaViaPendente = false;
    bool m_mostrada = false;
    TTefVenda m_tef;
    std::unique_ptr<platform::IBalanca> Balanca1;
    TfrmAjuda* frmAjuda = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    TRoboRomaneio* m_robo = nullptr;
    std::unique_ptr<TzvTecladoAutom> Tecladinho;
    std::unique_ptr<TEspelhoDisplay> m_espelho;
    std::unique_ptr<TConexaoVenda> m_conexao;
    TTeclasRetidas m_teclasRetidas;
    bool m_pausando = false;
};

// The scale device of the forms made afterwards (tests); none: the serial scale.
inline constexpr core::TChaveServico<TfrmVenda::TCriadorBalanca> kCriadorBalanca{"balança da tela de venda"};

} // namespace sale
