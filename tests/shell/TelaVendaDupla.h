#pragma once
// A sale screen for the till's tests: its document open or not, and how often it was closed.
#include <QString>
#include <QWidget>

#include "sale/TelaVenda.h"

namespace shelltest {

class TelaVendaDupla : public QWidget, public sale::ITelaVenda
{
public:
    QWidget* Janela() override { return this; }
    void InicializarPdv() override {}
    bool DocumentoAberto() const override { return documentoAberto; }
    QString GetTextoAvisos() const override { return {}; }
    void SetTextoAvisos(const QString&) override {}
    void CancelarCupom() override {}
    void Fechar() override { ++fechada; }

    bool documentoAberto = false;
    int fechada = 0;
};

} // namespace shelltest
