// The Direct3D 9 device: its state, its OpenGL context and the GL objects
// that carry its drawing. Implementation split by topic: device.cpp (life,
// states, targets), device_resources.cpp (creation), device_copy.cpp
// (Clear, copies, pixel transfer), device_draw.cpp (drawing),
// device_record.cpp (the back buffer's frame held back to the present and
// redrawn where it changed), swap_chain.cpp (presenting).
#pragma once

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/fault_hooks.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/frame_record.h"
#include "platform/d3d9/gl_context.h"
#include "platform/d3d9/shaders.h"
#include "platform/d3d9/resources.h"

class D3d9Object;
class D3d9SwapChain;

struct D3D9_PROGRAM {
  GLuint program = 0;
  GLint screen = -1, worldView = -1, projection = -1, normalMatrix = -1, textureMatrix = -1;
  GLint fog = -1, fogColor = -1, ambient = -1, material = -1, materialPower = -1;
  GLint lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
  GLint lightAttenuation = -1, lightSpot = -1;
  GLint textureFactor = -1, stageConstant = -1, alphaRef = -1;
  // A shader's constant registers as uniform arrays.
  GLint pixelFloat = -1, pixelInt = -1, pixelBool = -1, vertexFloat = -1, vertexInt = -1, vertexBool = -1;
  // Which generation of each uniform group this program last received.
  uint64_t transformSerial = 0, screenSerial = 0, lightSerial = 0, colorSerial = 0, constantSerial = 0;
};

class D3d9Device final : public IDirect3DDevice9 {
 public:
  D3d9Device(D3d9Object* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags, HWND deviceWindow,
             SDL_Window* window, SDL_GLContext context);
  ~D3d9Device();
  // Makes the GL objects, the swap chain and the default state.
  HRESULT Initialize(const D3DPRESENT_PARAMETERS& params);

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // Device information and presenting.
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
  HRESULT STDMETHODCALLTYPE EvictManagedResources() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** d3d) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override;
  HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
  UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override { return 1; }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                    const void* dirtyRegion) override;
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                          IDirect3DSurface9** backBuffer) override;
  HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;

  // Resources.
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                                HANDLE* shared) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                                               IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                      D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                                      IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                        IDirect3DSurface9** surface, HANDLE* shared) override;

  // Copies.
  HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                          const POINT* destPoint) override;
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;

  // Targets and scene.
  HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                  DWORD stencil) override;

  // Fixed-function state.
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* material) override;
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override;
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override;
  HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* rect) override;
  HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL software) override;
  BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override { return softwareVertexProcessing_; }

  // Drawing.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                                 UINT vertexCount, UINT startIndex, UINT primitiveCount) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                            UINT stride) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                   const void* vertices, UINT stride) override;
  HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                    IDirect3DVertexDeclaration9** declaration) override;
  HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
  HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
  HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override;
  HRESULT STDMETHODCALLTYPE GetFVF(DWORD* fvf) override;

  // Shaders (shaders.cpp) and their constants.
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
  HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** shader) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                            UINT stride) override;
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                            UINT* stride) override;
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** buffer) override;
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
  HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** shader) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;

  // For the device's own objects. The window may be destroyed while the
  // device lives (the program's window closed before the runtime ended):
  // the context is then made current on a hidden stand-in window, so that
  // the device and its objects can still be released.
  void MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) MakeCurrentOnLiveWindow();
  }
  // `clear`: the new texture is cleared to what a new resource holds; off
  // when the caller writes every texel before anything reads them.
  GLuint CreateGlTexture(const D3D9_FORMAT_INFO& format, UINT width, UINT height, UINT levels, bool clear = true);
  void DeleteGlTexture(GLuint texture);
  // GL clears a texture in place (glClearTexImage).
  bool hasClearTexture() const { return hasClearTexture_; }
  // Moves pixels between memory (Direct3D layout, rows `pitch` bytes apart)
  // and a rectangle of a GL texture level.
  void WriteGlPixels(GLuint texture, GLint level, const D3D9_FORMAT_INFO& format, const RECT& rect,
                     const uint8_t* pixels, UINT pitch);
  bool ReadGlPixels(GLuint texture, GLint level, const D3D9_FORMAT_INFO& format, UINT levelWidth, UINT levelHeight,
                    const RECT& rect, uint8_t* pixels, UINT pitch);
  const D3DCAPS9& caps() const { return caps_; }
  // The device's SDL2 window, or null once its window is gone.
  SDL_Window* window() const;
  D3d9SwapChain* swapChain() const { return swapChain_.get(); }
  // The window image and presenting, shared with the swap chain.
  HRESULT PresentBackBuffer(const RECT* sourceRect, const RECT* destRect);
  bool ReadWindowImage(std::vector<uint32_t>* pixels, int* width, int* height);
  void MarkLost() { lostPending_ = true; }
  // Deletes the programs built with a shader that is going away.
  void ForgetShaderPrograms(uint32_t serial);
  void GetPresentParametersInto(D3DPRESENT_PARAMETERS* params) const { *params = params_; }
  // Default-pool resources must all be released before Reset.
  void CountDefaultPoolResource(int delta) { liveDefaultPoolResources_ += delta; }
  // Before GL reads or writes a texture's pixels outside drawing: the
  // recorded frame runs first where it would read or hold them
  // (device_record.cpp).
  void NoteGlRead(GLuint texture);
  void NoteGlWrite(GLuint texture);
  // Runs what the frame still holds back, drawing it whole.
  void FlushRecording();
  // What the last present redrew (test hooks).
  const D3D9_FRAME_STATS& frameStats() const { return frameStats_; }

 private:
  void MakeCurrentOnLiveWindow();
  void SetDefaultStates();
  void ReleaseBindings();
  void BindSurfaceToFramebuffer(GLenum target, D3d9Surface* surface, bool colour);
  void ApplyTarget();
  void ApplyRasterState(bool positionT);
  void ApplyScissor();
  bool ApplyProgram(const D3D9_VERTEX_LAYOUT& layout, D3D9_PROGRAM** program);
  void ApplyUniforms(D3D9_PROGRAM& program, bool positionT);
  void ApplyTextures(const D3D9_PIPELINE_KEY& key);
  // A stage's filters from its sampler states, or points whatever they say.
  void ApplySamplerFilter(int stage, bool point);
  // When the draw about to be made samples the first texture on
  // screen-space triangles with a bilinear filter at interpolated
  // coordinates that are not changed on the way: the vertex's coordinate
  // set it reads; else -1.
  int Stage0PointSampleSet(const D3D9_VERTEX_LAYOUT& layout) const;
  // Draws a triangle list in runs: triangles texel exact in coordinate set
  // `set` point sampled, the others as the sampler states say (see
  // texel_exact.h).
  void DrawTexelExactRuns(const uint8_t* vertices, UINT vertexCount, UINT stride, GLint first, int set);
  D3D9_PIPELINE_KEY BuildKey(const D3D9_VERTEX_LAYOUT& layout) const;
  const D3D9_VERTEX_LAYOUT* CurrentLayout() const;
  // Checks a draw, then records it (the back buffer as the target) or
  // draws it at once.
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount, UINT stride,
               const void* indices, D3DFORMAT indexFormat, UINT indexCount, UINT minIndex);
  // Streams vertices (and indices) and draws them with the current state.
  HRESULT DrawNow(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount, UINT stride,
                  const void* indices, D3DFORMAT indexFormat, UINT indexCount, UINT minIndex);
  // Clears the target's planes in `mask` over the rectangles (the area when
  // none), within the viewport and the scissor rectangle.
  void ClearNow(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

  // The recorded frame (device_record.cpp).
  bool RecordsFrame() const;
  void RecordDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount, UINT stride,
                  const void* indices, D3DFORMAT indexFormat, UINT indexCount, UINT minIndex);
  void RecordClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
  // Fills the state, objects and versions of a record from the device;
  // `live`: every binding as it is, to be restored after running records.
  void SnapshotInto(D3D9_RECORD* record, bool live);
  // Makes the device's state the record's, marking what GL must be told.
  void RestoreFrom(const D3D9_RECORD& record);
  // Appends a record: held back, or run at once once the frame is drawn
  // whole.
  void AddRecord(D3D9_RECORD record);
  // Runs records on the back buffer, masked to `rects` unless null.
  void RunRecords(size_t first, const std::vector<RECT>* rects);
  void ReleaseRecord(D3D9_RECORD* record);
  // At the present: runs the frame, whole or where it changed.
  void RunFrame();
  // Forgets every record (reset, end).
  void DropRecords();
  // Before drawing or clearing into a target other than the back buffer;
  // `depth`: into the depth-stencil plane too.
  void NoteTargetWrite(bool depth);
  // An area narrowed to the mask while records run masked.
  RECT Masked(RECT area) const;
  GLintptr StreamData(GLuint buffer, GLenum target, GLsizeiptr* capacity, GLintptr* position, const void* data,
                      GLsizeiptr size, GLsizeiptr alignment);
  bool BlitSurfaces(D3d9Surface* source, const RECT& sourceRect, D3d9Surface* dest, const RECT& destRect,
                    GLenum filter);
  void ClearSurfaceRect(D3d9Surface* surface, const RECT& rect, D3DCOLOR color);

  std::atomic<ULONG> refs_{1};
  D3d9Object* d3d_;
  UINT adapter_;
  D3DDEVTYPE deviceType_;
  HWND focusWindow_;
  DWORD behaviorFlags_;
  HWND deviceWindow_;
  SDL_Window* window_;    // valid only while deviceWindow_ still carries it
  SDL_Window* standIn_ = nullptr;
  SDL_GLContext context_;
  D3DCAPS9 caps_{};
  D3DPRESENT_PARAMETERS params_{};
  std::unique_ptr<D3d9SwapChain> swapChain_;
  std::unique_ptr<D3d9Surface> autoDepth_;

  int liveDefaultPoolResources_ = 0;
  bool lostPending_ = false;
  bool lost_ = false;
  bool inScene_ = false;
  BOOL softwareVertexProcessing_ = FALSE;

  // Direct3D state.
  DWORD renderStates_[kD3dRenderStateCount] = {};
  DWORD stageStates_[kD3d9MaxStages][kD3dTextureStageStateCount] = {};
  DWORD samplerStates_[16][kD3dSamplerStateCount] = {};
  D3d9Texture* textures_[16] = {};
  D3DMATRIX world_{}, view_{}, projection_{}, textureMatrix_[8]{};
  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  D3DMATERIAL9 material_{};
  struct LightSlot {
    D3DLIGHT9 light;
    bool enabled;
  };
  std::map<DWORD, LightSlot> lights_;
  D3d9Surface* renderTarget_ = nullptr;
  D3d9Surface* depthStencil_ = nullptr;
  DWORD fvf_ = 0;
  D3D9_VERTEX_LAYOUT fvfLayout_;
  D3d9VertexDeclaration* declaration_ = nullptr;
  D3d9VertexBuffer* stream_ = nullptr;
  UINT streamOffset_ = 0;
  UINT streamStride_ = 0;
  D3d9IndexBuffer* indices_ = nullptr;
  std::vector<float> vsConstF_, psConstF_;
  std::vector<int> vsConstI_, psConstI_;
  std::vector<BOOL> vsConstB_, psConstB_;
  uint64_t constantSerial_ = 1;
  D3d9VertexShader* vertexShader_ = nullptr;
  D3d9PixelShader* pixelShader_ = nullptr;

  // GL side.
  GLuint drawFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  GLuint blitFramebuffer_ = 0;
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  GLuint indexBuffer_ = 0;
  GLsizeiptr vertexCapacity_ = 0, indexCapacity_ = 0;
  GLintptr vertexPosition_ = 0, indexPosition_ = 0;
  GLuint samplers_[kD3d9MaxStages] = {};
  bool hasAnisotropy_ = false;
  bool hasMirrorClamp_ = false;
  bool hasTextureStorage_ = false;  // glTexStorage2D
  bool hasClearTexture_ = false;    // glClearTexImage
  float maxAnisotropy_ = 1.0f;

  // What GL currently has, to skip unchanged work.
  bool targetDirty_ = true;
  bool keyDirty_ = true;
  bool rasterDirty_ = true;
  bool samplersDirty_ = true;
  bool pointStage0_ = false;  // stage 0 point sampled in place of its filters
  uint64_t transformSerial_ = 1, screenSerial_ = 1, lightSerial_ = 1, colorSerial_ = 1;
  D3D9_PIPELINE_KEY currentKey_{};
  D3D9_PROGRAM* currentProgram_ = nullptr;
  std::unordered_map<D3D9_PIPELINE_KEY, D3D9_PROGRAM, D3D9_PIPELINE_KEY_HASH> programs_;
  const D3D9_VERTEX_LAYOUT* boundLayout_ = nullptr;  // attribute pointers as last set
  UINT boundStride_ = 0;
  const D3D9_VERTEX_LAYOUT* keyLayout_ = nullptr;     // the layout currentKey_ was built for
  int rasterPositionT_ = -1;  // which viewport form the GL viewport has
  GLuint boundGl_[kD3d9MaxStages] = {};

  // The recorded frame: this frame's operations on the back buffer (those
  // from `waitingFrom_` on held back), and the last frame's.
  D3D9_FRAME_LIST frame_, lastFrame_;
  size_t waitingFrom_ = 0;
  bool frameWhole_ = false;   // drawn as it comes (a read of the back buffer, ...)
  bool frameBroken_ = false;  // the back buffer changed outside the records
  bool lastValid_ = false;
  std::shared_ptr<const D3D9_RECORDED_STATE> lastState_;
  std::shared_ptr<const D3D9_RECORDED_CONSTANTS> lastConstants_;
  D3D9_RECORDED_STATE scratchState_{};
  D3D9_RECORDED_CONSTANTS scratchConstants_;
  // Per GL texture: the version of its contents (a number no other
  // contents of any texture had), and the mark of the held-back records
  // that read it.
  struct GlContents {
    uint64_t version = 0;
    uint64_t waitingMark = 0;
    uint64_t frameMark = 0;  // a depth plane this frame's records use
  };
  std::unordered_map<GLuint, GlContents> glContents_;
  uint64_t contentsSerial_ = 0;
  uint64_t waitingMark_ = 1;
  uint64_t frameMark_ = 1;
  bool masking_ = false;
  RECT mask_{};
  D3D9_FRAME_STATS frameStats_;

  friend class D3d9SwapChain;
};

// The implicit swap chain: the back buffer and the window it presents to.
// Its references are the device's.
class D3d9SwapChain final : public IDirect3DSwapChain9 {
 public:
  D3d9SwapChain(D3d9Device* device, const D3DPRESENT_PARAMETERS& params);
  ~D3d9SwapChain();
  bool Initialize();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return device_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return device_->Release(); }
  HRESULT STDMETHODCALLTYPE Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                    const void* dirtyRegion, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                          IDirect3DSurface9** backBuffer) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  HRESULT STDMETHODCALLTYPE GetPresentParameters(D3DPRESENT_PARAMETERS* params) override;

  D3d9Surface* backBuffer() const { return backBuffer_.get(); }
  HRESULT PresentImage(const RECT* sourceRect, const RECT* destRect);
  bool ReadWindowImage(std::vector<uint32_t>* pixels, int* width, int* height);

 private:
  bool EnsureWindowImage(int width, int height);
  // From now on every present also goes through the window image; what the
  // window shows is rebuilt from the last whole-window present.
  void KeepWindowImage(int width, int height);
  void BlitToWindowImage(const RECT& source, GLint x0, GLint y0, GLint x1, GLint y1);

  D3d9Device* device_;
  D3DPRESENT_PARAMETERS params_;
  std::unique_ptr<D3d9Surface> backBuffer_;
  // What the window shows, kept once a present into part of the window
  // (or a read of the window) asks for it, so that such a present leaves the
  // rest of the window as it was.
  bool keepWindowImage_ = false;
  bool haveLastPresent_ = false;
  RECT lastSource_{};
  GLint lastDest_[4] = {};
  GLuint windowImage_ = 0;
  GLuint windowFramebuffer_ = 0;
  int windowImageWidth_ = 0;
  int windowImageHeight_ = 0;
};

// Every live device, for the fault hooks.
void RegisterD3d9Device(D3d9Device* device);
void UnregisterD3d9Device(D3d9Device* device);
// True when a test has set this vertex- or index-buffer creation to fail.
bool ConsumeD3d9BufferCreationFault();
// True when a test has set this volume-texture creation to fail.
bool ConsumeD3d9VolumeCreationFault();
