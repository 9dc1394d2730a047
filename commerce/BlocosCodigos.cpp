/*
 * Groups product codes so that a caller can read many of them with a few parameterised statements.
 * The constructor fills the blocks in order and indexes each code by its block, and CondicaoEm
 * writes the in-list of one block, padded to the size chosen by Marcadores.
 */
#include "commerce/BlocosCodigos.h"

namespace commerce {

TBlocosCodigos::TBlocosCodigos(const QStringList& codigos)
{
    for (const QString& texto : codigos) {
        const QString codigo = texto.trimmed();
        // Repeats are caught across blocks, as the index covers them all.
        if (codigo.isEmpty() || m_blocoDoCodigo.contains(codigo))
            continue;
        if (m_blocos.empty() || m_blocos.back().size() == kCodigosPorBloco)
            m_blocos.emplace_back();
        m_blocos.back() << codigo;
        m_blocoDoCodigo.insert(codigo, static_cast<int>(m_blocos.size()) - 1);
    }
}

int TBlocosCodigos::Bloco(const QString& codigo) const
{
    return m_blocoDoCodigo.value(codigo, -1);
}

int TBlocosCodigos::Marcadores(int bloco) const
{
    const qsizetype codigos = Codigos(bloco).size();
    // The smallest size that fits: 10 codes take 10 markers, 11 take 25 and 51 take 100.
    for (const int tamanho : {10, 25, 50})
        if (codigos <= tamanho)
            return tamanho;
    return kCodigosPorBloco;
}

QString TBlocosCodigos::CondicaoEm(int bloco, const QString& coluna, data::TParamValues& params) const
{
    const QStringList& codigos = Codigos(bloco);
    const int marcadores = Marcadores(bloco);
    QStringList nomes;
    for (int i = 0; i < marcadores; ++i) {
        const QString nome = QStringLiteral("C%1").arg(i);
        nomes << QLatin1Char(':') + nome;
        // A Null in an in-list matches no row, so the padding adds nothing to the result.
        params.emplace_back(nome, i < codigos.size() ? core::Variant(codigos[i]) : core::Variant::null());
    }
    return QStringLiteral("%1 in (%2)").arg(coluna, nomes.join(QStringLiteral(", ")));
}

QString CodigoComparado(const QString& codigo)
{
    qsizetype fim = codigo.size();
    while (fim > 0 && codigo.at(fim - 1) == QLatin1Char(' '))
        --fim;
    return codigo.left(fim);
}

} // namespace commerce
