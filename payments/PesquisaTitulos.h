#pragma once
// The search of titles as data, without widgets: the search fields with what may be typed in
// each, and the parts of the statement for a field, a text and the status options. A search
// dialog offers the fields, runs the parts and binds their values. The titles and their
// participants are named by a TTabelaTitulos, so the receivables search (CONTASRECEBER and
// its customers) and the payables one (CONTASPAGAR and its suppliers) are the same search.
//
// What it lists: never a title of the card document type "T" (the card administrator's
// receivables are settled elsewhere); the titles whose status the options ask for; and,
// when the text is not blank, those the chosen field matches: a document ending with the
// text, the participant's code, a name beginning with the text, or a CPF equal to the
// text's digits or a CNPJ beginning with them. Every typed value is bound.
#include <QList>
#include <QString>
#include <QStringList>

#include "core/Bundle.h"
#include "data/Criteria.h"

namespace payments {

// What the operator may type in a field: the character classes and the characters
// accepted beyond them.
struct TCaracteresAceitos
{
    bool letras = true;
    bool digitos = true;
    bool outros = true;
    QString extras;

    bool operator==(const TCaracteresAceitos&) const = default;
};

enum class TCampoPesquisaTitulo { Documento, CodParticipante, NomeParticipante, CpfCnpj };

struct TCampoTitulo
{
    TCampoPesquisaTitulo campo;
    QString item; // the field's name in the list of fields
    int tamanhoMaximo;
    TCaracteresAceitos aceitos;
    QString ordem; // the order of the result
};

// The table of titles (alias `alias`) and its participant's table (alias `aliasParticipante`),
// joined by the title's `colunaParticipante` and the participant's `chaveParticipante`.
struct TTabelaTitulos
{
    QString tabela;
    QString alias;
    QString colunaParticipante;
    QString tabelaParticipante;
    QString aliasParticipante;
    QString chaveParticipante;
    QString nomeParticipante; // the participant's name column
    QString participante;     // "Cliente": in the field names and the messages
    // The table has an index on the reversed document: a document search whose text holds
    // no wildcard finds the documents ending with it through that index.
    bool indiceDocumentoInvertido = false;
};

// The parts of one search's statement. `where` is empty when nothing restricts the titles;
// its ":NAME" markers take `valores`.
struct TConsultaTitulos
{
    QString selectList;
    QString fromClause;
    QString where;
    data::TBoundValues valores;
    QString orderBy;
};

class TPesquisaTitulos
{
public:
    // The option keys and the status each one lists.
    static const QString kExibirAbertos;    // "A"
    static const QString kExibirBaixados;   // "B"
    static const QString kExibirCancelados; // "C"

    static const QString kMsgCampoNaoImplementado;
    static const QString kMsgSemDigitosCpfCnpj;
    static const QString kMsgSemSituacao;

    explicit TPesquisaTitulos(TTabelaTitulos tabela);
    // CONTASRECEBER (cr) and CLIENTE (c).
    static TPesquisaTitulos ContasReceber();

    const TTabelaTitulos& Tabela() const { return m_tabela; }
    // In the order of the list of fields: "Documento", "Cód. <participante>",
    // "Nome <participante>", "CPF/CNPJ".
    const QList<TCampoTitulo>& Campos() const { return m_campos; }

    // The columns of a result row: desc_documento (document "/" split), documento,
    // desdobramento, tipo_doc, the participant's code and name, desc_tipo, data_emissao,
    // data_vencto, valor_nominal, status, desc_status, observacao, acgc and acpf.
    QString SelectList() const;
    // The titles with their participant, when they have one (left join).
    QString FromClause() const;

    // The options a search starts with: open titles only.
    static core::IConfigurationPtr OpcoesIniciais();
    // The options a caller asks for: a copy of the program's default options of the title
    // searches (core::OpcoesPesquisaTitulos) when `usarOpcoesGlobais`, else none; then the
    // items of `texto` ("ExibirAbertos=True;ExibirBaixados=False"), as TBundle::SetText.
    static core::IConfigurationPtr Opcoes(const QString& texto, bool usarOpcoesGlobais);
    // The status codes the options list, in the order A, B, C; empty when the three are on
    // (no status restricts). A missing key counts as its initial value.
    static QStringList Situacoes(const core::IBundlePtr& opcoes);

    // The statement's parts for the field (an index of Campos()), the text as typed and the
    // options. Raises core::EOperacaoInvalida kMsgCampoNaoImplementado for an index outside
    // the fields; core::EValidationError, before any query, when the text of "CPF/CNPJ" has
    // no digit (it would match every title), when a code is no number a code column holds,
    // and when the options turn every status off (the search would list nothing).
    // The parts differ from the plain ones where the engine would otherwise read far more
    // than it must, never in the titles found or their order: a condition on the participant
    // joins it as required (a title without one cannot match it), and a document text orders
    // the few titles found by sorting them rather than by walking the document index.
    TConsultaTitulos Montar(int campo, const QString& texto, const core::IBundlePtr& opcoes) const;

private:
    QString FromClause(bool participanteObrigatorio) const;

    TTabelaTitulos m_tabela;
    QList<TCampoTitulo> m_campos;
};

} // namespace payments
