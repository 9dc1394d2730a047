#pragma once
// The sale recovery file "venda_bck.dat": a copy of the sale in progress, rewritten in
// full at every save point and read back once when the sale screen is created, so a sale
// survives a crash or a power cut. Retired copies are kept as "venda_bck_temp.dat".
//
// One JSON object (keys in any order, no indentation, no final line break). Written in
// UTF-8; a file that is not valid UTF-8 is read as Windows-1252 (the older files). The
// file is replaced atomically: a crash while saving leaves the old copy or the new one,
// never a mixture. It holds the customer's data, so every copy of it is its owner's only
// (mode 0600). A file that cannot be read is set aside under another name (never
// deleted) and the reason handed back, so start-up goes on with an empty sale.
//
// The form owns the fields; it copies them into TDadosRecuperacaoVenda to save, and the
// reader hands them back in TVendaRecuperada for the form to rebuild the sale in its own
// order (items through its item sale, payments through its payment entry).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Bundle.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "core/Variant.h"
#include "salecore/ControladorVenda.h"
#include "tef/TefService.h"

namespace commerce {
class TzvVenda;
}
namespace platform {
class TDataSet;
}

namespace salecore {

// The screen's fields the file holds. Variant fields are Null when empty, never
// Unassigned (an unassigned one cannot be written).
struct TDadosRecuperacaoVenda
{
    core::TTipoTabelaPrecos tipoTabelaPrecos = core::TTipoTabelaPrecos::ttpVarejoAP;
    TOperacao operacao = TOperacao::opNenhuma;
    bool modoEmissaoNormal = true;
    QString codigoDoPagamento;
    QString codigoDoPagamentoCartao; // installation code 4 only
    QString numCoo;
    QString modelo;
    int modoOperacao = 0;
    QString produtoConsultado;
    int qtdeParcelas = 0;
    int idBandeira = 0;
    QString codBandeira;
    QString nomeBandeira;
    int usuarioResponsavel = 0;
    QString descricao;
    QString codigoProduto;
    core::Variant clienteId = core::Variant::null();
    // Consumer and delivery data.
    core::Variant nomeConsumidor = core::Variant::null();       // "RazaoSocial"
    core::Variant enderecoConsumidor = core::Variant::null();   // "Endereco"
    core::Variant bairroConsumidor = core::Variant::null();     // "Bairro"
    core::Variant cidadeConsumidor = core::Variant::null();     // "Cidade"
    core::Variant codMunicipioConsumidor = core::Variant::null(); // "Cod_Municipio"
    core::Variant ufConsumidor = core::Variant::null();         // "UF"
    core::Variant pontoReferencia = core::Variant::null();      // "PontoReferencia"
    core::Variant foneConsumidor = core::Variant::null();       // "Fone"
    core::Variant cpfCnpjConsumidor = core::Variant::null();    // "CNPJ"
    core::Variant cgfConsumidor = core::Variant::null();        // "CGF"
    core::Variant cepConsumidor = core::Variant::null();        // "CEP"
    core::Variant observacoes = core::Variant::null();          // "Observacoes"
    core::Variant tipoPedido = core::Variant::null();           // "TipoPedido"
    int numeroConsumidor = 0;                                   // "NumeroEndereco"
    core::Variant vendedorId = core::Variant::null();
    core::Variant codEntregador = core::Variant::null();
    core::Variant corretorId = core::Variant::null();
    QString tipoFrete;
    double valorFrete = 0;
    core::Variant transportadoraId = core::Variant::null();
    core::Variant enderecoEntregaId = core::Variant::null();
    double vrTrocoPara = 0;
    double creditoDisponivel = 0; // "VrCreditoDisponivel"
    core::Variant observacaoEntrega = core::Variant::null();
    bool delivery = false;
    int64_t notaId = -1;                               // the document row's id
    core::Variant pedidoId = core::Variant::null();    // Null when no order is loaded
    double sumVrParcelado = 0;
    core::Variant numeroNotaManual = core::Variant::null(); // "NumNotaManual"
    bool notaManual = false;                                // "LancandoNotaManual"
    QString chaveAcesso;
    double vrDelivery = 0;
    core::Variant entregaId = core::Variant::null();
    TfrmVendaState stateAnterior = TfrmVendaState::vsNone;
    TfrmVendaState state = TfrmVendaState::vsNone;
    TWaitState waitState = TWaitState::wsNone;
    int estagio = 0;
    int flagsCancelamento = 0;

    // Written from these (not owned): the items, payments and subtotal discount and
    // surcharge of the sale document, and the rows of the screen's cheque list. The
    // voucher list has no place in the file.
    const commerce::TzvVenda* venda = nullptr;
    platform::TDataSet* cheques = nullptr;
    platform::TDataSet* vales = nullptr;
};

// One item of the file ("items"), in the sale's order, cancelled ones included.
struct TItemRecuperacao
{
    int64_t id = 0;
    QString codigo;
    double valorUnit = 0;
    double quant = 0;
    double desconto = 0; // the item's discount value
    bool cancelado = false;
    bool isento = false;
    QString dadosBundle;
    bool operator==(const TItemRecuperacao&) const = default;
};

// One payment of the file ("pgtos"). The TEF transaction's NSU, authorisation, network
// and card name are written for the record only and not read back.
struct TPgtoRecuperacao
{
    QString codigo; // two digits
    QString descricao;
    double valor = 0;
    int qtdeParcelas = 1;
    int transacaoId = -1;
    int posId = -1;
    QString idPagamento;
    QString dadosPgto;
    int codAdmCartao = 0;
    int codBandeiraCartao = 0;
    QString chaveRequisicaoVFPe;
    QString tipoCartao;
    int prazoPgtoCartao = 1;
    double percTaxaADMCartao = 0;
    int tipoFinanciamento = 0;
    bool efetuado = false;
    bool operator==(const TPgtoRecuperacao&) const = default;
};

// One row of the cheque list ("cheques").
struct TChequeRecuperacao
{
    int64_t id = 0;
    core::Variant clienteId = core::Variant::null();
    QString documento;
    double data = 0; // days since 30/12/1899
    QString tipo;
    double valor = 0;
    QString banco, agencia, contaNo, chequeNo, cpfCnpj, tipoDoc;
    core::Variant emitId = core::Variant::null();
    core::Variant categoriaId = core::Variant::null();
    QString situacao;  // the situation's description
    QString situacao1; // its code
    QString observacoes;
    bool operator==(const TChequeRecuperacao&) const = default;
};

// What the reader hands back. The pointers of `dados` are null.
struct TVendaRecuperada
{
    TDadosRecuperacaoVenda dados;
    // The file named the emission mode: apply it through the screen's emission-mode
    // setter, which decides whether the switch may change now.
    bool modoEmissaoInformado = false;
    // At most one is not zero: a discount wins over a surcharge.
    double vrDescontoTotal = 0;
    double percAcrescimoTotal = 0;
    std::vector<TItemRecuperacao> itens;
    std::vector<TPgtoRecuperacao> pgtos;
    std::vector<TChequeRecuperacao> cheques;
};

// The TEF transaction a payment names, or null; the default asks the registered TEF
// service (null when none is registered).
using TBuscaTransacaoTef = std::function<tef::ITransacaoPtr(int transacaoId)>;

// "venda_bck.dat" and "venda_bck_temp.dat" in the program folder.
QString CaminhoArquivoRecuperacao();
QString CaminhoArquivoRecuperacaoRetirado();

// The file's JSON text. "CodigoDoPagamentoCartao" only with installation code 4.
// Raises core::Exception for an unassigned variant field.
// The same as the JSON object, serialised later (off the keyboard's thread); without the items
// when comItens is false (the writer adds them from ItensRecuperacao's copy).
core::JsonValue MontarObjetoRecuperacao(const TDadosRecuperacaoVenda& dados, int codigoInstalacao,
                                        const TBuscaTransacaoTef& buscaTransacao = {}, bool comItens = true);
// A plain copy of the sale's items as the file holds them.
std::vector<TItemRecuperacao> ItensRecuperacao(const commerce::TzvVenda& venda);
QString MontarJsonRecuperacao(const TDadosRecuperacaoVenda& dados, int codigoInstalacao,
                              const TBuscaTransacaoTef& buscaTransacao = {});

// Reads the file's bytes (UTF-8, else Windows-1252). Raises core::EConvertError with a
// Portuguese message for anything that is not a recovery file.
TVendaRecuperada InterpretarRecuperacao(const QByteArray& bytes, int codigoInstalacao);

// Writes the bytes in place of the file: a temporary file in the same folder, flushed
// and synced to disk, renamed over the old one, owner-only (core::GravarArquivoPrivado).
// Raises core::EFileError; the old file is then untouched.
void GravarArquivoAtomico(const QString& caminho, const QByteArray& conteudo);

// The file's text as the DEBUG log shows it: the customer's document, name, address, phone and
// remarks, a cheque's issuer document and account and a card holder's name masked
// (core::MascararDadoPessoal), each in the kind the file gives it; every other member as is.
QString TextoRecuperacaoParaLog(const core::JsonValue& objeto);

// SalvarVenda's file work: the JSON text in UTF-8, written atomically, logged at debug with
// the personal data masked.
void SalvarVenda(const TDadosRecuperacaoVenda& dados, int codigoInstalacao, const QString& caminho,
                 const TBuscaTransacaoTef& buscaTransacao = {});

// Writes the recovery file off the keyboard's thread, so a scanned item never waits for the
// disk: one thread writes the contents in the order handed over, each write atomic and synced;
// when several queue up only the newest is written (it holds the whole sale). A failed write is
// raised by the next call, so the operator hears of it at the next key.
class TGravadorRecuperacao
{
public:
    TGravadorRecuperacao();
    // Waits for what was handed over.
    ~TGravadorRecuperacao();
    TGravadorRecuperacao(const TGravadorRecuperacao&) = delete;
    TGravadorRecuperacao& operator=(const TGravadorRecuperacao&) = delete;

    // The file's JSON object, serialised on the writer's thread, with the sale's items (a plain
    // copy) added there as "items" when given. Raises core::EFileError for an earlier write that
    // failed (the new content is still taken).
    void Gravar(const QString& caminho, core::JsonValue conteudo,
                std::optional<std::vector<TItemRecuperacao>> itens = std::nullopt);
    // Returns once everything handed over is on disk; raises a failed write.
    void Aguardar();

private:
    struct TEstado;
    std::unique_ptr<TEstado> d;
};

// The outcome of reading the file at start-up.
struct TResultadoRecuperacao
{
    enum class Situacao { SemArquivo, Lido, Separado };
    Situacao situacao = Situacao::SemArquivo;
    QString erro;            // Separado: why the file could not be read
    QString caminhoSeparado; // Separado: where the file now is
};

// Reads the file into `venda`. No file: SemArquivo. A file that cannot be read is set
// aside and reported (Separado); nothing raises, so start-up goes on.
TResultadoRecuperacao LerArquivoRecuperacao(const QString& caminho, int codigoInstalacao, TVendaRecuperada& venda);

// Renames a file that could not be read or rebuilt to "<name>.invalido-yyyyMMdd-hhmmss"
// (a number added when that exists), owner-only. Returns the new path; raises
// core::EFileError when it cannot be renamed.
QString SepararArquivoRecuperacao(const QString& caminho);

// Retires the file: it becomes "venda_bck_temp.dat" in the same folder, owner-only,
// replacing the older copy. False (with a warning logged) when there was no file; raises
// core::EFileError when it cannot be moved (the file stays). The caller then positions
// its document module on no row.
bool ApagarArquivoDeRecuperacao(const QString& caminho, const QString& caminhoRetirado);

// Empties the cheque list, merges its change log and appends the rows read. Values go to
// the data fields of the same name; a name the list lacks is skipped.
void RestaurarCheques(platform::TDataSet& cheques, const std::vector<TChequeRecuperacao>& linhas);

// The payment's parameter bundle for the sale's add-from-parameters operation. With
// `comTransacaoTef` (TEF enabled and the form allows it) the file's transaction id goes
// in; otherwise "TransacaoId" -1 and the file's POS terminal id.
core::IBundlePtr MontarParametrosPagamento(const TPgtoRecuperacao& pgto, bool comTransacaoTef);

// The fields of the sale screen's cheque and voucher lists (data fields only; the screen
// adds its lookup fields).
void DefinirCamposCheques(platform::TDataSet& cheques);
void DefinirCamposVales(platform::TDataSet& vales);

// ---- the encoding shared with the cancellation recovery file ----
// The identifier an operation is stored by ("opNenhuma", "opFechandoCupom", ...).
QString NomeOperacao(TOperacao operacao);
// The value whose identifier is `texto` among the first `quantos` ordinals of E; false
// (and `valor` untouched) when none has it.
template <typename E>
bool EnumeracaoPorNome(const QString& texto, int quantos, QString (*nome)(E), E& valor)
{
    for (int i = 0; i < quantos; ++i)
        if (nome(static_cast<E>(i)) == texto) {
            valor = static_cast<E>(i);
            return true;
        }
    return false;
}
// A JSON text value as it was written (JsonValue::AsTexto would narrow it to Windows-1252).
QString TextoBruto(const core::JsonValue& valor);
// A file's bytes as text: UTF-8, else Windows-1252 (the older files).
QString DecodificarArquivoRecuperacao(const QByteArray& bytes);

// Base64 in lines of 76 characters separated by CR LF, and back (line breaks ignored;
// any other character outside the alphabet raises core::EConvertError).
QString VarianteParaTexto(const core::Variant& valor);
core::Variant TextoParaVariante(const QString& texto);

} // namespace salecore
