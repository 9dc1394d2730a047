/*
 * Builds the SQL pieces of a title search without running them: select list, from clause,
 * condition with its bound values, and order. The constructor derives the searchable fields from a
 * table description, so the same code can serve another title table with its own names. Montar
 * takes the position of a field, the typed text and the options, turns them into criteria, and
 * returns everything in a TConsultaTitulos. Options made by OpcoesIniciais or Opcoes reach it as a
 * bundle, which Situacoes reduces to status codes.
 */
#include "payments/PesquisaTitulos.h"

#include <algorithm>
#include <limits>

#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "core/ZvFunc.h"

namespace payments {

using core::Variant;

const QString TPesquisaTitulos::kExibirAbertos = QStringLiteral("ExibirAbertos");
const QString TPesquisaTitulos::kExibirBaixados = QStringLiteral("ExibirBaixados");
const QString TPesquisaTitulos::kExibirCancelados = QStringLiteral("ExibirCancelados");

const QString TPesquisaTitulos::kMsgCampoNaoImplementado = QStringLiteral("Campo de Pesquisa não implementado");
const QString TPesquisaTitulos::kMsgSemDigitosCpfCnpj =
    QStringLiteral("Digite os números do CPF ou do CNPJ para pesquisar.");
const QString TPesquisaTitulos::kMsgSemSituacao =
    QStringLiteral("A pesquisa não pede títulos de nenhuma situação (abertos, baixados ou cancelados).");

namespace {

// One status the search can include: the option that asks for it, whether it is included when the
// option is absent, and its code in the status column. The option name is a reference to the class
// constant, not a copy.
struct TSituacao
{
    const QString& opcao;
    bool inicial;
    const char* codigo;
};

// OpcoesIniciais and Situacoes both walk this table, so a row added here reaches the defaults and
// the filter together. Its length also decides when every status is wanted.
const TSituacao kSituacoes[] = {
    {TPesquisaTitulos::kExibirAbertos, true, "A"},
    {TPesquisaTitulos::kExibirBaixados, false, "B"},
    {TPesquisaTitulos::kExibirCancelados, false, "C"},
};

// The card titles belong to the card administrator's settlement, never to a search.
const QString kTipoCartao = QStringLiteral("T");

// %1 is the title table's alias, filled in by SelectList. There is no else branch, so a code not
// listed gives a NULL description.
const QString kDescTipo = QStringLiteral(
    "case %1.tipo_doc when 'C' then 'Cheque' when 'D' then 'Titulo' when 'T' then 'Cartão' "
    "when 'B' then 'Boleto' when 'P' then 'Deposito' when 'E' then 'Carteira' when 'V' then 'Convênio' "
    "when 'L' then 'Vale' when 'O' then 'Outro' end as desc_tipo");
const QString kDescStatus = QStringLiteral(
    "case %1.status when 'A' then 'Aberto' when 'B' then 'Baixado' when 'C' then 'Cancelado' end as desc_status");

} // namespace

// The names are read from m_tabela because the parameter has already been moved from. The order of
// m_campos matters: Montar receives a position in this list, so reordering the entries changes
// which field a caller's number selects.
TPesquisaTitulos::TPesquisaTitulos(TTabelaTitulos tabela) : m_tabela(std::move(tabela))
{
    const QString& t = m_tabela.alias;
    const QString& p = m_tabela.aliasParticipante;
    const TCaracteresAceitos qualquer;
    const TCaracteresAceitos digitos{.letras = false, .digitos = true, .outros = false, .extras = {}};
    // Digits plus the punctuation of a formatted document; the 18 characters allowed below hold a
    // CNPJ's 14 digits with its two dots, slash and hyphen.
    const TCaracteresAceitos documento{.letras = false, .digitos = true, .outros = true, .extras = QStringLiteral(".-/")};
    m_campos = {
        {TCampoPesquisaTitulo::Documento, QStringLiteral("Documento"), 30, qualquer,
         t + QStringLiteral(".documento, ") + t + QStringLiteral(".desdobramento")},
        {TCampoPesquisaTitulo::CodParticipante, QStringLiteral("Cód. ") + m_tabela.participante, 10, digitos,
         t + u'.' + m_tabela.colunaParticipante},
        {TCampoPesquisaTitulo::NomeParticipante, QStringLiteral("Nome ") + m_tabela.participante, 55, qualquer,
         p + u'.' + m_tabela.nomeParticipante},
        {TCampoPesquisaTitulo::CpfCnpj, QStringLiteral("CPF/CNPJ"), 18, documento, p + u'.' + m_tabela.nomeParticipante},
    };
}

TPesquisaTitulos TPesquisaTitulos::ContasReceber()
{
    // indiceDocumentoInvertido makes Montar search documents through reverse(documento); a table
    // described without it gets the "%text" pattern instead.
    return TPesquisaTitulos({.tabela = QStringLiteral("contasreceber"),
                             .alias = QStringLiteral("cr"),
                             .colunaParticipante = QStringLiteral("cliente_id"),
                             .tabelaParticipante = QStringLiteral("cliente"),
                             .aliasParticipante = QStringLiteral("c"),
                             .chaveParticipante = QStringLiteral("acodcliente"),
                             .nomeParticipante = QStringLiteral("anome"),
                             .participante = QStringLiteral("Cliente"),
                             .indiceDocumentoInvertido = true});
}

QString TPesquisaTitulos::SelectList() const
{
    const QString& t = m_tabela.alias;
    const QString& p = m_tabela.aliasParticipante;
    // desc_documento joins both parts, so document 123 with desdobramento 1 shows as "123/1"; in
    // SQL it is NULL if either part is NULL. The participant's columns are NULL for a title
    // without one when the join is a left join.
    return QStringList{t + QStringLiteral(".documento||'/'||") + t + QStringLiteral(".desdobramento as desc_documento"),
                       t + QStringLiteral(".documento"),
                       t + QStringLiteral(".desdobramento"),
                       t + QStringLiteral(".tipo_doc"),
                       t + u'.' + m_tabela.colunaParticipante,
                       p + u'.' + m_tabela.nomeParticipante,
                       kDescTipo.arg(t),
                       t + QStringLiteral(".data_emissao"),
                       t + QStringLiteral(".data_vencto"),
                       t + QStringLiteral(".valor_nominal"),
                       t + QStringLiteral(".status"),
                       kDescStatus.arg(t),
                       t + QStringLiteral(".observacao"),
                       p + QStringLiteral(".acgc"),
                       p + QStringLiteral(".acpf")}
        .join(QStringLiteral(", "));
}

QString TPesquisaTitulos::FromClause() const
{
    return FromClause(false);
}

QString TPesquisaTitulos::FromClause(bool participanteObrigatorio) const
{
    // For ContasReceber with false this gives "contasreceber cr left join cliente c on
    // (cr.cliente_id = c.acodcliente)". All seven values go in through one arg call, so inserted
    // text is not scanned again for placeholders.
    return QStringLiteral("%1 %2 %7 join %3 %4 on (%2.%5 = %4.%6)")
        .arg(m_tabela.tabela, m_tabela.alias, m_tabela.tabelaParticipante, m_tabela.aliasParticipante,
             m_tabela.colunaParticipante, m_tabela.chaveParticipante,
             participanteObrigatorio ? QStringLiteral("inner") : QStringLiteral("left"));
}

core::IConfigurationPtr TPesquisaTitulos::OpcoesIniciais()
{
    auto opcoes = core::TConfiguration::Create();
    for (const TSituacao& s : kSituacoes)
        opcoes->SetBoolean(s.opcao, s.inicial);
    return opcoes;
}

// Without global options the configuration starts empty, and a status option the text does not
// mention then takes its default from kSituacoes.
core::IConfigurationPtr TPesquisaTitulos::Opcoes(const QString& texto, bool usarOpcoesGlobais)
{
    auto opcoes = core::TConfiguration::Create();
    // A copy: the search never changes the program's defaults.
    if (usarOpcoesGlobais)
        if (const core::IConfigurationPtr globais = core::OpcoesPesquisaTitulos())
            opcoes->Assign(globais);
    opcoes->SetText(texto);
    return opcoes;
}

// An empty result means no status filter, not that nothing was chosen. Null options give only "A";
// asking for open and settled titles gives "A" and "B"; asking for all three gives the empty list.
QStringList TPesquisaTitulos::Situacoes(const core::IBundlePtr& opcoes)
{
    QStringList codigos;
    for (const TSituacao& s : kSituacoes)
        if (opcoes ? opcoes->GetBooleanDef(s.opcao, s.inicial) : s.inicial)
            codigos << QString::fromLatin1(s.codigo);
    // The full case is tested first, and the else keeps the list just cleared from being taken for
    // an empty choice, which raises.
    if (codigos.size() == static_cast<qsizetype>(std::size(kSituacoes)))
        codigos.clear();
    else if (codigos.isEmpty())
        throw core::EValidationError(kMsgSemSituacao);
    return codigos;
}

// The type, text and status conditions all have to hold. Typed text enters as bound values and
// never as SQL text, while table and column names come from the description.
TConsultaTitulos TPesquisaTitulos::Montar(int campo, const QString& texto, const core::IBundlePtr& opcoes) const
{
    // at() requires a valid index, so the position is checked before it is used.
    if (campo < 0 || campo >= m_campos.size())
        throw core::EOperacaoInvalida(kMsgCampoNaoImplementado);
    const TCampoTitulo& definicao = m_campos.at(campo);
    const QString& t = m_tabela.alias;
    const QString& p = m_tabela.aliasParticipante;
    const data::IRestricoesFactoryPtr& r = data::Restricoes();

    data::ICriteriaPtr criteria = data::CriteriaFactory()->NovaCriteria();
    criteria->Add(r->Diferente(t + QStringLiteral(".tipo_doc"), Variant(kTipoCartao), data::ft::String));
    // Blank text adds no text condition, so the search lists every title the type and status
    // conditions let through. Trimming serves only this test here; the document and name searches
    // use the text with its spaces.
    const bool comTexto = !texto.trimmed().isEmpty();
    if (comTexto) {
        switch (definicao.campo) {
        case TCampoPesquisaTitulo::Documento:
            // "Ends with" read through the reversed index: the same titles as the pattern
            // "%text", which no index can serve; a text with a wildcard keeps the pattern.
            if (m_tabela.indiceDocumentoInvertido && !texto.contains(u'%') && !texto.contains(u'_')) {
                QString invertido = texto;
                // Typing "123" looks for "321" at the start of the reversed document, so 45123,
                // reversed to 32154, is found. The reversal works on a copy.
                std::reverse(invertido.begin(), invertido.end());
                // The expression has to stay the same as the one the index is built on, or the
                // engine cannot use that index.
                criteria->Add(r->Sql(QStringLiteral("reverse(") + t + QStringLiteral(".documento) starting with ?"),
                                     Variant(invertido), data::ft::String));
            } else {
                criteria->Add(r->Como(t + QStringLiteral(".documento"), Variant(u'%' + texto), data::ft::String));
            }
            break;
        case TCampoPesquisaTitulo::CodParticipante: {
            bool ok = false;
            // Parsing as 64 bits lets a number too large for an int, such as 3000000000, reach the
            // range check below; the later cast to int then loses nothing.
            const qlonglong codigo = texto.trimmed().toLongLong(&ok);
            if (!ok || codigo < 0 || codigo > std::numeric_limits<int>::max())
                throw core::EValidationError(
                    QStringLiteral("Código de %1 inválido: \"%2\". Digite um número de 0 a %3.")
                        .arg(m_tabela.participante.toLower(), texto.trimmed())
                        .arg(std::numeric_limits<int>::max()));
            criteria->Add(r->Igual(t + u'.' + m_tabela.colunaParticipante, Variant(static_cast<int>(codigo)),
                                   data::ft::Integer));
            break;
        }
        case TCampoPesquisaTitulo::NomeParticipante:
            // Unlike the document search, no "%" is added here: the text is passed on as typed.
            criteria->Add(r->Como(p + u'.' + m_tabela.nomeParticipante, Variant(texto), data::ft::String));
            break;
        case TCampoPesquisaTitulo::CpfCnpj: {
            // Punctuation is dropped before comparing, so "111.222.333-44" is searched as
            // "11122233344". Text with no digits at all, such as "./-", is refused rather than
            // searched as an empty number.
            const QString numeros = core::zvfunc::DigitsOnly(texto);
            if (numeros.isEmpty())
                throw core::EValidationError(kMsgSemDigitosCpfCnpj);
            // The two alternatives are grouped in one disjunction, so the type and status
            // conditions still apply to both. The CPF must be equal, while the CNPJ goes through
            // the pattern comparison.
            criteria->Add(r->Disjuncao()
                              ->Add(r->Igual(p + QStringLiteral(".acpf"), Variant(numeros), data::ft::String))
                              ->Add(r->Como(p + QStringLiteral(".acgc"), Variant(numeros), data::ft::String)));
            break;
        }
        }
    }
    // This raises when the options exclude every status; a bad code or document number has already
    // been reported by then.
    const QStringList situacoes = Situacoes(opcoes);
    if (!situacoes.isEmpty()) {
        // Both bounds are inclusive: two statuses give an array from 0 to 1. An empty list would
        // give an upper bound of -1, which the test above rules out.
        Variant lista = Variant::array(core::VarType::Variant, 0, static_cast<int>(situacoes.size()) - 1);
        for (int i = 0; i < situacoes.size(); ++i)
            lista.setElement(i, Variant(situacoes.at(i)));
        criteria->Add(r->Em(t + QStringLiteral(".status"), lista, data::ft::String));
    }

    TConsultaTitulos consulta;
    consulta.selectList = SelectList();
    // A condition on the participant drops the titles without one anyway: joined as required,
    // the engine may start from the participants' indexes instead of reading every title.
    const bool participante = comTexto && (definicao.campo == TCampoPesquisaTitulo::NomeParticipante ||
                                           definicao.campo == TCampoPesquisaTitulo::CpfCnpj);
    // With blank text, or a search by document or code, the left join stays and titles without a
    // participant remain in the result.
    consulta.fromClause = FromClause(participante);
    // The select list and from clause are passed in, so both must be filled before this call. The
    // text and values it returns belong together: each value fills a placeholder in that text.
    const data::TBoundSQL where = criteria->GetBoundWhere({consulta.selectList, consulta.fromClause});
    consulta.where = where.text;
    consulta.valores = where.values;
    // The field's own order applies unless a document text was typed; then an expression replaces
    // the plain column below, so that the engine sorts instead of following the index.
    consulta.orderBy = definicao.ordem;
    // A document ending with the text is found by reading every title; walking the document
    // index for the order would read them once more, one index entry at a time, so the few
    // found are sorted instead (the same order).
    if (comTexto && definicao.campo == TCampoPesquisaTitulo::Documento)
        consulta.orderBy = t + QStringLiteral(".documento || '', ") + t + QStringLiteral(".desdobramento");
    return consulta;
}

} // namespace payments
