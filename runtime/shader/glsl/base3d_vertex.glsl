// The base 3-D vertex shaders: the transform, the lighting of device lights
// 0 to 2 and the fog factor, per vertex and by the same rules as the
// fixed-function vertex stage, so that both roads light a polygon alike.
//
// Built with LIGHTING (0, 1), FOG (0 none, 1 exponential, 2 squared, 3
// linear), LIGHT0..LIGHT2 (0 off, 1 point, 2 spot, 3 directional), SPECULAR
// (the specular colour is lit), DIFFUSE_FROM_VERTEX and SPECULAR_FROM_VERTEX
// (the material's colour comes from vertex colour 1 or 2).
//
// Constants (rows of transposed matrices): vc2..vc5 projection, vc6..vc9
// view, vc94..vc97 world; vc10..vc12 the normals' transform (the inverse
// transpose of world x view); vc13 the ambient colour; vc14..vc17 the
// material's diffuse, ambient, specular and emissive colours; vc18 (power,
// fog start, fog end, fog density); light i from vc20 + 8 i: view-space
// position and direction, diffuse, specular and ambient colours, (range
// squared, attenuation 0, 1, 2), (cos(theta / 2), cos(phi / 2), falloff,
// 1 / (cos(theta / 2) - cos(phi / 2))).

vec4 Rows(vec4 v, int first) {
  return vec4(dot(v, vc[first]), dot(v, vc[first + 1]), dot(v, vc[first + 2]), dot(v, vc[first + 3]));
}

#if LIGHTING

vec3 gAmbient;
vec3 gDiffuse;
vec3 gSpecular;

void AddLight(int type, int at, vec3 eye, vec3 normal, vec3 toViewer) {
  vec3 toLight;
  float attenuation = 1.0;
  if (type == 3) {
    toLight = -vc[at + 1].xyz;
  } else {
    vec3 offset = vc[at].xyz - eye;
    float squared = dot(offset, offset);
    float gap = sqrt(squared);
    toLight = gap > 0.0 ? offset / gap : vec3(0.0, 0.0, 1.0);
    vec4 a = vc[at + 5];
    attenuation = squared > a.x ? 0.0 : 1.0 / max(a.y + a.z * gap + a.w * squared, 1e-20);
    if (type == 2) {
      vec4 cone = vc[at + 6];
      float rho = dot(-toLight, vc[at + 1].xyz);
      attenuation *= rho > cone.x ? 1.0 : (rho <= cone.y ? 0.0 : pow(max((rho - cone.y) * cone.w, 0.0), cone.z));
    }
  }
  gAmbient += vc[at + 4].rgb * attenuation;
  float facing = max(dot(normal, toLight), 0.0);
  gDiffuse += vc[at + 2].rgb * facing * attenuation;
#if SPECULAR
  if (facing > 0.0) {
    vec3 halfway = normalize(toLight + toViewer);
    gSpecular += vc[at + 3].rgb * pow(max(dot(normal, halfway), 0.0), vc[18].x) * attenuation;
  }
#endif
}

#endif

void vs_main() {
  vec4 eye = Rows(Rows(vPosition, 94), 6);
  oPos = Rows(eye, 2);
#if LIGHTING
  vec3 normal = vec3(dot(vNormal, vc[10].xyz), dot(vNormal, vc[11].xyz), dot(vNormal, vc[12].xyz));
  if (dot(normal, normal) > 0.0) normal = normalize(normal);
  vec3 toViewer = normalize(-eye.xyz);
  gAmbient = vc[13].rgb;
  gDiffuse = vec3(0.0);
  gSpecular = vec3(0.0);
#if LIGHT0
  AddLight(LIGHT0, 20, eye.xyz, normal, toViewer);
#endif
#if LIGHT1
  AddLight(LIGHT1, 28, eye.xyz, normal, toViewer);
#endif
#if LIGHT2
  AddLight(LIGHT2, 36, eye.xyz, normal, toViewer);
#endif
#if DIFFUSE_FROM_VERTEX
  vec4 diffuse = vColor0;
#else
  vec4 diffuse = vc[14];
#endif
#if SPECULAR_FROM_VERTEX
  vec4 specular = vColor1;
#else
  vec4 specular = vc[16];
#endif
  oD0 = vec4(vc[17].rgb + gAmbient * vc[15].rgb + gDiffuse * diffuse.rgb, diffuse.a);
  oD1 = vec4(gSpecular * specular.rgb, specular.a);
#else
  oD0 = vColor0;
  oD1 = vColor1;
#endif
  float depth = abs(eye.z);
#if FOG == 1
  oFog = clamp(exp(-vc[18].w * depth), 0.0, 1.0);
#elif FOG == 2
  oFog = clamp(exp(-(vc[18].w * depth) * (vc[18].w * depth)), 0.0, 1.0);
#elif FOG == 3
  oFog = clamp((vc[18].z - depth) / max(vc[18].z - vc[18].y, 1e-20), 0.0, 1.0);
#else
  // Fog without a mode takes the specular alpha, as the fixed-function stage
  // does.
  oFog = vColor1.a;
#endif
  oT0 = vTexCoord0;
  oT1 = vTexCoord1;
}
