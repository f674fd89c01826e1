// The inputs a shader may declare to animate itself, under the names shader authors use in other
// tools: `uniform float u_time` (seconds since Run, pausable), `uniform vec2 u_resolution` (the panel in
// pixels), `uniform vec2 u_mouse` (the last pointer position over the panel, pixels, origin bottom
// left) and `uniform int u_frame` (frames since Run); and the inputs of Shadertoy shaders (iResolution,
// iTime, iMouse, iChannel0..3 and the rest, with the site's meanings). Only the inputs a program
// declares are set.
#pragma once

#include <epoxy/gl.h>

#include <array>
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

    // Pixels, origin bottom left. A move while the button is down also moves iMouse.xy.
    void SetMouse(float x, float y);
    float MouseX() const { return m_mouseX; }
    float MouseY() const { return m_mouseY; }
    // The button that drags iMouse went down at (x, y), or came up.
    void MousePressed(float x, float y);
    void MouseReleased();
    // iMouse as Shadertoy gives it: xy the pointer while the button is down (kept after the release),
    // zw where it went down; z is negative once the button is up, w only positive until a frame with
    // the press was drawn.
    std::array<float, 4> ShadertoyMouse() const;

    // Seconds between the last two frames drawn; 0 before the second frame.
    double TimeDelta() const { return m_timeDelta; }

    // The sizes of the textures on units 0-3 for iChannelResolution; 0 x 0 for an empty slot.
    void SetChannelSize(int slot, int width, int height);

    // Sets the declared inputs of the bound `program` for a frame of `width` x `height` pixels.
    void Apply(GLuint program, int width, int height) const;
    // A frame was shown: the frame count moves on unless paused.
    void FrameDrawn();

private:
    void ApplyShadertoy(GLuint program, int width, int height) const;

    TClock m_clock;
    std::int64_t m_start = 0;    // clock value of time 0
    std::int64_t m_pausedAt = 0; // clock value when the pause began
    bool m_paused = false;
    std::int32_t m_frame = 0;
    double m_lastFrameTime = -1; // Time() of the last frame drawn; negative before the first
    double m_timeDelta = 0;
    float m_mouseX = 0, m_mouseY = 0;
    std::array<float, 4> m_drag{}; // iMouse with both signs positive
    bool m_buttonDown = false;
    bool m_pressShown = true; // a frame since the press was drawn
    std::array<float, 12> m_channelSizes{};
};
