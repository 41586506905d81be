// Surfaces, textures, buffers and declarations: lifetime, storage, locks.
#include "platform/d3d9/resources.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/d3d9/device.h"
#include "platform/d3d9/yuv_surface.h"
#include "platform/kernel/large_blocks.h"

// --- Lifetime -----------------------------------------------------------

D3d9DeviceChild::D3d9DeviceChild(D3d9Device* device, bool countsOnDevice)
    : device_(device), countsOnDevice_(countsOnDevice) {
  // A child that counts on its device takes one device reference here. ReleasePublic gives it back
  // when the public count reaches zero, and AddRefPublic takes it again if the object is handed
  // out once more.
  if (countsOnDevice_) device_->AddRef();
}

D3d9DeviceChild::~D3d9DeviceChild() = default;

// Only references the application holds are counted here. The device's bindings are counted apart
// in bindRefs_, and the object lives while either count is above zero.
ULONG D3d9DeviceChild::AddRefPublic() {
  ULONG r = ++publicRefs_;
  // An object the device kept alive alone (bound, released by the
  // application) counts on its device again once it is handed out again.
  if (r == 1 && countsOnDevice_) device_->AddRef();
  return r;
}

ULONG D3d9DeviceChild::ReleasePublic() {
  ULONG r = --publicRefs_;
  if (r != 0) return r;
  // The device pointer and flag are copied first, because the members are gone once `delete this`
  // has run.
  D3d9Device* device = device_;
  bool counts = countsOnDevice_;
  // While still bound, the object stays alive for the device alone, and the last Unbind deletes
  // it.
  if (bindRefs_ == 0) delete this;
  // Releasing the device may end it, which unbinds (and so ends) this
  // object when the device still held it.
  if (counts) device->Release();
  return 0;
}

// Counts a reference held by the device's bindings. It never touches the device's own count, so a
// bound child that the application released no longer keeps the device alive.
void D3d9DeviceChild::Bind() { ++bindRefs_; }

void D3d9DeviceChild::Unbind() {
  // The object ends only when both counts are zero. This is where a bound object whose public
  // count reached zero earlier is finally deleted.
  if (--bindRefs_ == 0 && publicRefs_ == 0) delete this;
}

// Turns an optional lock rectangle into a checked one. Null means the whole surface and fails only
// when a side is zero. Otherwise the rectangle must be non-empty, start at or above zero, and end
// inside the size (right and bottom exclusive). For example, {0,0,64,32} on a 64×32 surface
// passes, while {0,0,65,32} fails.
bool D3d9ResolveRect(const RECT* rect, UINT width, UINT height, RECT* out) {
  if (rect == nullptr) {
    *out = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return width > 0 && height > 0;
  }
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      rect->right > static_cast<LONG>(width) || rect->bottom > static_cast<LONG>(height)) {
    return false;
  }
  *out = *rect;
  return true;
}

// --- Surfaces -----------------------------------------------------------

D3d9Surface::D3d9Surface(D3d9Device* device, D3d9SurfaceKind kind, const D3D9_FORMAT_INFO& format, UINT width,
                         UINT height, D3DPOOL pool, DWORD usage, bool lockable)
    : D3d9DeviceChild(device),
      kind_(kind),
      format_(&format),
      width_(width),
      height_(height),
      pool_(pool),
      usage_(usage),
      lockable_(lockable) {
  // Only default-pool surfaces are counted, and the destructor takes the count back. The
  // contained-surface constructor below skips this count, because its container counts itself.
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(+1);
}

// A surface belonging to a container does not count on the device. Its kind follows from the
// arguments: a level when a texture is given, otherwise depth-stencil or back buffer by whether
// the format has depth.
D3d9Surface::D3d9Surface(D3d9Device* device, IUnknown* container, D3d9Texture* texture, UINT level,
                         const D3D9_FORMAT_INFO& format, UINT width, UINT height, D3DPOOL pool, DWORD usage,
                         bool lockable)
    : D3d9DeviceChild(device, false),
      container_(container),
      texture_(texture),
      level_(level),
      kind_(texture != nullptr ? D3d9SurfaceKind::kTextureLevel
            : format.depth     ? D3d9SurfaceKind::kDepthStencil
                               : D3d9SurfaceKind::kBackBuffer),
      format_(&format),
      width_(width),
      height_(height),
      pool_(pool),
      usage_(usage),
      lockable_(lockable) {}

// Only a surface's own GL texture is deleted here. A texture level leaves ownGl_ at zero because
// its storage belongs to its texture.
D3d9Surface::~D3d9Surface() {
  if (ownGl_ != 0) {
    device_->MakeCurrent();
    device_->DeleteGlTexture(ownGl_);
  }
  if (container_ == nullptr && pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(-1);
}

bool D3d9Surface::Allocate() {
  // Storage is chosen by format and pool. YUV formats keep their bytes in memory, with an XRGB GL
  // picture added in the default pool. System-memory and scratch surfaces get zeroed memory only,
  // and every other surface gets a GL texture. The result is false when GL gives no texture.
  if (IsD3d9YuvFormat(format_->format)) {
    // The bytes stay in memory; a default-pool surface adds the picture
    // they convert to, for StretchRect.
    ownCpu_.resize(D3d9YuvBytes(*format_, width_, height_));
    FillD3d9YuvBlack(*format_, width_, height_, ownCpu_.data());
    if (pool_ != D3DPOOL_DEFAULT) return true;
    device_->MakeCurrent();
    // The GL picture is XRGB at the surface's size. UploadCpuRect converts the whole YUV buffer
    // into it after each write.
    ownGl_ = device_->CreateGlTexture(*FindD3d9Format(D3DFMT_X8R8G8B8), width_, height_, 1);
    return ownGl_ != 0;
  }
  if (pool_ == D3DPOOL_SYSTEMMEM || pool_ == D3DPOOL_SCRATCH) {
    ownCpu_.assign(static_cast<size_t>(cpuPitch()) * height_, 0);
    return true;
  }
  device_->MakeCurrent();
  ownGl_ = device_->CreateGlTexture(*format_, width_, height_, 1);
  return ownGl_ != 0;
}

HRESULT D3d9Surface::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirect3DSurface9) {
    *object = static_cast<IDirect3DSurface9*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// A texture level shares its container's count, so holding a level keeps the whole texture alive.
// A standalone surface counts itself.
ULONG D3d9Surface::AddRef() { return container_ != nullptr ? container_->AddRef() : AddRefPublic(); }

ULONG D3d9Surface::Release() { return container_ != nullptr ? container_->Release() : ReleasePublic(); }

HRESULT D3d9Surface::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9Surface::GetContainer(REFIID riid, void** container) {
  if (container == nullptr) return D3DERR_INVALIDCALL;
  *container = nullptr;
  // A surface with no container reports its device as the container, through the device's
  // QueryInterface.
  if (container_ == nullptr) return device_->QueryInterface(riid, container);
  return container_->QueryInterface(riid, container);
}

HRESULT D3d9Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {format_->format, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, width_, height_};
  return D3D_OK;
}

// A level reads its texture's GL name through gl(). For a managed texture, that call makes and
// fills the GL copy on first use.
GLuint D3d9Surface::glTexture() const { return texture_ != nullptr ? texture_->gl() : ownGl_; }

uint8_t* D3d9Surface::cpuBits() const {
  // A level reads its texture's memory through levelBits, which first zeroes whatever no lock has
  // written.
  if (texture_ != nullptr) return texture_->levelBits(level_);
  return ownCpu_.empty() ? nullptr : const_cast<uint8_t*>(ownCpu_.data());
}

UINT D3d9Surface::cpuPitch() const { return D3d9RowPitch(*format_, width_); }

void D3d9Surface::UploadCpuRect(const RECT& rect) {
  // A managed texture without its GL copy yet gets it whole when drawn.
  GLuint gl = texture_ != nullptr ? texture_->glIfMade() : ownGl_;
  if (gl == 0) return;
  uint8_t* bits = cpuBits();
  if (bits == nullptr) return;
  device_->MakeCurrent();
  if (IsD3d9YuvFormat(format_->format)) {
    // Chroma is shared across rows and pixel pairs: the whole picture is
    // converted again.
    std::vector<uint8_t> xrgb(static_cast<size_t>(width_) * 4 * height_);
    ConvertD3d9YuvToXrgb(*format_, bits, width_, height_, xrgb.data());
    const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    device_->WriteGlPixels(gl, 0, *FindD3d9Format(D3DFMT_X8R8G8B8), whole, xrgb.data(), width_ * 4);
    return;
  }
  // This is the rectangle's first byte in memory. For example, top 2, left 3, pitch 256 and 4
  // bytes a pixel give 2·256 + 3·4 = 524. The full pitch lets WriteGlPixels step from row to row.
  const uint8_t* first = bits + static_cast<size_t>(rect.top) * cpuPitch() +
                         static_cast<size_t>(rect.left) * static_cast<size_t>(format_->bytesPerPixel);
  device_->WriteGlPixels(gl, glLevel(), *format_, rect, first, cpuPitch());
}

// Binding a level binds its texture, whose lifetime the level shares. A standalone surface binds
// itself, and a surface with another container binds nothing. UnbindStorage mirrors each case, so
// the two calls must be paired.
void D3d9Surface::BindStorage() {
  if (texture_ != nullptr) {
    texture_->Bind();
  } else if (container_ == nullptr) {
    Bind();
  }
}

void D3d9Surface::UnbindStorage() {
  if (texture_ != nullptr) {
    texture_->Unbind();
  } else if (container_ == nullptr) {
    Unbind();
  }
}

// Bits are handed out in one of three ways. A texture level gives its texture's memory, a surface
// with memory gives its own, and a lockable GL-only surface gives a temporary buffer of just the
// rectangle. Only one lock may be open at a time.
HRESULT D3d9Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (locked == nullptr) return D3DERR_INVALIDCALL;
  // The output is cleared first, so that every failing return hands out no pointer.
  locked->pBits = nullptr;
  locked->Pitch = 0;
  RECT r;
  if (locked_ || !D3d9ResolveRect(rect, width_, height_, &r)) return D3DERR_INVALIDCALL;
  const size_t bpp = static_cast<size_t>(format_->bytesPerPixel);
  // lockLevelBits is told whether the lock only reads. A reading lock needs the level's unwritten
  // parts zeroed at once, while a writing lock only records its rectangle.
  uint8_t* bits = texture_ != nullptr ? texture_->lockLevelBits(level_, r, (flags & D3DLOCK_READONLY) != 0) : cpuBits();
  if (bits != nullptr) {
    locked->Pitch = static_cast<INT>(cpuPitch());
    locked->pBits = bits + static_cast<size_t>(r.top) * cpuPitch() + static_cast<size_t>(r.left) * bpp;
  } else if (lockable_ && glTexture() != 0) {
    UINT w = static_cast<UINT>(r.right - r.left), h = static_cast<UINT>(r.bottom - r.top);
    // The temporary buffer is packed to the rectangle's width, so its pitch is smaller than the
    // surface's whenever the rectangle is narrower.
    UINT pitch = D3d9RowPitch(*format_, w);
    lockBuffer_.assign(static_cast<size_t>(pitch) * h, 0);
    // A discarding lock skips the read-back, and the buffer holds zeros instead of the current
    // pixels.
    if (!(flags & D3DLOCK_DISCARD)) {
      device_->MakeCurrent();
      // When the read fails, locked_ stays false, so no unlock is expected.
      if (!device_->ReadGlPixels(glTexture(), glLevel(), *format_, width_, height_, r, lockBuffer_.data(), pitch)) {
        return D3DERR_INVALIDCALL;
      }
    }
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = lockBuffer_.data();
  } else {
    return D3DERR_INVALIDCALL;
  }
  locked_ = true;
  lockRect_ = r;
  lockFlags_ = flags;
  return D3D_OK;
}

HRESULT D3d9Surface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // A read-only lock changed nothing, so nothing is sent to GL.
  if (lockFlags_ & D3DLOCK_READONLY) return D3D_OK;
  // Memory-backed storage sends the locked rectangle from its memory copy. A GL-only surface
  // writes the temporary buffer and then frees it.
  if (texture_ != nullptr ? texture_->hasMemory() : !ownCpu_.empty()) {
    UploadCpuRect(lockRect_);  // managed: the GL copy follows
  } else {
    device_->MakeCurrent();
    UINT w = static_cast<UINT>(lockRect_.right - lockRect_.left);
    device_->WriteGlPixels(glTexture(), glLevel(), *format_, lockRect_, lockBuffer_.data(), D3d9RowPitch(*format_, w));
    lockBuffer_.clear();
    lockBuffer_.shrink_to_fit();
  }
  return D3D_OK;
}

// --- Textures -----------------------------------------------------------

namespace {

// Fresh zeroed level memory of `bytes`: large levels (a sheet of pictures,
// written once all over) mapped in large pages.
uint8_t* NewLevelMemory(size_t bytes) {
  // The block size decides the allocator, so FreeLevelMemory must be given the same byte count
  // that was used here.
  if (bytes < LargeBlockThreshold()) return static_cast<uint8_t*>(std::calloc(bytes, 1));
  return static_cast<uint8_t*>(MapLargeBlock(bytes));
}

void FreeLevelMemory(uint8_t* bits, size_t bytes) {
  if (bytes < LargeBlockThreshold()) {
    std::free(bits);
  } else {
    UnmapLargeBlock(bits, bytes);
  }
}

// Freed level memory by size, up to a bound; small blocks go back to malloc,
// which keeps them well enough. New memory comes zeroed (large blocks as
// fresh pages, cleared by no one until touched); kept memory holds what its
// last texture left.
class TextureMemoryPool {
 public:
  // A block is reused only on an exact size match. The caller learns through `zeroed` whether the
  // block is fresh or may still hold an earlier texture's bytes.
  uint8_t* Take(size_t bytes, bool* zeroed) {
    if (bytes >= kSmallest) {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = blocks_.find(bytes);
      if (it != blocks_.end()) {
        uint8_t* bits = it->second;
        blocks_.erase(it);
        // kept_ tracks the total of pooled bytes, which Give compares against kMostKept.
        kept_ -= bytes;
        *zeroed = false;
        return bits;
      }
    }
    *zeroed = true;
    return NewLevelMemory(bytes);
  }
  void Give(uint8_t* bits, size_t bytes) {
    if (bits == nullptr) return;
    if (bytes >= kSmallest) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Once keeping this block would pass the bound, it is freed instead. For example, with 127
      // MiB kept, a 2 MiB block is freed.
      if (kept_ + bytes <= kMostKept) {
        blocks_.emplace(bytes, bits);
        kept_ += bytes;
        return;
      }
    }
    FreeLevelMemory(bits, bytes);
  }

 private:
  // Blocks under 64 KiB (65536 bytes) never enter the pool. At most 128 MiB in all is kept.
  static constexpr size_t kSmallest = 64 << 10;
  static constexpr size_t kMostKept = 128 << 20;
  std::mutex mutex_;
  std::unordered_multimap<size_t, uint8_t*> blocks_;
  size_t kept_ = 0;
};

// Rectangles of a level handed out for writing before it is cleared whole.
constexpr size_t kMostWrittenRects = 1024;

// Never destroyed: textures may still be released while the program ends.
TextureMemoryPool& TextureMemory() {
  static TextureMemoryPool* pool = new TextureMemoryPool;
  return *pool;
}

}  // namespace

D3d9Texture::D3d9Texture(D3d9Device* device, const D3D9_FORMAT_INFO& format, UINT width, UINT height, UINT levels,
                         DWORD usage, D3DPOOL pool)
    : D3d9DeviceChild(device), format_(&format), width_(width), height_(height), usage_(usage), pool_(pool) {
  // The loop counts the full mipmap chain, running while either side still shifts above zero. For
  // example, 256×64 gives 9 levels, from 256 down to 1. A request of zero or more than the full
  // chain gets the full chain.
  UINT full = 1;
  while ((width >> full) > 0 || (height >> full) > 0) ++full;
  levels_ = levels == 0 || levels > full ? full : levels;
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(+1);
}

D3d9Texture::~D3d9Texture() {
  surfaces_.clear();
  // Level memory goes back to the pool rather than straight to the allocator. Give ignores null
  // entries, which a failed Allocate may leave.
  for (Memory& m : cpu_) TextureMemory().Give(m.bits, m.bytes);
  if (gl_ != 0) {
    device_->MakeCurrent();
    device_->DeleteGlTexture(gl_);
  }
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(-1);
}

bool D3d9Texture::Allocate() {
  // A default-pool texture gets one GL texture with all its levels and no memory. Every other pool
  // gets memory for each level, and only managed textures later get GL through gl().
  bool memory = pool_ != D3DPOOL_DEFAULT;
  if (pool_ == D3DPOOL_DEFAULT) {
    device_->MakeCurrent();
    gl_ = device_->CreateGlTexture(*format_, width_, height_, levels_);
    if (gl_ == 0) return false;
  }
  // Default-pool textures are lockable only when dynamic, as on Direct3D 9.
  bool lockable = memory || (usage_ & D3DUSAGE_DYNAMIC);
  for (UINT i = 0; i < levels_; ++i) {
    // Each side is halved per level but kept at least 1. For example, 256×64 gives 2×1 at level 7
    // and 1×1 at level 8.
    UINT w = std::max(1u, width_ >> i), h = std::max(1u, height_ >> i);
    if (memory) {
      // Kept memory is not cleared here: the level reads as zero until
      // written (below).
      const size_t bytes = static_cast<size_t>(D3d9RowPitch(*format_, w)) * h;
      bool zeroed = false;
      cpu_.push_back({TextureMemory().Take(bytes, &zeroed), bytes});
      // When allocation fails, the blocks already taken are given back by the destructor.
      if (cpu_.back().bits == nullptr) return false;
      written_.emplace_back();
      // A fresh block counts as written whole. A reused block is zeroed lazily, by DefineLevel,
      // and only where no lock wrote.
      written_.back().whole = zeroed;
    }
    surfaces_.push_back(std::make_unique<D3d9Surface>(device_, static_cast<IDirect3DTexture9*>(this), this, i,
                                                      *format_, w, h, pool_, usage_, lockable));
  }
  return true;
}

GLuint D3d9Texture::gl() {
  // Default-pool textures already have GL from Allocate, and system-memory or scratch ones never
  // get it. Only a managed texture is made here, and only once.
  if (gl_ != 0 || pool_ != D3DPOOL_MANAGED) return gl_;
  device_->MakeCurrent();
  // Every texel of every level is sent, so GL need not clear the texture.
  gl_ = device_->CreateGlTexture(*format_, width_, height_, levels_, false);
  if (gl_ == 0) return 0;
  for (UINT i = 0; i < levels_; ++i) {
    D3d9Surface* s = surfaces_[i].get();
    const RECT whole{0, 0, static_cast<LONG>(s->width()), static_cast<LONG>(s->height())};
    // levelBits zeroes unwritten parts before the upload, so GL never receives an earlier
    // texture's bytes.
    device_->WriteGlPixels(gl_, static_cast<GLint>(i), *format_, whole, levelBits(i), s->cpuPitch());
  }
  return gl_;
}

uint8_t* D3d9Texture::levelBits(UINT i) {
  // Default-pool textures have no memory, so their levels have none to give.
  if (cpu_.empty()) return nullptr;
  if (!written_[i].whole) DefineLevel(i);
  return cpu_[i].bits;
}

// A writing lock records its rectangle and defers the clearing. A reading lock, or a writing lock
// arriving after 1024 rectangles are already recorded, makes the whole level defined at once.
uint8_t* D3d9Texture::lockLevelBits(UINT i, const RECT& rect, bool readOnly) {
  if (cpu_.empty()) return nullptr;
  Written& w = written_[i];
  if (w.whole) return cpu_[i].bits;
  if (readOnly || w.rects.size() >= kMostWrittenRects) {
    DefineLevel(i);
  } else {
    // The locker writes the rectangle; the rest still reads as zero.
    w.rects.push_back(rect);
  }
  return cpu_[i].bits;
}

// Zeroes every byte of the level outside the recorded rectangles, then marks it whole. Rows are
// taken in bands, each ending at the next top or bottom of any rectangle, so the spans stay fixed
// within a band. For example, rectangle {2,1,5,3} on an 8×4 level zeroes row 0 whole. In rows 1–2
// it zeroes columns 0–1 and from 5 on, and row 3 is zeroed whole.
void D3d9Texture::DefineLevel(UINT i) {
  Written& w = written_[i];
  D3d9Surface* s = surfaces_[i].get();
  const size_t pitch = s->cpuPitch();
  const size_t bpp = static_cast<size_t>(format_->bytesPerPixel);
  const LONG height = static_cast<LONG>(s->height());
  uint8_t* bits = cpu_[i].bits;
  // Row by row, the gaps between the written spans of the row; rows with
  // the same rectangles across them are one band.
  std::vector<std::pair<LONG, LONG>> spans;
  LONG y = 0;
  while (y < height) {
    LONG bandEnd = height;
    spans.clear();
    for (const RECT& r : w.rects) {
      if (r.top > y) {
        bandEnd = std::min(bandEnd, r.top);
      } else if (r.bottom > y) {
        bandEnd = std::min(bandEnd, r.bottom);
        spans.emplace_back(r.left, r.right);
      }
    }
    // Spans sorted by left edge let x sweep once across the row. Overlapping spans are absorbed by
    // taking the larger right edge.
    std::sort(spans.begin(), spans.end());
    for (LONG row = y; row < bandEnd; ++row) {
      uint8_t* line = bits + static_cast<size_t>(row) * pitch;
      LONG x = 0;
      for (const auto& [left, right] : spans) {
        if (left > x) std::memset(line + static_cast<size_t>(x) * bpp, 0, static_cast<size_t>(left - x) * bpp);
        x = std::max(x, right);
      }
      const size_t done = static_cast<size_t>(x) * bpp;
      // Past the last span, the row is zeroed to the full pitch, including any padding beyond the
      // pixels.
      if (done < pitch) std::memset(line + done, 0, pitch - done);
    }
    y = bandEnd;
  }
  w.whole = true;
  w.rects.clear();
  w.rects.shrink_to_fit();
}

HRESULT D3d9Texture::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirect3DTexture9 || riid == IID_IDirect3DBaseTexture9) {
    *object = static_cast<IDirect3DTexture9*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT D3d9Texture::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels_) return D3DERR_INVALIDCALL;
  return surfaces_[level]->GetDesc(desc);
}

HRESULT D3d9Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= levels_) return D3DERR_INVALIDCALL;
  // The level's AddRef goes to the texture, so the caller's reference keeps the texture alive.
  surfaces_[level]->AddRef();
  *surface = surfaces_[level].get();
  return D3D_OK;
}

HRESULT D3d9Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= levels_) return D3DERR_INVALIDCALL;
  return surfaces_[level]->LockRect(locked, rect, flags);
}

HRESULT D3d9Texture::UnlockRect(UINT level) {
  if (level >= levels_) return D3DERR_INVALIDCALL;
  return surfaces_[level]->UnlockRect();
}

// --- Buffers --------------------------------------------------------------

D3d9VertexBuffer::D3d9VertexBuffer(D3d9Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : D3d9DeviceChild(device), data_(length, 0), usage_(usage), fvf_(fvf), pool_(pool) {
  // Only default-pool buffers are counted, and the destructor takes the count back. The bytes live
  // in memory alone.
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(+1);
}

D3d9VertexBuffer::~D3d9VertexBuffer() {
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(-1);
}

// A buffer answers only IUnknown.
HRESULT D3d9VertexBuffer::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

HRESULT D3d9VertexBuffer::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

// Hands out a pointer straight into the buffer's bytes. The flags are ignored, and locks nest by
// count.
HRESULT D3d9VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  // The offset is checked first, so the subtraction cannot wrap. For example, with 100 bytes,
  // offset 96 and size 8 fail because 8 > 4.
  if (offset > data_.size() || size > data_.size() - offset) return D3DERR_INVALIDCALL;
  *data = data_.data() + offset;
  ++locks_;
  return D3D_OK;
}

HRESULT D3d9VertexBuffer::Unlock() {
  // An unlock with no open lock fails and leaves the count at zero.
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

HRESULT D3d9VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, static_cast<UINT>(data_.size()), fvf_};
  return D3D_OK;
}

D3d9IndexBuffer::D3d9IndexBuffer(D3d9Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : D3d9DeviceChild(device), data_(length, 0), usage_(usage), format_(format), pool_(pool) {
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(+1);
}

D3d9IndexBuffer::~D3d9IndexBuffer() {
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(-1);
}

HRESULT D3d9IndexBuffer::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

HRESULT D3d9IndexBuffer::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9IndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  if (offset > data_.size() || size > data_.size() - offset) return D3DERR_INVALIDCALL;
  *data = data_.data() + offset;
  ++locks_;
  return D3D_OK;
}

HRESULT D3d9IndexBuffer::Unlock() {
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

HRESULT D3d9IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, static_cast<UINT>(data_.size())};
  return D3D_OK;
}

// --- Vertex layouts ----------------------------------------------------------

namespace {

void SetAttribute(D3D9_VERTEX_ATTRIBUTE* a, GLint size, GLenum type, bool normalized, UINT offset) {
  a->present = true;
  a->size = size;
  a->type = type;
  a->normalized = normalized ? GL_TRUE : GL_FALSE;
  a->offset = offset;
}

}  // namespace

// Lays out the FVF's elements in a fixed order: position, normal, point size, diffuse, specular,
// then texture coordinates, each right after the last. For example, XYZ|DIFFUSE|TEX1 with
// two-component coordinates puts position at 0, diffuse at 12 and the first set at 16, with stride
// 24. An unknown position type returns an invalid layout.
D3D9_VERTEX_LAYOUT D3d9LayoutFromFvf(DWORD fvf) {
  D3D9_VERTEX_LAYOUT l;
  UINT offset = 0;
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  switch (position) {
    case D3DFVF_XYZ:
      SetAttribute(&l.attributes[kD3d9AttrPosition], 3, GL_FLOAT, false, 0);
      offset = 12;
      break;
    case D3DFVF_XYZRHW:
      SetAttribute(&l.attributes[kD3d9AttrPosition], 4, GL_FLOAT, false, 0);
      l.positionT = true;
      offset = 16;
      break;
    case D3DFVF_XYZW:
      SetAttribute(&l.attributes[kD3d9AttrPosition], 4, GL_FLOAT, false, 0);
      offset = 16;
      break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
      // Blend weights are skipped: vertex blending is not carried.
      SetAttribute(&l.attributes[kD3d9AttrPosition], 3, GL_FLOAT, false, 0);
      // The XYZB position codes step by two, so (code − XYZB1)/2 + 1 gives the weight count. For
      // example, XYZB3 skips three floats and moves the offset to 24.
      offset = 12 + 4 * ((position - D3DFVF_XYZB1) / 2 + 1);
      break;
    default:
      return l;
  }
  if (fvf & D3DFVF_NORMAL) {
    SetAttribute(&l.attributes[kD3d9AttrNormal], 3, GL_FLOAT, false, offset);
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    SetAttribute(&l.attributes[kD3d9AttrPointSize], 1, GL_FLOAT, false, offset);
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    // GL_BGRA as the size, with normalized unsigned bytes, has GL read the packed color's bytes in
    // blue-green-red-alpha order.
    SetAttribute(&l.attributes[kD3d9AttrDiffuse], GL_BGRA, GL_UNSIGNED_BYTE, true, offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    SetAttribute(&l.attributes[kD3d9AttrSpecular], GL_BGRA, GL_UNSIGNED_BYTE, true, offset);
    offset += 4;
  }
  // At most eight coordinate sets are taken, whatever the count field holds.
  DWORD count = std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  static constexpr int kComponents[4] = {2, 3, 4, 1};
  for (DWORD i = 0; i < count; ++i) {
    // Each set's size code takes two bits, starting at bit 16. The codes 0, 1, 2 and 3 mean two,
    // three, four and one floats.
    int n = kComponents[(fvf >> (16 + 2 * i)) & 3];
    SetAttribute(&l.attributes[kD3d9AttrTexCoord0 + i], n, GL_FLOAT, false, offset);
    l.texCoordComponents[i] = n;
    offset += 4 * static_cast<UINT>(n);
  }
  l.stride = offset;
  l.valid = true;
  return l;
}

// Maps each element to a fixed-function attribute slot. Any element outside stream 0, or of an
// unlisted type, empties the whole layout. The stride is the furthest element end, so a FLOAT3 at
// 0 plus a D3DCOLOR at 12 give 16. The layout is valid only with a position at usage index 0.
D3D9_VERTEX_LAYOUT D3d9LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements) {
  D3D9_VERTEX_LAYOUT l;
  bool position = false;
  for (int i = 0; i < MAXD3DDECLLENGTH && elements[i].Stream != 0xFF; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    if (e.Stream != 0) return D3D9_VERTEX_LAYOUT{};  // one stream is carried
    GLint size;
    GLenum type;
    bool normalized = false;
    UINT bytes;
    switch (e.Type) {
      case D3DDECLTYPE_FLOAT1:
      case D3DDECLTYPE_FLOAT2:
      case D3DDECLTYPE_FLOAT3:
      case D3DDECLTYPE_FLOAT4:
        size = e.Type - D3DDECLTYPE_FLOAT1 + 1;
        type = GL_FLOAT;
        bytes = 4 * static_cast<UINT>(size);
        break;
      case D3DDECLTYPE_D3DCOLOR:
        size = GL_BGRA;
        type = GL_UNSIGNED_BYTE;
        normalized = true;
        bytes = 4;
        break;
      case D3DDECLTYPE_UBYTE4:
      case D3DDECLTYPE_UBYTE4N:
        size = 4;
        type = GL_UNSIGNED_BYTE;
        normalized = e.Type == D3DDECLTYPE_UBYTE4N;
        bytes = 4;
        break;
      case D3DDECLTYPE_SHORT2:
      case D3DDECLTYPE_SHORT2N:
        size = 2;
        type = GL_SHORT;
        normalized = e.Type == D3DDECLTYPE_SHORT2N;
        bytes = 4;
        break;
      case D3DDECLTYPE_SHORT4:
      case D3DDECLTYPE_SHORT4N:
        size = 4;
        type = GL_SHORT;
        normalized = e.Type == D3DDECLTYPE_SHORT4N;
        bytes = 8;
        break;
      case D3DDECLTYPE_USHORT2N:
        size = 2;
        type = GL_UNSIGNED_SHORT;
        normalized = true;
        bytes = 4;
        break;
      case D3DDECLTYPE_USHORT4N:
        size = 4;
        type = GL_UNSIGNED_SHORT;
        normalized = true;
        bytes = 8;
        break;
      case D3DDECLTYPE_FLOAT16_2:
        size = 2;
        type = GL_HALF_FLOAT;
        bytes = 4;
        break;
      case D3DDECLTYPE_FLOAT16_4:
        size = 4;
        type = GL_HALF_FLOAT;
        bytes = 8;
        break;
      default:
        return D3D9_VERTEX_LAYOUT{};
    }
    // Elements may come in any order, so the stride takes the largest end rather than a running
    // sum.
    l.stride = std::max<UINT>(l.stride, e.Offset + bytes);
    int slot = -1;
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION:
      case D3DDECLUSAGE_POSITIONT:
        if (e.UsageIndex == 0) {
          slot = kD3d9AttrPosition;
          position = true;
          l.positionT = e.Usage == D3DDECLUSAGE_POSITIONT;
        }
        break;
      case D3DDECLUSAGE_NORMAL:
        if (e.UsageIndex == 0) slot = kD3d9AttrNormal;
        break;
      case D3DDECLUSAGE_COLOR:
        if (e.UsageIndex < 2) slot = kD3d9AttrDiffuse + e.UsageIndex;
        break;
      case D3DDECLUSAGE_PSIZE:
        if (e.UsageIndex == 0) slot = kD3d9AttrPointSize;
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (e.UsageIndex < 8) {
          slot = kD3d9AttrTexCoord0 + e.UsageIndex;
          // A packed color used as a texture coordinate counts as four components.
          l.texCoordComponents[e.UsageIndex] = size == GL_BGRA ? 4 : size;
        }
        break;
      default:
        break;  // tangents, binormals and blending feed no fixed-function input
    }
    if (slot >= 0) SetAttribute(&l.attributes[slot], size, type, normalized, e.Offset);
  }
  l.valid = position;
  return l;
}

// Copies the elements up to the end marker, or at most MAXD3DDECLLENGTH of them, and then appends
// an end marker. GetDeclaration therefore reports a count that includes the marker.
D3d9VertexDeclaration::D3d9VertexDeclaration(D3d9Device* device, const D3DVERTEXELEMENT9* elements)
    : D3d9DeviceChild(device) {
  int n = 0;
  while (n < MAXD3DDECLLENGTH && elements[n].Stream != 0xFF) ++n;
  elements_.assign(elements, elements + n);
  elements_.push_back(D3DDECL_END());
  layout_ = D3d9LayoutFromDeclaration(elements_.data());
}

HRESULT D3d9VertexDeclaration::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

HRESULT D3d9VertexDeclaration::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (count == nullptr) return D3DERR_INVALIDCALL;
  if (elements != nullptr) {
    // With a buffer, it must hold every element including the end marker. Without one, only the
    // count is written, so a caller can ask for the size first.
    if (*count < elements_.size()) return D3DERR_INVALIDCALL;
    std::copy(elements_.begin(), elements_.end(), elements);
  }
  *count = static_cast<UINT>(elements_.size());
  return D3D_OK;
}
