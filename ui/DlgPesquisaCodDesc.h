#pragma once
// The search over a small register of code and description: the operator searches by
// "Código" (the code equal to the typed whole number) or by "Descrição" (descriptions
// that start with the text, without regard to accents or case). Descendants name the
// code column, the description column and the table.
#include <QString>

#include "ui/DlgPesquisa.h"

namespace ui {

class TfrmDlgPesquisaCodDesc : public TfrmDlgPesquisa
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaCodDesc(QWidget* parent = nullptr);

    static const QString kCampoCodigo;    // "Código"
    static const QString kCampoDescricao; // "Descrição"

protected:
    virtual QString GetCodeFieldName() const = 0;
    virtual QString GetDescFieldName() const = 0;
    virtual QString GetTableName() const = 0;

    void BuildSearchSQL() override;
    void SearchFieldChanged() override;
};

} // namespace ui
