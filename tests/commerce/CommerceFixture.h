#pragma once
// A database test of the commerce rules: the station, the global connection and query
// factory over a new database, and on demand the company "01" with its parameters (the
// global companies module and company parameters), as start-up makes them.
#include <QString>

#include "../data/DataLayerFixture.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"

class CommerceFixture : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
    }

    void TearDown() override
    {
        data::FreeConfig();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Company "01" and its TABPARAM row with the columns given ("METODO_ARRED, ..." and
    // their SQL literals), read by the global modules.
    void AbrirEmpresa(const QString& colunas = QString(), const QString& valores = QString())
    {
        ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'LOJA')"));
        ExecCommitted(colunas.isEmpty()
                          ? QStringLiteral("insert into TABPARAM (ACODEMPRESA) values ('01')")
                          : QStringLiteral("insert into TABPARAM (ACODEMPRESA, %1) values ('01', %2)").arg(colunas, valores));
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
    }

    // A committed value of the company's parameters, as other stations see it ("<null>").
    QString ParametroGravado(const QString& coluna) const
    {
        return ValorGravado(QStringLiteral("select %1 from TABPARAM where ACODEMPRESA = '01'").arg(coluna));
    }

    // The first committed value of the select, as text ("<null>", "<sem registro>").
    QString ValorGravado(const QString& select) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(select);
        query->Open();
        const QString valor = query->IsEmpty()                 ? QStringLiteral("<sem registro>")
                              : query->GetFields()[0].IsNull() ? QStringLiteral("<null>")
                                                               : query->GetFields()[0].AsString();
        query.reset();
        session->Commit();
        return valor;
    }

    // The message of the E that f raises, "<nada>" when it raises none.
    template <typename E, typename F>
    static QString MensagemDe(F&& f)
    {
        try {
            f();
        } catch (const E& e) {
            return e.message();
        }
        return QStringLiteral("<nada>");
    }
};
