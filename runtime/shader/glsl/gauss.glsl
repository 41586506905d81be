// Gaussian blur, one direction per pass: the centre with weight w0, then for
// k = 1 .. KERNEL / 2 - 1 one bilinear sample on each side midway between
// the pixels at 2k - 1 and 2k, weighted w[k] (so each of those pixels gets
// w[k] / 2). c1..c4 hold the 16 weights, c5..c20 the sample offsets; c5.zw
// and c0.zw the centres of the first and last texel of the rectangle read:
// samples beyond them take the end pixel, as the software road does.
vec4 Sample(vec2 uv) { return texture(s0, clamp(uv, c[5].zw, c[0].zw)); }

vec4 ps_main() {
  vec4 sum = Sample(vTex0.xy) * c[1].x;
  for (int k = 1; k < KERNEL / 2; ++k) {
    float w = c[1 + k / 4][k % 4];
    vec2 o = c[5 + k].xy;
    sum += (Sample(vTex0.xy + o) + Sample(vTex0.xy - o)) * w;
  }
  return sum;
}
