// The default pair of the base 3-D shaders. The vertex shader takes the
// position through the matrix whose rows are vc1..vc4 and hands on the
// vertex colours and the first two coordinate sets; the pixel shader
// modulates the first texture by the diffuse colour and adds the specular.
#if defined(VERTEX)
void vs_main() {
  oPos = vec4(dot(vPosition, vc[1]), dot(vPosition, vc[2]), dot(vPosition, vc[3]), dot(vPosition, vc[4]));
  oD0 = vColor0;
  oD1 = vColor1;
  oT0 = vTexCoord0;
  oT1 = vTexCoord1;
}
#else
vec4 ps_main() {
  vec4 t = texture(s0, vTex0.xy);
  return vec4(clamp(t.rgb * vDiffuse.rgb + vSpecular.rgb, 0.0, 1.0), t.a * vDiffuse.a);
}
#endif
