/*
 * Builds palettes for tests: the light one straight from Fusion's standard palette, and the dark
 * one by starting from that palette and overwriting colours role by role.
 */
#pragma once

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

namespace ringlore::test {

// The two palettes the views must read in: Fusion's standard light one, and the dark one
// Fusion users commonly set.
inline QPalette lightPalette()
{
    // The style exists only to read its palette, and unique_ptr deletes it on return; the palette
    // itself is returned by value.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

inline QPalette darkPalette()
{
    QPalette p = lightPalette();
    const QColor window(53, 53, 53), base(42, 42, 42), text(Qt::white), disabled(127, 127, 127);
    // setColor without a colour group sets the role in every group, so active, inactive and
    // disabled all get these colours.
    for (auto [role, color] : {std::pair{QPalette::Window, window},
                               {QPalette::WindowText, text},
                               {QPalette::Base, base},
                               {QPalette::AlternateBase, QColor(66, 66, 66)},
                               {QPalette::ToolTipBase, window},
                               {QPalette::ToolTipText, text},
                               {QPalette::Text, text},
                               {QPalette::Button, window},
                               {QPalette::ButtonText, text},
                               {QPalette::Link, QColor(42, 130, 218)},
                               {QPalette::Highlight, QColor(42, 130, 218)},
                               {QPalette::HighlightedText, text},
                               {QPalette::PlaceholderText, QColor(160, 160, 160)}})
        p.setColor(role, color);
    // Must run after the loop above, so this grey overrides the white that loop gave the disabled
    // group's text roles.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

} // namespace ringlore::test
