// The render settings: scene or canvas, Live with the shader time's Pause and Restart, and the switches
// of the scene's drawing (light, shader, culling, textures, vertical sync, post-processing, the polygon
// modes), which hide on a canvas. The controls only report; the owner applies them.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TRenderSettingsPart : public QWidget {
    Q_OBJECT
public:
    explicit TRenderSettingsPart(QWidget* parent = nullptr);

    // The switches of the scene's drawing show only with the scene.
    void ShowSceneControls(bool show);
    // The pause button names what it does next.
    void ShowPaused(bool paused);
    void ApplyLanguage();

    QLabel* ModeCBLab;
    QComboBox* ModeCB;
    QCheckBox* LiveCB;
    QPushButton* PauseTimeBt;
    QPushButton* RestartTimeBt;
    QCheckBox* EnableLightCB;
    QCheckBox* EnableShaderCB;
    QCheckBox* EnableCullFaceCB;
    QCheckBox* EnableTextureCB;
    QCheckBox* EnableVSync;
    QCheckBox* PostProcessingShaderCB;
    QPushButton* PostProcessingShaderBt;
    QLabel* FrontFaceCBLab;
    QComboBox* FrontFaceCB;
    QLabel* BackFaceCBLab;
    QComboBox* BackFaceCB;

private:
    bool m_paused = false;
};
