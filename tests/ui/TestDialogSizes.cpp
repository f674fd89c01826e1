// The database dialogs with the most controls on screens smaller than their layouts, as at scale 2 on
// an 800 x 500 logical screen: they shrink and scroll, so that every button stays reachable.
#include "UiTest.h"

#include "ui/settings/uConstantsSettingsForm.h"
#include "ui/settings/uFunctionsSettingsForm.h"
#include "ui/settings/uVariablesSettingsForm.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

struct Dialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
};

const Dialog Dialogs[] = {
    {"functions", [] { return std::make_unique<TFunctionsSettingsForm>(); }},
    {"constants", [] { return std::make_unique<TConstantsSettingsForm>(); }},
    {"variables", [] { return std::make_unique<TVariablesSettingsForm>(); }},
};

} // namespace

TEST(DialogSizes, SmallScreensShrinkTheDialogAndEveryButtonScrollsIntoView)
{
    // What is left of 800 x 500 logical pixels under a window frame and a panel.
    const QSize small(780, 440);
    for (const Dialog& d : Dialogs) {
        SCOPED_TRACE(d.name);
        const std::unique_ptr<QDialog> dialog = d.make();
        ASSERT_TRUE(ShowActive(*dialog));
        dialog->resize(small);
        ASSERT_TRUE(WaitUntil([&] { return dialog->size() == small; }))
            << dialog->width() << "x" << dialog->height();
        auto* area = dialog->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(dialog.get()))
                continue;
            area->ensureWidgetVisible(button, 0, 0);
            const QRect shown(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(area->viewport()->rect().contains(shown)) << button->objectName().toStdString();
        }
    }
}

TEST(DialogSizes, ADialogLargerThanTheScreenIsFittedIntoIt)
{
    for (const Dialog& d : Dialogs) {
        SCOPED_TRACE(d.name);
        const std::unique_ptr<QDialog> dialog = d.make();
        dialog->resize(4000, 3000);
        ASSERT_TRUE(ShowActive(*dialog));
        const QRect available = dialog->screen()->availableGeometry();
        EXPECT_TRUE(WaitUntil([&] { return available.contains(dialog->frameGeometry()); }))
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
    }
}
