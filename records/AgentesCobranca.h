#pragma once
// The collection agents (table AGENTES_COBRANCA, key CODIGO drawn from
// GEN_AGENTES_COBRANCA_ID when a new row is posted): the shop's contracts with banks for
// issuing bank slips, with the counter of the bank's slip number ("nosso número").
//
// The rows are read joined with the names of the bank and of the two instruction codes
// (NOME_BANCO, DESCR_INSTR_COB1, DESCR_INSTR_COB2) and written through the module's own
// statements, which carry every column of the table. Lookups bind their values.
//
// The counter is the one thing stations share: IncrementarNossoNumero advances and reads it
// in a short transaction of the module's own that commits at once, so a number handed out is
// never handed out again, whatever the caller does with its own work afterwards.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"
#include "platform/Boleto.h"
#include "platform/Database.h"

namespace records {

class TAgentesCobranca : public data::TDataSetBizObj
{
public:
    TAgentesCobranca();
    TAgentesCobranca(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TAgentesCobranca() override;

    // The agent with the code; a key that is Null, empty or no whole number finds nothing.
    bool Localizar(const core::Variant& key) override;
    // Every agent, in the order given (column names, optionally with the alias "a.").
    bool AbrirTodos(const QString& orderBy, int flags = 0) override;
    bool Existe(const core::Variant& key) override;

    // Advances the counter of the current agent by `incremento` (when above 0) and reads it
    // into `valor` (0 when the column is Null; a Null counter advances from 0), committed at
    // once in the module's own transaction ("read_committed", "rec_version", "nowait").
    // Another station drawing at
    // the same moment makes the statement fail with a lock conflict: it is tried again a few
    // times after a short wait. Any other error is rolled back and raised. An empty module
    // raises core::ERecNotFoundError "Agente de cobrança não localizado".
    void IncrementarNossoNumero(int incremento, core::Variant& valor);

    int GetCodigo();
    QString GetNome();
    QString GetACodBanco();
    QString GetAgencia();
    QString GetDigAgencia();
    QString GetConta();
    QString GetDigConta();
    QString GetConvenio();
    QString GetCarteira();
    QString GetEspecie();
    QString GetLocalPagamento();
    QString GetCodInstrCob1();
    QString GetCodInstrCob2();
    QString GetMsgInstrucao1();
    QString GetMsgInstrucao2();
    QString GetMsgInstrucao3();
    QString GetMsgProtesto();
    QString GetTipoImpressaoBoleto();
    int GetDiasProtesto();
    int GetTipoDiasProtesto();
    int GetQtdeDigNossoNumero();
    int GetContaAgenteCobID();
    bool GetEmiteBoleto();
    bool GetImprimirMsgProtestoAuto();

    // The slip component's bank for a bank code, by exact match of the code (blanks around
    // it ignored). A bank without slips raises core::EValidationError "O sistema não da
    // suporte para o banco informado: %s".
    static platform::TBancoBoleto TipoBanco(const QString& acodBanco);

    // Attempts of IncrementarNossoNumero against a conflicting station.
    static constexpr int kTentativasNossoNumero = 20;

private:
    static data::TTableDef Tabela();
    void Init();
    core::Variant SortearNossoNumero(int codigo, int incremento);

    platform::TIBTransaction trsNossoNumero;
};

} // namespace records
