// The built-in shader pack, shader handles and buffer handles.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/d3d9/shader_code.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "tests/runtime/shader/shader_fixture.h"
#include "tools/archiver/archive_writer.h"
#include "tools/archiver/lz_encode.h"

namespace {

std::string GlslSource(const char* name) {
  // Reads a GLSL source under the test data root (MORVANE_TEST_DATA, or "tests" when unset) at
  // root/../runtime/shader/glsl/name. A file that cannot be opened gives an empty string, which
  // the pack test checks for the base source.
  const char* root = std::getenv("MORVANE_TEST_DATA");
  std::ifstream in(std::string(root != nullptr ? root : "tests") + "/../runtime/shader/glsl/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The GLSL of a code that get(&size) gives.
template <typename Get>
std::string GlslOf(Get get) {
  // An empty string comes back when get yields null or D3d9ReadShaderCode rejects the code, so the
  // Contains checks that follow fail instead of reading through a null pointer.
  size_t size = 0;
  const void* code = get(&size);
  D3D9_SHADER_CODE_INFO info;
  if (code == nullptr || !D3d9ReadShaderCode(code, size, &info)) return {};
  return std::string(info.glsl, info.glslLength);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The pack made at build time goes through the runtime's LZ decoder and
// archive reader and gives back each shader's source with its macros.
TEST(ShaderPack, EveryShaderComesBackFromItsSource) {
  // Expansion must succeed before any member lookup, because every lookup below reads the expanded
  // pack.
  ASSERT_EQ(1, ExpandShaderCode());
  EXPECT_EQ(1, ExpandShaderCode()) << "a second expansion keeps the first";
  const std::string base = GlslSource("base2d.glsl");
  const std::string common = GlslSource("filter_common.glsl");
  ASSERT_FALSE(base.empty());
  size_t size = 0;
  // Walks every blend, texture type and ignore-colour combination. Each member must hold the
  // shared base source and the BLEND and IGCOLOR macros of its own name. Each expected macro ends
  // in a newline, so that "BLEND 1" cannot match "BLEND 10".
  for (int blend = 0; blend < kBaseBlendKinds; ++blend) {
    for (int type = 0; type < kBaseTextureTypes; ++type) {
      for (int ignore = 0; ignore < 2; ++ignore) {
        char name[64];
        std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d.pso", blend, type, ignore);
        const std::string glsl = GlslOf([&](size_t* n) { return GetBaseShaderMember(name, n); });
        EXPECT_TRUE(Contains(glsl, base)) << name;
        EXPECT_TRUE(Contains(glsl, "#define BLEND " + std::to_string(blend) + "\n")) << name;
        EXPECT_TRUE(Contains(glsl, "#define IGCOLOR " + std::to_string(ignore) + "\n")) << name;
      }
    }
  }
  EXPECT_TRUE(Contains(GlslOf([](size_t* n) { return GetBaseShaderMember("ps_nonetex_type3.pso", n); }), "#define TYPE 3\n"));
  // A blend number with no member gives null rather than another member's code.
  EXPECT_EQ(nullptr, GetBaseShaderMember("ps_blend4_type0_igcolor0.pso", &size));

  const std::string gauss = GlslOf([](size_t* n) { return GetFilterShaderMember("Gauss_16Pixel_PS.pso", n); });
  EXPECT_TRUE(Contains(gauss, common));
  EXPECT_TRUE(Contains(gauss, GlslSource("gauss.glsl")));
  EXPECT_TRUE(Contains(gauss, "#define KERNEL 16\n"));
  // The V member is the vertical pass: KERNEL and VERTICAL appear in that order with VERTICAL 1,
  // while the plain Gauss member defines VERTICAL 0.
  const std::string down = GlslOf([](size_t* n) { return GetFilterShaderMember("Gauss_16Pixel_V_PS.pso", n); });
  EXPECT_TRUE(Contains(gauss, "#define VERTICAL 0\n"));
  EXPECT_TRUE(Contains(down, "#define KERNEL 16\n#define VERTICAL 1\n"));
  // These filter members are only checked to exist in the pack.
  for (const char* name : {"Mono.pso", "DownScaleX8.pso", "BrightClipFillGreater.pso", "Hsb_HSB_HLOCK.pso",
                           "Invert.pso", "Level.pso", "TwoColor.pso", "GradientMapRev.pso", "PremultipliedAlpha.pso",
                           "BasBF_Multiple_AOnly.pso", "RGBAMix_SGSGSGBA.pso", "RGBAMix_SRSGSBBB.pso",
                           "RGBAMix_Base.pso"}) {
    EXPECT_NE(nullptr, GetFilterShaderMember(name, &size)) << name;
  }

  // The default vertex and pixel entries of the code table hold the entry points vs_main and
  // ps_main; the first argument selects the vertex part (0) or the pixel part (1).
  EXPECT_TRUE(Contains(GlslOf([](size_t* n) {
                         return GetBaseShaderTableCode(0, kDefaultVertexShaderRow, kDefaultVertexShaderColumn, n);
                       }),
                       "vs_main"));
  EXPECT_TRUE(Contains(GlslOf([](size_t* n) {
                         return GetBaseShaderTableCode(1, kDefaultPixelShaderRow, kDefaultPixelShaderColumn, n);
                       }),
                       "ps_main"));
  // The base 3-D vertex shaders: unlit without fog at row 0, and so on by
  // the lighting index; other vertex layouts' columns are empty.
  const std::string unlit = GlslOf([](size_t* n) { return GetBaseShaderTableCode(0, 0, kBase3dPolygonColumn, n); });
  EXPECT_TRUE(Contains(unlit, GlslSource("base3d_vertex.glsl")));
  EXPECT_TRUE(Contains(unlit, "#define LIGHTING 0\n#define FOG 0\n"));
  // The row comes from Base3dVertexShaderIndex plus the specular variant offset. The expected
  // macro block checks that each argument lands in its own define.
  const int lit = Base3dVertexShaderIndex(1, 1, 3, 3, 1, 0) + kBase3dVariantSpecular;
  EXPECT_TRUE(Contains(GlslOf([lit](size_t* n) { return GetBaseShaderTableCode(0, lit, kBase3dPolygonColumn, n); }),
                       "#define LIGHTING 1\n#define FOG 3\n#define LIGHT0 3\n#define LIGHT1 1\n#define LIGHT2 0\n"
                       "#define SPECULAR 1\n#define DIFFUSE_FROM_VERTEX 0\n"));
  EXPECT_EQ(nullptr, GetBaseShaderTableCode(0, 0, kBase3dPolygonColumn + 1, &size));
  // kBasePixelShaderRows is one past the last pixel row, so the lookup must give null instead of
  // reading beyond the table.
  EXPECT_EQ(nullptr, GetBaseShaderTableCode(1, kBasePixelShaderRows, 0, &size)) << "past the table";
  // Mix shader ((r x 4 + g) x 4 + b) x 4 + a: here r = B, g = G, b = R, a = A.
  const std::string mix = GlslOf([](size_t* n) { return GetMixShaderCode(((2 * 4 + 1) * 4 + 0) * 4 + 3, n); });
  EXPECT_TRUE(Contains(mix, "#define SR 2\n#define SG 1\n#define SB 0\n#define SA 3\n"));
  EXPECT_EQ(nullptr, GetMixShaderCode(256, &size));
  // Releasing returns 1, clears the expanded flag and makes later lookups give null.
  EXPECT_EQ(1, ReleaseShaderCode());
  EXPECT_EQ(0, IsShaderCodeExpanded());
  EXPECT_EQ(nullptr, GetFilterShaderMember("Mono.pso", &size));
}

// A pack of the tests' own: the four blocks as the layout wants them.
struct OwnPack {
  // source holds pointers into blocks, so an OwnPack must live as long as the runtime may read
  // source; the fixtures keep it as a member for that reason.
  std::vector<uint8_t> blocks[kShaderPackBlocks];
  SHADERPACKSOURCE source;
  explicit OwnPack(bool withoutOneBaseShader) {
    std::vector<archiver::Member> base;
    // One pixel code and one vertex code serve every member, because the tests only need members
    // to exist and to draw.
    const std::vector<uint8_t> pixel = D3d9BuildShaderCode(false, "vec4 ps_main() { return vDiffuse; }");
    const std::vector<uint8_t> vertex = D3d9BuildShaderCode(true, "void vs_main() { oPos = vPosition; }");
    for (int type = 0; type < 4; ++type) base.push_back({"ps_nonetex_type" + std::to_string(type) + ".pso", false, pixel});
    // Member i takes blend i / 8, type (i / 2) % 4 and ignore-colour i % 2; for example, i = 13
    // gives ps_blend1_type2_igcolor1. Starting at i = 1 leaves out ps_blend0_type0_igcolor0 alone.
    for (int i = withoutOneBaseShader ? 1 : 0; i < kBaseBlendShaders; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d.pso", i / 8, (i / 2) % 4, i % 2);
      base.push_back({name, false, pixel});
    }
    // Archives are built uncompressed and then LZ-encoded, because each pack block goes through
    // the runtime's LZ decoder before the archive reader.
    archiver::Options options;
    options.compress = false;
    std::string error;
    std::vector<uint8_t> archive;
    archiver::BuildArchive(base, options, &archive, &error);
    blocks[0] = archiver::LzEncode(archive.data(), archive.size());
    archiver::BuildArchive({{"Invert.pso", false, pixel}}, options, &archive, &error);
    blocks[1] = archiver::LzEncode(archive.data(), archive.size());
    // The table starts with kBaseShaderTableBytes of 2-byte little-endian sizes, one per row and
    // column, with the vertex rows before the pixel rows. Only the default vertex and pixel
    // entries are non-zero, and their codes follow the sizes in table order, vertex first.
    std::vector<uint8_t> table(kBaseShaderTableBytes, 0);
    const size_t vertexAt = (kDefaultVertexShaderRow * kBaseShaderColumns + kDefaultVertexShaderColumn) * 2;
    const size_t pixelAt =
        ((kBaseVertexShaderRows + kDefaultPixelShaderRow) * kBaseShaderColumns + kDefaultPixelShaderColumn) * 2;
    table[vertexAt] = static_cast<uint8_t>(vertex.size());
    table[vertexAt + 1] = static_cast<uint8_t>(vertex.size() >> 8);
    table[pixelAt] = static_cast<uint8_t>(pixel.size());
    table[pixelAt + 1] = static_cast<uint8_t>(pixel.size() >> 8);
    table.insert(table.end(), vertex.begin(), vertex.end());
    table.insert(table.end(), pixel.begin(), pixel.end());
    blocks[2] = archiver::LzEncode(table.data(), table.size());
    // An all-zero mix table leaves every mix entry empty.
    std::vector<uint8_t> mix(kMixShaderTableBytes, 0);
    blocks[3] = archiver::LzEncode(mix.data(), mix.size());
    // The source records pointers and sizes only; blocks keep owning the bytes.
    for (int i = 0; i < kShaderPackBlocks; ++i) {
      source.blocks[i] = blocks[i].data();
      source.sizes[i] = blocks[i].size();
    }
  }
};

class MissingPack : public ShaderRuntimeFixture {
 protected:
  void BeforeStart() override {
    // Shrinking a vector keeps its buffer, so source.blocks[2] still points at the bytes and only
    // the recorded size has to follow.
    pack_.blocks[2].resize(pack_.blocks[2].size() / 2);  // the code table cut short
    pack_.source.sizes[2] = pack_.blocks[2].size();
    SetShaderPackForTest(&pack_.source);
  }
  // Built with the fixture, before SetUp calls BeforeStart.
  OwnPack pack_{false};
};

// A damaged pack does not expand: no programmable shaders, and the graphics
// core draws with its fixed-function stages as before.
TEST_F(MissingPack, ProgrammableShadersStayOffAndDrawingGoesOn) {
  // Both expected log lines must appear: the one for the failed expansion and the one for
  // switching programmable shaders off.
  EXPECT_TRUE(Logged(SJIS("シェーダーコードを展開するメモリ領域の確保に失敗しました")));
  EXPECT_TRUE(Logged(SJIS("プログラマブルシェーダーを使用しません")));
  EXPECT_EQ(0, IsProgrammableShaderInUse());
  EXPECT_EQ(0, IsBaseShaderInUse());
  // Filter shaders cannot load from the damaged pack, so LoadFilterShader gives -1.
  EXPECT_EQ(-1, LoadFilterShader("Invert.pso", 0));
  // The box covers (4, 4)..(12, 12), so pixel (6, 6) must carry GetColor(250, 20, 30) = 0xFA141E,
  // drawn without any shader.
  DrawBox(4, 4, 12, 12, GetColor(250, 20, 30), 1);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(0xFA141Eu, screen[6 * kShaderScreenW + 6] & 0xFFFFFF);
  EXPECT_EQ(0, IsBasePixelShaderSet());
}

class MissingBaseShader : public ShaderRuntimeFixture {
 protected:
  void BeforeStart() override { SetShaderPackForTest(&pack_.source); }
  OwnPack pack_{true};
};

// With ps_blend0_type0_igcolor0 left out, creating the base shader objects fails and startup falls
// back as it does for a damaged pack. The box colour 20, 200, 30 then reads back as 0x14C81E.
TEST_F(MissingBaseShader, OneMissingEntryTurnsProgrammableShadersOff) {
  EXPECT_TRUE(Logged(SJIS("基本シェーダーオブジェクトの作成に失敗しました")));
  EXPECT_TRUE(Logged(SJIS("プログラマブルシェーダーを使用しません")));
  EXPECT_EQ(0, IsProgrammableShaderInUse());
  DrawBox(4, 4, 12, 12, GetColor(20, 200, 30), 1);
  EXPECT_EQ(0x14C81Eu, Screen()[6 * kShaderScreenW + 6] & 0xFFFFFF);
}

class ShaderHandles : public ShaderRuntimeFixture {
 protected:
  // A pixel shader that returns its constant c0.
  int ConstantShader() {
    // Two constants are declared, so the handle's record counts 2 even though the code reads c0
    // alone.
    const std::vector<uint8_t> code =
        D3d9BuildShaderCode(false, "vec4 ps_main() { return c[0]; }", {{"Colour", 2, 0, 1}, {"Unused", 2, 1, 2}});
    return LoadPixelShaderFromMem(code.data(), static_cast<int>(code.size()));
  }

  // A quad over pixels (x, y) .. (x + 8, y + 8) through the handle's shader.
  void DrawWithShader(int handle, int x, int y, const float* colour) {
    // The shader is bound through ApplyPixelShader and c0 receives the colour, so every covered
    // pixel takes that colour.
    RenderVertexBuffer(0);
    ASSERT_EQ(0, ApplyPixelShader(handle));
    Direct3DDevice9_SetPixelShaderConstantF(0, colour, 1);
    // Pre-transformed vertices (rhw 1), shifted by half a pixel, make the 8 x 8 quad cover exactly
    // pixels x..x + 7 and y..y + 7 under Direct3D 9 pixel-centre rules. For example, x 8 covers
    // 8..15, so the tests read pixel 10.
    const float fx = static_cast<float>(x) - 0.5f;
    const float fy = static_cast<float>(y) - 0.5f;
    struct {
      float x, y, z, rhw;
      uint32_t colour;
      float u, v;
    } quad[4] = {{fx, fy, 0, 1, 0xFFFFFFFF, 0, 0},
                 {fx + 8, fy, 0, 1, 0xFFFFFFFF, 1, 0},
                 {fx, fy + 8, 0, 1, 0xFFFFFFFF, 0, 1},
                 {fx + 8, fy + 8, 0, 1, 0xFFFFFFFF, 1, 1}};
    // Blending and alpha test are off so the shader's output lands unchanged.
    SetRenderStateCached(D3DRS_ALPHABLENDENABLE, FALSE);
    SetRenderStateCached(D3DRS_ALPHATESTENABLE, FALSE);
    BeginSceneIfNeeded();
    ASSERT_EQ(0, DrawQuadPrepared(quad));
    // The shader is unbound and the cached draw states are marked dirty, so the runtime's next
    // draw sets its own states again instead of relying on the cache.
    SetPixelShaderCached(nullptr, 0);
    FlagDrawStatesDirty();
  }
};

TEST_F(ShaderHandles, MadeFromMemoryWithTheirConstantTable) {
  const int shader = ConstantShader();
  ASSERT_GE(shader, 0);
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(GetHandleInfo(&ShaderHandleManage, shader));
  ASSERT_NE(nullptr, record);
  // The memory load keeps the code and finds its constant table inside it; isVertex 0 marks a
  // pixel shader.
  EXPECT_EQ(0, record->isVertex);
  EXPECT_EQ(2, record->constantCount);
  EXPECT_EQ(static_cast<uint8_t*>(record->code) + 40, record->constantTable);

  const std::vector<uint8_t> vertexCode = D3d9BuildShaderCode(true, "void vs_main() { oPos = vPosition; }");
  const int vertex = LoadVertexShaderFromMem(vertexCode.data(), static_cast<int>(vertexCode.size()));
  ASSERT_GE(vertex, 0);
  // Vertex code offered as a pixel shader is refused with -1.
  EXPECT_EQ(-1, LoadPixelShaderFromMem(vertexCode.data(), static_cast<int>(vertexCode.size()))) << "wrong kind";

  // The kinds are kept apart; deleting the current pixel shader leaves none.
  EXPECT_EQ(0, SetUsePixelShader(shader));
  // A refused SetUse call leaves the current shader as it was.
  EXPECT_EQ(-1, SetUsePixelShader(vertex));
  EXPECT_EQ(shader, GetUsePixelShaderHandle());
  EXPECT_EQ(-1, SetUseVertexShader(shader));
  EXPECT_EQ(0, SetUseVertexShader(vertex));
  EXPECT_EQ(0, DeleteShader(shader));
  // Deleting the current pixel shader resets the current handle to 0 and leaves the vertex shader
  // in place.
  EXPECT_EQ(0, GetUsePixelShaderHandle());
  EXPECT_EQ(vertex, GetUseVertexShaderHandle());
  // Slot 16 and slot -1 are refused, slot 15 is taken, and 12345 as a graph handle is refused; -1
  // as the graph is accepted on a valid slot.
  EXPECT_EQ(-1, SetUseTextureToShader(16, -1));
  EXPECT_EQ(-1, SetUseTextureToShader(-1, -1));
  EXPECT_EQ(-1, SetUseTextureToShader(3, 12345));
  EXPECT_EQ(0, SetUseTextureToShader(15, -1));
}

// User shaders from files of our container: loaded at once and on a
// loading worker (whose device call runs on the main thread); a missing
// file is refused with its log line.
TEST_F(ShaderHandles, LoadedFromFilesAlsoOnTheWorkers) {
  const std::vector<uint8_t> code = D3d9BuildShaderCode(false, "vec4 ps_main() { return c[0]; }");
  {
    // The stream closes at the end of this block, so the file is complete before the runtime opens
    // it.
    std::ofstream out(directory_.path() / "colour.pso", std::ios::binary);
    out.write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size()));
  }
  const std::string path = directory_.DosPath() + "\\colour.pso";
  const int now = LoadPixelShader(path.c_str());
  ASSERT_GE(now, 0);
  // Only the second load runs on a worker; the first completes at once.
  SetAsyncLoadDefault(1);
  const int later = LoadPixelShader(path.c_str());
  SetAsyncLoadDefault(0);
  ASSERT_GE(later, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The worker's device call runs on the main thread, so messages are pumped until no task is
  // left, with 60 seconds as the limit.
  while (GetAsyncTaskCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(0, ProcessMessage());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(0, GetAsyncTaskCount());
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // Quads at x 8 and x 24 cover columns 8..15 and 24..31 and are read at 10 and 26, so each handle
  // must draw its own colour.
  DrawWithShader(now, 8, 8, red);
  DrawWithShader(later, 24, 8, blue);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(0xFF0000u, screen[10 * kShaderScreenW + 10] & 0xFFFFFF);
  EXPECT_EQ(0x0000FFu, screen[10 * kShaderScreenW + 26] & 0xFFFFFF);
  // A missing file gives -1 and writes its open-failure log line.
  EXPECT_EQ(-1, LoadPixelShader((directory_.DosPath() + "\\missing.pso").c_str()));
  EXPECT_TRUE(Logged(SJIS("シェーダーファイルのオープンに失敗しました")));
}

// A constant table that claims more entries than its comment holds is
// refused, as is a code cut short.
TEST_F(ShaderHandles, DamagedCodesAreRefused) {
  // The handle count taken before the loads must be unchanged afterwards, so no refused load
  // leaves a handle behind.
  const int handlesBefore = ShaderHandleManage.count;
  std::vector<uint8_t> code = D3d9BuildShaderCode(false, "vec4 ps_main() { return c[0]; }", {{"A", 2, 0, 1}});
  std::vector<uint8_t> bad = code;
  const uint32_t many = 1000;
  std::memcpy(bad.data() + 24, &many, 4);
  EXPECT_EQ(-1, LoadPixelShaderFromMem(bad.data(), static_cast<int>(bad.size())));
  // A code 4 bytes short and a size of 0 are refused as well.
  EXPECT_EQ(-1, LoadPixelShaderFromMem(code.data(), static_cast<int>(code.size()) - 4));
  EXPECT_EQ(-1, LoadPixelShaderFromMem(code.data(), 0));
  EXPECT_EQ(handlesBefore, ShaderHandleManage.count);
}

// Over a device loss the shader objects go and come back from the kept
// code, and the shader still draws.
TEST_F(ShaderHandles, LiveThroughADeviceLoss) {
  const int shader = ConstantShader();
  ASSERT_GE(shader, 0);
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  DrawWithShader(shader, 8, 8, green);
  EXPECT_EQ(0x00FF00u, Screen()[10 * kShaderScreenW + 10] & 0xFFFFFF);

  // After the device is lost and reset, programmable shaders must still be in use, and the
  // record's shader object must be made again from the kept code.
  PlatformD3d9LoseDevices();
  ASSERT_EQ(0, ResetGraphicsDevice());
  EXPECT_EQ(1, IsProgrammableShaderInUse());
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(GetHandleInfo(&ShaderHandleManage, shader));
  ASSERT_NE(nullptr, record);
  EXPECT_NE(nullptr, record->shader);
  // The back buffer is selected as the draw screen again before drawing after the reset.
  SetDrawScreen(kDrawScreenBack);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  DrawWithShader(shader, 20, 8, red);
  EXPECT_EQ(0xFF0000u, Screen()[10 * kShaderScreenW + 22] & 0xFFFFFF);
}

// Buffer handles: writes are checked against the element count, and a write
// made while the Direct3D buffer is gone reaches the buffer made again.
TEST_F(ShaderHandles, BufferContentsSurviveADeviceLoss) {
  // A 4-element vertex buffer and a 6-element index buffer; writes are counted in elements.
  const int vertices = CreateVertexBufferHandle(4);
  const int indices = CreateIndexBufferHandle(6);
  ASSERT_GE(vertices, 0);
  ASSERT_GE(indices, 0);
  std::vector<uint8_t> data(4 * kBufferVertexBytes);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(0, SetVertexBufferData(0, data.data(), 4, vertices));
  // A write fits while start + count <= element count. Start 1 with count 4 ends at 5 and is
  // refused, start 3 with count 1 ends at 4 and is taken, and a negative start is refused.
  EXPECT_EQ(-1, SetVertexBufferData(1, data.data(), 4, vertices)) << "one past the end";
  EXPECT_EQ(-1, SetVertexBufferData(-1, data.data(), 1, vertices));
  EXPECT_EQ(0, SetVertexBufferData(3, data.data(), 1, vertices)) << "the last element exactly";
  const uint16_t index[6] = {0, 1, 2, 2, 1, 3};
  EXPECT_EQ(0, SetIndexBufferData(0, index, 6, indices));
  // An index write through a vertex-buffer handle is refused.
  EXPECT_EQ(-1, SetIndexBufferData(0, index, 6, vertices)) << "a vertex-buffer handle";

  // With the Direct3D buffers released the record's buffer is null, yet a write still succeeds
  // into the kept copy.
  ASSERT_EQ(0, ReleaseAllDeviceResources());
  auto* record = reinterpret_cast<BUFFERHANDLEDATA*>(GetHandleInfo(&VertexBufferHandleManage, vertices));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(nullptr, record->buffer);
  std::vector<uint8_t> later(kBufferVertexBytes, 0xA5);
  EXPECT_EQ(0, SetVertexBufferData(2, later.data(), 1, vertices)) << "while lost: the copy alone";
  // Restoring rebuilds the buffer from the kept copy, so it must hold all three writes. Element 2
  // holds the 0xA5 bytes written while lost, element 3 holds data's first element from the single
  // write, and element 1 holds the first full write.
  ASSERT_EQ(0, RestoreDeviceObjects());
  ASSERT_NE(nullptr, record->buffer);
  void* locked = nullptr;
  ASSERT_EQ(D3D_OK, Direct3DBuffer9_Lock(record->buffer, 0, 0, &locked, 0));
  const uint8_t* bytes = static_cast<const uint8_t*>(locked);
  EXPECT_EQ(0, std::memcmp(bytes + 2 * kBufferVertexBytes, later.data(), later.size()));
  EXPECT_EQ(0, std::memcmp(bytes + 3 * kBufferVertexBytes, data.data(), kBufferVertexBytes));
  EXPECT_EQ(data[kBufferVertexBytes + 5], bytes[kBufferVertexBytes + 5]);
  Direct3DBuffer9_Unlock(record->buffer);
}

}  // namespace
