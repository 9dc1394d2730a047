/*
 * Sorts a database failure by the engine codes it carries and chooses the sentence an operator
 * reads. The predicates search the whole code list, so a specific code far down the list counts as
 * much as the first one. MensagemParaOperador relies on them and on the order of its tests.
 */
#include "platform/DbTypes.h"

#include <ibase.h>

#include "core/Logger.h"

namespace platform {

EDatabaseError::EDatabaseError(const QString& message, int sqlCode, intptr_t gdsCode, QList<intptr_t> gdsCodes)
    : core::Exception(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode), m_gdsCodes(std::move(gdsCodes))
{
    // A caller that passes only the single code still gets a list of one, so the predicates work;
    // zero means no engine code and leaves them all false.
    if (m_gdsCodes.isEmpty() && m_gdsCode != 0)
        m_gdsCodes.append(m_gdsCode);
}

namespace {
bool HasAny(const QList<intptr_t>& codes, std::initializer_list<intptr_t> wanted)
{
    for (intptr_t code : wanted)
        if (codes.contains(code))
            return true;
    return false;
}
} // namespace

bool EDatabaseError::IsLockConflict() const
{
    return HasAny(m_gdsCodes, {isc_lock_conflict, isc_update_conflict, isc_deadlock, isc_lock_timeout});
}

bool EDatabaseError::IsConnectionLost() const
{
    return HasAny(m_gdsCodes, {isc_network_error, isc_net_connect_err, isc_net_read_err, isc_net_write_err,
                               isc_conn_lost, isc_lost_db_connection, isc_shutdown, isc_att_shutdown});
}

bool EDatabaseError::IsUniqueViolation() const
{
    return HasAny(m_gdsCodes, {isc_unique_key_violation, isc_no_dup});
}

bool EDatabaseError::IsForeignKeyViolation() const
{
    return HasAny(m_gdsCodes, {isc_foreign_key});
}

QString MensagemParaOperador(const std::exception& e)
{
    const auto* banco = dynamic_cast<const EDatabaseError*>(&e);
    // A database exception raised by the shop's own triggers and procedures carries their
    // message for the operator.
    constexpr intptr_t kExcecaoDoBanco = 335544517; // isc_except
    // Tested before the predicates, so a trigger's own message wins even if the list also holds a
    // lock or network code.
    if (!banco || banco->HasGdsCode(kExcecaoDoBanco))
        return core::ExceptionMessage(e);
    if (banco->IsConnectionLost())
        return QStringLiteral("A conexão com o banco de dados foi perdida. A operação não foi concluída.");
    if (banco->IsLockConflict())
        return QStringLiteral("O registro está em uso por outra estação. Aguarde e tente novamente.");
    // Unique and foreign key violations end here too, as neither has a sentence of its own.
    return QStringLiteral("Ocorreu um erro no banco de dados e a operação não foi concluída. "
                          "Os detalhes foram registrados no log do sistema.");
}

} // namespace platform
