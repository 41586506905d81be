/*
 * Tests D3d9PixelShaderSampling, which takes GLSL pixel-shader source and returns eight values,
 * one per sampler: the number of the vTex set that sampler reads, kSamplerUnused if it is never
 * sampled, or kSampledOtherwise if it is sampled any other way. The cases run one source with
 * several variants through the function's own handling of defines, #if, #elif, #ifdef, #ifndef and
 * #undef. They also cover comments, calls split over two lines, samplers passed into functions,
 * and calls with extra arguments. Input it cannot follow, such as function-like or renaming
 * macros, non-numeric macros, unbalanced conditionals, expressions it cannot read or line
 * continuations, marks all eight samplers O.
 */
#include "platform/d3d9/shader_sampling.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Short names keep each expected array on one line.
constexpr int U = kSamplerUnused;
constexpr int O = kSampledOtherwise;

// Shaped like the runtime's 2-D base shaders: one source, variants chosen
// by defines put before it.
const char kVariants[] =
    "// texture(s1, vTex3.xy) in a comment is not a use\n"
    "vec4 Factor() { return c[5]; }\n"
    "#if defined(NO_TEXTURE)\n"
    "vec4 ps_main() { return vDiffuse; }\n"
    "#else\n"
    "#if BLEND == 0\n"
    "vec4 ps_main() { return texture(s0, vTex0.xy) * vDiffuse; }\n"
    "#elif BLEND == 1 && TYPE == 3\n"
    "vec4 ps_main() { return texture(s0, vTex1.xy) * texture(s1,\n"
    "                        vTex0.xy); }\n"
    "#elif BLEND == 1 || BLEND == 2\n"
    "vec4 ps_main() { return mix(texture(s0, vTex0.xy), texture(s1, vTex1.xy), Factor().a); }\n"
    "#else\n"
    "/* texture(s0, vTex0.xy) */ vec4 ps_main() { return texture(s0, vTex1.xy + 0.5 / 64.0); }\n"
    "#endif\n"
    "#endif\n";

// Builds an expected result: the listed values fill s0 upward and every other sampler stays U. For
// example, Sets({U, U, O}) marks only s2. More than eight values would write past the array.
std::array<int, 8> Sets(std::initializer_list<int> first) {
  std::array<int, 8> sets;
  sets.fill(U);
  size_t i = 0;
  for (int set : first) sets[i++] = set;
  return sets;
}

TEST(ShaderSampling, EachSamplersCoordinateSetInTheCodeThePreprocessorKeeps) {
  struct Case {
    const char* what;
    std::string glsl;
    std::array<int, 8> sets;
  };
  // A std::string lets each case put its defines in front of the shared source with +.
  const std::string variants = kVariants;
  const Case cases[] = {
      {"no texture", "#define NO_TEXTURE\n#define TYPE 1\n" + variants, Sets({})},
      {"plain", "#define BLEND 0\n#define TYPE 0\n" + variants, Sets({0})},
      {"sets swapped, a call over two lines", "#define BLEND 1\n#define TYPE 3\n" + variants, Sets({1, 0})},
      {"an #elif with ||", "#define BLEND 2\n#define TYPE 0\n" + variants, Sets({0, 1})},
      {"moved coordinates", "#define BLEND 3\n" + variants, Sets({O})},
      {"#ifdef, #ifndef, #undef",
       "#define A\n#undef A\n#ifdef A\nvec4 x = texture(s0, vTex2.xy);\n#endif\n"
       "#ifndef A\nvec4 ps_main() { return texture(s0, vTex0.xy); }\n#endif\n",
       Sets({0})},
      {"two sets for one sampler",
       "vec4 ps_main() { return texture(s0, vTex0.xy) + texture(s0, vTex1.xy); }\n", Sets({O})},
      {"the sampler handed on",
       "vec4 T(sampler2D s, vec2 uv) { return texture(s, uv); }\nvec4 ps_main() { return T(s2, vTex0.xy); }\n",
       Sets({U, U, O})},
      {"another sampling call", "vec4 ps_main() { return textureLod(s0, vTex0.xy, 0.0); }\n", Sets({O})},
      {"a bias", "vec4 ps_main() { return texture(s0, vTex0.xy, 1.0); }\n", Sets({O})},
      {"all four components", "vec4 ps_main() { return texture(s0, vTex0.xyzw); }\n", Sets({O})},
      {"a member called texture", "vec4 ps_main() { return a.texture(s0, vTex0.xy); }\n", Sets({O})},
      {"a function-like macro",
       "#define F(x) x\nvec4 ps_main() { return texture(s0, vTex0.xy); }\n", Sets({O, O, O, O, O, O, O, O})},
      {"a macro renaming the coordinates",
       "#define vTex0 vTex1\nvec4 ps_main() { return texture(s0, vTex0.xy); }\n", Sets({O, O, O, O, O, O, O, O})},
      {"a macro that is not a number",
       "#define K 0.5\nvec4 ps_main() { return texture(s0, vTex0.xy); }\n", Sets({O, O, O, O, O, O, O, O})},
      {"an #if left open", "#if 1\nvec4 ps_main() { return texture(s0, vTex0.xy); }\n", Sets({O, O, O, O, O, O, O, O})},
      {"an #endif too many", "#endif\n", Sets({O, O, O, O, O, O, O, O})},
      {"an expression it cannot read", "#if 1 + 1\n#endif\n", Sets({O, O, O, O, O, O, O, O})},
      {"a line continued", "#define A \\\n 1\n", Sets({O, O, O, O, O, O, O, O})},
  };
  // Each case compares all eight entries, and c.what names the failing case.
  for (const Case& c : cases) EXPECT_EQ(D3d9PixelShaderSampling(c.glsl), c.sets) << c.what;
}

}  // namespace
