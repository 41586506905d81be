// Premultiplied alpha: each colour channel times alpha / 256; alpha kept.
vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  return Colour(ivec4(s.rgb * s.a >> 8, s.a));
}
