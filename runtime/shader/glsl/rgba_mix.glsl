// Channel mix: each output channel copies one channel of the source (stage
// 0) or of the blend graphic (stage 1).
//   TABLE:   SR, SG, SB, SA pick source channels 0..3 (the 256 single-source
//            shaders);
//   ONE:     red, green and blue all copy source channel RGB, alpha is blend
//            channel ALPHA;
//   COLOUR:  the source colour with blend channel ALPHA;
//   general: c1 holds the four selectors plus 0.5: 0..3 source, 4..7 blend.
vec4 ps_main() {
  vec4 s = texture(s0, vTex0.xy);
#if defined(TABLE)
  return vec4(s[SR], s[SG], s[SB], s[SA]);
#else
  vec4 b = texture(s1, vTex1.xy);
#if defined(ONE)
  return vec4(s[RGB], s[RGB], s[RGB], b[ALPHA]);
#elif defined(COLOUR)
  return vec4(s.rgb, b[ALPHA]);
#else
  vec4 o;
  for (int i = 0; i < 4; ++i) {
    int pick = int(c[1][i]);
    o[i] = pick < 0 || pick > 7 ? 0.0 : (pick < 4 ? s[pick] : b[pick - 4]);
  }
  return o;
#endif
#endif
}
