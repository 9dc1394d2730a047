// The seal text of a field by its type and a whole row's seal; the approximate-tax table
// check of start-up on real databases: the warning of a table about to end, the message
// when none is in force, the parameter kept pointing at the newest table, and what happens
// to the caller's pending work.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <vector>

#include "CommerceFixture.h"
#include "commerce/Utilidades.h"
#include "core/CryptService.h"
#include "core/DateTime.h"
#include "core/Logger.h"
#include "data/Consulta.h"
#include "platform/DataSet.h"
#include "platform/DbTypes.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::DateTime;
using core::Variant;
using platform::FieldType;
using testutil::S;

// ---- seal texts ----------------------------------------------------------------------------

struct CampoCaso
{
    const char* nome;
    FieldType tipo;
    int tamanho;
    int escala;
    Variant valor;
    const char* texto;
};

const QString kZeros = QStringLiteral("000000000000000000");

TEST(FormatarCampoMD5, TextoPorTipoDeCampo)
{
    const std::vector<CampoCaso> casos = {
        {"varchar", FieldType::VarChar, 40, 0, Variant(QStringLiteral("Café com leite")), "Café com leite"},
        {"varchar nulo", FieldType::VarChar, 40, 0, Variant::null(), ""},
        {"char", FieldType::Char, 3, 0, Variant(QStringLiteral("UN")), "UN"},
        {"memo", FieldType::TextBlob, 0, 0, Variant(QStringLiteral("linha 1\r\nlinha 2")), "linha 1\r\nlinha 2"},
        {"integer", FieldType::Integer, 0, 0, Variant(42), "000000000000000042"},
        {"integer negativo", FieldType::Integer, 0, 0, Variant(-42), "-000000000000000042"},
        {"integer nulo", FieldType::Integer, 0, 0, Variant::null(), "000000000000000000"},
        {"smallint", FieldType::SmallInt, 0, 0, Variant(7), "000000000000000007"},
        {"bigint conta como número", FieldType::BigInt, 0, 0, Variant(int64_t(3)), "000000000000030000"},
        {"double", FieldType::Double, 0, 0, Variant(12.5), "000000000000125000"},
        {"double 1,15", FieldType::Double, 0, 0, Variant(1.15), "000000000000011500"},
        {"double meio para cima", FieldType::Double, 0, 0, Variant(0.00005), "000000000000000001"},
        {"double meio negativo", FieldType::Double, 0, 0, Variant(-0.00005), "-000000000000000001"},
        {"double quase zero", FieldType::Double, 0, 0, Variant(-0.00001), "000000000000000000"},
        {"double nulo", FieldType::Double, 0, 0, Variant::null(), "000000000000000000"},
        {"float", FieldType::Float, 0, 0, Variant(2.5), "000000000000025000"},
        {"numeric", FieldType::Numeric, 15, 2, Variant(19.99), "000000000000199900"},
        {"timestamp", FieldType::Timestamp, 0, 0, Variant(DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 0)),
         "20240305140709"},
        {"timestamp nulo", FieldType::Timestamp, 0, 0, Variant::null(), "18991230000000"},
        {"date", FieldType::Date, 0, 0, Variant(DateTime::encodeDate(2024, 3, 5)), "20240305000000"},
        {"time", FieldType::Time, 0, 0, Variant(DateTime::encodeTime(14, 7, 9, 0)), "18991230140709"},
        {"boolean", FieldType::Boolean, 0, 0, Variant(true), ""},
        {"blob binário", FieldType::BinaryBlob, 0, 0, Variant::bytes(QByteArray("abc")), ""},
    };
    platform::TDataSet ds;
    for (size_t i = 0; i < casos.size(); ++i)
        ds.AddField(QStringLiteral("F%1").arg(i), casos[i].tipo, casos[i].tamanho, casos[i].escala);
    ds.Open();
    ds.Append();
    for (size_t i = 0; i < casos.size(); ++i)
        ds.Fields()[static_cast<int>(i)].SetValue(casos[i].valor);
    ds.Post();
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(S(commerce::TUtilidades::FormatarCampoMD5(ds.Fields()[static_cast<int>(i)])), casos[i].texto);
    }
}

// While a cached change is applied the field's new value counts, not the one it replaces;
// a date set to null is the zero date.
TEST(FormatarCampoMD5, DuranteAAplicacaoValeOValorNovo)
{
    platform::TDataSet ds;
    ds.AddField(QStringLiteral("ID"), FieldType::Integer);
    ds.AddField(QStringLiteral("PRECO"), FieldType::Double);
    ds.AddField(QStringLiteral("DATA"), FieldType::Timestamp);
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(42);
    ds.FieldByName(QStringLiteral("PRECO")).SetAsFloat(10);
    ds.FieldByName(QStringLiteral("DATA")).SetAsDateTime(DateTime::encodeDate(2024, 3, 5));
    ds.Post();

    ds.SetCachedUpdates(true);
    ds.Edit();
    ds.FieldByName(QStringLiteral("PRECO")).SetAsFloat(12.5);
    ds.FieldByName(QStringLiteral("DATA")).Clear();
    ds.Post();
    QStringList textos;
    ds.OnUpdateRecord = [&](platform::TUpdateKind, platform::TUpdateAction& action) {
        for (const char* campo : {"ID", "PRECO", "DATA"})
            textos << commerce::TUtilidades::FormatarCampoMD5(ds.FieldByName(QString::fromLatin1(campo)));
        action = platform::TUpdateAction::Applied;
    };
    ds.ApplyUpdates();
    EXPECT_EQ(textos, (QStringList{"000000000000000042", "000000000000125000", "18991230000000"}));
}

// The seal of a row: the fixed five-character text, then the field texts in order, through
// the digest that reduces the text to 7-bit ASCII. The digest here is fixed: sealed rows
// stop checking if the seal text or a field's text ever changes.
TEST(FormatarCampoMD5, SeloDeUmaLinha)
{
    EXPECT_EQ(core::TCryptService::DefaultRowSealText.size(), 5);
    ASSERT_EQ(core::TCryptService::RowSealText(), core::TCryptService::DefaultRowSealText);
    platform::TDataSet ds;
    ds.AddField(QStringLiteral("ACODPRODUTO"), FieldType::VarChar, 14);
    ds.AddField(QStringLiteral("ADESCRICAO"), FieldType::VarChar, 45);
    ds.AddField(QStringLiteral("NPRECOVENDA"), FieldType::Double);
    ds.AddField(QStringLiteral("ID"), FieldType::Integer);
    ds.AddField(QStringLiteral("DCADASTRO"), FieldType::Timestamp);
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("ACODPRODUTO")).SetAsString(QStringLiteral("000123"));
    ds.FieldByName(QStringLiteral("ADESCRICAO")).SetAsString(QStringLiteral("CAFÉ"));
    ds.FieldByName(QStringLiteral("NPRECOVENDA")).SetAsFloat(19.99);
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(42);
    ds.FieldByName(QStringLiteral("DCADASTRO")).SetAsDateTime(DateTime::encodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    ds.Post();
    QString texto;
    for (const platform::TField* campo : ds.Fields())
        texto += commerce::TUtilidades::FormatarCampoMD5(*campo);
    EXPECT_EQ(S(core::TCryptService::RowSeal(texto)), "AB31EEE46858862462A5319EECD01E77");
}

// ---- the approximate-tax table check -----------------------------------------------------------

struct Caixa
{
    QString titulo;
    QString texto;
    core::TTipoMensagem icone;
};

// Puts a message double in while it lives and gives back what each message showed.
class Caixas
{
public:
    std::vector<Caixa> Lista() const
    {
        std::vector<Caixa> lista;
        for (const testutil::TMensagemOperador& m : m_mensagens->Mensagens())
            lista.push_back({m.titulo, m.texto, m.tipo});
        return lista;
    }

private:
    testutil::TMensagensTemporarias m_mensagens;
};

const QString kSite = QStringLiteral("https://deolhonoimposto.ibpt.org.br");

QString MensagemVencendo(int dias)
{
    return QStringLiteral("Atenção! A tabela IBPTax atual só é válida até o dia ") +
           QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(". Por favor, faça o download da tabela para o proximo periodo no site ") + kSite;
}

class IBPTaxTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        // The process-wide logger writing into the test's program folder.
        core::ShutdownLogger();
        m_log = m_dir.filePath(QStringLiteral("caixa.log"));
        QFile conf(m_dir.filePath(QStringLiteral("logger.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("level=DEBUG\r\nappender.FileAppender.FileName=" + m_log.toUtf8() + "\r\n");
    }

    void TearDown() override
    {
        core::ShutdownLogger();
        CommerceFixture::TearDown();
    }

    void Iniciar(const QString& tabelaIbptId)
    {
        StartGlobal();
        AbrirEmpresa(QStringLiteral("TABELA_IBPT_ID"), tabelaIbptId);
    }

    // A table item valid from `inicio` to `fim` days after today.
    void Tabela(int id, int inicio, int fim)
    {
        ExecCommitted(QStringLiteral("insert into TABELA_IBPTAX (ID, CODIGO, DT_VIGENCIA_INI, DT_VIGENCIA_FIN) "
                                     "values (%1, '22021000', dateadd(%2 day to current_date), "
                                     "dateadd(%3 day to current_date))")
                          .arg(id)
                          .arg(inicio)
                          .arg(fim));
    }

    QString LerLog()
    {
        core::ShutdownLogger(); // flushes and closes the file
        QFile f(m_log);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << S(m_log);
        return QString::fromUtf8(f.readAll());
    }

    // The log line that ends with the message ("" when none does).
    static QString LinhaDoLog(const QString& log, const QString& mensagem)
    {
        const qsizetype fim = log.indexOf(mensagem);
        if (fim < 0)
            return QString();
        const qsizetype inicio = log.lastIndexOf(u'\n', fim) + 1;
        return log.mid(inicio, fim + mensagem.size() - inicio);
    }

    // Work of the caller left pending in the default transaction.
    static void TrabalhoPendente()
    {
        auto query = data::Connection().GetDefaultSession()->NewConsulta();
        query->GetSQL().SetText(QStringLiteral("insert into LOG_SYS (ID, OBSERVACOES) values (1, 'pendente')"));
        query->Execute();
    }
    // Rows of LOG_SYS the default transaction sees.
    static int VistoPelaTransacaoPadrao()
    {
        auto query = data::Connection().GetDefaultSession()->NewConsulta();
        query->GetSQL().SetText(QStringLiteral("select count(*) from LOG_SYS"));
        query->Open();
        return query->GetFields()[0].AsInteger();
    }

    QString m_log;
};

PDV_DB_BACKENDS(IBPTaxTest);

// Less than 10 whole days left: the warning with the last day; the parameter follows the
// table either way.
TEST_P(IBPTaxTest, AvisaQuandoFaltamMenosDeDezDias)
{
    Iniciar(QStringLiteral("null"));
    struct Caso
    {
        int diasAteOFim;
        bool avisa;
    };
    const Caso casos[] = {{9, true}, {10, false}, {0, true}, {1, true}, {365, false}};
    int id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.diasAteOFim);
        ExecCommitted(QStringLiteral("delete from TABELA_IBPTAX"));
        Tabela(++id, -30, c.diasAteOFim);
        Caixas caixas;
        commerce::TUtilidades::VerificarTabelaIBPTax(true);
        if (c.avisa) {
            ASSERT_EQ(caixas.Lista().size(), 1u);
            EXPECT_EQ(S(caixas.Lista()[0].titulo), "Aviso Importante");
            EXPECT_EQ(S(caixas.Lista()[0].texto), S(MensagemVencendo(c.diasAteOFim)));
            EXPECT_EQ(caixas.Lista()[0].icone, core::TTipoMensagem::Aviso);
        } else {
            EXPECT_TRUE(caixas.Lista().empty());
        }
        EXPECT_EQ(S(ParametroGravado(QStringLiteral("TABELA_IBPT_ID"))), S(QString::number(id)));
        EXPECT_EQ(data::Config().GetTabelaIbptId().toInt(), id);
    }
    EXPECT_TRUE(LinhaDoLog(LerLog(), MensagemVencendo(9)).contains(QStringLiteral("[ WARN]")));
}

// No table in force (one ended yesterday, the next starts tomorrow): the message once, in
// the wording the flag chooses, and the parameter stays as it was.
TEST_P(IBPTaxTest, SemTabelaVigenteAvisaUmaVezENaoMudaOParametro)
{
    Iniciar(QStringLiteral("5"));
    Tabela(5, -60, -1);
    Tabela(6, 1, 90);
    const QString inicio =
        QStringLiteral("Não foi encontrado nenhuma tabela IBPTax dentro do prazo de vigência. Por favor, ");
    const QString resto =
        QStringLiteral("utilize a opção \"Importar tabela IBPTax\" no menu Ferramentas/Importadores para importar a nova "
                       "tabela que pode ser encontrada no site https://deolhonoimposto.ibpt.org.br.\r"
                       "A menos que seja feito a importação da tabela, o sistema não poderá informar o valor aproximado "
                       "dos tributos conforme dita a Lei 12.741/2012");
    struct Caso
    {
        bool informarAdministrador;
        QString mensagem;
    };
    const Caso casos[] = {
        {true, inicio + QStringLiteral("informe ao administrador do sistema ou abra o vendalux/faturamento e ") + resto},
        {false, inicio + resto},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.informarAdministrador);
        Caixas caixas;
        commerce::TUtilidades::VerificarTabelaIBPTax(c.informarAdministrador);
        ASSERT_EQ(caixas.Lista().size(), 1u);
        EXPECT_EQ(S(caixas.Lista()[0].titulo), "Aviso Importante");
        EXPECT_EQ(caixas.Lista()[0].icone, core::TTipoMensagem::Aviso);
        // The box shows the carriage return as a line break.
        EXPECT_EQ(S(caixas.Lista()[0].texto), S(QString(c.mensagem).replace(u'\r', u'\n')));
        EXPECT_EQ(S(ParametroGravado(QStringLiteral("TABELA_IBPT_ID"))), "5");
        EXPECT_EQ(data::Config().GetTabelaIbptId().toInt(), 5);
    }
    const QString log = LerLog();
    EXPECT_EQ(log.count(QStringLiteral("[ WARN]")), 2) << S(log);
    for (const Caso& c : casos)
        EXPECT_TRUE(LinhaDoLog(log, c.mensagem).contains(QStringLiteral("[ WARN]"))) << S(log);
}

// The newest table in force (the highest id) both decides the warning and is stored,
// whichever row the server would give first.
TEST_P(IBPTaxTest, ATabelaMaisNovaDecideOAvisoEOParametro)
{
    Iniciar(QStringLiteral("null"));
    struct Caso
    {
        const char* nome;
        int fimAntiga, fimNova;
        bool avisa;
    };
    const Caso casos[] = {
        {"a antiga termina logo", 5, 40, false},
        {"a nova termina logo", 40, 5, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecCommitted(QStringLiteral("delete from TABELA_IBPTAX"));
        ExecCommitted(QStringLiteral("update TABPARAM set TABELA_IBPT_ID = null"));
        data::Config().Recarregar();
        Tabela(3, -30, c.fimAntiga);
        Tabela(7, -2, c.fimNova);
        Caixas caixas;
        commerce::TUtilidades::VerificarTabelaIBPTax(true);
        ASSERT_EQ(caixas.Lista().size(), c.avisa ? 1u : 0u);
        if (c.avisa) {
            EXPECT_EQ(S(caixas.Lista()[0].texto), S(MensagemVencendo(c.fimNova)));
        }
        EXPECT_EQ(S(ParametroGravado(QStringLiteral("TABELA_IBPT_ID"))), "7");
    }
}

// The parameter already right: nothing is written nor committed. A change commits the
// default transaction, the caller's pending work with it.
TEST_P(IBPTaxTest, SoGravaEConfirmaQuandoATabelaMuda)
{
    Iniciar(QStringLiteral("7"));
    Tabela(7, -30, 60);
    TrabalhoPendente();
    Caixas caixas;
    commerce::TUtilidades::VerificarTabelaIBPTax(true);
    EXPECT_TRUE(caixas.Lista().empty());
    EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 0);
    EXPECT_EQ(VistoPelaTransacaoPadrao(), 1);

    Tabela(8, -1, 60);
    commerce::TUtilidades::VerificarTabelaIBPTax(true);
    EXPECT_EQ(S(ParametroGravado(QStringLiteral("TABELA_IBPT_ID"))), "8");
    EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 1);
    EXPECT_FALSE(data::Config().Editando());
}

// A write that fails (the row held by another station beyond the lock time-out) is raised,
// the parameter's edit is dropped and the caller's pending work stays in its transaction.
TEST_P(IBPTaxTest, FalhaAoGravarNaoDesfazOTrabalhoDoChamador)
{
    AddSettings("[Transaction]\r\nLockTimeout=1\r\n");
    Iniciar(QStringLiteral("7"));
    Tabela(8, -1, 60);
    TrabalhoPendente();

    auto outra = OpenOther();
    auto sessao = outra->NewSession();
    sessao->StartTransaction();
    auto update = sessao->NewConsulta();
    update->GetSQL().SetText(QStringLiteral("update TABPARAM set TABELA_IBPT_ID = 9 where ACODEMPRESA = '01'"));
    update->Execute();

    Caixas caixas;
    bool conflito = false;
    try {
        commerce::TUtilidades::VerificarTabelaIBPTax(true);
    } catch (const platform::EDatabaseError& e) {
        conflito = e.IsLockConflict();
    }
    EXPECT_TRUE(conflito);
    sessao->Rollback();

    EXPECT_FALSE(data::Config().Editando());
    EXPECT_EQ(data::Config().GetTabelaIbptId().toInt(), 7);
    EXPECT_EQ(VistoPelaTransacaoPadrao(), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 0);

    // Started again, it goes through.
    commerce::TUtilidades::VerificarTabelaIBPTax(true);
    EXPECT_EQ(S(ParametroGravado(QStringLiteral("TABELA_IBPT_ID"))), "8");
    EXPECT_EQ(CommittedCount(QStringLiteral("LOG_SYS")), 1);
}

} // namespace
