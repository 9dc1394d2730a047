#pragma once
// The main data module: its creation runs the whole start-up of the station (connection,
// attachment row, clock check, the process-wide business objects, the station binding,
// first use, the operation-mode checks, the inventory task, the sale screen); its
// destruction undoes it. It also holds the values the rest of the program reads.
#include <QString>
#include <QStringList>
#include <memory>

#include "core/Variant.h"

namespace shell {

class Tdm1;

// The values the start-up sets, read by every later step.
int MonAttachmentId();
void SetMonAttachmentId(int id);
// 3 NFC-e, 0 off-line (emulator); starts at 0.
int ModoOperacao();
void SetModoOperacao(int modo);
core::Variant TipoNotaVendaPadrao();
void SetTipoNotaVendaPadrao(const core::Variant& id);
bool InicializacaoConcluida();
void SetInicializacaoConcluida(bool concluida);

} // namespace shell
