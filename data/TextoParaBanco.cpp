/*
 * Turns a text typed by the operator into either an empty answer or a sentence saying why the
 * database refuses it, and keeps the declared column lengths such a check can use. The text is
 * first converted to the connection's character set, and only the converted form is measured. The
 * lengths come from the system tables into one process-wide cache under a mutex; their 0 for an
 * unknown column matches the 0 that means no limit.
 */
#include "data/TextoParaBanco.h"

#include <QHash>
#include <QMutex>

#include "core/Exceptions.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "platform/Database.h"
#include "platform/TextoConexao.h"

namespace data {

namespace {

// A character the operator cannot see is named by its code.
QString Visivel(const QString& caractere)
{
    // Two UTF-16 units are one character beyond the basic plane; the argument must not be empty,
    // since its first unit is read unconditionally.
    const char32_t c = caractere.size() == 2 ? QChar::surrogateToUcs4(caractere.at(0), caractere.at(1))
                                             : caractere.at(0).unicode();
    const bool visivel = QChar::isPrint(c) && !QChar::isSpace(c) && QChar::category(c) != QChar::Other_Format;
    // A no-break space, for example, is shown as U+00A0: hexadecimal padded to four digits, then
    // upper case.
    return visivel ? caractere : QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

qsizetype CaracteresGuardados(const QString& texto)
{
    // Only plain blanks at the end are dropped, so "AB  " counts 2 and a text of blanks counts 0.
    qsizetype fim = texto.size();
    while (fim > 0 && texto.at(fim - 1) == u' ')
        --fim;
    qsizetype n = 0;
    // Low surrogates are skipped, so a surrogate pair counts as one character.
    for (qsizetype i = 0; i < fim; ++i)
        if (!texto.at(i).isLowSurrogate())
            ++n;
    return n;
}

// Without the global connection (a dialog shown before it exists) the set every connection
// opens with unless told otherwise.
unsigned ConjuntoDaConexao()
{
    if (ConnectionCreated())
        return Connection().GetDatabase()->CharacterSetId();
    static const unsigned padrao = platform::TIBDatabase().CharacterSetId();
    return padrao;
}

} // namespace

QString MotivoTextoRecusado(const QString& campo, const QString& texto, int maximo)
{
    QString recusado;
    const QString guardado = platform::TextoNaConexao(texto, ConjuntoDaConexao(), &recusado);
    if (!recusado.isEmpty())
        return QStringLiteral("%1 contém o caractere '%2', que o banco de dados não aceita. Corrija e tente novamente.")
            .arg(campo, Visivel(recusado));
    const qsizetype caracteres = CaracteresGuardados(guardado);
    if (maximo > 0 && caracteres > maximo)
        return QStringLiteral("%1 tem %2 caracteres, e o banco de dados aceita no máximo %3. Corrija e tente "
                              "novamente.")
            .arg(campo)
            .arg(caracteres)
            .arg(maximo);
    return QString();
}

void VerificarTextoParaBanco(const QString& campo, const QString& texto, int maximo)
{
    const QString motivo = MotivoTextoRecusado(campo, texto, maximo);
    if (!motivo.isEmpty())
        throw core::EValidationError(motivo);
}

int TamanhoColuna(const QString& tabela, const QString& coluna)
{
    static QMutex mutex;
    static QHash<QString, QHash<QString, int>> tabelas; // by database and table
    const QString nomeTabela = tabela.toUpper();
    const QString chave = Connection().GetDatabase()->DatabaseName() + u'|' + nomeTabela;
    // Held during the query too, so two threads asking for the same table do not both read it.
    QMutexLocker trava(&mutex);
    auto it = tabelas.constFind(chave);
    if (it == tabelas.cend()) {
        IConsultaPtr q = Connection().GetLookupSession()->NewConsulta();
        q->SetSQL({QStringLiteral("select trim(rf.rdb$field_name) coluna, f.rdb$character_length tamanho"),
                   QStringLiteral("from rdb$relation_fields rf"),
                   QStringLiteral("join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"),
                   QStringLiteral("where rf.rdb$relation_name = :tabela and f.rdb$field_type in (14, 37)")});
        q->ParamByName(QStringLiteral("tabela")).SetAsString(nomeTabela);
        q->Open();
        QHash<QString, int> colunas;
        for (q->First(); !q->GetEof(); q->Next())
            colunas.insert(q->FieldByName(QStringLiteral("COLUNA")).AsString(),
                           q->FieldByName(QStringLiteral("TAMANHO")).AsInteger());
        q->Close();
        // A table without text columns is stored as an empty entry and not queried again; a query
        // that throws stores nothing.
        it = tabelas.insert(chave, colunas);
    }
    return it->value(coluna.toUpper(), 0);
}

} // namespace data
