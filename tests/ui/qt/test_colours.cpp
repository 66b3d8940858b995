// The window's system colours: the desktop's where a theme sets them, the classic light ones
// where none does.
#include "QtProgram.h"
#include "QtWait.h"
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtPeerWidgets.h"
#include "ui/qt/QtConvert.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Starts from the style's standard palette and overrides six roles in every colour group, so only
// those roles mark it as a theme. Its window, base, text and window-text values are the ones the
// DarkTheme row below expects to see on screen.
QPalette DarkPalette()
{
    QPalette p = QApplication::style()->standardPalette();
    p.setColor(QPalette::Window, QColor(0x23, 0x26, 0x29));
    p.setColor(QPalette::WindowText, QColor(0xEF, 0xF0, 0xF1));
    p.setColor(QPalette::Base, QColor(0x1B, 0x1E, 0x20));
    p.setColor(QPalette::Text, QColor(0xFC, 0xFC, 0xFC));
    p.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3B));
    p.setColor(QPalette::ButtonText, QColor(0xFC, 0xFC, 0xFC));
    return p;
}

// A std::function rather than a QPalette, so the palette is built when the test runs, once main
// has made the QApplication whose style it reads. theme is what IsThemePalette must answer for it.
struct ThemeRow {
    std::string name;
    std::function<QPalette()> given;
    bool theme;
};

class ThemePalette : public ::testing::TestWithParam<ThemeRow> {};

// The style's standard palette is the reference. A palette counts as a theme if any single colour
// differs from it, even in the Disabled group alone.
TEST_P(ThemePalette, IsToldFromTheStylesOwn)
{
    const QPalette builtIn = QApplication::style()->standardPalette();
    EXPECT_EQ(IsThemePalette(GetParam().given(), builtIn), GetParam().theme);
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, ThemePalette,
    ::testing::Values(ThemeRow{"StylesOwn", [] { return QApplication::style()->standardPalette(); }, false},
                      ThemeRow{"Dark", DarkPalette, true},
                      ThemeRow{"OnlyTheHighlight",
                               [] {
                                   QPalette p = QApplication::style()->standardPalette();
                                   p.setColor(QPalette::Highlight, Qt::darkGreen);
                                   return p;
                               },
                               true},
                      ThemeRow{"OnlyADisabledColour",
                               [] {
                                   QPalette p = QApplication::style()->standardPalette();
                                   p.setColor(QPalette::Disabled, QPalette::Text, Qt::red);
                                   return p;
                               },
                               true}),
    [](const auto& info) { return info.param.name; });

// Colours are 24-bit RGB. The checks OR in 0xFF000000 because QImage::pixel and QColor::rgb return
// opaque ARGB values.
struct ColourRow {
    std::string name;
    bool dark;
    QRgb face;      // the window and panel ground
    QRgb editBase;  // the ground of the edits
    QRgb editText;
    QRgb labelText;
};

class WindowColours : public ::testing::TestWithParam<ColourRow> {
protected:
    // The program goes first, then the desktop palette is cleared and the application palette
    // reset. Without that, the next test on the shared QApplication would start from this test's
    // colours.
    void TearDown() override
    {
        app.reset();
        SetDesktopPalette(nullptr);
        QApplication::setPalette(SystemPalette());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TApplication> app;
    TQuorvel_Form1* form = nullptr;
};

TEST_P(WindowColours, FollowTheDesktop)
{
    const ColourRow& row = GetParam();
    const QPalette dark = DarkPalette();
    // Null means no desktop theme, so SystemPalette gives the classic light colours. The
    // application palette is set before StartProgram so the window is created with it.
    SetDesktopPalette(row.dark ? &dark : nullptr);
    QApplication::setPalette(SystemPalette());
    app = StartProgram(form);
    app->Backend()->ShowForm(*form);
    QWidget* window = QtWidgetOf(*form);
    ASSERT_TRUE(WaitForWindowActive(window->windowHandle()));

    // The grabbed frame checks the colours actually painted, not just the palettes the widgets
    // hold.
    const QImage frame = window->grab().toImage();
    EXPECT_EQ(frame.pixel(3, 3), 0xFF000000u | row.face) << "window";
    EXPECT_EQ(frame.pixel(12, 40), 0xFF000000u | row.face) << "panel";
    const auto* edit = qobject_cast<QLineEdit*>(QtWidgetOf(*form->leditM));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->palette().color(QPalette::Base).rgb(), 0xFF000000u | row.editBase);
    EXPECT_EQ(edit->palette().color(QPalette::Text).rgb(), 0xFF000000u | row.editText);
    EXPECT_EQ(QtLabelOf(*form->leditM)->palette().color(QPalette::WindowText).rgb(), 0xFF000000u | row.labelText);
    // The middle of the edit is its ground.
    const QPoint inside = edit->mapTo(window, QPoint(edit->width() - 10, edit->height() / 2));
    EXPECT_EQ(frame.pixel(inside), 0xFF000000u | row.editBase) << "edit";
}

// NoTheme expects the light face 0xF0F0F0, white edits and black text. DarkTheme expects
// DarkPalette's values.
INSTANTIATE_TEST_SUITE_P(Desktops, WindowColours,
                         ::testing::Values(ColourRow{"NoTheme", false, 0xF0F0F0, 0xFFFFFF, 0x000000, 0x000000},
                                           ColourRow{"DarkTheme", true, 0x232629, 0x1B1E20, 0xFCFCFC, 0xEFF0F1}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
