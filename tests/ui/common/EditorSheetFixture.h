#pragma once

#include "ui/common/EditorFixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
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

    // Whether sheet closed and deleted itself. A sheet closed by the test's own code, outside
    // any event loop, is deleted only when its deferred deletion is flushed by hand.
    static bool closed(const QPointer<QDialog>& sheet)
    {
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet.isNull();
        });
    }

    QWidget window;
};

} // namespace ringlore::test
