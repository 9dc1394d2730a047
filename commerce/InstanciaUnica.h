#pragma once
// The process-wide single instance of a factory class, reached by request code:
// 0 the current instance (null when none); 1 the same, made when absent; 2 forgets it (the
// instance's destructor asks this). Any other code raises core::Exception
// "Illegal request %d in AccessInstance". T makes this class a friend when its constructor
// is private.
#include <mutex>

#include "core/Exceptions.h"

namespace commerce {

template <typename T>
class TInstanciaUnica
{
public:
    static T* Access(int request)
    {
        static std::mutex lock;
        static T* instancia = nullptr;
        std::lock_guard guard(lock);
        switch (request) {
        case 0:
            break;
        case 1:
            if (!instancia)
                instancia = new T();
            break;
        case 2:
            instancia = nullptr;
            break;
        default:
            throw core::Exception(QStringLiteral("Illegal request %d in AccessInstance"), request);
        }
        return instancia;
    }
};

} // namespace commerce
