/*
 * Builds the starting point of a closing at stage 4: rows committed to the database, and the
 * in-memory objects the closing works on. SetUp commits the company's data, positions the user and
 * the stored document, and registers the test calendar. A test then adds payments and items to
 * m_venda and cheques to m_cheques, and takes from EmCurso the record that ties these to the
 * document. Confirmar or Desfazer ends the default transaction, and LogSistema reads what was
 * committed. TearDown withdraws the calendar and drops the document before the base fixture closes
 * down.
 */
#pragma once
// Stage 4 of a closing on a real database, without the screen: company "01", station 2,
// operator 5 logged in, customer 7 "MARIA", the document 501 (NFC-e 000000123 of customer 7)
// with two stored lines, the cash, term and cheque forms, a holiday calendar of the test's
// own and the sale's instalment list as the screen keeps it.
#include <QDate>
#include <QStringList>
#include <memory>
#include <set>

#include "../commerce/CommerceFixture.h"
#include "tests/TestUtil.h"
#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "nfe/Notas.h"
#include "payments/Feriados.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/ContasContabeis.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/PagamentosDocumento.h"
#include "salecore/RecuperacaoVenda.h"
#include "tests/salecore/TelaMuda.h"
#include "tests/CapturaLog.h"

namespace receber {

constexpr int kNota = 501;
constexpr int kCliente = 7;
constexpr int kCaixa = 2;

// Weekends and the listed days are not business days.
class FeriadosFixos : public payments::IFeriados
{
public:
    bool EFeriado(const QDate& data) override { return dias.count(data) > 0; }
    // The search starts on the day after data, so a business day never returns itself. From Friday
    // 06/03/2026 it skips the 7th and 8th and gives Monday the 9th, or the 10th when the 9th is in
    // dias. In Qt dayOfWeek is 6 on Saturday, 7 on Sunday and 0 for an invalid date, so an invalid
    // date ends the loop at once and comes back invalid.
    QDate ProximoDiaUtil(const QDate& data) override
    {
        QDate d = data.addDays(1);
        while (d.dayOfWeek() >= 6 || EFeriado(d))
            d = d.addDays(1);
        return d;
    }
    // Gives an invalid date whatever the day asked for, so a test that depends on this rule needs
    // another calendar.
    QDate ProximoDiaDoMes(int) override { return {}; }
    // Empty at the start, when only weekends are skipped; a test inserts its holidays here, and
    // they count from the next call on.
    std::set<QDate> dias;
};

// A till that only tells its number.
class CaixaNumerado : public salecore::ICaixaMovimentosVenda
{
public:
    explicit CaixaNumerado(int n) : numero(n) {}
    int NumeroCaixa() override { return numero; }
    core::Variant SessaoId() override { return core::Variant::null(); }
    // Entries and exits are accepted and dropped with 0 as their result, so no till movement comes
    // from this class.
    int LancarEntrada(const QString&, const records::TCodigoPagamento&, const salecore::TVinculosMovimento&, int,
                      const core::DateTime&, double, const QString&) override
    {
        return 0;
    }
    int LancarSaida(const QString&, const records::TCodigoPagamento&, const salecore::TVinculosMovimento&, int, const core::DateTime&,
                    double, const QString&) override
    {
        return 0;
    }
    void AtualizarValorEmCaixa(const records::TCodigoPagamento&, double) override {}
    int numero;
};

// An empty list gives an empty string, and a single line comes out with no separator.
inline std::string J(const QStringList& linhas)
{
    return linhas.join(QStringLiteral(" / ")).toStdString();
}

} // namespace receber

class ReceberFixture : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        // The cache is static and outlives a fixture, so it is cleared on both sides of a test:
        // accounts kept from one database must not answer for the next.
        records::TContasContabeis::LimparCache();
        AddSettings("[Estacao]\r\nID=2\r\n");
        StartGlobal();
        AbrirEmpresa();
        m_log = InstalarCapturaLog();
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('06', 'A PRAZO', 9)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('08', 'CHEQUE', 1)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('97', 'CREDITO DO CLIENTE', 1)",
            "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (5, 'OPERADOR', '01', 'U')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (7, '01', 'MARIA')",
            "insert into CLASSES (ACODCLASSE, ADESCRICAO, NCOMISSAO_VEND, NCOMISSAO_CORRETOR) values "
            "(1, 'BEBIDAS', 2, 1)",
            "insert into CLASSES (ACODCLASSE, ADESCRICAO, NCOMISSAO_VEND, NCOMISSAO_CORRETOR) values "
            "(2, 'DOCES', 0, 0)",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, ACLASSE) values (1, '12', '01', "
            "'CERVEJA', 1)",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, ACLASSE) values (2, '13', '01', "
            "'BALA', 2)",
            QStringLiteral("insert into NOTAS (ID, DOCUMENTO, MODELO, SERIE, TIPO, ESPECIE, ACODCLIENTE, "
                           "ANOMECLIENTE, ACODEMPRESA) values (%1, '000000123', '65', '001', 'S', 'C', 7, 'MARIA', "
                           "'01')")
                .arg(receber::kNota),
            QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, ASTATUS, VR_LIQ) "
                           "values (1, %1, 1, '01', '12', 'E', 600)")
                .arg(receber::kNota),
            QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, ASTATUS, VR_LIQ) "
                           "values (2, %1, 2, '01', '13', 'E', 400)")
                .arg(receber::kNota),
        });
        auto usuarios = data::CreateUsuarios();
        // Switched off before Localizar, since that call does the positioning.
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(usuarios->Localizar(core::Variant(5)));
        // The service refers to the fixture's own member, so TearDown has to remove it before the
        // fixture is destroyed.
        core::RegistrarServico(payments::kFeriados, testutil::SemPosse<payments::IFeriados>(m_feriados));
        // The fields are defined before Open, because Cheque fills them by name.
        salecore::DefinirCamposCheques(m_cheques);
        m_cheques.Open();
        m_venda.Abrir();
        m_dados.notaId = receber::kNota;
        // The same stage that EmCurso passes on; change both together. The sale's moment below
        // falls on a Monday, which matters to due dates worked out with the calendar.
        m_dados.estagio = 4;
        m_dados.dataHoraVenda = core::DateTime::encodeDateTime(2026, 3, 9, 10, 30, 0, 0);
        m_notas = std::make_unique<NotasTeste>();
        ASSERT_TRUE(m_notas->Localizar(core::Variant(receber::kNota)));
    }

    void TearDown() override
    {
        core::RemoverServico(payments::kFeriados);
        // Also fine when a failed assertion ended SetUp early and m_notas is still null, as
        // TearDown runs in that case too.
        m_notas.reset();
        data::FreeUsuarios();
        core::ShutdownLogger();
        records::TContasContabeis::LimparCache();
        CommerceFixture::TearDown();
    }

    // "COLUMN = literal, ..." of the company's parameters, read again.
    void Parametros(const QString& atribuicoes)
    {
        // The text goes into the statement as it is, so string values need their own quotes. The
        // reload must follow the commit, or the configuration would keep the earlier values.
        ExecCommitted(QStringLiteral("update TABPARAM set %1 where ACODEMPRESA = '01'").arg(atribuicoes));
        data::Config().Recarregar();
    }

    // A null documento leaves the field untouched, while an empty but non-null string is written
    // to it. Bank, branch, account and cheque number are the same on each row, so tests tell
    // cheques apart by the arguments alone.
    void Cheque(const QString& documento, const QString& tipo, const QDate& data, double valor,
                const core::Variant& emitente = core::Variant::null())
    {
        m_cheques.Append();
        if (!documento.isNull())
            m_cheques.FieldByName(QStringLiteral("documento")).SetAsString(documento);
        m_cheques.FieldByName(QStringLiteral("tipo")).SetAsString(tipo);
        m_cheques.FieldByName(QStringLiteral("Data")).SetAsDateTime(core::DateTime::fromQDate(data));
        m_cheques.FieldByName(QStringLiteral("Valor")).SetAsFloat(valor);
        m_cheques.FieldByName(QStringLiteral("banco")).SetAsString(QStringLiteral("001"));
        m_cheques.FieldByName(QStringLiteral("agencia")).SetAsString(QStringLiteral("0001"));
        m_cheques.FieldByName(QStringLiteral("conta_no")).SetAsString(QStringLiteral("111"));
        m_cheques.FieldByName(QStringLiteral("cheque_no")).SetAsString(QStringLiteral("900"));
        m_cheques.FieldByName(QStringLiteral("emit_id")).SetValue(emitente);
        m_cheques.Post();
    }

    // The code is a number here and two digits in FORMAS_PGTO: 6 stands for '06'. The description
    // becomes "FORMA 6", not the stored 'A PRAZO', and there is one instalment.
    void Pagamento(int codigo, double valor)
    {
        const core::IBundlePtr b = core::TBundle::Create();
        b->SetInteger(QStringLiteral("Codigo"), codigo);
        b->SetString(QStringLiteral("Descricao"), QStringLiteral("FORMA %1").arg(codigo));
        b->SetFloat(QStringLiteral("Valor"), valor);
        b->SetInteger(QStringLiteral("QtdeParcelas"), 1);
        m_venda.Pagamentos().AdicionarDeParametros(b);
    }

    // An item of the sale; `dados` is its data bundle text.
    void Item(const QString& codigo, double valor, const QString& dados = QString(), bool cancelado = false)
    {
        auto item = std::make_unique<commerce::TDFItem>(nullptr);
        item->SetCodigo(codigo);
        item->SetValorUnit(valor);
        item->SetQuant(1);
        item->SetDadosItem(dados);
        // Kept before the move, which leaves item null; the sale owns the object from then on. The
        // item goes in active and is cancelled only afterwards.
        commerce::TDFItem* p = item.get();
        m_venda.Itens().Adicionar(std::move(item));
        if (cancelado)
            p->SetCancelado(true);
    }

    // Needs m_notas, so it can be called only once SetUp has finished. The cheques go by address:
    // rows added after this call are seen too.
    salecore::TFechamentoEmCurso EmCurso()
    {
        return salecore::TFechamentoEmCurso{m_ctx, *m_notas, receber::kNota, QStringLiteral("NFCE 000000123"), 4, nullptr,
                                        &m_cheques};
    }

    // The message of the exception f raises ("<nada>" when none).
    template <typename F>
    static std::string Erro(F&& f)
    {
        return MensagemDe<core::Exception>(std::forward<F>(f)).toStdString();
    }

    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
    static void Desfazer() { data::Connection().GetDefaultTransaction()->RollbackRetaining(); }

    // Rows written in the default transaction show up here only after Confirmar.
    QStringList LogSistema() const
    {
        return CommittedRows(QStringLiteral("select OBSERVACOES from LOG_SYS where TIPO = '02' order by ID"));
    }

    std::shared_ptr<CapturaLog> m_log;
    receber::FeriadosFixos m_feriados;
    platform::TDataSet m_cheques;
    salecore::TConfiguracaoVenda m_config;
    salecore::ControladorVenda m_controlador{m_config};
    TelaMuda m_tela;
    commerce::TzvVenda m_venda;
    salecore::TDadosVenda m_dados;
    // Members are initialised in the order they are declared, so this one must stay below the
    // controller, screen, sale, data and configuration it is built from. The one silent screen
    // fills three of its places.
    salecore::TContextoVenda m_ctx{m_controlador, m_tela, m_venda, m_dados, m_config, m_tela, m_tela, nullptr, nullptr};
    // Held by pointer because it is created in SetUp, once the database is open and holds the
    // document.
    std::unique_ptr<NotasTeste> m_notas;
};
