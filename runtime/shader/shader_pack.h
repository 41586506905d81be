// The built-in shader pack once expanded: the two archives open in memory,
// the code pointers of the base 3-D shader table and of the channel-mix
// table. Expanded on the first graphics start that uses programmable
// shaders and kept until the graphics end.
#pragma once

#include <cstddef>

#include "runtime/shader/shader_pack_layout.h"

// 1 when the pack is expanded (also when it already was), 0 on failure.
int ExpandShaderCode();
// Closes the archives and frees the blocks; 1.
int ReleaseShaderCode();
int IsShaderCodeExpanded();

// A member of the base (A) or filter (B) archive: its code where it lies in
// the archive image; null when the pack is not expanded or the member is
// missing.
const void* GetBaseShaderMember(const char* name, size_t* size);
const void* GetFilterShaderMember(const char* name, size_t* size);
// An entry of the base 3-D shader table (vertex or pixel part); null when it
// has no code.
const void* GetBaseShaderTableCode(int pixel, int row, int column, size_t* size);
// Channel-mix shader ((red x 4 + green) x 4 + blue) x 4 + alpha.
const void* GetMixShaderCode(int index, size_t* size);

// Tests: expand this pack instead of the built-in one (null: the built-in
// one again). Takes effect at the next expansion.
void SetShaderPackForTest(const SHADERPACKSOURCE* pack);
