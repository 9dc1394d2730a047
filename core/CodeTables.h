#pragma once
// The fixed vocabularies of the commercial domain. Callers compare database columns with
// the accessors' results instead of spelling codes themselves; nothing here is read from
// the database.
#include <QString>
#include <QStringList>

#include "core/Exceptions.h"

namespace core {

// The run-time library's invalid-argument error (raised by the remote-query state lookup).
PDV_DECLARE_EXCEPTION(EInvalidArgument, Exception)

// Product types: the characters of "12345678SAP", index i of the codes and of the
// descriptions belonging together.
class TTiposProduto
{
public:
    TTiposProduto() = delete;

    static QString MercadoriaRevenda();     // "1"
    static QString ServicoComICMS();        // "2"
    static QString ServicoSemICMS();        // "3"
    static QString UsoConsumo();            // "4"
    static QString AtivoImobilizado();      // "5"
    static QString Outros();                // "6"
    static QString MercadoriaComIPI();      // "7"
    static QString MercadoriaInformatica(); // "8"
    static QString SemiAcabado();           // "S"
    static QString ProdutoAcabado();        // "A"
    static QString MateriaPrima();          // "P"

    // "12345678SAP"
    static const QString& Codigos();
    static const QStringList& Descricoes();

    // Only a whole one-character code matches; anything else raises EValidationError
    // "Tipo Produto inexistente".
    static QString GetDescricao(const QString& codigo);
    // Outside 0..10 raises EValidationError "TiposProduto: Indice fora da faixa (0..10): ".
    static QString GetDescricaoPorIndice(int indice);
};

// Status letter of a fiscal document (notas.astatus): "ETCMVAXDSP" in index order.
class TStatusDocFiscal
{
public:
    TStatusDocFiscal() = delete;

    static QString Regular();               // "E"
    static QString RegularExtemporaneo();   // "T"
    static QString Cancelado();             // "C"
    static QString CanceladoExtemporaneo(); // "M"
    static QString AguardandoEnvio();       // "V"
    static QString AguardandoAutorizacao(); // "A"
    static QString CanceladoNaSefaz();      // "X"
    static QString Denegado();              // "D"
    static QString Pendente();              // "P"
    // "S" (Estornado) has no accessor.

    static const QString& Codigos();
    static const QStringList& Descricoes();
};

// Fiscal document models: 19 two-character codes with description and sigla.
class TModelosDocFiscal
{
public:
    TModelosDocFiscal() = delete;

    static QString Romaneio();     // "00"
    static QString NFModelo1();    // "01"
    static QString NFConsumidor(); // "02"
    static QString CupomFiscal();  // "37"
    static QString NFe();          // "55"
    static QString MDFe();         // "58"
    static QString CFe();          // "59"
    static QString NFCe();         // "65"

    static const QStringList& Codigos();
    static const QStringList& Descricoes();
    static const QStringList& Siglas();

    // Exact, case-sensitive match; no match raises EValidationError
    // "Modelo de documento inexistente".
    static QString GetSigla(const QString& codigo);
    // Outside 0..18 raises EValidationError "ModelosDocFiscal: Indice fora da faixa (0..18): <index>".
    static QString GetSiglaPorIndice(int indice);
};

// Kind of operation of a fiscal document: "01".."10".
class TTiposDocFiscal
{
public:
    TTiposDocFiscal() = delete;

    static QString Venda();  // "01"
    static QString Compra(); // "02"

    static const QStringList& Codigos();
    static const QStringList& Descricoes();
};

// Order types (orders table's type column). Descriptions belong to the orders module.
class TTiposPedidos
{
public:
    TTiposPedidos() = delete;

    static QString PedidoCompra();        // "C"
    static QString DAT();                 // "T"
    static QString DAV();                 // "V"
    static QString Orcamento();           // "O"
    static QString OrdemServico();        // "S"
    static QString PreVenda();            // "P"
    static QString OrcamentoService();    // "X"
    static QString OrdemServicoService(); // "R"
};

// State of a query to a remote service.
class TStatusServicoRemoto
{
public:
    TStatusServicoRemoto() = delete;

    static int Parado();      // 0
    static int Inacessivel(); // 1
    static int Consultando(); // 2
    static int Concluido();   // 3

    // Outside 0..3 raises EInvalidArgument "Código de status do serviço remoto inválido".
    static QString GetDescricao(int status);
};

// Price tables a sale can use. The identifiers are persisted as text (sale recovery
// file, key "TipoTabelaPrecos"), so their spelling is part of the file format.
enum class TTipoTabelaPrecos : int {
    ttpVarejoAV = 0,
    ttpVarejoAP = 1,
    ttpPrecoA = 2,
    ttpPrecoB = 3,
    ttpAtacadoAV = 4,
    ttpAtacadoAP = 5,
    ttpTransferencia = 6,
};

// The identifier as text, e.g. "ttpAtacadoAP"; empty for a value outside the enumeration.
QString TipoTabelaPrecosToString(TTipoTabelaPrecos tipo);
// Exact identifier match; false (and the output untouched) for any other text.
bool TryStringToTipoTabelaPrecos(const QString& texto, TTipoTabelaPrecos& tipo);

} // namespace core
