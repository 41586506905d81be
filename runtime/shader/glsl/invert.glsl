// Invert: each colour channel becomes 255 minus itself; alpha kept.
vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  return Colour(ivec4(255 - s.rgb, s.a));
}
