#pragma once
// The delivery people of the current company (table ENTREGADORES). Every lookup is
// restricted to the current company and binds its values; the code is drawn from
// ENTREGADORES_IDGEN in the module's transaction when a new row is made.
#include <QString>

#include "core/Variant.h"
#include "data/AddrBizObj.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace commerce {

class TEntregadores : public data::TDataSetBizObj
{
public:
    TEntregadores();
    TEntregadores(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TEntregadores() override;

    // A Null code or one whose text is empty finds nothing.
    bool Localizar(const core::Variant& key) override;
    // Every delivery person of the current company; the flags are not used.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // False for Null without querying; otherwise read in the module's transaction.
    bool Existe(const core::Variant& key) override;

    QString GetNome();

    // Name and nickname of the current company's delivery person, read on the global
    // connection's lookup transaction; false with both empty when there is none.
    static bool ObterNome(int codigo, QString& nome, QString& apelido);

    // The display properties set when the data set opens (edit masks of ACGC and ACPF).
    data::TFieldDisplay FieldDisplay(const QString& fieldName) const;

    static inline const QString kMsgNomeInvalido = QStringLiteral("Nome inválido. Verifique e tente novamente");
    static inline const QString kMsgApelidoInvalido = QStringLiteral("Apelido inválido. Verifique e tente novamente");
    static inline const QString kMsgTelefoneInvalido =
        QStringLiteral("Telefone inválido. Verifique e tente novamente");

private:
    static data::TTableDef Tabela();
    void Init();
    void AposAbrir();
    void NovoRegistro();
    void AntesDeGravar();

    data::TFieldDisplayMap m_fieldDisplay;
    int m_openObserver = 0;
};

} // namespace commerce
