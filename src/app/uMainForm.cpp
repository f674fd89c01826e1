/*
 * Sets the main window's object name, title and starting size.
 */
#include "app/uMainForm.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("Shadeforge");
    resize(1024, 768);
}
