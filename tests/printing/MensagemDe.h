#pragma once
// The message of the error of type E an action raises, or "<nothing raised>".
#include <QString>

template <typename E, typename F>
QString MensagemDe(F&& acao)
{
    try {
        acao();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}
