/*
 * Binds the shared word list dialog to the database's directive words, passes it this dialog's
 * captions, and republishes the inherited widgets under directive names.
 */
#include "ui/settings/uDirectivesSettingsForm.h"

#include "core/language/uglslData.h"

namespace {
const TWordListSettingsForm::Captions DirectiveCaptions = {
    "DirectivesSettingsForm", 38, 39, 40, 4, 59, "DirectivesLB", "NewDirectiveBt", "DelDirectiveBt",
    "DirectiveNameEd"};
}

TDirectivesSettingsForm::TDirectivesSettingsForm(QWidget* parent)
    : TWordListSettingsForm(GetGlslData().Directives, DirectiveCaptions, parent), DirectivesLB(ListLB),
      NewDirectiveBt(NewBt), DelDirectiveBt(DelBt), DirectiveNameEd(NameEd)
{
}
