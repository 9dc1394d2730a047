/*
 * Builds the text copy of a coupon and stores it as a file, one per document and day.
 * Armazenar2ViaCupom gathers the document row, the commercial lines, the payments and the company
 * data into one plain structure, TextoSegundaViaCupom turns that into text, and
 * GravarSegundaViaCupom writes it. The layout functions touch neither database nor disk, so they
 * give the same text for the same input. The one state kept between calls is the default folder,
 * shared under a mutex and read when the caller passes no folder.
 */
#include "salecore/SegundaViaCupom.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

#include "core/ArquivoPrivado.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Rounding.h"
#include "core/StringUtils.h"
#include "core/Variant.h"
#include "commerce/DocFiscal.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "platform/IBSQL.h"

namespace salecore {

namespace {

const QString kFimLinha = QStringLiteral("\r\n");

// The padding covers the body alone and the two borders come on top, so a body of up to 41
// characters gives a line of 43.
QString Centro(QChar borda, const QString& corpo)
{
    return borda + core::TString::PadCenter(corpo, kLarguraCorpoComprovantePrazo) + borda;
}

QString Esquerda(QChar borda, const QString& corpo)
{
    return borda + core::TString::PadRight(corpo, kLarguraCorpoComprovantePrazo) + borda;
}

// Excludes two codes instead of listing the accepted ones, so a payment code added later gets a
// voucher unless it is ruled out here.
bool ValeComprovante(const records::TCodigoPagamento& codigo)
{
    return codigo != records::TCodigoPagamento::kDinheiro && codigo != records::TCodigoPagamento::kTroco;
}

} // namespace

QStringList ComprovanteVendaPrazo(const TDadosSegundaViaCupom& d, double valor)
{
    const QChar mais = u'+';
    const QChar barra = u'|';
    const QString tracos(kLarguraCorpoComprovantePrazo, u'-');
    // Gives 21 lines: two without borders that set the voucher apart from the text above, then the
    // box. The fixed texts are spaced by hand to fit the 41-character body, so rewording one means
    // keeping its length. Numbers are zero-filled to a minimum width: customer 42 prints as
    // "000042", and no customer as "000000".
    return {
        QString(),
        QString(),
        Centro(mais, QStringLiteral("------ COMPROVANTE DE VENDA A PRAZO -----")),
        Centro(barra, QString()),
        Centro(barra, d.nomeFantasia),
        Centro(barra, d.endereco),
        Centro(barra, d.cidade + u'-' + d.bairro + u'-' + d.uf),
        Centro(barra, d.fone),
        Centro(mais, tracos),
        Esquerda(barra, core::Format(QStringLiteral(" Venda No.: %s "), d.numeroDocumento)),
        Esquerda(barra, core::Format(QStringLiteral(" Cliente  : %.6d-%s "), d.clienteId, d.nomeCliente)),
        Esquerda(barra, core::Format(QStringLiteral(" Emissao  : %s "), d.dataMovimento.toString(QStringLiteral("dd/MM/yyyy")))),
        Esquerda(barra, core::Format(QStringLiteral(" Operador : %s "), d.operador)),
        Esquerda(barra, core::Format(QStringLiteral(" No. Caixa: %.3d "), d.numeroCaixa)),
        Esquerda(barra, core::Format(QStringLiteral(" Valor    : R$ %s "),
                                     core::Format(QStringLiteral("%.2n"), core::RoundCents(valor)))),
        Centro(barra, QString()),
        Centro(barra, QStringLiteral(" _______________________________________ ")),
        Centro(barra, QStringLiteral("             Ass. do Cliente             ")),
        Centro(barra, QString()),
        Centro(barra, QStringLiteral("    Nao vale como comprovante Fiscal     ")),
        Centro(mais, tracos),
    };
}

QString TextoSegundaViaCupom(const TDadosSegundaViaCupom& d)
{
    QString texto;
    for (const QString& linha : d.linhasCupom)
        texto += linha + kFimLinha;
    // Blank commercial lines are dropped, while blank coupon lines above are kept because they
    // belong to the coupon's layout.
    for (const QString& linha : d.linhasComerciais) {
        if (!linha.trimmed().isEmpty())
            texto += core::TString::PadCenter(linha, kLarguraLinhasComerciais) + kFimLinha;
    }
    // Each qualifying payment gets its own voucher with its own amount: cash 10, then two other
    // forms of 20 and 30, give two vouchers, for 20 and for 30.
    for (const TPagamentoSegundaVia& p : d.pagamentos) {
        if (!ValeComprovante(p.codigo))
            continue;
        for (const QString& linha : ComprovanteVendaPrazo(d, p.valor))
            texto += linha + kFimLinha;
    }
    return texto;
}

QString NomeArquivoSegundaViaCupom(int numeroDocumento, int notaId, const QDate& data)
{
    // Document 123 with id 45 starts the name with "COO000123_ID000045"; six digits is a minimum,
    // so longer numbers are not cut. The month needs capital MM, since mm means minutes in Qt
    // formats.
    return core::Format(QStringLiteral("COO%.6d_ID%.6d_DT%s.txt"), numeroDocumento, notaId,
                        data.toString(QStringLiteral("yyyyMMdd")));
}

QString GravarSegundaViaCupom(const QString& pastaPrograma, int numeroDocumento, int notaId, const QDate& data,
                              const QString& texto)
{
    // Tested before the folder is created, so a blank text leaves nothing on disk.
    if (texto.trimmed().isEmpty())
        return QString();
    QDir pasta(pastaPrograma);
    // mkpath also succeeds when the folder already exists, so repeated calls pass through here.
    if (!pasta.mkpath(QStringLiteral("cupom")))
        throw core::Exception(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta.filePath(QStringLiteral("cupom"))));
    const QString caminho =
        pasta.filePath(QStringLiteral("cupom/") + NomeArquivoSegundaViaCupom(numeroDocumento, notaId, data));
    // The customer's name and the term vouchers' data: owner-only.
    core::GravarArquivoPrivado(caminho, texto.toLatin1());
    return caminho;
}

namespace {
// Guards g_pasta, which may be set in one thread while another is storing a copy.
QMutex g_pastaMutex;
QString g_pasta;

QString PastaPadrao()
{
    // The lock is held until the return value has been copied, so the caller never reads the
    // shared string itself.
    QMutexLocker lock(&g_pastaMutex);
    return g_pasta.isEmpty() ? QCoreApplication::applicationDirPath() : g_pasta;
}
} // namespace

void SetPastaSegundaViaCupom(const QString& pasta)
{
    QMutexLocker lock(&g_pastaMutex);
    g_pasta = pasta;
}

QString Armazenar2ViaCupom(const TOrigemSegundaViaCupom& origem, const QString& pastaPrograma, const QDate& hoje)
{
    if (origem.notaId < 0)
        return QString();
    data::TConnection& conexao = data::Connection();
    platform::TIBSQL nota(conexao.GetDatabase(), conexao.GetLookupTransaction());
    nota.SetSQL(QStringLiteral("select nnumero, documento, acodcliente, anomecliente from notas where id = :id"));
    nota.ParamByName(QStringLiteral("id")).SetValue(core::Variant(static_cast<int>(origem.notaId)));
    // The query needs an active transaction; one already running on the lookup session is reused.
    data::IniciarSeInativa(conexao.GetLookupTransaction());
    nota.ExecQuery();
    if (nota.Eof()) {
        nota.Close();
        return QString();
    }
    // Turns a null column into 0. It reads the query's current row, so it can be called only
    // before nota is closed.
    auto inteiro = [&nota](const char* campo) {
        const core::Variant v = nota.FieldByName(QLatin1String(campo));
        return v.isNull() ? 0 : v.toInt();
    };
    // NNUMERO goes into the file name, while DOCUMENTO is the number printed on the voucher.
    const int nnumero = inteiro("NNUMERO");
    TDadosSegundaViaCupom d;
    d.numeroDocumento = nota.FieldByName(QStringLiteral("DOCUMENTO")).toString().trimmed();
    d.clienteId = inteiro("ACODCLIENTE");
    d.nomeCliente = nota.FieldByName(QStringLiteral("ANOMECLIENTE")).toString().trimmed();
    nota.Close();

    d.linhasCupom = origem.linhasCupom;
    const data::TConfig& config = data::Config();
    // Indexes 0 to 7 are copied as they are; blank ones are filtered when the text is built.
    for (int i = 0; i < 8; ++i)
        d.linhasComerciais << config.GetLinhaCom(i);
    // Without a payment list the copy still gets written, just with no vouchers.
    if (origem.pagamentos) {
        for (int i = 0; i < origem.pagamentos->Count(); ++i) {
            const commerce::TItemPgto* p = origem.pagamentos->GetItem(i);
            d.pagamentos << TPagamentoSegundaVia{records::TCodigoPagamento::DeNumero(p->Codigo()).value_or(
                                                     records::TCodigoPagamento()),
                                                 static_cast<double>(p->Valor())};
        }
    }
    data::TEmpresas& empresa = data::Empresas();
    d.nomeFantasia = empresa.GetAFantasia();
    d.endereco = empresa.GetAEndereco();
    d.cidade = empresa.GetACidade();
    d.bairro = empresa.GetABairro();
    d.uf = empresa.GetAUF();
    d.fone = empresa.GetAFone();
    d.dataMovimento = origem.dataMovimento;
    d.operador = origem.operador;
    d.numeroCaixa = origem.numeroCaixa;
    // The file name takes its date from hoje, whereas the voucher prints dataMovimento, and the
    // two can differ. Later calls for the same note on the same day produce the same name and so
    // replace the earlier copy.
    return GravarSegundaViaCupom(pastaPrograma.isEmpty() ? PastaPadrao() : pastaPrograma,
                                 nnumero, static_cast<int>(origem.notaId), hoje, TextoSegundaViaCupom(d));
}

} // namespace salecore
