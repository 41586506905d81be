/*
 * Turns the render-state array into GL blend factors and equations, and decides whether a draw may
 * leave out its alpha test. D3d9BlendSetup maps the colour blend, copies it to the alpha part, and
 * maps a separate alpha blend only when D3DRS_SEPARATEALPHABLENDENABLE is set.
 * D3d9AlphaTestChangesNoPixel first runs its cheap render-state checks, then builds that setup and
 * asks KeepsTargetAtAlphaZero about both the colour and the alpha part. Both functions read states
 * by D3DRS_ index, so the array must reach every index they use.
 */
#include "platform/d3d9/blend_setup.h"

namespace {

// BOTHSRCALPHA and BOTHINVSRCALPHA give their source factor here; as the
// source they set the destination too (D3d9BlendSetup).
GLenum BlendFactor(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      // Unknown factor values fall back to GL_ONE.
      return GL_ONE;
  }
}

GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      // Any other operation, D3DBLENDOP_ADD included, adds.
      return GL_FUNC_ADD;
  }
}

// A source factor, destination factor and equation that give back the
// destination when the source alpha is 0.
bool KeepsTargetAtAlphaZero(GLenum source, GLenum destination, GLenum equation) {
  // With alpha 0 the source term is 0 and the destination term is the destination itself. For
  // example, SRC_ALPHA and ONE_MINUS_SRC_ALPHA with add give 0*src + 1*dst = dst, and reverse
  // subtract gives dst - 0 = dst. Plain subtract would give 0 - dst, which is why it is not
  // accepted.
  return (source == GL_ZERO || source == GL_SRC_ALPHA) &&
         (destination == GL_ONE || destination == GL_ONE_MINUS_SRC_ALPHA) &&
         (equation == GL_FUNC_ADD || equation == GL_FUNC_REVERSE_SUBTRACT);
}

}  // namespace

D3D9_BLEND_SETUP D3d9BlendSetup(const DWORD* rs) {
  D3D9_BLEND_SETUP b;
  b.source = BlendFactor(rs[D3DRS_SRCBLEND]);
  b.destination = BlendFactor(rs[D3DRS_DESTBLEND]);
  // A BOTH value in the source slot overrides whatever D3DRS_DESTBLEND holds. For example,
  // BOTHSRCALPHA yields SRC_ALPHA for the source and ONE_MINUS_SRC_ALPHA for the destination.
  if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) b.destination = GL_ONE_MINUS_SRC_ALPHA;
  if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) b.destination = GL_SRC_ALPHA;
  b.equation = BlendEquation(rs[D3DRS_BLENDOP]);
  // Without separate alpha blending, alpha blends exactly as the colour channels do.
  b.sourceAlpha = b.source;
  b.destinationAlpha = b.destination;
  b.equationAlpha = b.equation;
  if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
    b.sourceAlpha = BlendFactor(rs[D3DRS_SRCBLENDALPHA]);
    b.destinationAlpha = BlendFactor(rs[D3DRS_DESTBLENDALPHA]);
    if (rs[D3DRS_SRCBLENDALPHA] == D3DBLEND_BOTHSRCALPHA) b.destinationAlpha = GL_ONE_MINUS_SRC_ALPHA;
    if (rs[D3DRS_SRCBLENDALPHA] == D3DBLEND_BOTHINVSRCALPHA) b.destinationAlpha = GL_SRC_ALPHA;
    b.equationAlpha = BlendEquation(rs[D3DRS_BLENDOPALPHA]);
  }
  return b;
}

bool D3d9AlphaTestChangesNoPixel(const DWORD* rs, const D3D9_FORMAT_INFO& target, bool depthBound,
                                 bool stencilBound) {
  // Without blending, a pixel the test would discard would be written as it is, so the test must
  // stay.
  if (!rs[D3DRS_ALPHATESTENABLE] || !rs[D3DRS_ALPHABLENDENABLE]) return false;
  // The test's pass set must be "alpha at least 1 of 255".
  const DWORD func = rs[D3DRS_ALPHAFUNC], ref = rs[D3DRS_ALPHAREF] & 0xFF;
  // GREATER 0, NOTEQUAL 0 and GREATEREQUAL 1 all pass exactly the alphas 1 to 255. Only the low
  // byte of ALPHAREF counts, so a reference of 0x100 acts as 0.
  const bool passesFromOne = ((func == D3DCMP_GREATER || func == D3DCMP_NOTEQUAL) && ref == 0) ||
                             (func == D3DCMP_GREATEREQUAL && ref == 1);
  if (!passesFromOne) return false;
  // Half a step of an 8-bit channel; a float or 10-bit target would keep a
  // trace of such a pixel.
  if (target.internalFormat != GL_RGBA8 && target.internalFormat != GL_RGB8) return false;
  // A discarded pixel writes no depth. Without the test, an alpha-0 pixel would write depth
  // whenever depth testing and depth writes are both on.
  if (depthBound && rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE]) return false;
  if (stencilBound && rs[D3DRS_STENCILENABLE]) return false;
  // Built only after the cheaper checks have passed.
  const D3D9_BLEND_SETUP b = D3d9BlendSetup(rs);
  return KeepsTargetAtAlphaZero(b.source, b.destination, b.equation) &&
         KeepsTargetAtAlphaZero(b.sourceAlpha, b.destinationAlpha, b.equationAlpha);
}
