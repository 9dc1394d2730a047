#pragma once
// Keys typed into the lists of documents of a period, as the operator types them: the
// shortcuts, the period ended with Enter, the filter field, and the ids the grid shows.
#include <QList>
#include <QTest>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "shell/DlgListaDocumentos.h"
#include "shell/FmePeriodo.h"
#include "ui/zvEdit.h"

namespace listas_test {

// Ctrl+<key> where the operator is: the form sees keys through its focused control.
inline void Atalho(shell::TfrmDlgListaDocumentos& f, Qt::Key tecla)
{
    QWidget* foco = f.focusWidget() ? f.focusWidget() : &f;
    QTest::keyClick(foco, tecla, Qt::ControlModifier);
}

// The period typed into the frame by keys, then Enter on the end date (btnAtualizar).
inline void Periodo(shell::TfrmDlgListaDocumentos& f, const QString& inicio, const QString& fim)
{
    Atalho(f, Qt::Key_P);
    ui::TzvEdit* ini = f.fmePeriodo1->edtDataIni;
    EXPECT_EQ(f.focusWidget(), ini);
    ini->selectAll();
    QTest::keyClicks(ini, inicio);
    QTest::keyClick(ini, Qt::Key_Tab);
    ui::TzvEdit* fin = f.fmePeriodo1->edtDataFin;
    EXPECT_EQ(f.focusWidget(), fin);
    fin->selectAll();
    QTest::keyClicks(fin, fim);
    QTest::keyClick(fin, Qt::Key_Return);
}

// The ids of the rows in the grid's order; the current row stays.
inline QList<int> Ids(data::TClientDataSet& cds)
{
    QList<int> ids;
    const int atual = cds.RecNo();
    for (cds.First(); !cds.Eof(); cds.Next())
        ids << cds.FieldByName(QStringLiteral("id")).AsInteger();
    if (atual > 0)
        cds.SetRecNo(atual);
    return ids;
}

// Ctrl+F, the old text erased, the new one typed.
inline void Filtrar(shell::TfrmDlgListaDocumentos& f, const QString& texto)
{
    Atalho(f, Qt::Key_F);
    EXPECT_EQ(f.focusWidget(), f.edtFiltro);
    f.edtFiltro->selectAll();
    QTest::keyClick(f.edtFiltro, Qt::Key_Backspace);
    controls_test::Type(f.edtFiltro, texto);
}

} // namespace listas_test
