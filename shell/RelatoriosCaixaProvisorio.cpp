// TEMPORARY while the report renderers are written: each launcher previews an empty report
// under its title. Replaced by RelMovimCxAnalit.cpp, RelFechamentoCaixa.cpp and
// RelFechamentoCaixaSintetico.cpp.
#include <QString>

#include "shell/RelFechamentoCaixa.h"
#include "shell/RelFechamentoCaixaSintetico.h"
#include "shell/RelMovimCxAnalit.h"
#include "ui/ReportPages.h"

namespace shell {

namespace {
void Previsualizar(const char* titulo)
{
    ui::TReportPages paginas;
    paginas.SetTitle(QString::fromUtf8(titulo));
    paginas.SetFinished(true);
    paginas.PreviewModal();
}
} // namespace

void TqrMovimCxAnalit::Executar(int, int) { Previsualizar(kTitulo); }
void TqrFechamentoCaixa::Executar(int, int, bool) { Previsualizar(kTitulo); }
void TqrFechamentoCaixaSintetico::Executar(int, int, salecore::TCaixa*) { Previsualizar(kTitulo); }

} // namespace shell
