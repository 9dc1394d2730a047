#pragma once
// Texts the operator typed, checked against what the database stores before anything is
// written: a character the connection's character set can neither hold nor replace, or
// more characters than the column holds, is refused where it was typed with a sentence
// that names the field, instead of failing later inside a statement.
#include <QString>

namespace data {

// The operator's message for a text meant for a column, or an empty text when the
// database takes it. The rule is the statements' own (platform::TextoNaConexao) on the
// global connection's character set (before the connection exists, the set a connection
// opens with by default); the length counts the characters as stored (the plain
// equivalents of typographic characters included, trailing blanks aside) against `maximo`
// (0: no limit). `campo` names the field with its article, as the sentence starts
// ("O nome do cliente").
QString MotivoTextoRecusado(const QString& campo, const QString& texto, int maximo = 0);
// Raises core::EValidationError with that message when there is one.
void VerificarTextoParaBanco(const QString& campo, const QString& texto, int maximo = 0);

// The declared length in characters of a text column (CHAR or VARCHAR) of the connected
// database, 0 when the table has no such column. Each table's columns are read once per
// database.
int TamanhoColuna(const QString& tabela, const QString& coluna);

} // namespace data
