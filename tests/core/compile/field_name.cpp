// Compiled by a test twice: as it stands it must compile; with TARVORS_TYPO a misspelt field
// name must stop the build.
#include "core/PeriodSheet.h"

void touch(core::PeriodSheet& sheet)
{
#ifdef TARVORS_TYPO
    sheet.setValue("jv_min_oper", std::nullopt);
#else
    sheet.setValue("jv_min_opr", std::nullopt);
#endif
}
