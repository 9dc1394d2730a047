/*
 * Binds the inherited data set, qryDados, to the regioes table. Tabela supplies the select list,
 * the key and the write statements, and both constructors finish in Init, which hooks new records
 * and the opening of the data set. Localizar and AbrirTodos open rows in that data set, and
 * GetCodUF reads whichever row is then current, so it must follow a successful lookup.
 */
#include "commerce/Regioes.h"

#include "commerce/CodDescBizObj.h"
#include "data/ValidadorCampos.h"
#include "platform/DataSet.h"

namespace commerce {

using core::Variant;

TRegioes::TRegioes() : TDataSetBizObj(Tabela())
{
    Init();
}

TRegioes::TRegioes(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TRegioes::~TRegioes()
{
    // Both callbacks capture this, while qryDados belongs to the base class and is destroyed after
    // this part of the object. They are detached here so that a late event cannot reach a TRegioes
    // already gone.
    qryDados.RemoveObserver(m_openObserver);
    qryDados.OnNewRecord = nullptr;
}

data::TTableDef TRegioes::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("regioes"),
            .keyFields = {QStringLiteral("AUF")},
            .statements = InstrucoesDeGravacao(
                QStringLiteral("REGIOES"), QStringLiteral("AUF"),
                {"AUF", "ACODUF", "ANOMEUF", "NICMSVENDA", "NICMSVENDA_NC", "NICMSVENDA_IMP", "NICMSVENDA_IMP_NC",
                 "NICMSCOMPRA", "NICMSLOCAL", "MVA", "IE_ST", "DESTACAIMPOSTOPRAFORA", "CALC_DIFAL_POR_DENTRO"})};
}

void TRegioes::Init()
{
    qryDados.OnNewRecord = [this] { NovoRegistro(); };
    // The event is tested together with Active(), so a change to inactive attaches nothing. The
    // returned id is kept because the destructor needs it to unsubscribe.
    m_openObserver = qryDados.AddObserver([this](platform::TDataEvent event, platform::TField*) {
        if (event == platform::TDataEvent::ActiveChanged && qryDados.Active())
            AposAbrir();
    });
}

void TRegioes::AposAbrir()
{
    // Runs after each opening, when the fields exist to be looked up; a column absent from the
    // result is skipped.
    for (const char* nome : {"NICMSVENDA", "NICMSCOMPRA", "MVA"})
        if (platform::TField* campo = qryDados.FindField(QLatin1String(nome)))
            campo->OnValidate = [](platform::TField& f) { data::TValidadorCampos::ValidarPercentual(f); };
}

void TRegioes::NovoRegistro()
{
    for (const char* nome :
         {"NICMSVENDA", "NICMSCOMPRA", "NICMSLOCAL", "NICMSVENDA_NC", "NICMSVENDA_IMP", "NICMSVENDA_IMP_NC", "MVA"})
        FieldByName(QLatin1String(nome)).SetAsFloat(0);
    FieldByName(QStringLiteral("DESTACAIMPOSTOPRAFORA")).SetAsBoolean(false);
}

bool TRegioes::Localizar(const Variant& key)
{
    // A null key is still bound as null, and in SQL a comparison with null is never true, so the
    // data set opens without rows. Existe answers false for the same key without a query.
    return OpenWhere(QStringLiteral("auf = cast(:auf as varchar(100))"),
                     {{QStringLiteral("auf"), key.isNull() ? Variant::null() : Variant(key.toString())}});
}

bool TRegioes::AbrirTodos(const QString&, int)
{
    return OpenAll();
}

bool TRegioes::Existe(const Variant& key)
{
    if (key.isNull())
        return false;
    return ExistsWhere(QStringLiteral("auf = cast(:auf as varchar(100))"), {{QStringLiteral("auf"), Variant(key.toString())}});
}

Variant TRegioes::GetCodUF()
{
    return Variant(FieldByName(QStringLiteral("ACODUF")).AsString());
}

void TRegioes::ObterCodigoUFDaRegiao(const QString& uf, QString& codigo)
{
    // Cleared first, so a state that is not found gives an empty code and not what the caller's
    // string held before.
    codigo.clear();
    if (Localizar(Variant(uf)))
        codigo = GetCodUF().toString();
}

void TRegioes::ObterCodigoUF(const QString& uf, QString& codigo)
{
    TRegioes regioes;
    regioes.ObterCodigoUFDaRegiao(uf, codigo);
}

} // namespace commerce
