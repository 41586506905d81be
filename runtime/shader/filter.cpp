#include "runtime/shader/filter.h"

int GraphFilter(int, int, ...) { return -1; }
