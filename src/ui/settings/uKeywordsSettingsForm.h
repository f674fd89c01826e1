// The keywords dialog: the language database's keyword list (reserved words and qualifiers), edited in
// place. New keywords reach the highlighter and the completion after the next start.
#pragma once

#include "ui/settings/uWordListSettingsForm.h"

class TKeywordsSettingsForm : public TWordListSettingsForm {
    Q_OBJECT
public:
    explicit TKeywordsSettingsForm(QWidget* parent = nullptr);

    QListWidget* KeywordsLB;
    QPushButton* NewKeywordBt;
    QPushButton* DelKeywordBt;
    QLineEdit* KeywordNameEd;
};
