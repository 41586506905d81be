// Two colours: pixels at least as bright as the threshold (c0.w) take the
// second colour and alpha (c2), the others the first (c1).
vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  return float(Brightness(s.rgb)) >= c[0].w * 1044480.0 ? c[2] : c[1];
}
