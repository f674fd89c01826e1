// The dialog that edits the width and height of the render window's post-processing framebuffer.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPostProcessingSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TPostProcessingSettingsForm(QWidget* parent = nullptr);

    void ApplyLanguage();

    // Set by the caller before showing, read after OK. An edit whose text is no whole integer leaves
    // its value as it was (and shows its text in red).
    int BufferWidth = 512;
    int BufferHeight = 512;

    QLabel* WidthLab;
    QLineEdit* WidthEd;
    QLabel* HeightLab;
    QLineEdit* HeightEd;
    QPushButton* OKBt;
    QPushButton* AbortBt;

protected:
    void showEvent(QShowEvent* event) override;
    // Lets only digits and backspace through as typed characters; editing keys and shortcuts still work.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EditChanged(QLineEdit* edit, int& value);
};
