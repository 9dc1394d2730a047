#pragma once
// The products of db/tools/gerar_produtos.sql: numbers 1 to kProdutosGerados, each with the
// barcode "7891", its number in eight digits and the EAN-13 check digit.
#include <QString>
#include <cstdint>

namespace bench {

constexpr int kProdutosGerados = 1000000;

inline QString CodBarrasGerado(int n)
{
    const QString corpo = QStringLiteral("7891%1").arg(n, 8, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += corpo[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return corpo + QString::number((10 - soma % 10) % 10);
}

// A pseudo-random product number (the same sequence on every run).
inline int ProximoProdutoGerado(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % kProdutosGerados) + 1;
}

} // namespace bench
