/*
 * Settles a document's amount due with one or more payments and saves the result. Lancar checks
 * and adds payments to an in-memory list; Confirmar then writes the document, its payment rows,
 * the till movements and the card receivables, commits, and only after that concludes the TEF
 * transactions. Because TEF approvals happen outside the database, a small journal file covers the
 * gap: it is written before the first TEF request, gets the document's id just before the commit
 * and is erased once the transactions are concluded or undone. RecuperarLiquidacaoTef reads a
 * journal left behind and concludes or cancels by what the database holds.
 */
#include "salecore/LiquidacaoCaixa.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "commerce/DocFiscal.h"
#include "core/AppPaths.h"
#include "core/ArquivoPrivado.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "core/Validadores.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "payments/ServicosPagamento.h"
#include "printing/Comprovante.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "salecore/Caixa.h"
#include "salecore/CartoesVenda.h"
#include "salecore/PagamentoCartao.h"
#include "tef/TefService.h"

namespace salecore {

using core::Variant;
using records::TCodigoPagamento;

namespace {

// The settlements whose payment rows the pattern writes: the payment table, its link column
// (also the movements' link column) and the document's own table. Only these names ever
// reach SQL text, whatever a document or the journal says.
struct TTipoLiquidacao
{
    QString tabelaPagamentos;
    QString colunaDocumento;
    QString tabelaDocumento;
};

const std::vector<TTipoLiquidacao>& TiposLiquidacao()
{
    // Built once and never changed: TipoLiquidacao hands out pointers to its elements and each
    // Impl keeps a reference to one, so the entries must stay put for the whole run.
    static const std::vector<TTipoLiquidacao> tipos = {
        {QStringLiteral("caixa_sessao_rec_pgtos"), QStringLiteral("recebimento_id"), QStringLiteral("caixa_sessao_rec")},
    };
    return tipos;
}

// Table and column must match within the same entry, ignoring case and outer spaces. The caller
// goes on with the entry's own names, never the text it passed in, and gets nullptr for an unknown
// pair.
const TTipoLiquidacao* TipoLiquidacao(const QString& tabela, const QString& coluna)
{
    for (const TTipoLiquidacao& t : TiposLiquidacao())
        if (t.tabelaPagamentos.compare(tabela.trimmed(), Qt::CaseInsensitive) == 0 &&
            t.colunaDocumento.compare(coluna.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString CaminhoDiario()
{
    return CaminhoDiarioLiquidacaoTef();
}

// One key=value pair per line, for instance "tabela=caixa_sessao_rec_pgtos",
// "coluna=recebimento_id" and "id=57". A null id leaves the last line out, which tells the
// recovery that no document had been saved yet. The second write passes table and column again,
// since the text is always given whole.
void GravarDiario(const TTipoLiquidacao& tipo, const Variant& id)
{
    QByteArray texto = "tabela=" + tipo.tabelaPagamentos.toLatin1() + "\ncoluna=" + tipo.colunaDocumento.toLatin1() +
                       "\n";
    if (!id.isNull())
        texto += "id=" + QByteArray::number(id.toInt()) + "\n";
    core::GravarArquivoPrivado(CaminhoDiario(), texto);
}

// A removal that fails is logged and not raised, so callers carry on with their own state as if
// the journal were gone. A missing file is simply nothing to do.
void ApagarDiario()
{
    const QString caminho = CaminhoDiario();
    if (!QFile::exists(caminho))
        return;
    if (!QFile::remove(caminho)) {
        core::Logger()->Error(core::Format(QStringLiteral("Não foi possível apagar o arquivo \"%s\""), caminho));
        return;
    }
    core::SincronizarPasta(caminho);
}

// Null when no TEF service exists, so each caller has to allow for it.
tef::ITefServicePtr ServicoTef()
{
    return tef::ExisteTefService() ? tef::TefService() : nullptr;
}

// A null service or a null list counts as zero transactions, which spares the callers both checks.
int QtdeTransacoesTef(const tef::ITefServicePtr& tef)
{
    const tef::ITransacoesPtr lista = tef ? tef->GetTransacoes() : nullptr;
    return lista ? lista->Count() : 0;
}

// Each payment is rounded to cents before it is summed or saved, so that a total built from these
// values equals the sum of the rows written.
double Valor(const commerce::TItemPgto& p)
{
    return core::RoundCents(static_cast<double>(p.Valor()));
}

// Any one of the three marks is enough: a TEF transaction (ids start at 0, negative means none), a
// POS terminal, or card data text. GravarPagamentos fills the card columns and GerarCRCartao
// creates receivables by this test, not by the payment form's code.
bool PagamentoCartao(const commerce::TItemPgto& p)
{
    return p.TransacaoId() >= 0 || p.PosId() >= 0 || !p.DadosPgto().trimmed().isEmpty();
}

// An empty text is stored as null, so the card columns hold either a real value or nothing.
Variant Texto(const QString& v)
{
    return v.isEmpty() ? Variant::null() : Variant(v);
}

// Reads from the query's current row, so it has to be called while the query is still open.
Variant Campo(const data::IConsultaPtr& q, const QString& nome)
{
    platform::TField& f = q->FieldByName(nome);
    return f.IsNull() ? Variant::null() : f.Value();
}

} // namespace

// The state of one settlement from its first payment until its commit. The document is held by
// reference and not owned, so it must outlive this object.
struct TLiquidacaoCaixa::Impl
{
    IDocumentoLiquidacao& doc;
    const TTipoLiquidacao& tipo;
    commerce::TItemsPgto pagamentos;
    // Carries the card choice from Lancar to Efetuar, where the card payment also works on it and
    // may change it.
    TEscolhaCartao escolha;
    // When set, an excess over the amount due becomes customer credit instead of change; Troco is
    // then zero.
    bool converter = false;
    // Holds the conversion option as it is once a payment other than cash was accepted under it.
    // Released when the list is emptied or when removing the TEF payments leaves nothing in it.
    bool converterTravado = false;
    // This settlement wrote the journal (it holds or held TEF approvals).
    bool diario = false;
    // Taken once at the start of Confirmar, so the saved document and its till movements carry the
    // same moment.
    core::DateTime dataHoraPgto;

    Impl(IDocumentoLiquidacao& d, const TTipoLiquidacao& t) : doc(d), tipo(t) {}

    QString Log(const QString& texto) const { return doc.PrefixoLog() + texto; }

    double Total() const
    {
        double total = 0;
        for (int i = 0; i < pagamentos.Count(); ++i)
            total += Valor(*pagamentos.GetItem(i));
        return total;
    }

    // Cash is the only form left out, because it is the only one allowed to exceed the amount due
    // and give change.
    double TotalNaoDinheiro() const
    {
        double total = 0;
        for (int i = 0; i < pagamentos.Count(); ++i)
            if (pagamentos.GetItem(i)->Codigo() != TCodigoPagamento::kDinheiro.Numero())
                total += Valor(*pagamentos.GetItem(i));
        return total;
    }

    // Credit already promised by payments in the list. The customer's balance is not debited until
    // Confirmar, so Efetuar has to subtract this sum itself.
    double CreditoUsado() const
    {
        return core::RoundCents(
            static_cast<double>(pagamentos.GetTotalForma(TCodigoPagamento::kCreditoCliente.Numero())));
    }

    // The change: the excess of the payments over the amount due when it is not turned into
    // credit, in cents; the change row and the change movement both go by it.
    double Troco() const
    {
        if (converter)
            return 0;
        // With 87.50 due and 100.00 paid the excess is 12.50, returned as change. The 0.0001
        // tolerance keeps a floating-point residue of an exact payment from counting as change.
        const double excesso = static_cast<double>(pagamentos.GetTotal()) - doc.ValorDevido();
        if (core::CompareValue(excesso, 0, 0.0001) != 1)
            return 0;
        return core::RoundCents(excesso);
    }

    // Read again for each card payment, so a changed setting applies from the next card on.
    // Without a local configuration the preferred network keeps its default.
    static TConfigCartao ConfigCartao()
    {
        TConfigCartao c;
        c.tefHabilitado = data::Config().GetTefHabilitado();
        c.gerarCrAdmCartao = data::Config().GetGerarCrAdmCartao();
        if (const auto local = data::LocalConfig())
            c.redePreferencialTef = local->ReadString(QStringLiteral("tef.rede_preferencial"), QString());
        return c;
    }

    // Before this settlement's first TEF request: a journal another settlement left (its
    // conclusion failed) is settled first, then this one's is written.
    void IniciarDiario()
    {
        // One journal covers all the TEF requests of the settlement, so later cards find it
        // already written.
        if (diario)
            return;
        // The old journal has to be settled before it is overwritten, or its id would be lost. It
        // also has to happen before this settlement's first approval, because the recovery
        // concludes or cancels the whole list of TEF transactions and would take the new one
        // along.
        if (QFile::exists(CaminhoDiario()))
            RecuperarLiquidacaoTef();
        // No id yet: a stop from here until the commit makes the recovery cancel the approvals.
        GravarDiario(tipo, Variant::null());
        diario = true;
    }

    // Erases the journal only if this settlement wrote it. One left by another settlement still
    // holds the id its recovery needs.
    void EncerrarDiario()
    {
        if (!diario)
            return;
        ApagarDiario();
        diario = false;
    }

    // Card payments whose TEF transactions were undone go from the list and the grid.
    void RemoverPagamentosTef()
    {
        // Runs from the end because each removal shifts the items after it; going forward would
        // skip the one that moves into the freed place.
        for (int i = pagamentos.Count() - 1; i >= 0; --i) {
            commerce::TItemPgto* p = pagamentos.GetItem(i);
            // Cash, customer credit and cards taken on a POS terminal have a negative transaction
            // id and stay in the list.
            if (p->TransacaoId() < 0)
                continue;
            pagamentos.Remover(p);
        }
        if (pagamentos.Count() == 0)
            converterTravado = false;
    }

    bool TemPagamentoTef()
    {
        for (int i = 0; i < pagamentos.Count(); ++i)
            if (pagamentos.GetItem(i)->TransacaoId() >= 0)
                return true;
        return false;
    }

    // Undoes every TEF transaction of the list (raises when the undoing fails). Only while
    // this settlement holds card payments of its own: once its rows committed, the
    // approvals belong to them even when their conclusion has to wait.
    void CancelarTransacoesTef()
    {
        if (!data::Config().GetTefHabilitado() || !TemPagamentoTef())
            return;
        const tef::ITefServicePtr tef = ServicoTef();
        if (QtdeTransacoesTef(tef) == 0)
            return;
        core::Logger()->Info(Log(QStringLiteral("Cancelando transações TEF...")));
        // Acts on the service's whole list, not on a single payment. When it raises, the callers
        // stop before they touch the payments or the journal, so both still describe the approvals
        // that remain.
        tef->CancelarTransacoes();
        core::Logger()->Info(Log(QStringLiteral("Transações TEF canceladas com sucesso")));
    }

    // Keeps the notice up for about three seconds and blocks the caller meanwhile. Events are
    // processed so that the window is painted, which also means that other handlers of the
    // interface can run during the wait.
    void MostrarAvisoTef(const QString& texto)
    {
        if (texto.trimmed().isEmpty())
            return;
        core::IMensagensOperador& m = core::MensagensOperador();
        m.AbrirStatus(texto);
        QDeadlineTimer prazo(3000);
        while (!prazo.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        m.FecharStatus();
    }

    bool Efetuar(records::TFormasPgto& formas, const QString& idPagamento, double valor);
    void GravarPagamentos(int id);
    void RegistrarLancamentosNoCaixa(int id);
    void GerarCRCartao();
    void ConcluirTef(int id);
    void Desfazer();
};

// Refuses an unknown payment table before any state exists, so every later SQL text can take its
// names from the fixed list.
TLiquidacaoCaixa::TLiquidacaoCaixa(IDocumentoLiquidacao& documento)
{
    const TTipoLiquidacao* tipo = TipoLiquidacao(documento.TabelaPagamentos(), documento.ColunaDocumentoPagamentos());
    if (!tipo)
        throw core::EOperacaoInvalida(core::Format(QStringLiteral("Tabela de pagamentos desconhecida: %s.%s"),
                                                   documento.TabelaPagamentos(), documento.ColunaDocumentoPagamentos()));
    d = std::make_unique<Impl>(documento, *tipo);
}

// Defined here, where Impl is a complete type; the header only declares it and could not destroy
// it.
TLiquidacaoCaixa::~TLiquidacaoCaixa() = default;

// Returns true once the payment is in the list, and false when the operator gives up, the card is
// not taken or the credit balance falls short. Invalid input raises. In both failure cases the
// list is unchanged, because Efetuar adds the payment as its last step.
bool TLiquidacaoCaixa::Lancar(const QString& codigoDigitado, double valor)
{
    auto log = core::Logger();
    Impl& s = *d;
    const std::optional<TCodigoPagamento> forma = TCodigoPagamento::DeTexto(codigoDigitado.trimmed());
    if (!forma)
        throw core::EValidationError(QStringLiteral("Forma de pgto inválida"));
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negative ones.
    if (!(valor > 0))
        throw core::EValidationError(QStringLiteral("Valor inválido"));
    core::VerificarValor(valor, commerce::kCampoValorPagamento);

    // The pending choice of this entry; the brand stays as the wizard last left it.
    s.escolha.qtdeParcelas = 1;
    s.escolha.tipoFinanciamento = 0;
    s.escolha.idPos = Variant::null();
    QString idPagamento;

    // With 100.00 due and 60.00 already on a card, another 50.00 on a card makes 110.00 and is
    // refused. The same 50.00 in cash leaves this sum at 60.00 and gives 10.00 of change. With the
    // conversion on the limit does not apply, since the excess becomes credit.
    double naoDinheiro = s.TotalNaoDinheiro();
    if (*forma != TCodigoPagamento::kDinheiro)
        naoDinheiro += valor;
    if (!s.converter && core::CompareValue(naoDinheiro, s.doc.ValorDevido(), 0.0001) == 1)
        throw core::EValidationError(QStringLiteral(
            "Não é possível fazer um pagamento maior que o valor do titulo em formas de pagamento que não permitem troco "
            "a menos que a opção \"Converter o valor excedente em crédito\" esteja marcada"));

    records::TFormasPgto formas;
    if (!formas.Localizar(Variant(forma->Texto())))
        throw core::EOperacaoInvalida(QStringLiteral("Forma de pagamento não localizada"));
    // Every card form walks the card choice, TEF ones too: the brand and the instalments
    // decide the rates, so none is ever looked up without a brand.
    if (*forma == TCodigoPagamento::kCartao || formas.GetECartao() == 1) {
        log->Info(QStringLiteral("Iniciando a opção de escolha do pagamento com cartão"));
        payments::TEscolhaPagamento e;
        e.formaPgto = forma->Texto();
        e.parcelas = 1;
        e.posId = -1;
        // Giving up in the dialog leaves the list as it was; no TEF request has been made at this
        // point.
        if (!payments::DialogosPagamento().SelecionarCartao(e, QString())) {
            log->Info(s.Log(QStringLiteral("Escolha do cartão cancelada")));
            return false;
        }
        s.escolha.qtdeParcelas = e.parcelas > 0 ? e.parcelas : 1;
        s.escolha.tipoFinanciamento = e.tipoFinanciamento;
        s.escolha.idBandeira = e.bandeiraId;
        s.escolha.codBandeira = e.codigoBandeira;
        s.escolha.nomeBandeira = e.nomeBandeira;
        s.escolha.idPos = e.posId >= 0 ? Variant(e.posId) : Variant::null();
        // Read only for one client code. Elsewhere it stays empty, and GravarPagamentos then
        // stores nsu_vfpe as null.
        if (data::Config().GetCodCliente() == data::ciContabil && e.dados)
            idPagamento = e.dados->GetStringDef(QStringLiteral("FormaPgto.Cartao"), QString());
        // The dialog may answer with another payment form than the one typed. The forms module has
        // to move to it, because Efetuar takes the code, the description and the TEF permission
        // from the module's current record.
        if (!e.formaPgto.isEmpty() && !formas.Localizar(Variant(e.formaPgto)))
            throw core::EOperacaoInvalida(QStringLiteral("Forma de pagamento não localizada"));
    }

    // The card steps may move the forms module: the log names the form paid as it stands now.
    const QString descricao = formas.GetDescricao();
    if (!s.Efetuar(formas, idPagamento, valor))
        return false;

    // Taken from the list and not from the typed value, because a card payment is added with the
    // amount the card step reports.
    const double pago = Valor(*s.pagamentos.Last());
    log->Info(s.Log(QStringLiteral("Adicionando pagamento ao grid...")));
    log->Info(s.Log(core::Format(QStringLiteral("Pagamento adicionado ao grid com sucesso. %s=%.2m"), descricao, pago)));
    // From here on the payments other than cash may exceed the amount due, which is accepted only
    // under the conversion. Switching it off afterwards would turn that excess into change, so the
    // option is held.
    if (!core::IsZero(naoDinheiro) && s.converter)
        s.converterTravado = true;
    return true;
}

// Turns the current record of the forms module and the pending choice into one payment of the
// list. It has three ways: customer credit checked against the balance, a card taken through
// TPagamentoCartao, and all other forms, recorded as typed. A false return means that nothing was
// added.
bool TLiquidacaoCaixa::Impl::Efetuar(records::TFormasPgto& formas, const QString& idPagamento, double valor)
{
    auto log = core::Logger();
    const QString codigo = formas.GetCodigo();
    const std::optional<TCodigoPagamento> forma = TCodigoPagamento::DeTexto(codigo);
    if (!forma)
        throw core::EOperacaoInvalida(QStringLiteral("Forma de pagamento não encontrada"));
    if (core::IsZero(valor))
        throw core::EOperacaoInvalida(QStringLiteral("Valor do pagamento inválido. Não pode ser zero"));
    const int parcelas = escolha.qtdeParcelas > 0 ? escolha.qtdeParcelas : 1;
    // Each instalment must be worth at least one cent after truncation: 1.00 in 3 gives 0.33 and
    // passes, while 0.05 in 10 gives 0.00 and is refused.
    if (static_cast<double>(core::TruncTo(valor / parcelas, -2)) < 0.01)
        throw core::EArgumentoInvalido(QStringLiteral("Parcelamento inválido"));
    if (formas.GetLInativo())
        throw core::EOperacaoInvalida(QStringLiteral("Forma de pagamento inativa"));

    // Copied before the card step, which may move the module, so that it still belongs to the code
    // read above.
    const QString descricao = formas.GetDescricao();
    const core::IBundlePtr pgto = core::TBundle::Create();
    pgto->SetInteger(QStringLiteral("Codigo"), forma->Numero());
    pgto->SetString(QStringLiteral("Descricao"), descricao);

    if (*forma == TCodigoPagamento::kCreditoCliente) {
        // Earlier credit payments of this settlement draw on the same balance.
        const double saldo = payments::NovosCreditos(data::Connection().GetDatabase(),
                                                     data::Connection().GetDefaultTransaction())
                                 ->GetSaldo(doc.CpfCnpj());
        // With a balance of 50.00 and 30.00 of credit already in the list, 20.00 is left, so a
        // request for 25.00 is refused. This only checks; RegistrarLancamentosNoCaixa makes the
        // debit.
        if (core::CompareValue(saldo - CreditoUsado(), valor, 0.0001) == -1) {
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, QStringLiteral("Saldo insuficiente"),
                                              QStringLiteral("Pagamento Inválido"));
            return false;
        }
        log->Info(Log(core::Format(QStringLiteral("Efetuando pagamento... FP = %s, VR = %.2m, QP = %d"), descricao,
                                   valor, parcelas)));
        pgto->SetFloat(QStringLiteral("Valor"), core::RoundCents(valor));
        pgto->SetInteger(QStringLiteral("QtdeParcelas"), parcelas);
    } else if (*forma == TCodigoPagamento::kCartao || formas.GetECartao() == 1) {
        const TConfigCartao config = ConfigCartao();
        // The financing and the terminal are copied before the card runs, because it works on the
        // same choice object and may alter it.
        const int financiamento = escolha.tipoFinanciamento;
        const Variant pos = escolha.idPos;
        // The journal must exist before the request goes out, or a stop right after an approval
        // would leave no trace of it. If the card is then refused the journal stays, and it goes
        // when the payments are deleted, cancelled or confirmed.
        if (config.tefHabilitado && formas.GetPermiteTef())
            IniciarDiario();
        TPagamentoCartao cartao(formas, escolha, config);
        cartao.servicoTef = [] { return ServicoTef(); };
        cartao.documentoTef = [this] { return doc.TextoDocumento(); };
        cartao.mostrarAvisos = [this](const QString& texto) { MostrarAvisoTef(texto); };
        cartao.pagamentos = &pagamentos;
        TCartaoTomado tomado;
        if (!cartao.Efetuar(valor, tomado))
            return false;
        // The TEF answer may have changed the instalments.
        const int qtde = escolha.qtdeParcelas > 0 ? escolha.qtdeParcelas : 1;
        // The brand reported in the card's data takes precedence over the one chosen in the
        // dialog, which remains as the fallback when the data names none.
        QString codBandeira = escolha.codBandeira;
        if (!tomado.dadosPgto.isEmpty()) {
            const core::IBundlePtr dados = core::TBundle::Create();
            dados->SetText(tomado.dadosPgto);
            codBandeira = dados->GetStringDef(QStringLiteral("Cartao.CodigoBandeira"), codBandeira);
        }
        log->Info(Log(core::Format(QStringLiteral("Efetuando pagamento... FP = %s, VR = %.2m, QP = %d"), descricao,
                                   tomado.valor, qtde)));
        // The amount the card step reports, which is what the row, the till and the receivables
        // must agree with.
        pgto->SetFloat(QStringLiteral("Valor"), core::RoundCents(tomado.valor));
        pgto->SetInteger(QStringLiteral("QtdeParcelas"), qtde);
        pgto->SetString(QStringLiteral("IdPagamento"), idPagamento);
        pgto->SetInteger(QStringLiteral("CodAdmCartao"), tomado.admId);
        pgto->SetString(QStringLiteral("CodBandeiraCartao"), codBandeira);
        pgto->SetInteger(QStringLiteral("TipoCartao"), tomado.debito ? 2 : 1);
        pgto->SetFloat(QStringLiteral("PercTaxaADMCartao"), tomado.taxaAdm);
        pgto->SetString(QStringLiteral("DadosPgto"), tomado.dadosPgto);
        // The sign of TransacaoId is what later tells a TEF payment from the others:
        // RemoverPagamentosTef and TemPagamentoTef look only at it. A card taken without TEF
        // therefore gets -1 explicitly, plus its terminal or -1 for none.
        if (tomado.tef) {
            pgto->SetInteger(QStringLiteral("TransacaoId"), tomado.transacaoId);
        } else {
            pgto->SetInteger(QStringLiteral("TransacaoId"), -1);
            pgto->SetInteger(QStringLiteral("PosId"), pos.isNull() ? -1 : pos.toInt());
        }
        pgto->SetInteger(QStringLiteral("TipoFinanciamento"), financiamento);
        // The next payment must not inherit this card's instalments or brand id. The brand's code
        // and name are left as they are.
        escolha.qtdeParcelas = 1;
        escolha.idBandeira = -1;
    } else {
        log->Info(Log(core::Format(QStringLiteral("Efetuando pagamento... FP = %s, VR = %.2m, QP = %d"), descricao,
                                   valor, parcelas)));
        pgto->SetFloat(QStringLiteral("Valor"), core::RoundCents(valor));
        pgto->SetInteger(QStringLiteral("QtdeParcelas"), parcelas);
    }
    // The only place where the list grows, so every refusal above leaves it untouched.
    pagamentos.AdicionarDeParametros(pgto);
    return true;
}

std::vector<TLancamentoLiquidacao> TLiquidacaoCaixa::Lancamentos() const
{
    std::vector<TLancamentoLiquidacao> linhas;
    for (int i = 0; i < d->pagamentos.Count(); ++i) {
        const commerce::TItemPgto& p = *d->pagamentos.GetItem(i);
        // The code is shown with at least two digits, so 1 becomes "01".
        linhas.push_back({core::Format(QStringLiteral("%.2d"), p.Codigo()), p.Descricao(), Valor(p)});
    }
    return linhas;
}

const commerce::TItemsPgto& TLiquidacaoCaixa::Pagamentos() const
{
    return d->pagamentos;
}

double TLiquidacaoCaixa::TotalLancado() const
{
    return core::RoundCents(d->Total());
}

// With 80.00 due and 100.00 paid the difference is -20.00, returned as a positive 20.00 labelled
// as change, or as an advance when the excess is converted. An exact payment gives zero under the
// remaining label.
TRestanteLiquidacao TLiquidacaoCaixa::Restante() const
{
    const double r = d->doc.ValorDevido() - d->Total();
    if (r >= 0)
        return {QStringLiteral("Restante"), core::RoundCents(r)};
    return {d->converter ? QStringLiteral("Adiantamento") : QStringLiteral("Troco"), core::RoundCents(-r)};
}

// True as soon as the payments cover the amount due, to within 0.0001; with nothing due it is true
// from the start.
bool TLiquidacaoCaixa::Bloqueado() const
{
    return core::CompareValue(d->doc.ValorDevido() - d->Total(), 0, 0.0001) <= 0;
}

bool TLiquidacaoCaixa::ConverterExcedente() const
{
    return d->converter;
}

// A change that is not allowed is ignored without an error, so a caller showing the option should
// read ConverterExcedente back.
void TLiquidacaoCaixa::SetConverterExcedente(bool converter)
{
    if (PodeAlterarConverterExcedente())
        d->converter = converter;
}

bool TLiquidacaoCaixa::PodeAlterarConverterExcedente() const
{
    // Once the amount is covered, switching the option would change the meaning of an excess
    // already entered, from change to credit or the reverse.
    return !d->converterTravado && !Bloqueado();
}

void TLiquidacaoCaixa::DeletarPgtos()
{
    core::TEntradaMetodo escopo(QStringLiteral("TLiquidacaoCaixa.DeletarPgtos"));
    // The undoing comes first because it can raise: the list, the journal and the lock then stay
    // as they were and the operation can be tried again.
    d->CancelarTransacoesTef();
    d->EncerrarDiario();
    d->pagamentos.Clear();
    d->converterTravado = false;
}

// Takes back only the TEF payments; cash, credit and terminal cards stay entered. The order
// matters, since a failed undoing must leave the payments and the journal in place.
void TLiquidacaoCaixa::CancelarTef()
{
    d->CancelarTransacoesTef();
    d->RemoverPagamentosTef();
    d->EncerrarDiario();
}

core::DateTime TLiquidacaoCaixa::DataHoraPgto() const
{
    return d->dataHoraPgto;
}

// Returns the id of the saved document. Any failure up to the commit goes through Desfazer and is
// raised again. After the commit, TEF problems are reported to the operator by ConcluirTef instead
// of raised, so the caller still gets the id of a settlement that did happen.
int TLiquidacaoCaixa::Confirmar()
{
    core::IMensagensOperador& mensagens = core::MensagensOperador();
    platform::TIBTransaction* transacao = data::Connection().GetDefaultTransaction();
    Impl& s = *d;
    // Closes the status window on every way out of the block, including exceptions. Its own errors
    // are caught because one leaving a destructor while another exception is in flight would end
    // the program.
    struct TStatus
    {
        core::IMensagensOperador& m;
        ~TStatus()
        {
            try {
                m.FecharStatus();
            } catch (const std::exception& erro) {
                core::Logger()->LogException(erro);
            }
        }
    };
    int id = 0;
    {
        mensagens.AbrirStatus(QStringLiteral("Validando dados para dar inicio a operação"));
        TStatus status{mensagens};
        s.dataHoraPgto = core::DateTime::now();
        try {
            s.doc.Validar();
            // Only a shortfall is refused here; an excess is allowed and becomes change or credit
            // further on.
            if (core::CompareValue(s.Total(), s.doc.ValorDevido(), 0.001) == -1)
                throw core::EValidationError(
                    QStringLiteral("O valor total dos lançamentos é insuficiente para concluir o pagamento."));
            mensagens.TextoStatus(QStringLiteral("Baixando título..."));
            data::IniciarSeInativa(transacao);
            // Comes first because the payment rows, the movements' links and the journal all need
            // the id it returns.
            id = s.doc.Gravar(s.dataHoraPgto);
            s.GravarPagamentos(id);
            mensagens.TextoStatus(QStringLiteral("Registrando lançamentos no caixa..."));
            s.RegistrarLancamentosNoCaixa(id);
            mensagens.TextoStatus(QStringLiteral("Gerando C/R do cartão..."));
            s.GerarCRCartao();
            // A stop after the commit must find the id, so the restart confirms the cards.
            if (s.diario)
                GravarDiario(s.tipo, Variant(id));
            mensagens.TextoStatus(QStringLiteral("Efetivando alterações no banco de dados..."));
            // The point of no return: before it a failure undoes the cards, after it the cards
            // belong to the saved rows. The retaining form keeps the transaction usable for what
            // follows. Should the commit fail, the id already in the journal does no harm by
            // itself, because the recovery looks for the rows and not just for an id.
            transacao->CommitRetaining();
        } catch (...) {
            s.Desfazer();
            throw;
        }
        // Emptied before the TEF conclusion: with no TEF payment in the list, a later DeletarPgtos
        // or CancelarTef cannot undo approvals that now belong to committed rows.
        s.pagamentos.Clear();
        s.converterTravado = false;
        mensagens.TextoStatus(QStringLiteral("Concluindo transações TEF..."));
        s.ConcluirTef(id);
    }
    return id;
}

// Rolls back the database and undoes the cards as two separate attempts, so a failed rollback does
// not keep the cards from being cancelled. Standard exceptions stop here, which lets Confirmar
// raise the original error. Payments without TEF stay in the list for another attempt.
void TLiquidacaoCaixa::Impl::Desfazer()
{
    auto log = core::Logger();
    try {
        // With the connection lost there is nothing to send a rollback through, so it goes
        // straight to the cards.
        if (!data::Connection().ConnectionLost())
            data::Connection().GetDefaultTransaction()->RollbackRetaining();
    } catch (const std::exception& erro) {
        log->LogException(erro);
    }
    try {
        CancelarTransacoesTef();
        RemoverPagamentosTef();
        EncerrarDiario();
    } catch (const std::exception& erro) {
        // The journal stays: the next start undoes what is still pending.
        log->LogException(erro);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, core::ExceptionMessage(erro),
                                          QStringLiteral("TEF"));
    }
}

// Runs after the commit, so whatever happens here the saved payment stands. It confirms the
// approvals and ends the journal, or keeps the journal when the conclusion fails.
void TLiquidacaoCaixa::Impl::ConcluirTef(int id)
{
    auto log = core::Logger();
    try {
        const tef::ITefServicePtr tef = data::Config().GetTefHabilitado() ? ServicoTef() : nullptr;
        if (QtdeTransacoesTef(tef) > 0) {
            log->Info(Log(QStringLiteral("Concluindo transações TEF...")));
            // Vouchers that do not print undo the cards; the program's own answer to that
            // cancels the last sale document, which has nothing to do with this settlement.
            bool desfeitas = false;
            // Puts the previous handler back even when the conclusion raises. It is declared after
            // the flag and so destroyed before it; otherwise the service could keep a handler that
            // refers to a variable that no longer exists.
            struct TTroca
            {
                tef::ITefService& tef;
                tef::TOnCancelamentoImpressao anterior;
                ~TTroca() { tef.SetOnCancelamentoImpressao(anterior); }
            } troca{*tef, tef->GetOnCancelamentoImpressao()};
            tef->SetOnCancelamentoImpressao([&desfeitas] { desfeitas = true; });
            tef->ConcluirOperacoesPendentes();
            if (desfeitas) {
                log->Error(Log(core::Format(QStringLiteral("Comprovantes TEF não impressos: transações desfeitas após a "
                                                           "gravação do pagamento %d"),
                                            id)));
                core::MensagensOperador().Mostrar(
                    core::TTipoMensagem::Erro,
                    core::Format(QStringLiteral("Os comprovantes TEF não foram impressos e as transações com cartão foram "
                                                "desfeitas, mas o pagamento %d já foi registrado. Verifique com o "
                                                "supervisor."),
                                 id),
                    QStringLiteral("TEF"));
            } else {
                log->Info(Log(QStringLiteral("Transações TEF concluídas com sucesso")));
            }
        }
        // Also reached when the vouchers did not print: the transactions were then undone, so
        // nothing is left pending for the journal to describe.
        EncerrarDiario();
    } catch (const std::exception& erro) {
        // The settlement is committed: the journal keeps its id for the next attempt.
        log->LogException(erro);
        // Lets go of the journal without erasing it. This object's EncerrarDiario then leaves the
        // file alone, and the next IniciarDiario finds it and recovers it before writing its own.
        diario = false;
        core::MensagensOperador().Mostrar(
            core::TTipoMensagem::Erro,
            core::ExceptionMessage(erro) +
                QStringLiteral("\r\nO pagamento foi registrado; as transações TEF serão concluídas ao reiniciar o "
                               "sistema ou no próximo pagamento TEF."),
            QStringLiteral("TEF"));
    }
}

// Writes one row per payment plus one for the change, inside the transaction Confirmar commits.
// Only the table and link column are formatted into the SQL, and they come from the fixed list;
// the values go as parameters.
void TLiquidacaoCaixa::Impl::GravarPagamentos(int id)
{
    const QString sql =
        core::Format(QStringLiteral("insert into %s (%s, cod_fp, valor, md5, nsu, num_aut, rede_adq, nome_cartao, pos_id, "
                                    "qtd_parc, num_aut_validador, dono_cartao, dig_ini_cartao, data_expiracao, "
                                    "dig_fin_cartao, nsu_vfpe, id_vinculacao_vfpe) values (:documento_id, :cod_fp, "
                                    ":valor, :md5, :nsu, :num_aut, :rede_adq, :nome_cartao, :pos_id, :qtd_parc, "
                                    ":num_aut_validador, :dono_cartao, :dig_ini_cartao, :data_expiracao, "
                                    ":dig_fin_cartao, :nsu_vfpe, :id_vinculacao_vfpe)"),
                     tipo.tabelaPagamentos, tipo.colunaDocumento);
    data::TConnection& conexao = data::Connection();
    // Without card columns every card field is stored as null, so cash, credit and change share
    // the same statement.
    const auto inserir = [&](const TCodigoPagamento& forma, double valor, const TColunasCartao* c,
                             const QString& idPagamento) {
        const Variant nulo = Variant::null();
        data::ExecutarComando(
            conexao.GetDatabase(), conexao.GetDefaultTransaction(), sql,
            {{QStringLiteral("documento_id"), Variant(id)},
             {QStringLiteral("cod_fp"), Variant(forma.Texto())},
             {QStringLiteral("valor"), data::ValorCentavos(valor)},
             {QStringLiteral("md5"), Variant(QString())},
             {QStringLiteral("nsu"), c ? Texto(c->nsu) : nulo},
             {QStringLiteral("num_aut"), c ? Texto(c->numAut) : nulo},
             {QStringLiteral("rede_adq"), c ? Texto(c->redeAdq) : nulo},
             {QStringLiteral("nome_cartao"), c ? Texto(c->nomeCartao) : nulo},
             {QStringLiteral("pos_id"), c ? c->posId : nulo},
             {QStringLiteral("qtd_parc"), c ? c->qtdParc : nulo},
             {QStringLiteral("num_aut_validador"), nulo},
             {QStringLiteral("dono_cartao"), c ? Texto(c->donoCartao) : nulo},
             {QStringLiteral("dig_ini_cartao"), c ? Texto(c->digIniCartao) : nulo},
             {QStringLiteral("data_expiracao"), c ? Texto(c->dataExpiracao) : nulo},
             {QStringLiteral("dig_fin_cartao"), c ? Texto(c->digFinCartao) : nulo},
             {QStringLiteral("nsu_vfpe"), c ? Texto(idPagamento) : nulo},
             {QStringLiteral("id_vinculacao_vfpe"), nulo}});
    };
    for (int i = 0; i < pagamentos.Count(); ++i) {
        const commerce::TItemPgto& p = *pagamentos.GetItem(i);
        // An unknown code raises and the whole settlement is rolled back.
        // RegistrarLancamentosNoCaixa runs later and relies on this check.
        const std::optional<TCodigoPagamento> forma = TCodigoPagamento::DeNumero(p.Codigo());
        if (!forma)
            throw core::EValidationError(
                core::Format(QStringLiteral("Código de forma de pagamento inválido: %d"), p.Codigo()));
        if (PagamentoCartao(p)) {
            const TColunasCartao c = ColunasCartao(p);
            inserir(*forma, Valor(p), &c, p.IdPagamento());
        } else {
            inserir(*forma, Valor(p), nullptr, QString());
        }
    }
    // The cash row keeps the full amount handed over and the change gets a positive row of its
    // own: 100.00 in cash for 87.50 due gives rows of 100.00 and 12.50. Less than a cent makes no
    // row.
    const double troco = Troco();
    if (troco >= 0.01)
        inserir(TCodigoPagamento::kTroco, troco, nullptr, QString());
}

// Turns the payments into till movements. Forms other than cash are entered one by one in list
// order, while cash is summed and entered once at the end, less the change. An excess to be
// converted is credited first, because the movements are linked to that credit entry.
void TLiquidacaoCaixa::Impl::RegistrarLancamentosNoCaixa(int id)
{
    auto log = core::Logger();
    log->Info(Log(QStringLiteral("Registrando lançamentos no caixa...")));
    TCaixa& caixa = Caixa();
    const double devido = doc.ValorDevido();
    const QString codOperacao = doc.CodigoOperacao();
    const QString descricao = doc.DescricaoMovimento();
    const int usuario = UsuarioAtual();
    const TVinculosMovimento vinculos = doc.Vinculos(id);

    // The sum of the payments whose form ERessarcivelPorCodigo accepts; it limits the part of the
    // excess credit passed on as such.
    double ressarcivel = 0;
    for (int i = 0; i < pagamentos.Count(); ++i) {
        const commerce::TItemPgto& p = *pagamentos.GetItem(i);
        if (records::TFormasPgto::ERessarcivelPorCodigo(TCodigoPagamento::TextoDoNumero(p.Codigo())))
            ressarcivel += Valor(p);
    }

    const double total = static_cast<double>(pagamentos.GetTotal());
    const payments::ICreditosPtr creditos =
        payments::NovosCreditos(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    const QString cpfCnpj = doc.CpfCnpj().trimmed();
    // The excess credit's entry: the movements past the amount due are linked to it, whatever
    // credit is used after it.
    Variant creditoExcedente = Variant::null();
    // These checks run after rows were already inserted; a refusal raises and Confirmar rolls
    // everything back.
    if (converter && core::CompareValue(total, devido, 0.0001) == 1) {
        if (cpfCnpj.size() == 11 && !core::TCPF::IsValid(cpfCnpj, false))
            throw core::EValidationError(QStringLiteral("CPF inválido! Não é possível gerar crédito para um cliente sem CPF"));
        if (cpfCnpj.size() == 14 && !core::TCNPJ::IsValid(cpfCnpj, false))
            throw core::EValidationError(
                QStringLiteral("CNPJ inválido! Não é possível gerar crédito para um cliente sem CNPJ"));
        if (cpfCnpj.isEmpty())
            throw core::EValidationError(QStringLiteral("Não é possível gerar crédito para um cliente sem CPF/CNPJ"));
        // With 100.00 due and 130.00 paid the credit is 30.00. If the accepted forms add up to
        // 20.00, that is the second amount passed; if they add up to 70.00, it is capped at the
        // 30.00 of the credit.
        const double excesso = core::RoundCents(total - devido);
        creditoExcedente = Variant(creditos->LancarCredito(
            cpfCnpj, TCodigoPagamento::kDinheiro.Texto(), excesso, std::min(core::RoundCents(ressarcivel), excesso),
            core::DateTime::now(), usuario, Variant::null(), vinculos.adiantamentoId, vinculos.recebimentoId));
    }

    double acumulado = 0;
    double dinheiro = 0;
    for (int i = 0; i < pagamentos.Count(); ++i) {
        const commerce::TItemPgto& p = *pagamentos.GetItem(i);
        const double valor = Valor(p);
        acumulado += valor;
        // Read without a test because GravarPagamentos has already refused any code that does not
        // convert; it must keep running before this.
        const TCodigoPagamento forma = *TCodigoPagamento::DeNumero(p.Codigo());
        // Cash is only added up here, since the amount that stays in the till is known after all
        // the payments are counted.
        if (forma == TCodigoPagamento::kDinheiro) {
            dinheiro += valor;
            continue;
        }
        log->Info(Log(core::Format(QStringLiteral("Registrando entrada do recebimento do documento %s"), doc.TextoDocumento())));
        TVinculosMovimento v = vinculos;
        // The running total includes cash and follows the list order. With 100.00 due and cards of
        // 80.00 and 50.00 under the conversion, the first reaches 80.00 and gets no link, while
        // the second reaches 130.00 and its whole movement is linked. Without a conversion the
        // link is null.
        if (core::CompareValue(acumulado, devido, 0.0001) == 1)
            v.creditoLancId = creditoExcedente;
        caixa.LancarEntrada(codOperacao, forma, v, usuario, dataHoraPgto, valor, descricao);
        // The balance is debited here, in the transaction still to be committed; Efetuar had only
        // compared it.
        if (forma == TCodigoPagamento::kCreditoCliente)
            creditos->BaixarCredito(cpfCnpj, TCodigoPagamento::kDinheiro.Texto(), valor, core::DateTime::now(),
                                    usuario, Variant::null(), Variant::null(), Variant::null(), vinculos.recebimentoId);
    }

    // Change without any cash payment takes two movements: the amount leaves as cash and enters
    // under the change form. When cash was paid, the change is already taken off the single cash
    // entry below.
    if (core::IsZero(dinheiro)) {
        const double troco = Troco();
        if (troco >= 0.01) {
            log->Info(Log(core::Format(QStringLiteral("Registrando saída de %.2m referente a troco"), troco)));
            caixa.LancarSaida(codOperacao, TCodigoPagamento::kDinheiro, vinculos, usuario, dataHoraPgto, troco, descricao);
            caixa.LancarEntrada(codOperacao, TCodigoPagamento::kTroco, vinculos, usuario, dataHoraPgto, troco, descricao);
        }
    } else {
        // The cash kept: all of it when the excess becomes credit, else less the change.
        const double mantido = core::RoundCents(converter ? dinheiro : devido - (Total() - dinheiro));
        if (core::CompareValue(mantido, 0, 0.0001) == 1) {
            log->Info(Log(core::Format(QStringLiteral("Registrando entrada no caixa em dinheiro de %.2m"), mantido)));
            caixa.LancarEntrada(codOperacao, TCodigoPagamento::kDinheiro, vinculos, usuario, dataHoraPgto, mantido,
                                descricao);
        }
    }
    // Interest and, below, the fine go to AtualizarValorEmCaixa instead of being entered as
    // movements with links, user and time. Zero or negative amounts are skipped.
    const double juros = core::RoundCents(doc.Juros());
    if (core::CompareValue(juros, 0, 0.0001) == 1) {
        log->Info(Log(core::Format(QStringLiteral("Registrando entrada ref. juros do recebimento do documento %s"), doc.TextoDocumento())));
        caixa.AtualizarValorEmCaixa(TCodigoPagamento::kJurosRecebidos, juros);
    }
    const double multa = core::RoundCents(doc.Multa());
    if (core::CompareValue(multa, 0, 0.0001) == 1) {
        log->Info(Log(core::Format(QStringLiteral("Registrando entrada ref. multa do recebimento do documento %s"), doc.TextoDocumento())));
        caixa.AtualizarValorEmCaixa(TCodigoPagamento::kMultaRecebida, multa);
    }
    log->Info(Log(QStringLiteral("Lançamentos registrados com sucesso no caixa")));
}

// Does nothing without a card payment. With at least one, the whole list is handed over, not only
// the cards. It runs before the commit, so a failure here still undoes the settlement.
void TLiquidacaoCaixa::Impl::GerarCRCartao()
{
    bool cartao = false;
    for (int i = 0; i < pagamentos.Count() && !cartao; ++i)
        cartao = PagamentoCartao(*pagamentos.GetItem(i));
    if (!cartao)
        return;
    CRAdmCartaoVenda().GerarCRAdmCartaoSemPedido(doc.HistoricoCRCartao(), pagamentos, Variant::null(), doc.ClienteId(),
                                                 core::DateTime::now(), -1, nullptr);
}

// Builds the receipt from the saved rows found by id, because Confirmar has already emptied the
// payment list. The document adds its own fields before the payments are listed and then does the
// printing.
void TLiquidacaoCaixa::ImprimirComprovante(int id)
{
    const TTipoLiquidacao& tipo = d->tipo;
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    data::IConsultaPtr q = conexao.GetDefaultSession()->NewConsulta();
    // The movement's attachment may be gone: its row must still print.
    q->GetSQL().SetText(core::Format(
        QStringLiteral("select m.id cgo, r.*, m.pagamento cod_fp, fp.descricao descr_fp, m.sessao_id, "
                       "c.acodcliente cod_cliente, c.anome nome_cliente, "
                       "case when atipo = 'F' then c.acpf else c.acgc end cpf_cnpj, u.anomeusuario nome_operador "
                       "from %s r inner join movcaixa m on (r.id = m.%s) "
                       "inner join formas_pgto fp on (m.pagamento = fp.codigo) "
                       "left join mon_attachments a on (m.attachment_id = a.mon_attachment_id) "
                       "left join cliente c on (r.cliente_id = c.acodcliente) "
                       "left join usuarios u on (a.cod_usuario = u.acodusuario) "
                       "where r.id = :id order by m.id"),
        tipo.tabelaDocumento, tipo.colunaDocumento));
    q->ParamByName(QStringLiteral("id")).SetValue(Variant(id));
    q->Open();
    // The query gives one row per till movement, ordered by movement id, and only the first is
    // read, so cgo is the lowest movement of the settlement. A settlement without any movement
    // gives no row and raises here; a missing customer or user only leaves its fields empty.
    if (q->IsEmpty())
        throw core::ERecNotFoundError(
            core::Format(QStringLiteral("Não foi possível imprimir: pagamento %d não localizado"), id));
    // Kept aside because the query is closed before the value goes into the receipt.
    const Variant md5 = Campo(q, QStringLiteral("MD5"));
    core::JsonValue documento = core::JsonValue::Object();
    printing::EscreverEmpresaComprovante(documento, true);
    documento.Put(QStringLiteral("cgo"), core::JsonValue(q->FieldByName(QStringLiteral("CGO")).AsInteger()));
    documento.Put(QStringLiteral("id"), core::JsonValue(id));
    const Variant sessao = Caixa().GetSessaoId();
    documento.Put(QStringLiteral("caixa.numero"), core::JsonValue(Caixa().GetNumeroCaixa()));
    documento.Put(QStringLiteral("caixa.sessao"), core::JsonValue(sessao.isNull() ? 0 : sessao.toInt()));
    documento.Put(QStringLiteral("caixa.operador.nome"), core::JsonValue(NomeUsuarioAtual()));
    const Variant cliente = Campo(q, QStringLiteral("COD_CLIENTE"));
    documento.Put(QStringLiteral("pagador.codigo"), cliente.isNull() ? core::JsonValue() : core::JsonValue(cliente.toInt()));
    documento.Put(QStringLiteral("pagador.nome"), core::JsonValue(core::VarToText(Campo(q, QStringLiteral("NOME_CLIENTE")))));
    documento.Put(QStringLiteral("pagador.cpf_cnpj"), core::JsonValue(core::VarToText(Campo(q, QStringLiteral("CPF_CNPJ")))));
    q->Close();

    d->doc.CompletarComprovante(id, documento);
    documento.Put(QStringLiteral("md5"), core::JsonValue(core::VarToText(md5)));

    data::IConsultaPtr p = conexao.GetDefaultSession()->NewConsulta();
    // The change has a row of its own in the payment table and would otherwise be listed as if it
    // were a payment received.
    p->GetSQL().SetText(core::Format(QStringLiteral("select p.*, fp.descricao from %s p inner join formas_pgto fp on "
                                                    "(p.cod_fp = fp.codigo) where %s = :documento_id and fp.codigo <> "
                                                    ":troco order by p.id"),
                                     tipo.tabelaPagamentos, tipo.colunaDocumento));
    p->ParamByName(QStringLiteral("documento_id")).SetValue(Variant(id));
    p->ParamByName(QStringLiteral("troco")).SetValue(Variant(TCodigoPagamento::kTroco.Texto()));
    p->Open();
    // A reference to the array inside the receipt, so the items appended below go straight into
    // it; with no rows the receipt still carries an empty list.
    core::JsonValue& lista = documento.Put(QStringLiteral("pagamentos"), core::JsonValue::Array());
    for (p->First(); !p->GetEof(); p->Next()) {
        core::JsonValue item = core::JsonValue::Object();
        item.Set(QStringLiteral("descricao"), core::JsonValue(p->FieldByName(QStringLiteral("DESCRICAO")).AsString()));
        item.Set(QStringLiteral("valor"),
                 core::JsonValue(core::RoundCents(p->FieldByName(QStringLiteral("VALOR")).AsFloat())));
        lista.Append(std::move(item));
    }
    p->Close();
    d->doc.ImprimirComprovante(id, documento);
}

// One fixed name shared by all settlements, so at most one journal exists at a time; that is why
// IniciarDiario settles an old one before writing.
QString CaminhoDiarioLiquidacaoTef()
{
    return core::ProgramFile(QStringLiteral("liquidacao_tef.dat"));
}

// Settles the journal of a settlement that did not reach its end: if its payment rows are in the
// database the TEF transactions are concluded, otherwise they are cancelled. Without a journal it
// does nothing. Errors of the TEF service or the database are raised to the caller.
void RecuperarLiquidacaoTef()
{
    auto log = core::Logger();
    const QString caminho = CaminhoDiario();
    QFile arquivo(caminho);
    if (!arquivo.exists())
        return;
    // Without the service the approvals can be neither concluded nor cancelled, so the journal is
    // kept for a later attempt.
    const tef::ITefServicePtr tef = ServicoTef();
    if (!tef) {
        log->Warn(QStringLiteral("Diário de pagamento com TEF encontrado sem o serviço de TEF: mantido"));
        return;
    }
    QString tabela, coluna;
    Variant id = Variant::null();
    if (arquivo.open(QIODevice::ReadOnly)) {
        // Lines without an equals sign and unknown keys are skipped, and spaces around key and
        // value are dropped. An id counts only when it is a whole number above zero; otherwise it
        // stays null, as in a journal written before the save.
        for (const QByteArray& linha : arquivo.readAll().split('\n')) {
            const qsizetype igual = linha.indexOf('=');
            if (igual < 0)
                continue;
            const QString chave = QString::fromLatin1(linha.left(igual)).trimmed();
            const QString valor = QString::fromLatin1(linha.mid(igual + 1)).trimmed();
            bool ok = false;
            if (chave == u"tabela")
                tabela = valor;
            else if (chave == u"coluna")
                coluna = valor;
            else if (chave == u"id" && valor.toInt(&ok) > 0 && ok)
                id = Variant(valor.toInt());
        }
        arquivo.close();
    }
    // The names read from the file pass through the fixed list before they can reach SQL text.
    const TTipoLiquidacao* tipo = TipoLiquidacao(tabela, coluna);
    if (!tipo)
        log->Error(core::Format(QStringLiteral("Diário de pagamento com TEF com tabela desconhecida: %s.%s"), tabela,
                                coluna));
    // Stays false for a journal without an id, which means the settlement stopped before its
    // commit.
    bool gravado = false;
    if (tipo && !id.isNull()) {
        data::TConnection& conexao = data::Connection();
        // The rows decide, not the id: it is written just before the commit, so it may name a
        // document that was rolled back. With id 57 and two payment rows the count is 2 and the
        // cards are concluded; with none they are cancelled.
        gravado = data::ValorEscalar(conexao.GetDatabase(), conexao.GetDefaultTransaction(),
                                     core::Format(QStringLiteral("select count(*) from %s where %s = :id"),
                                                  tipo->tabelaPagamentos, tipo->colunaDocumento),
                                     {{QStringLiteral("id"), id}})
                      .toInt() > 0;
    }
    // With no pending transaction the journal has nothing left to settle and is only erased.
    if (QtdeTransacoesTef(tef) > 0) {
        if (gravado) {
            log->Info(core::Format(QStringLiteral("Concluindo as transações TEF do pagamento %d gravado"), id.toInt()));
            tef->ConcluirOperacoesPendentes();
        } else {
            log->Info(QStringLiteral("Cancelando as transações TEF de um pagamento não gravado"));
            tef->CancelarTransacoes();
        }
    }
    // Reached only when the conclusion or the cancelling did not raise; otherwise the journal
    // remains and the next call tries again.
    ApagarDiario();
}

} // namespace salecore
