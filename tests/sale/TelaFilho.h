#pragma once
// The start of a test's child program, and the sale screen of a crash test's child: made, shown
// and initialised with every message printed for the parent, and a sale keyed on it (item "12",
// paid in cash or on term).
#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>

#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "platform/DataSet.h"
#include "salecore/FechamentoVenda.h"
#include "sale/FrmVenda.h"
#include "tests/EstacaoFilho.h"
#include "tests/sale/SaidaFilho.h"

// The child's start: the station settings file, the database, company "01" and its parameters.
inline void IniciarFilho(const QString& arquivoConfig, const QString& banco)
{
    IniciarEstacaoFilho(arquivoConfig, banco);
}

// `responder` answers the screen's yes/no questions (each printed as "pergunta <text>"); the
// messages, those of its creation too, are printed.
inline std::unique_ptr<sale::TfrmVenda> AbrirTelaFilho(std::shared_ptr<sale::ICaixaTelaVenda> caixa,
                                                       std::function<bool(const QString&)> responder)
{
    RegistrarMensagensFilho(
        [responder = std::move(responder)](const testutil::TMensagemOperador& m) { return responder(m.texto); });
    auto form = std::make_unique<sale::TfrmVenda>(std::move(caixa));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before the first showing, which may resume a closing.
    form->Fechamento().SetPausaFinal(0);
    form->show();
    form->resize(1024, 768);
    QApplication::processEvents();
    form->InicializarPdv();
    QApplication::processEvents();
    return form;
}

// Item "12", then 50,00 cash; with `parcelas`, customer 7's sale paid by cheque (F6) in the
// instalments it puts in the screen's list.
inline void VenderNoFilho(sale::TfrmVenda& form, void (*parcelas)(platform::TDataSet&))
{
    QTest::keyClicks(&form, QStringLiteral("12"));
    QTest::keyClick(&form, Qt::Key_Return);
    if (parcelas) {
        form.SetClienteId(7);
        parcelas(form.Cheques());
        QTest::keyClick(&form, Qt::Key_F6);
        QTest::keyClick(&form, Qt::Key_Return); // the amount still due
    } else {
        QTest::keyClick(&form, Qt::Key_F5);
        QTest::keyClicks(&form, QStringLiteral("50"));
        QTest::keyClick(&form, Qt::Key_Return);
    }
}
