#include "records/Pedidos_Pgtos.h"
