// The GL blend that a set of Direct3D render states asks for, and whether
// the alpha test can be left out of a draw because the blend already leaves
// every pixel the test would discard as it was.
//
// The usual "alpha greater than 0" test with a blend whose source factor is
// zero or the source alpha and whose destination factor is one or one minus
// the source alpha: the test discards a pixel only when its alpha rounds to
// 0 on the 0-255 scale (below half a step), and blending such a pixel into
// an 8-bit target moves no channel by half a step, so the target keeps its
// value either way. The software GL fills pixels without the test faster.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/formats.h"

struct D3D9_BLEND_SETUP {
  GLenum source = GL_ONE;
  GLenum destination = GL_ZERO;
  GLenum sourceAlpha = GL_ONE;
  GLenum destinationAlpha = GL_ZERO;
  GLenum equation = GL_FUNC_ADD;
  GLenum equationAlpha = GL_FUNC_ADD;
};

// The factors and equations of the render states' blend (whether blending
// is enabled at all is D3DRS_ALPHABLENDENABLE's matter).
D3D9_BLEND_SETUP D3d9BlendSetup(const DWORD* renderStates);

// True when the render states' alpha test passes exactly the pixels whose
// alpha is at least 1 on the 0-255 scale, blending is on with factors that
// leave the target unchanged for such an alpha, the target is 8 bits a
// channel, and no depth or stencil write depends on the test.
bool D3d9AlphaTestChangesNoPixel(const DWORD* renderStates, const D3D9_FORMAT_INFO& target, bool depthBound,
                                 bool stencilBound);
