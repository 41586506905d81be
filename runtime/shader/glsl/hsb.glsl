// Hue, saturation and brightness. STEP 0 applies the brightness (the first
// pass), STEP 1 turns the colour through hue and saturation (the second),
// STEP 2 does both with the hue locked to the given one. c0: hue in sixths
// of the circle, saturation (five times over when above 0), brightness, and
// the saturation as it is; made integers times 256 as the software does.
// H runs 0..1535.

ivec3 Bright(ivec3 v) {
  int bright = int(c[0].z * 256.0);
  if (bright < 1) return v * (256 + bright) / 256;
  return v + (255 - v) * bright / 256;
}

ivec3 TurnHue(ivec3 v, bool lock) {
  int hueValue = int(c[0].x * 256.0);
  int saturationValue = int(c[0].w * 256.0);
  int mx = max(v.r, max(v.g, v.b));
  int mn = min(v.r, min(v.g, v.b));
  int l = (mx + mn) / 2;
  int h = 0;
  int s = 0;
  if (mx != mn) {
    s = l > 128 ? (mx - mn) * 256 / (512 - mx - mn) : (mx - mn) * 256 / (mx + mn);
    if (v.r == mx) {
      h = Div((v.g - v.b) * 256, mx - mn);
    } else if (v.g == mx) {
      h = Div((v.b - v.r) * 256, mx - mn) + 512;
    } else {
      h = Div((v.r - v.g) * 256, mx - mn) + 1024;
    }
    if (h < 0) h += 1536;
  }
  h = lock ? hueValue : h + hueValue;
  if (h < 0) h += 1536;
  if (h >= 1536) h -= 1536;
  s = min((256 + saturationValue) * s / 256, 256);
  // The pure colour of the hue, sector by sector.
  int sector = h / 256;
  int f = h % 256;
  ivec3 p;
  if (sector == 0) p = ivec3(255, f, 0);
  else if (sector == 1) p = ivec3(255 - f, 255, 0);
  else if (sector == 2) p = ivec3(0, 255, f);
  else if (sector == 3) p = ivec3(0, 255 - f, 255);
  else if (sector == 4) p = ivec3(f, 0, 255);
  else p = ivec3(255, 0, 255 - f);
  p = 128 + Div((p - 128) * s, 256);
  if (l <= 128) return p * 2 * l / 256;
  return p + (l - 128) * 2 * (255 - p) / 256;
}

vec4 ps_main() {
  ivec4 t = Texel(s0, vTex0.xy);
#if STEP == 0
  return Colour(ivec4(Bright(t.rgb), t.a));
#elif STEP == 1
  return Colour(ivec4(TurnHue(t.rgb, false), t.a));
#else
  return Colour(ivec4(TurnHue(Bright(t.rgb), true), t.a));
#endif
}
