#pragma once
// The consumer named on a document: the name and the parts of the address, which print as
// one line.
#include <QString>

namespace ecf {

class TDadosConsumidor
{
public:
    void SetNome(const QString& nome) { m_nome = nome; }
    void SetEndereco(const QString& endereco) { m_endereco = endereco; }
    void SetNumero(int numero) { m_numero = numero; }
    void SetBairro(const QString& bairro) { m_bairro = bairro; }
    void SetCidade(const QString& cidade) { m_cidade = cidade; }
    void SetUF(const QString& uf) { m_uf = uf; }

    const QString& GetNome() const { return m_nome; }
    // Street, number (only above 0), district, city and state, the blank parts left out,
    // joined by ", "; empty when every part is blank.
    QString GetEnderecoCompleto() const;

private:
    QString m_nome;
    QString m_endereco;
    int m_numero = 0;
    QString m_bairro;
    QString m_cidade;
    QString m_uf;
};

} // namespace ecf
