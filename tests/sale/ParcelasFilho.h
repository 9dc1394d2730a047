#pragma once
// The instalments the cheque dialog would leave in the sale screen's list, for the crash tests'
// child programs (free of the test framework).
#include <QDate>
#include <initializer_list>

#include "core/DateTime.h"
#include "platform/DataSet.h"

struct ParcelaTeste
{
    const char* documento; // null: none of its own
    const char* tipo;
    QDate data;
    double valor;
};

inline void AdicionarParcelas(platform::TDataSet& cheques, std::initializer_list<ParcelaTeste> parcelas)
{
    for (const ParcelaTeste& p : parcelas) {
        cheques.Append();
        if (p.documento)
            cheques.FieldByName(QStringLiteral("documento")).SetAsString(QString::fromLatin1(p.documento));
        cheques.FieldByName(QStringLiteral("tipo")).SetAsString(QString::fromLatin1(p.tipo));
        cheques.FieldByName(QStringLiteral("Data")).SetAsDateTime(core::DateTime::fromQDate(p.data));
        cheques.FieldByName(QStringLiteral("Valor")).SetAsFloat(p.valor);
        cheques.FieldByName(QStringLiteral("banco")).SetAsString(QStringLiteral("001"));
        cheques.FieldByName(QStringLiteral("agencia")).SetAsString(QStringLiteral("0001"));
        cheques.FieldByName(QStringLiteral("conta_no")).SetAsString(QStringLiteral("111"));
        cheques.FieldByName(QStringLiteral("cheque_no")).SetAsString(QStringLiteral("900"));
        cheques.Post();
    }
}
