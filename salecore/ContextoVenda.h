#pragma once
// What the sale operations (item entry, discounts, payments) share: the sale document, the
// sale's data the screen keeps between keys, the settings they read and the screen's side they
// write to. The sale session owns one context and hands it to each unit; the units see the
// screen only through the interfaces below.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "commerce/DocFiscal.h"
#include "commerce/Produtos.h"
#include "core/CodeTables.h"
#include "core/DateTime.h"
#include "core/Variant.h"

namespace platform {
class IBalanca;
}

namespace salecore {

class ControladorVenda;
class IVisaoCupom;
struct TConfiguracaoVenda;

// The title of the sale's boxes that name none, and of the warnings of the card client and of a
// restart.
inline const QString kTituloTelaVenda = QStringLiteral("Emissão de cupons fiscais");
inline const QString kTituloMensagemTef = QStringLiteral("Vendalux - Caixa");

// What the sale's operations tell the operator, through the message sink: the till's operator
// box (the large font for the big warnings), the standard warning box and the error box.
void MensagemOperadorVenda(const QString& texto, const QString& titulo, bool fonteGrande = false);
void AvisoVenda(const QString& texto, const QString& titulo = QString());
void MensagemErroVenda(const QString& texto, const QString& titulo);

// The till's facts as the station that shows it knows them: what the session's decisions, its
// cancellation keys and the screen's actions all read.
struct TSituacaoCaixa
{
    bool caixaAberto = false;
    bool sessaoVencida = false;
    bool bloqueado = false;
    bool bloqueadoPorUsuario = false;
    QString nomeUsuarioBloqueio; // who blocked it
    bool permiteDigitarItem = false; // the station allows typing product codes
    // The screen is shown (a session nobody watches is).
    bool visivel = true;
};

// What the sale still lacks, to the cent; negative: the change owed.
double RestanteVenda(const commerce::TzvVenda& venda);

// Price tables of the sale (names and order: core/CodeTables.h).
using TTipoTabelaPrecos = core::TTipoTabelaPrecos;
// The label shown after "Vr. Unit. (" for each table ("Varejo AP" ...).
QString DescricaoTipoTabelaPrecos(TTipoTabelaPrecos tipo);

// The sale's data kept by the screen beyond the sale document; reset for each new sale.
// Variants are Null when empty, never unassigned: the recovery file writes them.
struct TDadosVenda
{
    TTipoTabelaPrecos tipoTabelaPrecos = TTipoTabelaPrecos::ttpVarejoAP;
    bool recuperando = false; // the sale is being rebuilt from its recovery file
    QString produtoConsultado;
    int usuarioResponsavel = 0;
    int modoOperacao = 0;

    // The payment being keyed.
    QString codigoDoPagamento;
    QString codigoDoPagamentoCartao;
    int tipoFinanciamento = 0;
    int qtdeParcelas = 1;
    int idBandeira = -1;
    QString codBandeira = QStringLiteral("-1");
    QString nomeBandeira;
    core::Variant idPos = core::Variant::null();

    // Customer and consumer.
    core::Variant clienteId = core::Variant::null(); // Null: no customer
    QString nomeConsumidor;
    QString enderecoConsumidor;
    int numeroConsumidor = 0;
    QString bairroConsumidor;
    QString cidadeConsumidor;
    QString codMunicipioConsumidor;
    QString ufConsumidor;
    QString cpfCnpjConsumidor;
    QString cepConsumidor;
    QString pontoReferencia;
    bool informarCpfNoCupom = true;
    double creditoDisponivel = 0;
    core::Variant vendedorId = core::Variant::null();

    // An order (PV/DAV) loaded into the sale: its id (Null when the sale was keyed), its
    // payment form and the amount its customer said he would pay with.
    core::Variant pedidoId = core::Variant::null();
    bool PedidoCarregado() const { return !pedidoId.isNull() && !pedidoId.isEmpty(); }
    QString formaPgtoPedido;
    double vrTrocoPara = 0;

    QString foneConsumidor;
    QString cgfConsumidor;
    QString observacoes; // the document's commercial lines
    core::Variant corretorId = core::Variant::null();
    core::Variant transportadoraId = core::Variant::null();
    core::Variant enderecoEntregaId = core::Variant::null();
    // A manual note being keyed in, with its number.
    bool notaManual = false;
    core::Variant numeroNotaManual = core::Variant::null();
    // Delivery: the courier, the remark, the delivery record and the amount paid on delivery.
    bool delivery = false;
    core::Variant codEntregador = core::Variant::null();
    QString observacaoEntrega;
    core::Variant entregaId = core::Variant::null();
    double vrDelivery = 0;
    // Closing.
    int estagio = 0;
    int flagsCancelamento = 0;
    core::DateTime dataHoraVenda;
    int64_t notaId = -1; // the document row being closed
    QString modelo;      // its model (core::TModelosDocFiscal)
    QString chaveAcesso;
    QString arquivoXmlEmitido;
};

// The screen's side the operations write to (the form implements it).
class ITelaOperacoesVenda
{
public:
    virtual ~ITelaOperacoesVenda() = default;

    // lblLinha1 (line 0) or lblLinha2 (any other line).
    virtual void MostrarLinha(int linha, const QString& texto) = 0;
    virtual void LimparLinhas() = 0;
    // The product photo (empty: none).
    virtual void MostrarFotoProduto(const QByteArray& foto) = 0;
    // The item just added: quantity, unit and unit price labels and the item count.
    virtual void MostrarUltimoItem(double quantidade, const QString& unidade, double valorUnitario, int volumes) = 0;
    // The sale's totals: lblSubtotal (items' subtotal), lblTotalAPagar and lblTotalGeral.
    virtual void MostrarTotais(double subtotal, double total) = 0;
    // "Vr. Unit. (...)" after a price table change.
    virtual void MostrarTabelaPrecos(TTipoTabelaPrecos tipo) = 0;
    // The payment labels: received, remaining or change (troco: the title reads "Troco"),
    // change-for and available credit.
    virtual void MostrarValoresPagamento(double recebido, double restante, bool troco, double trocoPara,
                                         double creditoDisponivel) = 0;
    // lblFormaPgtoPedido.
    virtual void MostrarFormaPagamento(const QString& descricao) = 0;
    // The warning sound and plain beeps.
    virtual void SomAviso() = 0;
    virtual void Bipes(int vezes) = 0;
    // Starts a new sale (the sale document opened, the receipt header).
    virtual void IniciarNovaVenda() = 0;

    // Item entry and discounts: the POS keyboard display (cleared, then written at the cursor),
    // the labels after an item left the sale (item count, unit price 0,00) and whether the till
    // session is overdue (the discount keys then do nothing).
    virtual void LimparDisplay() {}
    virtual void EscreverDisplay(const QString&) {}
    virtual void MostrarItemRemovido(int volumes) { (void)volumes; }
    virtual bool SessaoVencida() { return false; }
    // The bank account a payment deposited in an account goes to, chosen by the operator
    // (CONTA_AGENTE_COB_ID); 0 when none was chosen.
    virtual int EscolherContaDeposito() { return 0; }
};

// The sale's recovery file, kept up to date by the sale session after each key and each stage
// of a closing.
class IGravacaoVenda
{
public:
    virtual ~IGravacaoVenda() = default;
    // Rewrites the recovery file (the disk write runs off the caller's thread).
    virtual void SalvarVenda() = 0;
    // The same, returning once it is on disk.
    virtual void SalvarVendaAgora() = 0;
    // Waits for the last write and removes the file.
    virtual void ApagarArquivoRecuperacao() = 0;
};

// The operations' shared state; every member outlives the operation units.
struct TContextoVenda
{
    ControladorVenda& controlador;
    ITelaOperacoesVenda& tela;
    commerce::TzvVenda& venda;
    TDadosVenda& dados;
    const TConfiguracaoVenda& config;
    IGravacaoVenda& gravacao;
    // The running receipt the operations write their lines to.
    IVisaoCupom& cupom;
    // The products module of the sale screen (positioned by each lookup).
    commerce::IProdutosPtr produtos;
    // The station's scale, active; null without one.
    platform::IBalanca* balanca = nullptr;
    // The checks before a closing, over the form's services (set by the form).
    std::function<void()> validarFechamento;
};

} // namespace salecore
