/*
 * Takes one card payment for the current payment form and later turns a stored payment into card
 * columns. Efetuar chooses between a TEF transaction and a POS terminal's voucher; both routes
 * write what they learn into one bundle of "Adm.", "Cartao." and "FormaPgto." keys and into the
 * TCartaoTomado handed in. Setup gaps raise, while refusals by the operator, the voucher or the
 * card network show a message or end quietly with false. ColunasCartao reads the same key names
 * back from a payment's text, then lets a TEF transaction, found by its index in the service's
 * list, override part of them.
 */
#include "salecore/PagamentoCartao.h"

#include <QLocale>

#include "commerce/Clientes.h"
#include "commerce/DocFiscal.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "payments/ServicosPagamento.h"
#include "records/FormasPgto.h"
#include "tef/TefService.h"

namespace salecore {

namespace {

const QString kTituloPagamentoInvalido = QStringLiteral("Pagamento Inválido");

void Mensagem(const QString& texto, const QString& titulo)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, titulo, core::TFormaMensagem::Operador);
}

QString NomeAdmNaoLocalizada(const QString& rede)
{
    return core::Format(QStringLiteral("Não foi localizado a administradora de cartão pelo codinome: %s"), rede);
}

} // namespace

// Holds references only, so the form module, the card choice and the configuration must outlive
// the TPagamentoCartao. The callbacks are read through dono at the moment of use, so they may be
// set after construction.
struct TPagamentoCartao::Impl
{
    records::TFormasPgto& formas;
    TEscolhaCartao& escolha;
    const TConfigCartao& config;
    TPagamentoCartao& dono;

    bool Debito() { return formas.GetECartaoDebito() == 1; }

    // The acquirer's rate for the payment's instalments; raises when none is set up.
    double TaxaAdministradora(int admId, bool debito, const QString& nomeAdm)
    {
        double taxa = 0;
        // Debit is looked up as 0 instalments whatever the choice holds; a credit payment in 3
        // instalments asks for the rate of 3.
        const int parcelas = debito ? 0 : escolha.qtdeParcelas;
        if (!payments::Cartoes().ObterTaxaParcelamento(admId, parcelas, escolha.idBandeira, taxa)) {
            const QString primeira =
                debito ? QStringLiteral("A taxa referente ao pagamento em débito não foi configurada.")
                       : core::Format(
                             QStringLiteral("A taxa referente ao número de parcelas (%d) solicitado não foi configurada."),
                             escolha.qtdeParcelas);
            throw core::ERecNotFoundError(primeira + QStringLiteral("\nContate o administrador do sistema\n") +
                                          core::Format(QStringLiteral("Detalhes: Adm.: %s, Bandeira: %s"), nomeAdm,
                                                       escolha.nomeBandeira));
        }
        return taxa;
    }

    // The "Adm." keys of the acquirer (a customer); raises when it is missing or has no account.
    void PreencherAdministradora(const core::IBundlePtr& dados, int admId)
    {
        commerce::TClientes adm;
        if (!adm.Localizar(core::Variant(admId)))
            throw core::EOperacaoInvalida(core::Format(
                QStringLiteral("Não foi informado uma administradora de cartão na forma de pagamento: %s-%s"),
                formas.GetCodigo(), formas.GetDescricao()));
        const core::Variant conta = adm.GetContaId();
        if (conta.isNull())
            throw core::ERecNotFoundError(core::Format(
                QStringLiteral("Conta da Administradora do cartão não encontrada: %.6d-%s"), admId, adm.GetNome()));
        // The keys are written only after both checks, so a raise leaves none of them behind.
        // TaxaAntecipacao reads "Adm.AnteciarCRAuto" with this exact spelling and a default of
        // false, so a change on one side alone would silently turn anticipation off.
        dados->SetInteger(QStringLiteral("Adm.ContaId"), conta.toInt());
        dados->SetString(QStringLiteral("Adm.Nome"), adm.GetNome());
        dados->SetString(QStringLiteral("Adm.Cnpj"), adm.GetACGC());
        dados->SetBoolean(QStringLiteral("Adm.AnteciarCRAuto"), adm.GetAntecipCRAutoAdm());
        dados->SetInteger(QStringLiteral("Adm.QtdeDiasGeracaoCR"), adm.GetQtdeDiasGerCRAdm());
        dados->SetString(QStringLiteral("Adm.TipoParcelamento"), adm.GetTipoParcelamento());
    }

    // False (message shown) when the acquirer anticipates and no positive rate is set up.
    bool TaxaAntecipacao(const core::IBundlePtr& dados, int admId, bool debito)
    {
        // PreencherAdministradora must have run first: without its key the acquirer counts as not
        // anticipating, and the check below passes.
        const bool antecipa = dados->GetBooleanDef(QStringLiteral("Adm.AnteciarCRAuto"), false);
        const double taxa =
            antecipa ? payments::Cartoes().GetTaxaAntecipacao(admId, escolha.qtdeParcelas, escolha.idBandeira) : 0;
        // Stored before the check, so the key is present even when it is 0 because the acquirer
        // does not anticipate.
        dados->SetFloat(QStringLiteral("Cartao.PercTaxaAntecipacao"), taxa);
        // A missing rate blocks only credit payments, and only when receivables are generated for
        // the acquirer. A rate of 0.001 or less counts as not set up, while debit goes through
        // with it.
        if (config.gerarCrAdmCartao && antecipa && !debito && taxa <= 0.001) {
            Mensagem(QStringLiteral("Erro: Não foi localizado a taxa de antecipação correspondente ao parcelamento "
                                    "solicitado.\nVerifique com o supervisor e tente novamente"),
                     QStringLiteral("Erro"));
            return false;
        }
        return true;
    }

    // Goes from the chosen terminal to its acquirer, then to the rates, and only then asks for the
    // voucher, so an incomplete setup stops the payment before the operator types anything.
    bool Pos(const core::IBundlePtr& dados, double valor, TCartaoTomado& t)
    {
        payments::IPOSPtr pos = payments::NovoPOS();
        // With no terminal chosen the id becomes -1, so the missing choice goes through the same
        // not-found check as a wrong id. ColunasCartao also takes -1 as "no terminal".
        const int idPos = escolha.idPos.isNull() || escolha.idPos.isEmpty() ? -1 : escolha.idPos.toInt();
        if (!pos->Localizar(core::Variant(idPos)))
            throw core::ERecNotFoundError(core::Format(QStringLiteral("Erro: POS não localizado. Id: %d"), idPos));
        const core::Variant adm = pos->GetAdmCartaoId();
        if (adm.isNull())
            throw core::ERecNotFoundError(
                core::Format(QStringLiteral("Não foi informado uma administradora de cartão no cadastro de POS: %s-%s"),
                             QString::number(idPos), pos->GetNome()));
        t.admId = adm.toInt();
        PreencherAdministradora(dados, t.admId);
        t.taxaAdm = TaxaAdministradora(t.admId, t.debito, dados->GetString(QStringLiteral("Adm.Nome")));
        TPagamentoCartao::PreencherFormaPgto(formas, dados);
        if (!TaxaAntecipacao(dados, t.admId, t.debito))
            return false;
        // The dialog receives the bundle filled so far, and the voucher's amount is read back from
        // it below. A false answer ends the entry with no message from here.
        if (!payments::DialogosPagamento().ObterDadosPagamentoPOS(pos->GetSerial(), dados, valor, dono.pagamentos))
            return false;
        const double pagoPos = static_cast<double>(
            core::StrToFloatDef(dados->GetStringDef(QStringLiteral("Transacao.Valor"), QStringLiteral("0")), 0,
                                core::FormatSettings::invariant()));
        // The margin absorbs floating-point noise. With 50.00 requested, a voucher of 50.01 is
        // refused, while one of 49.00 is accepted and 49.00 becomes the amount taken.
        if (pagoPos - valor > 0.0001) {
            Mensagem(core::Format(QStringLiteral("O pagamento de R$ %.2f efetuado no POS é maior que o valor solicitado "
                                                 "pelo sistema: R$ %.2f"),
                                  pagoPos, valor) +
                         QStringLiteral("\nCancele o pagamento no POS e tente novamente"),
                     kTituloPagamentoInvalido);
            return false;
        }
        t.valor = pagoPos;
        return true;
    }

    // An approval that is not taken is refused to the client at once, so the card is not
    // charged; when the refusal cannot be sent it stays marked, never to be confirmed.
    static void Desfazer(tef::ITefService& tef, const tef::ITransacaoPtr& aprovada)
    {
        // The error is logged and not passed on: Tef also calls this inside its catch block, where
        // a second exception would replace the one that explains the failure.
        try {
            tef.NaoConfirmarTransacao();
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
        }
        // Tef confirms a last transaction it finds pending before it sends a new request, so one
        // still pending here has to change status or the next card payment would charge it.
        if (aprovada->GetStatus() == tef::stcPendente)
            aprovada->SetStatus(tef::stcNaoConfirmada);
    }

    // Works in three stages: checks that can fail before any card is touched, the request itself,
    // and the taking of an approved answer, during which every failure must undo the approval.
    // Returns false for no answer, a refusal or a missing anticipation rate.
    bool Tef(const core::IBundlePtr& dados, double valor, TCartaoTomado& t)
    {
        auto log = core::Logger();
        // An unset callback and a callback that returns null are treated alike: TEF is not
        // initialised.
        const std::shared_ptr<tef::ITefService> tef = dono.servicoTef ? dono.servicoTef() : nullptr;
        if (!tef)
            throw core::EOperacaoInvalida(tef::kMsgTefNaoInicializado);
        // The card tables must be there before a transaction is approved: an approved
        // transaction that cannot be recorded must never be left for the next request to confirm.
        payments::ICartoes& cartoes = payments::Cartoes();
        // With a preferred network, its acquirer and rate are checked ahead of the request. When
        // it is empty the acquirer is known only from the answer, so those checks can happen only
        // after approval.
        const QString rede = config.redePreferencialTef;
        if (!rede.isEmpty()) {
            commerce::TClientes adm;
            if (!adm.LocalizarPorApelido(rede, QStringLiteral("A")))
                throw core::ERecNotFoundError(NomeAdmNaoLocalizada(rede));
            TaxaAdministradora(adm.GetCodigo().toInt(), t.debito, adm.GetNome());
        }

        log->Info(QStringLiteral("Iniciando transação TEF..."));
        // Only the last transaction is examined. When a settlement takes two cards, sending the
        // second request confirms the first if it is still pending.
        if (const tef::ITransacoesPtr lista = tef->GetTransacoes(); lista && lista->Count() > 0) {
            const tef::ITransacaoPtr ultima = lista->Ultima();
            if (ultima && ultima->GetStatus() == tef::stcPendente)
                tef->ConfirmarTransacao();
        }
        const QString documento = dono.documentoTef ? dono.documentoTef() : QString();
        const tef::ISolicitacaoCartaoPtr pedido =
            tef->NovaSolicitacaoCartao(formas.GetCodigo(), formas.GetDescricao(), documento, valor);
        if (!pedido)
            throw core::EOperacaoInvalida(tef::kMsgTefNaoInicializado);
        pedido->SetCampo(QStringLiteral("730-000"), QStringLiteral("1"));
        pedido->SetCampo(QStringLiteral("731-000"), t.debito ? QStringLiteral("2") : QStringLiteral("1"));
        // The choice counts from 0 and the field from 1, so a tipoFinanciamento of 0 is sent as
        // "1".
        pedido->SetCampo(QStringLiteral("732-000"), QString::number(escolha.tipoFinanciamento + 1));
        pedido->SetCampo(QStringLiteral("010-000"), rede);
        pedido->SetCampo(QStringLiteral("018-000"), QString::number(escolha.qtdeParcelas));
        const tef::ITransacaoPtr resposta = tef->EnviarSolicitacaoCartao(pedido);
        if (!resposta)
            return false;
        // Only "0" is an approval. Any other code leaves before the try block, so no undoing is
        // attempted for it.
        if (resposta->GetCodigoRetorno() != QLatin1String("0")) {
            const QString mensagem = resposta->GetMensagemOperador();
            const QString aviso = dono.avisoNaoAprovado;
            // Joins the operator message and the caller's notice with a line break when both
            // exist, uses whichever is present otherwise, and falls back to a fixed text when both
            // are empty.
            QString texto = mensagem.isEmpty() ? aviso : aviso.isEmpty() ? mensagem : mensagem + u'\n' + aviso;
            if (texto.isEmpty())
                texto = QStringLiteral("Pagamento com cartão não aprovado");
            Mensagem(texto, QStringLiteral("Aviso Importante"));
            return false;
        }
        // From here on the transaction is approved: whatever keeps it from being taken takes its
        // approval back.
        try {
            // Overwrites the caller's choice with the approved count, and the rate lookups below
            // use it: if 2 instalments were requested and 3 approved, the rate for 3 is required.
            escolha.qtdeParcelas = resposta->GetQtdeParcelas();
            const double desconto = resposta->GetValorDesconto();
            if (desconto > 0.0001) {
                // A discount is accepted only when the caller supplied a handler for it. Otherwise
                // this raise reaches the catch below and the approval is undone.
                if (!dono.descontoTef)
                    throw core::EValidationError(QStringLiteral("Não é permitiido descontos nesta opção"));
                dono.descontoTef(desconto);
            }
            t.valor = resposta->GetValor();
            commerce::TClientes adm;
            // The acquirer comes from the network named in the answer, which need not be the
            // preferred one checked earlier, so its record and rate are looked up again.
            if (!adm.LocalizarPorApelido(resposta->GetRede(), QStringLiteral("A"))) {
                dados->SetBoolean(QStringLiteral("Adm.AnteciarCRAuto"), false);
                dados->SetInteger(QStringLiteral("Adm.QtdeDiasGeracaoCR"), 30);
                dados->SetString(QStringLiteral("Adm.TipoParcelamento"), QStringLiteral("S"));
                throw core::ERecNotFoundError(NomeAdmNaoLocalizada(resposta->GetRede()));
            }
            t.admId = adm.GetCodigo().toInt();
            t.taxaAdm = TaxaAdministradora(t.admId, t.debito, adm.GetNome());
            if (!cartoes.ExisteBandeiraId(core::Variant(escolha.idBandeira)))
                throw core::ERecNotFoundError(core::Format(
                    QStringLiteral("Bandeira de cartão não encontrada ou é inválida. Verifique e tente novamente: %s-%s"),
                    escolha.codBandeira, escolha.nomeBandeira));
            PreencherAdministradora(dados, t.admId);
            // Returning false bypasses the catch block, so the approval has to be undone
            // explicitly here.
            if (!TaxaAntecipacao(dados, t.admId, t.debito)) {
                Desfazer(*tef, resposta);
                return false;
            }
        } catch (...) {
            // Catches every exception type, since the caller's discount handler may throw too; the
            // original error is passed on after the undoing.
            Desfazer(*tef, resposta);
            throw;
        }
        if (dono.mostrarAvisos)
            dono.mostrarAvisos(resposta->GetMensagemOperador());
        const tef::ITransacoesPtr lista = tef->GetTransacoes();
        // Takes the approved transaction to be the last in the list and keeps its index, or -1
        // when the list is absent or empty. ColunasCartao finds the transaction by this index, so
        // the list must not be shortened or reordered before the payment is written.
        t.transacaoId = lista ? lista->Count() - 1 : -1;
        return true;
    }
};

TPagamentoCartao::TPagamentoCartao(records::TFormasPgto& formas, TEscolhaCartao& escolha, const TConfigCartao& config)
    : d(std::make_unique<Impl>(Impl{formas, escolha, config, *this}))
{
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TPagamentoCartao::~TPagamentoCartao() = default;

// The result in tomado is meaningful only when this returns true: a failed attempt may leave an
// acquirer or a rate in it, but no dadosPgto.
bool TPagamentoCartao::Efetuar(double valor, TCartaoTomado& tomado)
{
    records::TFormasPgto& f = d->formas;
    // Kept so that the form module can be put back on this form after the payment.
    const QString codigo = f.GetCodigo();
    // Clears what an earlier attempt left. The requested value is only a starting point, which the
    // voucher's or the approval's amount replaces.
    tomado = TCartaoTomado{};
    tomado.valor = valor;
    tomado.debito = d->Debito();
    const core::IBundlePtr dados = core::TBundle::Create();
    dados->SetString(QStringLiteral("Cartao.CodigoBandeira"), d->escolha.codBandeira);
    dados->SetInteger(QStringLiteral("Cartao.IdBandeira"), d->escolha.idBandeira);
    dados->SetString(QStringLiteral("Cartao.NomeBandeira"), d->escolha.nomeBandeira);
    // Without this check a TEF form would fall through to the POS route when TEF is disabled,
    // because the selection below needs both conditions.
    if (f.GetPermiteTef() && !d->config.tefHabilitado)
        throw core::EValidationError(QStringLiteral(
            "A forma de pagamento é TEF mas sistema não foi habilitado a utilizar este tipo de formas de pagamento"));
    PreencherFormaPgto(f, dados);
    tomado.tef = d->config.tefHabilitado && f.GetPermiteTef();
    const bool tomou = tomado.tef ? d->Tef(dados, valor, tomado) : d->Pos(dados, valor, tomado);
    // The lookups on the way may have moved the form module.
    f.Localizar(core::Variant(codigo));
    if (!tomou)
        return false;
    // The acquirer's account, days and anticipation the receivables are booked with.
    tomado.dadosPgto = dados->GetText();
    return true;
}

// Copies the record the form module currently stands on, so the caller must have positioned it
// first.
void TPagamentoCartao::PreencherFormaPgto(records::TFormasPgto& f, const core::IBundlePtr& dados)
{
    dados->SetString(QStringLiteral("FormaPgto.Codigo"), f.GetCodigo());
    dados->SetString(QStringLiteral("FormaPgto.Descricao"), f.GetDescricao());
    dados->SetInteger(QStringLiteral("FormaPgto.DoSistema"), f.GetDoSistema());
    dados->SetBoolean(QStringLiteral("FormaPgto.Inativo"), f.GetLInativo());
    dados->SetInteger(QStringLiteral("FormaPgto.PrazoMedMin"), f.GetNPrzMedMin());
    dados->SetInteger(QStringLiteral("FormaPgto.PrazoMedMax"), f.GetNPrzMedMax());
    dados->SetFloat(QStringLiteral("FormaPgto.IOF"), f.GetNIOF());
    dados->SetFloat(QStringLiteral("FormaPgto.DescMax"), f.GetNdescontoMax());
    dados->SetString(QStringLiteral("FormaPgto.Tipo_Doc"), f.GetTipoDoc());
    dados->SetBoolean(QStringLiteral("FormaPgto.PermiteTEF"), f.GetPermiteTef());
    dados->SetBoolean(QStringLiteral("FormaPgto.PermiteTroco"), f.GetPermiteTroco());
    dados->SetString(QStringLiteral("FormaPgto.CodCFE"), f.GetACodCFE());
    dados->SetString(QStringLiteral("FormaPgto.CodNFCE"), f.GetACodNFCE());
    dados->SetInteger(QStringLiteral("FormaPgto.ECartao"), f.GetECartao());
    dados->SetInteger(QStringLiteral("FormaPgto.EquivDinheiro"), f.GetEquivDinheiro());
    dados->SetInteger(QStringLiteral("FormaPgto.ECartaoDebito"), f.GetECartaoDebito());
    dados->SetInteger(QStringLiteral("FormaPgto.Flags"), f.GetFlags());
    dados->SetBoolean(QStringLiteral("FormaPgto.EDepositoEmConta"), f.GetEDepositoEmConta());
    dados->SetBoolean(QStringLiteral("FormaPgto.ERessarcivel"), f.GetERessarcivel());
    dados->SetBoolean(QStringLiteral("FormaPgto.PodeEmitirRomaneio"), f.GetPodeEmitirRomaneio());
}

namespace {

// "1,234.56": "." is the decimal separator and "," the thousands separator, whatever the
// station's locale says.
bool LerValorTransacao(const QString& texto, double& valor)
{
    // "1,234.56" becomes "1234.56" and reads as 1234.56. A comma must never be the decimal
    // separator in this text, since "12,50" would read as 1250.
    QString t = texto.trimmed();
    t.remove(u',');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // On unreadable text the caller's value is left untouched.
    if (ok)
        valor = v;
    return ok;
}

} // namespace

// Fills the columns from two sources in a fixed order: the payment's stored text first, then the
// TEF transaction, whose values win. A payment with neither keeps the default columns, apart from
// a terminal id if it has one.
TColunasCartao ColunasCartao(const commerce::TItemPgto& p)
{
    TColunasCartao c;
    if (p.PosId() != -1)
        c.posId = core::Variant(p.PosId());
    if (!p.DadosPgto().trimmed().isEmpty()) {
        const core::IBundlePtr dados = core::TBundle::Create();
        dados->SetText(p.DadosPgto());
        // A missing key gives an empty string, so an incomplete text leaves blank columns and does
        // not raise.
        const auto texto = [&dados](const char* nome) { return dados->GetStringDef(QString::fromLatin1(nome), QString()); };
        c.nsu = texto("Transacao.NSU");
        c.numAut = texto("Transacao.NumAut");
        // The network column holds 30 characters; an acquirer's registered name may be longer
        // and must not stop the writing.
        c.redeAdq = texto("Adm.Nome").left(30);
        c.nomeCartao = texto("Cartao.NomeBandeira");
        c.donoCartao = texto("Cartao.NomeProprietario");
        c.digIniCartao = texto("Cartao.DigitosIniciais");
        c.dataExpiracao = texto("Cartao.DataExpiracao");
        c.digFinCartao = texto("Cartao.UltimosQuatroDigitos");
        c.qtdParc = core::Variant(p.QtdeParcelas());
        double valor = 0;
        // The amount column is set only when the key exists and can be read, and it is rounded to
        // cents; otherwise it keeps its default.
        if (dados->Contains(QStringLiteral("Transacao.Valor")) && LerValorTransacao(texto("Transacao.Valor"), valor))
            c.valor = core::Variant(core::RoundCents(valor));
    }
    // Index 0 is a valid transaction, so only a negative index means the payment has none.
    if (p.TransacaoId() >= 0) {
        const tef::ITransacoesPtr transacoes = tef::TefService()->GetTransacoes();
        // The bounds check covers a list that no longer holds the transaction: with 2 entries,
        // indexes 0 and 1 are found and 2 gives null, which raises below so that no columns are
        // returned without their transaction's data.
        const tef::ITransacaoPtr t =
            transacoes && p.TransacaoId() < transacoes->Count() ? transacoes->Item(p.TransacaoId()) : nullptr;
        if (!t)
            throw core::EValidationError(core::Format(
                QStringLiteral("A transação TEF do pagamento %.2d-%s não foi encontrada. Verifique e tente novamente"),
                p.Codigo(), p.Descricao()));
        // Replaces these five columns only; the holder, the card digits, the expiry and the amount
        // stay as the stored text gave them.
        c.nsu = t->GetNSU();
        c.numAut = t->GetNumeroAutorizacao();
        c.redeAdq = t->GetRede();
        c.nomeCartao = t->GetNomeCartao();
        c.qtdParc = core::Variant(t->GetQtdeParcelas());
    }
    return c;
}

} // namespace salecore
