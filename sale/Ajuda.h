#pragma once
// The help window of the sale screen (F1): the shortcut keys of the screen. Created once
// with the screen; F1 shows it, "Fechar" hides it. Its position is kept between runs.
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;

namespace ui {
class TFormPosSaver;
}

namespace sale {

class TfrmAjuda : public QDialog
{
    Q_OBJECT
public:
    // Installation 6 has F8 and Ctrl+F8 swapped (on-account sales on F8).
    explicit TfrmAjuda(int codigoInstalacao, QWidget* parent = nullptr);

    QLabel* lblTitulo;
    QList<QLabel*> lblTeclas; // in the order shown, left column first
    QPushButton* btnFechar;
    ui::TFormPosSaver* FormPosSaver1;
};

} // namespace sale
