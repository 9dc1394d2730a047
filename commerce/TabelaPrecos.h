#pragma once
// The prices in force of one product, as the database computes them (price tables and
// promotions kept by the back office) through the stored procedure sp_get_precos_produto:
// one price per price-table kind a sale can use.
//
// One statement, prepared once on the given database and transaction when the reader is
// made; each Localizar runs it for one product code and keeps the row's values, so the
// getters read memory and stay valid until the next Localizar, whatever the transaction
// does meanwhile. Null prices read as 0 and a null flag as false.
//
// A code for which the procedure gives no row: Localizar returns false and every getter
// reads 0 (false). The product lookup that prices a sale item must test that result: a 0
// taken as a price would sell the item for nothing.
//
// Threads: an instance is used by one thread, on its own database and transaction.
#include <QString>
#include <memory>

#include "core/CodeTables.h"
#include "data/StoredProcs.h"
#include "platform/IBSQL.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace commerce {

class ITabelaPrecos
{
public:
    virtual ~ITabelaPrecos() = default;

    virtual double GetPrecoVenda() const = 0;      // nprecovenda: retail, instalment
    virtual double GetPrecoVendaLiq() const = 0;   // nprecovendaliq: retail, cash
    virtual double GetPrecoA() const = 0;          // npreco_a
    virtual double GetPrecoB() const = 0;          // npreco_b
    virtual double GetPrecoAtacadoAP() const = 0;  // nprecoatacado_ap: wholesale, instalment
    virtual double GetPrecoAtacadoAV() const = 0;  // nprecoatacado_av: wholesale, cash
    virtual bool GetETabela() const = 0;           // e_tabela: the prices came from a price table
    // Runs the procedure for the code; true when it gave a row.
    virtual bool Localizar(const QString& codProduto) = 0;
};
using ITabelaPrecosPtr = std::shared_ptr<ITabelaPrecos>;

class TTabelaPrecos : public ITabelaPrecos
{
public:
    // Prepares the statement (starting the transaction when it is not active); raises the
    // database's error. Database and transaction must outlive the reader.
    TTabelaPrecos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    static ITabelaPrecosPtr Create(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TTabelaPrecos() override;
    TTabelaPrecos(const TTabelaPrecos&) = delete;
    TTabelaPrecos& operator=(const TTabelaPrecos&) = delete;

    double GetPrecoVenda() const override { return m_precos.nprecovenda; }
    double GetPrecoVendaLiq() const override { return m_precos.nprecovendaliq; }
    double GetPrecoA() const override { return m_precos.npreco_a; }
    double GetPrecoB() const override { return m_precos.npreco_b; }
    double GetPrecoAtacadoAP() const override { return m_precos.nprecoatacado_ap; }
    double GetPrecoAtacadoAV() const override { return m_precos.nprecoatacado_av; }
    bool GetETabela() const override { return m_precos.e_tabela; }
    bool Localizar(const QString& codProduto) override;

private:
    platform::TIBSQL m_sql;
    // Positions of the seven columns in the result, found once.
    int m_colunas[7] = {};
    data::TPrecosProduto m_precos;
};

// The price column each kind selects: ttpVarejoAV "nprecovendaliq", ttpVarejoAP
// "nprecovenda", ttpPrecoA "npreco_a", ttpPrecoB "npreco_b", ttpAtacadoAV
// "nprecoatacado_av", ttpAtacadoAP "nprecoatacado_ap"; ttpTransferencia and any value
// outside the enumeration "nprecovenda". The same mapping reads a product's own row.
QString ColunaPrecoPorTipo(core::TTipoTabelaPrecos tipo);
// The price of that column from the reader's current row.
double PrecoPorTipo(const ITabelaPrecos& tabela, core::TTipoTabelaPrecos tipo);

} // namespace commerce
