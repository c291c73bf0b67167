/*
 * Draws a lit scene with shadows, a sky, world-space batches and a pixel-space overlay, through
 * five vertex and fragment shader pairs kept as raw strings. The depth pair renders geometry from
 * the light, and SCENE_FS compares against that depth through uShadowMap, so the depth pass has to
 * come first. Attribute locations and uniform names are the contract with the C++ side, and a
 * change here must be mirrored there. Every string starts with #version straight after the
 * bracket, because GLSL allows nothing but blanks and comments before it.
 */
#pragma once
// GLSL 3.30 sources of the backend's programs.

namespace engine::gl_shaders {

// Locations 0 to 3 follow the order in which Mesh::PackedVertices writes position, normal, colour
// and UV. The light-space position is computed from the world position, so shadows follow
// instanced and single draws alike.
inline constexpr const char* SCENE_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
// Per instance when uInstanced is 1: model matrix columns, normal matrix columns, tint.
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
uniform int uInstanced;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightVP;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
out vec4 vShadow;
void main() {
  bool inst = uInstanced == 1;
  mat4 model = inst ? mat4(iModel0, iModel1, iModel2, iModel3) : uModel;
  mat3 normalMat = inst ? mat3(iNormal0, iNormal1, iNormal2) : uNormalMat;
  vec4 w = model * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalMat * aNormal;
  vColor = inst ? aColor * iColor : aColor;
  vUV = aUV;
  vShadow = uLightVP * w;
  gl_Position = uViewProj * w;
}
)";

// Modes 1 and 2 return before lighting and keep their alpha, while the lit modes write alpha 1. In
// cut-off mode with uCutOff 2 and uCutBlend 0.5, height 1.5 shows the sub colour, 2 an even mix
// and 2.5 the main colour; the blend must be above 0, as smoothstep needs distinct edges. Diffuse
// light wraps slightly past the terminator, giving 0.15 at a right angle to the light. The
// shoulder leaves values up to 0.8 alone and turns 1.8 into 1.8 / 2.2, about 0.82. Fog comes last
// so that distant surfaces reach the exact fog colour.
inline constexpr const char* SCENE_FS = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec4 vShadow;
out vec4 fragColor;
uniform int uMode;            // 0 standard, 1 unlit, 2 transparent, 3 cut-off
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec4 uMainST;         // scale xy, offset zw
uniform vec4 uSubColor;
uniform sampler2D uSubTex;
uniform float uCutOff;
uniform float uCutBlend;
uniform vec3 uLightDir;       // the way light travels
uniform vec3 uLightColor;     // colour times intensity
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform sampler2DShadow uShadowMap;
uniform int uShadowOn;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFog;            // start, end, density
uniform int uFogMode;         // 0 off, 1 linear, 2 exponential

float Shadow(vec3 n) {
  if (uShadowOn == 0) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = clamp(1.0 - dot(n, -uLightDir), 0.0, 1.0);
  float bias = 0.0008 + 0.0025 * slope;
  // Four bilinear comparison taps: a soft 3x3-texel filter for the price of four reads.
  float sum = 0.0;
  sum += texture(uShadowMap, vec3(p.xy + vec2(-0.75, -0.75) * uShadowTexel, p.z - bias));
  sum += texture(uShadowMap, vec3(p.xy + vec2(0.75, -0.75) * uShadowTexel, p.z - bias));
  sum += texture(uShadowMap, vec3(p.xy + vec2(-0.75, 0.75) * uShadowTexel, p.z - bias));
  sum += texture(uShadowMap, vec3(p.xy + vec2(0.75, 0.75) * uShadowTexel, p.z - bias));
  float lit = sum * 0.25;
  // Fade out towards the edge of the shadowed area instead of a hard border.
  vec2 edge = min(p.xy, 1.0 - p.xy);
  float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
  return mix(1.0, lit, fade);
}

vec3 Fog(vec3 c) {
  if (uFogMode == 0) return c;
  float d = length(vWorld - uCamPos);
  float f = uFogMode == 1 ? clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0)
                          : 1.0 - exp(-uFog.z * d);
  return mix(c, uFogColor, f);
}

void main() {
  vec2 uv = vUV * uMainST.xy + uMainST.zw;
  vec4 albedo = uColor * texture(uMainTex, uv) * vColor;
  if (uMode == 3) {
    vec4 sub = uSubColor * texture(uSubTex, uv) * vColor;
    float t = smoothstep(uCutOff - uCutBlend, uCutOff + uCutBlend, vWorld.y);
    albedo = mix(sub, albedo, t);
  }
  if (uMode == 1 || uMode == 2) {
    fragColor = vec4(Fog(albedo.rgb), albedo.a);
    return;
  }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 amb = n.y >= 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
  float ndl = dot(n, -uLightDir);
  float diff = clamp(ndl * 0.85 + 0.15, 0.0, 1.0) * step(0.0, ndl + 0.15);
  float sh = mix(1.0 - uShadowStrength, 1.0, Shadow(n));
  vec3 v = normalize(uCamPos - vWorld);
  float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0) * 0.12;
  vec3 c = albedo.rgb * (amb + uLightColor * diff * sh) + albedo.rgb * rim;
  // Soft shoulder so sunlit pale surfaces keep their colour instead of clipping to white.
  c = c / (1.0 + max(c - 0.8, 0.0) * 1.2);
  fragColor = vec4(Fog(c), 1.0);
}
)";

// Instance columns sit at the same locations as in SCENE_VS, so one vertex setup can feed both
// passes.
inline constexpr const char* DEPTH_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform int uInstanced;
uniform mat4 uMVP;        // light view-projection times model, or just the light's when instanced
void main() {
  mat4 m = uInstanced == 1 ? uMVP * mat4(iModel0, iModel1, iModel2, iModel3) : uMVP;
  gl_Position = m * vec4(aPos, 1.0);
}
)";

// An empty main is enough, because the rasteriser writes depth without any colour output.
inline constexpr const char* DEPTH_FS = R"(#version 330 core
void main() {}
)";

// Builds one triangle from gl_VertexID, with corners (-1,-1), (3,-1) and (-1,3), which covers the
// screen without a vertex buffer. Its depth is exactly 1, so against a buffer cleared to 1 a depth
// test must accept equal values.
inline constexpr const char* SKY_VS = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes; their difference is the view ray. Below the
// horizon the bottom colour is reached at d.y = -0.25. The floor on uExponent keeps pow away from
// a zero exponent, which is undefined at t = 0. The two sun powers give a tight disc and a wide
// glow.
inline constexpr const char* SKY_FS = R"(#version 330 core
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
uniform vec3 uSunDir;   // towards the sun
uniform vec3 uSunColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  float t = d.y;
  vec3 c = t >= 0.0 ? mix(uHorizon, uTop, pow(clamp(t, 0.0, 1.0), max(uExponent, 0.01) * 0.45))
                    : mix(uHorizon, uBottom, clamp(-t * 4.0, 0.0, 1.0));
  float sun = max(dot(d, uSunDir), 0.0);
  c += uSunColor * (pow(sun, 400.0) * 0.8 + pow(sun, 12.0) * 0.12);
  fragColor = vec4(c, 1.0);
}
)";

// Positions arrive in world space, so there is no model matrix. UV is at location 1 and colour at
// 2, unlike the scene layout.
inline constexpr const char* BATCH_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUV = aUV;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The fog formula must stay equal to the one in SCENE_FS, or batches and meshes at one distance
// would fade differently. With linear fog from 10 to 50, distance 30 gives 0.5. Discarded
// fragments leave both colour and depth untouched.
inline constexpr const char* BATCH_FS = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
out vec4 fragColor;
uniform sampler2D uTex;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFog;
uniform int uFogMode;
void main() {
  vec4 c = texture(uTex, vUV) * vColor;
  if (c.a < 0.003) discard;
  if (uFogMode != 0) {
    float d = length(vWorld - uCamPos);
    float f = uFogMode == 1 ? clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 1.0 - exp(-uFog.z * d);
    c.rgb = mix(c.rgb, uFogColor, f);
  }
  fragColor = c;
}
)";

// Flips y because pixels count downwards and clip space upwards: on an 800x600 screen, pixel (400,
// 150) lands at (0, 0.5).
inline constexpr const char* OVERLAY_VS = R"(#version 330 core
layout(location = 0) in vec2 aPos;   // pixels from the top-left
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The texture's red channel serves as coverage that scales the vertex alpha; colour comes from the
// vertex alone.
inline constexpr const char* OVERLAY_FS = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uSolid;
void main() {
  float a = uSolid == 1 ? 1.0 : texture(uTex, vUV).r;
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

}  // namespace engine::gl_shaders
