#pragma once
// The settings texts of the receipt printers: how a printer is reached (device kind) and
// which ESC/POS command set it speaks (model). The station settings store both as numbers
// and hand their texts to the printer layer in the device bundle.
#include <QString>

namespace printing {

enum class TPrintingDeviceKind { SERIAL = 0, SPOOLER = 1, FILE = 2 };

// 0 "SERIAL", 1 "SPOOLER", 2 "FILE"; any other value gives the empty text.
QString DeviceTypeToString(int kind);
QString DeviceTypeToString(TPrintingDeviceKind kind);

enum class TPosPrinterModel { DARUMA = 0, ELGIN = 1, BEMATECH = 2, NITERE = 3 };

// 0 "DARUMA", 1 "ELGIN", 2 "BEMATECH", 3 "NITERE"; any other value gives the empty text.
QString PrinterModelToString(int model);
QString PrinterModelToString(TPosPrinterModel model);
// The model of one of those texts in any case; any other text raises
// core::EArgumentoInvalido "Modelo de impressora inválido".
TPosPrinterModel PrinterModelFromString(const QString& text);

} // namespace printing
