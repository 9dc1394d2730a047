#pragma once
// The register of the shop's POS terminals (table pos): card machines of an acquirer not
// linked to TEF, whose voucher data the operator types in. The acquirer's name (nome_adm)
// is read with each row and never written; the key comes from the database on insert.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"
#include "payments/Cartoes.h"

namespace payments {

class TPOS : public data::TDataSetBizObj, public IPOS
{
public:
    TPOS();
    TPOS(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TPOS() override;

    // By id (a Null id: "id is null", none); inactive terminals are found too.
    bool Localizar(const core::Variant& id) override;
    bool AbrirTodos(const QString& orderBy) override { return AbrirTodos(orderBy, 0); }
    // Every terminal in the order given (checked by data::VerificarOrdem, with aliases).
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& id) override;
    bool GetEof() override { return TDataSetBizObj::GetEof(); }
    void Next() override { TDataSetBizObj::Next(); }
    int GetId() override;

    core::Variant GetAdmCartaoId() override;
    QString GetNome() override;
    QString GetSerial() override;
    bool GetInativo() override;
    QString GetSerialPorId(int id) override { return SerialPorId(id); }

    // The serial of terminal `id`, read on the global connection; core::ERecNotFoundError
    // kMsgSemPOS when there is none.
    static QString SerialPorId(int id);

    static inline const QString kMsgSemPOS = QStringLiteral("Erro: Não foi vinculado nenhum POS a forma de pagamento");

private:
    static data::TTableDef Tabela();
    void Init();
};

} // namespace payments
