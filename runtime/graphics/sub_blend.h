// Subtractive blending where the device has no reverse-subtract operation:
// the destination rectangle is inverted, the source added, and the
// rectangle inverted again, since 1 - ((1 - d) + s) = d - s with the
// addition saturating as a true subtraction clamps.
#pragma once

// Leaves the runtime in blend mode 5 (additive) with the caller's parameter.
void SubBlendEmulationBegin(int left, int top, int right, int bottom);
// Leaves the runtime in blend mode 3 with the caller's parameter.
void SubBlendEmulationEnd(int left, int top, int right, int bottom);
