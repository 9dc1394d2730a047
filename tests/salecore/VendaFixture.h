#pragma once
// A store ready to close sales on a real database: company "01" (NFC-e series 1, homologation),
// station 1 with an open till session and operator 5 logged in, the cash, change and card
// forms, two products taxed by ICMS, and the services of the later stages replaced by recording
// ones that write their calls in the stage's transaction, so a rolled-back stage leaves none and
// a repeated stage shows twice. The till the sale sells on is the parameter: the sale session's
// tests use CaixaVendaTeste, the sale screen's tests a till of the screen.
#include <QList>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "../commerce/CommerceFixture.h"
#include "commerce/Produtos.h"
#include "core/Format.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/RecusaAcesso.h"
#include "data/Usuarios.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/SegundaViaCupom.h"
#include "tests/salecore/LojaFechamento.h"
#include "tests/salecore/ServicosGravados.h"

// The protected prompts: the logged-in user holds the permissions listed; the supervisor's
// access code grants any.
class AutorizadorTeste : public salecore::IAutorizadorVenda
{
public:
    QSet<QString> permissoes;
    int usuario = 5;
    int supervisor = 1;
    QString codigoSupervisor = QStringLiteral("011234");
    bool UsuarioTemPermissao(const QString& codigo, int& usuarioId) override
    {
        if (!permissoes.contains(codigo))
            return false;
        usuarioId = usuario;
        return true;
    }
    bool AutorizarCodigoAcesso(const QString&, const QString& codigoAcesso, int& usuarioId,
                               data::TRecusaAcesso& recusa) override
    {
        if (codigoAcesso != codigoSupervisor) {
            recusa = {data::TMotivoRecusaAcesso::SenhaInvalida, supervisor};
            return false;
        }
        usuarioId = supervisor;
        return true;
    }
};

// The till of a sale session: codes typed, no bar codes, the real products module of the sale,
// the open session's movements and the recovery file given.
class CaixaVendaTeste
{
public:
    salecore::TConfiguracaoVenda config;
    AutorizadorTeste autorizador;
    salecore::TCaixaMovimentosVenda movimentos;
    salecore::TConfiguracaoVenda Configuracao() { return config; }
    commerce::IProdutosPtr CriarProdutos() { return std::make_shared<commerce::TProdutosHack>(); }
    salecore::IAutorizadorVenda* Autorizador() { return &autorizador; }
    salecore::ICaixaMovimentosVenda* MovimentosCaixa() { return &movimentos; }
    void AbrirParaTeste(const QString& arquivoRecuperacao, int)
    {
        config.usarCodBarras = false;
        config.arquivoRecuperacao = arquivoRecuperacao;
    }
};

template <class Caixa>
class VendaFixture : public CommerceFixture
{
protected:
    // The company's extra parameters ("COLUNA, ..." and their literals).
    void SetUpFechamento(const QString& colunas = QString(), const QString& valores = QString())
    {
        CommerceFixture::SetUp();
        AddSettings("[Miscelaneas]\r\nImprimirCupomCaixa=2\r\n");
        StartGlobal();
        AbrirEmpresa(QStringLiteral("LVENDERSEMESTOQUE, NFCE_SERIE, NFCE_AMBIENTE") +
                         (colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas),
                     QStringLiteral("'T', 1, 2") + (valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
        ExecCommittedAll(LinhasLojaFechamento());
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('08', 'CHEQUE', 1)",
            "create table FECHAMENTO_CHAMADAS (CHAMADA varchar(30), NOTA_ID integer)",
        });
        data::Empresas().Refresh();
        Produto(1, "12", "CERVEJA LATA", "42.30");
        Produto(2, "13", "CHOPP LITRO", "10");
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(usuarios->Localizar(core::Variant(5)));
        salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::now());
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        m_servicos = std::make_shared<ServicosGravados>();
        core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, m_servicos);
        m_caixa = std::make_shared<Caixa>();
        // Emulator mode: no fiscal transmission.
        m_caixa->AbrirParaTeste(m_pasta.filePath(QStringLiteral("venda_bck.dat")), 0);
        // The coupon copies of the closings stay with the test.
        salecore::SetPastaSegundaViaCupom(m_pasta.path());
    }

    void TearDown() override
    {
        core::RemoverServico(salecore::kAposCommitFechamento);
        core::RemoverServico(salecore::kServicosFechamentoVenda);
        salecore::SetPastaSegundaViaCupom(QString());
        salecore::FreeCaixa();
        data::FreeUsuarios();
        CommerceFixture::TearDown();
    }

    void Produto(int id, const char* codigo, const char* descricao, const char* preco)
    {
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, "
                                     "CLASS_FISCAL, ASITUACAOTRIB, ALEGENDAALIQUOTA, APOSICAOALIQUOTA, AUNIDADE) "
                                     "values (%1, '%2', '01', '%3', %4, '22030000', '000', 'T', '01', 'UN')")
                          .arg(id)
                          .arg(QLatin1String(codigo), QLatin1String(descricao), QLatin1String(preco)));
    }

    QStringList Chamadas() const
    {
        return CommittedRows(QStringLiteral("select CHAMADA from FECHAMENTO_CHAMADAS order by CHAMADA"));
    }
    QString Gravado(const QString& select) const { return ValorGravado(select); }
    // What the demo sale's emulator closing stores: the picking list, its payment rows with the
    // change, its till movement, stage 4's calls, the station's row free.
    void ConferirVendaDemoFechada(int64_t notaId)
    {
        ASSERT_GT(notaId, 0);
        const QString id = QString::number(notaId);
        EXPECT_EQ(CommittedRows(QStringLiteral("select MODELO || '|' || ESPECIE || '|' || SERIE || '|' || SETOR_ID "
                                               "|| '|' || ASTATUS || '|' || DOCUMENTO || '|' || "
                                               "ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                  QStringList{"00|R|G|1|E|000000001|9"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) "
                                               "from NOTAS_PGTOS where NOTA_ID = %1 order by ID")
                                    .arg(id)),
                  (QStringList{"80|7.70", "00|42.30"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select OPERACAO || '|' || COD_OP || '|' || PAGAMENTO || '|' || "
                                               "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO "
                                               "from MOVCAIXA where NOTA_ID = %1")
                                    .arg(id)),
                  QStringList{"E|10|00|42.30|CF 000000001"});
        EXPECT_EQ(Chamadas(), (QStringList{"BaixarEstoque", "ComissaoCorretor", "ComissaoVendedor", "ConcluirTef",
                                           "ContasReceber"}));
        EXPECT_EQ(Gravado(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), "<null>");
    }

    QTemporaryDir m_pasta;
    std::shared_ptr<ServicosGravados> m_servicos;
    std::shared_ptr<Caixa> m_caixa;
};
