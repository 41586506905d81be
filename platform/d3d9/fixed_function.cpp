// GLSL generation for the fixed-function pipeline.
//
// Vertex side: pre-transformed vertices map pixel coordinates straight to the
// render target, with Direct3D 9's pixel centres (a pixel's centre is at its
// integer coordinate, half a pixel before GL's); transformed ones go through
// world-view and projection, then into GL's clip space (y down the target,
// depth 0..w instead of -w..w, the same half-pixel shift). Lighting, fog and
// texture-coordinate transforms follow the fixed-function rules.
//
// Pixel side: the texture-stage cascade, each stage clamped to 0..1, the
// specular add, the alpha test on the 0-255 scale, then fog.
#include "platform/d3d9/fixed_function.h"

#include <cstring>
#include <sstream>

namespace {

// The name of the local that holds stage s's sample, for example "tex2"; it is declared in the
// fragment's main only for stages where UsesTexture holds.
std::string StageTex(int s) { return "tex" + std::to_string(s); }

// A stage argument as a vec4 expression.
std::string Arg(uint8_t arg, int stage) {
  std::string reg;
  // The low bits choose the register; the modifier bits are applied after the switch.
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      reg = "vDiffuse";
      break;
    case D3DTA_CURRENT:
      // At stage 0 no stage has run yet, so the current colour is the interpolated diffuse.
      reg = stage == 0 ? "vDiffuse" : "cur";
      break;
    case D3DTA_TEXTURE:
      reg = StageTex(stage);
      break;
    case D3DTA_TFACTOR:
      reg = "uTextureFactor";
      break;
    case D3DTA_SPECULAR:
      reg = "vSpecular";
      break;
    case D3DTA_TEMP:
      reg = "temp";
      break;
    case D3DTA_CONSTANT:
      reg = "uStageConstant[" + std::to_string(stage) + "]";
      break;
    default:
      // An unknown selector reads as zero and does not fail.
      reg = "vec4(0.0)";
      break;
  }
  // Complement comes before replicate, so TEXTURE with both modifiers at stage 1 gives "(vec4(1.0)
  // - tex1).aaaa".
  if (arg & D3DTA_COMPLEMENT) reg = "(vec4(1.0) - " + reg + ")";
  if (arg & D3DTA_ALPHAREPLICATE) reg = reg + ".aaaa";
  return reg;
}

// Decides whether a stage's texN local must be declared; the BLENDTEXTUREALPHA operations read
// texN.a even when no argument names the texture.
bool UsesTexture(const D3D9_STAGE_KEY& st) {
  auto isTex = [](uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  for (int i = 0; i < 3; ++i) {
    if (isTex(st.colorArg[i]) || isTex(st.alphaArg[i])) return true;
  }
  return st.colorOp == D3DTOP_BLENDTEXTUREALPHA || st.colorOp == D3DTOP_BLENDTEXTUREALPHAPM ||
         st.alphaOp == D3DTOP_BLENDTEXTUREALPHA || st.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
}

// The operation on arguments a0, a1, a2 (vec4 expressions), producing the
// swizzle `sw` ("rgb" or "a").
std::string Op(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2, const std::string& sw,
               int stage) {
  // Wraps and swizzles an argument: for example, "tex0" with "rgb" becomes "(tex0).rgb".
  auto c = [&](const std::string& e) { return "(" + e + ")." + sw; };
  std::string x1 = c(a1), x2 = c(a2), x0 = c(a0);
  std::string cur = stage == 0 ? "vDiffuse" : "cur";
  // mix(x2, x1, alpha) equals x1 * alpha + x2 * (1 - alpha), so alpha 1 gives argument 1.
  auto blend = [&](const std::string& alpha) { return "mix(" + x2 + ", " + x1 + ", " + alpha + ")"; };
  switch (op) {
    case D3DTOP_SELECTARG2:
      return x2;
    case D3DTOP_MODULATE:
      return x1 + " * " + x2;
    case D3DTOP_MODULATE2X:
      return x1 + " * " + x2 + " * 2.0";
    case D3DTOP_MODULATE4X:
      return x1 + " * " + x2 + " * 4.0";
    case D3DTOP_ADD:
      return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED:
      // For example, 0.7 + 0.6 - 0.5 = 0.8; the result is clamped by the caller.
      return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
      return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
      return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH:
      // a + b - a*b; for example, 0.5 and 0.5 give 0.75, and the result never goes above 1 for
      // inputs in 0..1.
      return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA:
      return blend("vDiffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA:
      return blend(StageTex(stage) + ".a");
    case D3DTOP_BLENDFACTORALPHA:
      return blend("uTextureFactor.a");
    case D3DTOP_BLENDTEXTUREALPHAPM:
      // Argument 2 is scaled by the inverse texture alpha and argument 1 is added as it is, the
      // premultiplied form of BLENDTEXTUREALPHA.
      return x1 + " + " + x2 + " * (1.0 - " + StageTex(stage) + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
      return blend(cur + ".a");
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      // These operations mix a1's alpha into colour, so they use the raw arguments and not x1/x2;
      // for the alpha swizzle they only select argument 1.
      return sw == "a" ? x1 : "(" + a1 + ").rgb + (" + a1 + ").a * (" + a2 + ").rgb";
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return sw == "a" ? x1 : "(" + a1 + ").rgb * (" + a2 + ").rgb + (" + a1 + ").aaa";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return sw == "a" ? x1 : "(1.0 - (" + a1 + ").a) * (" + a2 + ").rgb + (" + a1 + ").rgb";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return sw == "a" ? x1 : "(vec3(1.0) - (" + a1 + ").rgb) * (" + a2 + ").rgb + (" + a1 + ").aaa";
    case D3DTOP_DOTPRODUCT3: {
      // Maps each channel from 0..1 to -0.5..0.5 and scales by 4: two arguments of (1, 0.5, 0.5)
      // give 0.25 * 4 = 1.0; the result is replicated into vec3 for colour.
      std::string d = "dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5) * 4.0";
      return sw == "a" ? d : "vec3(" + d + ")";
    }
    case D3DTOP_MULTIPLYADD:
      return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP:
      // mix(x2, x1, x0) equals x0 * x1 + (1 - x0) * x2.
      return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    case D3DTOP_SELECTARG1:
    default:  // PREMODULATE and bump mapping are not carried (not in the caps)
      return x1;
  }
}

// Three outcomes: nullptr for NEVER, where the caller discards every pixel; an empty string for
// ALWAYS or an unknown function, where no test is written; otherwise a GLSL operator.
const char* CompareOp(uint8_t func) {
  switch (func) {
    case D3DCMP_NEVER:
      return nullptr;
    case D3DCMP_LESS:
      return "<";
    case D3DCMP_EQUAL:
      return "==";
    case D3DCMP_LESSEQUAL:
      return "<=";
    case D3DCMP_GREATER:
      return ">";
    case D3DCMP_NOTEQUAL:
      return "!=";
    case D3DCMP_GREATEREQUAL:
      return ">=";
    default:
      return "";  // always
  }
}

// The fog factor (1 = no fog) from a distance.
std::string FogFormula(uint8_t mode, const std::string& d) {
  // uFog holds start, end and density in x, y and z. Linear with start 10, end 110 and d 60 gives
  // 50 / 100 = 0.5; the max only guards equal start and end.
  switch (mode) {
    case D3DFOG_EXP:
      return "exp(-uFog.z * " + d + ")";
    case D3DFOG_EXP2:
      return "exp(-(uFog.z * " + d + ") * (uFog.z * " + d + "))";
    case D3DFOG_LINEAR:
      return "(uFog.y - " + d + ") / max(uFog.y - uFog.x, 1e-20)";
    default:
      // NONE or an unknown mode gives factor 1, which is no fog.
      return "1.0";
  }
}

// A vertex colour is used only when the vertex has one; otherwise the material constant is used,
// so an ambient source of COLOR2 without specular gives uMaterial[1].
std::string MaterialSource(uint8_t source, const D3D9_PIPELINE_KEY& key, const char* material) {
  if (source == D3DMCS_COLOR1 && key.hasDiffuse) return "inDiffuse";
  if (source == D3DMCS_COLOR2 && key.hasSpecular) return "inSpecular";
  return material;
}

// What follows the colour of a pixel on either road: the alpha test on the
// 0-255 scale, fog, and the rounding to a narrow target's steps.
void WritePixelTail(std::ostringstream& s, const D3D9_PIPELINE_KEY& key) {
  const char* cmp = CompareOp(key.alphaFunc);
  if (cmp == nullptr) {
    s << "  discard;\n";
  } else if (cmp[0] != '\0') {
    // Alpha is rounded to the nearest step: 0.5 becomes int(128.0) = 128, which passes
    // GREATEREQUAL against a reference of 128.
    s << "  if (!(int(cur.a * 255.0 + 0.5) " << cmp << " uAlphaRef)) discard;\n";
  }
  if (key.fogEnable) {
    // With table fog vFog carries a depth, and the factor is computed per pixel; otherwise vFog is
    // already the factor.
    if (key.fogTableMode != D3DFOG_NONE) {
      s << "  float f = clamp(" << FogFormula(key.fogTableMode, "vFog") << ", 0.0, 1.0);\n";
    } else {
      s << "  float f = clamp(vFog, 0.0, 1.0);\n";
    }
    // f = 1 keeps the colour and f = 0 gives the full fog colour.
    s << "  cur.rgb = mix(uFogColor.rgb, cur.rgb, f);\n";
  }
  // Narrow targets get each channel rounded to its step here, so that what
  // they store does not depend on how the GL driver converts.
  static const char* const kChannel[4] = {"r", "g", "b", "a"};
  for (int i = 0; i < 4; ++i) {
    if (key.outputBits[i] == 0) continue;
    // For example, 5 bits give 31 steps, and 0.5 becomes floor(15.5 + 0.5) / 31 = 16/31; channels
    // with 0 bits are left as they are.
    float steps = static_cast<float>((1 << key.outputBits[i]) - 1);
    s << "  cur." << kChannel[i] << " = floor(clamp(cur." << kChannel[i] << ", 0.0, 1.0) * " << steps << " + 0.5) / "
      << steps << ";\n";
  }
}

void WriteTexCoordDeclarations(std::ostringstream& s, const char* direction) {
  // Declares all kD3d9MaxStages names whether or not they are used, so the user-shader vertex and
  // fragment sides match by name.
  for (int i = 0; i < kD3d9MaxStages; ++i) s << direction << " vec4 vTex" << i << ";\n";
}

// The shader text must define ps_main; its constants c, ci and cb and its samplers s0 onwards are
// declared ahead of it under those names.
std::string UserFragmentSource(const D3D9_PIPELINE_KEY& key, const std::string& shader) {
  std::ostringstream s;
  const char* shade = key.flat ? "flat " : "";
  s << "#version 330 core\n"
    << shade << "in vec4 vDiffuse;\n"
    << shade << "in vec4 vSpecular;\n"
    << "in float vFog;\n";
  WriteTexCoordDeclarations(s, "in");
  s << "uniform vec4 c[224];\n"
       "uniform ivec4 ci[16];\n"
       "uniform bool cb[16];\n";
  for (int i = 0; i < kD3d9MaxStages; ++i) s << "uniform sampler2D s" << i << ";\n";
  s << "uniform int uAlphaRef;\n"
       "uniform vec4 uFogColor;\n"
       "uniform vec3 uFog;\n"
       "out vec4 outColor;\n"
       "#line 1\n"
    << shader << "\n"
    << "void main() {\n"
       "  vec4 cur = clamp(ps_main(), 0.0, 1.0);\n";
  WritePixelTail(s, key);
  s << "  outColor = cur;\n"
       "}\n";
  return s.str();
}

// The shader text must define vs_main and write oPos, oD0, oD1, oFog and oT0 to oT7; outputs it
// leaves alone keep these defaults: white diffuse, black specular and no fog.
std::string UserVertexSource(const D3D9_PIPELINE_KEY& key, const std::string& shader) {
  std::ostringstream s;
  const char* shade = key.flat ? "flat " : "";
  s << "#version 330 core\n"
       "layout(location = 0) in vec4 vPosition;\n"
       "layout(location = 1) in vec3 vNormal;\n"
       "layout(location = 2) in vec4 vColor0;\n"
       "layout(location = 3) in vec4 vColor1;\n";
  // Texture sets take locations 5 to 12, the same as on the fixed-function road.
  for (int i = 0; i < 8; ++i) s << "layout(location = " << 5 + i << ") in vec4 vTexCoord" << i << ";\n";
  s << "uniform vec4 vc[256];\n"
       "uniform ivec4 vci[16];\n"
       "uniform bool vcb[16];\n"
       "uniform vec4 uScreen;\n"
    << shade << "out vec4 vDiffuse;\n"
    << shade << "out vec4 vSpecular;\n"
    << "out float vFog;\n";
  WriteTexCoordDeclarations(s, "out");
  s << "vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
       "vec4 oD0 = vec4(1.0);\n"
       "vec4 oD1 = vec4(0.0);\n"
       "float oFog = 1.0;\n";
  for (int i = 0; i < 8; ++i) s << "vec4 oT" << i << " = vec4(0.0);\n";
  // z' = 2z - w maps Direct3D's 0..w depth to GL's -w..w: z = 0 gives -w, and z = w gives w.
  s << "#line 1\n" << shader << "\n"
    << "void main() {\n"
       "  vs_main();\n"
       // Direct3D's clip space into GL's, as the fixed-function road does.
       "  vec4 clip = oPos;\n"
       "  clip.y = -clip.y;\n"
       "  clip.z = 2.0 * clip.z - clip.w;\n"
       "  clip.xy += uScreen.xy * clip.w;\n"
       "  gl_Position = clip;\n"
       "  vDiffuse = clamp(oD0, 0.0, 1.0);\n"
       "  vSpecular = clamp(oD1, 0.0, 1.0);\n"
       "  vFog = oFog;\n";
  for (int i = 0; i < 8; ++i) s << "  vTex" << i << " = oT" << i << ";\n";
  s << "}\n";
  return s.str();
}

}  // namespace

// Equality holds only when every byte matches, padding included, so keys must be built with the
// same bytes in any padding.
bool operator==(const D3D9_PIPELINE_KEY& a, const D3D9_PIPELINE_KEY& b) {
  return std::memcmp(&a, &b, sizeof(D3D9_PIPELINE_KEY)) == 0;
}

size_t D3D9_PIPELINE_KEY_HASH::operator()(const D3D9_PIPELINE_KEY& key) const {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&key);
  // 64-bit FNV-1a over the same raw bytes that operator== compares, so equal keys always hash
  // alike.
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < sizeof(key); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return static_cast<size_t>(h);
}

std::string D3d9VertexShaderSource(const D3D9_PIPELINE_KEY& key, const std::string& shader) {
  if (key.vertexShader != 0) return UserVertexSource(key, shader);
  std::ostringstream s;
  const char* shade = key.flat ? "flat " : "";
  // A pixel shader reads the coordinates of every stage (t0..t7).
  const bool allStages = key.pixelShader != 0;
  s << "#version 330 core\n"
       "layout(location = 0) in vec4 inPosition;\n"
       "layout(location = 1) in vec3 inNormal;\n"
       "layout(location = 2) in vec4 inDiffuse;\n"
       "layout(location = 3) in vec4 inSpecular;\n";
  for (int i = 0; i < 8; ++i) {
    // Only sets with components are declared, so a set the vertex lacks is never named in the
    // shader.
    if (key.texCoordComponents[i]) s << "layout(location = " << 5 + i << ") in vec4 inTex" << i << ";\n";
  }
  s << "uniform vec4 uScreen;\n"
       "uniform mat4 uWorldView;\n"
       "uniform mat4 uProjection;\n"
       "uniform mat3 uNormalMatrix;\n"
       "uniform mat4 uTextureMatrix[8];\n"
       "uniform vec3 uFog;\n"
       "uniform vec4 uAmbient;\n"
       "uniform vec4 uMaterial[4];\n"  // diffuse, ambient, specular, emissive
       "uniform float uMaterialPower;\n"
       "uniform vec4 uLightDiffuse[8];\n"
       "uniform vec4 uLightSpecular[8];\n"
       "uniform vec4 uLightAmbient[8];\n"
       "uniform vec3 uLightPosition[8];\n"
       "uniform vec3 uLightDirection[8];\n"
       "uniform vec4 uLightAttenuation[8];\n"  // range, a0, a1, a2
       "uniform vec3 uLightSpot[8];\n"         // cos(theta / 2), cos(phi / 2), falloff
       << shade << "out vec4 vDiffuse;\n"
       << shade << "out vec4 vSpecular;\n"
       << "out float vFog;\n";
  for (int st = 0; st < kD3d9MaxStages; ++st) {
    // Stages end at the first disabled colour operation unless a pixel shader reads them all.
    if (!allStages && key.stage[st].colorOp == D3DTOP_DISABLE) break;
    if (allStages || key.stage[st].hasTexture) s << "out vec4 vTex" << st << ";\n";
  }
  s << "void main() {\n";

  // Position.
  if (key.positionT) {
    // Pre-transformed vertices carry 1/w; a w of 0 or less is taken as 1, so with w = 0.5 the
    // position is scaled by 2, and depth 0..1 maps to -1..1 before that scaling.
    s << "  float w = inPosition.w > 0.0 ? 1.0 / inPosition.w : 1.0;\n"
         "  vec2 ndc = (inPosition.xy + 0.5) * uScreen.xy - 1.0;\n"
         "  gl_Position = vec4(ndc * w, (inPosition.z * 2.0 - 1.0) * w, w);\n"
         "  vec4 eye = vec4(inPosition.xyz, 1.0);\n";
  } else {
    s << "  vec4 eye = uWorldView * vec4(inPosition.xyz, 1.0);\n"
         "  vec4 clip = uProjection * eye;\n"
         "  clip.y = -clip.y;\n"
         "  clip.z = 2.0 * clip.z - clip.w;\n"
         "  clip.xy += uScreen.xy * clip.w;\n"
         "  gl_Position = clip;\n";
  }

  // Colours.
  if (key.lighting) {
    // Without a normal, N is zero, so diffuse and specular add nothing, and only ambient and
    // emissive remain.
    s << "  vec3 N = uNormalMatrix * " << (key.hasNormal ? "inNormal" : "vec3(0.0)") << ";\n";
    if (key.normalizeNormals) s << "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    // A non-local viewer looks along -z for every vertex; a local one looks from the vertex to the
    // eye origin.
    s << "  vec3 V = " << (key.localViewer ? "normalize(-eye.xyz)" : "vec3(0.0, 0.0, -1.0)") << ";\n"
      << "  vec4 mDiffuse = " << MaterialSource(key.diffuseSource, key, "uMaterial[0]") << ";\n"
      << "  vec4 mAmbient = " << MaterialSource(key.ambientSource, key, "uMaterial[1]") << ";\n"
      << "  vec4 mSpecular = " << MaterialSource(key.specularSource, key, "uMaterial[2]") << ";\n"
      << "  vec4 mEmissive = " << MaterialSource(key.emissiveSource, key, "uMaterial[3]") << ";\n"
      << "  vec3 ambient = uAmbient.rgb;\n"
         "  vec3 diffuse = vec3(0.0);\n"
         "  vec3 specular = vec3(0.0);\n";
    for (int i = 0; i < kD3d9MaxLights; ++i) {
      uint8_t type = key.lightType[i];
      // Slot type 0 means no light, and such slots emit no code.
      if (type == 0) continue;
      s << "  {\n";
      if (type == D3DLIGHT_DIRECTIONAL) {
        s << "    vec3 L = -uLightDirection[" << i << "];\n"
          << "    float att = 1.0;\n";
      } else {
        s << "    vec3 toLight = uLightPosition[" << i << "] - eye.xyz;\n"
          << "    float d = length(toLight);\n"
          << "    vec3 L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);\n"
          << "    vec4 a = uLightAttenuation[" << i << "];\n"
          << "    float att = d > a.x ? 0.0 : 1.0 / max(a.y + a.z * d + a.w * d * d, 1e-20);\n";
        if (type == D3DLIGHT_SPOT) {
          s << "    vec3 sp = uLightSpot[" << i << "];\n"
            << "    float rho = dot(-L, uLightDirection[" << i << "]);\n"
            << "    float spot = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : "
               "pow(max((rho - sp.y) / max(sp.x - sp.y, 1e-20), 0.0), sp.z));\n"
            << "    att *= spot;\n";
        }
      }
      s << "    ambient += uLightAmbient[" << i << "].rgb * att;\n"
        << "    float nl = max(dot(N, L), 0.0);\n"
        << "    diffuse += uLightDiffuse[" << i << "].rgb * nl * att;\n";
      if (key.specularEnable) {
        // Specular is computed only on the lit side, with the half vector between light and view.
        s << "    if (nl > 0.0) {\n"
          << "      vec3 H = normalize(L + V);\n"
          << "      specular += uLightSpecular[" << i << "].rgb * pow(max(dot(N, H), 0.0), uMaterialPower) * att;\n"
          << "    }\n";
      }
      s << "  }\n";
    }
    // Diffuse alpha comes from the material's diffuse alpha and specular alpha from its specular
    // alpha; both colours are clamped to 0..1.
    s << "  vDiffuse = clamp(vec4(mEmissive.rgb + ambient * mAmbient.rgb + diffuse * mDiffuse.rgb, mDiffuse.a), "
         "0.0, 1.0);\n"
         "  vSpecular = clamp(vec4(specular * mSpecular.rgb, mSpecular.a), 0.0, 1.0);\n";
  } else {
    s << "  vDiffuse = " << (key.hasDiffuse ? "inDiffuse" : "vec4(1.0)") << ";\n"
      << "  vSpecular = " << (key.hasSpecular ? "inSpecular" : "vec4(0.0)") << ";\n";
  }

  // Fog factor: from the vertex's specular alpha for pre-transformed
  // vertices (or with no vertex fog mode), from the distance otherwise; table
  // fog hands the depth on and the fragment computes the factor.
  if (key.fogEnable) {
    if (key.fogTableMode != D3DFOG_NONE) {
      // Table fog hands on a depth: the 0..1 screen z for pre-transformed vertices, the eye-space
      // distance along z otherwise.
      s << "  vFog = " << (key.positionT ? "inPosition.z" : "abs(eye.z)") << ";\n";
    } else if (!key.positionT && key.fogVertexMode != D3DFOG_NONE) {
      // Range fog uses the full distance to the eye and not just the depth along z.
      std::string d = key.rangeFog ? "length(eye.xyz)" : "abs(eye.z)";
      s << "  vFog = clamp(" << FogFormula(key.fogVertexMode, d) << ", 0.0, 1.0);\n";
    } else {
      s << "  vFog = " << (key.hasSpecular ? "inSpecular.a" : "1.0") << ";\n";
    }
  } else {
    s << "  vFog = 1.0;\n";
  }

  // Texture coordinates, per stage, through the stage's transform.
  for (int st = 0; st < kD3d9MaxStages; ++st) {
    const D3D9_STAGE_KEY& k = key.stage[st];
    if (!allStages && k.colorOp == D3DTOP_DISABLE) break;
    if (!allStages && !k.hasTexture) continue;
    // The & 7 keeps the index within the 8 sets; higher bits are dropped.
    int set = k.texCoordIndex & 7;
    int n = key.texCoordComponents[set];
    std::string in;
    // Missing components become 1 just after the given ones and 0 after that: (u, v) becomes (u,
    // v, 1, 0), and a missing set becomes (0, 0, 0, 1).
    switch (n) {
      case 0:
        in = "vec4(0.0, 0.0, 0.0, 1.0)";
        break;
      case 1:
        in = "vec4(inTex" + std::to_string(set) + ".x, 1.0, 0.0, 0.0)";
        break;
      case 2:
        in = "vec4(inTex" + std::to_string(set) + ".xy, 1.0, 0.0)";
        break;
      case 3:
        in = "vec4(inTex" + std::to_string(set) + ".xyz, 1.0)";
        break;
      default:
        in = "inTex" + std::to_string(set);
        break;
    }
    if (k.transformCount) {
      // Row vectors on the left: the matrix uploads as it is stored.
      s << "  vTex" << st << " = uTextureMatrix[" << st << "] * " << in << ";\n";
      if (k.transformProjected) {
        // Divides by the last transformed component: a count of 3 gives q = 2, so xy is divided by
        // z.
        int q = k.transformCount - 1;
        const char* comp = q == 0 ? "x" : q == 1 ? "y" : q == 2 ? "z" : "w";
        s << "  vTex" << st << ".xy /= vTex" << st << "." << comp << ";\n";
      }
    } else {
      s << "  vTex" << st << " = " << in << ";\n";
    }
  }
  s << "}\n";
  return s.str();
}

std::string D3d9FragmentShaderSource(const D3D9_PIPELINE_KEY& key, const std::string& shader) {
  // A user pixel shader replaces the stage cascade.
  if (key.pixelShader != 0) return UserFragmentSource(key, shader);
  std::ostringstream s;
  const char* shade = key.flat ? "flat " : "";
  s << "#version 330 core\n"
    << shade << "in vec4 vDiffuse;\n"
    << shade << "in vec4 vSpecular;\n"
    << "in float vFog;\n"
       "uniform vec4 uTextureFactor;\n"
       "uniform vec4 uStageConstant[8];\n"
       "uniform int uAlphaRef;\n"
       "uniform vec4 uFogColor;\n"
       "uniform vec3 uFog;\n"
       "out vec4 outColor;\n";
  int stages = 0;
  while (stages < kD3d9MaxStages && key.stage[stages].colorOp != D3DTOP_DISABLE) ++stages;
  for (int st = 0; st < stages; ++st) {
    if (key.stage[st].hasTexture) {
      s << "uniform sampler2D uSampler" << st << ";\n"
        << "in vec4 vTex" << st << ";\n";
    }
  }
  s << "void main() {\n"
       "  vec4 cur = vDiffuse;\n"
       "  vec4 temp = vec4(0.0);\n";
  for (int st = 0; st < stages; ++st) {
    const D3D9_STAGE_KEY& k = key.stage[st];
    if (UsesTexture(k)) {
      if (k.hasTexture) {
        s << "  vec4 " << StageTex(st) << " = texture(uSampler" << st << ", vTex" << st << ".xy);\n";
      } else {
        // A stage that reads a texture with none bound sees opaque black.
        s << "  vec4 " << StageTex(st) << " = vec4(0.0, 0.0, 0.0, 1.0);\n";
      }
    }
    std::string c0 = Arg(k.colorArg[0], st), c1 = Arg(k.colorArg[1], st), c2 = Arg(k.colorArg[2], st);
    std::string a0 = Arg(k.alphaArg[0], st), a1 = Arg(k.alphaArg[1], st), a2 = Arg(k.alphaArg[2], st);
    // When alphaOp is DISABLE, a stage keeps the alpha from before it.
    std::string prevAlpha = st == 0 ? "vDiffuse.a" : "cur.a";
    s << "  {\n"
      << "    vec3 c = clamp(" << Op(k.colorOp, c0, c1, c2, "rgb", st) << ", 0.0, 1.0);\n";
    // DOTPRODUCT3 puts its result in alpha as well and ignores the alpha operation.
    if (k.colorOp == D3DTOP_DOTPRODUCT3) {
      s << "    float a = clamp(" << Op(k.colorOp, c0, c1, c2, "a", st) << ", 0.0, 1.0);\n";
    } else if (k.alphaOp == D3DTOP_DISABLE) {
      s << "    float a = " << prevAlpha << ";\n";
    } else {
      s << "    float a = clamp(" << Op(k.alphaOp, a0, a1, a2, "a", st) << ", 0.0, 1.0);\n";
    }
    // A stage that targets temp leaves cur unchanged for the next stage.
    s << "    " << (k.resultTemp ? "temp" : "cur") << " = vec4(c, a);\n"
      << "  }\n";
  }
  // Specular is added once, after every stage, and not inside the cascade.
  if (key.specularEnable) s << "  cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  WritePixelTail(s, key);
  s << "  outColor = cur;\n"
       "}\n";
  return s.str();
}
