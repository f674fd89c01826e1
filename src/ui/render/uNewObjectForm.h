// The dialog that picks the kind of a new scene object and creates it for the render window.
#pragma once

#include "gl/uglObjects.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

class TNewObjectForm : public QDialog {
    Q_OBJECT
public:
    // The kinds in the order of ObjTypeCB's items; item 4 is a separator and creates nothing.
    enum Item {
        PlaneItem = 0,
        CubeItem = 1,
        SphereItem = 2,
        CylinderItem = 3,
        SeparatorItem = 4,
        LightItem = 5,
        ModelItem = 6
    };

    explicit TNewObjectForm(QWidget* parent = nullptr);
    // An object made but never taken is freed with the render context current.
    ~TNewObjectForm() override;

    void ApplyLanguage();
    // The object the last OK created; the caller owns it from here on. Null when there is none.
    std::unique_ptr<TglObject> TakeCreatedObject();
    // OK: creates the object of the selected item and closes with Accepted; the separator or no
    // selection closes as cancelled and creates nothing. A model first asks for its file (cancelled:
    // nothing); the object names it, and its owner starts reading it.
    void accept() override;

    // Makes the render context current; called before an object (with its GL buffers) is created or
    // freed. The owner of the context resets it before the context goes away.
    std::function<void()> MakeContextCurrent;

    // The model file the user picks, or empty.
    QString ChooseModelFile();

    QComboBox* ObjTypeCB;
    QPushButton* OKBt;
    QPushButton* CancelBt;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PrepareContext();

    std::unique_ptr<TglObject> m_createdObject;
    QString m_modelFolder; // where the last model came from
};
