#pragma once
// The error the NF-e document model and its code tables raise: a stored code that is not in
// its table stops the issue of that note, with the code named in the message.
#include "core/Exceptions.h"

namespace nfe_xml {

class EDfeException : public core::Exception
{
public:
    using core::Exception::Exception;
};

} // namespace nfe_xml
