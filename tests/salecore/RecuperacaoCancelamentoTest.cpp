// The cancellation recovery file: every key written and read back, the seven keys by name
// in the file, a strict reader that refuses a damaged file and leaves it where it is, the
// deletion with its log lines, and the start-up condition for reading it back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "salecore/RecuperacaoCancelamento.h"
#include "salecore/RecuperacaoVenda.h"
#include "tests/CapturaLog.h"
#include "tests/salecore/ArquivosTeste.h"

using core::JsonValue;
using namespace salecore;

namespace {

bool operator==(const TDadosCancelamento& a, const TDadosCancelamento& b)
{
    return a.operacao == b.operacao && a.notaId == b.notaId && a.chaveAcesso == b.chaveAcesso &&
           a.prevState == b.prevState && a.state == b.state && a.waitState == b.waitState && a.flags == b.flags;
}

// A cancellation past SEFAZ: the TEF step and the voucher still pending.
TDadosCancelamento Exemplo()
{
    TDadosCancelamento d;
    d.operacao = TOperacao::opCancelandoCupom;
    d.notaId = 123456;
    d.chaveAcesso = QStringLiteral("23250312345678000190650010000001231000001230");
    d.prevState = TfrmVendaState::vsEmPagamento;
    d.state = TfrmVendaState::vsCancelandoCupom;
    d.waitState = TWaitState::wsConfirmacao;
    d.flags = 0x10009;
    return d;
}

class RecuperacaoCancelamentoTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_log)
            RemoverCapturaLog(m_log);
    }
    QString Caminho() const { return m_pasta.filePath(QStringLiteral("cancelamento_bck.dat")); }
    CapturaLog& Log()
    {
        if (!m_log)
            m_log = InstalarCapturaLog();
        return *m_log;
    }

    QTemporaryDir m_pasta;
    std::shared_ptr<CapturaLog> m_log;
};

TEST_F(RecuperacaoCancelamentoTest, CaminhoNaPastaDoPrograma)
{
    EXPECT_EQ(CaminhoArquivoCancelamento(), core::ProgramFile(QStringLiteral("cancelamento_bck.dat")));
    EXPECT_EQ(QFileInfo(CaminhoArquivoCancelamento()).absolutePath(),
              QFileInfo(CaminhoArquivoRecuperacao()).absolutePath());
}

TEST_F(RecuperacaoCancelamentoTest, CadaChaveVoltaComoFoiGravada)
{
    SalvarCancelamento(Caminho(), Exemplo());
    EXPECT_TRUE(LerCancelamento(Caminho()) == Exemplo());

    // Every identifier of each enumeration reads back as itself: a name table out of step
    // with its enumeration shows here.
    for (int i = 0; i < 3; ++i) {
        TDadosCancelamento d = Exemplo();
        d.operacao = static_cast<TOperacao>(i);
        SalvarCancelamento(Caminho(), d);
        EXPECT_TRUE(LerCancelamento(Caminho()) == d) << "operacao " << i;
    }
    for (int i = 0; i < 13; ++i) {
        TDadosCancelamento d = Exemplo();
        d.prevState = static_cast<TfrmVendaState>(i);
        d.state = static_cast<TfrmVendaState>(12 - i);
        SalvarCancelamento(Caminho(), d);
        EXPECT_TRUE(LerCancelamento(Caminho()) == d) << "state " << i;
    }
    for (int i = 0; i < 7; ++i) {
        TDadosCancelamento d = Exemplo();
        d.waitState = static_cast<TWaitState>(i);
        SalvarCancelamento(Caminho(), d);
        EXPECT_TRUE(LerCancelamento(Caminho()) == d) << "waitState " << i;
    }
    // The set with every bit, an empty key and the nothing-pending set.
    TDadosCancelamento d = Exemplo();
    d.flags = 0x7FFFFFFF;
    d.chaveAcesso.clear();
    SalvarCancelamento(Caminho(), d);
    EXPECT_TRUE(LerCancelamento(Caminho()) == d);
    d.flags = 0;
    SalvarCancelamento(Caminho(), d);
    EXPECT_TRUE(LerCancelamento(Caminho()) == d);
}

TEST_F(RecuperacaoCancelamentoTest, SeteChavesPorNomeSemQuebraDeLinha)
{
    Escrever(Caminho(), "texto antigo e mais comprido que o novo conteúdo do arquivo, que o substitui por inteiro");
    SalvarCancelamento(Caminho(), Exemplo());
    const QByteArray bytes = Ler(Caminho());
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(' ')) << bytes.constData();
    const JsonValue o = JsonValue::Parse(QString::fromUtf8(bytes));
    ASSERT_TRUE(o.isObject());
    EXPECT_EQ(o.MemberCount(), 7);
    const auto texto = [&o](const char* chave) {
        const JsonValue* v = o.Member(QString::fromLatin1(chave));
        return v && v->kind() == JsonValue::Kind::Text ? v->AsTexto() : QStringLiteral("<ausente>");
    };
    const auto inteiro = [&o](const char* chave) -> int64_t {
        const JsonValue* v = o.Member(QString::fromLatin1(chave));
        return v && v->kind() == JsonValue::Kind::Integer ? v->AsInteiro() : -999;
    };
    EXPECT_EQ(texto("Operacao"), QStringLiteral("opCancelandoCupom"));
    EXPECT_EQ(inteiro("Nota_ID"), 123456);
    EXPECT_EQ(texto("ChaveAcesso"), QStringLiteral("23250312345678000190650010000001231000001230"));
    EXPECT_EQ(texto("PrevState"), QStringLiteral("vsEmPagamento"));
    EXPECT_EQ(texto("State"), QStringLiteral("vsCancelandoCupom"));
    EXPECT_EQ(texto("WaitState"), QStringLiteral("wsConfirmacao"));
    EXPECT_EQ(inteiro("EstagioOperacao"), 0x10009);
    // Nothing of the temporary file is left behind.
    EXPECT_EQ(QDir(m_pasta.path()).entryList(QDir::Files), QStringList({QStringLiteral("cancelamento_bck.dat")}));
}

// A file written by hand with the keys in another order and an older single-byte text reads.
TEST_F(RecuperacaoCancelamentoTest, ChavesEmQualquerOrdem)
{
    Escrever(Caminho(), "{\"EstagioOperacao\":65545,\"WaitState\":\"wsNone\",\"State\":\"vsCancelandoCupom\","
                        "\"PrevState\":\"vsAdicionandoItem\",\"ChaveAcesso\":\"CFe\xe7\",\"Nota_ID\":77,"
                        "\"Operacao\":\"opCancelandoCupom\"}");
    const TDadosCancelamento d = LerCancelamento(Caminho());
    EXPECT_EQ(d.flags, 0x10009);
    EXPECT_EQ(d.notaId, 77);
    EXPECT_EQ(d.chaveAcesso, QStringLiteral("CFeç"));
    EXPECT_EQ(d.prevState, TfrmVendaState::vsAdicionandoItem);
    EXPECT_EQ(d.operacao, TOperacao::opCancelandoCupom);
}

TEST_F(RecuperacaoCancelamentoTest, ArquivoDanificadoLevantaEFicaOnde)
{
    SalvarCancelamento(Caminho(), Exemplo());
    const JsonValue bom = JsonValue::Parse(QString::fromUtf8(Ler(Caminho())));

    struct Caso
    {
        QString nome;
        QByteArray bytes;
        QString chave; // named in the message
    };
    std::vector<Caso> casos = {
        {QStringLiteral("vazio"), QByteArray(), QString()},
        {QStringLiteral("cortado"), Ler(Caminho()).left(40), QString()},
        {QStringLiteral("lista"), "[1,2]", QString()},
        {QStringLiteral("json solto"), "{\"Operacao\":\"opCancelandoCupom\",}", QString()},
    };
    // Each key missing in turn.
    for (int i = 0; i < bom.MemberCount(); ++i) {
        JsonValue sem = bom;
        sem.Remove(bom.MemberName(i));
        casos.push_back({QStringLiteral("sem ") + bom.MemberName(i), sem.ToJson().toUtf8(), bom.MemberName(i)});
    }
    const auto trocar = [&bom](const char* chave, JsonValue valor) {
        JsonValue o = bom;
        o.Set(QString::fromLatin1(chave), std::move(valor));
        return o.ToJson().toUtf8();
    };
    casos.push_back({QStringLiteral("operação desconhecida"), trocar("Operacao", "opVoando"), "Operacao"});
    casos.push_back({QStringLiteral("estado desconhecido"), trocar("PrevState", "vsVoando"), "PrevState"});
    casos.push_back({QStringLiteral("estado em minúsculas"), trocar("State", "vscancelandocupom"), "State"});
    casos.push_back({QStringLiteral("espera desconhecida"), trocar("WaitState", "wsNada"), "WaitState"});
    casos.push_back({QStringLiteral("operação por número"), trocar("Operacao", 2), "Operacao"});
    casos.push_back({QStringLiteral("id como texto"), trocar("Nota_ID", "77"), "Nota_ID"});
    casos.push_back({QStringLiteral("id fracionário"), trocar("Nota_ID", 7.5), "Nota_ID"});
    casos.push_back({QStringLiteral("flags nulas"), trocar("EstagioOperacao", JsonValue()), "EstagioOperacao"});
    casos.push_back(
        {QStringLiteral("flags fora do intervalo"), trocar("EstagioOperacao", int64_t(1) << 40), "EstagioOperacao"});
    casos.push_back({QStringLiteral("chave numérica"), trocar("ChaveAcesso", 1), "ChaveAcesso"});

    for (const Caso& c : casos) {
        Escrever(Caminho(), c.bytes);
        QString mensagem;
        try {
            LerCancelamento(Caminho());
            mensagem = QStringLiteral("<nada>");
        } catch (const core::EConvertError& e) {
            mensagem = e.message();
        }
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Arquivo de recuperação do cancelamento"))) << c.nome.toStdString()
                                                                                                   << ": " << mensagem.toStdString();
        if (!c.chave.isEmpty())
            EXPECT_TRUE(mensagem.contains(u'"' + c.chave + u'"')) << c.nome.toStdString() << ": " << mensagem.toStdString();
        EXPECT_EQ(Ler(Caminho()), c.bytes) << c.nome.toStdString() << ": the file stays as it was";
    }
}

TEST_F(RecuperacaoCancelamentoTest, SemArquivoLevantaErroDeArquivo)
{
    EXPECT_THROW(LerCancelamento(Caminho()), core::EFileError);
}

TEST_F(RecuperacaoCancelamentoTest, FalhaAoGravarLevantaEDeixaOAnterior)
{
    SalvarCancelamento(Caminho(), Exemplo());
    const QByteArray antes = Ler(Caminho());
    ASSERT_TRUE(QDir(m_pasta.path()).mkdir(QStringLiteral("cancelamento_bck.dat.tmp")));
    TDadosCancelamento d = Exemplo();
    d.flags = 1;
    EXPECT_THROW(SalvarCancelamento(Caminho(), d), core::EFileError);
    EXPECT_EQ(Ler(Caminho()), antes);
    EXPECT_THROW(SalvarCancelamento(m_pasta.filePath(QStringLiteral("nao/existe.dat")), d), core::EFileError);
}

TEST_F(RecuperacaoCancelamentoTest, ApagarRegistraEAvisaQuandoNaoHa)
{
    SalvarCancelamento(Caminho(), Exemplo());
    Log();
    ApagarArquivoDeCancelamento(Caminho());
    EXPECT_FALSE(QFileInfo::exists(Caminho()));
    namespace L = core::LogLevel;
    const QList<std::pair<core::TLogLevel, QString>> esperado = {
        {L::Debug, QStringLiteral("Apagando arquivo de recuperação de cancelamento...")},
        {L::Debug, QStringLiteral("Arquivo de cancelamento apagado com sucesso")},
    };
    EXPECT_EQ(Log().Linhas(), esperado);

    Log().Limpar();
    ApagarArquivoDeCancelamento(Caminho());
    const QList<std::pair<core::TLogLevel, QString>> aviso = {
        {L::Warn, QStringLiteral("ApagarArquivoDeRecuperacao: arquivo de cancelamento não encontrado")},
    };
    EXPECT_EQ(Log().Linhas(), aviso);
}

TEST_F(RecuperacaoCancelamentoTest, ApagarQueFalhaLevantaEOArquivoFica)
{
    // A folder in the file's place cannot be unlinked.
    ASSERT_TRUE(QDir(m_pasta.path()).mkdir(QStringLiteral("cancelamento_bck.dat")));
    EXPECT_THROW(ApagarArquivoDeCancelamento(Caminho()), core::EFileError);
    EXPECT_TRUE(QFileInfo::exists(Caminho()));
}

TEST_F(RecuperacaoCancelamentoTest, PodeRecuperarSoComArquivoCaixaAbertoESemFechamentoPendente)
{
    struct Caso
    {
        bool existe, aberto, pendente, pode;
        const char* linha;
    };
    const Caso casos[] = {
        {true, true, false, true, nullptr},
        {false, true, false, false, "Existe = False; Caixa Aberto = True; Fechamento Pendente = False"},
        {true, false, false, false, "Existe = True; Caixa Aberto = False; Fechamento Pendente = False"},
        {true, true, true, false, "Existe = True; Caixa Aberto = True; Fechamento Pendente = True"},
        {false, false, true, false, "Existe = False; Caixa Aberto = False; Fechamento Pendente = True"},
    };
    for (const Caso& c : casos) {
        QFile::remove(Caminho());
        if (c.existe)
            SalvarCancelamento(Caminho(), Exemplo());
        Log().Limpar();
        EXPECT_EQ(PodeRecuperarCancelamento(Caminho(), c.aberto, c.pendente), c.pode) << c.existe << c.aberto << c.pendente;
        if (c.linha) {
            const QString linha = QStringLiteral("Inicialização: [Recuperação de cancelamento] Arquivo de Recuperação ") +
                                  QString::fromLatin1(c.linha);
            EXPECT_TRUE(Log().Contem(core::LogLevel::Debug, linha)) << c.linha;
        } else {
            EXPECT_TRUE(Log().Linhas().isEmpty());
        }
        // Only asked: the file is never touched here.
        EXPECT_EQ(QFileInfo::exists(Caminho()), c.existe);
    }
}

} // namespace
