// The window on a scaled display. CTest runs these tests once unscaled and once for each
// scale factor it sets in QT_SCALE_FACTOR, on a screen that holds the window at every factor,
// and on the screen of a 1366 x 768 laptop at 120 and 144 dpi, where the window does not fit
// at the desktop's factor (see CMakeLists.txt): whatever the factor, the layout stays the same
// in logical pixels, every caption fits its control, and the drawings are painted from
// pictures of the display's own density.
#include "QtProgram.h"
#include "QtWait.h"
#include "base/Resources.h"
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtPeerWidgets.h"
#include "ui/qt/QtIcon.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Whether the test runs on the laptop's screen, 1366 x 768 device pixels.
bool OnTheLaptopsScreen() { return qgetenv("QT_QPA_PLATFORM").contains("laptop"); }

// The factor the test runs at: as Qt was asked for it, or on the laptop's screen (factors 1.25
// and 1.5) the largest at which the window fits its 768 rows: at 116/96 it is 633 * 116 / 96 =
// 764.9, so 765 rows; at 117/96, 771.
double WantedRatio()
{
    if (OnTheLaptopsScreen()) return 116 / 96.0;
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// The mean difference per colour channel between two pictures of the same size.
double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size()) return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

QImage ResourcePicture(const char* name)
{
    const auto bytes = LookupResource(name);
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPG");
}

class ScaledWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = StartProgram(form);
        app->Backend()->ShowForm(*form);
        ASSERT_TRUE(WaitForWindowActive(Window()->windowHandle()));
    }

    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QWidget* Window() const { return QtWidgetOf(*form); }
    QWidget* W(const TControl* c) const { return QtWidgetOf(*c); }

    std::unique_ptr<TApplication> app;
    TQuorvel_Form1* form = nullptr;
};

TEST_F(ScaledWindow, TheWholeWindowScalesByTheDisplaysFactor)
{
    const double ratio = WantedRatio();
    EXPECT_DOUBLE_EQ(Window()->windowHandle()->devicePixelRatio(), ratio);
    // In logical pixels the window is laid out as designed; on the screen it takes the
    // layout's size times the factor.
    EXPECT_EQ(Window()->size(), QSize(582, 633));
    const QPixmap frame = Window()->grab();
    EXPECT_EQ(frame.size(), QSize(std::lround(582 * ratio), std::lround(633 * ratio)));
    if (OnTheLaptopsScreen()) {
        EXPECT_EQ(frame.size(), QSize(703, 765));
    }
    // The whole window lies on the screen.
    const QScreen* screen = Window()->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->availableGeometry().contains(Window()->frameGeometry()))
        << "the window's frame is not inside the screen's available geometry";

    struct Row { const TControl* control; QRect bounds; };
    for (const Row& r : {Row{form->Panel1, {8, 8, 569, 617}}, Row{form->RadioGroup1, {7, 15, 226, 185}},
                         Row{form->rbtnBolt, {24, 59, 89, 57}}, Row{form->rbtnNut, {119, 59, 89, 57}},
                         Row{form->cboxTapSize, {24, 132, 169, 32}}, Row{form->leditM, {320, 28, 150, 32}},
                         Row{form->leditD, {320, 96, 150, 32}}, Row{form->leditH, {320, 160, 150, 32}},
                         Row{form->Image1, {7, 210, 560, 410}}}) {
        EXPECT_EQ(W(r.control)->geometry(), r.bounds) << r.control->Name();
        // (A widget's ratio is a fixed-point figure, to 1/65536.)
        EXPECT_NEAR(W(r.control)->devicePixelRatioF(), ratio, 1e-4) << r.control->Name();
    }
    // Fonts keep their size relative to the layout.
    EXPECT_EQ(W(form->Panel1)->font().pixelSize(), 20);
    EXPECT_EQ(QtLabelOf(*form->leditD)->geometry().height(), 24);
}

TEST_F(ScaledWindow, NoCaptionIsCut)
{
    for (const TRadioButton* r : {form->rbtnBolt, form->rbtnNut}) {
        // The style's own idea of the room the indicator and the caption need.
        const auto* radio = qobject_cast<QRadioButton*>(W(r));
        ASSERT_NE(radio, nullptr);
        const QSize need = radio->sizeHint();
        EXPECT_LE(need.width(), radio->width()) << r->Name();
        EXPECT_LE(need.height(), radio->height()) << r->Name();
    }
    for (const TLabeledEdit* e : {form->leditM, form->leditD, form->leditH}) {
        const QLabel* label = QtLabelOf(*e);
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << e->Name();
        EXPECT_GE(label->height(), metrics.height()) << e->Name();
    }
    const auto* combo = qobject_cast<QComboBox*>(W(form->cboxTapSize));
    ASSERT_NE(combo, nullptr);
    for (const QString& text : {combo->currentText(), QString::fromUtf16(u"M64×6.0")})
        EXPECT_GE(combo->lineEdit()->width(), QFontMetrics(combo->font()).horizontalAdvance(text))
            << text.toStdString();
    const auto* group = qobject_cast<QGroupBox*>(W(form->RadioGroup1));
    ASSERT_NE(group, nullptr);
    EXPECT_LT(QFontMetrics(group->font()).horizontalAdvance(group->title()) + 12, group->width());
}

TEST_F(ScaledWindow, TheDrawingIsPaintedAtTheDisplaysDensity)
{
    const double ratio = WantedRatio();
    for (const bool nut : {false, true}) {
        SCOPED_TRACE(nut ? "nut" : "bolt");
        if (nut) QTest::mouseClick(W(form->rbtnNut), Qt::LeftButton);
        QWidget* drawing = W(nut ? form->Image2 : form->Image1);
        ASSERT_TRUE(drawing->isVisible());
        const QImage painted = drawing->grab().toImage();
        EXPECT_EQ(painted.size(), QSize(std::lround(drawing->width() * ratio), std::lround(drawing->height() * ratio)));
        const QImage single = ResourcePicture(nut ? "nut.jpg" : "bolt.jpg");
        const QImage twice = ResourcePicture(nut ? "nut@2x.jpg" : "bolt@2x.jpg");
        ASSERT_FALSE(single.isNull());
        ASSERT_FALSE(twice.isNull());
        const QImage fromTwice = twice.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage fromSingle = single.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (ratio == 1) {
            EXPECT_LT(MeanDifference(painted, single), 0.5);
        } else if (ratio < 1.25) {
            // Slightly scaled, from the single picture, stretched as the painter does (each
            // pixel repeated or not): nearer to that than to the double one shrunk.
            const double near =
                MeanDifference(painted, single.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
            EXPECT_LT(near * 1.5, MeanDifference(painted, fromTwice));
        } else {
            // From 125 % on, from the double-size picture, not the single one enlarged: at twice
            // the size it is that picture itself, at other factors that picture brought to the size.
            const double sharp = MeanDifference(painted, fromTwice);
            EXPECT_LT(sharp, 0.5);
            EXPECT_LT(sharp * 4, MeanDifference(painted, fromSingle));
        }
    }
}

}  // namespace

namespace {

// The window manager gets the icon as the X11 platform asks for it: each available size,
// at the display's device pixel ratio. Whatever the factor, that is the drawn entry, pixel
// for pixel, for the main window and for the message boxes (the application's icon).
TEST_F(ScaledWindow, TheIconGivesTheDrawnImagesAtTheDisplaysFactor)
{
    QTRY_VERIFY_WITH_TIMEOUT(!Window()->windowIcon().isNull(), ScaledMs(5000));
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), WantedRatio());
    const std::vector<QImage> drawn = ReadIcoImages(LookupResource("MAINICON.ico"));
    ASSERT_EQ(drawn.size(), 9u);
    struct Case {
        const char* Name;
        QIcon Icon;
    };
    const Case cases[] = {{"main window", Window()->windowIcon()}, {"message boxes", QApplication::windowIcon()}};
    for (const Case& c : cases) {
        const QList<QSize> sizes = c.Icon.availableSizes();
        ASSERT_EQ(size_t(sizes.size()), drawn.size()) << c.Name;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const QImage got = c.Icon.pixmap(sizes[qsizetype(i)]).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(got, drawn[i]) << c.Name << ", entry " << i << ": " << got.width() << "x" << got.height();
        }
    }
}

}  // namespace
