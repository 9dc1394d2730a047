// Rewrites the sale recovery file at the given path again and again, each version telling
// its number in "NumCoo" and carrying 40 + number % 7 items, and prints the number once
// the version is in place. The test kills it while it writes.
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "commerce/DocFiscal.h"
#include "salecore/RecuperacaoVenda.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString caminho = QString::fromLocal8Bit(argv[1]);
    for (int versao = 1;; ++versao) {
        commerce::TzvVenda venda;
        venda.Abrir();
        for (int i = 0; i < 40 + versao % 7; ++i) {
            auto item = std::make_unique<commerce::TDFItem>(nullptr);
            item->SetCodigo(QString::number(1000 + i));
            item->SetValorUnit(1.5 + i);
            item->SetQuant(1);
            item->SetDadosItem(QString(200, QChar(u'a' + i % 26)));
            venda.Itens().Adicionar(std::move(item));
        }
        salecore::TDadosRecuperacaoVenda dados;
        dados.numCoo = QString::number(versao);
        dados.venda = &venda;
        salecore::GravarArquivoAtomico(caminho, salecore::MontarJsonRecuperacao(dados, 0).toUtf8());
        std::printf("%d\n", versao);
        std::fflush(stdout);
    }
}
