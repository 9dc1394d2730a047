#pragma once
// What a test's child program prints for its parent: one line at a time, flushed at once so
// nothing is lost when the child is killed; messages on one line.
#include <QString>
#include <cstdio>
#include <functional>

#include "tests/MensagensOperadorTeste.h"

inline void Linha(const QString& texto)
{
    std::fputs(texto.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

inline void Mensagem(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    t.replace(u'\n', QStringLiteral(" / "));
    Linha(QStringLiteral("mensagem ") + t);
}

// The child's operator messages, printed for the parent: a message as "mensagem <text>", a
// Sim/Não question as "mensagem pergunta <text>" answered by `responder` (Não without one),
// an OK/Cancelar confirmation (the exit question) answered OK unprinted.
inline void RegistrarMensagensFilho(std::function<bool(const testutil::TMensagemOperador&)> responder = {})
{
    testutil::RegistrarMensagensTeste();
    testutil::TMensagensOperadorTeste& mensagens = testutil::MensagensTeste();
    mensagens.observar = [](const testutil::TMensagemOperador& m) {
        if (!m.pergunta)
            Mensagem(m.texto);
    };
    mensagens.responder = [responder = std::move(responder)](const testutil::TMensagemOperador& m) {
        if (m.confirmacao)
            return true;
        Mensagem(QStringLiteral("pergunta ") + m.texto);
        return responder ? responder(m) : false;
    };
}
