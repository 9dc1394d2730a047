/*
 * Holds the single counter object that the whole process shares.
 */
#include "platform/ContadoresSql.h"

namespace platform {

TContadoresSql& ContadoresSql()
{
    static TContadoresSql contadores;
    return contadores;
}

} // namespace platform
