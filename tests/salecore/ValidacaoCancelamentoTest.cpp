// Choosing and checking the document to cancel, on a real database (embedded, and through the
// server): the newest receipt of this station today, and the checks before a cancellation —
// already cancelled, never authorised, past 24 hours, another MF-e, another till session —
// each refusal with the operator's message and nothing changed.
#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>

#include "ServicosEstoqueFixture.h"
#include "core/VarConst.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "salecore/ValidacaoCancelamento.h"
#include "sat/SAT.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using core::DateTime;
using core::Variant;

const char* const kChave = "23250312345678000190650010000001231000001230";
// The same note issued off-line (tpEmis 9).
const char* const kChaveOffLine = "23250312345678000190650010000001239000001230";
constexpr int kSessao = 40;

// After the sale of every document (20/03/2025 10:00). Built when called: the calendar's
// own constants are not ready while the test's statics are made.
DateTime Depois(int horas, int minutos)
{
    const DateTime venda = DateTime::encodeDateTime(2025, 3, 20, 10, 0, 0, 0);
    return DateTime(venda.value() + (horas * 60 + minutos) / 1440.0);
}

// An MF-e linked to the station, with its serial number.
class MFe : public sat::ISAT
{
public:
    explicit MFe(QString serie) : m_serie(std::move(serie)) {}
    QString NumeroSerie() const override { return m_serie; }
    sat::TRespostaCancelamento CancelarUltimaVenda(const QString&, const QString&) override { return {}; }
    DateTime RelogioMovimento() const override { return {}; }

private:
    QString m_serie;
};

class ValidacaoCancelamentoTest : public ServicosEstoqueFixture
{
protected:
    void SetUp() override
    {
        ServicosEstoqueFixture::SetUp();
        Empresa();
    }
    void TearDown() override
    {
        core::SetSATAtual(nullptr);
        ServicosEstoqueFixture::TearDown();
    }

    // A document of the till: model, status, access key ("" for none), stage and MF-e serial.
    static void Documento(int id, const char* modelo, const char* status, const char* chave = kChave, int estagio = 9,
                          const char* serie = "900001")
    {
        Exec(QStringLiteral("insert into notas (id, acodempresa, documento, modelo, astatus, chave_acesso, "
                            "numero_serie_ecf, dvenda, estagio_operacao_vda_cx, especie, tipo, sestacao) values "
                            "(%1, '01', '000000123', '%2', '%3', %4, '%5', '2025-03-20 10:00:00', %6, 'C', 'S', 1)")
                 .arg(id)
                 .arg(QLatin1String(modelo), QLatin1String(status),
                      *chave ? QStringLiteral("'%1'").arg(QLatin1String(chave)) : QStringLiteral("null"),
                      QLatin1String(serie))
                 .arg(estagio));
    }

    static void Movimento(int id, int nota, int sessao)
    {
        Exec(QStringLiteral("insert into movcaixa (id, acodempresa, cxid, cod_op, pagamento, nota_id, sessao_id, "
                            "nvalorrecebido, operacao) values (%1, '01', 1, '50', '00', %2, %3, 10, 'E')")
                 .arg(id)
                 .arg(nota)
                 .arg(sessao));
    }

    // The exception's kind and message, "ok <stage>" when it passes; records the questions.
    QString Validar(int id, int flags, const DateTime& agora, bool resposta = true,
                    const Variant& sessao = Variant(kSessao))
    {
        nfe::TNotas documentos;
        Responder(resposta);
        try {
            const int estagio = salecore::ValidarCancelamento(documentos, id, flags, sessao, agora);
            if (documentos.FieldByName(QStringLiteral("ID")).AsInteger() != id)
                return QStringLiteral("fora da linha");
            return QStringLiteral("ok %1").arg(estagio);
        } catch (const platform::EAbort&) {
            return QStringLiteral("abort");
        } catch (const core::ERecNotFoundError& e) {
            return QStringLiteral("naoencontrado: ") + e.message();
        } catch (const core::EValidationError& e) {
            return QStringLiteral("validacao: ") + e.message();
        }
    }

    QString Complementar(int id, const DateTime& agora, bool resposta = true)
    {
        nfe::TNotas documento;
        Responder(resposta);
        try {
            salecore::ValidarCupomComplementar(documento, id, agora);
            return QStringLiteral("ok");
        } catch (const platform::EAbort&) {
            return QStringLiteral("abort");
        } catch (const core::ERecNotFoundError& e) {
            return QStringLiteral("naoencontrado: ") + e.message();
        } catch (const core::EValidationError& e) {
            return QStringLiteral("validacao: ") + e.message();
        }
    }

    // The operator's answer to the 24-hour question, asked in the standard Sim/Não box.
    void Responder(bool resposta)
    {
        testutil::MensagensTeste().responder = [this, resposta](const testutil::TMensagemOperador& m) {
            EXPECT_EQ(m.tipo, core::TTipoMensagem::Pergunta);
            EXPECT_EQ(m.forma, core::TFormaMensagem::Caixa);
            EXPECT_FALSE(m.naoPadrao);
            EXPECT_FALSE(m.confirmacao);
            m_perguntas << m.titulo + u'|' + m.texto;
            return resposta;
        };
    }

    QStringList m_perguntas;
};

PDV_DB_BACKENDS(ValidacaoCancelamentoTest);

const QString kPergunta =
    QStringLiteral("Cancelar Documento|Atenção! O prazo limite para o cancelamento ultrapassou as 24 horas. Se continuar "
                   "estará sujeito a punições prevista na legislação vigente. Deseja continuar mesmo assim?");
const QString kNaoAutorizado = QStringLiteral("validacao: Erro: Não é possível cancelar um NFCe que não foi autorizado");
const QString kCancelado = QStringLiteral("naoencontrado: Erro: O documento já foi cancelado. Id: 7");

TEST_P(ValidacaoCancelamentoTest, TabelaDeDocumentosNFCe)
{
    struct Caso
    {
        const char* nome;
        const char* modelo;
        const char* status;
        const char* chave;
        int flags;
        DateTime agora;
        QString esperado;
    };
    const DateTime cedo = Depois(1, 0);
    const Caso casos[] = {
        {"cancelado", "65", "C", kChave, 0x2D37, cedo, kCancelado},
        {"cancelado fora do prazo", "65", "M", kChave, 0x2D37, cedo, kCancelado},
        {"cancelado sem marcar a linha", "65", "C", kChave, 0, cedo, kCancelado},
        {"cancelado na SEFAZ segue", "65", "X", kChave, 0x2D37, cedo, QStringLiteral("ok 9")},
        {"regular", "65", "E", kChave, 0x2D37, cedo, QStringLiteral("ok 9")},
        {"regular fora do prazo", "65", "T", kChave, 0x2D37, cedo, QStringLiteral("ok 9")},
        {"pendente", "65", "P", kChave, 0x2D37, cedo, QStringLiteral("ok 9")},
        {"aguardando envio", "65", "V", kChave, 0x2D37, cedo, kNaoAutorizado},
        {"aguardando autorizacao", "65", "A", kChave, 0x0010, cedo, kNaoAutorizado},
        // Issued off-line: the cancellation sends it first; SEFAZ's time runs from that authorisation.
        {"emitida off-line aguardando autorizacao", "65", "A", kChaveOffLine, 0x2D37, cedo, QStringLiteral("ok 9")},
        {"emitida off-line depois de 24h sem pergunta", "65", "A", kChaveOffLine, 0x2D37, Depois(30, 0),
         QStringLiteral("ok 9")},
        {"emitida off-line aguardando envio", "65", "V", kChaveOffLine, 0x2D37, cedo, kNaoAutorizado},
        {"nao autorizado sem cancelar na SEFAZ", "65", "A", kChave, 0x2D27, cedo, QStringLiteral("ok 9")},
        {"nao autorizado sem chave", "65", "A", "", 0x2D37, cedo, QStringLiteral("ok 9")},
        {"romaneio", "00", "A", kChave, 0x2D37, Depois(72, 0), QStringLiteral("ok 9")},
        {"23h59 sem pergunta", "65", "E", kChave, 0x2D37, Depois(23, 59), QStringLiteral("ok 9")},
        {"pendente depois de 24h sem pergunta", "65", "P", kChave, 0x2D37, Depois(30, 0), QStringLiteral("ok 9")},
    };
    int id = 7;
    for (const Caso& c : casos) {
        Exec(QStringLiteral("delete from notas"));
        Documento(id, c.modelo, c.status, c.chave);
        m_perguntas.clear();
        EXPECT_EQ(Validar(id, c.flags, c.agora), c.esperado) << c.nome;
        EXPECT_TRUE(m_perguntas.isEmpty()) << c.nome;
    }
}

TEST_P(ValidacaoCancelamentoTest, Depois24HorasPergunta)
{
    Documento(7, "65", "E");
    Documento(8, "65", "X");
    Documento(9, "65", "T");
    for (int id : {7, 8, 9}) {
        m_perguntas.clear();
        EXPECT_EQ(Validar(id, 0x2D37, Depois(24, 0), true), QStringLiteral("ok 9")) << id;
        EXPECT_EQ(m_perguntas, QStringList({kPergunta})) << id;
    }
    // "No" ends the operation silently.
    m_perguntas.clear();
    EXPECT_EQ(Validar(7, 0x2D37, Depois(24, 0), false), QStringLiteral("abort"));
    EXPECT_EQ(m_perguntas.size(), 1);
    // A clock behind the sale counts the hours the same way.
    m_perguntas.clear();
    EXPECT_EQ(Validar(7, 0x2D37, Depois(-25, 0), false), QStringLiteral("abort"));
    EXPECT_EQ(Validar(7, 0x2D37, Depois(-23, -59), false), QStringLiteral("ok 9"));
}

TEST_P(ValidacaoCancelamentoTest, SessaoDosMovimentos)
{
    Documento(7, "65", "E");
    // No movements (deleted by the undo of a failed closing): not checked.
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0)), QStringLiteral("ok 9"));

    Movimento(1, 7, kSessao);
    Movimento(2, 7, kSessao);
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0)), QStringLiteral("ok 9"));

    const QString outra = QStringLiteral("validacao: Erro: Não é possível cancelar. A sessão do NFCe é diferente da atual");
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0), true, Variant(kSessao + 1)), outra);
    // No session open: the movements' session is not the current one.
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0), true, Variant::null()), outra);
    // Movements of another document do not count.
    Documento(8, "65", "E");
    Movimento(3, 8, kSessao - 1);
    EXPECT_EQ(Validar(8, 0x2D37, Depois(1, 0)), outra);
    Exec(QStringLiteral("delete from movcaixa where nota_id = 8"));
    EXPECT_EQ(Validar(8, 0x2D37, Depois(1, 0), true, Variant(kSessao + 5)), QStringLiteral("ok 9"));
}

TEST_P(ValidacaoCancelamentoTest, NaoLocalizadoEOrdemDasVerificacoes)
{
    EXPECT_EQ(Validar(99, 0x2D37, Depois(1, 0)), QStringLiteral("naoencontrado: Erro: Documento não localizado. Id: 99"));

    // Cancelled comes before the MF-e, the authorisation and the session.
    Documento(7, "59", "C");
    Movimento(1, 7, kSessao - 1);
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0)), kCancelado);
    // The 24-hour question comes before the session: "No" leaves without a refusal.
    Documento(8, "65", "E");
    Movimento(2, 8, kSessao - 1);
    EXPECT_EQ(Validar(8, 0x2D37, Depois(48, 0), false), QStringLiteral("abort"));
    EXPECT_EQ(m_perguntas.size(), 1);
    // The stage is the row's, whatever it holds.
    Documento(9, "65", "E", kChave, 3);
    EXPECT_EQ(Validar(9, 0x2D37, Depois(1, 0)), QStringLiteral("ok 3"));
    // Nothing was changed by the checks.
    EXPECT_EQ(Contar(QStringLiteral("notas where astatus = 'C'")), 1);
}

TEST_P(ValidacaoCancelamentoTest, CFeSemMFeVinculadoRecusado)
{
    Documento(7, "59", "E");
    const QString recusa = QStringLiteral("validacao: Erro: Não é possível cancelar o CFe: nenhum MFe está vinculado ao "
                                          "sistema (o documento foi emitido pelo MFe 900001).");
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0)), recusa);
    EXPECT_EQ(Complementar(7, Depois(1, 0)), recusa);
}

TEST_P(ValidacaoCancelamentoTest, CFeComOutroMFeMostraAsDuasSeries)
{
    core::SetSATAtual(std::make_shared<MFe>(QStringLiteral("900002")));
    Documento(7, "59", "E");
    // The document's serial first, the device's second.
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0)),
              QStringLiteral("validacao: Erro: O MFe (900001) vinculado ao sistema diverge do MFe (900002) que emitiu o "
                             "último documento."));

    core::SetSATAtual(std::make_shared<MFe>(QStringLiteral("900001")));
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0)), QStringLiteral("ok 9"));
    // A CF-e past 24 hours is not asked about (the question is the NFC-e's).
    EXPECT_EQ(Validar(7, 0x2D37, Depois(48, 0), false), QStringLiteral("ok 9"));
    EXPECT_TRUE(m_perguntas.isEmpty());
    // The CF-e names itself in the refusals.
    Documento(8, "59", "A");
    EXPECT_EQ(Validar(8, 0x2D37, Depois(1, 0)),
              QStringLiteral("validacao: Erro: Não é possível cancelar um CFe que não foi autorizado"));
    Movimento(1, 7, kSessao - 1);
    EXPECT_EQ(Validar(7, 0x2D37, Depois(1, 0)),
              QStringLiteral("validacao: Erro: Não é possível cancelar. A sessão do CFe é diferente da atual"));
}

TEST_P(ValidacaoCancelamentoTest, CupomComplementar)
{
    // Always checked as a document to cancel at the authority; never its session.
    Documento(7, "65", "A");
    EXPECT_EQ(Complementar(7, Depois(1, 0)), kNaoAutorizado);
    Documento(8, "65", "E");
    Movimento(1, 8, kSessao - 1);
    EXPECT_EQ(Complementar(8, Depois(1, 0)), QStringLiteral("ok"));
    EXPECT_EQ(Complementar(8, Depois(24, 0), false), QStringLiteral("abort"));
    EXPECT_EQ(m_perguntas, QStringList({kPergunta}));
    Documento(9, "65", "C");
    EXPECT_EQ(Complementar(9, Depois(1, 0)), QStringLiteral("naoencontrado: Erro: O documento já foi cancelado. Id: 9"));
    Documento(10, "65", "A", kChaveOffLine);
    EXPECT_EQ(Complementar(10, Depois(1, 0)), QStringLiteral("ok"));
    EXPECT_EQ(Complementar(99, Depois(1, 0)), QStringLiteral("naoencontrado: Erro: Documento não localizado. Id: 99"));
}

// ---- the newest receipt of the station today ----

class UltimoCupomTest : public ValidacaoCancelamentoTest
{
protected:
    // `quando`: an SQL timestamp expression.
    static void Cupom(int id, int estacao, const char* especie, const char* modelo, const char* quando,
                      const char* cupomId = "null", const char* fin = "1")
    {
        Exec(QStringLiteral("insert into notas (id, acodempresa, modelo, especie, sestacao, dvenda, cupom_id, fin_cupom) "
                            "values (%1, '01', '%2', '%3', %4, %5, %6, '%7')")
                 .arg(id)
                 .arg(QLatin1String(modelo), QLatin1String(especie))
                 .arg(estacao)
                 .arg(QLatin1String(quando), QLatin1String(cupomId), QLatin1String(fin)));
    }
};

PDV_DB_BACKENDS(UltimoCupomTest);

const char* const kHoje = "cast(current_date as timestamp)";
const char* const kOntem = "dateadd(-1 second to cast(current_date as timestamp))";

TEST_P(UltimoCupomTest, MaisNovoDaEstacaoHoje)
{
    Cupom(10, 1, "C", "65", kHoje);
    Cupom(11, 1, "R", "00", kHoje, "null", "2");
    Cupom(12, 1, "C", "65", kHoje, "10");         // complement of 10
    Cupom(13, 2, "C", "65", kHoje);               // another station
    Cupom(14, 1, "C", "65", kOntem);              // yesterday, one second before midnight
    Cupom(15, 1, "C", "55", kHoje);               // an NF-e
    Cupom(16, 1, "S", "65", kHoje);               // another kind
    Confirmar();

    salecore::TUltimoCupom cupom;
    ASSERT_TRUE(salecore::ObterUltimoCupom(1, cupom));
    EXPECT_EQ(cupom.id, 11);
    EXPECT_EQ(cupom.modelo, QStringLiteral("00"));
    EXPECT_EQ(cupom.finCupom, QStringLiteral("2"));

    Cupom(17, 1, "C", "59", "current_timestamp");
    ASSERT_TRUE(salecore::ObterUltimoCupom(1, cupom));
    EXPECT_EQ(cupom.id, 17);
    EXPECT_EQ(cupom.modelo, QStringLiteral("59"));

    ASSERT_TRUE(salecore::ObterUltimoCupom(2, cupom));
    EXPECT_EQ(cupom.id, 13);
}

// The station's day, whatever day the server is in: the till kept in a zone whose date is not
// the server's now (12 hours behind UTC before noon, 14 hours ahead after), its coupon of
// one second past its midnight is today's and the later one of one second before it is not.
TEST_P(UltimoCupomTest, HojeEhODiaDaEstacao)
{
    const testutil::TFusoDoProcesso fuso(QDateTime::currentDateTimeUtc().time().hour() < 12 ? "Etc/GMT+12"
                                                                                             : "Etc/GMT-14");
    const QDate hoje = QDate::currentDate();
    const auto quando = [](const QDate& dia, const char* hora) {
        return QStringLiteral("cast('%1 %2' as timestamp)").arg(dia.toString(Qt::ISODate), QLatin1String(hora)).toUtf8();
    };
    Cupom(20, 1, "C", "65", quando(hoje, "00:00:01").constData());
    Cupom(21, 1, "C", "65", quando(hoje.addDays(-1), "23:59:59").constData());
    Confirmar();
    salecore::TUltimoCupom cupom;
    ASSERT_TRUE(salecore::ObterUltimoCupom(1, cupom));
    EXPECT_EQ(cupom.id, 20);
}

TEST_P(UltimoCupomTest, NenhumHojeNestaEstacao)
{
    Cupom(14, 1, "C", "65", kOntem);
    Cupom(15, 3, "C", "65", kHoje);
    Cupom(12, 1, "C", "65", kHoje, "15");
    salecore::TUltimoCupom cupom;
    cupom.id = 123;
    EXPECT_FALSE(salecore::ObterUltimoCupom(1, cupom));
    EXPECT_FALSE(salecore::ObterUltimoCupom(2, cupom));
}

} // namespace
