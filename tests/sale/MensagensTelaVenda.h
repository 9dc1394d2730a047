#pragma once
// The sale screen's messages as its tests sort them, read off the operator-message double:
// `erros` the error boxes and the warnings under the screen's own title (a key's refusals, the
// creation's warnings), `mensagens` the operator box and the other warnings ("title|text" with `comTitulo`). Questions
// are left to the double's answers. The status window is the program's own.
#include <QStringList>
#include <memory>

#include "sale/TelaVenda.h"
#include "tests/MensagensOperadorTeste.h"
#include "ui/MensagensOperadorTela.h"

class TMensagensTelaVenda
{
public:
    TMensagensTelaVenda(QStringList& erros, QStringList& mensagens, bool comTitulo = false)
        : m_duplo(testutil::MensagensTeste())
    {
        m_duplo.observar = [&erros, &mensagens, comTitulo](const testutil::TMensagemOperador& m) {
            if (m.pergunta)
                return;
            const bool erro = m.tipo == core::TTipoMensagem::Erro ||
                              (m.forma == core::TFormaMensagem::Caixa && m.titulo == sale::kTituloTelaVenda);
            if (erro)
                erros << m.texto;
            else
                mensagens << (comTitulo ? m.titulo + u'|' + m.texto : m.texto);
        };
        m_duplo.janelaStatus = std::make_shared<ui::TMensagensOperadorTela>();
    }
    ~TMensagensTelaVenda()
    {
        m_duplo.observar = nullptr;
        m_duplo.janelaStatus = nullptr;
    }
    TMensagensTelaVenda(const TMensagensTelaVenda&) = delete;
    TMensagensTelaVenda& operator=(const TMensagensTelaVenda&) = delete;

private:
    testutil::TMensagensOperadorTeste& m_duplo;
};
