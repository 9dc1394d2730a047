#pragma once
// What the sale's dialog tests share about a typed text the database cannot store: the case
// of a field typed wrong and then right, the message that names the field and the character,
// and the field by its object name.
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// A field typed with `ruim`, refused with `mensagem`, then typed with `bom`.
struct TCasoTextoRecusado
{
    const char* campo; // object name
    QString ruim;
    QString mensagem;
    QString bom;
};

// The refusal of a character, as the dialogs show it; `campo` (UTF-8) with its article.
inline QString RecusaDoCaractere(const char* campo, const char* caractere)
{
    return QStringLiteral("%1 contém o caractere '%2', que o banco de dados não aceita. Corrija e tente novamente.")
        .arg(QString::fromUtf8(campo), QString::fromUtf8(caractere));
}

// The text field of a dialog by object name: an editable combo box gives its line.
inline QLineEdit* LinhaDoCampo(QWidget* dialogo, const char* nome)
{
    QWidget* w = dialogo->findChild<QWidget*>(QString::fromLatin1(nome));
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}
