// The delivery data of a sale and what the closing does with it, on real databases: the
// Alt+E dialog driven by real keys (cancel, the validation messages, an unknown courier, the
// postal code), the stored address found again or stored anew, the courier search, the
// delivery record, its receipt and its sending to the platform, and the closing helpers
// (change in the till, TEF conclusion).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "commerce/CEPS.h"
#include "commerce/DocFiscal.h"
#include "core/ConsultaCEP.h"
#include "data/LocalConfig.h"
#include "data/ServiceFactories.h"
#include "sale/AcoesEntrega.h"
#include "salecore/AuxiliaresFechamento.h"
#include "salecore/ContextoVenda.h"
#include "sale/DlgDadosDaEntrega.h"
#include "sale/DlgPesquisaEntregadores.h"
#include "salecore/EntregasVendaPadrao.h"
#include "sale/FrameEndereco.h"
#include "tests/CapturaLog.h"
#include "tests/LoopbackHttp.h"
#include "tests/TestUtil.h"
#include "tests/sale/TextoRecusadoTeste.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace {

using core::Variant;
using sale::TfrmDlgDadosDaEntrega;
using testutil::S;

// A dialog made the active window, so that focus changes really happen.
void Ativar(QWidget* f)
{
    QApplication::setActiveWindow(f);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
}

const QString kChaveApi = QStringLiteral("chave-secreta-9f8e7d");

// The platform client's stand-in: keeps what it was sent and answers the reply set.
class AtivMobGravado : public salecore::IAtivMobClient
{
public:
    core::JsonValue resposta;
    QList<std::pair<core::JsonValue, core::JsonValue>> enviados;

    core::JsonValue EnviarPedido(const core::JsonValue& configuracao, const core::JsonValue& pedido) override
    {
        enviados.append({configuracao, pedido});
        return resposta;
    }
};

// The receipt builder's stand-in: the text names the data it was given.
class ComprovanteGravado : public salecore::IComprovanteEntrega
{
public:
    QList<core::JsonValue> dados;
    QString Gerar(const core::JsonValue& d) override
    {
        dados.append(d);
        return QStringLiteral("COMPROVANTE ") + d.Texto(QStringLiteral("venda.numero"));
    }
};

class EntregaVendaTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa(QStringLiteral("INF_END_ENTG_CUPOM, END_POINT_ATIVMOB, API_KEY_ATIVMOB"),
                     QStringLiteral("'T', 'https://ativmob.exemplo/api', '%1'").arg(kChaveApi));
        // Postal codes come only from the register here.
        data::LocalConfig()->WriteBool(commerce::TCEPS::kConfigConsultaAutomatica, false);
        ExecCommittedAll({
            QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')"),
            QStringLiteral("insert into ENTREGADORES (ACODENTREGADOR, ANOME, AAPELIDO, INATIVO, ACODEMPRESA) "
                           "values (1, 'JOAO DA MOTO', 'JOAO', 'F', '01')"),
            QStringLiteral("insert into ENTREGADORES (ACODENTREGADOR, ANOME, AAPELIDO, INATIVO, ACODEMPRESA) "
                           "values (2, 'JOSE INATIVO', 'ZE', 'T', '01')"),
            QStringLiteral("insert into ENTREGADORES (ACODENTREGADOR, ANOME, AAPELIDO, INATIVO, ACODEMPRESA) "
                           "values (3, 'JOAQUIM OUTRA LOJA', 'QUIM', 'F', '02')"),
            QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('SP', '35', 'SAO PAULO')"),
            QStringLiteral("insert into CIDADE (ID, CIDADE_COD_IBGE, CIDADE_DESCRICAO, UF_COD_IBGE) "
                           "values (1001, '3550308', 'SAO PAULO', 35)"),
            QStringLiteral("insert into BAIRRO (BAIRRO_ID, BAIRRO_DESCRICAO, CIDADE_COD_IBGE) values (1001, 'SE', '3550308')"),
            QStringLiteral("insert into TIPOS_LOGRAD (ID, TIPO) values (1001, 'PRACA')"),
            QStringLiteral("insert into CEPS (ACEP, ALOGRADOURO, AUF, BAIRRO_ID, CIDADE_ID, TIPO_ID) "
                           "values ('01001000', 'DA SE', 'SP', 1001, 1001, 1001)"),
        });
    }

    void TearDown() override
    {
        core::RemoverServico(salecore::kAtivMobClient);
        core::RemoverServico(salecore::kComprovanteEntrega);
        core::RemoverServico(salecore::kEntregasVenda);
        CommerceFixture::TearDown();
    }

    std::unique_ptr<TfrmDlgDadosDaEntrega> Abrir()
    {
        // A courier code left behind unknown shows its box: closed and counted here.
        if (!m_caixas)
            m_caixas = std::make_unique<controls_test::MessageBoxCloser>();
        auto dlg = std::make_unique<TfrmDlgDadosDaEntrega>();
        EXPECT_TRUE(controls_test::ShowActive(*dlg));
        return dlg;
    }

    static void Digitar(QWidget* w, const QString& texto)
    {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
        controls_test::Type(w, texto);
    }

    static void Ok(QWidget* dlg) { QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_Return, Qt::ControlModifier); }

    // An address typed in the frame (city after state: the state's list holds it).
    static void Endereco(TfrmDlgDadosDaEntrega& dlg, const QString& rua, const QString& numero, const QString& bairro,
                         const QString& cidade, const QString& ref = QString())
    {
        sale::TfmeEndereco& f = *dlg.fmeEndereco1;
        f.SetUF(cidade.isEmpty() ? QString() : QStringLiteral("SP"));
        f.SetCidade(cidade);
        f.SetCodMunicipio(cidade.isEmpty() ? QString() : QStringLiteral("3550308"));
        Digitar(f.edtEndereco, rua);
        f.edtNumero->clear();
        Digitar(f.edtNumero, numero);
        f.edtBairro->clear();
        if (!bairro.isEmpty())
            Digitar(f.edtBairro, bairro);
        f.edtPontoReferencia->clear();
        if (!ref.isEmpty())
            Digitar(f.edtPontoReferencia, ref);
    }

    int Contar(const QString& sql) const { return ValorGravado(sql).toInt(); }

    // A sale document (model 65) with its delivery and, when given, its order.
    void Venda(int notaId, const Variant& pedidoId, const Variant& enderecoId, const QString& cliente = QString())
    {
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, DOCUMENTO, ACODEMPRESA, ACODCLIENTE, ANOMECLIENTE, "
                                     "ACGC, AFONE, PEDIDO_ID, END_ENTREGA_ID, VALOR_CONTABIL, DVENDA) values "
                                     "(%1, '65', '000000123', '01', %2, %3, '52998224725', '11999990000', %4, %5, "
                                     "80.5, '2026-03-10 14:30:00')")
                          .arg(notaId)
                          .arg(cliente.isEmpty() ? QStringLiteral("null") : QStringLiteral("7"))
                          .arg(cliente.isEmpty() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(cliente))
                          .arg(pedidoId.isNull() ? QStringLiteral("null") : pedidoId.toString())
                          .arg(enderecoId.isNull() ? QStringLiteral("null") : enderecoId.toString()));
    }

    void Pedido(int id, const QString& tipo, int numero, const QString& transacao = QString())
    {
        ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, ATIVMOB_TRANSACAO_ID) "
                                     "values (%1, '01', %2, '%3', %4)")
                          .arg(id)
                          .arg(numero)
                          .arg(tipo, transacao.isEmpty() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(transacao)));
    }

    int Registrar(int notaId, const Variant& pedidoId)
    {
        salecore::TEntregasVendaPadrao entregas([] { return 4; });
        const int id = entregas.RegistrarEntrega(Variant(1), notaId, pedidoId, 30.0, 19.5, QStringLiteral("PORTAO AZUL"));
        data::Connection().GetDefaultSession()->CommitRetaining();
        return id;
    }

    std::unique_ptr<controls_test::MessageBoxCloser> m_caixas;
};

PDV_DB_BACKENDS(EntregaVendaTest);

// ---- Alt+E and the dialog ----

TEST_P(EntregaVendaTest, CancelarNaoMudaNadaDaVenda)
{
    salecore::TDadosVenda dados;
    dados.codEntregador = Variant(1);
    dados.observacaoEntrega = QStringLiteral("ANTES");
    dados.vrTrocoPara = 100;
    QString trocoMostrado;
    controls_test::WhenModal<TfrmDlgDadosDaEntrega> esc([&](TfrmDlgDadosDaEntrega* dlg) {
        Ativar(dlg);
        trocoMostrado = dlg->edtVrTrocoPara->text();
        Digitar(dlg->edtObservacoes, QStringLiteral("DEPOIS"));
        QTest::keyClick(dlg->edtObservacoes, Qt::Key_Escape);
    });
    QStringList linhas;
    EXPECT_FALSE(sale::DadosDaEntrega(dados, sale::DialogoEntregaPadrao(nullptr),
                                      [&](const QString& l) { linhas << l; }));
    EXPECT_TRUE(esc.ran);
    EXPECT_EQ(S(trocoMostrado), "100,00");
    EXPECT_FALSE(dados.delivery);
    EXPECT_EQ(dados.codEntregador.toInt(), 1);
    EXPECT_TRUE(dados.enderecoEntregaId.isNull());
    EXPECT_EQ(S(dados.observacaoEntrega), "ANTES");
    EXPECT_TRUE(linhas.isEmpty());
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from ENDERECOS")), 0);
}

TEST_P(EntregaVendaTest, OkGravaOEnderecoEMarcaAVendaParaEntrega)
{
    salecore::TDadosVenda dados;
    dados.vrTrocoPara = 1234.5;
    controls_test::WhenModal<TfrmDlgDadosDaEntrega> ok([&](TfrmDlgDadosDaEntrega* dlg) {
        Ativar(dlg);
        Digitar(dlg->edtCodEntregador, QStringLiteral("1"));
        QTest::keyClick(dlg->edtCodEntregador, Qt::Key_Tab);
        EXPECT_EQ(S(dlg->edtNome->text()), "JOAO DA MOTO");
        EXPECT_EQ(S(dlg->edtApelido->text()), "JOAO");
        Endereco(*dlg, QStringLiteral("RUA DAS FLORES"), QStringLiteral("120"), QStringLiteral("CENTRO"),
                 QStringLiteral("SAO PAULO"), QStringLiteral("PERTO DA PRACA"));
        Digitar(dlg->edtObservacoes, QStringLiteral("PORTAO AZUL"));
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(PDV_RENDER_DIR)));
        EXPECT_TRUE(dlg->grab().save(QStringLiteral(PDV_RENDER_DIR "/%1.png").arg(dlg->objectName()), "PNG"));
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Ok(dlg); })), "");
    });
    QStringList linhas;
    EXPECT_TRUE(sale::DadosDaEntrega(dados, sale::DialogoEntregaPadrao(nullptr),
                                     [&](const QString& l) { linhas << l; }));
    EXPECT_TRUE(ok.ran);
    EXPECT_TRUE(dados.delivery);
    EXPECT_EQ(dados.codEntregador.toInt(), 1);
    EXPECT_EQ(S(dados.observacaoEntrega), "PORTAO AZUL");
    EXPECT_EQ(linhas, QStringList{QStringLiteral("Entregador: 001-JOAO DA MOTO-JOAO")});
    ASSERT_FALSE(dados.enderecoEntregaId.isNull());
    const QString id = dados.enderecoEntregaId.toString();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select AENDERECO || '|' || NNUMERO || '|' || ABAIRRO || '|' || ACIDADE "
                                            "|| '|' || AUF || '|' || COD_MUNICIPIO || '|' || APONTO_REFERENCIA "
                                            "from ENDERECOS where ID = %1")
                                 .arg(id))),
              "RUA DAS FLORES|120|CENTRO|SAO PAULO|SP|3550308|PERTO DA PRACA");
}

TEST_P(EntregaVendaTest, ValidacaoMostraAMensagemEODialogoFicaAberto)
{
    struct Caso
    {
        const char* entregador;
        const char* rua;
        const char* numero;
        const char* bairro;
        const char* cidade;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"", "RUA A", "1", "CENTRO", "SAO PAULO", "Informe um entregador válido e tente novamente"},
        {"2", "", "1", "CENTRO", "SAO PAULO", "Informe um logradouro válido e tente novamente"},
        {"1", "RUA A", "1", "CENTRO", "", "Informe uma cidade válida e tente novamente"},
        {"1", "RUA A", "1", "", "SAO PAULO", "Informe um bairro válido e tente novamente"},
        {"1", "RUA A", "", "CENTRO", "SAO PAULO", "Informe um número válido e tente novamente"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        auto dlg = Abrir();
        // The code set without leaving the field: the unknown-courier box is another test's.
        dlg->edtCodEntregador->setText(QString::fromUtf8(c.entregador));
        Endereco(*dlg, QString::fromUtf8(c.rua), QString::fromUtf8(c.numero), QString::fromUtf8(c.bairro),
                 QString::fromUtf8(c.cidade));
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Ok(dlg.get()); })), c.mensagem);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_NE(dlg->result(), ui::mrOk);
    }
    // An inactive courier of the company is still a courier; one of another company is not.
    auto dlg = Abrir();
    dlg->edtCodEntregador->setText(QStringLiteral("3"));
    Endereco(*dlg, QStringLiteral("RUA A"), QStringLiteral("1"), QStringLiteral("CENTRO"), QStringLiteral("SAO PAULO"));
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Ok(dlg.get()); })), "Informe um entregador válido e tente novamente");
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from ENDERECOS")), 0);
}

// Alt+E: a text the address or the delivery could not store, typed into any text field, is
// refused by OK with the field and the character named, the dialog open with the focus there
// and every other field as typed, nothing stored; corrected, OK stores the address and the sale
// takes the remark.
TEST_P(EntregaVendaTest, TextoQueOBancoNaoGuardaERecusadoNoOkComTudoMantido)
{
    const TCasoTextoRecusado casos[] = {
        {"edtObservacoes", QStringLiteral("PORTAO ☕"),
         RecusaDoCaractere("A observação da entrega", "☕"), QStringLiteral("PORTAO AZUL")},
        {"edtEndereco", QStringLiteral("RUA 😀"), RecusaDoCaractere("O endereço", "😀"),
         QStringLiteral("RUA DAS FLORES")},
        {"edtBairro", QStringLiteral("CENTRO €"), RecusaDoCaractere("O bairro", "€"), QStringLiteral("CENTRO")},
        {"edtPontoReferencia", QStringLiteral("PERTO DO ☕"),
         RecusaDoCaractere("O ponto de referência", "☕"), QStringLiteral("PERTO DO CAFE")},
        {"dlcbCidade", QStringLiteral("SAO PAULO €"), RecusaDoCaractere("A cidade", "€"),
         QStringLiteral("SAO PAULO")},
    };
    for (const TCasoTextoRecusado& c : casos) {
        SCOPED_TRACE(c.ruim.toStdString());
        salecore::TDadosVenda dados;
        bool corrigido = false;
        controls_test::WhenModal<TfrmDlgDadosDaEntrega> dialogo([&](TfrmDlgDadosDaEntrega* dlg) {
            Ativar(dlg);
            Digitar(dlg->edtCodEntregador, QStringLiteral("1"));
            QTest::keyClick(dlg->edtCodEntregador, Qt::Key_Tab);
            Endereco(*dlg, QStringLiteral("RUA DAS FLORES"), QStringLiteral("120"), QStringLiteral("CENTRO"),
                     QStringLiteral("SAO PAULO"), QStringLiteral("PERTO DO CAFE"));
            Digitar(dlg->edtObservacoes, QStringLiteral("PORTAO AZUL"));
            QLineEdit* campo = LinhaDoCampo(dlg, c.campo);
            ASSERT_NE(campo, nullptr);
            Digitar(campo, c.ruim);
            EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Ok(dlg); })), S(c.mensagem));
            EXPECT_TRUE(dlg->isVisible());
            // The city's combo box takes its line's focus.
            EXPECT_TRUE(dlg->focusWidget() == campo || dlg->focusWidget() == campo->focusProxy());
            EXPECT_EQ(Contar(QStringLiteral("select count(*) from ENDERECOS")), 0);
            const sale::TfmeEndereco& f = *dlg->fmeEndereco1;
            const auto esperado = [&](const char* nome, const QString& original) {
                return qstrcmp(c.campo, nome) == 0 ? S(c.ruim) : S(original);
            };
            EXPECT_EQ(S(dlg->edtNome->text()), "JOAO DA MOTO");
            EXPECT_EQ(f.Numero(), 120);
            EXPECT_EQ(S(f.Logradouro()), esperado("edtEndereco", QStringLiteral("RUA DAS FLORES")));
            EXPECT_EQ(S(f.Bairro()), esperado("edtBairro", QStringLiteral("CENTRO")));
            EXPECT_EQ(S(f.Cidade()), esperado("dlcbCidade", QStringLiteral("SAO PAULO")));
            EXPECT_EQ(S(f.PontoReferencia()), esperado("edtPontoReferencia", QStringLiteral("PERTO DO CAFE")));
            EXPECT_EQ(S(dlg->edtObservacoes->text()), esperado("edtObservacoes", QStringLiteral("PORTAO AZUL")));

            Ativar(dlg);
            Digitar(campo, c.bom);
            corrigido = true;
            EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Ok(dlg); })), "");
        });
        EXPECT_TRUE(sale::DadosDaEntrega(dados, sale::DialogoEntregaPadrao(nullptr), [](const QString&) {}));
        EXPECT_TRUE(corrigido);
        EXPECT_TRUE(dados.delivery);
        EXPECT_EQ(S(dados.observacaoEntrega), "PORTAO AZUL");
        ASSERT_FALSE(dados.enderecoEntregaId.isNull());
        EXPECT_EQ(S(ValorGravado(QStringLiteral("select AENDERECO || '|' || ABAIRRO || '|' || ACIDADE || '|' || "
                                                "APONTO_REFERENCIA from ENDERECOS where ID = %1")
                                     .arg(dados.enderecoEntregaId.toString()))),
                  "RUA DAS FLORES|CENTRO|SAO PAULO|PERTO DO CAFE");
        ExecCommitted(QStringLiteral("delete from ENDERECOS"));
    }
}

// No text field takes more characters than the address and the delivery keep.
TEST_P(EntregaVendaTest, CamposDeTextoLimitadosPelasColunasDoEnderecoEDaEntrega)
{
    auto dlg = Abrir();
    sale::TfmeEndereco& f = *dlg->fmeEndereco1;
    EXPECT_EQ(f.edtEndereco->maxLength(), 45);
    EXPECT_EQ(f.edtBairro->maxLength(), 60);
    EXPECT_EQ(f.dlcbCidade->lineEdit()->maxLength(), 60);
    EXPECT_EQ(f.edtCod_Municipio->maxLength(), 7);
    EXPECT_EQ(f.edtPontoReferencia->maxLength(), 45);
    EXPECT_EQ(dlg->edtObservacoes->maxLength(), 2000);
}

TEST_P(EntregaVendaTest, SemEnderecoNoCupomCidadeEBairroVaziosPassam)
{
    ExecCommitted(QStringLiteral("update TABPARAM set INF_END_ENTG_CUPOM = 'F'"));
    data::FreeConfig();
    data::CreateConfig(QStringLiteral("01"));
    auto dlg = Abrir();
    dlg->edtCodEntregador->setText(QStringLiteral("1"));
    Endereco(*dlg, QStringLiteral("RUA A"), QStringLiteral("1"), QString(), QString());
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Ok(dlg.get()); })), "");
    EXPECT_EQ(dlg->result(), ui::mrOk);
    // The number is still required.
    auto outro = Abrir();
    outro->edtCodEntregador->setText(QStringLiteral("1"));
    Endereco(*outro, QStringLiteral("RUA A"), QString(), QString(), QString());
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Ok(outro.get()); })), "Informe um número válido e tente novamente");
}

TEST_P(EntregaVendaTest, EntregadorDesconhecidoMostraACaixaELimpaOsNomes)
{
    auto dlg = Abrir();
    Digitar(dlg->edtCodEntregador, QStringLiteral("1"));
    QTest::keyClick(dlg->edtCodEntregador, Qt::Key_Tab);
    EXPECT_EQ(S(dlg->edtNome->text()), "JOAO DA MOTO");
    controls_test::MessageBoxCloser& caixas = *m_caixas;
    EXPECT_EQ(caixas.count, 0);
    for (const char* codigo : {"77", "3"}) {
        SCOPED_TRACE(codigo);
        const int antes = caixas.count;
        Ativar(dlg.get());
        Digitar(dlg->edtCodEntregador, QString::fromLatin1(codigo));
        QTest::keyClick(dlg->edtCodEntregador, Qt::Key_Tab);
        for (int i = 0; i < 100 && caixas.count == antes; ++i)
            QTest::qWait(10);
        EXPECT_EQ(caixas.count, antes + 1);
        EXPECT_EQ(S(caixas.text), "Entregador não cadastrado! Verifique e tente novamente.");
        EXPECT_EQ(S(caixas.title), "Entrega");
        EXPECT_EQ(S(dlg->edtNome->text()), "");
        EXPECT_EQ(S(dlg->edtApelido->text()), "");
    }
    // Leaving the field empty clears the names without a box.
    Ativar(dlg.get());
    Digitar(dlg->edtCodEntregador, QStringLiteral("1"));
    QTest::keyClick(dlg->edtCodEntregador, Qt::Key_Tab);
    const int antes = caixas.count;
    dlg->edtCodEntregador->setFocus();
    dlg->edtCodEntregador->clear();
    QTest::keyClick(dlg->edtCodEntregador, Qt::Key_Tab);
    QTest::qWait(30);
    EXPECT_EQ(caixas.count, antes);
    EXPECT_EQ(S(dlg->edtNome->text()), "");
}

TEST_P(EntregaVendaTest, CepDoCadastroPreencheEDesconhecidoLimpa)
{
    auto dlg = Abrir();
    sale::TfmeEndereco& f = *dlg->fmeEndereco1;
    Digitar(f.edtCEP, QStringLiteral("01001000"));
    QTest::keyClick(f.edtCEP, Qt::Key_Tab);
    EXPECT_EQ(S(f.Logradouro()), "PRACA DA SE");
    EXPECT_EQ(S(f.Bairro()), "SE");
    EXPECT_EQ(S(f.Cidade()), "SAO PAULO");
    EXPECT_EQ(S(f.UF()), "SP");
    EXPECT_EQ(S(f.CodMunicipio()), "3550308");
    EXPECT_EQ(S(f.CodPais()), "1058");

    Digitar(f.edtCEP, QStringLiteral("99999999"));
    QTest::keyClick(f.edtCEP, Qt::Key_Tab);
    EXPECT_EQ(S(f.Logradouro()), "");
    EXPECT_EQ(S(f.Bairro()), "");
    EXPECT_EQ(S(f.Cidade()), "");
    EXPECT_EQ(S(f.UF()), "");
    EXPECT_EQ(S(f.CodMunicipio()), "");
    EXPECT_EQ(S(f.CodPais()), "");
}

// With the automatic lookup on, a service that floods the reply ends in its message and the
// delivery address typed stays; the sale's screen is never held by it.
TEST_P(EntregaVendaTest, ServicoDeCepQueFalhaMantemOEnderecoDigitado)
{
    data::LocalConfig()->WriteBool(commerce::TCEPS::kConfigConsultaAutomatica, true);
    const QString base = core::CEPServiceBaseUrl();
    testutil::LoopbackServer peer(testutil::Endless(10 * 1024 * 1024));
    core::SetCEPServiceBaseUrl(peer.baseUrl());
    auto dlg = Abrir();
    sale::TfmeEndereco& f = *dlg->fmeEndereco1;
    f.SetLogradouro(QStringLiteral("RUA DO CLIENTE"));
    f.SetNumero(12);
    Digitar(f.edtCEP, QStringLiteral("04538133"));
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { QTest::keyClick(f.edtCEP, Qt::Key_Tab); })),
              "Resposta grande demais do serviço de CEP ao consultar o CEP 04538133");
    core::SetCEPServiceBaseUrl(base);
    EXPECT_EQ(S(f.Logradouro()), "RUA DO CLIENTE");
    EXPECT_EQ(f.Numero(), 12);
    EXPECT_EQ(S(f.Cep()), "04538133");
}

TEST_P(EntregaVendaTest, EnderecoGravadoCarregaSemConsultarOCepETiraOsCamposPreenchidosDaOrdemDeTab)
{
    ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, COD_PAIS, ACEP, AENDERECO, ACIDADE, ABAIRRO, NNUMERO, "
                                 "COD_MUNICIPIO, AUF) values (50, '1058', '01001000', 'RUA GRAVADA', 'SAO PAULO', null, "
                                 "10, '3550308', 'SP')"));
    auto dlg = Abrir();
    dlg->Preencher(Variant(1), Variant(50), 0, Variant(QStringLiteral("X")));
    sale::TfmeEndereco& f = *dlg->fmeEndereco1;
    // The stored street stays: the register's for that postal code is not put over it.
    EXPECT_EQ(S(f.Logradouro()), "RUA GRAVADA");
    EXPECT_EQ(f.Numero(), 10);
    EXPECT_EQ(S(f.Cep()), "01001000");
    EXPECT_EQ(f.edtEndereco->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.edtBairro->focusPolicy(), Qt::StrongFocus); // blank: still typed
    EXPECT_EQ(S(dlg->edtNome->text()), "JOAO DA MOTO");
    EXPECT_EQ(S(dlg->edtObservacoes->text()), "X");

    auto novo = Abrir();
    novo->Preencher(Variant::null(), Variant(999), 0, Variant::null());
    EXPECT_EQ(novo->fmeEndereco1->edtEndereco->focusPolicy(), Qt::StrongFocus);
}

TEST_P(EntregaVendaTest, EnderecoIgualAoGravadoReusaOIdEVazioViraNulo)
{
    ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, COD_PAIS, ACEP, AENDERECO, ACIDADE, ABAIRRO, NNUMERO, "
                                 "COD_MUNICIPIO, AUF, APONTO_REFERENCIA) values (50, '1058', null, 'RUA DAS FLORES', "
                                 "'SAO PAULO', 'CENTRO', 120, '3550308', 'SP', 'PERTO DA PRACA')"));
    struct Caso
    {
        const char* numero;
        const char* bairro;
        const char* ref;
        bool reusa;
    };
    const Caso casos[] = {
        {"120", "CENTRO", "OUTRO PONTO", true}, // the reference point does not count
        {"121", "CENTRO", "PERTO DA PRACA", false},
        {"120", "", "", false},                 // an empty district is stored Null
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        auto dlg = Abrir();
        Endereco(*dlg, QStringLiteral("RUA DAS FLORES"), QString::fromLatin1(c.numero), QString::fromLatin1(c.bairro),
                 QStringLiteral("SAO PAULO"), QString::fromLatin1(c.ref));
        dlg->fmeEndereco1->cboPais->setCurrentIndex(dlg->fmeEndereco1->cboPais->findData(QStringLiteral("1058")));
        const int id = dlg->GravarEndereco();
        if (c.reusa) {
            EXPECT_EQ(id, 50);
            continue;
        }
        EXPECT_NE(id, 50);
        if (QString::fromLatin1(c.bairro).isEmpty()) {
            EXPECT_EQ(S(ValorGravado(QStringLiteral("select ABAIRRO from ENDERECOS where ID = %1").arg(id))), "<null>");
            EXPECT_EQ(S(ValorGravado(QStringLiteral("select APONTO_REFERENCIA from ENDERECOS where ID = %1").arg(id))),
                      "<null>");
            EXPECT_EQ(S(ValorGravado(QStringLiteral("select ACEP from ENDERECOS where ID = %1").arg(id))), "<null>");
            // Typed again: the Nulls compare equal and the row is found.
            EXPECT_EQ(dlg->GravarEndereco(), id);
        }
    }
    EXPECT_EQ(Contar(QStringLiteral("select count(*) from ENDERECOS")), 3);
}

// ---- courier search ----

TEST_P(EntregaVendaTest, PesquisaDeEntregadoresDaEmpresaComValoresLigados)
{
    struct Caso
    {
        Qt::Key tecla; // F2.. chooses the field
        const char* texto;
        bool inativos;
        QList<int> codigos;
    };
    const Caso casos[] = {
        {Qt::Key_F3, "jo", false, {1}},
        {Qt::Key_F3, "jo", true, {1, 2}},
        {Qt::Key_F3, "jo'a", true, {}},
        {Qt::Key_F2, "2", true, {2}},
        {Qt::Key_F2, "3", true, {}}, // another company's
        {Qt::Key_F2, "99999999999", true, {}},
        {Qt::Key_F4, "ZE", true, {2}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        sale::TfrmDlgPesquisaEntregadores form;
        form.MostrarInativos = c.inativos;
        ASSERT_TRUE(controls_test::ShowActive(form));
        QTest::keyClick(form.edtWhat, c.tecla);
        form.edtWhat->clear();
        QTest::keyClicks(form.edtWhat, c.texto);
        QTest::keyClick(form.edtWhat, Qt::Key_Return);
        ASSERT_TRUE(form.Query1.Active());
        QList<int> codigos;
        for (form.Query1.First(); !form.Query1.Eof(); form.Query1.Next())
            codigos << form.Query1.FieldByName("ACODENTREGADOR").AsInteger();
        EXPECT_EQ(codigos, c.codigos);
        EXPECT_EQ(form.edtWhat->maxLength(), c.tecla == Qt::Key_F3 ? 45 : c.tecla == Qt::Key_F4 ? 30 : 10);
        form.done(QDialog::Rejected);
    }
}

TEST_P(EntregaVendaTest, F3NoCodigoAbreAPesquisaEOEscolhidoPreencheOsNomes)
{
    auto dlg = Abrir();
    dlg->edtCodEntregador->setFocus();
    controls_test::WhenModal<sale::TfrmDlgPesquisaEntregadores> pesquisa([](sale::TfrmDlgPesquisaEntregadores* f) {
        f->edtWhat->clear();
        QTest::keyClicks(f->edtWhat, "ZE");
        QTest::keyClick(f->edtWhat, Qt::Key_F4);
        f->edtWhat->clear();
        QTest::keyClicks(f->edtWhat, "ZE");
        QTest::keyClick(f->edtWhat, Qt::Key_Return);
        QTest::keyClick(f->edtWhat, Qt::Key_Down);
        QTest::keyClick(f->DBGrid1, Qt::Key_Return);
    });
    QTest::keyClick(dlg->edtCodEntregador, Qt::Key_F3);
    EXPECT_TRUE(pesquisa.ran);
    EXPECT_EQ(S(dlg->edtCodEntregador->text()), "2");
    EXPECT_EQ(S(dlg->edtNome->text()), "JOSE INATIVO");
    EXPECT_EQ(S(dlg->edtApelido->text()), "ZE");
}

// ---- courier of the sale ----

TEST_P(EntregaVendaTest, SetEntregadorEExigirEntregador)
{
    salecore::TDadosVenda dados;
    QStringList linhas;
    const auto linha = [&](const QString& l) { linhas << l; };
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { sale::SetEntregador(dados, Variant(3), linha); })),
              "Entregador não cadastrado");
    EXPECT_TRUE(dados.codEntregador.isNull());
    sale::SetEntregador(dados, Variant(2), linha);
    EXPECT_EQ(dados.codEntregador.toInt(), 2);
    EXPECT_EQ(linhas, QStringList{QStringLiteral("Entregador: 002-JOSE INATIVO-ZE")});
    sale::SetEntregador(dados, Variant::null(), linha);
    EXPECT_TRUE(dados.codEntregador.isNull());

    // The dialog cancelled with no courier: the closing does not start.
    salecore::TDadosVenda semEntregador;
    const auto cancelado = [](Variant&, Variant&, double, Variant&) { return false; };
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { sale::ExigirEntregador(semEntregador, cancelado, linha); })),
              "O entregador não foi informado ou é inválido. Verifique e tente novamente");
    const auto escolhe = [](Variant& cod, Variant& end, double, Variant&) {
        cod = Variant(1);
        end = Variant(9);
        return true;
    };
    EXPECT_TRUE(sale::ExigirEntregador(semEntregador, escolhe, linha));
    EXPECT_TRUE(semEntregador.delivery);
    EXPECT_EQ(semEntregador.enderecoEntregaId.toInt(), 9);
}

TEST(EntregaVendaTrocoPara, TextoEValorDoRotulo)
{
    struct Caso
    {
        double valor;
        const char* texto;
    };
    const Caso casos[] = {{0, "0,00"}, {50, "50,00"}, {1234.5678, "1.234,57"}, {1000000.004, "1.000.000,00"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(S(sale::TextoTrocoPara(c.valor)), c.texto);
    }
    EXPECT_DOUBLE_EQ(sale::GetTrocoPara(QStringLiteral("R$ 1.234,57")), 1234.57);
    EXPECT_DOUBLE_EQ(sale::GetTrocoPara(QStringLiteral("")), 0);
    EXPECT_TRUE(sale::DadosDaEntregaHabilitado(true, true, false));
    EXPECT_FALSE(sale::DadosDaEntregaHabilitado(false, true, false));
    EXPECT_FALSE(sale::DadosDaEntregaHabilitado(true, false, false));
    EXPECT_FALSE(sale::DadosDaEntregaHabilitado(true, true, true));
}

// ---- delivery record, receipt and platform ----

TEST_P(EntregaVendaTest, PedidoComTransacaoDaPlataformaCriaALinhaComElaENaoEnviaDeNovo)
{
    ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, AENDERECO, NNUMERO) values (60, 'RUA B', 5)"));
    Pedido(500, QStringLiteral("V"), 123, QStringLiteral("TX-777"));
    Venda(900, Variant(500), Variant(60));
    const int id = Registrar(900, Variant(500));
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ATIVMOB_TRANSACAO_ID || '|' || STATUS || '|' || CAIXA_ID || '|' "
                                            "|| ACODEMPRESA || '|' || PEDIDO_ID || '|' || cast(VR_TROCO * 100 as integer) || '|' || "
                                            "cast(VR_A_RECEBER * 100 as integer) || '|' || OBSERVACOES from ENTREGAS where ID = %1")
                                 .arg(id))),
              "TX-777|E|4|01|500|1950|3000|PORTAO AZUL");
    auto cliente = std::make_shared<AtivMobGravado>();
    core::RegistrarServico<salecore::IAtivMobClient>(salecore::kAtivMobClient, cliente);
    EXPECT_FALSE(salecore::EnviarEntregaAtivmob(900));
    EXPECT_TRUE(cliente->enviados.isEmpty());
}

TEST_P(EntregaVendaTest, NumerosDaEntregaSeguemASequenciaDaEmpresaESemPedidoNulo)
{
    Venda(901, Variant::null(), Variant::null());
    const int a = Registrar(901, Variant::null());
    const int b = Registrar(901, Variant::null());
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select NUMERO from ENTREGAS where ID = %1").arg(a))), "1");
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select NUMERO from ENTREGAS where ID = %1").arg(b))), "2");
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select coalesce(PEDIDO_ID, 0) || coalesce(ATIVMOB_TRANSACAO_ID, '-') "
                                            "from ENTREGAS where ID = %1")
                                 .arg(a))),
              "0-");
}

TEST_P(EntregaVendaTest, EnviarSemPedidoNaoAchaDadosDaEntrega)
{
    ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, AENDERECO, NNUMERO) values (60, 'RUA B', 5)"));
    Venda(902, Variant::null(), Variant(60));
    Registrar(902, Variant::null());
    core::RegistrarServico<salecore::IAtivMobClient>(salecore::kAtivMobClient, std::make_shared<AtivMobGravado>());
    EXPECT_EQ(S(MensagemDe<core::ERecNotFoundError>([] { salecore::EnviarEntregaAtivmob(902); })),
              "Erro: Não foi possível enviar a entrega pro Ativmob. Nenhum dado pra entrega foi localizado");
}

TEST_P(EntregaVendaTest, EnviarMontaOPedidoEGravaATransacaoSoQuandoAceito)
{
    ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AEMAIL) values "
                                 "(7, '01', 'MARIA', 'maria@exemplo.com')"));
    ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, AENDERECO, NNUMERO, ABAIRRO, ACIDADE, AUF, ACEP, "
                                 "APONTO_REFERENCIA) values (60, 'RUA B', 5, 'CENTRO', 'SAO PAULO', 'SP', '01001000', "
                                 "'CASA AMARELA')"));
    Pedido(501, QStringLiteral("S"), 42);
    Venda(903, Variant(501), Variant(60), QStringLiteral("MARIA"));
    const int id = Registrar(903, Variant(501));
    auto cliente = std::make_shared<AtivMobGravado>();
    core::RegistrarServico<salecore::IAtivMobClient>(salecore::kAtivMobClient, cliente);
    auto log = InstalarCapturaLog();

    struct Resposta
    {
        const char* json;
        bool aceita;
    };
    const Resposta respostas[] = {
        {"{\"resultCode\":1,\"transaction_id\":555}", false},
        {"{\"resultCode\":0,\"transaction_id\":0}", false},
        {"{\"transaction_id\":555}", false},
        {"{\"resultCode\":0,\"transaction_id\":555}", true},
    };
    for (const Resposta& r : respostas) {
        SCOPED_TRACE(r.json);
        cliente->resposta = core::JsonValue::Parse(QString::fromLatin1(r.json));
        EXPECT_EQ(salecore::EnviarEntregaAtivmob(903), r.aceita);
        data::Connection().GetDefaultSession()->CommitRetaining();
        EXPECT_EQ(S(ValorGravado(QStringLiteral("select ATIVMOB_TRANSACAO_ID from ENTREGAS where ID = %1").arg(id))),
                  r.aceita ? "555" : "<null>");
    }
    ASSERT_EQ(cliente->enviados.size(), 4);
    const auto& [configuracao, pedido] = cliente->enviados.first();
    EXPECT_EQ(S(configuracao.Texto(QStringLiteral("server.end_point"))), "https://ativmob.exemplo/api");
    EXPECT_EQ(S(configuracao.Texto(QStringLiteral("server.api_key"))), S(kChaveApi));
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("order_number"))), "DAVOS0000000042");
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("delivery_place.street"))), "RUA B");
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("delivery_place.complement"))), "CASA AMARELA");
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("customer_instructions"))), "PORTAO AZUL");
    EXPECT_EQ(S(pedido.Lista(QStringLiteral("contacts")).At(0).Texto(QStringLiteral("name"))), "000007-MARIA");
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("customer.email"))), "maria@exemplo.com");
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("customer.document"))), "52998224725");
    // Sent once accepted: a resumed stage does not send it again.
    EXPECT_FALSE(salecore::EnviarEntregaAtivmob(903));
    EXPECT_EQ(cliente->enviados.size(), 4);
    for (const auto& [nivel, texto] : log->Linhas())
        EXPECT_FALSE(texto.contains(kChaveApi)) << S(texto);
    RemoverCapturaLog(log);
}

TEST_P(EntregaVendaTest, SemClienteDaPlataformaAMensagemDizQueNaoHa)
{
    ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, AENDERECO, NNUMERO) values (60, 'RUA B', 5)"));
    Pedido(502, QStringLiteral("V"), 1);
    Venda(904, Variant(502), Variant(60));
    Registrar(904, Variant(502));
    EXPECT_EQ(S(MensagemDe<data::EServicoIndisponivel>([] { salecore::EnviarEntregaAtivmob(904); })),
              S(salecore::kMsgAtivMobIndisponivel));
}

TEST_P(EntregaVendaTest, ComprovanteGuardadoPeloIdDaEntregaEImpresso)
{
    ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, AENDERECO, NNUMERO, ABAIRRO) values (60, 'RUA B', 5, 'CENTRO')"));
    Pedido(503, QStringLiteral("P"), 77);
    Venda(905, Variant(503), Variant(60));
    // Another company's delivery with the same number: its receipt must stay as it is.
    ExecCommitted(QStringLiteral("insert into ENTREGAS (ID, NUMERO, ACODEMPRESA, ENTREGADOR_ID, NOTA_ID) "
                                 "values (9000, 1, '02', 3, 1)"));
    const int id = Registrar(905, Variant(503));
    ASSERT_EQ(S(ValorGravado(QStringLiteral("select NUMERO from ENTREGAS where ID = %1").arg(id))), "1");

    auto comprovante = std::make_shared<ComprovanteGravado>();
    core::RegistrarServico<salecore::IComprovanteEntrega>(salecore::kComprovanteEntrega, comprovante);
    QStringList impressos;
    salecore::ImprimirComprovanteEntrega(905, 4, Variant::null(), 100, [&](const QString& t) {
        impressos << t;
        return true;
    });
    EXPECT_EQ(impressos, QStringList{QStringLiteral("COMPROVANTE NFCE 000000123")});
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select COMPROVANTE from ENTREGAS where ID = %1").arg(id))),
              "COMPROVANTE NFCE 000000123");
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select COMPROVANTE from ENTREGAS where ID = 9000"))), "<null>");
    ASSERT_EQ(comprovante->dados.size(), 1);
    const core::JsonValue& d = comprovante->dados.first();
    EXPECT_EQ(S(d.Texto(QStringLiteral("pedido.numero"))), "PV 0000000077");
    EXPECT_EQ(S(d.Texto(QStringLiteral("cliente.nome"))), "CONSUMIDOR");
    EXPECT_TRUE(d.Nulo(QStringLiteral("cliente.codigo")));
    EXPECT_EQ(S(d.Texto(QStringLiteral("cliente.endereco.logradouro"))), "RUA B");
    EXPECT_EQ(d.Inteiro(QStringLiteral("caixa.numero")), 4);
    EXPECT_EQ(d.Inteiro(QStringLiteral("caixa.sessao")), 0);
    EXPECT_DOUBLE_EQ(d.Numero(QStringLiteral("venda.vr_prazo")), 50.5);
    EXPECT_DOUBLE_EQ(d.Numero(QStringLiteral("venda.troco")), 19.5);
    EXPECT_DOUBLE_EQ(d.Numero(QStringLiteral("entrega.valor_troco_para")), 100);
    EXPECT_EQ(S(d.Texto(QStringLiteral("entrega.entregador.nome"))), "JOAO DA MOTO");

    EXPECT_EQ(S(MensagemDe<core::EValidationError>([] {
                  salecore::ImprimirComprovanteEntrega(999, 4, Variant::null(), 0, [](const QString&) { return true; });
              })),
              "Dados da entrega não localizado. Verifique e tente novamente");
}

TEST_P(EntregaVendaTest, OComprovanteRegistradoGuardaOTextoDoVoucherNaLinhaDaEntrega)
{
    struct Caso
    {
        int nota;
        const char* endereco; // ENDERECOS values: number and state
        const char* linhaEndereco;
        const char* linhaCidade;
    };
    // A number the row does not have prints "S/N"; a state it does not have is the company's.
    const Caso casos[] = {
        {906, "5, 'RJ'", "Endereco  : RUA B, 5", "Cidade    : NITEROI-RJ"},
        {907, "null, null", "Endereco  : RUA B, S/N", "Cidade    : NITEROI-SP"},
    };
    // The voucher takes its feed and cut settings from the station's till printer.
    WriteIni(ReadIni() + "\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nAtivarGuilhotina=0\r\n");
    salecore::RegistrarComprovanteEntrega();
    ExecCommitted(QStringLiteral("update CADEMP set AUF = 'SP' where ACODEMP = '01'"));
    data::FreeEmpresas();
    data::CreateEmpresas();
    int endereco = 70;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nota);
        ExecCommitted(QStringLiteral("insert into ENDERECOS (ID, AENDERECO, NNUMERO, AUF, ACIDADE, ABAIRRO) values "
                                     "(%1, 'RUA B', %2, 'NITEROI', 'CENTRO')")
                          .arg(endereco)
                          .arg(QString::fromLatin1(c.endereco)));
        Venda(c.nota, Variant::null(), Variant(endereco++), QStringLiteral("<gui>MARIA"));
        const int id = Registrar(c.nota, Variant::null());
        QStringList impressos;
        salecore::ImprimirComprovanteEntrega(c.nota, 4, Variant(12), 100, [&](const QString& t) {
            impressos << t;
            return true;
        });
        ASSERT_EQ(impressos.size(), 1);
        const QString texto = impressos.first();
        EXPECT_EQ(S(ValorGravado(QStringLiteral("select COMPROVANTE from ENTREGAS where ID = %1").arg(id))), S(texto));
        const QStringList linhas = texto.split(QStringLiteral("\r\n"));
        for (const char* linha : {"<ac><n>COMPROVANTE DE ENTREGA</n>", "CPF/CNPJ  : 52998224725", c.linhaEndereco,
                                  c.linhaCidade, "No. Doc.  : NFCE 000000123", "Vr Compra :        80,50",
                                  "Vr Prazo  :        50,50", "Vr Troco  :        19,50", "Vr Total  :       100,00",
                                  "Observ. : PORTAO AZUL", "<ac>001-JOAO DA MOTO", "PDV: 004 Sessao: 12"})
            EXPECT_TRUE(linhas.contains(QString::fromUtf8(linha))) << linha << "\n" << S(texto);
        // The customer's name holding a tag prints as text.
        EXPECT_FALSE(texto.contains(QStringLiteral("<gui>MARIA"))) << S(texto);
    }
}

// ---- closing helpers ----

TEST(EntregaVendaSaldoTroco, SoPagamentoNaEntregaExigeTrocoNoCaixa)
{
    struct Caso
    {
        int codigo;
        double restante;
        double saldo;
        bool falha;
    };
    const Caso casos[] = {
        {82, 50.00, 50.00, false},
        {82, 50.01, 50.00, true},
        {82, 50.0009, 50.00, false},
        {1, 500.00, 0.00, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.restante);
        commerce::TItemsPgto pagamentos;
        pagamentos.Adicionar(c.codigo, QStringLiteral("PAGAMENTO"), 100, 1);
        int consultas = 0;
        const auto saldo = [&] {
            ++consultas;
            return c.saldo;
        };
        if (c.falha) {
            try {
                salecore::VerificarSaldoTroco(pagamentos, c.restante, saldo);
                ADD_FAILURE() << "passou";
            } catch (const core::EValidationError& e) {
                EXPECT_EQ(S(e.message()), "Não há saldo suficiente para troco. Faça um suprimento e tente novamente");
            }
        } else {
            EXPECT_NO_THROW(salecore::VerificarSaldoTroco(pagamentos, c.restante, saldo));
        }
        if (c.codigo != 82) {
            EXPECT_EQ(consultas, 0);
        }
    }
}

TEST_P(EntregaVendaTest, TefDesligadoRegistraFalseEZero)
{
    auto log = InstalarCapturaLog();
    salecore::ConcluirTransacoesTef(9);
    EXPECT_TRUE(log->Contem(core::LogLevel::Debug,
                            QStringLiteral("[E=9] Fechamento da venda: TefHabilitado = False; TransacoesAprovadas = 0")));
    RemoverCapturaLog(log);
}

TEST_P(EntregaVendaTest, BoletosSoDoAgenteQueEmiteEmLaser)
{
    ExecCommittedAll({
        QStringLiteral("insert into AGENTES_COBRANCA (CODIGO, EMITE_BOLETO, TIPO_IMPRESSAO_BOLETO) values (5, 'T', 'M')"),
        QStringLiteral("insert into AGENTES_COBRANCA (CODIGO, EMITE_BOLETO, TIPO_IMPRESSAO_BOLETO) values (6, 'F', 'L')"),
        QStringLiteral("insert into AGENTES_COBRANCA (CODIGO, EMITE_BOLETO, TIPO_IMPRESSAO_BOLETO) values (7, 'T', 'L')"),
    });
    struct Caso
    {
        const char* agente;
        bool aviso;
        bool laser;
        const char* erro; // the slip module's, reaching the caller
    };
    const Caso casos[] = {
        {"null", true, false, ""},
        {"99", true, false, ""},
        {"5", false, false, ""},
        {"6", false, false, ""},
        {"7", false, true, "Documento fiscal não localizado ou é inválido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.agente);
        ExecCommitted(QStringLiteral("update TABPARAM set AGENTE_COBRANCA_EMISSAO_BOLETO = %1").arg(QString::fromLatin1(c.agente)));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
        auto log = InstalarCapturaLog();
        QString erro;
        try {
            salecore::ImprimirBoletos(12345, false);
        } catch (const core::Exception& e) {
            erro = e.message();
        }
        EXPECT_EQ(S(erro), c.erro);
        EXPECT_TRUE(log->Contem(core::LogLevel::Debug, QStringLiteral("Fechamento da venda: Impressao de boletos")));
        EXPECT_EQ(log->Contem(core::LogLevel::Warn,
                              QStringLiteral("Agente de cobrança para emissão de boletos não encontrado")),
                  c.aviso);
        EXPECT_EQ(log->Contem(core::LogLevel::Debug, QStringLiteral("Imprimindo boletos Laser")), c.laser);
        RemoverCapturaLog(log);
    }
}

} // namespace
