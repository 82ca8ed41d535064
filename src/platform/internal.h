#pragma once
// Shared between the files of the platform layer only.

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"

struct GLFWwindow;

namespace graincove::platform::detail {

/// The open window, or nullptr.
GLFWwindow* window();
/// Framebuffer size in pixels (equal to the window size: high-DPI is off).
int framebuffer_width();
int framebuffer_height();

/// GL objects of the batcher: created after the context, released before it.
void init_drawing(std::size_t max_vertices, std::size_t max_indices);
void shutdown_drawing();
void shutdown_text();
/// Start of a frame: default camera, default material.
void begin_frame_drawing();

/// Queues one textured quad (corners in current camera units, clockwise
/// from top-left) with UVs in [0, 1].
void push_textured_quad(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                        float v1, Color color);

/// GLSL ES 1.00 source rewritten as GLSL 3.30 core, for drivers whose core
/// profile refuses "#version 100".
std::string translate_es100(std::string source, bool fragment);

}  // namespace graincove::platform::detail
