// Collects the messages the language database shows, so tests can read them.
#pragma once

#include "core/language/uglslData.h"

#include <string>
#include <vector>

class RecordingReporter : public TglslMessageReporter {
public:
    void ShowError(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};
