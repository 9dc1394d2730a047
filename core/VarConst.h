#pragma once
// Program-wide shared variables. They are created by InitVarConst() at program start and
// released by FinalizeVarConst() at program end, never by static initialisation. Every
// accessor takes one lock, so worker threads (the connection factory reads the database
// location) may read them while the user-interface thread writes.
#include <QString>
#include <memory>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Permissoes.h"

namespace sat {
class ISAT;
}

namespace core {

using ISATPtr = std::shared_ptr<sat::ISAT>;

// SEFAZ authorised a note but storing the authorisation failed; the sale closing tells this
// case from other failures. The raiser builds the message.
PDV_DECLARE_EXCEPTION(EPosAutorizacaoNfeError, Exception)

// Kind of splash window program start creates: 0 the standard one, 1 the auto-parts edition's.
constexpr int TipoSplash = 0;

// In this order: the two search option sets with their entries, the permission catalogue,
// the empty application settings. Also resets the integers to 0 and SATAtual to empty.
void InitVarConst();
// Frees the catalogue, releases the option sets, ConfigAplicacao and SATAtual, clears the
// texts.
void FinalizeVarConst();

// Full path of the station settings file "vx_config.ini".
QString ArquivoConfigLocal();
void SetArquivoConfigLocal(const QString& value);

// Database path from the station settings section "Data Location".
QString CaminhoBanco();
void SetCaminhoBanco(const QString& value);

// Database server name followed by ":" (prefix + path is the database name).
QString PrefixoServidor();
void SetPrefixoServidor(const QString& value);

// The station's running operation mode: 0 records sales without fiscal transmission,
// 3 issues NFC-e.
int ModoOperacaoCaixa();
void SetModoOperacaoCaixa(int value);

// Id of this run's row in mon_attachments.
int MonAttachmentId();
void SetMonAttachmentId(int value);

// The objects below are null before InitVarConst() and after FinalizeVarConst().

// Application settings (TABPARAM.app_config), filled by the company parameters with SetText.
IConfigurationPtr ConfigAplicacao();
// The permission catalogue; never changed at run time.
std::shared_ptr<const TPermissoes> CatalogoPermissoes();
// "ExibirAbertos" True, "ExibirBaixados" False, "ExibirCancelados" False. Searches start
// from a copy.
IConfigurationPtr OpcoesPesquisaTitulos();
// "ExibirClientes", "ExibirConvenios", "ExibirClientesDeCheque", "ExibirAdmCartao", all True.
IConfigurationPtr OpcoesPesquisaClientes();

// The current SAT or MF-e device; empty until something sets it.
ISATPtr SATAtual();
void SetSATAtual(const ISATPtr& value);

} // namespace core
