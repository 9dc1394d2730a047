#pragma once
// Looking a Brazilian postal code (CEP) up on the postal-code web service.
#include <QString>
#include <atomic>
#include <memory>

namespace core {

class ICepInfo
{
public:
    virtual ~ICepInfo() = default;
    virtual QString GetBairro() const = 0;
    virtual QString GetCidade() const = 0;
    virtual QString GetCodIBGE() const = 0;
    virtual QString GetComplemento() const = 0;
    virtual QString GetLogradouro() const = 0;
    virtual QString GetUF() const = 0;
    virtual QString GetCEP() const = 0;
    virtual void SetBairro(const QString& value) = 0;
    virtual void SetCidade(const QString& value) = 0;
    virtual void SetCodIBGE(const QString& value) = 0;
    virtual void SetComplemento(const QString& value) = 0;
    virtual void SetLogradouro(const QString& value) = 0;
    virtual void SetUF(const QString& value) = 0;
    virtual void SetCEP(const QString& value) = 0;
};
using ICepInfoPtr = std::shared_ptr<ICepInfo>;

class TCepInfo : public ICepInfo
{
public:
    QString GetBairro() const override { return m_bairro; }
    QString GetCidade() const override { return m_cidade; }
    QString GetCodIBGE() const override { return m_codIBGE; }
    QString GetComplemento() const override { return m_complemento; }
    QString GetLogradouro() const override { return m_logradouro; }
    QString GetUF() const override { return m_uf; }
    QString GetCEP() const override { return m_cep; }
    void SetBairro(const QString& value) override { m_bairro = value; }
    void SetCidade(const QString& value) override { m_cidade = value; }
    void SetCodIBGE(const QString& value) override { m_codIBGE = value; }
    void SetComplemento(const QString& value) override { m_complemento = value; }
    void SetLogradouro(const QString& value) override { m_logradouro = value; }
    void SetUF(const QString& value) override { m_uf = value; }
    void SetCEP(const QString& value) override { m_cep = value; }

private:
    QString m_bairro;
    QString m_cidade;
    QString m_codIBGE;
    QString m_complemento;
    QString m_logradouro;
    QString m_uf;
    QString m_cep;
};

// Scheme and host (optionally a port) of the service; "http://viacep.com.br" until the
// station settings set another. The lookup asks <base>/ws/<CEP>/json.
void SetCEPServiceBaseUrl(const QString& url);
QString CEPServiceBaseUrl();

// Connect and read time-outs of the lookup, 30000 ms each by default, and the limit on the
// whole exchange, 60000 ms by default. The read time-out is the longest wait without
// receiving any byte and counts in whole seconds (rounded up).
void SetCEPTimeouts(int connectMs, int readMs, int totalMs = 60000);

// The largest reply taken: an answer is a few hundred bytes; anything past this is refused
// before it is held in memory.
constexpr qsizetype kTamanhoMaximoRespostaCEP = 64 * 1024;

struct TOpcoesConsultaCEP
{
    int connectMs = 30000;
    int readMs = 30000;
    // The whole exchange, redirects included: a peer trickling bytes cannot hold it longer.
    int totalMs = 60000;
    qsizetype maxBytes = kTamanhoMaximoRespostaCEP;
    // Checked while the exchange runs (at least once a second): set, the lookup stops with
    // EOperationError.
    const std::atomic<bool>* interromper = nullptr;
};

// Blocks the calling thread for up to the total time-out. The CEP may carry "-", "." and
// blanks; anything other than eight digits then raises EValidationError before any
// request. Unknown CEP ("erro": true): nullptr. Transport failure, time-out, a reply over
// the size limit, an interruption, an HTTP status other than 200 or an answer that is not
// a JSON object: EOperationError.
ICepInfoPtr ConsultarCEP(const QString& cep);
// The same with limits of the caller's own, leaving the process-wide ones untouched: for
// callers that must give up sooner than the defaults, or be able to stop the lookup.
ICepInfoPtr ConsultarCEP(const QString& cep, const TOpcoesConsultaCEP& opcoes);

} // namespace core
