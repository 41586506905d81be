// The objects a device makes: surfaces, textures, vertex and index buffers
// and vertex declarations.
//
// Lifetime follows Direct3D 9: the application's references are counted by
// AddRef/Release, and every such object holds one reference to its device as
// long as the application holds it. A texture or render target that the
// device has bound stays alive on a private binding reference after the
// application let it go, and goes when it is unbound or the device ends.
// Surfaces of a texture, and the back buffer of the swap chain, forward their
// references to their container.
//
// Storage by pool: system-memory and scratch resources keep their pixels in
// ordinary memory; default-pool ones in a GL texture; managed ones in both,
// memory being the master copy that each unlock sends to GL. A managed
// texture gets its GL copy when a draw first needs it, as Direct3D's own
// managed pool does.
//
// A new texture reads as zeros, yet its memory is not cleared when made:
// a level remembers the rectangle that locks have handed out for writing
// and reads as zero elsewhere. The rest is cleared only when something
// reads the level (a read-only lock, a lock reaching past that rectangle,
// a copy or the GL copy), so a picture written once costs no clearing of
// the texels the upload overwrites. Memory of released textures is kept for
// new ones of the same size: pages the process has touched cost nothing to
// fault in again.
#pragma once

#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/formats.h"

class D3d9Device;
class D3d9Texture;

class D3d9DeviceChild {
 public:
  // `countsOnDevice`: the object holds a reference to the device while the
  // application holds it (everything but the surfaces inside a container).
  explicit D3d9DeviceChild(D3d9Device* device, bool countsOnDevice = true);
  virtual ~D3d9DeviceChild();
  D3d9DeviceChild(const D3d9DeviceChild&) = delete;
  D3d9DeviceChild& operator=(const D3d9DeviceChild&) = delete;

  ULONG AddRefPublic();
  ULONG ReleasePublic();
  // The device's private references while it has the object bound.
  void Bind();
  void Unbind();

  D3d9Device* device() const { return device_; }

 protected:
  D3d9Device* device_;

 private:
  std::atomic<ULONG> publicRefs_{1};
  ULONG bindRefs_ = 0;
  bool countsOnDevice_;
};

enum class D3d9SurfaceKind { kTextureLevel, kRenderTarget, kDepthStencil, kOffscreen, kBackBuffer };

class D3d9Surface final : public IDirect3DSurface9, public D3d9DeviceChild {
 public:
  // A surface of its own (render target, depth-stencil, off-screen plain).
  D3d9Surface(D3d9Device* device, D3d9SurfaceKind kind, const D3D9_FORMAT_INFO& format, UINT width, UINT height,
              D3DPOOL pool, DWORD usage, bool lockable);
  // A level of a texture, or the back buffer (container: the swap chain's
  // device); references go to the container.
  D3d9Surface(D3d9Device* device, IUnknown* container, D3d9Texture* texture, UINT level,
              const D3D9_FORMAT_INFO& format, UINT width, UINT height, D3DPOOL pool, DWORD usage, bool lockable);
  ~D3d9Surface() override;

  // Makes the GL storage (or the memory storage) of a surface of its own.
  bool Allocate();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** container) override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;

  D3d9SurfaceKind kind() const { return kind_; }
  const D3D9_FORMAT_INFO& format() const { return *format_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  bool locked() const { return locked_; }
  D3d9Texture* texture() const { return texture_; }

  // The GL texture and level that hold the pixels, or 0.
  GLuint glTexture() const;
  GLint glLevel() const { return static_cast<GLint>(level_); }
  // The memory copy, or null.
  uint8_t* cpuBits() const;
  UINT cpuPitch() const;
  // Sends a rectangle of the memory copy to GL (managed storage).
  void UploadCpuRect(const RECT& rect);
  // Binding keeps the container alive, not the surface alone.
  void BindStorage();
  void UnbindStorage();

 private:
  IUnknown* container_ = nullptr;
  D3d9Texture* texture_ = nullptr;
  UINT level_ = 0;
  D3d9SurfaceKind kind_;
  const D3D9_FORMAT_INFO* format_;
  UINT width_;
  UINT height_;
  D3DPOOL pool_;
  DWORD usage_;
  bool lockable_;
  GLuint ownGl_ = 0;
  std::vector<uint8_t> ownCpu_;
  bool locked_ = false;
  RECT lockRect_{};
  DWORD lockFlags_ = 0;
  std::vector<uint8_t> lockBuffer_;
};

class D3d9Texture final : public IDirect3DTexture9, public D3d9DeviceChild {
 public:
  D3d9Texture(D3d9Device* device, const D3D9_FORMAT_INFO& format, UINT width, UINT height, UINT levels, DWORD usage,
              D3DPOOL pool);
  ~D3d9Texture() override;
  bool Allocate();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return levels_; }
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT*) override { return D3D_OK; }

  const D3D9_FORMAT_INFO& format() const { return *format_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  UINT levels() const { return levels_; }
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }
  // The GL texture; a managed texture makes it from memory on first call
  // (0 when GL refuses it).
  GLuint gl();
  // The GL texture when made, without making it.
  GLuint glIfMade() const { return gl_; }
  D3d9Surface* level(UINT i) const { return surfaces_[i].get(); }
  bool hasMemory() const { return !cpu_.empty(); }
  // A level's memory with every texel defined (cleared where nothing was
  // written), or null for a texture without memory.
  uint8_t* levelBits(UINT i);
  // A level's memory for a lock of `rect`, which the locker writes whole: a
  // read-only lock first clears what was never handed out for writing.
  uint8_t* lockLevelBits(UINT i, const RECT& rect, bool readOnly);

 private:
  const D3D9_FORMAT_INFO* format_;
  UINT width_;
  UINT height_;
  UINT levels_;
  DWORD usage_;
  D3DPOOL pool_;
  GLuint gl_ = 0;
  // Level memory, from the pool of freed texture memory (resources.cpp).
  struct Memory {
    uint8_t* bits = nullptr;
    size_t bytes = 0;
  };
  std::vector<Memory> cpu_;
  // Per level: whether every texel is defined (memory that came zeroed, or
  // cleared since), and otherwise the rectangles handed out for writing.
  struct Written {
    bool whole = false;
    std::vector<RECT> rects;
  };
  std::vector<Written> written_;
  std::vector<std::unique_ptr<D3d9Surface>> surfaces_;

  // Clears what lies outside the written rectangles and marks the level whole.
  void DefineLevel(UINT i);
};

// Vertex and index data live in memory; draws stream what they use to GL.
class D3d9VertexBuffer final : public IDirect3DVertexBuffer9, public D3d9DeviceChild {
 public:
  D3d9VertexBuffer(D3d9Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~D3d9VertexBuffer() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  const std::vector<uint8_t>& data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  DWORD usage_;
  DWORD fvf_;
  D3DPOOL pool_;
  int locks_ = 0;
};

class D3d9IndexBuffer final : public IDirect3DIndexBuffer9, public D3d9DeviceChild {
 public:
  D3d9IndexBuffer(D3d9Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~D3d9IndexBuffer() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  const std::vector<uint8_t>& data() const { return data_; }
  D3DFORMAT format() const { return format_; }

 private:
  std::vector<uint8_t> data_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  int locks_ = 0;
};

// Where each vertex attribute of the fixed-function pipeline sits in a
// vertex, from an FVF code or a declaration.
struct D3D9_VERTEX_ATTRIBUTE {
  bool present = false;
  GLint size = 0;  // components, or GL_BGRA for D3DCOLOR
  GLenum type = GL_FLOAT;
  GLboolean normalized = GL_FALSE;
  UINT offset = 0;
};

enum D3d9VertexAttributeSlot {
  kD3d9AttrPosition = 0,
  kD3d9AttrNormal = 1,
  kD3d9AttrDiffuse = 2,
  kD3d9AttrSpecular = 3,
  kD3d9AttrPointSize = 4,
  kD3d9AttrTexCoord0 = 5,  // .. 12
  kD3d9AttrCount = 13,
};

struct D3D9_VERTEX_LAYOUT {
  bool valid = false;
  bool positionT = false;  // pre-transformed: x, y in pixels, z, 1/w
  UINT stride = 0;         // the size the format implies
  D3D9_VERTEX_ATTRIBUTE attributes[kD3d9AttrCount];
  int texCoordComponents[8] = {};  // 0 when the set is absent
};

D3D9_VERTEX_LAYOUT D3d9LayoutFromFvf(DWORD fvf);
D3D9_VERTEX_LAYOUT D3d9LayoutFromDeclaration(const D3DVERTEXELEMENT9* elements);

class D3d9VertexDeclaration final : public IDirect3DVertexDeclaration9, public D3d9DeviceChild {
 public:
  D3d9VertexDeclaration(D3d9Device* device, const D3DVERTEXELEMENT9* elements);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

  const D3D9_VERTEX_LAYOUT& layout() const { return layout_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;
  D3D9_VERTEX_LAYOUT layout_;
};

// Checks that `rect` (or the whole when null) lies inside width x height and
// is not empty; fills `out` with it.
bool D3d9ResolveRect(const RECT* rect, UINT width, UINT height, RECT* out);
