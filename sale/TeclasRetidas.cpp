/*
 * Sorts keys into those that edit a typed line and those that act, and queues the first kind. The
 * queue leaves in one of two ways: Reproduzir feeds it to a handler key by key, or Descartar
 * empties it and rebuilds the text it would have typed.
 */
#include "sale/TeclasRetidas.h"

#include <QStringList>
#include <algorithm>
#include <utility>

#include "core/Logger.h"
#include "salecore/ControladorVenda.h"

namespace sale {

bool TeclaEnter(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

bool TeclaDaLinha(const TTecla& t)
{
    if (TeclaEnter(t.tecla) || t.tecla == Qt::Key_Backspace)
        return true;
    // Shift is let through, as it only changes the character.
    if (t.modificadores & (Qt::ControlModifier | Qt::AltModifier) || t.texto.isEmpty())
        return false;
    // Control characters below 32, such as Tab (9) or Esc (27), do not count as typed text.
    return std::all_of(t.texto.begin(), t.texto.end(), [](QChar c) { return c.unicode() >= 32; });
}

bool TTeclasRetidas::Reter(const TTecla& t)
{
    if (TeclaDaLinha(t)) {
        m_teclas.push_back(t);
        return true;
    }
    core::Logger()->Info(QStringLiteral("Tecla recusada entre duas vendas: ") +
                         salecore::NomeTecla({t.tecla, t.modificadores & (Qt::ShiftModifier | Qt::ControlModifier |
                                                                 Qt::AltModifier)}));
    return false;
}

void TTeclasRetidas::Reproduzir(const std::function<bool()>& seguir,
                                const std::function<void(const TTecla&)>& processar)
{
    if (m_teclas.empty())
        return;
    // Back to false however a key's processing ends, a failure included.
    struct Fim
    {
        bool& reproduzindo;
        ~Fim() { reproduzindo = false; }
    } fim{m_reproduzindo};
    m_reproduzindo = true;
    while (!m_teclas.empty() && seguir()) {
        // Copied and removed before processing, so a key whose handler throws is not replayed, and
        // the handler may itself add keys to the queue.
        const TTecla t = m_teclas.front();
        m_teclas.pop_front();
        processar(t);
    }
}

QString TTeclasRetidas::Descartar()
{
    // Starts with one empty line so that last() is valid from the first key. The keys 1, 2,
    // Backspace, 3, Enter, 4 give "13, 4". Backspace on an empty line does nothing and does not
    // return to the line before.
    QStringList linhas{QString()};
    for (const TTecla& t : std::exchange(m_teclas, {})) {
        if (TeclaEnter(t.tecla))
            linhas << QString();
        else if (t.tecla == Qt::Key_Backspace)
            linhas.last().chop(1);
        else
            linhas.last() += t.texto;
    }
    linhas.removeAll(QString());
    return linhas.join(QStringLiteral(", "));
}

} // namespace sale
