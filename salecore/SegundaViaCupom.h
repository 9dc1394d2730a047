#pragma once
// The copy of the running coupon the station can keep on disk: the coupon lines, the
// company's commercial lines and one voucher for the customer to sign per payment that is
// not cash or change. The text is built from plain data so the layout can be checked
// without a screen; the file is rewritten whole after every coupon line.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "records/CodigoPagamento.h"

namespace commerce {
class TItemsPgto;
}

namespace salecore {

struct TPagamentoSegundaVia
{
    records::TCodigoPagamento codigo;
    double valor = 0;
};

struct TDadosSegundaViaCupom
{
    QStringList linhasCupom;
    QStringList linhasComerciais; // the company's commercial lines (blank ones are left out)
    QList<TPagamentoSegundaVia> pagamentos; // in the order of the sale
    // Company.
    QString nomeFantasia;
    QString endereco;
    QString cidade;
    QString bairro;
    QString uf;
    QString fone;
    // Document, till and operator.
    QString numeroDocumento;
    int clienteId = 0; // 0: none
    QString nomeCliente;
    QDate dataMovimento;
    QString operador;
    int numeroCaixa = 0;
};

// The voucher's width: a border on each side of a 41-character body.
constexpr int kLarguraCorpoComprovantePrazo = 41;
constexpr int kLarguraLinhasComerciais = 42;

// The whole copy; every line ends in CR LF.
QString TextoSegundaViaCupom(const TDadosSegundaViaCupom& dados);
// The lines of one voucher (without line ends), the two empty ones first.
QStringList ComprovanteVendaPrazo(const TDadosSegundaViaCupom& dados, double valor);
// "COO%.6d_ID%.6d_DT%s.txt" with the document number, its id and the date "yyyymmdd".
QString NomeArquivoSegundaViaCupom(int numeroDocumento, int notaId, const QDate& data);
// Writes the text in single-byte Latin-1 into "cupom" under `pastaPrograma` (made when
// missing), replacing the file in one step, owner-only; a blank text writes nothing. Returns the file's path ("" when
// nothing was written); raises when the file cannot be written.
QString GravarSegundaViaCupom(const QString& pastaPrograma, int numeroDocumento, int notaId, const QDate& data,
                              const QString& texto);

// What the sale screen knows of the copy: its coupon lines, the sale's payments, the document
// row being closed (-1: none yet) and the till.
struct TOrigemSegundaViaCupom
{
    QStringList linhasCupom;
    const commerce::TItemsPgto* pagamentos = nullptr;
    int64_t notaId = -1;
    QDate dataMovimento;
    QString operador;
    int numeroCaixa = 0;
};

// The sale screen's copy, called after every coupon line when the station keeps it: the
// document row (NNUMERO, number, customer) read on the lookup session, the current company
// and its commercial lines, written into "cupom" under `pastaPrograma` (empty: the folder
// SetPastaSegundaViaCupom gave, else the program's). Until the document row is there, nothing is written: every sale would otherwise
// share one file name. Returns the path ("" when nothing was written); raises on a failure.
QString Armazenar2ViaCupom(const TOrigemSegundaViaCupom& origem, const QString& pastaPrograma = QString(),
                           const QDate& hoje = QDate::currentDate());
// The folder Armazenar2ViaCupom uses when given none ("": the program's folder).
void SetPastaSegundaViaCupom(const QString& pasta);

} // namespace salecore
