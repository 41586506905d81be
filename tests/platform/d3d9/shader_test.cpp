/*
 * Tests the shader code container that D3d9BuildShaderCode writes and D3d9ReadShaderCode parses: a
 * version token, comment tokens that carry the GLSL and, optionally, a constant table, then an end
 * token. The first two tests check the byte layout the runtime expects and that containers damaged
 * in one place each are refused. The Shaders fixture makes a 16x8 device with lighting, culling
 * and depth off, point sampling on sampler 0, and a scene already begun. Its helpers build pixel
 * shaders, fill textures, draw quads and read frames. Frame ends the scene and begins a new one,
 * so each draw comes between Frame calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/shader_code.h"
#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

// Copies out the 32-bit token that starts at byte 4 * index; memcpy avoids an unaligned read from
// the byte vector. The index must lie inside the code.
uint32_t Token(const std::vector<uint8_t>& code, size_t index) {
  uint32_t t;
  std::memcpy(&t, code.data() + 4 * index, 4);
  return t;
}

// Writes a token in place; the index must already lie inside the code, since nothing is resized.
void SetToken(std::vector<uint8_t>* code, size_t index, uint32_t value) {
  std::memcpy(code->data() + 4 * index, &value, 4);
}

// A code is read back as written, and its constant table sits where the
// runtime looks for one: a comment as the second token, the count at byte
// 24, the entries from byte 40.
TEST(ShaderCode, BuildsAndReadsBack) {
  const std::string glsl = "vec4 ps_main() { return c[0]; }";
  // Three constant entries, so the table is present and its third entry can be checked below.
  std::vector<uint8_t> code =
      D3d9BuildShaderCode(false, glsl, {{"Colour", 2, 0, 1}, {"Tex", 3, 0, 1}, {"Weights", 2, 1, 4}});
  D3D9_SHADER_CODE_INFO info;
  ASSERT_TRUE(D3d9ReadShaderCode(code.data(), code.size(), &info));
  EXPECT_FALSE(info.vertex);
  EXPECT_EQ(info.size, code.size());
  EXPECT_EQ(std::string(info.glsl, info.glslLength), glsl);
  ASSERT_NE(info.constantTable, nullptr);
  // Bytes 4 and 5 are the low half of token 1, the comment opcode 0xFFFE, so the table's comment
  // comes straight after the version.
  EXPECT_EQ(code[4], 0xFE);
  EXPECT_EQ(code[5], 0xFF);
  EXPECT_EQ(Token(code, 6), 3u) << "constant count at byte 24";
  // Table offsets count from byte 12, where the table begins, so an offset of 28 lands at byte 40.
  EXPECT_EQ(Token(code, 7), 28u) << "entries right after the header, byte 40";
  // Entries are five tokens each and start at token 10 (byte 40), so 10 + 2 * 5 + 1 is the second
  // token of the third entry: 2 in its low half and 1 in its high half.
  EXPECT_EQ(Token(code, 10 + 2 * 5 + 1), 2u | (1u << 16)) << "third entry: float registers from c1";

  std::vector<uint8_t> vertex = D3d9BuildShaderCode(true, "void vs_main() {}");
  // The buffer is 16 bytes longer than the code; the reader stops at the end token and info.size
  // still gives the code's own length.
  ASSERT_TRUE(D3d9ReadShaderCode(vertex.data(), vertex.size() + 16, &info)) << "room after the end is not read";
  EXPECT_TRUE(info.vertex);
  // With no constants listed, no table is written.
  EXPECT_EQ(info.constantTable, nullptr);
  EXPECT_EQ(info.size, vertex.size());
}

TEST(ShaderCode, DamagedCodesAreRefused) {
  // Built with no constants, so token 1 opens the GLSL comment, and tokens 2 and 3 belong to it.
  const std::vector<uint8_t> good = D3d9BuildShaderCode(false, "vec4 ps_main() { return vec4(1.0); }");
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
  };
  std::vector<Case> cases;
  // Each case copies the good code and applies one change, so every failure comes from that change
  // alone.
  auto with = [&](const char* what, auto change) {
    std::vector<uint8_t> c = good;
    change(&c);
    cases.push_back({what, c});
  };
  with("shader model 1.1", [](std::vector<uint8_t>* c) { SetToken(c, 0, 0xFFFF0101u); });
  with("an instruction token", [](std::vector<uint8_t>* c) { SetToken(c, 1, 0x00000001u); });
  // The comment's token count in the high half of token 1 runs far past the end of the code.
  with("comment longer than the code", [](std::vector<uint8_t>* c) { SetToken(c, 1, 0xFFFEu | (0x7FFFu << 16)); });
  with("source longer than its comment", [](std::vector<uint8_t>* c) { SetToken(c, 3, 0x7FFFFFFFu); });
  // Dropping the last token removes the end token.
  with("no end token", [](std::vector<uint8_t>* c) { c->resize(c->size() - 4); });
  // Three bytes are not even one whole token.
  with("cut inside the version", [](std::vector<uint8_t>* c) { c->resize(3); });
  with("comment of no tokens", [](std::vector<uint8_t>* c) { SetToken(c, 1, 0xFFFEu); });
  // A different tag in token 2 means the comment is not read as GLSL.
  with("no GLSL", [](std::vector<uint8_t>* c) { SetToken(c, 2, 0x54584554u); });
  // Every damaged variant must be refused.
  for (const Case& c : cases) {
    D3D9_SHADER_CODE_INFO info;
    EXPECT_FALSE(D3d9ReadShaderCode(c.code.data(), c.code.size(), &info)) << c.what;
  }
}

class Shaders : public D3d9Fixture {
 protected:
  // If the base SetUp skipped the test or failed, this returns before touching device_. BeginScene
  // comes last so each test can draw at once.
  void SetUp() override {
    D3d9Fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 16, 8), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }

  // Failure is non-fatal here and returns nullptr, so callers check the result themselves.
  IDirect3DPixelShader9* Pixel(const std::string& glsl) {
    std::vector<uint8_t> code = D3d9BuildShaderCode(false, glsl);
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader), D3D_OK);
    return shader;
  }

  // Makes a one-level A8R8G8B8 managed texture from row-major texels, which must hold width *
  // height values. Rows are copied one at a time at lock.Pitch, since the pitch can be wider than
  // width * 4.
  IDirect3DTexture9* Texture(const std::vector<uint32_t>& texels, UINT width, UINT height) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT lock;
    texture->LockRect(0, &lock, nullptr, 0);
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch, &texels[y * width], width * 4);
    }
    texture->UnlockRect(0);
    return texture;
  }

  // A failed ASSERT returns only from this helper, not from the test.
  void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour) {
    TexturedVertex quad[6];
    Quad(quad, x0, y0, x1, y1, colour, -0.5f);
    ASSERT_EQ(device_->SetFVF(kTexturedFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  }

  // Ends the scene so the back buffer can be read, then begins a new scene for the draws that
  // follow.
  std::vector<uint32_t> Frame() {
    device_->EndScene();
    std::vector<uint32_t> pixels = ReadTarget(BackBuffer());
    device_->BeginScene();
    return pixels;
  }
};

// A pixel shader reads its texture through s0 at t0, the vertex colour as
// vDiffuse and float, integer and boolean constants; what it returns is what
// lands, and the alpha test still applies after it.
TEST_F(Shaders, PixelShaderReplacesTheStages) {
  // The third texel has alpha 0, so the alpha test drops that pixel.
  IDirect3DTexture9* texture = Texture({0xFF102030, 0xFF405060, 0x00708090, 0xFFA0B0C0}, 4, 1);
  IDirect3DPixelShader9* shader = Pixel(
      "vec4 ps_main() {\n"
      "  vec4 t = texture(s0, vTex0.xy);\n"
      "  vec4 r = cb[1] ? t * c[3] + c[4] : vec4(1.0, 0.0, 0.0, 1.0);\n"
      "  if (ci[2].y == 7) r.b = vDiffuse.b;\n"
      "  return r;\n"
      "}\n");
  ASSERT_NE(shader, nullptr);
  // c3 = (0.5, 1, 1, 1) and c4 = 0, so t * c3 + c4 halves red and keeps green.
  const float scale[8] = {0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // ci[2].y is 7, so the shader puts the vertex's blue into the result.
  const int ints[4] = {0, 7, 0, 0};
  const BOOL flag = TRUE;
  ASSERT_EQ(device_->SetPixelShaderConstantF(3, scale, 2), D3D_OK);
  ASSERT_EQ(device_->SetPixelShaderConstantI(2, ints, 1), D3D_OK);
  // cb[1] true selects the texture path instead of the fixed red.
  ASSERT_EQ(device_->SetPixelShaderConstantB(1, &flag, 1), D3D_OK);
  device_->SetTexture(0, texture);
  ASSERT_EQ(device_->SetPixelShader(shader), D3D_OK);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0);
  DrawQuad(0, 0, 4, 1, 0xFF0000EE);
  std::vector<uint32_t> frame = Frame();
  // Traced for texel 0xFF102030: red 0x10 halves to 0x08, green stays 0x20, and blue is the
  // vertex's 0xEE.
  EXPECT_EQ(frame[0] & 0xFFFFFF, 0x0820EEu) << "red halved, green kept, blue from the vertex";
  EXPECT_EQ(frame[1] & 0xFFFFFF, 0x2050EEu);
  EXPECT_EQ(frame[2] & 0xFFFFFF, 0u) << "alpha 0 fails the test";
  // Texel 0xFFA0B0C0: red 0xA0 halves to 0x50, green stays 0xB0, blue is 0xEE.
  EXPECT_EQ(frame[3] & 0xFFFFFF, 0x50B0EEu);

  // Constants written later reach the same program; no shader is the
  // stage cascade again.
  const float red[4] = {0, 0, 0, 0};
  const BOOL off = FALSE;
  device_->SetPixelShaderConstantF(4, red, 1);
  // With cb[1] false the shader returns red, and ci still passes the vertex's blue, so row 1
  // becomes 0xFF00EE.
  device_->SetPixelShaderConstantB(1, &off, 1);
  DrawQuad(0, 1, 4, 2, 0xFF0000EE);
  ASSERT_EQ(device_->SetPixelShader(nullptr), D3D_OK);
  // With COLORARG1 at its default, the texture, row 2 shows the texels unchanged; frame[35] is row
  // 2, column 3.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawQuad(0, 2, 4, 3, 0xFF0000EE);
  frame = Frame();
  EXPECT_EQ(frame[16] & 0xFFFFFF, 0xFF00EEu);
  EXPECT_EQ(frame[32] & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(frame[35] & 0xFFFFFF, 0xA0B0C0u);
  device_->SetTexture(0, nullptr);
  texture->Release();
  // The shader was unset above, so releasing the application's reference brings its count to 0.
  EXPECT_EQ(shader->Release(), 0u);
}

// A shader the application let go stays in use while it is set; its
// programs go with it once the device lets go too. GetFunction gives the
// code back.
TEST_F(Shaders, ShaderLivesWhileSetAndGivesItsCodeBack) {
  std::vector<uint8_t> code = D3d9BuildShaderCode(false, "vec4 ps_main() { return vec4(0.0, 1.0, 0.0, 1.0); }");
  IDirect3DPixelShader9* shader = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader), D3D_OK);
  UINT size = 0;
  // Called with a null buffer, GetFunction only reports the size.
  ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
  ASSERT_EQ(size, code.size());
  std::vector<uint8_t> back(size);
  ASSERT_EQ(shader->GetFunction(back.data(), &size), D3D_OK);
  EXPECT_EQ(back, code);
  device_->SetPixelShader(shader);
  // The count reaches 0 while the shader is still set, yet the draw below uses it.
  EXPECT_EQ(shader->Release(), 0u);
  DrawQuad(0, 0, 2, 2, 0xFFFFFFFF);
  IDirect3DPixelShader9* current = nullptr;
  ASSERT_EQ(device_->GetPixelShader(&current), D3D_OK);
  // GetPixelShader returns the same pointer with a new reference, which the next line releases.
  EXPECT_EQ(current, shader);
  current->Release();
  // Unsetting the shader ends the device's hold, so it goes here.
  device_->SetPixelShader(nullptr);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // The right 2x2 square comes from the diffuse colour; the left one comes from the shader's
  // green.
  DrawQuad(2, 0, 4, 2, 0xFFFF0000);
  std::vector<uint32_t> frame = Frame();
  EXPECT_EQ(frame[0] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(frame[2] & 0xFFFFFF, 0xFF0000u);

  IDirect3DVertexShader9* wrongKind = nullptr;
  // Pixel code is refused as a vertex shader, and the output stays null.
  EXPECT_EQ(device_->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), &wrongKind),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(wrongKind, nullptr);
  // A version token, instruction tokens and an end token, with no GLSL comment.
  const DWORD bytecode[] = {0xFFFF0200u, 0x02000001u, 0x800F0800u, 0xA0E40000u, 0x0000FFFFu};
  IDirect3DPixelShader9* instructions = nullptr;
  EXPECT_EQ(device_->CreatePixelShader(bytecode, &instructions), D3DERR_INVALIDCALL)
      << "instruction bytecode is not carried";
}

// A vertex shader places vertices in Direct3D's clip space from its
// constants; its colour and coordinates reach the pixel side, here the
// fixed-function stages.
TEST_F(Shaders, VertexShaderPlacesVerticesFromConstants) {
  std::vector<uint8_t> code = D3d9BuildShaderCode(
      true,
      "void vs_main() {\n"
      "  oPos = vec4(vPosition.xy * vc[0].xy + vc[1].xy, 0.0, 1.0);\n"
      "  oD0 = vc[2];\n"
      "}\n");
  IDirect3DVertexShader9* shader = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), &shader), D3D_OK);
  // Positions in pixels to clip space: x / 8 - 1, 1 - y / 4. With
  // Direct3D's pixel centres the quad from (4, 2) to (12, 6) covers pixels
  // 4..11 of rows 2..5.
  const float constants[12] = {2.0f / 16, -2.0f / 8, 0, 0, -1.0f, 1.0f, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f};
  device_->SetVertexShaderConstantF(0, constants, 3);
  // One FLOAT3 position from stream 0, followed by the declaration's end marker.
  D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                  {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  device_->SetVertexDeclaration(declaration);
  device_->SetVertexShader(shader);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const float corners[6][3] = {{4, 2, 0}, {12, 2, 0}, {4, 6, 0}, {12, 6, 0}, {4, 6, 0}, {12, 2, 0}};
  // The stride is 12 bytes for three floats per corner, and the six corners make two triangles.
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, corners, 12), D3D_OK);
  // The shader and declaration are reset before Frame, so later draws use fixed function again.
  device_->SetVertexShader(nullptr);
  device_->SetVertexDeclaration(nullptr);
  std::vector<uint32_t> frame = Frame();
  // The target is 16 pixels wide, so row * 16 + column indexes a pixel.
  EXPECT_EQ(frame[2 * 16 + 4] & 0xFFFFFF, 0x0000FFu) << "first covered pixel";
  EXPECT_EQ(frame[5 * 16 + 11] & 0xFFFFFF, 0x0000FFu) << "last covered pixel";
  // Each check below is one pixel outside an edge of the quad and must stay unwritten.
  EXPECT_EQ(frame[2 * 16 + 3] & 0xFFFFFF, 0u);
  EXPECT_EQ(frame[6 * 16 + 11] & 0xFFFFFF, 0u);
  EXPECT_EQ(frame[1 * 16 + 4] & 0xFFFFFF, 0u);
  EXPECT_EQ(frame[2 * 16 + 12] & 0xFFFFFF, 0u);
  declaration->Release();
  // The device let go of the shader when it was unset, so this release brings it to 0.
  EXPECT_EQ(shader->Release(), 0u);
}

}  // namespace
