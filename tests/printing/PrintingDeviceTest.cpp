#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "printing/PrintingDevice.h"

using namespace printing;

TEST(PrintingDeviceTest, DeviceKindTexts)
{
    const std::pair<int, const char*> cases[] = {{-1, ""}, {0, "SERIAL"}, {1, "SPOOLER"}, {2, "FILE"}, {3, ""}};
    for (const auto& [kind, text] : cases)
        EXPECT_EQ(DeviceTypeToString(kind), QString::fromUtf8(text)) << kind;
    EXPECT_EQ(DeviceTypeToString(TPrintingDeviceKind::SPOOLER), QStringLiteral("SPOOLER"));
}

TEST(PrintingDeviceTest, ModelTextsBothWays)
{
    const std::pair<int, const char*> cases[] = {{-1, ""}, {0, "DARUMA"}, {1, "ELGIN"}, {2, "BEMATECH"}, {3, "NITERE"}, {4, ""}};
    for (const auto& [model, text] : cases) {
        EXPECT_EQ(PrinterModelToString(model), QString::fromUtf8(text)) << model;
        if (*text) {
            EXPECT_EQ(static_cast<int>(PrinterModelFromString(QString::fromUtf8(text))), model);
            EXPECT_EQ(static_cast<int>(PrinterModelFromString(QString::fromUtf8(text).toLower())), model);
        }
    }
    EXPECT_EQ(PrinterModelFromString(QStringLiteral("Bematech")), TPosPrinterModel::BEMATECH);
}

TEST(PrintingDeviceTest, UnknownModelTextIsRefused)
{
    for (const char* text : {"", "EPSON", " DARUMA", "DARUMA ", "0"}) {
        try {
            PrinterModelFromString(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const core::EArgumentoInvalido& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Modelo de impressora inválido"));
        }
    }
}
