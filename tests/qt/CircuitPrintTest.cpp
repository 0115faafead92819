// A section picture printed through Qt's print support to a PDF file: one
// page, the header naming the section, and the picture whole on the page.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>

#include "app/CircuitPage.h"
#include "app/DesignDoc.h"
#include "app/Morvane.h"
#include "app/View.h"
#include "qt/QtServices.h"
#include "Scratch.h"
#include "schematics/Pictures.h"

namespace {

// Printed line by line: the page holds no picture of pixels (a stretched
// copy of the screen's picture made the file hundreds of kilobytes), stays
// small, and its lines are where the picture has them.
TEST(QtCircuitPrint, OnePageWithThePictureWholeAsLines) {
    const struct {
        int picture, title;
        const char* caption;
    } cases[] = {
        {408, 51558, "2 Stage Complex Filter"},  // the widest line filter picture
        {430, 51600, "Two Switch with Current Transformer"},
        {520, 51720, "Peak Current"},  // the largest picture
    };
    fw::qt::QtUi ui;
    CDesignDocFactory designs;
    CPwrQuorraApp app;
    app.SetDocumentFactory(&designs);
    app.OnFileNew();
    ASSERT_NE(app.GetDocument(), nullptr);
    CCircuitPage page;
    CPwrQuorraView::SetCircuitPagePrinter(&page);
    CPwrQuorraView view(app);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string pdf = ScratchFile("pq-circuit-page.pdf");
        std::remove(pdf.c_str());
        ui.printing.SetPdfOutput(pdf);
        ui.printing.SetResolution(600);
        view.PrintItem(c.picture, c.title, 0);

        QFile f(QString::fromStdString(pdf));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.read(5) == "%PDF-");
        EXPECT_LT(f.size(), 100 * 1024);
        f.close();
        const QString info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
        const QString text = RunTool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.caption))) << text.toStdString();
        // The listing's two heading lines and no image under them.
        const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QString::fromStdString(pdf)});
        EXPECT_EQ(images.trimmed().split(QLatin1Char('\n')).size(), 2) << images.toStdString();

        // At 100 dpi the picture's ink lies below the header and inside the
        // page, and reaches about its natural width (one inch per 96 pixels).
        const QString png = QString::fromStdString(pdf + "-page");
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                          QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                          QString::fromStdString(pdf), png});
        QImage img(png + QStringLiteral(".png"));
        ASSERT_FALSE(img.isNull());
        fw::Image picture;
        ASSERT_TRUE(LoadSectionPicture(c.picture, picture));
        int left = img.width(), right = -1, bottom = -1;
        for (int y = img.height() / 4; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "no picture on the page";
        EXPECT_LT(right, img.width() - 40);  // inside the half-inch margin
        EXPECT_LT(bottom, img.height() - 40);
        EXPECT_GT(right - left, picture.Width() * 100 / 96 / 2);
        QFile::remove(png + QStringLiteral(".png"));
        std::remove(pdf.c_str());
    }
    CPwrQuorraView::SetCircuitPagePrinter(nullptr);
}

}  // namespace
