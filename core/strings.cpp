#include "core/strings.h"
