/*
 * Keeps the time, pointer and frame state that animated shaders read, and writes it to the
 * uniforms a program declares. Time is the distance from m_start to the clock; a pause freezes the
 * end of that span, and resuming moves m_start forward by the length of the pause. For each frame
 * Apply comes before drawing, with the program bound, and FrameDrawn after it, to count the frame,
 * measure the step and mark a mouse press as shown.
 */
#include <epoxy/gl.h>

#include "gl/uShaderInputs.h"

#include <chrono>
#include <ctime>

TShaderInputs::TShaderInputs(TClock clock) : m_clock(std::move(clock))
{
    // Restart reads the clock, and calling an empty std::function throws, so the default has to be
    // in place first.
    if (!m_clock)
        m_clock = [] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
        };
    Restart();
}

void TShaderInputs::Restart()
{
    m_start = m_clock();
    // Moved along with m_start, so a restart during a pause reads 0 and resuming adds only the
    // pause since then.
    m_pausedAt = m_start;
    m_frame = 0;
    m_lastFrameTime = -1;
    m_timeDelta = 0;
}

void TShaderInputs::SetPaused(bool paused)
{
    // A repeated call must not get through: pausing twice would move the frozen time, resuming
    // twice would shift m_start again.
    if (paused == m_paused)
        return;
    const std::int64_t now = m_clock();
    // Started at 0 s, paused at 10 s and resumed at 25 s, m_start becomes 15 s and Time goes on
    // from 10.
    if (paused)
        m_pausedAt = now;
    else
        m_start += now - m_pausedAt; // the paused span does not count
    m_paused = paused;
}

double TShaderInputs::Time() const
{
    const std::int64_t end = m_paused ? m_pausedAt : m_clock();
    return static_cast<double>(end - m_start) / 1e9;
}

void TShaderInputs::SetMouse(float x, float y)
{
    m_mouseX = x;
    m_mouseY = y;
    // Only the first half follows the pointer; the second half keeps the place of the press.
    if (m_buttonDown) {
        m_drag[0] = x;
        m_drag[1] = y;
    }
}

void TShaderInputs::MousePressed(float x, float y)
{
    m_drag = {x, y, x, y};
    m_buttonDown = true;
    m_pressShown = false;
}

void TShaderInputs::MouseReleased()
{
    m_buttonDown = false;
}

// Pressed at (10, 20) and dragged to (30, 40): (30, 40, 10, 20) until a frame is drawn, then (30,
// 40, 10, -20), and after the release (30, 40, -10, -20).
std::array<float, 4> TShaderInputs::ShadertoyMouse() const
{
    return {m_drag[0], m_drag[1], m_buttonDown ? m_drag[2] : -m_drag[2],
            m_pressShown ? -m_drag[3] : m_drag[3]};
}

void TShaderInputs::SetChannelSize(int slot, int width, int height)
{
    if (slot < 0 || slot >= 4)
        return;
    const bool empty = width <= 0 || height <= 0;
    // Three floats per slot: slot 2 fills elements 6 to 8.
    const auto at = static_cast<std::size_t>(slot) * 3;
    m_channelSizes[at] = empty ? 0.0f : static_cast<float>(width);
    m_channelSizes[at + 1] = empty ? 0.0f : static_cast<float>(height);
    m_channelSizes[at + 2] = empty ? 0.0f : 1.0f;
}

void TShaderInputs::Apply(GLuint program, int width, int height) const
{
    if (program == 0)
        return;
    // A location of -1 is an input the program does not declare (or optimised away): left alone.
    if (const GLint time = glGetUniformLocation(program, "u_time"); time >= 0)
        glUniform1f(time, static_cast<float>(Time()));
    if (const GLint resolution = glGetUniformLocation(program, "u_resolution"); resolution >= 0)
        glUniform2f(resolution, static_cast<float>(width), static_cast<float>(height));
    if (const GLint mouse = glGetUniformLocation(program, "u_mouse"); mouse >= 0)
        glUniform2f(mouse, m_mouseX, m_mouseY);
    if (const GLint frame = glGetUniformLocation(program, "u_frame"); frame >= 0)
        glUniform1i(frame, m_frame);
    ApplyShadertoy(program, width, height);
}

void TShaderInputs::ApplyShadertoy(GLuint program, int width, int height) const
{
    auto location = [program](const char* name) { return glGetUniformLocation(program, name); };
    if (const GLint at = location("iResolution"); at >= 0)
        glUniform3f(at, static_cast<float>(width), static_cast<float>(height), 1.0f);
    if (const GLint at = location("iTime"); at >= 0)
        glUniform1f(at, static_cast<float>(Time()));
    if (const GLint at = location("iTimeDelta"); at >= 0)
        glUniform1f(at, static_cast<float>(m_timeDelta));
    if (const GLint at = location("iFrameRate"); at >= 0)
        glUniform1f(at, m_timeDelta > 0 ? static_cast<float>(1.0 / m_timeDelta) : 0.0f);
    if (const GLint at = location("iFrame"); at >= 0)
        glUniform1i(at, m_frame);
    if (const GLint at = location("iMouse"); at >= 0) {
        const std::array<float, 4> mouse = ShadertoyMouse();
        glUniform4f(at, mouse[0], mouse[1], mouse[2], mouse[3]);
    }
    if (const GLint at = location("iDate"); at >= 0) {
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        // to_time_t carries whole seconds only, so the fraction comes from the clock's
        // milliseconds.
        const double fraction =
            static_cast<double>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
                1000) /
            1000.0;
        // 13:30:15.25 gives 48615.25.
        const double daySeconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
        // The year gets back the 1900 that tm_year leaves out; the month stays counted from 0.
        glUniform4f(at, static_cast<float>(local.tm_year + 1900), static_cast<float>(local.tm_mon),
                    static_cast<float>(local.tm_mday), static_cast<float>(daySeconds));
    }
    const char* const channels[4] = {"iChannel0", "iChannel1", "iChannel2", "iChannel3"};
    // A sampler uniform holds a unit number, so iChannel2 reads whatever texture is bound to unit
    // 2.
    for (GLint unit = 0; unit < 4; ++unit)
        if (const GLint at = location(channels[unit]); at >= 0)
            glUniform1i(at, unit);
    // An array the compiler shortened to the elements used takes the first ones; the rest are dropped.
    if (const GLint at = location("iChannelResolution"); at >= 0)
        glUniform3fv(at, 4, m_channelSizes.data());
    if (const GLint at = location("iChannelTime"); at >= 0) {
        const std::array<float, 4> zeros{};
        glUniform1fv(at, 4, zeros.data());
    }
    if (const GLint at = location("iSampleRate"); at >= 0)
        glUniform1f(at, 44100.0f);
}

void TShaderInputs::FrameDrawn()
{
    // The press reached the screen: from the next frame on, w tells it is an old one.
    m_pressShown = true;
    // m_lastFrameTime stays too. As Time leaves pauses out, the first step after resuming is not
    // stretched by the pause.
    if (m_paused)
        return;
    ++m_frame;
    const double now = Time();
    // The first frame after a Restart has nothing to measure from and only records its time.
    if (m_lastFrameTime >= 0)
        m_timeDelta = now - m_lastFrameTime;
    m_lastFrameTime = now;
}
