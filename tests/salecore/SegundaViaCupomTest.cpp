// The coupon copy on disk: the voucher's layout line by line, which payments get a voucher,
// the commercial lines, the file (name, folder, CR LF, single-byte text, rewritten whole),
// and the sale screen's copy from the document row on a real database.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "commerce/DocFiscal.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "salecore/SegundaViaCupom.h"
#include "tests/CodigoPagamentoTeste.h"

// Google Test finds this overload through the argument's namespace, so it stays global, outside
// the unnamed namespace below; a failed comparison then shows the text in quotes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using salecore::TDadosSegundaViaCupom;
using testutil::Pg;

// The base data that each layout test copies and adjusts. It sets no payments and no commercial
// lines, so a text built from it unchanged has no voucher.
TDadosSegundaViaCupom Dados()
{
    TDadosSegundaViaCupom d;
    d.linhasCupom = {QStringLiteral("***    L I S T A G E M     ***"), QStringLiteral("001 123 ARROZ")};
    d.nomeFantasia = QStringLiteral("LOJA"); // 37 spare: 19 left, 18 right
    d.endereco = QStringLiteral("RUA DAS FLORES, 10");
    d.cidade = QStringLiteral("FORTALEZA");
    d.bairro = QStringLiteral("CENTRO");
    d.uf = QStringLiteral("CE");
    d.fone = QStringLiteral("8533330000");
    d.numeroDocumento = QStringLiteral("4521");
    d.clienteId = 42;
    d.nomeCliente = QStringLiteral("ANA");
    d.dataMovimento = QDate(2026, 4, 9);
    d.operador = QStringLiteral("MARIA");
    d.numeroCaixa = 7;
    return d;
}

// Puts the same border character on both sides. With a 41-character body the result is 43 wide,
// the width checked for the voucher's printed lines.
QString Borda(QChar b, const QString& corpo)
{
    return b + corpo + b;
}

TEST(SegundaViaCupom, VoucherLinesFollowTheLayout)
{
    // The value comes in as an argument, so the layout is checked without any payment in the data.
    // Centred fields share the 41 columns with the odd space on the left: the 18-character address
    // leaves 23, so 12 go before it and 11 after. Labelled fields are left-justified, with the
    // customer padded to six digits and the till to three.
    const QStringList linhas = salecore::ComprovanteVendaPrazo(Dados(), 1234.5);
    const QString tracos(41, u'-');
    const QStringList esperadas = {
        QString(),
        QString(),
        "+------ COMPROVANTE DE VENDA A PRAZO -----+",
        Borda(u'|', QString(41, u' ')),
        Borda(u'|', QString(19, u' ') + "LOJA" + QString(18, u' ')),
        Borda(u'|', QString(12, u' ') + "RUA DAS FLORES, 10" + QString(11, u' ')),
        Borda(u'|', QString(11, u' ') + "FORTALEZA-CENTRO-CE" + QString(11, u' ')),
        Borda(u'|', QString(16, u' ') + "8533330000" + QString(15, u' ')),
        Borda(u'+', tracos),
        Borda(u'|', QStringLiteral(" Venda No.: 4521 ").leftJustified(41)),
        Borda(u'|', QStringLiteral(" Cliente  : 000042-ANA ").leftJustified(41)),
        Borda(u'|', QStringLiteral(" Emissao  : 09/04/2026 ").leftJustified(41)),
        Borda(u'|', QStringLiteral(" Operador : MARIA ").leftJustified(41)),
        Borda(u'|', QStringLiteral(" No. Caixa: 007 ").leftJustified(41)),
        Borda(u'|', QStringLiteral(" Valor    : R$ 1.234,50 ").leftJustified(41)),
        Borda(u'|', QString(41, u' ')),
        "| _______________________________________ |",
        "|             Ass. do Cliente             |",
        Borda(u'|', QString(41, u' ')),
        "|    Nao vale como comprovante Fiscal     |",
        Borda(u'+', tracos),
    };
    // Stops the test on a different count, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(linhas.size(), esperadas.size());
    for (int i = 0; i < linhas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(linhas[i], esperadas[i]);
        // The first two lines are empty spacers before the voucher and have no border, so the
        // width rule starts at the title.
        if (i >= 2) {
            EXPECT_EQ(linhas[i].size(), 43);
        }
    }
}

TEST(SegundaViaCupom, LongTextsAreCutToTheBody)
{
    TDadosSegundaViaCupom d = Dados();
    d.nomeCliente = QString(60, u'X');
    // A centred text that is too long loses characters from both ends: 43 characters in 41 columns
    // drop the first A and the last Q.
    d.nomeFantasia = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQ"); // 43: one cut on each side
    d.clienteId = 0;
    const QStringList linhas = salecore::ComprovanteVendaPrazo(d, 0.1);
    EXPECT_EQ(linhas[4], "|BCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOP|");
    // The label and the zero-padded id take 19 of the 41 columns, so only 22 of the 60 X's fit; a
    // labelled line is cut on the right only. An id of zero still prints as six zeros.
    EXPECT_EQ(linhas[10], "| Cliente  : 000000-" + QString(22, u'X') + "|");
    EXPECT_EQ(linhas[14], Borda(u'|', QStringLiteral(" Valor    : R$ 0,10 ").leftJustified(41)));
}

// Codes 00 and 80 yield no voucher; each other payment listed here yields one for its full value,
// in list order. In the first case the card shows 80,00: the change of 10 is not taken from it.
TEST(SegundaViaCupom, OneVoucherPerPaymentThatIsNotCashOrChange)
{
    struct Caso
    {
        const char* nome;
        QList<salecore::TPagamentoSegundaVia> pagamentos;
        QStringList valores; // the vouchers' value lines, in order
    };
    const Caso casos[] = {
        {"card and cash with change", {{Pg("03"), 80.0}, {Pg("00"), 50.0}, {Pg("80"), -10.0}}, {"80,00"}},
        {"cash only", {{Pg("00"), 20.0}}, {}},
        {"two term payments in the sale's order", {{Pg("05"), 10.0}, {Pg("00"), 1.0}, {Pg("03"), 2500.75}}, {"10,00", "2.500,75"}},
        {"no payments", {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TDadosSegundaViaCupom d = Dados();
        d.pagamentos = c.pagamentos;
        const QString texto = salecore::TextoSegundaViaCupom(d);
        // Counting titles also catches a voucher whose value line is missing or malformed, which
        // the list of values alone would not separate from an absent voucher.
        EXPECT_EQ(texto.count(QStringLiteral("COMPROVANTE DE VENDA A PRAZO")), c.valores.size());
        QStringList valores;
        for (const QString& linha : texto.split(QStringLiteral("\r\n"))) {
            // The prefix is 16 characters long, so what follows is the number, its padding and the
            // closing border. Dropping the last character removes the border, and the final trim
            // leaves, for example, 80,00.
            if (linha.startsWith(QStringLiteral("| Valor    : R$ ")))
                valores << linha.mid(16).trimmed().chopped(1).trimmed();
        }
        EXPECT_EQ(valores, c.valores);
    }
}

TEST(SegundaViaCupom, TextHoldsTheCouponThenTheCommercialLinesThenTheVouchers)
{
    TDadosSegundaViaCupom d = Dados();
    // Of these four lines the one with only spaces and the empty one must disappear without
    // leaving a gap, so two remain.
    d.linhasComerciais = {QStringLiteral("OBRIGADO PELA PREFERENCIA"), QStringLiteral("   "), QString(),
                          QStringLiteral("VOLTE SEMPRE!")};
    d.pagamentos = {{Pg("03"), 5.0}};
    const QString texto = salecore::TextoSegundaViaCupom(d);
    ASSERT_TRUE(texto.endsWith(QStringLiteral("\r\n")));
    // Together these two patterns reject a line feed that follows anything but a carriage return,
    // and a carriage return that is followed by anything but a line feed.
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("\r[^\n]"))));
    // The final CR LF is removed first; otherwise the split would add an empty element and the
    // count below would be one too high.
    const QStringList linhas = texto.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 2 + 2 + 21);
    EXPECT_EQ(linhas[0], d.linhasCupom[0]);
    EXPECT_EQ(linhas[1], d.linhasCupom[1]);
    // 25 characters in 42: 17 spare, the odd one to the left.
    EXPECT_EQ(linhas[2], QString(9, u' ') + "OBRIGADO PELA PREFERENCIA" + QString(8, u' '));
    EXPECT_EQ(linhas[3], QString(15, u' ') + "VOLTE SEMPRE!" + QString(14, u' '));
    // These two empty lines belong to the voucher, which brings its own spacing, so its title
    // lands at index 6.
    EXPECT_EQ(linhas[4], "");
    EXPECT_EQ(linhas[5], "");
    EXPECT_EQ(linhas[6], "+------ COMPROVANTE DE VENDA A PRAZO -----+");
}

TEST(SegundaViaCupom, FileNameCarriesNumberIdAndDate)
{
    // Number and id are padded to at least six digits, and the date is year, month, day. The next
    // case shows that a longer number is kept whole: 1234567 keeps its seven digits.
    EXPECT_EQ(salecore::NomeArquivoSegundaViaCupom(4521, 77, QDate(2026, 4, 9)), "COO004521_ID000077_DT20260409.txt");
    EXPECT_EQ(salecore::NomeArquivoSegundaViaCupom(1234567, 1, QDate(2026, 12, 31)), "COO1234567_ID000001_DT20261231.txt");
}

TEST(SegundaViaCupom, FileIsSingleByteAndRewrittenWhole)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QDate dia(2026, 4, 9);
    // Nothing written for a blank text, and no folder made for it.
    EXPECT_EQ(salecore::GravarSegundaViaCupom(pasta.path(), 10, 20, dia, QStringLiteral(" \r\n")), "");
    EXPECT_FALSE(QDir(pasta.path()).exists(QStringLiteral("cupom")));

    const QString caminho = salecore::GravarSegundaViaCupom(pasta.path(), 10, 20, dia,
                                                        QStringLiteral("PÃO DE AÇÚCAR\r\nLINHA 2\r\nLINHA 3\r\n"));
    EXPECT_EQ(caminho, QDir(pasta.path()).filePath(QStringLiteral("cupom/COO000010_ID000020_DT20260409.txt")));
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // Each accented letter must be one Latin-1 byte, where UTF-8 would use two. The literal is
    // split before CAR because C and A are hexadecimal digits and would be read as part of the
    // preceding escape.
    EXPECT_EQ(arquivo.readAll(), QByteArray("P\xC3O DE A\xC7\xDA" "CAR\r\nLINHA 2\r\nLINHA 3\r\n"));
    // Closed before the rewrite so that the next open reads the new content from its start. The
    // same number, id and date give the same path.
    arquivo.close();

    // A shorter text later leaves nothing of the longer one.
    salecore::GravarSegundaViaCupom(pasta.path(), 10, 20, dia, QStringLiteral("UMA\r\n"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), QByteArray("UMA\r\n"));
}

TEST(SegundaViaCupom, UnwritableFolderRaises)
{
    // A failed write must raise, unlike a blank text, which quietly returns an empty path. A plain
    // file named cupom makes it impossible to create the folder.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // A file where the folder should be.
    QFile bloqueio(QDir(pasta.path()).filePath(QStringLiteral("cupom")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    EXPECT_ANY_THROW(salecore::GravarSegundaViaCupom(pasta.path(), 1, 2, QDate(2026, 1, 1), QStringLiteral("X\r\n")));
}

// Builds the sale screen's side of the copy: company and commercial lines in the database, coupon
// lines, payments and till data in memory. Google Test creates a new object for each test, so each
// has its own temporary folder and payment list.
class SegundaViaCupomDocumento : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        ExecCommitted("insert into cademp (acodemp, arazaosocial, anomefantasia, aendereco, acidade, abairro, auf, "
                      "afone) values ('01', 'LOJA UM LTDA', 'LOJA', 'RUA DAS FLORES, 10', 'FORTALEZA', 'CENTRO', "
                      "'CE', '8533330000')");
        // Only the first and third commercial lines are filled, so the copy must join them with no
        // blank line between.
        ExecCommitted("insert into tabparam (acodempresa, alinhacom1, alinhacom3) values ('01', "
                      "'OBRIGADO PELA PREFERENCIA', 'VOLTE SEMPRE!')");
        data::CreateEmpresas();
        data::CreateConfig();
        ASSERT_TRUE(m_pasta.isValid());
        m_pagamentos.Adicionar(3, QStringLiteral("CARTAO"), 80.0, 1);
        m_pagamentos.Adicionar(0, QStringLiteral("DINHEIRO"), 50.0, 1);
        m_pagamentos.Adicionar(80, QStringLiteral("TROCO"), -10.0, 1);
        m_origem.linhasCupom = {QStringLiteral("001 123 ARROZ"), QStringLiteral("OPERADOR: MARIA")};
        // The source holds a pointer to the fixture's own list, so that list must stay alive while
        // the copy is made.
        m_origem.pagamentos = &m_pagamentos;
        m_origem.dataMovimento = QDate(2026, 4, 9);
        m_origem.operador = QStringLiteral("MARIA");
        m_origem.numeroCaixa = 7;
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stops early, so the configuration is released only if it
        // was created. The release goes in the reverse order of the setup.
        if (data::ConfigCreated())
            data::FreeConfig();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    QTemporaryDir m_pasta;
    commerce::TItemsPgto m_pagamentos;
    salecore::TOrigemSegundaViaCupom m_origem;
};

PDV_DB_BACKENDS(SegundaViaCupomDocumento);

// Both a negative id and an id with no row in notas return an empty path and leave the folder
// uncreated.
TEST_P(SegundaViaCupomDocumento, NothingIsWrittenBeforeTheDocumentRowExists)
{
    const QDate dia(2026, 4, 10);
    m_origem.notaId = -1;
    EXPECT_EQ(salecore::Armazenar2ViaCupom(m_origem, m_pasta.path(), dia), "");
    m_origem.notaId = 77; // drawn, but its row not yet committed
    EXPECT_EQ(salecore::Armazenar2ViaCupom(m_origem, m_pasta.path(), dia), "");
    EXPECT_FALSE(QDir(m_pasta.path()).exists(QStringLiteral("cupom")));
}

TEST_P(SegundaViaCupomDocumento, CopyComesFromTheDocumentRowTheCompanyAndTheTill)
{
    // The row's two numbers differ on purpose: nnumero 12 goes into the file name as 000012, while
    // documento is printed in the voucher as stored, leading zeros included.
    ExecCommitted("insert into notas (id, nnumero, documento, acodcliente, anomecliente) values "
                  "(77, 12, '000004521', 42, 'ANA')");
    m_origem.notaId = 77;
    // The date passed here is the one in the file name, 10 April; the voucher's issue date comes
    // from the movement date, 9 April.
    const QString caminho = salecore::Armazenar2ViaCupom(m_origem, m_pasta.path(), QDate(2026, 4, 10));
    ASSERT_EQ(caminho, QDir(m_pasta.path()).filePath(QStringLiteral("cupom/COO000012_ID000077_DT20260410.txt")));
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLatin1(arquivo.readAll());
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    // Two coupon lines, two commercial ones, one voucher (the card's) of 21 lines, the last CR LF.
    ASSERT_EQ(linhas.size(), 2 + 2 + 21 + 1);
    EXPECT_EQ(linhas[0], "001 123 ARROZ");
    EXPECT_EQ(linhas[2].trimmed(), "OBRIGADO PELA PREFERENCIA");
    EXPECT_EQ(linhas[3].trimmed(), "VOLTE SEMPRE!");
    EXPECT_EQ(linhas[6], "+------ COMPROVANTE DE VENDA A PRAZO -----+");
    EXPECT_EQ(linhas[8], "|" + QString(19, u' ') + "LOJA" + QString(18, u' ') + "|");
    EXPECT_EQ(linhas[10], "|" + QString(11, u' ') + "FORTALEZA-CENTRO-CE" + QString(11, u' ') + "|");
    EXPECT_EQ(linhas[13], "| Venda No.: 000004521" + QString(20, u' ') + "|");
    EXPECT_EQ(linhas[14], "| Cliente  : 000042-ANA" + QString(19, u' ') + "|");
    EXPECT_EQ(linhas[15], "| Emissao  : 09/04/2026" + QString(19, u' ') + "|");
    EXPECT_EQ(linhas[17], "| No. Caixa: 007" + QString(26, u' ') + "|");
    // Only the card's 80,00 reaches a voucher; the cash and the change in the same list add none.
    EXPECT_EQ(linhas[18], "| Valor    : R$ 80,00" + QString(21, u' ') + "|");
    EXPECT_EQ(linhas.last(), "");
}

} // namespace
