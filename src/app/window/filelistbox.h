#pragma once

#include <QListWidget>

namespace Corvella {

// The file list of the file browser: the files of one folder whose names match the mask (letter
// case ignored), sorted by name. A click on a file, also on the one already selected, and a
// move of the selection by keyboard raise fileChosen.
class FileListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString directory() const { return m_directory; }
    void setDirectory(const QString &path);
    // Masks are separated by ";"; "*.*" stands for every file, also one without an extension.
    QString mask() const { return m_mask; }
    void setMask(const QString &mask);
    // Lists the folder again; nothing is selected afterwards.
    void refresh();

    // The selected line, -1 when none.
    int selectedIndex() const;
    // The folder joined with the selected name; empty when nothing is selected.
    QString selectedPath() const;

signals:
    void fileChosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_directory;
    QString m_mask = QStringLiteral("*.iso");
};

} // namespace Corvella
