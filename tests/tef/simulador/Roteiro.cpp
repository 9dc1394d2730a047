/*
 * Turns the text of a script into a Roteiro, one "chave=valor" line at a time. Parsing never stops
 * at a bad line: Ler appends a message to erros and goes on, so the caller gets a usable result
 * and has to look at erros to learn of problems. Action names are checked against AcoesConhecidas,
 * the list to extend when a new one is added.
 */
#include "tests/tef/simulador/Roteiro.h"

namespace simulador {

const QStringList& Roteiro::AcoesConhecidas()
{
    // Entries must be lower case, since Ler lowers each name before looking it up here.
    static const QStringList acoes = {
        QStringLiteral("aprovar"),           QStringLiteral("recusar"),
        QStringLiteral("sem_status"),        QStringLiteral("status_id_errado"),
        QStringLiteral("status_sem_trailer"), QStringLiteral("duas_partes"),
        QStringLiteral("resposta_estranha"), QStringLiteral("tardia"),
        QStringLiteral("morrer"),            QStringLiteral("sem_comprovante"),
        QStringLiteral("confirmacao_1"),     QStringLiteral("arquivo"),
    };
    return acoes;
}

Roteiro Roteiro::Ler(const QByteArray& texto)
{
    Roteiro r;
    // On a bad or negative number the destination keeps what it had, the default or the value of
    // an earlier line.
    const auto inteiro = [&r](const QString& chave, const QString& valor, int& destino) {
        bool ok = false;
        const int n = valor.toInt(&ok);
        if (ok && n >= 0)
            destino = n;
        else
            r.erros << QStringLiteral("roteiro: %1 pede um número inteiro não negativo, veio \"%2\"").arg(chave, valor);
    };
    const QStringList linhas = QString::fromUtf8(texto).split(u'\n');
    for (int i = 0; i < linhas.size(); ++i) {
        QString linha = linhas[i];
        // Cut before the '=' search, so no value can contain '#'.
        const qsizetype comentario = linha.indexOf(u'#');
        if (comentario >= 0)
            linha.truncate(comentario);
        // Also drops the '\r' of a CR LF file.
        linha = linha.trimmed();
        if (linha.isEmpty())
            continue;
        const qsizetype igual = linha.indexOf(u'=');
        if (igual < 0) {
            r.erros << QStringLiteral("roteiro, linha %1 sem '=': %2").arg(i + 1).arg(linha);
            continue;
        }
        const QString chave = linha.left(igual).trimmed().toLower();
        const QString valor = linha.mid(igual + 1).trimmed();
        if (chave == u"acoes") {
            // A repeated key replaces the earlier list instead of extending it.
            r.acoes.clear();
            for (QString acao : valor.split(u',', Qt::SkipEmptyParts)) {
                acao = acao.trimmed().toLower();
                if (!AcoesConhecidas().contains(acao)) {
                    r.erros << QStringLiteral("roteiro: ação desconhecida \"%1\", vale como aprovar").arg(acao);
                    // Replaced, not dropped, so the actions after it keep their positions:
                    // "recusar,xyz,tardia" gives recusar, aprovar, tardia.
                    acao = QStringLiteral("aprovar");
                }
                r.acoes << acao;
            }
        } else if (chave == u"cancelamentos_recusados") {
            inteiro(chave, valor, r.cancelamentosRecusados);
        } else if (chave == u"atv") {
            // Only keys and actions are lowered; "Ignorar" is an error here and leaves
            // atvResponder unchanged.
            if (valor == u"responder" || valor == u"ignorar")
                r.atvResponder = valor == u"responder";
            else
                r.erros << QStringLiteral("roteiro: atv aceita responder ou ignorar, veio \"%1\"").arg(valor);
        } else if (chave == u"inicio_ms") {
            inteiro(chave, valor, r.inicioMs);
        } else if (chave == u"atraso_resposta_ms") {
            inteiro(chave, valor, r.atrasoRespostaMs);
        } else if (chave == u"intervalo_ms") {
            inteiro(chave, valor, r.intervaloMs);
        } else if (chave == u"adm_cancelamento") {
            if (valor == u"0" || valor == u"1")
                r.admCancelamento = valor == u"1";
            else
                r.erros << QStringLiteral("roteiro: adm_cancelamento aceita 0 ou 1, veio \"%1\"").arg(valor);
        } else if (chave == u"adm_nsu_cancelado") {
            r.admNsuCancelado = valor;
        } else if (chave == u"arquivo_resposta") {
            r.arquivoResposta = valor;
        } else {
            r.erros << QStringLiteral("roteiro: chave desconhecida \"%1\"").arg(chave);
        }
    }
    return r;
}

} // namespace simulador
