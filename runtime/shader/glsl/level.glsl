// Level: each colour channel through the range from minimum to maximum, the
// gamma table on stage 1 (its first row, 256 entries) and the output range.
// c0: minimum, 1 / (maximum - minimum) (0 when they are equal: a step at the
// minimum), output minimum, output maximum; all in units of 1.
int Level(int v, int low, int range, int outLow, int outHigh) {
  int index;
  if (range == 0) {
    index = v < low ? 0 : 255;
  } else {
    index = clamp(Div((v - low) * 256, range), 0, 255);
  }
  int table = int(floor(texelFetch(s1, ivec2(index, 0), 0).r * 255.0 + 0.5));
  return outLow + Div(table * (outHigh - outLow), 256);
}

vec4 ps_main() {
  ivec4 s = Texel(s0, vTex0.xy);
  int low = int(floor(c[0].x * 255.0 + 0.5));
  int range = c[0].y == 0.0 ? 0 : int(floor(1.0 / c[0].y * 255.0 + 0.5));
  int outLow = int(floor(c[0].z * 255.0 + 0.5));
  int outHigh = int(floor(c[0].w * 255.0 + 0.5));
  ivec3 o = ivec3(Level(s.r, low, range, outLow, outHigh), Level(s.g, low, range, outLow, outHigh),
                  Level(s.b, low, range, outLow, outHigh));
  return Colour(ivec4(o, s.a));
}
