// The dataset helpers are templates; this unit only checks that the header stands alone.
#include "core/DBUtils.h"
