/*
 * Prints through a private CUPS server and checks what its device received. The suite starts one
 * server before its first test and shares it through static members; SetUp then skips or fails
 * each test according to how that start went. The tests list queues, send documents and read back
 * the job's bytes by the id that sending returned. The last one points the client elsewhere for a
 * while and must restore the environment for whatever runs next.
 */
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cups/cups.h>
#include <memory>

#include "CupsPeer.h"
#include "core/Exceptions.h"
#include "platform/SpoolerCups.h"

using platform::TSpoolerCups;

namespace {

class SpoolerCupsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A missing tool and a failed start stay apart: the first leaves s_ausente filled and
        // skips the tests, the second leaves s_peer null and s_erro filled, which fails them in
        // SetUp.
        s_ausente = testcups::CupsPeer::FerramentaAusente();
        if (!s_ausente.isEmpty())
            return;
        s_peer = std::make_unique<testcups::CupsPeer>();
        if (!s_peer->Iniciar(&s_erro))
            s_peer.reset();
    }
    static void TearDownTestSuite() { s_peer.reset(); }

    void SetUp() override
    {
        if (!s_ausente.isEmpty())
            GTEST_SKIP() << "sem " << s_ausente.toStdString();
        ASSERT_TRUE(s_peer) << "cupsd privado não subiu: " << s_erro.toStdString();
    }

    static inline std::unique_ptr<testcups::CupsPeer> s_peer;
    static inline QString s_ausente;
    static inline QString s_erro;
};

TEST_F(SpoolerCupsTest, ListaAFilaDoServidorApontadoPeloAmbiente)
{
    EXPECT_TRUE(TSpoolerCups::Filas().contains(QString::fromLatin1(testcups::CupsPeer::kFila)));
}

// The device must receive exactly the bytes sent, whatever their type: a PDF for the laser
// queue, a receipt printer's escape codes (with NULs and bytes above 0x7F) for a raw one,
// and a document larger than one write block.
TEST_F(SpoolerCupsTest, TrabalhoChegaAoDispositivoComOsMesmosBytes)
{
    QByteArray grande(200 * 1024 + 17, '\0');
    // 7919 and 251 share no factor, so the values run through 0 to 250 and repeat every 251 bytes.
    // That period does not line up with power-of-two blocks, so a lost or swapped block shows.
    for (qsizetype i = 0; i < grande.size(); ++i)
        grande[i] = char((i * 7919) % 251);
    const struct
    {
        const char* nome;
        // The raw case passes its length, 16, because its first NUL would otherwise end it after
        // 11 bytes. Its literal is split since "\x1ba" would read as one longer hex escape.
        QByteArray documento;
        QString tipo;
    } casos[] = {
        {"pdf", QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"),
         QString::fromLatin1(TSpoolerCups::kTipoPdf)},
        {"bruto", QByteArray("\x1b@\x1b" "a\x01" "CUPOM\n\x00\xff\x1dV\x00", 16), QString::fromLatin1(TSpoolerCups::kTipoBruto)},
        {"grande", grande, QString::fromLatin1(TSpoolerCups::kTipoBruto)},
    };
    int anterior = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = TSpoolerCups::Enviar(QString::fromLatin1(testcups::CupsPeer::kFila), caso.documento, caso.tipo,
                                            QStringLiteral("teste"));
        // Starting from 0, this also demands that the first id be positive.
        EXPECT_GT(id, anterior);
        anterior = id;
        const QByteArray recebido = s_peer->Trabalho(id);
        ASSERT_FALSE(recebido.isNull()) << s_peer->Log().toStdString();
        EXPECT_EQ(recebido.size(), caso.documento.size());
        EXPECT_TRUE(recebido == caso.documento);
    }
}

TEST_F(SpoolerCupsTest, FilaDesconhecidaOuVaziaRecusaComMensagem)
{
    try {
        TSpoolerCups::Enviar(QStringLiteral("NAO_EXISTE"), QByteArray("x"), QString::fromLatin1(TSpoolerCups::kTipoBruto));
        FAIL() << "enviou para uma fila que não existe";
    } catch (const core::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível enviar o documento para a impressora NAO_EXISTE: ")))
            << e.message().toStdString();
        // The spooler's own reason follows the prefix.
        EXPECT_GT(e.message().size(), QStringLiteral("Não foi possível enviar o documento para a impressora NAO_EXISTE: ").size());
    }
    EXPECT_THROW(TSpoolerCups::Enviar(QStringLiteral("  "), QByteArray("x")), core::Exception);
}

TEST_F(SpoolerCupsTest, ServidorForaDoArRecusaListaEEnvio)
{
    QTemporaryDir vazio;
    const QByteArray anterior = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QDir(vazio.path()).filePath(QStringLiteral("nada.sock")).toUtf8());
    // A null server makes CUPS drop the name it remembers and look at CUPS_SERVER again; without
    // it the change above could go unnoticed.
    cupsSetServer(nullptr);
    EXPECT_THROW(TSpoolerCups::Filas(), core::Exception);
    EXPECT_THROW(TSpoolerCups::Enviar(QString::fromLatin1(testcups::CupsPeer::kFila), QByteArray("x")), core::Exception);
    qputenv("CUPS_SERVER", anterior);
    cupsSetServer(nullptr);
    EXPECT_TRUE(TSpoolerCups::Filas().contains(QString::fromLatin1(testcups::CupsPeer::kFila)));
}

} // namespace
