// The YUV-to-RGB conversion and clamp tables of the movie decoder, built
// early in runtime start-up.
#pragma once

int InitYuvTables();
