// Saving a product row: the record checks, generated codes, the seal and the guarded write,
// for the module's own rows and for a client dataset applying through the module.
#include "commerce/BaseProdutos.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commerce/Financeiro.h"
#include "commerce/Utilidades.h"
#include "core/Bundle.h"
#include "core/CodeTables.h"
#include "core/CryptService.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Validadores.h"
#include "core/VarConst.h"
#include "core/ZvFunc.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/TableDataUpdater.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/DbTypes.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;
using platform::TDataSet;
using platform::TField;
using platform::TUpdateKind;

namespace {

// Columns the product row never writes: the stock strategies, the database's defaults and
// triggers and the back office keep them; FABRICANTE comes from the join.
const QStringList kNuncaGravadas = {QStringLiteral("FABRICANTE"), QStringLiteral("NESTOQATUAL"),
                                     QStringLiteral("NESTOQRESERV"), QStringLiteral("UPDATED"),
                                     QStringLiteral("DULT_ATLZ"), QStringLiteral("DCADASTRO")};
// Left out of the UPDATE of an existing row.
const QString kExcluidasNaAlteracao =
    QStringLiteral("ID,NESTOQATUAL,NESTOQRESERV,DCADASTRO,UPDATED,DULT_ATLZ,NESTOQINICIAL,DENCERRAMENTO");

// The seal's fields, in order (the sale price enters twice).
const char* const kCamposSelo[] = {"acodproduto",      "adescricao",       "aunidade",         "nprecovenda",
                                   "nprecovendaliq",   "npreco_a",         "npreco_b",         "nprecoatacado_ap",
                                   "nprecoatacado_av", "alegendaaliquota", "aposicaoaliquota", "asituacaotrib",
                                   "nestoqinicial_dia", "nprecovenda"};

// Memo and picture columns that qryDadosBeforePost() assigns to themselves.
const char* const kCamposBlob[] = {"gfotoproduto", "aobservacao", "aobs_complementar", "aobs_trib",
                                   "adescricao_fiscal"};

// How often a generated code taken by another station is replaced before giving up.
constexpr int kTentativasCodigo = 10;

// The company's all-digit codes as text ordered as their numbers: the company, "/" and the
// code zero-filled to the column's 14 characters. The same expression as the descending
// index IDX_PRODUTOS_CODIGO_NUMERICO, so the highest is read from the index's first entry.
const QString kExpressaoCodigoNumerico = QStringLiteral(
    "CASE WHEN ACODPRODUTO SIMILAR TO '[0-9]+' THEN ACODEMPRESA || '/' || LPAD(ACODPRODUTO, 14, '0') END");

// Types whose change among themselves needs no check: goods for resale, goods with IPI, IT
// goods and others.
bool TipoLivre(const QString& tipo)
{
    // Both the old and the new type must pass this for VerificarMudancaTipo() to skip its queries.
    return tipo == core::TTiposProduto::MercadoriaRevenda() || tipo == core::TTiposProduto::MercadoriaComIPI() ||
           tipo == core::TTiposProduto::MercadoriaInformatica() || tipo == core::TTiposProduto::Outros();
}

// Another row holds the code: the unique key on company and code refused it, or the insert
// waited in vain for the unit of work that wrote it (an insert whose id comes from the
// generator can wait on nothing else).
bool CodigoOcupado(const platform::EDatabaseError& erro)
{
    // The constraint's name is looked for in the message, so a violation of another unique key,
    // such as one on the barcode or the id, does not count as a taken code and is not retried.
    return (erro.IsUniqueViolation() &&
            erro.message().contains(QLatin1String("UK_PRODUTOS_CODIGO"), Qt::CaseInsensitive)) ||
           erro.IsLockConflict();
}

// The cancellation the status window's button asked for (isc_cancelled).
constexpr intptr_t kIscCancelled = 335544794;

// The WMS service on the company's address and key; every failure (no service registered
// included) as core::EValidationError with its message.
template <typename F>
void ComServicoWms(F&& acao)
{
    // The configuration and the service are made anew for each call and end with it, so the action
    // must not keep the reference it receives.
    try {
        auto config = core::TConfiguration::Create();
        config->SetString(QStringLiteral("server.end_point"), data::Config().GetEndPointWms());
        config->SetString(QStringLiteral("server.api_key"), data::Config().GetApiKeyWms());
        IWmsProdutosPtr servico = NovoServicoWms(config);
        acao(*servico);
    } catch (const core::EValidationError&) {
        // Caught ahead of the general handlers so that a validation error raised by the action
        // goes on unchanged instead of being wrapped again.
        throw;
    } catch (const core::Exception& e) {
        throw core::EValidationError(e.message());
    } catch (const std::exception& e) {
        throw core::EValidationError(QString::fromUtf8(e.what()));
    }
}

} // namespace

// ---- unit routines ----------------------------------------------------------------------------

QString DescricaoLegendaAliquota(const QString& legenda)
{
    // The comparison is exact: a legend with spaces around it falls through to the last text, so
    // ValidarProduto() trims it first.
    if (legenda == u"T")
        return QStringLiteral("Tributado");
    if (legenda == u"F")
        return QStringLiteral("Substituição tributária");
    if (legenda == u"I")
        return QStringLiteral("Isento");
    if (legenda == u"N")
        return QStringLiteral("Não tributado");
    if (legenda == u"S")
        return QStringLiteral("Tributado pelo ISS");
    return QStringLiteral("(Não suportado)");
}

// Expects the two-digit code without the origin digit in front: "60" is found, "060" is not. It
// serves messages, so an unknown code gets a text instead of an error.
QString DescricaoCST(const QString& cst)
{
    static const std::pair<const char*, const char*> kDescricoes[] = {
        {"00", "Tributado integralmente"},
        {"10", "Tributado e com cobrança do ICMS por substituição tributária"},
        {"20", "Com redução de base de cálculo"},
        {"30", "Isenta ou não tributada e com cobrança do ICMS por substituição tributária"},
        {"40", "Isenta"},
        {"41", "Não tributada"},
        {"50", "Suspenção"},
        {"51", "Diferimento"},
        {"60", "ICMS cobrado anteriormente por substituição tributária"},
        {"70", "Com redução de base de cálculo e cobrança do ICMS por substituição tributária"},
        {"90", "Outras"}};
    for (const auto& [codigo, descricao] : kDescricoes)
        if (cst == QLatin1String(codigo))
            return QString::fromUtf8(descricao);
    return QStringLiteral("(Não suportado)");
}

// Weights rise from 2, starting at the last digit and without wrapping: "123" gives 3*2 + 2*3 +
// 1*4 = 16, and 16 mod 11 = 5. A remainder of 10 becomes "0", as with "5" (5*2 = 10), so the
// result is one character. A character that is not a digit adds nothing but still uses up a
// weight.
QString CalcularDigitoVerificador(const QString& digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i, ++peso)
        if (digitos[i].isDigit())
            soma += digitos[i].digitValue() * peso;
    const int resto = soma % 11;
    return resto == 10 ? QStringLiteral("0") : QString::number(resto);
}

// ---- record checks ----------------------------------------------------------------------------

void TBaseProdutos::ValidarProduto(platform::TDataSet& dataSet)
{
    // Works on the dataset passed in, because the module's own rows and the client dataset share
    // these checks. The first rule broken throws, so their order decides which message the
    // operator sees.
    auto texto = [&](const char* campo) { return dataSet.FieldByName(QLatin1String(campo)).AsString(); };
    const QString codigo = texto("acodproduto");
    const QString legenda = texto("alegendaaliquota").trimmed();
    const QString ncm = texto("class_fiscal").trimmed();

    // 1. The SPED of the normal regime needs the NCM.
    const QString crt = data::EmpresasCreated() ? data::Empresas().GetCRT().trimmed() : QString();
    // Without a company object the regime is empty and this rule is skipped. The installation can
    // also waive it through GetPodeCadProdSemNcm().
    if (crt == u"3" && !data::Config().GetPodeCadProdSemNcm() && ncm.isEmpty())
        throw core::EValidationError(kMsgNcmObrigatorio);

    // 2, 3. Exempt, untaxed and ISS legends carry no ICMS; a taxed one needs a rate position.
    const bool tributaIcms = legenda == u"T" || legenda == u"F";
    // An empty legend is let through. Legend "F" counts as taxed here, so it may carry a rate.
    if (!legenda.isEmpty() && !tributaIcms && dataSet.FieldByName(QStringLiteral("nicmsvenda")).AsFloat() != 0.0)
        throw core::EValidationError(kMsgAliquotaIncompativel, codigo, legenda, DescricaoLegendaAliquota(legenda));
    if (legenda == u"T" && texto("aposicaoaliquota").trimmed() == u"00")
        throw core::EValidationError(kMsgAliquotaIncompativel, codigo, legenda, DescricaoLegendaAliquota(legenda));

    // 4. The CST agrees with the legend.
    const QString situacao = texto("asituacaotrib").trimmed();
    if (!situacao.isEmpty() && (legenda == u"T" || legenda == u"F")) {
        // Skips the origin digit: "060" gives "60". With legend "T" that is refused, as only 00,
        // 10, 20 and 70 are accepted; with "F" it is the one accepted value.
        const QString cst = situacao.mid(1, 2);
        const bool aceito = legenda == u"T" ? QStringList{QStringLiteral("00"), QStringLiteral("10"),
                                                          QStringLiteral("20"), QStringLiteral("70")}
                                                  .contains(cst)
                                            : cst == u"60";
        if (!aceito)
            throw core::EValidationError(kMsgCSTIncompativel, codigo, cst, DescricaoCST(cst), legenda,
                                         DescricaoLegendaAliquota(legenda));
    }

    // 5. A registered NCM of a valid shape.
    if (!ncm.isEmpty()) {
        // A Null result means no row was found. The table is asked before the shape is checked, so
        // an NCM that is both unknown and malformed is reported as not registered.
        const Variant existe = data::ValorEscalar(GetDatabase(), GetTransaction(),
                                       QStringLiteral("select 1 from tabela_ncm where codigo = :codigo"),
                                       {{QStringLiteral("codigo"), Variant(ncm)}});
        if (existe.isNull())
            throw core::EValidationError(kMsgNcmNaoCadastrado);
        if (!core::TValidador::ValidarNCM(ncm))
            throw core::EValidationError(kMsgNcmInvalido);
    }

    // 6. CEST: seven digits.
    const QString cest = texto("cest");
    // The text is not trimmed, so spaces count towards the seven characters and then fail the
    // digit test.
    if (!cest.isEmpty()) {
        if (cest.size() != 7)
            throw core::EValidationError(kMsgCestTamanho);
        // Compared with the plain range 0 to 9, since QChar::isDigit() would also accept digits of
        // other scripts.
        for (const QChar c : cest)
            if (c < u'0' || c > u'9')
                throw core::EValidationError(kMsgCestNumeros);
    }

    // 7. A barcode of its own within the company (per reference where products are keyed by
    //    reference).
    const TField& barras = dataSet.FieldByName(QStringLiteral("acodbarras"));
    const QString codBarras = barras.AsString().trimmed();
    // The count below does not leave out the product being saved, so an unchanged barcode must not
    // reach it: the product would find itself and be refused.
    if (!codBarras.isEmpty() && barras.NewValue() != barras.OldValue()) {
        // The three settings must hold together; otherwise the barcode has to be unique in the
        // whole company.
        const bool porReferencia = data::Config().GetCodCliente() == data::ciBarrasPorReferencia &&
                                   data::Config().GetReferenciaOuCodigo() &&
                                   data::Config().GetQtdeDigCodProduto() > 0;
        QString sql = QStringLiteral("select count(*) from produtos"
                                     "  where acodbarras = :acodbarras and acodempresa = :acodempresa");
        std::vector<std::pair<QString, Variant>> valores = {{QStringLiteral("acodbarras"), Variant(codBarras)},
                                                            {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}};
        // The condition and its parameter are added together, since the statement and the list of
        // values must match. The same barcode under another reference then passes the count.
        if (porReferencia) {
            sql += QStringLiteral("  and areferencia = :areferencia ");
            valores.emplace_back(QStringLiteral("areferencia"), Variant(texto("areferencia").trimmed()));
        }
        if (data::ValorEscalar(GetDatabase(), GetTransaction(), sql, valores).toInt() > 0)
            throw core::EValidationError(kMsgBarrasDuplicado);
        // A barcode shared between references must stay with one manufacturer. If the product has
        // no manufacturer, the comparison with Null matches no row and nothing is refused.
        if (porReferencia) {
            const Variant fabricante = data::ValorEscalar(
                GetDatabase(), GetTransaction(),
                QStringLiteral("select fabricante_id from produtos"
                               "  where acodbarras = :acodbarras and acodempresa = :acodempresa"
                               "  and fabricante_id <> :fabricante_id "),
                {{QStringLiteral("acodbarras"), Variant(codBarras)},
                 {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                 {QStringLiteral("fabricante_id"), dataSet.FieldByName(QStringLiteral("fabricante_id")).Value()}});
            if (!fabricante.isNull() && fabricante.toInt() > 0)
                throw core::EValidationError(kMsgBarrasOutroFabricante);
        }
    }

    // 8. Fields the installation requires.
    const core::IConfigurationPtr config = core::ConfigAplicacao();
    // Each entry ties a configuration key to the field it makes mandatory and to the message
    // shown.
    const struct
    {
        const char* chave;
        const char* campo;
        const char* mensagem;
    } requeridos[] = {
        {"produtos.grupo_requerido", "aclasse", "O preenchimento do grupo é obrigatório"},
        {"produtos.subgrupo_requerido", "asubclasse", "O preenchimento do subgrupo é obrigatório"},
        {"produtos.fornecedor_requerido", "icodforn", "O preenchimento do fornecedor é obrigatório"},
        {"produtos.fabricante_requerido", "fabricante_id", "O preenchimento do fabricante é obrigatório"},
        {"produtos.marca_requerida", "marca_id", "O preenchimento da marca é obrigatório"},
        {"produtos.referencia_requerida", "areferencia", "O preenchimento da referência é obrigatório"}};
    // A key that is not configured counts as false, and without a configuration object no field is
    // required. Fields holding just spaces count as empty.
    for (const auto& r : requeridos)
        if (config && config->GetBooleanDef(QLatin1String(r.chave), false) && texto(r.campo).trimmed().isEmpty())
            throw core::EValidationError(QString::fromUtf8(r.mensagem));
}

// ---- codes -----------------------------------------------------------------------------------------

QString TBaseProdutos::GerarCodigo(bool comDigitoVerificador)
{
    // Generator values stand outside the transaction: a rollback does not return the number, so
    // codes can have gaps but two stations do not draw the same one.
    const QString numero =
        core::VarToText(data::ValorEscalar(GetDatabase(), GetTransaction(),
                      QStringLiteral("select gen_id(produtos_cod_idgen, 1) from rdb$database")));
    const int digitos = data::Config().GetQtdeDigCodProduto();
    if (!comDigitoVerificador)
        return core::zvfunc::IntToStrZero(numero.toLongLong(), digitos);
    // Number 123 has check digit 5 and becomes "1235". With six digits and no increment the code
    // is "001235"; with an increment of 10 it is "001245". Without a configured width "1235" is
    // returned as it is, before the increment is read.
    const QString comDigito = numero + CalcularDigitoVerificador(numero);
    if (digitos < 1)
        return comDigito;
    const Variant incremento = data::ValorEscalar(GetDatabase(), GetTransaction(),
                                       QStringLiteral("select inc_dv_prod from tabparam where acodempresa = :acodempresa"),
                                       {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}});
    // A company without a row or a value in tabparam adds 0.
    return core::zvfunc::IntToStrZero(comDigito.toLongLong() + (incremento.isNull() ? 0 : incremento.toInt()), digitos);
}

TBaseProdutos::TRegraCodigo TBaseProdutos::RegraCodigo() const
{
    // The check digit setting wins over the customer's rule. MaximoSemZeros is not chosen here:
    // dspDadosBeforeUpdateRecord() picks it for client rows.
    if (data::Config().GetDigitoVerificador())
        return TRegraCodigo::Gerador;
    if (data::Config().GetCodCliente() == data::ciPrimeiroCodigoLivre)
        return TRegraCodigo::PrimeiroLivre;
    return TRegraCodigo::Maximo;
}

qint64 TBaseProdutos::MaiorCodigoNumerico()
{
    // The slash closes the company's part, so a search for company "1" does not also match the
    // codes of company "10".
    const QString prefixo = data::EmpresaAtual() + u'/';
    // On a transaction that never waits: a station's reads may wait for other stations'
    // unwritten rows, and every station creating products would queue here.
    const Variant maior = data::ValorEscalar(GetDatabase(), &trsConsulta,
                                  QStringLiteral("select max(%1) from produtos where %1 starting with :prefixo")
                                      .arg(kExpressaoCodigoNumerico),
                                  {{QStringLiteral("prefixo"), Variant(prefixo)}});
    // For company "01" the highest entry may be "01/00000000001250"; dropping the three characters
    // of the prefix leaves 1250. The zero filling makes the text order agree with the numeric one.
    // Codes with letters are Null in the expression and do not count; with no numeric code the
    // result is 0 and numbering starts at 1.
    return maior.isNull() ? 0 : core::VarToText(maior).mid(prefixo.size()).toLongLong();
}

// Builds the numbers 0 to 999999 from six joined digit lists, zero-fills them, and keeps the first
// that has no product in the company. With six digits, 42 is tried as "000042". An empty result
// means no candidate was left.
QString TBaseProdutos::PrimeiroCodigoLivre(const QString& depois)
{
    const int digitos = data::Config().GetQtdeDigCodProduto();
    const QString zeros = core::zvfunc::IntToStrZero(0, digitos);
    platform::TIBSQL comando(GetDatabase(), &trsConsulta);
    comando.SetSQL(
        QStringLiteral("with seq (num) as   (select 0 from rdb$database   union all   select 1 from rdb$database   "
                       "union all   select 2 from rdb$database   union all   select 3 from rdb$database   union all   "
                       "select 4 from rdb$database   union all   select 5 from rdb$database   union all   select 6 "
                       "from rdb$database   union all   select 7 from rdb$database   union all   select 8 from "
                       "rdb$database   union all   select 9 from rdb$database ) select first 1 s.n from produtos p "
                       "right join (   select right('") +
        zeros +
        QStringLiteral("' || cast(s1.num + s2.num * 10 + s3.num * 100 + s4.num * 1000 + s5.num * 10000 + s6.num * "
                       "100000 as varchar(6)), 6) n   from seq s1     inner join seq s2 on (1=1)     inner join seq "
                       "s3 on (1=1)     inner join seq s4 on (1=1)     inner join seq s5 on (1=1)     inner join seq "
                       "s6 on (1=1)   order by 1) s on (p.acodproduto = s.n and p.acodempresa = :acodempresa) "
                       "where p.acodproduto is null and s.n > 0 and s.n > :depois"));
    comando.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    // Candidates above this value are considered. They are compared as text, which follows the
    // numeric order because the candidates are zero-filled.
    comando.ParamByName(QStringLiteral("depois")).SetValue(Variant(depois));
    // The query transaction must be running before the statement is prepared.
    data::IniciarSeInativa(&trsConsulta);
    comando.Prepare();

    // The statement reads up to a million candidates: it runs behind the operator's status
    // window, whose "Interromper" asks the server to stop it.
    platform::TIBDatabase* database = GetDatabase();
    QString codigo;
    try {
        // The code found leaves the lambda through the captured variable, which stays empty if
        // nothing was found.
        core::MensagensOperador().Aguardar(kMsgAguardeCodigo, [&](core::IProgressoOperador& progresso) {
            // The lock, the condition and the flag are shared with the watching thread, so they
            // are declared before it and outlive it.
            std::mutex trava;
            std::condition_variable fim;
            bool terminado = false;
            // Asked again while the statement runs: a click that came before the server began
            // it found nothing to stop.
            std::thread vigia([&] {
                std::unique_lock<std::mutex> lock(trava);
                // Wakes every 20 ms to look for a click, and leaves as soon as the flag says the
                // statement is over. After a click the cancellation is sent again on each turn
                // until then.
                while (!fim.wait_for(lock, std::chrono::milliseconds(20), [&] { return terminado; }))
                    if (progresso.Interromper().load())
                        database->CancelOperation();
            });
            // Ends the watcher on every way out, including an exception from the query: destroying
            // a std::thread that was not joined would terminate the program.
            struct TFimVigia
            {
                std::mutex& trava;
                std::condition_variable& fim;
                bool& terminado;
                std::thread& vigia;
                ~TFimVigia()
                {
                    {
                        // The flag changes under the lock, so the watcher cannot miss it between
                        // testing it and going back to sleep. The lock is released before join(),
                        // because the watcher needs it to wake up and finish.
                        std::lock_guard<std::mutex> lock(trava);
                        terminado = true;
                    }
                    fim.notify_all();
                    vigia.join();
                }
            } fimVigia{trava, fim, terminado, vigia};
            // A click that came before the search began: the query is not started at all.
            if (progresso.Interromper().load())
                return;
            comando.ExecQuery();
            if (!comando.Eof())
                codigo = core::VarToText(comando.Field(0));
            comando.Close();
        });
    } catch (const platform::EAbort&) {
        // An interruption can arrive as an abort or as the server's cancellation error; both give
        // the operator the same message. Any other database error goes on unchanged.
        throw core::EValidationError(kMsgBuscaInterrompida);
    } catch (const platform::EDatabaseError& e) {
        if (e.HasGdsCode(kIscCancelled))
            throw core::EValidationError(kMsgBuscaInterrompida);
        throw;
    }
    return codigo;
}

// Read in the module's own transaction, which sees its uncommitted rows. NovoCodigo() uses it to
// decide whether the last code it handed out still counts.
bool TBaseProdutos::AindaGravado(const QString& empresa, const QString& codigo)
{
    // Still there while its unit of work goes on; gone when it was rolled back.
    return !data::ValorEscalar(GetDatabase(), GetTransaction(),
                    QStringLiteral("select 1 from produtos where acodempresa = :acodempresa and acodproduto = :acodproduto"),
                    {{QStringLiteral("acodempresa"), Variant(empresa)}, {QStringLiteral("acodproduto"), Variant(codigo)}})
                .isNull();
}

// Makes a candidate without reserving it: another station may take it before the row is written,
// and GravarAlteracao() then asks again. The second argument is the code just refused, empty on
// the first request.
QString TBaseProdutos::NovoCodigo(TRegraCodigo regra, const QString& depois)
{
    switch (regra) {
    case TRegraCodigo::Gerador: return GerarCodigo(true);
    case TRegraCodigo::PrimeiroLivre: {
        // The search reads committed codes only: past the last one this unit of work took.
        QString aPartir = depois;
        // The remembered code matters only in the company it was made for. If its row is still
        // there, the search starts after it; if it was rolled back, it is forgotten and its number
        // can be used again.
        if (!m_ultimoLivreGerado.isEmpty() && m_empresaLivreGerado == data::EmpresaAtual()) {
            if (!AindaGravado(m_empresaLivreGerado, m_ultimoLivreGerado))
                m_ultimoLivreGerado.clear();
            else if (m_ultimoLivreGerado > aPartir)
                aPartir = m_ultimoLivreGerado;
        }
        return PrimeiroCodigoLivre(aPartir);
    }
    case TRegraCodigo::Maximo:
    case TRegraCodigo::MaximoSemZeros: {
        const int digitos = data::Config().GetQtdeDigCodProduto();
        // This rule fills the code to a fixed width, so without a width there is none to make; the
        // empty text is reported by qryDadosBeforePost(). MaximoSemZeros needs no width and goes
        // on.
        if (digitos <= 0 && regra == TRegraCodigo::Maximo)
            return QString();
        // Committed codes only are read: past the codes this module wrote in the company
        // (its unit of work may hold them unwritten yet) and past the candidate refused last.
        qint64 proximo = MaiorCodigoNumerico() + 1;
        // With 120 as the highest committed code, the candidate is 121. If this module already
        // wrote 123 and the row is still there, it becomes 124; if that row was rolled back, the
        // mark is cleared and 121 stands.
        if (m_maiorCodigoGerado >= proximo && m_empresaCodigoGerado == data::EmpresaAtual()) {
            if (!AindaGravado(m_empresaCodigoGerado, m_textoMaiorCodigoGerado))
                m_maiorCodigoGerado = 0;
            else
                proximo = m_maiorCodigoGerado + 1;
        }
        // After a refusal the candidate must move on even if the maximum read has not changed:
        // refused "000124" gives at least 125.
        if (!depois.isEmpty())
            proximo = std::max(proximo, depois.toLongLong() + 1);
        // The same number 125 becomes "125" or, with six digits, "000125", depending on the rule.
        return regra == TRegraCodigo::MaximoSemZeros ? QString::number(proximo)
                                                     : core::zvfunc::IntToStrZero(proximo, digitos);
    }
    case TRegraCodigo::Nenhuma: break;
    }
    return QString();
}

// ---- posting ---------------------------------------------------------------------------------------

void TBaseProdutos::qryDadosBeforePost()
{
    // The record checks come first, so a row they refuse does not use up an id or a code from the
    // generators.
    ValidarProduto(qryDados);

    // The field checks, for values set without the setters.
    ValidarSituacaoTributaria(FieldByName(QStringLiteral("asituacaotrib")).AsString());
    ValidarCSTIPI(FieldByName(QStringLiteral("cst_ipi")).AsString());
    // Null means no reduction factor was given and is left alone; a value, even zero, has to pass
    // the check.
    for (const char* campo : {"nfatorreducao", "nfatorreducao_compra"}) {
        TField& fator = FieldByName(QLatin1String(campo));
        if (!fator.IsNull())
            ValidarFatorReducao(fator.AsFloat());
    }
    // The field is assigned only when trimming changes it, so an already trimmed text is not
    // touched. A text made of spaces becomes Null, not an empty string.
    for (const char* campo : {"adescricao", "areferencia"}) {
        TField& texto = FieldByName(QLatin1String(campo));
        if (!texto.IsNull() && texto.AsString() != texto.AsString().trimmed()) {
            const QString limpo = texto.AsString().trimmed();
            texto.SetValue(limpo.isEmpty() ? Variant::null() : Variant(limpo));
        }
    }

    // Blobs go with the row even when not edited.
    for (const char* campo : kCamposBlob)
        if (TField* blob = qryDados.FindField(QLatin1String(campo)))
            blob->SetValue(blob->Value());

    TField& id = FieldByName(QStringLiteral("id"));
    // An id already set on the new row is kept. Editing an existing product does not draw a
    // number.
    if (qryDados.State() == core::DataSetState::Insert && id.IsNull())
        id.SetAsInteger(data::ValorEscalar(GetDatabase(), GetTransaction(),
                                QStringLiteral("select gen_id(PRODUTOS_IDGEN, 1) from rdb$database"))
                            .toInt());

    TField& codigo = FieldByName(QStringLiteral("acodproduto"));
    // A blank code is generated here, and the code and its rule are remembered. That is what later
    // allows GravarAlteracao() to replace it if another station takes it first.
    if (codigo.AsString().trimmed().isEmpty()) {
        const TRegraCodigo regra = RegraCodigo();
        const QString novo = NovoCodigo(regra, QString());
        // With no digits to fill, no code is made: say so instead of the database's refusal.
        if (novo.isEmpty())
            throw core::EValidationError(kMsgCodigoNaoGerado);
        codigo.SetAsString(novo);
        m_codigoGerado = novo;
        m_regraCodigoGerado = regra;
    } else if (codigo.AsString() != m_codigoGerado) {
        // The operator typed a code of their own, so it must not be replaced silently on a
        // conflict. If the generated code is still in place at a second post, the mark stays.
        m_codigoGerado.clear();
    }

    // Comes after the code, because a product without a barcode takes the code as its barcode.
    TField& barras = FieldByName(QStringLiteral("acodbarras"));
    if (barras.AsString().isEmpty())
        barras.SetAsString(codigo.AsString());
}

// ---- writing ---------------------------------------------------------------------------------------

void TBaseProdutos::VerificarExclusao(platform::TDataSet& dataSet)
{
    // Uses the old values, the key under which the product is stored, not what may have been typed
    // over it since. A single invoice item is enough to refuse the deletion.
    const Variant movimentos = data::ValorEscalar(
        GetDatabase(), GetTransaction(),
        QStringLiteral("select count(*) from notas_items where acodproduto = :acodproduto and acodempresa = :acodempresa"),
        {{QStringLiteral("acodproduto"), dataSet.FieldByName(QStringLiteral("acodproduto")).OldValue()},
         {QStringLiteral("acodempresa"), dataSet.FieldByName(QStringLiteral("acodempresa")).OldValue()}});
    if (movimentos.toInt() > 0)
        throw core::EOperacaoInvalida(kMsgExclusaoComMovimento);
}

void TBaseProdutos::VerificarMudancaTipo(platform::TDataSet& dataSet)
{
    const TField& tipo = dataSet.FieldByName(QStringLiteral("tipoproduto"));
    const QString antigo = core::VarToText(tipo.OldValue()).trimmed();
    const QString novo = core::VarToText(tipo.NewValue()).trimmed();
    // Nothing is queried when the type is unchanged apart from spaces, or when both types are
    // free. Going from a free type to a protected one, or back, still has to pass the searches
    // below.
    if (antigo == novo || (TipoLivre(antigo) && TipoLivre(novo)))
        return;
    // The stored code, since orders and invoices refer to the product by it even if this same
    // change also alters the code.
    const Variant codigo = dataSet.FieldByName(QStringLiteral("acodproduto")).OldValue();
    // Neither count is limited to the company, so a use under the same code anywhere in the
    // database blocks the change. Invoices are searched only when no order item was found.
    int usos = data::ValorEscalar(GetDatabase(), GetTransaction(),
                       QStringLiteral("select count(*) from itemspedido i where i.produto_id = :acodproduto"),
                       {{QStringLiteral("acodproduto"), codigo}})
                   .toInt();
    if (usos < 1)
        usos = data::ValorEscalar(GetDatabase(), GetTransaction(),
                       QStringLiteral("select count(*) from notas_items i where i.acodproduto = :acodproduto"),
                       {{QStringLiteral("acodproduto"), codigo}})
                   .toInt();
    if (usos > 0)
        throw core::EValidationError(kMsgMudancaTipo);
}

// The formatted fields are joined in the order of kCamposSelo and then sealed. Changing the order,
// the list or the format gives another seal for the same product, so stored seals would no longer
// match.
QString TBaseProdutos::Selo(platform::TDataSet& dataSet)
{
    QString texto;
    for (const char* campo : kCamposSelo)
        texto += TUtilidades::FormatarCampoMD5(dataSet.FieldByName(QLatin1String(campo)));
    return core::TCryptService::RowSeal(texto);
}

QString TBaseProdutos::CalcularMD5()
{
    return Selo(qryDados);
}

// The one writer for both the module's rows and the client's. The guards run first, then the row
// is sealed and written; an insert with a generated code is tried again with the next code when
// that one is taken.
void TBaseProdutos::GravarAlteracao(platform::TDataSet& dataSet, platform::TUpdateKind kind)
{
    if (kind == TUpdateKind::Delete)
        VerificarExclusao(dataSet);
    if (kind == TUpdateKind::Modify)
        VerificarMudancaTipo(dataSet);

    TField& codigo = dataSet.FieldByName(QStringLiteral("acodproduto"));
    TField& barras = dataSet.FieldByName(QStringLiteral("acodbarras"));
    TField* md5 = dataSet.FindField(QStringLiteral("md5"));
    // Decided once, before the loop: only an insert that still carries the generated code may get
    // another one. For a typed code or an update, a conflict goes to the caller.
    const bool gerado = kind == TUpdateKind::Insert && !m_codigoGerado.isEmpty() && codigo.AsString() == m_codigoGerado;
    for (int tentativa = 1;; ++tentativa) {
        // Inside the loop because the code and the barcode may change between attempts and the
        // code is part of the seal; a seal from the first attempt would not match the row finally
        // written.
        if (md5 && kind != TUpdateKind::Delete)
            md5->SetNewValue(Variant(Selo(dataSet)));
        data::TRowColumns linha = data::TTableDataUpdater::Columns(dataSet);
        // Removes the columns from inserts as well as updates; kExcluidasNaAlteracao adds the ones
        // left out of an update alone.
        std::erase_if(linha, [](const data::TRowColumn& coluna) {
            return kNuncaGravadas.contains(coluna.name, Qt::CaseInsensitive);
        });
        try {
            data::TTableDataUpdater::WriteRow(GetDatabase(), GetTransaction(), QStringLiteral("PRODUTOS"), linha, kind,
                                              Variant(QStringLiteral("ID")), kExcluidasNaAlteracao);
            // Remembered only after the write succeeded, so NovoCodigo() can count past a row that
            // other transactions cannot see yet.
            if (gerado && (m_regraCodigoGerado == TRegraCodigo::Maximo ||
                           m_regraCodigoGerado == TRegraCodigo::MaximoSemZeros)) {
                const QString empresa = core::VarToText(dataSet.FieldByName(QStringLiteral("acodempresa")).NewValue());
                // The mark belongs to one company; a number from another would push this one's
                // codes too high.
                if (empresa != m_empresaCodigoGerado)
                    m_maiorCodigoGerado = 0;
                m_empresaCodigoGerado = empresa;
                // The highest number is kept, not the latest. Its text is kept too, because
                // AindaGravado() looks the row up by the exact code: "000124" is not found as
                // "124".
                if (codigo.AsString().toLongLong() > m_maiorCodigoGerado) {
                    m_maiorCodigoGerado = codigo.AsString().toLongLong();
                    m_textoMaiorCodigoGerado = codigo.AsString();
                }
            }
            if (gerado && m_regraCodigoGerado == TRegraCodigo::PrimeiroLivre) {
                m_empresaLivreGerado = core::VarToText(dataSet.FieldByName(QStringLiteral("acodempresa")).NewValue());
                m_ultimoLivreGerado = codigo.AsString();
            }
            break;
        } catch (const platform::EDatabaseError& e) {
            // Only a taken code is worth another attempt; every other failure leaves unchanged.
            if (!gerado || !CodigoOcupado(e))
                throw;
            // The tenth refusal ends the search with a message, so a busy register cannot keep the
            // operator waiting without limit.
            if (tentativa >= kTentativasCodigo)
                throw core::EValidationError(kMsgSemCodigoLivre, kTentativasCodigo);
            // Another station took the code since the post: the next candidate, never the
            // same one again; a barcode that came from the code follows it.
            const QString anterior = codigo.AsString();
            const QString proximo = NovoCodigo(m_regraCodigoGerado, anterior);
            // Without a new candidate another attempt would fail the same way, so the database's
            // own error is passed on.
            if (proximo.isEmpty() || proximo == anterior)
                throw;
            core::Logger()->Info(QStringLiteral("Código de produto %1 já usado por outra estação; gravando com %2")
                                     .arg(anterior, proximo));
            codigo.SetNewValue(Variant(proximo));
            // A barcode typed by the operator differs from the old code and is left alone.
            if (barras.AsString() == anterior)
                barras.SetNewValue(Variant(proximo));
            // Keeps the remembered code equal to the one now in the row.
            m_codigoGerado = proximo;
        }
    }
}

void TBaseProdutos::qryDadosUpdateRecord(platform::TUpdateKind kind, platform::TUpdateAction& action)
{
    // The write replaces the dataset's own update. Applied is set after it, so when the write
    // throws the row is not reported as saved.
    GravarAlteracao(qryDados, kind);
    action = platform::TUpdateAction::Applied;
}

void TBaseProdutos::ApplyChanges()
{
    SoltarBlocoAberto();
    if (qryDados.CachedUpdates())
        qryDados.ApplyUpdates();
    // The mark is dropped once the rows are written, so that it cannot make a later row look
    // generated.
    m_codigoGerado.clear();
    // Follows the row's own write, so a new product is already in the database when the strategy
    // initialises its stock.
    AplicarInicializacaoPendente();
    if (!m_semRefresh)
        RecarregarLinhaAtual();
}

void TBaseProdutos::RecarregarLinhaAtual()
{
    // Reloading replaces the current values, so it is skipped while the row is being edited or
    // changes are still waiting to be applied.
    if (!qryDados.Active() || qryDados.IsEmpty() || qryDados.State() != core::DataSetState::Browse ||
        qryDados.UpdatesPending())
        return;
    const Variant id = FieldByName(QStringLiteral("id")).Value();
    if (id.isNull())
        return;
    // In the module's transaction, which holds the row just written (the lookups' may not
    // see it yet): the database's defaults, the seal and the generated values.
    platform::TIBSQL linha(GetDatabase(), GetTransaction());
    linha.SetSQL(QStringLiteral("select p.*, f.arazaosocial as fabricante from produtos p "
                                "left join fornecedor f on (p.fabricante_id = f.acodfornecedor) where p.id = :id"));
    linha.ParamByName(QStringLiteral("id")).SetValue(id);
    data::IniciarSeInativa(GetTransaction());
    linha.ExecQuery();
    if (linha.Eof())
        return;
    std::vector<Variant> valores;
    valores.reserve(static_cast<size_t>(qryDados.FieldCount()));
    for (const TField* campo : qryDados.Fields()) {
        const int coluna = linha.FieldIndex(campo->FieldName());
        // The values must follow the order of the dataset's fields, not that of the query. A field
        // the query does not return keeps its present value.
        valores.push_back(coluna >= 0 ? linha.Field(coluna) : campo->Value());
    }
    linha.Close();
    qryDados.RefreshCurrentRecord(std::move(valores));
}

// ---- a client dataset applying through the module ------------------------------------------------

void TBaseProdutos::LigarClientDataSet(data::TClientDataSet& cliente)
{
    // The module keeps a pointer to the client, and the handlers capture both objects. The client
    // must therefore stay alive while the module uses it, and must not load, post or apply after
    // the module is gone.
    m_cliente = &cliente;
    m_idsCliente.clear();
    cliente.SetCachedUpdates(true);
    cliente.OnLoad = [this](data::TClientDataSet& cds, bool refresh) { CarregarCliente(cds, refresh); };
    cliente.OnApply = [this, &cliente](TUpdateKind kind) { AplicarCliente(cliente, kind); };
    // A post in the client runs the record checks and nothing more; the id, the company and the
    // code are filled in when the change is applied.
    cliente.BeforePost = [this, &cliente] { ValidarProduto(cliente); };
}

void TBaseProdutos::CarregarCliente(data::TClientDataSet& cliente, bool refresh)
{
    // The first load copies the columns and rows of the open product query. A refresh keeps the
    // columns and reads again the products whose ids were remembered, so it does not depend on
    // where qryDados stands now.
    if (!refresh) {
        if (!qryDados.Active())
            throw core::EOperacaoInvalida(QStringLiteral("Abra os produtos antes do conjunto de dados do cliente"));
        for (const TField* campo : qryDados.Fields()) {
            TField& coluna = cliente.AddColumn(campo->FieldName(), campo->DataType(), campo->Size(), campo->Scale());
            const QString nome = campo->FieldName().toUpper();
            // The id identifies the row when it is written. FABRICANTE comes from the joined
            // supplier table and belongs to no product column, so it takes no part in writing.
            if (nome == u"ID")
                coluna.SetProviderFlags(platform::pfInUpdate | platform::pfInWhere | platform::pfInKey);
            else if (nome == u"FABRICANTE")
                coluna.SetProviderFlags(platform::pfNone);
        }
        m_idsCliente.clear();
        // Brings in the remaining rows before the loop counts them; otherwise the copy could stop
        // at those fetched so far.
        qryDados.FetchAll();
        const int idCampo = qryDados.Fields().IndexOf(QStringLiteral("ID"));
        // Records are numbered from 1, fields from 0.
        for (int r = 1; r <= qryDados.RecordCount(); ++r) {
            std::vector<Variant> valores;
            for (int i = 0; i < qryDados.FieldCount(); ++i)
                valores.push_back(qryDados.RecordValue(r, i));
            m_idsCliente.push_back(valores[static_cast<size_t>(idCampo)].toInt());
            cliente.AddRow(std::move(valores));
        }
        return;
    }
    // The rows read again as the database has them now, in the module's transaction.
    platform::TIBSQL linha(GetDatabase(), GetTransaction());
    linha.SetSQL(QStringLiteral("select p.*, f.arazaosocial as fabricante from produtos p "
                                "left join fornecedor f on (p.fabricante_id = f.acodfornecedor) where p.id = :id"));
    data::IniciarSeInativa(GetTransaction());
    std::vector<int> presentes;
    // One prepared statement serves every id, so it must be closed before the next round. A
    // product that no longer exists is dropped from the client and from the remembered ids.
    for (const int id : m_idsCliente) {
        linha.ParamByName(QStringLiteral("id")).SetValue(Variant(id));
        linha.ExecQuery();
        if (!linha.Eof()) {
            std::vector<Variant> valores;
            for (const TField* campo : cliente.Fields()) {
                const int coluna = linha.FieldIndex(campo->FieldName());
                // A client column that the query does not return is loaded as Null, since a new
                // row has no earlier value to keep.
                valores.push_back(coluna >= 0 ? linha.Field(coluna) : Variant::null());
            }
            cliente.AddRow(std::move(valores));
            presentes.push_back(id);
        }
        linha.Close();
    }
    m_idsCliente = std::move(presentes);
}

// The client's changes pass the guards and get the seal of the module's own writer: they are
// the same product rows, and a row written around them would lose a product with fiscal
// movement or its type protection, and carry a seal that no longer matches its values.
void TBaseProdutos::AplicarCliente(data::TClientDataSet& cliente, platform::TUpdateKind kind)
{
    data::IniciarSeInativa(GetTransaction());
    // Covers the row and the WMS step together. It is released only after both succeed, so a
    // failure in either leaves the scope with the savepoint still unreleased.
    data::TSavepoint savepoint(GetDatabase(), GetTransaction(), QStringLiteral("SP_PRODUTO"),
                               QStringLiteral("a gravação do produto"));
    if (kind == TUpdateKind::Insert)
        dspDadosBeforeUpdateRecord(cliente, kind);
    GravarAlteracao(cliente, kind);
    // Runs after the row is written because it may update that same row with the id given by the
    // WMS.
    dspDadosAfterUpdateRecord(cliente, kind);
    savepoint.Liberar();
    m_codigoGerado.clear();
    // A new product joins the remembered ids, or the next refresh would leave it out.
    if (kind == TUpdateKind::Insert)
        m_idsCliente.push_back(cliente.FieldByName(QStringLiteral("id")).AsInteger());
}

void TBaseProdutos::dspDadosBeforeUpdateRecord(platform::TDataSet& delta, platform::TUpdateKind kind)
{
    if (kind != TUpdateKind::Insert)
        return;
    TField& id = delta.FieldByName(QStringLiteral("id"));
    // Set through SetNewValue(), so the number goes into the change being applied.
    if (id.IsNull())
        id.SetNewValue(data::ValorEscalar(GetDatabase(), GetTransaction(),
                               QStringLiteral("select gen_id(PRODUTOS_IDGEN, 1) from rdb$database")));
    TField& empresa = delta.FieldByName(QStringLiteral("acodempresa"));
    if (core::VarIsBlank(empresa.NewValue()))
        empresa.SetNewValue(Variant(data::EmpresaAtual()));

    TField& codigo = delta.FieldByName(QStringLiteral("acodproduto"));
    // Cleared first, so that a code the client supplied is not taken for a generated one and
    // replaced on a conflict.
    m_codigoGerado.clear();
    if (core::VarIsBlank(codigo.NewValue())) {
        // Not zero-filled here, as the provider always made them.
        const TRegraCodigo regra =
            data::Config().GetDigitoVerificador() ? TRegraCodigo::Gerador : TRegraCodigo::MaximoSemZeros;
        // With 124 as the highest code this gives "125", where the module's own form would give
        // "000125" with six digits. Both count from the same maximum, because the numeric
        // expression ignores leading zeros.
        const QString novo = NovoCodigo(regra, QString());
        codigo.SetNewValue(Variant(novo));
        m_codigoGerado = novo;
        m_regraCodigoGerado = regra;
    }
    TField& barras = delta.FieldByName(QStringLiteral("acodbarras"));
    // Follows the code, which may have been generated just above.
    if (core::VarIsBlank(barras.NewValue()))
        barras.SetNewValue(codigo.NewValue());
}

void TBaseProdutos::dspDadosAfterUpdateRecord(platform::TDataSet& delta, platform::TUpdateKind kind)
{
    // Deletions are not sent to the WMS, and without the integration nothing is.
    if (kind == TUpdateKind::Delete || !data::Config().GetTemIntegracaoWms())
        return;
    auto novo = [&](const char* campo) {
        return core::VarToText(delta.FieldByName(QLatin1String(campo)).NewValue()).trimmed();
    };
    // The old value is the id the product had before this change. An insert, or a product that has
    // none yet, asks the WMS for one; otherwise the product is updated there.
    const QString idWms = core::VarToText(delta.FieldByName(QStringLiteral("product_id")).OldValue()).trimmed();
    const bool obter = kind == TUpdateKind::Insert || idWms.isEmpty();
    if (obter) {
        // Products get their id on the WMS only with the photo server in use.
        if (!data::Config().GetUsaFotosServidorWms())
            return;
        QString productId;
        ComServicoWms([&](IWmsProdutos& wms) {
            wms.ObterOuCriarProduto(novo("acodproduto"), novo("adescricao"), novo("areferencia"), novo("acodbarras"),
                                    productId);
        });
        // An answer without an id is treated as a failure, because a blank one stored here would
        // leave the product unlinked without notice.
        if (productId.trimmed().isEmpty())
            throw core::EValidationError(
                QStringLiteral("O servidor WMS não informou o identificador do produto %1").arg(novo("acodproduto")));
        // The product row was already written by GravarAlteracao(), so the id needs an UPDATE of
        // its own, in the same transaction.
        platform::TIBSQL gravar(GetDatabase(), GetTransaction());
        gravar.SetSQL(QStringLiteral("update produtos set product_id = :product_id where id = :id"));
        gravar.ParamByName(QStringLiteral("product_id")).SetValue(Variant(productId));
        gravar.ParamByName(QStringLiteral("id")).SetValue(delta.FieldByName(QStringLiteral("id")).NewValue());
        gravar.ExecQuery();
        // Puts the id into the client's row as well, so it agrees with the database.
        delta.FieldByName(QStringLiteral("product_id")).SetNewValue(Variant(productId));
        return;
    }
    // Every current text: the WMS keeps the product as the register has it now.
    ComServicoWms([&](IWmsProdutos& wms) {
        wms.AtualizarProduto(idWms, novo("acodproduto"), novo("adescricao"), novo("areferencia"), novo("acodbarras"));
    });
}

} // namespace commerce
