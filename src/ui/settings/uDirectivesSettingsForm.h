// The directives dialog: the language database's preprocessor directive words (stored without "#"),
// edited in place. The completion offers new words after the next start.
#pragma once

#include "ui/settings/uWordListSettingsForm.h"

class TDirectivesSettingsForm : public TWordListSettingsForm {
    Q_OBJECT
public:
    explicit TDirectivesSettingsForm(QWidget* parent = nullptr);

    QListWidget* DirectivesLB;
    QPushButton* NewDirectiveBt;
    QPushButton* DelDirectiveBt;
    QLineEdit* DirectiveNameEd;
};
