// The base pixel shaders of 2-D drawing: each gives what the graphics
// core's texture-stage set-up for its combination gives, stage by stage and
// with each stage's clamp, so that the two roads draw the same pixels.
//
// Built once per combination with NO_TEXTURE, or with BLEND (0 no blend
// graphic, 1 cross-fade, 2 border wipe, 3 alpha mask), TYPE (the stage kind:
// 0 plain, 1 weighted by alpha, 2 inverted colour, 3 colour times four) and
// IGCOLOR (ignore the texture's colour).
//
// Constants of the drawing code: c5 the texture factor as (blue, green, red,
// alpha); c6 (texture alpha unused, texture with an alpha channel, sign of
// the wipe's factor, the wipe's alpha multiplier); c7.x colour modulation
// on, c7.y the specular colour added. Textures sit on the stages the fixed-function set-up puts them on
// (the border wipe's drawn texture on stage 1); the coordinate sets are 0
// for the blend graphic and 1 for the drawn one when there is a blend
// graphic, 0 otherwise.

vec4 Factor() { return c[5].zyxw; }
bool TextureAlphaUnused() { return c[6].x > 0.5; }
bool AlphaChannel() { return c[6].y > 0.5; }
bool ColourModulated() { return c[7].x > 0.5; }
// The specular colour goes on after the stages, as the fixed-function
// pipeline adds it.
vec4 WithSpecular(vec4 colour) {
  return c[7].y > 0.5 ? vec4(clamp(colour.rgb + vSpecular.rgb, 0.0, 1.0), colour.a) : colour;
}

#if defined(NO_TEXTURE)

vec4 Stages() {
  vec4 d = vDiffuse;
#if TYPE == 1
  return vec4(mix(Factor().rgb, d.rgb, d.a), d.a);
#elif TYPE == 2
  return vec4(vec3(1.0) - d.rgb, d.a);
#elif TYPE == 3
  return vec4(clamp(d.rgb * 4.0, 0.0, 1.0), d.a);
#else
  return d;
#endif
}

#else

// The drawn texture's colour through the kind's stage operation.
vec3 KindColour(vec3 t, vec3 d) {
#if TYPE == 2
  return (vec3(1.0) - t) * d;
#elif TYPE == 3
  return clamp(t * d * 4.0, 0.0, 1.0);
#else
  return t * d;
#endif
}

#if BLEND == 0

vec4 Stages() {
  vec4 d = vDiffuse;
  vec4 t = texture(s0, vTex0.xy);
  vec3 colour;
#if IGCOLOR
  // The texture factor stands in for the texture.
  colour = KindColour(Factor().rgb, d.rgb);
#else
  colour = KindColour(t.rgb, d.rgb);
#endif
  float alpha = (TextureAlphaUnused() ? 1.0 : t.a) * d.a;
#if TYPE == 1
  colour = mix(Factor().rgb, colour, alpha);
#endif
  return vec4(colour, alpha);
}

#elif BLEND == 1

vec4 Stages() {
  vec4 d = vDiffuse;
#if TYPE == 3
  // Five stages: blend minus drawn, times the factor, plus drawn, then the
  // colour times four.
  vec4 b = texture(s0, vTex1.xy);
  vec4 t = texture(s1, vTex0.xy);
  vec4 c1 = clamp(b - t, 0.0, 1.0);
#if IGCOLOR
  c1.rgb = d.rgb;
#endif
  vec4 c2 = c1 * Factor();
#if IGCOLOR
  c2.rgb = c1.rgb;
#endif
  vec4 c3 = clamp(c2 + t, 0.0, 1.0);
  return vec4(clamp(c3.rgb * d.rgb * 4.0, 0.0, 1.0), c3.a * d.a);
#else
  vec4 b = texture(s0, vTex0.xy);
  vec4 t = texture(s1, vTex1.xy);
  vec4 m = mix(t, b, Factor().a);
#if IGCOLOR
  return vec4(d.rgb, m.a * d.a);
#elif TYPE == 2
  return vec4((vec3(1.0) - m.rgb) * d.rgb, m.a * d.a);
#else
  return m * d;
#endif
#endif
}

#elif BLEND == 2

vec4 Stages() {
  vec4 d = vDiffuse;
  vec4 b = texture(s0, vTex0.xy);
  vec4 t = texture(s1, vTex1.xy);
  // Stage 0: the blend graphic's alpha with the factor added (or taken
  // away, for a soft edge); the stage after it may multiply by 2 or 4.
  float w = clamp(b.a + c[6].z * Factor().a, 0.0, 1.0);
  float k = c[6].w;
  float alpha;
  if (AlphaChannel()) {
    alpha = d.a * (t.a * clamp(k * vSpecular.a * w, 0.0, 1.0));
  } else if (TextureAlphaUnused()) {
    alpha = clamp(k * w * d.a, 0.0, 1.0);
  } else {
    alpha = d.a * clamp(k * t.a * w, 0.0, 1.0);
  }
  vec3 colour;
#if IGCOLOR && TYPE == 2
  colour = ColourModulated() ? (vec3(1.0) - t.rgb) * d.rgb : vec3(1.0) - d.rgb;
#elif IGCOLOR
  colour = d.rgb;
#else
  colour = KindColour(t.rgb, d.rgb);
#endif
  return vec4(colour, alpha);
}

#else

vec4 Stages() {
  vec4 d = vDiffuse;
#if TYPE == 2 || TYPE == 3
  vec4 t = texture(s0, vTex0.xy);
  vec4 b = texture(s1, vTex1.xy);
#else
  vec4 t = texture(s0, vTex1.xy);
  vec4 b = texture(s1, vTex0.xy);
#endif
  return vec4(KindColour(t.rgb, d.rgb), t.a * b.a * d.a);
}

#endif
#endif

vec4 ps_main() { return WithSpecular(Stages()); }
