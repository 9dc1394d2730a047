#pragma once
// The payment client played for the tests: watches the request folder, acknowledges,
// answers as the script says, and keeps its transactions (simulador.estado) and journal
// (simulador.diario) in the client's folder so it can be restarted between exchanges.
#include <QString>
#include <chrono>
#include <csignal>
#include <functional>
#include <vector>

#include "tests/tef/simulador/ArquivoTroca.h"
#include "tests/tef/simulador/Diario.h"
#include "tests/tef/simulador/Roteiro.h"

namespace simulador {

class GerenciadorSimulado
{
public:
    GerenciadorSimulado(const QString& pasta, int vidaMaxS);

    // Runs until SIGTERM, the end of its life time, the folder's removal or a "morrer"
    // action; returns the process's exit code.
    int Executar();

    // Called from the signal handler: only sets a flag.
    static void PedirFim() { fimPedido = 1; }

private:
    using Relogio = std::chrono::steady_clock;

    struct Transacao
    {
        QString controle, id, tipo, nsu, retorno, estado; // pendente/confirmada/desfeita/recusada
        QString nsuCancelado; // for a cancellation: the NSU it cancels
        bool cancelada = false;
    };

    struct Tarefa
    {
        Relogio::time_point quando;
        bool esperaLiberar = false;
        std::function<void()> acao;
    };

    QString Caminho(const QString& relativo) const { return pasta + u'/' + relativo; }
    bool EscreverAtomico(const QString& destino, const QByteArray& bytes);
    void CarregarEstado();
    void SalvarEstado();
    void VerificarRoteiro(bool inicial);
    void VerificarPedido();
    void ExecutarTarefas();
    void Tratar(const ArquivoTroca& pedido, const QString& acao);
    void EscreverStatus(const QString& tipo, const QString& id, bool comTrailer, const QString& acao = {});
    ArquivoTroca MontarResposta(const ArquivoTroca& pedido, const QString& acao, int sequencia,
                                bool cancelamentoRecusado, bool& aprovada);
    void EscreverResposta(const ArquivoTroca& resposta, bool comTrailer);
    void ResponderComArquivo(const QString& id);
    void RegistrarResposta(const ArquivoTroca& resposta, bool aprovada);
    void ConfirmarOuDesfazer(const ArquivoTroca& pedido);
    void MarcarCancelamento(const QString& nsuCancelado, const ArquivoTroca& resposta);
    Transacao* Procurar(const QString& controle, const QString& id);
    void Agendar(int ms, std::function<void()> acao, bool esperaLiberar = false);
    bool Dormir(int ms); // false when the process must end meanwhile
    bool DeveTerminar();

    static volatile std::sig_atomic_t fimPedido;

    QString pasta;
    int vidaMaxS;
    Relogio::time_point inicio;
    Diario diario;
    Roteiro roteiro;
    std::vector<Tarefa> tarefas;
    QString motivoFim;
    bool morrer = false;

    // kept in simulador.estado
    int sequencia = 0;
    int indiceAcao = 0;
    int cancelamentosVistos = 0;
    QString hashRoteiro;
    std::vector<Transacao> transacoes;

    // the request left in place on purpose (sem_status, atv=ignorar): not taken again
    QByteArray ignoradoConteudo;
    qint64 ignoradoMtime = -1;
    // which exchange wrote the response file last, to notice one the till never read
    QString respostaEscritaPara;
};

} // namespace simulador
