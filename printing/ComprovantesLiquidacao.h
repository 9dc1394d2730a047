#pragma once
// The settlement receipts: money that changes hands at the till outside a sale. The receipt
// of a customer's title, the payment of a payable (48 columns), an expense paid from the
// till, a customer advance and the refund of customer credit. The operation fills the
// document after its commit; the caller prints the text.
#include "printing/Comprovante.h"

namespace printing {

// What four of the five share beyond the common blocks: the party's two lines and the
// till's two lines.
class TComprovanteLiquidacao : public TCustomComprovante
{
public:
    using TCustomComprovante::TCustomComprovante;

protected:
    // The long header, the stamp line with the number at pathNumero after the sigla and the
    // title line, each followed by the rule.
    void Cabeca(core::IStringBuilder& sb, const QString& regua, int larguraData, const QString& sigla,
                const QString& pathNumero, const QString& linhaTitulo) const;
    // The head of the 55-column receipts that name a party: Cabeca with the title in font A,
    // then the party block under its heading.
    void Inicio(core::IStringBuilder& sb, const QString& sigla, const QString& pathNumero, const QString& titulo,
                const QString& cabecaPessoa, const QString& pessoa) const;
    // "Nome: %.5d - %s" with "<pessoa>.codigo" and "<pessoa>.nome", then the identification
    // line with "<pessoa>.cpf_cnpj".
    void Pessoa(core::IStringBuilder& sb, const QString& pessoa) const;
    // The advance's and the refund's detail block over "<operacao>.numero", ".dh_lanc" and
    // the amount.
    void Detalhamento(core::IStringBuilder& sb, const QString& cabeca, const QString& operacao, double valor) const;
    // "PDV: %.3d Sessao: %.6d" and "Operador(a): %s".
    void IdentificacaoCaixa(core::IStringBuilder& sb) const;
    // Rule, "DETALHAMENTO DO PAGAMENTO" and the payment list.
    void DetalhamentoPagamento(core::IStringBuilder& sb) const;
    // Rule, the till's lines, the seal line and the footer.
    void Fecho(core::IStringBuilder& sb) const;
};

class TComprovanteRecebimento : public TComprovanteLiquidacao
{
public:
    using TComprovanteLiquidacao::TComprovanteLiquidacao;
    QString GerarTexto() override;
};

class TComprovantePagamento : public TComprovanteLiquidacao
{
public:
    using TComprovanteLiquidacao::TComprovanteLiquidacao;
    QString GerarTexto() override;
};

class TComprovanteDespesa : public TComprovanteLiquidacao
{
public:
    using TComprovanteLiquidacao::TComprovanteLiquidacao;
    QString GerarTexto() override;
};

class TComprovanteAdiantamento : public TComprovanteLiquidacao
{
public:
    using TComprovanteLiquidacao::TComprovanteLiquidacao;
    QString GerarTexto() override;
};

class TComprovanteRessarcimento : public TComprovanteLiquidacao
{
public:
    using TComprovanteLiquidacao::TComprovanteLiquidacao;
    QString GerarTexto() override;
};

} // namespace printing
