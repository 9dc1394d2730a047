/*
 * Keeps a TEF message as a list of "key = value" lines and converts single fields to and from
 * amounts, integers, dates and times. Text comes in through Carregar, CarregarConteudo or
 * FromJSON, which all end in DefinirTexto, and goes out as CP1252 bytes through Salvar or as text
 * through ToJSON. The typed readers look fields up through Valor and Indice. Definir and
 * DefinirTexto both re-sort the lines, so an index is not valid after a change. MascararTextoTef
 * stands apart from the class and works on plain text.
 */
#include "tef/ArquivoTef.h"

#include <QFile>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "tef/TefService.h"

namespace tef {

namespace campo {
// Pads the line number to three digits: Linha("029", 1) gives "029-001".
QString Linha(const QString& numero, int n)
{
    return QStringLiteral("%1-%2").arg(numero).arg(n, 3, 10, QChar(u'0'));
}
} // namespace campo

namespace {

// A line without "=" has an empty key, so a lookup of a real key passes over it.
QStringView ChaveDaLinha(QStringView linha)
{
    const qsizetype igual = linha.indexOf(u'=');
    return igual < 0 ? QStringView() : linha.left(igual).trimmed();
}

// Accepts ASCII digits only; QChar::isDigit would also let other scripts' digits through.
bool SoDigitos(const QString& texto, int tamanho)
{
    if (texto.size() != tamanho)
        return false;
    return std::all_of(texto.begin(), texto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Being noreturn lets LerInteiro end on this call without a return statement.
[[noreturn]] void ErroConversao(const QString& chave, const QString& valor, const QString& tipo)
{
    throw core::EConvertError(
        core::Format(QStringLiteral("O campo \"%s\" do arquivo TEF não contém %s válida: \"%s\""), chave, tipo, valor));
}

} // namespace

// Case is ignored and the first match wins, so with duplicate keys the later lines are neither
// read, replaced nor removed while the first one stands.
int TCustomArquivoTef::Indice(const QString& chave) const
{
    for (int i = 0; i < m_linhas.size(); ++i)
        if (ChaveDaLinha(m_linhas[i]).compare(chave, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TCustomArquivoTef::Valor(const QString& chave) const
{
    const int i = Indice(chave);
    if (i < 0)
        return {};
    const QString& linha = m_linhas[i];
    // Cuts at the first "=", so a value may itself contain that sign. An absent field and a blank
    // one both read as empty; Contem tells them apart.
    return linha.mid(linha.indexOf(u'=') + 1).trimmed();
}

bool TCustomArquivoTef::Contem(const QString& chave) const
{
    return Indice(chave) >= 0;
}

void TCustomArquivoTef::Definir(const QString& chave, const QString& valor)
{
    // A line break would let a value write fields of its own into the client's file.
    if (valor.contains(u'\r') || valor.contains(u'\n') || chave.contains(u'\r') || chave.contains(u'\n'))
        throw ETefError(core::Format(
            QStringLiteral("O valor do campo \"%s\" contém uma quebra de linha e não pode ser enviado ao TEF"), chave));
    const QString linha = chave + QStringLiteral(" = ") + valor;
    const int i = Indice(chave);
    if (i >= 0)
        m_linhas[i] = linha;
    else
        m_linhas.append(linha);
    Ordenar();
}

void TCustomArquivoTef::Remover(const QString& chave)
{
    const int i = Indice(chave);
    if (i >= 0)
        m_linhas.removeAt(i);
}

void TCustomArquivoTef::Ordenar()
{
    std::stable_sort(m_linhas.begin(), m_linhas.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

QString TCustomArquivoTef::Texto() const
{
    return m_linhas.join(QStringLiteral("\r\n"));
}

void TCustomArquivoTef::DefinirTexto(const QString& texto)
{
    QString normalizado = texto;
    // CRLF must be replaced before the lone CR, or each CRLF would become two breaks and leave an
    // empty line between fields.
    normalizado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalizado.replace(u'\r', u'\n');
    m_linhas = normalizado.split(u'\n');
    // Text ending in a line break splits into a last empty piece: "a\r\n" gives "a" and "", and
    // only "a" is kept.
    while (!m_linhas.isEmpty() && m_linhas.last().isEmpty())
        m_linhas.removeLast();
    Ordenar();
}

// Ends every line with CRLF, the last included, whereas Texto only puts CRLF between lines.
QByteArray TCustomArquivoTef::Conteudo() const
{
    QByteArray bytes;
    for (const QString& linha : m_linhas) {
        bytes += core::ToCp1252(linha);
        bytes += "\r\n";
    }
    return bytes;
}

void TCustomArquivoTef::Salvar(const QString& caminho) const
{
    // The flush is part of the test because QFile buffers: a full disk may show only then, and the
    // destructor's close could not report it.
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(Conteudo()) < 0 ||
        !arquivo.flush())
        throw core::EFileError(core::Format(QStringLiteral("Não foi possível gravar o arquivo \"%s\": %s"), caminho,
                                            arquivo.errorString()));
}

void TCustomArquivoTef::Carregar(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw core::EFileError(core::Format(QStringLiteral("Não foi possível ler o arquivo \"%s\": %s"), caminho,
                                            arquivo.errorString()));
    CarregarConteudo(arquivo.readAll());
}

void TCustomArquivoTef::CarregarConteudo(const QByteArray& bytes)
{
    DefinirTexto(core::FromCp1252(bytes));
}

// The field holds whole cents, so "000000001234" reads as 12.34. An absent or blank field reads as
// 0.
double TCustomArquivoTef::LerValor(const QString& chave) const
{
    const QString valor = Valor(chave);
    if (valor.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong centavos = valor.toLongLong(&ok);
    // An amount the client garbled must not read as a free sale.
    if (!ok)
        ErroConversao(chave, valor, QStringLiteral("uma quantia"));
    return std::round(static_cast<double>(centavos)) / 100.0;
}

void TCustomArquivoTef::DefinirValor(const QString& chave, double valor)
{
    Definir(chave, FormatarValor(valor));
}

QString TCustomArquivoTef::FormatarValor(double valor)
{
    // Rounds instead of truncating: 0.29 * 100.0 falls just under 29 in binary, and a plain cast
    // would lose a cent. The result here is "000000000029".
    const qlonglong centavos = std::llround(valor * 100.0);
    return QStringLiteral("%1").arg(centavos, 12, 10, QChar(u'0'));
}

int TCustomArquivoTef::LerInteiro(const QString& chave, std::optional<int> padrao) const
{
    const QString valor = Valor(chave);
    bool ok = false;
    const int numero = valor.toInt(&ok);
    if (ok)
        return numero;
    // The default covers an absent field, a blank one and text that is not a number alike; without
    // a default each of them raises.
    if (padrao)
        return *padrao;
    ErroConversao(chave, valor, QStringLiteral("um número"));
}

core::DateTime TCustomArquivoTef::LerData(const QString& chave) const
{
    const QString valor = Valor(chave);
    const QDate data = QDate::fromString(valor, QStringLiteral("ddMMyyyy"));
    // Both tests are needed: the first demands exactly eight digits, the second refuses impossible
    // dates such as 31022024.
    if (!SoDigitos(valor, 8) || !data.isValid())
        ErroConversao(chave, valor, QStringLiteral("uma data"));
    return core::DateTime::fromQDate(data);
}

core::DateTime TCustomArquivoTef::LerHora(const QString& chave) const
{
    const QString valor = Valor(chave);
    const QTime hora = QTime::fromString(valor, QStringLiteral("HHmmss"));
    if (!SoDigitos(valor, 6) || !hora.isValid())
        ErroConversao(chave, valor, QStringLiteral("uma hora"));
    return core::DateTime::fromQTime(hora);
}

core::DateTime TCustomArquivoTef::LerDataHora(const QString& chave) const
{
    const QString valor = Valor(chave);
    const int ano = QDate::currentDate().year();
    // The field carries ddMMHHmmss with no year, so the machine's current year goes in front:
    // "0503143000" is 5 March, 14:30:00.
    const QDateTime dataHora =
        QDateTime::fromString(QString::number(ano) + valor, QStringLiteral("yyyyddMMHHmmss"));
    if (!SoDigitos(valor, 10) || !dataHora.isValid())
        ErroConversao(chave, valor, QStringLiteral("uma data e hora"));
    return core::DateTime::fromQDateTime(dataHora);
}

namespace {

bool ChaveMascarada(QStringView chave)
{
    // The authorisation data of a voucher: whoever reads the log must not be able to use it.
    static const QString kCampos[] = {campo::kNSU, campo::kAutorizacao, campo::kNSUCancelada};
    // Prefixes, because these fields repeat with a line number after the hyphen.
    static const QString kLinhas[] = {QStringLiteral("029-"), QStringLiteral("711-"), QStringLiteral("713-"),
                                      QStringLiteral("715-")};
    for (const QString& c : kCampos)
        if (chave.compare(c, Qt::CaseInsensitive) == 0)
            return true;
    for (const QString& prefixo : kLinhas)
        if (chave.startsWith(prefixo, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// Hides values but keeps the layout: "029-001 = AB12" becomes "029-001 = ****", with the value's
// length still visible. Lines without "=" pass unchanged.
QString MascararTextoTef(const QString& texto)
{
    QStringList linhas = texto.split(u'\n');
    for (QString& linha : linhas) {
        const qsizetype igual = linha.indexOf(u'=');
        if (igual < 0 || !ChaveMascarada(QStringView(linha).left(igual).trimmed()))
            continue;
        // Splitting on LF leaves the CR at the end of the line; it is kept out of the masked range
        // so the line endings survive.
        const bool cr = linha.endsWith(u'\r');
        qsizetype inicio = igual + 1;
        while (inicio < linha.size() && linha[inicio] == u' ')
            ++inicio;
        const qsizetype fim = linha.size() - (cr ? 1 : 0);
        if (fim > inicio)
            linha.replace(inicio, fim - inicio, QString(fim - inicio, u'*'));
    }
    return linhas.join(u'\n');
}

void TCustomArquivoTef::ToJSON(QJsonObject& json) const
{
    json.insert(QStringLiteral("properties"), Texto());
}

void TCustomArquivoTef::FromJSON(const QJsonObject& json)
{
    // A missing "properties" entry gives an empty string, which leaves the object with no lines.
    DefinirTexto(json.value(QStringLiteral("properties")).toString());
}

} // namespace tef
