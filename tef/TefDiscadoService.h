#pragma once
// The TEF service over the payment client's folders: requests written as "intpos.001", the
// client's acknowledgement ("intpos.sts") and answer polled, every approval kept pending in
// the state file until it is confirmed, refused or cancelled, across restarts.
#include <QDateTime>
#include <vector>

#include "core/Bundle.h"
#include "core/Logger.h"
#include "tef/Solicitacao.h"
#include "tef/TefService.h"
#include "tef/Transacao.h"

namespace tef {

inline const QString kMsgGerenciadorInativo = QStringLiteral("Gerenciador padrão não está ativo");
inline const QString kMsgSemTransacaoEmAndamento = QStringLiteral("Não há nenhuma transação em andamento");

class TTefDiscadoService : public ITefService
{
public:
    // The defaults, then the given "tef.cfg.*" keys over them.
    explicit TTefDiscadoService(const core::IBundlePtr& configuracao);
    ~TTefDiscadoService() override;
    TTefDiscadoService(const TTefDiscadoService&) = delete;
    TTefDiscadoService& operator=(const TTefDiscadoService&) = delete;

    void Inicializar() override;
    void Finalizar() override;
    bool ExisteTransacaoPendente() override;
    ITransacoesPtr GetTransacoes() override { return m_transacoes; }

    ISolicitacaoCartaoPtr NovaSolicitacaoCartao(const QString& codFormaPgto, const QString& descFormaPgto,
                                                 const QString& documento, double valor) override;
    ISolicitacaoAdministrativaPtr NovaSolicitacaoAdministrativa() override;
    ISolicitacaoCancelamentoPtr NovaSolicitacaoCancelamento(const ITransacaoPtr& transacao) override;
    ISolicitacaoConfirmacaoPtr NovaSolicitacaoConfirmacao() override;
    ISolicitacaoNaoConfirmacaoPtr NovaSolicitacaoNaoConfirmacao() override;

    ITransacaoPtr EnviarSolicitacaoCartao(const ISolicitacaoCartaoPtr& solicitacao) override;
    ITransacaoPtr EnviarSolicitacaoAdministrativa(const ISolicitacaoAdministrativaPtr& solicitacao) override;
    ITransacaoPtr EnviarSolicitacaoCheque(const ISolicitacaoChequePtr& solicitacao) override;
    ITransacaoPtr EnviarSolicitacaoCancelamento(const ISolicitacaoCancelamentoPtr& solicitacao) override;
    void EnviarSolicitacaoConfirmacao(const ISolicitacaoConfirmacaoPtr& solicitacao) override;
    void EnviarSolicitacaoNaoConfirmacao(const ISolicitacaoNaoConfirmacaoPtr& solicitacao) override;

    void ConfirmarTransacao() override;
    void NaoConfirmarTransacao() override;
    ITransacaoPtr CancelarTransacao(const ITransacaoPtr& transacao) override;
    void ConcluirOperacoesPendentes() override;
    void CancelarTransacoes() override;

    bool GerenciadorAtivo() override;
    bool TentarEnviarSolicitacao(const ISolicitacaoPtr& solicitacao) override;
    void IniciarGerenciador() override;

    TOnMensagemAoOperador GetOnMensagemAoOperador() const override { return m_onMensagem; }
    void SetOnMensagemAoOperador(TOnMensagemAoOperador h) override { m_onMensagem = std::move(h); }
    TOnImprimirComprovante GetOnImprimirComprovante() const override { return m_onImprimir; }
    void SetOnImprimirComprovante(TOnImprimirComprovante h) override { m_onImprimir = std::move(h); }
    TOnErroImpressaoComprovante GetOnErroImpressaoComprovante() const override { return m_onErroImpressao; }
    void SetOnErroImpressaoComprovante(TOnErroImpressaoComprovante h) override { m_onErroImpressao = std::move(h); }
    TOnCancelamentoImpressao GetOnCancelamentoImpressao() const override { return m_onCancelamento; }
    void SetOnCancelamentoImpressao(TOnCancelamentoImpressao h) override { m_onCancelamento = std::move(h); }
    TOnNotificacaoTef GetOnAntesImprimirComprovantes() const override { return m_onAntesComprovantes; }
    void SetOnAntesImprimirComprovantes(TOnNotificacaoTef h) override { m_onAntesComprovantes = std::move(h); }
    TOnNotificacaoTef GetOnDepoisImprimirComprovantes() const override { return m_onDepoisComprovantes; }
    void SetOnDepoisImprimirComprovantes(TOnNotificacaoTef h) override { m_onDepoisComprovantes = std::move(h); }
    TOnComprovanteTef GetOnAntesImprimirComprovante() const override { return m_onAntesComprovante; }
    void SetOnAntesImprimirComprovante(TOnComprovanteTef h) override { m_onAntesComprovante = std::move(h); }
    TOnComprovanteTef GetOnDepoisImprimirComprovante() const override { return m_onDepoisComprovante; }
    void SetOnDepoisImprimirComprovante(TOnComprovanteTef h) override { m_onDepoisComprovante = std::move(h); }
    TOnBloquearEntrada GetOnBloquearEntrada() const override { return m_onBloquear; }
    void SetOnBloquearEntrada(TOnBloquearEntrada h) override { m_onBloquear = std::move(h); }
    TOnAguardar GetOnAguardar() const override { return m_onAguardar; }
    void SetOnAguardar(TOnAguardar h) override { m_onAguardar = std::move(h); }

    // The service's settings after the merge (read at creation), and its paths.
    core::IConfigurationPtr Configuracao() const { return m_config; }
    QString PastaRequisicao() const;
    QString PastaResposta() const;
    QString ArquivoRequisicao() const;
    QString ArquivoResposta() const;
    QString ArquivoStatus() const;
    QString ArquivoEstadoServico() const;
    int Estagio() const { return m_estagio; }
    TTipoComprovante TipoComprovante() const { return m_tipoComprovante; }
    bool Inicializado() const { return m_inicializado; }
    int QtdeSolicitacoesPendentes() const { return static_cast<int>(m_pendentes.size()); }

protected:
    // Writes the state file's new text; the crash tests die half-way through it.
    virtual void GravarEstado(const QString& caminho, const QByteArray& conteudo);
    // Sleeps between polls when no one keeps the screen alive (OnAguardar).
    virtual void Esperar(int milissegundos);

private:
    class TBloqueio;
    class TLiberacao;
    class TEspera;

    // Exchange.
    ITransacaoPtr EnviarSolicitacao(const ISolicitacaoPtr& solicitacao);
    void EnviarArquivo(const TSolicitacao& solicitacao, bool registrada);
    // False when no acknowledgement came within the polls; `desistiu` when the operator
    // stopped them.
    bool AguardarStatus(bool& desistiu);
    TTransacaoPtr AguardarResposta();
    TTransacaoPtr LerResposta();
    void RegistrarResposta(const TTransacaoPtr& resposta);
    void LimparPastaResposta();
    void ApagarArquivosComunicacao();
    bool ContinuarAguardando(const QString& oQue);
    // The wait for the answer to a request of this kind is given up: its error.
    [[noreturn]] void Desistir(const QString& header, bool peloOperador);
    // A pause of the service (the client starting, the voucher torn off); Esc ends it.
    void Pausar(int milissegundos);
    void RecolherRespostaAtrasada();
    void LerRespostaNaInicializacao();
    void DescartarResposta(const QString& motivo);
    // An answer whose counts cannot be right: set aside, its request given up, an approval in
    // it refused to the client. True when it was refused.
    bool RecusarSeInconsistente(const TTransacaoPtr& resposta);
    QString NovaIdentificacao();
    TSolicitacaoPtr NovaSolicitacao(const QString& header);
    void CamposAutomacao(TSolicitacao& s, bool completos);

    // Conclusion.
    void ImprimirComprovantes();
    void ImprimirComprovante(const TTransacaoPtr& transacao, TTipoComprovante tipo);
    bool ComprovantesImpressos() const;
    // Tells the operator and the log what became of each card whose voucher a crash cut short.
    void AvisarComprovantesInterrompidos();
    void DefinirTipoComprovante(TTipoComprovante tipo);
    void ProximoEstagio();
    void Resetar();
    void CancelarTransacoesPendentes();
    void DesfazerTransacao(int indice);
    void Confirmar(const TTransacaoPtr& transacao);
    void NaoConfirmar(const TTransacaoPtr& transacao);
    TTransacaoPtr UltimaPendente() const;
    void ExigirInicializado() const;
    void BloquearEntrada();
    void DesbloquearEntrada();

    // State file.
    void SalvarEstado();
    void CarregarEstado();

    // Events.
    void MensagemAoOperador(const QString& texto, int tipo);
    void Notificar(const TOnNotificacaoTef& evento, const QString& nome);
    void NotificarComprovante(const TOnComprovanteTef& evento, const QString& nome, TTipoComprovante tipo,
                              const TTransacaoPtr& transacao);

    int Inteiro(const QString& chave);
    QString Texto(const QString& chave);

    core::IConfigurationPtr m_config;
    core::ILoggerPtr m_log;
    std::shared_ptr<TTransacoes> m_transacoes;
    std::vector<TSolicitacaoPtr> m_pendentes;

    TOnMensagemAoOperador m_onMensagem;
    TOnImprimirComprovante m_onImprimir;
    TOnErroImpressaoComprovante m_onErroImpressao;
    TOnCancelamentoImpressao m_onCancelamento;
    TOnNotificacaoTef m_onAntesComprovantes;
    TOnNotificacaoTef m_onDepoisComprovantes;
    TOnComprovanteTef m_onAntesComprovante;
    TOnComprovanteTef m_onDepoisComprovante;
    TOnBloquearEntrada m_onBloquear;
    TOnAguardar m_onAguardar;

    int m_estagio = 0;
    TTipoComprovante m_tipoComprovante = tcComprovanteNF;
    bool m_inicializado = false;
    bool m_entradaBloqueada = false;
    QDateTime m_prazoMensagem;
    QDateTime m_ultimaIdentificacao;

    // The settings the exchange reads, taken at creation.
    QString m_pastaRequisicao, m_pastaResposta, m_arquivoRequisicao, m_arquivoResposta, m_arquivoStatus,
        m_arquivoEstado;
    int m_intervalo = 0;
    int m_tentativas = 0;
    qint64 m_tempoMaxRespostaMs = 0;
    int m_tempoDestaque = 0;
};

// Registers the creator of this service (kCriadorTefService) for tef::CriarTefService.
void RegistrarCriadorTefService();

} // namespace tef
