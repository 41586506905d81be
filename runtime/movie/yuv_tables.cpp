#include "runtime/movie/yuv_tables.h"

// The tables are filled here once the decoder that reads them exists.
int InitYuvTables() { return 0; }
