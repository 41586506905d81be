// Put before every filter shader. The filters' software roads work on 8-bit
// channels in integer arithmetic; the shaders read each texel back as those
// integers and repeat the arithmetic, so both roads give the same pixels.
// Stage 0 holds the pass source (coordinates t0), stage 1 the blend graphic
// or a lookup texture (t1).

ivec4 Texel(sampler2D s, vec2 uv) { return ivec4(floor(texture(s, uv) * 255.0 + 0.5)); }
vec4 Colour(ivec4 c) { return vec4(clamp(c, 0, 255)) / 255.0; }
// Brightness in 12-bit fixed point: 1224 R + 2404 G + 466 B.
int Brightness(ivec3 c) { return c.r * 1224 + c.g * 2404 + c.b * 466; }
// Integer division toward zero, as the software divides (GLSL leaves
// negative operands to the implementation).
int Div(int a, int b) {
  int q = abs(a) / abs(b);
  return (a < 0) != (b < 0) ? -q : q;
}
ivec3 Div(ivec3 a, int b) { return ivec3(Div(a.x, b), Div(a.y, b), Div(a.z, b)); }
