#include "records/ItemsPedidoHist.h"
