#include "platform/vm.h"
