#pragma once
// The failures of our NF-e library: every one (transport, HTTP, SOAP Fault, certificate,
// signing) is one EBibliotecaNFe with its text. A certificate missing from the store has a
// class of its own so the callers can let it pass instead of taking it for a failed exchange.
#include "core/Exceptions.h"

namespace platform {

class EBibliotecaNFe : public core::Exception
{
public:
    using core::Exception::Exception;
};

class ECertificadoNaoEncontrado : public EBibliotecaNFe
{
public:
    using EBibliotecaNFe::EBibliotecaNFe;
};

} // namespace platform
