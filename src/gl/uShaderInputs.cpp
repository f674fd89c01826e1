#include <epoxy/gl.h>

#include "gl/uShaderInputs.h"

#include <chrono>

TShaderInputs::TShaderInputs(TClock clock) : m_clock(std::move(clock))
{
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
    m_pausedAt = m_start;
    m_frame = 0;
}

void TShaderInputs::SetPaused(bool paused)
{
    if (paused == m_paused)
        return;
    const std::int64_t now = m_clock();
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
}

void TShaderInputs::FrameDrawn()
{
    if (!m_paused)
        ++m_frame;
}
