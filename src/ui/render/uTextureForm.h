// The texture dialog: owns the program's one list of texture slots, lets the user add, delete and load
// slots, and serves the property editor as a picker of one slot number.
#pragma once

#include "gl/uglTextureList.h"

#include <QDialog>

#include <functional>

class QFileDialog;
class QListWidget;
class QPushButton;

class TTextureForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextureForm(QWidget* parent = nullptr);
    // Frees the textures with the render context current (through MakeContextCurrent).
    ~TTextureForm() override;

    TglTextureList& TextureList() { return m_textureList; }
    const TglTextureList& TextureList() const { return m_textureList; }

    void ApplyLanguage();
    // Fills the list box: the no-texture line, then one line per slot; selects line SelectedNumber + 1
    // (none when that line does not exist).
    void RefreshList();
    // Every way of closing (OK, Abort, Escape, the title bar) takes the selected line - 1 into
    // SelectedNumber.
    void done(int result) override;

    // Makes the render context current; the dialog calls it before it creates or frees a texture. Before
    // the context goes away its owner empties the list (context current) and resets this hook; work on
    // TextureList() from outside the dialog needs the context current as well.
    std::function<void()> MakeContextCurrent;

    // The slot chosen in the dialog: -1 for no texture. Read at show, written when the dialog closes
    // (selected line - 1, so -2 when no line is selected).
    int SelectedNumber = -1;

    QListWidget* TextureLB;
    QPushButton* AddTextureBt;
    QPushButton* DelTextureBt;
    QPushButton* LoadTextureBt;
    QPushButton* OKBt;
    QPushButton* AbortBt;
    QFileDialog* OpenDialog;

signals:
    // A slot was removed and later slots moved down one; objects that refer to slots renumber theirs
    // (RenumberTextureSlots).
    void SlotDeleted(int number);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepNamePopupWithTheFileDialog();
    // The selected line of the list box, -1 for none.
    int SelectedLine() const;
    void SelectLine(int line);
    void PrepareContext();
    QString SlotLine(int number) const;
    void AddTexture();
    void DeleteTexture();
    void LoadTexture();

    TglTextureList m_textureList;
    QWidget* m_namePopup = nullptr; // the file dialog's name completer's list
};
