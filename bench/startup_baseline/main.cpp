// The start-up baseline: the smallest Qt Widgets program that shows what the main window
// shows when it opens, without the window library. A window of 582 x 633 client pixels with a
// panel, the "ボルト・ナット" group with its two radio buttons, an editable combo box with the
// 17 sizes, three edits with labels above them, fonts of pixel size 20 in the family "Tahoma"
// (fontconfig picks a substitute), and the bolt drawing, read through Qt's own image reader
// (its JPEG plugin) from resources/bolt.jpg.
//
// Honours NEJI_EXIT_AFTER_FIRST_FRAME=1 exactly as the program does: it ends with exit code 0
// once the window has painted its first frame. See docs/performance.md.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QWidget>

namespace {

class FirstFrameExit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !posted) {
            posted = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                                      Qt::QueuedConnection);
        }
        return false;
    }
    bool posted = false;
};

class Picture : public QWidget {
public:
    Picture(const QImage& image, QWidget* parent) : QWidget(parent), image(image) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QPoint(0, 0), image); }

private:
    QImage image;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArrayLiteral("0"));
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    QWidget window;
    window.setWindowTitle(QString::fromUtf8("ネジ規格"));
    window.resize(582, 633);
    QFont small(QStringLiteral("Tahoma"));
    small.setStyleHint(QFont::SansSerif);
    small.setPixelSize(13);
    window.setFont(small);

    auto* panel = new QFrame(&window);
    panel->setGeometry(8, 8, 569, 617);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(20);
    panel->setFont(font);

    auto* picture = new Picture(QImage(QStringLiteral(NEJI_BOLT_JPG)), panel);
    picture->setGeometry(7, 210, 560, 410);

    auto* group = new QGroupBox(QString::fromUtf8("ボルト・ナット"), panel);
    group->setGeometry(7, 15, 226, 185);
    auto* bolt = new QRadioButton(QString::fromUtf8("ボルト"), panel);
    bolt->setGeometry(24, 59, 89, 57);
    bolt->setChecked(true);
    auto* nut = new QRadioButton(QString::fromUtf8("ナット"), panel);
    nut->setGeometry(119, 59, 89, 57);

    auto* sizes = new QComboBox(panel);
    sizes->setEditable(true);
    sizes->setGeometry(24, 132, 169, 32);
    for (const char* size : {"M3×0.5", "M4×0.7", "M5×0.8", "M6×1.0", "M8×1.25", "M10×1.5", "M12×1.75", "M14×2.0",
                             "M16×2.0", "M20×2.5", "M24×3.0", "M30×3.5", "M36×4.0", "M42×4.5", "M48×5.0",
                             "M56×5.5", "M64×6.0"})
        sizes->addItem(QString::fromUtf8(size));
    sizes->setMaxVisibleItems(8);
    sizes->setEditText(QString::fromUtf8("-ネジ呼び寸法"));

    const char* labels[] = {"M", "ボルト頭直径 Ｄ", "ボルト頭高さ Ｈ"};
    const int tops[] = {28, 96, 160};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(labels[i]), panel);
        label->adjustSize();
        label->move(320, tops[i] - label->height() - 3);
        auto* edit = new QLineEdit(panel);
        edit->setGeometry(320, tops[i], 150, 32);
    }

    FirstFrameExit exitAfterFirstFrame;
    if (qEnvironmentVariable("NEJI_EXIT_AFTER_FIRST_FRAME") == QLatin1String("1"))
        window.installEventFilter(&exitAfterFirstFrame);
    window.show();
    return QApplication::exec();
}
