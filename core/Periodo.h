#pragma once
// A date range that may be open at either end (a Null end).
#include <QString>
#include <memory>

#include "core/Variant.h"

namespace core {

class IPeriodo
{
public:
    virtual ~IPeriodo() = default;

    virtual Variant GetInicio() const = 0;
    virtual void SetInicio(const Variant& value) = 0;
    virtual Variant GetFim() const = 0;
    virtual void SetFim(const Variant& value) = 0;
    // "Periodo de %s a %s", each end as dd/mm/yyyy or "(?)" when open.
    virtual QString ToString() const = 0;
};

class TPeriodo : public IPeriodo
{
public:
    TPeriodo(const Variant& inicio, const Variant& fim);
    static std::shared_ptr<IPeriodo> Create(const Variant& inicio, const Variant& fim);

    Variant GetInicio() const override;
    void SetInicio(const Variant& value) override;
    Variant GetFim() const override;
    void SetFim(const Variant& value) override;
    QString ToString() const override;

private:
    Variant m_inicio;
    Variant m_fim;
};

} // namespace core
