// The inputs a shader may declare to animate itself, under the names shader authors use in other
// tools: `uniform float u_time` (seconds since Run, pausable), `uniform vec2 u_resolution` (the panel in
// pixels), `uniform vec2 u_mouse` (the last pointer position over the panel, pixels, origin bottom
// left) and `uniform int u_frame` (frames since Run). Only the inputs a program declares are set.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>

class TShaderInputs {
public:
    // The clock counts nanoseconds and never goes back; the default is the monotonic clock.
    using TClock = std::function<std::int64_t()>;
    explicit TShaderInputs(TClock clock = {});

    // Time and frame count start again from 0; a pause stays.
    void Restart();
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }

    // Seconds since the last Restart, less the paused spans.
    double Time() const;
    std::int32_t Frame() const { return m_frame; }

    // Pixels, origin bottom left.
    void SetMouse(float x, float y);
    float MouseX() const { return m_mouseX; }
    float MouseY() const { return m_mouseY; }

    // Sets the declared inputs of the bound `program` for a frame of `width` x `height` pixels.
    void Apply(GLuint program, int width, int height) const;
    // A frame was shown: the frame count moves on unless paused.
    void FrameDrawn();

private:
    TClock m_clock;
    std::int64_t m_start = 0;    // clock value of time 0
    std::int64_t m_pausedAt = 0; // clock value when the pause began
    bool m_paused = false;
    std::int32_t m_frame = 0;
    float m_mouseX = 0, m_mouseY = 0;
};
