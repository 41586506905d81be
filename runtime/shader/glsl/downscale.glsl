// Down-scaling by DIVISOR: the average of each DIVISOR x DIVISOR block, as
// (DIVISOR / 2)^2 bilinear samples each averaging a 2 x 2 group (one sample
// at the block's centre for 2). c0.. hold the offsets in texture units.
vec4 ps_main() {
  const int n = (DIVISOR / 2) * (DIVISOR / 2);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < n; ++i) sum += texture(s0, vTex0.xy + c[i].xy);
  return sum / float(n);
}
