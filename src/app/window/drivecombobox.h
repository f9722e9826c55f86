#pragma once

#include <QComboBox>

namespace Corvella {

// The drive list of the file browser: the file system root "/" and the mounted volumes the user
// can read. Choosing one raises driveChosen with its root folder.
class DriveComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveComboBox(QWidget *parent = nullptr);

    // Lists the volumes again, keeping the current one when it is still there.
    void refresh();

    // The root folder of the chosen volume; empty when none.
    QString drive() const;
    // Chooses the volume that holds path (the longest root that is a prefix of it) without
    // raising driveChosen.
    void setDriveFor(const QString &path);

signals:
    void driveChosen(const QString &rootPath);
};

} // namespace Corvella
