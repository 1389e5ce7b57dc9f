#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The editor's per-user settings file, "ZelvoMap.zvms" in the XDG config folder
    ($XDG_CONFIG_HOME/ZelvoMap, by default ~/.config/ZelvoMap), plain XML.

    A machine-wide file of the same name under /etc/xdg/ZelvoMap is read as the
    fallback and never written. A user file that exists but cannot be read is kept
    beside the new one as "ZelvoMap.zvms.unreadable" instead of being overwritten.
*/
class EditorSettings
{
public:
    EditorSettings();
    ~EditorSettings();

    static constexpr const char* audioSettingsKey = "AudioSettings";
    static constexpr const char* controlPositionsKey = "SamplerControlPositions";

    static juce::File getUserSettingsFile();
    static juce::File getCommonSettingsFile();
    static juce::PropertiesFile::Options getOptions();

    juce::PropertiesFile& getUserSettings() noexcept { return *user; }

    /** Writes pending changes now (otherwise they are written after a short delay
        and when the settings are closed). */
    bool flush();

private:
    std::unique_ptr<juce::PropertiesFile> user, common;
};
