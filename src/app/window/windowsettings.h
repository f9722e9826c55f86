#pragma once

#include "app/settings/folders.h"
#include "app/settings/storedsettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QWidget;

// The settings store as the main window uses it: the program's folders, and the parts that show
// the stored values.
namespace Corvella {

// The folder that stands for the executable's: the one given here, or the executable's own
// folder when none is (an empty text restores that). Tests give a folder of their own before
// they create the window.
void setProgramFolderOverride(const QString &folder);
QString ProgramFolder();

// The folder that stands for the user's folder of settings (UserSettingsFolder()): the one given
// here, or the user's own when none is. Tests give a folder of their own.
void setUserFolderOverride(const QString &folder);
QString UserFolder();
// The answer that stands for DriveWritable of the program folder when deciding where the
// settings are kept: none (the probe decides), or the one given. Tests give one where the
// file system cannot (root writes into a folder without write permission).
void setProgramFolderAcceptsOverride(std::optional<bool> accepts);

// The places of ProgramFolder() and UserFolder() (FindProgramPlaces).
ProgramPlaces findWindowPlaces();

// The window's parts that show stored values, each bound once to its entry of the settings
// table. The window reads the stored values into its parts in two steps of its creation and
// gathers them all for writing at closing.
class WindowSettings
{
public:
    // The step of the window's creation that applies a value.
    enum class Step { TreeAndView, Language };

    // A check box, checked or cleared by the stored truth value; follower, when given, then
    // takes the box's state. A check box that changes runs its click handler (its toggled
    // signal), one that keeps its state does not.
    void bind(Step step, SettingKey<bool> key, QCheckBox *box, QCheckBox *follower = nullptr);
    // A spin box, set to a stored number that is within its rule.
    void bind(Step step, SettingKey<int> key, QSpinBox *box);
    // The item of a list: item 0 first (none when the list is empty), then the stored index
    // when it is within the list. Selecting from here does not count as the user's choice.
    void bind(Step step, SettingKey<int> key, QComboBox *list);
    // The font of a part: the stored size in points is applied when it is within its rule; the
    // name is stored but never applied.
    void bindFont(Step step, SettingKey<QString> name, SettingKey<int> size, QWidget *part);
    // A number the window keeps itself: read, a stored number within its rule goes to set;
    // written, get gives it.
    void bindNumber(Step step, SettingKey<int> key, std::function<int()> get, std::function<void(int)> set);
    // A list of texts kept in several entries: read, the stored texts of the keys in their
    // order go to set (empty ones included); written, the list from get fills the keys in
    // order and the keys left over are written empty.
    void bindTexts(Step step, std::vector<SettingKey<QString>> keys, std::function<QStringList()> get,
                   std::function<void(const QStringList &)> set);

    // Reads the values of the step, one file access each, and puts them into their parts in the
    // order they were bound.
    void apply(Step step, const QString &iniPath) const;
    // What the parts hold now; an entry that no part is bound to keeps its default.
    SettingValues gather() const;

private:
    struct Binding
    {
        Step step;
        std::function<void(const QString &iniPath)> apply;
        std::function<void(SettingValues &values)> gather;
    };
    std::vector<Binding> m_bindings;
};

} // namespace Corvella
