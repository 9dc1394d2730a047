// The fiscal receipt of the last picking list on a real database (embedded and through the
// server): a sale closed as a picking list by the sale screen in emulator mode, then F9 with
// no sale open in NFC-e mode turns it in place into an issued NFC-e through the issuer
// double. The refusals leave the row, the stock, the till movements and the till's queue as
// they were; a failed issue keeps the picking list queued; a failed print leaves the receipt
// issued.
#include <QDate>
#include <gtest/gtest.h>

#include "core/Format.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/Notas.h"
#include "records/Notas_Items.h"
#include "salecore/CupomUltimoDocumento.h"
#include "salecore/DocumentoVenda.h"
#include "tests/sale/FechamentoFixture.h"
#include "tests/sale/SefazDuplas.h"

// Readable failures.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

using core::Variant;

// The till facade's queue of picking lists awaiting their coupon, both ways.
class CaixaRomaneios : public CaixaFechamento
{
public:
    void RemoverRomaneioPendente(int notaId) override { romaneios.removeAll(notaId); }
};

class EmissorRecusa : public nfe::IEmissorNFCe
{
public:
    void Enviar(nfe::TNotas&, int, bool) override
    {
        throw core::EValidationError(QStringLiteral("Rejeição: 225 Falha no Schema XML"));
    }
};

// The issuer double that also notes what the stored lines held when it was called.
class EmissorAnota : public EmissorAutoriza
{
public:
    EmissorAnota() : EmissorAutoriza(kChaveNFCeTeste) {}
    void Enviar(nfe::TNotas& notas, int notaId, bool consumidor) override
    {
        chamadas << notaId;
        incluirConsumidor = consumidor;
        modelo = notas.GetModelo();
        // The line as the issue reads it.
        notas.Items().First();
        const platform::TField& campo = notas.Items().FieldByName(QStringLiteral("VR_CBS"));
        cbs = campo.IsNull() ? QStringLiteral("-") : QString::number(campo.AsFloat());
        EmissorAutoriza::Enviar(notas, notaId, consumidor);
    }
    QList<int> chamadas;
    bool incluirConsumidor = false;
    QString modelo;
    QString cbs;
};

class CupomUltimoDocumentoTest : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        SetUpFechamento(QStringLiteral("ALIQ_BASE_IBS_UF, ALIQ_BASE_CBS"), QStringLiteral("0.1, 0.9"));
        ExecCommittedAll({"insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                          "NESTOQINICIAL, DENCERRAMENTO) values ('12', '01', 1, 10, 10, '2024-03-01')"});
        auto caixa = std::make_shared<CaixaRomaneios>();
        caixa->situacao = m_caixa->situacao;
        caixa->config = m_caixa->config;
        caixa->situacao.permiteEmissaoRomaneio = true;
        // Picking lists allowed: the receipt close key is Ctrl+F9.
        caixa->config.permiteRomaneio = true;
        m_caixa = caixa;
        m_emissor = std::make_shared<EmissorAnota>();
        core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, m_emissor);
        salecore::TDocumentoVenda::EsquecerTipoNotaVendaPadrao();
        salecore::TDocumentoVenda::DefinirHoje(QDate(2026, 3, 2));
    }
    void TearDown() override
    {
        core::RemoverServico(nfe::kEmissorNFCe);
        salecore::TDocumentoVenda::DefinirHoje(QDate());
        salecore::TDocumentoVenda::EsquecerTipoNotaVendaPadrao();
        FechamentoFixture::TearDown();
    }

    // A sale of one "12" (42,30) paid with 50,00 closed as a picking list in emulator mode; the
    // screen then waits for the next sale in NFC-e mode. Returns the picking list's id.
    int RomaneioFechado()
    {
        Criar();
        VendaPaga();
        Tecla(Qt::Key_F9, Qt::ControlModifier);
        EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        const QStringList ids = CommittedRows(QStringLiteral("select ID from NOTAS where MODELO = '00'"));
        EXPECT_EQ(ids.size(), 1);
        m_form->Timer2Timer();
        m_form->Controlador().Timer2Tick();
        m_caixa->situacao.modoOperacao = 3;
        m_mensagens.clear();
        m_erros.clear();
        m_perguntas.clear();
        const int id = ids.value(0).toInt();
        EXPECT_EQ(m_caixa->romaneios, QList<int>{id});
        m_antes = Estado(id);
        return id;
    }
    // Yes to every question but the print's (answered as `imprimir` says).
    void Respostas(bool emitir, bool imprimir)
    {
        testutil::MensagensTeste().responder = [this, emitir, imprimir](const testutil::TMensagemOperador& m) {
            m_perguntas << m.titulo + u'|' + m.texto;
            if (m.texto == salecore::kPerguntaEmitirCupomUltimo)
                return emitir;
            if (m.texto == salecore::kPerguntaImprimirCupomUltimo)
                return imprimir;
            return false;
        };
    }
    // What the receipt may change: the row, its lines' reform columns, the stock and the till texts.
    QStringList Estado(int id) const
    {
        QStringList r;
        r << CommittedRows(QStringLiteral("select MODELO || '|' || trim(SERIE) || '|' || ESPECIE || '|' || ASTATUS || "
                                          "'|' || DOCUMENTO || '|' || SETOR_ID || '|' || coalesce(AMBIENTE, '-') || '|' "
                                          "|| coalesce(CHAVE_ACESSO, '-') from NOTAS where ID = %1")
                                   .arg(id));
        r << CommittedRows(QStringLiteral("select coalesce(CST_IBS_CBS, '-') || '|' || coalesce(CLASS_TRIB_IBS_CBS, "
                                          "'-') || '|' || coalesce(cast(VR_CBS as varchar(20)), '-') from NOTAS_ITEMS where NOTA_ID = %1")
                                   .arg(id));
        r << Estoque();
        r << CommittedRows(QStringLiteral("select PAGAMENTO || '|' || DESCRICAO from MOVCAIXA where NOTA_ID = %1").arg(id));
        return r;
    }
    QStringList Estoque() const
    {
        return CommittedRows(QStringLiteral("select SETOR_ID || '|' || cast(NQTDEMOV as integer) || '|' || "
                                            "trim(AOBSERVACAO) || '|' || ANUMNOTA from MOVESTOQ where ATIPOMOV <> 'I' order by ICONTADOR"));
    }
    QString Erro(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<nada>");
    }
    // The issue or its refusal, as the close key runs it.
    QString Emitir(int id)
    {
        return Erro([&] { m_form->CupomUltimo().EmitirCupomPeloUltimoDocumento(id); });
    }

    std::shared_ptr<EmissorAnota> m_emissor;
    QStringList m_antes;
};

PDV_DB_BACKENDS(CupomUltimoDocumentoTest);

// Ctrl+F9 with no sale open: the question, then the picking list itself becomes an issued NFC-e
// with the NFC-e series and a new number, its stock leaves sector 1, its movements carry the
// new number and it leaves the till's queue.
TEST_P(CupomUltimoDocumentoTest, F9IssuesTheLastPickingListInPlace)
{
    const int id = RomaneioFechado();
    const QString antigo = Gravado(QStringLiteral("select DOCUMENTO from NOTAS where ID = %1").arg(id));
    Respostas(true, false);

    Tecla(Qt::Key_F9, Qt::ControlModifier);

    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(m_perguntas, (QStringList{"Emissão do cupom fiscal|Tem certeza que deseja emitir o cupom fiscal?",
                                        "Impressão de venda|Deseja imprimir?"}));
    EXPECT_EQ(m_emissor->chamadas, QList<int>{id});
    EXPECT_TRUE(m_emissor->incluirConsumidor);
    EXPECT_EQ(m_emissor->modelo, "65");
    const QString numero = Gravado(QStringLiteral("select DOCUMENTO from NOTAS where ID = %1").arg(id));
    EXPECT_NE(numero, antigo);
    EXPECT_EQ(numero.size(), 9);
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"1"});
    const QStringList depois = Estado(id);
    EXPECT_EQ(depois.value(0), "65|001|C|E|" + numero + "|1|2|" + kChaveNFCeTeste);
    EXPECT_EQ(depois.mid(2), (QStringList{"1|-1|VDA " + numero + "|" + QString::number(id),
                                          "00|CF " + numero + " DINHEIRO"}));
    EXPECT_TRUE(m_caixa->romaneios.isEmpty());
    EXPECT_EQ(m_form->Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    EXPECT_TRUE(m_form->Timer2Ativo());

    // Now the last document is an NFC-e: the key refuses and nothing is issued again.
    m_form->Timer2Timer();
    m_form->Controlador().Timer2Tick();
    m_perguntas.clear();
    Tecla(Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(m_erros, QStringList{"Não há venda em andamento"});
    EXPECT_TRUE(m_perguntas.isEmpty());
    EXPECT_EQ(m_emissor->chamadas.size(), 1);
}

// Where the close key with no sale open refuses, and the operator's No: nothing is asked or
// asked and refused, nothing changes and the picking list stays queued.
TEST_P(CupomUltimoDocumentoTest, TheCloseKeyRefusesOutsideItsConditions)
{
    const int id = RomaneioFechado();
    struct Caso
    {
        const char* nome;
        std::function<void()> preparar;
        std::function<void()> desfazer;
        bool pergunta;
        const char* erro;
    } casos[] = {
        {"sem romaneio na empresa", [&] { m_caixa->situacao.permiteEmissaoRomaneio = false; },
         [&] { m_caixa->situacao.permiteEmissaoRomaneio = true; }, false, "Não há venda em andamento"},
        {"modo de emissao desligado", [&] { m_form->Controlador().SetModoEmissao(false); },
         [&] { m_form->Controlador().SetModoEmissao(true); }, false, "Não há venda em andamento"},
        {"outro caixa", [&] { m_caixa->situacao.numeroCaixa = 2; }, [&] { m_caixa->situacao.numeroCaixa = 1; },
         false, "Não há venda em andamento"},
        {"nao e cupom de venda",
         [&] { ExecCommitted(QStringLiteral("update NOTAS set FIN_CUPOM = '3' where ID = %1").arg(id)); },
         [&] { ExecCommitted(QStringLiteral("update NOTAS set FIN_CUPOM = '1' where ID = %1").arg(id)); }, false,
         "Não há venda em andamento"},
        {"operador responde nao", [&] { Respostas(false, false); }, [] {}, true,
         "Operação inválida! Não foi possível localizar o último documento emitido."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Respostas(true, false);
        c.preparar();
        m_erros.clear();
        m_perguntas.clear();
        Tecla(Qt::Key_F9, Qt::ControlModifier);
        EXPECT_EQ(m_erros, QStringList{QString::fromUtf8(c.erro)});
        EXPECT_EQ(m_perguntas.size(), c.pergunta ? 1 : 0);
        c.desfazer();
        EXPECT_TRUE(m_emissor->chamadas.isEmpty());
        EXPECT_EQ(Estado(id), m_antes);
        EXPECT_EQ(m_caixa->romaneios, QList<int>{id});
    }
}

// The checks on the located document, in their order; each refusal leaves everything as it was.
// Another regular document pointing to the picking list blocks only with the same total.
TEST_P(CupomUltimoDocumentoTest, RefusalsOfTheDocumentWriteNothing)
{
    const int id = RomaneioFechado();
    ExecCommittedAll({QStringLiteral("insert into NOTAS (ID, MODELO, ESPECIE, ASTATUS, DOCUMENTO, SESTACAO, "
                                     "ACODEMPRESA, DVENDA, VALOR_CONTABIL, CUPOM_ID) values (900, '65', 'C', 'C', "
                                     "'000000900', 1, '01', current_timestamp, 42.30, %1)")
                          .arg(id)});
    struct Caso
    {
        const char* nome;
        const char* sql; // %1: the picking list, reverted after the case
        const char* reverter;
        QString erro;
    } casos[] = {
        {"ja e nfc-e", "update NOTAS set MODELO = '65' where ID = %1", "update NOTAS set MODELO = '00' where ID = %1",
         "Erro: Operação inválida. O cupom já foi emitido"},
        {"aguardando autorizacao", "update NOTAS set ASTATUS = 'A' where ID = %1",
         "update NOTAS set ASTATUS = 'E' where ID = %1", "Erro: Operação inválida. O documento não foi autorizado"},
        {"cancelado", "update NOTAS set ASTATUS = 'C' where ID = %1", "update NOTAS set ASTATUS = 'E' where ID = %1",
         core::Format(QStringLiteral("Erro: O documento encontrasse cancelado. Id: %d"), id)},
        {"outro documento regular com o mesmo total", "update NOTAS set ASTATUS = 'T' where ID = 900 and %1 > 0",
         "update NOTAS set ASTATUS = 'C' where ID = 900 and %1 > 0",
         "Erro: O documento já foi emitido. Use a opção de re-impressão de cupom fiscal disponível no menu do sistema"},
        {"mesmo total a menos de meio centavo",
         "update NOTAS set ASTATUS = 'E', VALOR_CONTABIL = 42.3049 where ID = 900 and %1 > 0",
         "update NOTAS set ASTATUS = 'C', VALOR_CONTABIL = 42.30 where ID = 900 and %1 > 0",
         "Erro: O documento já foi emitido. Use a opção de re-impressão de cupom fiscal disponível no menu do sistema"},
        {"documento inexistente", "update NOTAS set ID = ID where ID = %1", "update NOTAS set ID = ID where ID = %1",
         "Erro: Documento não localizado. Id: 77777"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecCommitted(QString::fromUtf8(c.sql).arg(id));
        const bool inexistente = QString::fromUtf8(c.nome) == QStringLiteral("documento inexistente");
        EXPECT_EQ(Emitir(inexistente ? 77777 : id), c.erro);
        ExecCommitted(QString::fromUtf8(c.reverter).arg(id));
        EXPECT_TRUE(m_emissor->chamadas.isEmpty());
        EXPECT_EQ(Estado(id), m_antes);
        EXPECT_EQ(m_caixa->romaneios, QList<int>{id});
        EXPECT_EQ(m_form->Controlador().Operacao(), salecore::TOperacao::opNenhuma);
    }

    // A regular document linked with another total does not block.
    ExecCommitted(QStringLiteral("update NOTAS set ASTATUS = 'E', VALOR_CONTABIL = 42.29 where ID = 900"));
    Respostas(true, false);
    EXPECT_EQ(Emitir(id), "<nada>");
    EXPECT_EQ(m_emissor->chamadas, QList<int>{id});
    EXPECT_EQ(Gravado(QStringLiteral("select MODELO from NOTAS where ID = %1").arg(id)), "65");
}

// Outside the NFC-e mode nothing is issued, so nothing is written either: no stock taken, no
// movement relabelled, no print offered.
TEST_P(CupomUltimoDocumentoTest, OutsideTheNfceModeTheReceiptIsRefused)
{
    const int id = RomaneioFechado();
    m_caixa->situacao.modoOperacao = 0;
    Respostas(true, true);
    Tecla(Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(m_erros, QStringList{salecore::kMsgCupomUltimoSoNFCe});
    EXPECT_EQ(m_perguntas, QStringList{"Emissão do cupom fiscal|Tem certeza que deseja emitir o cupom fiscal?"});
    EXPECT_TRUE(m_emissor->chamadas.isEmpty());
    EXPECT_EQ(Estado(id), m_antes);
    EXPECT_EQ(m_caixa->romaneios, QList<int>{id});
}

// A refused issue rolls the header and its number back and keeps the picking list queued for
// the robot or another try, which then succeeds with the number given back.
TEST_P(CupomUltimoDocumentoTest, AFailedIssueKeepsThePickingListQueued)
{
    const int id = RomaneioFechado();
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorRecusa>());
    Respostas(true, true);
    EXPECT_EQ(Emitir(id), "Rejeição: 225 Falha no Schema XML");
    EXPECT_EQ(Estado(id), m_antes);
    EXPECT_EQ(m_caixa->romaneios, QList<int>{id});
    EXPECT_FALSE(m_perguntas.contains("Impressão de venda|Deseja imprimir?"));

    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, m_emissor);
    Respostas(true, false);
    EXPECT_EQ(Emitir(id), "<nada>");
    EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS || MODELO from NOTAS where ID = %1").arg(id)), "E65");
    EXPECT_TRUE(m_caixa->romaneios.isEmpty());
}

// A system payment form keeps its till text; any other gets "CF <number> <form>".
TEST_P(CupomUltimoDocumentoTest, OnlyNonSystemFormsGetTheReceiptText)
{
    const int id = RomaneioFechado();
    const QString original = Gravado(QStringLiteral("select DESCRICAO from MOVCAIXA where NOTA_ID = %1").arg(id));
    struct Caso
    {
        int flags;
        bool sistema;
    } casos[] = {{7, true}, {5, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.flags);
        ExecCommittedAll({QStringLiteral("update FORMAS_PGTO set FLAGS = %1 where CODIGO = '00'").arg(c.flags),
                          QStringLiteral("update NOTAS set MODELO = '00', ASTATUS = 'E' where ID = %1").arg(id),
                          QStringLiteral("update MOVCAIXA set DESCRICAO = '%1' where NOTA_ID = %2").arg(original).arg(id)});
        Respostas(true, false);
        ASSERT_EQ(Emitir(id), "<nada>");
        const QString numero = Gravado(QStringLiteral("select DOCUMENTO from NOTAS where ID = %1").arg(id));
        EXPECT_EQ(Gravado(QStringLiteral("select DESCRICAO from MOVCAIXA where NOTA_ID = %1").arg(id)),
                  c.sistema ? original : "CF " + numero + " DINHEIRO");
    }
}

// The reform classes of the sale document type go on the lines from 2026 on, or in
// homologation already; with CST "000" the IBS/CBS values are stored before the issue.
TEST_P(CupomUltimoDocumentoTest, ReformClassesByYearAndEnvironment)
{
    ExecCommittedAll({"insert into CLASS_TRIB_IBS_CBS (CODIGO) values ('000001')",
                      "update TIPOS_NOTA set CST_IBS_CBS = '000', CLASS_TRIB_IBS_CBS = '000001' where ID = 1"});
    const int id = RomaneioFechado();
    struct Caso
    {
        int ano;
        int ambiente;
        const char* linha; // CST|class|base|IBS UF|CBS
        const char* cbsEmitido;
    } casos[] = {
        // 42.30 - PIS 0.69 - COFINS 3.21 - ICMS 7.61 = 30.79; IBS 0.1 % and CBS 0.9 % of it.
        {2025, 1, "-|-|-|-|-", "-"},
        {2025, 2, "000|000001|30.79|0.03|0.28", "0.28"},
        {2026, 1, "000|000001|30.79|0.03|0.28", "0.28"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ano * 10 + c.ambiente);
        ExecCommittedAll({QStringLiteral("update TABPARAM set NFCE_AMBIENTE = %1").arg(c.ambiente),
                          QStringLiteral("update NOTAS set MODELO = '00', ASTATUS = 'E' where ID = %1").arg(id),
                          QStringLiteral("update NOTAS_ITEMS set CST_IBS_CBS = null, CLASS_TRIB_IBS_CBS = null, "
                                         "VR_BASE_IBS_CBS = null, VR_CBS = null, VR_IBS_UF = null where NOTA_ID = %1")
                              .arg(id)});
        data::Config().Recarregar();
        salecore::TDocumentoVenda::DefinirHoje(QDate(c.ano, 6, 1));
        Respostas(true, false);
        ASSERT_EQ(Emitir(id), "<nada>");
        EXPECT_EQ(Gravado(QStringLiteral("select coalesce(CST_IBS_CBS, '-') || '|' || coalesce(CLASS_TRIB_IBS_CBS, "
                                         "'-') || '|' || coalesce(cast(cast(VR_BASE_IBS_CBS as numeric(15,2)) as "
                                         "varchar(20)), '-') || '|' || coalesce(cast(cast(VR_IBS_UF as numeric(15,2)) as "
                                         "varchar(20)), '-') || '|' || coalesce(cast(cast(VR_CBS as numeric(15,2)) as "
                                         "varchar(20)), '-') from NOTAS_ITEMS where NOTA_ID = %1")
                              .arg(id)),
                  c.linha);
        // The issue read the values already on the lines.
        EXPECT_EQ(m_emissor->cbs, c.cbsEmitido);
    }
}

// A print failure after the issue: the error box, the receipt stays issued and the stock taken.
TEST_P(CupomUltimoDocumentoTest, APrintFailureLeavesTheReceiptIssued)
{
    const int id = RomaneioFechado();
    // Printing an NFC-e to PDF is refused in NFC-e mode.
    data::LocalConfig()->ImpressoraCupomCaixa().SetTipoComunicacao(4);
    Respostas(true, true);
    EXPECT_EQ(Emitir(id), "<nada>");
    EXPECT_EQ(m_perguntas.back(), "Impressão de venda|Deseja imprimir?");
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_TRUE(m_erros[0].startsWith("Ocorreu um erro tentando imprimir o cupom: Impressão de NFC-e diretamente em PDF"))
        << m_erros[0].toStdString();
    EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS || MODELO from NOTAS where ID = %1").arg(id)), "E65");
    EXPECT_EQ(Estoque().size(), 1);
    EXPECT_TRUE(m_caixa->romaneios.isEmpty());
}

// A failure after the issue (here the till texts) is logged and shown; what ran before it and
// the issue itself are committed.
TEST_P(CupomUltimoDocumentoTest, AFailureAfterTheIssueWarnsAndKeepsTheIssue)
{
    const int id = RomaneioFechado();
    ExecCommittedAll({"create exception E_CAIXA_TRAVADO 'caixa travado'",
                      "create trigger MOVCAIXA_TRAVADO for MOVCAIXA before update as begin exception "
                      "E_CAIXA_TRAVADO; end"});
    Respostas(true, false);
    EXPECT_EQ(Emitir(id), "<nada>");
    EXPECT_EQ(m_mensagens, QStringList{"Vendalux - Caixa|Atenção! Ocorreu um erro atualizando o estoque. Por favor, "
                                       "contate o administrador do sistema"});
    const QString numero = Gravado(QStringLiteral("select DOCUMENTO from NOTAS where ID = %1").arg(id));
    EXPECT_EQ(Gravado(QStringLiteral("select ASTATUS || MODELO from NOTAS where ID = %1").arg(id)), "E65");
    EXPECT_EQ(Estoque(), QStringList{"1|-1|VDA " + numero + "|" + QString::number(id)});
    EXPECT_EQ(Estado(id).back(), m_antes.back()); // the till text as it was
    EXPECT_TRUE(m_caixa->romaneios.isEmpty());
    EXPECT_EQ(m_perguntas.back(), "Impressão de venda|Deseja imprimir?");
}

} // namespace
