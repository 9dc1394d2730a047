#pragma once
// Holidays and business days of the current company (table FERIADOS).
//
// Implemented by the payments subsystem, which registers it; this build declares the
// interface for the callers written against it.
#include <QDate>

namespace payments {

class IFeriados
{
public:
    virtual ~IFeriados() = default;

    // The date is a holiday of the current company.
    virtual bool EFeriado(const QDate& data) = 0;
    // The first day after `data` that is neither Saturday, Sunday nor a holiday.
    virtual QDate ProximoDiaUtil(const QDate& data) = 0;
    // That day in the current month when it is not before today's day, else in the next
    // month, clamped to the month's length; a Sunday moves to Monday.
    virtual QDate ProximoDiaDoMes(int dia) = 0;
};

} // namespace payments
