// Gradient map: the brightness picks one of 256 entries along the top row of
// the gradient graphic on stage 1 (REVERSE 1 runs the row backwards), alpha
// included. c0.w holds the gradient's width in pixels.
vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  int index = Brightness(s.rgb) / 4096;
#if REVERSE
  index = 255 - index;
#endif
  int x = index * int(c[0].w) / 256;
  return texelFetch(s1, ivec2(x, 0), 0);
}
