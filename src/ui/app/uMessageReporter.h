// Shows the language database's messages as error message boxes.
#pragma once

#include "core/language/uglslData.h"

#include <functional>

class TMessageBoxReporter : public TglslMessageReporter {
public:
    void ShowError(const std::string& message) override;

    // Runs before each box; the start-up hides its always-on-top splash here.
    std::function<void()> BeforeShow;
};
