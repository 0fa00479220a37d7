#pragma once

#include "support/WidgetLookup.h"
#include "ui/common/EditorFixture.h"

#include <QTest>
#include <QWidget>

namespace ringlore::test {

// The editors' sheets over a shown window, as the app opens them.
class EditorSheetTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        window.resize(800, 600);
        window.show();
    }

    // Shows sheet as the editors' callers do, and waits until it takes the keyboard.
    template <typename Sheet> Sheet* opened(Sheet* sheet)
    {
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        return sheet;
    }

    QWidget window;
};

} // namespace ringlore::test
