/*
 * Finds the address of a postal code, first in the database and, when it is missing there, through
 * the web service. Localizar drives this: it opens on the code, decides whether the service may be
 * asked, has Armazenar insert the answer into ceps_ce, and opens on the code again. The getters
 * read the current row of that joined result, so they depend on a successful opening. Reading
 * happens in the module's transaction, while the storing has a separate one that is committed
 * before the second opening.
 */
#include "commerce/CEPS.h"

#include "commerce/CodDescBizObj.h"
#include "core/ConsultaCEP.h"
#include "data/Connection.h"
#include "data/LocalConfig.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "core/ZvFunc.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;

namespace {

const QString kCondicao = QStringLiteral("c.acep = cast(:acep as varchar(100))");

// Both tests are needed: "01310-100" has eight digits but nine characters, and "0131-100" has
// eight characters but seven digits. Neither is sent to the service.
bool OitoDigitos(const QString& codigo)
{
    return codigo.size() == 8 && core::zvfunc::DigitsOnly(codigo).size() == 8;
}

// Brings the service's texts to the form stored in the insert: no outer blanks, upper case.
QString Campo(const QString& texto)
{
    return texto.trimmed().toUpper();
}

} // namespace

TCEPS::TCEPS() : TDataSetBizObj(Tabela())
{
    Init();
}

TCEPS::TCEPS(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TCEPS::~TCEPS()
{
    // The handler captures this object, so it is detached before the object goes away.
    qryDados.OnNewRecord = nullptr;
}

data::TTableDef TCEPS::Tabela()
{
    return {.selectList = QStringLiteral("c.*, t.tipo, b.bairro_descricao, cd.cidade_descricao, cd.cidade_cod_ibge"),
            .fromClause = QStringLiteral("ceps c left join bairro b on (c.bairro_id = b.bairro_id)"
                                         "left join tipos_lograd t on (c.tipo_id = t.id)"
                                         "left join cidade cd on (cd.cidade_cod_ibge = b.cidade_cod_ibge)"),
            .keyFields = {QStringLiteral("c.acep")},
            .statements = InstrucoesDeGravacao(
                QStringLiteral("CEPS"), QStringLiteral("ACEP"),
                {"ACEP", "ALOGRADOURO", "ANUMCEP", "AUF", "BAIRRO_ID", "CIDADE_ID", "TIPO_ID"},
                QStringLiteral("select c.*, t.tipo, b.bairro_descricao, cd.cidade_descricao, cd.cidade_cod_ibge "
                               "from ceps c left join bairro b on (c.bairro_id = b.bairro_id) "
                               "left join tipos_lograd t on (c.tipo_id = t.id) "
                               "left join cidade cd on (cd.cidade_cod_ibge = b.cidade_cod_ibge) "
                               "where c.acep = :ACEP"))};
}

void TCEPS::Init()
{
    qryDados.OnNewRecord = [this] { FieldByName(QStringLiteral("TIPO_ID")).SetAsInteger(20); };
}

bool TCEPS::AbrirNoCodigo(const Variant& key)
{
    // A Null key stays Null instead of becoming text. Comparing with Null is not true for any row,
    // so the module opens empty.
    return OpenWhere(kCondicao, {{QStringLiteral("acep"), key.isNull() ? Variant::null() : Variant(key.toString())}});
}

bool TCEPS::Localizar(const Variant& key)
{
    if (AbrirNoCodigo(key))
        return true;
    const QString codigo = key.toString();
    // The format is tested before the setting is read, and either one failing leaves the module
    // open and empty from the first attempt.
    if (!OitoDigitos(codigo) || !data::LocalConfig()->ReadBool(kConfigConsultaAutomatica, true))
        return false;
    // The code is captured by value, so the lookup does not depend on this function's locals when
    // an executor runs it elsewhere. The stop flag belongs to whoever runs it and must last until
    // the lookup returns.
    const TConsultaServico consulta = [codigo](const std::atomic<bool>& interromper) {
        core::TOpcoesConsultaCEP opcoes;
        opcoes.connectMs = kTempoConexaoMs;
        opcoes.readMs = kTempoLeituraMs;
        opcoes.totalMs = kTempoTotalMs;
        opcoes.interromper = &interromper;
        return core::ConsultarCEP(codigo, opcoes);
    };
    core::ICepInfoPtr resposta;
    if (ExecutorConsulta) {
        resposta = ExecutorConsulta(consulta);
    } else {
        // No one can interrupt a lookup on the calling thread, so its flag stays false; the time
        // limits still end it.
        const std::atomic<bool> nunca{false};
        resposta = consulta(nunca);
    }
    if (!resposta)
        return false;
    qryDados.Close();
    Armazenar(*resposta);
    // The result comes from this second reading and not from the insert: when no ceps row exists
    // under the code afterwards, the answer is false.
    return AbrirNoCodigo(key);
}

QString TCEPS::LogradouroAbreviado(const QString& logradouro)
{
    QString texto = logradouro.toUpper();
    // The lengths replaced, 8 here and 4 below, include the blank after the word: "Avenida Brasil"
    // becomes "AV. BRASIL".
    const qsizetype avenida = texto.indexOf(QStringLiteral("AVENIDA "));
    if (avenida >= 0)
        texto.replace(avenida, 8, QStringLiteral("AV. "));
    const qsizetype rua = texto.indexOf(QStringLiteral("RUA "));
    if (rua >= 0)
        texto.replace(rua, 4, QStringLiteral("R. "));
    return texto;
}

void TCEPS::Armazenar(const core::ICepInfo& resposta)
{
    // Keeps the commit below away from the module's own transaction, whose pending work is neither
    // saved nor undone by it.
    platform::TIBTransaction transacao(GetDatabase());
    transacao.SetParams(data::TransactionParamLines(data::kDefaultTransactionParams));
    transacao.StartTransaction();
    try {
        platform::TIBSQL insercao(GetDatabase(), &transacao);
        insercao.SetSQL(QStringLiteral(
            "insert into ceps_ce\n"
            "(acep, tipo, alogradouro, acomplement, nome_bairro, nome_cidade, auf, cod_municipio, aviso_desativado)\n"
            "values\n"
            "(:acep, :tipo, :alogradouro, :acomplement, :nome_bairro, :nome_cidade, :auf, :cod_municipio, "
            ":aviso_desativado)"));
        // Reduced to digits so that an answer written as "01310-100" is stored in the eight-digit
        // form that Localizar looks for.
        insercao.ParamByName(QStringLiteral("acep")).SetValue(Variant(core::zvfunc::DigitsOnly(resposta.GetCEP())));
        insercao.ParamByName(QStringLiteral("tipo")).SetValue(Variant(QString()));
        insercao.ParamByName(QStringLiteral("alogradouro")).SetValue(Variant(LogradouroAbreviado(resposta.GetLogradouro())));
        insercao.ParamByName(QStringLiteral("acomplement")).SetValue(Variant(Campo(resposta.GetComplemento())));
        insercao.ParamByName(QStringLiteral("nome_bairro")).SetValue(Variant(Campo(resposta.GetBairro())));
        insercao.ParamByName(QStringLiteral("nome_cidade")).SetValue(Variant(Campo(resposta.GetCidade())));
        insercao.ParamByName(QStringLiteral("auf")).SetValue(Variant(Campo(resposta.GetUF())));
        insercao.ParamByName(QStringLiteral("cod_municipio")).SetValue(Variant(core::zvfunc::DigitsOnly(resposta.GetCodIBGE().trimmed())));
        insercao.ParamByName(QStringLiteral("aviso_desativado")).SetValue(Variant(QStringLiteral("F")));
        insercao.ExecQuery();
        insercao.Close();
        transacao.Commit();
    } catch (...) {
        // The rollback depends on the transaction still being active; the error then goes on to
        // the caller of Localizar.
        if (transacao.InTransaction())
            transacao.Rollback();
        throw;
    }
}

bool TCEPS::AbrirTodos(const QString& orderBy, int)
{
    // An order cannot be bound as a parameter, so its text is checked before it is used to open
    // the list.
    data::VerificarOrdem(orderBy, true);
    return OpenAll(orderBy.trimmed());
}

bool TCEPS::Existe(const Variant& key)
{
    if (key.isNull())
        return false;
    return ExistsWhere(kCondicao, {{QStringLiteral("acep"), Variant(key.toString())}});
}

QString TCEPS::GetTipo()
{
    return FieldByName(QStringLiteral("Tipo")).AsString();
}

QString TCEPS::GetLogradouro()
{
    return FieldByName(QStringLiteral("ALogradouro")).AsString();
}

QString TCEPS::GetBairro()
{
    return FieldByName(QStringLiteral("bairro_descricao")).AsString();
}

QString TCEPS::GetCidade()
{
    return FieldByName(QStringLiteral("cidade_descricao")).AsString();
}

QString TCEPS::GetUF()
{
    return FieldByName(QStringLiteral("AUF")).AsString();
}

QString TCEPS::GetCodIBGECidade()
{
    return FieldByName(QStringLiteral("cidade_cod_ibge")).AsString();
}

QString TCEPS::GetLogradouroCompleto()
{
    const QString tipo = GetTipo();
    // A type made of blanks counts as none, which avoids a leading blank before the street.
    if (tipo.trimmed().isEmpty())
        return GetLogradouro();
    return tipo + u' ' + GetLogradouro();
}

} // namespace commerce
