// "Record..." as a user works it: the dialog filled in with keys, the frames drawn by the render window
// and written as PNGs, and Cancel in the progress dialog ending a recording early with whole files.
#include "UiTest.h"

#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "support/VideoProbe.h"
#include "ui/render/uRecordDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <filesystem>

namespace {

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Red follows x across the frame, green is the time's fraction.
const char* kTimeCanvas =
    "uniform float u_time;\n"
    "uniform vec2 u_resolution;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(gl_FragCoord.x / u_resolution.x, fract(u_time), 0.0, 1.0);\n"
    "}\n";

struct TRecordFixture : TRenderWindows {
    TempDir Folder;

    TRecordFixture()
    {
        Form.ProjectFileName = [this] { return Q(Folder / "p.spr"); };
        EXPECT_TRUE(Form.Initialize());
        Form.SetMode(TSceneMode::Canvas);
        Vertex.SetText("");
        Geometry.SetText("");
        Fragment.SetText(kTimeCanvas);
        Form.CompileProgram();
        EXPECT_TRUE(Form.ShaderProgram()->Linked());
        Form.show();
        Form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }

    int FilesNamed(const std::string& part) const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
            count += entry.path().filename().string().find(part) != std::string::npos;
        return count;
    }
};

// Replaces a field's text the way a user does: select all, type.
void Type(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

} // namespace

TEST(RecordDialog, RecordsPngFramesOfTheWindowsProgramAtTheirTimes)
{
    TRecordFixture f;
    QString startFolder;
    WhenModal<TRecordDialog>([&](TRecordDialog* dialog) {
        startFolder = QFileInfo(dialog->FileEd->text()).absolutePath();
        const QLocale locale;
        Type(dialog->StartEd, locale.toString(0.25));
        Type(dialog->DurationEd, locale.toString(1));
        Type(dialog->FpsEd, locale.toString(4));
        Type(dialog->WidthEd, "64");
        Type(dialog->HeightEd, "31"); // odd sides are fine for PNGs
        dialog->FormatCB->setFocus();
        QTest::keyClick(dialog->FormatCB, Qt::Key_Up);   // from MP4 to PNG sequence
        Type(dialog->FileEd, Q(f.Folder / "shot%.png")); // a percent sign is a character, no field
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(f.Form.RecordBt, Qt::LeftButton);
    EXPECT_EQ(startFolder, Q(f.Folder.Path())); // the project's folder first

    // Frames at 0.25, 0.5, 0.75 and 1.0 s: green is the time's fraction.
    const double greens[] = {0.25, 0.5, 0.75, 0.0};
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const QImage image(Q(f.Folder / ("shot%_000" + std::to_string(frame) + ".png")));
        ASSERT_EQ(image.size(), QSize(64, 31));
        const QColor pixel = image.pixelColor(48, 15);
        EXPECT_NEAR(pixel.redF(), 48.5 / 64, 0.01);
        EXPECT_NEAR(pixel.greenF(), greens[frame], 0.01);
    }
    EXPECT_EQ(f.FilesNamed("shot%_"), 4);

    // Recording over them asks first; Abort leaves them as they were.
    const auto written = std::filesystem::last_write_time(f.Folder / "shot%_0000.png");
    QString question;
    WhenModal<TRecordDialog>([&](TRecordDialog* dialog) {
        EXPECT_EQ(QFileInfo(dialog->FileEd->text()).absolutePath(), Q(f.Folder.Path())); // the last folder
        dialog->FormatCB->setCurrentIndex(TRecordDialog::fmPngSequence);
        Type(dialog->FileEd, Q(f.Folder / "shot%.png"));
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            box->button(QMessageBox::Abort)->click();
        });
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(f.Form.RecordBt, Qt::LeftButton);
    EXPECT_TRUE(question.contains("shot%_0000.png")) << question.toStdString();
    EXPECT_EQ(std::filesystem::last_write_time(f.Folder / "shot%_0000.png"), written);
}

TEST(RecordDialog, CancelInTheProgressDialogKeepsAShorterVideo)
{
    TRecordFixture f;
    QString warning;
    WhenModal<TRecordDialog>([&](TRecordDialog* dialog) {
        Type(dialog->DurationEd, QLocale().toString(100)); // 3000 frames: Cancel comes long before the end
        Type(dialog->WidthEd, "64");
        Type(dialog->HeightEd, "33");
        Type(dialog->FileEd, Q(f.Folder / "long.mp4"));
        // An odd side cannot be a video: the dialog says so and stays for the fix.
        WhenModal<QMessageBox>([&, dialog](QMessageBox* box) {
            warning = box->text();
            box->button(QMessageBox::Ok)->click();
            QTimer::singleShot(0, dialog, [dialog] {
                Type(dialog->HeightEd, "32");
                WhenModal<QProgressDialog>([](QProgressDialog* progress) {
                    QPushButton* cancel = progress->findChild<QPushButton*>();
                    ASSERT_NE(cancel, nullptr);
                    QTest::mouseClick(cancel, Qt::LeftButton);
                });
                QTest::keyClick(dialog, Qt::Key_Return);
            });
        });
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(f.Form.RecordBt, Qt::LeftButton);
    const TVideoProbe probe = ProbeVideo(f.Folder / "long.mp4");
    ASSERT_TRUE(probe.Valid) << probe.Error;
    EXPECT_GE(probe.Frames, 1);
    EXPECT_LT(probe.Frames, 3000);
    EXPECT_EQ(probe.Width, 64);
    EXPECT_EQ(probe.Height, 32);
    EXPECT_TRUE(warning.contains("even")) << warning.toStdString();
    EXPECT_EQ(f.FilesNamed(".tmp-"), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no dialog left behind
}

// The choices of the last recording come back in the next run (a new window reading the same settings
// file), with a name made of the project's and the time in the last folder.
TEST(RecordDialog, TheLastChoicesAndFolderComeBackInTheNextRun)
{
    TempDir settings;
    TempDir clips;
    const QString settingsFile = Q(settings / "outputs.ini");
    const QRegularExpression stamped(R"(^p-\d{4}-\d\d-\d\d-\d{6}\.(mp4|webm)$)");
    {
        TRecordFixture f;
        f.Form.Outputs.SetSettingsFile(settingsFile);
        QString proposed;
        WhenModal<TRecordDialog>([&](TRecordDialog* dialog) {
            proposed = dialog->FileEd->text();
            const QLocale locale;
            Type(dialog->DurationEd, locale.toString(0.5));
            Type(dialog->FpsEd, locale.toString(8));
            Type(dialog->WidthEd, "64");
            Type(dialog->HeightEd, "32");
            dialog->FormatCB->setFocus();
            QTest::keyClick(dialog->FormatCB, Qt::Key_Down); // from MP4 to WebM
            Type(dialog->FileEd, Q(clips / "loop.webm"));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QTest::mouseClick(f.Form.RecordBt, Qt::LeftButton);
        // The first time: an MP4 in the project's folder.
        EXPECT_EQ(QFileInfo(proposed).absolutePath(), Q(f.Folder.Path()));
        EXPECT_TRUE(stamped.match(QFileInfo(proposed).fileName()).hasMatch()) << proposed.toStdString();
        EXPECT_TRUE(QFileInfo(proposed).fileName().endsWith(".mp4"));
        ASSERT_TRUE(ProbeVideo(clips / "loop.webm").Valid);
    }

    TRecordFixture next;
    next.Form.Outputs.SetSettingsFile(settingsFile);
    bool asked = false;
    WhenModal<TRecordDialog>([&](TRecordDialog* dialog) {
        asked = true;
        EXPECT_DOUBLE_EQ(dialog->DurationEd->value(), 0.5);
        EXPECT_DOUBLE_EQ(dialog->FpsEd->value(), 8);
        EXPECT_EQ(dialog->WidthEd->value(), 64);
        EXPECT_EQ(dialog->HeightEd->value(), 32);
        EXPECT_EQ(dialog->FormatCB->currentIndex(), TRecordDialog::fmWebm);
        const QFileInfo file(dialog->FileEd->text());
        EXPECT_EQ(file.absolutePath(), Q(clips.Path()));
        EXPECT_TRUE(stamped.match(file.fileName()).hasMatch()) << file.fileName().toStdString();
        EXPECT_TRUE(file.fileName().endsWith(".webm"));
        // A sequence's frame field goes when the format becomes a video.
        dialog->FileEd->setText(Q(clips / "p_%04d.png"));
        dialog->FormatCB->setCurrentIndex(TRecordDialog::fmMp4);
        EXPECT_EQ(dialog->FileEd->text(), Q(clips / "p.mp4"));
        dialog->reject();
    });
    QTest::mouseClick(next.Form.RecordBt, Qt::LeftButton);
    EXPECT_TRUE(asked);
}
