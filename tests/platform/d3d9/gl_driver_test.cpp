// The GL driver outlives the windows that devices were made on.
#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

class GlDriver : public D3d9Fixture {};

TEST_F(GlDriver, StaysLoadedAfterTheLastDeviceWindowEnds) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 16, 16), D3D_OK);
  ReleaseDevice();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  PlatformSetTestDrawingWindow(kTestWindow, nullptr);
  EXPECT_NE(SDL_GL_GetProcAddress("glGetString"), nullptr) << SDL_GetError();
}

}  // namespace
