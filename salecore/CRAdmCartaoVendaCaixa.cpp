// The card administrators' receivables of the sale: the electronic receipt, the
// administrator's titles and the credit of its account for every card payment paid at once,
// and the checks that the administrators can take them. Nothing here commits: the caller's
// unit of work on the default transaction holds everything and rolls it back on failure.
#include "salecore/CRAdmCartaoVendaCaixa.h"

#include <QDate>
#include <cmath>
#include <optional>

#include "commerce/Clientes.h"
#include "commerce/DocFiscal.h"
#include "commerce/TransacaoContabil.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/Sequencias.h"
#include "data/ServiceFactories.h"
#include "data/Usuarios.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/AgentesCobranca.h"
#include "records/CodigoPagamento.h"
#include "records/Contas.h"
#include "records/ContasContabeis.h"
#include "records/ContasReceber.h"
#include "records/FormasPgto.h"
#include "records/Pedidos.h"
#include "salecore/Caixa.h"
#include "tef/TefService.h"

namespace salecore {

namespace {

using core::DateTime;
using core::Variant;
using records::TCodigoPagamento;

// These values are compared with what the TEF transaction reports; the payment's own financing
// type is tested separately, against 0 and 1.
constexpr int kTipoCartaoCredito = 1;
constexpr int kTipoCartaoDebito = 2;
constexpr int kFinanciamentoEmissor = 2;
constexpr int kFinanciamentoPreDatado = 4;

void Debug(const QString& texto)
{
    core::Logger()->Debug(texto);
}

platform::TIBDatabase* Banco()
{
    return data::Connection().GetDatabase();
}

platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

// A card form that is also paid at once; the forms module is left on it.
bool EPagamentoCartao(records::TFormasPgto& formas, int codigo)
{
    // The search comes first because the two getters read the row it finds. Gerar and
    // ValidarAdmCartaoPagamentos go on reading that same row after a true result.
    return formas.Localizar(Variant(TCodigoPagamento::TextoDoNumero(codigo))) && formas.GetECartao() == 1 &&
           formas.GetEquivDinheiro() == 1;
}

// The TEF transaction of a payment; null without one (or when the service no longer knows it).
tef::ITransacaoPtr TransacaoTef(const commerce::TItemPgto& pgto)
{
    // -1 marks a payment made without TEF, so it gives null without the warning below.
    if (pgto.TransacaoId() == -1)
        return nullptr;
    tef::ITransacaoPtr transacao;
    if (tef::ExisteTefService())
        if (tef::ITransacoesPtr lista = tef::TefService()->GetTransacoes())
            transacao = lista->ItemPorId(pgto.TransacaoId());
    // The payment says it had a transaction, so its absence is logged but does not stop the sale.
    // Gerar then works from the payment's own bundle and the due date rules without TEF.
    if (!transacao)
        core::Logger()->Warn(core::Format(QStringLiteral("Transação TEF %d do pagamento %s não localizada"),
                                          pgto.TransacaoId(), TCodigoPagamento::TextoDoNumero(pgto.Codigo())));
    return transacao;
}

// Ids may arrive either Null or blank, and both mean that there is no id.
bool TemValor(const Variant& v)
{
    return !v.isNull() && !v.isEmpty();
}

// One row of the card-data packet.
struct TLinhaCartao
{
    Variant codPgto;
    Variant codCartao;
};

std::vector<TLinhaCartao> CarregarDadosCartao(const platform::TDataSet& dados)
{
    std::vector<TLinhaCartao> linhas;
    // The field positions are looked up once, before the loop, and the records are numbered from 1
    // to RecordCount, both ends included.
    const int pgto = dados.FieldByName(QStringLiteral("CodPgto")).Index();
    const int cartao = dados.FieldByName(QStringLiteral("CodCartao")).Index();
    const int total = dados.RecordCount();
    for (int rec = 1; rec <= total; ++rec)
        linhas.push_back({dados.RecordValue(rec, pgto), dados.RecordValue(rec, cartao)});
    return linhas;
}

// Compares as numbers, so the text " 05 " matches code 5, while blank or non-numeric text matches
// nothing, not even code 0.
bool MesmoCodigo(const Variant& valor, int codigo)
{
    bool ok = false;
    const int n = valor.toString().trimmed().toInt(&ok);
    return ok && n == codigo;
}

// The administrator and accounts of a payment in ledger mode (-1 when not found).
struct TAdmLedger
{
    int admCartaoId = -1;
    int contaAdm = -1;
    int contaAgente = -1;
    QString tipoOperacao;
};

// Follows a chain: the payment's row in the card data gives the card's form code, that form gives
// the administrator, and the administrator's customer record gives its account and its collection
// agent. A configuration gap on the way raises; a payment without a row returns the defaults.
TAdmLedger LocalizarAdmLedger(const std::vector<TLinhaCartao>& linhas, int codigo)
{
    TAdmLedger adm;
    Debug(core::Format(QStringLiteral("Localizando o código do pagamento %s no vDadosCartao"),
                       TCodigoPagamento::TextoDoNumero(codigo)));
    const TLinhaCartao* linha = nullptr;
    for (const TLinhaCartao& l : linhas)
        if (MesmoCodigo(l.codPgto, codigo)) {
            linha = &l;
            // The first row with the code wins when the packet repeats it.
            break;
        }
    if (!linha)
        return adm;
    const QString codCartao = linha->codCartao.toString().trimmed();
    Debug(core::Format(QStringLiteral("Localizando o código do pagamento do cartão (Bandeira) %s no vDadosCartao"),
                       codCartao));
    records::TFormasPgto formas;
    if (!codCartao.isEmpty() && formas.Localizar(Variant(codCartao))) {
        const Variant admId = formas.GetAdmCartaoID();
        commerce::TClientes clientes;
        // The id is tested before the search, so a form without an administrator raises the same
        // error as one whose administrator has no record.
        if (!TemValor(admId) || !clientes.Localizar(admId))
            throw core::ERecNotFoundError(kMsgAdmCartaoNaoLocalizada);
        adm.admCartaoId = admId.toInt();
        platform::TField& conta = clientes.FieldByName(QStringLiteral("conta_adm_cartao_id"));
        // A blank settlement account is no account either.
        if (conta.IsNull() || conta.AsInteger() < 0)
            throw core::EValidationError(kMsgContaAdmCartaoNaoConfigurada, clientes.GetNome());
        adm.contaAdm = conta.AsInteger();
        records::TAgentesCobranca agentes;
        // An agent that is not found leaves contaAgente at -1, but an agent found without an
        // account raises.
        if (agentes.Localizar(Variant(clientes.GetAgenteCobrancaId()))) {
            if (agentes.GetContaAgenteCobID() < 1)
                throw core::EValidationError(kMsgContaAgenteNaoConfigurada);
            adm.contaAgente = agentes.GetContaAgenteCobID();
        }
    }
    bool ok = false;
    const int n = codCartao.toInt(&ok);
    // A card code that reads as a non-zero number gives "C"; blank, "0" or text gives "D". So "12"
    // is "C" and an empty code is "D".
    adm.tipoOperacao = ok && n != 0 ? QStringLiteral("C") : QStringLiteral("D");
    return adm;
}

// A POS terminal (table POS).
struct TPOS
{
    int id = 0;
    QString nome;
    QString serial;
    Variant admCartaoId; // Null: none
    bool inativo = false;
};

// Every terminal in id order, or the one with `id`, through the POS register.
std::vector<TPOS> LerPOS(std::optional<int> id = std::nullopt)
{
    payments::IPOSPtr cadastro = payments::NovoPOS();
    if (id)
        cadastro->Localizar(Variant(*id));
    else
        cadastro->AbrirTodos(QStringLiteral("p.id"));
    std::vector<TPOS> lista;
    for (; !cadastro->GetEof(); cadastro->Next()) {
        TPOS p;
        p.id = cadastro->GetId();
        p.nome = cadastro->GetNome().trimmed();
        p.serial = cadastro->GetSerial().trimmed();
        p.admCartaoId = cadastro->GetAdmCartaoId();
        p.inativo = cadastro->GetInativo();
        lista.push_back(p);
    }
    return lista;
}

// What one payment's titles need of its bundle.
struct TDadosAdm
{
    bool debito = false;
    bool antecipar = false;
    double percAntecipacao = 0;
    int bandeiraId = 0;
    QString nomeBandeira;
    QString nomeAdm;
    int qtdeDias = 0;
    QString tipoParcelamento;
    QString metodoArredondamento;
    bool residuoPrimeira = true;
    QString contaId;
    QString nsu;
    QString numAut;
};

// Reads the payment's settings from its text form. A key that is missing takes the default given
// here: no anticipation, 0 days, rounding method "A" and the remainder on the first instalment.
TDadosAdm LerDadosPgto(const QString& texto)
{
    auto b = core::TBundle::Create();
    b->SetText(texto);
    TDadosAdm d;
    d.debito = b->GetBooleanDef(QStringLiteral("FormaPgto.ECartaoDebito"), false);
    // The keys are matched by their exact text. Changing the spelling of one here would not fail,
    // it would quietly turn the setting into its default.
    d.antecipar = b->GetBooleanDef(QStringLiteral("Adm.AnteciarCRAuto"), false);
    d.percAntecipacao = b->GetFloatDef(QStringLiteral("Cartao.PercTaxaAntecipacao"), 0);
    d.bandeiraId = b->GetIntegerDef(QStringLiteral("Cartao.IdBandeira"), 0);
    d.nomeBandeira = b->GetStringDef(QStringLiteral("Cartao.NomeBandeira"), QString());
    d.nomeAdm = b->GetStringDef(QStringLiteral("Adm.Nome"), QString());
    d.qtdeDias = b->GetIntegerDef(QStringLiteral("Adm.QtdeDiasGeracaoCR"), 0);
    d.tipoParcelamento = b->GetStringDef(QStringLiteral("Adm.TipoParcelamento"), QString());
    d.metodoArredondamento = b->GetStringDef(QStringLiteral("Adm.MetodoArredondamentoParcela"), QStringLiteral("A"));
    d.residuoPrimeira = b->GetBooleanDef(QStringLiteral("Adm.ResiduoPrimeiraParcela"), true);
    d.contaId = b->GetStringDef(QStringLiteral("Adm.ContaId"), QString());
    d.nsu = b->GetStringDef(QStringLiteral("Transacao.NSU"), QString());
    d.numAut = b->GetStringDef(QStringLiteral("Transacao.NumAut"), QString());
    return d;
}

QDate ProximoDiaUtil(const QDate& data)
{
    return payments::Feriados().ProximoDiaUtil(data);
}

// The due dates of a payment's titles: the single anticipated one (n = 0) or title n of N.
class TVencimentos
{
public:
    // The instalment count given is the one already cut to 1 for issuer financing, not the
    // payment's own. Debit counts when either the bundle or the payment form says so.
    TVencimentos(const QDate& emissao, const TDadosAdm& dados, const tef::ITransacaoPtr& tef, int parcelas,
                 int tipoFinanciamento, bool formaDebito)
        : m_e(emissao), m_d(dados.qtdeDias), m_mensal(dados.tipoParcelamento == u"S"), m_tef(tef),
          m_parcelas(parcelas), m_tipoFinanciamento(tipoFinanciamento), m_debito(dados.debito || formaDebito)
    {
    }

    QDate Vencimento(int n) const
    {
        const bool unico = n == 0;
        // With a TEF transaction its card type decides, and the payment's own financing type and
        // debit flag are not looked at.
        if (m_tef) {
            switch (m_tef->GetTipoCartao()) {
            case kTipoCartaoCredito:
                return unico ? DiasOuMes() : Parcela(n);
            case kTipoCartaoDebito:
                // A pre-dated debit falls due on the date the transaction carries; any other debit
                // on the business day given for the issue date.
                if (m_tef->GetTipoFinanciamento() == kFinanciamentoPreDatado)
                    return m_tef->GetData024().date();
                return ProximoDiaUtil(m_e);
            default:
                return DiasOuMes();
            }
        }
        // A single instalment without TEF falls due like a debit when the financing type is 0 or
        // the form is debit. Otherwise the anticipated title follows the administrator's days and
        // a normal one is due a month after the issue.
        if (m_parcelas == 1) {
            if (m_tipoFinanciamento == 0 || m_debito)
                return ProximoDiaUtil(m_e);
            return unico ? DiasOuMes() : m_e.addMonths(1);
        }
        return unico ? DiasOuMes() : Parcela(n);
    }

private:
    // Zero days means that no term is configured, and one calendar month is used instead.
    // QDate::addMonths keeps within the month, so 31 January gives the last day of February.
    QDate DiasOuMes() const { return m_d != 0 ? m_e.addDays(m_d) : m_e.addMonths(1); }
    // Only the instalment type "S" spreads the titles over time. For an issue on 10 March with 30
    // days, title 2 is due 60 days later, on 9 May; with 0 days it is due on 10 May. With another
    // type each title is due on 9 April.
    QDate Parcela(int n) const
    {
        if (!m_mensal)
            return DiasOuMes();
        // The product is widened to qint64 because QDate::addDays takes one, which also keeps a
        // large term from overflowing an int.
        return m_d != 0 ? m_e.addDays(static_cast<qint64>(m_d) * n) : m_e.addMonths(n);
    }

    QDate m_e;
    int m_d;
    bool m_mensal;
    tef::ITransacaoPtr m_tef;
    int m_parcelas;
    int m_tipoFinanciamento;
    bool m_debito;
};

// The titles of one payment, all the same but for number, instalment, value and due date.
struct TTituloComum
{
    int clienteId = 0;
    Variant notaId;
    Variant pedidoId;
    DateTime emissao;
    // The two accounts reach the title only in ledger mode, so the -1 of the other mode is not
    // written.
    int contaCred = -1;
    int contaDeb = -1;
    bool ledger = false;
    TDadosAdm dados;
    int recbtoEletrId = 0;
};

void GravarTitulo(const TTituloComum& c, const QString& documento, int desdobramento, double valor,
                  const QDate& vencimento)
{
    records::TContasReceber titulo;
    titulo.Insert();
    titulo.SetDocumento(documento);
    titulo.SetClienteID(c.clienteId);
    // A blank sale id is stored as Null, not as an empty value.
    titulo.SetVendaID(TemValor(c.notaId) ? c.notaId : Variant::null());
    titulo.SetTipoDoc(QStringLiteral("T"));
    // The time of the sale is dropped here; the issue date is a plain day, like the due dates.
    titulo.SetDataEmissao(DateTime::fromQDate(c.emissao.date()));
    titulo.SetDataVencto(DateTime::fromQDate(vencimento));
    // The calendar is asked from the day before the due date, so the due date itself is a
    // candidate for the real one.
    titulo.SetDataVenctoReal(DateTime::fromQDate(ProximoDiaUtil(vencimento.addDays(-1))));
    titulo.SetDesdobramento(QString::number(desdobramento));
    // Both values start equal: the title is born with the net amount, after the administrator's
    // fee.
    titulo.SetValorNominal(valor);
    titulo.SetValorOriginal(valor);
    titulo.SetObservacao(Variant::null());
    if (TemValor(c.pedidoId))
        titulo.SetPedidoID(c.pedidoId);
    titulo.SetDataHoraAtual(DateTime::now());
    titulo.SetLancAutom(QStringLiteral("T"));
    if (c.ledger) {
        titulo.SetContaCredID(Variant(c.contaCred));
        titulo.SetContaDebID(Variant(c.contaDeb));
    }
    // The acquiring network field takes the administrator's name, or the TEF network when there is
    // one, while the administrator name field below takes the card brand. Swapping them would
    // break the search by network and NSU.
    titulo.SetCrtRedeAdq(c.dados.nomeAdm);
    titulo.SetCrtNsu(c.dados.nsu);
    titulo.SetCrtNumAutz(c.dados.numAut);
    titulo.SetCrtNomeAdm(c.dados.nomeBandeira);
    titulo.SetRecbtoEletrID(c.recbtoEletrId);
    titulo.Save();
}

// Joins company, till, year and sequence with leading zeros: company 1, till 3, 2024 and sequence
// 57 give "010032024000057". The widths are minimums, so a larger number makes the text longer.
QString NovoDocumento(int numeroCaixa)
{
    // The year comes from the clock, not from the sale's date, and it also chooses the sequence.
    const int ano = QDate::currentDate().year();
    const QString empresa = data::EmpresaAtual();
    const int seq = data::TSequencias::Create()->ObterValorSequencia(data::SequenciaContasReceber(ano), empresa, 1);
    return core::Format(QStringLiteral("%.2d%.3d%.4d%.6d"), empresa.toInt(), numeroCaixa, ano, seq);
}

int NumeroCaixa()
{
    // Without a till the number is 0, which goes into the document number and the receipt.
    return salecore::ExisteCaixa() ? salecore::Caixa().GetNumeroCaixa() : 0;
}

int SessaoCaixa()
{
    if (!salecore::ExisteCaixa())
        return 0;
    const Variant sessao = salecore::Caixa().GetSessaoId();
    // A till without an open session gives 0 as well.
    return TemValor(sessao) ? sessao.toInt() : 0;
}

// The shared algorithm; `pedido` null for the payments without an order.
struct TGeracao
{
    QString descricao;
    const commerce::TItemsPgto* pagamentos = nullptr;
    Variant notaId;
    Variant clienteId;
    records::TBasePedidos* pedido = nullptr;
    DateTime dataHora;
    int contaContabil = -1;
    const platform::TDataSet* dadosCartao = nullptr;
};

// For each payment by card it works out the net value, records the electronic receipt, writes the
// titles that point to it and credits the administrator's account with their sum. Payments in
// other forms are skipped. In ledger mode the entries gather in one accounting transaction, saved
// after the last payment. The order of steps matters because the titles need the receipt's id and
// the credit needs the titles' total.
void Gerar(const TGeracao& g)
{
    // The pointer decides the flow, not the contents: an order object that is empty still follows
    // the path with an order, only with pedidoId left Null.
    const bool semPedido = g.pedido == nullptr;
    // Without an order, missing card data simply turns the ledger off. With an order the ledger
    // stays on, and missing card data raises at the first card payment.
    const bool ledger = data::Config().GetCodCliente() == data::ciContabil && (!semPedido || g.dadosCartao != nullptr);
    Debug(semPedido ? QStringLiteral("Gerando CR adm cartão sem pedido") : QStringLiteral("Gerando CR adm cartão"));

    Variant pedidoId;
    if (!semPedido && !g.pedido->IsEmpty())
        pedidoId = Variant(g.pedido->GetID());

    records::TFormasPgto formas;
    // Created at the first card payment, so a sale without cards makes no accounting transaction.
    std::unique_ptr<commerce::TTransacaoContabil> transContabil;
    int contaReceita = -1;
    std::vector<TLinhaCartao> linhas;
    const int caixa = NumeroCaixa();

    for (int i = 0; i < g.pagamentos->Count(); ++i) {
        const commerce::TItemPgto& pgto = *g.pagamentos->GetItem(i);
        if (semPedido)
            Debug(core::Format(QStringLiteral("Verificando pagamento %d"), i));
        if (!EPagamentoCartao(formas, pgto.Codigo()))
            continue;
        // Must read formas while it is still on the row that EPagamentoCartao found.
        const bool formaDebito = formas.GetECartaoDebito() == 1;
        if (semPedido)
            Debug(QStringLiteral("Pagamento em Cartão..."));

        TDadosAdm dados = LerDadosPgto(pgto.DadosPgto());
        const tef::ITransacaoPtr tef = TransacaoTef(pgto);
        // A TEF payment's network and voucher numbers are the approval's: the TEF cancellation
        // finds the titles by network and NSU.
        if (tef) {
            dados.nomeAdm = tef->GetRede();
            dados.nsu = tef->GetNSU();
            dados.numAut = tef->GetNumeroAutorizacao();
        }

        // The description, the revenue account and the card rows are the same for the whole sale,
        // so this block runs once and later payments reuse them.
        if (ledger && !transContabil) {
            Debug(QStringLiteral("Criando objeto vTransContabil"));
            transContabil = std::make_unique<commerce::TTransacaoContabil>(
                Banco(), Transacao(), g.descricao, g.notaId, semPedido ? Variant() : pedidoId, g.dataHora,
                QStringLiteral("N"));
            // Without an order the caller names the revenue account; with one it is looked up by
            // the order's type, "S" against the rest.
            if (semPedido)
                contaReceita = g.contaContabil;
            else
                contaReceita = records::TContasContabeis::LocalizarIDPorCICC(
                    g.pedido->GetTipo() == u"S" ? QStringLiteral("4.1.03") : QStringLiteral("4.1.02"));
            Debug(QStringLiteral("Carregando os dados do cdsCartao para a vDadosCartao"));
            if (g.dadosCartao)
                linhas = CarregarDadosCartao(*g.dadosCartao);
            // Also catches a null packet, which leaves the list empty.
            if (linhas.empty())
                throw core::EValidationError(kMsgDadosCartaoInvalidos);
            Debug(core::Format(QStringLiteral("Quantidade de registros no vDadosCartao: %d"),
                               static_cast<int>(linhas.size())));
        }
        TAdmLedger adm;
        if (ledger)
            adm = LocalizarAdmLedger(linhas, pgto.Codigo());

        // An issuer-financed TEF sale is one receivable whatever its instalments.
        int parcelas = pgto.QtdeParcelas();
        if (tef && tef->GetTipoFinanciamento() == kFinanciamentoEmissor)
            parcelas = 1;
        // A payment may carry 0 instalments, and CalcularParcelas raises below 1.
        parcelas = std::max(parcelas, 1);

        const double valor = static_cast<double>(pgto.Valor());
        double percAntecipacao = 0;
        double liquido;
        // The anticipation rate is added to the fee for credit only. On 200.00 with a fee of 2.5
        // and a rate of 1.5 the net is 200 - 200 x 4 x 0.01 = 192.00; without anticipation it is
        // 195.00.
        if (dados.antecipar && !dados.debito) {
            percAntecipacao = dados.percAntecipacao;
            liquido = valor - valor * (pgto.PercTaxaADMCartao() + percAntecipacao) * 0.01;
        } else {
            liquido = valor - pgto.PercTaxaADMCartao() * 0.01 * valor;
        }
        // Titles and credits are in cents: split the net only once it is a whole number of them.
        liquido = core::RoundCents(liquido);

        TDadosMestrePgtoEmCartao mestre;
        // Two different moments: when the receipt is recorded, and when the sale took place.
        mestre.dh_lanc = DateTime::now();
        mestre.dh_transacao = g.dataHora;
        mestre.num_aut = dados.numAut;
        mestre.nsu = dados.nsu;
        mestre.adm_id = pgto.CodAdmCartao();
        mestre.tipo = dados.debito ? QStringLiteral("CD") : QStringLiteral("CC");
        mestre.bandeira_id = dados.bandeiraId;
        mestre.vr_venda = valor;
        mestre.perc_taxa_adm = pgto.PercTaxaADMCartao();
        mestre.perc_taxa_antecip = percAntecipacao;
        mestre.vr_liq = liquido;
        // Keeps the payment's own count, even where the titles were cut to one by issuer
        // financing.
        mestre.num_parcelas = pgto.QtdeParcelas();
        mestre.tipo_parcelamento = pgto.TipoFinanciamento() == 1 ? QStringLiteral("A") : QStringLiteral("L");
        mestre.status = QStringLiteral("A");
        mestre.nota_id = g.notaId;
        mestre.cliente_id = g.clienteId;
        if (!semPedido)
            mestre.pedido_id = pedidoId;
        mestre.caixa_id = caixa;
        mestre.sessao_id = SessaoCaixa();

        TTituloComum comum;
        // In ledger mode the administrator found through the card data owns the titles; if the
        // payment had no row there, the payment's own administrator does.
        comum.clienteId = ledger && adm.admCartaoId != -1 ? adm.admCartaoId : pgto.CodAdmCartao();
        comum.notaId = g.notaId;
        comum.pedidoId = semPedido ? Variant() : pedidoId;
        comum.emissao = g.dataHora;
        comum.ledger = ledger;
        comum.contaCred = adm.contaAdm;
        comum.contaDeb = adm.contaAgente;
        comum.dados = dados;

        if (semPedido)
            Debug(QStringLiteral("Iniciando a geração do CR..."));
        // Recorded before the titles because each of them carries this id.
        comum.recbtoEletrId = TCRAdmCartaoVendaCaixa::InserirRecebimentoEletronico(mestre);

        const TVencimentos vencimentos(g.dataHora.date(), dados, tef, parcelas, pgto.TipoFinanciamento(),
                                       formaDebito);
        QString documento;
        // Without an order the titles of a payment share one document number and differ by
        // instalment. With an order each title takes a new number when it is written.
        if (semPedido) {
            Debug(QStringLiteral("Gerando num doc..."));
            documento = NovoDocumento(caixa);
            Debug(core::Format(QStringLiteral("Num doc gerado com sucesso: %s"), documento));
        }
        double total = 0;
        // Tests the setting alone, so a debit payment set to anticipate also gets a single title,
        // but without the anticipation rate in its net.
        if (dados.antecipar) {
            if (semPedido)
                Debug(QStringLiteral("Gerando parcela com antecipação automatica"));
            GravarTitulo(comum, semPedido ? documento : NovoDocumento(caixa), 1, liquido, vencimentos.Vencimento(0));
            total = liquido;
            if (semPedido)
                Debug(QStringLiteral("Parcela com antecipacao automatica gerada com sucesso"));
        } else {
            TArrayParcelas valores;
            TCRAdmCartaoVendaCaixa::CalcularParcelas(parcelas, dados.residuoPrimeira, valores, liquido,
                                          dados.metodoArredondamento);
            for (int n = 1; n <= parcelas; ++n) {
                if (semPedido)
                    Debug(core::Format(QStringLiteral("Gerando parcela %d..."), n));
                // Instalments count from 1 and the array from 0.
                const double parcela = static_cast<double>(valores[static_cast<size_t>(n - 1)]);
                GravarTitulo(comum, semPedido ? documento : NovoDocumento(caixa), n, parcela,
                             vencimentos.Vencimento(n));
                total += parcela;
                if (semPedido)
                    Debug(core::Format(QStringLiteral("Parcela %d gerada com sucesso"), n));
            }
        }
        // Adding doubles leaves tiny residues; rounding brings the sum back to whole cents before
        // it is credited and posted.
        total = core::RoundCents(total);

        records::TContas contas;
        // The ledger finds the account by the owner of the titles, the other mode by the id in the
        // payment's bundle. A blank id is not searched at all.
        const bool achou = ledger ? contas.LocalizarPorCliente(Variant(comum.clienteId))
                                  : !dados.contaId.trimmed().isEmpty() &&
                                        contas.Localizar(Variant(dados.contaId.trimmed().toInt()));
        // The receipt and the titles of this payment are already written here, so the caller has
        // to roll back when this raises.
        if (!achou)
            throw core::EOperacaoInvalida(kMsgContaAdmCartaoNaoEncontrada);
        if (ledger) {
            Debug(QStringLiteral("Realizando o Lançamento Financeiro"));
            // The same total goes to the ledger and to the account credit below, which keeps the
            // two in agreement.
            transContabil->AdicionarLancamento(adm.contaAdm, contaReceita, total,
                                               semPedido ? QString() : adm.tipoOperacao, false);
        }
        // With an order the credit is described by the order's type letters and its number on ten
        // digits, so order 123 ends in "0000000123". An empty order uses number 0.
        QString descricao = g.descricao;
        if (!semPedido) {
            QString sigla;
            g.pedido->GetSiglaTipo(sigla);
            descricao = sigla + core::Format(QStringLiteral("%.10d"), g.pedido->IsEmpty() ? 0 : g.pedido->GetNumero());
        }
        contas.Creditar(descricao, UsuarioAtual(), total, g.dataHora, Variant(), Variant());
    }

    // Reached only when every payment went through; an exception in the loop leaves before
    // anything is saved here.
    if (transContabil) {
        Debug(QStringLiteral("Confirmando os Lançamentos Financeiros"));
        transContabil->Gravar();
    }
}

} // namespace

void TCRAdmCartaoVendaCaixa::GerarCRAdmCartao(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                   const Variant& notaId, const Variant& clienteId, records::TBasePedidos& pedido,
                                   const DateTime& dataHora, const platform::TDataSet* dadosCartao)
{
    // contaContabil is not given, since with an order the revenue account comes from the order's
    // type.
    Gerar({.descricao = descricao,
           .pagamentos = &pagamentos,
           .notaId = notaId,
           .clienteId = clienteId,
           .pedido = &pedido,
           .dataHora = dataHora,
           .dadosCartao = dadosCartao});
}

void TCRAdmCartaoVendaCaixa::GerarCRAdmCartaoSemPedido(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                            const Variant& notaId, const Variant& clienteId,
                                            const DateTime& dataHora, int contaContabil,
                                            const platform::TDataSet* dadosCartao)
{
    // Leaving pedido out keeps it null, which is what selects the path without an order in Gerar.
    Gerar({.descricao = descricao,
           .pagamentos = &pagamentos,
           .notaId = notaId,
           .clienteId = clienteId,
           .dataHora = dataHora,
           .contaContabil = contaContabil,
           .dadosCartao = dadosCartao});
}

int TCRAdmCartaoVendaCaixa::InserirRecebimentoEletronico(const TDadosMestrePgtoEmCartao& d)
{
    // The id is drawn before the insert so that it can be both written and returned without
    // reading the row back.
    const int id = data::ProximoValorGerador(Banco(), Transacao(), QStringLiteral("GEN_RECBTO_ELETR_ID")).toInt();
    // Note, order and customer may be absent; a blank id is written as Null like a missing one.
    auto opcional = [](const Variant& v) { return TemValor(v) ? v : Variant::null(); };
    // The number of instalments is stored only for type "CC"; a "CD" receipt gets 0 whatever the
    // payment says. The two money values go through ValorCentavos, unlike the percentages.
    data::ExecutarComando(
        Banco(), Transacao(),
        QStringLiteral("insert into recbto_eletr (id, dh_lanc, dh_transacao, num_aut, adm_id, tipo, nsu, "
                       "bandeira_id, vr_venda, perc_taxa_adm, perc_taxa_antecip, vr_liq, num_parcelas, "
                       "tipo_parcelamento, status, nota_id, pedido_id, caixa_id, sessao_id, cliente_id) values "
                       "(:id, :dh_lanc, :dh_transacao, :num_aut, :adm_id, :tipo, :nsu, :bandeira_id, :vr_venda, "
                       ":perc_taxa_adm, :perc_taxa_antecip, :vr_liq, :num_parcelas, :tipo_parcelamento, :status, "
                       ":nota_id, :pedido_id, :caixa_id, :sessao_id, :cliente_id)"),
        {{QStringLiteral("id"), Variant(id)},
         {QStringLiteral("dh_lanc"), Variant(d.dh_lanc)},
         {QStringLiteral("dh_transacao"), Variant(d.dh_transacao)},
         {QStringLiteral("num_aut"), Variant(d.num_aut)},
         {QStringLiteral("adm_id"), Variant(d.adm_id)},
         {QStringLiteral("tipo"), Variant(d.tipo)},
         {QStringLiteral("nsu"), Variant(d.nsu)},
         {QStringLiteral("bandeira_id"), Variant(d.bandeira_id)},
         {QStringLiteral("vr_venda"), data::ValorCentavos(d.vr_venda)},
         {QStringLiteral("perc_taxa_adm"), Variant(d.perc_taxa_adm)},
         {QStringLiteral("perc_taxa_antecip"), Variant(d.perc_taxa_antecip)},
         {QStringLiteral("vr_liq"), data::ValorCentavos(d.vr_liq)},
         {QStringLiteral("num_parcelas"), Variant(d.tipo == u"CC" ? d.num_parcelas : 0)},
         {QStringLiteral("tipo_parcelamento"), Variant(d.tipo_parcelamento)},
         {QStringLiteral("status"), Variant(d.status)},
         {QStringLiteral("nota_id"), opcional(d.nota_id)},
         {QStringLiteral("pedido_id"), opcional(d.pedido_id)},
         {QStringLiteral("caixa_id"), Variant(d.caixa_id)},
         {QStringLiteral("sessao_id"), Variant(d.sessao_id)},
         {QStringLiteral("cliente_id"), opcional(d.cliente_id)}});
    return id;
}

// Gives every instalment the same rounded value and puts the difference on the first or the last,
// so that the sum is the total. For 200.00 in 3, method "A" gives 66.67 twice and a remainder of
// 66.66; the other methods cut to 66.66 twice and leave 66.68.
void TCRAdmCartaoVendaCaixa::CalcularParcelas(int quantidade, bool residuoPrimeiraParcela, TArrayParcelas& parcelas,
                                   core::Extended total, const QString& metodoArredondamento)
{
    if (quantidade < 1)
        throw core::EArgumentoInvalido(QStringLiteral("Quantidade de parcelas inválida: %d"), quantidade);
    // The total is brought to whole cents first, otherwise the remainder could not close the sum
    // exactly.
    total = core::RoundCents(static_cast<double>(total));
    const core::Extended divisao = total / quantidade;
    // The cutting branch adds 0.0001 of a cent because a division may land just under a whole
    // cent: 2999.99999 would otherwise be cut to 2999.
    const core::Extended parcela = metodoArredondamento == u"A"
                                       ? core::RoundABNT(divisao, 2)
                                       : std::trunc(divisao / 0.01L + 0.0001L) * 0.01L;
    parcelas.assign(static_cast<size_t>(quantidade), core::RoundCents(static_cast<double>(parcela)));
    // Taken from the total less the other instalments, so a single instalment receives the whole
    // total under either method.
    const core::Extended residuo =
        core::RoundCents(static_cast<double>(total - parcela * static_cast<core::Extended>(quantidade - 1)));
    parcelas[residuoPrimeiraParcela ? 0 : static_cast<size_t>(quantidade - 1)] = residuo;
}

// Checks beforehand that each card payment has an administrator with a record and an unblocked
// account, and raises at the first that has not. The administrator starts as the payment's own,
// may be replaced by the POS terminal's, and the TEF network has the last word.
void TCRAdmCartaoVendaCaixa::ValidarAdmCartaoPagamentos(const commerce::TItemsPgto& pagamentos)
{
    Debug(QStringLiteral("Gerando CR adm cartão"));
    records::TFormasPgto formas;
    for (int i = 0; i < pagamentos.Count(); ++i) {
        const commerce::TItemPgto& pgto = *pagamentos.GetItem(i);
        if (!EPagamentoCartao(formas, pgto.Codigo()))
            continue;
        Variant admId(pgto.CodAdmCartao());
        // Only a form that does not allow TEF looks at the terminal. A terminal that is not
        // registered keeps the payment's administrator, but one registered without an
        // administrator raises.
        if (!formas.GetPermiteTef()) {
            const std::vector<TPOS> pos = LerPOS(pgto.PosId());
            if (!pos.empty()) {
                admId = pos.front().admCartaoId;
                if (!TemValor(admId))
                    throw core::ERecNotFoundError(
                        core::Format(kMsgPOSSemAdmCartao, pos.front().nome, pos.front().serial));
            }
        }
        // The network name of the approval is looked up as a nickname, and an unknown network
        // raises instead of falling back to the administrator found so far.
        if (const tef::ITransacaoPtr tef = TransacaoTef(pgto)) {
            commerce::TAdmCartoes adms;
            if (!adms.LocalizarPorApelido(tef->GetRede(), QStringLiteral("A")))
                throw core::ERecNotFoundError(core::Format(kMsgAdmCartaoPorCodinome, tef->GetRede()));
            admId = adms.GetCodigo();
        }
        commerce::TClientes clientes;
        if (!TemValor(admId) || !clientes.Localizar(admId))
            throw core::EOperacaoInvalida(kMsgCadastroAdmCartaoImpossivel);
        records::TContas contas;
        // The account is searched by the administrator's customer id; GetBloqueada below reads the
        // row found here.
        if (!contas.LocalizarPorCliente(admId))
            throw core::EOperacaoInvalida(kMsgContaAdmCartaoImpossivel);
        if (contas.GetBloqueada())
            throw core::EValidationError(kMsgContaAdmCartaoBloqueada);
    }
}

// Goes through the registered terminals without looking at a sale, and stops at the first active
// one whose administrator, customer record or account is missing. It passes at once when the
// company does not generate these receivables.
void TCRAdmCartaoVendaCaixa::ValidarAdmCartaoPOS()
{
    if (!data::Config().GetGerarCrAdmCartao())
        return;
    commerce::TClientes clientes;
    records::TContas contas;
    for (const TPOS& pos : LerPOS()) {
        // An inactive terminal may stay incompletely configured without stopping the check.
        if (pos.inativo)
            continue;
        if (!TemValor(pos.admCartaoId))
            throw core::EValidationError(kMsgPOSAdmCartaoNaoConfigurada, pos.nome, pos.serial);
        if (!clientes.Localizar(pos.admCartaoId))
            throw core::EOperacaoInvalida(kMsgCadastroAdmCartaoPOS);
        // The name in the message comes from the customer row found just above, so the two
        // searches must keep this order.
        if (!contas.LocalizarPorCliente(pos.admCartaoId))
            throw core::EValidationError(kMsgPOSAdmCartaoSemConta, pos.admCartaoId.toInt(), clientes.GetNome());
    }
}

void RegistrarCRAdmCartaoVendaCaixa()
{
    // One shared instance serves whoever looks up kCRAdmCartaoVenda, so this has to run before the
    // first sale that needs the service.
    core::RegistrarServico<ICRAdmCartaoVenda>(kCRAdmCartaoVenda, std::make_shared<TCRAdmCartaoVendaCaixa>());
}

} // namespace salecore
