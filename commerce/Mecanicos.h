#pragma once
// The mechanics of the current company who work on service orders (table MECANICOS). Every
// lookup is restricted to the current company and binds its values; the code is drawn
// from MECANICOS_IDGEN in the module's transaction when a new row is posted.
#include <QString>

#include "core/Variant.h"
#include "data/AddrBizObj.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace commerce {

class TMecanicos : public data::TPessoas
{
public:
    TMecanicos();
    TMecanicos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TMecanicos() override;

    // A Null or empty code finds nothing.
    bool Localizar(const core::Variant& key) override;
    // Flags -1 or 3: every kind; otherwise 1 the mechanics ("M") and 2 the others ("A").
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // In the module's transaction.
    bool Existe(const core::Variant& key) override;

    core::Variant GetCodigo() override;
    QString GetNome() override;
    void SetCodigo(const core::Variant& value) override;
    void SetNome(const QString& value) override;

    static inline const QString kMsgMecanicoInvalido = QStringLiteral("Informe um mecânico válido e tente novamente");

private:
    static data::TTableDef Tabela();
    void Init();
    void AntesDeGravar();
};

} // namespace commerce
