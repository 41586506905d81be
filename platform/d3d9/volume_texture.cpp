// Volume textures: creation, locks of the memory pools, and the copy of a
// system-memory volume into a default-pool one.
#include "platform/d3d9/volume_texture.h"

#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/direct3d9.h"

namespace {

// GL 3.3 guarantees 3-D textures of 256 texels a side.
constexpr UINT kMaxVolumeExtent = 256;

// Texture uploads and downloads use a unit of their own, as the device's
// other transfers do, so that the draw stages' bindings stay as they were.
constexpr GLenum kTransferUnit = GL_TEXTURE0 + kD3d9MaxStages;

// Clears every pending GL error, so the glGetError checks after a transfer or allocation report
// only what the calls since then raised.
void DrainGlErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

HRESULT D3d9Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                        HANDLE* shared) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Creation takes one level only, usage of nothing beyond D3DUSAGE_DYNAMIC, no shared handle, and
  // the default, system-memory or scratch pool; each side must be from 1 to 256.
  if (shared != nullptr || width == 0 || height == 0 || depth == 0 || width > kMaxVolumeExtent ||
      height > kMaxVolumeExtent || depth > kMaxVolumeExtent || levels != 1 || (usage & ~D3DUSAGE_DYNAMIC) != 0 ||
      (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH) ||
      !D3d9FormatSupported(usage, D3DRTYPE_VOLUMETEXTURE, format)) {
    return D3DERR_INVALIDCALL;
  }
  // When ConsumeD3d9VolumeCreationFault returns true, creation fails as out of video memory before
  // any object is made.
  if (ConsumeD3d9VolumeCreationFault()) return D3DERR_OUTOFVIDEOMEMORY;
  auto* volume = new D3d9VolumeTexture(this, *FindD3d9Format(format), width, height, depth, usage, pool);
  // A failed allocation releases the new volume, whose destructor deletes any GL name already made
  // and takes back the default-pool count of the constructor.
  if (!volume->Allocate()) {
    volume->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *texture = volume;
  return D3D_OK;
}

D3d9VolumeTexture::D3d9VolumeTexture(D3d9Device* device, const D3D9_FORMAT_INFO& format, UINT width, UINT height,
                                     UINT depth, DWORD usage, D3DPOOL pool)
    : D3d9DeviceChild(device),
      format_(&format),
      width_(width),
      height_(height),
      depth_(depth),
      usage_(usage),
      pool_(pool) {
  // Paired with the count in the destructor: both test the same pool_, which never changes, so the
  // device's default-pool tally stays balanced.
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(+1);
}

D3d9VolumeTexture::~D3d9VolumeTexture() {
  // Only a default-pool volume ever gets a GL name, made in Allocate.
  if (gl_ != 0) {
    device_->MakeCurrent();
    glDeleteTextures(1, &gl_);
  }
  if (pool_ == D3DPOOL_DEFAULT) device_->CountDefaultPoolResource(-1);
}

// Non-default pools keep their texels in cpu_ alone and have no GL texture; the default pool keeps
// them in GL alone, so cpu_ stays empty, which LockBox relies on.
bool D3d9VolumeTexture::Allocate() {
  if (pool_ != D3DPOOL_DEFAULT) {
    // A new volume reads as zeros, as every new resource does.
    cpu_.assign(SlicePitch() * depth_, 0);
    return true;
  }
  device_->MakeCurrent();
  // Without this, an error left by earlier calls would fail the check after glTexImage3D.
  DrainGlErrors();
  glGenTextures(1, &gl_);
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_3D, gl_);
  glTexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(format_->internalFormat), static_cast<GLsizei>(width_),
               static_cast<GLsizei>(height_), static_cast<GLsizei>(depth_), 0, format_->clientFormat,
               format_->clientType, nullptr);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
  // One level only: a max level of 0 makes the texture complete without mipmaps, as
  // CreateVolumeTexture accepts levels == 1 alone.
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, format_->swizzle);
  glBindTexture(GL_TEXTURE_3D, 0);
  // On failure gl_ still holds the name; the destructor deletes it.
  if (glGetError() != GL_NO_ERROR) return false;
  // GL leaves a new texture undefined; a new resource reads as zeros.
  if (device_->hasClearTexture()) {
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearTexImage(gl_, 0, GL_RGBA, GL_FLOAT, zero);
  } else {
    const std::vector<uint8_t> zeros(SlicePitch() * depth_, 0);
    glBindTexture(GL_TEXTURE_3D, gl_);
    // GL counts row length in pixels, not bytes: a RowPitch of 48 with 4-byte texels reads rows 12
    // texels apart. It is reset to 0 afterwards so other uploads read packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(RowPitch() / format_->bytesPerPixel));
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_),
                    static_cast<GLsizei>(depth_), format_->clientFormat, format_->clientType, zeros.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
  }
  return glGetError() == GL_NO_ERROR;
}

HRESULT D3d9VolumeTexture::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirect3DBaseTexture9) {
    *object = static_cast<IDirect3DVolumeTexture9*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT D3d9VolumeTexture::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9VolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
  if (level != 0 || desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {format_->format, D3DRTYPE_VOLUME, usage_, pool_, width_, height_, depth_};
  return D3D_OK;
}

HRESULT D3d9VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD) {
  if (locked == nullptr) return D3DERR_INVALIDCALL;
  *locked = {};
  // Default-pool volumes live in GL alone: as on Direct3D 9, they do not lock.
  if (level != 0 || cpu_.empty() || locked_) return D3DERR_INVALIDCALL;
  D3DBOX whole = {0, 0, width_, height_, 0, depth_};
  if (box != nullptr) {
    // Boxes are half-open: each side needs low < high, and high may equal the extent.
    if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back || box->Right > width_ ||
        box->Bottom > height_ || box->Back > depth_) {
      return D3DERR_INVALIDCALL;
    }
    whole = *box;
  }
  locked->RowPitch = static_cast<INT>(RowPitch());
  locked->SlicePitch = static_cast<INT>(SlicePitch());
  // A box from (2, 1, 3) with 4-byte texels starts at 3 slice pitches plus 1 row pitch plus 8
  // bytes.
  locked->pBits = cpu_.data() + whole.Front * SlicePitch() + static_cast<size_t>(whole.Top) * RowPitch() +
                  static_cast<size_t>(whole.Left) * static_cast<size_t>(format_->bytesPerPixel);
  locked_ = true;
  return D3D_OK;
}

HRESULT D3d9VolumeTexture::UnlockBox(UINT level) {
  if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT D3d9VolumeTexture::UpdateFrom(D3d9VolumeTexture* source) {
  // Copies the whole volume from a system-memory source into a default-pool one of the same format
  // and size; a locked source is refused.
  if (source == nullptr || source->pool_ != D3DPOOL_SYSTEMMEM || pool_ != D3DPOOL_DEFAULT ||
      source->format_->format != format_->format || source->width_ != width_ || source->height_ != height_ ||
      source->depth_ != depth_ || source->locked_) {
    return D3DERR_INVALIDCALL;
  }
  device_->MakeCurrent();
  DrainGlErrors();
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_3D, gl_);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(RowPitch() / format_->bytesPerPixel));
  glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_),
                  static_cast<GLsizei>(depth_), format_->clientFormat, format_->clientType, source->cpu_.data());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_3D, 0);
  // A GL error in the upload is reported as a driver error; the texture may then hold part of the
  // data.
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

// Returns texels packed with no padding: rows of width times bytes per texel, height times depth
// rows, slice after slice.
bool D3d9VolumeTexture::ReadTexels(std::vector<uint8_t>* texels) {
  const size_t rowBytes = static_cast<size_t>(width_) * static_cast<size_t>(format_->bytesPerPixel);
  texels->assign(rowBytes * height_ * depth_, 0);
  // CPU-backed volumes copy row by row to drop the pitch padding; default-pool ones read back from
  // GL with a pack row length of 0 for packed rows.
  if (!cpu_.empty()) {
    for (size_t row = 0; row < static_cast<size_t>(height_) * depth_; ++row) {
      std::memcpy(texels->data() + row * rowBytes, cpu_.data() + row * RowPitch(), rowBytes);
    }
    return true;
  }
  device_->MakeCurrent();
  DrainGlErrors();
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_3D, gl_);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTexImage(GL_TEXTURE_3D, 0, format_->clientFormat, format_->clientType, texels->data());
  glBindTexture(GL_TEXTURE_3D, 0);
  return glGetError() == GL_NO_ERROR;
}
