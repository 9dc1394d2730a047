#include "printing/Comprovante.h"


#include "core/FormatSettings.h"
#include "core/Rounding.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "printing/PosPrinter.h"

namespace printing {

namespace {

// Stands for a "<" of the document's texts until the line is laid out: Windows-1252 has no
// such character, and Campo takes it out of the texts it is given.
constexpr QChar kMenorQue = QChar(0xE000);

// A clock that is registered but empty also falls back to the system clock. Each call reads the
// time again, so the stamp and the seal of one receipt may differ by a second.
core::DateTime AgoraRelogio()
{
    const auto relogio = core::ServicoOpcional(kRelogioComprovantes);
    return relogio && *relogio ? (*relogio)() : core::DateTime::now();
}

// The result is as long as the pattern whatever the input: characters beyond the last "9" are
// dropped, and "123" in the CPF pattern gives "123.   .   -  ". The characters are not checked to
// be digits.
QString Mascara(const QString& digitos, const QString& padrao)
{
    QString out;
    qsizetype i = 0;
    for (QChar c : padrao) {
        if (c != u'9')
            out += c;
        else
            out += i < digitos.size() ? digitos.at(i++) : u' ';
    }
    return out;
}

// Both labels are padded to 16 characters so that the two signature lines start in the same
// column.
const QString kAssOperador = QStringLiteral("Ass Operador  : ____________________________________");
const QString kAssSupervisor = QStringLiteral("Ass Supervisor: ____________________________________");

} // namespace

QString MascaraCNPJ(const QString& digitos)
{
    return Mascara(digitos, QStringLiteral("99.999.999/9999-99"));
}

QString MascaraCPF(const QString& digitos)
{
    return Mascara(digitos, QStringLiteral("999.999.999-99"));
}

// Only the length chooses the pattern, so the document must come without punctuation: a CPF
// already written with its dots and dash has 14 characters and would take the CNPJ pattern.
QString TextoCpfCnpj(const QString& documento)
{
    if (documento.size() == 11)
        return MascaraCPF(documento);
    if (documento.size() == 14)
        return MascaraCNPJ(documento);
    return QStringLiteral("Nao Informado");
}

// A null document becomes an empty object, so m_dados is never null and the readers dereference it
// without a check.
TCustomComprovante::TCustomComprovante(TDadosComprovantePtr dados, const core::IBundlePtr& configuracao)
    : m_dados(dados ? std::move(dados) : std::make_shared<const core::JsonValue>(core::JsonValue::Object()))
    , m_configuracao(core::TConfiguration::Create())
{
    m_configuracao->SetBoolean(QStringLiteral("impressao_comprovante.ativar_guilhotina"), false);
    m_configuracao->SetInteger(QStringLiteral("impressao_comprovante.qtde_linhas_avancar"), 5);
    // The merge comes last because its entries must win over the two defaults set above. The
    // station's bundle is consulted only when the caller passes none.
    m_configuracao->Merge(configuracao ? configuracao : data::LocalConfig()->ImpressoraCaixa().GetConfiguracaoDispositivo());
}

QString TCustomComprovante::Texto(const QString& path) const
{
    return TextoDe(*m_dados, path);
}

QString TCustomComprovante::TextoDe(const core::JsonValue& objeto, const QString& path)
{
    const core::JsonValue* v = objeto.Find(path);
    return !v || v->isNull() ? QString() : Campo(v->AsTexto());
}

// Each replacement puts one character for one, so the text keeps its length and the column widths
// of the formats stay right.
QString TCustomComprovante::Campo(const QString& texto)
{
    QString out = texto;
    // A stand-in already in the data would print as "<"; the printer shows it as "?" anyway.
    out.replace(kMenorQue, QChar::ReplacementCharacter);
    out.replace(u'<', kMenorQue);
    // Control bytes would reach the printer as commands: "?", as EscaparTags prints them.
    for (QChar& c : out)
        if (ControleDeImpressora(c))
            c = u'?';
    return out;
}

QString TCustomComprovante::DataIso(const QString& path, const QString& pattern) const
{
    core::DateTime valor;
    if (!m_dados->DataHoraIso(path, valor))
        return QString();
    return core::FormatDateTime(pattern, valor);
}

QString TCustomComprovante::DataNumero(const QString& path, const QString& pattern) const
{
    const core::JsonValue* valor = m_dados->Find(path);
    // Integer is accepted beside Number because a date number without a time part is whole.
    if (!valor || (valor->kind() != core::JsonValue::Kind::Number && valor->kind() != core::JsonValue::Kind::Integer))
        return QString();
    return core::FormatDateTime(pattern, m_dados->DataHoraNumero(path));
}

QString TCustomComprovante::Agora()
{
    return core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), AgoraRelogio());
}

void TCustomComprovante::Linha(core::IStringBuilder& sb, const QString& texto)
{
    if (!texto.contains(kMenorQue)) {
        sb.AppendLine(texto);
        return;
    }
    QString linha = texto;
    linha.replace(kMenorQue, EscaparTags(QStringLiteral("<")));
    sb.AppendLine(linha);
}

// Zero or a negative count appends nothing.
void TCustomComprovante::LinhasVazias(core::IStringBuilder& sb, int quantidade)
{
    for (int i = 0; i < quantidade; ++i)
        sb.AppendLine(QString());
}

// The CNPJ prints as the document carries it, while CabecalhoCurto applies the mask. The block
// leaves the <ac> of its first line open; the rule lines start with <ae>, which ends the centring.
void TCustomComprovante::CabecalhoLongo(core::IStringBuilder& sb) const
{
    LinhaF(sb, QStringLiteral("<fa><ac><n>%s</n>"), Texto(QStringLiteral("empresa.fantasia")));
    LinhaF(sb, QStringLiteral("<fb>%s"), Texto(QStringLiteral("empresa.nome")));
    // What the document does not carry is left out rather than printed as ", 0".
    if (m_dados->Nulo(QStringLiteral("empresa.numero")))
        Linha(sb, Texto(QStringLiteral("empresa.endereco")));
    else
        LinhaF(sb, QStringLiteral("%s, %d"), Texto(QStringLiteral("empresa.endereco")),
               Inteiro(QStringLiteral("empresa.numero")));
    LinhaF(sb, QStringLiteral("%s, %s-%s"), Texto(QStringLiteral("empresa.bairro")),
           Texto(QStringLiteral("empresa.cidade")), Texto(QStringLiteral("empresa.uf")));
    // A document filled without "empresa.im" gets the line without the IM label, rather than a
    // label with nothing after it.
    if (m_dados->Nulo(QStringLiteral("empresa.im")))
        LinhaF(sb, QStringLiteral("CNPJ: %s IE: %s"), Texto(QStringLiteral("empresa.cnpj")),
               Texto(QStringLiteral("empresa.ie")));
    else
        LinhaF(sb, QStringLiteral("CNPJ: %s IE: %s IM: %s"), Texto(QStringLiteral("empresa.cnpj")),
               Texto(QStringLiteral("empresa.ie")), Texto(QStringLiteral("empresa.im")));
}

void TCustomComprovante::CabecalhoCurto(core::IStringBuilder& sb) const
{
    if (!m_configuracao->GetBooleanDef(QStringLiteral("impressao_comprovante.imprimir_cabecalho"), true))
        return;
    Linha(sb, Texto(QStringLiteral("empresa.nome")));
    Linha(sb, Texto(QStringLiteral("empresa.endereco")));
    Linha(sb, Texto(QStringLiteral("empresa.bairro")) + QStringLiteral(" - ") + Texto(QStringLiteral("empresa.cidade"))
                  + QStringLiteral(" - ") + Texto(QStringLiteral("empresa.uf")));
    // The mask needs bare digits. With no CNPJ in the document the line still shows the
    // punctuation of the pattern between spaces.
    Linha(sb, QStringLiteral("CNPJ: ") + MascaraCNPJ(Texto(QStringLiteral("empresa.cnpj"))));
    Linha(sb, QStringLiteral("IE: ") + Texto(QStringLiteral("empresa.ie")));
}

// The 19 characters of the time are padded to 43; with " CGO: " and six digits that makes 55
// columns, the width of kRegua55.
void TCustomComprovante::LinhaCarimbo(core::IStringBuilder& sb) const
{
    LinhaF(sb, QStringLiteral("<ae>%-43.43s CGO: %.6d"), Agora(), Inteiro(QStringLiteral("cgo")));
}

void TCustomComprovante::LinhaCarimbo(core::IStringBuilder& sb, const QString& sigla, const QString& pathNumero,
                                      int largura) const
{
    // Formatted twice: the first pass puts in the widths and the label and turns "%%" into "%",
    // the second puts in the values. The label therefore must not contain "%". With a three-letter
    // label, width 31 gives 31 + 12 + 6 + 6 = 55 columns and width 24 gives 48.
    LinhaF(sb, core::Format(QStringLiteral("<ae>%%-%d.%ds CGO: %%.6d %s: %%.6d"), largura, largura, sigla), Agora(),
           Inteiro(QStringLiteral("cgo")), Inteiro(pathNumero));
}

// Description, space and amount take 39 + 1 + 15 = 55 columns, and the heads and the total use the
// same split so that the amounts line up.
void TCustomComprovante::ListaPagamentos(core::IStringBuilder& sb) const
{
    LinhaF(sb, QStringLiteral("%-39.39s %15.15s"), QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"));
    const core::JsonValue& pagamentos = m_dados->Lista(QStringLiteral("pagamentos"));
    for (int i = 0; i < pagamentos.Size(); ++i) {
        const core::JsonValue& p = pagamentos.At(i);
        LinhaF(sb, QStringLiteral("%-39.39s %15.2n"), TextoDe(p, QStringLiteral("descricao")),
               p.Numero(QStringLiteral("valor")));
    }
    LinhaF(sb, QStringLiteral("<n>%-39.39s %15.15s</n>"), QStringLiteral("Total R$"),
           core::Format(QStringLiteral("%.2n"), TotalPagamentos()));
}

// Summed again from the document at each call, so the total line and the change line of a receipt
// start from the same figure.
double TCustomComprovante::TotalPagamentos() const
{
    const core::JsonValue& pagamentos = m_dados->Lista(QStringLiteral("pagamentos"));
    double total = 0;
    for (int i = 0; i < pagamentos.Size(); ++i)
        total += pagamentos.At(i).Numero(QStringLiteral("valor"));
    // Binary sums brought back to the cent before they print.
    return core::RoundCents(total);
}

// With 47.35 due and 50.00 paid the change is 2.65; with 40.00 paid it is 0, never a negative
// amount.
double TCustomComprovante::Troco(double devido, double pago)
{
    return core::CompareValue(devido, pago) < 0 ? core::RoundCents(pago - devido) : 0.0;
}

void TCustomComprovante::LinhaTroco(core::IStringBuilder& sb, const QString& rotulo, double devido) const
{
    LinhaF(sb, QStringLiteral("%-39.39s %15.15s"), rotulo,
           core::Format(QStringLiteral("%.2n"), Troco(devido, TotalPagamentos())));
}

// The gap is used twice, as room to sign above each line: a value of 3 takes eight lines in all.
void TCustomComprovante::Assinaturas(core::IStringBuilder& sb, int linhasAntes)
{
    LinhasVazias(sb, linhasAntes);
    Linha(sb, kAssOperador);
    LinhasVazias(sb, linhasAntes);
    Linha(sb, kAssSupervisor);
}

// The time takes 19 columns and the gap 4, so an MD5 in its usual 32 hexadecimal digits fills
// exactly 55.
void TCustomComprovante::LinhaSelo(core::IStringBuilder& sb) const
{
    Linha(sb, Agora() + QStringLiteral("    ") + Texto(QStringLiteral("md5")));
}

// The feed comes before the cut so that the last printed lines have moved past the blade. The
// fallback values repeat the constructor's defaults and must stay equal to them.
void TCustomComprovante::Rodape(core::IStringBuilder& sb) const
{
    LinhasVazias(sb, m_configuracao->GetIntegerDef(QStringLiteral("impressao_comprovante.qtde_linhas_avancar"), 5));
    if (m_configuracao->GetBooleanDef(QStringLiteral("impressao_comprovante.ativar_guilhotina"), false))
        Linha(sb, QStringLiteral("<gui>"));
}

// The values are copied into the document, so the headers print the company as it was when the
// document was filled. Without comInscricaoMunicipal the path "empresa.im" is not touched, and
// CabecalhoLongo then leaves the IM out.
void EscreverEmpresaComprovante(TDadosComprovante& doc, bool comInscricaoMunicipal)
{
    data::TEmpresas& e = data::Empresas();
    doc.Put(QStringLiteral("empresa.nome"), e.GetNome());
    doc.Put(QStringLiteral("empresa.fantasia"), e.GetAFantasia());
    doc.Put(QStringLiteral("empresa.endereco"), e.GetAEndereco());
    doc.Put(QStringLiteral("empresa.numero"), e.GetNumero());
    doc.Put(QStringLiteral("empresa.bairro"), e.GetABairro());
    doc.Put(QStringLiteral("empresa.cidade"), e.GetACidade());
    doc.Put(QStringLiteral("empresa.uf"), e.GetAUF());
    doc.Put(QStringLiteral("empresa.cnpj"), e.GetACGC());
    doc.Put(QStringLiteral("empresa.ie"), e.GetACGF());
    if (comInscricaoMunicipal)
        doc.Put(QStringLiteral("empresa.im"), e.GetIM());
}

} // namespace printing
