#pragma once
// The running receipt of the sale screen as a list of 48-column lines in a fixed-pitch font,
// with the running quantity of the sale. The sale's amounts are the document's: the list
// only writes the lines it is given.
#include <QListWidget>
#include <QString>
#include <functional>

#include "core/DateTime.h"
#include "core/Rounding.h"
#include "salecore/VisaoCupom.h"

namespace sale {

class TCupomFiscal : public QListWidget, public salecore::IVisaoCupom
{
public:
    static constexpr int kColunas = 48;

    // Sender and the index of the line just added.
    using TLBInsertionEvent = std::function<void(TCupomFiscal* sender, int itemIndex)>;

    explicit TCupomFiscal(QWidget* parent = nullptr);

    // On: amounts cut to the cent (after adding 0.05 of a cent); off: half-even to the cent.
    bool Truncar() const { return m_truncar; }
    void SetTruncar(bool truncar) { m_truncar = truncar; }
    // Picture of the quantities ("##0.000": '0' a digit always shown, '#' one shown when
    // significant, '.' the decimal point, ',' thousands grouping).
    const QString& Qtd_NumberFormat() const { return m_qtdNumberFormat; }
    void SetQtd_NumberFormat(const QString& formato) { m_qtdNumberFormat = formato; }
    void SetOnInsertion(TLBInsertionEvent handler) { m_onInsertion = std::move(handler); }

    core::Extended TotalLivre() const { return m_totalLivre; }
    core::Extended QtdeTotal() const { return m_qtdeTotal; }

    void DescontoSubtotal(core::Extended valor) override;
    void AcrescimoSubtotal(core::Extended valor) override;
    void Totalizar(core::Extended total, core::Extended descontoItens, core::Extended percDescontoItens,
                   core::Extended totalBruto) override;
    void LinhaValor(const QString& texto, core::Extended valor) override;
    void Texto(const QString& texto) override;
    // Lines in a row, the last selected once: the view scrolls and repaints once.
    void Textos(const QStringList& linhas);
    void ItemCancelado(int numero, core::Extended percDesconto, core::Extended quantidade,
                       core::Extended precoUnitario) override;
    void Rodape(const QString& operador, bool comQuantidade);
    void Item(int numero, const QString& codigo, core::Extended quantidade, core::Extended precoUnitario,
              const QString& unidade, const QString& descricao) override;
    void CupomCancelado() override;
    void VendaCancelada() override;
    void SelecionarUltima();
    void Limpar();
    void CancelamentoDesconto(int numero) override;
    void DescontoUnitario(int numero, core::Extended valor) override;
    void Cabecalho(const QString& nome, const QString& cpfCnpj, const QString& endereco,
                   const core::DateTime& dataHora, const QString& observacao);

    // The lines as shown, in order.
    QStringList Linhas() const;

    // An amount brought to the cent by the rule Truncar chooses.
    core::Extended Centavos(core::Extended valor) const;
    // The quantity in the given picture, pt-BR separators.
    static QString FormatarQuantidade(const QString& formato, core::Extended valor);

private:
    void Adicionar(const QString& linha);
    void Concluir();
    QString LinhaMonetaria(const QString& texto, core::Extended valor) const;

    bool m_truncar = true;
    QString m_qtdNumberFormat = QStringLiteral("##0.000");
    TLBInsertionEvent m_onInsertion;
    core::Extended m_totalLivre = 0;
    core::Extended m_qtdeTotal = 0;
};

} // namespace sale
