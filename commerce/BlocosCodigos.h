#pragma once
// The product codes of one document split into blocks, each block read with one statement
// instead of one statement a code. A block holds up to kCodigosPorBloco codes in the order
// given, each code (trimmed) once, empty ones left out. Its statement names one of a few
// marker counts with the unused markers bound to Null, so that each size is prepared once
// per connection whatever the number of codes.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "data/DataSetBizObj.h"

namespace commerce {

class TBlocosCodigos
{
public:
    static constexpr int kCodigosPorBloco = 100;

    TBlocosCodigos() = default;
    explicit TBlocosCodigos(const QStringList& codigos);

    // The block of a code as prepared (trimmed); -1 when it is not one of them.
    int Bloco(const QString& codigo) const;
    int Quantidade() const { return static_cast<int>(m_blocos.size()); }
    const QStringList& Codigos(int bloco) const { return m_blocos[static_cast<size_t>(bloco)]; }
    // The markers of a block's statement.
    int Marcadores(int bloco) const;
    // "<coluna> in (:C0, ..., :Cn)" for the block; its values (Null past its codes) are
    // appended to `params`.
    QString CondicaoEm(int bloco, const QString& coluna, data::TParamValues& params) const;

private:
    std::vector<QStringList> m_blocos;
    QHash<QString, int> m_blocoDoCodigo;
};

// A stored code as the database compares it with a bound one: trailing blanks do not count.
QString CodigoComparado(const QString& codigo);

} // namespace commerce
