// The colours dialog: the ten attributes of the program's one GLSL highlighter with their foreground and
// background colours and their bold, italic and underline styles. Every change goes straight into the
// highlighter, so the preview and all shader editors show it at once; there is no OK or Cancel.
#pragma once

#include "core/language/uSynHighlighterGLSL.h"

#include <QComboBox>
#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QColorDialog;
class QLabel;
class QListWidget;
class TGlslSyntaxHighlighter;
class TSynEdit;

// A drop-down of colours: the standard and extended colours, the system colours, "no colour", the
// default colour (also no colour) and an entry that asks for a custom colour. Each row shows a swatch.
class TColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget* parent = nullptr);

    TColor Selected() const;
    // Shows `color`, adding a custom row when the list has no entry of it.
    void SetSelected(TColor color);
    // The row of the custom colour choice and of the no-colour entry.
    int CustomRow() const { return count() - 1; }
    int NoneRow() const;

    // Asks for the custom colour; returns false when the choice was cancelled. Replaceable for callers
    // that show their own colour dialog.
    std::function<bool(TColor& color)> AskCustomColor;

signals:
    void ColorChosen(TColor color);

private:
    void AddColor(const QString& name, TColor color);
    void Activated(int row);
    int m_lastRow = 0;
};

// A flat swatch that fills itself with its colour and reports clicks.
class TColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget* parent = nullptr);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor m_color = clNone;
};

class TSyntaxHighlightSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSyntaxHighlightSettingsForm(QWidget* parent = nullptr);
    ~TSyntaxHighlightSettingsForm() override;

    QListWidget* AttribLB;
    QLabel* ColorLab;
    TColorSwatch* ColorPB;
    TColorComboBox* ColorCB;
    QLabel* BkgrdColorLab;
    TColorSwatch* BkgrdColorPB;
    TColorComboBox* BkgrdColorCB;
    QCheckBox* StyleBoldCB;
    QCheckBox* StyleItalicCB;
    QCheckBox* StyleUnderlineCB;
    TSynEdit* SynEdit;
    QColorDialog* ColorDialog;

    // Runs after the background of "Identifier" changed, so the owner can repaint its editors' backgrounds.
    std::function<void()> OnEditorBackgroundChanged;

    void ApplyLanguage();
    void SelectAttribute(int row);
    void SetForegroundColor(TColor color);
    void SetBackgroundColor(TColor color);
    TSynHighlighterAttributes* SelectedAttribute() const { return m_selectedAttribute; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StyleBoxClicked(QCheckBox* box);
    void ColorPBClick(bool background);
    void ApplyPreviewBackground();

    TSynHighlighterAttributes* m_selectedAttribute = nullptr;
    TGlslSyntaxHighlighter* m_previewHighlighter = nullptr;
    bool m_showingAttribute = false;
};
