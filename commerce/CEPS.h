#pragma once
// The postal codes (CEPS, key ACEP) read with their street type, district and city. A code
// that is not registered is fetched from the postal-code web service and stored (through
// CEPS_CE, whose trigger files it into CEPS, BAIRRO, CIDADE and TIPOS_LOGRAD).
// Keys reach the statements as bound parameters cast to a wide text: a key longer than the
// column finds nothing instead of failing.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace core {
class ICepInfo;
using ICepInfoPtr = std::shared_ptr<ICepInfo>;
}

namespace commerce {

class TCEPS : public data::TDataSetBizObj
{
public:
    TCEPS();
    TCEPS(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TCEPS() override;

    // Reopens on the code. When nothing is found, the code is eight digits and the station
    // setting kConfigConsultaAutomatica is on (default on), the service is asked (through
    // ExecutorConsulta): an answer is stored in a transaction of its own, committed, and the
    // module reopened on the code. The service is given kTempoConexaoMs to connect,
    // kTempoLeituraMs without data and kTempoTotalMs in all before the lookup fails
    // (core::EOperationError from core::ConsultarCEP); the module is then left open on the
    // code, empty, and nothing is stored. A code the service does not know stores nothing
    // either. True when the module holds a row.
    bool Localizar(const core::Variant& key) override;

    // The lookup itself, to be run by an executor; it stops soon after `interromper` is set.
    using TConsultaServico = std::function<core::ICepInfoPtr(const std::atomic<bool>& interromper)>;
    // Runs the lookup and hands its answer back (or lets its error through). None: on the
    // calling thread. A screen gives one that runs it off its own thread behind a status
    // window, so the operator's till never freezes on a slow service.
    std::function<core::ICepInfoPtr(const TConsultaServico&)> ExecutorConsulta;
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    QString GetTipo();
    QString GetLogradouro();
    QString GetBairro();
    QString GetCidade();
    QString GetUF();
    QString GetCodIBGECidade();
    // The street type, a blank and the street; the street alone when there is no type.
    QString GetLogradouroCompleto();

    // The street as stored from the service's answer: upper case, the first "AVENIDA "
    // made "AV. ", then the first "RUA " made "R. ".
    static QString LogradouroAbreviado(const QString& logradouro);

    static inline const QString kConfigConsultaAutomatica = QStringLiteral("miscelaneas.consultar_cep_auto");
    // Far below the service's process-wide defaults: the operator waits for the lookup.
    static constexpr int kTempoConexaoMs = 3000;
    static constexpr int kTempoLeituraMs = 5000;
    static constexpr int kTempoTotalMs = 10000;

private:
    static data::TTableDef Tabela();
    void Init();
    bool AbrirNoCodigo(const core::Variant& key);
    // Stores the answer in CEPS_CE in a transaction of its own, committed.
    void Armazenar(const core::ICepInfo& resposta);
};

} // namespace commerce
