// Gaussian blur, one direction per pass (VERTICAL 0 across, 1 down), texel
// by texel as the software road sums it: the centre times w0, then for
// k = 1 .. KERNEL / 2 - 1 the pixels at 2k - 1 and 2k on each side, each
// times the halved weight of register 1 + k / 4, component k % 4. c0 holds
// the first and last texel of the rectangle read (x, y, x, y): pixels beyond
// them take the end pixel, as on the software road; c5.zw the texture size.
// Fetching texels (rather than one bilinear sample per pair) costs a
// software rasterizer about half as much; a direction fixed per program
// keeps the other coordinate out of each texel's arithmetic.
#if VERTICAL
const ivec2 kStep = ivec2(0, 1);
#else
const ivec2 kStep = ivec2(1, 0);
#endif
ivec2 gFirst;
ivec2 gLast;

vec4 Fetch(ivec2 p) { return texelFetch(s0, clamp(p, gFirst, gLast), 0); }

vec4 ps_main() {
  gFirst = ivec2(c[0].xy);
  gLast = ivec2(c[0].zw);
  ivec2 at = ivec2(vTex0.xy * c[5].zw);
  vec4 sum = Fetch(at) * c[1].x;
  for (int k = 1; k < KERNEL / 2; ++k) {
    ivec2 near = kStep * (2 * k - 1);
    ivec2 far = near + kStep;
    sum += (Fetch(at - near) + Fetch(at - far) + Fetch(at + near) + Fetch(at + far)) * c[1 + k / 4][k % 4];
  }
  return sum;
}
