#pragma once
// Schema validation of the fiscal documents (libxml2). A schema file is parsed once per
// process and kept: parsing the NF-e package takes far longer than validating a note,
// and every station validates each document it sends. Validation never reads the
// network and never expands entities of the document.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

#include "core/Exceptions.h"

namespace platform {

// A schema file that is missing or cannot be parsed; the text names the file.
class ESchemaXsd : public core::Exception
{
public:
    using core::Exception::Exception;
};

// One error of a document: where it is and what is wrong.
struct TErroSchema
{
    int linha = 0;          // 0 when the error has no line
    QString elemento;       // the element's local name, empty when unknown
    QString mensagem;       // the validator's own text

    // "Linha 12, elemento xNome: ..." (the parts that are known).
    QString Texto() const;
};

class TSchemaCompilado;

class TValidadorXsd
{
public:
    // The schema of that file, parsed on first use and shared afterwards; ESchemaXsd
    // when the file is missing or is not a valid schema.
    explicit TValidadorXsd(const QString& arquivoSchema);

    // True when the document is well formed and valid; the errors are appended to
    // `erros` when given (a document that is not well formed gives one).
    bool Validar(const QByteArray& xml, QList<TErroSchema>* erros = nullptr) const;

    const QString& ArquivoSchema() const { return m_arquivo; }

private:
    QString m_arquivo;
    std::shared_ptr<const TSchemaCompilado> m_schema;
};

// The file of the NF-e schema package (in `pasta`) that validates a document, chosen by
// its root element, its layout version and, for events, the event type; empty when the
// package has none for that document.
QString ArquivoSchemaDfe(const QString& pasta, const QByteArray& xml);

// Validates a document against its schema in the package folder `pasta`. A document
// without a schema, or a folder without that file, is invalid with one error saying so.
bool ValidarXmlDfe(const QString& pasta, const QByteArray& xml, QList<TErroSchema>* erros = nullptr);

// The errors one per line, as a message shows them.
QString TextoErrosSchema(const QList<TErroSchema>& erros);

} // namespace platform
