// Shows the language database's messages as error message boxes.
#pragma once

#include "core/language/uglslData.h"

class TMessageBoxReporter : public TglslMessageReporter {
public:
    void ShowError(const std::string& message) override;
};
