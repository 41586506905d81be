/*
 * Keeps, for each of the six register kinds, one table per constant set, a merged table of what
 * the device was last given, and for every register the owning set whose value belongs on the
 * device. SetShaderConstantRange stores a set's values and claims the registers where that set is
 * active and no higher set owns them. ResetShaderConstantRange hands its registers down to the
 * next lower active user. ApplyShaderConstantSetMask rebuilds all owners from the sets' used-range
 * lists. Every path ends in UploadShaderConstantRange, which refreshes the merged table and then
 * the device. InitShaderConstantCache must run first, because only it fills the owner map with the
 * no-owner mark.
 */
#include "runtime/graphics/shader_constant_cache.h"

#include <cstring>

#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/programmable_stage.h"

namespace {

// Indexed by the kind constants, in the same order: register count of each kind, and bytes per
// register (four-component registers take 16 bytes, bool registers take 4).
constexpr int kRegisterCounts[kShaderConstantKinds] = {256, 16, 16, 224, 16, 16};
constexpr int kRegisterBytes[kShaderConstantKinds] = {16, 16, 4, 16, 16, 4};

// The one cache handed out by GetShaderConstantCache and filled by InitShaderConstantCache.
ShaderConstantCache gCache;

// Tables are laid out kind-major: for kind 3 (pixel float) and set 2, the index is 3 * 4 + 2 = 14.
ShaderConstantTable& TableOf(ShaderConstantCache* cache, int kind, int set) {
  return cache->tables[kind * kShaderConstantSets + set];
}

// The end may equal the register count: for kind 0, start 250 with count 6 reaches 256 and passes,
// while count 7 fails. A count of 0 passes here, so callers reject it separately.
bool ValidRange(int kind, int set, int start, int count) {
  if (kind < 0 || kind >= kShaderConstantKinds || set < 0 || set >= kShaderConstantSets) return false;
  return start >= 0 && count >= 0 && start + count <= kRegisterCounts[kind];
}

// Sends registers to the device; they are already in the merged table.
void WriteToDevice(ShaderConstantCache* cache, int kind, int start, int count) {
  // Without programmable shaders in use or a valid device, nothing is sent; the caller has already
  // updated the merged table.
  if (count <= 0 || !RuntimeProgrammableStage().inUse() || !IsD3DDeviceValid()) return;
  // The offset is in bytes: pixel bool register 10 starts 10 * 4 = 40 bytes in.
  const uint8_t* data = cache->merged[kind].data + start * kRegisterBytes[kind];
  switch (kind) {
    case kShaderConstantVertexFloat:
      Direct3DDevice9_SetVertexShaderConstantF(start, reinterpret_cast<const float*>(data), count);
      break;
    case kShaderConstantVertexInt:
      Direct3DDevice9_SetVertexShaderConstantI(start, reinterpret_cast<const int*>(data), count);
      break;
    case kShaderConstantVertexBool:
      Direct3DDevice9_SetVertexShaderConstantB(start, reinterpret_cast<const BOOL*>(data), count);
      break;
    case kShaderConstantPixelFloat:
      Direct3DDevice9_SetPixelShaderConstantF(start, reinterpret_cast<const float*>(data), count);
      break;
    case kShaderConstantPixelInt:
      Direct3DDevice9_SetPixelShaderConstantI(start, reinterpret_cast<const int*>(data), count);
      break;
    default:
      Direct3DDevice9_SetPixelShaderConstantB(start, reinterpret_cast<const BOOL*>(data), count);
      break;
  }
}

// The highest active set below `set` that uses the register, or none.
uint8_t NextLowerOwner(const ShaderConstantCache* cache, int kind, int set, int reg) {
  // Scans downward from the set just below. If set 3 lets go of a register that active sets 1 and
  // 0 both use, set 1 is returned.
  for (int s = set - 1; s >= 0; --s) {
    if (cache->setActive[s] && cache->useFlags[kind][s][reg]) return static_cast<uint8_t>(s);
  }
  return kShaderConstantNoOwner;
}

}  // namespace

ShaderConstantCache* GetShaderConstantCache() { return &gCache; }

// The zero fill leaves every set inactive, appliedMask 0 and every used list empty, so
// ApplyShaderConstantSetMask(0) right after start-up does nothing.
int InitShaderConstantCache() {
  std::memset(&gCache, 0, sizeof(gCache));
  for (int kind = 0; kind < kShaderConstantKinds; ++kind) {
    for (int set = 0; set < kShaderConstantSets; ++set) {
      TableOf(&gCache, kind, set).registerCount = kRegisterCounts[kind];
      TableOf(&gCache, kind, set).registerBytes = kRegisterBytes[kind];
    }
    gCache.merged[kind].registerCount = kRegisterCounts[kind];
    gCache.merged[kind].registerBytes = kRegisterBytes[kind];
    // The owner map is bytes, so a byte fill marks every register as owned by no set.
    std::memset(gCache.owner[kind], kShaderConstantNoOwner, sizeof(gCache.owner[kind]));
  }
  return 0;
}

// An empty or reversed range leaves the list unchanged. Touching ranges are merged too: inserting
// [4,8) into {[0,4),[8,12)} gives {[0,12)}. The list grows by at most one entry.
int ShaderConstantRangeListInsert(ShaderConstantRangeList* list, int start, int end) {
  if (start >= end) return 0;
  ShaderConstantRange out[kShaderConstantMaxRegisters];
  int n = 0;
  int i = 0;
  // Ranges wholly before the new one stay; those that overlap or touch it
  // are swallowed; the rest follow.
  while (i < list->count && list->ranges[i].end < start) out[n++] = list->ranges[i++];
  int newStart = start;
  int newEnd = end;
  while (i < list->count && list->ranges[i].start <= newEnd) {
    if (list->ranges[i].start < newStart) newStart = list->ranges[i].start;
    if (list->ranges[i].end > newEnd) newEnd = list->ranges[i].end;
    ++i;
  }
  out[n++] = ShaderConstantRange{static_cast<uint16_t>(newStart), static_cast<uint16_t>(newEnd)};
  while (i < list->count) out[n++] = list->ranges[i++];
  std::memcpy(list->ranges, out, sizeof(ShaderConstantRange) * n);
  list->count = n;
  return 0;
}

// Overlapped ranges are cut back to the parts outside [start,end): removing [4,8) from {[0,12)}
// leaves {[0,4),[8,12)}. One range can split into two, so the count may grow by one.
int ShaderConstantRangeListRemove(ShaderConstantRangeList* list, int start, int end) {
  if (start >= end) return 0;
  ShaderConstantRange out[kShaderConstantMaxRegisters];
  int n = 0;
  for (int i = 0; i < list->count; ++i) {
    ShaderConstantRange r = list->ranges[i];
    if (r.end <= start || r.start >= end) {
      out[n++] = r;
      continue;
    }
    if (r.start < start) out[n++] = ShaderConstantRange{r.start, static_cast<uint16_t>(start)};
    if (r.end > end) out[n++] = ShaderConstantRange{static_cast<uint16_t>(end), r.end};
  }
  std::memcpy(list->ranges, out, sizeof(ShaderConstantRange) * n);
  list->count = n;
  return 0;
}

// Called in rising set order, so a later, higher set overwrites lower ones and the highest set
// using a register wins.
void FillShaderConstantRangeMap(const ShaderConstantRangeList* list, uint8_t* map, uint8_t value) {
  for (int i = 0; i < list->count; ++i) {
    for (int r = list->ranges[i].start; r < list->ranges[i].end; ++r) map[r] = value;
  }
}

// With data, the buffer must hold exactly count registers beginning at start. With null data, each
// owned register is copied from its owner's table. Either way, the whole span is then sent to the
// device, including registers that were skipped.
void UploadShaderConstantRange(const void* data, int start, ShaderConstantCache* cache, int kind, int count) {
  if (kind < 0 || kind >= kShaderConstantKinds || count <= 0) return;
  const int bytes = kRegisterBytes[kind];
  uint8_t* merged = cache->merged[kind].data;
  if (data != nullptr) {
    std::memcpy(merged + start * bytes, data, static_cast<size_t>(count) * bytes);
  } else {
    for (int r = start; r < start + count; ++r) {
      const uint8_t owner = cache->owner[kind][r];
      // A register no active set uses keeps what the device was last given.
      if (owner == kShaderConstantNoOwner) continue;
      std::memcpy(merged + r * bytes, TableOf(cache, kind, owner).data + r * bytes, bytes);
    }
  }
  WriteToDevice(cache, kind, start, count);
}

// Values always land in the set's own table, even while the set is inactive. Only keepUsed adds
// the span to the used list. Without it, only useFlags are set, so a later
// ApplyShaderConstantSetMask, which builds owners from the used lists, does not count the span.
int SetShaderConstantRange(ShaderConstantCache* cache, int kind, int set, int start, const void* data, int count,
                           int keepUsed) {
  if (!ValidRange(kind, set, start, count) || count == 0) return 0;
  const int bytes = kRegisterBytes[kind];
  std::memcpy(TableOf(cache, kind, set).data + start * bytes, data, static_cast<size_t>(count) * bytes);
  if (keepUsed) ShaderConstantRangeListInsert(&TableOf(cache, kind, set).used, start, start + count);
  bool higherOwns = false;
  for (int r = start; r < start + count; ++r) {
    cache->useFlags[kind][set][r] = 1;
    if (!cache->setActive[set]) continue;
    const uint8_t owner = cache->owner[kind][r];
    // A lower or equal owner is displaced. A higher set keeps its register, and its value stays on
    // the device.
    if (owner == kShaderConstantNoOwner || owner <= set) {
      cache->owner[kind][r] = static_cast<uint8_t>(set);
    } else {
      higherOwns = true;
    }
  }
  // An inactive set only stores its values; the merged table and the device are left unchanged.
  if (!cache->setActive[set]) return 0;
  // If a higher set owns any register in the span, the caller's buffer cannot be copied whole.
  // Null data makes the upload gather each register from its owner: set 1 writing registers 0 to 3
  // while set 2 owns register 2 leaves set 2's value in register 2.
  UploadShaderConstantRange(higherOwns ? nullptr : data, start, cache, kind, count);
  return 0;
}

// Only registers this set owns change owner, passing to the next lower active set with its use
// flag set, or to none. Registers left with no owner keep their merged and device values. Nothing
// is uploaded if the set owned none of the span.
int ResetShaderConstantRange(ShaderConstantCache* cache, int kind, int set, int start, int count) {
  if (!ValidRange(kind, set, start, count) || count == 0) return 0;
  ShaderConstantRangeListRemove(&TableOf(cache, kind, set).used, start, start + count);
  bool changed = false;
  for (int r = start; r < start + count; ++r) {
    cache->useFlags[kind][set][r] = 0;
    if (cache->owner[kind][r] != set) continue;
    cache->owner[kind][r] = NextLowerOwner(cache, kind, set, r);
    changed = true;
  }
  if (changed) UploadShaderConstantRange(nullptr, start, cache, kind, count);
  return 0;
}

// Bit s activates set s: mask 5 (binary 0101) activates sets 0 and 2. A mask equal to the last
// applied one returns at once.
int ApplyShaderConstantSetMask(ShaderConstantCache* cache, int mask) {
  if (mask == cache->appliedMask) return 0;
  cache->appliedMask = mask;
  for (int set = 0; set < kShaderConstantSets; ++set) cache->setActive[set] = (mask >> set) & 1;
  for (int kind = 0; kind < kShaderConstantKinds; ++kind) {
    uint8_t newOwner[kShaderConstantMaxRegisters];
    std::memset(newOwner, kShaderConstantNoOwner, sizeof(newOwner));
    for (int set = 0; set < kShaderConstantSets; ++set) {
      if (cache->setActive[set]) {
        FillShaderConstantRangeMap(&TableOf(cache, kind, set).used, newOwner, static_cast<uint8_t>(set));
      }
    }
    const int registers = kRegisterCounts[kind];
    uint8_t* oldOwner = cache->owner[kind];
    int r = 0;
    while (r < registers) {
      if (newOwner[r] == oldOwner[r]) {
        ++r;
        continue;
      }
      // Each run of consecutive registers whose owner changed is uploaded as one span. Old owners
      // {0,0,1,1} and new owners {0,2,2,1} upload the run [1,3).
      int runEnd = r;
      while (runEnd < registers && newOwner[runEnd] != oldOwner[runEnd]) ++runEnd;
      std::memcpy(oldOwner + r, newOwner + r, runEnd - r);
      UploadShaderConstantRange(nullptr, r, cache, kind, runEnd - r);
      r = runEnd;
    }
  }
  return 0;
}
