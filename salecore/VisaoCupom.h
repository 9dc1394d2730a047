#pragma once
// The sale's running receipt as the sale tells it: the lines of items, discounts, payments and
// cancellations, and the totals. The screen paints them in its list; a session without a screen
// drops them, a test keeps them.
#include <QString>

#include "core/Rounding.h"

namespace salecore {

class IVisaoCupom
{
public:
    virtual ~IVisaoCupom() = default;

    virtual void Item(int numero, const QString& codigo, core::Extended quantidade, core::Extended precoUnitario,
                      const QString& unidade, const QString& descricao) = 0;
    virtual void ItemCancelado(int numero, core::Extended percDesconto, core::Extended quantidade,
                               core::Extended precoUnitario) = 0;
    virtual void DescontoUnitario(int numero, core::Extended valor) = 0;
    virtual void CancelamentoDesconto(int numero) = 0;
    virtual void DescontoSubtotal(core::Extended valor) = 0;
    virtual void AcrescimoSubtotal(core::Extended valor) = 0;
    virtual void Totalizar(core::Extended total, core::Extended descontoItens, core::Extended percDescontoItens,
                           core::Extended totalBruto) = 0;
    virtual void LinhaValor(const QString& texto, core::Extended valor) = 0;
    virtual void Texto(const QString& texto) = 0;
    // The sale in progress cancelled.
    virtual void VendaCancelada() = 0;
    // The last document issued cancelled.
    virtual void CupomCancelado() = 0;
};

// The receipt nobody watches: its lines go nowhere.
class TCupomSemTela : public IVisaoCupom
{
public:
    void Item(int, const QString&, core::Extended, core::Extended, const QString&, const QString&) override {}
    void ItemCancelado(int, core::Extended, core::Extended, core::Extended) override {}
    void DescontoUnitario(int, core::Extended) override {}
    void CancelamentoDesconto(int) override {}
    void DescontoSubtotal(core::Extended) override {}
    void AcrescimoSubtotal(core::Extended) override {}
    void Totalizar(core::Extended, core::Extended, core::Extended, core::Extended) override {}
    void LinhaValor(const QString&, core::Extended) override {}
    void Texto(const QString&) override {}
    void VendaCancelada() override {}
    void CupomCancelado() override {}
};

} // namespace salecore
