// The fiscal note store's work with SEFAZ's answers on real databases: issuing refused
// without an issuer and reaching a registered one on the positioned store, the sending data
// and the authorisation stored, a failed authorisation store logged for a manual repair,
// the stored texts read back, the processed-document texts and the check before printing.
#include <gtest/gtest.h>

#include "../CapturaLog.h"
#include "NotasFixture.h"
#include "core/Exceptions.h"
#include "nfe/NfeErros.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using testutil::S;

// In a 44-digit access key the two digits after the first twenty are the document model: 65 in
// this key, 59 in the next. The processed-document test relies on the difference, since the two
// models are joined to their answers in different ways.
const QString kChave65 = QStringLiteral("35261212345678000190650010000001231000001234");
const QString kChave59 = QStringLiteral("35261212345678000190590000001230000011234567");
// The tpAmb of 2 in this text is where the tests' expected AMBIENTE of 2 comes from; no test
// passes the environment as an argument.
const QString kAutXml =
    QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><nProt>135260000000001</nProt></infProt>"
                   "</protNFe>");

class NotasSefazTest : public NotasFixture
{
protected:
    // Builds a one-line document for SP, moves it to the wanted status and commits it, using a
    // store of its own that is gone on return. A test therefore starts with a fresh store that is
    // not yet positioned on the document.
    int Documento(const QString& status = QStringLiteral("A"))
    {
        nfe::TNotas notas;
        // Only the product is named, so the line takes the other defaults of Linha: taxation T,
        // net value 10, ICMS 18 and status E. Taxes are not calculated, because impostosAntes
        // stays false.
        const int id = NovoDocumento(notas, QStringLiteral("SP"), {{.produto = "X"}});
        // NovoDocumento leaves the store positioned on the new document, so this edit reaches that
        // row without another search.
        notas.Edit();
        notas.SetAStatus(status);
        notas.Save();
        // The tests check rows through committed reads, so the document has to be committed before
        // its id is handed out.
        Confirmar();
        return id;
    }
};

PDV_DB_BACKENDS(NotasSefazTest);

// What the double saw and did.
class EmissorDuplo : public nfe::IEmissorNFCe
{
public:
    // Notes the state of the store it is given and then plays a successful issue: sending data
    // first, authorisation second, both through that same store. With falhar set it throws after
    // taking the notes and before writing anything.
    void Enviar(nfe::TNotas& notas, int notaId, bool incluirDocumentoConsumidor) override
    {
        // Taken from the store and not from notaId, so a test can tell whether the store was
        // really moved to the requested document.
        idPosicionado = notas.GetID();
        linhas = notas.Items().RecordCount();
        recebido = notaId;
        documentoConsumidor = incluirDocumentoConsumidor;
        if (falhar)
            throw nfe::EPosAutorizacaoNfeError(QStringLiteral("gravação falhou"));
        // The sending data goes in with status A. The E that the test later reads comes from the
        // next call, which passes no status of its own.
        notas.AtualizarDadosEnvio(QStringLiteral("notas"), notaId, 7, QStringLiteral("REC1"), kChave65,
                                  QStringLiteral("<NFe/>"), QStringLiteral("A"), QString());
        notas.RegistrarAutorizacao(notaId, QStringLiteral("135260000000001"), kAutXml);
    }

    // The flag can be switched between calls because the test keeps its own shared pointer to the
    // registered double.
    bool falhar = false;
    // Zero is the mark of "not called" for the numbers here, as the tests expect real documents to
    // have other ids.
    int idPosicionado = 0;
    int linhas = 0;
    int recebido = 0;
    bool documentoConsumidor = false;
};

// Issuing without a registered issuer must fail with a message meant for the user and leave the
// row as it was.
TEST_P(NotasSefazTest, SemEmissorRegistradoRecusaENadaMuda)
{
    const int id = Documento();
    nfe::TNotas notas;
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { notas.EnviarNFe(id, true); })),
              "O envio da NFC-e à SEFAZ não está disponível nesta versão.");
    // Commits whatever the refused call might have written, so that a stray change would show up
    // in the committed read that follows.
    Confirmar();
    // Joining with a null column would make the whole text null in SQL, so coalesce turns a
    // missing key into "-" and the expected text becomes "A|-".
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ASTATUS || '|' || coalesce(CHAVE_ACESSO, '-') from NOTAS "
                                            "where ID = %1")
                                 .arg(id))),
              "A|-");

    // Registered and then removed: refused again.
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorDuplo>());
    // The same store object is used before and after the registration, so the refusal has to
    // follow the registry as it stands at the time of the call.
    core::RemoverServico(nfe::kEmissorNFCe);
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { notas.EnviarNFe(id, false); })),
              "O envio da NFC-e à SEFAZ não está disponível nesta versão.");
}

TEST_P(NotasSefazTest, EmissorRegistradoRecebeALojaPosicionadaEGravaOEnvio)
{
    // Two documents are needed: the store is first placed on this one, and EnviarNFe is then asked
    // for the other. Had the store stayed where it was, idPosicionado would hold the wrong id.
    const int outro = Documento();
    const int id = Documento();
    auto duplo = std::make_shared<EmissorDuplo>();
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, duplo);

    nfe::TCuponsFiscaisEletronicos notas;
    ASSERT_TRUE(notas.Localizar(Variant(outro)));
    notas.EnviarNFe(id, true);
    Confirmar();
    EXPECT_EQ(duplo->idPosicionado, id);
    EXPECT_EQ(duplo->recebido, id);
    // Documento writes exactly one line, so 0 here would mean that the items were not loaded for
    // the document handed over.
    EXPECT_EQ(duplo->linhas, 1);
    EXPECT_TRUE(duplo->documentoConsumidor);
    // Each part has its own source: E is the status RegistrarAutorizacao writes when none is
    // given, the key, 7 and REC1 come from the sending data, 2 is read from tpAmb in the answer,
    // and the protocol is the argument.
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ASTATUS || '|' || CHAVE_ACESSO || '|' || NUM_LOTE || '|' || "
                                            "NUM_RECIBO || '|' || AMBIENTE || '|' || NUM_PROTOCOLO from NOTAS "
                                            "where ID = %1")
                                 .arg(id))),
              "E|" + S(kChave65) + "|7|REC1|2|135260000000001");
    EXPECT_EQ(S(nfe::TNotas::ObterAutXmlPorId(id)), S(kAutXml));
    EXPECT_EQ(S(QString::fromUtf8(nfe::TNotas::ObterNfeXmlPorChave(kChave65))), "<NFe/>");

    // A double that fails after the authorisation: the caller gets that error.
    duplo->falhar = true;
    // The exception type and text must arrive unchanged, because a failure after the authorisation
    // means something different to the caller than a refused issue.
    EXPECT_EQ(S(MensagemDe<nfe::EPosAutorizacaoNfeError>([&] { notas.EnviarNFe(outro, false); })),
              "gravação falhou");

    // An unknown document is not handed over.
    duplo->recebido = 0;
    // The double is still set to fail, so a wrong handover would surface as
    // EPosAutorizacaoNfeError and not as this message. The counter was cleared first because the
    // previous call left the id of outro in it.
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { notas.EnviarNFe(999999, false); })),
              "Documento não localizado: Nota Id: 999999");
    EXPECT_EQ(duplo->recebido, 0);
}

// When SEFAZ has authorised but the store cannot record it, the answer must not be lost: the
// caller gets EPosAutorizacaoNfeError and the log receives all that is needed to complete the row
// by hand. The two cases fail at different points, one on reading the XML and one on finding the
// row.
TEST_P(NotasSefazTest, AutorizacaoQueNaoGravaDeixaOBlocoDeRecuperacaoNoLog)
{
    const int id = Documento();
    struct Caso
    {
        const char* nome;
        int id;
        QString xml;
        const char* ambiente;
        // Left null for the broken XML, where the test checks only the beginning of the message.
        const char* erroTecnico; // the end of the message
    };
    // The elements are never closed, so no environment can be taken from the text and the log is
    // expected to show 0.
    const QString xmlQuebrado = QStringLiteral("<protNFe versao='4.00'><infProt>");
    const std::vector<Caso> casos{
        {"xml_invalido", id, xmlQuebrado, "Ambiente: 0 (1=Produção, 2=Homologação)", nullptr},
        {"nota_inexistente", id + 1000, kAutXml, "Ambiente: 2 (1=Produção, 2=Homologação)",
         "Erro técnico: Autorizar: Nota não encontrada."}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new capture for each case keeps the lines of one failure from satisfying the checks of
        // the next.
        auto log = InstalarCapturaLog();
        nfe::TNotas notas;
        const QString mensagem =
            MensagemDe<nfe::EPosAutorizacaoNfeError>([&] { notas.RegistrarAutorizacao(caso.id, QStringLiteral("999"), caso.xml); });
        RemoverCapturaLog(log);
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("A NF-e foi autorizada na SEFAZ, mas ocorreu um erro técnico")))
            << S(mensagem);
        if (caso.erroTecnico) {
            EXPECT_TRUE(mensagem.endsWith(QString::fromUtf8(caso.erroTecnico))) << S(mensagem);
        }
        EXPECT_TRUE(log->Contem(core::LogLevel::Error, QStringLiteral("=== BACKUP AUTORIZAÇÃO NF-e - CORREÇÃO MANUAL ===")));
        EXPECT_TRUE(log->Contem(core::LogLevel::Error, QString::fromUtf8(caso.ambiente)));
        EXPECT_TRUE(log->Contem(core::LogLevel::Error, QStringLiteral("Nota ID: %1").arg(caso.id)));
        // The answer must be logged in full and untouched, since the sentence for the manual
        // repair refers to this XML.
        EXPECT_TRUE(log->Contem(core::LogLevel::Error, caso.xml));
    }
    // The repair is told as values, the row kept as it was.
    auto log = InstalarCapturaLog();
    nfe::TNotas notas;
    EXPECT_THROW(notas.RegistrarAutorizacao(id, QStringLiteral("999"), xmlQuebrado), nfe::EPosAutorizacaoNfeError);
    RemoverCapturaLog(log);
    // The environment is 0 here for the same reason as in the first case above, while the status
    // is the default E that a successful call would have written.
    EXPECT_TRUE(log->Contem(core::LogLevel::Error,
                            QStringLiteral("Gravar na nota de ID %1 (tabela NOTAS): status \"E\", ambiente 0, número de "
                                           "protocolo \"999\" e, como XML da autorização, o XML completo abaixo.")
                                .arg(id)));
    Confirmar();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ASTATUS from NOTAS where ID = %1").arg(id))), "A");
}

// A protocol number that closes a quote and adds a statement is logged as a value in a
// sentence: no statement is ever written out for someone to run.
TEST_P(NotasSefazTest, TheRepairOfAnAuthorisationIsNeverAStatement)
{
    // This document exists only to show that nothing else was touched; the failing call below
    // names id + 1000, which has no row.
    const int id = Documento();
    const QString injetado = QStringLiteral("1'; DELETE FROM X--");
    auto log = InstalarCapturaLog();
    nfe::TNotas notas;
    EXPECT_THROW(notas.RegistrarAutorizacao(id + 1000, injetado, kAutXml), nfe::EPosAutorizacaoNfeError);
    RemoverCapturaLog(log);
    // The protocol number has to appear character for character between the double quotes, with
    // its own single quote neither doubled nor removed.
    EXPECT_TRUE(log->Contem(core::LogLevel::Error,
                            QStringLiteral("Gravar na nota de ID %1 (tabela NOTAS): status \"E\", ambiente 2, número de "
                                           "protocolo \"1'; DELETE FROM X--\" e, como XML da autorização, o XML "
                                           "completo abaixo.")
                                .arg(id + 1000)));
    // Lines of every level are searched, not just errors, so a statement written at a lower level
    // would also be caught.
    for (const auto& [nivel, linha] : log->Linhas()) {
        EXPECT_FALSE(linha.contains(QStringLiteral("UPDATE"), Qt::CaseInsensitive)) << S(linha);
        EXPECT_FALSE(linha.contains(QStringLiteral("SQL"))) << S(linha);
    }
    Confirmar();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ASTATUS from NOTAS where ID = %1").arg(id))), "A");
}

// The environment is read from the whole answer: a text the reader refuses anywhere, even after
// a good tpAmb, is never stored; a missing or non-numeric tpAmb is named.
TEST_P(NotasSefazTest, AnAuthorisationTheReaderRefusesIsNeverStored)
{
    struct Caso
    {
        // The XML is held as bytes so that a case can carry a sequence that is not valid UTF-8.
        const char* nome;
        QByteArray xml;
        const char* erro; // nullptr: read
    };
    // In the first case the blanks around the 1 are accepted when the environment is read, yet the
    // text is stored with them. In the second the literal is split after \xbf\xbf because the hex
    // escape would otherwise take in the F and e that follow.
    const std::vector<Caso> casos{
        {"lido", "<protNFe versao=\"4.00\"><infProt><tpAmb> 1 </tpAmb></infProt></protNFe>", nullptr},
        // The stored note's answer with a byte that is no UTF-8 in a tag's name, after tpAmb.
        {"nome_com_byte_invalido",
         "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chN\xbf\xbf" "Fe>3526</chNFe></infProt></protNFe>",
         "O XML da autorização é inválido: XML mal formado (linha 1): "},
        {"cortado_depois_do_tpAmb", "<protNFe><infProt><tpAmb>2</tpAmb><nProt>1</nProt>",
         "O XML da autorização é inválido: XML mal formado (linha 1): "},
        {"lixo_depois_da_raiz", "<protNFe><infProt><tpAmb>2</tpAmb></infProt></protNFe><x/>",
         "O XML da autorização é inválido: XML mal formado (linha 1): "},
        {"sem_tpAmb", "<protNFe><infProt><nProt>1</nProt></infProt></protNFe>",
         "Elemento infProt/tpAmb não encontrado no XML da autorização."},
        {"tpAmb_fora_de_infProt", "<protNFe><tpAmb>2</tpAmb><infProt/></protNFe>",
         "Elemento infProt/tpAmb não encontrado no XML da autorização."},
        {"tpAmb_nao_numerico", "<protNFe><infProt><tpAmb>dois</tpAmb></infProt></protNFe>",
         "O ambiente (infProt/tpAmb) do XML da autorização não é um número: \"dois\"."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case gets its own document, so a status or XML stored by one cannot be mistaken for
        // the result of another.
        const int id = Documento();
        // fromUtf8 puts replacement characters in place of the invalid bytes, so the opening tag's
        // name no longer matches its closing tag chNFe and the text is malformed for the reader.
        const QString xml = QString::fromUtf8(caso.xml);
        nfe::TNotas notas;
        const QString mensagem = MensagemDe<nfe::EPosAutorizacaoNfeError>(
            [&] { notas.RegistrarAutorizacao(id, QStringLiteral("135260000000003"), xml); });
        Confirmar();
        const QString gravado = ValorGravado(
            QStringLiteral("select ASTATUS || '|' || coalesce(AUT_XML, '-') from NOTAS where ID = %1").arg(id));
        if (!caso.erro) {
            // MensagemDe gives "<nada>" when nothing was thrown, so this is the check that the
            // good answer was accepted.
            EXPECT_EQ(S(mensagem), "<nada>");
            EXPECT_EQ(S(gravado), "E|" + S(xml));
            continue;
        }
        // The reason is looked for inside the message, since it follows the general notice and,
        // for malformed XML, is itself followed by the parser's detail.
        EXPECT_TRUE(mensagem.contains(QStringLiteral("Erro técnico: ") + QString::fromUtf8(caso.erro))) << S(mensagem);
        EXPECT_EQ(S(gravado), "A|-");
    }
}

// A status passed to RegistrarAutorizacao replaces the default E, and both writing methods must
// report a row that is not there instead of updating nothing.
TEST_P(NotasSefazTest, AutorizacaoGravaOStatusDadoEEnvioExigeALinha)
{
    const int id = Documento();
    nfe::TNotas notas;
    notas.AtualizarDadosEnvio(QStringLiteral("notas"), id, 9, QString(), kChave65, QStringLiteral("<NFe/>"),
                              QStringLiteral("T"), QString());
    // A late authorisation keeps its own status.
    notas.RegistrarAutorizacao(id, QStringLiteral("135260000000002"), kAutXml, QStringLiteral("T"));
    Confirmar();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select ASTATUS || '|' || NUM_PROTOCOLO from NOTAS where ID = %1")
                                 .arg(id))),
              "T|135260000000002");

    // A row that is not there takes no sending data silently.
    EXPECT_EQ(S(MensagemDe<core::Exception>([&] {
                  // An update that matches no row is no error to the database, so the method has
                  // to notice it and raise this message itself.
                  notas.AtualizarDadosEnvio(QStringLiteral("notas"), id + 1000, 9, QString(), kChave65,
                                            QStringLiteral("<NFe/>"), QStringLiteral("E"), QString());
              })),
              "Atualizar dados do envio: Nota não encontrada.");
    // The block of a late one names its status.
    auto log = InstalarCapturaLog();
    EXPECT_THROW(notas.RegistrarAutorizacao(id + 1000, QStringLiteral("1"), kAutXml, QStringLiteral("T")),
                 nfe::EPosAutorizacaoNfeError);
    RemoverCapturaLog(log);
    EXPECT_TRUE(log->Contem(core::LogLevel::Error, QStringLiteral("Status Devido: T")));
}

// Checks what the lookups by id and by key return, for known and unknown documents, and then how
// the stored document and its answer are joined into one text.
TEST_P(NotasSefazTest, TextosGuardadosEDocumentoProcessado)
{
    const int nfce = Documento(QStringLiteral("E"));
    const int cfe = Documento(QStringLiteral("E"));
    {
        nfe::TNotas notas;
        // The declaration and the accented "Ação" are there on purpose: the stored text must come
        // back byte for byte, while the joined text must lose the declaration, which is not
        // allowed inside another element.
        notas.AtualizarDadosEnvio(QStringLiteral("notas"), nfce, 3, QStringLiteral("R"), kChave65,
                                  QStringLiteral("<?xml version=\"1.0\"?><NFe><infNFe>Ação</infNFe></NFe>"),
                                  QStringLiteral("E"), QStringLiteral("<aux/>"));
        notas.AtualizarDadosEnvio(QStringLiteral("notas"), cfe, 4, QString(), kChave59, QStringLiteral("<CFe/>"),
                                  QStringLiteral("E"), QString());
        Confirmar();
        // The answer is written directly because this short one has no infProt/tpAmb and
        // RegistrarAutorizacao would refuse it.
        ExecCommitted(QStringLiteral("update NOTAS set AUT_XML = '<protNFe/>' where ID = %1").arg(nfce));
        ExecCommitted(QStringLiteral("update NOTAS set AUT_XML = '<retorno/>' where ID = %1").arg(cfe));
        // The table name is passed in as text, and one that carries more than a name must be
        // refused with EArgumentoInvalido.
        EXPECT_THROW(notas.AtualizarDadosEnvio(QStringLiteral("notas; delete from notas"), nfce, 1, {}, {}, {}, {}, {}),
                     core::EArgumentoInvalido);
    }
    // Both events belong to the same document and the other type has the lower ID, so a lookup
    // that ignored TIPO_EVENTO and took the first row would return "<canc/>" instead of "<epec/>".
    ExecCommittedAll({QStringLiteral("insert into NOTAS_EVENTOS (ID, NOTA_ID, TIPO_EVENTO, AUT_XML) values "
                                     "(1, %1, '110111', '<canc/>')")
                          .arg(nfce),
                      QStringLiteral("insert into NOTAS_EVENTOS (ID, NOTA_ID, TIPO_EVENTO, AUT_XML) values "
                                     "(2, %1, '110140', '<epec/>')")
                          .arg(nfce)});

    EXPECT_EQ(S(nfe::TNotas::ObterChaveAcessoPorId(nfce)), S(kChave65));
    EXPECT_EQ(nfe::TNotas::ObterIdPorChave(kChave65).toInt(), nfce);
    // An unknown key gives a null variant, not 0, so callers must test isNull before converting;
    // the text lookups give an empty string instead.
    EXPECT_TRUE(nfe::TNotas::ObterIdPorChave(QStringLiteral("0")).isNull());
    EXPECT_EQ(S(nfe::TNotas::ObterXmlAuxPorChave(kChave65)), "<aux/>");
    EXPECT_EQ(S(nfe::TNotas::ObterAutXmlPorChave(QStringLiteral("0"))), "");
    EXPECT_EQ(S(nfe::TNotas::ObterXmlEpec(nfce)), "<epec/>");
    EXPECT_EQ(nfe::TNotas::ObterNfeXmlPorId(nfce), QStringLiteral("<?xml version=\"1.0\"?><NFe><infNFe>Ação</infNFe></NFe>").toUtf8());

    const QString proc = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                        "<NFe><infNFe>Ação</infNFe></NFe><protNFe/></nfeProc>");
    // MontarNfeProc puts a declaration before the joined text, while MontarXmlProcPorId just below
    // yields the same text without one.
    EXPECT_EQ(S(nfe::TNotas::MontarNfeProc(nfce)), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>" + S(proc));
    QString texto = QStringLiteral("antes");
    nfe::TNotas::MontarXmlProcPorId(nfce, texto);
    EXPECT_EQ(S(texto), S(proc));
    // For the model 59 key the two stored texts are simply placed one after the other, with no
    // nfeProc element around them.
    nfe::TNotas::MontarXmlProcPorChave(kChave59, texto);
    EXPECT_EQ(S(texto), "<CFe/><retorno/>");
    // Reset so that the result of the previous call cannot pass for an untouched argument. No
    // document holds the next key, and the text must then keep what it had.
    texto = QStringLiteral("antes");
    nfe::TNotas::MontarXmlProcPorChave(QStringLiteral("35261212345678000190010000001230000011234567"), texto);
    EXPECT_EQ(S(texto), "antes");
}

// Printing is refused by status and lot together: C passes without a lot but not with lot 5, while
// E, T and A pass with one.
TEST_P(NotasSefazTest, ValidacaoAntesDeImprimir)
{
    struct Caso
    {
        const char* status;
        // Kept as SQL text so that null and 5 can both be placed unquoted in the update.
        const char* lote; // SQL literal
        bool aceita;
    };
    const std::vector<Caso> casos{{"C", "null", true}, {"E", "5", true}, {"T", "5", true},
                                  {"A", "5", true},   {"C", "5", false}, {"R", "5", false}};
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.status) + "/" + caso.lote);
        // Forty fixed digits plus the counter padded to four give a 44-digit key that differs for
        // each case; the first ends in 0001.
        const QString chave = QStringLiteral("3526121234567800019065001000000123100000%1").arg(++n, 4, 10, QChar(u'0'));
        const int id = Documento(QString::fromLatin1(caso.status));
        ExecCommitted(QStringLiteral("update NOTAS set CHAVE_ACESSO = '%1', NUM_LOTE = %2 where ID = %3")
                          .arg(chave, QString::fromLatin1(caso.lote))
                          .arg(id));
        const QString mensagem = MensagemDe<core::Exception>([&] { nfe::TNotas::ValidarNotaAutorizadaPorId(id); });
        EXPECT_EQ(S(mensagem), caso.aceita ? "<nada>" : "Operação inválida: Nota Fiscal não autorizada.");
    }
    // A key that no document has passes without an error, so a caller cannot take silence as proof
    // that the document exists.
    EXPECT_NO_THROW(nfe::TNotas::ValidarNotaAutorizada(QStringLiteral("sem-linha")));
}

} // namespace
