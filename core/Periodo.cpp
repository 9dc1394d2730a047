/*
 * Holds the two ends of a date range as Variants, stored exactly as given, and looks into them
 * only when the range is written out as text.
 */
#include "core/Periodo.h"

#include "core/Format.h"
#include "core/FormatSettings.h"

namespace core {

namespace {

// An unassigned end is as open as a Null one; it must not read as 30/12/1899.
QString endText(const Variant& value)
{
    if (value.isNull() || value.isEmpty())
        return QStringLiteral("(?)");
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), value.toDateTime());
}

} // namespace

// The order of the ends is not checked, here or in the setters, so a range that ends before it
// starts is kept and printed as it stands.
TPeriodo::TPeriodo(const Variant& inicio, const Variant& fim) : m_inicio(inicio), m_fim(fim) {}

std::shared_ptr<IPeriodo> TPeriodo::Create(const Variant& inicio, const Variant& fim)
{
    return std::make_shared<TPeriodo>(inicio, fim);
}

Variant TPeriodo::GetInicio() const { return m_inicio; }
void TPeriodo::SetInicio(const Variant& value) { m_inicio = value; }
Variant TPeriodo::GetFim() const { return m_fim; }
void TPeriodo::SetFim(const Variant& value) { m_fim = value; }

QString TPeriodo::ToString() const
{
    return Format(QStringLiteral("Periodo de %s a %s"), endText(m_inicio), endText(m_fim));
}

} // namespace core
