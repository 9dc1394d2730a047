#pragma once
// A process-wide replaceable routine (a message box, a question, the clock) that tests set
// to run headless. Set and read under a lock; the routine itself runs outside it.
#include <mutex>
#include <utility>

namespace core {

template <typename F>
class TGancho
{
public:
    // Sets the routine and returns the previous one.
    F Definir(F novo)
    {
        std::lock_guard lock(m_lock);
        std::swap(m_rotina, novo);
        return novo;
    }
    // A copy of the routine set (empty when none).
    F Atual() const
    {
        std::lock_guard lock(m_lock);
        return m_rotina;
    }

private:
    mutable std::mutex m_lock;
    F m_rotina;
};

} // namespace core
