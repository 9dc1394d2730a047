#pragma once
// The fiscal operations (table OPERACOES, key ACODNATOPE): the code and description of
// each CFOP, whose description the fiscal documents carry. Codes below "4" are entries,
// above are exits.
// Codes reach the statements as bound parameters, cast to a wide text so that one longer
// than the column simply finds nothing.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TCFOPs : public data::TDataSetBizObj
{
public:
    // AbrirTodos flags: bit 0 the entries, bit 1 the exits; -1 or both bits every code.
    static constexpr int kEntradas = 1;
    static constexpr int kSaidas = 2;
    static constexpr int kTodos = -1;

    TCFOPs();
    TCFOPs(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // A Null or empty code finds nothing.
    bool Localizar(const core::Variant& codigo) override;
    // Flags 1 only the entries, 2 only the exits, 3 or -1 every code (0 too: no filter).
    // The order passes data::VerificarOrdem.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& codigo) override;

    QString GetADescNatope();

    // The code's description cut to 60 characters, preceded by the code and "-" when
    // comCodigo is set ("5102-Venda de ..."); an empty code gives an empty text, an
    // unknown one an empty description ("<code>-" with comCodigo). On the global
    // connection.
    static void DescricaoCFOP(const QString& codigo, bool comCodigo, QString& texto);

private:
    static data::TTableDef Tabela();
};

} // namespace records
