// Blend filters: the source (stage 0) combined with the blend graphic
// (stage 1) by MODE, then moved from the source towards that result by the
// blend graphic's alpha times the ratio (c0.x, units of 1). Kinds 14 to 16
// work the ratio in themselves.

int Mode(int s, int b) {
#if MODE == 0
  return b;
#elif MODE == 2
  return s * b >> 8;
#elif MODE == 3
  return max(s - b, 0);
#elif MODE == 4
  return min(s + b, 255);
#elif MODE == 5
  return 255 - ((255 - b) * (255 - s) >> 8);
#elif MODE == 6
  return s < 128 ? s * b >> 7 : min((((256 - s) * b + 256 * s) >> 7) - 255, 255);
#elif MODE == 7
  return b == 255 ? 255 : min(s * 256 / (255 - b), 255);
#elif MODE == 8
  return max(255 - (255 - s) * 256 / (b + 1), 0);
#elif MODE == 9
  return min(s, b);
#elif MODE == 10
  return max(s, b);
#elif MODE == 11
  float e = b < 128 ? 2.0 * (1.0 - float(b) / 255.0) : 0.5 / (float(b) / 255.0);
  return int(clamp(255.0 * pow(float(s) / 255.0, e), 0.0, 255.0));
#elif MODE == 12
  return b < 128 ? s * b >> 7 : min((((256 - s) * b + 256 * s) >> 7) - 255, 255);
#else
  return min((128 * s + (128 - s) * b) >> 7, 255);
#endif
}

vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  ivec4 b = Texel(s1, vTex1.xy);
  int r = int(c[0].x * 256.0);
#if MODE == 14
  int k = b.a * r >> 8;
  int a = s.a * (256 - k) + 256 * k;
  if (a == 0) discard;
  ivec3 colour = (s.rgb * s.a * (256 - k) + 256 * b.rgb * k) / a;
  return Colour(ivec4(colour, a >> 8));
#elif MODE == 15
  int k = b.a * r >> 8;
  int whole = (256 - k) * s.a + 256 * k;
  if (whole <= 255) discard;
  int a = whole / 256;
  ivec3 colour = (s.rgb * s.a + b.rgb * k) / a;
  colour = ivec3(colour.r > 255 ? 255 : colour.r, colour.g > 255 ? 255 : colour.g, colour.b > 255 ? 255 : colour.b);
  return Colour(ivec4(colour, a));
#elif MODE == 16
  int a = s.a + (((s.a * b.a >> 8) - s.a) * r * 255 >> 16);
  return Colour(ivec4(s.rgb, a));
#else
  int w = b.a * r;
  ivec3 m = ivec3(Mode(s.r, b.r), Mode(s.g, b.g), Mode(s.b, b.b));
  return Colour(ivec4(s.rgb + ((m - s.rgb) * w >> 16), s.a));
#endif
}
