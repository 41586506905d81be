/*
 * Lists the shaders of the built-in pack as ShaderEntry values: a member name, a GLSL file and the
 * #define lines placed before it, which the shaderpack tool compiles in the order given. Loops
 * enumerate the variants of one source, spelling the macro values into the member names. The 3-D
 * vertex shaders are instead placed at table rows computed by Base3dVertexShaderIndex and offset
 * by variant. The channel-mix shaders are ordered by an index that packs four channel choices.
 */
#include "tools/shaderpack/pack_members.h"

#include <cstdio>

#include "runtime/shader/shader_pack_layout.h"

namespace shaderpack {

namespace {

// Define("TYPE", 2) gives "#define TYPE 2\n"; each line ends in a newline, so several can be
// concatenated.
std::string Define(const char* name, int value) { return "#define " + std::string(name) + " " + std::to_string(value) + "\n"; }

// Filter entries are pixel shaders with filter set, so the filters' common source is put before
// their own.
ShaderEntry Filter(const std::string& name, const char* source, const std::string& defines = {}) {
  return ShaderEntry{name, source, defines, true, false};
}

// Channel numbers 0 to 3 map to the letters R, G, B and A in member names.
const char kChannelLetters[] = "RGBA";

}  // namespace

// Four untextured shaders, then every combination of blend, type and colour-ignore: 4 + 4 * 4 * 2
// = 36 entries, all pixel shaders without the filters' common part. For example, blend 2, type 1,
// ignore 0 is ps_blend2_type1_igcolor0.pso, built with BLEND 2, TYPE 1 and IGCOLOR 0.
std::vector<ShaderEntry> BaseShaders() {
  std::vector<ShaderEntry> out;
  for (int type = 0; type < 4; ++type) {
    out.push_back({"ps_nonetex_type" + std::to_string(type) + ".pso", "base2d.glsl",
                   "#define NO_TEXTURE\n" + Define("TYPE", type)});
  }
  for (int blend = 0; blend < 4; ++blend) {
    for (int type = 0; type < 4; ++type) {
      for (int ignore = 0; ignore < 2; ++ignore) {
        char name[64];
        std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d.pso", blend, type, ignore);
        out.push_back({name, "base2d.glsl", Define("BLEND", blend) + Define("TYPE", type) + Define("IGCOLOR", ignore)});
      }
    }
  }
  return out;
}

std::vector<ShaderEntry> FilterShaders() {
  std::vector<ShaderEntry> out;
  out.push_back(Filter("Mono.pso", "mono.glsl"));
  for (int vertical = 0; vertical < 2; ++vertical) {
    for (int kernel : {8, 16, 32}) {
      char name[32];
      // %02d pads the kernel size, so kernel 8 gives Gauss_08Pixel_PS.pso, and the vertical pass
      // adds _V.
      std::snprintf(name, sizeof name, vertical ? "Gauss_%02dPixel_V_PS.pso" : "Gauss_%02dPixel_PS.pso", kernel);
      out.push_back(Filter(name, "gauss.glsl", Define("KERNEL", kernel) + Define("VERTICAL", vertical)));
    }
  }
  for (int divisor : {2, 4, 8}) {
    out.push_back(Filter("DownScaleX" + std::to_string(divisor) + ".pso", "downscale.glsl", Define("DIVISOR", divisor)));
  }
  // FILL and GREATER are each 0 or 1, so the four names cover every pair.
  out.push_back(Filter("BrightClipLess.pso", "bright_clip.glsl", Define("FILL", 0) + Define("GREATER", 0)));
  out.push_back(Filter("BrightClipFillLess.pso", "bright_clip.glsl", Define("FILL", 1) + Define("GREATER", 0)));
  out.push_back(Filter("BrightClipGreater.pso", "bright_clip.glsl", Define("FILL", 0) + Define("GREATER", 1)));
  out.push_back(Filter("BrightClipFillGreater.pso", "bright_clip.glsl", Define("FILL", 1) + Define("GREATER", 1)));
  out.push_back(Filter("Hsb_RGB_TO_HSB.pso", "hsb.glsl", Define("STEP", 0)));
  out.push_back(Filter("Hsb_HSB_TO_RGB.pso", "hsb.glsl", Define("STEP", 1)));
  out.push_back(Filter("Hsb_HSB_HLOCK.pso", "hsb.glsl", Define("STEP", 2)));
  out.push_back(Filter("Invert.pso", "invert.glsl"));
  out.push_back(Filter("Level.pso", "level.glsl"));
  out.push_back(Filter("TwoColor.pso", "two_color.glsl"));
  out.push_back(Filter("GradientMap.pso", "gradient_map.glsl", Define("REVERSE", 0)));
  out.push_back(Filter("GradientMapRev.pso", "gradient_map.glsl", Define("REVERSE", 1)));
  out.push_back(Filter("PremultipliedAlpha.pso", "premultiplied_alpha.glsl"));
  // The index into this table is the MODE value given to the shader; index 1 has no name.
  static const char* const kBlendNames[17] = {"Normal",   "",           "Multiple", "Difference", "Add",      "Screen",
                                              "Overlay",  "Dodge",      "Burn",     "Darken",     "Lighten",  "SoftLight",
                                              "HardLight", "Exclusion", "Normal_AlphaCh", "Add_AlphaCh", "Multiple_AOnly"};
  // Skipping mode 1 leaves the later MODE values unchanged, so Add is still MODE 4.
  for (int mode = 0; mode < 17; ++mode) {
    if (mode == 1) continue;  // the channel mix has shaders of its own
    out.push_back(Filter(std::string("BasBF_") + kBlendNames[mode] + ".pso", "blend_filter.glsl", Define("MODE", mode)));
  }
  for (int rgb = 0; rgb < 4; ++rgb) {
    for (int alpha = 0; alpha < 4; ++alpha) {
      char name[48];
      // The RGB source letter is printed three times and the alpha letter once: rgb 1 with alpha 3
      // gives RGBAMix_SGSGSGBA.pso, built with RGB 1 and ALPHA 3.
      std::snprintf(name, sizeof name, "RGBAMix_S%cS%cS%cB%c.pso", kChannelLetters[rgb], kChannelLetters[rgb],
                    kChannelLetters[rgb], kChannelLetters[alpha]);
      out.push_back(Filter(name, "rgba_mix.glsl", "#define ONE\n" + Define("RGB", rgb) + Define("ALPHA", alpha)));
    }
  }
  for (int alpha = 0; alpha < 4; ++alpha) {
    char name[48];
    std::snprintf(name, sizeof name, "RGBAMix_SRSGSBB%c.pso", kChannelLetters[alpha]);
    // Four COLOUR variants, one per ALPHA value and named by its letter: alpha 2 gives
    // RGBAMix_SRSGSBBB.pso.
    out.push_back(Filter(name, "rgba_mix.glsl", "#define COLOUR\n" + Define("ALPHA", alpha)));
  }
  // A channel-mix shader built with none of ONE, COLOUR or TABLE defined.
  out.push_back(Filter("RGBAMix_Base.pso", "rgba_mix.glsl"));
  return out;
}

// Each entry is a vertex shader of base3d_vertex.glsl in the polygon column. Its row comes from
// Base3dVertexShaderIndex plus the variant number, so the variants of one lighting setup take
// consecutive rows.
std::vector<TableEntry> Base3dVertexShaders() {
  std::vector<TableEntry> out;
  auto add = [&out](int lighting, int lit, int fog, const int types[3], int variant) {
    // The variant's bits switch SPECULAR, DIFFUSE_FROM_VERTEX and SPECULAR_FROM_VERTEX on or off
    // independently.
    std::string defines = "#define VERTEX\n" + Define("LIGHTING", lighting) + Define("FOG", fog) +
                          Define("LIGHT0", types[0]) + Define("LIGHT1", types[1]) + Define("LIGHT2", types[2]) +
                          Define("SPECULAR", (variant & kBase3dVariantSpecular) ? 1 : 0) +
                          Define("DIFFUSE_FROM_VERTEX", (variant & kBase3dVariantDiffuseFromVertex) ? 1 : 0) +
                          Define("SPECULAR_FROM_VERTEX", (variant & kBase3dVariantSpecularFromVertex) ? 1 : 0);
    const int row = Base3dVertexShaderIndex(lighting, lit, fog, types[0], types[1], types[2]) + variant;
    out.push_back(TableEntry{row, kBase3dPolygonColumn, ShaderEntry{"", "base3d_vertex.glsl", defines, false, true}});
  };
  // The lights reach the device directional first, then spots, then points
  // (types 3, 2, 1), the lights that are on before those that are off: the
  // types of lights 0 to 2 never rise from one light to the next.
  for (int fog = 0; fog < 4; ++fog) {
    for (int t0 = 0; t0 < 4; ++t0) {
      // Keeping t0 >= t1 >= t2 over 0 to 3 gives 20 light triples, or 80 with the four fog values.
      // Each yields one unlit entry and kBase3dVariants lit ones.
      for (int t1 = 0; t1 <= t0; ++t1) {
        for (int t2 = 0; t2 <= t1; ++t2) {
          const int types[3] = {t0, t1, t2};
          const int off[3] = {0, 0, 0};
          // Unlit, the lights change nothing: one shader, its lights off.
          add(0, 0, fog, types, 0);
          // When t0 is 0 the ordering forces all three types to 0, so lit is 0 and the off triple
          // equals types. Types {3, 2, 0} give lit 1 and rows starting at
          // Base3dVertexShaderIndex(1, 1, fog, 3, 2, 0).
          const int lit = t0 != 0 ? 1 : 0;
          for (int variant = 0; variant < kBase3dVariants; ++variant) add(1, lit, fog, lit ? types : off, variant);
        }
      }
    }
  }
  return out;
}

// These two have empty names because they are placed at fixed rows and columns of the code table,
// not by name. Both use base3d.glsl, and only the vertex one defines VERTEX.
ShaderEntry DefaultVertexShader() { return ShaderEntry{"", "base3d.glsl", "#define VERTEX\n", false, true}; }

ShaderEntry DefaultPixelShader() { return ShaderEntry{"", "base3d.glsl", "", false, false}; }

// Each index packs four 2-bit channel sources, with red in the top bits: index 27 (binary
// 00011011) gives SR 0, SG 1, SB 2 and SA 3. Entries are pushed in index order, so an entry's
// position in the list is its table slot.
std::vector<ShaderEntry> MixShaders() {
  std::vector<ShaderEntry> out;
  for (int index = 0; index < 256; ++index) {
    const int r = index >> 6, g = (index >> 4) & 3, b = (index >> 2) & 3, a = index & 3;
    out.push_back(Filter("", "rgba_mix.glsl",
                         "#define TABLE\n" + Define("SR", r) + Define("SG", g) + Define("SB", b) + Define("SA", a)));
  }
  return out;
}

}  // namespace shaderpack
