// GLSL 3.30 sources of the three programs: world quads (sprites, text),
// unlit alpha-masked meshes with skinning, and UI boxes.
#pragma once

namespace vask::shaders {

// Sprites sample a layer of an array texture (images of one shape share
// it); a render target shown as a sprite is a texture of its own.
inline constexpr const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_layer;
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
flat out float v_layer;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_layer = a_layer;
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";

inline constexpr const char* kQuadArrayFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
flat in float v_layer;
uniform sampler2DArray u_tex;
out vec4 o_color;
void main() {
    o_color = texture(u_tex, vec3(v_uv, v_layer)) * v_color;
}
)";

inline constexpr const char* kQuadFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
    o_color = texture(u_tex, v_uv) * v_color;
}
)";

// Joint matrices come from a buffer texture, four texels per matrix, so the
// joint limit is not bound by the uniform space of the driver.
inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in uvec4 a_joints;
layout(location = 4) in vec4 a_weights;
uniform mat4 u_view_proj;
uniform mat4 u_model;
uniform int u_joint_first;
uniform int u_joint_count;
uniform samplerBuffer u_joints;
out vec2 v_uv;
mat4 joint(uint j) {
    int b = (u_joint_first + int(j)) * 4;
    return mat4(texelFetch(u_joints, b), texelFetch(u_joints, b + 1), texelFetch(u_joints, b + 2),
                texelFetch(u_joints, b + 3));
}
void main() {
    mat4 m = u_model;
    if (u_joint_count > 0) {
        m = a_weights.x * joint(a_joints.x) + a_weights.y * joint(a_joints.y) + a_weights.z * joint(a_joints.z) +
            a_weights.w * joint(a_joints.w);
    }
    v_uv = a_uv;
    gl_Position = u_view_proj * m * vec4(a_pos, 1.0);
}
)";

inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_tex;
uniform vec4 u_base_color;
uniform float u_cutoff;
out vec4 o_color;
void main() {
    vec4 c = texture(u_tex, v_uv) * u_base_color;
    if (c.a < u_cutoff) discard;
    if (u_cutoff >= 0.0) c.a = 1.0;
    o_color = c;
}
)";

// Boxes are drawn with a signed distance to their rounded outline, so corner
// radius and border width need no extra geometry.
inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_border_color;
layout(location = 4) in vec2 a_local;
layout(location = 5) in vec4 a_box;  // half width, half height, radius, border
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_border_color;
out vec2 v_local;
out vec4 v_box;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_border_color = a_border_color;
    v_local = a_local;
    v_box = a_box;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in vec4 v_border_color;
in vec2 v_local;
in vec4 v_box;
uniform sampler2D u_tex;
out vec4 o_color;
float outline(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    vec4 c = texture(u_tex, v_uv) * v_color;
    float r = min(v_box.z, min(v_box.x, v_box.y));
    float d = outline(v_local, v_box.xy, r);
    float inside = clamp(0.5 - d, 0.0, 1.0);
    if (v_box.w > 0.0) {
        float inner = outline(v_local, v_box.xy - vec2(v_box.w), max(r - v_box.w, 0.0));
        float in_border = clamp(0.5 + inner, 0.0, 1.0);
        float k = in_border * v_border_color.a;
        c = vec4(mix(c.rgb, v_border_color.rgb, k), mix(c.a, 1.0, k));
    }
    o_color = vec4(c.rgb, c.a * inside);
}
)";

}  // namespace vask::shaders
