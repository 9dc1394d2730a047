#pragma once
// The system event log (table log_sys): events the shop audits later, each one row with the
// date, the time, the description, the user it is attributed to, the two-digit event type,
// the station and optionally an XML document. Rows are written in the caller's transaction
// and live or die with the work they describe; nothing here commits, except
// RegistrarLogSistemaXml with a transaction of its own.
//
// The global logger writes on the global connection's default transaction. It is a shared
// object: whoever still holds it keeps it usable after FreeSysEventLogger.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/DateTime.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace data {

// Event types the program writes.
namespace TipoEvento {
inline constexpr uint8_t ComissaoNaoGerada = 2;
inline constexpr uint8_t RegistroExcluido = 3;
inline constexpr uint8_t SenhaAlterada = 4;
inline constexpr uint8_t TituloCancelado = 6;
inline constexpr uint8_t TituloBaixadoNoCaixa = 7;
inline constexpr uint8_t AutorizacaoCaixa = 8;
} // namespace TipoEvento

class ISysEventLogger
{
public:
    virtual ~ISysEventLogger() = default;

    // Writes one row. A description that is blank once trimmed raises core::Exception
    // "Faltando a descrição do Evento" and writes nothing; only its first 200 characters
    // are stored. Database errors reach the caller unchanged.
    virtual void RegistrarEvento(uint8_t tipo, const QString& observacoes, int usuario, int estacao) = 0;
    // With this station's number (station setting Estacao.ID).
    virtual void RegistrarEventoEstacao(uint8_t tipo, const QString& observacoes, int usuario) = 0;
    // Attributed to the logged-in user (the global users module's current user; Null when
    // nobody is logged in) and this station.
    virtual void RegistrarEventoUsuarioAtual(uint8_t tipo, const QString& observacoes) = 0;
};
using ISysEventLoggerPtr = std::shared_ptr<ISysEventLogger>;

class TSysEventLogger : public ISysEventLogger
{
public:
    // Writes in the transaction (started by its owner) on the database (when null, the
    // transaction's default database). The caller keeps both alive.
    TSysEventLogger(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    // The same, keeping both alive.
    TSysEventLogger(std::shared_ptr<platform::TIBDatabase> database,
                    std::shared_ptr<platform::TIBTransaction> transaction);

    void RegistrarEvento(uint8_t tipo, const QString& observacoes, int usuario, int estacao) override;
    void RegistrarEventoEstacao(uint8_t tipo, const QString& observacoes, int usuario) override;
    void RegistrarEventoUsuarioAtual(uint8_t tipo, const QString& observacoes) override;

    platform::TIBDatabase* GetDatabase() const { return m_database; }
    platform::TIBTransaction* GetTransaction() const { return m_transaction; }

    // The last event asked for (kept before it is checked and written).
    uint8_t GetTipo() const { return m_tipo; }
    QString GetObservacoes() const { return m_observacoes; }
    core::DateTime GetData() const { return m_data; } // the day, time of day zero
    core::DateTime GetHora() const { return m_hora; } // the time of day
    // Null (none) for an event of nobody.
    std::optional<int> GetUsuario() const { return m_usuario; }
    int GetEstacao() const { return m_estacao; }

    static inline const QString kMsgSemDescricao = QStringLiteral("Faltando a descrição do Evento");

private:
    void Registrar(uint8_t tipo, const QString& observacoes, std::optional<int> usuario, int estacao);

    std::shared_ptr<platform::TIBDatabase> m_databaseAnchor;
    std::shared_ptr<platform::TIBTransaction> m_transactionAnchor;
    platform::TIBDatabase* m_database = nullptr;
    platform::TIBTransaction* m_transaction = nullptr;

    uint8_t m_tipo = 0;
    QString m_observacoes;
    core::DateTime m_data;
    core::DateTime m_hora;
    std::optional<int> m_usuario;
    int m_estacao = 0;
};

// The global logger, on the global connection's database and default transaction. With
// noCreate it is returned only when it exists (else null); otherwise it is made on first
// use, and made anew when the global connection was replaced since. Raises
// core::EOperacaoInvalida when it has to be made and the global connection does not exist.
ISysEventLoggerPtr SysEventLogger(bool noCreate = false);
// Shut-down: releases the global logger.
void FreeSysEventLogger();

// Writes one row with the XML text in the given (active) transaction, on its default
// database, attributed to the logged-in user and this station. Neither starts nor commits
// the transaction; a blank description is not refused.
void RegistrarLogSistemaXmlTransacao(const QString& observacoes, uint8_t tipo, platform::TIBTransaction* transaction,
                                     const QString& arqXml);
// Writes one row with the XML text on the global connection, attributed to the logged-in
// user and this station. With a transaction of its own the row is committed at once (and
// that transaction rolled back when anything fails); otherwise it is written in the default
// transaction and lives or dies with the caller's unit of work.
void RegistrarLogSistemaXml(const QString& observacoes, uint8_t tipo, bool transacaoPropria, const QString& arqXml);

// Start-up: the deletion of a company (data/Empresas.h) writes an event of type 3
// "EMPRESA EXCLUÍDA. CÓDIGO = %.2d" in the companies module's transaction, attributed to
// the logged-in user and this station.
void InstalarRegistroExclusaoEmpresa();

// True when the text, trimmed of blanks and control characters at both ends, is not empty.
bool TemConteudo(const QString& texto);
// 0 unless the flag is exactly "T"; then the percentage of the fiscal-printer rate
// position (table ALIQUOTAS, position formatted "00"), 0 when the position is not there.
double GetPercentualAliquota(const QString& flag, int posicao);

// The station number of the event rows: the station setting Estacao.ID.
int EstacaoAtual();

} // namespace data
