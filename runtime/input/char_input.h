// Character input and the IME state, reset at runtime start.
#pragma once

int InitCharCodeBuffer();
