#pragma once
// The bank-slip component: the beneficiary, the bank and the list of slips (boletos) to
// output, and the bank's rules that turn a slip into its barcode and digitable line.
//
// The barcode follows the FEBRABAN layout (44 digits): bank (3), currency "9", general
// check digit (modulus 11), due-date factor (4), value in cents (10) and the bank's free
// field (25 digits, laid out by each bank's own rules from the beneficiary's branch,
// account or agreement, the portfolio and the slip number). The digitable line is the
// same digits in five fields, the first three with modulus-10 check digits.
//
// Output (PDF, HTML, printing) is TBoletoImpressora's; e-mail is TEmailSmtp's.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// The banks whose slips the component lays out.
enum class TBancoBoleto {
    Nenhum,
    BancoDoBrasil,  // 001
    BancoDoNordeste,// 004
    Banestes,       // 021
    Santander,      // 033
    Banrisul,       // 041
    BRB,            // 070
    Cecred,         // 085
    CaixaEconomica, // 104
    Bradesco,       // 237
    Itau,           // 341
    Mercantil,      // 389
    Sicredi,        // 748
    Bancoob,        // 756
    HSBC,           // 399
    BicBanco,       // 320
    Safra           // 422
};

enum class TTipoPessoaBoleto { Fisica, Juridica, Outra };

// Acceptance of the slip by the payer; the component prints "S" or "N".
enum class TAceiteBoleto { Sim, Nao };

// The beneficiary (cedente): the shop and its account at the bank.
struct TCedenteBoleto
{
    QString nome;
    QString cnpjCpf;        // as printed
    bool pessoaJuridica = true;
    QString codigoCedente;  // the beneficiary code the bank gave
    QString agencia;
    QString agenciaDigito;
    QString conta;
    QString contaDigito;
    QString convenio;       // agreement code
    QString logradouro;
    QString numero;
    QString bairro;
    QString cidade;
    QString uf;
    QString cep;
    QString telefone;
};

// The payer (sacado).
struct TSacadoBoleto
{
    QString nome;
    QString cnpjCpf;        // as printed ("" when unknown)
    TTipoPessoaBoleto pessoa = TTipoPessoaBoleto::Outra;
    QString logradouro;
    QString numero;
    QString bairro;
    QString cidade;
    QString uf;
    QString cep;
    QString email;          // "" when the payer has no valid address
    QString telefone;
};

// One slip.
struct TTituloBoleto
{
    QDate vencimento;
    QDate dataDocumento;
    QDateTime dataProcessamento;
    QString numeroDocumento;
    QString especieDoc;
    QString carteira;
    QString nossoNumero;     // the slip number as the agent gives it, before the bank's check digit
    double valorDocumento = 0;
    TAceiteBoleto aceite = TAceiteBoleto::Nao;
    TSacadoBoleto sacado;
    QString localPagamento;
    double valorMoraJuros = 0;   // interest per day late, from the day after the due date
    QDate dataMoraJuros;         // the day interest starts being counted from
    double percentualMulta = 0;
    QDate dataProtesto;          // null: no protest date
    int diasProtesto = 0;
    bool protestoDiasUteis = false;
    QStringList mensagem;        // lines printed in the instructions box
    QString instrucao1;
    QString instrucao2;
};

class TBoleto
{
public:
    TBancoBoleto banco = TBancoBoleto::Nenhum;
    TCedenteBoleto cedente;
    std::vector<TTituloBoleto> titulos;

    // The bank's three-digit number ("001", "033", ...); "" for Nenhum.
    static QString NumeroBanco(TBancoBoleto banco);
    // The bank's number with its check digit as printed beside the logo ("001-9").
    static QString NumeroBancoComDigito(TBancoBoleto banco);
    static QString NomeBanco(TBancoBoleto banco);

    // Adds an empty slip and returns it for filling.
    TTituloBoleto& CriarTitulo();
    void Limpar() { titulos.clear(); }

    // The 44-digit barcode and the formatted digitable line
    // ("BBBMC.CCCCD CCCCC.CCCCCD CCCCC.CCCCCD D FFFFVVVVVVVVVV") of a slip. Raise
    // core::EValidationError with a Portuguese message when the bank is Nenhum, the slip
    // number is longer than the bank allows or a field the bank's free field needs is
    // missing or not numeric.
    QString CodigoBarras(const TTituloBoleto& titulo) const;
    QString LinhaDigitavel(const TTituloBoleto& titulo) const;
    // The slip number as the bank prints it, with its check digit where the bank has one.
    QString NossoNumeroImpresso(const TTituloBoleto& titulo) const;
    // The "Agência / Código do Beneficiário" box as the bank prints it.
    QString AgenciaCodigoCedente() const;
};

} // namespace platform
