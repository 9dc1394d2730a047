#pragma once
// The errors of the NF-e document model, its code tables and its component. A stored code that
// is not in its table stops the issue of that note, with the code named in the message.
//
// Every class keeps its message exactly as given. The second construction form takes one more
// argument and ignores it, so a message holding "%" signs is never read as a format: callers
// that need a built message build it first with core::Format.
#include <QString>
#include <utility>

#include "core/Exceptions.h"

namespace nfe_xml {

class EDfeException : public core::Exception
{
public:
    explicit EDfeException(QString message) : core::Exception(std::move(message)) {}
    template <typename Ignorado>
    EDfeException(QString message, const Ignorado& /*ignorado*/) : core::Exception(std::move(message))
    {
    }
};

// The component's own family; the two special kinds are the signing and transport layers':
// a certificate without its private key, and a time-out.
class EDfeDFeException : public EDfeException
{
public:
    using EDfeException::EDfeException;
};

class EDfeDFeExceptionNoPrivateKey : public EDfeDFeException
{
public:
    using EDfeDFeException::EDfeDFeException;
};

class EDfeDFeExceptionTimeOut : public EDfeDFeException
{
public:
    using EDfeDFeException::EDfeDFeException;
};

// Raised by the note list (a wrong owner, a file name it cannot build).
class EDfeNFeException : public EDfeDFeException
{
public:
    using EDfeDFeException::EDfeDFeException;
};

} // namespace nfe_xml
