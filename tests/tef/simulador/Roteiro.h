#pragma once
// How the simulated payment client behaves, read from the folder's script file
// (simulador.roteiro): lines "chave=valor", '#' starts a comment.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace simulador {

struct Roteiro
{
    // Applied in order to successive ADM/CRT/CNC requests; "aprovar" once exhausted.
    QStringList acoes;
    int cancelamentosRecusados = 0;
    bool atvResponder = true;
    int inicioMs = 0;
    int atrasoRespostaMs = 0;
    int intervaloMs = 1;
    bool admCancelamento = false;
    QString admNsuCancelado;
    // The file the action "arquivo" answers with (an answer as a faulty client writes it).
    QString arquivoResposta;

    // What could not be understood, in Portuguese; the rest of the script still counts.
    QStringList erros;

    static Roteiro Ler(const QByteArray& texto);
    static const QStringList& AcoesConhecidas();
};

} // namespace simulador
