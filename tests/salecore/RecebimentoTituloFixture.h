#pragma once
// A customer title to receive at till 3: the till fixture (company "01", station 3, operator 5,
// the cash, card, change and credit forms), the company's monthly interest 3 %, fine 2 % and
// discount limit 5 %, customer 7 "MARIA" (CPF 12345678909) whose account 70 holds the 100,00
// the sale put there, "today" 20/03/2026 for the receivables, and the till module loaded.
#include <QCryptographicHash>
#include <QDate>
#include <QString>
#include <QStringList>

#include <QFile>

#include "CaixaSessaoFixture.h"
#include "DialogosSemEscolha.h"
#include "payments/ServicosPagamento.h"
#include "salecore/CRAdmCartaoVendaCaixa.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "records/ContasReceber.h"
#include "records/Servicos.h"
#include "salecore/Caixa.h"
#include "salecore/RecebimentoTitulo.h"
#include "tests/MensagensOperadorTeste.h"

class RecebimentoTituloFixture : public CaixaSessaoFixture
{
protected:
    static constexpr int kCliente = 7;
    static constexpr int kContaCliente = 70;

    static QDate Hoje() { return QDate(2026, 3, 20); }

    void SetUp() override
    {
        // The till's receipts go to ImpressoraCaixa.prn in m_saida.
        ImpressoraCaixaEmPasta();
        CaixaSessaoFixture::SetUp();
        // The customer's account is found through the accounts register the program registers.
        records::RegistrarServicos();
        Parametros(QStringLiteral("NJUROSMORA = 3, NPERCMULTA = 2, DESC_MAX_RECBTO_TITULOS = 5"));
        ExecCommittedAll({
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ACPF) values (7, '01', 'MARIA', '12345678909')",
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, CLIENTE_ID, SALDO) values (70, 'MARIA', 'C', '01', 7, 100)",
        });
        m_relogio = core::RegistrarServico(records::kHojeContasReceber,
                                           records::TContasReceber::TRelogio([] { return core::DateTime::fromQDate(Hoje()); }));
        salecore::CreateCaixa();
    }

    void TearDown() override
    {
        core::RemoverServico(payments::kDialogosPagamento);
        core::RemoverServico(salecore::kCRAdmCartaoVenda);
        core::RegistrarServico(records::kHojeContasReceber, m_relogio);
        records::RemoverServicos();
        CaixaSessaoFixture::TearDown();
    }

    // The session of the till open and committed, with the totals of interest and fine received,
    // and the services the payments use, as the program registers them.
    void AbrirSessao()
    {
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('90', 'JUROS RECEBIDOS', 7)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('91', 'MULTA RECEBIDA', 7)",
        });
        payments::RegistrarServicosPagamento();
        core::RegistrarServico<payments::IDialogosPagamento>(payments::kDialogosPagamento,
                                                             std::make_shared<DialogosSemEscolha>());
        salecore::RegistrarCRAdmCartaoVendaCaixa();
        salecore::Caixa().AbrirCaixa(QString(), 0, core::DateTime::now());
        Confirmar();
    }

    // What the till printer received since the last call (as its bytes, Latin-1).
    QString Impresso() const
    {
        QFile f(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        const QString texto = QString::fromLatin1(f.readAll());
        f.close();
        f.remove();
        return texto;
    }

    void Parametros(const QString& atribuicoes)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set %1 where ACODEMPRESA = '01'").arg(atribuicoes));
        data::Config().Recarregar();
    }

    // A committed title of customer 7; the due date as 'yyyy-mm-dd[ hh:nn]'.
    void Titulo(int id, const QString& documento, const QString& desdobramento, const QString& vencto, double nominal,
                const QString& status = QStringLiteral("A"), double abatimento = 0)
    {
        ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, DESDOBRAMENTO, TIPO_DOC, "
                                     "CLIENTE_ID, DATA_EMISSAO, DATA_VENCTO, DATA_VENCTO_REAL, STATUS, VALOR_NOMINAL, "
                                     "VR_ABATIMENTO) values (%1, '01', '%2', '%3', 'D', 7, '2026-02-10', '%4', '%4', '%5', "
                                     "%6, %7)")
                          .arg(id)
                          .arg(documento, desdobramento, vencto, status)
                          .arg(nominal, 0, 'f', 2)
                          .arg(abatimento, 0, 'f', 2));
    }

    static void Desfazer() { data::Connection().GetDefaultTransaction()->RollbackRetaining(); }

    // The message the call raises ("<nada>" when none).
    template <typename F>
    static std::string Erro(F&& f)
    {
        return MensagemDe<core::Exception>(std::forward<F>(f)).toStdString();
    }

    // What the seal is made of, written out: the till, the key, the moment and six amounts,
    // each 18 wide with the thousands and decimal separators of the shop.
    static QString Md5(const QString& texto)
    {
        return QString::fromLatin1(QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
    }
    static QString Larg18(const char* valor) { return QStringLiteral("%1").arg(QString::fromLatin1(valor), 18); }

    std::shared_ptr<records::TContasReceber::TRelogio> m_relogio;
};
