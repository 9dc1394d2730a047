#pragma once
// A customer's personal data (CPF or CNPJ, name, address, phone, e-mail) as a log line may
// show it.
#include <QString>

namespace core {

// In each word (a run between blanks) the first letter or digit stays and every other letter
// or digit becomes "*"; blanks and punctuation stay, so the shape of a CPF, a CNPJ, a phone or
// an e-mail still shows: "123.456.789-09" gives "1**.***.***-**", "MARIA DA SILVA" gives
// "M**** D* S****". Empty stays empty.
QString MascararDadoPessoal(const QString& texto);

} // namespace core
