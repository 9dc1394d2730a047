#pragma once
// The picking-list robot of the sale screen: while no sale is open it works off the till's
// queue of picking lists waiting for their fiscal coupon, one every interval, and shows the
// queue's length and the seconds to the next one in its two fields.
#include <QObject>
#include <cstdint>
#include <functional>

class QLineEdit;
class QTimer;

namespace sale {

class TRoboRomaneio : public QObject
{
public:
    struct TFila
    {
        // None: the screen has no till to ask.
        std::function<int()> pendentes;
        // The first queued list issued; raises on a failure.
        std::function<void()> emitir;
        // Ctrl+E: the first one at once, whatever the robot is doing.
        std::function<void()> emitirForcado;
        // The clock in milliseconds (the sale controller's, which tests set).
        std::function<int64_t()> agora;
    };
    // Without `permitido` (the company issues no picking lists) the robot never runs and its
    // fields are left alone.
    TRoboRomaneio(QLineEdit* quantidade, QLineEdit* contagem, bool permitido, int intervaloSegundos, TFila fila,
                  QObject* pai);

    // Runs the timer or stops it; a running timer keeps its count.
    void Atualizar(bool rodar);
    bool Rodando() const;
    // The timer's tick: the first list issued, the count started again.
    void Emitir();
    void EmitirForcado();
    // Every second: the queue's length and the countdown.
    void MostrarContagem();
    void MostrarPendentes();

private:
    bool m_permitido;
    QLineEdit* m_quantidade;
    QLineEdit* m_contagem;
    TFila m_fila;
    QTimer* m_timer;
    int64_t m_ultimaExecucao = 0;
};

} // namespace sale
