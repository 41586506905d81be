// Recorded operations: comparing them, their screen bounds, and the changed
// rectangles between two frames (see frame_record.h).
#include "platform/d3d9/frame_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Operations looked ahead of the current one when the two lists part, to
// find where they meet again.
constexpr size_t kMatchLookahead = 64;
// Joining two rectangles is worth it while their union adds at most this
// many pixels that neither covers: each rectangle costs every draw that
// reaches it a pass through the vertices and the set-up of its triangles.
constexpr int64_t kMergeSlack = 64 * 64;
// Pieces drawn one after another join into one rectangle while their union
// adds at most this many pixels (the two triangles of a picture, the
// letters of a line).
constexpr int64_t kRunSlack = 16 * 16;
// Past this many changed rectangles, each is first joined into the first
// one it overlaps or lies close to, in one pass.
constexpr size_t kMostToMergeSingly = 64;

// Folds one 64-bit word into h, then multiplies by an odd constant and xor-shifts so high input
// bits reach the low bits. Callers chain it, often packing two 32-bit fields into one word first.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

// Reads whole 8-byte words with memcpy, so data needs no alignment. The 0 to 7 leftover bytes are
// zero-filled and the size goes into the top byte of the last word, so three zero bytes and no
// bytes hash differently.
uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    h = Mix(h, v);
  }
  uint64_t tail = 0;
  if (size > i) std::memcpy(&tail, p + i, size - i);
  return Mix(h, tail ^ (static_cast<uint64_t>(size) << 56));
}

template <typename T>
uint64_t HashVector(uint64_t h, const std::vector<T>& v) {
  // The element bytes are hashed as they lie in memory, with the byte length, not the element
  // count, folded in.
  return HashBytes(h, v.data(), v.size() * sizeof(T));
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  // The empty check keeps memcmp from being handed the data pointers of empty vectors, which may
  // be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Absent attributes compare equal whatever their size, type or offset fields hold.
bool AttributesEqual(const D3D9_VERTEX_ATTRIBUTE& a, const D3D9_VERTEX_ATTRIBUTE& b) {
  if (a.present != b.present) return false;
  return !a.present || (a.size == b.size && a.type == b.type && a.normalized == b.normalized && a.offset == b.offset);
}

// Widened to 64 bits before multiplying, so a 70000 by 70000 rectangle does not overflow a 32-bit
// LONG.
int64_t Area(const RECT& r) { return int64_t{r.right - r.left} * (r.bottom - r.top); }

RECT Union(const RECT& a, const RECT& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Strict comparisons: rectangles that only share an edge do not overlap, and an empty rectangle
// overlaps nothing.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int64_t OverlapArea(const RECT& a, const RECT& b) {
  if (!Overlap(a, b)) return 0;
  RECT i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return Area(i);
}

// Pixels the union of a and b covers that neither does.
int64_t Waste(const RECT& a, const RECT& b) { return Area(Union(a, b)) - Area(a) - Area(b) + OverlapArea(a, b); }

}  // namespace

namespace {

// The four-byte members before the lights, without the padding that may
// follow them.
constexpr size_t kFixedStateBytes = offsetof(D3D9_RECORDED_STATE, material) + sizeof(D3DMATERIAL9);

}  // namespace

// The fixed part is compared as raw bytes up to the end of the material, then the light lists by
// length and raw bytes.
bool operator==(const D3D9_RECORDED_STATE& a, const D3D9_RECORDED_STATE& b) {
  if (std::memcmp(&a, &b, kFixedStateBytes) != 0) return false;
  return a.lights.size() == b.lights.size() &&
         (a.lights.empty() ||
          std::memcmp(a.lights.data(), b.lights.data(), a.lights.size() * sizeof(D3D9_RECORDED_STATE::Light)) == 0);
}

bool operator==(const D3D9_RECORDED_CONSTANTS& a, const D3D9_RECORDED_CONSTANTS& b) {
  return SameBytes(a.vsF, b.vsF) && SameBytes(a.psF, b.psF) && SameBytes(a.vsI, b.vsI) && SameBytes(a.psI, b.psI) &&
         SameBytes(a.vsB, b.vsB) && SameBytes(a.psB, b.psB);
}

// State, constant and clear-rectangle hashes start from different seeds, 1, 2 and 4.
uint64_t D3d9HashState(const D3D9_RECORDED_STATE& state) {
  uint64_t h = HashBytes(1, &state, kFixedStateBytes);
  return HashVector(h, state.lights);
}

// Chains the six constant arrays in a fixed order, each hashed together with its byte length.
uint64_t D3d9HashConstants(const D3D9_RECORDED_CONSTANTS& c) {
  uint64_t h = HashVector(2, c.vsF);
  h = HashVector(h, c.psF);
  h = HashVector(h, c.vsI);
  h = HashVector(h, c.psI);
  h = HashVector(h, c.vsB);
  return HashVector(h, c.psB);
}

// Compares attribute by attribute through AttributesEqual rather than as raw bytes, so leftovers
// in absent attributes are ignored.
bool D3d9LayoutsEqual(const D3D9_VERTEX_LAYOUT& a, const D3D9_VERTEX_LAYOUT& b) {
  if (a.valid != b.valid || a.positionT != b.positionT || a.stride != b.stride) return false;
  for (int i = 0; i < kD3d9AttrCount; ++i) {
    if (!AttributesEqual(a.attributes[i], b.attributes[i])) return false;
  }
  return std::equal(std::begin(a.texCoordComponents), std::end(a.texCoordComponents), std::begin(b.texCoordComponents));
}

// Draws fold in the hash fields already stored on their shared state and constants, so those must
// be current before this runs. The layout is left out of the hash and only compared in
// D3d9RecordStatesEqual.
void D3d9HashRecordState(D3D9_RECORD* r) {
  if (r->kind == D3d9RecordKind::kClear) {
    // A clear's pixels are its values over its rectangles: the states that
    // bound those are in its bounds.
    r->stateHash = Mix(Mix(static_cast<uint64_t>(r->kind), r->depthGl), HashBytes(4, &r->bounds, sizeof r->bounds));
    return;
  }
  // A missing state or constants object counts as hash 0.
  uint64_t h = Mix(static_cast<uint64_t>(r->kind), r->state != nullptr ? r->state->hash : 0);
  h = Mix(h, r->constants != nullptr ? r->constants->hash : 0);
  // All 16 texture slots count, each by GL name and version, so a texture rewritten in place still
  // changes the hash.
  for (int s = 0; s < 16; ++s) h = Mix(Mix(h, r->textureGl[s]), r->textureVersion[s]);
  h = Mix(Mix(h, r->vertexShaderSerial), r->pixelShaderSerial);
  h = Mix(Mix(h, r->fvf), r->depthGl);
  r->stateHash = h;
}

// Hash and kind reject most unequal pairs cheaply. Shared state or constant objects are equal by
// pointer; otherwise both must be present and equal in content, so one null and one set is
// unequal.
bool D3d9RecordStatesEqual(const D3D9_RECORD& a, const D3D9_RECORD& b) {
  if (a.stateHash != b.stateHash || a.kind != b.kind) return false;
  if (a.kind == D3d9RecordKind::kClear) {
    return a.depthGl == b.depthGl && std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds) == 0;
  }
  if (a.state != b.state && (a.state == nullptr || b.state == nullptr || !(*a.state == *b.state))) return false;
  if (a.constants != b.constants &&
      (a.constants == nullptr || b.constants == nullptr || !(*a.constants == *b.constants))) {
    return false;
  }
  for (int s = 0; s < 16; ++s) {
    if (a.textureGl[s] != b.textureGl[s] || a.textureVersion[s] != b.textureVersion[s]) return false;
  }
  return a.vertexShaderSerial == b.vertexShaderSerial && a.pixelShaderSerial == b.pixelShaderSerial &&
         a.fvf == b.fvf && a.depthGl == b.depthGl && D3d9LayoutsEqual(a.layout, b.layout);
}

// Only in a non-indexed triangle list does each triangle sit in three consecutive vertices of
// stride bytes, which lets D3d9AddPieces hash and bound triangles one by one.
bool D3d9RecordSplits(const D3D9_RECORD& r) {
  return r.kind == D3d9RecordKind::kDraw && r.type == D3DPT_TRIANGLELIST && r.indices.empty() && r.stride != 0;
}

// A triangle piece hashes only its own vertex bytes on top of the record's state hash, so an
// unchanged triangle still matches when others in the list change. Any other piece hashes the
// whole draw or clear: counts, index format, all vertex and index bytes, and the clear values.
uint64_t D3d9HashPiece(const D3D9_RECORD& r, const D3D9_PIECE& piece) {
  uint64_t h = Mix(r.stateHash, r.stride);
  if (piece.vertexCount != 0) {
    return HashBytes(h, r.vertices.data() + static_cast<size_t>(piece.firstVertex) * r.stride,
                     static_cast<size_t>(piece.vertexCount) * r.stride);
  }
  h = Mix(h, (uint64_t{static_cast<uint32_t>(r.type)} << 32) | r.primitiveCount);
  h = Mix(h, (uint64_t{r.vertexCount} << 32) | r.indexCount);
  h = Mix(h, (uint64_t{r.minIndex} << 32) | static_cast<uint32_t>(r.indexFormat));
  h = HashVector(h, r.vertices);
  h = HashVector(h, r.indices);
  uint32_t z;
  // The depth float goes in by its bit pattern, so 0.0 and -0.0 differ here just as they do under
  // the memcmp in PiecesEqual.
  std::memcpy(&z, &r.clearZ, 4);
  h = Mix(h, (uint64_t{r.clearFlags} << 32) | r.clearColor);
  return Mix(h, (uint64_t{z} << 32) | r.clearStencil);
}

namespace {

// Cheap checks come first: stored hashes and piece sizes, then the full record state, then the
// very bytes the hash covered, so a hash collision alone never makes two pieces equal.
bool PiecesEqual(const D3D9_FRAME_LIST& x, const D3D9_PIECE& p, const D3D9_FRAME_LIST& y, const D3D9_PIECE& q) {
  const D3D9_RECORD& a = x.records[p.record];
  const D3D9_RECORD& b = y.records[q.record];
  if (p.hash != q.hash || p.vertexCount != q.vertexCount) return false;
  if (!D3d9RecordStatesEqual(a, b) || a.stride != b.stride) return false;
  if (p.vertexCount != 0) {
    return std::memcmp(a.vertices.data() + static_cast<size_t>(p.firstVertex) * a.stride,
                       b.vertices.data() + static_cast<size_t>(q.firstVertex) * b.stride,
                       static_cast<size_t>(p.vertexCount) * a.stride) == 0;
  }
  return a.type == b.type && a.primitiveCount == b.primitiveCount && a.vertexCount == b.vertexCount &&
         a.indexCount == b.indexCount && a.minIndex == b.minIndex && a.indexFormat == b.indexFormat &&
         SameBytes(a.vertices, b.vertices) && SameBytes(a.indices, b.indices) && a.clearFlags == b.clearFlags &&
         a.clearColor == b.clearColor && std::memcmp(&a.clearZ, &b.clearZ, sizeof a.clearZ) == 0 &&
         a.clearStencil == b.clearStencil;
}

}  // namespace

// The viewport cut by the scissor when that is on: viewport 0,0 640x480 with scissor 100,100 to
// 200,900 gives 100,100 to 200,480. With no overlap the result is empty, left >= right or top >=
// bottom.
RECT D3d9ClipArea(const D3DVIEWPORT9& v, const RECT& scissor, bool scissorOn) {
  RECT area{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
            static_cast<LONG>(v.Y + v.Height)};
  if (scissorOn) {
    area.left = std::max(area.left, scissor.left);
    area.top = std::max(area.top, scissor.top);
    area.right = std::min(area.right, scissor.right);
    area.bottom = std::min(area.bottom, scissor.bottom);
  }
  return area;
}

RECT D3d9DrawBounds(const D3D9_BOUNDS_INPUT& in) {
  const RECT whole = in.clip;
  // When positions cannot be read and projected here (no layout, a vertex shader, no vertices,
  // non-float positions, fewer than 4 floats pre-transformed or 3 otherwise, or a position
  // reaching past the stride), the bound is the whole clip area.
  if (in.layout == nullptr || in.vertexShader || in.vertexCount == 0) return whole;
  const D3D9_VERTEX_ATTRIBUTE& position = in.layout->attributes[kD3d9AttrPosition];
  if (!position.present || position.type != GL_FLOAT || position.size < (in.layout->positionT ? 4 : 3)) return whole;
  if (uint64_t{position.offset} + static_cast<uint64_t>(position.size) * 4 > in.stride) return whole;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  if (!in.layout->positionT) {
    if (in.world == nullptr || in.view == nullptr || in.projection == nullptr || in.viewport == nullptr) return whole;
    // world x view x projection, in double.
    double wv[4][4], t[4][4];
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        double s = 0.0;
        for (int k = 0; k < 4; ++k) s += double{in.world->m[i][k]} * in.view->m[k][j];
        wv[i][j] = s;
      }
    }
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        double s = 0.0;
        for (int k = 0; k < 4; ++k) s += wv[i][k] * in.projection->m[k][j];
        t[i][j] = s;
      }
    }
    // Positions are row vectors multiplied on the left of the combined matrix; a 3-float position
    // keeps w = 1 from the initial value.
    for (UINT v = 0; v < in.vertexCount; ++v) {
      float p[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      std::memcpy(p, in.vertices + static_cast<size_t>(v) * in.stride + position.offset,
                  static_cast<size_t>(std::min(position.size, 4)) * 4);
      double c[4];
      for (int j = 0; j < 4; ++j) c[j] = p[0] * t[0][j] + p[1] * t[1][j] + p[2] * t[2][j] + p[3] * t[3][j];
      // A vertex at or behind the eye is clipped into a shape the corners
      // do not bound.
      if (!(c[3] > 1e-6) || !std::isfinite(c[0]) || !std::isfinite(c[1])) return whole;
      // Clip space to pixels: x/w of -1 maps to X and +1 to X + Width, and y is flipped because
      // clip-space y points up; x/w = 0 with X 0 and Width 640 gives 320.
      const double x = in.viewport->X + (c[0] / c[3] + 1.0) * 0.5 * in.viewport->Width;
      const double y = in.viewport->Y + (1.0 - c[1] / c[3]) * 0.5 * in.viewport->Height;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  } else {
    // Pre-transformed vertices already hold pixel x and y in their first two floats.
    for (UINT v = 0; v < in.vertexCount; ++v) {
      float p[2];
      std::memcpy(p, in.vertices + static_cast<size_t>(v) * in.stride + position.offset, sizeof p);
      if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return whole;
      minX = std::min(minX, double{p[0]});
      maxX = std::max(maxX, double{p[0]});
      minY = std::min(minY, double{p[1]});
      maxY = std::max(maxY, double{p[1]});
    }
  }
  // Two pixels of margin for pixel centres and rasterisation rules, more for
  // points and wide lines.
  const double margin = 2.0 + std::ceil(std::max(1.0f, in.pointSize) * 0.5);
  // Clamping to plus or minus 2^24 before the casts keeps huge coordinates inside the range of
  // LONG.
  const double limit = 1 << 24;
  minX = std::clamp(std::floor(minX - margin), -limit, limit);
  minY = std::clamp(std::floor(minY - margin), -limit, limit);
  maxX = std::clamp(std::ceil(maxX + margin), -limit, limit);
  maxY = std::clamp(std::ceil(maxY + margin), -limit, limit);
  // The bound never reaches outside the clip area; a draw landing wholly outside it gets the zero
  // rectangle.
  RECT r{std::max(whole.left, static_cast<LONG>(minX)), std::max(whole.top, static_cast<LONG>(minY)),
         std::min(whole.right, static_cast<LONG>(maxX)), std::min(whole.bottom, static_cast<LONG>(maxY))};
  if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
  return r;
}

// Appends this record's pieces and stores where they start and how many there are. A clear keeps
// the bounds it already holds; a draw must have its state set and gets its bounds from
// D3d9DrawBounds.
void D3d9AddPieces(D3D9_RECORD* r, uint32_t index, float maxPointSize, std::vector<D3D9_PIECE>* pieces) {
  D3D9_PIECE piece;
  piece.record = index;
  r->firstPiece = static_cast<uint32_t>(pieces->size());
  r->pieceCount = 1;
  if (r->kind == D3d9RecordKind::kClear) {
    piece.bounds = r->bounds;
    piece.hash = D3d9HashPiece(*r, piece);
    pieces->push_back(piece);
    return;
  }
  const D3D9_RECORDED_STATE& s = *r->state;
  const DWORD* rs = s.renderStates;
  D3D9_BOUNDS_INPUT in;
  in.vertices = r->vertices.data();
  in.vertexCount = r->vertexCount;
  in.stride = r->stride;
  in.layout = &r->layout;
  in.vertexShader = r->vertexShaderSerial != 0;
  in.type = r->type;
  maxPointSize = std::max(1.0f, maxPointSize);
  float pointSize;
  // The point-size render state holds float bits in a DWORD; a non-finite value is taken as the
  // largest size.
  std::memcpy(&pointSize, &rs[D3DRS_POINTSIZE], sizeof pointSize);
  in.pointSize = std::isfinite(pointSize) ? std::clamp(pointSize, 1.0f, maxPointSize) : maxPointSize;
  // A size per vertex or scaled by distance: as large as points go.
  const bool points = r->type == D3DPT_POINTLIST || rs[D3DRS_FILLMODE] == D3DFILL_POINT;
  if (points && (r->layout.attributes[kD3d9AttrPointSize].present || rs[D3DRS_POINTSCALEENABLE] != 0)) {
    in.pointSize = maxPointSize;
  }
  in.clip = D3d9ClipArea(s.viewport, s.scissor, rs[D3DRS_SCISSORTESTENABLE] != 0);
  in.viewport = &s.viewport;
  in.world = &s.world;
  in.view = &s.view;
  in.projection = &s.projection;
  if (!D3d9RecordSplits(*r)) {
    r->bounds = D3d9DrawBounds(in);
    piece.bounds = r->bounds;
    piece.hash = D3d9HashPiece(*r, piece);
    pieces->push_back(piece);
    return;
  }
  RECT all{0, 0, 0, 0};
  // Leftover vertices past a multiple of three are ignored: 10 vertices with primitiveCount 4 give
  // 3 pieces. With no whole triangle the record gets no pieces at all.
  const UINT triangles = std::min(r->primitiveCount, r->vertexCount / 3);
  r->pieceCount = triangles;
  for (UINT t = 0; t < triangles; ++t) {
    piece.firstVertex = 3 * t;
    piece.vertexCount = 3;
    in.vertices = r->vertices.data() + static_cast<size_t>(3 * t) * r->stride;
    in.vertexCount = 3;
    piece.bounds = D3d9DrawBounds(in);
    piece.hash = D3d9HashPiece(*r, piece);
    pieces->push_back(piece);
    const RECT& b = piece.bounds;
    // The record's bounds join only non-empty triangle bounds; if every one is empty it stays the
    // zero rectangle.
    if (b.left < b.right && b.top < b.bottom) all = all.left < all.right ? Union(all, b) : b;
  }
  r->bounds = all;
}

// Walks both piece lists in step, passing over equal pieces. At a mismatch it looks ahead up to 64
// places for the nearest point where the lists agree again, and every piece passed over adds its
// rectangle, the old ones from last and the new ones from current, since both where a piece was
// and where one now is have changed.
void D3d9ChangedBounds(const D3D9_FRAME_LIST& last, const D3D9_FRAME_LIST& current, std::vector<RECT>* changed) {
  const std::vector<D3D9_PIECE>& p = last.pieces;
  const std::vector<D3D9_PIECE>& c = current.pieces;
  auto equal = [&](size_t i, size_t j) { return PiecesEqual(last, p[i], current, c[j]); };
  // Empty rectangles are dropped, and only the most recently added rectangle is tried for a join;
  // general merging is left to D3d9MergeRects.
  auto add = [&](const D3D9_PIECE& piece) {
    const RECT& b = piece.bounds;
    if (b.left >= b.right || b.top >= b.bottom) return;
    // A run of neighbouring pieces (the triangles of one picture) goes in
    // as one rectangle.
    if (!changed->empty() && Waste(changed->back(), b) <= kRunSlack) {
      changed->back() = Union(changed->back(), b);
      return;
    }
    changed->push_back(b);
  };
  size_t i = 0, j = 0;
  while (i < p.size() && j < c.size()) {
    if (equal(i, j)) {
      ++i;
      ++j;
      continue;
    }
    // Where do the lists meet again: pieces left out of this frame, or
    // put in?
    size_t skipLast = 0, skipCurrent = 0;
    // At each distance a piece dropped from last is tried before one inserted into current. Last A
    // B C against current A X B C: at B and X, distance 1 finds current's B matching, so only X is
    // added.
    for (size_t k = 1; k <= kMatchLookahead; ++k) {
      if (i + k < p.size() && equal(i + k, j)) {
        skipLast = k;
        break;
      }
      if (j + k < c.size() && equal(i, j + k)) {
        skipCurrent = k;
        break;
      }
    }
    // No meeting point within reach: the two pieces count as one replacement and both are added.
    if (skipLast == 0 && skipCurrent == 0) skipLast = skipCurrent = 1;
    for (size_t k = 0; k < skipLast; ++k) add(p[i + k]);
    for (size_t k = 0; k < skipCurrent; ++k) add(c[j + k]);
    i += skipLast;
    j += skipCurrent;
  }
  // Whatever is left in either list was removed or added.
  for (; i < p.size(); ++i) add(p[i]);
  for (; j < c.size(); ++j) add(c[j]);
}

// Empties go first. With more than 64 rectangles one greedy pass joins each into the first kept
// rectangle it overlaps or nearly touches, and if more than 64 still remain the answer is one
// rectangle around them all. After that, pairs are joined until none overlap and either every join
// would waste more than 4096 pixels or at most most rectangles remain.
std::vector<RECT> D3d9MergeRects(std::vector<RECT> rects, size_t most) {
  rects.erase(std::remove_if(rects.begin(), rects.end(),
                             [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }),
              rects.end());
  if (rects.size() > kMostToMergeSingly) {
    std::vector<RECT> joined;
    for (const RECT& r : rects) {
      auto into = std::find_if(joined.begin(), joined.end(),
                               [&](const RECT& j) { return Overlap(j, r) || Waste(j, r) <= kMergeSlack; });
      if (into != joined.end()) {
        *into = Union(*into, r);
      } else {
        joined.push_back(r);
      }
    }
    rects = std::move(joined);
    if (rects.size() > kMostToMergeSingly) {
      RECT all = rects[0];
      for (const RECT& r : rects) all = Union(all, r);
      return {all};
    }
  }
  // A most of 0 is taken as 1, so the loop can always stop.
  most = std::max<size_t>(most, 1);
  for (;;) {
    // The pair whose union wastes least; overlapping pairs must be joined
    // whatever the waste, so that no pixel is drawn twice.
    size_t bestA = 0, bestB = 0;
    int64_t bestWaste = INT64_MAX;
    bool bestOverlap = false;
    for (size_t a = 0; a < rects.size(); ++a) {
      for (size_t b = a + 1; b < rects.size(); ++b) {
        const bool overlap = Overlap(rects[a], rects[b]);
        const int64_t waste = Waste(rects[a], rects[b]);
        // Any overlapping pair beats every disjoint one; among pairs of the same kind the smaller
        // waste wins, ties going to the pair found first.
        if ((overlap && !bestOverlap) || (overlap == bestOverlap && waste < bestWaste)) {
          bestA = a;
          bestB = b;
          bestWaste = waste;
          bestOverlap = overlap;
        }
      }
    }
    // bestWaste stays unset only when fewer than two rectangles remain.
    if (bestWaste == INT64_MAX) break;
    // While more than most rectangles remain, joins go on past the slack.
    if (!bestOverlap && bestWaste > kMergeSlack && rects.size() <= most) break;
    rects[bestA] = Union(rects[bestA], rects[bestB]);
    // bestB is always greater than bestA, so erasing it leaves the joined rectangle at its index.
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
  }
  return rects;
}
