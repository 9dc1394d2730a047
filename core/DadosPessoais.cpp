/*
 * Masks a text in one pass, carrying only a flag that says whether the next letter or digit opens
 * a word.
 */
#include "core/DadosPessoais.h"

namespace core {

QString MascararDadoPessoal(const QString& texto)
{
    QString mascarado = texto;
    bool inicioDaPalavra = true;
    for (QChar& c : mascarado) {
        if (c.isSpace()) {
            inicioDaPalavra = true;
        } else if (c.isLetterOrNumber()) {
            // Punctuation leaves the flag alone, so "-ab" gives "-a*".
            if (!inicioDaPalavra)
                c = u'*';
            inicioDaPalavra = false;
        }
    }
    return mascarado;
}

} // namespace core
