// Whether a mouse button or a modifier key is held down right now, for code that polls (a timer that
// follows a drag) rather than waiting for the release event.
#pragma once

enum class TVirtualKey { LeftButton, RightButton, MiddleButton, Shift, Control, Alt };

bool IsKeyDown(TVirtualKey key);
