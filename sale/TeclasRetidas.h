#pragma once
// The keys that reach the sale screen while it is between two sales (a closing under way, its
// pause, the second after a sale): the typed line's keys wait, in their order, for the next
// sale's screen; an action key was meant for the screen that is gone and is refused.
#include <QString>
#include <Qt>
#include <deque>
#include <functional>

namespace sale {

struct TTecla
{
    int tecla = 0;
    Qt::KeyboardModifiers modificadores;
    QString texto;
};

bool TeclaEnter(int tecla);
// A key of the typed line: a character, Backspace or Enter.
bool TeclaDaLinha(const TTecla& tecla);

class TTeclasRetidas
{
public:
    // Keeps a key of the typed line and says true; an action key is logged as refused, false.
    bool Reter(const TTecla& tecla);
    // Hands the kept keys over, in order, while `seguir` allows; a key that ends the new sale
    // too starts another wait, and the rest waits for it.
    void Reproduzir(const std::function<bool()>& seguir, const std::function<void(const TTecla&)>& processar);
    // Inside Reproduzir: keys arriving now wait behind the ones replayed.
    bool Reproduzindo() const { return m_reproduzindo; }
    bool Vazia() const { return m_teclas.empty(); }
    int Quantidade() const { return static_cast<int>(m_teclas.size()); }
    // Drops the kept keys and says what lines they typed, joined by ", " (Backspace applied,
    // empty lines left out).
    QString Descartar();

private:
    std::deque<TTecla> m_teclas;
    bool m_reproduzindo = false;
};

} // namespace sale
