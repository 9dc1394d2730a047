#include "records/Pedidos_Items.h"
