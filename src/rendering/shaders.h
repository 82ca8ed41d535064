#pragma once
// GLSL sources of the particle renderer. They are compiled exactly as written
// here, whitespace included.

#include <string_view>

namespace graincove::shaders {

/// Vertex stage of the "particle batch" material (quad fallback); mesh colours arrive as bytes.
inline constexpr std::string_view kBatchVertexShader = R"glsl(#version 100
attribute vec3 position;
attribute vec2 texcoord;
attribute vec4 color0;

varying lowp vec2 uv;
varying lowp vec4 color;

uniform mat4 Model;
uniform mat4 Projection;

void main() {
    gl_Position = Projection * Model * vec4(position, 1.0);
    uv = texcoord;
    // Macroquad stores mesh colors as byte attributes, unlike its built-in
    // shader which normalizes them before fragment shading.
    color = color0 / 255.0;
}
)glsl";

/// Disc look of the quad fallback: soft edge, darker rim, highlight toward the upper left.
inline constexpr std::string_view kBatchFragmentShader = R"glsl(#version 100
precision mediump float;

varying lowp vec2 uv;
varying lowp vec4 color;

void main() {
    vec2 centered = uv * 2.0 - 1.0;
    float distance_squared = dot(centered, centered);
float edge = 1.0 - smoothstep(0.72, 1.0, distance_squared);
    float outline = smoothstep(0.54, 0.88, distance_squared);
    float highlight = 1.0 + 0.14 * (1.0 - smoothstep(0.0, 1.0, length(uv - vec2(0.34, 0.30))));
    vec3 outlined_rgb = mix(color.rgb, color.rgb * 0.42, outline);
    gl_FragColor = vec4(outlined_rgb * highlight, color.a * edge);
}
)glsl";

/// Instanced discs: canvas units to clip space, y downward.
inline constexpr std::string_view kInstancedVertexShader = R"glsl(#version 100
attribute vec2 corner;
attribute vec2 instance_pos;
attribute float instance_radius;
attribute vec4 instance_color;

uniform vec2 canvas_size;

varying lowp vec2 uv;
varying lowp vec4 color;

void main() {
    vec2 position = instance_pos + corner * instance_radius;
    gl_Position = vec4(
        position.x / canvas_size.x * 2.0 - 1.0,
        1.0 - position.y / canvas_size.y * 2.0,
        0.0,
        1.0
    );
    uv = corner * 0.5 + 0.5;
    color = instance_color;
}
)glsl";

/// Disc look of the instanced path (same shading as the batch fragment stage).
inline constexpr std::string_view kDiscFragmentShader = R"glsl(#version 100
precision mediump float;

varying lowp vec2 uv;
varying lowp vec4 color;

void main() {
    vec2 centered = uv * 2.0 - 1.0;
    float distance_squared = dot(centered, centered);
    float edge = 1.0 - smoothstep(0.72, 1.0, distance_squared);
    float outline = smoothstep(0.54, 0.88, distance_squared);
    float highlight = 1.0 + 0.14 * (1.0 - smoothstep(0.0, 1.0, length(uv - vec2(0.34, 0.30))));
    vec3 outlined_rgb = mix(color.rgb, color.rgb * 0.42, outline);
gl_FragColor = vec4(outlined_rgb * highlight, color.a * edge);
}
)glsl";

/// Soft blob of the Smooth Metaball mode; overlapping blobs read as one surface.
inline constexpr std::string_view kMetaballFragmentShader = R"glsl(#version 100
precision mediump float;

varying lowp vec2 uv;
varying lowp vec4 color;

void main() {
    vec2 centered = uv * 2.0 - 1.0;
    float distance_squared = dot(centered, centered);
    if (distance_squared > 1.0) {
        discard;
    }

    float field = 1.0 - smoothstep(0.04, 1.0, distance_squared);
    float surface = smoothstep(0.10, 0.72, field);
    float core = smoothstep(0.38, 1.0, field);
    vec3 field_color = color.rgb * (0.72 + surface * 0.32 + core * 0.26);
    gl_FragColor = vec4(field_color, color.a * (0.18 + surface * 0.48 + core * 0.18));
}
)glsl";

}  // namespace graincove::shaders
