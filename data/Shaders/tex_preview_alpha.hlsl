// The texture editor's view of one UV set (vertex format Pos, Color,
// TexCoord0, TexCoord1; SCREEN_SPACE): pixel coordinates inside the current
// viewport, y counted upwards; the view gives texture coordinates as the
// texture keeps them (v upwards), so they are used as they come. This view
// shows the gloss (the second texture's alpha) as grey.
// s_Sampler0 is the colour (its coverage in alpha), s_Sampler1 the second
// texture (the gloss in alpha), s_Sampler2 the background pattern, tiled
// every 64 pixels. The second texture holds the normal as z, y, x mapped to
// 0..1; with FORDP (a texel store) it holds the tangent-space normal's x and
// y around one half. The scene constants give the light: LDir and VDir in
// the world for the normals of the first kind, LDirScreen (x right, y up,
// away from the viewer) for those of a texel store.

// Vertex shader
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
    float2 pattern : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv0 : TEXCOORD1, float2 uv1 : TEXCOORD2) {
    VsOut o;
    o.position = float4(position.x * 2 * g_ViewportInvWidth - 1, position.y * 2 * g_ViewportInvHeight - 1,
                        position.z, 1);
    o.color = color;
    o.uv0 = uv0;
    o.pattern = position.xy / 64;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
sampler2D s_Sampler2;
float3 LDir;
float3 VDir;
float3 LDirScreen;
float LDiffuse;
float LAmbient;

float3 Unit(float3 v, float3 otherwise) { return length(v) > 0 ? normalize(v) : otherwise; }

#if defined(FORDP)
float3 Normal(float4 relief) {
    float2 xy = relief.rg * 2 - 1;
    return normalize(float3(xy, sqrt(max(1 - dot(xy, xy), 0))));
}
float3 Light() { return Unit(LDirScreen * float3(1, 1, -1), float3(0, 0, 1)); }
float3 Viewer() { return float3(0, 0, 1); }
#else
float3 Normal(float4 relief) { return Unit(relief.bgr * 2 - 1, float3(0, 0, 1)); }
float3 Light() { return Unit(LDir, float3(0, 0, 1)); }
float3 Viewer() { return -Unit(VDir, float3(0, 0, -1)); }
#endif

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0, float2 pattern : TEXCOORD1) : COLOR {
    float4 colour = tex2D(s_Sampler0, uv0);
    float4 relief = tex2D(s_Sampler1, uv0);
    float3 background = tex2D(s_Sampler2, pattern).rgb;
    float3 n = Normal(relief);
    float3 shown;
    shown = lerp(background, relief.aaa, colour.a > 0 || relief.a > 0 ? 1 : 0);
    return float4(shown, 1) * color;
}
