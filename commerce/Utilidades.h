#pragma once
// Small shared rules of the commerce modules: the text of one field in a row's seal, and
// the start-up check of the approximate-tax table (IBPTax) in force.
#include <QString>

namespace platform {
class TField;
} // namespace platform

namespace commerce {

class TUtilidades
{
public:
    // The public site that publishes the approximate-tax table, quoted in the messages.
    static const QString kSiteIBPTax;

    // The text of one field in a row's seal. A module seals a row with
    // core::TCryptService::RowSeal over the texts of its chosen fields, in the module's
    // order (the fixed seal text comes first, see core/CryptService.h).
    // The value is the field's new value when one is assigned (the change being applied
    // during a cached update), otherwise its old value. By the field's type:
    //  - CHAR, VARCHAR, text BLOB: the value as text (Null: "");
    //  - SMALLINT, INTEGER: the value as an integer (not a number: 0) in 18 digits,
    //    zero-padded, "-" in front of a negative value;
    //  - DATE, TIME, TIMESTAMP: "yyyymmddhhnnss" (Null: the zero date 30/12/1899 00:00);
    //  - FLOAT, DOUBLE PRECISION, NUMERIC, BIGINT: the value (not a number: 0) times 10000,
    //    rounded half away from zero, in 18 digits as above;
    //  - anything else (BOOLEAN, binary BLOB): "".
    static QString FormatarCampoMD5(const platform::TField& campo);

    // The approximate-tax table check of start-up, through the global query factory, the
    // global company parameters and the global connection's default transaction:
    //  1. the newest table in force: "select max(id) ..." over the rows whose validity
    //     holds today's date (null reads as 0), then that row by its id;
    //  2. no row: "Não foi encontrado nenhuma tabela IBPTax dentro do prazo de vigência. ..."
    //     (the long wording, which sends the operator to the administrator or the
    //     back office, with `informarAdministrador`; else the short one), logged at WARN and
    //     shown in a warning box captioned "Aviso Importante"; nothing else happens;
    //  3. when that table's last day is less than 10 whole days after today: the warning
    //     "Atenção! A tabela IBPTax atual só é válida até o dia <date>. ..." the same way;
    //  4. when its id differs from TABPARAM tabela_ibpt_id: the parameter is set to it
    //     (edit, set, save) and the default transaction committed with retain, which
    //     commits whatever else is pending there too: call it with no work pending (start-up).
    //     A failed write cancels the parameter's edit and is raised; nothing is rolled back,
    //     since the failed statement left nothing behind and the caller's work stays. A failed
    //     commit rolls the default transaction back with retain and is raised.
    // Database errors of the reads are raised as they come.
    static void VerificarTabelaIBPTax(bool informarAdministrador);
};

} // namespace commerce
