#include "printing/PosPrinter.h"
