/*
 * Turns the stored document of a sale into 56-column receipt text and, separately, sends finished
 * text to the till printer. GerarTexto fills one string builder in print order, and Itens, Totais
 * and Pagamentos each append their own block to it. The printing side takes any text: the loop
 * over the copies is inherited from TImpressorComprovanteTermico, with only the step for a single
 * copy replaced. The two Registrar functions publish the text maker and the printer as services,
 * so they have to run before either is asked for.
 */
#include "printing/ExtratoRomaneio.h"

#include <cmath>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/StringUtils.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "ecf/DadosConsumidor.h"
#include "printing/ExtratosVenda.h"
#include "printing/ImpressorComprovante.h"

namespace printing {

namespace {

// The customer code as the document's text; a code that is not a whole number is told, not
// printed as another customer's.
int CodigoCliente(const QString& texto)
{
    // Trimmed for the conversion only; the message quotes the text exactly as the document holds
    // it.
    return core::TString::StrToIntMsg(texto.trimmed(),
                                      QStringLiteral("O código do cliente do documento não é um número: ") + texto);
}

// Amounts are doubles, so anything this close to zero counts as zero. It is far below half a cent,
// so no amount that would print as 0.01 or more is lost.
constexpr double kTolerancia = 0.0001;
// Number (3), a blank and 52 characters fill the 56 columns. Must agree with the 52.52 in the item
// format, because the overflow is cut from this same position.
constexpr int kColunasItem = 52;

const QString kSeparador = QStringLiteral("<fb><ae>") + QString(56, u'-');

// The receipts' line helpers: document texts keep any "<" from opening a tag, and the line
// is escaped once it is laid out, so the widths count it once.
using TLinhas = TCustomComprovante;

QString Texto(const core::JsonValue& v, const QString& path)
{
    return TLinhas::TextoDe(v, path);
}

// Signed test: a negative sum counts as absent, unlike the item adjustments, which compare the
// absolute value.
bool MaiorQueZero(double valor)
{
    return valor > kTolerancia;
}

// Writes two lines per item, plus one for each adjustment that is not zero. With a 13-character
// code and a 46-character description the joined text has 60 characters: 52 go on the first line
// and the last 8 open the second. The second line's fields, 23 + 8 + 2 + 9 + 10 and four blanks,
// again make 56.
void Itens(core::IStringBuilder& sb, const core::JsonValue& itens, bool codigoBarras)
{
    for (int i = 0; i < itens.Size(); ++i) {
        const core::JsonValue& item = itens.At(i);
        // Padded with zeros to three digits, so item 7 prints as 007.
        const QString numero = core::Format(QStringLiteral("%.3d"), item.Inteiro(QStringLiteral("item_id")));
        const QString codigo = Texto(item, codigoBarras ? QStringLiteral("acodbarras") : QStringLiteral("acodproduto"));
        const QString texto = core::Format(QStringLiteral("%s %s"), codigo,
                                           Texto(item, QStringLiteral("descr_servico")).trimmed());
        // What does not fit the first line opens the second, cut by its field.
        const QString resto = texto.size() > kColunasItem ? texto.mid(kColunasItem, 24) : QString();
        TLinhas::LinhaF(sb, QStringLiteral("%-3s %-52.52s"), numero, texto.left(kColunasItem));
        TLinhas::LinhaF(sb, QStringLiteral("%-23.23s %8.3f %2.2s %9.2n %10.2n"), resto,
                        item.Numero(QStringLiteral("nqtde")), Texto(item, QStringLiteral("aunidade")).trimmed(),
                        item.Numero(QStringLiteral("npreco")), item.Numero(QStringLiteral("vr_liq")));
        // One row per possible adjustment: the item's field, the label and the sign shown. The
        // sign is fixed text and does not come from the value.
        struct Ajuste
        {
            const char16_t* chave;
            const char16_t* descricao;
            const char16_t* sinal;
        };
        for (const Ajuste& a : {Ajuste{u"nvalordesc", u"desconto sobre item", u"(-)"},
                                Ajuste{u"vr_despesas", u"acréscimo sobre item", u"(+)"},
                                Ajuste{u"vr_rateio_desc", u"rateio de desconto sobre subtotal", u"(-)"}}) {
            const double valor = item.Numero(QString::fromUtf16(a.chave));
            if (std::abs(valor) > kTolerancia)
                TLinhas::LinhaF(sb, QStringLiteral("%-41s %s %10.2n"), QString::fromUtf16(a.descricao),
                                QString::fromUtf16(a.sinal), valor);
        }
    }
}

void Totais(core::IStringBuilder& sb, const core::JsonValue& d)
{
    // The subtotal discount is the document's own discount column.
    const double descontos = d.Numero(QStringLiteral("ntotdescit")) + d.Numero(QStringLiteral("nvalordesc"));
    // A sale keeps its surcharge as freight: both count, or the lines would not add up to the total.
    const double acrescimos = d.Numero(QStringLiteral("outras_despesas")) + d.Numero(QStringLiteral("valor_frete"));
    if (MaiorQueZero(acrescimos) || MaiorQueZero(descontos)) {
        const double total = d.Numero(QStringLiteral("ntotal"));
        TLinhas::LinhaF(sb, QStringLiteral("%-45s %10.2n"), QStringLiteral("Subtotal"), total);
        if (MaiorQueZero(descontos)) {
            // No share of a gross total that is not there.
            const double percentual = std::abs(total) > kTolerancia ? descontos / total * 100 : 0.0;
            TLinhas::LinhaF(sb, QStringLiteral("%-32s (%s) (-) %10.2n"), QStringLiteral("Descontos"),
                            core::Format(QStringLiteral("%.2f%%"), percentual), descontos);
        }
        if (MaiorQueZero(acrescimos))
            TLinhas::LinhaF(sb, QStringLiteral("%-41s (+) %10.2n"), QStringLiteral("Acréscimos"), acrescimos);
    }
    // The total is the document's stored valor_contabil, not a sum of the lines above, so they
    // match only as far as the document's columns do.
    TLinhas::LinhaF(sb, QStringLiteral("<n>%-45s %10.2n</n><ae>"), QStringLiteral("TOTAL R$:   "),
                    d.Numero(QStringLiteral("valor_contabil")));
}

void Pagamentos(core::IStringBuilder& sb, const core::JsonValue& pgtos)
{
    for (int i = 0; i < pgtos.Size(); ++i)
        TLinhas::LinhaF(sb, QStringLiteral("%-45s %10.2n"), Texto(pgtos.At(i), QStringLiteral("descricao")),
                        pgtos.At(i).Numero(QStringLiteral("valor")));
}

// The stored document's number of copies on a fresh device each, the retry question of the
// till's receipts on a failure.
class TImpressorViasRomaneio : public TImpressorComprovanteTermico
{
public:
    using TImpressorComprovanteTermico::TImpressorComprovanteTermico;

protected:
    // Runs once per copy and reads the device settings again each time; the bundle given to the
    // constructor still decides the number of copies and the wording of the error. An exception
    // here goes back to the inherited loop, which asks about a retry.
    void ImprimirVia(const QString& texto) override
    {
        ImprimirNaImpressoraCaixa(data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo(), texto);
    }
};

// The sale core's view of the extract.
class TComprovanteRomaneio : public IComprovante
{
public:
    // No bundle is passed, so this extract runs on the default settings. A null document throws
    // here, when the receipt is made, and not later in GerarTexto.
    explicit TComprovanteRomaneio(TDadosComprovantePtr dados) : m_extrato(std::move(dados)) {}
    QString GerarTexto() override
    {
        QString texto;
        m_extrato.GerarTexto(texto);
        return texto;
    }

private:
    TExtratoRomaneioVenda m_extrato;
};

// Gives the static print function the shape of the service's interface. The call must stay
// qualified: the bare name would call this method again without end.
class TImpressorRomaneio : public IImpressorExtratoRomaneio
{
public:
    void Imprimir(const QString& texto) override { TImpressorExtratoRomaneio::Imprimir(texto); }
};

} // namespace

// The merge has to come last, or the defaults would overwrite the caller's entries.
// SetConfiguracao later replaces the whole object, defaults included, so GerarTexto cannot count
// on these entries being there.
TCustomExtratoRomaneio::TCustomExtratoRomaneio(const core::IBundlePtr& configuracao)
    : m_configuracao(core::TConfiguration::Create())
{
    m_configuracao->SetBoolean(kRomaneioAtivarGuilhotina, true);
    m_configuracao->SetInteger(kRomaneioQtdeLinhasAvancar, 5);
    m_configuracao->SetInteger(kRomaneioEspacamentoEntreLinhas, 18);
    m_configuracao->SetBoolean(kRomaneioImprimirCabecalho, true);
    m_configuracao->SetInteger(kRomaneioIndiceBmp, 0);
    if (configuracao)
        m_configuracao->Merge(configuracao);
}

TExtratoRomaneioVenda::TExtratoRomaneioVenda(TDadosComprovantePtr dados, const core::IBundlePtr& configuracao)
    : TCustomExtratoRomaneio(configuracao)
    , m_dados(std::move(dados))
{
    // Tests the member, because the parameter has already been moved from and is empty by now.
    if (!m_dados)
        throw core::ERecNotFoundError(QStringLiteral("Erro: Não foi informado nenhum dado para imprimir"));
}

int TExtratoRomaneioVenda::CodigoInstalacao() const
{
    return data::Config().GetCodCliente();
}

// Builds everything in a local builder and assigns the result at the very end, so an exception
// from a document field leaves the caller's string as it was. The line spacing and code page tags
// go first because they govern the text that follows them.
void TExtratoRomaneioVenda::GerarTexto(QString& texto)
{
    const core::JsonValue& d = *m_dados;
    const core::IConfigurationPtr cfg = GetConfiguracao();
    core::TStringBuilder sb;

    if (cfg->Contains(kRomaneioEspacamentoEntreLinhas))
        sb.Append(core::Format(QStringLiteral("<set ls=%d>"), cfg->GetInteger(kRomaneioEspacamentoEntreLinhas)));
    // The driver sends text as Windows-1252 bytes: the printer reads them in that page.
    sb.Append(QStringLiteral("<set cp=\"wpc1252\">"));
    TLinhas::Linha(sb, QStringLiteral("<fa><ac><n>*** L I S T A G E M ***</n>"));
    TLinhas::Linha(sb, QStringLiteral("<fb><fb><ae>") + QString(56, u'-') + QStringLiteral("<fa>"));

    TLinhas::LinhaF(sb, QStringLiteral("<fb><ae><n>No. DOCUMENTO: %s</n>"), Texto(d, QStringLiteral("documento")));
    TLinhas::LinhaF(sb, QStringLiteral("<fb><ae><n>No. CAIXA    : %.3d</n>"), d.Inteiro(QStringLiteral("sestacao")));
    TLinhas::LinhaF(sb, QStringLiteral("<fb><ae><n>DATA/HORA    : %s</n>"),
                    core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:mm:ss"),
                                         d.DataHoraNumero(QStringLiteral("dvenda"))));
    TLinhas::Linha(sb, kSeparador);

    // A customer code of zero or less leaves out the whole block. Otherwise the code prints with
    // at least five digits, 42 as 00042.
    if (d.Inteiro(QStringLiteral("acodcliente")) > 0) {
        TLinhas::Linha(sb, QStringLiteral("<fa><ae><n>DADOS DO CONSUMIDOR</n>"));
        TLinhas::Linha(sb, kSeparador);
        ecf::TDadosConsumidor consumidor;
        consumidor.SetNome(Texto(d, QStringLiteral("anomecliente")));
        consumidor.SetEndereco(Texto(d, QStringLiteral("aendereco")));
        consumidor.SetNumero(static_cast<int>(d.Inteiro(QStringLiteral("nnumero"))));
        consumidor.SetBairro(Texto(d, QStringLiteral("abairro")));
        consumidor.SetCidade(Texto(d, QStringLiteral("acidade")));
        consumidor.SetUF(Texto(d, QStringLiteral("auf")));
        TLinhas::Linha(sb, core::Format(QStringLiteral("<fb><ae><n>Cliente: %.5d - %s"),
                                        CodigoCliente(d.Texto(QStringLiteral("acodcliente"))), consumidor.GetNome())
                               + QStringLiteral("</n>"));
        // The label is joined before wrapping, so it counts towards the 55 columns of the first
        // line. A blank address prints no label either.
        const QString endereco = consumidor.GetEnderecoCompleto();
        if (!endereco.trimmed().isEmpty())
            for (const QString& linha : core::TString::WordWrap(QStringLiteral("Endereço: ") + endereco, 55))
                TLinhas::Linha(sb, linha);
        TLinhas::Linha(sb, kSeparador);
    }

    TLinhas::Linha(sb, QStringLiteral("<ae>* |COD |DESC |QTD | UN |VLUN R$ | VLITEM R$"));
    TLinhas::Linha(sb, kSeparador);
    const core::JsonValue& itens = d.Lista(QStringLiteral("items"));
    // The installation code is asked for only when there are items to print.
    if (itens.Size() > 0)
        Itens(sb, itens, CodigoInstalacao() == 6);
    Totais(sb, d);
    Pagamentos(sb, d.Lista(QStringLiteral("pgtos")));

    // Each ";" ends a line of the observation.
    QString observacao = Texto(d, QStringLiteral("aobservacao")).trimmed();
    if (!observacao.isEmpty()) {
        // The second trim drops the breaks that a trailing ";" leaves behind: "a;b;" gives the two
        // lines a and b, with no empty line after them.
        observacao.replace(u';', QStringLiteral("\r\n"));
        TLinhas::LinhaF(sb, QStringLiteral("<fb>%s"), observacao.trimmed());
    }

    TLinhas::Linha(sb, QStringLiteral("<fa><ac><n>NÃO VALE COMO COMPROVANTE FISCAL</n><fb>"));
    TLinhas::Linha(sb, kSeparador);
    // The feed precedes the cut so that the last lines are clear of the blade. The fallbacks
    // repeat the constructor's defaults for a configuration that lacks these entries.
    TLinhas::LinhasVazias(sb, cfg->GetIntegerDef(kRomaneioQtdeLinhasAvancar, 5));
    if (cfg->GetBooleanDef(kRomaneioAtivarGuilhotina, true))
        TLinhas::Linha(sb, QStringLiteral("<gui>"));
    texto = sb.ToString();
}

// The outcome of the copy loop is not passed on, so a declined retry returns to the caller just as
// a complete print does.
void TImpressorExtratoRomaneio::Imprimir(const QString& texto)
{
    TImpressorViasRomaneio(data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo()).Imprimir(texto);
}

void RegistrarCriadorExtratoRomaneioVenda()
{
    core::RegistrarServico(kCriadorExtratoRomaneioVenda,
                           [](TDadosComprovantePtr dados) -> IComprovantePtr {
                               return std::make_shared<TComprovanteRomaneio>(std::move(dados));
                           });
}

void RegistrarCriadorImpressorExtratoRomaneio()
{
    core::RegistrarServico(kCriadorImpressorExtratoRomaneio,
                           []() -> IImpressorExtratoRomaneioPtr { return std::make_shared<TImpressorRomaneio>(); });
}

} // namespace printing
