// Drawing: the Direct3D state turned into GL state and a generated program,
// vertices and indices streamed through two ring buffers, one GL draw per
// call (a screen-space triangle list with a bilinear first texture goes as
// a few draws in order, its texel-exact runs point sampled: texel_exact.h).
//
// Each group of state (target, raster state, program, uniforms, samplers)
// is written to GL only when the Direct3D side changed it since the last
// draw, so a run of draws with equal state costs the vertex copy and the
// draw call alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/blend_setup.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/texel_exact.h"

namespace {

// Each stream buffer starts at 4 MiB (4,194,304 bytes) and is reallocated larger when a single
// draw needs more.
constexpr GLsizeiptr kStreamBufferSize = GLsizeiptr{4} << 20;
// A draw whose vertex data exceeds 256 MiB is refused in Draw.
constexpr uint64_t kMaxDrawBytes = uint64_t{256} << 20;

// Render states store floats bit for bit in a DWORD, so 0x3F800000 reads back as 1.0f. memcpy
// reinterprets the bits without breaking aliasing rules.
float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, sizeof f);
  return f;
}

// D3DCOLOR is packed ARGB, so the channels are reordered to RGBA. For example, 0xFF808080 gives
// about 0.502 for red, green and blue, and 1.0 for alpha.
void ColorToFloats(D3DCOLOR c, float* out) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

// Multiplies a by b. With Direct3D's row vectors, Multiply(world, view) applies world first and
// then view.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

// The inverse transpose of the upper 3 x 3 of m, for normals.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A determinant near zero is replaced by 1, so a singular matrix yields the plain cofactors
  // instead of infinities or NaNs.
  if (std::fabs(det) < 1e-30f) det = 1.0f;
  float inv = 1.0f / det;
  // Cofactors, which are the inverse transposed times the determinant.
  out[0] = (e * i - f * h) * inv;
  out[1] = -(d * i - f * g) * inv;
  out[2] = (d * h - e * g) * inv;
  out[3] = -(b * i - c * h) * inv;
  out[4] = (a * i - c * g) * inv;
  out[5] = -(a * h - b * g) * inv;
  out[6] = (b * f - c * e) * inv;
  out[7] = -(a * f - c * d) * inv;
  out[8] = (a * e - b * d) * inv;
}

// Values outside Direct3D's comparison range become GL_ALWAYS.
GLenum CompareFunction(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

// Direct3D's saturating increment and decrement map to GL's clamping GL_INCR and GL_DECR, while
// its wrapping forms map to the _WRAP versions. Unknown values become GL_KEEP.
GLenum StencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

// Mirror-once needs GL's mirror-clamp mode, and clamp-to-edge stands in when that mode is missing.
// Wrap and any unknown value become GL_REPEAT.
GLenum AddressMode(DWORD mode, bool mirrorClamp) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
      return mirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

// Gives the vertex count and GL mode for a primitive type. For example, 10 triangles need 30
// vertices as a list and 12 as a strip or fan. The count is computed in 64 bits, so a line list of
// 0xFFFFFFFF primitives fails instead of wrapping. Unknown types fail.
bool VertexCountFor(D3DPRIMITIVETYPE type, UINT primitives, UINT* vertices, GLenum* mode) {
  uint64_t n = primitives;
  uint64_t count;
  switch (type) {
    case D3DPT_POINTLIST:
      count = n;
      *mode = GL_POINTS;
      break;
    case D3DPT_LINELIST:
      count = 2 * n;
      *mode = GL_LINES;
      break;
    case D3DPT_LINESTRIP:
      count = n + 1;
      *mode = GL_LINE_STRIP;
      break;
    case D3DPT_TRIANGLELIST:
      count = 3 * n;
      *mode = GL_TRIANGLES;
      break;
    case D3DPT_TRIANGLESTRIP:
      count = n + 2;
      *mode = GL_TRIANGLE_STRIP;
      break;
    case D3DPT_TRIANGLEFAN:
      count = n + 2;
      *mode = GL_TRIANGLE_FAN;
      break;
    default:
      return false;
  }
  if (count > 0xFFFFFFFFull) return false;
  *vertices = static_cast<UINT>(count);
  return true;
}

// On failure, the info log, truncated to 2048 bytes, is logged together with the full generated
// source.
bool CompileShader(GLuint shader, const std::string& source) {
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "d3d9: generated shader does not compile: %s\n%s", log, text);
  }
  return ok == GL_TRUE;
}

}  // namespace

// A vertex declaration takes precedence over the FVF layout. The result is null when neither is
// set, and Draw then refuses the call.
const D3D9_VERTEX_LAYOUT* D3d9Device::CurrentLayout() const {
  if (declaration_ != nullptr) return &declaration_->layout();
  return fvfLayout_.valid ? &fvfLayout_ : nullptr;
}

// Collects every piece of state that shapes the generated program into one key. Zeroing first
// gives keys built from equal state equal bytes, padding included.
D3D9_PIPELINE_KEY D3d9Device::BuildKey(const D3D9_VERTEX_LAYOUT& layout) const {
  D3D9_PIPELINE_KEY k;
  std::memset(&k, 0, sizeof k);
  const DWORD* rs = renderStates_;
  k.positionT = layout.positionT;
  k.hasNormal = layout.attributes[kD3d9AttrNormal].present;
  k.hasDiffuse = layout.attributes[kD3d9AttrDiffuse].present;
  k.hasSpecular = layout.attributes[kD3d9AttrSpecular].present;
  for (int i = 0; i < 8; ++i) k.texCoordComponents[i] = static_cast<uint8_t>(layout.texCoordComponents[i]);
  k.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
  // Pre-transformed vertices are never lit.
  k.lighting = rs[D3DRS_LIGHTING] != 0 && !layout.positionT;
  if (k.lighting) {
    k.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    k.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
    bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    // Colour sources come from the vertex only when COLORVERTEX is on and the state names a valid
    // source up to COLOR2; otherwise the material is used.
    auto source = [&](D3DRENDERSTATETYPE s) {
      return static_cast<uint8_t>(colorVertex && rs[s] <= D3DMCS_COLOR2 ? rs[s] : D3DMCS_MATERIAL);
    };
    k.diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
    k.ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
    k.specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
    k.emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
    int n = 0;
    // The first kD3d9MaxLights enabled lights, in lights_'s order, fill the type slots.
    // ApplyUniforms walks lights_ the same way, so slot n here and uniform slot n describe the
    // same light.
    for (const auto& [index, slot] : lights_) {
      if (!slot.enabled) continue;
      if (n == kD3d9MaxLights) break;
      k.lightType[n++] = static_cast<uint8_t>(slot.light.Type);
    }
  }
  if (rs[D3DRS_FOGENABLE]) {
    k.fogEnable = 1;
    // Fog modes beyond linear are stored as 0.
    k.fogVertexMode = static_cast<uint8_t>(rs[D3DRS_FOGVERTEXMODE] <= D3DFOG_LINEAR ? rs[D3DRS_FOGVERTEXMODE] : 0);
    k.fogTableMode = static_cast<uint8_t>(rs[D3DRS_FOGTABLEMODE] <= D3DFOG_LINEAR ? rs[D3DRS_FOGTABLEMODE] : 0);
    k.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
  }
  k.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

  // Once a stage is disabled, or has an unknown colour op, that stage and every later stage are
  // disabled, just as in Direct3D's cascade. For example, with stage 0 modulating, stage 1
  // disabled and stage 2 modulating, stage 2 counts as disabled.
  bool enabled = true;
  for (int s = 0; s < kD3d9MaxStages; ++s) {
    D3D9_STAGE_KEY& st = k.stage[s];
    const DWORD* t = stageStates_[s];
    DWORD op = t[D3DTSS_COLOROP];
    if (!enabled || op < D3DTOP_DISABLE || op > D3DTOP_LERP || op == D3DTOP_DISABLE) {
      enabled = false;
      st.colorOp = D3DTOP_DISABLE;
      continue;
    }
    st.colorOp = static_cast<uint8_t>(op);
    DWORD alphaOp = t[D3DTSS_ALPHAOP];
    st.alphaOp = static_cast<uint8_t>(alphaOp >= D3DTOP_DISABLE && alphaOp <= D3DTOP_LERP ? alphaOp : D3DTOP_DISABLE);
    bool threeArgs = op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
    bool alphaThree = st.alphaOp == D3DTOP_MULTIPLYADD || st.alphaOp == D3DTOP_LERP;
    // The mask keeps an argument's selector and its complement and alpha-replicate flags.
    // Arguments the operation does not read are stored as 0, so leftover values in those states do
    // not create separate programs.
    st.colorArg[0] = static_cast<uint8_t>(threeArgs ? t[D3DTSS_COLORARG0] & 0x3F : 0);
    st.colorArg[1] = static_cast<uint8_t>(t[D3DTSS_COLORARG1] & 0x3F);
    st.colorArg[2] = static_cast<uint8_t>(op == D3DTOP_SELECTARG1 ? 0 : t[D3DTSS_COLORARG2] & 0x3F);
    if (st.alphaOp != D3DTOP_DISABLE) {
      st.alphaArg[0] = static_cast<uint8_t>(alphaThree ? t[D3DTSS_ALPHAARG0] & 0x3F : 0);
      st.alphaArg[1] = static_cast<uint8_t>(t[D3DTSS_ALPHAARG1] & 0x3F);
      st.alphaArg[2] = static_cast<uint8_t>(st.alphaOp == D3DTOP_SELECTARG1 ? 0 : t[D3DTSS_ALPHAARG2] & 0x3F);
    }
    st.resultTemp = t[D3DTSS_RESULTARG] == D3DTA_TEMP;
    st.hasTexture = textures_[s] != nullptr;
    // Only the set number is kept; the coordinate generation flags in the upper bits are dropped.
    st.texCoordIndex = static_cast<uint8_t>(t[D3DTSS_TEXCOORDINDEX] & 7);
    DWORD transform = t[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte of the flags is the component count, capped at 4. Projection counts only when a
    // transform is in use.
    st.transformCount = static_cast<uint8_t>(std::min<DWORD>(transform & 0xFF, 4));
    st.transformProjected = st.transformCount > 0 && (transform & D3DTTFF_PROJECTED) != 0;
  }
  if (pixelShader_ != nullptr) {
    // The shader replaces the stage operations; what stays of a stage is its
    // texture and the coordinates it hands on.
    k.pixelShader = pixelShader_->serial();
    for (int s = 0; s < kD3d9MaxStages; ++s) {
      D3D9_STAGE_KEY& st = k.stage[s];
      const DWORD* t = stageStates_[s];
      // The stage is reset to zero, so the colour and alpha operations the shader ignores do not
      // split the cache.
      st = D3D9_STAGE_KEY{};
      st.hasTexture = textures_[s] != nullptr;
      st.texCoordIndex = static_cast<uint8_t>(t[D3DTSS_TEXCOORDINDEX] & 7);
      DWORD transform = t[D3DTSS_TEXTURETRANSFORMFLAGS];
      st.transformCount = static_cast<uint8_t>(std::min<DWORD>(transform & 0xFF, 4));
      st.transformProjected = st.transformCount > 0 && (transform & D3DTTFF_PROJECTED) != 0;
    }
    k.specularEnable = 0;
  }
  if (vertexShader_ != nullptr) {
    // The shader does the vertex work: no lighting, fog factor or texture
    // transform of the fixed-function road.
    k.vertexShader = vertexShader_->serial();
    k.positionT = 0;
    k.lighting = 0;
    std::memset(k.lightType, 0, sizeof k.lightType);
    k.fogVertexMode = 0;
    k.rangeFog = 0;
  }
  DWORD alphaFunc = rs[D3DRS_ALPHAFUNC];
  const bool depthBound = depthStencil_ != nullptr;
  const bool stencilBound = depthBound && depthStencil_->format().stencil;
  // Alpha testing is left out of the key, and becomes ALWAYS, when the function is invalid or when
  // D3d9AlphaTestChangesNoPixel finds that no pixel would change. This requires a bound render
  // target.
  const bool alphaTest = rs[D3DRS_ALPHATESTENABLE] && alphaFunc >= D3DCMP_NEVER && alphaFunc <= D3DCMP_ALWAYS &&
                         !D3d9AlphaTestChangesNoPixel(rs, renderTarget_->format(), depthBound, stencilBound);
  k.alphaFunc = static_cast<uint8_t>(alphaTest ? alphaFunc : D3DCMP_ALWAYS);
  for (int i = 0; i < 4; ++i) k.outputBits[i] = renderTarget_->format().channelBits[i];
  return k;
}

// Makes the program for the current state current, compiling and caching it the first time. The
// fast path trusts keyDirty_ and the layout pointer. An equal key skips glUseProgram. On a compile
// or link failure, currentProgram_ is cleared, so the next draw builds the key again. The failed
// key is not cached.
bool D3d9Device::ApplyProgram(const D3D9_VERTEX_LAYOUT& layout, D3D9_PROGRAM** out) {
  if (!keyDirty_ && keyLayout_ == &layout && currentProgram_ != nullptr) {
    *out = currentProgram_;
    return true;
  }
  D3D9_PIPELINE_KEY key = BuildKey(layout);
  keyDirty_ = false;
  keyLayout_ = &layout;
  if (currentProgram_ != nullptr && key == currentKey_) {
    *out = currentProgram_;
    return true;
  }
  auto it = programs_.find(key);
  if (it == programs_.end()) {
    D3D9_PROGRAM p;
    GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    static const std::string kNone;
    const std::string& vertexGlsl = vertexShader_ != nullptr ? vertexShader_->glsl() : kNone;
    const std::string& pixelGlsl = pixelShader_ != nullptr ? pixelShader_->glsl() : kNone;
    // If the vertex shader fails to compile, the fragment shader is never compiled. The program is
    // still created so that the cleanup below stays the same.
    bool compiled = CompileShader(vs, D3d9VertexShaderSource(key, vertexGlsl)) &&
                    CompileShader(fs, D3d9FragmentShaderSource(key, pixelGlsl));
    p.program = glCreateProgram();
    glAttachShader(p.program, vs);
    glAttachShader(p.program, fs);
    glLinkProgram(p.program);
    // The linked program keeps its shaders, so the shader objects can be deleted at once.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
    if (!compiled || linked != GL_TRUE) {
      glDeleteProgram(p.program);
      currentProgram_ = nullptr;
      return false;
    }
    // Uniforms the generated program lacks get location -1, and GL ignores uploads to -1. That is
    // why ApplyUniforms can send groups without checking every location.
    auto loc = [&](const char* name) { return glGetUniformLocation(p.program, name); };
    p.screen = loc("uScreen");
    p.worldView = loc("uWorldView");
    p.projection = loc("uProjection");
    p.normalMatrix = loc("uNormalMatrix");
    p.textureMatrix = loc("uTextureMatrix");
    p.fog = loc("uFog");
    p.fogColor = loc("uFogColor");
    p.ambient = loc("uAmbient");
    p.material = loc("uMaterial");
    p.materialPower = loc("uMaterialPower");
    p.lightDiffuse = loc("uLightDiffuse");
    p.lightSpecular = loc("uLightSpecular");
    p.lightAmbient = loc("uLightAmbient");
    p.lightPosition = loc("uLightPosition");
    p.lightDirection = loc("uLightDirection");
    p.lightAttenuation = loc("uLightAttenuation");
    p.lightSpot = loc("uLightSpot");
    p.textureFactor = loc("uTextureFactor");
    p.stageConstant = loc("uStageConstant");
    p.alphaRef = loc("uAlphaRef");
    p.pixelFloat = loc("c");
    p.pixelInt = loc("ci");
    p.pixelBool = loc("cb");
    p.vertexFloat = loc("vc");
    p.vertexInt = loc("vci");
    p.vertexBool = loc("vcb");
    // The program must be current for glUniform1i. Each sampler, under either naming scheme, gets
    // unit s, the unit ApplyTextures binds for stage s. This never changes afterwards.
    glUseProgram(p.program);
    for (int s = 0; s < kD3d9MaxStages; ++s) {
      for (const char* prefix : {"uSampler", "s"}) {
        std::string name = prefix + std::to_string(s);
        GLint l = loc(name.c_str());
        if (l >= 0) glUniform1i(l, s);
      }
    }
    it = programs_.emplace(key, p).first;
  }
  currentKey_ = key;
  currentProgram_ = &it->second;
  glUseProgram(currentProgram_->program);
  *out = currentProgram_;
  return true;
}

// Uploads only the groups whose device serial differs from what this program last received.
// Because each program keeps its own serials, switching between cached programs resends just the
// groups that changed meanwhile.
void D3d9Device::ApplyUniforms(D3D9_PROGRAM& p, bool positionT) {
  if (p.screenSerial != screenSerial_) {
    p.screenSerial = screenSerial_;
    float screen[4] = {0, 0, 0, 0};
    if (positionT) {
      // These are scale factors from pixels to clip units: a 640-pixel-wide target gives 2/640 =
      // 0.003125.
      screen[0] = 2.0f / static_cast<float>(renderTarget_->width());
      screen[1] = 2.0f / static_cast<float>(renderTarget_->height());
    } else {
      // Half a pixel in clip units: Direct3D 9's pixel centres.
      screen[0] = 1.0f / static_cast<float>(viewport_.Width);
      // For an 800-wide viewport, this is 1/800, half of the 2/800 that one pixel spans.
      screen[1] = 1.0f / static_cast<float>(viewport_.Height);
    }
    glUniform4fv(p.screen, 1, screen);
  }
  if (p.transformSerial != transformSerial_) {
    p.transformSerial = transformSerial_;
    // Texture transforms apply to pre-transformed vertices too.
    if (p.textureMatrix >= 0) glUniformMatrix4fv(p.textureMatrix, 8, GL_FALSE, &textureMatrix_[0].m[0][0]);
    if (!positionT) {
      // World is applied before view, matching Direct3D's row vectors. The normal matrix is
      // derived from the same product.
      D3DMATRIX worldView = Multiply(world_, view_);
      glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
      glUniformMatrix4fv(p.projection, 1, GL_FALSE, &projection_.m[0][0]);
      float normal[9];
      NormalMatrix(worldView, normal);
      glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normal);
    }
  }
  // Only lit programs have uMaterial. Pre-transformed draws skip the whole group, and this
  // program's light serial stays stale until a lit draw uses it.
  if (!positionT && p.lightSerial != lightSerial_ && p.material >= 0) {
    p.lightSerial = lightSerial_;
    float ambient[4];
    ColorToFloats(renderStates_[D3DRS_AMBIENT], ambient);
    glUniform4fv(p.ambient, 1, ambient);
    const D3DCOLORVALUE material[4] = {material_.Diffuse, material_.Ambient, material_.Specular, material_.Emissive};
    glUniform4fv(p.material, 4, &material[0].r);
    glUniform1f(p.materialPower, material_.Power);
    // Each array has room for eight lights. Slots with no enabled light stay zero.
    float diffuse[32] = {}, specular[32] = {}, ambients[32] = {}, position[24] = {}, direction[24] = {};
    float attenuation[32] = {}, spot[24] = {};
    int n = 0;
    for (const auto& [index, slot] : lights_) {
      if (!slot.enabled) continue;
      if (n == kD3d9MaxLights) break;
      const D3DLIGHT9& l = slot.light;
      std::memcpy(&diffuse[4 * n], &l.Diffuse, 16);
      std::memcpy(&specular[4 * n], &l.Specular, 16);
      std::memcpy(&ambients[4 * n], &l.Ambient, 16);
      const D3DMATRIX& v = view_;
      for (int c = 0; c < 3; ++c) {
        // Light positions and directions move into eye space. Positions use the view's translation
        // row; directions do not, and are then normalised. A zero-length direction stays zero.
        position[3 * n + c] = l.Position.x * v.m[0][c] + l.Position.y * v.m[1][c] + l.Position.z * v.m[2][c] + v.m[3][c];
        direction[3 * n + c] = l.Direction.x * v.m[0][c] + l.Direction.y * v.m[1][c] + l.Direction.z * v.m[2][c];
      }
      float len = std::sqrt(direction[3 * n] * direction[3 * n] + direction[3 * n + 1] * direction[3 * n + 1] +
                            direction[3 * n + 2] * direction[3 * n + 2]);
      if (len > 0.0f) {
        for (int c = 0; c < 3; ++c) direction[3 * n + c] /= len;
      }
      attenuation[4 * n] = l.Range;
      attenuation[4 * n + 1] = l.Attenuation0;
      attenuation[4 * n + 2] = l.Attenuation1;
      attenuation[4 * n + 3] = l.Attenuation2;
      // Cosines of half the cone angles are stored, so Theta of π/2 gives cos(π/4) ≈ 0.707.
      spot[3 * n] = std::cos(l.Theta * 0.5f);
      spot[3 * n + 1] = std::cos(l.Phi * 0.5f);
      spot[3 * n + 2] = l.Falloff;
      ++n;
    }
    glUniform4fv(p.lightDiffuse, kD3d9MaxLights, diffuse);
    glUniform4fv(p.lightSpecular, kD3d9MaxLights, specular);
    glUniform4fv(p.lightAmbient, kD3d9MaxLights, ambients);
    glUniform3fv(p.lightPosition, kD3d9MaxLights, position);
    glUniform3fv(p.lightDirection, kD3d9MaxLights, direction);
    glUniform4fv(p.lightAttenuation, kD3d9MaxLights, attenuation);
    glUniform3fv(p.lightSpot, kD3d9MaxLights, spot);
  }
  if (p.colorSerial != colorSerial_) {
    p.colorSerial = colorSerial_;
    float factor[4], fogColor[4], constants[32];
    ColorToFloats(renderStates_[D3DRS_TEXTUREFACTOR], factor);
    ColorToFloats(renderStates_[D3DRS_FOGCOLOR], fogColor);
    for (int s = 0; s < kD3d9MaxStages; ++s) ColorToFloats(stageStates_[s][D3DTSS_CONSTANT], &constants[4 * s]);
    glUniform4fv(p.textureFactor, 1, factor);
    glUniform4fv(p.fogColor, 1, fogColor);
    glUniform4fv(p.stageConstant, kD3d9MaxStages, constants);
    // The reference is the low byte of ALPHAREF, an integer from 0 to 255.
    glUniform1i(p.alphaRef, static_cast<GLint>(renderStates_[D3DRS_ALPHAREF] & 0xFF));
    const float fog[3] = {AsFloat(renderStates_[D3DRS_FOGSTART]), AsFloat(renderStates_[D3DRS_FOGEND]),
                          AsFloat(renderStates_[D3DRS_FOGDENSITY])};
    glUniform3fv(p.fog, 1, fog);
  }
  if (p.constantSerial != constantSerial_ && (p.pixelFloat >= 0 || p.pixelInt >= 0 || p.pixelBool >= 0 ||
                                              p.vertexFloat >= 0 || p.vertexInt >= 0 || p.vertexBool >= 0)) {
    p.constantSerial = constantSerial_;
    // Whole constant arrays are sent. Float and int counts are the vector sizes divided by four,
    // because each register is a vec4.
    if (p.pixelFloat >= 0) glUniform4fv(p.pixelFloat, static_cast<GLsizei>(psConstF_.size() / 4), psConstF_.data());
    if (p.pixelInt >= 0) glUniform4iv(p.pixelInt, static_cast<GLsizei>(psConstI_.size() / 4), psConstI_.data());
    if (p.pixelBool >= 0) glUniform1iv(p.pixelBool, static_cast<GLsizei>(psConstB_.size()), psConstB_.data());
    if (p.vertexFloat >= 0) glUniform4fv(p.vertexFloat, static_cast<GLsizei>(vsConstF_.size() / 4), vsConstF_.data());
    if (p.vertexInt >= 0) glUniform4iv(p.vertexInt, static_cast<GLsizei>(vsConstI_.size() / 4), vsConstI_.data());
    if (p.vertexBool >= 0) glUniform1iv(p.vertexBool, static_cast<GLsizei>(vsConstB_.size()), vsConstB_.data());
  }
}

// Clamping the width and height at zero keeps an empty area from giving glScissor a negative size,
// which GL rejects.
void D3d9Device::ApplyScissor() {
  // Pre-transformed vertices ignore the viewport transform but are still
  // clipped to it; the scissor rectangle narrows both kinds further.
  const RECT r = Masked(D3d9ClipArea(viewport_, scissor_, renderStates_[D3DRS_SCISSORTESTENABLE] != 0));
  glScissor(r.left, r.top, std::max<LONG>(r.right - r.left, 0), std::max<LONG>(r.bottom - r.top, 0));
}

// Reapplies everything below when state changed or when the draw switches between pre-transformed
// and transformed vertices. Pre-transformed draws use the whole target and a 0–1 depth range,
// because their x, y and z are already final.
void D3d9Device::ApplyRasterState(bool positionT) {
  if (!rasterDirty_ && rasterPositionT_ == static_cast<int>(positionT)) return;
  rasterDirty_ = false;
  rasterPositionT_ = positionT;
  const DWORD* rs = renderStates_;
  if (positionT) {
    glViewport(0, 0, static_cast<GLsizei>(renderTarget_->width()), static_cast<GLsizei>(renderTarget_->height()));
    glDepthRange(0.0, 1.0);
  } else {
    glViewport(static_cast<GLint>(viewport_.X), static_cast<GLint>(viewport_.Y),
               static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
  }
  ApplyScissor();

  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    const D3D9_BLEND_SETUP b = D3d9BlendSetup(rs);
    glBlendFuncSeparate(b.source, b.destination, b.sourceAlpha, b.destinationAlpha);
    glBlendEquationSeparate(b.equation, b.equationAlpha);
    float factor[4];
    ColorToFloats(rs[D3DRS_BLENDFACTOR], factor);
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
  } else {
    glDisable(GL_BLEND);
  }

  DWORD write = rs[D3DRS_COLORWRITEENABLE];
  // Formats whose alpha reads as one never get alpha writes, so their alpha plane keeps the value
  // 1.
  bool alphaPlane = !renderTarget_->format().alphaIsOne;
  glColorMask((write & D3DCOLORWRITEENABLE_RED) != 0, (write & D3DCOLORWRITEENABLE_GREEN) != 0,
              (write & D3DCOLORWRITEENABLE_BLUE) != 0, alphaPlane && (write & D3DCOLORWRITEENABLE_ALPHA) != 0);

  // Depth testing needs a bound depth surface, whatever ZENABLE says.
  if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_ != nullptr) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  if ((bias != 0.0f || slope != 0.0f) && depthStencil_ != nullptr) {
    // Direct3D's bias is in depth units, GL's in steps of the depth buffer.
    float steps = depthStencil_->format().format == D3DFMT_D16 ? 65535.0f : 16777215.0f;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    glPolygonOffset(slope, bias * steps);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
  }

  if (rs[D3DRS_STENCILENABLE] && depthStencil_ != nullptr && depthStencil_->format().stencil) {
    glEnable(GL_STENCIL_TEST);
    // Only 8 bits of the reference, read mask and write mask are used.
    GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
    GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
    // Front faces are Direct3D's clockwise ones (see the cull mode).
    glStencilFuncSeparate(GL_FRONT, CompareFunction(rs[D3DRS_STENCILFUNC]), ref, mask);
    glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                        StencilOp(rs[D3DRS_STENCILPASS]));
    if (rs[D3DRS_TWOSIDEDSTENCILMODE]) {
      glStencilFuncSeparate(GL_BACK, CompareFunction(rs[D3DRS_CCW_STENCILFUNC]), ref, mask);
      glStencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_CCW_STENCILFAIL]), StencilOp(rs[D3DRS_CCW_STENCILZFAIL]),
                          StencilOp(rs[D3DRS_CCW_STENCILPASS]));
    } else {
      // With two-sided mode off, back faces use the front settings.
      glStencilFuncSeparate(GL_BACK, CompareFunction(rs[D3DRS_STENCILFUNC]), ref, mask);
      glStencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                          StencilOp(rs[D3DRS_STENCILPASS]));
    }
    glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
  } else {
    glDisable(GL_STENCIL_TEST);
  }

  // GL sees Direct3D's picture with y running the other way round, so
  // Direct3D's clockwise is GL's counter-clockwise: with counter-clockwise
  // as GL's front, D3DCULL_CW culls GL's front faces and D3DCULL_CCW its
  // back faces.
  glFrontFace(GL_CCW);
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    case D3DCULL_CCW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    default:
      glDisable(GL_CULL_FACE);
      break;
  }
  switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
      glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
      break;
    case D3DFILL_WIREFRAME:
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      break;
    default:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      break;
  }
  if (rs[D3DRS_DITHERENABLE]) {
    glEnable(GL_DITHER);
  } else {
    glDisable(GL_DITHER);
  }
  float size = AsFloat(rs[D3DRS_POINTSIZE]);
  // The negated test also catches NaN, so NaN and sizes below 1 become 1. The result is then
  // capped at the device's maximum point size.
  if (!(size >= 1.0f)) size = 1.0f;
  glPointSize(std::min(size, caps_.MaxPointSize));
}

// Sets the min and mag filters of stage s's sampler, forcing nearest filtering when point is true.
// Filter values from LINEAR upward count as linear. When the mip filter is not point, linear or
// anisotropic, mipmaps are not used. pointStage0_ records whether stage 0 is currently forced to
// point sampling.
void D3d9Device::ApplySamplerFilter(int s, bool point) {
  const DWORD* st = samplerStates_[s];
  GLuint sampler = samplers_[s];
  bool minLinear = !point && st[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  bool magLinear = !point && st[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
  GLenum minFilter;
  switch (st[D3DSAMP_MIPFILTER]) {
    case D3DTEXF_POINT:
      minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      break;
    case D3DTEXF_LINEAR:
    case D3DTEXF_ANISOTROPIC:
      minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      break;
    default:
      minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
      break;
  }
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  if (s == 0) pointStage0_ = point;
}

// Returns the texture coordinate set whose triangles may be point sampled without changing the
// result, or -1. This applies only to pre-transformed float4 positions with a bilinear,
// single-level first texture and untransformed float coordinates of at least two components. It
// reads currentKey_, so ApplyProgram must run first.
int D3d9Device::Stage0PointSampleSet(const D3D9_VERTEX_LAYOUT& layout) const {
  if (!layout.positionT || vertexShader_ != nullptr || textures_[0] == nullptr) return -1;
  const D3D9_VERTEX_ATTRIBUTE& position = layout.attributes[kD3d9AttrPosition];
  if (position.size != 4 || position.type != GL_FLOAT) return -1;
  const DWORD* st = samplerStates_[0];
  if (st[D3DSAMP_MINFILTER] != D3DTEXF_LINEAR || st[D3DSAMP_MAGFILTER] != D3DTEXF_LINEAR ||
      (st[D3DSAMP_MIPFILTER] != D3DTEXF_NONE && textures_[0]->levels() != 1) || st[D3DSAMP_MIPMAPLODBIAS] != 0 ||
      st[D3DSAMP_MAXMIPLEVEL] != 0) {
    return -1;
  }
  // The interpolated coordinates the first texture is sampled at: the
  // stage's own without a pixel shader, else those the shader reads.
  int stage = 0;
  if (pixelShader_ != nullptr) {
    // A negative value means the shader never samples the first texture.
    stage = pixelShader_->sampling()[0];
    if (stage < 0) return -1;
  } else if (currentKey_.stage[0].colorOp == D3DTOP_DISABLE) {
    return -1;
  }
  const D3D9_STAGE_KEY& coords = currentKey_.stage[stage];
  if (coords.transformCount != 0) return -1;
  int set = coords.texCoordIndex & 7;
  const D3D9_VERTEX_ATTRIBUTE& texCoords = layout.attributes[kD3d9AttrTexCoord0 + set];
  return texCoords.present && texCoords.type == GL_FLOAT && layout.texCoordComponents[set] >= 2 ? set : -1;
}

// Draws a triangle list as runs of consecutive triangles, each run texel-exact or not, switching
// stage 0's filter only when it changes. For example, triangles P, P, L, P give three draws of
// vertices 0–6, 6–9 and 9–12. The order of the triangles is kept, so blending gives the same
// result.
void D3d9Device::DrawTexelExactRuns(const uint8_t* vertices, UINT vertexCount, UINT stride, GLint first, int set) {
  const D3D9_VERTEX_LAYOUT& layout = *CurrentLayout();
  D3D9_TEXEL_EXACT_LAYOUT exact;
  exact.stride = stride;
  exact.positionOffset = layout.attributes[kD3d9AttrPosition].offset;
  exact.texCoordOffset = layout.attributes[kD3d9AttrTexCoord0 + set].offset;
  exact.textureWidth = textures_[0]->width();
  exact.textureHeight = textures_[0]->height();
  // Consecutive triangles of one kind go as one draw, in their order.
  UINT runStart = 0;
  bool runPoint = false;
  for (UINT v = 0; v < vertexCount; v += 3) {
    bool point = D3d9TriangleIsTexelExact(vertices + static_cast<size_t>(v) * stride, exact);
    // The first triangle only opens a run. Each later change of kind draws the run that just
    // ended.
    if (v > 0 && point == runPoint) continue;
    if (v > runStart) {
      if (pointStage0_ != runPoint) ApplySamplerFilter(0, runPoint);
      glDrawArrays(GL_TRIANGLES, first + static_cast<GLint>(runStart), static_cast<GLsizei>(v - runStart));
    }
    runStart = v;
    runPoint = point;
  }
  // The last run is drawn here, whatever its kind.
  if (pointStage0_ != runPoint) ApplySamplerFilter(0, runPoint);
  glDrawArrays(GL_TRIANGLES, first + static_cast<GLint>(runStart), static_cast<GLsizei>(vertexCount - runStart));
}

// Binds stage s's texture to unit s and skips binds that boundGl_ already matches. Without a pixel
// shader, binding stops at the first disabled stage. When sampler states changed, all eight
// samplers are rebuilt and bound, and stage 0's filter goes back to normal.
void D3d9Device::ApplyTextures(const D3D9_PIPELINE_KEY& key) {
  for (int s = 0; s < kD3d9MaxStages; ++s) {
    if (key.pixelShader == 0 && key.stage[s].colorOp == D3DTOP_DISABLE) break;
    if (!key.stage[s].hasTexture) continue;
    GLuint gl = textures_[s]->gl();
    if (boundGl_[s] != gl) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s));
      glBindTexture(GL_TEXTURE_2D, gl);
      boundGl_[s] = gl;
    }
  }
  if (!samplersDirty_) return;
  samplersDirty_ = false;
  for (int s = 0; s < kD3d9MaxStages; ++s) {
    const DWORD* st = samplerStates_[s];
    GLuint sampler = samplers_[s];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(st[D3DSAMP_ADDRESSU], hasMirrorClamp_)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(st[D3DSAMP_ADDRESSV], hasMirrorClamp_)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(st[D3DSAMP_ADDRESSW], hasMirrorClamp_)));
    ApplySamplerFilter(s, false);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(st[D3DSAMP_MIPMAPLODBIAS]));
    // Direct3D's MAXMIPLEVEL is the most detailed level allowed, which is GL's minimum LOD. A
    // value of 2 limits sampling to level 2 and smaller levels.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(st[D3DSAMP_MAXMIPLEVEL]));
    if (hasAnisotropy_) {
      bool anisotropic = st[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || st[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
      float amount = anisotropic ? std::clamp(static_cast<float>(st[D3DSAMP_MAXANISOTROPY]), 1.0f, maxAnisotropy_) : 1.0f;
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, amount);
    }
    float border[4];
    ColorToFloats(st[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glBindSampler(static_cast<GLuint>(s), sampler);
  }
}

// Appends data to a stream buffer at the next multiple of alignment and returns its offset.
// Position 1000 with alignment 24 gives 1008. When the data does not fit, new storage is allocated
// and writing restarts at 0. Between those reallocations, each range is written once, which is why
// the unsynchronised mapping never overwrites bytes a queued draw still reads.
GLintptr D3d9Device::StreamData(GLuint buffer, GLenum target, GLsizeiptr* capacity, GLintptr* position,
                                const void* data, GLsizeiptr size, GLsizeiptr alignment) {
  glBindBuffer(target, buffer);
  GLintptr at = (*position + alignment - 1) / alignment * alignment;
  if (at + size > *capacity) {
    // Orphan the storage: the draws still reading the old one keep it.
    *capacity = std::max(kStreamBufferSize, size);
    glBufferData(target, *capacity, nullptr, GL_STREAM_DRAW);
    at = 0;
  }
  void* p = glMapBufferRange(target, at, size, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  if (p != nullptr) {
    std::memcpy(p, data, static_cast<size_t>(size));
    glUnmapBuffer(target);
  } else {
    // When mapping fails, glBufferSubData writes the same range instead.
    glBufferSubData(target, at, size, data);
  }
  *position = at + size;
  return at;
}

// Validates the layout, stride and data size. A draw with no primitives, or one made while the
// device is lost, returns success without drawing. During frame recording, the draw is stored.
// Otherwise the target write is noted, with the flag set when depth or stencil may be written.
HRESULT D3d9Device::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount,
                         UINT stride, const void* indices, D3DFORMAT indexFormat, UINT indexCount, UINT minIndex) {
  const D3D9_VERTEX_LAYOUT* layout = CurrentLayout();
  if (layout == nullptr || stride == 0 || stride < layout->stride) return D3DERR_INVALIDCALL;
  if (uint64_t{vertexCount} * stride > kMaxDrawBytes) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0 || lost_) return D3D_OK;
  if (RecordsFrame()) {
    RecordDraw(type, primitiveCount, vertices, vertexCount, stride, indices, indexFormat, indexCount, minIndex);
    return D3D_OK;
  }
  NoteTargetWrite(renderStates_[D3DRS_ZENABLE] != D3DZB_FALSE || renderStates_[D3DRS_STENCILENABLE] != 0);
  return DrawNow(type, primitiveCount, vertices, vertexCount, stride, indices, indexFormat, indexCount, minIndex);
}

// The order matters. ApplyTarget sets rasterDirty_ for ApplyRasterState, and ApplyProgram updates
// currentKey_, which ApplyTextures and Stage0PointSampleSet read.
HRESULT D3d9Device::DrawNow(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount,
                            UINT stride, const void* indices, D3DFORMAT indexFormat, UINT indexCount, UINT minIndex) {
  const D3D9_VERTEX_LAYOUT* layout = CurrentLayout();
  MakeCurrent();
  ApplyTarget();
  D3D9_PROGRAM* program = nullptr;
  if (!ApplyProgram(*layout, &program)) return D3DERR_DRIVERINTERNALERROR;
  // A vertex shader's output is in clip space, whatever the vertex format.
  const bool positionT = layout->positionT && vertexShader_ == nullptr;
  ApplyRasterState(positionT);
  if (masking_) ApplyScissor();
  ApplyUniforms(*program, positionT);
  ApplyTextures(currentKey_);

  GLsizeiptr bytes = static_cast<GLsizeiptr>(vertexCount) * stride;
  GLintptr at = StreamData(vertexBuffer_, GL_ARRAY_BUFFER, &vertexCapacity_, &vertexPosition_, vertices, bytes, stride);
  // The stream offset is a whole number of vertices, so the attribute
  // pointers stay as they are and the draw starts at a vertex number.
  GLint first = static_cast<GLint>(at / stride);
  // Attribute pointers hold offsets within the stream buffer, and StreamData keeps it bound, so
  // they are respecified only when the layout or stride changes.
  if (boundLayout_ != layout || boundStride_ != stride) {
    for (int slot = 0; slot < kD3d9AttrCount; ++slot) {
      const D3D9_VERTEX_ATTRIBUTE& a = layout->attributes[slot];
      GLuint index = static_cast<GLuint>(slot);
      if (a.present) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, a.size, a.type, a.normalized, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(a.offset)));
      } else {
        glDisableVertexAttribArray(index);
      }
    }
    boundLayout_ = layout;
    boundStride_ = stride;
  }
  GLenum mode = GL_TRIANGLES;
  UINT needed = 0;
  // The callers have already validated the type, so the result is not checked here.
  VertexCountFor(type, primitiveCount, &needed, &mode);
  // Only non-indexed triangle lists are split into texel-exact runs.
  int pointSet = indices == nullptr && mode == GL_TRIANGLES ? Stage0PointSampleSet(*layout) : -1;
  if (pointSet >= 0) {
    DrawTexelExactRuns(vertices, needed, stride, first, pointSet);
  } else if (indices == nullptr) {
    // Stage 0 goes back to its normal filter if an earlier draw left it on point sampling.
    if (pointStage0_) ApplySamplerFilter(0, false);
    glDrawArrays(mode, first, static_cast<GLsizei>(needed));
  } else {
    if (pointStage0_) ApplySamplerFilter(0, false);
    GLsizeiptr indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    GLintptr indexAt = StreamData(indexBuffer_, GL_ELEMENT_ARRAY_BUFFER, &indexCapacity_, &indexPosition_, indices,
                                  indexSize * indexCount, indexSize);
    // Indices keep their absolute values, and the uploaded vertices start at minIndex, so the base
    // vertex subtracts it. With minIndex 100 and first 50, index 100 reads streamed vertex 50.
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(indexCount),
                             indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(indexAt)),
                             first - static_cast<GLint>(minIndex));
  }
  return D3D_OK;
}

HRESULT D3d9Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  UINT count;
  GLenum mode;
  // The vertex count comes from the primitive type and count, so no separate count is passed in.
  if (vertices == nullptr || !VertexCountFor(type, primitiveCount, &count, &mode)) return D3DERR_INVALIDCALL;
  return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), count, stride, nullptr, D3DFMT_UNKNOWN, 0,
              0);
}

// Every index must lie in the range starting at minIndex and spanning vertexCount vertices. With
// minIndex 10 and vertexCount 5, only 10 to 14 pass. Only those vertices, starting minIndex
// strides into the caller's data, are streamed.
HRESULT D3d9Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) {
  UINT count;
  GLenum mode;
  if (vertices == nullptr || indices == nullptr || vertexCount == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) ||
      !VertexCountFor(type, primitiveCount, &count, &mode)) {
    return D3DERR_INVALIDCALL;
  }
  // Every index must name one of the vertices handed over.
  uint64_t end = uint64_t{minIndex} + vertexCount;
  for (UINT i = 0; i < count; ++i) {
    uint32_t index = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[i]
                                                   : static_cast<const uint16_t*>(indices)[i];
    if (index < minIndex || index >= end) return D3DERR_INVALIDCALL;
  }
  const uint8_t* first = static_cast<const uint8_t*>(vertices) + static_cast<size_t>(minIndex) * stride;
  return Draw(type, primitiveCount, first, vertexCount, stride, indices, indexFormat, count, minIndex);
}

HRESULT D3d9Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  UINT count;
  GLenum mode;
  if (stream_ == nullptr || !VertexCountFor(type, primitiveCount, &count, &mode)) return D3DERR_INVALIDCALL;
  // Bounds are checked in 64 bits, so a large startVertex or count cannot wrap past the end of the
  // stream data.
  uint64_t begin = streamOffset_ + uint64_t{startVertex} * streamStride_;
  if (begin + uint64_t{count} * streamStride_ > stream_->data().size()) return D3DERR_INVALIDCALL;
  return Draw(type, primitiveCount, stream_->data().data() + begin, count, streamStride_, nullptr, D3DFMT_UNKNOWN, 0,
              0);
}

// Index bytes are read with memcpy because the offset into the buffer may not be aligned. The
// first vertex read is streamOffset_ + (baseVertex + minIndex) × stride. For example, an offset of
// 0, baseVertex −4, minIndex 10 and stride 32 give byte 192, and a negative result fails the call.
HRESULT D3d9Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                         UINT startIndex, UINT primitiveCount) {
  UINT count;
  GLenum mode;
  if (stream_ == nullptr || indices_ == nullptr || vertexCount == 0 ||
      !VertexCountFor(type, primitiveCount, &count, &mode)) {
    return D3DERR_INVALIDCALL;
  }
  D3DFORMAT format = indices_->format();
  size_t indexSize = format == D3DFMT_INDEX32 ? 4 : 2;
  if ((uint64_t{startIndex} + count) * indexSize > indices_->data().size()) return D3DERR_INVALIDCALL;
  const uint8_t* indexData = indices_->data().data() + static_cast<size_t>(startIndex) * indexSize;
  uint64_t end = uint64_t{minIndex} + vertexCount;
  for (UINT i = 0; i < count; ++i) {
    uint32_t index;
    if (indexSize == 4) {
      std::memcpy(&index, indexData + 4 * i, 4);
    } else {
      uint16_t v;
      std::memcpy(&v, indexData + 2 * i, 2);
      index = v;
    }
    if (index < minIndex || index >= end) return D3DERR_INVALIDCALL;
  }
  int64_t begin = static_cast<int64_t>(streamOffset_) + (int64_t{baseVertex} + minIndex) * streamStride_;
  if (begin < 0 || static_cast<uint64_t>(begin) + uint64_t{vertexCount} * streamStride_ > stream_->data().size()) {
    return D3DERR_INVALIDCALL;
  }
  return Draw(type, primitiveCount, stream_->data().data() + begin, vertexCount, streamStride_, indexData, format,
              count, minIndex);
}
