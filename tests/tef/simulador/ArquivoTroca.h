#pragma once
// One file of the folder exchange with the till: Windows-1252 text, one "KKK-III = value"
// field a line, CRLF line ends, sorted by key, complete only with its 999-999 trailer.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace simulador {

class ArquivoTroca
{
public:
    static inline const QString kTrailer = QStringLiteral("999-999");

    // Reads the bytes of a file; what breaks the format goes to erros(), the fields that
    // could be read are kept all the same.
    static ArquivoTroca Ler(const QByteArray& bytes);

    // The bytes to write; without the trailer when `comTrailer` is false.
    QByteArray Bytes(bool comTrailer = true) const;

    void Definir(const QString& chave, const QString& valor);
    QString Valor(const QString& chave) const;
    bool Tem(const QString& chave) const { return campos.count(chave.toLower()) != 0; }
    bool Completo() const { return Tem(kTrailer); }

    // The text as read (decoded), for the record of requests.
    const QString& Texto() const { return texto; }
    const QStringList& Erros() const { return erros; }

    static QString DeWindows1252(const QByteArray& bytes, bool* invalido = nullptr);
    static QByteArray ParaWindows1252(const QString& texto);

private:
    std::map<QString, QString> campos;
    QString texto;
    QStringList erros;
};

} // namespace simulador
