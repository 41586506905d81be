// Bright clip: a pixel darker than the threshold (GREATER 0) or brighter
// than it (GREATER 1) is clipped: it takes the fill colour of c2 (FILL 1) or
// is not drawn. c0.x is the threshold in units of 1.
vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  float y = float(Brightness(s.rgb));
  float threshold = c[0].x * 1044480.0;
#if GREATER
  bool clipped = y > threshold;
#else
  bool clipped = y < threshold;
#endif
  if (!clipped) return Colour(s);
#if FILL
  return c[2];
#else
  discard;
#endif
}
