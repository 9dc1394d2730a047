/*
 * Stands in for the operator's message service in tests: it records messages, questions and
 * waiting texts, and answers questions without a person. An answer comes from the test's routine
 * if set, else from the queued answers, else from the default. One lock guards the recorded lists
 * and the status flag, and it is released before a test's callback, the work or a status window is
 * called, so these may call back into the double. Work given to Aguardar runs on the caller's
 * thread or on a second one while events are handled.
 */
#include "tests/MensagensOperadorTeste.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <thread>

#include "platform/DataSet.h"

namespace testutil {

namespace {

// Writes into the double's own list under the double's lock, both held by reference, so it must
// not outlive the Aguardar call that makes it. The interrupt flag is a copy taken at construction:
// changing the double's setting during the work has no effect on it.
class TProgressoTeste final : public core::IProgressoOperador
{
public:
    TProgressoTeste(bool interromper, std::mutex& trava, QStringList& esperas)
        : m_interromper(interromper), m_trava(trava), m_esperas(esperas)
    {
    }
    const std::atomic<bool>& Interromper() const override { return m_interromper; }
    void Mensagem(const QString& texto) override
    {
        std::lock_guard lock(m_trava);
        m_esperas << texto;
    }

private:
    std::atomic<bool> m_interromper;
    std::mutex& m_trava;
    QStringList& m_esperas;
};

// The work on a thread of its own while the caller's events go on being handled, as the
// screens' status window runs it; its error reaches the caller.
void EmOutraThread(const std::function<void()>& trabalho)
{
    std::exception_ptr erro;
    QEventLoop laco;
    std::thread executor([&] {
        try {
            // An exception leaving a thread's function would end the process, so it is kept here
            // and thrown again on the caller's thread.
            trabalho();
        } catch (...) {
            erro = std::current_exception();
        }
        // Queued: a quit posted before the loop runs is still seen by it.
        QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
    });
    laco.exec();
    // The join comes before the error is read, so the two threads never touch it at once.
    executor.join();
    // Drops a quit still queued when the loop was ended by something else.
    QCoreApplication::removePostedEvents(&laco);
    if (erro)
        std::rethrow_exception(erro);
}

} // namespace

void TMensagensOperadorTeste::Mostrar(core::TTipoMensagem tipo, const QString& texto, const QString& titulo,
                                      core::TFormaMensagem forma)
{
    const TMensagemOperador mensagem{tipo, texto, titulo, false, false, forma};
    std::function<void(const TMensagemOperador&)> observador;
    {
        // The message is stored before the observer runs, so the observer finds it in Mensagens.
        std::lock_guard lock(m_trava);
        m_mensagens.push_back(mensagem);
        observador = observar;
    }
    if (observador)
        observador(mensagem);
}

bool TMensagensOperadorTeste::Perguntar(const QString& texto, const QString& titulo, core::TTipoMensagem tipo,
                                        bool naoPadrao, core::TFormaMensagem forma)
{
    return Responder({tipo, texto, titulo, true, false, forma, naoPadrao});
}

bool TMensagensOperadorTeste::Confirmar(const QString& texto, const QString& titulo)
{
    return Responder({core::TTipoMensagem::Pergunta, texto, titulo, true, false, core::TFormaMensagem::Caixa, false, true});
}

bool TMensagensOperadorTeste::Responder(TMensagemOperador mensagem)
{
    std::function<bool(const TMensagemOperador&)> rotina;
    {
        std::lock_guard lock(m_trava);
        rotina = responder;
        if (!rotina) {
            // Queued answers are used up in order: with true and false queued, the third question
            // gets the default. While a routine is set, the queue stays untouched.
            mensagem.resposta = respostas.empty() ? respostaPadrao : respostas.front();
            if (!respostas.empty())
                respostas.pop_front();
        }
    }
    // The routine may itself reach the double.
    if (rotina)
        mensagem.resposta = rotina(mensagem);
    std::function<void(const TMensagemOperador&)> observador;
    {
        std::lock_guard lock(m_trava);
        // Stored only once answered, so the record holds the answer. Messages shown by the routine
        // itself therefore come before the question in the list.
        m_mensagens.push_back(mensagem);
        observador = observar;
    }
    if (observador)
        observador(mensagem);
    return mensagem.resposta;
}

void TMensagensOperadorTeste::Aguardar(const QString& mensagem,
                                       const std::function<void(core::IProgressoOperador&)>& trabalho, bool)
{
    {
        std::lock_guard lock(m_trava);
        m_esperas << mensagem;
    }
    TProgressoTeste progresso(interromper, m_trava, m_esperas);
    if (trabalhoEmOutraThread)
        EmOutraThread([&] { trabalho(progresso); });
    else
        trabalho(progresso);
    // The interruption is raised after the work has returned, whether or not the work looked at
    // the flag. An error thrown by the work leaves earlier and takes its place.
    if (progresso.Interromper().load())
        throw platform::EAbort();
}

void TMensagensOperadorTeste::AbrirStatus(const QString& texto)
{
    {
        std::lock_guard lock(m_trava);
        m_esperas << texto;
        m_statusAberto = true;
    }
    if (janelaStatus)
        janelaStatus->AbrirStatus(texto);
}

void TMensagensOperadorTeste::TextoStatus(const QString& texto)
{
    {
        std::lock_guard lock(m_trava);
        // With no status open the text is neither recorded nor passed to the window.
        if (!m_statusAberto)
            return;
        m_esperas << texto;
    }
    if (janelaStatus)
        janelaStatus->TextoStatus(texto);
}

void TMensagensOperadorTeste::FecharStatus()
{
    {
        std::lock_guard lock(m_trava);
        m_statusAberto = false;
    }
    if (janelaStatus)
        janelaStatus->FecharStatus();
}

bool TMensagensOperadorTeste::StatusAberto() const
{
    std::lock_guard lock(m_trava);
    return m_statusAberto;
}

std::vector<TMensagemOperador> TMensagensOperadorTeste::Mensagens() const
{
    std::lock_guard lock(m_trava);
    return m_mensagens;
}

QStringList TMensagensOperadorTeste::Textos() const
{
    QStringList textos;
    // Mensagens returns a copy, so the loop runs without the lock.
    for (const TMensagemOperador& m : Mensagens())
        textos << m.texto;
    return textos;
}

QStringList TMensagensOperadorTeste::Esperas() const
{
    std::lock_guard lock(m_trava);
    return m_esperas;
}

// Clears what was recorded and the open status; queued answers, callbacks and settings stay as the
// test set them.
void TMensagensOperadorTeste::Limpar()
{
    std::lock_guard lock(m_trava);
    m_mensagens.clear();
    m_esperas.clear();
    m_statusAberto = false;
}

TMensagensOperadorTeste& MensagensTeste()
{
    auto& sink = *core::Servico(core::kMensagensOperador);
    // Fails with a clear error when another implementation is registered, rather than handing the
    // test a null reference.
    auto* duplo = dynamic_cast<TMensagensOperadorTeste*>(&sink);
    if (!duplo)
        throw core::EAplicacaoLocalError(QStringLiteral("O serviço de mensagens registrado não é o duplo dos testes"));
    return *duplo;
}

// m_troca is built from m_duplo, so the class must declare m_duplo first: members are initialised
// in declaration order, whatever the order written here.
TMensagensTemporarias::TMensagensTemporarias()
    : m_duplo(std::make_shared<TMensagensOperadorTeste>()), m_troca(core::kMensagensOperador, m_duplo)
{
}

void RegistrarMensagensTeste()
{
    // Each call registers a new double, so nothing recorded by an earlier one carries over.
    core::RegistrarServico<core::IMensagensOperador>(core::kMensagensOperador,
                                                     std::make_shared<TMensagensOperadorTeste>());
}

} // namespace testutil
