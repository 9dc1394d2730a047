#include "records/Pedidos.h"
