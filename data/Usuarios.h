#pragma once
// The users (table USUARIOS, TIPO "U"): operators and supervisors, their granted
// permissions (TABPERM rows of the user and of the user's groups), the access code typed at
// the till ("01" + password) and the password changes, which go to the system event log.
//
// ASENHA keeps the password in the stored form the back-office program also reads and
// writes; GetSenha gives it in clear and SetSenha stores a new one. Neither ever logs it.
//
// The global users module is the till shell's: it creates it at start-up (CreateUsuarios),
// keeps it positioned on the logged-in operator and frees it at shut-down (FreeUsuarios).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/Permissoes.h"
#include "core/Variant.h"
#include "data/AddrBizObj.h"
#include "data/RecusaAcesso.h"
#include "platform/IBQuery.h"

namespace data {

class TCustomUsuarios : public TPessoas
{
public:
    ~TCustomUsuarios() override;

    // ACODUSUARIO and ANOMEUSUARIO.
    core::Variant GetCodigo() override;
    void SetCodigo(const core::Variant& value) override;
    QString GetNome() override;
    void SetNome(const QString& value) override;

    // The kind-specific defaults of a new row.
    virtual void PreencherPadroes() = 0;

    // The row whose ANOMEUSUARIO equals the upper-cased name, of any company and kind;
    // true when found.
    bool LocalizarPorNome(const QString& nome);
    // The current user's password in clear (empty for none).
    QString GetSenha();
    // Stores a new password for the current user (in edit or insert state); its change is
    // written to the event log when the row is written.
    void SetSenha(const QString& senha);
    bool IsSupervisor(); // LSUPERVISOR "T"
    bool IsInativo();    // INATIVO "T"

    // Rebuilds the current user's granted permissions: every catalogue entry with every
    // right for the administrator (code 0), otherwise the user's own TABPERM rows with the
    // rights of the user's groups added. A failure leaves the list empty and reaches the
    // caller.
    void CarregarPermissoes();
    const core::TPermissoes& GetPermissoes() const { return *m_permissoes; }

    // On (the default): each move to a user loads the user's permissions.
    void SetCarregarPermissoesAoPosicionar(bool on) { m_carregarPermissoes = on; }
    bool GetCarregarPermissoesAoPosicionar() const { return m_carregarPermissoes; }

    // Fired after the permissions were loaded.
    std::function<void()> OnPermissoesCarregadas;

    // The current user's groups: USUARIO_ID, GRUPO_ID, ANOMEUSUARIO, PROTEGIDO, TIPO.
    // Changes stay in memory until the user row is written, and are written with it.
    platform::TIBQuery& GetGrupos() { return qryGrupos; }

    // "A senha do usuário (%s-%s) foi alterada por (%s-%s)".
    static inline const QString kTextoSenhaAlterada = QStringLiteral("A senha do usuário (%s-%s) foi alterada por (%s-%s)");
    static inline const QString kMsgNomeDuplicado = QStringLiteral("Já existe um usuário com este mesmo nome.");
    static constexpr int kTipoEventoSenhaAlterada = 4;

protected:
    explicit TCustomUsuarios(TTableDef table);
    TCustomUsuarios(TTableDef table, platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // The select of the table, its key and the columns the update leaves alone.
    static TTableDef TabelaUsuarios();

    void qryDadosAfterOpen() override;

    platform::TIBQuery qryGrupos;
    platform::TIBUpdateSQL updGrupos;

private:
    struct TValidacaoCampos;

    void Init();
    void qryDadosAfterScroll();
    void qryDadosNewRecord();
    void qryDadosBeforePost();
    void qryDadosUpdateRecord(platform::TUpdateKind kind, platform::TUpdateAction& action);
    void AbrirGrupos();
    void RegistrarSenhaAlterada();

    std::unique_ptr<core::TPermissoes> m_permissoes;
    std::unique_ptr<TValidacaoCampos> m_validacao;
    bool m_carregarPermissoes = true;
    int m_closeObserver = 0;
};

class TUsuarios : public TCustomUsuarios
{
public:
    // On the global connection's database and default transaction.
    TUsuarios();
    // On the given database and transaction (a session's); the caller keeps them alive.
    TUsuarios(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // The user of the current company with the code (Null: none); true when found.
    bool Localizar(const core::Variant& key) override;
    // Every user of the current company in the order given: column names, each optionally
    // followed by ASC or DESC, separated by commas (anything else raises
    // core::EArgumentoInvalido). The flags are not used.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // Whether a user (of any company) has the code.
    bool Existe(const core::Variant& key) override;
    // PROTEGIDO false, TIPO "U".
    void PreencherPadroes() override;

    // Whether a user (of any company) has exactly this name.
    static bool ExisteNome(const QString& nome);
    // The name of the current company's user with the code; false (and an empty name)
    // when there is none.
    static bool ObterNomeUsuario(int codigo, QString& nome);
    // Fills the list with the names of the users (of any company) who are supervisors
    // (flag 1), till supervisors (flag 2) or either (3). Without either flag the list stays
    // empty.
    static void ListarSupervisores(QStringList& lista, int flags);

    static constexpr int kFlagSupervisor = 1;
    static constexpr int kFlagSupervisorDeCaixa = 2;
};

// Checks a typed access code (two-digit user code followed by the password) against a
// protected action: true when the code names an active user of the current company whose
// password matches exactly and who holds the access right on the program code. The user
// code goes to codUsuario whenever the user is found. Never raises for a short or
// malformed code, an unknown or inactive user, a wrong password or a missing right; recusa,
// when given, says which of them it was.
bool AutorizarUsuario(const QString& codPrograma, const QString& codigoAcesso, int& codUsuario,
                      TRecusaAcesso* recusa = nullptr);

// The access code split into the user code and the password; false for a text shorter
// than three characters or a user code that is not two digits.
bool SepararCodigoAcesso(const QString& codigoAcesso, int& codUsuario, QString& senha);

// ---- stored passwords -------------------------------------------------------------------------

// The clear password of the text read from ASENHA, and the text to write there for a clear
// password: the column holds the scrambled bytes, which the connection reads and writes as
// ISO 8859-1 text.
QString SenhaDoArmazenado(const QString& armazenado);
QString SenhaParaArmazenar(const QString& senha);

// ---- the global users module ------------------------------------------------------------------

// Creates the global module on the global connection, closed. Raises core::EOperacaoInvalida
// when it already exists.
std::shared_ptr<TUsuarios> CreateUsuarios();
// Releases the global module (holders of the pointer keep theirs alive).
void FreeUsuarios();
// The global module; null when it does not exist.
std::shared_ptr<TUsuarios> Usuarios();
// The code of the user the global module is positioned on (the logged-in operator); none
// when the module does not exist, is closed or has no current row. It reads the module's
// data set: call it on the user-interface thread.
std::optional<int> CodigoUsuarioAtual();

} // namespace data
