// Gaussian blur, one direction per pass: the centre with weight w0, then for
// k = 1 .. KERNEL / 2 - 1 one bilinear sample on each side midway between
// the pixels at 2k - 1 and 2k, weighted w[k] (so each of those pixels gets
// w[k] / 2). c1..c4 hold the 16 weights, c5..c20 the sample offsets.
vec4 ps_main() {
  vec4 sum = texture(s0, vTex0.xy) * c[1].x;
  for (int k = 1; k < KERNEL / 2; ++k) {
    float w = c[1 + k / 4][k % 4];
    vec2 o = c[5 + k].xy;
    sum += (texture(s0, vTex0.xy + o) + texture(s0, vTex0.xy - o)) * w;
  }
  return sum;
}
