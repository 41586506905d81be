// Monotone: the brightness plus colour offsets. c1 holds the offsets of red,
// green and blue in units of 1, made 12-bit fixed point as the software does.
vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  int y = Brightness(s.rgb);
  ivec3 offset = ivec3(c[1].xyz * 1044480.0);
  ivec3 v = Div(ivec3(y) + offset, 4096);
  return Colour(ivec4(clamp(v, 0, 255), s.a));
}
