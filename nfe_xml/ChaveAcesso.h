#pragma once
// The 44-digit access key of an NF-e/NFC-e: cUF (2), emission year and month "YYMM" (4),
// issuer's CNPJ or zero-filled CPF (14), model (2), series (3), number (9), emission type
// (1), numeric code cNF (8) and the modulo-11 check digit of the 43 before it.
#include <QDate>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace nfe_xml {

// Draws a whole number from 0 up to, not including, `limite`.
class IGeradorAleatorio
{
public:
    virtual ~IGeradorAleatorio() = default;
    virtual qint64 Sortear(qint64 limite) = 0;
};

// The process-wide generator, seeded once from the clock on its first draw. Safe to share
// between threads.
IGeradorAleatorio& GeradorAleatorioPadrao();

// `CodigoNumericoValido`: false when the code equals nNF or, for lengths 7 and 8, is one of
// the 20 forbidden codes of that length (one digit repeated, or a run of consecutive digits
// wrapping from 9 to 0, read with leading zeros: 01234567 is 1234567).
bool CodigoNumericoValido(qint64 codigo, qint64 nNF, int tamanho);

// `GerarCodigoNumerico`: a random code below the number of `tamanho` nines that
// `CodigoNumericoValido` accepts. A length outside 1 to 9 raises core::EArgumentoInvalido.
qint64 GerarCodigoNumerico(qint64 nNF, int tamanho = 8, IGeradorAleatorio& gerador = GeradorAleatorioPadrao());

// `GerarChaveAcesso`. A numeric code of 0 or below gets a generated one (never written as
// "00000000", itself forbidden). The document keeps its digits, zero-filled to 14.
// Returns an empty text, so the writer alerts, when the key would not match the note: a
// number negative or wider than its field, a document with a letter or more than 14
// digits, or an invalid date. `tpEmis` is the emission type's one digit.
QString GerarChaveAcesso(int cUF, const QString& documentoEmitente, int serie, const QDate& dataEmissao, qint64 nNF,
                         int tpEmis, qint64 cNF, int modelo,
                         IGeradorAleatorio& gerador = GeradorAleatorioPadrao());

// `CalcularDigitoChave`: the check digit of the digits of `texto`; none unless it holds
// exactly 43 digits.
std::optional<int> CalcularDigitoChave(QStringView texto);

// `ValidarChaveAcesso`, on the digits of the text: 44 of them, the check digit, the state
// code, the year and month, and the issuer's CPF or CNPJ.
bool ValidarChaveAcesso(const QString& chave);

// Reading a key. The model is characters 21-22 of the text as given; the others read its
// digits. Numbers are 0 where the key has no digits to read.
QString ExtrairModeloChave(const QString& chave);
// Digits 23-31 for model 59, else 23-25.
int ExtrairSerieChave(const QString& chave);
// 0 for model 59, else digit 35.
int ExtrairTipoEmissaoChave(const QString& chave);
// Digits 38-43 for model 59, 37-43 for models 62, 66 and 99, else 36-43.
int ExtrairCodigoNumericoChave(const QString& chave);
int ExtrairDigitoChave(const QString& chave);
// The issuer's CNPJ (14 digits) or CPF (11), by the model's rules for a CPF issuer.
QString ExtrairDocumentoEmitenteChave(const QString& chave);

} // namespace nfe_xml
