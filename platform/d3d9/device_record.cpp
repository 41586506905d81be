// The recorded frame: draws and clears into the back buffer are held back
// until the present, then run where the frame differs from the last one
// (frame_record.h says why the rest of the back buffer is already right).
//
// What the records cannot see whole makes the frame run as it comes: a
// read of the back buffer runs what is held back first and draws the rest
// of the frame at once; a write to a texture that held-back draws read runs
// them first; a write into the back buffer or its depth plane from outside
// the records (a lock, a copy, a fill) also leaves the next frame to be
// drawn whole. A frame that does not start from a clear of the whole
// target, or reads depth or stencil it did not clear, is drawn whole.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/fault_hooks.h"
#include "platform/d3d9/shaders.h"

namespace {

// Rectangles a frame is run in at most.
constexpr size_t kMostRedrawRects = 8;
// Triangles outside a rectangle drawn anyway to keep a run whole, rather
// than making another draw call.
constexpr uint32_t kRunGap = 4;

// Process-wide switch read by RecordsFrame; with it off, nothing is recorded. Tests set it through
// PlatformD3d9SetFrameRecordingForTests.
std::atomic<bool> gFrameRecording{true};

bool Equal(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Edges are half-open, so rectangles that only touch do not overlap, and an empty rectangle such
// as {0,0,0,0} overlaps nothing.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void PlatformD3d9SetFrameRecordingForTests(bool on) { gFrameRecording = on; }

// Draws are recorded only while the switch is on, a swap chain exists and the bound render target
// is that swap chain's back buffer; draws into any other target run as they come.
bool D3d9Device::RecordsFrame() const {
  return gFrameRecording.load(std::memory_order_relaxed) && swapChain_ != nullptr &&
         renderTarget_ == swapChain_->backBuffer();
}

// With live set, this captures the device's current state so RunRecords can put it back
// afterwards; otherwise it fills a record being added.
void D3d9Device::SnapshotInto(D3D9_RECORD* r, bool live) {
  // The scratch copy is built in place and compared with the last shared state, so a run of draws
  // with the same state shares one hashed object and only a changed state is hashed and allocated.
  D3D9_RECORDED_STATE& s = scratchState_;
  std::memcpy(s.renderStates, renderStates_, sizeof s.renderStates);
  std::memcpy(s.stageStates, stageStates_, sizeof s.stageStates);
  std::memcpy(s.samplerStates, samplerStates_, sizeof s.samplerStates);
  s.world = world_;
  s.view = view_;
  s.projection = projection_;
  std::copy(std::begin(textureMatrix_), std::end(textureMatrix_), std::begin(s.textureMatrix));
  s.viewport = viewport_;
  s.scissor = scissor_;
  s.material = material_;
  s.lights.clear();
  for (const auto& [index, slot] : lights_) s.lights.push_back({index, slot.enabled ? 1u : 0u, slot.light});
  if (lastState_ == nullptr || !(*lastState_ == s)) {
    s.hash = D3d9HashState(s);
    lastState_ = std::make_shared<const D3D9_RECORDED_STATE>(s);
  }
  r->state = lastState_;

  D3D9_RECORDED_CONSTANTS& c = scratchConstants_;
  c.vsF = vsConstF_;
  c.psF = psConstF_;
  c.vsI = vsConstI_;
  c.psI = psConstI_;
  c.vsB = vsConstB_;
  c.psB = psConstB_;
  if (lastConstants_ == nullptr || !(*lastConstants_ == c)) {
    c.hash = D3d9HashConstants(c);
    lastConstants_ = std::make_shared<const D3D9_RECORDED_CONSTANTS>(c);
  }
  r->constants = lastConstants_;

  // The textures the draw samples: the stages up to the first disabled one,
  // or all the device carries under a pixel shader.
  bool used = true;
  // Once used turns false it never turns back. Without a pixel shader, if stage 2's colour op is
  // disabled, slots 2 to 15 are recorded empty even when textures are bound there.
  for (int i = 0; i < 16; ++i) {
    if (i >= kD3d9MaxStages || (pixelShader_ == nullptr && stageStates_[i][D3DTSS_COLOROP] == D3DTOP_DISABLE)) {
      used = false;
    }
    // A live snapshot keeps every slot, used or not, and leaves the GL names and versions
    // unfilled, since RestoreFrom only compares the texture pointers.
    if (live) {
      // The device's own bindings, to be put back as they were.
      r->textures[i] = textures_[i];
      continue;
    }
    if (!used || r->kind == D3d9RecordKind::kClear) {
      r->textures[i] = nullptr;
      r->textureGl[i] = 0;
      r->textureVersion[i] = 0;
      continue;
    }
    r->textures[i] = textures_[i];
    r->textureGl[i] = textures_[i] != nullptr ? textures_[i]->gl() : 0;
    // The version is the contents serial NoteGlWrite last gave this GL texture, or 0 if none was
    // noted, so a texture written to between two frames makes the records differ.
    auto it = glContents_.find(r->textureGl[i]);
    r->textureVersion[i] = it != glContents_.end() ? it->second.version : 0;
    // A texture GL refused is not the same as none.
    if (textures_[i] != nullptr && r->textureGl[i] == 0) r->textureVersion[i] = UINT64_MAX;
  }
  r->vertexShader = vertexShader_;
  r->pixelShader = pixelShader_;
  r->vertexShaderSerial = vertexShader_ != nullptr ? vertexShader_->serial() : 0;
  r->pixelShaderSerial = pixelShader_ != nullptr ? pixelShader_->serial() : 0;
  r->declaration = declaration_;
  r->fvf = fvf_;
  const D3D9_VERTEX_LAYOUT* layout = CurrentLayout();
  // With no current layout the record gets an empty one.
  r->layout = layout != nullptr ? *layout : D3D9_VERTEX_LAYOUT{};
  r->depthStencil = depthStencil_;
  r->depthGl = depthStencil_ != nullptr ? depthStencil_->glTexture() : 0;
  const DWORD* rs = renderStates_;
  // Depth and stencil count as read only when a depth-stencil surface is bound and the render
  // states enable them; stencil also needs a format that has a stencil part. RunFrame uses these
  // to decide whether a frame can be run in part.
  r->usesDepth = depthStencil_ != nullptr && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  r->usesStencil = depthStencil_ != nullptr && depthStencil_->format().stencil && rs[D3DRS_STENCILENABLE] != 0;
}

// Each group is copied only when it differs, and only then are its dirty flags set and serials
// bumped, so replaying records that share state does not invalidate what the device has already
// built.
void D3d9Device::RestoreFrom(const D3D9_RECORD& r) {
  const D3D9_RECORDED_STATE& s = *r.state;
  if (std::memcmp(renderStates_, s.renderStates, sizeof renderStates_) != 0) {
    std::memcpy(renderStates_, s.renderStates, sizeof renderStates_);
    keyDirty_ = rasterDirty_ = true;
    ++colorSerial_;
    ++lightSerial_;
  }
  if (std::memcmp(stageStates_, s.stageStates, sizeof stageStates_) != 0) {
    std::memcpy(stageStates_, s.stageStates, sizeof stageStates_);
    keyDirty_ = true;
    ++colorSerial_;
  }
  if (std::memcmp(samplerStates_, s.samplerStates, sizeof samplerStates_) != 0) {
    std::memcpy(samplerStates_, s.samplerStates, sizeof samplerStates_);
    samplersDirty_ = true;
  }
  if (std::memcmp(&world_, &s.world, sizeof world_) != 0 || std::memcmp(&view_, &s.view, sizeof view_) != 0 ||
      std::memcmp(&projection_, &s.projection, sizeof projection_) != 0 ||
      std::memcmp(textureMatrix_, s.textureMatrix, sizeof textureMatrix_) != 0) {
    world_ = s.world;
    view_ = s.view;
    projection_ = s.projection;
    std::copy(std::begin(s.textureMatrix), std::end(s.textureMatrix), std::begin(textureMatrix_));
    ++transformSerial_;
    ++lightSerial_;
  }
  if (std::memcmp(&viewport_, &s.viewport, sizeof viewport_) != 0 ||
      std::memcmp(&scissor_, &s.scissor, sizeof scissor_) != 0) {
    viewport_ = s.viewport;
    scissor_ = s.scissor;
    rasterDirty_ = true;
    ++screenSerial_;
  }
  if (std::memcmp(&material_, &s.material, sizeof material_) != 0) {
    material_ = s.material;
    ++lightSerial_;
  }
  // The recorded lights were pushed in the order lights_ iterates, so comparing element by element
  // in that order finds an equal set.
  bool sameLights = lights_.size() == s.lights.size();
  if (sameLights) {
    size_t i = 0;
    for (const auto& [index, slot] : lights_) {
      const D3D9_RECORDED_STATE::Light& l = s.lights[i++];
      if (index != l.index || slot.enabled != (l.enabled != 0) ||
          std::memcmp(&slot.light, &l.light, sizeof l.light) != 0) {
        sameLights = false;
        break;
      }
    }
  }
  if (!sameLights) {
    lights_.clear();
    for (const D3D9_RECORDED_STATE::Light& l : s.lights) lights_[l.index] = LightSlot{l.light, l.enabled != 0};
    keyDirty_ = true;
    ++lightSerial_;
  }

  const D3D9_RECORDED_CONSTANTS& c = *r.constants;
  if (c.vsF != vsConstF_ || c.psF != psConstF_ || c.vsI != vsConstI_ || c.psI != psConstI_ || c.vsB != vsConstB_ ||
      c.psB != psConstB_) {
    vsConstF_ = c.vsF;
    psConstF_ = c.psF;
    vsConstI_ = c.vsI;
    psConstI_ = c.psI;
    vsConstB_ = c.vsB;
    psConstB_ = c.psB;
    ++constantSerial_;
  }

  for (int i = 0; i < 16; ++i) {
    // Changing one texture for another leaves the key alone; only a slot going between empty and
    // bound marks it dirty.
    if (textures_[i] == r.textures[i]) continue;
    if ((textures_[i] == nullptr) != (r.textures[i] == nullptr)) keyDirty_ = true;
    textures_[i] = r.textures[i];
  }
  if (vertexShader_ != r.vertexShader || pixelShader_ != r.pixelShader) {
    vertexShader_ = r.vertexShader;
    pixelShader_ = r.pixelShader;
    keyDirty_ = true;
  }
  // A change of either declaration or FVF drops both cached layouts; the FVF layout is rebuilt
  // only when the FVF itself changed.
  if (declaration_ != r.declaration || fvf_ != r.fvf) {
    if (fvf_ != r.fvf) fvfLayout_ = D3d9LayoutFromFvf(r.fvf);
    declaration_ = r.declaration;
    fvf_ = r.fvf;
    keyDirty_ = true;
    boundLayout_ = nullptr;
    keyLayout_ = nullptr;
  }
  if (depthStencil_ != r.depthStencil) {
    depthStencil_ = r.depthStencil;
    targetDirty_ = keyDirty_ = rasterDirty_ = true;
  }
}

// The holds flag makes a second release a no-op, and records added while the frame runs whole
// never take holds, so they are not unbound here.
void D3d9Device::ReleaseRecord(D3D9_RECORD* r) {
  if (!r->holds) return;
  r->holds = false;
  for (D3d9Texture*& t : r->textures) {
    if (t != nullptr) t->Unbind();
    t = nullptr;
  }
  if (r->vertexShader != nullptr) r->vertexShader->Unbind();
  if (r->pixelShader != nullptr) r->pixelShader->Unbind();
  if (r->declaration != nullptr) r->declaration->Unbind();
  if (r->depthStencil != nullptr) r->depthStencil->UnbindStorage();
  r->vertexShader = nullptr;
  r->pixelShader = nullptr;
  r->declaration = nullptr;
  r->depthStencil = nullptr;
}

// Pieces are indexed by this record's position in the list, so the record must be pushed after
// D3d9AddPieces and in the same order.
void D3d9Device::AddRecord(D3D9_RECORD r) {
  D3d9HashRecordState(&r);
  D3d9AddPieces(&r, static_cast<uint32_t>(frame_.records.size()), caps_.MaxPointSize, &frame_.pieces);
  // Stamping the depth texture with this frame's mark lets NoteGlWrite notice an outside write to
  // the depth a recorded draw used, and break the frame.
  if (r.depthGl != 0) glContents_[r.depthGl].frameMark = frameMark_;
  if (frameWhole_) {
    // Drawn at once with the state it was made from; kept to compare the
    // next frame with.
    frame_.records.push_back(std::move(r));
    waitingFrom_ = frame_.records.size();
    return;
  }
  // Held-back records bind what they point at until RunRecords releases them, and stamp their
  // textures with the current waiting mark so a write to one of them runs the records first.
  for (D3d9Texture* t : r.textures) {
    if (t != nullptr) t->Bind();
  }
  for (GLuint gl : r.textureGl) {
    if (gl != 0) glContents_[gl].waitingMark = waitingMark_;
  }
  if (r.vertexShader != nullptr) r.vertexShader->Bind();
  if (r.pixelShader != nullptr) r.pixelShader->Bind();
  if (r.declaration != nullptr) r.declaration->Bind();
  if (r.depthStencil != nullptr) r.depthStencil->BindStorage();
  r.holds = true;
  frame_.records.push_back(std::move(r));
}

void D3d9Device::RecordDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount,
                            UINT stride, const void* indices, D3DFORMAT indexFormat, UINT indexCount, UINT minIndex) {
  D3D9_RECORD r;
  r.kind = D3d9RecordKind::kDraw;
  SnapshotInto(&r, false);
  r.type = type;
  r.primitiveCount = primitiveCount;
  r.vertexCount = vertexCount;
  r.stride = stride;
  r.indexCount = indexCount;
  r.minIndex = minIndex;
  r.indexFormat = indices != nullptr ? indexFormat : D3DFMT_UNKNOWN;
  // The bytes are copied because the caller's buffers need not outlive the call; 100 vertices of
  // stride 32 keep 3200 bytes.
  r.vertices.assign(vertices, vertices + static_cast<size_t>(vertexCount) * stride);
  if (indices != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(indices);
    // Index width comes from the format: 300 INDEX16 indices keep 600 bytes, 300 INDEX32 indices
    // 1200.
    r.indices.assign(bytes, bytes + static_cast<size_t>(indexCount) * (indexFormat == D3DFMT_INDEX32 ? 4 : 2));
  }

  AddRecord(std::move(r));
  // Once the frame runs whole, the record has just been stored for comparing the next frame, and
  // the caller's own pointers are drawn at once.
  if (frameWhole_) {
    DrawNow(type, primitiveCount, vertices, vertexCount, stride, indices, indexFormat, indexCount, minIndex);
  }
}

void D3d9Device::RecordClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                             DWORD stencil) {
  D3D9_RECORD r;
  r.kind = D3d9RecordKind::kClear;
  SnapshotInto(&r, false);
  // A clear reads nothing; what it writes is in its flags.
  r.usesDepth = r.usesStencil = false;
  r.clearFlags = flags;
  r.clearColor = color;
  r.clearZ = z;
  r.clearStencil = stencil;
  // Without rectangles the clear's bounds are the viewport, cut by the scissor when the scissor
  // test is on.
  const RECT area = D3d9ClipArea(viewport_, scissor_, renderStates_[D3DRS_SCISSORTESTENABLE] != 0);
  r.bounds = area;
  if (count != 0 && rects != nullptr) {
    // The rectangles go with the record as its index bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(rects);
    r.indices.assign(bytes, bytes + sizeof(D3DRECT) * count);
    // covered starts empty and takes the first rectangle left after clipping, then grows to the
    // box around each later one. With area {0,0,640,480}, rects {-10,-10,100,100} and
    // {600,400,700,500} clip to {0,0,100,100} and {600,400,640,480}, giving {0,0,640,480}.
    RECT covered{0, 0, 0, 0};
    for (DWORD i = 0; i < count; ++i) {
      RECT c{std::max(rects[i].x1, area.left), std::max(rects[i].y1, area.top), std::min(rects[i].x2, area.right),
             std::min(rects[i].y2, area.bottom)};
      if (c.left >= c.right || c.top >= c.bottom) continue;
      covered = covered.left < covered.right ? RECT{std::min(covered.left, c.left), std::min(covered.top, c.top),
                                                    std::max(covered.right, c.right), std::max(covered.bottom, c.bottom)}
                                             : c;
    }
    r.bounds = covered;
  }
  // Any empty result becomes {0,0,0,0}, which overlaps no redraw rectangle.
  if (r.bounds.left >= r.bounds.right || r.bounds.top >= r.bounds.bottom) r.bounds = RECT{0, 0, 0, 0};
  AddRecord(std::move(r));
  if (frameWhole_) ClearNow(count, rects, flags, color, z, stencil);
}

// With rects null the records from first run in full; otherwise every record from first runs once
// per rectangle it overlaps, clipped to that rectangle. A record overlapping two rectangles is
// drawn twice.
void D3d9Device::RunRecords(size_t first, const std::vector<RECT>* rects) {
  D3d9Surface* liveTarget = renderTarget_;
  D3D9_RECORD live;
  SnapshotInto(&live, true);
  // Records only ever hold draws into the back buffer, so it is bound for the replay whatever
  // target the device has now.
  if (renderTarget_ != swapChain_->backBuffer()) {
    renderTarget_ = swapChain_->backBuffer();
    targetDirty_ = rasterDirty_ = keyDirty_ = true;
    ++screenSerial_;
  }
  for (size_t i = first; i < frame_.records.size(); ++i) {
    const D3D9_RECORD& r = frame_.records[i];
    auto run = [&] {
      if (r.kind == D3d9RecordKind::kClear) {
        const auto* clearRects = reinterpret_cast<const D3DRECT*>(r.indices.data());
        ClearNow(static_cast<DWORD>(r.indices.size() / sizeof(D3DRECT)), r.indices.empty() ? nullptr : clearRects,
                 r.clearFlags, r.clearColor, r.clearZ, r.clearStencil);
      } else {
        DrawNow(r.type, r.primitiveCount, r.vertices.data(), r.vertexCount, r.stride,
                r.indices.empty() ? nullptr : r.indices.data(), r.indexFormat, r.indexCount, r.minIndex);
      }
    };
    if (rects == nullptr) {
      RestoreFrom(r);
      run();
      continue;
    }
    // State is restored once per record, however many rectangles it meets.
    bool restored = false;
    for (const RECT& rect : *rects) {
      if (!Overlap(rect, r.bounds)) continue;
      if (!restored) RestoreFrom(r);
      restored = true;
      // Masked reads mask_ while masking_ is set, clipping what the draws reach to the current
      // rectangle.
      masking_ = true;
      mask_ = rect;
      if (!D3d9RecordSplits(r)) {
        run();
        continue;
      }
      // Of a triangle list, the runs of triangles that reach the rectangle:
      // every triangle costs its set-up, whether the mask then keeps any
      // pixel of it or not.
      const D3D9_PIECE* pieces = frame_.pieces.data() + r.firstPiece;
      uint32_t t = 0;
      while (t < r.pieceCount) {
        if (!Overlap(rect, pieces[t].bounds)) {
          ++t;
          continue;
        }
        // A run keeps going across up to kRunGap triangles that miss the rectangle. If triangles 0
        // and 1 hit and 2 to 6 miss, the search stops with end 2; had triangle 6 hit, the run
        // would be 0 to 6.
        uint32_t end = t + 1, gap = 0;
        for (uint32_t k = t + 1; k < r.pieceCount && gap <= kRunGap; ++k) {
          if (Overlap(rect, pieces[k].bounds)) {
            end = k + 1;
            gap = 0;
          } else {
            ++gap;
          }
        }
        // Each piece is three consecutive vertices, so the run from t=2 to end=7 draws 5 triangles
        // from vertex 6, unindexed.
        DrawNow(r.type, end - t, r.vertices.data() + static_cast<size_t>(3 * t) * r.stride, 3 * (end - t), r.stride,
                nullptr, D3DFMT_UNKNOWN, 0, 0);
        t = end;
      }
    }
  }
  // Raster state was built with the mask applied, so it is marked dirty to be rebuilt without it.
  if (masking_) {
    masking_ = false;
    rasterDirty_ = true;
  }
  // Putting back the live snapshot and the live target leaves the device as the application set
  // it, as if nothing had been replayed.
  RestoreFrom(live);
  if (renderTarget_ != liveTarget) {
    renderTarget_ = liveTarget;
    targetDirty_ = rasterDirty_ = keyDirty_ = true;
    ++screenSerial_;
  }
  // After release, waitingFrom_ past the end means nothing is held back, and the new waiting mark
  // stops textures stamped for these records from forcing a flush.
  for (size_t i = first; i < frame_.records.size(); ++i) ReleaseRecord(&frame_.records[i]);
  waitingFrom_ = frame_.records.size();
  ++waitingMark_;
}

// Does nothing when nothing is held back; otherwise runs the held-back records in full and leaves
// the rest of the frame to draw at once.
void D3d9Device::FlushRecording() {
  if (waitingFrom_ >= frame_.records.size()) return;
  RunRecords(waitingFrom_, nullptr);
  frameWhole_ = true;
}

// Called at the present. Either runs the held-back records in full, or runs the whole list only
// inside the rectangles where this frame differs from the last, then keeps this frame as the one
// to compare with.
void D3d9Device::RunFrame() {
  frameStats_.operations = frame_.records.size();
  frameStats_.partial = false;
  frameStats_.changed.clear();
  frameStats_.redrawn.clear();
  ++frameStats_.presents;
  if (waitingFrom_ < frame_.records.size()) {
    // Run where it changed when the frame forgets what the back buffer
    // held: a clear of the whole target, of every plane the draws read.
    const RECT whole{0, 0, static_cast<LONG>(swapChain_->backBuffer()->width()),
                     static_cast<LONG>(swapChain_->backBuffer()->height())};
    // A partial run needs every record still held back, a previous frame whose back buffer the
    // records fully account for, and the checks below.
    bool partial = !frameWhole_ && lastValid_ && waitingFrom_ == 0;
    const D3D9_RECORD* clear = nullptr;
    // The first clear of the whole target without rectangles stands as the frame's clear; if there
    // is none, the frame runs in full.
    for (const D3D9_RECORD& r : frame_.records) {
      if (r.kind == D3d9RecordKind::kClear && r.indices.empty() && (r.clearFlags & D3DCLEAR_TARGET) &&
          Equal(r.bounds, whole)) {
        clear = &r;
        break;
      }
    }
    if (clear == nullptr) partial = false;
    // Each record that reads depth or stencil needs that clear to have cleared the same plane of
    // the same depth texture, or the old values under an unchanged area could differ.
    for (size_t i = 0; partial && i < frame_.records.size(); ++i) {
      const D3D9_RECORD& r = frame_.records[i];
      if ((r.usesDepth && (!(clear->clearFlags & D3DCLEAR_ZBUFFER) || r.depthGl != clear->depthGl)) ||
          (r.usesStencil && (!(clear->clearFlags & D3DCLEAR_STENCIL) || r.depthGl != clear->depthGl))) {
        partial = false;
      }
    }
    if (partial) {
      // The changed areas are merged into at most kMostRedrawRects rectangles before the records
      // run inside them.
      D3d9ChangedBounds(lastFrame_, frame_, &frameStats_.changed);
      frameStats_.redrawn = D3d9MergeRects(frameStats_.changed, kMostRedrawRects);
      frameStats_.partial = true;
      RunRecords(0, &frameStats_.redrawn);
    } else {
      RunRecords(waitingFrom_, nullptr);
    }
  }
  // The list just run is kept as lastFrame_, and the old last frame's records are cleared for
  // reuse.
  std::swap(lastFrame_, frame_);
  // A frame whose back buffer or depth was written from outside the records cannot be built on.
  lastValid_ = !frameBroken_;
  frame_.records.clear();
  frame_.pieces.clear();
  waitingFrom_ = 0;
  frameWhole_ = frameBroken_ = false;
  // A new frame mark means depth stamped during this frame no longer counts as this frame's depth
  // in NoteGlWrite.
  ++frameMark_;
}

// Releases every held record and forgets both frames, so the next frame has nothing to compare
// with and runs in full.
void D3d9Device::DropRecords() {
  for (D3D9_RECORD& r : frame_.records) ReleaseRecord(&r);
  frame_ = D3D9_FRAME_LIST{};
  lastFrame_ = D3D9_FRAME_LIST{};
  waitingFrom_ = 0;
  frameWhole_ = frameBroken_ = lastValid_ = false;
  ++waitingMark_;
  ++frameMark_;
}

// Reading the back buffer's texture runs the held-back records first, so the read sees the frame
// so far.
void D3d9Device::NoteGlRead(GLuint texture) {
  if (texture != 0 && swapChain_ != nullptr && texture == swapChain_->backBuffer()->glTexture()) FlushRecording();
}

// Every write gets a new contents version, so records made before and after it never compare equal
// on that texture.
void D3d9Device::NoteGlWrite(GLuint texture) {
  if (texture == 0) return;
  GlContents& contents = glContents_[texture];
  const bool backBuffer = swapChain_ != nullptr && texture == swapChain_->backBuffer()->glTexture();
  // True only for a depth texture that a record of this frame used.
  const bool depthOfFrame = contents.frameMark == frameMark_;
  if (backBuffer || depthOfFrame) {
    // Pixels the records do not know of: the next frame cannot build on
    // this one.
    FlushRecording();
    frameBroken_ = true;
  } else if (contents.waitingMark == waitingMark_) {
    FlushRecording();
  }
  // Version numbers come from one device-wide counter, so the first write gives 1 and a version of
  // 0 stays meaning never written.
  contents.version = ++contentsSerial_;
}

// Outside a replay the area is returned unchanged; during one it is cut to the current mask and
// may come out empty.
RECT D3d9Device::Masked(RECT area) const {
  if (!masking_) return area;
  area.left = std::max(area.left, mask_.left);
  area.top = std::max(area.top, mask_.top);
  area.right = std::min(area.right, mask_.right);
  area.bottom = std::min(area.bottom, mask_.bottom);
  return area;
}

// Writes into the render target, and into its depth plane when depth is set, go through
// NoteGlWrite, so a write into the back buffer flushes and breaks the frame.
void D3d9Device::NoteTargetWrite(bool depth) {
  if (renderTarget_ != nullptr) NoteGlWrite(renderTarget_->glTexture());
  if (depth && depthStencil_ != nullptr) NoteGlWrite(depthStencil_->glTexture());
}
