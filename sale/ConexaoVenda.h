#pragma once
// The sale screen's watch over the till's database connection. A key whose work failed because
// the connection is gone (the server stopped, the network failed, the attachment was ended)
// puts the till in the lost state: the cashier is told once, with what was typed and not
// registered, and from then on the connection is attached again by itself every few seconds
// (data::TConnection::Reattach). A key that needs the database tries once more first and,
// while the server is still away, is refused with the same words. Once back, the screen says
// since when. The sale in progress lives in memory and in its recovery file meanwhile: nothing
// of it is touched.
#include <QString>
#include <exception>
#include <functional>

class QObject;
class QTimer;

namespace sale {

inline const QString kMsgConexaoPerdida =
    QStringLiteral("A conexão com o servidor do banco de dados foi perdida.\r\n"
                   "A venda em andamento está guardada e continua quando a conexão voltar.\r\n"
                   "O caixa tenta reconectar sozinho; o aviso da tela diz quando conseguir.");
inline const QString kMsgSemConexao =
    QStringLiteral("Sem conexão com o servidor do banco de dados: a operação não foi feita.\r\n"
                   "A venda em andamento está guardada; o caixa continua tentando reconectar.");
// Added to either message when a typed entry was set aside.
inline const QString kMsgDigitadoNaoRegistrado = QStringLiteral("\r\nDigitado e não registrado: %1");
inline const QString kAvisoSemConexao = QStringLiteral("SEM CONEXÃO COM O SERVIDOR - reconectando...");
inline const QString kAvisoConexaoRestabelecida = QStringLiteral("Conexão com o servidor restabelecida às %1");

class TConexaoVenda
{
public:
    struct TTela
    {
        // A box the cashier closes.
        std::function<void(const QString&)> mensagem;
        // The screen's notice line.
        std::function<void(const QString&)> aviso;
        // No key's work is under way (a re-attach would pull the connection from under it).
        std::function<bool()> livre;
    };

    TConexaoVenda(QObject* dono, TTela tela);

    bool Perdida() const { return m_perdida; }
    // After a key's failure (also one already told, as a failed closing's): true when the
    // connection is lost; the first time the lost state starts and the cashier is told, with
    // `entrada` (what was typed and is now set aside) when there is one.
    bool Falhou(const std::exception& erro, const QString& entrada);
    // Before a key that needs the database: true when it may run. While lost, one re-attach
    // is tried; still away, the cashier is told (with `entrada`) and the key does not run.
    bool Liberar(const QString& entrada);
    // One re-attach now; true when the connection is back.
    bool TentarReconectar();
    // Between the attempts of the lost state (5 s by default).
    void SetIntervalo(int milissegundos);
    int Intervalo() const;

private:
    void Tick();
    static QString ComEntrada(const QString& texto, const QString& entrada);

    TTela m_tela;
    QTimer* m_timer;
    bool m_perdida = false;
};

} // namespace sale
