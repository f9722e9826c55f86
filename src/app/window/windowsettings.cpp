#include "windowsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QWidget>

namespace Corvella {

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

void setProgramFolderOverride(const QString &folder)
{
    programFolderOverride() = folder;
}

QString ProgramFolder()
{
    const QString &folder = programFolderOverride();
    return folder.isEmpty() ? ExecutableFolder() : folder;
}

namespace {

QString &userFolderOverride()
{
    static QString folder;
    return folder;
}

std::optional<bool> &programFolderAcceptsOverride()
{
    static std::optional<bool> accepts;
    return accepts;
}

} // namespace

void setUserFolderOverride(const QString &folder)
{
    userFolderOverride() = folder;
}

QString UserFolder()
{
    const QString &folder = userFolderOverride();
    return folder.isEmpty() ? UserSettingsFolder() : folder;
}

void setProgramFolderAcceptsOverride(std::optional<bool> accepts)
{
    programFolderAcceptsOverride() = accepts;
}

ProgramPlaces findWindowPlaces()
{
    const std::optional<bool> accepts = programFolderAcceptsOverride();
    if (!accepts)
        return FindProgramPlaces(ProgramFolder(), UserFolder());
    return FindProgramPlaces(ProgramFolder(), UserFolder(), [&](const QString &) { return *accepts; });
}

void WindowSettings::bind(Step step, SettingKey<bool> key, QCheckBox *box, QCheckBox *follower)
{
    m_bindings.push_back({step,
                          [key, box, follower](const QString &iniPath) {
                              // QCheckBox::setChecked emits toggled only on a change: exactly when
                              // a click handler runs.
                              box->setChecked(readSetting(iniPath, key));
                              if (follower)
                                  follower->setChecked(box->isChecked());
                          },
                          [key, box](SettingValues &values) { values.set(key, box->isChecked()); }});
}

void WindowSettings::bind(Step step, SettingKey<int> key, QSpinBox *box)
{
    m_bindings.push_back({step,
                          [key, box](const QString &iniPath) {
                              if (const std::optional<int> value = readSetting(iniPath, key))
                                  box->setValue(*value);
                          },
                          [key, box](SettingValues &values) { values.set(key, box->value()); }});
}

void WindowSettings::bind(Step step, SettingKey<int> key, QComboBox *list)
{
    m_bindings.push_back({step,
                          [key, list](const QString &iniPath) {
                              // Item 0 first, then the stored one; the user's-choice signal
                              // (activated) fires for neither.
                              list->setCurrentIndex(list->count() > 0 ? 0 : -1);
                              list->setCurrentIndex(storedItemIndex(iniPath, key, list->count()));
                          },
                          [key, list](SettingValues &values) { values.set(key, list->currentIndex()); }});
}

void WindowSettings::bindFont(Step step, SettingKey<QString> name, SettingKey<int> size, QWidget *part)
{
    m_bindings.push_back({step,
                          [size, part](const QString &iniPath) {
                              if (const std::optional<int> pointSize = readSetting(iniPath, size)) {
                                  QFont font = part->font();
                                  font.setPointSize(*pointSize);
                                  part->setFont(font);
                              }
                          },
                          [name, size, part](SettingValues &values) {
                              values.set(name, part->font().family());
                              values.set(size, part->font().pointSize());
                          }});
}

void WindowSettings::bindNumber(Step step, SettingKey<int> key, std::function<int()> get, std::function<void(int)> set)
{
    m_bindings.push_back({step,
                          [key, set](const QString &iniPath) {
                              if (const std::optional<int> value = readSetting(iniPath, key))
                                  set(*value);
                          },
                          [key, get](SettingValues &values) { values.set(key, get()); }});
}

void WindowSettings::bindTexts(Step step, std::vector<SettingKey<QString>> keys, std::function<QStringList()> get,
                               std::function<void(const QStringList &)> set)
{
    m_bindings.push_back({step,
                          [keys, set](const QString &iniPath) {
                              QStringList texts;
                              for (const SettingKey<QString> &key : keys)
                                  texts.append(readSetting(iniPath, key));
                              set(texts);
                          },
                          [keys, get](SettingValues &values) {
                              const QStringList texts = get();
                              for (std::size_t i = 0; i < keys.size(); ++i)
                                  values.set(keys[i], qsizetype(i) < texts.size() ? texts[qsizetype(i)] : QString());
                          }});
}

void WindowSettings::apply(Step step, const QString &iniPath) const
{
    for (const Binding &binding : m_bindings) {
        if (binding.step == step)
            binding.apply(iniPath);
    }
}

SettingValues WindowSettings::gather() const
{
    SettingValues values;
    for (const Binding &binding : m_bindings)
        binding.gather(values);
    return values;
}

} // namespace Corvella
