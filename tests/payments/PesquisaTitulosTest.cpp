// The titles' search run on real databases the way the search dialog runs it (the parts
// put together, the values bound): which titles each field and text finds, the statuses the
// options list, card titles never listed, the options a caller asks for, the texts refused
// before any query, and the descriptions of types and statuses as the database gives them.
#include <gtest/gtest.h>

#include <algorithm>

#include "../commerce/CommerceFixture.h"
#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "payments/PesquisaTitulos.h"
#include "platform/IBSQL.h"
#include "tests/TestUtil.h"

namespace {

using payments::TPesquisaTitulos;
using testutil::S;

enum Campo { kDocumento = 0, kCodigo = 1, kNome = 2, kCpfCnpj = 3 };

class PesquisaTitulosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
        ExecCommittedAll({
            "insert into CLIENTE (ACODCLIENTE, ANOME, ACPF, ACGC) values (1, 'MARIA DA SILVA', '52998224725', null)",
            "insert into CLIENTE (ACODCLIENTE, ANOME, ACPF, ACGC) values (2, 'COMERCIAL EXEMPLO', '', '11222333000181')",
            "insert into CLIENTE (ACODCLIENTE, ANOME, ACPF, ACGC) values (3, 'MARCOS LTDA', null, '52998224000190')",
            "insert into CLIENTE (ACODCLIENTE, ANOME, ACPF, ACGC) values (4, 'ANA MARIA', '11144477735', null)",
        });
        //     documento  desdobr.  tipo  cliente  status
        Titulo("00123", "1", "D", 1, "A");
        Titulo("A123", "1", "C", 2, "A");
        Titulo("1234", "1", "D", 1, "A");
        Titulo("00123", "2", "D", 1, "B");
        Titulo("777", "1", "B", 3, "C");
        Titulo("888", "1", "T", 1, "A"); // card titles: never listed
        Titulo("889", "1", "T", 4, "B");
        Titulo("900", "1", "V", 4, "A");
        Titulo("901", "1", "X", 4, "A");
    }

    void Titulo(const char* documento, const char* desdobramento, const char* tipo, int cliente, const char* status)
    {
        ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, DESDOBRAMENTO, TIPO_DOC, "
                                     "CLIENTE_ID, DATA_EMISSAO, DATA_VENCTO, STATUS, VALOR_NOMINAL) values "
                                     "(next value for CR_IDGEN, '01', '%1', '%2', '%3', %4, '2026-03-02', "
                                     "'2026-04-01', '%5', 10)")
                          .arg(QString::fromLatin1(documento), QString::fromLatin1(desdobramento),
                               QString::fromLatin1(tipo))
                          .arg(cliente)
                          .arg(QString::fromLatin1(status)));
    }

    // The options as the dialog holds them: its initial ones with the caller's merged in.
    static core::IBundlePtr Opcoes(const QString& texto)
    {
        core::IConfigurationPtr opcoes = TPesquisaTitulos::OpcoesIniciais();
        opcoes->Merge(TPesquisaTitulos::Opcoes(texto, false));
        return opcoes;
    }

    // Runs the parts as the dialog does; each row's columns as "documento/desdobramento"
    // (desc_documento), in the search's order.
    static QStringList Rodar(const payments::TConsultaTitulos& c, const QString& colunas = QStringLiteral("desc_documento"))
    {
        platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        data::IniciarSeInativa(data::Connection().GetDefaultTransaction());
        q.SetSQL(QStringLiteral("select %1 from (select %2 from %3%4 order by %5)")
                     .arg(colunas, c.selectList, c.fromClause,
                          c.where.isEmpty() ? QString() : QStringLiteral(" where ") + c.where, c.orderBy));
        for (const data::TBoundValue& v : c.valores)
            q.ParamByName(v.name).SetValue(v.value);
        QStringList linhas;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            linhas << q.Field(0).toString();
        q.Close();
        return linhas;
    }

    const TPesquisaTitulos m_pesquisa = TPesquisaTitulos::ContasReceber();
};

PDV_DB_BACKENDS(PesquisaTitulosTest);

TEST_P(PesquisaTitulosTest, EachFieldFindsItsTitlesOfTheStatusesAskedForAndNeverACardTitle)
{
    const QString abertos = QStringLiteral("ExibirAbertos=True");
    const QString todos = QStringLiteral("ExibirAbertos=True;ExibirBaixados=True;ExibirCancelados=True");
    struct Caso
    {
        const char* nome;
        int campo;
        QString texto;
        QString opcoes;
        QStringList titulos; // in the field's order
        QString ordem;
    };
    const Caso casos[] = {
        // Opened from the receipt: open titles only.
        {"abertos, sem texto", kDocumento, "", abertos, {"00123/1", "1234/1", "900/1", "901/1", "A123/1"},
         "cr.documento, cr.desdobramento"},
        {"todas as situacoes", kDocumento, "", todos,
         {"00123/1", "00123/2", "1234/1", "777/1", "900/1", "901/1", "A123/1"}, "cr.documento, cr.desdobramento"},
        {"so baixados", kDocumento, "", "ExibirAbertos=False;ExibirBaixados=True", {"00123/2"},
         "cr.documento, cr.desdobramento"},
        {"baixados e cancelados", kDocumento, "", "ExibirAbertos=False;ExibirBaixados=True;ExibirCancelados=True",
         {"00123/2", "777/1"}, "cr.documento, cr.desdobramento"},
        // The document must end with the text.
        {"documento termina com 123", kDocumento, "123", todos, {"00123/1", "00123/2", "A123/1"},
         "cr.documento || '', cr.desdobramento"},
        {"documento com coringa", kDocumento, "1%4", todos, {"1234/1"}, "cr.documento || '', cr.desdobramento"},
        {"documento com coringa de um caractere", kDocumento, "1_3", todos, {"00123/1", "00123/2", "A123/1"},
         "cr.documento || '', cr.desdobramento"},
        {"documento de cartao", kDocumento, "888", todos, {}, "cr.documento || '', cr.desdobramento"},
        {"codigo do cliente", kCodigo, "1", todos, {"00123/1", "00123/2", "1234/1"}, "cr.cliente_id"},
        {"codigo sem titulos", kCodigo, "0000000005", todos, {}, "cr.cliente_id"},
        // The name must begin with the text.
        {"nome comeca com MAR", kNome, "MAR", todos, {"777/1", "00123/1", "1234/1", "00123/2"}, "c.anome"},
        {"nome no meio nao", kNome, "SILVA", todos, {}, "c.anome"},
        // CPF: equal to the digits; CNPJ: beginning with them.
        {"cpf pontuado", kCpfCnpj, "529.982.247-25", todos, {"00123/1", "1234/1", "00123/2"}, "c.anome"},
        {"inicio de cnpj, cpf nao", kCpfCnpj, "529.982.24", todos, {"777/1"}, "c.anome"},
        {"cnpj com barra", kCpfCnpj, "11.222.333/0001-81", todos, {"A123/1"}, "c.anome"},
        {"cpf so com cartao e outros", kCpfCnpj, "111.444.777-35", abertos, {"900/1", "901/1"}, "c.anome"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const payments::TConsultaTitulos consulta = m_pesquisa.Montar(c.campo, c.texto, Opcoes(c.opcoes));
        QStringList titulos = Rodar(consulta);
        if (c.campo == kDocumento) {
            EXPECT_EQ(titulos, c.titulos);
        } else {
            // Titles of one customer come in any order among themselves; the customers in the
            // field's order.
            QStringList esperados = c.titulos;
            titulos.sort();
            esperados.sort();
            EXPECT_EQ(titulos, esperados);
            const QStringList chaves = Rodar(consulta, c.campo == kCodigo ? QStringLiteral("lpad(cliente_id, 5, '0')")
                                                                          : QStringLiteral("anome"));
            EXPECT_TRUE(std::is_sorted(chaves.begin(), chaves.end())) << S(chaves.join(u','));
        }
        EXPECT_EQ(S(consulta.orderBy), S(c.ordem));
        // A condition on the customer joins it as required: no title without one could match.
        const bool noCliente = !c.texto.isEmpty() && (c.campo == kNome || c.campo == kCpfCnpj);
        EXPECT_EQ(S(consulta.fromClause), noCliente ? "contasreceber cr inner join cliente c on (cr.cliente_id = c.acodcliente)"
                                                    : "contasreceber cr left join cliente c on (cr.cliente_id = c.acodcliente)");
        // Every value is bound: the condition holds no literal.
        EXPECT_FALSE(consulta.where.contains(u'\'')) << S(consulta.where);
        EXPECT_EQ(consulta.where.contains(QStringLiteral("cr.status")), c.opcoes != todos) << S(consulta.where);
    }
}

TEST_P(PesquisaTitulosTest, TextsThatWouldListTooMuchOrCannotBeACodeAreRefusedBeforeAnyQuery)
{
    struct Caso
    {
        const char* nome;
        int campo;
        QString texto;
        QString opcoes;
        QString mensagem;
    };
    const Caso casos[] = {
        // Without digits the CPF/CNPJ condition would match every customer.
        {"cpf/cnpj sem digitos", kCpfCnpj, "./-", "", TPesquisaTitulos::kMsgSemDigitosCpfCnpj},
        {"cpf/cnpj so espacos e pontos", kCpfCnpj, " . ", "", TPesquisaTitulos::kMsgSemDigitosCpfCnpj},
        // An INTEGER column holds no such code: the engine would fail on the conversion.
        {"codigo acima do inteiro", kCodigo, "9999999999", "",
         "Código de cliente inválido: \"9999999999\". Digite um número de 0 a 2147483647."},
        {"codigo com letras", kCodigo, "12A", "", "Código de cliente inválido: \"12A\". Digite um número de 0 a 2147483647."},
        // Every status off would list nothing.
        {"nenhuma situacao", kDocumento, "", "ExibirAbertos=False", TPesquisaTitulos::kMsgSemSituacao},
        {"nenhuma situacao com texto", kNome, "MARIA", "ExibirAbertos=False;ExibirBaixados=False;ExibirCancelados=False",
         TPesquisaTitulos::kMsgSemSituacao},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { m_pesquisa.Montar(c.campo, c.texto, Opcoes(c.opcoes)); })),
                  S(c.mensagem));
    }
    // The largest code is still a code.
    EXPECT_TRUE(Rodar(m_pesquisa.Montar(kCodigo, "2147483647", Opcoes(QString()))).isEmpty());
    // A blank text is no search text: every title of the statuses.
    EXPECT_EQ(Rodar(m_pesquisa.Montar(kCpfCnpj, "  ", Opcoes(QString()))).size(), 5);
    for (int campo : {-1, 4})
        EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { m_pesquisa.Montar(campo, "1", Opcoes(QString())); })),
                  "Campo de Pesquisa não implementado");
}

TEST_P(PesquisaTitulosTest, ColumnsAndDescriptionsOfTypesAndStatusesAsTheDatabaseGivesThem)
{
    const QString todos = QStringLiteral("ExibirAbertos=True;ExibirBaixados=True;ExibirCancelados=True");
    const payments::TConsultaTitulos c = m_pesquisa.Montar(kDocumento, "", Opcoes(todos));
    EXPECT_TRUE(c.selectList.startsWith("cr.documento||'/'||cr.desdobramento as desc_documento, cr.documento,"));
    EXPECT_EQ(S(c.fromClause), "contasreceber cr left join cliente c on (cr.cliente_id = c.acodcliente)");
    EXPECT_EQ(Rodar(c, QStringLiteral("desc_documento || ':' || coalesce(trim(desc_tipo), '-') || ':' || trim(desc_status) || ':' || "
                                      "cliente_id || ':' || anome || ':' || coalesce(acpf, '') || ':' || coalesce(acgc, '')")),
              (QStringList{"00123/1:Titulo:Aberto:1:MARIA DA SILVA:52998224725:",
                           "00123/2:Titulo:Baixado:1:MARIA DA SILVA:52998224725:",
                           "1234/1:Titulo:Aberto:1:MARIA DA SILVA:52998224725:",
                           "777/1:Boleto:Cancelado:3:MARCOS LTDA::52998224000190",
                           "900/1:Convênio:Aberto:4:ANA MARIA:11144477735:",
                           "901/1:-:Aberto:4:ANA MARIA:11144477735:",
                           "A123/1:Cheque:Aberto:2:COMERCIAL EXEMPLO::11222333000181"}));
    // Every code of the table has its description (the card's "Cartão" is never listed).
    const char* tipos[][2] = {{"C", "Cheque"}, {"D", "Titulo"}, {"B", "Boleto"}, {"P", "Deposito"}, {"E", "Carteira"},
                              {"V", "Convênio"}, {"L", "Vale"}, {"O", "Outro"}};
    QStringList esperados;
    for (const auto& [tipo, descricao] : tipos) {
        Titulo(QStringLiteral("TIPO-%1").arg(QString::fromLatin1(tipo)).toLatin1().constData(), "1", tipo, 2, "A");
        esperados << QStringLiteral("TIPO-%1/1:%2").arg(QString::fromLatin1(tipo), QString::fromUtf8(descricao));
    }
    esperados.sort();
    EXPECT_EQ(Rodar(m_pesquisa.Montar(kDocumento, "", Opcoes(QString())),
                    QStringLiteral("desc_documento || ':' || trim(desc_tipo)"))
                  .filter(QStringLiteral("TIPO-")),
              esperados);
}

TEST_P(PesquisaTitulosTest, ACallerAsksForItsOptionsOnACopyOfTheProgramsDefaultsOrOnNone)
{
    // Every key and value, in order, joined by ";".
    const auto texto = [](const core::IBundlePtr& b) {
        QStringList itens;
        for (int i = 0; i < b->Count(); ++i)
            itens << b->GetName(i) + u'=' + b->GetString(b->GetName(i));
        return S(itens.join(u';'));
    };
    EXPECT_EQ(texto(TPesquisaTitulos::OpcoesIniciais()), "ExibirAbertos=True;ExibirBaixados=False;ExibirCancelados=False");
    // Without the program's defaults only the caller's items are there.
    EXPECT_EQ(texto(TPesquisaTitulos::Opcoes("ExibirAbertos=True", false)), "ExibirAbertos=True");
    EXPECT_EQ(texto(TPesquisaTitulos::Opcoes("", false)), "");
    // With them, a copy: the caller's items change the copy only.
    const core::IConfigurationPtr opcoes = TPesquisaTitulos::Opcoes("ExibirBaixados=True", true);
    EXPECT_EQ(texto(opcoes), "ExibirAbertos=True;ExibirBaixados=True;ExibirCancelados=False");
    EXPECT_FALSE(core::OpcoesPesquisaTitulos()->GetBoolean("ExibirBaixados"));
    EXPECT_EQ(TPesquisaTitulos::Situacoes(opcoes), (QStringList{"A", "B"}));
    EXPECT_EQ(TPesquisaTitulos::Situacoes(TPesquisaTitulos::Opcoes("ExibirCancelados=True", false)),
              (QStringList{"A", "C"}));
    EXPECT_TRUE(TPesquisaTitulos::Situacoes(
                    TPesquisaTitulos::Opcoes("ExibirAbertos=True;ExibirBaixados=True;ExibirCancelados=True", false))
                    .isEmpty());
}

} // namespace
