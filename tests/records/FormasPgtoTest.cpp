// The payment forms on real databases: the FLAGS bits kept in step with the flag columns
// (a null FLAGS included), the payment-means codes taken as whole list elements, the two
// card-brand fields following each other, the checks before a save in their order, the
// one deposit-into-account form whatever the row order, the lookups with bound values and
// the hidden system forms, and the class-level lookups by code.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "platform/DataSet.h"
#include "records/FormasPgto.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TFormasPgto;
using testutil::MessageOf;
using testutil::S;

using TValores = std::vector<std::pair<const char*, Variant>>;

// The fixture prepares rows by two routes: raw SQL that is committed at once, for what must exist
// beforehand, and field assignments on a TFormasPgto, for the behaviour under test. Save writes in
// the default transaction without committing, so a test either commits to look at the stored row
// or calls Desfazer to drop it. Rows made by SQL survive Desfazer and need a delete of their own.
class FormasPgtoTest : public RecordsFixture
{
protected:
    // Brand ids differ from their codes, so a mix-up shows.
    void Bandeiras()
    {
        ExecCommittedAll({QStringLiteral("insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO) values (11, 1, 'VISA')"),
                          QStringLiteral("insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO) values (17, 7, 'HIPERCARD')")});
    }

    // A committed form: code, description, FLAGS (SQL literal), then "COLUMN" = literal pairs.
    void Forma(const QString& codigo, const QString& flags, const std::vector<std::pair<QString, QString>>& colunas = {})
    {
        // Raw SQL goes past the record class, so nothing here derives FLAGS from the columns or
        // the other way round. The caller gives both and must make them agree, unless the test is
        // about one of them alone.
        QString nomes = QStringLiteral("CODIGO, DESCRICAO, FLAGS");
        // FLAGS goes in without quotes, so the text null becomes a real SQL null. Codigo "06" with
        // flags "9" gives '06', 'FORMA 06', 9.
        QString valores = QStringLiteral("'%1', 'FORMA %1', %2").arg(codigo, flags);
        for (const auto& [coluna, valor] : colunas) {
            // Names and values grow in the same loop to keep their positions paired. The values
            // are SQL literals, so text must arrive with its quotes, such as 'T' or ''.
            nomes += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + valor;
        }
        // The two-argument form of arg replaces both markers in one pass, so a percent sign inside
        // the built lists is not taken for a marker.
        ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (%1) values (%2)").arg(nomes, valores));
    }

    // Assigns through the fields, as a caller would, so that the reactions and checks tied to a
    // field run. The order of the list counts: a later assignment sees the effects of the earlier
    // ones, which is why TValores is a vector of pairs and not a map.
    static void Definir(TFormasPgto& formas, const TValores& valores)
    {
        for (const auto& [coluna, valor] : valores)
            formas.FieldByName(QLatin1String(coluna)).SetValue(valor);
    }

    // A new form "10" with the defaults, then the values in order.
    static void Nova(TFormasPgto& formas, const TValores& valores = {})
    {
        formas.Insert();
        // Code and description come before the caller's values so that a case can replace them:
        // {"CODIGO", "00"} turns this form into "00".
        Definir(formas, {{"CODIGO", "10"}, {"DESCRICAO", "FORMA TESTE"}});
        Definir(formas, valores);
    }

    // Sets the client number that some checks before a save depend on. The update comes before the
    // reload, since a reload done first would take in the old number.
    void Instalacao(int codigo)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set COD_CLIENTE = %1 where ACODEMPRESA = '01'").arg(codigo));
        data::Config().Recarregar();
    }

    // Takes back what Save wrote but did not commit. Without it, form "10" of one case would still
    // be there when the next case inserts the same code.
    static void Desfazer() { data::Connection().GetDefaultTransaction()->RollbackRetaining(); }

    // Gives the codes in row order, so comparing them checks the sorting as well as the filter. It
    // moves the cursor and leaves it past the last row; position again before reading a field.
    static QStringList Codigos(TFormasPgto& formas)
    {
        QStringList codigos;
        for (formas.First(); !formas.GetEof(); formas.Next())
            codigos << formas.GetCodigo();
        return codigos;
    }
};

PDV_DB_BACKENDS(FormasPgtoTest);

TEST_P(FormasPgtoTest, NovaFormaComPadroesGravaAsColunasDaTabela)
{
    Bandeiras();
    // Client 5 is the administrator the card form points to below; its name is what the joined
    // NOME_ADM must show.
    ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (5, '01', 'REDE ADM')"));
    TFormasPgto formas;
    Nova(formas);
    // A new form starts with bit 1 alone, which matches the flag columns below all being "F".
    EXPECT_EQ(formas.GetFlags(), 1);
    EXPECT_EQ(S(formas.GetTipoDoc()), "O");
    EXPECT_EQ(formas.GetNPrzMedMin(), 0);
    EXPECT_EQ(formas.GetNPrzMedMax(), 30);
    EXPECT_EQ(formas.GetNdescontoMax(), 0);
    EXPECT_EQ(formas.GetNIOF(), 0);
    for (const char* flag : {"SISTEMA", "A_VISTA", "PGT_FUT", "CARTAO", "DEBITO", "PIX", "PODE_EMITIR_ROMANEIO",
                             "LINATIVO", "IS_CASH", "PERMITE_TROCO", "PERMITE_TEF", "E_DEPOSITO_EM_CONTA",
                             "E_RESSARCIVEL"})
        EXPECT_EQ(S(formas.FieldByName(QLatin1String(flag)).AsString()), "F") << flag;

    // A card form: the joined administrator and brand columns are shown, never written.
    Definir(formas, {{"A_VISTA", "T"}, {"CARTAO", "T"}, {"TIPO_DOC", "T"}, {"ADM_CARTAO_ID", 5},
                     {"COD_BANDEIRA", 7}, {"ACODNFCE", "03"}, {"ACODCFE", "04"}, {"NIOF", 2.5},
                     {"NDESCONTO_MAX", 10.0}, {"PERMITE_TEF", "T"}, {"ID", 3}});
    // FLAGS was never assigned here. A_VISTA adds 4 and CARTAO adds 16 to the initial 1, so 21
    // must reach the table, and PERMITE_TEF adds nothing to it.
    formas.Save();
    const QString gravado = QStringLiteral("select codigo, id, descricao, flags, a_vista, cartao, tipo_doc, "
                                           "adm_cartao_id, bandeira_id, acodnfce, acodcfe, niof, ndesconto_max, "
                                           "permite_tef, nprzmedmax from formas_pgto");
    // Written in the module's transaction; the caller commits.
    EXPECT_EQ(CommittedRows(gravado), QStringList());
    // The same query gave no rows just above and must give one now, which shows that this commit,
    // and not Save, makes the form visible to others.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    // Only the brand code 7 was assigned, yet the stored BANDEIRA_ID is 17, the id that goes with
    // that code. The 30 at the end is the untouched default of NPRZMEDMAX.
    EXPECT_EQ(S(CommittedRows(gravado).join(u'/')), "10|3|FORMA TESTE|21|T|T|T|5|17|03|04|2,5|10|T|30");
    // Reads the row back, so the joined name and brand description come from the stored ids and
    // not from values left over from the editing.
    ASSERT_TRUE(formas.Localizar(QStringLiteral("10")));
    EXPECT_EQ(S(formas.FieldByName(QStringLiteral("NOME_ADM")).AsString()), "REDE ADM");
    EXPECT_EQ(S(formas.FieldByName(QStringLiteral("DESCR_BANDEIRA")).AsString()), "HIPERCARD");
    EXPECT_EQ(formas.GetAdmCartaoID().toInt(), 5);
    EXPECT_EQ(formas.GetEquivDinheiro(), 1);
    EXPECT_EQ(formas.GetECartao(), 1);
    EXPECT_EQ(formas.GetECartaoDebito(), 0);
    EXPECT_EQ(formas.GetDoSistema(), 0);
    EXPECT_TRUE(formas.GetPermiteTef());
}

TEST_P(FormasPgtoTest, ColunasDeFlagLigamEDesligamSoOSeuBit)
{
    // FLAGS 53 is a debit card (1 + 4 + 16 + 32); a null FLAGS counts as no bit.
    Forma(QStringLiteral("53"), QStringLiteral("53"), {{"A_VISTA", "'T'"}, {"CARTAO", "'T'"}, {"DEBITO", "'T'"}});
    // With FLAGS null not even bit 1 is there, so turning PIX on must give 64 and not 65.
    Forma(QStringLiteral("NU"), QStringLiteral("null"));
    struct Caso
    {
        const char* forma;
        const char* coluna;
        const char* valor;
        // The expected value is the stored FLAGS with one bit changed: DEBITO off gives 53 - 32 =
        // 21, PGT_FUT on gives 53 + 8 = 61. Setting a flag to what it already is leaves the number
        // alone, as with DEBITO "T" on 53.
        int flags;
    } casos[] = {
        {"53", "DEBITO", "F", 21}, {"53", "DEBITO", "T", 53},  {"53", "A_VISTA", "F", 49}, {"53", "CARTAO", "F", 37},
        {"53", "PGT_FUT", "T", 61}, {"53", "PIX", "T", 117},   {"53", "PIX", "F", 53},     {"NU", "PIX", "T", 64},
        {"NU", "A_VISTA", "T", 4},  {"NU", "PGT_FUT", "F", 0}, {"NU", "CARTAO", "T", 16},  {"NU", "DEBITO", "T", 32},
    };
    TFormasPgto formas;
    for (const Caso& c : casos) {
        // Each case starts again from the stored row, and the Cancel below throws the change away,
        // so the expected numbers do not depend on the order of the cases.
        ASSERT_TRUE(formas.Localizar(c.forma));
        formas.Edit();
        formas.FieldByName(QLatin1String(c.coluna)).SetAsString(QLatin1String(c.valor));
        EXPECT_EQ(formas.GetFlags(), c.flags) << c.forma << " " << c.coluna << "=" << c.valor;
        formas.Cancel();
    }
    // The bit getters give 0 or 1, not the bit's value.
    ASSERT_TRUE(formas.Localizar(QStringLiteral("53")));
    // The bits behind these getters are worth 32, 16 and 4 in FLAGS 53, so a getter returning the
    // masked value would fail here.
    EXPECT_EQ(formas.GetECartaoDebito(), 1);
    EXPECT_EQ(formas.GetECartao(), 1);
    EXPECT_EQ(formas.GetEquivDinheiro(), 1);
}

TEST_P(FormasPgtoTest, CodigosDeMeioDePagamentoSaoElementosInteirosDaLista)
{
    // The refused values include "1", "0", "9" and ",", which a plain text search in a
    // comma-separated list would find, and the empty text, which is found in any string.
    struct Caso
    {
        const char* valor;
        bool aceito;
    } casos[] = {{"03", true}, {"01", true}, {"17", true}, {"99", true}, {"06", false}, {"", false},
                 {"1", false}, {"0", false}, {",", false}, {"9", false}, {"23", false}};
    TFormasPgto formas;
    // Both columns start from a valid code, so a refused value has something to be compared with.
    Nova(formas, {{"ACODNFCE", "01"}, {"ACODCFE", "01"}});
    for (const Caso& c : casos) {
        for (const char* coluna : {"ACODNFCE", "ACODCFE"}) {
            // MessageOf gives the exception's text, or "<no exception>" when the assignment goes
            // through, so one call serves accepted and refused codes.
            const QString msg = MessageOf<core::EValidationError>(
                [&] { formas.FieldByName(QLatin1String(coluna)).SetAsString(QLatin1String(c.valor)); });
            if (c.aceito) {
                EXPECT_EQ(S(msg), "<no exception>") << coluna << " '" << c.valor << "'";
                EXPECT_EQ(S(formas.FieldByName(QLatin1String(coluna)).AsString()), c.valor);
            } else {
                EXPECT_EQ(S(msg), S(TFormasPgto::kMsgCodigoInvalido)) << coluna << " '" << c.valor << "'";
                // A refused code must not stay in the field after the exception.
                EXPECT_NE(S(formas.FieldByName(QLatin1String(coluna)).AsString()), c.valor) << coluna;
            }
            // Back to "01" after each value, so that a code accepted earlier cannot affect the
            // check of the next one.
            formas.FieldByName(QLatin1String(coluna)).SetAsString(QStringLiteral("01"));
        }
    }
}

TEST_P(FormasPgtoTest, PrazosEPercentuaisValidadosAoDefinir)
{
    TFormasPgto formas;
    Nova(formas);
    // These are refused at the assignment, before any Save: negative terms, a percentage above 100
    // or below 0, and a null term.
    for (const auto& [coluna, valor] : TValores{{"NPRZMEDMIN", -1}, {"NPRZMEDMAX", -5}, {"NIOF", 100.5},
                                                 {"NDESCONTO_MAX", -0.01}, {"NPRZMEDMAX", Variant::null()}}) {
        // The earlier value is kept to show that a refused assignment changes nothing: NPRZMEDMAX
        // is still its default 30 after both -5 and null.
        const Variant antes = formas.FieldByName(QLatin1String(coluna)).Value();
        EXPECT_THROW(formas.FieldByName(QLatin1String(coluna)).SetValue(valor), core::EValidationError) << coluna;
        EXPECT_EQ(formas.FieldByName(QLatin1String(coluna)).Value().toDouble(), antes.toDouble()) << coluna;
    }
    // The limits themselves are accepted: 100 for a percentage and 0 for a term.
    formas.FieldByName(QStringLiteral("NDESCONTO_MAX")).SetAsFloat(100);
    formas.FieldByName(QStringLiteral("NPRZMEDMIN")).SetAsInteger(0);
    EXPECT_EQ(formas.GetNdescontoMax(), 100);
}

TEST_P(FormasPgtoTest, VerificacoesAntesDeGravarNaOrdem)
{
    Bandeiras();
    // Some cases break two rules at once to fix the order: with SISTEMA "T" and the description
    // "AB", the system message must win over the short description. Others are pairs that differ
    // in one value and mark a limit: the default maximum term is 30, so a minimum of 31 is refused
    // and 30 is saved.
    struct Caso
    {
        const char* nome;
        // Applied in the order written. In the bit 7 case, FLAGS 129 is 128 + 1 and goes in before
        // IS_CASH, and that bit is what lets a term form count as cash.
        TValores valores;
        // Installation 4 is stricter with cards. There an at-sight card of type T needs an
        // administrator, and a term card needs a brand; the same forms without them are saved in
        // installation 1.
        int instalacao;
        QString mensagem; // empty: saved
    } casos[] = {
        {"valida", {}, 1, {}},
        {"sistema antes da descricao", {{"SISTEMA", "T"}, {"DESCRICAO", "AB"}}, 1, TFormasPgto::kMsgSistema},
        {"descricao curta", {{"DESCRICAO", "AB"}}, 1, TFormasPgto::kMsgDescricao},
        {"descricao de 3", {{"DESCRICAO", "ABC"}}, 1, {}},
        {"dinheiro sem ressarcivel", {{"CODIGO", "00"}, {"A_VISTA", "T"}}, 1, TFormasPgto::kMsgDinheiroRessarcivel},
        {"dinheiro ressarcivel", {{"CODIGO", "00"}, {"A_VISTA", "T"}, {"E_RESSARCIVEL", "T"}}, 1, {}},
        {"dinheiro a prazo", {{"CODIGO", "00"}, {"E_RESSARCIVEL", "T"}}, 1, TFormasPgto::kMsgDinheiroPrazo},
        {"prazo minimo maior", {{"NPRZMEDMIN", 31}}, 1, TFormasPgto::kMsgPrazoMedio},
        {"prazos iguais", {{"NPRZMEDMIN", 30}}, 1, {}},
        {"tipo inexistente", {{"TIPO_DOC", "Z"}}, 1, QStringLiteral("O tipo de documento (Z) informado é inválido.")},
        {"tipo vazio", {{"TIPO_DOC", ""}}, 1, QStringLiteral("O tipo de documento () informado é inválido.")},
        {"tipo pix", {{"TIPO_DOC", "X"}}, 1, {}},
        {"cartao a vista sem tipo T", {{"A_VISTA", "T"}, {"CARTAO", "T"}}, 1, TFormasPgto::kMsgTipoDocCartao},
        {"cartao a vista tipo T", {{"A_VISTA", "T"}, {"CARTAO", "T"}, {"TIPO_DOC", "T"}}, 1, {}},
        {"cartao sem administradora em 4", {{"A_VISTA", "T"}, {"CARTAO", "T"}, {"TIPO_DOC", "T"}, {"BANDEIRA_ID", 11}},
         4, TFormasPgto::kMsgAdministradora},
        {"cartao completo em 4",
         {{"A_VISTA", "T"}, {"CARTAO", "T"}, {"TIPO_DOC", "T"}, {"ADM_CARTAO_ID", 5}, {"BANDEIRA_ID", 11}}, 4, {}},
        {"debito a vista tipo O", {{"A_VISTA", "T"}, {"CARTAO", "T"}, {"DEBITO", "T"}}, 1, {}},
        {"administradora sem tipo T", {{"ADM_CARTAO_ID", 5}}, 1, TFormasPgto::kMsgAdministradoraTipoDoc},
        {"prazo como dinheiro", {{"IS_CASH", "T"}}, 1, TFormasPgto::kMsgPrazoComoDinheiro},
        {"prazo como dinheiro com bit 7", {{"FLAGS", 129}, {"IS_CASH", "T"}}, 1, {}},
        {"a faturar a prazo", {{"TIPO_DOC", "F"}}, 1, TFormasPgto::kMsgFaturarPrazo},
        {"a faturar a vista", {{"TIPO_DOC", "F"}, {"A_VISTA", "T"}}, 1, {}},
        {"a vista boleto", {{"A_VISTA", "T"}, {"TIPO_DOC", "B"}}, 1, TFormasPgto::kMsgAVistaTipoDoc},
        {"a vista duplicata", {{"A_VISTA", "T"}, {"TIPO_DOC", "D"}}, 1, TFormasPgto::kMsgAVistaTipoDoc},
        {"a vista pix duplicata", {{"A_VISTA", "T"}, {"PIX", "T"}, {"TIPO_DOC", "D"}}, 1, {}},
        {"cartao sem bandeira em 4", {{"CARTAO", "T"}, {"TIPO_DOC", "T"}, {"ADM_CARTAO_ID", 5}}, 4,
         TFormasPgto::kMsgBandeira},
        {"cartao sem bandeira em 1", {{"CARTAO", "T"}, {"TIPO_DOC", "T"}}, 1, {}},
        {"cartao com bandeira em 4", {{"CARTAO", "T"}, {"TIPO_DOC", "T"}, {"COD_BANDEIRA", 1}}, 4, {}},
    };
    for (const Caso& c : casos) {
        // Set for every case, because the number is committed and would otherwise carry over from
        // the case before.
        Instalacao(c.instalacao);
        TFormasPgto formas;
        Nova(formas, c.valores);
        const QString msg = MessageOf<core::EValidationError>([&] { formas.Save(); });
        if (c.mensagem.isEmpty()) {
            EXPECT_EQ(S(msg), "<no exception>") << c.nome;
            // Existe finds the form although nothing was committed, so it sees the writes of the
            // transaction still open.
            EXPECT_TRUE(formas.Existe(formas.GetCodigo())) << c.nome;
        } else {
            EXPECT_EQ(S(msg), S(c.mensagem)) << c.nome;
            // Refused: still being inserted, nothing written.
            EXPECT_EQ(formas.GetDataSet().State(), core::DataSetState::Insert) << c.nome;
            EXPECT_FALSE(formas.Existe(formas.GetCodigo())) << c.nome;
        }
        // Cancel ends the insertion that a refused save leaves open; Desfazer then removes the row
        // a successful save wrote.
        formas.Cancel();
        Desfazer();
    }
}

TEST_P(FormasPgtoTest, SoUmaFormaDeDepositoEmContaQualquerQueSejaAOrdem)
{
    // The codes "05" and "90" sort on either side of "10", so a check that looked only at the
    // first form found would fail one of each pair. The last case renames "10" to "11": the form's
    // own stored row still has the old code and must not count as another deposit form.
    struct Caso
    {
        const char* nome;
        std::vector<const char*> comDeposito; // stored forms with the flag
        const char* editar;                   // stored form saved again; null: a new "10"
        TValores valores;
        bool aceito;
    } casos[] = {
        {"outra antes", {"05"}, nullptr, {{"E_DEPOSITO_EM_CONTA", "T"}}, false},
        {"outra depois", {"90"}, nullptr, {{"E_DEPOSITO_EM_CONTA", "T"}}, false},
        {"nenhuma outra", {}, nullptr, {{"E_DEPOSITO_EM_CONTA", "T"}}, true},
        {"nova sem a opcao", {"05"}, nullptr, {}, true},
        {"a mesma de novo", {"10"}, "10", {{"DESCRICAO", "DEPOSITO"}}, true},
        {"a mesma com outra depois", {"10", "90"}, "10", {{"DESCRICAO", "DEPOSITO"}}, false},
        {"a mesma com outra antes", {"05", "10"}, "10", {{"DESCRICAO", "DEPOSITO"}}, false},
        {"a mesma com outro codigo", {"10"}, "10", {{"CODIGO", "11"}}, true},
    };
    for (const Caso& c : casos) {
        // The rows from Forma are committed, so the rollback at the end of a case does not reach
        // them and the table is emptied here.
        ExecCommitted(QStringLiteral("delete from FORMAS_PGTO"));
        for (const char* codigo : c.comDeposito)
            Forma(QLatin1String(codigo), QStringLiteral("1"), {{"E_DEPOSITO_EM_CONTA", "'T'"}});
        TFormasPgto formas;
        // An edited form already has the deposit flag from its stored row, so its cases assign
        // only the description or the code.
        if (c.editar) {
            ASSERT_TRUE(formas.Localizar(c.editar)) << c.nome;
            formas.Edit();
            Definir(formas, c.valores);
        } else {
            Nova(formas, c.valores);
        }
        const QString msg = MessageOf<core::EValidationError>([&] { formas.Save(); });
        // The flag alone is no reason to refuse: a second form may be saved next to a deposit form
        // as long as it does not have the option itself.
        EXPECT_EQ(S(msg), S(c.aceito ? QStringLiteral("<no exception>") : TFormasPgto::kMsgDepositoEmConta)) << c.nome;
        formas.Cancel();
        Desfazer();
    }
}

TEST_P(FormasPgtoTest, BandeiraECodigoSeguemUmAoOutroSemLaco)
{
    Bandeiras();
    TFormasPgto formas;
    Nova(formas);
    // The fields are made again when the query reopens: looked up each time.
    const auto estado = [&] {
        // A null shows as "-", so it cannot be mistaken for an empty text.
        QStringList valores;
        for (const char* nome : {"BANDEIRA_ID", "COD_BANDEIRA", "DESCR_BANDEIRA"}) {
            const platform::TField& campo = formas.FieldByName(QLatin1String(nome));
            valores << (campo.IsNull() ? QStringLiteral("-") : campo.AsString());
        }
        return valores.join(u'|');
    };
    // The steps build on each other, so their order matters. Code 5 leaves id 11 and "VISA" from
    // the step before, giving 11|5|VISA; id 99 then replaces only the id. Clearing either field
    // clears the other and the description.
    struct Passo
    {
        const char* campo;
        Variant valor;
        const char* esperado; // id|code|description
    } passos[] = {
        {"COD_BANDEIRA", 7, "17|7|HIPERCARD"},
        {"COD_BANDEIRA", Variant::null(), "-|-|-"},
        {"BANDEIRA_ID", 11, "11|1|VISA"},
        {"COD_BANDEIRA", 5, "11|5|VISA"},        // no brand with code 5: nothing else changes
        {"BANDEIRA_ID", 99, "99|5|VISA"},        // nor with id 99
        {"COD_BANDEIRA", 7, "17|7|HIPERCARD"},
        {"BANDEIRA_ID", Variant::null(), "-|-|-"},
        {"BANDEIRA_ID", 17, "17|7|HIPERCARD"},
    };
    for (const Passo& p : passos) {
        formas.FieldByName(QLatin1String(p.campo)).SetValue(p.valor);
        EXPECT_EQ(S(estado()), p.esperado) << p.campo << " := " << S(p.valor.toString());
    }
    // The last step assigned only the id 17. Saving must work with the code and description filled
    // in from it, and the reading after it must bring the same three values back.
    formas.Save();
    EXPECT_EQ(formas.GetDataSet().State(), core::DataSetState::Browse);
    ASSERT_TRUE(formas.Localizar(QStringLiteral("10")));
    EXPECT_EQ(S(estado()), "17|7|HIPERCARD");
}

TEST_P(FormasPgtoTest, LocalizarEAbrirTodosComValoresLigadosEFormasDoSistema)
{
    // The FLAGS given here agree with the columns: 5 is 1 + 4, 9 is 1 + 8, 7 is 1 + 2 + 4 and 19
    // is 1 + 2 + 16, where 2 marks a system form. "04" goes in before "02" so that insertion order
    // cannot pass for sorting.
    Forma(QStringLiteral("00"), QStringLiteral("5"), {{"A_VISTA", "'T'"}, {"E_RESSARCIVEL", "'T'"}});
    Forma(QStringLiteral("04"), QStringLiteral("53"), {{"A_VISTA", "'T'"}, {"CARTAO", "'T'"}, {"DEBITO", "'T'"}});
    Forma(QStringLiteral("02"), QStringLiteral("21"), {{"A_VISTA", "'T'"}, {"CARTAO", "'T'"}});
    Forma(QStringLiteral("06"), QStringLiteral("9"), {{"PGT_FUT", "'T'"}, {"LINATIVO", "'T'"}});
    Forma(QStringLiteral("80"), QStringLiteral("7"), {{"A_VISTA", "'T'"}, {"SISTEMA", "'T'"}});
    Forma(QStringLiteral("81"), QStringLiteral("19"), {{"CARTAO", "'T'"}, {"SISTEMA", "'T'"}});

    TFormasPgto formas;
    EXPECT_TRUE(formas.Localizar(QStringLiteral("80")));
    EXPECT_EQ(formas.GetDoSistema(), 1);
    // If the code were joined into the SQL text, this condition would be true for every row; as a
    // bound value it is just a code that no form has.
    EXPECT_FALSE(formas.Localizar(QStringLiteral("00' or '1' = '1")));
    // A text longer than the stored codes, and a null, must simply find nothing and raise no
    // error.
    EXPECT_FALSE(formas.Localizar(QStringLiteral("0000000000")));
    EXPECT_FALSE(formas.Localizar(Variant::null()));
    EXPECT_TRUE(formas.Existe(QStringLiteral("80")));
    EXPECT_FALSE(formas.Existe(QStringLiteral("0' or '1' = '1")));
    EXPECT_FALSE(formas.Existe(QStringLiteral("ZZ")));

    // 16 is the card bit, present in 21, 53 and 19. The system form "81" is listed too, since
    // nothing hides it yet.
    EXPECT_TRUE(formas.AbrirTodos(QStringLiteral("codigo"), 16));
    EXPECT_EQ(Codigos(formas), QStringList({"02", "04", "81"}));
    // One matching bit is enough: the mask is 32 + 8, "04" has only the 32 and "06" only the 8,
    // and both come back. The descending order puts "06" first.
    EXPECT_TRUE(formas.AbrirTodos(QStringLiteral("f.codigo desc"), TFormasPgto::kFlagDebito | TFormasPgto::kFlagPgtoFuturo));
    EXPECT_EQ(Codigos(formas), QStringList({"06", "04"}));
    // No form has the PIX bit, and an empty result is reported as false.
    EXPECT_FALSE(formas.AbrirTodos(QStringLiteral("codigo"), TFormasPgto::kFlagPix));
    // With -1 every form comes back, whatever its bits.
    EXPECT_TRUE(formas.AbrirTodos(QStringLiteral("codigo"), -1));
    EXPECT_EQ(Codigos(formas), QStringList({"00", "02", "04", "06", "80", "81"}));
    // An ORDER BY column cannot be passed as a bound value, so the text itself is checked, and
    // anything beyond a column and a direction like the ones above is refused with an exception.
    EXPECT_THROW(formas.AbrirTodos(QStringLiteral("codigo; delete from formas_pgto"), -1), core::EArgumentoInvalido);

    // From here only "06" drops out, the one form with LINATIVO "T".
    formas.SomenteAtivas = true;
    EXPECT_TRUE(formas.AbrirTodos(QStringLiteral("codigo"), -1));
    EXPECT_EQ(Codigos(formas), QStringList({"00", "02", "04", "80", "81"}));

    // Hiding also applies to Localizar, not just to the lists: "80" was found above and is not
    // found now.
    formas.OcultarFormasDoSistema = true;
    EXPECT_FALSE(formas.Localizar(QStringLiteral("80")));
    EXPECT_TRUE(formas.Localizar(QStringLiteral("02")));
    EXPECT_TRUE(formas.AbrirTodos(QStringLiteral("codigo"), 16));
    EXPECT_EQ(Codigos(formas), QStringList({"02", "04"}));
    // The two filters are independent: "06" returns once inactive forms are allowed, while "80"
    // and "81" stay hidden.
    formas.SomenteAtivas = false;
    EXPECT_TRUE(formas.AbrirTodos(QStringLiteral("codigo"), -1));
    EXPECT_EQ(Codigos(formas), QStringList({"00", "02", "04", "06"}));
}

TEST_P(FormasPgtoTest, TrocoTipoDocELeiturasPorCodigo)
{
    // A_VISTA is left out of these rows on purpose of the reading below: the cash-equivalent
    // answer follows FLAGS, where 5 and 21 contain the 4 and where 9 and null do not.
    Forma(QStringLiteral("00"), QStringLiteral("5"), {{"PERMITE_TROCO", "'F'"}, {"E_RESSARCIVEL", "'T'"}});
    Forma(QStringLiteral("02"), QStringLiteral("21"), {{"PERMITE_TROCO", "'T'"}, {"TIPO_DOC", "'T'"}});
    Forma(QStringLiteral("06"), QStringLiteral("9"), {{"TIPO_DOC", "''"}});
    Forma(QStringLiteral("07"), QStringLiteral("null"), {{"TIPO_DOC", "null"}});

    // "00" gives change even with PERMITE_TROCO "F". An empty and a null TIPO_DOC both read as
    // "O", and a null FLAGS reads as not equivalent to cash.
    struct Caso
    {
        const char* codigo;
        bool troco;
        const char* tipoDoc;
        bool equivDinheiro;
        bool ressarcivel;
    } casos[] = {{"00", true, "O", true, true},
                 {"02", true, "T", true, false},
                 {"06", false, "O", false, false},
                 {"07", false, "O", false, false}};
    TFormasPgto formas;
    for (const Caso& c : casos) {
        ASSERT_TRUE(formas.Localizar(c.codigo));
        EXPECT_EQ(formas.GetPermiteTroco(), c.troco) << c.codigo;
        EXPECT_EQ(S(formas.GetTipoDoc()), c.tipoDoc) << c.codigo;
        // The class-level calls look the form up by its code and do not use the object positioned
        // above.
        EXPECT_EQ(TFormasPgto::EquivDinheiroPorCodigo(QLatin1String(c.codigo)), c.equivDinheiro) << c.codigo;
        EXPECT_EQ(TFormasPgto::ERessarcivelPorCodigo(QLatin1String(c.codigo)), c.ressarcivel) << c.codigo;
    }

    // For an unknown code these two raise an error instead of answering false, so a caller can
    // tell a missing form from one without the option.
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([] { TFormasPgto::EquivDinheiroPorCodigo(QStringLiteral("ZZ")); })),
              "Forma de Pagamento não cadastrado(a) (ZZ)");
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([] { TFormasPgto::ERessarcivelPorCodigo(QStringLiteral("ZZ")); })),
              "Forma de Pagamento não cadastrado(a) (ZZ)");

    // The description lookup reports an unknown code by returning false and leaves the caller's
    // text as it was; the starting "antes" makes any change to it visible.
    QString descricao = QStringLiteral("antes");
    EXPECT_FALSE(TFormasPgto::ObterDescricaoPorCodigo(QStringLiteral("ZZ"), descricao));
    EXPECT_EQ(S(descricao), "antes");
    EXPECT_FALSE(TFormasPgto::ObterDescricaoPorCodigo(QStringLiteral("0' or '1' = '1"), descricao));
    EXPECT_TRUE(TFormasPgto::ObterDescricaoPorCodigo(QStringLiteral("06"), descricao));
    EXPECT_EQ(S(descricao), "FORMA 06");
}

} // namespace
