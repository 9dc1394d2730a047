/*
 * Holds the fixed code tables for product types, fiscal documents, orders, remote service status
 * and price tables, and turns codes into texts. Most tables are parallel sequences: the position
 * of a code is also the position of its description or short form, and the named accessors pick a
 * code by that position. Lookups by code first find the position and then go through the lookup by
 * index, which checks the range. Inserting or reordering entries therefore means changing the
 * parallel lists and the accessor positions together. The tables are local statics, built on first
 * use and only read afterwards.
 */
#include "core/CodeTables.h"

#include <array>

namespace core {

namespace {

// Cuts one character out of a code string and returns it as a string of its own. There is no range
// check: at() requires a valid position, so the accessors must pass constants that lie inside
// their table.
QString CodigoNaPosicao(const QString& codigos, int indice)
{
    return QString(codigos.at(indice));
}

} // namespace

// ---- TTiposProduto ----

const QString& TTiposProduto::Codigos()
{
    // One character per product type, and the position counts: "S" is at 8, "A" at 9 and "P" at
    // 10. As a local static it is initialised once, even with several threads, and the returned
    // reference stays valid after the call.
    static const QString codigos = QStringLiteral("12345678SAP");
    return codigos;
}

// Runs parallel to the eleven characters of Codigos(), so the entry at 8 describes "S". An entry
// added to one needs its partner at the same position in the other.
const QStringList& TTiposProduto::Descricoes()
{
    static const QStringList descricoes = {
        QStringLiteral("Mercadoria para Revenda"),
        QStringLiteral("Serviço c/ incidência de ICMS"),
        QStringLiteral("Serviço s/ incidência de ICMS"),
        QStringLiteral("Material de Uso e Consumo"),
        QStringLiteral("Ativo Imobilizado"),
        QStringLiteral("Outros"),
        QStringLiteral("Mercadoria c/ incidência de IPI"),
        QStringLiteral("Mercadoria de Informática"),
        QStringLiteral("Produto semi-acabado"),
        QStringLiteral("Produto Acabado"),
        QStringLiteral("Matéria-Prima"),
    };
    return descricoes;
}

// The positions below are tied to the order of Codigos(). A character inserted at the front of the
// string would make each of these accessors return its neighbour's code without any compile error.
QString TTiposProduto::MercadoriaRevenda() { return CodigoNaPosicao(Codigos(), 0); }
QString TTiposProduto::ServicoComICMS() { return CodigoNaPosicao(Codigos(), 1); }
QString TTiposProduto::ServicoSemICMS() { return CodigoNaPosicao(Codigos(), 2); }
QString TTiposProduto::UsoConsumo() { return CodigoNaPosicao(Codigos(), 3); }
QString TTiposProduto::AtivoImobilizado() { return CodigoNaPosicao(Codigos(), 4); }
QString TTiposProduto::Outros() { return CodigoNaPosicao(Codigos(), 5); }
QString TTiposProduto::MercadoriaComIPI() { return CodigoNaPosicao(Codigos(), 6); }
QString TTiposProduto::MercadoriaInformatica() { return CodigoNaPosicao(Codigos(), 7); }
QString TTiposProduto::SemiAcabado() { return CodigoNaPosicao(Codigos(), 8); }
QString TTiposProduto::ProdutoAcabado() { return CodigoNaPosicao(Codigos(), 9); }
QString TTiposProduto::MateriaPrima() { return CodigoNaPosicao(Codigos(), 10); }

// Maps a code to its description through its position: "S" is found at 8 and gives "Produto
// semi-acabado". The search is case-sensitive, so "s" is rejected, as is an empty code, whose size
// is not 1; both end in EValidationError.
QString TTiposProduto::GetDescricao(const QString& codigo)
{
    // Whole codes only: a search inside the code string would let "12" or "8S" pass.
    const int indice = codigo.size() == 1 ? static_cast<int>(Codigos().indexOf(codigo.at(0))) : -1;
    if (indice < 0)
        throw EValidationError(QStringLiteral("Tipo Produto inexistente"));
    return GetDescricaoPorIndice(indice);
}

QString TTiposProduto::GetDescricaoPorIndice(int indice)
{
    // The upper bound comes from the descriptions, the list that is read below, so it follows the
    // table as it grows; with eleven entries it is 10. A code without a matching description would
    // end in the exception rather than in a read past the end.
    const int ultimo = static_cast<int>(Descricoes().size()) - 1;
    if (indice < 0 || indice > ultimo)
        throw EValidationError(QStringLiteral("TiposProduto: Indice fora da faixa (%d..%d): "), 0, ultimo);
    return Descricoes().at(indice);
}

// ---- TStatusDocFiscal ----

const QString& TStatusDocFiscal::Codigos()
{
    // One character per status, matched by position with Descricoes(): "V" at 4 is "Ag. Envio" and
    // "X" at 6 is "Cancelada na SEFAZ".
    static const QString codigos = QStringLiteral("ETCMVAXDSP");
    return codigos;
}

const QStringList& TStatusDocFiscal::Descricoes()
{
    static const QStringList descricoes = {
        QStringLiteral("Regular"),
        QStringLiteral("Regular Extempor."),
        QStringLiteral("Cancelado"),
        QStringLiteral("Cancelado Extempor."),
        QStringLiteral("Ag. Envio"),
        QStringLiteral("Ag. Autorização"),
        QStringLiteral("Cancelada na SEFAZ"),
        QStringLiteral("Denegado"),
        QStringLiteral("Estornado"),
        QStringLiteral("Pendente"),
    };
    return descricoes;
}

QString TStatusDocFiscal::Regular() { return CodigoNaPosicao(Codigos(), 0); }
QString TStatusDocFiscal::RegularExtemporaneo() { return CodigoNaPosicao(Codigos(), 1); }
QString TStatusDocFiscal::Cancelado() { return CodigoNaPosicao(Codigos(), 2); }
QString TStatusDocFiscal::CanceladoExtemporaneo() { return CodigoNaPosicao(Codigos(), 3); }
QString TStatusDocFiscal::AguardandoEnvio() { return CodigoNaPosicao(Codigos(), 4); }
QString TStatusDocFiscal::AguardandoAutorizacao() { return CodigoNaPosicao(Codigos(), 5); }
QString TStatusDocFiscal::CanceladoNaSefaz() { return CodigoNaPosicao(Codigos(), 6); }
QString TStatusDocFiscal::Denegado() { return CodigoNaPosicao(Codigos(), 7); }
// Position 9, not 8: the entry at 8 is "S", described as "Estornado", which lies between
// "Denegado" and "Pendente" in the table.
QString TStatusDocFiscal::Pendente() { return CodigoNaPosicao(Codigos(), 9); }

// ---- TModelosDocFiscal ----

const QStringList& TModelosDocFiscal::Codigos()
{
    // Model codes have two characters, so this table is a list of strings instead of one string.
    // Its nineteen entries share their positions with Descricoes() and Siglas().
    static const QStringList codigos = {
        QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("06"),
        QStringLiteral("1B"), QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("37"),
        QStringLiteral("55"), QStringLiteral("57"), QStringLiteral("58"), QStringLiteral("59"),
        QStringLiteral("65"), QStringLiteral("78"), QStringLiteral("79"), QStringLiteral("80"),
        QStringLiteral("81"), QStringLiteral("82"), QStringLiteral("83"),
    };
    return codigos;
}

const QStringList& TModelosDocFiscal::Descricoes()
{
    static const QStringList descricoes = {
        QStringLiteral("Romaneio"),
        QStringLiteral("NF Modelo 1/1A"),
        QStringLiteral("NF Consumidor"),
        QStringLiteral("Conta de Energia Elétrica"),
        QStringLiteral("NFA"),
        QStringLiteral("Serviço de Comunicação"),
        QStringLiteral("Serviço de Telecomunicação"),
        QStringLiteral("Cupom Fiscal"),
        QStringLiteral("NF Eletrônica"),
        QStringLiteral("Conhecim. de Transp. Eletrônico"),
        QStringLiteral("Manifesto Eletrônico de Doc. Fiscais"),
        QStringLiteral("Cupom Fiscal Eletrônico CFe-MFe"),
        QStringLiteral("Nota Fiscal ao Consumidor Eletrônica"),
        QStringLiteral("Sangria"),
        QStringLiteral("Suprimento"),
        QStringLiteral("Comp. de Crédito/Débito"),
        QStringLiteral("Comp. Não-Fiscal"),
        QStringLiteral("Comp. Não-Fiscal Cancelamento"),
        QStringLiteral("Relatório Gerencial"),
    };
    return descricoes;
}

// The short forms, in the order of Codigos(): "55" at position 8 belongs to "NFE", and "65" at 12
// to "NFCE".
const QStringList& TModelosDocFiscal::Siglas()
{
    static const QStringList siglas = {
        QStringLiteral("ROM"), QStringLiteral("NF1"), QStringLiteral("NFC"), QStringLiteral("ELE"),
        QStringLiteral("NFA"), QStringLiteral("COM"), QStringLiteral("TEL"), QStringLiteral("CF"),
        QStringLiteral("NFE"), QStringLiteral("CTE"), QStringLiteral("MDFE"), QStringLiteral("CFE"),
        QStringLiteral("NFCE"), QStringLiteral("SNG"), QStringLiteral("SUP"), QStringLiteral("CDC"),
        QStringLiteral("CNF"), QStringLiteral("CNC"), QStringLiteral("RG"),
    };
    return siglas;
}

QString TModelosDocFiscal::Romaneio() { return Codigos().at(0); }
QString TModelosDocFiscal::NFModelo1() { return Codigos().at(1); }
QString TModelosDocFiscal::NFConsumidor() { return Codigos().at(2); }
// The position jumps from 2 to 7 because "06", "1B", "21" and "22" sit in between. Count in
// Codigos() before changing an index here.
QString TModelosDocFiscal::CupomFiscal() { return Codigos().at(7); }
QString TModelosDocFiscal::NFe() { return Codigos().at(8); }
QString TModelosDocFiscal::MDFe() { return Codigos().at(10); }
QString TModelosDocFiscal::CFe() { return Codigos().at(11); }
QString TModelosDocFiscal::NFCe() { return Codigos().at(12); }

// Compares whole list entries, exactly and with case: "57" is found at 9 and gives "CTE", while
// "5" or "1b" matches nothing and raises EValidationError.
QString TModelosDocFiscal::GetSigla(const QString& codigo)
{
    const int indice = static_cast<int>(Codigos().indexOf(codigo));
    if (indice < 0)
        throw EValidationError(QStringLiteral("Modelo de documento inexistente"));
    return GetSiglaPorIndice(indice);
}

QString TModelosDocFiscal::GetSiglaPorIndice(int indice)
{
    // Measured on Siglas(), the list read below, so the last valid index is 18 with the present
    // nineteen entries. Negative values are refused too, before at() is reached.
    const int ultimo = static_cast<int>(Siglas().size()) - 1;
    if (indice < 0 || indice > ultimo)
        throw EValidationError(QStringLiteral("ModelosDocFiscal: Indice fora da faixa (%d..%d): %d"), 0, ultimo,
                               indice);
    return Siglas().at(indice);
}

// ---- TTiposDocFiscal ----

const QStringList& TTiposDocFiscal::Codigos()
{
    // The codes run in sequence, so the number is the position plus one: "01" is at 0 and "10" at
    // 9. Descricoes() follows the same order.
    static const QStringList codigos = {
        QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05"),
        QStringLiteral("06"), QStringLiteral("07"), QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("10"),
    };
    return codigos;
}

const QStringList& TTiposDocFiscal::Descricoes()
{
    static const QStringList descricoes = {
        QStringLiteral("Venda"),
        QStringLiteral("Compra"),
        QStringLiteral("Devolução de venda"),
        QStringLiteral("Devolução de compra"),
        QStringLiteral("Transferência de saída"),
        QStringLiteral("Transferência de entrada"),
        QStringLiteral("Outras entradas"),
        QStringLiteral("Outras saídas"),
        QStringLiteral("Simples emissão"),
        QStringLiteral("Estorno"),
    };
    return descricoes;
}

QString TTiposDocFiscal::Venda() { return Codigos().at(0); }
QString TTiposDocFiscal::Compra() { return Codigos().at(1); }

// ---- TTiposPedidos ----

QString TTiposPedidos::PedidoCompra() { return QStringLiteral("C"); }
// The letters in this group are written out directly, with no table behind them, so the order of
// the functions carries no meaning. A letter is meaningful only within its own group: "S" is
// OrdemServico here but SemiAcabado among the product types.
QString TTiposPedidos::DAT() { return QStringLiteral("T"); }
QString TTiposPedidos::DAV() { return QStringLiteral("V"); }
QString TTiposPedidos::Orcamento() { return QStringLiteral("O"); }
QString TTiposPedidos::OrdemServico() { return QStringLiteral("S"); }
QString TTiposPedidos::PreVenda() { return QStringLiteral("P"); }
QString TTiposPedidos::OrcamentoService() { return QStringLiteral("X"); }
QString TTiposPedidos::OrdemServicoService() { return QStringLiteral("R"); }

// ---- TStatusServicoRemoto ----

int TStatusServicoRemoto::Parado() { return 0; }
int TStatusServicoRemoto::Inacessivel() { return 1; }
int TStatusServicoRemoto::Consultando() { return 2; }
int TStatusServicoRemoto::Concluido() { return 3; }

// The case labels repeat the numbers returned by the four functions above, which are not constant
// expressions and cannot serve as labels. A changed or added status must be entered in both
// places; a number without a case raises EInvalidArgument.
QString TStatusServicoRemoto::GetDescricao(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Parado");
    case 1: return QStringLiteral("Inacessível");
    case 2: return QStringLiteral("Consultando");
    case 3: return QStringLiteral("Concluído");
    default: throw EInvalidArgument(QStringLiteral("Código de status do serviço remoto inválido"));
    }
}

// ---- TTipoTabelaPrecos ----

namespace {

// Names indexed by the numeric value of TTipoTabelaPrecos, used for both directions of the
// conversion. The order must match the enum. The size is fixed at 7: an extra name does not
// compile, but a missing one would leave an empty string at the end.
const std::array<QString, 7>& NomesTipoTabelaPrecos()
{
    static const std::array<QString, 7> nomes = {
        QStringLiteral("ttpVarejoAV"),  QStringLiteral("ttpVarejoAP"),  QStringLiteral("ttpPrecoA"),
        QStringLiteral("ttpPrecoB"),    QStringLiteral("ttpAtacadoAV"), QStringLiteral("ttpAtacadoAP"),
        QStringLiteral("ttpTransferencia"),
    };
    return nomes;
}

} // namespace

// Returns a null string, instead of throwing, for a value outside the table, such as an integer
// cast to the enum. Callers have to test for that themselves.
QString TipoTabelaPrecosToString(TTipoTabelaPrecos tipo)
{
    const int ordinal = static_cast<int>(tipo);
    const auto& nomes = NomesTipoTabelaPrecos();
    // The negative test has to come before the cast to size_t below, which would turn -1 into a
    // huge index.
    if (ordinal < 0 || ordinal >= static_cast<int>(nomes.size()))
        return QString();
    return nomes[static_cast<size_t>(ordinal)];
}

// The reverse lookup: a linear search with exact, case-sensitive comparison, where the position
// found becomes the enum value. "ttpPrecoB" matches at 3 and yields the enumerator with value 3.
bool TryStringToTipoTabelaPrecos(const QString& texto, TTipoTabelaPrecos& tipo)
{
    const auto& nomes = NomesTipoTabelaPrecos();
    for (size_t i = 0; i < nomes.size(); ++i) {
        if (nomes[i] == texto) {
            tipo = static_cast<TTipoTabelaPrecos>(i);
            return true;
        }
    }
    // On failure tipo is left as the caller set it, so a default assigned before the call
    // survives; the return value alone tells whether it was replaced.
    return false;
}

} // namespace core
