/*
 * Builds the keyword dialog from the general word list dialog by handing it the database's
 * keywords, and gives the inherited widgets keyword-specific names.
 */
#include "ui/settings/uKeywordsSettingsForm.h"

#include "core/language/uglslData.h"

namespace {
const TWordListSettingsForm::Captions KeywordCaptions = {
    "KeywordsSettingsForm", 41, 42, 43, 4, 60, "KeywordsLB", "NewKeywordBt", "DelKeywordBt", "KeywordNameEd"};
}

TKeywordsSettingsForm::TKeywordsSettingsForm(QWidget* parent)
    : TWordListSettingsForm(GetGlslData().Keywords, KeywordCaptions, parent), KeywordsLB(ListLB),
      NewKeywordBt(NewBt), DelKeywordBt(DelBt), KeywordNameEd(NameEd)
{
}
