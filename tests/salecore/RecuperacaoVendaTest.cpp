// The sale recovery file: its format against a golden file (compared parsed), every field
// written and read back, the older Windows-1252 files, unreadable files set aside and
// reported, the retirement, and a writer killed mid-write leaving a whole file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "tef/Transacao.h"
#include "commerce/DocFiscal.h"
#include "core/Cp1252.h"
#include "core/JsonValue.h"
#include "platform/DataSet.h"
#include "salecore/RecuperacaoVenda.h"
#include "tests/CapturaLog.h"
#include "tests/salecore/ArquivosTeste.h"

using core::JsonValue;
using core::Variant;
using namespace salecore;

namespace {

// Objects compared without regard to the order of their members.
bool Iguais(const JsonValue& a, const JsonValue& b, QString& onde)
{
    // The walk stops at the first difference and returns false. Only while unwinding does each
    // level prepend its own member name or index to onde, so a wrong code in the second item reads
    // "items/1/Codigo/". A difference at the root leaves onde empty.
    if (a.kind() != b.kind()) {
        // Integers and doubles of the same value are the same number.
        const bool numeros = (a.kind() == JsonValue::Kind::Integer || a.kind() == JsonValue::Kind::Number)
                             && (b.kind() == JsonValue::Kind::Integer || b.kind() == JsonValue::Kind::Number);
        // This covers one file holding 2 and the other 2.0. The comparison is exact, with no
        // tolerance, so a price that lost its last digits still counts as a difference.
        if (numeros && a.AsNumero() == b.AsNumero())
            return true;
        return false;
    }
    if (a.isObject()) {
        // Equal counts are what make the check work both ways: the loop looks up only the members
        // of a, so a member that only b has would otherwise go unnoticed.
        if (a.MemberCount() != b.MemberCount())
            return false;
        for (int i = 0; i < a.MemberCount(); ++i) {
            const JsonValue* outro = b.Member(a.MemberName(i));
            // The null test must come before the recursive call, which dereferences the pointer.
            // For a missing member the path ends in the name that b lacks.
            if (!outro || !Iguais(a.MemberValue(i), *outro, onde)) {
                onde = a.MemberName(i) + u'/' + onde;
                return false;
            }
        }
        return true;
    }
    if (a.isArray()) {
        // Unlike members of an object, the elements of an array must match position by position:
        // the order of items, payments and cheques is part of the format.
        if (a.Size() != b.Size())
            return false;
        for (int i = 0; i < a.Size(); ++i)
            if (!Iguais(a.At(i), b.At(i), onde)) {
                onde = QString::number(i) + u'/' + onde;
                return false;
            }
        return true;
    }
    // Only scalars of the same kind get here: strings, booleans, nulls and numbers of one kind.
    // The walk above has already dealt with containers and mixed numbers.
    return a == b;
}

// A TEF transaction with constant answers, so that the JSON built for the card payment depends on
// no TEF client. Status, dates and amounts are empty or zero, and the setter and ObterVias do
// nothing.
class Transacao : public tef::TTransacao
{
public:
    tef::TStatusTransacaoTef GetStatus() const override { return {}; }
    void SetStatus(tef::TStatusTransacaoTef) override {}
    bool GetComprovanteImpresso() const override { return true; }
    QString GetCodigoRetorno() const override { return {}; }
    QString GetMensagemOperador() const override { return {}; }
    int GetOperacao() const override { return 0; }
    QString GetRede() const override { return QStringLiteral("REDE"); }
    QString GetNSU() const override { return QStringLiteral("123456"); }
    QString GetNumeroAutorizacao() const override { return QStringLiteral("AUT99"); }
    QString GetNSUTransacaoCancelada() const override { return {}; }
    int GetTipoCartao() const override { return 0; }
    int GetTipoFinanciamento() const override { return 0; }
    core::DateTime GetData024() const override { return {}; }
    QString GetNomeCartao() const override { return QStringLiteral("MASTERCARD"); }
    int GetQtdeParcelas() const override { return 1; }
    double GetValor() const override { return 0; }
    double GetValorDesconto() const override { return 0; }
    void ObterVias(QString&, QString&) const override {}
};

// Googletest builds a new fixture for each test, so no sale, cheque or file passes from one to
// another. The sale and the cheque list are members because the data returned by VendaExemplo only
// points at them and must not outlive the fixture.
class RecuperacaoVendaTest : public ::testing::Test
{
protected:
    // The directory and whatever a test leaves in it, such as set-aside or temporary files, are
    // removed when the fixture is destroyed.
    QTemporaryDir pasta;
    commerce::TzvVenda venda;
    platform::TDataSet cheques;
    // Knows only id 7, the one VendaExemplo gives to the card payment. For another id it returns a
    // null pointer, which means that no transaction was found.
    TBuscaTransacaoTef busca = [](int id) -> tef::ITransacaoPtr {
        return id == 7 ? std::make_shared<Transacao>() : nullptr;
    };

    void SetUp() override
    {
        // The fields are defined before the list is opened, and it must be open before Cheque can
        // append to it.
        DefinirCamposCheques(cheques);
        cheques.Open();
    }

    QString Caminho() const { return pasta.filePath(QStringLiteral("venda_bck.dat")); }
    QString Retirado() const { return pasta.filePath(QStringLiteral("venda_bck_temp.dat")); }

    // Adds an item to the fixture's sale and returns it, so that the caller can still set a
    // discount or cancel it. The sale owns the item; the returned pointer must not be deleted.
    commerce::TDFItem* Item(const QString& codigo, double preco, double quant, const QString& dados = {})
    {
        auto item = std::make_unique<commerce::TDFItem>(nullptr);
        item->SetCodigo(codigo);
        item->SetValorUnit(preco);
        item->SetQuant(quant);
        item->SetDadosItem(dados);
        return venda.Itens().Adicionar(std::move(item));
    }

    // Only the four parameters differ between cheques. The remaining values are constants that
    // ChequesVoltamParaALista expects again after the round trip, and emit_id is left unset on
    // purpose of that test's Null check, so a change here must be matched there.
    void Cheque(const QString& documento, const QString& banco, double valor, const core::DateTime& data)
    {
        cheques.Append();
        cheques.FieldByName(QStringLiteral("Id")).SetValue(Variant(11));
        cheques.FieldByName(QStringLiteral("Cliente_id")).SetValue(Variant(42));
        cheques.FieldByName(QStringLiteral("documento")).SetValue(Variant(documento));
        cheques.FieldByName(QStringLiteral("Data")).SetValue(Variant(data));
        cheques.FieldByName(QStringLiteral("tipo")).SetValue(Variant(QStringLiteral("F")));
        cheques.FieldByName(QStringLiteral("Valor")).SetValue(Variant(valor));
        cheques.FieldByName(QStringLiteral("banco")).SetValue(Variant(banco));
        cheques.FieldByName(QStringLiteral("agencia")).SetValue(Variant(QStringLiteral("1234-5")));
        cheques.FieldByName(QStringLiteral("conta_no")).SetValue(Variant(QStringLiteral("98765-0")));
        cheques.FieldByName(QStringLiteral("cheque_no")).SetValue(Variant(QStringLiteral("000101")));
        cheques.FieldByName(QStringLiteral("cpf_cnpj")).SetValue(Variant(QStringLiteral("12345678909")));
        cheques.FieldByName(QStringLiteral("Categoria_ID")).SetValue(Variant(3));
        cheques.FieldByName(QStringLiteral("Situacao1")).SetValue(Variant(QStringLiteral("O")));
        cheques.FieldByName(QStringLiteral("observacoes")).SetValue(Variant(QStringLiteral("pré-datado")));
        cheques.Post();
    }

    // The sale of the golden file: three items, the second with a unit discount, the
    // third cancelled; a cash payment and a TEF card payment; one cheque.
    TDadosRecuperacaoVenda VendaExemplo()
    {
        // The sale is opened before items and payments are added. Call this once per test: the
        // cheque is appended to the fixture's list without emptying it, so a second call would
        // leave two.
        venda.Abrir();
        Item(QStringLiteral("1001"), 10.5, 2, QStringLiteral("Lote=A1"));
        // Price, quantity and unit discount all have fractions (4.99, 1.5 and 0.5), so a field
        // rounded or swapped with another shows up in the comparisons.
        commerce::TDFItem* segundo = Item(QStringLiteral("1002"), 4.99, 1.5);
        segundo->SetValorDesconto(0.5);
        Item(QStringLiteral("7891000100103"), 3, 1)->SetCancelado(true);
        venda.SetValorDesconto(1.25);
        // The numeric codes 0 and 3 appear in the file as the two-digit texts "00" and "03", which
        // is what the reading test expects.
        venda.Pagamentos().Adicionar(0, QStringLiteral("Dinheiro"), 10, 1)->SetEfetuado(true);
        commerce::TItemPgto* cartao = venda.Pagamentos().Adicionar(3, QStringLiteral("Cartão"), 15, 2);
        // Must stay equal to the id that busca recognises, or the lookup finds no transaction for
        // this payment.
        cartao->SetTransacaoId(7);
        Cheque(QStringLiteral("341-000101"), QStringLiteral("341"), 20, core::DateTime::encodeDate(2026, 12, 31));

        // Fields not assigned below keep their defaults. The round-trip test relies on that for
        // enderecoConsumidor, codEntregador and corretorId, which it expects back as Null.
        TDadosRecuperacaoVenda d;
        d.tipoTabelaPrecos = core::TTipoTabelaPrecos::ttpAtacadoAV;
        d.operacao = TOperacao::opFechandoCupom;
        d.modoEmissaoNormal = false;
        d.codigoDoPagamento = QStringLiteral("03");
        d.codigoDoPagamentoCartao = QStringLiteral("31");
        // Kept as text for its leading zeros: as a number it would come back as 123.
        d.numCoo = QStringLiteral("000123");
        d.modelo = QStringLiteral("65");
        d.modoOperacao = 3;
        d.produtoConsultado = QStringLiteral("1002");
        d.qtdeParcelas = 2;
        d.idBandeira = 5;
        d.codBandeira = QStringLiteral("MC");
        d.nomeBandeira = QStringLiteral("Mastercard");
        d.usuarioResponsavel = 9;
        d.descricao = QStringLiteral("Açúcar cristal");
        d.codigoProduto = QStringLiteral("1002");
        d.clienteId = Variant(42);
        d.nomeConsumidor = Variant(QStringLiteral("José da Conceição"));
        d.ufConsumidor = Variant(QStringLiteral("CE"));
        d.numeroConsumidor = 120;
        d.vendedorId = Variant(3);
        d.tipoFrete = QStringLiteral("9");
        d.valorFrete = 7.5;
        d.vrTrocoPara = 50;
        d.creditoDisponivel = 1234.56;
        d.delivery = true;
        d.notaId = 881;
        d.pedidoId = Variant(77);
        d.sumVrParcelado = 30;
        d.numeroNotaManual = Variant(4455);
        d.notaManual = true;
        // The 44 digits fit no built-in integer, and a double would round them, so the key has to
        // travel as text.
        d.chaveAcesso = QStringLiteral("23261212345678000190650010000001231000001234");
        d.vrDelivery = 12.3;
        d.entregaId = Variant(5);
        d.stateAnterior = TfrmVendaState::vsEmPagamento;
        d.state = TfrmVendaState::vsPagamentoRealizado;
        d.waitState = TWaitState::wsValor;
        d.estagio = 3;
        // Sets bits 0, 1, 2, 4, 5 and 16. Bit 16 makes the round trip fail if the flags are ever
        // squeezed into 16 bits.
        d.flagsCancelamento = 0x10037;
        // These are pointers to the fixture's members, not copies: a change to the sale or the
        // cheques after this call is seen by the next save made with the same data.
        d.venda = &venda;
        d.cheques = &cheques;
        return d;
    }
};

TEST_F(RecuperacaoVendaTest, ArquivoGravadoSegueOFormatoDoArquivoDeReferencia)
{
    // Code 4 is needed here because the card payment code is written only under it.
    const QString json = MontarJsonRecuperacao(VendaExemplo(), 4, busca);
    EXPECT_FALSE(json.contains(u'\n')) << "no indentation, no final line break";
    const QByteArray golden = Ler(QStringLiteral(PDV_SALE_TEST_DATA "/venda_bck_golden.dat"));
    // Stops at once when the golden file is missing or empty, instead of reporting a puzzling
    // difference later.
    ASSERT_FALSE(golden.isEmpty());
    QString onde;
    // Both sides are parsed first, so member order and notation such as 2 against 2.0 do not
    // matter. On failure the message gives the path to the difference and the JSON produced, which
    // helps when the format is changed on purpose and the golden file must follow.
    EXPECT_TRUE(Iguais(JsonValue::Parse(QString::fromUtf8(golden)), JsonValue::Parse(json), onde)) << onde.toStdString()
        << "\n" << json.toStdString();
}

TEST_F(RecuperacaoVendaTest, ArquivoDeReferenciaLidoDevolveAVenda)
{
    // Reads the golden file itself and not one just written. A mistake made alike in the writer
    // and the reader would pass a round trip, but it fails here.
    const TVendaRecuperada r =
        InterpretarRecuperacao(Ler(QStringLiteral(PDV_SALE_TEST_DATA "/venda_bck_golden.dat")), 4);
    EXPECT_EQ(r.dados.operacao, TOperacao::opFechandoCupom);
    EXPECT_EQ(r.dados.estagio, 3);
    ASSERT_EQ(r.itens.size(), 3u);
    // Items are numbered from 1, in the order in which VendaExemplo added them.
    EXPECT_EQ(r.itens[0], (TItemRecuperacao{1, "1001", 10.5, 2, 0, false, false, "Lote=A1"}));
    EXPECT_EQ(r.itens[1], (TItemRecuperacao{2, "1002", 4.99, 1.5, 0.5, false, false, ""}));
    EXPECT_TRUE(r.itens[2].cancelado);
    ASSERT_EQ(r.pgtos.size(), 2u);
    // Cash has code 0 and still fills two digits, so it cannot be confused with a missing code.
    EXPECT_EQ(r.pgtos[0].codigo, "00");
    EXPECT_TRUE(r.pgtos[0].efetuado);
    EXPECT_EQ(r.pgtos[1].codigo, "03");
    EXPECT_EQ(r.pgtos[1].transacaoId, 7);
    EXPECT_DOUBLE_EQ(r.vrDescontoTotal, 1.25);
    ASSERT_EQ(r.cheques.size(), 1u);
    EXPECT_EQ(r.cheques[0].banco, "341");
}

// Every field of the screen goes to the file and comes back as it was.
TEST_F(RecuperacaoVendaTest, CadaCampoVoltaComoFoiGravado)
{
    const TDadosRecuperacaoVenda d = VendaExemplo();
    // Written and read under the same code 4; under another, codigoDoPagamentoCartao would come
    // back empty and its case below would fail.
    SalvarVenda(d, 4, Caminho(), busca);
    TVendaRecuperada r;
    ASSERT_EQ(LerArquivoRecuperacao(Caminho(), 4, r).situacao, TResultadoRecuperacao::Situacao::Lido);
    const TDadosRecuperacaoVenda& l = r.dados;

    // Pairs a field's name with its check, so that a failure names the field. A new field needs a
    // case here and also a value other than its default in VendaExemplo; otherwise a field that is
    // never written would still compare equal.
    struct Caso
    {
        const char* campo;
        std::function<bool()> igual;
    };
    // The amounts are compared with == and not with a tolerance, because a value such as 1234.56
    // must survive the trip through text unchanged. The lambdas refer to l, d and r, which outlive
    // the table.
    const Caso casos[] = {
        {"tipoTabelaPrecos", [&] { return l.tipoTabelaPrecos == d.tipoTabelaPrecos; }},
        {"operacao", [&] { return l.operacao == d.operacao; }},
        {"modoEmissaoNormal", [&] { return l.modoEmissaoNormal == d.modoEmissaoNormal && r.modoEmissaoInformado; }},
        {"codigoDoPagamento", [&] { return l.codigoDoPagamento == d.codigoDoPagamento; }},
        {"codigoDoPagamentoCartao", [&] { return l.codigoDoPagamentoCartao == d.codigoDoPagamentoCartao; }},
        {"numCoo", [&] { return l.numCoo == d.numCoo; }},
        {"modelo", [&] { return l.modelo == d.modelo; }},
        {"modoOperacao", [&] { return l.modoOperacao == d.modoOperacao; }},
        {"produtoConsultado", [&] { return l.produtoConsultado == d.produtoConsultado; }},
        {"qtdeParcelas", [&] { return l.qtdeParcelas == d.qtdeParcelas; }},
        {"idBandeira", [&] { return l.idBandeira == d.idBandeira; }},
        {"codBandeira", [&] { return l.codBandeira == d.codBandeira; }},
        {"nomeBandeira", [&] { return l.nomeBandeira == d.nomeBandeira; }},
        {"usuarioResponsavel", [&] { return l.usuarioResponsavel == d.usuarioResponsavel; }},
        {"descricao", [&] { return l.descricao == d.descricao; }},
        {"codigoProduto", [&] { return l.codigoProduto == d.codigoProduto; }},
        {"clienteId", [&] { return l.clienteId == d.clienteId; }},
        {"nomeConsumidor", [&] { return l.nomeConsumidor == d.nomeConsumidor; }},
        {"enderecoConsumidor (Null)", [&] { return l.enderecoConsumidor.isNull(); }},
        {"ufConsumidor", [&] { return l.ufConsumidor == d.ufConsumidor; }},
        {"numeroConsumidor", [&] { return l.numeroConsumidor == d.numeroConsumidor; }},
        {"vendedorId", [&] { return l.vendedorId == d.vendedorId; }},
        {"codEntregador (Null)", [&] { return l.codEntregador.isNull(); }},
        {"tipoFrete", [&] { return l.tipoFrete == d.tipoFrete; }},
        {"valorFrete", [&] { return l.valorFrete == d.valorFrete; }},
        {"vrTrocoPara", [&] { return l.vrTrocoPara == d.vrTrocoPara; }},
        {"creditoDisponivel", [&] { return l.creditoDisponivel == d.creditoDisponivel; }},
        {"delivery", [&] { return l.delivery == d.delivery; }},
        {"notaId", [&] { return l.notaId == d.notaId; }},
        {"pedidoId", [&] { return l.pedidoId == d.pedidoId; }},
        {"sumVrParcelado", [&] { return l.sumVrParcelado == d.sumVrParcelado; }},
        // The manual note number is its own field, not the broker's.
        {"numeroNotaManual", [&] { return l.numeroNotaManual == Variant(4455) && l.corretorId.isNull(); }},
        {"notaManual", [&] { return l.notaManual == d.notaManual; }},
        {"chaveAcesso", [&] { return l.chaveAcesso == d.chaveAcesso; }},
        {"vrDelivery", [&] { return l.vrDelivery == d.vrDelivery; }},
        {"entregaId", [&] { return l.entregaId == d.entregaId; }},
        {"stateAnterior", [&] { return l.stateAnterior == d.stateAnterior; }},
        {"state", [&] { return l.state == d.state; }},
        {"waitState", [&] { return l.waitState == d.waitState; }},
        {"estagio", [&] { return l.estagio == d.estagio; }},
        {"flagsCancelamento", [&] { return l.flagsCancelamento == d.flagsCancelamento; }},
        {"descontoSubtotal", [&] { return r.vrDescontoTotal == 1.25 && r.percAcrescimoTotal == 0; }},
    };
    for (const Caso& c : casos)
        EXPECT_TRUE(c.igual()) << c.campo;
}

// The identifiers of the enumerations and the kinds of variant each come back.
TEST_F(RecuperacaoVendaTest, EnumeracoesEVariantesVoltam)
{
    // Walks the two enumerations from 0 up to the named bounds, in every combination. An
    // enumerator added after either bound is not covered until the bound is moved.
    for (int s = 0; s <= static_cast<int>(TfrmVendaState::vsFechandoCupom); ++s)
        for (int w = 0; w <= static_cast<int>(TWaitState::wsPercentual); ++w) {
            // Neither the sale nor the cheque list is set, so this also shows that the JSON can be
            // built and read back without them.
            TDadosRecuperacaoVenda d;
            d.state = static_cast<TfrmVendaState>(s);
            d.waitState = static_cast<TWaitState>(w);
            // The remainder keeps the value between 0 and 6 whatever the state is: state 8, for
            // instance, would use price table 1.
            d.tipoTabelaPrecos = static_cast<core::TTipoTabelaPrecos>(s % 7);
            const TVendaRecuperada r = InterpretarRecuperacao(MontarJsonRecuperacao(d, 0).toUtf8(), 0);
            EXPECT_EQ(r.dados.state, d.state);
            EXPECT_EQ(r.dados.waitState, d.waitState);
            EXPECT_EQ(r.dados.tipoTabelaPrecos, d.tipoTabelaPrecos);
        }

    // The integer 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes back wrong
    // if it ever passes through one. The euro sign lies outside Latin-1 but exists in
    // Windows-1252, and zero must stay distinct from Null.
    const Variant variantes[] = {
        Variant::null(), Variant(0), Variant(int64_t(9007199254740993)), Variant(-2.5),
        Variant(QStringLiteral("Conceição €")), Variant::ansiString(QStringLiteral("Gonçalves")),
        Variant(true), Variant(core::DateTime::encodeDateTime(2026, 12, 14, 19, 30, 0, 0)),
        // A long text spans several Base64 lines.
        Variant(QString(300, u'x')),
    };
    for (const Variant& v : variantes) {
        TDadosRecuperacaoVenda d;
        d.observacaoEntrega = v;
        const QString json = MontarJsonRecuperacao(d, 0);
        const TVendaRecuperada r = InterpretarRecuperacao(json.toUtf8(), 0);
        EXPECT_TRUE(r.dados.observacaoEntrega == v) << v.toString().toStdString();
        // Strings are stored single-byte and come back as such.
        const core::VarType tipo = v.type() == core::VarType::OleStr ? core::VarType::String : v.type();
        EXPECT_EQ(r.dados.observacaoEntrega.type(), tipo);
    }
}

TEST_F(RecuperacaoVendaTest, Base64EmLinhasDe76ComCRLF)
{
    // A line of 76 Base64 characters carries 57 bytes, so 200 characters of text need at least
    // four lines. That gives the loop below several full lines to check.
    const QString texto = VarianteParaTexto(Variant(QString(200, u'y')));
    const QStringList linhas = texto.split(QStringLiteral("\r\n"));
    ASSERT_GT(linhas.size(), 2);
    // The loop stops before the last line, the only one that may be shorter than 76.
    for (int i = 0; i + 1 < linhas.size(); ++i)
        EXPECT_EQ(linhas[i].size(), 76);
    EXPECT_LE(linhas.last().size(), 76);
    EXPECT_FALSE(texto.contains(QStringLiteral("\n\n")));
    // Null is stored as an empty text, and an empty text is read back as Null. That is how a
    // customer field left blank survives the file.
    EXPECT_TRUE(VarianteParaTexto(Variant::null()).isEmpty());
    EXPECT_TRUE(TextoParaVariante(QString()).isNull());
    // A character outside the Base64 alphabet must raise an error and not be skipped, because the
    // reader depends on that error to set a damaged file aside.
    EXPECT_THROW(TextoParaVariante(QStringLiteral("AAAA*AAA")), core::EConvertError);
    EXPECT_THROW(VarianteParaTexto(Variant()), core::Exception) << "an unassigned variant cannot be written";
}

TEST_F(RecuperacaoVendaTest, CodigoDoPagamentoCartaoSoNaInstalacao4)
{
    TDadosRecuperacaoVenda d;
    d.codigoDoPagamentoCartao = QStringLiteral("31");
    // Under another code the member is left out altogether, not written with an empty value.
    const QString json = MontarJsonRecuperacao(d, 2);
    EXPECT_FALSE(json.contains(QStringLiteral("CodigoDoPagamentoCartao")));
    EXPECT_TRUE(MontarJsonRecuperacao(d, 4).contains(QStringLiteral("\"CodigoDoPagamentoCartao\":\"31\"")));
    // A file written under code 4 is not read for it under another.
    EXPECT_TRUE(InterpretarRecuperacao(MontarJsonRecuperacao(d, 4).toUtf8(), 2).dados.codigoDoPagamentoCartao.isEmpty());
}

// Discount or surcharge, never both.
TEST_F(RecuperacaoVendaTest, DescontoOuAcrescimoDoSubtotal)
{
    // The first pair is what the file says; the second is what the reader must make of it.
    struct Caso
    {
        double desconto, acrescimo, descontoLido, acrescimoLido;
    };
    // With 5 and 10 both present the discount wins and the surcharge is dropped. A discount of
    // 0.00005 counts as zero, so the surcharge of 10 is taken; a surcharge of 0.00005 also reads
    // as zero.
    const Caso casos[] = {
        {5, 0, 5, 0}, {0, 10, 0, 10}, {5, 10, 5, 0}, {0.00005, 10, 0, 10}, {0, 0.00005, 0, 0},
    };
    for (const Caso& c : casos) {
        // The JSON is built by hand because the case with both values, which the reader must
        // resolve, should not depend on what the writer would produce. The other members are
        // absent, which the reader accepts.
        JsonValue o = JsonValue::Object();
        o.Set(QStringLiteral("Vr_Desconto_Total"), c.desconto);
        o.Set(QStringLiteral("Perc_Acrescimo_Total"), c.acrescimo);
        const TVendaRecuperada r = InterpretarRecuperacao(o.ToJson().toUtf8(), 0);
        EXPECT_DOUBLE_EQ(r.vrDescontoTotal, c.descontoLido) << c.desconto << " " << c.acrescimo;
        EXPECT_DOUBLE_EQ(r.percAcrescimoTotal, c.acrescimoLido) << c.desconto << " " << c.acrescimo;
    }
}

TEST_F(RecuperacaoVendaTest, ModoDeEmissaoSoQuandoOArquivoOInforma)
{
    // An empty object is a valid file, and its missing members take their defaults. As the default
    // mode is normal, the separate flag is the only way to tell "not stated" from "stated as
    // normal".
    EXPECT_FALSE(InterpretarRecuperacao("{}", 0).modoEmissaoInformado);
    EXPECT_TRUE(InterpretarRecuperacao("{}", 0).dados.modoEmissaoNormal);
    const TVendaRecuperada r = InterpretarRecuperacao("{\"ModoEmissaoNormal\":false}", 0);
    EXPECT_TRUE(r.modoEmissaoInformado);
    EXPECT_FALSE(r.dados.modoEmissaoNormal);
}

// Older files are Windows-1252; a file in UTF-8 keeps characters that code page lacks.
TEST_F(RecuperacaoVendaTest, ArquivoEmWindows1252AindaELido)
{
    // The accented letters and the euro sign are single bytes in Windows-1252 and do not form
    // valid UTF-8 sequences there. That lets the reader recognise the older encoding.
    const QString texto = QStringLiteral("Feijão, pé-de-moleque € 5");
    const QByteArray cp1252 = "{\"Descricao\":\"" + core::ToCp1252(texto)
                              + "\",\"items\":[{\"id\":1,\"Codigo\":\"1\",\"DadosBundle\":\""
                              + core::ToCp1252(QStringLiteral("Obs=Açaí")) + "\"}]}";
    // Invalid bytes decode to replacement characters and do not encode back to the same bytes. If
    // the round trip did match, the file would be read as UTF-8 and the test would prove nothing
    // about the older encoding.
    ASSERT_FALSE(QString::fromUtf8(cp1252).toUtf8() == cp1252) << "the fixture is not valid UTF-8";
    Escrever(Caminho(), cp1252);
    TVendaRecuperada r;
    ASSERT_EQ(LerArquivoRecuperacao(Caminho(), 0, r).situacao, TResultadoRecuperacao::Situacao::Lido);
    EXPECT_EQ(r.dados.descricao, texto);
    ASSERT_EQ(r.itens.size(), 1u);
    EXPECT_EQ(r.itens[0].dadosBundle, QStringLiteral("Obs=Açaí"));

    TDadosRecuperacaoVenda d;
    // The check mark and the clef do not exist in Windows-1252, and the clef also needs a
    // surrogate pair in a QString. The quotes, the backslash and the tab test the JSON escaping.
    d.descricao = QStringLiteral("Café ✓ 𝄞 \"aspas\" \\ \t fim");
    SalvarVenda(d, 0, Caminho());
    const QByteArray bytes = Ler(Caminho());
    EXPECT_TRUE(bytes.contains(QStringLiteral("Café ✓").toUtf8())) << "written in UTF-8, not escaped";
    ASSERT_EQ(LerArquivoRecuperacao(Caminho(), 0, r).situacao, TResultadoRecuperacao::Situacao::Lido);
    EXPECT_EQ(r.dados.descricao, d.descricao);
}

// A file that cannot be read is renamed aside, whole, and the reason handed back.
TEST_F(RecuperacaoVendaTest, ArquivoIlegivelESeparadoEInformado)
{
    SalvarVenda(VendaExemplo(), 0, Caminho(), busca);
    // A well-formed file is the source of the truncated case: cut in half, its outer object is
    // never closed.
    const QByteArray bom = Ler(Caminho());
    struct Caso
    {
        const char* nome;
        QByteArray bytes;
    };
    // The first four cases are not a JSON object at all; the others are valid JSON with one member
    // of a wrong kind or value. The garbage case gives its length because it starts with a zero
    // byte, where a plain C string would end and repeat the empty case. 99999999999 does not fit a
    // 32-bit integer, and "100" is longer than the two digits of a payment code.
    const Caso casos[] = {
        {"truncado", bom.left(bom.size() / 2)},
        {"vazio", QByteArray()},
        {"lixo", QByteArray("\x00\xff\xfe garbage \x01", 14)},
        {"lista", "[1,2]"},
        {"estado desconhecido", "{\"State\":\"vsVoando\"}"},
        {"operação que não é nome", "{\"Operacao\":2}"},
        {"variante corrompida", "{\"ClienteId\":\"@@@@\"}"},
        {"variante truncada", "{\"ClienteId\":\"AwA=\"}"},
        {"itens que não são lista", "{\"items\":{}}"},
        {"item que não é objeto", "{\"items\":[1]}"},
        {"código de pagamento", "{\"pgtos\":[{\"Codigo\":\"x1\"}]}"},
        {"código de pagamento de três dígitos", "{\"pgtos\":[{\"Codigo\":\"100\"}]}"},
        {"estágio fora do intervalo", "{\"EstagioOperacao\":99999999999}"},
        {"tabela desconhecida", "{\"TipoTabelaPrecos\":\"ttpNenhuma\"}"},
    };
    for (const Caso& c : casos) {
        // The file has to be written again in each round, since the previous one renamed it away.
        Escrever(Caminho(), c.bytes);
        // A new capture for each case, so a line left by an earlier case cannot satisfy the check
        // at the end of this one.
        auto log = InstalarCapturaLog();
        TVendaRecuperada r;
        const TResultadoRecuperacao res = LerArquivoRecuperacao(Caminho(), 0, r);
        EXPECT_EQ(res.situacao, TResultadoRecuperacao::Situacao::Separado) << c.nome;
        EXPECT_TRUE(res.erro.startsWith(QStringLiteral("Arquivo de recuperação da venda inválido"))) << c.nome << ": "
                                                                                                  << res.erro.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Caminho())) << c.nome;
        // The end of the name must differ even between files set aside in quick succession, as
        // happens in this loop. Otherwise one would overwrite another and the count after the loop
        // would fall short.
        EXPECT_TRUE(res.caminhoSeparado.startsWith(Caminho() + QStringLiteral(".invalido-"))) << c.nome;
        EXPECT_EQ(Ler(res.caminhoSeparado), c.bytes) << c.nome << ": never deleted, never changed";
        EXPECT_FALSE(log->Linhas().isEmpty()) << c.nome;
    }
    // Each case kept its own copy.
    EXPECT_EQ(QDir(pasta.path()).entryList({QStringLiteral("venda_bck.dat.invalido-*")}).size(),
              static_cast<int>(std::size(casos)));
}

TEST_F(RecuperacaoVendaTest, SemArquivoNaoHaVenda)
{
    TVendaRecuperada r;
    const TResultadoRecuperacao res = LerArquivoRecuperacao(Caminho(), 0, r);
    // Having no file is the ordinary start with nothing to recover, so it is kept apart from
    // Separado and carries no error text.
    EXPECT_EQ(res.situacao, TResultadoRecuperacao::Situacao::SemArquivo);
    EXPECT_TRUE(res.erro.isEmpty());
}

// The retired copy replaces the older one; a second retirement only warns.
TEST_F(RecuperacaoVendaTest, RetirarGuardaACopiaEAvisaNaSegundaVez)
{
    // An older retired copy is already in place, so the retirement has to replace its target and
    // not fail because it exists.
    Escrever(Retirado(), "antigo");
    SalvarVenda(VendaExemplo(), 0, Caminho(), busca);
    // Taken before the retirement, because afterwards the file is no longer at this path.
    const QByteArray conteudo = Ler(Caminho());
    auto log = InstalarCapturaLog();
    EXPECT_TRUE(ApagarArquivoDeRecuperacao(Caminho(), Retirado()));
    EXPECT_FALSE(QFileInfo::exists(Caminho()));
    EXPECT_EQ(Ler(Retirado()), conteudo);
    EXPECT_TRUE(log->Contem(core::LogLevel::Debug, QStringLiteral("Criando backup do arquivo de recuperação")));
    EXPECT_TRUE(log->Contem(core::LogLevel::Debug, QStringLiteral("Arquivo apagado com sucesso")));

    // The source is gone now. The call must find that out before it touches the retired copy, or
    // the only remaining copy of the sale would be lost; the last check below holds it to that.
    EXPECT_FALSE(ApagarArquivoDeRecuperacao(Caminho(), Retirado()));
    EXPECT_TRUE(log->Contem(core::LogLevel::Warn, QStringLiteral("ApagarArquivoDeRecuperacao: arquivo não encontrado")));
    EXPECT_EQ(Ler(Retirado()), conteudo);
}

// A write that cannot be finished leaves the old file as it was.
TEST_F(RecuperacaoVendaTest, FalhaAoGravarDeixaOArquivoAnterior)
{
    Escrever(Caminho(), "{\"NumCoo\":\"1\"}");
    // A directory occupies the name of the temporary file, so opening it for writing fails even
    // for a user whom file permissions would not stop.
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("venda_bck.dat.tmp"))); // the temporary cannot be created
    TDadosRecuperacaoVenda d;
    d.numCoo = QStringLiteral("2");
    EXPECT_THROW(SalvarVenda(d, 0, Caminho()), core::EFileError);
    EXPECT_EQ(Ler(Caminho()), "{\"NumCoo\":\"1\"}");

    // With the name free again, the second failure can come only from the content and not from the
    // file system.
    ASSERT_TRUE(QDir(pasta.path()).rmdir(QStringLiteral("venda_bck.dat.tmp")));
    d.vendedorId = Variant(); // unassigned: cannot be written
    EXPECT_THROW(SalvarVenda(d, 0, Caminho()), core::Exception);
    EXPECT_EQ(Ler(Caminho()), "{\"NumCoo\":\"1\"}");
}

TEST_F(RecuperacaoVendaTest, ChequesVoltamParaALista)
{
    // Called only for the cheque it adds to the list; the returned data is not used.
    VendaExemplo();
    Cheque(QStringLiteral("001-000202"), QStringLiteral("001"), 35.7, core::DateTime::encodeDate(2027, 1, 15));
    // Moves off the last record, where appending left the list. A save that walks the cheques
    // without returning to the starting record would then be noticed.
    cheques.SetRecNo(1);
    TDadosRecuperacaoVenda d;
    d.cheques = &cheques;
    SalvarVenda(d, 0, Caminho());
    EXPECT_EQ(cheques.RecNo(), 1) << "the screen's list keeps its position";
    cheques.Edit();
    SalvarVenda(d, 0, Caminho());
    EXPECT_EQ(cheques.State(), core::DataSetState::Edit) << "an edit in progress is not posted by a save";
    cheques.Cancel();

    TVendaRecuperada r;
    ASSERT_EQ(LerArquivoRecuperacao(Caminho(), 0, r).situacao, TResultadoRecuperacao::Situacao::Lido);
    platform::TDataSet lista;
    DefinirCamposCheques(lista);
    // With cached updates on, the rows put in by the restore would count as pending changes, to be
    // sent to the database later, unless their log is merged.
    lista.SetCachedUpdates(true);
    lista.Open();
    lista.Append();
    // A row from an earlier sale. The restore must clear it, so the count below is 2 and not 3.
    lista.FieldByName(QStringLiteral("documento")).SetValue(Variant(QStringLiteral("velho")));
    lista.Post();
    RestaurarCheques(lista, r.cheques);

    EXPECT_FALSE(lista.UpdatesPending()) << "change log merged";
    ASSERT_EQ(lista.RecordCount(), 2);
    // The last row is the second cheque, so this also checks that the order of the file is kept.
    lista.Last();
    EXPECT_EQ(lista.FieldByName(QStringLiteral("banco")).Value().toString(), "001");
    EXPECT_EQ(lista.FieldByName(QStringLiteral("agencia")).Value().toString(), "1234-5");
    EXPECT_EQ(lista.FieldByName(QStringLiteral("conta_no")).Value().toString(), "98765-0");
    EXPECT_EQ(lista.FieldByName(QStringLiteral("cheque_no")).Value().toString(), "000101");
    EXPECT_DOUBLE_EQ(lista.FieldByName(QStringLiteral("Valor")).Value().toDouble(), 35.7);
    EXPECT_EQ(lista.FieldByName(QStringLiteral("Data")).Value().toDateTime().value(),
              core::DateTime::encodeDate(2027, 1, 15).value());
    EXPECT_EQ(lista.FieldByName(QStringLiteral("Cliente_id")).Value(), Variant(42));
    EXPECT_EQ(lista.FieldByName(QStringLiteral("Categoria_ID")).Value(), Variant(3));
    EXPECT_EQ(lista.FieldByName(QStringLiteral("Situacao1")).Value().toString(), "O");
    EXPECT_EQ(lista.FieldByName(QStringLiteral("observacoes")).Value().toString(), "pré-datado");
    // Cheque never fills this field; it must come back as Null and not as zero or an empty text.
    EXPECT_TRUE(lista.FieldByName(QStringLiteral("emit_id")).Value().isNull());
}

// The payments rebuilt from the file join the sale as the file had them.
TEST_F(RecuperacaoVendaTest, PagamentoMontadoComOuSemTef)
{
    // Both a TEF transaction and a POS are filled in, so that the flag passed to
    // MontarParametrosPagamento alone decides which of the two reaches the payment.
    TPgtoRecuperacao p;
    p.codigo = QStringLiteral("03");
    p.descricao = QStringLiteral("Cartão");
    p.valor = 15.25;
    p.qtdeParcelas = 2;
    p.transacaoId = 7;
    p.posId = 4;
    p.percTaxaADMCartao = 2.5;
    struct Caso
    {
        bool tef;
        int transacao, pos;
    };
    // With TEF the payment keeps transaction 7 and its POS becomes -1; without it the transaction
    // becomes -1 and POS 4 is kept. Here -1 stands for none.
    for (const Caso c : {Caso{true, 7, -1}, Caso{false, -1, 4}}) {
        commerce::TzvVenda v;
        v.Abrir();
        // Goes through the sale itself and not only the parameters, which also shows the text "03"
        // turning back into code 3.
        commerce::TItemPgto* pg = v.Pagamentos().AdicionarDeParametros(MontarParametrosPagamento(p, c.tef));
        EXPECT_EQ(pg->Codigo(), 3);
        EXPECT_EQ(pg->Descricao(), "Cartão");
        EXPECT_DOUBLE_EQ(static_cast<double>(pg->Valor()), 15.25);
        EXPECT_EQ(pg->QtdeParcelas(), 2);
        EXPECT_EQ(pg->TransacaoId(), c.transacao);
        EXPECT_EQ(pg->PosId(), c.pos);
        EXPECT_DOUBLE_EQ(pg->PercTaxaADMCartao(), 2.5);
    }
}

// Returns the nine permission bits. When the file cannot be examined it returns 0777, which equals
// neither 0600 nor 0644, so a missing file fails the checks.
mode_t Modo(const QString& caminho)
{
    struct stat st{};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? (st.st_mode & 0777) : mode_t(0777);
}

// Under the usual umask, every copy of the file is its owner's only: the saved file, over one
// an older version left readable by all, the writer thread's, the retired copy of such an
// older file and a file set aside.
TEST_F(RecuperacaoVendaTest, CadaCopiaDoArquivoESoDoDono)
{
    // The umask belongs to the whole process, so the earlier value is kept and put back at the
    // end. With 022 a file created with the usual 0666 gets 0644, whatever the environment of the
    // test run.
    const mode_t umaskAntes = ::umask(022);
    Escrever(Caminho(), "{}");
    // Confirms the starting point: if the file were already private, finding 0600 after the save
    // would prove nothing.
    ASSERT_EQ(Modo(Caminho()), 0644u);
    SalvarVenda(VendaExemplo(), 0, Caminho(), busca);
    EXPECT_EQ(Modo(Caminho()), 0600u) << "saved";

    Escrever(Caminho(), "{}");
    {
        TGravadorRecuperacao gravador;
        gravador.Gravar(Caminho(), JsonValue::Object());
        // Gravar only hands the content to the writer, so the mode can be examined only after this
        // wait.
        gravador.Aguardar();
    }
    EXPECT_EQ(Modo(Caminho()), 0600u) << "saved off the keyboard's thread";

    Escrever(Caminho(), "{}");
    Escrever(Retirado(), "antigo");
    ASSERT_TRUE(ApagarArquivoDeRecuperacao(Caminho(), Retirado()));
    EXPECT_EQ(Modo(Retirado()), 0600u) << "retired";

    // Valid JSON whose items are not a list, which is enough for the reader to set the file aside.
    Escrever(Caminho(), "{\"items\":{}}");
    TVendaRecuperada r;
    const TResultadoRecuperacao res = LerArquivoRecuperacao(Caminho(), 0, r);
    ASSERT_EQ(res.situacao, TResultadoRecuperacao::Situacao::Separado);
    EXPECT_EQ(Modo(res.caminhoSeparado), 0600u) << "set aside";
    ::umask(umaskAntes);
}

// The DEBUG line of a save shows the file with the customer's personal data masked, each in
// the kind the file gives it, and nothing else changed; the file keeps them as they are. The
// same from the writer thread.
TEST_F(RecuperacaoVendaTest, LogDeDepuracaoMascaraOsDadosPessoais)
{
    TDadosRecuperacaoVenda d = VendaExemplo();
    // The pointer to member lets one loop fill the fields, while the key finds the same value in
    // the file and in the log.
    struct Caso
    {
        const char* chave;
        Variant TDadosRecuperacaoVenda::*campo;
        QString valor;
        QString mascarado;
    };
    // In each word separated by spaces the first letter or digit stays, the later ones become
    // asterisks, and punctuation is kept. So "(85) 99876-5432" becomes "(8*) 9****-****": the
    // digits after the hyphen belong to the same word and get no visible first digit.
    const Caso casos[] = {
        {"RazaoSocial", &TDadosRecuperacaoVenda::nomeConsumidor, QStringLiteral("José da Conceição"),
         QStringLiteral("J*** d* C********")},
        {"CNPJ", &TDadosRecuperacaoVenda::cpfCnpjConsumidor, QStringLiteral("52998224725"), QStringLiteral("5**********")},
        {"Endereco", &TDadosRecuperacaoVenda::enderecoConsumidor, QStringLiteral("Rua das Flores"),
         QStringLiteral("R** d** F*****")},
        {"Bairro", &TDadosRecuperacaoVenda::bairroConsumidor, QStringLiteral("Centro"), QStringLiteral("C*****")},
        {"PontoReferencia", &TDadosRecuperacaoVenda::pontoReferencia, QStringLiteral("Perto da praça"),
         QStringLiteral("P**** d* p****")},
        {"Fone", &TDadosRecuperacaoVenda::foneConsumidor, QStringLiteral("(85) 99876-5432"),
         QStringLiteral("(8*) 9****-****")},
        {"CGF", &TDadosRecuperacaoVenda::cgfConsumidor, QStringLiteral("061234567"), QStringLiteral("0********")},
        {"CEP", &TDadosRecuperacaoVenda::cepConsumidor, QStringLiteral("60000000"), QStringLiteral("6*******")},
        {"Observacoes", &TDadosRecuperacaoVenda::observacoes, QStringLiteral("maria@exemplo.com"),
         QStringLiteral("m****@*******.***")},
        {"ObservacaoEntrega", &TDadosRecuperacaoVenda::observacaoEntrega, QStringLiteral("Portão azul"),
         QStringLiteral("P***** a***")},
    };
    for (const Caso& c : casos)
        d.*c.campo = Variant(c.valor);
    // The third payment, at index 2 of the list. Of its three lines only the card holder's name is
    // expected to be masked; the serial and the last four digits stay readable.
    venda.Pagamentos().Adicionar(4, QStringLiteral("Cartão POS"), 5, 1)->SetDadosPgto(
        QStringLiteral("Pos.Serial=X1\r\nCartao.NomeProprietario=JOSE DA CONCEICAO\r\nCartao.UltimosQuatroDigitos=4321"));

    // Everything but the masked values, which are compared one by one.
    const auto semDadosPessoais = [&](JsonValue o) {
        for (const Caso& c : casos)
            o.Remove(QString::fromLatin1(c.chave));
        o.Remove(QStringLiteral("cheques"));
        o.Remove(QStringLiteral("pgtos"));
        return o;
    };
    // Compares the file on disk with one log line. It is shared by both ways of saving, and onde
    // tells which of them failed.
    const auto conferir = [&](const JsonValue& arquivo, const QString& linha, const char* onde) {
        const QString prefixo = QStringLiteral("SalvarVenda executado com sucesso. Conteúdo: ");
        ASSERT_TRUE(linha.startsWith(prefixo)) << onde;
        // What follows the prefix must be complete JSON, so the masking may not break the quoting
        // or the structure.
        const JsonValue logado = JsonValue::Parse(linha.mid(prefixo.size()));
        EXPECT_EQ(semDadosPessoais(logado), semDadosPessoais(arquivo)) << onde;
        for (const Caso& c : casos) {
            // These values are stored as the encoded text of a variant, so they have to be decoded
            // before they are compared. The file must still hold the original.
            EXPECT_EQ(TextoParaVariante(arquivo.Texto(QString::fromLatin1(c.chave))).toString(), c.valor) << c.chave;
            EXPECT_EQ(TextoParaVariante(logado.Texto(QString::fromLatin1(c.chave))).toString(), c.mascarado)
                << onde << " " << c.chave;
            EXPECT_FALSE(linha.contains(c.valor)) << onde << " " << c.chave;
            // The encoded form is looked for as well: anyone can decode it, so it would reveal the
            // value as surely as the plain text.
            EXPECT_FALSE(linha.contains(VarianteParaTexto(Variant(c.valor)))) << onde << " " << c.chave;
        }
        // Cheque fields are plain text in the file, not encoded variants, so they are compared
        // without decoding.
        EXPECT_EQ(logado.Lista(QStringLiteral("cheques")).At(0).Texto(QStringLiteral("CPF_CNPJ")), "1**********") << onde;
        EXPECT_EQ(logado.Lista(QStringLiteral("cheques")).At(0).Texto(QStringLiteral("Conta_No")), "9****-*") << onde;
        EXPECT_EQ(logado.Lista(QStringLiteral("pgtos")).At(2).Texto(QStringLiteral("DadosPgto")),
                  "Pos.Serial=X1\r\nCartao.NomeProprietario=J*** D* C********\r\nCartao.UltimosQuatroDigitos=4321")
            << onde;
        // The TEF card payment was given no payment data, so it must be logged exactly as it is in
        // the file.
        EXPECT_EQ(logado.Lista(QStringLiteral("pgtos")).At(1), arquivo.Lista(QStringLiteral("pgtos")).At(1)) << onde;
        EXPECT_FALSE(linha.contains(QStringLiteral("12345678909"))) << onde << ": the cheque's CPF";
        EXPECT_FALSE(linha.contains(QStringLiteral("CONCEICAO"))) << onde << ": the card holder";
    };

    auto log = InstalarCapturaLog();
    SalvarVenda(d, 0, Caminho(), busca);
    const JsonValue arquivo = JsonValue::Parse(QString::fromUtf8(Ler(Caminho())));
    // Exactly one line is expected, so an extra line that showed the content unmasked would be
    // caught here.
    ASSERT_EQ(log->Linhas().size(), 1);
    conferir(arquivo, log->Linhas().at(0).second, "SalvarVenda");

    // Emptied so that the next count covers only what the writer thread logs.
    log->Limpar();
    {
        TGravadorRecuperacao gravador;
        gravador.Gravar(Caminho(), MontarObjetoRecuperacao(d, 0, busca, true));
        // Waits for the write, and the end of the block then destroys the writer, so its thread
        // adds no more lines while the log is read.
        gravador.Aguardar();
    }
    ASSERT_EQ(log->Linhas().size(), 1);
    conferir(arquivo, log->Linhas().at(0).second, "gravador");
    RemoverCapturaLog(log);
}

// A writer killed at any moment leaves the previous version or the new one, whole.
TEST_F(RecuperacaoVendaTest, EscritorMortoNoMeioDeixaUmArquivoInteiro)
{
    // The rounds share one path, so from the second on the child starts over a file left by a
    // killed writer, perhaps with its temporary file beside it.
    for (int rodada = 0; rodada < 12; ++rodada) {
        QProcess filho;
        // The child's error output goes to the test's own, while its standard output stays
        // readable here: it carries the number of each version confirmed as written.
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QStringLiteral(PDV_TEST_RECUPERACAO_ESCRITOR), {Caminho()});
        ASSERT_TRUE(filho.waitForStarted());
        // Killed after a varying number of whole versions, while writing the next.
        const int alvo = 1 + rodada * 3;
        int ultima = 0;
        QByteArray saida;
        // Waits until the child has confirmed at least alvo versions: 1 in the first round, 34 in
        // the last. The wait for output is limited to a minute, so a stuck child fails the test
        // instead of hanging it.
        while (ultima < alvo) {
            ASSERT_TRUE(filho.waitForReadyRead(60000));
            saida += filho.readAllStandardOutput();
            const QList<QByteArray> linhas = saida.split('\n');
            // Starts at the last piece but one, because the final piece may be a number cut in the
            // middle. After "3\n4\n5" it takes 4, since the 5 could be the start of 57.
            for (int i = linhas.size() - 2; i >= 0 && ultima < alvo; --i)
                if (!linhas[i].isEmpty()) {
                    ultima = linhas[i].toInt();
                    break;
                }
        }
        // On Unix this sends SIGKILL, which the child cannot catch, so it has no chance to finish
        // the write or clean up.
        filho.kill();
        ASSERT_TRUE(filho.waitForFinished(60000));
        // Collects what the child printed between the last read and its death. Without it the
        // confirmed number could be too old and a correct file would be rejected.
        saida += filho.readAllStandardOutput();
        const QList<QByteArray> linhas = saida.trimmed().split('\n');
        const int confirmada = linhas.last().toInt();

        const TVendaRecuperada r = InterpretarRecuperacao(Ler(Caminho()), 0);
        const int versao = r.dados.numCoo.toInt();
        // The child may die after replacing the file but before printing its number, so one
        // version beyond the last confirmed is allowed. An older one would mean that a confirmed
        // write was lost.
        EXPECT_TRUE(versao == confirmada || versao == confirmada + 1)
            << "version " << versao << " after " << confirmada << " confirmed";
        // The number of items depends on the version: version 10 must have 43. A file mixing the
        // header of one version with the items of another would usually give the wrong count.
        EXPECT_EQ(static_cast<int>(r.itens.size()), 40 + versao % 7) << "a whole version";
    }
}

} // namespace

// Exercises the writer on its own, with small JSON values in place of a sale. Gravar returns
// without waiting, Aguardar waits and raises the failure of an earlier write, and the destructor
// finishes what is pending.
TEST(GravadorRecuperacao, WritesTheNewestContentAndReportsAFailureAtTheNextCall)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));
    {
        salecore::TGravadorRecuperacao gravador;
        // The contents are handed over faster than they need be written. Versions in between may
        // be skipped, but after the wait the file must hold the last one, 49.
        for (int i = 0; i < 50; ++i)
            gravador.Gravar(arquivo, core::JsonValue(i));
        gravador.Aguardar();
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "49");
    }
    {
        // What is handed over before the writer goes is written when it goes.
        salecore::TGravadorRecuperacao gravador;
        // There is no Aguardar here: the end of the block must write the pending content, or a
        // sale saved just before closing would be lost.
        gravador.Gravar(arquivo, core::JsonValue(QStringLiteral("ultimo")));
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\"ultimo\"");

    salecore::TGravadorRecuperacao gravador;
    // The parent directories do not exist and the writer does not create them, so the write fails
    // on its thread, out of reach of the caller of Gravar.
    const QString impossivel = pasta.filePath(QStringLiteral("nao/existe/venda_bck.dat"));
    gravador.Gravar(impossivel, core::JsonValue(1));
    // The exception raised on the writer's thread is kept and thrown again here, in the thread
    // that waits.
    EXPECT_THROW(gravador.Aguardar(), core::EFileError);
    // Reported once; the writer goes on working.
    gravador.Gravar(arquivo, core::JsonValue(2));
    // The earlier failure must have been cleared when it was reported, or this wait would throw it
    // a second time for a write that succeeded.
    EXPECT_NO_THROW(gravador.Aguardar());
}
