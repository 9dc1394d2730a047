#pragma once
// A fiscal note store test on a real database: company "01" whose approximate-tax table in
// force is table 1, NCM rows with PIS, COFINS and per-state FCP rates, products of every
// origin, and documents with lines written through the store's own modules.
#include <QString>
#include <map>

#include "../records/RecordsFixture.h"
#include "nfe/CuponsFiscaisEletronicos.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/Notas.h"
#include "records/Notas_Items.h"

class NotasFixture : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        ExecCommitted(QStringLiteral("update TABPARAM set TABELA_IBPT_ID = 1 where ACODEMPRESA = '01'"));
        core::RemoverServico(nfe::kEmissorNFCe);
    }

    void TearDown() override
    {
        core::RemoverServico(nfe::kEmissorNFCe);
        RecordsFixture::TearDown();
    }

    void CadastrarTributos()
    {
        QStringList sqls;
        // Table 1 is in force; table 2 holds other rates for the same code.
        for (int tabela : {1, 2})
            sqls << QStringLiteral("insert into TABELA_IBPTAX (ID, CODIGO, DT_VIGENCIA_INI, DT_VIGENCIA_FIN) "
                                   "values (%1, '11111111', '2024-01-01', '2099-12-31')")
                        .arg(tabela);
        sqls << QStringLiteral("insert into TABELA_IBPTAX_ITEMS (ID, TABELA_ID, CODIGO, ALIQ_NAC_FED, ALIQ_IMP_FED, "
                               "ALIQ_EST, ALIQ_MUN) values (1, 1, '11111111', 10, 20, 5, 2)")
             << QStringLiteral("insert into TABELA_IBPTAX_ITEMS (ID, TABELA_ID, CODIGO, ALIQ_NAC_FED, ALIQ_IMP_FED, "
                               "ALIQ_EST, ALIQ_MUN) values (2, 2, '11111111', 90, 90, 90, 90)")
             << QStringLiteral("insert into TABELA_IBPTAX_ITEMS (ID, TABELA_ID, CODIGO, ALIQ_NAC_FED, ALIQ_IMP_FED, "
                               "ALIQ_EST, ALIQ_MUN) values (3, 2, '22222222', 90, 90, 90, 90)")
             << QStringLiteral("insert into TABELA_NCM (CODIGO, PERC_PIS, PERC_COFINS, PERC_FCP_RJ, PERC_FCP_SP) "
                               "values ('11111111', 1.65, 7.6, 2, 0)")
             << QStringLiteral("insert into TABELA_NCM (CODIGO, PERC_PIS, PERC_COFINS, PERC_FCP_RJ) "
                               "values ('22222222', 1, 3, 1)");
        // code, NCM, tax situation (its first digit is the origin)
        const std::vector<std::tuple<QString, QString, QString>> produtos{
            {"NAC", "11111111", "'000'"}, {"IMP2", "11111111", "'260'"}, {"ORI5", "11111111", "'500'"},
            {"SEMORIGEM", "11111111", "null"}, {"SEMNCM", "99999999", "'000'"}, {"SEMIBPT", "22222222", "'000'"}};
        int id = 0;
        for (const auto& [codigo, ncm, situacao] : produtos)
            sqls << QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, "
                                   "ASITUACAOTRIB) values (%1, '%2', '01', 'PRODUTO %2', '%3', %4)")
                        .arg(++id)
                        .arg(codigo, ncm, situacao);
        ExecCommittedAll(sqls);
    }

public:
    struct Linha
    {
        QString produto;
        QString tributacao = QStringLiteral("T");
        double liquido = 10;
        double percIcms = 18;
        QString status = QStringLiteral("E");
        QString cstPis = QStringLiteral("01");
        QString cstCofins = QStringLiteral("01");
        std::map<QString, double> antes{}; // columns set before the calculation
    };

protected:

    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // A new document of the state with the lines, saved; the store left on it with its
    // lines open.
    // With `impostosAntes` each line is written with its taxes already computed
    // (CalcularImpostosLinha), as a sale's lines are.
    int NovoDocumento(nfe::TNotas& notas, const QString& uf, const std::vector<Linha>& linhas,
                      bool impostosAntes = false)
    {
        notas.Insert();
        notas.SetModelo(QStringLiteral("65"));
        notas.SetAUF(core::Variant(uf));
        notas.Save();
        const int notaId = notas.GetID();
        records::TNotas_Items& items = notas.Items();
        int itemId = 0;
        for (const Linha& linha : linhas) {
            items.Insert();
            items.SetID(m_proximoItem++);
            items.SetNotaID(notaId);
            items.SetItemID(++itemId);
            items.SetACodProduto(linha.produto);
            items.SetAStatus(linha.status);
            items.SetTributacao(linha.tributacao);
            items.SetNQtde(1);
            items.SetNPreco(linha.liquido);
            items.SetNSubTotal(linha.liquido);
            items.SetNValorLiquido(linha.liquido);
            items.SetVrLiq(linha.liquido);
            items.SetNPercICMS(linha.percIcms);
            items.SetCstPis(linha.cstPis);
            items.SetCstCofins(linha.cstCofins);
            for (const auto& [coluna, valor] : linha.antes)
                items.FieldByName(coluna).SetAsFloat(valor);
            if (impostosAntes)
                notas.CalcularImpostosLinha();
            items.Save();
        }
        EXPECT_TRUE(notas.Localizar(core::Variant(notaId)));
        return notaId;
    }

    // A committed number (the text of a number, in the station's format).
    double NumeroGravado(const QString& select) const
    {
        return ValorGravado(select).replace(u',', u'.').toDouble();
    }
    // A column of the document's first line as committed.
    double ColunaDaLinha(int notaId, const QString& coluna) const
    {
        return NumeroGravado(QStringLiteral("select %1 from NOTAS_ITEMS where NOTA_ID = %2 order by ITEM_ID")
                                 .arg(coluna)
                                 .arg(notaId));
    }

    int m_proximoItem = 1;
};
