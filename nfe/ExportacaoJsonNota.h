#pragma once
// A stored fiscal document (its NOTAS row, lines and payments) as the receipt data JSON the
// picking-list extract reads: the header columns, then "items" and "pgtos", every key in a
// fixed order and every value of a fixed kind (an integer, a number, a date as its day
// count from 30/12/1899, a text or a flag as a boolean). A Null column gives 0, "" or false.
#include <QString>

namespace nfe {

// The compact JSON text of the document of that id, read on the global connection's default
// transaction. An unknown id raises core::EOperacaoInvalida "Documento não localizado: Nota
// Id: %d"; a column the database lacks or a code that is no whole number where an integer
// is kept raises too, and nothing is handed out.
QString ExportarJsonNota(int notaId);

} // namespace nfe
