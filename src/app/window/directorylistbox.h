#pragma once

#include <QListWidget>

namespace Corvella {

// The folder list of the file browser: the path from the root down to the current folder, one
// line per level, then the current folder's sub-folders in name order. A double click or Enter
// on a line makes its folder the current one.
class DirectoryListBox : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int PathRole = Qt::UserRole;   // the line's full folder path
    static constexpr int LevelRole = Qt::UserRole + 1; // its depth, for the indentation

    explicit DirectoryListBox(QWidget *parent = nullptr);

    QString directory() const { return m_directory; }
    // Makes path the current folder; a path that does not exist falls back to its nearest
    // existing ancestor, and to the root at last. Raises directoryChanged.
    void setDirectory(const QString &path);
    // Lists the current folder again.
    void refresh();
    // Enters the folder of the given line; false for a line that does not exist.
    bool enterRow(int row);

signals:
    void directoryChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_directory;
};

} // namespace Corvella
