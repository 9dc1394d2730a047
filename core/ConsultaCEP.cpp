/*
 * Turns a postal code into an address record through one blocking HTTP GET made with libcurl.
 * ConsultarCEP reduces the input to eight digits, copies the process-wide settings under their
 * mutex and runs the transfer with no lock held. Meanwhile curl calls back into AppendBody and
 * CheckInterrupt, which share one Reply with the lookup. The outcome is then sorted in a fixed
 * order: transport failure, HTTP status, JSON shape, unknown code, and only after these is the
 * record filled.
 */
#include "core/ConsultaCEP.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <curl/curl.h>
#include <mutex>

#include "core/Exceptions.h"

namespace core {

namespace {

// Process-wide defaults. Setters and lookups may run on different threads, so the fields are read
// and written only with the mutex held.
struct CepSettings
{
    QMutex mutex;
    QString baseUrl = QStringLiteral("http://viacep.com.br");
    int connectMs = 30000;
    int readMs = 30000;
    int totalMs = 60000;
};

CepSettings& Settings()
{
    // Built on the first call, which the language makes thread-safe, so no order of static
    // initialisation matters.
    static CepSettings settings;
    return settings;
}

void EnsureCurlGlobalInit()
{
    // curl_global_init is not thread-safe; lookups may start on any thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "01001-000" gives "01001000". An empty result stands for invalid input, and the caller turns it
// into the error.
QString NormalizeCep(const QString& cep)
{
    QString digits;
    for (const QChar c : cep) {
        if (c == u'-' || c == u'.' || c.isSpace())
            continue;
        // An explicit range instead of QChar::isDigit, which also accepts the digits of other
        // scripts; those would end up in the URL.
        if (c < u'0' || c > u'9')
            return {};
        digits.append(c);
    }
    return digits.size() == 8 ? digits : QString();
}

// State shared by the lookup and curl's two callbacks. The flags record why a callback stopped the
// transfer, because curl's own result code says only that one did.
struct Reply
{
    QByteArray body;
    qsizetype maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* interromper = nullptr;
    bool interrupted = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    auto* reply = static_cast<Reply*>(target);
    const size_t bytes = size * count;
    // Returning less than given makes curl stop with a write error.
    const qsizetype room = std::max<qsizetype>(0, reply->maxBytes - reply->body.size());
    // A chunk is taken whole or not at all: with a limit of 65536 and 65000 bytes held, 600 more
    // are refused. The room is clamped at zero above because a negative number would become a huge
    // one in this cast.
    if (bytes > static_cast<size_t>(room)) {
        reply->tooLarge = true;
        return 0;
    }
    reply->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// curl calls this regularly during the transfer, and a non-zero return aborts it. Without a flag
// to watch, the lookup cannot be interrupted.
int CheckInterrupt(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* reply = static_cast<Reply*>(target);
    if (reply->interromper && reply->interromper->load()) {
        reply->interrupted = true;
        return 1;
    }
    return 0;
}

// Owns the curl handle and the header list, and frees both on every exit, exceptions included.
// curl does not copy the list, so it has to live until the transfer is over.
struct CurlHandle
{
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        if (curl)
            curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
    }
};

// Takes strings and numbers alike, as a code may come in either form. A missing member, or one of
// another type, gives an empty text and not an error.
QString MemberText(const QJsonObject& json, const char* name)
{
    const QJsonValue value = json.value(QLatin1String(name));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return value.toVariant().toString();
    return {};
}

bool IsUnknownCepAnswer(const QJsonObject& json)
{
    // The service has answered both the Boolean and the text form.
    const QJsonValue erro = json.value(QLatin1String("erro"));
    return (erro.isBool() && erro.toBool())
           || (erro.isString() && erro.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

} // namespace

void SetCEPServiceBaseUrl(const QString& url)
{
    QString base = url.trimmed();
    // The lookup appends a path that begins with a slash, so one left here would be doubled.
    while (base.endsWith(u'/'))
        base.chop(1);
    QMutexLocker lock(&Settings().mutex);
    Settings().baseUrl = base;
}

QString CEPServiceBaseUrl()
{
    QMutexLocker lock(&Settings().mutex);
    return Settings().baseUrl;
}

void SetCEPTimeouts(int connectMs, int readMs, int totalMs)
{
    QMutexLocker lock(&Settings().mutex);
    Settings().connectMs = connectMs;
    Settings().readMs = readMs;
    Settings().totalMs = totalMs;
}

ICepInfoPtr ConsultarCEP(const QString& cep)
{
    TOpcoesConsultaCEP opcoes;
    {
        // One lock covers the three values, so a concurrent SetCEPTimeouts cannot leave a mix of
        // old and new. The block ends before the lookup because CEPServiceBaseUrl takes the same
        // non-recursive mutex and would deadlock.
        QMutexLocker lock(&Settings().mutex);
        opcoes.connectMs = Settings().connectMs;
        opcoes.readMs = Settings().readMs;
        opcoes.totalMs = Settings().totalMs;
    }
    return ConsultarCEP(cep, opcoes);
}

ICepInfoPtr ConsultarCEP(const QString& cep, const TOpcoesConsultaCEP& opcoes)
{
    const QString digits = NormalizeCep(cep);
    if (digits.isEmpty())
        throw EValidationError(QStringLiteral("CEP inválido: %s"), cep);

    const QString baseUrl = CEPServiceBaseUrl();
    const QByteArray url = (baseUrl + QStringLiteral("/ws/") + digits + QStringLiteral("/json")).toUtf8();

    EnsureCurlGlobalInit();
    CurlHandle handle;
    if (!handle.curl)
        throw EOperationError(QStringLiteral("Falha ao consultar o CEP %s: não foi possível iniciar o cliente HTTP"),
                              digits);

    Reply reply;
    reply.maxBytes = opcoes.maxBytes;
    reply.interromper = opcoes.interromper;
    // Starts empty so that the failure branch below can tell whether curl wrote a message. It must
    // outlive the transfer, as curl keeps only the pointer.
    char errorText[CURL_ERROR_SIZE] = {};
    handle.headers = curl_slist_append(handle.headers, "Accept: application/vnd.discogs.v2.plaintext+json");
    handle.headers = curl_slist_append(handle.headers, "Content-Type: application/json; charset=utf-8");
    handle.headers = curl_slist_append(handle.headers, "Content-Encoding: utf-8");

    CURL* curl = handle.curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 15L);
    // A redirect may name another scheme; only these two are followed, whatever else the libcurl
    // build supports.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // time-outs without signals: safe on any thread
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opcoes.connectMs));
    // Read time-out: abort when less than one byte per second arrives for that long.
    const int readMs = opcoes.readMs;
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds up to whole seconds: 30000 gives 30 and 1500 gives 2. Zero or less becomes 1, because
    // curl reads 0 as no limit.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(readMs <= 0 ? 1 : (readMs + 999) / 1000));
    // A peer sending a byte now and then passes the read time-out: this ends it all the same.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(opcoes.totalMs <= 0 ? 1 : opcoes.totalMs));
    // A declared length over the limit is refused before the body comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(opcoes.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // Progress reporting is off by default, and curl would then never call CheckInterrupt.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckInterrupt);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &reply);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OPERATION_TIMEDOUT)
        throw EOperationError(QStringLiteral("Tempo esgotado ao consultar o CEP %s"), digits);
    // The flags are tested before the general failure below: curl reports these cases as a write
    // error or an aborted callback, which would hide the real cause from the user.
    if (reply.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw EOperationError(QStringLiteral("Resposta grande demais do serviço de CEP ao consultar o CEP %s"),
                              digits);
    if (reply.interrupted)
        throw EOperationError(QStringLiteral("Consulta do CEP %s interrompida"), digits);
    if (rc != CURLE_OK) {
        // curl does not fill the buffer for every error; the general text of the code stands in
        // when it is empty.
        const QString reason = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)).trimmed();
        throw EOperationError(QStringLiteral("Falha ao consultar o CEP %s: %s"), digits, reason);
    }

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // curl counts an HTTP error page as a successful transfer, so the status needs its own test.
    // After redirects it is that of the last response.
    if (status != 200)
        throw EOperationError(QStringLiteral("O serviço de CEP respondeu com o status HTTP %d ao consultar o CEP %s"),
                              status, digits);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw EOperationError(QStringLiteral("Resposta inválida do serviço de CEP ao consultar o CEP %s"), digits);

    const QJsonObject json = document.object();
    if (IsUnknownCepAnswer(json))
        return nullptr;

    auto info = std::make_shared<TCepInfo>();
    // The record carries the normalised digits that were asked for, not a value from the reply.
    info->SetCEP(digits);
    info->SetLogradouro(MemberText(json, "logradouro"));
    info->SetBairro(MemberText(json, "bairro"));
    info->SetCidade(MemberText(json, "localidade"));
    info->SetUF(MemberText(json, "uf"));
    info->SetCodIBGE(MemberText(json, "ibge"));
    info->SetComplemento(MemberText(json, "complemento"));
    return info;
}

} // namespace core
